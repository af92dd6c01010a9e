// The page view's page cache: rebuilt from the document's displayed pages
// when what it was built for no longer holds.

#include "view/PageViewCache.h"

#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "view/PageView.h"

#include <algorithm>

PageViewCache::PageCacheKey PageViewCache::pageCacheKeyFor(const kit::Rect& visible) const
{
    // Without a document the page fields keep their zero defaults, so such keys differ only in
    // area, zoom and edited page.
    PageCacheKey key;
    key.visible = visible;
    key.zoom = view_.zoom();
    key.edited = view_.editedPage();
    if (const LayoutDocument* document = view_.document()) {
        const std::vector<Page*>& pages = document->canvas().displayedPages();
        // The buffer address, size and end pages stand for the list: a reallocation, a changed
        // count or a new first or last page makes the key differ, and the cache is rebuilt.
        key.pages = pages.data();
        key.count = pages.size();
        key.first = pages.empty() ? nullptr : pages.front();
        key.last = pages.empty() ? nullptr : pages.back();
    }
    return key;
}

void PageViewCache::buildPageCache(const kit::Rect& visible)
{
    pageCache_.clear();
    // The key and the built flag are set before the no-document return, so an empty cache still
    // counts as valid until the key changes.
    pageCacheKey_ = pageCacheKeyFor(visible);
    pageCacheBuilt_ = true;
    const LayoutDocument* document = view_.document();
    if (!document)
        return;
    Page* edited = view_.editedPage();
    const float zoom = view_.zoom();
    // Three points on screen, in canvas units: at zoom 2 the margin is 1.5, so a page within 1.5
    // units of the visible area still counts. A zoom of zero or below is treated as 1.
    const float margin = 3.0f / (zoom > 0 ? zoom : 1.0f);
    const std::vector<Page*>& pages = document->canvas().displayedPages();
    // The latest first; the page being edited at the front.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        Page* page = *it;
        if (!page || !kit::intersectsRect(kit::insetRect(page->pageRect(), -margin, -margin), visible))
            continue;
        if (page == edited)
            pageCache_.insert(pageCache_.begin(), page);
        else
            pageCache_.emplace_back(page);
    }
}

const std::vector<kit::WeakLink<Page>>& PageViewCache::validPageCache()
{
    const kit::Rect visible = view_.visibleOrBounds();
    // A weak link reading nil means a page was freed since the build, which forces a rebuild even
    // when the key still matches.
    const bool stale = !pageCacheBuilt_ || !(pageCacheKey_ == pageCacheKeyFor(visible)) ||
                       std::any_of(pageCache_.begin(), pageCache_.end(), [](const auto& page) { return !page; });
    if (stale)
        buildPageCache(visible);
    return pageCache_;
}

void PageViewCache::emptyPageCache()
{
    pageCache_.clear();
    pageCacheBuilt_ = false;
}

std::vector<Page*> PageViewCache::pageCache()
{
    std::vector<Page*> pages;
    for (const auto& page : validPageCache())
        pages.push_back(page.get());
    return pages;
}
