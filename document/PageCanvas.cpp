/*
 * Lays out a document's displayed pages on its canvas and converts between page indexes, page
 * numbers and displayed indexes. calcCollapsedPages groups consecutive collapsed pages into
 * PageSet runs. calcDisplayedPages then builds the displayed list from the pages and runs, along
 * with two look-up tables. layOutEntries gives each entry its rectangle and sizes the canvas, so
 * the three must run in that order. The conversions, extendedPageRectForIndex and pagesInRect all
 * read what the last such pass left behind.
 */
#include "document/PageCanvas.h"

#include "document/LayoutDocument.h"

#include "document/Page.h"
#include "document/PageSet.h"
#include "items/Item.h"
#include "document/Guide.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

// One parity test for every page number, negative ones included.
bool isOdd(long long n) { return n % 2 != 0; }

// An empty rectangle acts as the identity, so the first union in layOutEntries simply takes the
// first entry's rectangle instead of stretching it to the origin.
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

// Works for vectors of raw pointers and of unique_ptr alike: &* yields a raw pointer either way.
// The negative test comes before the cast to size_t, so -1 cannot wrap to a huge index.
template <class List>
auto entryAt(const List& list, int i, const char* what)
{
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw std::out_of_range(what);
    return &*list[static_cast<std::size_t>(i)];
}

} // namespace

// In tileMode 2 a run becomes a band 54 high across the full page width; in other modes it becomes
// a strip 54 wide. In spreads, a run that is not first and starts on an odd number or ends on an
// even one is centred in the page height. With a height of 792 its y moves by (792-54)/2 = 369.
kit::Rect getCollapsedPageRect(kit::Rect rect, int number, int count, int tileMode, int sidedMode, bool isFirst)
{
    const float strip = PageCanvas::collapsedStripSize;
    if (tileMode == 2) {
        // Summed in long long so that a number near INT_MAX plus a count does not overflow.
        const long long last = static_cast<long long>(number) + count - 1;
        if (sidedMode == 1 && !isFirst && (isOdd(number) || !isOdd(last)))
            rect.origin.y += (rect.size.height - strip) / 2.0f;
        rect.size.height = strip;
    } else {
        rect.size.width = strip;
    }
    return rect;
}

// With firstPageNum 1, index 0 gives an odd sum and so 2; index 1 gives 1.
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
    // The member pointers select x with width, or y with height. Before: start 100 and a previous
    // page ending at 84 give to = 100-(100-84)/2 = 92, so the length grows by 8 while the end
    // stays put. With no page, the rectangle reaches the canvas's near edge.
    const float start = rect->origin.*at;
    const float end = start + rect->size.*length;
    if (before) {
        const float to = page ? start - (start - (page->pageRect().origin.*at + page->pageRect().size.*length)) / 2.0f
                              : canvas.origin.*at;
        rect->origin.*at = to;
        rect->size.*length = end - to;
    } else {
        const float to = page ? end + (page->pageRect().origin.*at - end) / 2.0f : canvas.origin.*at + canvas.size.*length;
        // Only the length changes, so the start stays where the before step left it.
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

// Places the entries starting at the margin, advancing along the row or column. It also records
// each entry's running reach and then sizes the canvas from the union of all rectangles.
void PageCanvas::layOutEntries()
{
    const kit::Size margin = document_.canvasMargin();
    const kit::Size pageSize = document_.pageList().pageSize();
    const int tileMode = document_.pageList().tileMode();
    const int sidedMode = document_.pageList().sidedMode();
    kit::Rect all{};
    float x = margin.width;
    float y = margin.height;
    // n is the number of the current entry's first page. It is kept as long long because it
    // advances by whole run counts.
    long long n = document_.pageList().firstPageNum();
    const bool vertical = tileMode != 0;
    reachOfEntry_.clear();
    float reach = 0.0f;
    for (std::size_t k = 0; k < pagesDisplayed_.size(); ++k) {
        Page* entry = pagesDisplayed_[k];
        kit::Point origin{x, y};
        // In column spreads, odd-numbered pages go to a second column one page width plus 16 to
        // the right. A single displayed entry stays in the first column.
        if (vertical && sidedMode == 1 && isOdd(n) && pagesDisplayed_.size() > 1)
            origin.x = x + pageSize.width + pageSeparationSpread;
        if (auto* run = dynamic_cast<PageSet*>(entry)) {
            kit::Rect strip = getCollapsedPageRect(kit::Rect{origin, pageSize}, static_cast<int>(n),
                                                   static_cast<int>(run->count()), tileMode, sidedMode, k == 0);
            run->setRect(strip);
        } else {
            entry->setOrigin(origin);
        }
        const kit::Rect& r = entry->pageRect();
        // A run advances n by all its pages, so n-1 below is the number of the entry's last page.
        n += entry->count();
        if (!vertical) {
            // In a row of spreads, 16 follows an entry whose last page number is odd, and 48
            // follows an even one.
            x += kit::width(r) + (sidedMode == 0 || isOdd(n - 1) ? pageSeparation : spreadSeparationHorizontal);
        } else if (sidedMode == 0) {
            y += kit::height(r) + pageSeparation;
        } else if (isOdd(n - 1)) {
            y += kit::height(r) + spreadSeparationVertical;
        }
        all = unionOf(all, r);
        // A running maximum, not the entry's own edge, keeps the table non-decreasing even when a
        // centred strip ends short of its neighbour. lower_bound needs that order.
        reach = std::max(reach, vertical ? kit::maxY(r) : kit::maxX(r));
        reachOfEntry_.push_back(reach);
    }
    float w = kit::width(all) + 2 * margin.width;
    float h = kit::height(all) + 2 * margin.height;
    // A margin under 3 adds 3 more to that dimension. The canvas always starts at 0,0.
    if (margin.width < 3.0f)
        w += 3.0f;
    if (margin.height < 3.0f)
        h += 3.0f;
    canvasRect_ = kit::makeRect(0, 0, w, h);
}

PageSet* PageCanvas::collapsedPageAt(int i) const
{
    return entryAt(pagesCollapsed_, i, "collapsedPageAt: index beyond bounds");
}

Page* PageCanvas::displayedPageAt(int i) const
{
    return entryAt(pagesDisplayed_, i, "displayedPageAt: index beyond bounds");
}

int PageCanvas::displayedIndexOfIndex(int i) const
{
    if (i < 0 || i >= document_.pageList().numPages())
        return TextDocument::PageNotFound;
    // With no runs, displayed indexes equal page indexes.
    if (pagesCollapsed_.empty())
        return i;
    // The tables describe the displayed list as last laid out; pages added
    // since then are not displayed yet.
    if (static_cast<std::size_t>(i) >= displayedOfIndex_.size())
        return TextDocument::PageNotFound;
    return displayedOfIndex_[static_cast<std::size_t>(i)];
}

// Reports failure as -1, not PageNotFound, in both the look-up and the conversion.
int PageCanvas::displayedIndexOfNumber(int n) const
{
    const int i = document_.pageList().indexOfNumber(n);
    if (i < 0)
        return -1;
    if (pagesCollapsed_.empty())
        return i;
    const int d = displayedIndexOfIndex(i);
    return d == TextDocument::PageNotFound ? -1 : d;
}

int PageCanvas::indexOfDisplayedIndex(int d) const
{
    if (d < 0 || d >= numDisplayedPages())
        return TextDocument::PageNotFound;
    if (pagesCollapsed_.empty())
        return d;
    // For a run this gives the index of its first page.
    return displayedStart_[static_cast<std::size_t>(d)];
}

int PageCanvas::numberOfDisplayedIndex(int d) const
{
    if (d < 0 || d >= numDisplayedPages())
        return -1;
    if (pagesCollapsed_.empty())
        return numberFor(document_.pageList().firstPageNum(), d);
    return numberFor(document_.pageList().firstPageNum(), displayedStart_[static_cast<std::size_t>(d)]);
}

int PageCanvas::displayedIndexOfPage(const Page* page) const
{
    if (pagesCollapsed_.empty())
        return document_.pageList().indexOfPage(page);
    // A PageSet is not in the page list, so it is found through its offset. The pointer check
    // rejects a PageSet that is not the entry now displayed there.
    if (auto* run = dynamic_cast<const PageSet*>(page)) {
        const int d = displayedIndexOfIndex(run->offset());
        const bool shown = d != TextDocument::PageNotFound && pagesDisplayed_[static_cast<std::size_t>(d)] == page;
        return shown ? d : TextDocument::PageNotFound;
    }
    return displayedIndexOfIndex(document_.pageList().indexOfPage(page));
}

PageSet* PageCanvas::pageSetForCollapsedPage(const Page* page) const
{
    const int i = document_.pageList().indexOfPage(page);
    if (i == TextDocument::PageNotFound)
        return nullptr;
    // Runs are in offset order and do not overlap, so any match is the only one.
    for (auto run = pagesCollapsed_.rbegin(); run != pagesCollapsed_.rend(); ++run)
        if ((*run)->offset() <= i && i < (*run)->offset() + static_cast<int>((*run)->count()))
            return run->get();
    return nullptr;
}

// Each run covers the longest stretch of consecutive collapsed pages. Flags [no, yes, yes, no,
// yes] give runs at offset 1 with count 2 and at offset 4 with count 1.
void PageCanvas::calcCollapsedPages()
{
    const auto& pages = document_.pageList().pages();
    pagesCollapsed_.clear();
    PageSet* run = nullptr;
    unsigned counter = 0;
    auto close = [&] {
        if (run)
            run->setCount(counter);
        run = nullptr;
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i]->isCollapsed()) {
            close();
            continue;
        }
        if (run) {
            ++counter;
            continue;
        }
        auto made = std::make_unique<PageSet>();
        made->setSize(document_.pageList().pageSize());
        made->setOffset(static_cast<int>(i));
        made->setDocument(&document_);
        run = made.get();
        counter = 1;
        // The run is stored before its count is known. run keeps pointing at it because the
        // unique_ptr moves but the PageSet does not.
        pagesCollapsed_.push_back(std::move(made));
    }
    // Closes a run that reaches the last page.
    close();
}

void PageCanvas::calcDisplayedPages(bool withRuns)
{
    const auto& pages = document_.pageList().pages();
    pagesDisplayed_.clear();
    displayedStart_.clear();
    // Every page index gets an entry, including indexes covered by a run.
    displayedOfIndex_.assign(pages.size(), 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int d = static_cast<int>(pagesDisplayed_.size());
        // i is the first page of the entry about to be pushed, so the two tables stay in step.
        displayedStart_.push_back(static_cast<int>(i));
        if (withRuns && next < pagesCollapsed_.size() && static_cast<int>(i) == pagesCollapsed_[next]->offset()) {
            PageSet* run = pagesCollapsed_[next++].get();
            pagesDisplayed_.push_back(run);
            // A run with count 0 still consumes one page so the scan moves on, and min stops a
            // count that runs past the page list.
            const std::size_t last = std::min(pages.size(), i + std::max(1u, run->count()));
            for (; i < last; ++i)
                displayedOfIndex_[i] = d;
            // Undoes the inner loop's final step, since the outer loop increments again. A run at
            // 1 with count 2 fills indexes 1 and 2, and the scan resumes at 3.
            --i;
        } else {
            pagesDisplayed_.push_back(pages[i].get());
            displayedOfIndex_[i] = d;
        }
    }
}

PageCanvas::PageCanvas(LayoutDocument& document) : document_(document) {}

PageCanvas::~PageCanvas() = default;

void PageCanvas::clear()
{
    pagesDisplayed_.clear();
    displayedStart_.clear();
    displayedOfIndex_.clear();
    reachOfEntry_.clear();
    pagesCollapsed_.clear();
}

int PageCanvas::numberFor(int first, long long index)
{
    const long long n = first + index;
    // first INT_MAX and index 1 give INT_MAX+1 in long long, which is out of range, so the result
    // is -1.
    return n >= INT_MIN && n <= INT_MAX ? static_cast<int>(n) : -1;
}

kit::Rect PageCanvas::pageRectAt(int d) const
{
    return displayedPageAt(d)->pageRect();
}

kit::Rect PageCanvas::extendedPageRectForPage(const Page* page, int direction) const
{
    auto at = std::find(pagesDisplayed_.begin(), pagesDisplayed_.end(), page);
    // A page that is not displayed maps to -1, which yields an empty rectangle.
    return extendedPageRectForIndex(at == pagesDisplayed_.end() ? -1 : int(at - pagesDisplayed_.begin()),
                                    direction);
}

// Grows an entry's rectangle half way toward its neighbours and to the canvas edge where it has
// none. In spreads, pageSide is taken from the displayed index and count. A left-hand entry
// reaches its partner at d+1 and the entries two away, which stand in the same column.
kit::Rect PageCanvas::extendedPageRectForIndex(int d, int direction) const
{
    const int count = numDisplayedPages();
    auto entry = [&](int e) -> const Page* { return e >= 0 && e < count ? pagesDisplayed_[std::size_t(e)] : nullptr; };
    // An index outside the displayed list gives an empty rectangle.
    if (!entry(d))
        return kit::Rect{};
    kit::Rect r = entry(d)->pageRect();
    const kit::Rect& c = canvasRect_;
    auto xb = [&](const Page* p) { adjustPageRectX(p, &r, c, true); };
    auto xa = [&](const Page* p) { adjustPageRectX(p, &r, c, false); };
    auto yb = [&](const Page* p) { adjustPageRectY(p, &r, c, true); };
    auto ya = [&](const Page* p) { adjustPageRectY(p, &r, c, false); };
    if (document_.pageList().tileMode() == 0) {
        if (d > 0)
            xb(entry(d - 1));
        if (entry(d + 1))
            xa(entry(d + 1));
        yb(nullptr);
        ya(nullptr);
    } else if (document_.pageList().sidedMode() == 0) {
        xb(nullptr);
        xa(nullptr);
        if (d > 0)
            yb(entry(d - 1));
        if (entry(d + 1))
            ya(entry(d + 1));
    } else if (pageSide(d, document_.pageList().firstPageNum(), count) == 1) {
        xb(nullptr);
        if (entry(d + 1))
            xa(entry(d + 1));
        else if (direction == 2 && d > 0)
            xa(entry(d - 1));
        // For a vertical ruler, entry 1 reaches up toward entry 0, which stands alone above it.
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
        // For a horizontal ruler, a lone first entry extends left toward entry 1.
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

std::vector<Page*> PageCanvas::pagesInRect(const kit::Rect& rect, bool extended, int direction) const
{
    std::vector<Page*> found;
    const bool vertical = document_.pageList().tileMode() != 0;
    const float from = vertical ? kit::minY(rect) : kit::minX(rect);
    const float to = vertical ? kit::maxY(rect) : kit::maxX(rect);
    // Entries wholly before the rectangle can not meet it, nor can their
    // extensions, which reach at most half way to an entry two further on.
    std::size_t k = 0;
    // The skip is used only when the reach table matches the current displayed list. Otherwise the
    // scan starts at the first entry.
    if (reachOfEntry_.size() == pagesDisplayed_.size()) {
        // The first entry whose running reach meets the rectangle's start. Stepping back two
        // covers the extensions.
        k = std::size_t(std::lower_bound(reachOfEntry_.begin(), reachOfEntry_.end(), from) - reachOfEntry_.begin());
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
