// Zooming the canvas: the clip view shows the view's coordinates scaled by
// the factor, and the point or rectangle asked for stays in sight.

#include "view/PageNavigation.h"

#include "view/PageView.h"

#include "appkit/ClipView.h"
#include "appkit/Window.h"
#include "document/LayoutDocument.h"
#include "view/PageGestures.h"
#include "view/PageScrollView.h"

#include <cmath>

bool PageNavigation::isValidZoom(float factor)
{
    // NaN fails both comparisons.
    return factor >= MinZoom && factor <= MaxZoom;
}

bool PageNavigation::_doZoom(float factor)
{
    // A factor out of range, NaN or equal to the stored zoom changes nothing and answers false, so
    // callers skip the scroll and redraw.
    if (!isValidZoom(factor) || factor == view_.zoom_)
        return false;
    // The stored zoom is rounded to two decimals: 1.234 gives rint(123.4) = 123, so 1.23.
    view_.zoom_ = static_cast<float>(std::rint(factor * 100.0f) / 100.0);
    if (auto* clip = dynamic_cast<kit::ClipView*>(view_.superview())) {
        const kit::Size size = clip->frame().size;
        // Shrinking the clip's bounds by the factor scales the canvas: an 800-point-wide clip at
        // factor 2 shows 400 view units.
        clip->setBoundsSize(kit::makeSize(size.width / factor, size.height / factor));
    }
    if (view_.canDraw())
        view_.gestures().setTrackingRect();
    if (PageScrollView* scroll = view_.pageScrollView())
        scroll->reflectZoom();
    return true;
}

void PageNavigation::_updateScrollRect(const kit::Rect& rect)
{
    if (auto* clip = dynamic_cast<kit::ClipView*>(view_.superview()))
        clip->scrollToPoint(rect.origin);
    else
        view_.scrollRectToVisible(rect);
    view_.setNeedsDisplayInRect(view_.visibleOrBounds());
    view_.invalidRect_ = {};
    if (view_.document_)
        view_.document_->display().notifyUpdateUnits(&view_);
}

bool PageNavigation::zoomTo(float factor)
{
    const kit::Rect visible = view_.visibleOrBounds();
    return zoomTo(factor, kit::makePoint(kit::midX(visible), kit::midY(visible)));
}

bool PageNavigation::zoomTo(float factor, kit::Point at)
{
    // Checked before any window conversions, so an invalid factor leaves the window's flushing
    // untouched.
    if (!isValidZoom(factor))
        return false;
    const kit::Rect visible = view_.visibleOrBounds();
    const kit::Point pointInWindow = view_.convertPointToView(at, nullptr);
    const kit::Point originInWindow = view_.convertPointToView(visible.origin, nullptr);
    kit::Window* w = view_.window();
    // Flushing stays off while zooming and scrolling, so the zoom and the new scroll position
    // reach the screen in one flush.
    if (w)
        w->disableFlushWindow();
    const bool changed = _doZoom(factor);
    if (changed) {
        // Window y grows upwards, the view's downwards.
        const kit::Point origin = kit::makePoint(at.x - (pointInWindow.x - originInWindow.x) / factor,
                                                 at.y - (originInWindow.y - pointInWindow.y) / factor);
        _updateScrollRect(kit::Rect{origin, view_.visibleOrBounds().size});
    }
    if (w) {
        w->enableFlushWindow();
        w->flushWindowIfNeeded();
    }
    return changed;
}

bool PageNavigation::zoomTo(float factor, const kit::Rect& inRect)
{
    kit::Window* w = view_.window();
    if (w)
        w->disableFlushWindow();
    const bool changed = _doZoom(factor);
    if (changed) {
        // Unlike the point form, the view scrolls only as far as the rectangle needs.
        view_.scrollRectToVisible(inRect);
        view_.setNeedsDisplayInRect(view_.visibleOrBounds());
        view_.invalidRect_ = {};
        if (view_.document_)
            view_.document_->display().notifyUpdateUnits(&view_);
    }
    if (w) {
        w->enableFlushWindow();
        w->flushWindowIfNeeded();
    }
    return changed;
}
