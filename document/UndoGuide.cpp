#include "document/UndoGuide.h"

#include "core/Coder.h"
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/UnitsInfo.h"

#include <algorithm>

namespace {

// The guide's line across the page, grown by a point on every side, in
// view coordinates.
kit::Rect guideRect(const Page* page, const Guide* guide, float location)
{
    const kit::Size size = page->size();
    kit::Rect r = guide->orientation() == Guide::Horizontal ? kit::makeRect(0, location, size.width, 0)
                                                             : kit::makeRect(location, 0, 0, size.height);
    r = kit::insetRect(r, -1.0f, -1.0f);
    page->convertToView(&r.origin);
    return r;
}

bool holds(const std::vector<std::unique_ptr<Guide>>& list, const Guide* guide)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& g) { return g.get() == guide; });
}

// The layer whose guides hold the guide: the page's own (1), the
// document's (2), or 0 for neither.
int layerHolding(LayoutDocument* document, const Page* page, const Guide* guide)
{
    if (holds(page->guides(), guide))
        return DocumentPages::PagesLayer;
    if (holds(document->masters().masterGuides(), guide))
        return DocumentPages::MasterLayer;
    return 0;
}

} // namespace

std::unique_ptr<Undo> UndoGuide::moving(Page* page, Guide& guide, float location, kit::Point moveBy)
{
    guide.setLocation(location);
    auto record = std::make_unique<UndoGuide>(std::vector<Item*>{}, page, GuideMoved);
    record->setGuide(&guide);
    record->setMoveBy(moveBy.x, moveBy.y);
    return record;
}

UndoGuide::~UndoGuide() = default;

std::unique_ptr<Undo> UndoGuide::moveUnitsOrigin(UnitsInfo& units, Page* page, kit::Point origin)
{
    const kit::Point was{-units.horizontalUnitsOrigin(), -units.verticalUnitsOrigin()};
    if (origin.x == was.x && origin.y == was.y)
        return nullptr;
    units.setUnitsOrigin(origin);
    auto record = std::make_unique<UndoGuide>(std::vector<Item*>{}, page, RulerOriginMoved);
    record->setPoint(was.x, was.y);
    return record;
}

void UndoGuide::hold(std::unique_ptr<Guide> guide, int layer)
{
    held_->guide = std::move(guide);
    guide_ = held_->guide.get();
    held_->layer = layer;
}

void UndoGuide::undoInDocument(LayoutDocument* document)
{
    if (!document)
        return;
    const int previous = changeEditingLayerForDocument(document);
    Page* onPage = page();
    switch (undoType()) {
    case RulerOriginMoved:
        moveRulerOrigin(document);
        break;
    case GuideAdded: {
        Guide* guide = guide_.get();
        const int layer = onPage && guide ? layerHolding(document, onPage, guide) : 0;
        if (!layer)
            break;
        // Taken from the list that holds it, which may be the master layer's.
        document->pageList().setEditingLayer(layer);
        const kit::Rect r = guideRect(onPage, guide, guide->location());
        hold(onPage->removeGuide(guide), layer);
        document->pageList().setEditingLayer(previous);
        document->display().notifyUpdate(nullptr, r);
        setUndoType(GuideRemoved);
        break;
    }
    case GuideRemoved: {
        if (!onPage || !held_->guide)
            break;
        document->pageList().setEditingLayer(held_->layer);
        Guide* guide = held_->guide.get();
        guide_ = guide;
        onPage->addGuide(std::move(held_->guide));
        const kit::Rect r = guideRect(onPage, guide, guide->location());
        document->pageList().setEditingLayer(previous);
        document->display().notifyUpdate(nullptr, r);
        setUndoType(GuideAdded);
        break;
    }
    case GuideMoved: {
        Guide* guide = guide_.get();
        if (!onPage || !guide)
            break;
        const float was = guide->location();
        const float by = guide->orientation() == Guide::Horizontal ? point_.y : point_.x;
        guide->setLocation(was - by);
        point_ = {-point_.x, -point_.y};
        const kit::Rect oldRect = guideRect(onPage, guide, was);
        const kit::Rect newRect = guideRect(onPage, guide, guide->location());
        document->pageList().setEditingLayer(previous);
        document->display().notifyUpdate(nullptr, oldRect);
        document->display().notifyUpdate(nullptr, newRect);
        // What follows the guide (the word processor's columns follow its
        // margins) follows it back, as after the drag.
        if (GuideDelegate* delegate = guide->delegate())
            delegate->guideDidDrag(guide, false);
        break;
    }
    default:
        break;
    }
    document->pageList().setEditingLayer(previous);
}

void UndoGuide::moveRulerOrigin(LayoutDocument* document)
{
    UnitsInfo* units = document ? document->unitsInfo() : nullptr;
    if (!units)
        return;
    const kit::Point was{-units->horizontalUnitsOrigin(), -units->verticalUnitsOrigin()};
    units->setUnitsOrigin(point_);
    point_ = was;
    document->display().notifyUpdate(nullptr, kit::Rect{});
}

void UndoGuide::encodeWithCoder(kit::Coder& coder) const
{
    Undo::encodeWithCoder(coder);
    // A record of a guide taken off its page names it only while it holds
    // it: otherwise the guide is its page's (or the other record's of a
    // move to another page).
    const bool elsewhere = undoType() == GuideRemoved && !held_->guide;
    coder.encodeObject(elsewhere ? nullptr : guide_.get());
    coder.encodePoint(point_);
}

kit::Object* UndoGuide::initWithCoder(kit::Coder& coder)
{
    Undo::initWithCoder(coder);
    kit::Object* guide = coder.decodeObject();
    // A guide off its page when written belongs to the record.
    if (undoType() == GuideRemoved && guide)
        hold(coder.claim<Guide>(guide, *this), 1);
    else
        guide_ = dynamic_cast<Guide*>(guide);
    point_ = coder.decodePoint();
    return this;
}
