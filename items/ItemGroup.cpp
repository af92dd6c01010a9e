/*
 * Makes a list of items act as one page item: creation checks the list, the frame becomes the
 * union of the members' update bounds, and the page is the first member's host. Most queries ask
 * whether any member answers yes. Locking, page, style and attribute setters run on the group's
 * own Item state and then on the members, recursing through member groups. Geometry changes move
 * each member's origin about the group's origin by the same offset or matrix, with recompute
 * false, and then let Item change the group's frame once. Hit tests walk the members last to first
 * and record the member found in hitItem_; the stored form is the Item part, the member array and
 * the natural ratio.
 */
#include "items/ItemGroup.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "foundation/ArrayExtensions.h"
#include "foundation/CMGeometry.h"
#include "foundation/StyleGraphic.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/GraphicLink.h"
#include "text/TextDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace {

// w / h, or 1 where there is no ratio to keep.
float ratioOf(const kit::Size& size)
{
    // A zero height would divide by zero, so it falls back to 1; for example, 200 by 100 gives 2.
    if (size.height == 0.0f)
        return 1.0f;
    const float r = size.width / size.height;
    // A zero width (r is 0), or a NaN or infinite quotient, also falls back to 1.
    return std::isfinite(r) && r != 0.0f ? r : 1.0f;
}

// NaN fails isfinite, so only real, non-zero factors pass.
bool isUsableFactor(float f) { return f != 0.0f && std::isfinite(f); }

bool isInvertible(const float* m)
{
    // The determinant of the 2x2 part, for example 6 for a scale of 2 by 3; zero or non-finite
    // means the matrix cannot be inverted.
    const float det = m[0] * m[3] - m[1] * m[2];
    return det != 0.0f && std::isfinite(det);
}

} // namespace

void ItemGroup::initialize()
{
    // The name matches what className() returns.
    kit::registerClass<ItemGroup>("ItemGroup");
}

ItemGroup::ItemGroup()
{
    // The group's own attributes, which its setters change with the members'.
    adoptGraphicStyle(std::make_unique<StyleGraphic>());
}

ItemGroup::~ItemGroup() = default;

std::shared_ptr<ItemGroup> ItemGroup::initWithList(std::vector<std::shared_ptr<Item>> items)
{
    // An empty list is refused here, which lets the front() call below always find an item.
    if (items.empty())
        return nullptr;
    // Tracks raw pointers, so the same object listed twice is refused, and so is a null entry.
    std::unordered_set<const Item*> seen;
    int depth = 1;
    for (const auto& item : items) {
        if (!item || !seen.insert(item.get()).second)
            return nullptr;
        // Checks every other listed item against each member group, so the cost grows with the
        // square of the list.
        if (const auto* group = dynamic_cast<const ItemGroup*>(item.get())) {
            // A member group holding another member would make that item
            // belong to the group twice.
            for (const auto& other : items)
                if (other.get() != group && group->containsItem(other.get()))
                    return nullptr;
            // Counts depth as nestingDepth does: a member group of depth 2 makes this group 3.
            depth = std::max(depth, group->nestingDepth() + 1);
        }
    }
    // For example, a member group at depth 64 would make 65, so the list is refused.
    if (depth > MaxNesting)
        return nullptr;
    auto group = std::make_shared<ItemGroup>();
    // The group shares the given item objects; it does not copy them.
    group->theItems_ = std::move(items);
    group->calcGroupBounds();
    // setPage also passes the first member's host to every member.
    group->setPage(group->theItems_.front()->host());
    group->hitItem_.reset();
    return group;
}

int ItemGroup::nestingDepth() const
{
    // The recursion bottoms out at groups without member groups, which give 1.
    int depth = 1;
    for (const auto& member : theItems_)
        if (const auto* group = dynamic_cast<const ItemGroup*>(member.get()))
            depth = std::max(depth, group->nestingDepth() + 1);
    return depth;
}

bool ItemGroup::containsItem(const Item* item) const
{
    // Searches depth first by pointer identity, through every level of member groups.
    for (const auto& member : theItems_) {
        if (member.get() == item)
            return true;
        if (const auto* group = dynamic_cast<const ItemGroup*>(member.get()); group && group->containsItem(item))
            return true;
    }
    return false;
}

void ItemGroup::calcGroupBounds()
{
    // With no members the frame stays a default Rect, because first never turns false.
    kit::Rect all{};
    bool first = true;
    for (const auto& member : theItems_) {
        kit::Rect r{};
        // Update bounds rather than frames are used, and member groups outset theirs by 1, so each
        // nesting level widens the frame.
        member->getUpdateBounds(&r, nullptr);
        all = first ? r : kit::unionRect(all, r);
        first = false;
    }
    frame_ = all;
    calcInfo(true);
    // The ratio is taken from the new frame.
    naturalRatio_ = ratioOf(frame_.size);
}

void ItemGroup::expandItemGroups(std::vector<Item*>& list, std::size_t index) const
{
    // Only direct members are inserted; member groups stay as single entries.
    std::vector<Item*> members;
    members.reserve(theItems_.size());
    for (const auto& member : theItems_)
        members.push_back(member.get());
    insertSublist(list, members, index);
}

void ItemGroup::audit(int indent) const
{
    Item::audit(indent);
    // Members are audited at the same indent as the group.
    for (const auto& member : theItems_)
        member->audit(indent);
}

void ItemGroup::resolveInDocument(TextDocument* document)
{
    for (const auto& member : theItems_) {
        member->resolveInDocument(document);
        // The links list keeps only the members that are graphic links.
        if (auto* link = dynamic_cast<GraphicLink*>(member.get()); document && link && link->isGraphicLink())
            document->addLink(link);
    }
}

void ItemGroup::addImagesToList(std::vector<Item*>& images) const
{
    // Only direct members are looked at, and each is listed at most once.
    for (const auto& member : theItems_)
        if (dynamic_cast<PlacedItem*>(member.get()))
            addObjectIfAbsent(images, member.get());
}

void ItemGroup::pleaseListFlows(std::vector<TextFlow*>& flows, std::vector<Item*>& images)
{
    for (const auto& member : theItems_)
        member->pleaseListFlows(flows, images);
}

// ---- Text columns.

bool ItemGroup::hasAnyTextItems() const
{
    return std::any_of(theItems_.begin(), theItems_.end(), [](const auto& m) {
        // A member counts if it is a text column itself, or if it reports text items (member
        // groups recurse this way).
        return dynamic_cast<const TextItem*>(m.get()) || m->hasAnyTextItems();
    });
}

bool ItemGroup::recomputeTextItems()
{
    for (const auto& member : theItems_) {
        // Only text columns and member groups are touched; other members are skipped.
        if (auto* column = dynamic_cast<TextItem*>(member.get())) {
            column->resolveStyles();
            column->recompute();
        } else if (dynamic_cast<ItemGroup*>(member.get())) {
            member->recomputeTextItems();
        }
    }
    // Returns false whatever was recomputed.
    return false;
}

// ---- Locking, page, styles.

void ItemGroup::lock()
{
    Item::lock();
    for (const auto& member : theItems_)
        member->lock();
}

void ItemGroup::unlock()
{
    Item::unlock();
    for (const auto& member : theItems_)
        member->unlock();
}

ItemHost* ItemGroup::setPage(ItemHost* page)
{
    // The group's own page is set first, then every member's, and the given page is returned
    // unchanged.
    Item::setPage(page);
    for (const auto& member : theItems_)
        member->setPage(page);
    return page;
}

void ItemGroup::setGraphicStyle(StyleGraphic* style)
{
    Item::setGraphicStyle(style);
    // Every member receives the same style pointer as the group.
    for (const auto& member : theItems_)
        member->setGraphicStyle(style);
}

void ItemGroup::takeGraphicStyleValuesFrom(const StyleGraphic* style)
{
    Item::takeGraphicStyleValuesFrom(style);
    for (const auto& member : theItems_)
        member->takeGraphicStyleValuesFrom(style);
}

namespace {

template <class Test>
bool anyMember(const std::vector<std::shared_ptr<Item>>& members, Test&& test)
{
    // Gives false for an empty member list, so every can/has query below is false for an empty
    // group.
    return std::any_of(members.begin(), members.end(), [&](const auto& m) { return test(*m); });
}

} // namespace

bool ItemGroup::canAcceptStyle(std::string_view styleClass) const
{
    return anyMember(theItems_, [&](const Item& m) { return m.canAcceptStyle(styleClass); });
}

bool ItemGroup::canFill() const { return anyMember(theItems_, [](const Item& m) { return m.canFill(); }); }
bool ItemGroup::canLine() const { return anyMember(theItems_, [](const Item& m) { return m.canLine(); }); }
bool ItemGroup::canCrop() const { return anyMember(theItems_, [](const Item& m) { return m.canCrop(); }); }
bool ItemGroup::canArrow() const { return anyMember(theItems_, [](const Item& m) { return m.canArrow(); }); }
bool ItemGroup::hasFill() const { return anyMember(theItems_, [](const Item& m) { return m.hasFill(); }); }
bool ItemGroup::hasLine() const { return anyMember(theItems_, [](const Item& m) { return m.hasLine(); }); }
bool ItemGroup::doesCrop() const { return anyMember(theItems_, [](const Item& m) { return m.doesCrop(); }); }

int ItemGroup::graphicPermissions() const
{
    int permissions = 0;
    // A bitwise union of the members' permissions, 0 when there are none.
    for (const auto& member : theItems_)
        permissions |= member->graphicPermissions();
    return permissions;
}

// The group's own style takes the change as any item's would (its
// permissions are its members', so it is changed directly), then every
// member that takes it.
#define GROUP_SETTER(Name, Type, Check)                                                                          \
    void ItemGroup::Name(Type value)                                                                             \
    {                                                                                                            \
        if (!theItems_.empty())                                                                                  \
            Item::Name(value);                                                                                   \
        for (const auto& member : theItems_)                                                                     \
            if (member->Check())                                                                                 \
                member->Name(value);                                                                             \
    }

// An empty group changes nothing, not even its own style. A member is changed only if its check
// passes; for example, setLineWidth reaches only members whose canLine is true. Member groups fan
// out again through their own overrides.
GROUP_SETTER(setHasFill, bool, canFill)
GROUP_SETTER(setFill, const GxFill*, canFill)
GROUP_SETTER(setFillColor, const kit::ColorRef&, canFill)
GROUP_SETTER(setFillPattern, std::shared_ptr<const kit::Object>, canFill)
GROUP_SETTER(setFillOverprint, bool, canFill)
GROUP_SETTER(setHasLine, bool, canLine)
GROUP_SETTER(setLine, const GxLine*, canLine)
GROUP_SETTER(setLineColor, const kit::ColorRef&, canLine)
GROUP_SETTER(setLineWidth, float, canLine)
GROUP_SETTER(setLineOverprint, bool, canLine)
GROUP_SETTER(setLineDash, const GxDash*, canLine)
GROUP_SETTER(setLeftArrow, const GxArrow*, canArrow)
GROUP_SETTER(setRightArrow, const GxArrow*, canArrow)
GROUP_SETTER(setDoesCrop, bool, canCrop)

#undef GROUP_SETTER

// ---- Geometry.

void ItemGroup::setFrame(const kit::Rect& frame, bool recompute)
{
    // Infinite or NaN sides are refused as well as zero ones.
    if (!isUsableFactor(frame.size.width) || !isUsableFactor(frame.size.height))
        return;
    Item::setFrame(frame, recompute);
}

void ItemGroup::moveTo(float x, float y, bool recompute)
{
    // The offset is taken from the current origin before Item::moveTo changes it; for example, a
    // group at (10,10) moved to (15,20) moves a member at (30,40) to (35,50).
    const float dx = x - frame_.origin.x, dy = y - frame_.origin.y;
    // The members move without laying the page out each; the group does once.
    for (const auto& member : theItems_) {
        const kit::Point o = member->frame().origin;
        member->moveTo(o.x + dx, o.y + dy, false);
    }
    Item::moveTo(x, y, recompute);
}

void ItemGroup::sizeTo(float width, float height, bool recompute)
{
    // Factors are relative to the current size: 100 by 50 sized to 200 by 50 gives sx 2 and sy 1.
    // A zero side gives an infinite or NaN factor.
    const float sx = width / frame_.size.width, sy = height / frame_.size.height;
    // A side of no size has no factor, and a factor of 0 cannot be undone.
    if (!isUsableFactor(sx) || !isUsableFactor(sy))
        return;
    // The origin is captured before anything moves, so every member is mapped about the same
    // point.
    const kit::Point origin = frame_.origin;
    float scale[4];
    getScaleMatrix(sx, sy, scale);
    float m[4];
    std::copy(scale, scale + 4, m);
    const bool transformed = isTransformed();
    if (transformed) {
        // Undo the group's transform, scale along its own axes, transform again.
        float g[4], inverse[4];
        getMatrix(g);
        // A singular group matrix leaves everything unchanged, the frame included.
        if (!isInvertible(g))
            return;
        invertMatrix(g, inverse);
        std::copy(inverse, inverse + 4, m);
        concatMatrix(m, scale); // scale = G⁻¹·S
        concatMatrix(scale, g); // g = G⁻¹·S·G
        std::copy(g, g + 4, m);
    }
    for (const auto& member : theItems_) {
        kit::Point o = member->frame().origin;
        // Each member's origin is mapped by m about the group's origin.
        applyMatrixToPoint(&o, &origin, m);
        member->moveTo(o.x, o.y, false);
        // Transformed groups pass the full matrix to members; untransformed ones use the plain
        // scale.
        if (transformed)
            member->postConcatMatrix(m);
        else
            member->scaleUnitSquareToSize({sx, sy});
    }
    Item::sizeTo(width, height, recompute);
    // The ratio is refreshed after Item has sized the frame.
    naturalRatio_ = ratioOf(frame_.size);
}

void ItemGroup::scaleUnitSquareToSize(kit::Size scale)
{
    // Takes the factors directly, not a target size.
    const float sx = scale.width, sy = scale.height;
    // A factor of 0 would flatten the members for good: undo could not
    // invert it.
    if (!isUsableFactor(sx) || !isUsableFactor(sy))
        return;
    float s[4];
    getScaleMatrix(sx, sy, s);
    const kit::Point origin = frame_.origin;
    for (const auto& member : theItems_) {
        kit::Point o = member->frame().origin;
        applyMatrixToPoint(&o, &origin, s);
        member->moveTo(o.x, o.y, false);
        member->scaleUnitSquareToSize(scale);
    }
    // A negative factor (a flip) goes into the group's matrix; positive factors scale the frame
    // size, so 100 by 50 with (2, 0.5) becomes 200 by 25.
    if (sx < 0.0f || sy < 0.0f) {
        Item::postConcatMatrix(s);
    } else {
        frame_.size = {frame_.size.width * sx, frame_.size.height * sy};
        calcInfo();
    }
    naturalRatio_ = ratioOf(frame_.size);
}

void ItemGroup::setMatrix(const float* matrix)
{
    // A null or singular new matrix is ignored.
    if (!matrix || !isInvertible(matrix))
        return;
    float g[4], m[4];
    getMatrix(g);
    if (!isInvertible(g))
        return;
    invertMatrix(g, m);
    float n[4];
    std::copy(matrix, matrix + 4, n);
    // The members get the relative change G⁻¹·N from the current matrix, not N itself.
    concatMatrix(m, n); // n = G⁻¹·N
    const kit::Point origin = frame_.origin;
    for (const auto& member : theItems_) {
        kit::Point o = member->frame().origin;
        applyMatrixToPoint(&o, &origin, n);
        member->moveTo(o.x, o.y, false);
        member->postConcatMatrix(n);
    }
    // The group's own matrix becomes N as given.
    Item::setMatrix(matrix);
}

void ItemGroup::postConcatMatrix(const float* matrix)
{
    // A null or singular matrix changes nothing, either in the group or in its members.
    if (!matrix || !isInvertible(matrix))
        return;
    const kit::Point origin = frame_.origin;
    for (const auto& member : theItems_) {
        kit::Point o = member->frame().origin;
        applyMatrixToPoint(&o, &origin, matrix);
        member->moveTo(o.x, o.y, false);
        member->postConcatMatrix(matrix);
    }
    Item::postConcatMatrix(matrix);
}

void ItemGroup::getUpdateBounds(kit::Rect* rect, const DocumentView* view) const
{
    // Outsets the Item bounds by one unit on each side.
    Item::getUpdateBounds(rect, view);
    *rect = kit::insetRect(*rect, -1.0f, -1.0f);
}

bool ItemGroup::shouldResizeNaturally() const
{
    return anyMember(theItems_, [](const Item& m) { return m.shouldResizeNaturally(); });
}

bool ItemGroup::hasRunaroundMembers() const
{
    // Recurses through member groups, so runaround at any depth counts.
    return anyMember(theItems_, [](const Item& m) {
        const auto* group = dynamic_cast<const ItemGroup*>(&m);
        return m.hasRunaround() || (group && group->hasRunaroundMembers());
    });
}

void ItemGroup::getHorizontalDeltas(const Item* column, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                                    float* leftDelta, float* rightDelta) const
{
    // The group's own runaround replaces its members'.
    if (hasRunaround()) {
        Item::getHorizontalDeltas(column, p1, p2, p3, p4, leftDelta, rightDelta);
        return;
    }
    float left = 0.0f, right = 0.0f;
    for (const auto& member : theItems_) {
        // Only members reporting runaround themselves are asked, so a member group without its own
        // runaround is skipped here, whatever its members hold.
        if (!member->hasRunaround())
            continue;
        float l = 0.0f, r = 0.0f;
        member->getHorizontalDeltas(column, p1, p2, p3, p4, &l, &r);
        // Both sides start at 0, so negative deltas from members never lower the result.
        left = std::max(left, l);
        right = std::max(right, r);
    }
    // Null out-pointers are skipped.
    if (leftDelta)
        *leftDelta = left;
    if (rightDelta)
        *rightDelta = right;
}

// ---- Hit tests.

bool ItemGroup::isHitAt(kit::Point point, const DocumentView* view) const
{
    // Cleared first, so a miss leaves no earlier member behind; hitItem_ is mutable, so this const
    // test can set it.
    hitItem_.reset();
    // The point must hit the group itself before any member is tried.
    if (!Item::isHitAt(point, view))
        return false;
    const bool crops = doesCrop();
    Item* cropping = nullptr;
    // The last member is the topmost, so the search runs from the end.
    for (auto at = theItems_.rbegin(); at != theItems_.rend(); ++at) {
        Item* member = at->get();
        if (!member->isHitAt(point, view))
            continue;
        // In a cropping group, a hit on a cropping member is only remembered; a non-cropping
        // member hit later still wins.
        if (crops && member->doesCrop()) {
            // The lowest cropping member hit wins.
            cropping = member;
            continue;
        }
        hitItem_ = member;
        return true;
    }
    // The cropping member is used only when no other member was hit.
    if (!cropping)
        return false;
    hitItem_ = cropping;
    return true;
}

bool ItemGroup::isHitInRect(const kit::Rect& rect, const DocumentView* view) const
{
    if (!Item::isHitInRect(rect, view))
        return false;
    const bool crops = doesCrop();
    for (auto at = theItems_.rbegin(); at != theItems_.rend(); ++at) {
        // In a cropping group, only cropping members count for a rectangle hit.
        if (crops && !(*at)->doesCrop())
            continue;
        if ((*at)->isHitInRect(rect, view))
            return true;
    }
    return false;
}

// ---- Stored form.

void ItemGroup::encodeWithCoder(kit::Coder& coder) const
{
    Item::encodeWithCoder(coder);
    // Raw pointers are enough here; theItems_ keeps ownership.
    std::vector<const kit::Object*> members;
    members.reserve(theItems_.size());
    for (const auto& member : theItems_)
        members.push_back(member.get());
    coder.encodeArray(members);
    // A single float follows the array.
    coder.encodeValuesOfObjCTypes("f", naturalRatio_);
}

kit::Object* ItemGroup::initWithCoder(kit::Coder& coder)
{
    Item::initWithCoder(coder);
    // A null list is allowed and gives a group with no members.
    kit::Object* list = coder.decodeObject();
    const auto* array = dynamic_cast<const kit::Array*>(list);
    if (list && !array)
        throw kit::Exception(kit::ArchiverArchiveInconsistencyException,
                             "ItemGroup: the member list is a " + list->className());
    std::vector<Item*> members;
    if (kit::isCurrentFileVersion(coder.openFileVersion())) {
        // Null elements are skipped; any other non-Item element stops the read with an exception.
        for (kit::Object* element : array ? array->objects() : std::vector<kit::Object*>{}) {
            if (auto* item = dynamic_cast<Item*>(element))
                members.push_back(item);
            else if (element)
                throw kit::Exception(kit::ArchiverArchiveInconsistencyException,
                                     "ItemGroup: a member is a " + element->className());
        }
    } else {
        // Older files store the members in another list form, read through initWithNXList.
        members = initWithNXList<Item>(array);
    }
    theItems_.clear();
    // Claiming refuses an item listed twice and a group inside itself.
    for (Item* member : members)
        theItems_.push_back(std::shared_ptr<Item>(coder.claim<Item>(member, *this)));
    // Depth can only be checked once the whole member tree is built.
    if (nestingDepth() > MaxNesting)
        throw kit::Exception(kit::ArchiverArchiveInconsistencyException,
                             "ItemGroup: groups nested deeper than " + std::to_string(MaxNesting));
    coder.decodeValuesOfObjCTypes("f", &naturalRatio_);
    // A missing, infinite, NaN or zero stored ratio is recomputed from the decoded frame.
    if (!std::isfinite(naturalRatio_) || naturalRatio_ == 0.0f)
        naturalRatio_ = ratioOf(frame_.size);
    hitItem_.reset();
    return this;
}
