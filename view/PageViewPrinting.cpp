// Printing from the page view: the document printer prints the view's
// document with what the view shows it at (the zoom, the window's title)
// and the options of the print panel's accessory.

#include "view/PageView.h"

#include "appkit/Panel.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"

namespace {

// The print accessory, made on first use: the one source of the options
// the user chose for printing.
PrintAccessoryOptions* printAccessory() { return DocumentPanels::shared().printAccessory(true); }

} // namespace

void PageView::printDocument(kit::Object* sender)
{
    printer_.setAccessory(document_ ? printAccessory() : nullptr);
    printer_.setZoom(zoom_);
    printer_.setWindowTitle(windowTitle());
    printer_.printDocument(dynamic_cast<kit::Panel*>(sender) != nullptr);
}

bool PageView::writeEPS(std::string& stream, const kit::Rect& rect)
{
    // A print of the view's may be under way: the EPS is a printer's own.
    DocumentPrinter printer(document_);
    printer.setAccessory(printAccessory());
    printer.setZoom(zoom_);
    return printer.writeEPS(rect, stream);
}

PageView* PageView::sendPrintFile(const std::string& name)
{
    return DocumentPrinter::sendPrintFile(name) ? this : nullptr;
}

bool PageView::printingBleeds() { return DocumentPrinter::printingBleeds(printAccessory()); }

std::vector<Page*> PageView::pagesMeeting(const kit::Rect& rect) const
{
    // Each printed page asks for the pages under it: found by the layout,
    // not by a walk over the document.
    if (!document_)
        return {};
    return document_->canvas().pagesInRect(rect, false, 0);
}
