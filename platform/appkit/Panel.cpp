#include "appkit/Panel.h"

#include "appkit/Application.h"
#include "appkit/WindowScreen.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kit {

Panel::Panel(const Rect& contentRect, unsigned styleMask) : Window(contentRect, styleMask)
{
    setExcludedFromWindowsMenu(true);
}

void Panel::setFloatingPanel(bool flag)
{
    floating_ = flag;
    if (screen())
        screen()->setFloating(flag);
}

std::unique_ptr<detail::WindowScreen> Panel::makeScreen()
{
    std::unique_ptr<detail::WindowScreen> s = Window::makeScreen();
    if (s)
        s->setFloating(floating_);
    return s;
}

Rect Panel::firstFrame(const Rect& visible) const
{
    const Rect own = frame();
    const float w = width(own), h = height(own);
    constexpr float Gap = 8;
    constexpr float Step = 8;
    // What each window covers of the screen, the window manager's frame
    // around it included.
    const auto area = [](const Window& window) { return screenAreaForFrame(window.frame(), window.styleMask()); };
    std::vector<Rect> panels;
    std::vector<Rect> documents;
    for (Window* other : Application::sharedApplication().windows()) {
        if (other == this || !other->isVisible() || other->isClosed())
            continue;
        (dynamic_cast<Panel*>(other) ? panels : documents).push_back(insetRect(area(*other), -Gap, -Gap));
    }
    // Clear of the screen's edges, where a window manager's border would
    // hang over.
    const Rect inner = insetRect(visible, Gap, Gap);
    const auto onScreen = [&](const Rect& r) {
        const Rect a = screenAreaForFrame(r, styleMask());
        return minX(a) >= minX(inner) && maxX(a) <= maxX(inner) && minY(a) >= minY(inner) && maxY(a) <= maxY(inner);
    };
    const auto overlap = [&](const Rect& r, const std::vector<Rect>& others) {
        const Rect a = screenAreaForFrame(r, styleMask());
        float covered = 0;
        for (const Rect& o : others)
            if (const Rect both = intersectionRect(a, o); !isEmptyRect(both))
                covered += width(both) * height(both);
        return covered;
    };
    const auto freeOf = [&](const Rect& r, const std::vector<Rect>& others) {
        return onScreen(r) && overlap(r, others) == 0;
    };
    // Beside the document window it serves, level with its top or lower
    // down, on the right first.
    Window* served = Application::sharedApplication().mainWindow();
    if (served && served != this && served->isVisible()) {
        const Rect beside = area(*served);
        const FrameMargins m = desktopFrameMargins();
        const float top = std::min(maxY(served->frame()), maxY(inner) - m.top);
        for (const float x : {maxX(beside) + Gap + m.left, minX(beside) - Gap - m.right - w})
            for (float y = top - h; y >= minY(inner); y -= Step)
                if (const Rect r = makeRect(x, y, w, h); freeOf(r, panels))
                    return r;
    }
    // Else the middle of the screen, stepping down from panels there;
    Rect wanted = makeRect(midX(visible) - w / 2, midY(visible) - h / 2, w, h);
    for (int tries = 0; tries < 20 && minY(wanted) >= minY(inner); ++tries) {
        if (freeOf(wanted, panels))
            return wanted;
        wanted.origin.x += 24;
        wanted.origin.y -= 24;
    }
    // else the first free place from the top right, clear of the document
    // windows when there is room, else over them; with no free place left
    // anywhere, where it covers the least of the other panels.
    std::vector<Rect> everything = panels;
    everything.insert(everything.end(), documents.begin(), documents.end());
    std::optional<Rect> leastCovering;
    float least = 0;
    for (const std::vector<Rect>* avoided : {&everything, &panels}) {
        for (float y = maxY(inner) - h; y >= minY(inner); y -= Step) {
            for (float x = maxX(inner) - w; x >= minX(inner); x -= Step) {
                const Rect r = makeRect(x, y, w, h);
                if (!onScreen(r))
                    continue;
                const float covered = overlap(r, *avoided);
                if (covered == 0)
                    return r;
                if (avoided == &panels && (!leastCovering || covered < least)) {
                    leastCovering = r;
                    least = covered;
                }
            }
        }
    }
    if (leastCovering)
        return *leastCovering;
    // Larger than the screen: its top left corner on it.
    return makeRect(minX(visible), maxY(visible) - h, w, h);
}

int Panel::runModal()
{
    return Application::sharedApplication().runModalForWindow(this);
}

void Panel::keyDown(const Event& event)
{
    if (performKeyEquivalent(event))
        return;
    const std::u16string& chars = event.characters();
    if (!chars.empty() && chars.front() == EscapeCharacter && (styleMask() & ClosableWindowMask)) {
        if (Application::sharedApplication().modalWindow() == this)
            Application::sharedApplication().abortModal();
        performClose(this);
        return;
    }
    Window::keyDown(event);
}

} // namespace kit
