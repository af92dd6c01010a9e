#pragma once

// What an in-line graphic word asks of the page item it holds: its size and
// scale as the word sets it in the line, drawing it at the word's place, and
// the serial number and document that object links know it by. Every page
// item answers; the word holds it as a plain object, so the text engine needs
// nothing of the items themselves.

#include "core/Geometry.h"

#include <optional>
#include <string>

class Item;
class TextColumn;
class TextDocument;
struct Paint;

class TextGraphic {
public:
    // The item itself, handed on to the layers above (links list, panels).
    virtual Item* graphicItem() = 0;

    // The word is as wide and high as the item; a resized item gives the
    // word its new scale.
    virtual kit::Size graphicSize() const = 0;
    virtual kit::Size graphicNaturalSize() const = 0;
    virtual void sizeGraphicTo(float width, float height) = 0;
    virtual void getGraphicScale(float* sx, float* sy) const = 0;
    virtual void reinitGraphicFromPasteboard(const std::string& pasteboardName) = 0;
    // Draws the item at the origin of the current context, as standing on
    // the column's page, which it needs for its document.
    virtual void renderInLine(const Paint& paint, TextColumn* column) = 0;

    // Object links in the document know the item by its serial number.
    virtual const std::optional<int>& graphicSerialNumber() const = 0;
    virtual void setGraphicSerialNumber(std::optional<int> number) = 0;
    virtual void resolveGraphicInDocument(TextDocument* document) = 0;

protected:
    TextGraphic() = default;
    TextGraphic(const TextGraphic&) = default;
    TextGraphic& operator=(const TextGraphic&) = default;
    virtual ~TextGraphic() = default;
};
