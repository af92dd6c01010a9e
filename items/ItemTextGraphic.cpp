/*
 * In-line graphic forms of an item: the pasteboard form reuses reinitFromPasteboard, and drawing
 * in a line adopts the text item's host, moves to 0, 0, then renders the update bounds.
 */
#include "items/Item.h"
#include "items/TextItem.h"

void Item::reinitGraphicFromPasteboard(const std::string& pasteboardName) { reinitFromPasteboard(pasteboardName); }

void Item::renderInLine(const Paint& paint, TextColumn* column)
{
    auto* text = dynamic_cast<TextItem*>(column);
    if (ItemHost* host = text ? text->host() : nullptr; host && this->host() != host)
        setPage(host);
    moveTo(0, 0, false);
    kit::Rect shown{};
    getUpdateBounds(&shown, nullptr);
    renderInView(paint, shown, false);
}
