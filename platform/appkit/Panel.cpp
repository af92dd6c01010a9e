#include "appkit/Panel.h"

#include "appkit/Application.h"
#include "appkit/WindowScreen.h"

#include <algorithm>
#include <cmath>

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
    Rect wanted = makeRect(midX(visible) - w / 2, midY(visible) - h / 2, w, h);
    Window* served = Application::sharedApplication().mainWindow();
    if (served && served != this && served->isVisible()) {
        const Rect beside = served->frame();
        const float y = std::min(maxY(beside), maxY(visible)) - h;
        if (maxX(beside) + Gap + w <= maxX(visible))
            wanted = makeRect(maxX(beside) + Gap, y, w, h);
        else if (minX(beside) - Gap - w >= minX(visible))
            wanted = makeRect(minX(beside) - Gap - w, y, w, h);
    }
    // Several panels opened in turn step down from one another.
    constexpr float Step = 24;
    for (int tries = 0; tries < 20; ++tries) {
        bool covers = false;
        for (Window* other : Application::sharedApplication().windows())
            if (other != this && other->isVisible() && dynamic_cast<Panel*>(other)) {
                const Rect taken = other->frame();
                covers = covers || (std::abs(minX(taken) - minX(wanted)) < Step / 2 &&
                                    std::abs(maxY(taken) - maxY(wanted)) < Step / 2);
            }
        if (!covers || minY(wanted) - Step < minY(visible))
            break;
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
