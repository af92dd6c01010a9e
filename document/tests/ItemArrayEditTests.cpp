// The edits of a selection: which items take them, what they record, and
// what undo and redo of their records give back.

#include "document/tests/UndoTestSupport.h"

#include "document/ItemArrayEdits.h"
#include "document/UndoStyleGraphic.h"
#include "document/UndoTrans.h"
#include "foundation/GxRecords.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"

#include <cmath>
#include <functional>

namespace {

// An item that takes no graphic style, so no colour, fill, line or flag.
class StylelessItem : public Item {
public:
    // Refusing every style name keeps this item out of each colour, fill, line and flag edit.
    // Tests use it to check what an edit records when some or all items decline it.
    bool canAcceptStyle(std::string_view) const override { return false; }
};

// Each test pushes an edit's returned record onto the fixture's undo list, so undo and redo run
// exactly what the edit recorded.
class ItemArrayEditTest : public UndoTest {
protected:
    Item* addStyleless(int pageIndex)
    {
        auto item = std::make_shared<StylelessItem>();
        item->setFrame(kit::makeRect(5, 5, 5, 5), false);
        Item* raw = item.get();
        page(pageIndex)->addItems(std::move(item));
        return raw;
    }
    // Rotations, scales and width steps are compared within 0.001 rather than exactly.
    static bool near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
};

TEST_F(ItemArrayEditTest, AnEmptySelectionAnswersNoRecord)
{
    // Every edit, given an empty selection with undo asked for, must answer null rather than an
    // empty record.
    const std::vector<Item*> none;
    GxFill fill;
    GxInitFill(&fill);
    GxLine line;
    GxInitLine(&line);
    StyleGraphic style;
    const std::function<std::unique_ptr<Undo>()> edits[] = {
        [&] { return moveBy(none, 1, 1, true); },
        [&] { return rotateBy(none, 10, true); },
        [&] { return sizeBy(none, 1, 1, true); },
        [&] { return scaleBy(none, 2, 2, true); },
        [&] { return setFrame(none, kit::makeRect(0, 0, 1, 1), Undo::FrameSet, true); },
        [&] { return rotateTo(none, 10, true); },
        [&] { return scaleTo(none, 2, 2, true); },
        [&] { return modifyStyle(none, &style, true, false); },
        [&] { return modifyFill(none, &fill, true); },
        [&] { return modifyLine(none, &line, true); },
        [&] { return modifyColor(none, kit::Color::blackColor(), 61, true); },
        [&] { return modifyPattern(none, nullptr, true); },
        [&] { return modifyLineWidth(none, 2, true); },
        [&] { return modifyFlag(none, true, 63, true); },
        [&] { return modifyDash(none, nullptr, true); },
        [&] { return modifyArrow(none, nullptr, 68, true); },
    };
    // The index in the failure message names which entry of the array returned a record.
    for (std::size_t i = 0; i < std::size(edits); ++i)
        EXPECT_EQ(edits[i](), nullptr) << i;
    // Undo not asked for: the edit is made, nothing is recorded.
    Item* box = addBox(0, kit::makeRect(0, 0, 10, 10));
    // With undo off the move is still made: the box at (0,0) moved by (3,4) lands at (3,4) at the
    // same size, and no record comes back.
    EXPECT_EQ(moveBy({box}, 3, 4, false), nullptr);
    EXPECT_TRUE(kit::equalRects(box->frame(), kit::makeRect(3, 4, 10, 10)));
}

TEST_F(ItemArrayEditTest, AColourOrFlagChangeThatNoItemTookRecordsNothing)
{
    // Neither item takes a style, so the fill and line colours and the crop, fill and line flags
    // find no taker and each answers null.
    const std::vector<Item*> styleless{addStyleless(0), addStyleless(0)};
    EXPECT_EQ(modifyColor(styleless, kit::Color::blackColor(), Undo::FillColorSet, true), nullptr);
    EXPECT_EQ(modifyColor(styleless, kit::Color::blackColor(), Undo::LineColorSet, true), nullptr);
    for (int type : {Undo::CropSet, Undo::HasFillSet, Undo::HasLineSet})
        EXPECT_EQ(modifyFlag(styleless, true, type, true), nullptr) << type;
    // Overprint is every item's.
    EXPECT_NE(modifyFlag(styleless, true, Undo::FillOverprintSet, true), nullptr);
    // One item that takes it is enough.
    const std::vector<Item*> mixed{styleless[0], addBox(0, kit::makeRect(0, 0, 9, 9))};
    // The box takes the fill colour, so a record comes back even though the first item in the list
    // refused it.
    EXPECT_NE(modifyColor(mixed, kit::Color::blackColor(), Undo::FillColorSet, true), nullptr);
}

TEST_F(ItemArrayEditTest, FillingARedAndABlueBoxGreenAndUndoingGivesEachItsOwnColour)
{
    const kit::ColorRef red = kit::Color::colorWithDeviceRed(1, 0, 0);
    const kit::ColorRef blue = kit::Color::colorWithDeviceRed(0, 0, 1);
    const kit::ColorRef green = kit::Color::colorWithDeviceRed(0, 1, 0);
    Item* styleless = addStyleless(0);
    Item* a = addBox(0, kit::makeRect(0, 0, 10, 10), red);
    Item* b = addBox(0, kit::makeRect(20, 0, 10, 10), blue);
    // The item that takes no fill sits first, so that the items that took
    // the change are not the first ones.
    undo_->push(modifyColor({styleless, a, b}, green, Undo::FillColorSet, true));
    ASSERT_TRUE(a->graphicStyle()->fillColor()->isEqual(*green));
    // Undo must give a back red and b back blue. One old colour kept for all would fail one of the
    // two checks.
    ASSERT_TRUE(undo_->undo());
    EXPECT_TRUE(a->graphicStyle()->fillColor()->isEqual(*red));
    EXPECT_TRUE(b->graphicStyle()->fillColor()->isEqual(*blue));
    ASSERT_TRUE(undo_->redo());
    EXPECT_TRUE(a->graphicStyle()->fillColor()->isEqual(*green));
    EXPECT_TRUE(b->graphicStyle()->fillColor()->isEqual(*green));
}

TEST_F(ItemArrayEditTest, ALineWidthStepNeverGoesBelowZeroAndRedoStepsAgain)
{
    // The 0.25 increment fixes each step. From 1.0 the thicker step gives 1.0 + 0.25 = 1.25. From
    // 0.1 the thinner step would give -0.15, but it is held at 0. A positive argument is a width,
    // set as given.
    delegate_->preferences()->setIncrement(0.25f, IncrementLineWidth);
    struct Case {
        float width;
        float argument;
        float after;
    };
    const Case cases[] = {
        {0.1f, -1.0f, 0.0f},   // thinner
        {1.0f, -2.0f, 1.25f},  // thicker
        {1.0f, 3.0f, 3.0f},    // a width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Emptying the list per case means each undo and redo reaches only this case's record.
        undo_->empty();
        Item* box = addBox(0, kit::makeRect(0, 0, 10, 10), nullptr, c.width);
        // This box is outside the selection; its width of 2 checked at the end shows the edit
        // touched only the items it was given.
        Item* other = addBox(0, kit::makeRect(0, 0, 10, 10), nullptr, 2.0f);
        undo_->push(modifyLineWidth({box}, c.argument, true));
        EXPECT_TRUE(near(box->lineWidth(), c.after)) << box->lineWidth();
        ASSERT_TRUE(undo_->undo());
        EXPECT_TRUE(near(box->lineWidth(), c.width)) << box->lineWidth();
        // After undo the width is back at its start, so redo must land on the same value the edit
        // gave.
        ASSERT_TRUE(undo_->redo());
        EXPECT_TRUE(near(box->lineWidth(), c.after)) << box->lineWidth();
        EXPECT_EQ(other->lineWidth(), 2.0f);
    }
}

// Setting a colour, pattern, width, dash or arrow switches the fill or line
// on: undo switches it off again, or takes it away when the item had none.
TEST_F(ItemArrayEditTest, UndoOfAValueSwitchesTheFillOrLineItTurnedOnOffAgain)
{
    GxDash dash;
    dash.count = 2;
    dash.values[0] = 2;
    dash.values[1] = 1;
    GxArrow arrow;
    arrow.kind = 2;
    arrow.count = 2;
    arrow.points[1] = {3, 3};
    const kit::ColorRef green = kit::Color::colorWithDeviceRed(0, 1, 0);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Undo>(const std::vector<Item*>&)> edit;
    };
    // Each case sets one value on both boxes, one with fill and line switched off and one with
    // none at all.
    const Case cases[] = {
        {"fill colour", [&](const auto& items) { return modifyColor(items, green, Undo::FillColorSet, true); }},
        {"pattern", [&](const auto& items) { return modifyPattern(items, std::make_shared<kit::String>("dots"), true); }},
        {"line colour", [&](const auto& items) { return modifyColor(items, green, Undo::LineColorSet, true); }},
        {"line width", [&](const auto& items) { return modifyLineWidth(items, 3.0f, true); }},
        {"dash", [&](const auto& items) { return modifyDash(items, &dash, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        undo_->empty();
        // One with its fill and line switched off, one that never had them.
        Item* off = addBox(0, kit::makeRect(0, 0, 10, 10), kit::Color::colorWithDeviceRed(1, 0, 0), 2.0f);
        // The red fill and width 2 stay stored while switched off. The edit turns them on, and
        // undo must turn them off without losing those values.
        off->setHasFill(false);
        off->setHasLine(false);
        auto none = std::make_shared<ItemBox>();
        none->setFrame(kit::makeRect(20, 0, 10, 10), false);
        // This box has no fill or line object. Undo must take away the ones the edit made, not
        // just switch them off.
        none->setFill(nullptr);
        none->setLine(nullptr);
        Item* bare = none.get();
        page(0)->addItems(std::move(none));
        // The whole document's stored form before the edit, which undo must give back exactly.
        const std::string before = storedForm();
        undo_->push(c.edit({off, bare}));
        // Requiring a difference first keeps an edit that did nothing from passing the undo check.
        ASSERT_NE(storedForm(), before);
        ASSERT_TRUE(undo_->undo());
        EXPECT_EQ(storedForm(), before);
        EXPECT_EQ(bare->graphicStyle()->fill(), nullptr);
        EXPECT_EQ(bare->graphicStyle()->line(), nullptr);
        // The values the switched-off fill and line kept are there again.
        off->setHasFill(true);
        off->setHasLine(true);
        EXPECT_TRUE(off->graphicStyle()->fillColor()->isEqual(*kit::Color::colorWithDeviceRed(1, 0, 0)));
        EXPECT_EQ(off->lineWidth(), 2.0f);
    }
}

TEST_F(ItemArrayEditTest, UndoOfAStyleChangeKeepsTheValuesOfASwitchedOffLine)
{
    StyleInfo* sheet = document_->styleInfo();
    auto* named = dynamic_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_NE(named, nullptr);
    StyleGraphic plain;
    // A named style, and an unnamed one that the box's own style takes the
    // values of.
    for (StyleGraphic* style : {static_cast<StyleGraphic*>(named), &plain}) {
        // The line is off at width 3. After the style change is undone, the line must still be off
        // and, once switched on, still 3 wide.
        Item* box = addBox(0, kit::makeRect(0, 0, 10, 10), nullptr, 3.0f);
        box->setHasLine(false);
        undo_->push(modifyStyle({box}, style, true, false));
        ASSERT_TRUE(undo_->undo());
        EXPECT_FALSE(box->hasLine());
        box->setHasLine(true);
        EXPECT_EQ(box->lineWidth(), 3.0f);
    }
}

TEST_F(ItemArrayEditTest, ALineWidthOfAnItemThatTakesNoLineStaysAsItWas)
{
    Item* styleless = addStyleless(0);
    Item* box = addBox(0, kit::makeRect(0, 0, 10, 10), nullptr, 1.0f);
    undo_->push(modifyLineWidth({styleless, box}, 4.0f, true));
    // The styleless item takes no width and reads 0 before and after undo, while the box goes to 4
    // and back to 1.
    EXPECT_EQ(styleless->lineWidth(), 0.0f);
    ASSERT_TRUE(undo_->undo());
    EXPECT_EQ(styleless->lineWidth(), 0.0f);
    EXPECT_EQ(box->lineWidth(), 1.0f);
}

TEST_F(ItemArrayEditTest, RotatingToZeroTurnsARotatedItemBackInPlace)
{
    Item* box = addBox(0, kit::makeRect(100, 100, 40, 20));
    kit::Point centre{};
    // Rotating with undo off returns no record but keeps the rotation. The centre read next is the
    // point the later checks hold fixed.
    ASSERT_EQ(rotateBy({box}, 30, false), nullptr);
    box->calcMidpoints(&centre, false);
    float angle = 0.0f;
    ASSERT_TRUE(box->getRotation(&angle));
    ASSERT_FALSE(near(angle, 0.0f));
    // Rotating to 0 must turn about that same centre, so the midpoint matches before and after,
    // and again after undo restores the angle.
    undo_->push(rotateTo({box}, 0, true));
    ASSERT_TRUE(box->getRotation(&angle));
    EXPECT_TRUE(near(angle, 0.0f)) << angle;
    kit::Point now{};
    box->calcMidpoints(&now, false);
    EXPECT_TRUE(near(now.x, centre.x) && near(now.y, centre.y)) << now.x << "," << now.y;
    ASSERT_TRUE(undo_->undo());
    box->calcMidpoints(&now, false);
    EXPECT_TRUE(near(now.x, centre.x) && near(now.y, centre.y));
    ASSERT_TRUE(box->getRotation(&angle));
    EXPECT_FALSE(near(angle, 0.0f));
}

TEST_F(ItemArrayEditTest, RotatingSeveralItemsAndUndoingGivesEachItsOwnPlace)
{
    const std::vector<Item*> items{addBox(0, kit::makeRect(100, 100, 40, 20)),
                                   addBox(0, kit::makeRect(200, 120, 10, 60)),
                                   addBox(0, kit::makeRect(150, 300, 30, 30))};
    std::vector<kit::Rect> frames;
    for (Item* item : items)
        frames.push_back(item->frame());
    // After undo, each item's own origin is compared with its saved frame, and no item may stay
    // transformed.
    undo_->push(rotateBy(items, 25, true));
    ASSERT_TRUE(undo_->undo());
    for (std::size_t k = 0; k < items.size(); ++k) {
        EXPECT_TRUE(near(items[k]->frame().origin.x, frames[k].origin.x)) << k;
        EXPECT_TRUE(near(items[k]->frame().origin.y, frames[k].origin.y)) << k;
        EXPECT_FALSE(items[k]->isTransformed()) << k;
    }
}

TEST_F(ItemArrayEditTest, SettingOneFrameFieldChangesOnlyThatField)
{
    struct Case {
        int type;
        kit::Rect a, b;
    };
    // r supplies the new values, and each type copies only its own fields into both frames.
    // FrameXSet turns a (10,20,30,40) into (1,20,30,40). FrameOriginSet gives (1,2,30,40).
    // FrameSet gives r itself.
    const kit::Rect r = kit::makeRect(1, 2, 3, 4);
    const Case cases[] = {
        {Undo::FrameXSet, kit::makeRect(1, 20, 30, 40), kit::makeRect(1, 60, 70, 80)},
        {Undo::FrameYSet, kit::makeRect(10, 2, 30, 40), kit::makeRect(50, 2, 70, 80)},
        {Undo::FrameWidthSet, kit::makeRect(10, 20, 3, 40), kit::makeRect(50, 60, 3, 80)},
        {Undo::FrameHeightSet, kit::makeRect(10, 20, 30, 4), kit::makeRect(50, 60, 70, 4)},
        {Undo::FrameOriginSet, kit::makeRect(1, 2, 30, 40), kit::makeRect(1, 2, 70, 80)},
        {Undo::FrameSizeSet, kit::makeRect(10, 20, 3, 4), kit::makeRect(50, 60, 3, 4)},
        {Undo::FrameSet, r, r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        undo_->empty();
        Item* a = addBox(0, kit::makeRect(10, 20, 30, 40));
        Item* b = addBox(0, kit::makeRect(50, 60, 70, 80));
        undo_->push(setFrame({a, b}, r, c.type, true));
        EXPECT_TRUE(kit::equalRects(a->frame(), c.a));
        EXPECT_TRUE(kit::equalRects(b->frame(), c.b));
        ASSERT_TRUE(undo_->undo());
        EXPECT_TRUE(kit::equalRects(a->frame(), kit::makeRect(10, 20, 30, 40)));
        EXPECT_TRUE(kit::equalRects(b->frame(), kit::makeRect(50, 60, 70, 80)));
    }
    Item* box = addBox(0, kit::makeRect(10, 20, 30, 40));
    // RotatedTo is no frame type: setFrame answers null and leaves the frame as it was.
    EXPECT_EQ(setFrame({box}, r, Undo::RotatedTo, true), nullptr);
    EXPECT_TRUE(kit::equalRects(box->frame(), kit::makeRect(10, 20, 30, 40)));
}

TEST_F(ItemArrayEditTest, UndoingAScaleToGivesBackTheLineWidthAsWellAsTheFrame)
{
    Item* box = addBox(0, kit::makeRect(10, 20, 30, 40), nullptr, 1.5f);
    undo_->push(scaleTo({box}, 2, 2, true));
    // Scaling by 2 keeps the centre. For (10,20,30,40) the centre is (25,40), so the 60 by 80
    // frame starts at 25−30 = −5 and 40−40 = 0. The line width 1.5 doubles to 3, and undo must
    // restore both.
    ASSERT_TRUE(kit::equalRects(box->frame(), kit::makeRect(-5, 0, 60, 80)));
    ASSERT_EQ(box->lineWidth(), 3.0f);
    ASSERT_TRUE(undo_->undo());
    EXPECT_TRUE(kit::equalRects(box->frame(), kit::makeRect(10, 20, 30, 40)));
    EXPECT_EQ(box->lineWidth(), 1.5f);
}

TEST_F(ItemArrayEditTest, ApplyingAStyleLeavesAloneAndRecordsNothingForItemsThatUseItAlready)
{
    StyleInfo* sheet = document_->styleInfo();
    auto* named = dynamic_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_NE(named, nullptr);
    Item* using_ = addBox(0, kit::makeRect(0, 0, 10, 10));
    using_->setGraphicStyle(named);
    Item* other = addBox(0, kit::makeRect(0, 0, 10, 10));
    // Of the record's three entries, index 1 holds nothing and index 2 holds a value. The box
    // already on the style is changed by nothing.
    std::unique_ptr<Undo> record = modifyStyle({using_, other}, named, true, false);
    ASSERT_NE(record, nullptr);
    const auto* entries = static_cast<UndoStyleGraphic&>(*record).listData();
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_FALSE((*entries)[1].has_value());
    ASSERT_TRUE((*entries)[2].has_value());
    EXPECT_EQ(using_->graphicStyle(), named);
    EXPECT_EQ(other->graphicStyle(), named);
    // Nothing is recorded for an item that stays as it was: undo gives the
    // other one its own style back.
    undo_->push(std::move(record));
    ASSERT_TRUE(undo_->undo());
    EXPECT_EQ(using_->graphicStyle(), named);
    // Undo gives the other box back its own unnamed style, while the first keeps the named one.
    EXPECT_FALSE(other->graphicStyle()->isNamedStyle());
}

TEST_F(ItemArrayEditTest, ParagraphSettingsGoToTextColumnsOnlyAndRecordNothing)
{
    auto column = std::make_shared<TextItem>();
    column->setFrame(kit::makeRect(72, 72, 200, 100), false);
    TextItem* raw = column.get();
    page(0)->addItems(std::move(column));
    Item* box = addBox(0, kit::makeRect(0, 0, 10, 10));
    StyleParagraph centred;
    centred.setAlignment(2);
    // No record even with undo asked for, yet the column takes alignment 2; the box, being no text
    // column, is passed over.
    EXPECT_EQ(modifyTextStyle({box, raw}, &centred, true, false), nullptr);
    ASSERT_NE(raw->paragraphStyle(), nullptr);
    EXPECT_EQ(raw->paragraphStyle()->alignment(), 2);
    // The ruler edit likewise answers no record for the same selection.
    EXPECT_EQ(modifyRuler({box, raw}, &centred, true), nullptr);
}

} // namespace
