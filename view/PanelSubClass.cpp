/*
 * A panel that keeps its frame in the defaults under defaultsKey(): init places it at the stored
 * rectangle when that rectangle meets a screen and turns remembering on, and from then on moving
 * it while open and placed, or closing it, writes the frame back; rememberPosition: also runs by
 * name.
 */
#include "view/PanelSubClass.h"

#include "foundation/Defaults.h"

PanelSubClass::PanelSubClass(const kit::Rect& contentRect, unsigned styleMask)
    : kit::Panel(contentRect, styleMask)
{
    setAction("rememberPosition:", [this](kit::Object* sender) -> kit::Object* {
        rememberPosition(sender);
        return this;
    });
}

PanelSubClass* PanelSubClass::init(kit::Object* sender)
{
    setDefaultPosition(sender);
    remembers_ = true;
    return this;
}

void PanelSubClass::setDefaultPosition(kit::Object*)
{
    kit::Rect stored;
    GetDefaultRect(defaultsKey(), &stored);
    if (kit::Window::frameMeetsAScreen(stored))
        setFrame(stored, false);
}

void PanelSubClass::rememberPosition(kit::Object*) { SetDefaultRect(defaultsKey(), frame()); }

void PanelSubClass::frameDidChange()
{
    // The place the panel was made with is not remembered: it is placed
    // when first shown.
    if (remembers_ && !isClosed() && isPlaced())
        rememberPosition(nullptr);
}

void PanelSubClass::windowWillClose()
{
    if (remembers_ && isPlaced())
        rememberPosition(nullptr);
}
