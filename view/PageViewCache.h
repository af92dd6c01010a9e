#pragma once

// The page cache of a page view, owned by the view: the displayed pages that
// meet the visible area, the latest first and the page being edited at the
// front, with what it was built for. Drawing and hit tests walk it instead
// of the document's page list.

#include "core/Geometry.h"
#include "core/WeakLink.h"

#include <cstddef>
#include <vector>

class Page;
class PageView;

class PageViewCache {
public:
    explicit PageViewCache(const PageView& view) : view_(view) {}

    // Rebuilt for every scroll the clip view proposes, on the document's
    // notices, and whenever the visible area, the zoom, the edited page or
    // the page list is no longer what it was built for.
    void buildPageCache(const kit::Rect& visible);
    void emptyPageCache();
    std::vector<Page*> pageCache();
    // Rebuilt first when stale or when one of its pages went.
    const std::vector<kit::WeakLink<Page>>& validPageCache();

private:
    // What the cache was built for.
    struct PageCacheKey {
        kit::Rect visible{};
        float zoom = 0;
        const Page* edited = nullptr;
        const void* pages = nullptr;
        std::size_t count = 0;
        const Page* first = nullptr;
        const Page* last = nullptr;
        friend bool operator==(const PageCacheKey&, const PageCacheKey&) = default;
    };
    PageCacheKey pageCacheKeyFor(const kit::Rect& visible) const;

    const PageView& view_;
    std::vector<kit::WeakLink<Page>> pageCache_;
    PageCacheKey pageCacheKey_{};
    bool pageCacheBuilt_ = false;
};
