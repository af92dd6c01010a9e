// The edits of a selection and the undo records they answer.

#include "document/ItemArrayEdits.h"

#include "core/EventState.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoComposite.h"
#include "document/UndoDetail.h"
#include "document/UndoInfo.h"
#include "document/UndoOrder.h"
#include "document/UndoParagraphs.h"
#include "document/UndoStyleGraphic.h"
#include "document/UndoTrans.h"
#include "foundation/Services.h"
#include "foundation/CMGeometry.h"
#include "foundation/GxRecords.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "items/GraphicStyleSnapshot.h"
#include "items/Item.h"
#include "items/ItemHost.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/ReplacedParagraphs.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

using TransformInfo = UndoTrans::TransformInfo;

// Every record below is made against the first item's page, so the items of one edit are taken to
// share it; an empty list gives nullptr.
Page* pageOf(const std::vector<Item*>& items) { return items.empty() ? nullptr : items.front()->page(); }

// One constructor shape, (items, page, type), serves every record type built here.
template <class Record>
std::unique_ptr<Record> recordFor(const std::vector<Item*>& items, int type)
{
    return std::make_unique<Record>(items, pageOf(items), type);
}

// From the last item to the first, with each item's index.
template <class F>
void backwards(const std::vector<Item*>& items, F&& f)
{
    // The test k-- > 0 runs before the decrement, so k goes from size-1 down to 0 and an empty
    // list runs no step. Null entries are skipped but still use up their index, so slot k+1 of the
    // per-item arrays below stays lined up with items[k].
    for (std::size_t k = items.size(); k-- > 0;)
        if (items[k])
            f(items[k], k);
}

// The first non-null item seeds the union, so the zero rect is not pulled in. Frames (0,0,10,10)
// and (20,0,10,10) give (0,0,30,10). A list that is empty or holds only nulls gives the zero rect.
kit::Rect drawnBounds(const std::vector<Item*>& items)
{
    kit::Rect all{};
    bool first = true;
    for (Item* item : items) {
        if (!item)
            continue;
        kit::Rect r{};
        item->getFrameBounds(&r);
        all = first ? r : kit::unionRect(all, r);
        first = false;
    }
    return all;
}

// For (0,0,30,10) this gives (15,5).
kit::Point centreOf(const kit::Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

// Holds the origin, frame and matrix from before the change; the caller fills in newOrigin after
// the item has moved.
TransformInfo transformBefore(const Item* item)
{
    TransformInfo t;
    t.oldOrigin = item->frame().origin;
    t.oldFrame = item->frame();
    item->getMatrix(t.oldMatrix);
    return t;
}

// The struct is initialised before it is switched off, so no field is left unset.
GxFill noFill()
{
    GxFill fill;
    GxInitFill(&fill);
    GxSetNoFill(&fill, true);
    return fill;
}

GxLine noLine()
{
    GxLine line;
    GxInitLine(&line);
    GxSetNoLine(&line, true);
    return line;
}

// The target is initialised before the copy, so the copy writes into a struct that is already set
// up.
GxFill fillCopy(const GxFill* from)
{
    GxFill fill;
    GxInitFill(&fill);
    GxCopyFill(&fill, from);
    return fill;
}

GxLine lineCopy(const GxLine* from)
{
    GxLine line;
    GxInitLine(&line);
    GxCopyLine(&line, from);
    return line;
}

// An item's fill as its style keeps it, also while it is switched off (the
// switch is recorded apart); no-fill when the style keeps none.
GxFill savedFill(const StyleGraphic* style)
{
    if (!style || !style->fill())
        return noFill();
    GxFill fill = fillCopy(style->fill());
    // The copy is stored as switched on, so the values come back as they were. Whether it was
    // really on goes into the wasOn data.
    GxSetNoFill(&fill, false);
    return fill;
}

GxLine savedLine(const StyleGraphic* style)
{
    if (!style || !style->line())
        return noLine();
    GxLine line = lineCopy(style->line());
    GxSetNoLine(&line, false);
    return line;
}

// What an item's fill or line was before a change switched it on: on, off
// with its values kept, or not there at all.
unsigned char fillState(const Item* item)
{
    const StyleGraphic* style = item->graphicStyle();
    if (!style || !style->fill())
        return UndoStyleGraphic::AttributeAbsent;
    return style->hasFill() ? UndoStyleGraphic::AttributeOn : UndoStyleGraphic::AttributeOff;
}

unsigned char lineState(const Item* item)
{
    const StyleGraphic* style = item->graphicStyle();
    if (!style || !style->line())
        return UndoStyleGraphic::AttributeAbsent;
    return style->hasLine() ? UndoStyleGraphic::AttributeOn : UndoStyleGraphic::AttributeOff;
}

// Overprint flags go to every item. Crop, fill and line switches go only to items that can take
// them. Any other type goes to no item, so modifyFlag then records nothing.
bool takesFlag(const Item* item, int type)
{
    switch (type) {
    case Undo::FillOverprintSet:
    case Undo::LineOverprintSet: return true;
    case Undo::CropSet: return item->canCrop();
    case Undo::HasFillSet: return item->canFill();
    case Undo::HasLineSet: return item->canLine();
    default: return false;
    }
}

// Read before the change for the undo slots. Overprint reads false when the item has no graphic
// style.
bool flagOf(const Item* item, int type)
{
    const StyleGraphic* style = item->graphicStyle();
    switch (type) {
    case Undo::FillOverprintSet: return style && style->fillOverprint();
    case Undo::LineOverprintSet: return style && style->lineOverprint();
    case Undo::CropSet: return item->doesCrop();
    case Undo::HasFillSet: return item->hasFill();
    case Undo::HasLineSet: return item->hasLine();
    default: return false;
    }
}

// Unknown types leave the item as it is, matching takesFlag.
void setFlag(Item* item, bool flag, int type)
{
    switch (type) {
    case Undo::FillOverprintSet: item->setFillOverprint(flag); break;
    case Undo::LineOverprintSet: item->setLineOverprint(flag); break;
    case Undo::CropSet: item->setDoesCrop(flag); break;
    case Undo::HasFillSet: item->setHasFill(flag); break;
    case Undo::HasLineSet: item->setHasLine(flag); break;
    default: break;
    }
}

} // namespace

// ---- Geometry.

std::unique_ptr<Undo> moveBy(const std::vector<Item*>& items, float dx, float dy, bool undo)
{
    // Each origin shifts by (dx, dy): (10,20) with dx 5 and dy -3 becomes (15,17). Overlaps are
    // handled once, after every item has moved, rather than per item. The items still move when
    // undo is off or there is no record.
    backwards(items, [&](Item* item, std::size_t) {
        const kit::Point o = item->frame().origin;
        item->moveTo(o.x + dx, o.y + dy, false);
    });
    undo_detail::handleOverlapsOnce(items);
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, Undo::Moved);
    record->setMoveBy(dx, dy);
    return record;
}

std::unique_ptr<Undo> rotateBy(const std::vector<Item*>& items, float degrees, bool undo)
{
    // Held for the whole function, across every item change.
    const OverlapsHeld held(items);
    // All items turn about one point, the middle of their combined bounds. Each origin is rotated
    // about that point and each item then turns by the same angle, so the selection turns as a
    // group.
    const kit::Point c = centreOf(drawnBounds(items));
    float rotation[4];
    getRotationMatrix(degrees, rotation);
    std::vector<TransformInfo> entries;
    backwards(items, [&](Item* item, std::size_t) {
        TransformInfo t = transformBefore(item);
        kit::Point o = t.oldOrigin;
        applyMatrixToPoint(&o, &c, rotation);
        item->setFrameOrigin(o);
        item->rotateByAngle(degrees);
        t.newOrigin = item->frame().origin;
        entries.push_back(t);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, Undo::Rotated);
    record->setRotate(degrees);
    // The record keeps the angle and each item's old and new origin, in the reversed order in
    // which backwards filled the entries.
    record->setPointDataFromTInfo(entries);
    return record;
}

std::unique_ptr<Undo> sizeBy(const std::vector<Item*>& items, float dw, float dh, bool undo)
{
    backwards(items, [&](Item* item, std::size_t) {
        const kit::Size s = item->frame().size;
        item->sizeTo(s.width + dw, s.height + dh, false);
    });
    undo_detail::handleOverlapsOnce(items);
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, Undo::SizedBy);
    record->setSizeBy(dw, dh);
    return record;
}

std::unique_ptr<Undo> scaleBy(const std::vector<Item*>& items, float sx, float sy, bool undo)
{
    const OverlapsHeld held(items);
    // Taken before anything changes, and only when recording; with undo off, an empty list is
    // snapshotted.
    GraphicStyleSnapshot styles(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::ItemsAndMembers);
    // A factor of 0 would flatten the items beyond what undo can invert.
    if (sx == 0.0f || sy == 0.0f || !std::isfinite(sx) || !std::isfinite(sy))
        return nullptr;
    // As in rotateBy, the origins are scaled about the centre of the group's bounds, and each item
    // is also scaled about its own unit square.
    const kit::Point c = centreOf(drawnBounds(items));
    float scale[4];
    getScaleMatrix(sx, sy, scale);
    std::vector<kit::Point> displacements;
    backwards(items, [&](Item* item, std::size_t) {
        const kit::Point old = item->frame().origin;
        kit::Point o = old;
        applyMatrixToPoint(&o, &c, scale);
        item->setFrameOrigin(o);
        item->scaleUnitSquareToSize({sx, sy});
        const kit::Point now = item->frame().origin;
        // Each item's displacement is stored rather than its origin: an origin moved from (0,0) to
        // (-15,-5) records (-15,-5).
        displacements.push_back({now.x - old.x, now.y - old.y});
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, Undo::ScaledBy);
    record->keepStyles(std::move(styles));
    record->setScale(sx, sy);
    record->setPointData(std::move(displacements));
    return record;
}

std::unique_ptr<Undo> setFrame(const std::vector<Item*>& items, const kit::Rect& rect, int type, bool undo)
{
    const OverlapsHeld held(items);
    // Any type outside FrameXSet..FrameSet returns before any item changes. Types in that range
    // other than the six named below take the whole rect.
    if (type < Undo::FrameXSet || type > Undo::FrameSet)
        return nullptr;
    // Slot 0 holds the requested rect and slot k+1 holds item k's old frame. For example,
    // FrameWidthSet with width 50 turns a frame (10,10,20,20) into (10,10,50,20) and keeps
    // (10,10,20,20) for undo.
    std::vector<kit::Rect> rects(items.size() + 1);
    rects[0] = rect;
    backwards(items, [&](Item* item, std::size_t k) {
        kit::Rect f = item->frame();
        rects[k + 1] = f;
        switch (type) {
        case Undo::FrameXSet: f.origin.x = rect.origin.x; break;
        case Undo::FrameYSet: f.origin.y = rect.origin.y; break;
        case Undo::FrameWidthSet: f.size.width = rect.size.width; break;
        case Undo::FrameHeightSet: f.size.height = rect.size.height; break;
        case Undo::FrameOriginSet: f.origin = rect.origin; break;
        case Undo::FrameSizeSet: f.size = rect.size; break;
        default: f = rect; break;
        }
        item->setFrame(f);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, type);
    record->setRectData(std::move(rects));
    return record;
}

std::unique_ptr<Undo> rotateTo(const std::vector<Item*>& items, float degrees, bool undo)
{
    const OverlapsHeld held(items);
    std::vector<TransformInfo> entries;
    backwards(items, [&](Item* item, std::size_t) {
        TransformInfo t = transformBefore(item);
        float reading = 0.0f;
        item->getRotation(&reading);
        // Each item turns about its own midpoint, not the group's, by the target plus its current
        // reading: with degrees 30 and a reading of -10 it turns by 20.
        const float delta = degrees + reading;
        kit::Point centre{};
        item->calcMidpoints(&centre, false);
        float rotation[4];
        getRotationMatrix(delta, rotation);
        kit::Point o = t.oldOrigin;
        applyMatrixToPoint(&o, &centre, rotation);
        item->setFrameOrigin(o);
        item->rotateByAngle(delta);
        t.newOrigin = item->frame().origin;
        entries.push_back(t);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, Undo::RotatedTo);
    record->setRotate(degrees);
    // The full transform entries are kept, so the record holds the old matrix and frame as well as
    // the origins.
    record->setTInfo(std::move(entries));
    return record;
}

std::unique_ptr<Undo> scaleTo(const std::vector<Item*>& items, float sx, float sy, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot styles(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::ItemsAndMembers);
    // One slot per item, with no leading slot, unlike setFrame.
    std::vector<kit::Rect> rects(items.size());
    backwards(items, [&](Item* item, std::size_t k) {
        // The old frame is stored before the zero-scale check, so a skipped item still has its
        // slot filled.
        rects[k] = item->frame();
        float cx = 1.0f, cy = 1.0f;
        item->getScale(&cx, &cy);
        if (cx == 0.0f || cy == 0.0f)
            return;
        // The factor is relative to the current scale: a current x scale of 2 with a target of 3
        // gives 1.5.
        const float fx = sx / cx, fy = sy / cy;
        kit::Point centre{};
        item->calcMidpoints(&centre, false);
        float scale[4];
        getScaleMatrix(fx, fy, scale);
        kit::Point o = item->frame().origin;
        applyMatrixToPoint(&o, &centre, scale);
        item->setFrameOrigin(o);
        item->scaleUnitSquareToSize({fx, fy});
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoTrans>(items, Undo::ScaledTo);
    record->keepStyles(std::move(styles));
    record->setScale(sx, sy);
    record->setRectData(std::move(rects));
    return record;
}

// ---- Graphic attributes.

std::unique_ptr<Undo> modifyStyle(const std::vector<Item*>& items, StyleGraphic* style, bool undo, bool remove)
{
    const OverlapsHeld held(items);
    // Only the group members' styles are snapshotted here; the items' own old styles go into the
    // entries.
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<UndoStyleGraphic::StyleEntry> entries(items.size() + 1);
    backwards(items, [&](Item* item, std::size_t k) {
        if (!item->canAcceptStyle("StyleGraphic"))
            return;
        StyleGraphic* old = item->graphicStyle();
        // With undo on, an item that already carries this exact style is left alone and keeps a
        // null slot. With undo off it is set again.
        if (undo && old == style)
            return;
        if (undo)
            entries[k + 1] = old ? GraphicStyleSnapshot::keptCopy(old) : nullptr;
        if (remove)
            item->removeGraphicStyle(style);
        else
            item->setGraphicStyle(style);
    });
    if (!undo || items.empty())
        return nullptr;
    // Slot 0 keeps a copy of the style being applied, or removed, or null when none is given.
    entries[0] = style ? GraphicStyleSnapshot::keptCopy(style) : nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, remove ? Undo::GraphicStyleRemoved : Undo::GraphicStyleApplied);
    record->keepMemberStyles(std::move(members));
    record->setListData(std::move(entries));
    return record;
}

std::unique_ptr<Undo> modifyFill(const std::vector<Item*>& items, const GxFill* fill, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<GxFill> fills(items.size() + 1);
    // Slots start as On, so items that cannot fill read as on in the undo data.
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    // A null fill is recorded as an explicit no-fill.
    fills[0] = fill ? fillCopy(fill) : noFill();
    backwards(items, [&](Item* item, std::size_t k) {
        // Every item's own slot holds what it has, whether or not it takes
        // the change: undo reads them all.
        fills[k + 1] = savedFill(item->graphicStyle());
        if (!item->canFill())
            return;
        // The state is read before setFill, because setting a fill can switch it on.
        wasOn[k + 1] = fillState(item);
        item->setFill(fill);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, Undo::FillSet);
    record->keepMemberStyles(std::move(members));
    record->setFillData(std::move(fills));
    record->setWasOnData(std::move(wasOn));
    return record;
}

std::unique_ptr<Undo> modifyLine(const std::vector<Item*>& items, const GxLine* line, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<GxLine> lines(items.size() + 1);
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    // The same scheme as modifyFill, applied to the line: slot 0 holds the new line, each slot k+1
    // holds the item's kept line, and the on state is read before the change.
    lines[0] = line ? lineCopy(line) : noLine();
    backwards(items, [&](Item* item, std::size_t k) {
        lines[k + 1] = savedLine(item->graphicStyle());
        if (!item->canLine())
            return;
        wasOn[k + 1] = lineState(item);
        item->setLine(line);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, Undo::LineSet);
    record->keepMemberStyles(std::move(members));
    record->setLineData(std::move(lines));
    record->setWasOnData(std::move(wasOn));
    return record;
}

namespace {

// A null colour on either side never matches, so a null oldColor selects no item.
bool sameColor(const kit::ColorRef& a, const kit::ColorRef& b) { return a && b && a->isEqual(*b); }

} // namespace

bool fillHasColor(const Item& item, const kit::ColorRef& color)
{
    const StyleGraphic* style = item.graphicStyle();
    // A fill that is switched off does not count, even when its stored colour matches.
    return item.hasFill() && style && sameColor(style->fillColor(), color);
}

bool lineHasColor(const Item& item, const kit::ColorRef& color)
{
    const StyleGraphic* style = item.graphicStyle();
    return item.hasLine() && style && sameColor(style->lineColor(), color);
}

std::unique_ptr<Undo> recolor(const std::vector<Item*>& items, const kit::ColorRef& oldColor,
                              const kit::ColorRef& newColor, std::vector<Item*>& changed)
{
    std::vector<Item*> fills, lines;
    for (Item* item : items) {
        // Locked items are left out of both lists.
        if (!item || item->isLocked())
            continue;
        if (fillHasColor(*item, oldColor))
            fills.push_back(item);
        if (lineHasColor(*item, oldColor))
            lines.push_back(item);
    }
    // Fill items come first, then line items that are not already listed. For example, with A fill
    // only, B both and C line only, the lists are fills [A,B] and lines [B,C], and changed is
    // [A,B,C].
    changed = fills;
    const std::unordered_set<const Item*> filled(fills.begin(), fills.end());
    for (Item* item : lines)
        if (!filled.count(item))
            changed.push_back(item);
    std::vector<std::unique_ptr<Undo>> records;
    // Fill and line are separate records, each over its own list.
    if (!fills.empty())
        records.push_back(modifyColor(fills, newColor, Undo::FillColorSet, true));
    if (!lines.empty())
        records.push_back(modifyColor(lines, newColor, Undo::LineColorSet, true));
    // modifyColor gives nullptr when no item took the change; those entries are dropped before
    // combining.
    std::erase(records, nullptr);
    return UndoComposite::combined(std::move(records));
}

std::unique_ptr<Undo> modifyColor(const std::vector<Item*>& items, const kit::ColorRef& color, int type, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<UndoStyleGraphic::ColorEntry> colors(items.size() + 1);
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    colors[0] = color;
    bool took = false;
    backwards(items, [&](Item* item, std::size_t k) {
        const StyleGraphic* style = item->graphicStyle();
        if (type == Undo::FillColorSet) {
            if (!item->canFill())
                return;
            wasOn[k + 1] = fillState(item);
            // The old colour comes from the stored fill, or is null when the style keeps none.
            colors[k + 1] = style && style->fill() ? style->fill()->color : nullptr;
            item->setFillColor(color);
        } else if (type == Undo::LineColorSet || type == Undo::TextColorDropped) {
            if (!item->canLine())
                return;
            wasOn[k + 1] = lineState(item);
            colors[k + 1] = style && style->line() ? style->line()->color : nullptr;
            if (type == Undo::LineColorSet)
                item->setLineColor(color);
            else if (auto* column = dynamic_cast<TextItem*>(item))
                column->setTextColor(color);
        } else {
            // For any other type, nothing changes and took stays false, so no record is made.
            return;
        }
        took = true;
    });
    if (!undo || items.empty() || !took)
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, type);
    record->keepMemberStyles(std::move(members));
    record->setColorData(std::move(colors));
    record->setWasOnData(std::move(wasOn));
    return record;
}

std::unique_ptr<Undo> modifyPattern(const std::vector<Item*>& items, std::shared_ptr<const kit::Object> pattern,
                                    bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<UndoStyleGraphic::PatternEntry> patterns(items.size() + 1);
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    // Slot 0 holds the new pattern, which may be null; the items' old patterns fill the slots from
    // 1 on.
    patterns[0] = pattern;
    backwards(items, [&](Item* item, std::size_t k) {
        if (!item->canFill())
            return;
        wasOn[k + 1] = fillState(item);
        const StyleGraphic* style = item->graphicStyle();
        patterns[k + 1] = style && style->fill() ? style->fill()->pattern : nullptr;
        item->setFillPattern(pattern);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, Undo::FillPatternSet);
    record->keepMemberStyles(std::move(members));
    record->setPatternData(std::move(patterns));
    record->setWasOnData(std::move(wasOn));
    return record;
}

namespace {

std::unique_ptr<Undo> changeLineWidth(const std::vector<Item*>& items, float value, bool relative, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<float> widths(items.size() + 1, 0.0f);
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    // In relative mode slot 0 holds the step, not a width; the record is told which mode applies.
    widths[0] = value;
    backwards(items, [&](Item* item, std::size_t k) {
        const float old = item->lineWidth();
        // A line that is off keeps its width for when it is on again.
        const StyleGraphic* style = item->graphicStyle();
        widths[k + 1] = style && style->line() ? style->line()->width : old;
        if (!item->canLine())
            return;
        wasOn[k + 1] = lineState(item);
        float width = value;
        // Relative widths add the step to the current width and stop at 0. For example, 1 with a
        // step of -2 gives -1 and then 0. The test !(width > 0) also turns NaN into 0.
        if (relative) {
            width = old + value;
            if (!(width > 0.0f))
                width = 0.0f;
        }
        item->setLineWidth(width);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, Undo::LineWidthSet);
    record->keepMemberStyles(std::move(members));
    record->setFloatData(std::move(widths));
    record->setRelativeLineWidth(relative);
    record->setWasOnData(std::move(wasOn));
    return record;
}

// The preferences of the items' document (the items of one edit share
// it); nil for items on no page or a document without services.
const Preferences* preferencesOfItems(const std::vector<Item*>& items)
{
    for (const Item* item : items)
        if (const ItemHost* host = item ? item->host() : nullptr)
            if (Services* services = host->services())
                return services->preferences();
    return nullptr;
}

} // namespace

std::unique_ptr<Undo> modifyLineWidth(const std::vector<Item*>& items, float width, bool undo)
{
    // A NaN fails width >= 0 and an infinity fails isfinite, so both become 0.
    if (width != -1.0f && width != -2.0f) {
        // -1 and -2 are steps; any other width below 0 (or not a number) is
        // no width at all.
        if (!(width >= 0.0f) || !std::isfinite(width))
            width = 0.0f;
        return changeLineWidth(items, width, false, undo);
    }
    const Preferences* preferences = preferencesOfItems(items);
    const unsigned flags = kit::currentEventModifierFlags();
    // The step depends on the modifier keys held now and is passed 1.0. Without preferences the
    // step is 0, so no width changes, but a record is still made. For example, -1 with a step of
    // 0.5 becomes a relative change of -0.5, and -2 becomes +0.5.
    const float step = preferences ? preferences->incrementForType(IncrementLineWidth, flags, 1.0f) : 0.0f;
    return changeLineWidth(items, width == -1.0f ? -step : step, true, undo);
}

std::unique_ptr<Undo> changeLineWidthBy(const std::vector<Item*>& items, float step, bool undo)
{
    // Always relative, with none of the sentinel handling of modifyLineWidth.
    return changeLineWidth(items, step, true, undo);
}

std::unique_ptr<Undo> modifyFlag(const std::vector<Item*>& items, bool flag, int type, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    std::vector<unsigned char> flags(items.size() + 1, 0);
    flags[0] = flag;
    bool took = false;
    backwards(items, [&](Item* item, std::size_t k) {
        // Every item's current value is stored before takesFlag filters it, so undo can read every
        // slot.
        flags[k + 1] = flagOf(item, type);
        if (!takesFlag(item, type))
            return;
        setFlag(item, flag, type);
        took = true;
    });
    if (!undo || items.empty() || !took)
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, type);
    record->keepMemberStyles(std::move(members));
    record->setFlagData(std::move(flags));
    return record;
}

std::unique_ptr<Undo> modifyDash(const std::vector<Item*>& items, const GxDash* dash, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    // Slots start as no dash: slot 0 stays so when dash is null, and an item slot stays so when
    // the style keeps no dash.
    std::vector<GxDash> dashes(items.size() + 1, GxNoDash);
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    if (dash)
        GxCopyDash(&dashes[0], dash);
    backwards(items, [&](Item* item, std::size_t k) {
        const StyleGraphic* style = item->graphicStyle();
        if (const GxDash* old = style ? style->lineDash() : nullptr)
            GxCopyDash(&dashes[k + 1], old);
        if (!item->canLine())
            return;
        wasOn[k + 1] = lineState(item);
        item->setLineDash(dash);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, Undo::DashSet);
    record->keepMemberStyles(std::move(members));
    record->setDashData(std::move(dashes));
    record->setWasOnData(std::move(wasOn));
    return record;
}

std::unique_ptr<Undo> modifyArrow(const std::vector<Item*>& items, const GxArrow* arrow, int type, bool undo)
{
    const OverlapsHeld held(items);
    GraphicStyleSnapshot members(undo ? items : std::vector<Item*>{}, GraphicStyleSnapshot::GroupMembers);
    // Any type other than LeftArrowSet is treated as the right arrow, and the record type is
    // normalised to match.
    const bool left = type == Undo::LeftArrowSet;
    std::vector<GxArrow> arrows(items.size() + 1, GxNoArrow);
    std::vector<unsigned char> wasOn(items.size() + 1, UndoStyleGraphic::AttributeOn);
    if (arrow)
        GxCopyArrow(&arrows[0], arrow);
    backwards(items, [&](Item* item, std::size_t k) {
        if (const StyleGraphic* style = item->graphicStyle()) {
            // An arrow that is stored but switched off is recorded as no arrow.
            const GxArrow* old = left ? (style->hasLeftArrow() ? style->leftArrow() : nullptr)
                                      : (style->hasRightArrow() ? style->rightArrow() : nullptr);
            if (old)
                GxCopyArrow(&arrows[k + 1], old);
        }
        if (!item->canArrow())
            return;
        // The arrow's on state is taken from the line's state.
        wasOn[k + 1] = lineState(item);
        if (left)
            item->setLeftArrow(arrow);
        else
            item->setRightArrow(arrow);
    });
    if (!undo || items.empty())
        return nullptr;
    auto record = recordFor<UndoStyleGraphic>(items, left ? Undo::LeftArrowSet : Undo::RightArrowSet);
    record->keepMemberStyles(std::move(members));
    record->setArrowData(std::move(arrows));
    record->setWasOnData(std::move(wasOn));
    return record;
}

bool runItemEdit(LayoutDocument& document, DocumentView* view, const std::vector<Item*>& items,
                 const std::function<std::unique_ptr<Undo>()>& edit)
{
    // The edit runs inside the stack's execute call, and its record is what that call receives.
    // The view is told about the items only when a record came back; otherwise it gets a null
    // list.
    return document.undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = edit();
        std::vector<kit::Object*> shown(items.begin(), items.end());
        document.display().notifyUpdate(view, record ? &shown : static_cast<const std::vector<kit::Object*>*>(nullptr));
        return record;
    });
}

std::unique_ptr<Undo> recordAdded(const std::vector<Item*>& items, const std::vector<Page*>& pages)
{
    // Each page's items, the pages in the order they first come.
    std::vector<Page*> order;
    std::unordered_map<Page*, std::vector<Item*>> onPage;
    // Pairs run up to the shorter of the two lists. For example, items [a,b,c] on pages [P,Q,P]
    // give P:[a,c] and Q:[b], so two records are made in the order P, Q.
    for (std::size_t i = 0; i < items.size() && i < pages.size(); ++i) {
        auto [at, first] = onPage.try_emplace(pages[i]);
        if (first)
            order.push_back(pages[i]);
        at->second.push_back(items[i]);
    }
    std::vector<std::unique_ptr<Undo>> records;
    for (Page* page : order)
        records.push_back(std::make_unique<Undo>(std::move(onPage[page]), page, Undo::ItemsAdded));
    return UndoComposite::combined(std::move(records));
}

std::unique_ptr<Undo> moveItemsToPage(Page& from, Page& to, const std::vector<Item*>& items)
{
    // Where they stood in the first page's stacking order, for the way
    // back.
    std::vector<int> places;
    std::unordered_map<const Item*, int> placeOf;
    for (std::size_t i = 0; i < from.pageItems().size(); ++i)
        placeOf.emplace(from.pageItems()[i].get(), int(i));
    for (Item* item : items) {
        const auto found = placeOf.find(item);
        // An item not found on the first page gets -1.
        places.push_back(found == placeOf.end() ? -1 : found->second);
    }
    std::vector<std::shared_ptr<Item>> taken = from.removeItems(items);
    // Null results from removeItems are dropped before the items go to the second page. The
    // record, though, names every item it was given.
    std::erase(taken, nullptr);
    to.addItems(std::move(taken));
    auto record = std::make_unique<UndoTrans>(items, &to, Undo::MovedToPage);
    record->setOldPage(&from, std::move(places));
    return record;
}

std::unique_ptr<Undo> recordAdded(const std::vector<Item*>& items, Page* page)
{
    // An empty list gives no record.
    return items.empty() ? nullptr : std::make_unique<Undo>(items, page, Undo::ItemsAdded);
}

std::unique_ptr<Undo> takeItemsOff(Page& page, const std::vector<Item*>& items, std::vector<int> places)
{
    if (items.empty())
        return nullptr;
    // Text columns leave their flows before the items leave the page.
    for (TextItem* column : textColumnsWithin(items))
        column->removeFromTextFlow();
    auto record = std::make_unique<Undo>(items, &page, Undo::ItemsRemoved);
    std::vector<std::shared_ptr<Item>> removed = page.removeItems(items);
    // The record holds the removed items themselves, with the places given, so undo can put them
    // back.
    record->hold(std::move(removed), std::move(places));
    return record;
}

// ---- Arranging.

std::unique_ptr<Undo> makeItemsNatural(const std::vector<Item*>& items, Page* page)
{
    if (items.empty())
        return nullptr;
    // The last item's transform is saved first.
    std::vector<UndoTrans::Matrix> saved;
    std::vector<kit::Rect> frames;
    for (std::size_t k = items.size(); k-- > 0;) {
        UndoTrans::Matrix m{};
        items[k]->getMatrix(m.data());
        saved.push_back(m);
        // The frame is stored in the same reversed order as the matrix, and both are read before
        // makeNatural changes them.
        frames.push_back(items[k]->frame());
        items[k]->makeNatural();
    }
    auto record = std::make_unique<UndoTrans>(items, page, Undo::MadeNatural);
    record->setMatrixInfo(std::move(saved));
    record->setNaturalFrames(std::move(frames));
    return record;
}

std::unique_ptr<Undo> flipItems(const std::vector<Item*>& items, int direction, Page* page)
{
    if (items.empty())
        return nullptr;
    for (std::size_t k = items.size(); k-- > 0;)
        items[k]->flip(direction);
    // Direction 1 is recorded as a horizontal flip; any other value as a vertical flip.
    return std::make_unique<UndoTrans>(items, page,
                                       direction == 1 ? Undo::FlippedHorizontally : Undo::FlippedVertically);
}

std::unique_ptr<Undo> centerItems(const std::vector<Item*>& items, const kit::Rect& pageRect, int mode, Page* page)
{
    if (items.empty())
        return nullptr;
    std::vector<UndoTrans::TransformInfo> info;
    for (Item* item : items) {
        kit::Rect bounds = item->frame();
        // Transformed items are centred by their update bounds rather than their frame.
        if (item->isTransformed())
            item->getUpdateBounds(&bounds, nullptr);
        // Centring the bounds on the page: for a 600x800 page and bounds (100,100,200,100), dx =
        // 300-100-100 = 100 and dy = 400-50-100 = 250. Mode 1 keeps dy at 0 and mode 2 keeps dx at
        // 0.
        float dx = pageRect.size.width / 2 - bounds.size.width / 2 - bounds.origin.x;
        float dy = pageRect.size.height / 2 - bounds.size.height / 2 - bounds.origin.y;
        if (mode == 1)
            dy = 0;
        else if (mode == 2)
            dx = 0;
        item->moveBy(dx, dy);
        UndoTrans::TransformInfo entry;
        entry.oldOrigin = bounds.origin;
        entry.newOrigin = kit::makePoint(bounds.origin.x + dx, bounds.origin.y + dy);
        info.push_back(entry);
    }
    auto record = std::make_unique<UndoTrans>(items, page, Undo::Centred);
    record->setPointDataFromTInfo(info);
    return record;
}

std::unique_ptr<Undo> lockItems(const std::vector<Item*>& items, bool lock, Page* page)
{
    std::vector<Item*> changed;
    for (Item* item : items) {
        if (item->isLocked() != lock)
            changed.push_back(item);
        // Every item is set, but only those whose state actually changed go into the record; if
        // none changed there is no record.
        lock ? item->lock() : item->unlock();
    }
    if (changed.empty())
        return nullptr;
    return std::make_unique<Undo>(changed, page, lock ? Undo::Locked : Undo::Unlocked);
}

std::unique_ptr<Undo> reorderItems(Page& page, const std::vector<Item*>& items, std::vector<int> before, int type)
{
    if (items.empty())
        return nullptr;
    std::vector<std::shared_ptr<Item>>& list = page.editedItemList();
    // Which places of the list hold a moving item, kept in step with the
    // list as items swap: the places given are checked against the list,
    // and only places that do not match are found by a look-up.
    std::vector<char> moving(list.size(), 0);
    bool placesMatch = before.size() == items.size();
    for (std::size_t k = 0; placesMatch && k < items.size(); ++k)
        placesMatch = before[k] >= 0 && std::size_t(before[k]) < list.size() &&
                      list[std::size_t(before[k])].get() == items[k];
    // On the fast path the places given mark the moving slots directly. When any place fails to
    // match, the whole list is scanned instead.
    if (placesMatch) {
        for (int i : before)
            moving[std::size_t(i)] = 1;
    } else {
        const std::unordered_set<const Item*> set(items.begin(), items.end());
        for (std::size_t i = 0; i < list.size(); ++i)
            moving[i] = set.count(list[i].get()) ? 1 : 0;
    }
    switch (type) {
    case Undo::BroughtToFront:
    case Undo::SentToBack: {
        std::vector<std::shared_ptr<Item>> taken, kept;
        for (std::size_t i = 0; i < list.size(); ++i)
            (moving[i] ? taken : kept).push_back(std::move(list[i]));
        // Moving and staying items keep their own order. For example, [a,b,c,d] with b and d
        // moving becomes [a,c,b,d] when brought to the front and [b,d,a,c] when sent to the back.
        list = type == Undo::BroughtToFront ? std::move(kept) : std::move(taken);
        auto& rest = type == Undo::BroughtToFront ? taken : kept;
        list.insert(list.end(), rest.begin(), rest.end());
        break;
    }
    case Undo::BroughtForward:
    case Undo::SentBackward: {
        // Forward: the front-most first; backward: the back-most first, so
        // that a run of adjacent items moves as one.
        const bool forward = type == Undo::BroughtForward;
        const long last = static_cast<long>(list.size()) - 1;
        // An item steps only into a neighbour that is not moving. For example, [a,b,c] with a and
        // b brought forward from places [0,1] works from place 1 first: [a,c,b], then place 0
        // gives [c,a,b].
        const auto step = [&](long i) {
            const long j = forward ? i + 1 : i - 1;
            if (j < 0 || j > last || moving[static_cast<std::size_t>(j)])
                return;
            std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
            std::swap(moving[static_cast<std::size_t>(i)], moving[static_cast<std::size_t>(j)]);
        };
        if (forward)
            for (auto it = before.rbegin(); it != before.rend(); ++it)
                step(*it);
        else
            for (int i : before)
                step(i);
        break;
    }
    default:
        break;
    }
    auto record = std::make_unique<UndoOrder>(items, &page, type);
    // The record keeps the places from before the move.
    record->setPlaces(std::move(before));
    return record;
}

// ---- Paragraph settings.

namespace {

// The paragraphs a paragraph style given to the text frames changes, kept
// before the change: those of each flow's text selection, or its current
// paragraph. One record a flow.
std::vector<std::unique_ptr<ReplacedParagraphs>> keepStyledParagraphs(const std::vector<Item*>& items)
{
    std::vector<std::unique_ptr<ReplacedParagraphs>> kept;
    std::unordered_set<const TextFlow*> seen;
    for (Item* item : items) {
        auto* column = dynamic_cast<TextItem*>(item);
        TextFlow* flow = column && column->canAcceptStyle("StyleParagraph") ? column->flow() : nullptr;
        // Each flow is kept once, however many of its columns are in the list.
        if (!flow || !seen.insert(flow).second)
            continue;
        int from = -1, to = -1;
        if (const TextSelection* selection = flow->textSelection()) {
            from = selection->start().paragraph;
            to = selection->end().paragraph;
        } else if (const TextParagraph* current = flow->currentParagraph()) {
            from = to = flow->indexOfParagraph(current);
        }
        auto record = std::make_unique<ReplacedParagraphs>(*flow, ReplacedParagraphs::Gives::Paragraphs);
        bool sound = from >= 0;
        // Each paragraph is announced with willChange before didChange; a false answer drops the
        // flow's record. For example, a selection from paragraph 2 to 4 keeps 2, 3 and 4. With
        // neither a selection nor a current paragraph, from stays -1 and nothing is kept.
        for (int i = from; sound && i <= to; ++i) {
            sound = record->willChange(i);
            record->didChange(i);
        }
        if (sound && !record->isEmpty())
            kept.push_back(std::move(record));
    }
    return kept;
}

std::unique_ptr<Undo> styledParagraphsRecord(std::vector<std::unique_ptr<ReplacedParagraphs>> kept)
{
    std::vector<std::unique_ptr<Undo>> records;
    for (auto& record : kept) {
        // Each record is finished before it is wrapped in a paragraph-style undo.
        record->finish();
        records.push_back(std::make_unique<UndoParagraphs>(std::move(record), UndoParagraphs::ParagraphStyleApplied));
    }
    return UndoComposite::combined(std::move(records));
}

} // namespace

std::unique_ptr<Undo> applyParagraphStyle(const std::vector<Item*>& items, const StyleParagraph* style, bool remove)
{
    // The text keeps no record of its own: the paragraphs as they were
    // are the step's undo.
    std::vector<std::unique_ptr<ReplacedParagraphs>> kept = keepStyledParagraphs(items);
    std::unique_ptr<Undo> record = modifyTextStyle(items, style, true, remove);
    if (!record)
        record = styledParagraphsRecord(std::move(kept));
    return record;
}

std::unique_ptr<Undo> modifyRuler(const std::vector<Item*>& items, const StyleParagraph* ruler, bool undo)
{
    (void)undo;
    // Every text item that accepts a paragraph style takes the ruler, last item first; no record
    // is made.
    backwards(items, [&](Item* item, std::size_t) {
        if (auto* column = dynamic_cast<TextItem*>(item); column && column->canAcceptStyle("StyleParagraph"))
            column->setRuler(ruler);
    });
    return nullptr;
}

std::unique_ptr<Undo> modifyTextStyle(const std::vector<Item*>& items, const StyleParagraph* style, bool undo,
                                      bool remove)
{
    (void)undo;
    backwards(items, [&](Item* item, std::size_t) {
        auto* column = dynamic_cast<TextItem*>(item);
        if (!column || !column->canAcceptStyle("StyleParagraph"))
            return;
        // Removing localizes the named paragraph style instead of applying one, and the style
        // passed in is not used then.
        if (remove)
            column->localizeNamedParaStyle();
        else
            column->setStylePara(style);
    });
    return nullptr;
}
