#pragma once

// Quick feedback of a page view, owned by the view: the window's saved image
// that loops draw over, the picture a drag of the selection shows, and the
// displays that follow a live frame (the info bar, the rulers and the
// placement inspector).

#include "core/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace kit {
class RasterContext;
}
class InfoBarInset;
class Item;
class LiveFrameDisplay;
class Page;
class PageView;

class PageFeedback {
public:
    explicit PageFeedback(PageView& view) : view_(view) {}

    // ---- The info bar: the view tagged 12 two levels up (nil without one).
    InfoBarInset* infoBar() const;
    void setSizeTo(float width, float height);
    void setMoveTo(float x, float y);
    // ---- Live feedback of a drag: the info bar, the rulers (views tagged
    // 13 and 14 two levels up) and the placement inspector while visible.
    // Empty when none is there.
    std::vector<LiveFrameDisplay*> liveFrameDisplays() const;
    // The placement inspector, registered by the panels (nil while none).
    using PlacementInspectorHook = std::function<LiveFrameDisplay*()>;
    PlacementInspectorHook& placementInspectorHook() { return placementInspectorHook_; }

    // ---- Quick feedback over a saved image: the window's image of what
    // the view shows is saved (the page names the coordinates later
    // rectangles are given in; nil: the canvas), and parts of it put back
    // over what was drawn since. The image belongs to the view's window.
    void snapshot(Page* page);
    // The rectangle in the coordinates of the page given to snapshot (or
    // to switchSnapshotToPage since).
    void restoreWithSnapshot(const kit::Rect& rect);
    // Later rectangles are given in this page's coordinates (nil: the
    // canvas's); the saved image stays.
    void switchSnapshotToPage(Page* page);
    // The picture a drag of the selection shows: the items of
    // selectionToDrag drawn at the zoom, without knobs, two-thirds opaque
    // unless the preference "FastDrag" is on. The bounds it covers, in view
    // coordinates, are answered through the last argument. Nil when nothing
    // is dragged or the picture would pass MaxDragPicturePixels: the drag
    // then shows an outline of the bounds.
    std::unique_ptr<kit::RasterContext> drawSelection(unsigned modifierFlags, kit::Rect* bounds);
    static constexpr double MaxDragPicturePixels = 4.0 * 1024.0 * 1024.0;
    // What a drag of the selection shows: the unlocked selected items, or,
    // with Control held and one group among them, the member of the group
    // that the last click hit, alone.
    std::vector<Item*> selectionToDrag(unsigned modifierFlags) const;

private:
    PageView& view_;
    // The origin of the page the saved image's rectangles are given in
    // (the canvas's: 0, 0).
    kit::Point snapshotOrigin_{};
    PlacementInspectorHook placementInspectorHook_;
};
