// Zooming the canvas: the clip view shows the view's coordinates scaled by
// the factor, and the point or rectangle asked for stays in sight.

#include "view/PageView.h"

#include "appkit/ClipView.h"
#include "appkit/Window.h"
#include "document/LayoutDocument.h"
#include "view/PageScrollView.h"

#include <cmath>

// True only for factors from MinZoom to MaxZoom, both ends included; every zoom path checks this
// before zoom_ changes.
bool PageView::isValidZoom(float factor)
{
    // NaN fails both comparisons.
    return factor >= MinZoom && factor <= MaxZoom;
}

void PageView::setZoom(float zoom)
{
    if (isValidZoom(zoom))
        zoom_ = zoom;
}

bool PageView::_doZoom(float factor)
{
    // False when the factor is out of range or equal to zoom_, so the callers skip scrolling,
    // redisplay and notifying the document.
    if (!isValidZoom(factor) || factor == zoom_)
        return false;
    // Kept to two decimals: 1.234 gives rint(123.4) = 123, so zoom_ becomes 1.23.
    zoom_ = static_cast<float>(std::rint(factor * 100.0f) / 100.0);
    if (auto* clip = dynamic_cast<kit::ClipView*>(superview())) {
        const kit::Size size = clip->frame().size;
        // The clip shows its frame size divided by the factor in view units: at 2, a 640-wide clip
        // shows 320 units, each drawn twice as large.
        clip->setBoundsSize(kit::makeSize(size.width / factor, size.height / factor));
    }
    if (canDraw())
        setTrackingRect();
    if (PageScrollView* scroll = pageScrollView())
        scroll->reflectZoom();
    return true;
}

void PageView::_updateScrollRect(const kit::Rect& rect)
{
    if (auto* clip = dynamic_cast<kit::ClipView*>(superview()))
        clip->scrollToPoint(rect.origin);
    else
        scrollRectToVisible(rect);
    setNeedsDisplayInRect(visibleOrBounds());
    invalidRect_ = {};
    if (document_)
        document_->display().notifyUpdateUnits(this);
}

bool PageView::zoomTo(float factor)
{
    const kit::Rect visible = visibleOrBounds();
    return zoomTo(factor, kit::makePoint(kit::midX(visible), kit::midY(visible)));
}

bool PageView::zoomTo(float factor, kit::Point at)
{
    if (!isValidZoom(factor))
        return false;
    // Both window positions are taken before _doZoom changes the scale; afterwards the window
    // offset of at from the visible origin, divided by the new factor, says where the origin must
    // go for at to stay under the same window point. With at.x 500, 200 window units from the left
    // edge and factor 2, the origin's x becomes 400.
    const kit::Rect visible = visibleOrBounds();
    const kit::Point pointInWindow = convertPointToView(at, nullptr);
    const kit::Point originInWindow = convertPointToView(visible.origin, nullptr);
    kit::Window* w = window();
    // Flushing is held back so zoom and scroll appear as one update, and is turned on and flushed
    // again even when nothing changed.
    if (w)
        w->disableFlushWindow();
    const bool changed = _doZoom(factor);
    if (changed) {
        // Window y grows upwards, the view's downwards.
        const kit::Point origin = kit::makePoint(at.x - (pointInWindow.x - originInWindow.x) / factor,
                                                 at.y - (originInWindow.y - pointInWindow.y) / factor);
        _updateScrollRect(kit::Rect{origin, visibleOrBounds().size});
    }
    if (w) {
        w->enableFlushWindow();
        w->flushWindowIfNeeded();
    }
    return changed;
}

// Scrolls inRect into view instead of keeping a point fixed; the factor is checked only inside
// _doZoom.
bool PageView::zoomTo(float factor, const kit::Rect& inRect)
{
    kit::Window* w = window();
    if (w)
        w->disableFlushWindow();
    const bool changed = _doZoom(factor);
    if (changed) {
        scrollRectToVisible(inRect);
        setNeedsDisplayInRect(visibleOrBounds());
        invalidRect_ = {};
        if (document_)
            document_->display().notifyUpdateUnits(this);
    }
    if (w) {
        w->enableFlushWindow();
        w->flushWindowIfNeeded();
    }
    return changed;
}
