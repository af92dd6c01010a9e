#include "appkit/Panel.h"

#include "appkit/Application.h"
#include "appkit/WindowScreen.h"

#include <algorithm>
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
    constexpr float Step = 24;
    std::vector<Rect> taken;
    for (Window* other : Application::sharedApplication().windows())
        if (other != this && other->isVisible() && dynamic_cast<Panel*>(other))
            taken.push_back(other->frame());
    // Clear of the screen's edges, where a window manager's border would
    // hang over, and of every panel shown.
    const Rect inner = insetRect(visible, Gap, Gap);
    auto free = [&](const Rect& r) {
        if (minX(r) < minX(inner) || maxX(r) > maxX(inner) || minY(r) < minY(inner) || maxY(r) > maxY(inner))
            return false;
        return std::none_of(taken.begin(), taken.end(), [&](const Rect& t) { return intersectsRect(t, r); });
    };
    // Beside the document window it serves, level with its top or lower
    // down, on the right first.
    Window* served = Application::sharedApplication().mainWindow();
    if (served && served != this && served->isVisible()) {
        const Rect beside = served->frame();
        const float top = std::min(maxY(beside), maxY(inner));
        for (const float x : {maxX(beside) + Gap, minX(beside) - Gap - w})
            for (float y = top - h; y >= minY(inner); y -= Step)
                if (const Rect r = makeRect(x, y, w, h); free(r))
                    return r;
    }
    // Else the middle of the screen, stepping down from panels there.
    Rect wanted = makeRect(midX(visible) - w / 2, midY(visible) - h / 2, w, h);
    for (int tries = 0; tries < 20 && !free(wanted) && minY(wanted) - Step >= minY(visible); ++tries) {
        wanted.origin.x += Step;
        wanted.origin.y -= Step;
    }
    return wanted;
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
