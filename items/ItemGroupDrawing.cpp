// A group draws its members bottom to top; a cropping group clips the
// others to its cropping member, and a selected one shows the whole of each
// clipped member as a light ghost behind the cropped drawing.

#include "items/ItemGroup.h"

#include "core/Alert.h"
#include "core/MainQueue.h"
#include "foundation/Paint.h"
#include "foundation/Services.h"
#include "graphics/DrawContext.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"
#include "text/TextDocument.h"

// Draws one member whole, for the ghost behind a selected cropping group. Its own gsave and
// grestore keep any state it sets out of the group's drawing. Returns false when the member, the
// current context or the bounds is null. It also returns false for an EPS picture, which is shown
// as a drop shadow in gray 0.8 with no offset instead of being whited.
bool drawCroppedGraphic(Item* member, const Paint& paint, const kit::Rect* bounds)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!member || !context || !bounds)
        return false;
    context->gsave();
    bool drawn = false;
    auto* picture = dynamic_cast<PlacedItem*>(member);
    if (picture && picture->isEPSFile()) {
        const kit::Point none{0, 0};
        picture->drawDropShadow(picture->paintFor(paint), nullptr, &none, *kit::Color::colorWithGray(0.8f, 1.0f));
    } else {
        drawn = member->whiteSelfInView(paint, *bounds);
    }
    context->grestore();
    return drawn;
}

bool ItemGroup::mayAppear(const Item& member, int pageNumber, int layer) const
{
    // A member with no master flags shows on every page. Otherwise the page number and editing
    // layer decide, so master items appear only where they apply.
    return member.masterFlags() == 0 || member.canAppearOnPageNumber(pageNumber, layer);
}

// Both entry points share renderInView; the flag picks whiteSelfInView or drawSelfInView for each
// member.
bool ItemGroup::drawSelfInView(const Paint& paint, const kit::Rect& bounds) { return renderInView(paint, bounds, false); }

bool ItemGroup::whiteSelfInView(const Paint& paint, const kit::Rect& bounds) { return renderInView(paint, bounds, true); }

// The fast path does no cropping and no master check. It returns true once the group reaches the
// bounds.
bool ItemGroup::drawFastInView(const Paint& paint, const kit::Rect& bounds)
{
    if (!shouldDrawInRect(bounds))
        return false;
    for (const auto& member : theItems_)
        member->drawFastInView(paint, bounds);
    return true;
}

bool ItemGroup::renderInView(const Paint& paint, const kit::Rect& bounds, bool white)
{
    // What the drawing depends on, gathered in one place.
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return false;
    const bool screen = context->isDrawingToScreen();
    const ItemHost* onPage = host();
    // Without a host the group draws as if on the pages layer and page 0.
    const int layer = onPage ? onPage->getEditingLayer() : ItemHost::PagesLayer;
    const int number = onPage ? onPage->absolutePageNumber() : 0;

    if (!shouldDrawInRect(bounds))
        return false;
    bool clipping = false;
    Item* extra = nullptr;
    if (doesCrop()) {
        // The ghost pass runs first, so the cropped drawing below paints over it and only the
        // parts outside the crop stay light.
        if (isSelected() && screen) {
            context->gsave();
            for (const auto& member : theItems_)
                if (!member->doesCrop() && mayAppear(*member, number, layer))
                    drawCroppedGraphic(member.get(), paint, &bounds);
            context->grestore();
        }
        // The first cropping member that may appear opens a gsave and becomes the clip. That state
        // stays open until every member is drawn. A second such member closes it and is kept in
        // extra for the report.
        for (const auto& member : theItems_) {
            if (!member->doesCrop() || !mayAppear(*member, number, layer))
                continue;
            if (!clipping) {
                context->gsave();
                clipping = true;
                // A cropping member that is not an ItemBox still opens the clip state but sets no
                // clip.
                if (auto* box = dynamic_cast<ItemBox*>(member.get()))
                    box->clipSelfInView(paint, bounds);
                continue;
            }
            // Two cropping shapes: nothing is clipped. The model is not
            // changed, nor the user asked, in the middle of a drawing.
            context->grestore();
            clipping = false;
            extra = member.get();
            break;
        }
    }
    for (const auto& member : theItems_) {
        if (!mayAppear(*member, number, layer))
            continue;
        // The clipping box is skipped because it acts as the clip. When nothing clips, every
        // member, croppers included, is drawn.
        if (clipping && member->doesCrop() && dynamic_cast<ItemBox*>(member.get()))
            continue;
        if (white)
            member->whiteSelfInView(paint, bounds);
        else
            member->drawSelfInView(paint, bounds);
    }
    if (clipping) {
        context->grestore();
        resetAll(*context);
    }
    // Told once the screen drawing is over; a print changes nothing.
    if (extra && screen && !extraCropPending_) {
        extraCrop_ = extra;
        extraCropPending_ = true;
        kit::MainQueue::post([group = kit::WeakLink<ItemGroup>(this)] {
            if (ItemGroup* g = group.get())
                g->reportExtraCrop();
        });
    }
    return true;
}

void ItemGroup::reportExtraCrop()
{
    // The flag is cleared first so a later drawing can queue again. The member is checked again
    // because, before the queue ran, it may have stopped cropping or left the group.
    extraCropPending_ = false;
    Item* member = extraCrop_.get();
    extraCrop_.reset();
    if (!member || !member->doesCrop() || !containsItem(member))
        return;
    kit::beep();
    const Services* services = this->services();
    kit::runAlertPanel(stringFor(services, "CropPanel"), stringFor(services, "TooManyCrops"), std::string(),
                       std::string(), std::string());
    // The member that was found second loses its crop. The document is then told the group
    // changed, so its views pick up the change.
    member->setDoesCrop(false);
    if (TextDocument* doc = host() ? host()->textDocument() : nullptr) {
        std::vector<kit::Object*> changed{this};
        doc->notifyUpdate(nullptr, &changed);
    }
}
