// The font panel's accessory: what it shows of the text's character
// attributes, what it reads back, and its bump buttons.

#include "view/tests/EditingTestSupport.h"

#include "panels/FontAccessory.h"

#include "appkit/Button.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "graphics/FontManager.h"
#include "text/TextSelection.h"

namespace {

class FontAccessoryTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        FontAccessory::initialize();
        type(flow_, "one two");
        // The cast yields null if the delegate hands back another kind of accessory, and the
        // assertion stops the test there.
        accessory_ = dynamic_cast<FontAccessory*>(delegate_->fontAccessory(true));
        ASSERT_NE(accessory_, nullptr);
        // The accessory the delegate made is the same object StyleChar returns when asked with
        // false, so both paths reach this one accessory.
        ASSERT_EQ(StyleChar::fontAccessory(false), accessory_);
        // Both increments are set to 2 for every test, and the expected steps below assume them:
        // tracking 0 to 2, word space 0 to 2, leading 111110 to 111112, and 10000 refused.
        delegate_->preferences()->setIncrement(2, IncrementLeading);
        delegate_->preferences()->setIncrement(2, IncrementSpacing);
        // Selecting the fixture's font gives the accessory the font whose space width the word
        // space field subtracts; the comment in the second test gives that space as 6 points.
        kit::FontManager::sharedFontManager().setSelectedFont(font_, false);
    }

    // Most tests call this first, because in the small view every accessor reads Mixed whatever
    // was set.
    void large() { accessory_->showOptions(nullptr); }
    // Looks a control up by name; the names used here are "leading", "condense", "wordSpace",
    // "tracking" and "vertical".
    kit::Control* field(const char* name) { return accessory_->field(name); }
    // A bump button of the given step.
    static std::unique_ptr<kit::Button> bumper(int tag)
    {
        // The bump methods are handed only this button, and its tag gives the direction the tests
        // expect: 1 steps up and -1 steps down by the preference increment. The caller owns it.
        auto made = std::make_unique<kit::Button>();
        made->setTag(tag);
        return made;
    }

    // Set in SetUp and not null once SetUp's assertions pass; the fixture never deletes it.
    FontAccessory* accessory_ = nullptr;
};

TEST_F(FontAccessoryTest, TheSmallViewReadsEveryValueAsMixed)
{
    // The values set while small are kept: after large() the same accessors return 3 and 12, so
    // the small view only masks them in its reads.
    ASSERT_FALSE(accessory_->isLarge());
    accessory_->setNewTracking(3);
    accessory_->setNewLeading(12);
    EXPECT_EQ(accessory_->tracking(), FontAccessory::Mixed);
    EXPECT_EQ(accessory_->leading(), FontAccessory::Mixed);
    EXPECT_EQ(accessory_->condense(), FontAccessory::Mixed);
    large();
    EXPECT_TRUE(accessory_->isLarge());
    EXPECT_FLOAT_EQ(accessory_->tracking(), 3);
    EXPECT_FLOAT_EQ(accessory_->leading(), 12);
}

TEST_F(FontAccessoryTest, ValuesShowAndReadBackInTheirConventions)
{
    large();
    // Signed texts are relative leading: this test shows 111108.5 displayed as "-1.5" and reads
    // "+2" back as 111112, so relative values sit around 111110, while an unsigned "12" is a fixed
    // 12.
    accessory_->setNewLeading(111108.5f);
    EXPECT_EQ(field("leading")->stringValue(), "-1.5");
    accessory_->setNewLeading(FontAccessory::Mixed);
    // Mixed shows a marker text instead of a number, and an empty field reads back as Mixed.
    EXPECT_EQ(field("leading")->stringValue(), "<< >>");
    struct Typed {
        const char* text;
        float leading;
    };
    // " -1.5", with its leading space, parses the same as "-1.5".
    for (const Typed& t : {Typed{"+2", 111112}, Typed{" -1.5", 111108.5f}, Typed{"12", 12}, Typed{"", FontAccessory::Mixed}}) {
        field("leading")->setStringValue(t.text);
        EXPECT_FLOAT_EQ(accessory_->leading(), t.leading) << t.text;
    }
    // Condense is held as a fraction and shown as a percent with three decimals; 0.954 also shows
    // "95.000", so the percent is made whole before it is shown.
    accessory_->setNewCondense(0.95f);
    EXPECT_EQ(field("condense")->stringValue(), "95.000");
    accessory_->setNewCondense(0.954f);
    EXPECT_EQ(field("condense")->stringValue(), "95.000");
    // Word space beyond the selected font's space (6 points).
    accessory_->setNewWordSpace(8);
    // Only the part beyond the space shows: 8 minus 6 gives "2.000", yet wordSpace() returns the
    // full 8.
    EXPECT_EQ(field("wordSpace")->stringValue(), "2.000");
    EXPECT_FLOAT_EQ(accessory_->wordSpace(), 8);
    // Language ids are kept as given, 255 as well as 5.
    accessory_->setLangId(255);
    EXPECT_EQ(accessory_->langId(), 255);
    accessory_->setLangId(5);
    EXPECT_EQ(accessory_->langId(), 5);
    accessory_->setMessage("m");
    EXPECT_EQ(accessory_->message(), "m");
}

TEST_F(FontAccessoryTest, RefusedTextsBeepAndChangeNothing)
{
    large();
    struct Case {
        const char* field;
        const char* text;
        bool beeps;
        float read;
    };
    // For condense, "" and "0" read back as 1.0, normal width, with no beep; negative,
    // non-numeric, out-of-range, "nan" and trailing-junk texts all read Mixed and beep.
    const Case cases[] = {
        {"condense", "-5", true, FontAccessory::Mixed},
        {"condense", "", false, 1.0f},
        {"condense", "0", false, 1.0f},
        {"condense", "abc", true, FontAccessory::Mixed},
        {"leading", "-101109", true, FontAccessory::Mixed},
        {"leading", "10002", true, FontAccessory::Mixed},
        {"leading", "1e40", true, FontAccessory::Mixed},
        {"tracking", "12abc", true, FontAccessory::Mixed},
        {"tracking", "nan", true, FontAccessory::Mixed},
        {"vertical", "99999", true, FontAccessory::Mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        field(c.field)->setStringValue(c.text);
        // The count is taken after the text is set and before the read, so any beep counted comes
        // from the accessor reading the field.
        const int beeps = alerts_->beeps();
        const std::string name = c.field;
        const float read = name == "condense"   ? accessory_->condense()
                           : name == "leading"  ? accessory_->leading()
                           : name == "tracking" ? accessory_->tracking()
                                                : accessory_->vertical();
        EXPECT_FLOAT_EQ(read, c.read);
        EXPECT_EQ(alerts_->beeps() != beeps, c.beeps);
    }
}

TEST_F(FontAccessoryTest, BumpsBeepOnMixedValuesAndStopAtTheirBounds)
{
    large();
    auto down = bumper(-1);
    auto up = bumper(1);
    accessory_->setNewLeading(FontAccessory::Mixed);
    int beeps = alerts_->beeps();
    // A Mixed leading has no value to step from, so the bump beeps once.
    accessory_->bumpLeading(up.get());
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    // Condense stops at 1 percent: 0 would read as normal width.
    field("condense")->setStringValue("1");
    beeps = alerts_->beeps();
    // The step down from 1 percent is refused with one beep, and condense stays at 0.01.
    accessory_->bumpCondense(down.get());
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    EXPECT_FLOAT_EQ(accessory_->condense(), 0.01f);
    // A fixed leading stops at 10001, an automatic one above it.
    accessory_->setNewLeading(10000);
    beeps = alerts_->beeps();
    // 10000 plus the step of 2 is 10002, which passes 10001, so the bump beeps and the leading
    // stays at 10000.
    accessory_->bumpLeading(up.get());
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    EXPECT_FLOAT_EQ(accessory_->leading(), 10000);
    accessory_->setNewLeading(111110);
    // 111110 lies in the automatic range above the fixed bound, so the same step of 2 lands on
    // 111112.
    accessory_->bumpLeading(up.get());
    EXPECT_FLOAT_EQ(accessory_->leading(), 111112);
}

TEST_F(FontAccessoryTest, ATrackingBumpReachesTheSelectedText)
{
    // Editing begins and a character selection is made in the first word so that updateFontPanel
    // has text to show and the bump has text to change.
    first_->beginEditing(nullptr, view_);
    ASSERT_TRUE(view_->isEditing());
    textPoint from{0, 0, 0}, to{0, 0, 3};
    flow_->selectBetween(&from, &to, SelectionChar);
    ASSERT_NE(flow_->textSelection(), nullptr);
    large();
    // updateFontPanel runs after large(), because in the small view the tracking would read Mixed.
    flow_->updateFontPanel(first_);
    EXPECT_EQ(field("tracking")->stringValue(), "0.000");
    auto up = bumper(1);
    accessory_->bumpTracking(up.get());
    EXPECT_EQ(field("tracking")->stringValue(), "2.000");
    const TextWord* one = flow_->paragraphAtIndex(0)->wordAtIndex(0);
    // The bumped tracking lands in the text as a style run on the first word, starting at its
    // first character.
    ASSERT_TRUE(one->hasStyles());
    EXPECT_FLOAT_EQ(one->styleAt(0)->tracking(), 2);
}

// Tracking and word space are two controls: steps of one leave the other's
// field and value alone, however often they are applied, and each comes
// back to 0.
TEST_F(FontAccessoryTest, EachControlChangesItsOwnValueOnly)
{
    first_->beginEditing(nullptr, view_);
    ASSERT_TRUE(view_->isEditing());
    textPoint from{0, 0, 0}, to{0, 1, 3};
    flow_->selectBetween(&from, &to, SelectionChar);
    large();
    flow_->updateFontPanel(first_);
    // Stored word space includes the plain space and the tracking, so expected values are built
    // from it: after three tracking bumps and one word space bump the run holds space + 6 + 2.
    const float space = font_->widthOfString(" ");
    auto run = [&]() { return flow_->paragraphAtIndex(0)->wordAtIndex(0)->styleAt(0); };
    auto up = bumper(1);
    auto down = bumper(-1);
    const struct {
        const char* step;
        bool tracking; // else the word space
        kit::Button* button;
        const char* trackingShown;
        const char* wordSpaceShown;
        float trackingValue;
        float ownWordSpace; // beyond a space and the tracking
    } steps[] = {
        {"tracking +", true, up.get(), "2.000", "0.000", 2, 0},
        {"tracking +", true, up.get(), "4.000", "0.000", 4, 0},
        {"tracking +", true, up.get(), "6.000", "0.000", 6, 0},
        {"word space +", false, up.get(), "6.000", "2.000", 6, 2},
        {"tracking -", true, down.get(), "4.000", "2.000", 4, 2},
        {"word space -", false, down.get(), "4.000", "0.000", 4, 0},
        {"tracking -", true, down.get(), "2.000", "0.000", 2, 0},
        {"tracking -", true, down.get(), "0.000", "0.000", 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step + std::string(" to ") + step.trackingShown);
        if (step.tracking)
            accessory_->bumpTracking(step.button);
        else
            accessory_->bumpWordSpace(step.button);
        // The fields are refilled from the text after each step, so the checks show what the text
        // holds, not only what the bump wrote.
        flow_->updateFontPanel(first_);
        EXPECT_EQ(field("tracking")->stringValue(), step.trackingShown);
        EXPECT_EQ(field("wordSpace")->stringValue(), step.wordSpaceShown);
        ASSERT_NE(run(), nullptr);
        EXPECT_FLOAT_EQ(run()->tracking(), step.trackingValue);
        EXPECT_FLOAT_EQ(run()->wordSpace(), space + step.trackingValue + step.ownWordSpace);
        // The words stand apart by that word space, tracked or not.
        flow_->completeLayout();
        const TextWord* one = flow_->paragraphAtIndex(0)->wordAtIndex(0);
        const TextWord* two = flow_->paragraphAtIndex(0)->wordAtIndex(1);
        EXPECT_FLOAT_EQ(two->xOriginForPiece(0) - one->xOriginForPiece(0) - one->xWidthForPiece(0),
                        run()->wordSpace());
    }
    // No step in the table reaches a bound or a Mixed value, so no step beeps.
    EXPECT_EQ(alerts_->beeps(), 0);
}

} // namespace
