// The page view's group and ungroup commands: which items they take, where
// the group stands, the selection, the records they push, and the group's
// geometry undone step by step; then a whole run as a user makes it.

#include "ItemLoopTestSupport.h"

#include "appkit/Menu.h"
#include "core/EventState.h"
#include "document/Guide.h"
#include "document/ItemArrayEdits.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "appkit/FilePanelHandler.h"
#include "core/Alert.h"
#include "foundation/StyleChar.h"
#include "text/TextWord.h"
#include "text/GraphicLink.h"
#include "text/TextParagraph.h"
#include "text/tests/LayoutInvariant.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include "view/PageClipboardCommands.h"
#include "view/PageFeedback.h"
#include "view/PageGestures.h"
#include "view/PageItemCommands.h"

namespace {

class GroupCommandTest : public ItemLoopTest {
protected:
    // Copies the page's items in the page's own order, so a test can compare a whole stacking
    // order with one EXPECT_EQ; page must be a valid index into pages_.
    std::vector<Item*> itemsOf(int page) const
    {
        std::vector<Item*> list;
        for (const auto& item : pages_[std::size_t(page)]->pageItems())
            list.push_back(item.get());
        return list;
    }
    // Dereferences the document's undo info without a check, so every test here relies on the
    // document having one.
    UndoInfo& stack() { return *document_->undoInfo(); }

    // Frames and matrices of items, to compare within 1e-4 pt.
    struct Geometry {
        // The item's frame as its frame() reports it.
        kit::Rect frame;
        // Four matrix entries as getMatrix fills them; expectSame compares them one by one.
        float m[4];
    };
    // Snapshots the items in the order given; expectSame pairs snapshots by position, so two
    // snapshots must list the same items in the same order.
    static std::vector<Geometry> geometry(const std::vector<Item*>& items)
    {
        std::vector<Geometry> all;
        for (Item* item : items) {
            // The matrix starts zeroed and is then overwritten by getMatrix.
            Geometry g{item->frame(), {}};
            item->getMatrix(g.m);
            all.push_back(g);
        }
        return all;
    }
    static void expectSame(const std::vector<Geometry>& a, const std::vector<Geometry>& b)
    {
        // An ASSERT in a void helper returns only from the helper: on a size mismatch the entries
        // are not compared, but the calling test goes on.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_TRUE(near(a[i].frame, b[i].frame, 1e-4f))
                << i << ": " << kit::stringFromRect(a[i].frame) << " and " << kit::stringFromRect(b[i].frame);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(a[i].m[k], b[i].m[k], 1e-4) << i << " " << k;
        }
    }
};

TEST_F(GroupCommandTest, GroupingTakesEachSelectedUnlockedItemOnceInPageOrder)
{
    // Added back to front in this order, the page reads a, x, b, locked; x lies between the two
    // members that get grouped.
    ItemBox* a = addBox(0, kit::makeRect(100, 100, 50, 50));
    ItemBox* x = addBox(0, kit::makeRect(300, 100, 50, 50));
    ItemBox* b = addBox(0, kit::makeRect(200, 150, 50, 50));
    ItemBox* locked = addBox(0, kit::makeRect(400, 400, 50, 50));
    locked->lock();
    // Selected front-most first: the group takes page order all the same.
    document_->selection().setSelection({b, locked, a}, nullptr);
    view_->itemCommands().group(nullptr);
    ASSERT_EQ(itemsOf(0).size(), 3u);
    // Removing a and b from [a, x, b, locked] leaves [x, locked]; the group goes where b, the
    // front-most member, was, just after x, giving index 1.
    auto* group = dynamic_cast<ItemGroup*>(itemsOf(0)[1]);
    ASSERT_NE(group, nullptr);
    // The group stands where its front-most member stood.
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{x, group, locked}));
    ASSERT_EQ(group->items().size(), 2u);
    EXPECT_EQ(group->items()[0].get(), a);
    EXPECT_EQ(group->items()[1].get(), b);
    EXPECT_EQ(group->page(), pages_[0]);
    EXPECT_EQ(a->page(), pages_[0]);
    EXPECT_EQ(document_->selection().selected(), std::vector<Item*>{group});
    // Grouping leaves exactly one record, of type Grouped.
    ASSERT_EQ(stack().count(), 1);
    EXPECT_EQ(stack().currentRecord()->undoType(), Undo::Grouped);

    // Undo puts each member back where it lay, under what it lay under;
    // redo groups again.
    ASSERT_TRUE(stack().undo());
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{a, x, b, locked}));
    // Undo selects the members that were grouped, a and b, and not the locked box that was
    // selected beside them.
    EXPECT_EQ(document_->selection().selected(), (std::vector<Item*>{a, b}));
    ASSERT_TRUE(stack().redo());
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{x, group, locked}));
    EXPECT_EQ(group->items().size(), 2u);
    ASSERT_TRUE(stack().undo());
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{a, x, b, locked}));
    ASSERT_TRUE(stack().redo());

    // One unlocked item is no group.
    document_->selection().setSelection({x, locked}, nullptr);
    view_->itemCommands().group(nullptr);
    EXPECT_EQ(itemsOf(0).size(), 3u);
    EXPECT_EQ(stack().count(), 1);
}

// Arrange > Group and Ungroup as the menu sends them: validated and
// performed through the responder chain from the key window, by the item
// and by Command-Shift-G; each leaves one record, and undo gives the page
// back as it was.
TEST_F(GroupCommandTest, ArrangeGroupAndUngroupReachTheViewThroughTheMenu)
{
    // A menu that exists only for this test; its actions are selector names, found through the
    // responder chain from the key window.
    kit::Menu arrange("Arrange");
    kit::MenuItem* group = arrange.addItemWithTitle("Group", "group:", "G");
    kit::MenuItem* ungroup = arrange.addItemWithTitle("Ungroup", "ungroup:");
    window_->makeKeyAndOrderFront();
    // With the view as first responder, group: and ungroup: reach the view's commands.
    window_->makeFirstResponder(view_);
    const auto placed = [&](const kit::Rect& frame) {
        // Pictures with no defaults, so the first and last items are PlacedItems and x, between
        // them, is a box.
        auto picture = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
        picture->setFrame(frame, false);
        Item* raw = picture.get();
        pages_[0]->addItems(std::move(picture));
        return raw;
    };
    Item* a = placed(kit::makeRect(100, 100, 80, 60));
    ItemBox* x = addBox(0, kit::makeRect(300, 300, 50, 50));
    Item* b = placed(kit::makeRect(200, 150, 80, 60));
    const std::vector<Item*> before{a, x, b};
    const std::vector<Geometry> shape = geometry(before);
    // Builds a fresh Command-Shift-G key down each time it is called, addressed to this window by
    // its number.
    const auto superShiftG = [&] {
        const std::u16string g(1, u'G');
        return kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, kit::CommandKeyMask | kit::ShiftKeyMask,
                                            kit::Clock::now(), window_->windowNumber(), g, g, false);
    };

    // Nothing selected: neither may be chosen.
    document_->selection().setSelection({}, nullptr);
    EXPECT_FALSE(arrange.validateItem(group));
    EXPECT_FALSE(arrange.validateItem(ungroup));

    // Each way of choosing Group runs the same checks; every pass ends with the page undone to
    // before, so the second way starts from the same page as the first.
    struct Way {
        const char* name;
        std::function<bool()> choose;
    };
    const Way ways[] = {{"menu item", [&] { return arrange.performActionForItem(group); }},
                        {"key", [&] { return arrange.performKeyEquivalent(superShiftG()); }}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        document_->selection().setSelection({a, b}, nullptr);
        ASSERT_TRUE(arrange.validateItem(group));
        // Counted afresh each pass, because the first pass leaves its records on the stack.
        const int records = stack().undoCount();
        ASSERT_TRUE(way.choose());
        ASSERT_EQ(stack().undoCount(), records + 1);
        EXPECT_EQ(stack().currentRecord()->undoType(), Undo::Grouped);
        ASSERT_EQ(itemsOf(0).size(), 2u);
        // From [a, x, b], a and b go and the group takes b's place after x: [x, group].
        auto* made = dynamic_cast<ItemGroup*>(itemsOf(0)[1]);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(document_->selection().selected(), std::vector<Item*>{made});

        // Ungroup from the menu: one record more; both undone, the page is
        // as it was, the members selected.
        ASSERT_TRUE(arrange.validateItem(ungroup));
        ASSERT_TRUE(arrange.performActionForItem(ungroup));
        ASSERT_EQ(stack().undoCount(), records + 2);
        EXPECT_EQ(stack().currentRecord()->undoType(), Undo::Ungrouped);
        // The members take the group's place in front of x, not the places they held before
        // grouping; only undoing the Group as well brings back [a, x, b].
        EXPECT_EQ(itemsOf(0), (std::vector<Item*>{x, a, b}));
        ASSERT_TRUE(stack().undo());
        EXPECT_EQ(itemsOf(0), (std::vector<Item*>{x, made}));
        ASSERT_TRUE(stack().undo());
        EXPECT_EQ(itemsOf(0), before);
        // Frames and matrices after grouping, ungrouping and both undos must match the snapshot to
        // 1e-4, so none of these steps may move the items.
        expectSame(geometry(itemsOf(0)), shape);
        EXPECT_EQ(document_->selection().selected(), (std::vector<Item*>{a, b}));
        // Redo groups again, and undo takes it back once more.
        ASSERT_TRUE(stack().redo());
        EXPECT_EQ(itemsOf(0), (std::vector<Item*>{x, made}));
        ASSERT_TRUE(stack().undo());
        EXPECT_EQ(itemsOf(0), before);
    }
}

TEST_F(GroupCommandTest, InTheMasterLayerTheGroupTakesItsFirstMembersPages)
{
    // Items added from here belong to the master layer, as the check on masterItems below shows.
    ASSERT_TRUE(document_->pageList().setEditingLayer(DocumentPages::MasterLayer));
    auto master = [&](int flags, const kit::Rect& frame) {
        auto box = std::make_shared<ItemBox>();
        box->setFrame(frame, false);
        box->setMasterFlags(flags);
        Item* raw = box.get();
        pages_[0]->addItems(std::move(box));
        return raw;
    };
    // Master flags 2 and 3 differ, so the group's flags show which member it took them from.
    Item* odd = master(2, kit::makeRect(100, 100, 50, 50));
    Item* all = master(3, kit::makeRect(200, 100, 50, 50));
    document_->selection().setSelection({odd, all}, nullptr);
    view_->itemCommands().group(nullptr);
    ASSERT_EQ(document_->masters().masterItems().size(), 1u);
    // The group carries 2, the flags of its first member, rather than 3 or some mix of the two.
    EXPECT_EQ(document_->masters().masterItems().front()->masterFlags(), 2);
    // Puts the editing layer back as the test found it.
    document_->pageList().setEditingLayer(DocumentPages::PagesLayer);
}

TEST_F(GroupCommandTest, UngroupingPutsTheMembersInTheGroupsPlaceAndUndoRebuildsIt)
{
    ItemBox* a = addBox(0, kit::makeRect(100, 100, 50, 50));
    ItemBox* b = addBox(0, kit::makeRect(200, 150, 50, 50));
    ItemBox* c = addBox(0, kit::makeRect(300, 150, 50, 50));
    document_->selection().setSelection({a, b}, nullptr);
    view_->itemCommands().group(nullptr);
    Item* group = document_->selection().selected().front();
    // The point (210, 160) lies inside b's frame (200 to 250 across, 150 to 200 up), so the hit
    // test records b as the member last hit.
    ASSERT_TRUE(group->isHitAt({210, 160}, view_));
    ASSERT_EQ(static_cast<ItemGroup*>(group)->hitItem(), b);

    // c is selected beside the group: ungrouping acts on the group and keeps c in the selection.
    document_->selection().setSelection({group, c}, nullptr);
    view_->itemCommands().ungroup(nullptr);
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{a, b, c}));
    EXPECT_EQ(document_->selection().selected(), (std::vector<Item*>{a, b, c}));
    // The members left the group: the member last hit is no more its.
    EXPECT_EQ(static_cast<ItemGroup*>(group)->hitItem(), nullptr);
    // Two records on the stack: the Group made above and this Ungroup.
    ASSERT_EQ(stack().count(), 2);
    EXPECT_EQ(stack().currentRecord()->undoType(), Undo::Ungrouped);

    ASSERT_TRUE(stack().undo());
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{group, c}));
    EXPECT_EQ(document_->selection().selected(), (std::vector<Item*>{group, c}));
    ASSERT_TRUE(stack().redo());
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{a, b, c}));
    // Undone twice: no group at all.
    ASSERT_TRUE(stack().undo());
    ASSERT_TRUE(stack().undo());
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{a, b, c}));
}

TEST_F(GroupCommandTest, ControlDragsTheMemberOfALoneGroupThatTheClickHit)
{
    ItemBox* a = addBox(0, kit::makeRect(100, 100, 50, 50));
    ItemBox* b = addBox(0, kit::makeRect(200, 150, 50, 50));
    ItemBox* c = addBox(0, kit::makeRect(300, 150, 50, 50));
    ItemBox* locked = addBox(0, kit::makeRect(400, 150, 50, 50));
    locked->lock();
    document_->selection().setSelection({a, b}, nullptr);
    view_->itemCommands().group(nullptr);
    auto* group = static_cast<ItemGroup*>(document_->selection().selected().front());
    // This hit test makes b the group's hit member, the member the Control cases below expect to
    // be dragged.
    ASSERT_TRUE(group->isHitAt({210, 160}, view_));

    using Items = std::vector<Item*>;
    struct Case {
        Items selection;
        unsigned flags;
        Items expected;
    } cases[] = {
        {{group}, 0, {group}},
        {{group}, kit::ControlKeyMask, {b}},
        {{group}, kit::ControlKeyMask | kit::ShiftKeyMask, {b}},
        // A locked item is not dragged, and so leaves the group alone.
        {{group, locked}, kit::ControlKeyMask, {b}},
        {{group, c}, kit::ControlKeyMask, {group, c}},
        {{c}, kit::ControlKeyMask, {c}},
        {{}, kit::ControlKeyMask, {}},
    };
    for (const Case& k : cases) {
        document_->selection().setSelection(k.selection, nullptr);
        Items got = view_->feedback().selectionToDrag(k.flags);
        // Sorted on both sides, because only which items are dragged is checked, not their order.
        std::sort(got.begin(), got.end());
        Items expected = k.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << k.selection.size() << " selected, flags " << std::hex << k.flags;
    }

    // A click that hit no member leaves the group itself.
    document_->selection().setSelection({group}, nullptr);
    // A hit test that misses clears the hit member, so Control then drags the group itself.
    ASSERT_FALSE(group->isHitAt({500, 500}, view_));
    EXPECT_EQ(view_->feedback().selectionToDrag(kit::ControlKeyMask), Items{group});
}

TEST_F(GroupCommandTest, RecomputingAGroupsTextLaysItsColumnsOutInTheirFramesThroughNestedGroups)
{
    // The column is wide and tall enough for the ten words; the None marker below confirms that
    // all the text fits.
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 400, 200));
    column->setTextType(1);
    setFont(column->flow());
    std::string words;
    for (int i = 0; i < 10; ++i)
        words += "abcdefghi ";
    type(column->flow(), words);
    column->flow()->recomputeAll();
    ASSERT_EQ(column->continueMarker(), TextItem::ContinueMarker::None);
    const std::string before = text(column->flow());
    ItemBox* box = addBox(0, kit::makeRect(100, 400, 50, 50));
    ItemBox* other = addBox(0, kit::makeRect(300, 400, 50, 50));
    document_->selection().setSelection({column, box}, nullptr);
    // Two nested groups: the column and box form the inner group, and the inner group with another
    // box forms the outer one.
    view_->itemCommands().group(nullptr);
    Item* inner = document_->selection().selected().front();
    document_->selection().setSelection({inner, other}, nullptr);
    view_->itemCommands().group(nullptr);
    auto* outer = dynamic_cast<ItemGroup*>(document_->selection().selected().front());
    ASSERT_NE(outer, nullptr);
    ASSERT_TRUE(outer->containsItem(column));

    // The frame narrowed without laying the text out: the layout is stale.
    column->setFrame(kit::makeRect(72, 72, 60, 20), false);
    ASSERT_EQ(column->continueMarker(), TextItem::ContinueMarker::None);
    // Recomputing the outer group reaches the column through the inner group; for this overflowing
    // column it answers false and sets the Plus marker, while the words themselves are kept.
    EXPECT_FALSE(outer->recomputeTextItems());
    EXPECT_EQ(column->continueMarker(), TextItem::ContinueMarker::Plus);
    EXPECT_EQ(text(column->flow()), before);
}

// Text laid out around pictures that push it aside, through grouping, a cut
// of a group and their undo and redo: after every step the text stands where
// a layout from scratch puts it.
TEST_F(GroupCommandTest, TheTextLaysOutAgainAroundGroupsThatAreMadeCutAndUndone)
{
    // A text column with forty words, enough to run past the pictures laid over it.
    const auto textColumn = [&](const kit::Rect& frame) {
        TextItem* column = addColumn(0, frame);
        column->setTextType(1);
        setFont(column->flow());
        std::string words;
        for (int i = 0; i < 40; ++i)
            words += "abcdefghi ";
        type(column->flow(), words);
        return column;
    };
    // A box with runaround turned on, so the text in the column flows around it.
    const auto picture = [&](const kit::Rect& frame) {
        ItemBox* box = addBox(0, frame);
        box->setRunaround(true, 6, 6, 6, 6, 0);
        return box;
    };
    // An empty difference means the incremental layout equals a layout of the flow from scratch.
    const auto laidOutAsFromScratch = [&](TextItem* column, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*column->flow()), "");
    };

    {
        SCOPED_TRACE("a column grouped with a picture over it");
        TextItem* column = textColumn(kit::makeRect(72, 72, 300, 300));
        ItemBox* box = picture(kit::makeRect(100, 100, 80, 80));
        ASSERT_EQ(layoutcheck::differenceFromFullLayout(*column->flow()), "");
        // The first paragraph's last line position while the loose box pushes the text aside.
        const float pushed = column->flow()->firstParagraph()->lastY();
        document_->selection().setSelection({column, box}, nullptr);
        view_->itemCommands().group(nullptr);
        laidOutAsFromScratch(column, "grouped");
        // As a group member the box no longer pushes the text, so the paragraph ends at a
        // different height.
        EXPECT_NE(column->flow()->firstParagraph()->lastY(), pushed) << "the member no longer pushes it";
        ASSERT_TRUE(stack().undo());
        laidOutAsFromScratch(column, "undone");
        EXPECT_EQ(column->flow()->firstParagraph()->lastY(), pushed);
        ASSERT_TRUE(stack().redo());
        laidOutAsFromScratch(column, "redone");
        stack().empty();
        // The selection is emptied and the page's items removed so the next block starts on a bare
        // page.
        document_->selection().setSelection({}, nullptr);
        pages_[0]->removeItems(itemsOf(0));
    }
    {
        SCOPED_TRACE("a group of two pictures over a column, cut");
        TextItem* column = textColumn(kit::makeRect(72, 72, 300, 300));
        ItemBox* a = picture(kit::makeRect(100, 100, 60, 60));
        ItemBox* b = picture(kit::makeRect(200, 200, 60, 60));
        document_->selection().setSelection({a, b}, nullptr);
        view_->itemCommands().group(nullptr);
        laidOutAsFromScratch(column, "grouped");
        // Here the group, not its members, pushes the text; cutting it should free the text.
        const float pushed = column->flow()->firstParagraph()->lastY();
        view_->clipboardCommands().cut(nullptr);
        laidOutAsFromScratch(column, "cut");
        const float free = column->flow()->firstParagraph()->lastY();
        EXPECT_NE(free, pushed);
        ASSERT_TRUE(stack().undo());
        laidOutAsFromScratch(column, "cut undone");
        EXPECT_EQ(column->flow()->firstParagraph()->lastY(), pushed);
        ASSERT_TRUE(stack().redo());
        laidOutAsFromScratch(column, "cut redone");
        EXPECT_EQ(column->flow()->firstParagraph()->lastY(), free);
        // Two undos: the first undoes the cut, the second undoes the grouping.
        ASSERT_TRUE(stack().undo());
        ASSERT_TRUE(stack().undo());
        laidOutAsFromScratch(column, "group undone");
        ASSERT_TRUE(stack().redo());
        laidOutAsFromScratch(column, "group redone");
    }
}

TEST_F(GroupCommandTest, AGroupMovedScaledAndTurnedComesBackStepByStep)
{
    ItemBox* a = addBox(0, kit::makeRect(100, 100, 60, 40));
    ItemBox* b = addBox(0, kit::makeRect(180, 130, 30, 70));
    // The 15 degree turn gives b a matrix that is not the identity, so the snapshots also check
    // the rotation of the members.
    b->rotateByAngle(15);
    const std::vector<Geometry> original = geometry({a, b});
    document_->selection().setSelection({a, b}, nullptr);
    view_->itemCommands().group(nullptr);
    Item* group = document_->selection().selected().front();
    const std::vector<Geometry> grouped = geometry({group, a, b});

    // Each edit is pushed as its own record, so each undo below takes away only one step.
    stack().push(moveBy({group}, 25, -10, true));
    const std::vector<Geometry> moved = geometry({group, a, b});
    stack().push(scaleBy({group}, 2, 2, true));
    const std::vector<Geometry> scaled = geometry({group, a, b});
    // Scaling by 2 doubles the group's width: a 100 wide group becomes 200 wide.
    EXPECT_NEAR(group->frame().size.width, grouped[0].frame.size.width * 2, 1e-3);
    stack().push(rotateBy({group}, 30, true));
    float m[4];
    group->getMatrix(m);
    // After a 30 degree turn the matrix's second entry is sin 30° = 0.5.
    EXPECT_NEAR(m[1], std::sin(30 * M_PI / 180), 1e-5);

    ASSERT_TRUE(stack().undo());
    // Each undo must bring back the group and both members exactly as the snapshot taken before
    // that step.
    expectSame(geometry({group, a, b}), scaled);
    ASSERT_TRUE(stack().undo());
    expectSame(geometry({group, a, b}), moved);
    ASSERT_TRUE(stack().undo());
    expectSame(geometry({group, a, b}), grouped);
    ASSERT_TRUE(stack().undo());
    // The fourth undo removes the group; a and b return to their first frames and matrices, b's
    // turn included.
    expectSame(geometry({a, b}), original);
    EXPECT_EQ(itemsOf(0), (std::vector<Item*>{a, b}));
}

TEST_F(GroupCommandTest, TheSelectionsAttributesAcrossAGroupAndUndo)
{
    ItemBox* a = addBox(0, kit::makeRect(100, 100, 60, 40));
    ItemBox* b = addBox(0, kit::makeRect(180, 130, 30, 70));
    ItemBox* c = addBox(0, kit::makeRect(300, 300, 30, 30));
    document_->selection().setSelection({a, b}, nullptr);
    view_->itemCommands().group(nullptr);
    Item* group = document_->selection().selected().front();
    // The line width is set on the group and the loose box c at once; the group passes it on to
    // each member.
    stack().push(modifyLineWidth({group, c}, 4.0f, true));
    EXPECT_FLOAT_EQ(a->lineWidth(), 4.0f);
    EXPECT_FLOAT_EQ(b->lineWidth(), 4.0f);
    EXPECT_FLOAT_EQ(c->lineWidth(), 4.0f);
    ASSERT_TRUE(stack().undo());
    // Undo puts back the width of 1 that the new boxes had.
    EXPECT_FLOAT_EQ(a->lineWidth(), 1.0f);
    EXPECT_FLOAT_EQ(c->lineWidth(), 1.0f);
}

TEST_F(GroupCommandTest, APictureStaysInTheDocumentsLinksListOnceThroughGroupingAndUndo)
{
    auto placed = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
    placed->setFrame(kit::makeRect(100, 100, 50, 50), false);
    Item* picture = placed.get();
    pages_[0]->addItems(std::move(placed));
    ItemBox* box = addBox(0, kit::makeRect(200, 100, 50, 50));
    // Counts how many times the picture appears in the links list; adding twice or dropping it
    // both fail the checks.
    const auto listed = [&] {
        const std::vector<GraphicLink*> links = document_->links().linksInfo().links();
        return std::count(links.begin(), links.end(), dynamic_cast<GraphicLink*>(picture));
    };
    ASSERT_EQ(listed(), 1);
    document_->selection().setSelection({picture, box}, nullptr);
    view_->itemCommands().group(nullptr);
    EXPECT_EQ(listed(), 1);
    view_->itemCommands().ungroup(nullptr);
    EXPECT_EQ(listed(), 1);
    // Two undos: the Ungroup, then the Group; the picture must stay listed once after each.
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(stack().undo());
        EXPECT_EQ(listed(), 1) << step;
    }
    ASSERT_TRUE(stack().redo());
    EXPECT_EQ(listed(), 1);
}

// A column and a picture inside a group are the document's as much as
// loose ones: the resource report lists them and markup is processed in
// the column.
TEST_F(GroupCommandTest, TheResourceReportAndMarkupReachIntoGroups)
{
    TextItem* column = addColumn(0, kit::makeRect(72, 72, 400, 200));
    column->setTextType(1);
    setFont(column->flow());
    type(column->flow(), "keep gone kept");
    TextParagraph* paragraph = column->flow()->firstParagraph();
    for (int w = 0; w < paragraph->wordCount(); ++w) {
        TextWord* word = paragraph->wordAtIndex(w);
        const std::string letters(word->text(), std::size_t(std::max(word->length(), 0)));
        // A style runs on until the next one: "kept" is set back to plain.
        if (letters == "gone" || letters == "kept") {
            auto style = std::make_unique<StyleChar>();
            style->setFont(paragraph->paragraphStyle()->font());
            // "gone" is struck out; "kept" gets a plain style so that the strikeout does not run
            // on into it.
            style->setStrikeout(letters == "gone");
            word->addCharStyle(std::move(style), 0);
        }
    }
    column->flow()->recomputeAll();
    auto placed = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
    placed->setFrame(kit::makeRect(100, 400, 50, 50), false);
    Item* picture = placed.get();
    pages_[0]->addItems(std::move(placed));
    document_->selection().setSelection({column, picture}, nullptr);
    view_->itemCommands().group(nullptr);
    ASSERT_NE(dynamic_cast<ItemGroup*>(document_->selection().selected().front()), nullptr);

    const std::string folder = kit::FileManager::uniqueTemporaryPath("report");
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder));
    const std::string path = folder + "/grouped.list";
    auto files = std::make_shared<kit::ScriptedFilePanelHandler>();
    // The scripted file panel answers with the report path, so no panel is shown.
    files->pushAnswer({1, {path}, {}});
    auto previousFiles = kit::setFilePanelHandler(files);
    auto savedOpener = DocumentCommands::fileOpener();
    // The opener is replaced while the report is made and put back at once, so the test opens no
    // file.
    DocumentCommands::fileOpener() = [](const std::string&) { return true; };
    document_->commands().generateResourceList(nullptr);
    DocumentCommands::fileOpener() = savedOpener;
    kit::setFilePanelHandler(previousFiles);
    std::ifstream in(path);
    std::stringstream report;
    report << in.rdbuf();
    // One placed graphic and one font are counted, so the report found the picture and the column
    // inside the group.
    EXPECT_NE(report.str().find("Placed Graphics in this Document: (1 total)"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("Fonts used in this document: (1 total)"), std::string::npos) << report.str();
    kit::FileManager::removeFileAtPath(folder);

    auto alerts = std::make_shared<kit::ScriptedAlertHandler>();
    auto previousAlerts = kit::setAlertHandler(alerts);
    // The alert gets its default answer; after markup is processed, the struck-out word is gone:
    // "keep kept".
    alerts->pushAnswer(kit::AlertDefaultReturn);
    document_->commands().processTextMarkup(nullptr);
    kit::setAlertHandler(previousAlerts);
    EXPECT_EQ(text(column->flow()), "keep kept");
}

// A run as a user makes it: two boxes and a column drawn by dragging, the
// boxes grouped, the new column linked to one that holds text, a guide
// pulled out; then everything but the link (which records none) undone.
TEST_F(GroupCommandTest, ARunOfDrawingGroupingLinkingAndAGuideUndoneStepByStep)
{
    // The column the new one is linked to, with text of its own.
    TextItem* other = addColumn(1, kit::makeRect(72, 72, 200, 200));
    other->setTextType(1);
    setFont(other->flow());
    type(other->flow(), "text that was there before");
    const std::string otherText = text(other->flow());
    // Every item's frame on every page, joined, taken before the run; the page must match it after
    // everything is undone.
    const std::string before = [&] {
        std::string all;
        for (Page* page : pages_)
            for (const auto& item : page->pageItems())
                all += kit::stringFromRect(item->frame()) + ";";
        return all;
    }();

    // The tool's part: each new item dragged out, put on the page, recorded.
    auto draw = [&](std::shared_ptr<Item> item, kit::Point from, kit::Point to) {
        queueDrag(pages_[0], {to});
        item->initWithMouseDown(mouseAt(kit::EventType::LeftMouseDown, pages_[0], from), view_);
        Item* raw = item.get();
        pages_[0]->addItems(std::move(item));
        // The record is pushed by hand, so each drawn item adds one undo step.
        stack().push(std::make_unique<Undo>(std::vector<Item*>{raw}, pages_[0], Undo::ItemsAdded));
        return raw;
    };
    Item* first = draw(std::make_shared<ItemBox>(), {100, 100}, {200, 160});
    Item* second = draw(std::make_shared<ItemBox>(), {250, 100}, {300, 220});
    auto newColumn = std::make_shared<TextItem>();
    newColumn->setTextType(1);
    setFont(newColumn->flow());
    auto* column = static_cast<TextItem*>(draw(newColumn, {100, 300}, {280, 420}));
    EXPECT_TRUE(near(first->frame(), kit::makeRect(100, 100, 100, 60)));
    EXPECT_TRUE(near(second->frame(), kit::makeRect(250, 100, 50, 120)));
    EXPECT_TRUE(near(column->frame(), kit::makeRect(100, 300, 180, 120)));

    document_->selection().setSelection({first, second}, nullptr);
    view_->itemCommands().group(nullptr);
    ASSERT_EQ(pages_[0]->pageItems().size(), 2u);

    // The new column's marker dragged onto the other column.
    kit::Rect marker{};
    getTContinueRect(column, 1.0f, &marker, false);
    const kit::Point start{kit::midX(marker), kit::midY(marker)};
    // The middle of the column's continue marker hits knob 8, which performResize then drags.
    int knob = column->isHitAtKnob(start, view_);
    ASSERT_EQ(knob, 8);
    // The target is given in page 1 coordinates and turned into page 0 coordinates, because the
    // drag is queued against page 0, where the new column lies.
    kit::Point target{150, 150};
    pages_[1]->convertToView(&target);
    pages_[0]->convertToPage(&target);
    queueDrag(pages_[0], {target});
    column->performResize(&knob, view_, mouseAt(kit::EventType::LeftMouseDown, pages_[0], start));
    ASSERT_EQ(column->nextColumn(), other);
    // The empty new column joins the other column's chain, and its flow now shows the other
    // column's text.
    EXPECT_EQ(text(column->flow()), otherText);

    // A vertical guide pulled out of the ruler onto the first page.
    kit::Point guideAt{400, 300};
    pages_[0]->convertToView(&guideAt);
    queueCanvasDrag({guideAt});
    // The mouse goes down at the canvas's top edge above the guide's position and is dragged to
    // the point on the first page.
    view_->gestures().addGuide(mouseAt(kit::EventType::LeftMouseDown, canvasInWindow({guideAt.x, 0})), Guide::Vertical);
    ASSERT_EQ(pages_[0]->guides().size(), 1u);
    // Five records: two boxes, the column, the group and the guide; the link adds none.
    ASSERT_EQ(stack().count(), 5);

    // Guide, group, column, second box, first box.
    ASSERT_TRUE(stack().undo());
    EXPECT_TRUE(pages_[0]->guides().empty());
    ASSERT_TRUE(stack().undo());
    EXPECT_EQ(pages_[0]->pageItems().size(), 3u);
    ASSERT_TRUE(stack().undo());
    ASSERT_TRUE(stack().undo());
    ASSERT_TRUE(stack().undo());
    // A sixth undo fails: the stack holds no more records.
    EXPECT_FALSE(stack().undo());
    EXPECT_TRUE(pages_[0]->pageItems().empty());
    const std::string after = [&] {
        std::string all;
        for (Page* page : pages_)
            for (const auto& item : page->pageItems())
                all += kit::stringFromRect(item->frame()) + ";";
        return all;
    }();
    // Every frame on every page is as before the run, so the linked column's frame is unchanged
    // too.
    EXPECT_EQ(after, before);
    // The other column keeps its text.
    EXPECT_EQ(text(other->flow()), otherText);
    document_->display().notifyUpdate(nullptr, nullptr);
    // After a full update notice, the screen must match a fresh repaint everywhere.
    const repaint::Mismatch m = screenAgainstRepaint();
    EXPECT_FALSE(m.any()) << m.describe();
}

} // namespace
