#include "appkit/Panel.h"

#include "appkit/Application.h"
#include "appkit/Menu.h"
#include "appkit/WindowScreen.h"

#include <algorithm>
#include <cmath>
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

namespace {
constexpr float Gap = 8;

Rect areaOf(const Window& window) { return Window::screenAreaForFrame(window.frame(), window.styleMask()); }
} // namespace

void Panel::windowsAround(std::vector<Rect>& panels, std::vector<Rect>& documents) const
{
    // The menu bar is never covered, as a panel is not.
    Application& app = Application::sharedApplication();
    for (Window* other : app.windows()) {
        if (other == this || !other->isVisible() || other->isClosed())
            continue;
        (dynamic_cast<const Panel*>(other) ? panels : documents).push_back(areaOf(*other));
    }
    if (const Menu* menu = app.mainMenu())
        if (const Rect bar = menu->menuBarFrame(); !isEmptyRect(bar))
            panels.push_back(bar);
}

Rect Panel::frameComingBack(const Rect& visible) const
{
    if (keepsItsPlaceOverOthers())
        return frame();
    std::vector<Rect> panels, documents;
    windowsAround(panels, documents);
    const auto free = [&](const Rect& r) {
        const Rect a = screenAreaForFrame(r, styleMask());
        return std::none_of(panels.begin(), panels.end(),
                            [&](const Rect& o) { return !isEmptyRect(intersectionRect(a, o)); });
    };
    if (free(frame()))
        return frame();
    const Rect elsewhere = firstFrame(visible);
    return free(elsewhere) ? elsewhere : frame();
}

Rect Panel::firstFrame(const Rect& visible) const
{
    const Rect own = frame();
    const float w = width(own), h = height(own);
    constexpr float Step = 8;
    // What each window covers of the screen, the window manager's frame
    // around it included, and a gap around it.
    Application& app = Application::sharedApplication();
    std::vector<Rect> panels;
    std::vector<Rect> documents;
    windowsAround(panels, documents);
    for (std::vector<Rect>* list : {&panels, &documents})
        for (Rect& r : *list)
            r = insetRect(r, -Gap, -Gap);
    const FrameMargins m = desktopFrameMargins();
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
    // Beside the document window it serves, level with its top or lower
    // down, on the right first.
    Window* served = app.mainWindow();
    if (served && served != this && served->isVisible()) {
        const Rect beside = areaOf(*served);
        const float top = std::min(maxY(served->frame()), maxY(inner) - m.top);
        for (const float x : {maxX(beside) + Gap + m.left, minX(beside) - Gap - m.right - w})
            for (float y = top - h; y >= minY(inner); y -= Step)
                if (const Rect r = makeRect(x, y, w, h); onScreen(r) && overlap(r, panels) == 0)
                    return r;
    }
    // Else the place over no other panel that hides the least of the
    // document windows (the margins of the screen around them before their
    // middle), nearest the middle of the screen; with no such place, where
    // it covers the least of the other panels. The places tried run from
    // the middle in steps, so that the middle itself is one, and also lie
    // against each edge of the screen and of the other windows, so that a
    // free place is found wherever there is one.
    const float midLeft = midX(visible) - w / 2, midBottom = midY(visible) - h / 2;
    std::vector<float> xs, ys;
    for (float x = midLeft - std::floor((midLeft - minX(inner)) / Step) * Step; x + w <= maxX(inner); x += Step)
        xs.push_back(x);
    for (float y = midBottom - std::floor((midBottom - minY(inner)) / Step) * Step; y + h <= maxY(inner); y += Step)
        ys.push_back(y);
    const auto against = [&](const Rect& r) {
        xs.push_back(minX(r) + m.left);
        xs.push_back(maxX(r) + m.left);
        xs.push_back(minX(r) - w - m.right);
        xs.push_back(maxX(r) - w - m.right);
        ys.push_back(minY(r) + m.bottom);
        ys.push_back(maxY(r) + m.bottom);
        ys.push_back(minY(r) - h - m.top);
        ys.push_back(maxY(r) - h - m.top);
    };
    against(inner);
    for (const std::vector<Rect>* others : {&panels, &documents})
        for (const Rect& o : *others)
            against(o);
    std::optional<Rect> best;
    float bestHidden = 0, bestDistance = 0;
    std::optional<Rect> leastCovering;
    float least = 0;
    for (const float y : ys) {
        for (const float x : xs) {
            const Rect r = makeRect(x, y, w, h);
            if (!onScreen(r))
                continue;
            const float distance = std::hypot(x - midLeft, y - midBottom);
            if (const float covered = overlap(r, panels); covered > 0) {
                if (!best && (!leastCovering || covered < least)) {
                    leastCovering = r;
                    least = covered;
                }
                continue;
            }
            const float hidden = overlap(r, documents);
            if (!best || hidden < bestHidden || (hidden == bestHidden && distance < bestDistance)) {
                best = r;
                bestHidden = hidden;
                bestDistance = distance;
            }
        }
    }
    if (best)
        return *best;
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
