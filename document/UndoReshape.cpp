#include "document/UndoReshape.h"

#include "core/Coder.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoDetail.h"
#include "items/Item.h"
#include "items/ItemGroup.h"

#include <functional>

using namespace undo_detail;

UndoReshape::~UndoReshape() = default;

std::unique_ptr<Undo> UndoReshape::reshape(const std::vector<Item*>& selection, Page* page, Item& item, int knob,
                                           const KnobDrag& drag, const std::function<void()>& told)
{
    kit::Point old{};
    item.getKnob(knob, &old);
    const kit::Rect frameBefore = item.frame();
    auto record = std::make_unique<UndoReshape>(selection, page, Reshaped);
    record->keepMembers(&item);
    int finalKnob = knob;
    if (drag)
        drag(&finalKnob);
    // The loop sets the frame alone: the text on the page goes around the
    // new outline.
    if (Page* on = item.page(); on && item.frame() != frameBefore)
        on->itemDidChange(&item);
    if (told)
        told();
    if (item.frame() == frameBefore)
        return nullptr;
    record->setItem(&item, finalKnob, &old);
    record->setOldFrame(frameBefore);
    return record;
}

void UndoReshape::setItem(Item* item, int knob, const kit::Point* point)
{
    item_ = item;
    knob_ = knob;
    if (point)
        point_ = *point;
}

void UndoReshape::setOldFrame(const kit::Rect& frame)
{
    frame_ = frame;
    hasFrame_ = true;
}

namespace {

// The frames of a group's members, at any depth, in order.
std::vector<std::pair<kit::WeakLink<Item>, kit::Rect>> memberFramesOf(Item* item)
{
    std::vector<std::pair<kit::WeakLink<Item>, kit::Rect>> frames;
    std::function<void(Item*)> visit = [&](Item* each) {
        if (auto* group = dynamic_cast<ItemGroup*>(each))
            for (const auto& member : group->items()) {
                frames.emplace_back(member.get(), member->frame());
                visit(member.get());
            }
    };
    visit(item);
    return frames;
}

} // namespace

void UndoReshape::keepMembers(Item* item)
{
    memberFrames_ = memberFramesOf(item);
    memberStyles_ = GraphicStyleSnapshot(item ? std::vector<Item*>{item} : std::vector<Item*>{},
                                         GraphicStyleSnapshot::GroupMembers);
}

void UndoReshape::undoInDocument(LayoutDocument* document)
{
    if (!document)
        return;
    if (Item* reshaped = item_.get(); undoType() == Reshaped && reshaped && hasFrame_) {
        // The frame itself: the drag replayed through the resize loop is
        // constrained again (proportions, the knobs of a flipped or turned
        // item) and lands elsewhere. The page's text is laid out around it
        // again.
        invalidateSelectionAndItems(document, items());
        activate(document, page());
        kit::Point at{};
        reshaped->getKnob(knob_, &at);
        const kit::Rect now = reshaped->frame();
        auto membersNow = memberFramesOf(reshaped);
        GraphicStyleSnapshot stylesNow({reshaped}, GraphicStyleSnapshot::GroupMembers);
        reshaped->setFrame(frame_, true);
        // A group scales its members on the way (a member may keep a least
        // size): each takes its own frame and style again.
        for (const auto& [link, frame] : memberFrames_)
            if (Item* member = link.get())
                member->setFrame(frame, true);
        memberStyles_.restore();
        frame_ = now;
        memberFrames_ = std::move(membersNow);
        memberStyles_ = std::move(stylesNow);
        point_ = at;
        const bool sameLayer = document->pageList().getEditingLayer() == getItemsEditingLayer();
        select(document, sameLayer ? items() : std::vector<Item*>{});
        document->setEdited(true);
        return;
    }
    // Read back without its frame: the knob goes where the record says on
    // the plain frame. A turned or mirrored item's knobs are not its frame's,
    // so it stays as it is.
    invalidateSelectionAndItems(document, items());
    activate(document, page());
    Item* reshaped = item_.get();
    if (undoType() == Reshaped && reshaped && !reshaped->isTransformed()) {
        kit::Point start{};
        reshaped->getKnob(knob_, &start);
        const kit::Rect frame = rectWithKnobMoved(reshaped->frame(), &knob_, point_);
        if (frame != reshaped->frame()) {
            reshaped->setFrame(frame, true);
            if (Page* on = reshaped->page())
                on->itemDidChange(reshaped);
        }
        point_ = start;
    }
    const bool sameLayer = document->pageList().getEditingLayer() == getItemsEditingLayer();
    select(document, sameLayer ? items() : std::vector<Item*>{});
    document->setEdited(true);
}

void UndoReshape::encodeWithCoder(kit::Coder& coder) const
{
    Undo::encodeWithCoder(coder);
    coder.encodeValuesOfObjCTypes("@i", static_cast<const kit::Object*>(item_.get()), knob_);
    coder.encodePoint(point_);
}

kit::Object* UndoReshape::initWithCoder(kit::Coder& coder)
{
    Undo::initWithCoder(coder);
    kit::Object* item = nullptr;
    coder.decodeValuesOfObjCTypes("@i", &item, &knob_);
    item_ = dynamic_cast<Item*>(item);
    point_ = coder.decodePoint();
    return this;
}
