#pragma once

#include "core/Geometry.h"

#include <string>

namespace kit {

// What a print operation (PrintOperation) prints: its pages, the part of
// its coordinates each page shows and the PostScript around them. A view
// is one; so is anything that draws pages through the current context
// without a view. The operation calls these in this order:
// knowsPagesFirst, beginPrologueBBox, endPrologue, then per page
// rectForPage, addToPageSetup, drawRect (with the writer as the current
// context), endPage. Overrides call these for the standard behaviour.
class Printable {
public:
    virtual ~Printable() = default;

    // Whether the pages are known; first and last are page numbers.
    // Standard: no (the operation prints printBounds() as page 1).
    virtual bool knowsPagesFirst(int& first, int& last);
    // The part of the coordinates that makes the page; an empty rectangle
    // ends the printing.
    virtual Rect rectForPage(int page) = 0;
    // What is printed as the one page when the pages are not known.
    virtual Rect printBounds() const = 0;
    // Standard: the document's header comments and prologue start.
    virtual void beginPrologueBBox(const Rect& boundingBox, const std::string& creationDate,
                                   const std::string& createdBy, const std::string& fonts,
                                   const std::string& forWhom, int pages, const std::string& title);
    // Standard: the prologue ends.
    virtual void endPrologue();
    // After the standard page set-up; PostScript sent here goes into the
    // page's set-up section. Standard: nothing.
    virtual void addToPageSetup();
    // Standard: the page ends (showpage).
    virtual void endPage();
    // Whether the pages are scaled by the print settings' factor here (in
    // the page set-up); standard: no, the operation does.
    virtual bool scalesPrintedPages() const { return false; }
    // Flipped coordinates (y down) are printed upright.
    virtual bool isFlipped() const = 0;
    // Draws the rectangle into the current context.
    virtual void drawRect(const Rect& rect) = 0;
};

} // namespace kit
