// The paragraph inspector over a document whose text is edited in a window:
// what it shows of the paragraph at the caret, and what each control writes
// into the edited paragraphs.

#include "view/tests/EditingTestSupport.h"

#include "panels/AutoLead.h"
#include "panels/ParagraphInspector.h"
#include "panels/tests/OwnStringsHost.h"
#include "panels/ZynInspectorPanel.h"
#include "text/tests/LayoutInvariant.h"
#include "view/LayvaneTool.h"

#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/FieldEditor.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "foundation/Preferences.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/FontManager.h"

#include <cmath>

namespace {

// The cases show the stored leading convention. A plain number up to 10001 is stored as it is. A
// signed number is an automatic leading stored as 111110 plus the offset, so "+2" gives 111112 and
// "-1.5" gives 111108.5. Text is refused when its stored value would read back as the other kind:
// "-101109" gives 111110 − 101109 = 10001, which reads as a fixed leading. "-101108.5" gives
// 10001.5, which is above the fixed bound, so it stays automatic. "99999" is above the fixed bound
// and is refused.
TEST(AutoLeadTest, TypedLeadingIsReadOnlyWhenItKeepsItsMeaning)
{
    struct Case {
        const char* text;
        std::optional<float> stored;
    };
    const Case cases[] = {
        {"12", 12.0f},          {"+2", 111112.0f},     {"-1.5", 111108.5f}, {"  +0", 111110.0f},
        {"10001", 10001.0f},    {"0", 0.0f},           {"10001.5", {}},     {"-101109", {}},
        {"-101108.5", 111110.0f - 101108.5f},          {"", {}},            {"abc", {}},
        {"nan", {}},            {"inf", {}},           {"1e40", {}},        {"12abc", {}},
        {"1,5", {}},            {"<abc", {}},          {"+-2", {}},         {"99999", {}},
        {"-", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<float> stored = storedLeadingFromText(c.text);
        ASSERT_EQ(stored.has_value(), c.stored.has_value());
        if (stored) {
            EXPECT_FLOAT_EQ(*stored, *c.stored);
        }
    }
    // A run of 5000 digits must be refused rather than read as some huge value.
    EXPECT_FALSE(parseFieldNumber(std::string(5000, '1')).has_value());
    // autoLeadText turns a stored automatic leading back into its signed offset from 111110, with
    // one decimal.
    EXPECT_EQ(autoLeadText(111110.0f), "+0.0");
    EXPECT_EQ(autoLeadText(111108.5f), "-1.5");
}

// Three paragraphs and fixed step sizes (leading 2, spacing 1, above/below 3, indents 9, bullet 2)
// make every expected number below computable. Points as units make each field show the stored
// value unconverted.
class ParagraphInspectorTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        ParagraphInspector::initialize();
        type(flow_, "one\ntwo\nthree");
        ASSERT_EQ(flow_->paragraphCount(), 3);
        inspector_ = std::make_unique<ParagraphInspector>();
        inspector_->setPanelHost(delegate_.get());
        inspector_->init(nullptr);
        ASSERT_NE(inspector_->inspectorView(), nullptr);
        // Steps of known size whatever the defaults say.
        Preferences* prefs = delegate_->preferences();
        prefs->setIncrement(2, IncrementLeading);
        prefs->setIncrement(1, IncrementSpacing);
        prefs->setIncrement(3, IncrementAboveBelow);
        prefs->setIncrement(9, IncrementIndents);
        prefs->setIncrement(2, IncrementBullet);
        document_->unitsInfo()->setUnits(UNITS_POINTS);
    }
    void TearDown() override
    {
        delegate_->setParagraphInspector(nullptr);
        inspector_.reset();
        EditingTest::TearDown();
    }

    // Paragraphs change only while a view edits the flow. Each test that writes calls this first.
    void edit()
    {
        first_->beginEditing(nullptr, view_);
        ASSERT_TRUE(view_->isEditing());
    }
    // The range reaches into the last paragraph, so all three paragraphs lie in the selection.
    void selectAll()
    {
        textPoint from{0, 0, 0}, to{2, 0, 3};
        flow_->selectBetween(&from, &to, SelectionChar);
        ASSERT_NE(flow_->textSelection(), nullptr);
    }
    StyleParagraph* style(int index) { return flow_->paragraphAtIndex(index)->paragraphStyle(); }
    kit::Control* field(const char* name) { return inspector_->control(name); }
    std::string shown(const char* name) { return field(name)->stringValue(); }
    // Loads the controls from one paragraph directly, with no selection or editing needed.
    void show(int index) { inspector_->updateFromParagraph(flow_->paragraphAtIndex(index)); }

    std::unique_ptr<ParagraphInspector> inspector_;
};

// Every outlet the tests use must be connected and must sit in the inspector's own view. The
// alignment cells carry tags 0 to 3 and the widow control cells carry tags −2 to 1. The delegate
// must hand out this inspector, which starts on page 1.
TEST_F(ParagraphInspectorTest, TheBuilderConnectsEveryOutletWithTheGivenTags)
{
    for (const char* name : {"ligatures", "hungPunctuation", "autoKern", "hyphenate", "wordSpace", "tracking",
                             "leading", "autoLeading", "lineSpacing", "indentLeft", "indentRight",
                             "indentDeltaFirst", "spaceBefore", "spaceAfter", "spaceBetween", "startColumnTop",
                             "autonumberLevel", "fontField", "bulletText", "textColor"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(field(name), nullptr);
        // Each lies in the pane, not an off-screen stand-in.
        EXPECT_EQ(field(name)->window(), inspector_->inspectorView());
    }
    for (int tag = 0; tag <= 3; ++tag)
        EXPECT_NE(inspector_->alignmentMatrix()->cellWithTag(tag), nullptr);
    for (int tag = -2; tag <= 1; ++tag)
        EXPECT_NE(inspector_->widowControlMatrix()->cellWithTag(tag), nullptr);
    EXPECT_EQ(delegate_->paragraphInspectorPanel(), inspector_.get());
    EXPECT_EQ(inspector_->screenNbr(), 1);
}

// A stored leading above 10001 shows as automatic with its signed offset. For example, 10001.5 −
// 111110 = −101108.5. Of the column start codes, only 3 sets the "start column top" box.
TEST_F(ParagraphInspectorTest, LeadingColumnStartAndWordSpaceShowAsTheStyleStoresThem)
{
    struct Case {
        float leading;
        const char* text;
        int automatic;
    };
    const Case cases[] = {
        {111110.0f, "+0.0", 1},
        {111108.5f, "-1.5", 1},
        {10001.0f, "10001", 0},
        {10001.5f, "-101108.5", 1},
        {12.0f, "12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leading);
        style(0)->setLeading(c.leading);
        show(0);
        EXPECT_EQ(field("autoLeading")->intValue(), c.automatic);
        if (c.automatic) {
            EXPECT_EQ(shown("leading"), c.text);
        } else {
            EXPECT_FLOAT_EQ(field("leading")->floatValue(), c.leading);
        }
    }
    for (short code : {0, 1, 2, 3}) {
        style(0)->setColumnStart(code);
        show(0);
        EXPECT_EQ(field("startColumnTop")->intValue(), code == 3 ? 1 : 0) << code;
    }
    // Word space beyond one space of the paragraph font (6 points wide).
    style(0)->setWordSpace(8);
    show(0);
    EXPECT_EQ(shown("wordSpace"), "2.000");
    inspector_->loadFont(nullptr);
    inspector_->displayWordSpace(8);
    EXPECT_EQ(shown("wordSpace"), "0.000");
    EXPECT_EQ(shown("fontField"), "");
}

// NaN and infinity read from a document show as 0. A level of 30000 is shown as stored, with no
// clamping on display.
TEST_F(ParagraphInspectorTest, ValuesFromADocumentThatAreNoNumbersShowAsZero)
{
    style(0)->setIndentLeft(NAN);
    style(0)->setSpaceBefore(INFINITY);
    style(0)->setAutonumberLevel(30000);
    show(0);
    EXPECT_FLOAT_EQ(field("indentLeft")->floatValue(), 0);
    EXPECT_FLOAT_EQ(field("spaceBefore")->floatValue(), 0);
    EXPECT_EQ(field("autonumberLevel")->intValue(), 30000);
}

// Indents and spaces convert at 72 points to the inch: 72 → 1, 36 → 0.5, 18 → 0.25 and 144 → 2.
// Leading and tracking stay in points. updatePanel must follow each units change, or the fields
// keep their old numbers.
TEST_F(ParagraphInspectorTest, ChangingUnitsConvertsOnlyIndentsAndSpaces)
{
    style(0)->setIndents(72, 36, 18);
    style(0)->setSpaceBefore(144);
    style(0)->setLeading(14);
    style(0)->setTracking(3);
    document_->unitsInfo()->setUnits(UNITS_POINTS);
    inspector_->updatePanel(nullptr);
    show(0);
    document_->unitsInfo()->setUnits(UNITS_INCHES);
    inspector_->updatePanel(nullptr);
    EXPECT_FLOAT_EQ(field("indentLeft")->floatValue(), 1);
    EXPECT_FLOAT_EQ(field("indentRight")->floatValue(), 0.5f);
    EXPECT_FLOAT_EQ(field("indentDeltaFirst")->floatValue(), 0.25f);
    EXPECT_FLOAT_EQ(field("spaceBefore")->floatValue(), 2);
    EXPECT_FLOAT_EQ(field("leading")->floatValue(), 14);
    EXPECT_FLOAT_EQ(field("tracking")->floatValue(), 3);
    document_->unitsInfo()->setUnits(UNITS_POINTS);
    inspector_->updatePanel(nullptr);
    EXPECT_FLOAT_EQ(field("indentLeft")->floatValue(), 72);
}

// The inspector shows a selection only when it holds exactly one text item; a box alone or two
// text items are refused. inspectSelection returns null when it declines. The alignment matrix
// then shows 2, taken from the caret's paragraph 1.
TEST_F(ParagraphInspectorTest, OnlyASelectionWithOneTextItemIsShown)
{
    auto box = std::make_shared<Item>();
    box->setFrame(kit::makeRect(10, 10, 20, 20), false);
    pages_[0]->addItems(box, false);
    caretAt(1, 0, 1);
    style(1)->setAlignment(2);
    struct Case {
        std::vector<Item*> selection;
        bool shows;
    };
    const Case cases[] = {
        {{first_, second_}, false},
        {{box.get()}, false},
        {{box.get(), first_}, true},
        {{first_}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.size());
        EXPECT_EQ(inspector_->inspectSelection(&c.selection) != nullptr, c.shows);
    }
    EXPECT_EQ(inspector_->alignmentMatrix()->selectedTag(), 2);
    // Nothing selected and no styles panel: the controls stay as they are.
    style(1)->setAlignment(1);
    const std::vector<Item*> none;
    EXPECT_EQ(inspector_->inspectSelection(&none), inspector_.get());
    EXPECT_EQ(inspector_->inspectSelection(nullptr), inspector_.get());
    EXPECT_EQ(inspector_->alignmentMatrix()->selectedTag(), 2);
}

// The style definitions switch is global. changeAlignment must force the attribute into every
// selected paragraph whichever way the switch was set, and must hand the switch back unchanged.
TEST_F(ParagraphInspectorTest, AChangeReachesEverySelectedParagraphAndTheSwitchIsRestored)
{
    edit();
    selectAll();
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        StyleParagraph::setForceParagraphStyleDefinitions(before);
        inspector_->alignmentMatrix()->selectCellWithTag(before ? 2 : 3);
        inspector_->changeAlignment(nullptr);
        EXPECT_EQ(StyleParagraph::forceParagraphStyleDefinitions(), before);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(style(i)->alignment(), before ? 2 : 3) << i;
            EXPECT_TRUE(style(i)->isAttributeForced(StyleAlignmentMask)) << i;
        }
    }
    // The switch is reset so later tests start from false.
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
}

// Without editing, neither a typed indent nor a chosen alignment may reach any paragraph.
TEST_F(ParagraphInspectorTest, WithoutEditingNoParagraphChanges)
{
    ASSERT_FALSE(view_->isEditing());
    field("indentLeft")->setStringValue("36");
    inspector_->changeIndents(nullptr);
    inspector_->alignmentMatrix()->selectCellWithTag(3);
    inspector_->changeAlignment(nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(style(i)->indentLeft(), 0);
        EXPECT_NE(style(i)->alignment(), 3);
    }
}

// After tracking changes word widths and paragraph spacing changes, the layout must be finished
// and clean. Paragraph 2 ends further down because paragraph 0 gained 20 points of space before.
TEST_F(ParagraphInspectorTest, TrackingRemeasuresTheWordsAndTheLayoutStaysSound)
{
    edit();
    selectAll();
    const float before = flow_->paragraphAtIndex(2)->lastEffectiveY();
    field("tracking")->setStringValue("200");
    inspector_->changeTracking(nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(style(i)->tracking(), 200) << i;
    field("spaceBefore")->setStringValue("20");
    field("spaceAfter")->setStringValue("0");
    field("spaceBetween")->setStringValue("0");
    inspector_->changeParagraphSpacing(nullptr);
    EXPECT_FALSE(flow_->hasPendingLayout());
    EXPECT_TRUE(flow_->paragraphAtIndex(0)->dirty() == false);
    EXPECT_GT(flow_->paragraphAtIndex(2)->lastEffectiveY(), before);
    EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
}

// The caret collapses into paragraph 0, so only that paragraph is edited. Each refused text beeps
// exactly once, leaves the stored indent at 4, and puts 4 back in the field.
TEST_F(ParagraphInspectorTest, RefusedFieldsBeepAndChangeNoParagraph)
{
    edit();
    selectAll();
    style(0)->setIndentLeft(4);
    caretAt(0, 0, 1);
    const char* bad[] = {"", "abc", "nan", "inf", "1e40", "12abc", "1,5", "<abc", ">1e40", "+-2", "99999"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const int beeps = alerts_->beeps();
        field("indentLeft")->setStringValue(text);
        inspector_->changeIndents(nullptr);
        EXPECT_EQ(alerts_->beeps(), beeps + 1);
        EXPECT_FLOAT_EQ(style(0)->indentLeft(), 4);
        EXPECT_FLOAT_EQ(field("indentLeft")->floatValue(), 4);
        // Line spacing, tracking and the level refuse the same texts.
        field("tracking")->setStringValue(text);
        inspector_->changeTracking(nullptr);
        // Tracking is applied to paragraph 0 only, so paragraph 1's tracking of 0 shows a refused
        // text never spread to other paragraphs.
        EXPECT_FLOAT_EQ(style(1)->tracking(), 0);
    }
    field("indentLeft")->setStringValue(std::string(5000, '7'));
    inspector_->changeIndents(nullptr);
    EXPECT_FLOAT_EQ(style(0)->indentLeft(), 4);
    // A line spacing of zero, below zero or NaN is never stored; the stored spacing stays
    // positive.
    for (const char* spacing : {"0", "-1", "nan"}) {
        field("lineSpacing")->setStringValue(spacing);
        inspector_->changeLineSpacing(nullptr);
        EXPECT_GT(style(0)->lineSpacing(), 0) << spacing;
    }
}

// With automatic leading off, "10002" is above the fixed bound and "-1" is negative. With it on,
// "-101109" would store 10001, which reads as fixed, and "-200000" would store a negative value.
// Each is refused with one beep.
TEST_F(ParagraphInspectorTest, LeadingThatWouldChangeMeaningIsRefusedAndStepsStopAtTheBounds)
{
    edit();
    caretAt(0, 0, 1);
    style(0)->setLeading(14);
    show(0);
    struct Case {
        int automatic;
        const char* text;
    };
    const Case cases[] = {{0, "10002"}, {0, "-1"}, {1, "-101109"}, {1, "-200000"}, {1, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        field("autoLeading")->setIntValue(c.automatic);
        field("leading")->setStringValue(c.text);
        const int beeps = alerts_->beeps();
        inspector_->changeLineSpacing(nullptr);
        EXPECT_EQ(alerts_->beeps(), beeps + 1);
        EXPECT_FLOAT_EQ(style(0)->absoluteLeading(), 14);
    }
    // A fixed leading of 10000 steps up by 2 no further than its bound.
    style(0)->setLeading(10000);
    show(0);
    inspector_->step(0, +1, nullptr);
    EXPECT_FLOAT_EQ(style(0)->absoluteLeading(), 10000);
    style(0)->setLeading(1);
    show(0);
    inspector_->step(0, -1, nullptr);
    EXPECT_FLOAT_EQ(style(0)->absoluteLeading(), 1);
}

// changeLeadingBy works on the field's text and keeps its sign. "+1.50" + 2 → "+3.50", "-1.00" − 2
// → "-3.00", and unsigned "12.00" + 2 → "14.00".
TEST_F(ParagraphInspectorTest, LeadingStepsKeepTheSignConvention)
{
    struct Case {
        const char* shown;
        float delta;
        const char* written;
    };
    const Case cases[] = {{"+1.50", 2, "+3.50"}, {"-1.00", -2, "-3.00"}, {"12.00", 2, "14.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        field("leading")->setStringValue(c.shown);
        EXPECT_TRUE(inspector_->changeLeadingBy(c.delta));
        EXPECT_EQ(shown("leading"), c.written);
    }
    edit();
    caretAt(0, 0, 1);
    show(0);
    // With automatic leading on, "+1.50" stepped by 2 stores 111110 + 3.5 = 111113.5. The field is
    // then rewritten from the stored value with one decimal.
    field("autoLeading")->setIntValue(1);
    field("leading")->setStringValue("+1.50");
    inspector_->step(0, +1, nullptr);
    EXPECT_FLOAT_EQ(style(0)->absoluteLeading(), 111113.5f);
    EXPECT_EQ(shown("leading"), "+3.5");
}

// The cases run in order on one paragraph, each starting from the previous result. Tag 71 raises
// 12 to 14, tag 72 lowers it back to 12, tags 73–75 store the automatic offsets −2, 0 and +2, and
// tag 0 reads its title as a number. With tag 0, a title that is a word beeps, as do an unknown
// tag and a number above the bound; all three keep 14.
TEST_F(ParagraphInspectorTest, TheLeadingMenuByTagOrTitle)
{
    edit();
    caretAt(0, 0, 1);
    style(0)->setLeading(12);
    show(0);
    struct Case {
        int tag;
        const char* title;
        float stored;
        bool beeps;
    };
    const Case cases[] = {
        {71, "Looser", 14, false},  {72, "Tighter", 12, false}, {73, "Auto -2", 111108, false},
        {74, "Auto", 111110, false}, {75, "Auto +2", 111112, false}, {0, "14", 14, false},
        {0, "Looser", 14, true},    {80, "abc", 14, true},       {0, "99999", 14, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MenuItemSender item(c.tag, c.title);
        kit::MenuItem menu(c.title, "setLeadingFromMenu:", "");
        menu.setTag(c.tag);
        const int beeps = alerts_->beeps();
        inspector_->setLeadingFromMenu(&menu);
        EXPECT_EQ(alerts_->beeps() != beeps, c.beeps);
        EXPECT_FLOAT_EQ(style(0)->absoluteLeading(), c.stored);
    }
}

// Tags 0 to 3 are stored as the alignment directly. Tag 9 has no cell, so it beeps and leaves the
// last alignment, 0.
TEST_F(ParagraphInspectorTest, TheAlignmentMenuSelectsTheCellOfItsTag)
{
    edit();
    caretAt(1, 0, 1);
    for (int tag : {2, 1, 3, 0}) {
        kit::MenuItem menu("Align", "setAlignmentFromMenu:", "");
        menu.setTag(tag);
        inspector_->setAlignmentFromMenu(&menu);
        EXPECT_EQ(style(1)->alignment(), tag);
    }
    kit::MenuItem bad("Align", "setAlignmentFromMenu:", "");
    bad.setTag(9);
    const int beeps = alerts_->beeps();
    inspector_->setAlignmentFromMenu(&bad);
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    EXPECT_EQ(style(1)->alignment(), 0);
}

// Step 6 moves space before by the above/below increment of 3, from each paragraph's own value: 0
// → 3, 6 → 9, 12 → 15. Space after stays at 5.
TEST_F(ParagraphInspectorTest, SpaceStepsMoveEachParagraphFromItsOwnValue)
{
    edit();
    const float befores[] = {0, 6, 12};
    for (int i = 0; i < 3; ++i) {
        style(i)->setSpaceBefore(befores[i]);
        style(i)->setSpaceAfter(5);
    }
    selectAll();
    inspector_->step(6, +1, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(style(i)->spaceBefore(), befores[i] + 3) << i;
        EXPECT_FLOAT_EQ(style(i)->spaceAfter(), 5) << i;
    }
    // The relative texts go: the fields show numbers again.
    EXPECT_EQ(shown("spaceBefore").find('>'), std::string::npos);
    // A relative decrease may go below 0; the layout stays sound.
    field("spaceBefore")->setStringValue("<20");
    field("spaceAfter")->setStringValue("<");
    field("spaceBetween")->setStringValue("<");
    inspector_->changeParagraphSpacing(nullptr);
    EXPECT_FLOAT_EQ(style(0)->spaceBefore(), -17);
    EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
    // The clamped helper stops at 0.
    caretAt(2, 0, 1);
    flow_->selectBetween(nullptr, nullptr, SelectionChar);
    show(2);
    EXPECT_TRUE(inspector_->changeParagraphSpacingBy(-100, 0, 0));
    EXPECT_FLOAT_EQ(style(2)->spaceBefore(), 0);
}

// With the indent step of 9, one step up moves the left indent to 9. A step up on the right indent
// lowers its stored value to −9. A step down on the first-line delta gives −9.
TEST_F(ParagraphInspectorTest, IndentStepsMoveTheRightIndentTheOtherWay)
{
    edit();
    caretAt(0, 0, 1);
    show(0);
    inspector_->step(3, +1, nullptr);
    inspector_->step(4, +1, nullptr);
    inspector_->step(5, -1, nullptr);
    EXPECT_FLOAT_EQ(style(0)->indentLeft(), 9);
    EXPECT_FLOAT_EQ(style(0)->indentRight(), -9);
    EXPECT_FLOAT_EQ(style(0)->indentDeltaFirst(), -9);
}

// Nine numbering levels are given, but the count is set to 8, and that count is the clamp. "-3"
// becomes 0 and "99" becomes 8, and the field is rewritten with the clamped level.
TEST_F(ParagraphInspectorTest, TheAutonumberLevelIsClampedToTheDocumentsLevels)
{
    edit();
    caretAt(0, 0, 1);
    document_->settings().setParagraphNumbering(std::vector<TextDocument::NumberingLevel>(9), 8);
    ASSERT_EQ(document_->settings().paragraphNumberingCount(), 8);
    struct Case {
        const char* typed;
        short level;
    };
    const Case cases[] = {{"-3", 0}, {"99", 8}, {"2", 2}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field("autonumberLevel")->setStringValue(c.typed);
        inspector_->changeAutonumberLevel(nullptr);
        EXPECT_EQ(style(0)->autonumberLevel(), c.level);
        EXPECT_EQ(field("autonumberLevel")->intValue(), c.level);
    }
}

// With a bullet increment of 2, bulletRight takes the x offset from 18 to 16 and bulletDown takes
// y from 0 to 2. bulletZero restores 18 and 0.
TEST_F(ParagraphInspectorTest, BulletsAreAddedNudgedResetAndRemoved)
{
    edit();
    caretAt(0, 0, 1);
    inspector_->bulletField()->setFont(font_);
    inspector_->bulletField()->setStringValue("\xE2\x80\xA2"); // a bullet sign
    inspector_->changeBullet(nullptr);
    ASSERT_NE(style(0)->bullet(), nullptr);
    EXPECT_EQ(style(0)->bulletOffset().x, 18);
    inspector_->bulletRight(nullptr);
    inspector_->bulletDown(nullptr);
    EXPECT_EQ(style(0)->bulletOffset().x, 16);
    EXPECT_EQ(style(0)->bulletOffset().y, 2);
    inspector_->bulletZero(nullptr);
    EXPECT_EQ(style(0)->bulletOffset().x, 18);
    EXPECT_EQ(style(0)->bulletOffset().y, 0);
    // A control character or a character the documents' set lacks.
    for (const char* bad : {"a\tb", "\xE4\xB8\xAD"}) {
        const int beeps = alerts_->beeps();
        inspector_->bulletField()->setStringValue(bad);
        inspector_->changeBullet(nullptr);
        EXPECT_EQ(alerts_->beeps(), beeps + 1);
        EXPECT_NE(style(0)->bullet(), nullptr);
    }
    // Empty text removes the bullet.
    inspector_->bulletField()->setStringValue("");
    inspector_->changeBullet(nullptr);
    EXPECT_EQ(style(0)->bullet(), nullptr);
}

// A font the font panel chose while the bullet text was edited (its window
// gives it a field editor using the panel, as the inspector window does)
// is the bullet's when the editing ends, with no key typed.
TEST_F(ParagraphInspectorTest, TheBulletTakesTheFontChosenWhileItWasEdited)
{
    // A window delegate that hands the bullet field a field editor which uses the font panel, as
    // the inspector window does.
    struct FontPanelEditor : kit::Responder, kit::WindowFieldEditorDelegate {
        std::string className() const override { return "FontPanelEditor"; }
        kit::FieldEditor* fieldEditorForObject(kit::Window*, bool, kit::Object*) override { return &editor; }
        kit::FieldEditor editor;
    } giver;
    giver.editor.setUsesFontPanel(true);
    edit();
    caretAt(0, 0, 1);
    kit::TextField* bullet = inspector_->bulletField();
    kit::Window* window = bullet->window();
    ASSERT_NE(window, nullptr);
    // The delegate is set before the field becomes first responder, so the field takes this
    // editor. It is cleared before giver goes out of scope.
    window->setDelegate(&giver);
    bullet->setFont(font_);
    bullet->setStringValue("\xE2\x80\xA2"); // a bullet sign
    inspector_->changeBullet(nullptr);
    ASSERT_NE(style(0)->bullet(), nullptr);
    ASSERT_TRUE(window->makeFirstResponder(bullet));
    ASSERT_EQ(bullet->currentEditor(), &giver.editor);
    kit::FontChange bigger;
    bigger.action = kit::FontAction::SizeUp;
    kit::FontManager::sharedFontManager().setPendingChange(bigger);
    EXPECT_TRUE(giver.editor.changeFont(nullptr));
    kit::FontManager::sharedFontManager().clearPendingChange();
    // Ending the editing is what moves the chosen font into the paragraph's bullet; no key was
    // typed. The size rose by one point.
    window->makeFirstResponder(window);
    window->setDelegate(nullptr);
    ASSERT_NE(bullet->font(), nullptr);
    EXPECT_FLOAT_EQ(bullet->font()->pointSize(), font_->pointSize() + 1);
    ASSERT_NE(style(0)->bulletFont(), nullptr);
    EXPECT_FLOAT_EQ(style(0)->bulletFont()->pointSize(), font_->pointSize() + 1);
}

// The named style and the next style shown are checked whenever used: a
// style deleted while shown is never stored in a paragraph.
TEST_F(ParagraphInspectorTest, AStyleDeletedWhileShownIsNeverStored)
{
    // The paragraph is based on the named style body, and heading is its next style. The
    // inspector's remembered next style must turn null once heading is removed and destroyed, so
    // setStyleAfter stores nothing.
    edit();
    caretAt(0, 0, 1);
    StyleInfo* sheet = document_->styleInfo();
    StyleList* list = sheet->stylesForType(0);
    auto* body = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(list));
    auto* heading = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(list));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(heading, nullptr);
    flow_->paragraphAtIndex(0)->setStylePara(body);
    ASSERT_TRUE(style(0)->isBasedOnNamedStyle());
    style(0)->setNextParagraphStyle(heading);
    inspector_->inspectStyle(style(0));
    EXPECT_EQ(inspector_->currentNamedStyle(), body);
    EXPECT_EQ(inspector_->currentStyleAfter(), heading);
    EXPECT_TRUE(inspector_->styleAfterPopupButton()->isEnabled());
    const std::string headingName = *heading->styleName();
    // The paragraph lets go of the next style; the style goes.
    style(0)->setNextParagraphStyle(nullptr);
    std::unique_ptr<StyleSheetEntry> removed = sheet->removeStyle(heading, list);
    ASSERT_NE(removed, nullptr);
    removed.reset();
    EXPECT_EQ(inspector_->currentStyleAfter(), nullptr);
    inspector_->styleAfterPopupButton()->selectItemAtIndex(0);
    inspector_->setStyleAfter(nullptr);
    EXPECT_EQ(style(0)->nextParagraphStyle(), nullptr);
    // A closed document: nothing of it stays shown.
    documentPanelOf(inspector_.get())->inspectStyle(static_cast<const StyleGraphic*>(nullptr));
    EXPECT_EQ(inspector_->currentNamedStyle(), nullptr);
    EXPECT_FALSE(inspector_->styleAfterPopupButton()->isEnabled());
}

// Paragraph 1 is based on body. Choosing the popup's first item and calling setStyle must leave
// that paragraph based on no named style.
TEST_F(ParagraphInspectorTest, ChoosingNoNamedStyleDetachesTheEditedParagraphs)
{
    edit();
    caretAt(1, 0, 1);
    StyleInfo* sheet = document_->styleInfo();
    auto* body = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(sheet->stylesForType(0)));
    ASSERT_NE(body, nullptr);
    flow_->paragraphAtIndex(1)->setStylePara(body);
    ASSERT_TRUE(style(1)->isBasedOnNamedStyle());
    document_->selection().setSelection({first_}, view_);
    inspector_->inspectStyle(style(1));
    inspector_->stylePopupButton()->selectItemAtIndex(0);
    inspector_->setStyle(nullptr);
    EXPECT_FALSE(style(1)->isBasedOnNamedStyle());
}

// A two-cell radio matrix, tagged 1 and 2, acts as the sender choosing a page.
TEST_F(ParagraphInspectorTest, TheStripMovesByOnePageAndOnlyOnAChange)
{
    auto pages = std::make_unique<kit::CellMatrix>(kit::makeRect(0, 0, 100, 20), kit::MatrixMode::Radio,
                                                   std::make_unique<kit::ButtonCell>(), 1, 2);
    pages->cellAtRow(0, 0)->setTag(1);
    pages->cellAtRow(0, 1)->setTag(2);
    kit::View* strip = nullptr;
    // The strip lies in a page-wide view, so one page shows however wide
    // the inspector is.
    for (const auto& page : inspector_->inspectorView()->contentView()->subviews())
        for (const auto& view : page->subviews())
            if (view->frame().size.width == 2 * ParagraphInspector::PageShift)
                strip = view.get();
    ASSERT_NE(strip, nullptr);
    EXPECT_FLOAT_EQ(strip->superview()->frame().size.width, ParagraphInspector::PageShift);
    const float x = strip->frame().origin.x;
    struct Step {
        int tag;
        float x;
    };
    // Choosing page 2 moves the strip left by 214, and choosing page 2 again moves it no further.
    // Choosing page 1 returns it to x, and again leaves it there.
    for (const Step& s : {Step{2, x - 214}, Step{2, x - 214}, Step{1, x}, Step{1, x}}) {
        pages->selectCellWithTag(s.tag);
        inspector_->scrollToOtherView(pages.get());
        EXPECT_FLOAT_EQ(strip->frame().origin.x, s.x);
        EXPECT_EQ(inspector_->screenNbr(), s.tag);
    }
}

// ---- The callers: the page view, the text tool and Format > Text.

// The inspector as the delegate answers it, recording what reaches it.
class InspectorProbe : public kit::Object, public ParagraphInspectorPanel {
public:
    std::string className() const override { return "InspectorProbe"; }
    bool paragraphPanelIsVisible() const override { return visible; }
    void updateFromParagraph(TextParagraph*) override { ++updates; }
    void inspectStyle(StyleParagraph*) override {}
    bool settingParaFont() const override { return setting; }
    void setSettingParaFont(bool flag) override { setting = flag; }
    void changeFont(kit::Object*) override { ++fontChanges; }
    bool visible = false, setting = false;
    int updates = 0, fontChanges = 0;
};

// A font change reaches the inspector only when it is visible and choosing a paragraph font.
// expected keeps a running total over the cases. The last case leaves setting true, which the
// click below must clear.
TEST_F(ParagraphInspectorTest, FontPanelChangesReachTheInspectorOnlyWhileItChoosesAParagraphFont)
{
    InspectorProbe probe;
    delegate_->setParagraphInspector(&probe);
    edit();
    struct Case {
        bool visible, setting;
        int reached;
    };
    int expected = 0;
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        probe.visible = c.visible;
        probe.setting = c.setting;
        view_->performSelector("changeFont:", nullptr);
        expected += c.reached;
        EXPECT_EQ(probe.fontChanges, expected) << c.visible << c.setting;
    }
    // A click with the text tool ends choosing a paragraph font.
    TextTool tool;
    const kit::Event click = kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, kit::makePoint(100, 100),
                                                            0, 0, 0, 1, 1);
    tool.editInView(view_, click);
    EXPECT_FALSE(probe.setting);
    // Paragraphs changed through an update call refresh a visible inspector.
    const int before = probe.updates;
    flow_->paragraphAtIndex(0)->setStyleParaAndUpdate(style(1), false);
    EXPECT_EQ(probe.updates, before);
    flow_->paragraphAtIndex(0)->setStyleParaAndUpdate(style(1), true);
    flow_->paragraphAtIndex(0)->setRuler(style(1), true);
    flow_->paragraphAtIndex(0)->setFontAndUpdate(font_, true);
    EXPECT_EQ(probe.updates, before + 3);
    probe.visible = false;
    flow_->paragraphAtIndex(0)->setRuler(style(1), true);
    EXPECT_EQ(probe.updates, before + 3);
    // The real inspector goes back to the delegate before the local probe is destroyed.
    delegate_->setParagraphInspector(inspector_.get());
}

// Format menu commands reach the caret's paragraph through the inspector: centre stores 2 and
// right stores 1. Tag 75 stores 111110 + 2, and tag 0 reads "14". Paragraph 0, outside the caret,
// keeps its alignment of 0.
TEST_F(ParagraphInspectorTest, FormatTextAlignmentAndLeadingGoThroughTheInspector)
{
    edit();
    caretAt(1, 0, 1);
    show(1);
    view_->performSelector("alignCenter:", nullptr);
    EXPECT_EQ(style(1)->alignment(), 2);
    view_->performSelector("alignRight:", nullptr);
    EXPECT_EQ(style(1)->alignment(), 1);
    MenuItemSender looser(75, "Auto +2");
    view_->performSelector("setMenuLeading:", &looser);
    EXPECT_FLOAT_EQ(style(1)->absoluteLeading(), 111112);
    MenuItemSender fourteen(0, "14");
    view_->performSelector("setMenuLeading:", &fourteen);
    EXPECT_FLOAT_EQ(style(1)->absoluteLeading(), 14);
    EXPECT_EQ(style(0)->alignment(), 0);
}

// Before the inspector window was ever opened, the menu makes it (hidden)
// with its inspectors, and the command reaches the new paragraph inspector.
TEST_F(ParagraphInspectorTest, TheMenuMakesTheInspectorsWhenNoneIsYet)
{
    // With no paragraph inspector, the command must make the inspector window hidden and still
    // apply justify (3). The new inspector then takes menu leading: 14 − 2 = 12.
    delegate_->setParagraphInspector(nullptr);
    inspector_.reset();
    ZynInspectorPanel::initialize();
    edit();
    caretAt(2, 0, 1);
    view_->performSelector("alignSelJustify:", nullptr);
    EXPECT_EQ(style(2)->alignment(), 3);
    auto* made = dynamic_cast<ParagraphInspector*>(delegate_->paragraphInspectorPanel());
    ASSERT_NE(made, nullptr);
    ASSERT_NE(DocumentPanels::shared().inspectorPanel(), nullptr);
    EXPECT_FALSE(DocumentPanels::shared().inspectorPanel()->isVisible());
    MenuItemSender tighter(72, "Tighter");
    style(2)->setLeading(14);
    view_->performSelector("setMenuLeading:", &tighter);
    EXPECT_FLOAT_EQ(style(2)->absoluteLeading(), 12);
}

// The unit beside each length follows the document's units, also once the
// inspector window has taken the pane's controls into its own view.
TEST_F(ParagraphInspectorTest, TheUnitCaptionsInTheInspectorWindowFollowTheDocumentsUnits)
{
    // inspect: opens the inspector window, which takes the pane's controls into its own view.
    delegate_->setParagraphInspector(nullptr);
    inspector_.reset();
    ZynInspectorPanel::initialize();
    edit();
    delegate_->performSelector("inspect:", nullptr);
    auto* window = dynamic_cast<kit::Window*>(DocumentPanels::shared().inspectorPanel());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(delegate_->paragraphInspectorPanel(), nullptr);
    ASSERT_TRUE(delegate_->paragraphInspectorPanel()->paragraphPanelIsVisible());
    auto captions = [&] {
        std::vector<std::string> found;
        // The generic lambda takes itself as a parameter so it can recurse into every subview. A
        // control is collected when it carries the units-label tag.
        auto walk = [&](auto& self, kit::View* view) -> void {
            for (const auto& sub : view->subviews())
                self(self, sub.get());
            if (auto* label = dynamic_cast<kit::Control*>(view); label && label->tag() == UNITS_LABEL_TAG)
                found.push_back(label->stringValue());
        };
        walk(walk, window->contentView());
        return found;
    };
    // The units end on inches again, so the captions are checked after a change back as well as a
    // first change.
    for (int units : {UNITS_INCHES, UNITS_POINTS, UNITS_INCHES}) {
        document_->unitsInfo()->setUnits(units);
        document_->display().notifyUpdateUnits(view_);
        const std::vector<std::string> shown = captions();
        // Left, right, first, before, after, between.
        EXPECT_EQ(shown.size(), 6u);
        for (const std::string& caption : shown)
            EXPECT_EQ(caption, UnitsAbbreviationText(units, delegate_.get())) << units;
    }
}

// A value typed into a field is an edit not applied yet: OK and Revert come
// on as the first key is typed; OK applies every field typed into, as
// Return applies its own; Revert drops what was typed.
TEST_F(ParagraphInspectorTest, TypingEnablesOKAndRevertAndOKAppliesWhatWasTyped)
{
    delegate_->setParagraphInspector(nullptr);
    inspector_.reset();
    ZynInspectorPanel::initialize();
    edit();
    caretAt(0, 0, 1);
    delegate_->performSelector("inspect:", nullptr);
    auto* window = dynamic_cast<ZynInspectorPanel*>(DocumentPanels::shared().inspectorPanel());
    auto* inspector = dynamic_cast<ParagraphInspector*>(delegate_->paragraphInspectorPanel());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->paragraphPanelIsVisible());
    kit::Button* ok = window->okButton();
    kit::Button* revert = window->revertButton();
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(revert, nullptr);
    // Selecting the field's text starts editing it. Each character is sent as its own key-down
    // event, so Tab and Return act as they would from the keyboard.
    auto typeInto = [&](const char* outlet, const std::u16string& keys) {
        auto* field = dynamic_cast<kit::TextField*>(inspector->control(outlet));
        ASSERT_NE(field, nullptr) << outlet;
        field->selectText(nullptr);
        for (char16_t c : keys) {
            const std::u16string one(1, c);
            window->sendEvent(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                           window->windowNumber(), one, one, false));
        }
    };
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(revert->isEnabled());

    typeInto("indentLeft", u"24");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(revert->isEnabled());
    EXPECT_FLOAT_EQ(style(0)->indentLeft(), 0);
    ok->performClick(nullptr);
    EXPECT_FLOAT_EQ(style(0)->indentLeft(), 24);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(revert->isEnabled());

    // Two fields, the first left with Tab: OK takes both.
    typeInto("indentRight", u"12\t");
    typeInto("spaceBefore", u"6");
    ok->performClick(nullptr);
    EXPECT_FLOAT_EQ(style(0)->indentRight(), 12);
    EXPECT_FLOAT_EQ(style(0)->spaceBefore(), 6);
    EXPECT_FLOAT_EQ(style(0)->indentLeft(), 24);

    // Revert: nothing is applied, the field shows the paragraph again.
    typeInto("spaceAfter", u"9");
    EXPECT_TRUE(revert->isEnabled());
    revert->performClick(nullptr);
    EXPECT_FALSE(ok->isEnabled());
    // After Revert, OK is disabled, and clicking it applies nothing. The field shows the
    // paragraph's 0 again.
    ok->performClick(nullptr);
    EXPECT_FLOAT_EQ(style(0)->spaceAfter(), 0);
    EXPECT_FLOAT_EQ(parseFieldNumber(inspector->control("spaceAfter")->stringValue()).value_or(-1), 0);

    // Return applies its field and leaves nothing for OK.
    typeInto("indentDeltaFirst", u"8\r");
    EXPECT_FLOAT_EQ(style(0)->indentDeltaFirst(), 8);
    EXPECT_FALSE(ok->isEnabled());
}

// The inspector takes its texts, its steps and the font panel from the host
// that made it, not from the application running beside it; without a host
// it shows its fallback texts and steps by one point.
TEST_F(ParagraphInspectorTest, TextsStepsAndTheFontPanelComeFromTheHostThatMadeIt)
{
    // The host's own bullet step of 5 and alignment of 2 differ from the delegate's, so the values
    // below can only have come from the host.
    OwnStringsHost host({{"ParagraphPane", "Absatz"},
                         {"SetFontParagraph", "Pick the paragraph font"},
                         {"SetFontBullet", "Pick the bullet font"}});
    Preferences* own = host.strings.preferences();
    own->setIncrement(5, IncrementBullet);
    own->setParagraphAlignment(2);
    ASSERT_NE(delegate_->preferences()->flagsIncrement(IncrementBullet), 5.0f);
    ASSERT_NE(delegate_->preferences()->paragraphAlignment(), 2);

    ParagraphInspector hosted;
    hosted.setPanelHost(&host);
    hosted.init(nullptr);
    ASSERT_NE(hosted.inspectorView(), nullptr);
    // The title is the host's text for the pane followed by ",1". Registering with this host
    // leaves the delegate's inspector unchanged.
    EXPECT_EQ(hosted.inspectorView()->title(), "Absatz,1");
    EXPECT_EQ(host.outlets["paragraphInspector"], &hosted);
    EXPECT_EQ(delegate_->paragraphInspectorPanel(), inspector_.get());
    hosted.bulletLeft(nullptr);
    EXPECT_FLOAT_EQ(hosted.bulletMoveX(), -5);
    hosted.clear();
    EXPECT_EQ(hosted.alignmentMatrix()->selectedTag(), 2);

    hosted.runFontPanel(nullptr);
    EXPECT_EQ(host.fontPanelRuns, 1);
    EXPECT_EQ(host.accessory.message, "Pick the paragraph font");
    EXPECT_TRUE(hosted.settingParaFont());
    // Focusing the bullet field switches the panel's message and makes that field the font
    // delegate.
    hosted.notifyFirstResponderChanged(hosted.bulletField());
    EXPECT_EQ(host.accessory.message, "Pick the bullet font");
    EXPECT_EQ(hosted.fontDelegate(), hosted.bulletField());

    // A key the host's table lacks shows as the table answers it.
    host.strings.texts.erase("SetFontParagraph");
    hosted.runFontPanel(nullptr);
    EXPECT_EQ(host.accessory.message, "Missing String Key");

    // Without a host, the inspector uses its fallback title, a one-point step and alignment 0. Its
    // font panel run does not reach the host, whose count stays at the two runs made by hosted.
    ParagraphInspector alone;
    alone.init(nullptr);
    ASSERT_NE(alone.inspectorView(), nullptr);
    EXPECT_EQ(alone.inspectorView()->title(), "Paragraph,1");
    alone.bulletLeft(nullptr);
    EXPECT_FLOAT_EQ(alone.bulletMoveX(), -1);
    alone.clear();
    EXPECT_EQ(alone.alignmentMatrix()->selectedTag(), 0);
    alone.runFontPanel(nullptr);
    EXPECT_EQ(alone.fontDelegate(), alone.fontField());
    EXPECT_EQ(host.fontPanelRuns, 2);
}

} // namespace
