// The page view's side of the item loops: live feedback of a drag, the saved
// image quick feedback is drawn over, and the new-guide command.

#include "view/PageView.h"

#include "appkit/Event.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/EventState.h"
#include "document/Guide.h"
#include "document/ItemGrouping.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "items/ItemArray.h"
#include "items/ItemGroup.h"
#include "view/InfoBarInset.h"

#include <algorithm>

namespace {

// The tags of the two rulers in the scroll view.
constexpr int HorizontalRulerTag = 13;
constexpr int VerticalRulerTag = 14;

} // namespace

// Pages are walked from the last visible page to the first, so where pages overlap the later one
// wins. The first item any page reports is returned, and nullptr if no page reports a hit.
Item* PageView::hitItemAt(kit::Point point, std::string_view memberOf)
{
    std::vector<Page*> pages = visiblePages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (Item* item = (*it)->hitAt(point, this, memberOf))
            return item;
    return nullptr;
}

// ---- Live feedback.

PageView::PlacementInspectorHook& PageView::placementInspectorHook()
{
    // A function-local static, so one hook is shared by every page view. It stays empty until
    // something assigns it, and liveFrameDisplays calls it only when it is set.
    static PlacementInspectorHook hook;
    return hook;
}

std::vector<LiveFrameDisplay*> PageView::liveFrameDisplays() const
{
    // Gathered in a fixed order: the inspector from the hook (only while it is visible), then the
    // info bar, then each ruler that is a LiveFrameDisplay. The rulers are looked up by tag in the
    // view's superview's superview.
    std::vector<LiveFrameDisplay*> displays;
    if (LiveFrameDisplay* inspector = placementInspectorHook() ? placementInspectorHook()() : nullptr)
        if (inspector->isVisible())
            displays.push_back(inspector);
    if (InfoBarInset* bar = infoBar())
        displays.push_back(bar);
    if (kit::View* up = superview() ? superview()->superview() : nullptr)
        for (int tag : {HorizontalRulerTag, VerticalRulerTag})
            if (auto* ruler = dynamic_cast<LiveFrameDisplay*>(up->viewWithTag(tag)))
                displays.push_back(ruler);
    return displays;
}

// ---- The saved image.

void PageView::snapshot(Page* page)
{
    // The origin is switched before caching, so later restores made against this snapshot offset
    // their rects by this page's origin.
    switchSnapshotToPage(page);
    if (kit::Window* w = window())
        w->cacheImageInRect(convertRectToView(visibleOrBounds(), nullptr));
}

void PageView::switchSnapshotToPage(Page* page)
{
    // A null page gives a zero origin, so restore rects are then taken as view coordinates
    // unchanged.
    snapshotOrigin_ = page ? page->pageRect().origin : kit::Point{};
}

void PageView::restoreWithSnapshot(const kit::Rect& rect)
{
    kit::Window* w = window();
    if (!w || kit::isEmptyRect(rect))
        return;
    // Rects come in relative to the snapshot page. Example: page origin (100,50) and rect
    // (10,10,20,20) give (110,60,20,20) in the view, grown by one unit on each side before the
    // restore.
    const kit::Rect r = kit::offsetRect(rect, snapshotOrigin_.x, snapshotOrigin_.y);
    // The window keeps only what lay in the visible area.
    w->restoreCachedImageInRect(kit::insetRect(convertRectToView(r, nullptr), -1.0f, -1.0f));
}

kit::Rect PageView::centerScanRect(const kit::Rect& rect) const
{
    // Rounds the rect to whole window units, then converts it back, so that feedback edges fall on
    // whole window units.
    return convertRectFromView(kit::integralRect(convertRectToView(rect, nullptr)), nullptr);
}

std::vector<Item*> PageView::selectionToDrag(unsigned modifierFlags) const
{
    if (!document_)
        return {};
    // The selection is filtered by lock state first. With Control held and exactly one group left,
    // only the group's hit member is dragged; otherwise the whole filtered list is returned.
    std::vector<Item*> items = subsetCopyForLockState(document_->selection().selected(), false);
    if ((modifierFlags & kit::ControlKeyMask) && items.size() == 1)
        if (auto* group = dynamic_cast<ItemGroup*>(items.front()))
            if (Item* member = group->hitItem())
                return {member};
    return items;
}

// ---- Guides.

void PageView::addGuide(const kit::Event& event, char orientation)
{
    if (!document_)
        return;
    endEditingIfNeeded();
    const kit::Point at = convertPointFromView(event.locationInWindow(), nullptr);
    // A horizontal guide takes its position from the click's y, any other orientation from its x.
    auto guide = std::make_unique<Guide>(orientation == Guide::Horizontal ? at.y : at.x, orientation);
    guide->setDelegate(&document_->masters());
    // Ownership of the new guide passes to the drag, which runs its own loop from the click point.
    Guide::dragFromPoint(std::move(guide), at, this, event);
}
