// The page-layout accessory over a word-processor document: the margins,
// header and footer distances shown in the document's unit and written back
// to its fixed guides, the framework's fields, and the page layout command
// run as a user runs it.

#include "app/tests/WordProcessorFixture.h"

#include "appkit/CellMatrix.h"
#include "appkit/PageLayout.h"
#include "appkit/PopUpButton.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/PrintInfo.h"
#include "panels/ScrivlyPageLayoutAccessory.h"

#include <cmath>
#include <vector>

namespace {

class PageLayoutAccessoryTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        kit::PrintInfo::initialize();
        PanelLayoutAccessory::initialize();
        savedPrintInfo_ = kit::PrintInfo::sharedPrintInfo();
        kit::PrintInfo::setSharedPrintInfo(std::make_shared<kit::PrintInfo>());
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        accessory_ = dynamic_cast<ScrivlyPageLayoutAccessory*>(delegate_->pageLayoutAccessory(true));
        ASSERT_NE(accessory_, nullptr);
        ASSERT_NE(accessory_->view(), nullptr);
        paper_ = document_->pageList().paperRect().size;
    }
    void TearDown() override
    {
        kit::PrintInfo::setSharedPrintInfo(savedPrintInfo_);
        WordProcessorTest::TearDown();
    }

    void setUnits(int kind) { document_->unitsInfo()->setUnits(kind); }

    // The panel's run without the panel: set-up, the user's typing, OK.
    void runWith(const std::function<void()>& typing)
    {
        bool follows = false;
        document_->setupPageLayout(nullptr, accessory_, &follows);
        typing();
        document_->processPageLayout(accessory_, follows);
    }

    std::vector<float> guides() const
    {
        std::vector<float> at;
        for (int slot = 0; slot < ScrivlyDocument::GuideSlotCount; ++slot)
            at.push_back(document_->locationAt(slot));
        return at;
    }

    std::shared_ptr<kit::PrintInfo> savedPrintInfo_;
    ScrivlyDocument* document_ = nullptr;
    ScrivlyPageLayoutAccessory* accessory_ = nullptr;
    kit::Size paper_;
};

// A margin is a distance from its own edge; one that would put the guide
// at or beyond the far edge puts it 72 points in from there instead.
TEST_F(PageLayoutAccessoryTest, MarginsConvertBetweenGuidesAndTypedDistances)
{
    setUnits(UNITS_POINTS);
    const float W = paper_.width, H = paper_.height;
    ASSERT_GT(W, 144.0f);
    ASSERT_GT(H, 144.0f);
    const struct {
        bool vertical;
        bool relative;
        float typed;
        float location;
    } cases[] = {
        // Inside the paper.
        {true, false, 100, 100},
        {true, true, 100, H - 100},
        {false, false, 50, 50},
        {false, true, 50, W - 50},
        // At the far edge and beyond it.
        {true, false, H, H - 72},
        {true, false, H + 300, H - 72},
        {true, true, H, 72},
        {true, true, H + 300, 72},
        {false, false, W, W - 72},
        {false, false, W + 1, W - 72},
        {false, true, W, 72},
        {false, true, W + 1, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vertical " << c.vertical << " relative " << c.relative << " typed "
                                          << c.typed);
        EXPECT_FLOAT_EQ(accessory_->marginCoordValue(c.typed, c.vertical, c.relative, *document_), c.location);
    }
    // Shown back as the distance from the margin's own edge.
    EXPECT_EQ(accessory_->marginDisplayString(100, true, false, *document_), "100.000");
    EXPECT_EQ(accessory_->marginDisplayString(H - 100, true, true, *document_), "100.000");
    EXPECT_EQ(accessory_->marginDisplayString(W - 50, false, true, *document_), "50.000");

    // In the document's unit: centimetres, inches, picas.
    setUnits(UNITS_CENTIMETERS);
    EXPECT_NEAR(accessory_->marginCoordValue(3, false, false, *document_), 85.0394f, 0.001f);
    EXPECT_EQ(accessory_->marginDisplayString(85.03937f, false, false, *document_), "3.000");
    setUnits(UNITS_INCHES);
    EXPECT_FLOAT_EQ(accessory_->marginCoordValue(1, true, true, *document_), H - 72);
    EXPECT_EQ(accessory_->marginDisplayString(H - 36, true, true, *document_), "0.500");
    setUnits(UNITS_PICAS);
    EXPECT_EQ(accessory_->marginDisplayString(36, true, false, *document_), "3.000");

    // Heights run from their guide: up for the footer, down for the header.
    setUnits(UNITS_INCHES);
    Guide guide(100, 'h');
    EXPECT_FLOAT_EQ(accessory_->headerCoordValue(0.5f, &guide, false, *document_), 136);
    EXPECT_FLOAT_EQ(accessory_->headerCoordValue(0.5f, &guide, true, *document_), 64);
    EXPECT_EQ(accessory_->headerDisplayString(136, &guide, *document_), "0.500");
    EXPECT_EQ(accessory_->headerDisplayString(64, &guide, *document_), "0.500");
}

// Opening the panel and pressing OK without typing leaves the document as it
// was, whatever its unit: the fields show rounded values.
TEST_F(PageLayoutAccessoryTest, AnUntouchedOkChangesNothingInEachUnit)
{
    const struct {
        int kind;
        const char* abbreviation;
    } units[] = {{UNITS_PICAS, "pc"}, {UNITS_POINTS, "pt"}, {UNITS_INCHES, "in"}, {UNITS_CENTIMETERS, "cm"}};
    document_->settings().setDefaultTabSpacing(35.3f);
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.abbreviation);
        setUnits(unit.kind);
        document_->setEdited(false);
        const std::vector<float> before = guides();
        const kit::Size page = document_->pageList().pageSize();
        const int first = document_->pageList().firstPageNum();
        runWith([&] {
            for (kit::TextField* field : {accessory_->topMarginUnitsField(), accessory_->footersUnitsField(),
                                          accessory_->defaultTabsUnitsField()})
                EXPECT_EQ(field->stringValue(), unit.abbreviation);
        });
        EXPECT_EQ(guides(), before);
        EXPECT_EQ(document_->settings().defaultTabSpacing(), 35.3f);
        EXPECT_EQ(document_->pageList().pageSize().width, page.width);
        EXPECT_EQ(document_->pageList().firstPageNum(), first);
        EXPECT_FALSE(document_->isEdited());
    }
}

TEST_F(PageLayoutAccessoryTest, TypedMarginsMoveTheGuidesInTheDocumentsUnit)
{
    setUnits(UNITS_CENTIMETERS);
    document_->setEdited(false);
    runWith([&] {
        accessory_->leftMarginField()->setStringValue("3");
        accessory_->topMarginField()->setStringValue("2.5");
        accessory_->headersHeightField()->setStringValue("1");
    });
    EXPECT_NEAR(document_->leftMargin(), 85.039f, 0.01f);
    EXPECT_NEAR(document_->topMargin(), 70.866f, 0.01f);
    EXPECT_NEAR(document_->headerBottomLocation() - document_->headerTopLocation(), 28.346f, 0.01f);
    EXPECT_TRUE(document_->isEdited());
    // The master text frame follows its guides.
    TextItem* main = document_->mainTextItem();
    ASSERT_NE(main, nullptr);
    EXPECT_NEAR(main->frame().origin.x, 85.039f, 0.01f);

    // Less than a whole point from where it is leaves the guide.
    const float left = document_->leftMargin();
    document_->setEdited(false);
    runWith([&] { accessory_->leftMarginField()->setStringValue("3.01"); });
    EXPECT_EQ(document_->leftMargin(), left);
    EXPECT_FALSE(document_->isEdited());
}

// What is not a length leaves its guide; crossing margins are put right by
// the document's own repair.
TEST_F(PageLayoutAccessoryTest, BadMarginsLeaveTheirGuides)
{
    setUnits(UNITS_POINTS);
    for (const char* typed : {"abc", "", "nan", "-5", "1,5", "inf", "1e40", "12pt"}) {
        SCOPED_TRACE(typed);
        document_->setEdited(false);
        const std::vector<float> before = guides();
        runWith([&] {
            for (kit::TextField* field :
                 {accessory_->leftMarginField(), accessory_->rightMarginField(), accessory_->topMarginField(),
                  accessory_->bottomMarginField(), accessory_->headersMarginField(), accessory_->headersHeightField(),
                  accessory_->footersMarginField(), accessory_->footersHeightField()})
                field->setStringValue(typed);
        });
        EXPECT_EQ(guides(), before);
        EXPECT_FALSE(document_->isEdited());
    }
    // A header or footer height that would reach off the paper leaves its
    // guide.
    for (const char* typed : {"100000", "1e30"}) {
        SCOPED_TRACE(typed);
        const std::vector<float> before = guides();
        runWith([&] {
            accessory_->headersHeightField()->setStringValue(typed);
            accessory_->footersHeightField()->setStringValue(typed);
        });
        EXPECT_EQ(guides(), before);
    }
    // A top margin beyond the paper goes 72 points above the bottom edge,
    // below the bottom margin: the repair keeps the text frame's height.
    runWith([&] { accessory_->topMarginField()->setStringValue("100000"); });
    EXPECT_FLOAT_EQ(document_->topMargin(), paper_.height - 72);
    EXPECT_GE(document_->bottomMargin(), document_->topMargin());
    // A left margin right of the right one.
    runWith([&] { accessory_->leftMarginField()->setStringValue(std::to_string(int(paper_.width - 80))); });
    EXPECT_GE(document_->rightMargin(), document_->leftMargin());
    ASSERT_NE(document_->mainTextItem(), nullptr);
    EXPECT_GE(document_->mainTextItem()->frame().size.width, 0.0f);
}

// The word processor lays its pages out one way and single-sided, whatever
// the matrices show.
TEST_F(PageLayoutAccessoryTest, TheWordProcessorAnswersTileTwoAndSingleSided)
{
    accessory_->tileMatrix()->selectCellWithTag(4);
    accessory_->sidedRadio()->selectCellWithTag(1);
    EXPECT_EQ(accessory_->tileMode(), 2);
    EXPECT_EQ(accessory_->sidedMode(), 0);
    runWith([&] {
        accessory_->tileMatrix()->selectCellWithTag(3);
        accessory_->sidedRadio()->selectCellWithTag(1);
    });
    EXPECT_EQ(document_->pageList().tileMode(), 2);
    EXPECT_EQ(document_->pageList().sidedMode(), 0);
}

// The sides follow the arrangement and the arrangement the sides.
TEST_F(PageLayoutAccessoryTest, TilingAndSidesFollowEachOther)
{
    kit::CellMatrix* tiles = accessory_->tileMatrix();
    kit::CellMatrix* sides = accessory_->sidedRadio();
    const struct {
        int tile;
        int sidedBefore;
        int sidedAfter;
    } tiling[] = {{0, 1, 0}, {2, 1, 0}, {3, 0, 1}, {4, 0, 1}, {1, 0, 0}, {1, 1, 1}};
    for (const auto& c : tiling) {
        SCOPED_TRACE(::testing::Message() << "tile " << c.tile << " sided " << c.sidedBefore);
        sides->selectCellWithTag(c.sidedBefore);
        tiles->selectCellWithTag(c.tile);
        accessory_->changeTiling(tiles);
        EXPECT_EQ(sides->selectedTag(), c.sidedAfter);
    }
    const struct {
        int sided;
        int tileBefore;
        int tileAfter;
    } siding[] = {{1, 0, 3}, {1, 2, 4}, {1, 1, 1}, {1, 4, 4}, {0, 3, 0}, {0, 4, 2}, {0, 1, 1}, {0, 2, 2}};
    for (const auto& c : siding) {
        SCOPED_TRACE(::testing::Message() << "sided " << c.sided << " tile " << c.tileBefore);
        tiles->selectCellWithTag(c.tileBefore);
        sides->selectCellWithTag(c.sided);
        accessory_->changeSided(sides);
        EXPECT_EQ(tiles->selectedTag(), c.tileAfter);
    }
}

// The first page number shows in the format chosen, and is read in it.
TEST_F(PageLayoutAccessoryTest, TheFirstPageNumberFollowsTheNumberingFormat)
{
    kit::PopUpButton* formats = accessory_->numberPopup();
    kit::TextField* number = accessory_->numberField();
    accessory_->setPageNumberFormat(0);
    accessory_->setPageNumber(14);
    EXPECT_EQ(number->stringValue(), "14");
    const struct {
        short format;
        const char* shown;
    } cases[] = {{1, "xiv"}, {2, "XIV"}, {3, "n"}, {4, "N"}, {0, "14"}};
    for (const auto& c : cases) {
        formats->selectItemAtIndex(c.format);
        accessory_->changePageFormat(formats);
        EXPECT_EQ(number->stringValue(), c.shown);
        EXPECT_EQ(accessory_->pageNumberFormat(), c.format);
        EXPECT_EQ(accessory_->pageNumber(), 14);
    }
    // Typed in roman, read in roman.
    accessory_->setPageNumberFormat(1);
    number->setStringValue("ix");
    EXPECT_EQ(accessory_->pageNumber(), 9);
    EXPECT_EQ(accessory_->_startPage(), 9);
    // A format set by the document shows the number in it.
    accessory_->setPageNumber(3);
    accessory_->setPageNumberFormat(2);
    EXPECT_EQ(number->stringValue(), "III");
}

// The default tab spacing shows in the document's unit and comes back in
// points; what is not a length leaves it.
TEST_F(PageLayoutAccessoryTest, TheDefaultTabSpacingIsShownAndReadInTheDocumentsUnit)
{
    setUnits(UNITS_CENTIMETERS);
    document_->settings().setDefaultTabSpacing(72);
    accessory_->setDefaultTabInfo(document_);
    EXPECT_EQ(accessory_->defaultTabsField()->stringValue(), "2.540");
    EXPECT_EQ(accessory_->defaultTabsUnitsField()->stringValue(), "cm");
    accessory_->defaultTabsField()->setStringValue("1");
    EXPECT_NEAR(accessory_->defaultTabFromDocument(document_), 28.346f, 0.001f);
    for (const char* bad : {"abc", "-1", "nan", "1,5"}) {
        accessory_->defaultTabsField()->setStringValue(bad);
        EXPECT_EQ(accessory_->defaultTabFromDocument(document_), 72.0f) << bad;
    }
    EXPECT_EQ(accessory_->defaultTabFromDocument(nullptr), 0.0f);
}

// Document > Page Layout… as a user meets it: the accessory shows below
// the panel's controls, a left margin of 3 cm typed, the accessory's OK.
// The view comes back to the accessory after the run, for the next one.
// A page an undo record holds while the margins change comes back with them.
// The first page of a long text is deleted (the layout adds a page at the
// end for the text it held), and the margins change while it is away; or
// it comes back by Undo (which takes the added page away again) before the
// margins change, and Redo brings that page back. Every page's text then
// runs between the new margins, in the window and in the file.
TEST_F(PageLayoutAccessoryTest, APageAnUndoRecordHeldComesBackWithTheMarginsSetMeanwhile)
{
    setUnits(UNITS_POINTS);
    std::string text;
    while (text.size() < 7000)
        text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
    typeText(*document_, text);
    const auto settle = [&] {
        for (int round = 0; round < 4; ++round) {
            for (TextFlow* flow : document_->flows())
                flow->completeLayout();
            kit::RunLoop::currentRunLoop().fireDueTimers(kit::DefaultRunLoopMode);
        }
    };
    settle();
    ASSERT_GE(document_->pageList().numPages(), 2);
    UndoInfo* undo = document_->undoInfo();
    float left = 100;
    const auto newMargins = [&] {
        left += 10;
        runWith([&] { accessory_->leftMarginField()->setStringValue(std::to_string(int(left))); });
        ASSERT_FLOAT_EQ(document_->leftMargin(), left);
    };
    const struct {
        const char* name;
        // After the first page was deleted: the margins change and the page
        // comes back.
        std::function<void()> steps;
    } cases[] = {
        {"new margins, then Undo", [&] {
             newMargins();
             ASSERT_TRUE(undo->undo());
         }},
        {"Undo, new margins, then Redo", [&] {
             ASSERT_TRUE(undo->undo());
             settle();
             newMargins();
             ASSERT_TRUE(undo->redo());
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(undo->execute(UndoPage::deletingRuns({{1, 0}})));
        settle();
        c.steps();
        settle();
        const kit::Rect wanted = document_->mainTextItem()->frame();
        ASSERT_FLOAT_EQ(wanted.origin.x, left);
        // Each page's main text, in the window and in the file.
        const auto columns = [](LayoutDocument& doc) {
            std::vector<kit::Rect> frames;
            for (const auto& page : doc.pageList().pages())
                frames.push_back(doc.mainTextItemForPage(page.get())->frame());
            return frames;
        };
        const std::vector<kit::Rect> shown = columns(*document_);
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], wanted) << "page " << i + 1;
        const std::string file = path("margins" + std::to_string(round++) + ".syb");
        ASSERT_TRUE(document_->saveFile(file, false));
        std::unique_ptr<LayoutDocument> prototype = document_->makeDocument();
        LayoutDocument* opened = prototype->file().initFromFile(file, true);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(columns(*opened), shown);
        (void)delegate_->removeDocument(opened);
    }
}

TEST_F(PageLayoutAccessoryTest, ThePageLayoutCommandShowsTheAccessoryAndAppliesIt)
{
    setUnits(UNITS_CENTIMETERS);
    kit::PageLayout* panel = kit::PageLayout::pageLayout();
    kit::View* view = accessory_->view();
    // What is typed into the left margin (nothing: OK at once), and where
    // the margin is after OK.
    const struct {
        const char* typed;
        float left;
        bool edited;
    } runs[] = {{"3", 85.039f, true}, {"2", 56.693f, true}, {nullptr, 56.693f, false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.typed ? run.typed : "untouched");
        const kit::Size page = document_->pageList().pageSize();
        document_->setEdited(false);
        bool shown = false;
        std::string unitShown;
        auto typing = kit::Timer::timerWithTimeInterval(
            0.05,
            [&](kit::Timer&) {
                shown = panel->accessoryView() == view && view->window() == panel;
                unitShown = panel->unitsPopUp()->titleOfSelectedItem();
                if (run.typed)
                    accessory_->leftMarginField()->setStringValue(run.typed);
                accessory_->ok(nullptr);
            },
            false);
        kit::RunLoop::currentRunLoop().addTimer(typing, kit::ModalPanelRunLoopMode);
        auto guard = kit::Timer::timerWithTimeInterval(
            30.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
        document_->commands().runPageLayout(nullptr);
        guard->invalidate();
        EXPECT_TRUE(shown);
        EXPECT_EQ(unitShown, "Centimeters");
        EXPECT_NEAR(document_->leftMargin(), run.left, 0.01f);
        // The paper shown in centimetres comes back exactly.
        EXPECT_EQ(document_->pageList().pageSize().width, page.width);
        EXPECT_EQ(document_->pageList().pageSize().height, page.height);
        EXPECT_EQ(document_->isEdited(), run.edited);
        // Back with the accessory, out of the panel.
        EXPECT_EQ(accessory_->view(), view);
        EXPECT_EQ(panel->accessoryView(), nullptr);
        EXPECT_EQ(view->window(), nullptr);
    }
}

} // namespace
