/*
 * Tests the paragraph numbering panel, loaded from its nib and run modally for the test document.
 * Because runModalForDocument blocks, each test hands its user steps to a Driver, which fires them
 * from the modal run loop; the steps must end with ok or cancel, or the run never returns.
 * setNumbering writes the document's table with a placeholder in front, so levels are read from 1.
 * The cases cover what OK and Cancel leave in the table, level tags out of range, clamping of
 * typed numbers, texts the document's character set lacks, a panel made without its nib, and
 * renumbering through the application's command.
 */
#include "view/tests/EditingTestSupport.h"

#include "panels/PanelAutonumbering.h"

#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/RunLoop.h"
#include "core/Encoding.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <cstring>
#include <functional>

namespace {

using Level = TextDocument::NumberingLevel;

// Fills the owner's outlet as the application delegate's registry does.
class NumberingOwner : public kit::Responder, public kit::NibOwner {
public:
    std::string className() const override { return "NumberingOwner"; }
    bool setOutlet(const std::string& name, kit::Object* object) override
    {
        // Any other outlet name is refused, so the loader can report outlets this owner does not
        // fill.
        if (name != "paragraphNumberingPanel")
            return false;
        // A nil or wrongly typed object leaves panel null and answers false, which SetUp's checks
        // then catch.
        panel = dynamic_cast<PanelAutonumbering*>(object);
        return panel != nullptr;
    }
    PanelAutonumbering* panel = nullptr;
};

// What the user does once the modal run has begun.
class Driver : public kit::Responder {
public:
    std::string className() const override { return "NumberingDriver"; }
    explicit Driver(std::function<void()> step) : step_(std::move(step))
    {
        // The action runs the step once per perform; it returns nothing to the sender.
        setAction("drive:", [this](kit::Object*) -> kit::Object* {
            step_();
            return nullptr;
        });
    }
    // The delay of 0.01 seconds and the modal panel mode alone mean the step fires only once
    // runModalForDocument has started its loop, not in the default mode before it.
    void later() { performSelector("drive:", nullptr, 0.01, {kit::ModalPanelRunLoopMode}); }

private:
    std::function<void()> step_;
};

class PanelAutonumberingTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        PanelAutonumbering::initialize();
        // made_ takes ownership of the objects the nib creates; the owner only keeps the panel
        // pointer.
        ASSERT_TRUE(kit::NibLoader::loadNibFile("PanelAutonumbering.nib", &owner_, &made_));
        panel_ = owner_.panel;
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override
    {
        // The nib's objects are released before the base fixture tears down the document and
        // application.
        made_.clear();
        EditingTest::TearDown();
    }

    void setNumbering(std::vector<Level> levels)
    {
        // The count is taken before the placeholder goes in: {Level{}, two} is stored as three
        // entries with a count of 2, and {} as one placeholder with a count of 0.
        const int count = int(levels.size());
        levels.insert(levels.begin(), Level{});
        document_->settings().setParagraphNumbering(std::move(levels), count);
    }

    // Runs the panel with the user's steps, answering the run's answer.
    int run(std::function<void()> steps)
    {
        // The driver is scheduled before the blocking call and lives on this frame until the run
        // has ended.
        Driver driver(std::move(steps));
        driver.later();
        return panel_->runModalForDocument(document_.get());
    }

public:
    void visit(int tag)
    {
        kit::CellMatrix* levels = panel_->levelSelector();
        kit::Cell* cell = levels->cellWithTag(tag);
        // A failed assert here returns only from visit; the caller's steps carry on.
        ASSERT_NE(cell, nullptr) << tag;
        (void)levels->selectCellWithTag(tag);
        // Selecting the cell alone does nothing more; inspectLevel is what shows the level, as a
        // click on the selector would.
        panel_->inspectLevel(levels);
    }

    NumberingOwner owner_;
    std::vector<std::unique_ptr<kit::Object>> made_;
    PanelAutonumbering* panel_ = nullptr;
};

TEST_F(PanelAutonumberingTest, OKAndCancelHandTheDocumentTheTablesTheLevelsVisitedDefine)
{
    struct Case {
        const char* name;
        std::vector<Level> before;
        std::function<void(PanelAutonumberingTest&)> steps;
        bool ok;
        // The levels after, from 1.
        std::vector<Level> after;
    };
    const Level two{std::string("("), std::string(")"), 3, 2, 4, 1};
    // Visiting a level past the last defined one fills every level up to it with defaults, so two
    // levels and a visit to 5 give five; Cancel keeps the table even after a level was visited and
    // a field edited.
    const Case cases[] = {
        {"untouched OK on no table defines level 1", {}, nullptr, true, {Level{}}},
        {"visiting level 5 of two defines 3 to 5",
         {Level{}, two},
         [](PanelAutonumberingTest& t) { t.visit(5); },
         true,
         {Level{}, two, Level{}, Level{}, Level{}}},
        {"level 1 never attaches",
         {},
         [](PanelAutonumberingTest& t) { t.panel_->attachPreviousCheckbox()->setState(kit::OnState); },
         true,
         {Level{}}},
        {"level 2 may attach",
         {},
         [](PanelAutonumberingTest& t) {
             t.visit(2);
             t.panel_->attachPreviousCheckbox()->setState(kit::OnState);
             (void)t.panel_->styleMatrix()->selectCellWithTag(8);
         },
         true,
         {Level{}, Level{std::nullopt, std::nullopt, 1, 0, 8, 1}}},
        {"Cancel leaves the table", {Level{}, two},
         [](PanelAutonumberingTest& t) {
             t.visit(4);
             t.panel_->startNumberField()->setStringValue("9");
         },
         false,
         {Level{}, two}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own table, since the previous case's OK changed the document.
        setNumbering(c.before);
        const int answer = run([&] {
            if (c.steps)
                c.steps(*this);
            if (c.ok)
                panel_->ok(nullptr);
            else
                panel_->cancel(nullptr);
        });
        // The run answers 1 for OK and 0 for Cancel, and either closes the panel.
        EXPECT_EQ(answer, c.ok ? 1 : 0);
        EXPECT_FALSE(panel_->isVisible());
        // Comparing the count first makes the per-field loop below cover exactly the levels
        // expected.
        ASSERT_EQ(document_->settings().paragraphNumberingCount(), int(c.after.size()));
        for (int level = 1; level <= int(c.after.size()); ++level) {
            SCOPED_TRACE(level);
            const Level* got = document_->settings().paragraphNumberingLevel(level);
            const Level& want = c.after[std::size_t(level - 1)];
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->prefix, want.prefix);
            EXPECT_EQ(got->suffix, want.suffix);
            EXPECT_EQ(got->start, want.start);
            EXPECT_EQ(got->width, want.width);
            EXPECT_EQ(got->displayType, want.displayType);
            EXPECT_EQ(got->attachPrevious, want.attachPrevious);
        }
    }
}

TEST_F(PanelAutonumberingTest, LevelTagsOutsideOneToThirtyTwoAreIgnored)
{
    setNumbering({Level{}});
    int shownAfter = -1;
    const int answer = run([&] {
        kit::CellMatrix* levels = panel_->levelSelector();
        kit::Cell* cell = levels->cellWithTag(32);
        // Cell 32 is retagged with each bad value so that selecting it reaches inspectLevel with
        // that tag; every one must leave row 1 shown and the count at 1.
        for (int bad : {0, 33, -1, 1000}) {
            cell->setTag(bad);
            (void)levels->selectCellWithTag(bad);
            panel_->inspectLevel(levels);
            EXPECT_EQ(panel_->selectedRow(), 1) << bad;
            EXPECT_EQ(panel_->paragraphNumberingCount(), 1) << bad;
        }
        // With its tag put back, visiting 32 shows row 32, and OK leaves 32 levels defined.
        cell->setTag(32);
        visit(32);
        shownAfter = panel_->selectedRow();
        panel_->ok(nullptr);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shownAfter, 32);
    EXPECT_EQ(document_->settings().paragraphNumberingCount(), 32);
}

TEST_F(PanelAutonumberingTest, NumbersAreClampedToSixteenBitsAndWidthsToZeroOrMore)
{
    struct Case {
        const char* typed;
        short start;
        short width;
    };
    // Start and width both clamp to a 16-bit short; width is also floored at 0, so "-5" gives
    // start -5, width 0. Fractions truncate, "12.7" to 12; text with no number, an empty field and
    // "nan" give 0; "inf" gives 32767.
    const Case cases[] = {
        {"12", 12, 12},        {"12.7", 12, 12},      {"-5", -5, 0},        {"70000", 32767, 32767},
        {"-70000", -32768, 0}, {"1e40", 32767, 32767}, {"-1e40", -32768, 0}, {"abc", 0, 0},
        {"", 0, 0},            {"nan", 0, 0},         {"inf", 32767, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setNumbering({});
        EXPECT_EQ(run([&] {
                      panel_->startNumberField()->setStringValue(c.typed);
                      panel_->numberWidthField()->setStringValue(c.typed);
                      panel_->ok(nullptr);
                  }),
                  1);
        const Level* level = document_->settings().paragraphNumberingLevel(1);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->start, c.start);
        EXPECT_EQ(level->width, c.width);
    }
}

TEST_F(PanelAutonumberingTest, TextsAreKeptInTheDocumentsSetAndACharacterItLacksIsRefused)
{
    // The single byte that the NeXTSTEP encoding gives for é, so the stored prefix is in the
    // document's set, not UTF-8.
    const unsigned char eAcute = *kit::fromUnicode(kit::Encoding::NeXTSTEP, U'\u00e9');
    setNumbering({Level{std::string(1, char(eAcute)), std::nullopt, 1, 0, 0, 0}});
    std::string shownPrefix;
    bool stillRunning = false;
    int beeps = 0;
    const int answer = run([&] {
        // Read back as UTF-8 "é": the panel converts the document's bytes to the field's text.
        shownPrefix = panel_->prefixField()->stringValue();
        // A check mark has no code: OK refuses, the run goes on.
        panel_->suffixField()->setStringValue("\u2713");
        // The difference in beeps around the refused OK must be exactly one.
        const int before = alerts_->beeps();
        panel_->ok(nullptr);
        beeps = alerts_->beeps() - before;
        stillRunning = app_->modalWindow() == panel_;
        // Nor may another level be shown.
        visit(3);
        EXPECT_EQ(panel_->selectedRow(), 1);
        // Both texts now map into the set, so this OK ends the run; the suffix is stored as the é
        // byte followed by ")".
        panel_->suffixField()->setStringValue("\u00e9)");
        panel_->prefixField()->setStringValue(std::string(10000, 'x'));
        panel_->ok(nullptr);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shownPrefix, "\u00e9");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(stillRunning);
    const Level* level = document_->settings().paragraphNumberingLevel(1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->suffix, std::string(1, char(eAcute)) + ")");
    // Long texts are kept whole.
    ASSERT_TRUE(level->prefix);
    EXPECT_EQ(level->prefix->size(), 10000u);
    // The refused visit to level 3 defined nothing, so the table still has one level.
    EXPECT_EQ(document_->settings().paragraphNumberingCount(), 1);
}

TEST_F(PanelAutonumberingTest, EmptyValueOutletsGetCellsOfTheirOwn)
{
    // Made directly rather than from the nib, so none of its outlets is connected.
    PanelAutonumbering bare;
    bare.awakeFromNib();
    // awakeFromNib has to supply a cell of its own for each of these value outlets.
    for (kit::Cell* cell : {bare.startNumberField(), bare.numberWidthField(), bare.prefixField(), bare.suffixField(),
                            bare.attachPreviousCheckbox()})
        ASSERT_NE(cell, nullptr);
    // Start 4 and display type 5; with no style matrix the type must come back unchanged after OK.
    setNumbering({Level{std::nullopt, std::nullopt, 4, 0, 5, 0}});
    Driver driver([&] {
        EXPECT_EQ(bare.startNumberField()->stringValue(), "4");
        bare.startNumberField()->setStringValue("7");
        bare.ok(nullptr);
    });
    driver.later();
    EXPECT_EQ(bare.runModalForDocument(document_.get()), 1);
    // No style matrix: the style stays.
    EXPECT_EQ(document_->settings().paragraphNumberingLevel(1)->start, 7);
    EXPECT_EQ(document_->settings().paragraphNumberingLevel(1)->displayType, 5);
}

TEST_F(PanelAutonumberingTest, OKThroughTheCommandRenumbersTheText)
{
    // The registry's own panel, from the same file.
    delegate_->setOutlet("paragraphNumberingPanel", panel_);
    ASSERT_EQ(delegate_->paragraphNumberingPanel(false), panel_);
    // Three paragraphs at level 1, each holding "x", with a newline between them.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            type(flow_, "\n");
        flow_->currentParagraph()->setAutonumberLevel(1);
        type(flow_, "x");
    }
    setNumbering({Level{}});
    flow_->recomputeAllParagraphNumbering();
    // Collects the number text of numbered paragraphs in order.
    auto numbers = [this] {
        std::vector<std::string> out;
        for (const auto& paragraph : flow_->paragraphList())
            if (paragraph->isNumbered())
                out.push_back(paragraph->autonumberWord()->text());
        return out;
    };
    ASSERT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3"}));

    // Style tag 4 with prefix "(" turns 1, 2, 3 into "(i", "(ii", "(iii".
    Driver roman([&] {
        (void)panel_->styleMatrix()->selectCellWithTag(4);
        panel_->prefixField()->setStringValue("(");
        panel_->ok(nullptr);
    });
    roman.later();
    // The command runs the same panel modally; the driver scheduled just before supplies the
    // user's steps.
    delegate_->performSelector("runParaNumbering:", nullptr);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"(i", "(ii", "(iii"}));

    // Cancel tells the text nothing.
    Driver cancel([&] {
        (void)panel_->styleMatrix()->selectCellWithTag(0);
        panel_->cancel(nullptr);
    });
    cancel.later();
    // Tag 0 is selected before Cancel, yet neither the table nor the text changes.
    delegate_->performSelector("runParaNumbering:", nullptr);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"(i", "(ii", "(iii"}));

    // A prefix of 10,000 characters numbers and lays out whole.
    Driver longer([&] {
        panel_->prefixField()->setStringValue(std::string(10000, 'p'));
        panel_->ok(nullptr);
    });
    longer.later();
    delegate_->performSelector("runParaNumbering:", nullptr);
    const std::vector<std::string> after = numbers();
    ASSERT_EQ(after.size(), 3u);
    const char* const romans[] = {"i", "ii", "iii"};
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].size(), 10000u + std::strlen(romans[i]));
        EXPECT_EQ(after[i].substr(0, 10000), std::string(10000, 'p'));
        EXPECT_EQ(after[i].substr(10000), romans[i]);
    }
}

} // namespace
