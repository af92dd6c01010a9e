// Printing from the page view: the document printer prints the view's
// document with what the view shows it at (the zoom, the window's title)
// and the options of the print panel's accessory.

#include "view/PagePrinting.h"

#include "view/PageView.h"

#include "appkit/Panel.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"

namespace {

// The print accessory, made on first use: the one source of the options
// the user chose for printing.
PrintAccessoryOptions* printAccessory() { return DocumentPanels::shared().printAccessory(true); }

} // namespace

void PagePrinting::printDocument(kit::Object* sender)
{
    DocumentPrinter& printer = printer_;
    printer.setAccessory(view_.document() ? printAccessory() : nullptr);
    printer.setZoom(view_.zoom());
    printer.setWindowTitle(view_.windowTitle());
    printer.printDocument(dynamic_cast<kit::Panel*>(sender) != nullptr);
}

bool PagePrinting::writeEPS(std::string& stream, const kit::Rect& rect)
{
    // A print of the view's may be under way: the EPS is a printer's own.
    DocumentPrinter printer(view_.document());
    printer.setAccessory(printAccessory());
    printer.setZoom(view_.zoom());
    return printer.writeEPS(rect, stream);
}

PageView* PagePrinting::sendPrintFile(const std::string& name)
{
    return DocumentPrinter::sendPrintFile(name) ? &view_ : nullptr;
}

bool PagePrinting::printingBleeds() { return DocumentPrinter::printingBleeds(printAccessory()); }

std::vector<Page*> PagePrinting::pagesMeeting(const kit::Rect& rect) const
{
    // Each printed page asks for the pages under it: found by the layout,
    // not by a walk over the document.
    if (!view_.document())
        return {};
    return view_.document()->canvas().pagesInRect(rect, false, 0);
}
