#pragma once

// Printing from a page view, owned by the view: the view's document printer
// prints, with the print accessory, the view's zoom and its title; EPS of a
// part of the canvas, and the pages a print of a rectangle shows.

#include "core/Geometry.h"
#include "document/DocumentPrinter.h"

#include <string>
#include <vector>

namespace kit {
class Object;
}
class Page;
class PageView;

class PagePrinting {
public:
    explicit PagePrinting(PageView& view) : view_(view) {}

    // The print list, the options and the last print's outcome.
    DocumentPrinter& printer() { return printer_; }
    const DocumentPrinter& printer() const { return printer_; }

    // The Print command: the whole document, or the print list when the
    // sender is a panel.
    void printDocument(kit::Object* sender);
    // EPS of the rectangle of the canvas added to stream; false when none
    // was made.
    bool writeEPS(std::string& stream, const kit::Rect& rect);
    // The resource's PostScript into the current context; nil (with a line
    // that makes the interpreter report it) when it is missing.
    PageView* sendPrintFile(const std::string& name);
    // Whether the page a print (not EPS) draws now bleeds, as the print
    // accessory says.
    static bool printingBleeds();
    // The displayed pages that meet the rectangle, in order (what a print
    // of the rectangle shows).
    std::vector<Page*> pagesMeeting(const kit::Rect& rect) const;

private:
    PageView& view_;
    // The print list and the last print's outcome live on.
    DocumentPrinter printer_;
};
