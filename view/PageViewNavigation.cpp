// Going from page to page: by displayed index, by page number, and the
// previous and next page of the one most visible.

#include "view/PageView.h"

#include "appkit/Window.h"
#include "core/Alert.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"

#include <algorithm>

void PageView::showPageAtDisplayedIndex(int index)
{
    // Nothing happens without a document; every later step reads the document's canvas and page
    // list.
    if (!document_)
        return;
    const int count = document_->canvas().numDisplayedPages();
    // With no displayed pages the view scrolls to its whole bounds and stops here, because the
    // clamp below needs count - 1 to be at least 0.
    if (count == 0) {
        scrollRectToVisible(bounds());
        return;
    }
    // Out-of-range indexes land on the nearest end: with 5 displayed pages, 7 becomes 4 and -1
    // becomes 0.
    Page* page = document_->canvas().displayedPageAt(std::clamp(index, 0, count - 1));
    if (!page)
        return;
    // The page asked for wins over the page the scroll leaves most in view.
    scrollRectToVisible(scrollRectForPage(page));
    document_->pageList().setActivePage(page);
}

void PageView::showPageNumber(int number)
{
    // Whatever index the canvas gives for the number is clamped by showPageAtDisplayedIndex, so
    // this never beeps.
    if (document_)
        showPageAtDisplayedIndex(document_->canvas().displayedIndexOfNumber(number));
}

void PageView::showLastPage()
{
    if (document_)
        showPageAtDisplayedIndex(document_->canvas().numDisplayedPages() - 1);
}

void PageView::gotoPage(int number)
{
    if (!document_)
        return;
    const int index = document_->canvas().displayedIndexOfNumber(number);
    // Only numbers that map to a displayed index are shown; any other number beeps.
    if (index >= 0 && index < document_->canvas().numDisplayedPages())
        showPageNumber(number);
    else
        kit::beep();
    // The view takes first responder whether or not the page was found, so keys come back to it
    // after the panel closes.
    if (kit::Window* w = window())
        w->makeFirstResponder(this);
}

void PageView::gotoNextPage(int tag)
{
    // The tag is the direction, -1 for the previous page and 1 for the next; other tags do
    // nothing.
    if (!document_ || (tag != -1 && tag != 1))
        return;
    Page* visible = mostVisiblePage();
    if (!visible)
        return;
    // If the most visible page has relative number 3, a tag of -1 asks for page 2.
    const int number = visible->relativePageNumber() + tag;
    const int index = document_->canvas().displayedIndexOfNumber(number);
    // Past the first or last page this does nothing, without the beep gotoPage gives.
    if (index >= 0 && index < document_->canvas().numDisplayedPages())
        showPageNumber(number);
}

void PageView::runGotoPage(kit::Object* sender)
{
    (void)sender;
    if (!document_)
        return;
    GotoPagesPanel* panel = DocumentPanels::shared().gotoPagesPanel(true);
    if (!panel) {
        kit::beep();
        return;
    }
    const int first = document_->pageList().firstPageNum();
    panel->setViewType(1);
    // The panel's range runs from the first page number over all pages: first 5 with 10 pages
    // gives 5 to 14.
    panel->setPageNumberFirst(first, first + document_->pageList().numPages() - 1);
    panel->setActivePageNumber(document_->pageList().activePageNumber());
    // Only a Stop result moves to the page; any other result leaves the view where it was.
    if (panel->runModal() == GotoPagesPanel::Stop)
        gotoPage(panel->toPage());
}
