/*
 * Places the displayed page entries on the canvas and answers questions about where they stand.
 * calcPageRectsFor asks for the displayed list again, with mode 1 collapsing runs into PageSet
 * strips. It keeps the active entry by its page-list index, then layOutEntries sets each entry's
 * rectangle, records a running reach along the tiling axis and sizes the canvas.
 * extendedPageRectForIndex grows a page's rectangle half way toward its neighbours, and
 * pagesInRect uses the reach list to skip entries wholly before a rectangle.
 */
#include "document/LayoutDocument.h"

#include "document/Page.h"
#include "document/PageSet.h"
#include "items/Item.h"
#include "document/Guide.h"

#include <algorithm>

namespace {

// One parity test for every page number, negative ones included.
bool isOdd(long long n) { return n % 2 != 0; }

// An empty rectangle adds nothing, so layOutEntries can fold its entries into an empty starting
// rectangle.
kit::Rect unionOf(const kit::Rect& a, const kit::Rect& b)
{
    if (kit::isEmptyRect(a))
        return b;
    if (kit::isEmptyRect(b))
        return a;
    const float x0 = std::min(kit::minX(a), kit::minX(b));
    const float y0 = std::min(kit::minY(a), kit::minY(b));
    const float x1 = std::max(kit::maxX(a), kit::maxX(b));
    const float y1 = std::max(kit::maxY(a), kit::maxY(b));
    return kit::makeRect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

// Shrinks a page-sized rectangle to the strip of a run of count pages starting at number. Tile
// mode 2 keeps the width and sets the height to the strip size; other modes set the width.
kit::Rect getCollapsedPageRect(kit::Rect rect, int number, int count, int tileMode, int sidedMode, bool isFirst)
{
    const float strip = LayoutDocument::collapsedStripSize;
    if (tileMode == 2) {
        const long long last = static_cast<long long>(number) + count - 1;
        // In a sided layout, a run after the first entry that starts on an odd page or ends on an
        // even one is centred in the page height: a height of 792 and a strip of 12 move it down
        // by 390.
        if (sidedMode == 1 && !isFirst && (isOdd(number) || !isOdd(last)))
            rect.origin.y += (rect.size.height - strip) / 2.0f;
        rect.size.height = strip;
    } else {
        rect.size.width = strip;
    }
    return rect;
}

// 0 for a lone page; otherwise 2 when index + firstPageNum is odd and 1 when it is even, so with
// firstPageNum 1 the entry at index 0 is side 2.
int pageSide(int index, int firstPageNum, int count)
{
    if (count == 1)
        return 0;
    return isOdd(static_cast<long long>(index) + firstPageNum) ? 2 : 1;
}

namespace {

// Grows the rectangle along one axis: half way to the page, or to the
// canvas edge when there is none.
void adjustAlong(float kit::Point::*at, float kit::Size::*length, const Page* page, kit::Rect* rect,
                 const kit::Rect& canvas, bool before)
{
    const float start = rect->origin.*at;
    const float end = start + rect->size.*length;
    if (before) {
        // The new start is the midpoint between the earlier page's far edge and this start; the
        // end stays where it was, so the length grows by as much as the start moved.
        const float to = page ? start - (start - (page->pageRect().origin.*at + page->pageRect().size.*length)) / 2.0f
                              : canvas.origin.*at;
        rect->origin.*at = to;
        rect->size.*length = end - to;
    } else {
        // An end of 150 with the next page at 170 gives 160, so the length grows by 10.
        const float to = page ? end + (page->pageRect().origin.*at - end) / 2.0f : canvas.origin.*at + canvas.size.*length;
        rect->size.*length = to - start;
    }
}

} // namespace

void adjustPageRectX(const Page* page, kit::Rect* rect, const kit::Rect& canvas, bool before)
{
    adjustAlong(&kit::Point::x, &kit::Size::width, page, rect, canvas, before);
}

void adjustPageRectY(const Page* page, kit::Rect* rect, const kit::Rect& canvas, bool before)
{
    adjustAlong(&kit::Point::y, &kit::Size::height, page, rect, canvas, before);
}

void LayoutDocument::calcPageRectsFor(int mode)
{
    if (disableCalcPages_ > 0)
        return;
    // Kept as an index into the page list because the displayed entries may be made anew; it maps
    // back to whichever entry now holds that page, or to none.
    const int oldIndex = activePage_ ? activePageIndexInPages() : PageNotFound;
    if (mode == 1)
        calcCollapsedPages();
    calcDisplayedPages(mode == 1);
    if (activePage_) {
        const int d = displayedIndexOfIndex(oldIndex);
        activePage_ = d != PageNotFound ? pagesDisplayed_[std::size_t(d)] : nullptr;
    }
    layOutEntries();
}

// The page the active entry stands for, found in the page list so that it
// survives the rebuilding of the runs.
int LayoutDocument::activePageIndexInPages() const
{
    if (auto* run = dynamic_cast<const PageSet*>(activePage_))
        return run->offset();
    return indexOfPage(activePage_);
}

void LayoutDocument::layOutEntries()
{
    const kit::Size margin = canvasMargin();
    kit::Rect all{};
    float x = margin.width;
    float y = margin.height;
    long long n = firstPageNum_;
    const bool vertical = tileMode_ != 0;
    reachOfEntry_.clear();
    float reach = 0.0f;
    for (std::size_t k = 0; k < pagesDisplayed_.size(); ++k) {
        Page* entry = pagesDisplayed_[k];
        kit::Point origin{x, y};
        // In a vertical sided layout, odd page numbers sit on the right of the spread, one page
        // width plus pageSeparationSpread over; a lone entry stays on the left.
        if (vertical && sidedMode_ == 1 && isOdd(n) && pagesDisplayed_.size() > 1)
            origin.x = x + pageSize_.width + pageSeparationSpread;
        if (auto* run = dynamic_cast<PageSet*>(entry)) {
            kit::Rect strip = getCollapsedPageRect(kit::Rect{origin, pageSize_}, static_cast<int>(n),
                                                   static_cast<int>(run->count()), tileMode_, sidedMode_, k == 0);
            run->setRect(strip);
        } else {
            entry->setOrigin(origin);
        }
        const kit::Rect& r = entry->pageRect();
        // n becomes the first page number of the next entry, so a run advances it by all the pages
        // it stands for.
        n += entry->count();
        // Horizontally, x moves on by pageSeparation, or by spreadSeparationHorizontal after an
        // even last page in a sided layout. In a vertical sided layout, rows advance only after an
        // entry ending on an odd page, so an even page and the odd one after it share a row.
        if (!vertical) {
            x += kit::width(r) + (sidedMode_ == 0 || isOdd(n - 1) ? pageSeparation : spreadSeparationHorizontal);
        } else if (sidedMode_ == 0) {
            y += kit::height(r) + pageSeparation;
        } else if (isOdd(n - 1)) {
            y += kit::height(r) + spreadSeparationVertical;
        }
        all = unionOf(all, r);
        // The running maximum keeps reachOfEntry_ nondecreasing, which the binary search in
        // pagesInRect needs.
        reach = std::max(reach, vertical ? kit::maxY(r) : kit::maxX(r));
        reachOfEntry_.push_back(reach);
    }
    float w = kit::width(all) + 2 * margin.width;
    float h = kit::height(all) + 2 * margin.height;
    if (margin.width < 3.0f)
        w += 3.0f;
    if (margin.height < 3.0f)
        h += 3.0f;
    canvasRect_ = kit::makeRect(0, 0, w, h);
}

kit::Rect LayoutDocument::pageRectAt(int d) const
{
    return displayedPageAt(d)->pageRect();
}

kit::Rect LayoutDocument::extendedPageRectForPage(const Page* page, int direction) const
{
    auto at = std::find(pagesDisplayed_.begin(), pagesDisplayed_.end(), page);
    return extendedPageRectForIndex(at == pagesDisplayed_.end() ? -1 : int(at - pagesDisplayed_.begin()),
                                    direction);
}

kit::Rect LayoutDocument::extendedPageRectForIndex(int d, int direction) const
{
    const int count = numDisplayedPages();
    auto entry = [&](int e) -> const Page* { return e >= 0 && e < count ? pagesDisplayed_[std::size_t(e)] : nullptr; };
    if (!entry(d))
        return kit::Rect{};
    kit::Rect r = entry(d)->pageRect();
    const kit::Rect& c = canvasRect_;
    auto xb = [&](const Page* p) { adjustPageRectX(p, &r, c, true); };
    auto xa = [&](const Page* p) { adjustPageRectX(p, &r, c, false); };
    auto yb = [&](const Page* p) { adjustPageRectY(p, &r, c, true); };
    auto ya = [&](const Page* p) { adjustPageRectY(p, &r, c, false); };
    // Horizontal tiling: sideways half way to the neighbours, with the first and last entries
    // keeping their own outer edges; vertically out to the canvas edges.
    if (tileMode_ == 0) {
        if (d > 0)
            xb(entry(d - 1));
        if (entry(d + 1))
            xa(entry(d + 1));
        yb(nullptr);
        ya(nullptr);
    } else if (sidedMode_ == 0) {
        // Vertical unsided tiling: the full canvas width, and up and down half way to the entries
        // before and after.
        xb(nullptr);
        xa(nullptr);
        if (d > 0)
            yb(entry(d - 1));
        if (entry(d + 1))
            ya(entry(d + 1));
    } else if (pageSide(d, firstPageNum_, count) == 1) {
        // Side 1 (an even page number) stands on the left of a spread: it reaches out to the
        // canvas's left edge and grows right toward its partner. In sided modes, a side with no
        // neighbour keeps the page's own edge.
        xb(nullptr);
        if (entry(d + 1))
            xa(entry(d + 1));
        else if (direction == 2 && d > 0)
            xa(entry(d - 1));
        // Grows up toward the same side one row back (d - 2); with direction 1, index 1 looks at
        // index 0 instead.
        if (direction == 1) {
            if (d == 1)
                yb(entry(d - 1));
            else if (d >= 2)
                yb(entry(d - 2));
        } else if (d > 1) {
            yb(entry(d - 2));
        }
        if (entry(d + 2))
            ya(entry(d + 2));
    } else {
        // Side 2 and lone pages grow left toward the entry before, except that with direction 2
        // the first entry looks at the one after it; the right edge runs to the canvas.
        if (direction == 2 && d == 0 && entry(d + 1))
            xb(entry(d + 1));
        else if (d > 0)
            xb(entry(d - 1));
        xa(nullptr);
        if (d > 2)
            yb(entry(d - 2));
        if (direction == 1 && !entry(d + 2)) {
            if (entry(d + 1))
                ya(entry(d + 1));
        } else if (entry(d + 2)) {
            ya(entry(d + 2));
        }
    }
    return r;
}

std::vector<Page*> LayoutDocument::pagesInRect(const kit::Rect& rect, bool extended, int direction) const
{
    std::vector<Page*> found;
    const bool vertical = tileMode_ != 0;
    const float from = vertical ? kit::minY(rect) : kit::minX(rect);
    const float to = vertical ? kit::maxY(rect) : kit::maxX(rect);
    // Entries wholly before the rectangle can not meet it, nor can their
    // extensions, which reach at most half way to an entry two further on.
    std::size_t k = 0;
    // The reach list is used only when it is in step with the displayed list; otherwise the scan
    // starts at 0.
    if (reachOfEntry_.size() == pagesDisplayed_.size()) {
        k = std::size_t(std::lower_bound(reachOfEntry_.begin(), reachOfEntry_.end(), from) - reachOfEntry_.begin());
        // With reaches of 800, 1600 and 2400 and a rectangle from 1700, the search gives 2;
        // backing off two entries covers their extensions, so the scan starts at 0.
        k = k >= 2 ? k - 2 : 0;
    }
    for (; k < pagesDisplayed_.size(); ++k) {
        Page* entry = pagesDisplayed_[k];
        const kit::Rect r = extended ? extendedPageRectForIndex(int(k), direction) : entry->pageRect();
        if (kit::intersectsRect(r, rect))
            found.push_back(entry);
        // Pages begin in order along the tiling; a collapsed run's strip
        // may sit lower than the page beside it (centred in a spread), so
        // it ends nothing.
        if (to < (vertical ? kit::minY(r) : kit::minX(r)) && !dynamic_cast<const PageSet*>(entry))
            break;
    }
    return found;
}
