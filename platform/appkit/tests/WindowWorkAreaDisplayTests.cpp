// Windows and the desktop's work area on a real X display (Xvfb): the root
// names the area a window manager leaves to windows, as one with a task bar
// does. Skipped on the offscreen screen.

#include "AppKitTesting.h"

#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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

namespace {
// The property of that window, as 32-bit values (none: empty).
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    std::vector<std::uint32_t> values;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 64), nullptr);
    std::free(atom);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The root's children, bottom to top.
std::vector<xcb_window_t> stacking(xcb_connection_t* connection)
{
    std::vector<xcb_window_t> order;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        order.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return order;
}
} // namespace

// Mended: a document window maximized by the window manager covered the
// menu bar, and one ordered in over it hid it, so that the menus could not
// be reached. The bar keeps its strip of the screen from the window
// manager (so a maximized window leaves it free), and stays above a
// document window ordered in over it.
TEST_F(WindowWorkAreaTest, TheMenuBarKeepsItsStripAndStaysAboveTheDocumentWindows)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    xcb_connection_t* connection = x11->connection();
    Menu menu("Scrivly");
    menu.addItemWithTitle("Document", "", "");
    menu.setMenuBarVisible(true);
    QWidget* bar = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<QMenuBar*>())
                bar = w;
        return bar != nullptr;
    }));
    const auto barId = static_cast<xcb_window_t>(bar->winId());
    std::vector<std::uint32_t> strut;
    ASSERT_TRUE(settleUntil([&] {
        strut = cardinals(connection, barId, "_NET_WM_STRUT_PARTIAL");
        return strut.size() == 12;
    })) << "the bar keeps no strip";
    const QRect frame = bar->frameGeometry();
    EXPECT_EQ(strut[2], std::uint32_t(frame.top() + frame.height()));
    EXPECT_EQ(strut[8], std::uint32_t(frame.left()));
    EXPECT_EQ(strut[9], std::uint32_t(frame.left() + frame.width() - 1));

    // A window ordered in at the screen's top, over the bar.
    const Rect screen = Window::mainScreenFrame();
    Window window(makeRect(0, height(screen) - 300, 400, 280), TitledWindowMask);
    window.setTitle("Scrivly over the bar");
    window.orderFront();
    QWidget* widget = window.screen() ? window.screen()->widget() : nullptr;
    ASSERT_NE(widget, nullptr);
    const auto windowId = static_cast<xcb_window_t>(widget->winId());
    bool above = false;
    EXPECT_TRUE(settleUntil([&] {
        const std::vector<xcb_window_t> order = stacking(connection);
        const auto b = std::find(order.begin(), order.end(), barId);
        const auto w = std::find(order.begin(), order.end(), windowId);
        above = b != order.end() && w != order.end() && b > w;
        return above;
    })) << "the window hides the bar";
    window.close();
    menu.setMenuBarVisible(false);
}
#endif
