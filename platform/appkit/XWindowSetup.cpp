/*
 * Adjusts top-level X11 windows as the xcb platform creates them, and reserves a strip of the
 * screen for one window. An event filter on the application catches each parentless window's
 * native surface creation, sets a window of the root visual to the screen's default colormap, and
 * hands the window to the key rebind watcher. keepTopStrip writes the EWMH strut properties built
 * by topStripKeptBy, so window managers keep other windows out of the strip above the window's
 * bottom edge. Without xcb support both entry points do nothing.
 */
#include "appkit/XWindowSetup.h"

#include "appkit/KeyRebindWatcher.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>

#ifdef SCRIVLY_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

#include <algorithm>

namespace kit::detail {

// Fills the _NET_WM_STRUT_PARTIAL layout: index 2 is the top strut, 8 and 9 its first and last x.
// A frame at (100,0) sized 800x30 gives top 30 and x from 100 to 899, with every other value zero.
// An empty frame, or one wholly above the screen, gives all zeros, which releases the strip.
std::array<std::uint32_t, 12> topStripKeptBy(const QRect& frame)
{
    std::array<std::uint32_t, 12> strut{};
    if (frame.isEmpty() || frame.bottom() < 0)
        return strut;
    strut[2] = std::uint32_t(frame.top() + frame.height());
    // Negative x is clamped to 0, since the values are unsigned.
    strut[8] = std::uint32_t(std::max(0, frame.left()));
    strut[9] = std::uint32_t(std::max(0, frame.left() + frame.width() - 1));
    return strut;
}

#ifdef SCRIVLY_HAVE_XCB

namespace {

// Changes only a window whose visual is a screen's root visual but whose colormap is not that
// screen's default. A failed query leaves the window as it is, and the reply is freed with free().
void useDefaultColormap(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it)) {
        const xcb_screen_t* screen = it.data;
        // A window of another visual (one with alpha) needs its own colormap.
        if (attributes->visual != screen->root_visual || attributes->colormap == screen->default_colormap)
            continue;
        const std::uint32_t colormap = screen->default_colormap;
        xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &colormap);
        xcb_flush(connection);
        break;
    }
    std::free(attributes);
}

class WindowSetup : public QObject {
public:
    // Acts only on SurfaceCreated for a window without a parent, on a live X connection. Always
    // returns false so Qt still handles the event.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::PlatformSurface ||
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() !=
                QPlatformSurfaceEvent::SurfaceCreated)
            return false;
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || window->parent())
            return false;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return false;
        const auto id = static_cast<xcb_window_t>(window->winId());
        useDefaultColormap(x11->connection(), id);
        if (KeyRebindWatcher* watcher = KeyRebindWatcher::shared())
            watcher->watchWindow(id);
        return false;
    }
};

} // namespace

namespace {
// Interns with only_if_exists false, so the atom is created if the server lacks it. A failed
// request yields XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
} // namespace

void keepTopStrip(QWidget* window)
{
    if (!window || !window->isWindow() || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The created-state check keeps winId() from creating a native window just to set properties.
    if (!x11 || !x11->connection() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t* connection = x11->connection();
    // A hidden window gets all zeros, giving its strip back.
    const std::array<std::uint32_t, 12> strut = topStripKeptBy(window->isVisible() ? window->frameGeometry() : QRect());
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (const xcb_atom_t partial = atomNamed(connection, "_NET_WM_STRUT_PARTIAL"); partial != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, strut.data());
    // Older window managers read only the four edges.
    if (const xcb_atom_t edges = atomNamed(connection, "_NET_WM_STRUT"); edges != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, edges, XCB_ATOM_CARDINAL, 32, 4, strut.data());
    xcb_flush(connection);
}

void installXWindowSetup()
{
    // The static guard installs at most one filter, so repeated calls do nothing.
    static WindowSetup* setup = nullptr;
    if (setup || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    setup = new WindowSetup; // lives as long as the program
    qGuiApp->installEventFilter(setup);
    // The watcher connects now, before the first key.
    (void)KeyRebindWatcher::shared();
}

#else

void installXWindowSetup() {}

void keepTopStrip(QWidget*) {}

#endif

} // namespace kit::detail
