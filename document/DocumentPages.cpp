#include "document/DocumentPages.h"

#include "document/LayoutDocument.h"

#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "text/DocumentView.h"

#include "appkit/RunLoop.h"
#include "core/Exception.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "foundation/Services.h"
#include "items/Item.h"
#include "items/ItemArray.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

bool isFinitePositive(float value) { return std::isfinite(value) && value > 0.0f; }

// The flows whose chains gained or lost columns are laid out again, from
// the column before the first one that came or went (the flow's first
// column when there is none): marked now, laid out as keys leave text for
// later, where drawing shows it or when idle. A flow that is laying out
// (its overflow added the pages) goes on through them itself.
class ChainChanges {
public:
    void note(TextItem* column)
    {
        const std::shared_ptr<TextFlow> flow = column ? column->sharedFlow() : nullptr;
        if (!flow || flow->isLayingOut() ||
            std::any_of(changed_.begin(), changed_.end(), [&](const auto& c) { return c.flow == flow; }))
            return;
        changed_.push_back({flow, column->prevColumn()});
    }

    void layOutLater()
    {
        for (const Change& c : changed_) {
            const TextItem* from = c.before.get();
            const int paragraph =
                from && from->flow() == c.flow.get() && !from->isDisconnected() ? from->startParagraph() : 0;
            c.flow->dirtyFrom(std::max(paragraph, 0), c.flow->paragraphCount() - 1);
            c.flow->layOutLater();
        }
    }

private:
    struct Change {
        std::shared_ptr<TextFlow> flow;
        kit::WeakLink<TextItem> before;
    };
    std::vector<Change> changed_;
};

} // namespace

DocumentPages::DocumentPages(LayoutDocument& document) : document_(document) {}

DocumentPages::~DocumentPages() = default;

Page* DocumentPages::addPage(std::unique_ptr<Page> page)
{
    if (!page)
        return nullptr;
    page->setDocument(&document_);
    pages_.push_back(std::move(page));
    return pages_.back().get();
}

Page* DocumentPages::setMasterPage(std::unique_ptr<Page> page)
{
    if (page)
        page->setDocument(&document_);
    masterPage_ = std::move(page);
    return masterPage_.get();
}

int DocumentPages::indexOfPage(const Page* page) const
{
    if (!page)
        return LayoutDocument::PageNotFound;
    // Askers walk the pages in order or stay near one: look outward from
    // where the last answer was, so a walk over every page stays linear.
    const std::size_t n = pages_.size();
    if (n == 0)
        return LayoutDocument::PageNotFound;
    const std::size_t hint = std::min(pageIndexHint_, n - 1);
    for (std::size_t d = 0; d < n; ++d) {
        const bool after = hint + d < n;
        const bool before = d > 0 && d <= hint;
        if (!after && !before)
            break;
        if (after && pages_[hint + d].get() == page)
            return static_cast<int>(pageIndexHint_ = hint + d);
        if (before && pages_[hint - d].get() == page)
            return static_cast<int>(pageIndexHint_ = hint - d);
    }
    return LayoutDocument::PageNotFound;
}

Page* DocumentPages::pageAt(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= pages_.size())
        throw std::out_of_range("pageAt: index beyond bounds");
    return pages_[static_cast<std::size_t>(i)].get();
}

bool DocumentPages::setFirstPageNum(int number)
{
    // Wrapping into 16 bits would renumber every page.
    if (number < SHRT_MIN || number > SHRT_MAX)
        return false;
    firstPageNum_ = static_cast<short>(number);
    return true;
}

int DocumentPages::indexOfNumber(int n) const
{
    const long long i = static_cast<long long>(n) - firstPageNum_;
    return i >= 0 && i < numPages() ? static_cast<int>(i) : -1;
}

int DocumentPages::numberOfIndex(int i) const
{
    return i >= 0 && i < numPages() ? PageCanvas::numberFor(firstPageNum_, i) : -1;
}

int DocumentPages::activePageIndex() const
{
    if (!activePage_)
        return -1;
    const std::vector<Page*>& displayed = document_.canvas().displayedPages();
    auto at = std::find(displayed.begin(), displayed.end(), activePage_);
    return at == displayed.end() ? -1 : static_cast<int>(at - displayed.begin());
}

int DocumentPages::activePageNumber() const
{
    const int d = activePageIndex();
    if (d < 0 || document_.canvas().collapsedPages().empty())
        return PageCanvas::numberFor(firstPageNum_, d);
    return document_.canvas().numberOfDisplayedIndex(d);
}

// The highlight and the pages panel come with the page view.
void DocumentPages::setActivePage(Page* page)
{
    DocumentView* main = document_.display().mainView();
    Page* shown = page;
    // A run stands for its first page.
    if (auto* run = dynamic_cast<PageSet*>(page))
        page = run->offset() >= 0 && run->offset() < numPages() ? pages_[std::size_t(run->offset())].get() : nullptr;
    if (page == activePage_ && main == activeView_)
        return;
    // A single page needs no highlight to tell it apart.
    const bool highlights = numPages() > 1 && main;
    if (activePage_ && highlights)
        main->highlight(main->highlightedPage() ? main->highlightedPage() : activePage_, false);
    // Every other view draws the frame of the active page too: the old and
    // the new frame repaint there (announced like any change).
    if (highlights && !document_.display().isNotifyDisabled())
        for (DocumentView* view : document_.display().views())
            if (view != main) {
                if (activePage_)
                    activePage_->highlight(false, view);
                if (page)
                    page->highlight(true, view);
            }
    activePage_ = page;
    activeView_ = main;
    if (shown && highlights)
        main->highlight(shown, true);
    for (DocumentView* view : document_.display().views())
        view->notifyUpdatePageStatus();
}

void DocumentPages::calcPageRectsFor(int mode)
{
    if (disableCalcPages_ > 0)
        return;
    const int oldIndex = activePage_ ? activePageIndexInPages() : LayoutDocument::PageNotFound;
    if (mode == 1)
        document_.canvas().calcCollapsedPages();
    document_.canvas().calcDisplayedPages(mode == 1);
    if (activePage_) {
        const int d = document_.canvas().displayedIndexOfIndex(oldIndex);
        activePage_ = d != LayoutDocument::PageNotFound ? document_.canvas().displayedPages()[std::size_t(d)] : nullptr;
    }
    document_.canvas().layOutEntries();
}

// The page the active entry stands for, found in the page list so that it
// survives the rebuilding of the runs.
int DocumentPages::activePageIndexInPages() const
{
    if (auto* run = dynamic_cast<const PageSet*>(activePage_))
        return run->offset();
    return indexOfPage(activePage_);
}

void DocumentPages::pagesChanged()
{
    // A layout adds page after page with the rectangles held back: telling
    // the views each time (which walk every page) made reading a long text
    // quadratic, and they would only see the old canvas anyway.
    if (disableCalcPages_ > 0) {
        pagesChangedWhileHeld_ = true;
        return;
    }
    calcPageRectsFor(1);
    // The views take the new canvas whoever changed the pages: a caret
    // that opens a collapsed run, an undo, a flow that adds a page.
    document_.notifyDocumentDidChangeSize();
}

void DocumentPages::enableCalcPages()
{
    disableCalcPages_ = disableCalcPages_ > 0 ? short(disableCalcPages_ - 1) : short(0);
    if (disableCalcPages_ == 0 && pagesChangedWhileHeld_) {
        pagesChangedWhileHeld_ = false;
        pagesChanged();
    }
}

bool DocumentPages::holdSizeChange()
{
    if (disableCalcPages_ == 0)
        return false;
    pagesChangedWhileHeld_ = true;
    return true;
}

void DocumentPages::pageLeaves(Page* page)
{
    if (activePage_ == page)
        activePage_ = nullptr;
    page->noteMastersOnLeaving();
    for (const auto& item : page->pageItems())
        document_.selection().itemRemoved(item.get());
    for (const auto& item : document_.masters().masterItems())
        if (item->page() == page)
            item->setPage(masterPage_.get());
}

void DocumentPages::pageReturns(Page* page)
{
    for (const auto& item : page->pageItems())
        document_.selection().itemAdded(item.get());
}

bool DocumentPages::addPages(int count, int index)
{
    if (count <= 0 || index < 0 || index > numPages())
        return false;
    Page* last = nullptr;
    ChainChanges chains;
    bool duringLayout = false;
    for (int k = index; k < index + count; ++k) {
        auto page = std::make_unique<Page>();
        page->setSize(pageSize_);
        page->setDocument(&document_);
        last = page.get();
        pages_.insert(pages_.begin() + k, std::move(page));
        pushMasterTextItems(&document_, last);
        for (const auto& item : last->pageItems()) {
            auto* column = dynamic_cast<TextItem*>(item.get());
            chains.note(column);
            if (column && column->flow() && column->flow()->isLayingOut())
                duringLayout = true;
        }
    }
    pagesChanged();
    if (!document_.prefersAutomaticTextItems())
        setActivePage(last);
    // Copies joined chains: their text flows through them.
    chains.layOutLater();
    // A flow whose text ran over added the page and goes on through it.
    if (document_.prefersAutomaticTextItems() && !duringLayout)
        layOutEndsOfFlows();
    return true;
}

void DocumentPages::layOutEndsOfFlows()
{
    // The end of each flow's text is laid out again, which takes away the
    // pages left empty after it, as a layout from scratch would: pages added
    // after the text may hold no column of its chain.
    std::vector<TextFlow*> flows;
    for (const auto& page : pages_)
        for (const auto& item : page->pageItems()) {
            auto* column = dynamic_cast<TextItem*>(item.get());
            TextFlow* flow = column ? column->flow() : nullptr;
            if (!flow || flow->isLayingOut() || flow->paragraphCount() == 0 ||
                std::find(flows.begin(), flows.end(), flow) != flows.end())
                continue;
            flows.push_back(flow);
            flow->paragraphAtIndex(flow->paragraphCount() - 1)->setDirty(true);
            flow->layOutLater();
        }
}

bool DocumentPages::insertPages(std::vector<std::unique_ptr<Page>> pages, int index)
{
    if (index < 0 || index > numPages())
        return false;
    for (auto& page : pages) {
        if (!page)
            continue;
        page->setDocument(&document_);
        // A page that comes back (Undo of a deletion) may have left before
        // the paper changed: every page of a document has its page size.
        if (pageSize_.width > 0.0f && pageSize_.height > 0.0f)
            page->setSize(pageSize_);
        // Its copies of the master columns take their masters' frames, as
        // the document's pages took them, where the margins or the columns
        // changed while it was away; a copy of a master that stayed as it
        // was comes back as it left (moved or flipped by the user).
        for (const auto& item : document_.masters().masterItems())
            if (auto* master = dynamic_cast<TextItem*>(item.get());
                master && (master->autoFlowMaster() || master->manualFlowMaster()) && page->copyOfMaster(master) &&
                page->masterChangedSinceLeaving(master))
                page->pushTextMaster(&document_, master, true);
        Page* returning = page.get();
        pages_.insert(pages_.begin() + index++, std::move(page));
        pageReturns(returning);
    }
    pagesChanged();
    return true;
}

std::vector<std::unique_ptr<Page>> DocumentPages::removePages(const std::vector<Page*>& pages)
{
    std::vector<std::unique_ptr<Page>> removed;
    for (Page* page : pages) {
        auto at = std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p.get() == page; });
        if (at == pages_.end())
            continue;
        pageLeaves(page);
        removed.push_back(std::move(*at));
        pages_.erase(at);
    }
    if (!removed.empty())
        pagesChanged();
    return removed;
}

std::vector<std::unique_ptr<Page>> DocumentPages::deletePages(int count, int index)
{
    std::vector<std::unique_ptr<Page>> removed;
    if (pages_.empty() || index < 0 || index >= numPages() || count <= 0)
        return removed;
    count = std::min(count, numPages() - index);
    // Every column leaves its chain (copies of masters too: a record that
    // keeps the pages puts them back); the chains are laid out again.
    ChainChanges chains;
    for (int k = 0; k < count; ++k) {
        auto at = pages_.begin() + index;
        // Columns in groups too: they come back into their chains with the
        // page (Undo), so they must leave them with it.
        std::vector<Item*> items;
        for (const auto& item : (*at)->pageItems())
            items.push_back(item.get());
        // Weakly: a master taken off every page takes its copies with it.
        std::vector<kit::WeakLink<TextItem>> columns;
        for (TextItem* column : textColumnsWithin(items)) {
            columns.emplace_back(column);
            if (!column->isDisconnected())
                chains.note(column);
        }
        for (auto each = columns.rbegin(); each != columns.rend(); ++each) {
            TextItem* column = each->get();
            if (!column || column->isDisconnected())
                continue;
            if (column->autoFlowMaster())
                for (const auto& page : pages_)
                    page->popTextMaster(column);
            column->removeFromTextFlowAndRecompute(false);
        }
        pageLeaves(at->get());
        removed.push_back(std::move(*at));
        pages_.erase(at);
    }
    pagesChanged();
    chains.layOutLater();
    return removed;
}

void DocumentPages::deleteEmptyPages()
{
    if (!document_.prefersAutomaticTextItems())
        return;
    // Not while an undo or redo runs: a page left empty by it (a picture
    // taken off) may be named by the records still to come, which need it.
    const UndoInfo* undo = document_.undoInfo();
    if (undo && undo->isReplaying())
        return;
    // A page an undone record puts items on again stays for its redo (the
    // layout after an undo would otherwise take it first).
    deleteTrailingEmptyPages([undo](const Page* page) { return undo && undo->redoNeedsPage(page); });
}

void DocumentPages::deleteEmptyPagesNotNeededBy(const UndoInfo& stack)
{
    if (document_.prefersAutomaticTextItems())
        deleteTrailingEmptyPages([&stack](const Page* page) { return stack.needsPage(page); });
}

void DocumentPages::deleteTrailingEmptyPages(const std::function<bool(const Page*)>& keeps)
{
    for (int index = numPages() - 1; index >= 1; --index) {
        Page* page = pages_[std::size_t(index)].get();
        if (keeps(page))
            return;
        // The page's own items, whichever layer is being edited: in the
        // master layer the list would be the master items, and a page left
        // behind then stayed until the next layout took it.
        std::vector<Item*> items;
        for (const auto& item : page->pageItems())
            items.push_back(item.get());
        const bool empty = std::all_of(items.begin(), items.end(), [](const Item* item) {
            const auto* column = dynamic_cast<const TextItem*>(item);
            return column && column->masterColumn() && column->endParagraph() == -2;
        });
        if (!empty)
            return;
        for (auto at = items.rbegin(); at != items.rend(); ++at)
            static_cast<TextItem*>(*at)->removeFromTextFlowAndRecompute(false);
        // The column being edited may leave with the page (a delete emptied
        // it): the text goes on being edited where its caret now is, or what
        // is typed next would go nowhere until a click.
        TextFlow* edited = document_.selection().activeTextFlow();
        const bool wasActive = activePage_ == page;
        std::vector<std::unique_ptr<Page>> removed = deletePages(1, index);
        UndoInfo* undo = document_.undoInfo();
        if (!removed.empty() && undo && undo->joinsLayoutRecords()) {
            // Emptied by an edit of the stack (pages added in front of the
            // text, a page deleted): the page goes with its step, and Undo
            // puts it back.
            auto record =
                std::make_unique<UndoPage>(std::vector<Page*>{removed.front().get()}, index, 1, Undo::PagesRemoved);
            record->hold(std::move(removed));
            undo->pushFromLayout(std::move(record));
        } else {
            for (auto& page : removed)
                retiredPages_.push_back(std::move(page));
        }
        if (!document_.selection().activeTextItem() && edited)
            if (TextItem* holder = document_.selection().columnHoldingCaret(edited)) {
                document_.selection().setActiveTextItem(holder);
                if (!activePage_)
                    activePage_ = holder->page();
            }
        // The user did not take the page away: a paste or a new item goes on
        // the page before it, not nowhere.
        if (wasActive && !activePage_)
            setActivePage(pages_[std::size_t(index - 1)].get());
        if (!releaseRetired_ || !releaseRetired_->isValid())
            releaseRetired_ =
                kit::Timer::scheduledTimerWithTimeInterval(0, [this](kit::Timer&) { retiredPages_.clear(); }, false);
    }
}

bool DocumentPages::collapsePages(int count, int index)
{
    if (index < 0 || index >= numPages() || count <= 0)
        return false;
    count = std::min(count, numPages() - index);
    for (int k = index; k < index + count; ++k)
        pages_[std::size_t(k)]->setCollapsed(true);
    pagesChanged();
    return true;
}

bool DocumentPages::expandPages(int count, int index)
{
    if (index < 0 || index >= numPages() || (count <= 0 && count != -1))
        return false;
    const int end = count == -1 ? numPages() : index + std::min(count, numPages() - index);
    bool expanded = false;
    for (int k = index; k < end; ++k) {
        Page* page = pages_[std::size_t(k)].get();
        if (!page->isCollapsed()) {
            if (count == -1)
                break;
            continue;
        }
        page->setCollapsed(false);
        expanded = true;
    }
    if (expanded)
        pagesChanged();
    return expanded;
}

bool DocumentPages::setEditingLayer(int layer)
{
    // Pages and their guides would disagree on a layer that is neither.
    if (layer != PagesLayer && layer != MasterLayer)
        return false;
    // A column edited in one layer cannot stay open in the other.
    if (layer != whichLayer_)
        if (DocumentView* main = document_.display().mainView())
            main->endEditingIfNeeded();
    whichLayer_ = static_cast<short>(layer);
    return true;
}

// ---- Page arrangement.

void DocumentPages::setTileMode(int mode)
{
    if (tileMode_ == (mode & 3))
        return;
    tileMode_ = mode & 3;
    calcPageRectsFor(1);
    document_.notifyDocumentDidChangeSize();
}

void DocumentPages::setSidedMode(int mode)
{
    if (sidedMode_ == (mode & 3))
        return;
    sidedMode_ = mode & 3;
    calcPageRectsFor(1);
    document_.notifyDocumentDidChangeSize();
}

void DocumentPages::setPageAndPaperSize(const kit::Size& page, const kit::Size& paper)
{
    pageSize_ = page;
    paperSize_ = paper;
    if (!isFinitePositive(pageSize_.width) || !isFinitePositive(pageSize_.height))
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException,
                              "damaged document: its page size is not usable");
    if (!isFinitePositive(paperSize_.width) || !isFinitePositive(paperSize_.height))
        paperSize_ = {};
}
