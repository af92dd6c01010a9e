// The page layout and paper commands: the shared print settings and the
// page-layout accessory tell the document its page size, arrangement and
// numbering; pages, runs and canvas follow.

#include "core/Values.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "foundation/StyleGraphic.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/PrintInfo.h"
#include "items/Item.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The accessory as a user leaves it.
class ScriptedAccessory : public PageLayoutAccessory {
public:
    // The view is null: these tests never show the panel, they only read and write its settings.
    kit::View* view() override { return nullptr; }
    void setUnitName(const std::string& name) override { unit = name; }
    void setSidedMode(int mode) override { sided = mode; }
    int sidedMode() const override { return sided; }
    void setTileMode(int mode) override { tile = mode; }
    int tileMode() const override { return tile; }
    void setPageNumber(int number) override { first = number; }
    int pageNumber() const override { return first; }
    void setPageNumberFormat(short f) override { format = f; }
    short pageNumberFormat() const override { return format; }
    // Copies the document's default tab spacing so that defaultTabFromDocument can hand the same
    // value back, whatever document it is asked about.
    void setDefaultTabInfo(const LayoutDocument* document) override { tab = document->settings().defaultTabSpacing(); }
    float defaultTabFromDocument(const LayoutDocument*) const override { return tab; }

    std::string unit;
    // sided and tile start at -1 so that a test can tell whether setupPageLayout wrote them; first
    // starts at 0.
    int sided = -1, tile = -1, first = 0;
    short format = 0;
    float tab = 0;
};

class PageLayoutCommandTest : public ::testing::Test {
protected:
    // Class registration and the initializers run once per suite, before any fixture builds a
    // LayoutDocument.
    static void SetUpTestSuite()
    {
        kit::registerValueClasses();
        StyleGraphic::initialize();
        Item::initialize();
        Page::initialize();
    }
    void SetUp() override
    {
        // The shared print info belongs to the whole process, so each test swaps in a fresh one
        // here and TearDown puts the saved one back; otherwise a paper set in one test would leak
        // into the next.
        saved_ = kit::PrintInfo::sharedPrintInfo();
        kit::PrintInfo::setSharedPrintInfo(std::make_shared<kit::PrintInfo>());
        // Starts from letter-size pages on letter paper, numbered from 1.
        document_.pageList().setPageSize(kit::makeSize(612, 792));
        document_.pageList().setPaperSize(kit::makeSize(612, 792));
        document_.pageList().setFirstPageNum(1);
        document_.pageList().setMasterPage(std::make_unique<Page>());
        // Four pages, then collapsePages(2, 1) folds pages 1 and 2 into a single run, and the
        // canvas is laid out in mode 1 so that the run exists as a canvas entry.
        ASSERT_TRUE(document_.pageList().addPages(4, 0));
        ASSERT_TRUE(document_.pageList().collapsePages(2, 1));
        document_.pageList().calcPageRectsFor(1);
    }
    void TearDown() override { kit::PrintInfo::setSharedPrintInfo(saved_); }

    // What the panel shows for the document, then OK with the paper given.
    void runWithPaper(kit::Size paper, kit::PrintInfo::Orientation orientation)
    {
        bool follows = false;
        document_.setupPageLayout(nullptr, &accessory_, &follows);
        kit::PrintInfo& info = *kit::PrintInfo::sharedPrintInfo();
        info.setPaperSize(paper);
        info.setOrientation(orientation);
        document_.processPageLayout(&accessory_, follows);
    }

    std::shared_ptr<kit::PrintInfo> saved_;
    LayoutDocument document_;
    ScriptedAccessory accessory_;
};

TEST_F(PageLayoutCommandTest, PagesRunsAndCanvasTakeANewPaper)
{
    struct Case {
        const char* name;
        kit::Size paper;
        kit::PrintInfo::Orientation orientation;
        kit::Size page;
    } cases[] = {
        {"A4", {595, 842}, kit::PrintInfo::Orientation::Portrait, {595, 842}},
        {"A4 landscape", {595, 842}, kit::PrintInfo::Orientation::Landscape, {842, 595}},
        {"Letter", {612, 792}, kit::PrintInfo::Orientation::Portrait, {612, 792}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure in this loop with the case name.
        SCOPED_TRACE(c.name);
        runWithPaper(c.paper, c.orientation);
        // For A4 landscape the page comes out as 842 by 595: the orientation swaps the paper's
        // width and height.
        EXPECT_EQ(document_.pageList().pageSize().width, c.page.width);
        EXPECT_EQ(document_.pageList().pageSize().height, c.page.height);
        // The paper followed: it was the page size before.
        EXPECT_EQ(document_.pageList().paperSize().width, c.page.width);
        for (int i = 0; i < document_.pageList().numPages(); ++i)
            EXPECT_EQ(document_.pageList().pageAt(i)->pageRect().size.width, c.page.width) << "page " << i;
        // The run is found through page 1, one of its collapsed pages. Its height follows the new
        // paper too.
        PageSet* run = document_.canvas().pageSetForCollapsedPage(document_.pageList().pageAt(1));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->pageRect().size.height, c.page.height);
        // Laid out again: the pages do not overlap and fit the canvas.
        const kit::Rect first = document_.pageList().pageAt(0)->pageRect();
        const kit::Rect last = document_.pageList().pageAt(3)->pageRect();
        // Pages 0 and 3 lie on either side of the run, so a layout left stale from the old paper
        // could make them overlap or pass the canvas edge.
        EXPECT_FALSE(kit::intersectsRect(first, last));
        EXPECT_LE(kit::maxX(last), document_.canvas().canvasSize().width);
        EXPECT_LE(kit::maxY(last), document_.canvas().canvasSize().height);
    }
    // The canvas was laid out for the last paper: laying it out again
    // changes nothing.
    const kit::Size canvas = document_.canvas().canvasSize();
    // Laying out again for mode 1 must give the same canvas size, which shows that
    // processPageLayout already laid it out in that mode.
    document_.pageList().calcPageRectsFor(1);
    EXPECT_EQ(document_.canvas().canvasSize().width, canvas.width);
    EXPECT_EQ(document_.canvas().canvasSize().height, canvas.height);
    // The shared settings show the page upright.
    runWithPaper({595, 842}, kit::PrintInfo::Orientation::Landscape);
    bool follows = false;
    document_.setupPageLayout(nullptr, &accessory_, &follows);
    EXPECT_TRUE(follows);
    EXPECT_EQ(kit::PrintInfo::sharedPrintInfo()->paperSize().width, 595);
    EXPECT_EQ(kit::PrintInfo::sharedPrintInfo()->orientation(), kit::PrintInfo::Orientation::Landscape);
}

TEST_F(PageLayoutCommandTest, ASizeOrFirstPageNumberOutOfRangeIsRefused)
{
    // NaN fails every comparison, so a range check written only with < or > would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (kit::Size bad : {kit::Size{0, 0}, kit::Size{-612, 792}, kit::Size{nan, 792}}) {
        bool follows = false;
        document_.setupPageLayout(nullptr, &accessory_, &follows);
        // The print settings refuse some sizes themselves; put it raw.
        kit::PrintInfo::sharedPrintInfo()->setValue(kit::PrintPaperSize, bad);
        document_.processPageLayout(&accessory_, follows);
        EXPECT_EQ(document_.pageList().pageSize().width, 612);
        EXPECT_EQ(document_.pageList().pageSize().height, 792);
    }
    // Each value is expected to leave the first page number at 1. SHRT_MAX - 2 is refused here
    // too; with four pages it would number the last page SHRT_MAX + 1.
    for (int first : {DocumentPages::FirstPageNumNotSet, SHRT_MAX - 2, SHRT_MAX + 10, INT_MIN}) {
        bool follows = false;
        document_.setupPageLayout(nullptr, &accessory_, &follows);
        accessory_.first = first;
        document_.processPageLayout(&accessory_, follows);
        EXPECT_EQ(document_.pageList().firstPageNum(), 1) << first;
    }
    bool follows = false;
    document_.setupPageLayout(nullptr, &accessory_, &follows);
    // A negative first page number inside 16 bits is accepted as it stands.
    accessory_.first = -5;
    document_.processPageLayout(&accessory_, follows);
    EXPECT_EQ(document_.pageList().firstPageNum(), -5);
}

// With facing pages, a first page number of other parity moves the pages
// from one side to the other; one of the same parity only renumbers.
TEST_F(PageLayoutCommandTest, FacingPagesAreLaidOutAgainOnlyForAParityChange)
{
    // The fixture's arrangement is mode 0, so with facing pages the accessory is shown tile code
    // 3. It is also shown the first page number, 1.
    document_.pageList().setSidedMode(1);
    bool follows = false;
    document_.setupPageLayout(nullptr, &accessory_, &follows);
    EXPECT_EQ(accessory_.sided, 1);
    EXPECT_EQ(accessory_.tile, 3);
    EXPECT_EQ(accessory_.first, 1);

    auto rects = [&] {
        std::vector<kit::Rect> out;
        for (int i = 0; i < document_.pageList().numPages(); ++i)
            out.push_back(document_.pageList().pageAt(i)->pageRect());
        return out;
    };
    // Compares only as many rectangles as the first list holds; both lists come from the same four
    // pages.
    auto same = [](const std::vector<kit::Rect>& a, const std::vector<kit::Rect>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!kit::equalRects(a[i], b[i]))
                return false;
        return true;
    };
    const std::vector<kit::Rect> before = rects();
    // Going from 1 to 3 keeps odd parity, so every page rectangle must stay where it was.
    accessory_.first = 3;
    document_.processPageLayout(&accessory_, follows);
    EXPECT_EQ(document_.pageList().firstPageNum(), 3);
    EXPECT_TRUE(same(rects(), before));
    // Going to 2 flips the parity, so pages change sides and at least one rectangle moves.
    accessory_.first = 2;
    document_.processPageLayout(&accessory_, follows);
    EXPECT_EQ(document_.pageList().firstPageNum(), 2);
    EXPECT_FALSE(same(rects(), before));
    // Tile code 3 reads as mode 0 with facing pages.
    EXPECT_EQ(document_.pageList().tileMode(), 0);
}

TEST_F(PageLayoutCommandTest, ArrangementModesKeepTwoBitsAndLayThePagesOut)
{
    const kit::Rect first = document_.pageList().pageAt(0)->pageRect();
    // Bit 8 is dropped and mode 1 remains. Mode 1 puts page 3 on another row than page 0, whereas
    // mode 0 lays all four in one row at the same height.
    document_.pageList().setTileMode(1 | 8);
    EXPECT_EQ(document_.pageList().tileMode(), 1);
    EXPECT_NE(document_.pageList().pageAt(3)->pageRect().origin.y, first.origin.y);
    document_.pageList().setTileMode(0);
    EXPECT_EQ(document_.pageList().pageAt(3)->pageRect().origin.y, first.origin.y);
}

// The panel measures in the document's own unit, whatever the application's
// preference says.
TEST_F(PageLayoutCommandTest, ThePanelIsToldTheDocumentsOwnUnit)
{
    const struct {
        int kind;
        const char* name;
    } cases[] = {{UNITS_PICAS, "Picas"},
                 {UNITS_POINTS, "Points"},
                 {UNITS_INCHES, "Inches"},
                 {UNITS_CENTIMETERS, "Centimeters"}};
    // The preference's unit is read once so that the loop can check that setting the document's
    // unit never changes it.
    const int application = UnitsInfo(document_.preferences()).units();
    for (const auto& c : cases) {
        ASSERT_NE(document_.unitsInfo(), nullptr);
        document_.unitsInfo()->setUnits(c.kind);
        bool follows = false;
        document_.setupPageLayout(nullptr, &accessory_, &follows);
        EXPECT_EQ(accessory_.unit, c.name);
        EXPECT_EQ(UnitsInfo(document_.preferences()).units(), application);
    }
}

// The accessory is shared by every document: each shows its own
// arrangement, with codes 3 and 4 for modes 0 and 2 with facing pages.
TEST_F(PageLayoutCommandTest, EveryDocumentShowsItsOwnArrangement)
{
    const struct {
        int tile;
        int sided;
        int shown;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {0, 1, 3}, {1, 1, 1}, {2, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tile " << c.tile << " sided " << c.sided);
        document_.pageList().setTileMode(c.tile);
        document_.pageList().setSidedMode(c.sided);
        // What the last document left.
        accessory_.tile = 9;
        bool follows = false;
        document_.setupPageLayout(nullptr, &accessory_, &follows);
        EXPECT_EQ(accessory_.tile, c.shown);
        EXPECT_EQ(accessory_.sided, c.sided);
        // Read back unchanged.
        document_.setEdited(false);
        document_.processPageLayout(&accessory_, follows);
        EXPECT_EQ(document_.pageList().tileMode(), c.tile);
        EXPECT_EQ(document_.pageList().sidedMode(), c.sided);
        EXPECT_FALSE(document_.isEdited());
    }
}

} // namespace
