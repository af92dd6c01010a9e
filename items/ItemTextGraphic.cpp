#include "items/Item.h"

void Item::reinitGraphicFromPasteboard(const std::string& pasteboardName) { reinitFromPasteboard(pasteboardName); }

void Item::renderInLine(const Paint& paint, Page* page)
{
    if (page && this->page() != page)
        setPage(page);
    moveTo(0, 0, false);
    kit::Rect shown{};
    getUpdateBounds(&shown, nullptr);
    renderInView(paint, shown, false);
}
