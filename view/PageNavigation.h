#pragma once

// Zoom and navigation of a page view, owned by the view: the factor the clip
// view scales the canvas by, and going from page to page (by displayed
// index, by page number, the previous and the next page).

#include "core/Geometry.h"

namespace kit {
class Object;
}
class Page;
class PageView;

class PageNavigation {
public:
    explicit PageNavigation(PageView& view) : view_(view) {}

    // ---- Zoom (PageNavigationZoom.cpp). Factors outside 0.1 .. 16 (and
    // NaN) are ignored: they come from callers and files, and the clip view
    // divides by them. Each answers whether the zoom changed.
    static constexpr float MinZoom = 0.1f;
    static constexpr float MaxZoom = 16.0f;
    static bool isValidZoom(float factor);
    bool zoomTo(float factor);                              // about the visible centre
    bool zoomTo(float factor, kit::Point at);               // the point stays put on the screen
    bool zoomTo(float factor, const kit::Rect& inRect);     // then the rectangle shows
    bool _doZoom(float factor);
    void _updateScrollRect(const kit::Rect& rect);

    // ---- Navigation (PageNavigation.cpp).
    // The page becomes active and shows.
    void showPage(Page* page);
    // The displayed entry of the page of that number (the nearest one when
    // there is none of that number) becomes active and shown.
    void showPageNumber(int number);
    // The displayed page at the index (clamped) becomes active and shows.
    void showPageAtDisplayedIndex(int index);
    void showLastPage();
    // A page number outside the document beeps.
    void gotoPage(int number);
    // -1 the previous, 1 the next page after the most visible one.
    void gotoNextPage(int tag);
    // Asks for a page number in the go-to dialog and shows that page;
    // beeps while there is no dialog.
    void runGotoPage(kit::Object* sender);
    // Editing from the first column of a page (1 is the first; 0 counts
    // as 1); a number outside the document does nothing.
    void beginEditingPageNumber(int number);

private:
    PageView& view_;
};
