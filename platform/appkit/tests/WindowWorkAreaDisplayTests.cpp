// Windows and the desktop's work area on a real X display (Xvfb): the root
// names the area a window manager leaves to windows, as one with a task bar
// does. Skipped on the offscreen screen.

#include "AppKitTesting.h"

#include "appkit/Window.h"
#include "appkit/WindowScreen.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>

#ifdef SCRIVLY_TEST_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

using namespace kit;

namespace {

class WindowWorkAreaTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        if (!detail::WindowScreen::isRealDisplay())
            GTEST_SKIP() << "needs an X display";
        Clock::useRealClock();
    }
    static bool settleUntil(const std::function<bool()>& seen)
    {
        for (int i = 0; i < 300 && !seen(); ++i)
            RunLoop::currentRunLoop().runUntilDate(Date::dateWithTimeIntervalSinceNow(0.05));
        return seen();
    }
};

#ifdef SCRIVLY_TEST_XCB
// The root's _NET_WORKAREA, as a window manager sets it; taken away again
// when the test ends, whatever happened.
class WorkArea {
public:
    WorkArea(const QRect& area)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const char name[] = "_NET_WORKAREA";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return;
        atom_ = atom->atom;
        std::free(atom);
        const std::uint32_t values[4] = {std::uint32_t(area.x()), std::uint32_t(area.y()),
                                         std::uint32_t(area.width()), std::uint32_t(area.height())};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom_, XCB_ATOM_CARDINAL, 32, 4, values);
        xcb_flush(connection_);
    }
    ~WorkArea()
    {
        if (!connection_ || !atom_)
            return;
        xcb_delete_property(connection_, root_, atom_);
        xcb_flush(connection_);
    }
    bool isSet() const { return connection_ && atom_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t atom_ = 0;
};
#endif

} // namespace

#ifdef SCRIVLY_TEST_XCB
// A desktop's task bar along the bottom of the screen: a window coming onto
// the screen with its bottom under the bar is moved up above it, and one
// taller than the area left is made to fit, so that its scroller and page
// field can be reached. The screen side shows it there.
TEST_F(WindowWorkAreaTest, AWindowComingOntoTheScreenStaysOffTheDesktopsTaskBar)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect whole = screen->geometry();
    const int bar = 60;
    const QRect area(whole.x(), whole.y(), whole.width(), whole.height() - bar);
    WorkArea workArea(area);
    ASSERT_TRUE(workArea.isSet());
    ASSERT_TRUE(settleUntil([&] { return screen->availableGeometry() == area; }))
        << "the screen never took the work area";
    const Rect visible = Window::visibleScreenFrame();
    EXPECT_EQ(visible, makeRect(0, float(bar), float(whole.width()), float(whole.height() - bar)));

    struct Case {
        const char* name;
        Rect content;
    } cases[] = {
        {"its bottom under the bar", makeRect(100, 20, 300, 200)},
        {"taller than the area left", makeRect(100, 0, 300, float(whole.height() - 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.content, TitledWindowMask | ResizableWindowMask);
        window.setTitle("Scrivly work area");
        window.orderFront();
        EXPECT_TRUE(containsRect(visible, window.frame()))
            << window.frame().origin.y << " + " << height(window.frame());
        QWidget* widget = window.screen() ? window.screen()->widget() : nullptr;
        ASSERT_NE(widget, nullptr);
        EXPECT_LE(widget->geometry().bottom(), area.bottom());
        window.close();
    }
}
#endif
