#pragma once

// A document's pages: the page list and the master page, their numbering,
// the active page, the canvas they are laid out on, the changes to the list
// and the layer being edited. The document owns its pages; the canvas's
// displayed list stays the canvas's (PageCanvas).

#include "core/Geometry.h"
#include "items/ItemHost.h"

#include <functional>
#include <memory>
#include <vector>

namespace kit {
class Timer;
}
class DocumentView;
class LayoutDocument;
class Page;
class UndoInfo;

class DocumentPages {
public:
    explicit DocumentPages(LayoutDocument& document);
    ~DocumentPages();
    DocumentPages(const DocumentPages&) = delete;
    DocumentPages& operator=(const DocumentPages&) = delete;

    static constexpr int FirstPageNumNotSet = -1000;

    // The pages in order and the master page, owned by the document; each
    // added page is told its document. Page numbering counts the pages only
    // (PageNotFound for the master page and foreign pages).
    Page* addPage(std::unique_ptr<Page> page);
    Page* masterPage() const { return masterPage_.get(); }
    Page* setMasterPage(std::unique_ptr<Page> page);
    int numPages() const { return static_cast<int>(pages_.size()); }
    int indexOfPage(const Page* page) const;
    // The number of the first page; FirstPageNumNotSet until set-up.
    int firstPageNum() const { return firstPageNum_; }
    // Kept in 16 bits, as stored: a number that does not fit is refused
    // (false) and the old one kept.
    bool setFirstPageNum(int number);
    int pageNumberFormat() const { return pageNumberFormat_; }
    void setPageNumberFormat(int format) { pageNumberFormat_ = static_cast<short>(format); }

    // ---- Page list. Indexes are positions in the page list; the canvas
    // keeps the displayed list and where its entries stand.
    const std::vector<std::unique_ptr<Page>>& pages() const { return pages_; }
    // Throw std::out_of_range for a bad index.
    Page* pageAt(int i) const;

    // -1 (numbers) or PageNotFound (indexes) for an argument outside its list.
    int indexOfNumber(int n) const;
    int numberOfIndex(int i) const;

    Page* activePage() const { return activePage_; }
    DocumentView* activeView() const { return activeView_; }
    // A run makes its first page active; a nil page clears it.
    void setActivePage(Page* page);
    int activePageIndex() const;
    int activePageNumber() const;

    // ---- Canvas. tileMode 0 lays pages in a row, 1 and 2 in a column;
    // sidedMode 1 pairs them into spreads. The margin around the pages is
    // the document's to answer (LayoutDocument::canvasMargin); this is the
    // page-layout document's.
    kit::Size defaultCanvasMargin() const { return canvasMargin_; }
    void setCanvasMargin(const kit::Size& margin) { canvasMargin_ = margin; }

    // Mode 1 lays out with the collapsed runs, any other mode every page
    // singly (the runs list is kept). Nothing while disabled.
    void calcPageRectsFor(int mode);
    void disableCalcPages() { ++disableCalcPages_; }
    // The last enable makes the rectangles of pages added or removed
    // meanwhile and tells the views, once.
    void enableCalcPages();
    void reenableCalcPages() { enableCalcPages(); }
    // While the rectangles are held back, a change of the canvas size waits
    // for them (true: noted, to be told when they are made again).
    bool holdSizeChange();
    kit::Rect paperRect() const { return {{0, 0}, paperSize_}; }
    kit::Size maxPageSize() const { return pageSize_; }
    kit::Size pageSize() const { return pageSize_; }
    void setPageSize(const kit::Size& size) { pageSize_ = size; }
    kit::Size paperSize() const { return paperSize_; }
    void setPaperSize(const kit::Size& size) { paperSize_ = size; }
    // A new mode lays the pages out again and tells the views the canvas
    // size; the modes keep 2 bits.
    int tileMode() const { return tileMode_; }
    void setTileMode(int mode);
    int sidedMode() const { return sidedMode_; }
    void setSidedMode(int mode);
    // For the stored form's readers: the sizes as read (a page size that is
    // not finite and positive raises, an unusable paper size is dropped) and
    // the modes (2 bits each).
    void setPageAndPaperSize(const kit::Size& page, const kit::Size& paper);
    void setModes(int tile, int sided)
    {
        tileMode_ = tile & 3;
        sidedMode_ = sided & 3;
    }

    // ---- Changing the page list. Each answers whether it changed anything.
    bool addPages(int count, int index);
    bool insertPages(std::vector<std::unique_ptr<Page>> pages, int index);
    // Takes the pages out of the list without touching their items.
    std::vector<std::unique_ptr<Page>> removePages(const std::vector<Page*>& pages);
    // The removed pages; empty when nothing was deleted.
    std::vector<std::unique_ptr<Page>> deletePages(int count, int index);
    bool collapsePages(int count, int index);
    // In the word processor: drops trailing pages (never the first) that
    // hold only page copies of master columns that received no text. The
    // layout that empties them runs inside some command on one of their
    // columns: the pages are kept until the current event is done.
    void deleteEmptyPages();
    // The same after an undo or redo: a page that a record of the stack
    // puts items on or takes them from stays for it.
    void deleteEmptyPagesNotNeededBy(const UndoInfo& stack);
    // A count of -1 expands the run that starts at the index.
    bool expandPages(int count, int index);

    // ---- Layers. In the master layer pages list, take and give up the
    // document's master items and guides instead of their own.
    static constexpr int PagesLayer = ItemHost::PagesLayer;
    static constexpr int MasterLayer = ItemHost::MasterLayer;
    int getEditingLayer() const { return whichLayer_; }
    // Any other layer is refused (false) and the layer kept.
    bool setEditingLayer(int layer);
    int visibilityOfElements() const { return elementsVisibility_; }
    void setVisibilityOfElements(int v) { elementsVisibility_ = static_cast<short>(v); }

private:
    // Set-up, emptying and the stored form fill the fields in their own
    // order; the view list forgets a view that was the active one.
    friend class LayoutDocument;
    friend class DocumentDisplay;
    friend class DocumentArchive;
    friend class DocumentCommands;

    void pagesChanged();
    // A page leaves the document (it may come back by undo): its items leave
    // the document's lists, and master items last hit on it go back to the
    // master page. pageReturns undoes the bookkeeping.
    void pageLeaves(Page* page);
    void pageReturns(Page* page);
    int activePageIndexInPages() const;
    // After the word processor's pages were added: each flow's last
    // paragraph is laid out again (later), which drops empty pages.
    void layOutEndsOfFlows();
    void deleteTrailingEmptyPages(const std::function<bool(const Page*)>& keeps);

    LayoutDocument& document_;
    std::vector<std::unique_ptr<Page>> pages_;
    // Pages that left during the current event, released after it.
    std::vector<std::unique_ptr<Page>> retiredPages_;
    std::shared_ptr<kit::Timer> releaseRetired_;
    // Where indexOfPage last found a page: page tokens and header lookups ask
    // for the same or the next page again and again.
    mutable std::size_t pageIndexHint_ = 0;
    std::unique_ptr<Page> masterPage_;
    short firstPageNum_ = FirstPageNumNotSet;
    short pageNumberFormat_ = 0;
    Page* activePage_ = nullptr; // not owned
    DocumentView* activeView_ = nullptr;
    kit::Size canvasMargin_{50.0f, 50.0f};
    kit::Size pageSize_{};
    kit::Size paperSize_{};
    int tileMode_ = 0;
    int sidedMode_ = 0;
    short disableCalcPages_ = 0;
    // Pages came or went while their rectangles were held back.
    bool pagesChangedWhileHeld_ = false;
    short whichLayer_ = 1;
    short elementsVisibility_ = 0;
};
