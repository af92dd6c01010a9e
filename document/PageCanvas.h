#pragma once

// Where a document's pages stand on its canvas: the displayed list (pages
// that are not collapsed, one PageSet standing for each collapsed run), the
// conversions between page indexes and displayed indexes, and each entry's
// rectangle as the tiling and spread modes lay them out. Indexes are
// positions in the page list, displayed indexes positions in the displayed
// list. The document owns its canvas; the pages stay the document's.

#include "core/Geometry.h"

#include <memory>
#include <vector>

class LayoutDocument;
class Page;
class PageSet;

// Canvas helpers of the page layout.
kit::Rect getCollapsedPageRect(kit::Rect rect, int number, int count, int tileMode, int sidedMode, bool isFirst);
// 0 a page alone, 1 a left-hand page, 2 a right-hand page.
int pageSide(int index, int firstPageNum, int count);
// Grow the rectangle half way to the page, or to the canvas edge for none.
void adjustPageRectX(const Page* page, kit::Rect* rect, const kit::Rect& canvas, bool before);
void adjustPageRectY(const Page* page, kit::Rect* rect, const kit::Rect& canvas, bool before);

class PageCanvas {
public:
    explicit PageCanvas(LayoutDocument& document);
    ~PageCanvas();
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    // tileMode 0 lays pages in a row, 1 and 2 in a column; sidedMode 1
    // pairs them into spreads.
    static constexpr float pageSeparation = 16.0f;
    static constexpr float pageSeparationSpread = 16.0f;
    static constexpr float spreadSeparationHorizontal = 48.0f;
    static constexpr float spreadSeparationVertical = 48.0f;
    static constexpr float collapsedStripSize = 54.0f;

    const std::vector<std::unique_ptr<PageSet>>& collapsedPages() const { return pagesCollapsed_; }
    const std::vector<Page*>& displayedPages() const { return pagesDisplayed_; }
    // Throw std::out_of_range for a bad index.
    PageSet* collapsedPageAt(int i) const;
    Page* displayedPageAt(int i) const;
    int numDisplayedPages() const { return static_cast<int>(pagesDisplayed_.size()); }

    // -1 (displayed indexes from numbers, numbers) or PageNotFound (indexes)
    // for an argument outside its list.
    int displayedIndexOfPage(const Page* page) const;
    int displayedIndexOfNumber(int n) const;
    int indexOfDisplayedIndex(int d) const;
    int displayedIndexOfIndex(int i) const;
    int numberOfDisplayedIndex(int d) const;
    PageSet* pageSetForCollapsedPage(const Page* page) const;

    // Rebuild the runs from the pages' collapsed flags, and the displayed
    // list from the runs; then the entries' rectangles and the canvas.
    void calcCollapsedPages();
    void calcDisplayedPages(bool withRuns);
    void layOutEntries();
    // Drops the lists: the pages they name are going.
    void clear();
    // The number of the page at the index after the first page's number;
    // -1 when it does not fit an int.
    static int numberFor(int first, long long index);

    kit::Rect pageRectAt(int d) const;
    kit::Size canvasSize() const { return canvasRect_.size; }
    const kit::Rect& canvasRect() const { return canvasRect_; }
    // Direction 1: for a vertical ruler; 2: for a horizontal one.
    kit::Rect extendedPageRectForIndex(int d, int direction) const;
    kit::Rect extendedPageRectForPage(const Page* page, int direction) const;
    // The displayed entries whose rectangle meets the rectangle, in order;
    // empty for none.
    std::vector<Page*> pagesInRect(const kit::Rect& rect, bool extended, int direction) const;

private:
    LayoutDocument& document_;
    std::vector<std::unique_ptr<PageSet>> pagesCollapsed_;
    std::vector<Page*> pagesDisplayed_;
    // For each displayed entry the index of its first page, and for each
    // page index its displayed entry: every conversion is a look-up.
    std::vector<int> displayedStart_;
    std::vector<int> displayedOfIndex_;
    // Running maximum of the far edge along the tiling direction, to find
    // the first entry a rectangle can meet by binary search.
    std::vector<float> reachOfEntry_;
    kit::Rect canvasRect_{};
};
