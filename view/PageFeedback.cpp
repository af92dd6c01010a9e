// Quick feedback of a page view: the live displays of a drag, the window's
// saved image loops draw over, and the picture a drag of the selection shows.

#include "view/PageFeedback.h"

#include "appkit/Window.h"
#include "core/EventState.h"
#include "document/ItemGrouping.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/Paint.h"
#include "foundation/Preferences.h"
#include "graphics/DrawContext.h"
#include "graphics/RasterContext.h"
#include "items/ItemArray.h"
#include "items/ItemGroup.h"
#include "view/InfoBarInset.h"
#include "view/PageView.h"

#include <cmath>

namespace {

// The tags of the two rulers in the scroll view.
constexpr int HorizontalRulerTag = 13;
constexpr int VerticalRulerTag = 14;

} // namespace

// ---- The info bar.

InfoBarInset* PageFeedback::infoBar() const
{
    kit::View* up = view_.superview() ? view_.superview()->superview() : nullptr;
    return up ? dynamic_cast<InfoBarInset*>(up->viewWithTag(InfoBarInset::Tag)) : nullptr;
}

void PageFeedback::setSizeTo(float width, float height)
{
    if (InfoBarInset* bar = infoBar())
        bar->setSizeTo(width, height);
}

void PageFeedback::setMoveTo(float x, float y)
{
    if (InfoBarInset* bar = infoBar())
        bar->setMoveTo(x, y);
}

// ---- Live feedback.

std::vector<LiveFrameDisplay*> PageFeedback::liveFrameDisplays() const
{
    std::vector<LiveFrameDisplay*> displays;
    if (LiveFrameDisplay* inspector = placementInspectorHook_ ? placementInspectorHook_() : nullptr)
        if (inspector->isVisible())
            displays.push_back(inspector);
    if (InfoBarInset* bar = infoBar())
        displays.push_back(bar);
    if (kit::View* up = view_.superview() ? view_.superview()->superview() : nullptr)
        for (int tag : {HorizontalRulerTag, VerticalRulerTag})
            if (auto* ruler = dynamic_cast<LiveFrameDisplay*>(up->viewWithTag(tag)))
                displays.push_back(ruler);
    return displays;
}

// ---- The saved image.

void PageFeedback::snapshot(Page* page)
{
    switchSnapshotToPage(page);
    if (kit::Window* w = view_.window())
        w->cacheImageInRect(view_.convertRectToView(view_.visibleOrBounds(), nullptr));
}

void PageFeedback::switchSnapshotToPage(Page* page)
{
    snapshotOrigin_ = page ? page->pageRect().origin : kit::Point{};
}

void PageFeedback::restoreWithSnapshot(const kit::Rect& rect)
{
    kit::Window* w = view_.window();
    if (!w || kit::isEmptyRect(rect))
        return;
    const kit::Rect r = kit::offsetRect(rect, snapshotOrigin_.x, snapshotOrigin_.y);
    // The window keeps only what lay in the visible area.
    w->restoreCachedImageInRect(kit::insetRect(view_.convertRectToView(r, nullptr), -1.0f, -1.0f));
}

std::vector<Item*> PageFeedback::selectionToDrag(unsigned modifierFlags) const
{
    if (!view_.document_)
        return {};
    std::vector<Item*> items = subsetCopyForLockState(view_.document_->selection().selected(), false);
    if ((modifierFlags & kit::ControlKeyMask) && items.size() == 1)
        if (auto* group = dynamic_cast<ItemGroup*>(items.front()))
            if (Item* member = group->hitItem())
                return {member};
    return items;
}

// ---- The picture a drag shows.

std::unique_ptr<kit::RasterContext> PageFeedback::drawSelection(unsigned modifierFlags, kit::Rect* bounds)
{
    if (bounds)
        *bounds = {};
    const std::vector<Item*> items = selectionToDrag(modifierFlags);
    if (items.empty())
        return nullptr;
    kit::Rect area{};
    for (Item* item : items) {
        kit::Rect r{};
        item->getUpdateBounds(&r, &view_);
        item->convertToView(&r.origin);
        area = kit::isEmptyRect(area) ? r : kit::unionRect(area, r);
    }
    area = kit::insetRect(area, -1.0f, -1.0f);
    if (bounds)
        *bounds = area;
    const float zoom = view_.zoom_;
    const double w = std::ceil(double(zoom) * kit::width(area)) + 1.0;
    const double h = std::ceil(double(zoom) * kit::height(area)) + 1.0;
    // The picture grows with the square of the zoom: beyond the bound the
    // drag shows an outline instead.
    if (!(w > 0 && h > 0) || w * h > MaxDragPicturePixels)
        return nullptr;
    auto image = std::make_unique<kit::RasterContext>(int(w), int(h));
    if (image->width() != int(w) || image->height() != int(h))
        return nullptr;
    kit::DrawContext::Scope current(*image);
    view_.lockFocus(*image);
    // Flipped, as the view draws: the bounds' top-left corner at the
    // image's top-left corner.
    image->concat(kit::Matrix{zoom, 0, 0, -zoom, -zoom * kit::minX(area), float(h) + zoom * kit::minY(area)});
    const Paint paint = view_.paint(*image, area);
    for (Item* item : items) {
        kit::Point origin{};
        item->convertToView(&origin);
        image->gsave();
        image->translate(origin.x, origin.y);
        Paint onPage = paint;
        onPage.rect = kit::offsetRect(area, -origin.x, -origin.y);
        Item::resetAll(*image);
        item->drawSelfInView(onPage, onPage.rect);
        image->grestore();
    }
    Item::resetAll(*image);
    const Preferences* prefs = view_.document_ ? view_.document_->preferences() : nullptr;
    if (!prefs || !prefs->fastDrag()) {
        // Two-thirds opaque, so that what lies under the items shows.
        image->setmatrix(kit::Matrix::identity());
        image->initclip();
        image->setgray(1.0f);
        image->setalpha(2.0f / 3.0f);
        image->compositerect(0, 0, float(w), float(h), kit::CompositeOp::DestinationIn);
    }
    return image;
}
