/*
 * Records a geometric change to a set of items and plays it backwards or forwards on the document:
 * moves, resizes, rotations, scales, flips, centring, making natural, setting frames, rotating or
 * scaling to a value, and moving to another page. undoInDocument and redoInDocument both go
 * through perform, which invalidates the items, runs step inside an overlap hold, restores saved
 * styles on undo, then resets the editing layer and the selection. A single item keeps its
 * displacement in point_, while several items keep per-item lists in data_. Each list is read
 * either in reverse item order through backwardsEntry or in forward order, depending on the case.
 * The same lists, together with point_ and values_, make up the stored form.
 */
#include "document/UndoTrans.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "document/ItemArrayEdits.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoDetail.h"
#include "foundation/CMGeometry.h"
#include "items/Item.h"

#include <algorithm>
#include <cmath>

using namespace undo_detail;

namespace {

// A scale factor this small is not reversed: no division by it.
bool isReversibleFactor(float f) { return std::fabs(f) > 5e-06f; }

// The type encoding for one TransformInfo; encodeWithCoder and initWithCoder use this same string,
// so RotatedTo data reads back as it was written.
constexpr const char* TransformInfoType = "{?=c{?=ff}{?=ff}{?={?=ff}{?=ff}}[4f]}";

} // namespace

UndoTrans::~UndoTrans() = default;

void UndoTrans::setPointData(std::vector<kit::Point> points)
{
    // An empty list leaves whatever displacement was already held.
    if (points.empty())
        return;
    // With fewer than two items, only the first point is kept, in point_, which is where step and
    // the stored form look for a single item's displacement; any further points are dropped.
    if (itemCount() < 2) {
        point_ = points.front();
        return;
    }
    data_ = std::move(points);
}

void UndoTrans::setPointDataFromTInfo(const std::vector<TransformInfo>& info)
{
    if (info.empty())
        return;
    // Each displacement is the new origin minus the old, so old (10, 20) and new (15, 18) give (5,
    // -2); step adds it on redo and subtracts it on undo.
    std::vector<kit::Point> points;
    points.reserve(info.size());
    for (const TransformInfo& t : info)
        points.push_back({t.newOrigin.x - t.oldOrigin.x, t.newOrigin.y - t.oldOrigin.y});
    setPointData(std::move(points));
}

void UndoTrans::setRectData(std::vector<kit::Rect> rects) { data_ = std::move(rects); }
void UndoTrans::setMatrixInfo(std::vector<Matrix> matrices) { data_ = std::move(matrices); }
void UndoTrans::setTInfo(std::vector<TransformInfo> info) { data_ = std::move(info); }

template <class T>
const T* UndoTrans::backwardsEntry(const std::vector<T>& list, std::size_t k) const
{
    // The list runs opposite to the items: item k reads entry n - 1 - k, so with three items item
    // 0 reads entry 2. A k past the items or an entry past the list's end gives null, and callers
    // then skip that item.
    const std::size_t n = itemCount();
    if (k >= n || n - 1 - k >= list.size())
        return nullptr;
    return &list[n - 1 - k];
}

void UndoTrans::undoInDocument(LayoutDocument* document) { perform(document, true); }
void UndoTrans::redoInDocument(LayoutDocument* document) { perform(document, false); }

void UndoTrans::perform(LayoutDocument* document, bool undo)
{
    if (!document)
        return;
    // The editing layer is noted before anything changes so it can be put back afterwards; a page
    // move replaces it through step.
    int remembered = document->pageList().getEditingLayer();
    invalidateSelectionAndItems(document, items());
    // A page move activates its destination page itself, so the recorded page is not activated
    // first.
    if (undoType() != MovedToPage)
        activate(document, page());
    {
        // The block limits held to the step and the style restore, so it ends before the editing
        // layer and the selection are reset.
        const OverlapsHeld held(items());
        step(document, undo, &remembered);
        if (undo)
            styles_.restore();
    }
    // The items are selected again only when the remembered layer is the one they are edited on;
    // otherwise the selection is emptied.
    const bool sameLayer = remembered == getItemsEditingLayer();
    document->pageList().setEditingLayer(remembered);
    select(document, sameLayer ? items() : std::vector<Item*>{});
    document->setEdited(true);
}

void UndoTrans::step(LayoutDocument* document, bool undo, int* rememberedLayer)
{
    // Undo subtracts what redo adds, because every delta is multiplied by sign.
    const float sign = undo ? -1.0f : 1.0f;
    const std::size_t n = itemCount();
    const auto* points = pointData();
    const bool single = n < 2;
    // Every item, from the last to the first.
    auto eachItem = [&](auto&& f) {
        // Counting with k-- > 0 goes from n - 1 down to 0 without the unsigned index wrapping;
        // null items are skipped.
        for (std::size_t k = n; k-- > 0;)
            if (Item* item = itemAt(k))
                f(item, k);
    };
    // A single item uses point_; several items use their reversed list entry, or null when no list
    // was set.
    auto displacement = [&](std::size_t k) -> const kit::Point* {
        return single ? &point_ : (points ? backwardsEntry(*points, k) : nullptr);
    };
    switch (undoType()) {
    // Every item gets the same delta, point_: it is added to the origin for a move, or to the
    // width and height for a resize.
    case Moved:
    case SizedBy: {
        // Every item first, then the text around them once per page.
        eachItem([&](Item* item, std::size_t) {
            const kit::Rect f = item->frame();
            if (undoType() == Moved)
                item->moveTo(f.origin.x + sign * point_.x, f.origin.y + sign * point_.y, false);
            else
                item->sizeTo(f.size.width + sign * point_.x, f.size.height + sign * point_.y, false);
        });
        handleOverlapsOnce(items());
        break;
    }
    case Rotated:
        // With several items but no displacement list there is nothing to place them with, so
        // nothing changes.
        if (!single && !points)
            break;
        eachItem([&](Item* item, std::size_t k) {
            const kit::Point* d = displacement(k);
            if (!d)
                return;
            const kit::Point o = item->frame().origin;
            // Undo runs redo's steps in reverse order: it rotates back by the angle in values_[0]
            // first, then moves the origin back by the displacement.
            if (undo) {
                item->rotateByAngle(-values_[0]);
                item->setFrameOrigin({o.x - d->x, o.y - d->y});
            } else {
                item->setFrameOrigin({o.x + d->x, o.y + d->y});
                item->rotateByAngle(values_[0]);
            }
        });
        break;
    case MadeNatural: {
        const auto* matrices = matrixInfo();
        if (!matrices)
            break;
        eachItem([&](Item* item, std::size_t k) {
            // Redo simply makes the item natural again; only undo needs the saved matrix.
            if (!undo) {
                item->makeNatural();
                return;
            }
            const Matrix* m = backwardsEntry(*matrices, k);
            if (!m)
                return;
            // When the frame from before the change was kept, the matrix, size and origin are put
            // back exactly. Otherwise the origin is found by applying the saved matrix to it about
            // the frame's centre.
            if (const kit::Rect* before = backwardsEntry(naturalFrames_, k)) {
                item->setMatrix(m->data());
                item->setFrameSize(before->size);
                item->setFrameOrigin(before->origin);
                return;
            }
            const kit::Rect f = item->frame();
            kit::Point p = f.origin;
            const kit::Point c{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
            applyMatrixToPoint(&p, &c, m->data());
            item->setMatrix(m->data());
            item->setFrameOrigin(p);
        });
        break;
    }
    case Centred:
        // A single item moves by point_ alone; with several items, any item beyond the list's end
        // stays where it is.
        if (single) {
            if (Item* item = itemAt(0))
                item->moveBy(sign * point_.x, sign * point_.y);
        } else if (points) {
            // Entry k for item k, from the first item to the last.
            for (std::size_t k = 0; k < n && k < points->size(); ++k)
                if (Item* item = itemAt(k))
                    item->moveBy(sign * (*points)[k].x, sign * (*points)[k].y);
        }
        break;
    case FlippedHorizontally:
    case FlippedVertically:
        // Undo and redo make the same call, passing 1 for a horizontal flip and 2 for a vertical
        // one.
        eachItem([&](Item* item, std::size_t) { item->flip(undoType() == FlippedHorizontally ? 1 : 2); });
        break;
    case ScaledBy: {
        const float sx = values_[0], sy = values_[1];
        // Undo divides by the factors, so a factor within 5e-06 of zero, or several items with no
        // displacements, leaves everything unchanged. For example, sx 2 and sy 0.5 are undone with
        // 0.5 and 2.
        if ((!single && !points) || !isReversibleFactor(sx) || !isReversibleFactor(sy))
            break;
        eachItem([&](Item* item, std::size_t k) {
            const kit::Point* d = displacement(k);
            if (!d)
                return;
            const kit::Point o = item->frame().origin;
            if (undo) {
                item->scaleUnitSquareToSize({1.0f / sx, 1.0f / sy});
                item->setFrameOrigin({o.x - d->x, o.y - d->y});
            } else {
                item->setFrameOrigin({o.x + d->x, o.y + d->y});
                item->scaleUnitSquareToSize({sx, sy});
            }
        });
        break;
    }
    case FrameXSet:
    case FrameYSet:
    case FrameWidthSet:
    case FrameHeightSet:
    case FrameOriginSet:
    case FrameSizeSet:
    case FrameSet: {
        const auto* rects = rectData();
        // Entry 0 is the frame the change applied to every item through setFrame, and entry k + 1
        // is item k's frame before it, read in forward order.
        if (!rects || rects->empty())
            break;
        if (!undo) {
            setFrame(items(), rects->front(), undoType(), false);
            break;
        }
        eachItem([&](Item* item, std::size_t k) {
            if (k + 1 < rects->size())
                item->setFrame((*rects)[k + 1]);
        });
        break;
    }
    case RotatedTo: {
        const auto* info = tInfo();
        if (!info)
            break;
        // Redo repeats the rotation to the angle in values_[0]; undo puts back each item's old
        // matrix and origin from the reversed list.
        if (!undo) {
            rotateTo(items(), values_[0], false);
            break;
        }
        eachItem([&](Item* item, std::size_t k) {
            const TransformInfo* t = backwardsEntry(*info, k);
            if (!t)
                return;
            item->setMatrix(t->oldMatrix);
            item->setFrameOrigin(t->oldOrigin);
        });
        break;
    }
    case ScaledTo: {
        const auto* rects = rectData();
        // Here entry k is item k's frame before the scale, in forward order; redo scales again by
        // values_[0] and values_[1].
        if (!rects)
            break;
        if (!undo) {
            scaleTo(items(), values_[0], values_[1], false);
            break;
        }
        eachItem([&](Item* item, std::size_t k) {
            if (k >= rects->size())
                return;
            const kit::Rect& old = (*rects)[k];
            // The scale grew the line with the frame: shrink it back by the
            // same factors before the frame takes its old size.
            const kit::Size now = item->frame().size;
            // An old size of 50 by 40 against a current 100 by 80 shrinks the unit square by 0.5
            // both ways; a zero width or height skips this rather than divide by it.
            if (now.width != 0.0f && now.height != 0.0f)
                item->scaleUnitSquareToSize({old.size.width / now.width, old.size.height / now.height});
            item->setFrameSize(old.size);
            item->setFrameOrigin(old.origin);
        });
        break;
    }
    case MovedToPage:
        moveToOtherPage(document, rememberedLayer);
        break;
    default:
        break;
    }
}

void UndoTrans::moveToOtherPage(LayoutDocument* document, int* rememberedLayer)
{
    Page* from = page();
    // oldPage_ is the page the items go to this time; after the move the two pages swap, so each
    // call reverses the last one.
    Page* to = oldPage_.get();
    if (!from || !to)
        return;
    *rememberedLayer = changeEditingLayerForDocument(document);
    // The places they leave, for the way back.
    std::vector<Item*> onList;
    std::vector<int> places;
    const std::vector<std::shared_ptr<Item>>& list = from->editedItemList();
    // Only items found on the source page's edited list move, and their indices there are kept so
    // the next call can put them back in the same places.
    for (Item* item : items())
        if (const int at = indexIn(list, item); at >= 0) {
            onList.push_back(item);
            places.push_back(at);
        }
    std::vector<std::shared_ptr<Item>> moving = from->removeItems(onList);
    // The items go in at the places recorded by the previous call, and oldPlaces_ then takes the
    // places just left.
    addItemsAtPlaces(to, std::move(moving), oldPlaces_);
    setPage(to);
    oldPage_ = from;
    oldPlaces_ = std::move(places);
    activate(document, to);
}

// ---- Stored form.

void UndoTrans::encodeWithCoder(kit::Coder& coder) const
{
    Undo::encodeWithCoder(coder);
    coder.encodePoint(point_);
    // point_ and both values are written every time. Per-item data follows only for several items,
    // or for a page move, which needs its other page even for one item.
    coder.encodeValuesOfObjCTypes("ff", values_[0], values_[1]);
    const std::size_t n = itemCount();
    if (n < 2 && undoType() != MovedToPage)
        return;
    switch (undoType()) {
    case Rotated:
    case Centred:
    case ScaledBy:
        // Each list is written only when its length matches what initWithCoder reads for the case:
        // n entries, or n + 1 for frame sets; otherwise nothing follows.
        if (const auto* points = pointData(); points && points->size() == n)
            for (const kit::Point& p : *points)
                coder.encodePoint(p);
        break;
    case MadeNatural:
        if (const auto* matrices = matrixInfo(); matrices && matrices->size() == n)
            coder.encodeArrayOfObjCType("f", 4 * n, matrices->front().data());
        break;
    case FrameXSet:
    case FrameYSet:
    case FrameWidthSet:
    case FrameHeightSet:
    case FrameOriginSet:
    case FrameSizeSet:
    case FrameSet:
        if (const auto* rects = rectData(); rects && rects->size() == n + 1)
            for (const kit::Rect& r : *rects)
                coder.encodeRect(r);
        break;
    case RotatedTo:
        if (const auto* info = tInfo(); info && info->size() == n)
            for (const TransformInfo& t : *info)
                coder.encodeValuesOfObjCTypes(TransformInfoType, t);
        break;
    case ScaledTo:
        if (const auto* rects = rectData(); rects && rects->size() == n)
            for (const kit::Rect& r : *rects)
                coder.encodeRect(r);
        break;
    case MovedToPage:
        coder.encodeObject(oldPage_.get());
        break;
    default:
        break;
    }
}

kit::Object* UndoTrans::initWithCoder(kit::Coder& coder)
{
    Undo::initWithCoder(coder);
    point_ = coder.decodePoint();
    coder.decodeValuesOfObjCTypes("ff", &values_[0], &values_[1]);
    const std::size_t n = itemCount();
    // Mirrors the writer: a single item has no list, but a page move still reads its page.
    if (n < 2 && undoType() != MovedToPage)
        return this;
    // Data was written only when present: whether it was is told by what
    // the object has left.
    if (coder.isAtEnd())
        return this;
    switch (undoType()) {
    case Rotated:
    case Centred:
    case ScaledBy: {
        coder.checkUnitCount("{Point=ff}", n);
        std::vector<kit::Point> points;
        for (std::size_t k = 0; k < n; ++k)
            points.push_back(coder.decodePoint());
        data_ = std::move(points);
        break;
    }
    case MadeNatural: {
        // The run of 4n floats is cut into n matrices of four: matrix k takes floats 4k to 4k + 3,
        // so matrix 1 takes floats 4 to 7.
        std::vector<float> flat = coder.decodeVectorOfObjCType<float>("f", 4 * n);
        std::vector<Matrix> matrices(n);
        for (std::size_t k = 0; k < n; ++k)
            std::copy_n(flat.begin() + static_cast<std::ptrdiff_t>(4 * k), 4, matrices[k].begin());
        data_ = std::move(matrices);
        break;
    }
    case FrameXSet:
    case FrameYSet:
    case FrameWidthSet:
    case FrameHeightSet:
    case FrameOriginSet:
    case FrameSizeSet:
    case FrameSet:
    case ScaledTo: {
        // Frame sets carry the applied frame in front of the n old ones, hence n + 1; ScaledTo
        // carries only the n old frames.
        const std::size_t count = undoType() == ScaledTo ? n : n + 1;
        coder.checkUnitCount("{Rect={Point=ff}{Size=ff}}", count);
        std::vector<kit::Rect> rects;
        for (std::size_t k = 0; k < count; ++k)
            rects.push_back(coder.decodeRect());
        data_ = std::move(rects);
        break;
    }
    case RotatedTo: {
        coder.checkUnitCount(TransformInfoType, n);
        std::vector<TransformInfo> info(n);
        for (TransformInfo& t : info)
            coder.decodeValuesOfObjCTypes(TransformInfoType, &t);
        data_ = std::move(info);
        break;
    }
    case MovedToPage:
        // An object that is not a Page leaves oldPage_ null, and moveToOtherPage then does
        // nothing.
        oldPage_ = dynamic_cast<Page*>(coder.decodeObject());
        break;
    default:
        break;
    }
    return this;
}
