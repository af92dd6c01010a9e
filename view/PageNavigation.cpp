// Going from page to page: by displayed index, by page number, and the
// previous and next page of the one most visible.

#include "view/PageNavigation.h"

#include "view/PageView.h"

#include "appkit/Window.h"
#include "core/Alert.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

#include <algorithm>

void PageNavigation::showPage(Page* page)
{
    // A null page, or a view with no document, changes nothing.
    if (!page || !view_.document_)
        return;
    // showPage makes the page active first and then scrolls to it, the opposite order to
    // showPageAtDisplayedIndex.
    view_.document_->pageList().setActivePage(page);
    view_.scrollRectToVisible(view_.scrollRectForPage(page));
}

void PageNavigation::showPageAtDisplayedIndex(int index)
{
    if (!view_.document_)
        return;
    const int count = view_.document_->canvas().numDisplayedPages();
    // With no displayed pages, the view scrolls to its own bounds and no page becomes active.
    if (count == 0) {
        view_.scrollRectToVisible(view_.bounds());
        return;
    }
    // The index is clamped into the displayed range. With three pages, 7 becomes 2 and -1 becomes
    // 0.
    Page* page = view_.document_->canvas().displayedPageAt(std::clamp(index, 0, count - 1));
    if (!page)
        return;
    // The page asked for wins over the page the scroll leaves most in view.
    view_.scrollRectToVisible(view_.scrollRectForPage(page));
    view_.document_->pageList().setActivePage(page);
}

void PageNavigation::showPageNumber(int number)
{
    // Whatever index the number maps to is clamped in showPageAtDisplayedIndex, so this path never
    // beeps.
    if (view_.document_)
        showPageAtDisplayedIndex(view_.document_->canvas().displayedIndexOfNumber(number));
}

void PageNavigation::showLastPage()
{
    if (view_.document_)
        showPageAtDisplayedIndex(view_.document_->canvas().numDisplayedPages() - 1);
}

void PageNavigation::gotoPage(int number)
{
    if (!view_.document_)
        return;
    // Unlike showPageNumber, gotoPage checks the range itself and beeps on an index outside it.
    const int index = view_.document_->canvas().displayedIndexOfNumber(number);
    if (index >= 0 && index < view_.document_->canvas().numDisplayedPages())
        view_.showPageNumber(number);
    else
        kit::beep();
    // The view becomes first responder whether or not the page was found.
    if (kit::Window* w = view_.window())
        w->makeFirstResponder(&view_);
}

void PageNavigation::gotoNextPage(int tag)
{
    // Only tags -1 and 1 are steps; any other tag does nothing.
    if (!view_.document_ || (tag != -1 && tag != 1))
        return;
    Page* visible = view_.mostVisiblePage();
    if (!visible)
        return;
    // If the most visible page is numbered 4, tag -1 asks for 3. When 3 has no displayed index,
    // nothing happens and there is no beep.
    const int number = visible->relativePageNumber() + tag;
    const int index = view_.document_->canvas().displayedIndexOfNumber(number);
    if (index >= 0 && index < view_.document_->canvas().numDisplayedPages())
        view_.showPageNumber(number);
}

void PageNavigation::runGotoPage(kit::Object* sender)
{
    (void)sender;
    if (!view_.document_)
        return;
    GotoPagesPanel* panel = DocumentPanels::shared().gotoPagesPanel(true);
    if (!panel) {
        kit::beep();
        return;
    }
    // The panel offers first to first plus the page count minus one. With a first page of 5 and 10
    // pages, that is 5 to 14.
    const int first = view_.document_->pageList().firstPageNum();
    panel->setViewType(1);
    panel->setPageNumberFirst(first, first + view_.document_->pageList().numPages() - 1);
    panel->setActivePageNumber(view_.document_->pageList().activePageNumber());
    // The panel's page is used only when it stops with Stop.
    if (panel->runModal() == GotoPagesPanel::Stop)
        gotoPage(panel->toPage());
}

void PageNavigation::beginEditingPageNumber(int number)
{
    if (!view_.document_)
        return;
    // Page 0 is taken as page 1. Any number beyond the page count returns without editing.
    if (number == 0)
        number = 1;
    if (number < 1 || number > view_.document_->pageList().numPages())
        return;
    // pageAt counts from 0, so page number 1 is pageAt(0).
    Page* page = view_.document_->pageList().pageAt(number - 1);
    TextItem* column = page ? view_.document_->mainTextItemForPage(page) : nullptr;
    if (!column || !column->flow())
        return;
    // The flow's current point is set to the column's start before editing begins, so the caret
    // starts at the column's first text.
    column->flow()->setCurrentPoint(&column->startPoint());
    view_.beginEditingItem(column);
}
