/*
 * Exercises the layout document's page list, canvas, masters, selection, links and set-up with
 * gtest. A fixture holds one LayoutDocument. makePages gives it letter-size pages numbered from 1,
 * and collapse marks pages collapsed and lays the canvas out again in mode 1, where neighbouring
 * collapsed pages become one run entry. Tests then check the conversions between page index, page
 * number and displayed entry, the page rectangles and gaps, and which items and guides each
 * editing layer exposes. Free tests check the static helpers for collapsed strips and for choosing
 * headers and footers, and the printing view's search for pages meeting a rectangle against a
 * plain scan. Tests that attach views detach them, or clear the view's document, before the views
 * go out of scope.
 */
#include "foundation/tests/TestServices.h"
#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "document/DocumentDelegate.h"
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "items/Item.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextParagraph.h"
#include "text/TextFlow.h"

#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

// The fixture's document is default-constructed, with no services, so it has no document delegate
// or main view from an application.
class PageListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::registerValueClasses();
        StyleGraphic::initialize();
        Item::initialize();
        Page::initialize();
    }

    // count pages of the document's page size, laid out in the given modes.
    void makePages(int count, int tileMode = 2, int sidedMode = 0)
    {
        document_.pageList().setPageSize(kit::makeSize(612, 792));
        document_.pageList().setTileMode(tileMode);
        document_.pageList().setSidedMode(sidedMode);
        document_.pageList().setFirstPageNum(1);
        document_.pageList().addPages(count, 0);
    }

    // Marking pages collapsed does not rebuild the canvas; calcPageRectsFor(1) must follow, or
    // displayedPages and collapsedPages still describe the old layout.
    void collapse(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            document_.pageList().pageAt(i)->setCollapsed(true);
        document_.pageList().calcPageRectsFor(1);
    }

    LayoutDocument document_;
};

TEST_F(PageListTest, ConversionsAroundACollapsedRun)
{
    makePages(6);
    // Pages 2, 3 and 4 become one run, so six pages show as four entries: page 0, page 1, the run
    // and page 5.
    collapse({2, 3, 4});
    ASSERT_EQ(document_.canvas().collapsedPages().size(), 1u);
    const PageSet* run = document_.canvas().collapsedPageAt(0);
    EXPECT_EQ(run->offset(), 2);
    EXPECT_EQ(run->count(), 3u);
    const std::vector<Page*> shown{document_.pageList().pageAt(0), document_.pageList().pageAt(1),
                                   document_.canvas().collapsedPageAt(0), document_.pageList().pageAt(5)};
    EXPECT_EQ(document_.canvas().displayedPages(), shown);

    // Number 4 is page index 3, which lies inside the run at displayed index 2. Number 6 is page
    // 5, the entry after the run.
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(4), 2);
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(6), 3);
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(2), 1);
    EXPECT_EQ(document_.canvas().numberOfDisplayedIndex(3), 6);
    // A run reports its first page's number: displayed 2 starts at index 2, number 3. Displayed 3
    // maps back to index 5, skipping the run's three pages.
    EXPECT_EQ(document_.canvas().numberOfDisplayedIndex(2), 3);
    EXPECT_EQ(document_.canvas().indexOfDisplayedIndex(3), 5);
    EXPECT_EQ(document_.canvas().displayedIndexOfIndex(4), 2);
    EXPECT_EQ(document_.canvas().displayedIndexOfIndex(5), 3);
    EXPECT_EQ(document_.canvas().displayedIndexOfPage(document_.pageList().pageAt(3)), 2);
    // A page inside the run and the run itself both answer displayed index 2.
    EXPECT_EQ(document_.canvas().displayedIndexOfPage(document_.canvas().collapsedPageAt(0)), 2);
    EXPECT_EQ(document_.canvas().pageSetForCollapsedPage(document_.pageList().pageAt(4)), run);
    // Page 5 is not collapsed, so no run holds it.
    EXPECT_EQ(document_.canvas().pageSetForCollapsedPage(document_.pageList().pageAt(5)), nullptr);

    // Out of range: -1 for numbers, NSNotFound for indexes.
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(0), -1);
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(7), -1);
    EXPECT_EQ(document_.canvas().numberOfDisplayedIndex(4), -1);
    EXPECT_EQ(document_.canvas().indexOfDisplayedIndex(-1), LayoutDocument::PageNotFound);
    EXPECT_EQ(document_.canvas().displayedIndexOfIndex(6), LayoutDocument::PageNotFound);
    // displayedPageAt has no sentinel: past the last entry it throws.
    EXPECT_THROW(document_.canvas().displayedPageAt(4), std::out_of_range);
}

TEST_F(PageListTest, WithoutRunsConversionsAreArithmetic)
{
    makePages(4);
    // Four pages numbered -2, -1, 0 and 1, so the number of an index is index - 2 and the reverse.
    document_.pageList().setFirstPageNum(-2);
    EXPECT_EQ(document_.pageList().indexOfNumber(-3), -1);
    EXPECT_EQ(document_.pageList().indexOfNumber(-2), 0);
    EXPECT_EQ(document_.pageList().indexOfNumber(1), 3);
    EXPECT_EQ(document_.pageList().indexOfNumber(2), -1);
    EXPECT_EQ(document_.pageList().numberOfIndex(3), 1);
    EXPECT_EQ(document_.pageList().numberOfIndex(4), -1);
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(0), 2);
    // Here -1 is the real number of index 1, page -1, not the out-of-range answer; the two cannot
    // be told apart from the value alone.
    EXPECT_EQ(document_.canvas().numberOfDisplayedIndex(1), -1);
    EXPECT_EQ(document_.canvas().displayedIndexOfPage(document_.pageList().pageAt(3)), 3);
    // Numbers far out of range do not overflow into a page.
    ASSERT_TRUE(document_.pageList().setFirstPageNum(SHRT_MAX));
    EXPECT_EQ(document_.pageList().indexOfNumber(INT_MIN), -1);
    EXPECT_EQ(document_.pageList().indexOfNumber(INT_MAX), -1);
    // Page numbers past the first are plain ints, so SHRT_MAX + 3 is a valid number of index 3
    // even though the first number is kept in 16 bits.
    EXPECT_EQ(document_.pageList().numberOfIndex(3), SHRT_MAX + 3);
    EXPECT_EQ(document_.pageList().indexOfNumber(SHRT_MAX + 3), 3);
    ASSERT_TRUE(document_.pageList().setFirstPageNum(SHRT_MIN));
    EXPECT_EQ(document_.pageList().numberOfIndex(1), SHRT_MIN + 1);
    // With first number SHRT_MIN, the number SHRT_MIN + 3 is index 3 and, with no runs, also
    // displayed index 3.
    EXPECT_EQ(document_.canvas().displayedIndexOfNumber(SHRT_MIN + 3), 3);
}

TEST_F(PageListTest, TheFirstPageNumberIsKeptIn16Bits)
{
    // Unset until set-up, which starts at 1 and keeps a number given.
    EXPECT_EQ(document_.pageList().firstPageNum(), DocumentPages::FirstPageNumNotSet);
    // A number that does not fit 16 bits would wrap (65537 to 1): refused.
    for (int wrong : {SHRT_MAX + 1, 65537, SHRT_MIN - 1, INT_MAX, INT_MIN}) {
        // A refused number leaves the previous value, here still FirstPageNumNotSet.
        EXPECT_FALSE(document_.pageList().setFirstPageNum(wrong)) << wrong;
        EXPECT_EQ(document_.pageList().firstPageNum(), DocumentPages::FirstPageNumNotSet) << wrong;
    }
    // setup replaces the unset value with 1, but keeps -7 once it has been set, and numbering then
    // starts there.
    document_.setup();
    EXPECT_EQ(document_.pageList().firstPageNum(), 1);
    EXPECT_TRUE(document_.pageList().setFirstPageNum(-7));
    document_.setup();
    EXPECT_EQ(document_.pageList().firstPageNum(), -7);
    EXPECT_EQ(document_.pageList().numberOfIndex(0), -7);
}

TEST_F(PageListTest, SeveralRunsMatchAWalkOverThePages)
{
    makePages(40);
    // Collapsed pages next to each other share a run: {0,1}, {5}, {9,10,11}, {20} and {39}, five
    // runs in all. A single collapsed page still forms its own run.
    collapse({0, 1, 5, 9, 10, 11, 20, 39});
    // The numbers change after collapsing, so each number below is the page index plus 3.
    document_.pageList().setFirstPageNum(3);
    // Each displayed entry covers consecutive page indexes, in order.
    int index = 0;
    // Walks the displayed entries while a running page index counts through each entry's count().
    // A page counts 1 and a run counts its pages, so the walk must end at 40.
    for (int d = 0; d < document_.canvas().numDisplayedPages(); ++d) {
        EXPECT_EQ(document_.canvas().indexOfDisplayedIndex(d), index);
        EXPECT_EQ(document_.canvas().numberOfDisplayedIndex(d), index + 3);
        const unsigned count = document_.canvas().displayedPageAt(d)->count();
        for (unsigned k = 0; k < count; ++k, ++index) {
            EXPECT_EQ(document_.canvas().displayedIndexOfIndex(index), d) << index;
            EXPECT_EQ(document_.canvas().displayedIndexOfNumber(index + 3), d) << index;
        }
    }
    EXPECT_EQ(index, 40);
    EXPECT_EQ(document_.canvas().collapsedPages().size(), 5u);
}

TEST_F(PageListTest, TheActivePageFollowsItsRun)
{
    makePages(6);
    // Page 3 of six pages numbered from 1 carries number 4.
    document_.pageList().setActivePage(document_.pageList().pageAt(3));
    EXPECT_EQ(document_.pageList().activePageNumber(), 4);
    collapse({2, 3, 4});
    // Once page 3 lies inside the run of pages 2 to 4, the run is reported as active: index 2
    // among the displayed entries, and number 3 from the run's first page.
    EXPECT_EQ(document_.pageList().activePage(), document_.canvas().collapsedPageAt(0));
    EXPECT_EQ(document_.pageList().activePageIndex(), 2);
    EXPECT_EQ(document_.pageList().activePageNumber(), 3);
    // A run made active makes its first page the active page.
    document_.pageList().setActivePage(document_.canvas().collapsedPageAt(0));
    // Making a run active stores its first page, pageAt(2), not the run.
    EXPECT_EQ(document_.pageList().activePage(), document_.pageList().pageAt(2));
}

TEST_F(PageListTest, TheMainViewHighlightsTheActivePageOrItsRun)
{
    makePages(6);
    PageView main, second;
    // Without an application's main view the last view added is the main one.
    document_.display().addView(&second);
    document_.display().addView(&main);
    EXPECT_EQ(document_.display().mainView(), &main);
    document_.pageList().setActivePage(document_.pageList().pageAt(1));
    // Only the main view highlights the active page; the second view highlights nothing.
    // activeView reports the main view.
    EXPECT_EQ(main.highlightedPage(), document_.pageList().pageAt(1));
    EXPECT_EQ(document_.pageList().activeView(), &main);
    document_.pageList().setActivePage(document_.pageList().pageAt(4));
    EXPECT_EQ(main.highlightedPage(), document_.pageList().pageAt(4));
    EXPECT_EQ(second.highlightedPage(), nullptr);
    // A run is highlighted as a whole; its first page becomes active.
    collapse({2, 3});
    document_.pageList().setActivePage(document_.canvas().collapsedPageAt(0));
    // The run is highlighted as a whole, while the active page becomes the run's first page, index
    // 2.
    EXPECT_EQ(main.highlightedPage(), document_.canvas().collapsedPageAt(0));
    EXPECT_EQ(document_.pageList().activePage(), document_.pageList().pageAt(2));
    document_.display().detachView(&second);
    document_.display().detachView(&main);
    // Once both views are detached, there is no main view.
    EXPECT_EQ(document_.display().mainView(), nullptr);

    // One page alone is never highlighted.
    LayoutDocument single;
    single.pageList().setPageSize(kit::makeSize(612, 792));
    single.pageList().addPages(1, 0);
    PageView view;
    single.display().addView(&view);
    single.pageList().setActivePage(single.pageList().pageAt(0));
    EXPECT_EQ(single.pageList().activePage(), single.pageList().pageAt(0));
    EXPECT_EQ(view.highlightedPage(), nullptr);
    single.display().detachView(&view);
}

// Services that are the application too, as the program's are: its list
// of documents (none here) and its main view.
class ApplicationServices : public TestServices, public DocumentDelegate {
public:
    // Reports no documents and keeps none: add and remove do nothing, and the close callbacks
    // return null.
    std::vector<LayoutDocument*> documents() const override { return {}; }
    void addDocument(std::unique_ptr<LayoutDocument>) override {}
    std::unique_ptr<LayoutDocument> removeDocument(LayoutDocument*) override { return nullptr; }
    void documentDidCreate(LayoutDocument*) override {}
    std::unique_ptr<LayoutDocument> documentDidClose(LayoutDocument*) override { return nullptr; }
    void documentDidSave(LayoutDocument*) override {}
    // The main view is the public field main, which a test sets directly.
    DocumentView* mainDocumentView() const override { return main; }
    void setMainDocumentView(DocumentView* view) override { main = view; }
    void setOpeningFile(bool) override {}
    bool openingFile() const override { return false; }
    kit::Panel* saveAsAccessoryPanel() override { return nullptr; }
    kit::Panel* saveAsTemplateAccessoryPanel() override { return nullptr; }

    DocumentView* main = nullptr;
};

// A document hears of the application only through the services it was
// handed: another document's application, or one merely alive, is not its.
TEST_F(PageListTest, TheApplicationIsTheOneTheDocumentWasHandedAsItsServices)
{
    ApplicationServices application;
    TestServices plain;
    const struct {
        const char* name;
        Services* services;
        bool isApplication;
    } cases[] = {
        {"the application's services", &application, true},
        {"other services", &plain, false},
        {"no services", nullptr, false},
    };
    for (const auto& c : cases) {
        // Each case builds its own document with the given services, or none, and one page so that
        // views can be added.
        LayoutDocument document(c.services);
        document.pageList().setPageSize(kit::makeSize(612, 792));
        document.pageList().addPages(1, 0);
        PageView first, second;
        document.display().addView(&first);
        document.display().addView(&second);
        // main is set after both views were added. The check below then gets first, so mainView
        // asks the delegate when called.
        application.main = &first;
        // Only the services handed to the document count as its delegate; the plain services, or
        // none, give null.
        EXPECT_EQ(document.documentDelegate(), c.isApplication ? &application : nullptr) << c.name;
        // The application's main view wins over the last view added.
        EXPECT_EQ(document.display().mainView(), c.isApplication ? &first : &second) << c.name;
        // The table's answer for a key it lacks; the key itself without one.
        EXPECT_EQ(document.string("NoSuchKey"), c.services ? "Missing String Key" : "NoSuchKey") << c.name;
        document.display().detachView(&second);
        document.display().detachView(&first);
    }
}

TEST_F(PageListTest, WindowTitlesNumberTheViewsOnlyWhenThereAreSeveral)
{
    // With one view, the title is the file path, " * " and the document kind, with no view number.
    document_.setFilename("/tmp/Report.lvb");
    PageView first, second;
    document_.display().addView(&first);
    EXPECT_EQ(first.windowTitle(), "/tmp/Report.lvb * Layvane Document (lvb)");
    document_.display().addView(&second);
    // A second view makes every title end in its view number: " 1" and " 2".
    EXPECT_EQ(first.windowTitle().substr(first.windowTitle().size() - 2), " 1");
    EXPECT_EQ(second.windowTitle().substr(second.windowTitle().size() - 2), " 2");
    // A new file name retitles the views already open.
    document_.setFilename("/tmp/Other.lvb");
    EXPECT_EQ(second.windowTitle().rfind("/tmp/Other.lvb * ", 0), 0u);
    document_.display().detachView(&first);
    // Back to one view, the number goes away again.
    EXPECT_EQ(second.windowTitle(), "/tmp/Other.lvb * Layvane Document (lvb)");
    document_.display().detachView(&second);
}

TEST_F(PageListTest, ChangingTheEditingLayerEndsTextEditing)
{
    makePages(1);
    PageView main;
    document_.display().addView(&main);
    auto column = std::make_unique<TextItem>();
    TextItem* c = column.get();
    document_.pageList().pageAt(0)->addItems(std::move(column));
    // The column becomes the one being edited.
    document_.selection().setActiveTextItem(c);
    // The same layer again leaves the column open.
    document_.pageList().setEditingLayer(DocumentPages::PagesLayer);
    EXPECT_EQ(document_.selection().activeTextItem(), c);
    // Switching to the master layer ends editing of a column that belongs to the pages layer.
    document_.pageList().setEditingLayer(DocumentPages::MasterLayer);
    EXPECT_EQ(document_.selection().activeTextItem(), nullptr);
    document_.display().detachView(&main);
}

TEST_F(PageListTest, VerticalCanvasOfSinglePages)
{
    makePages(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(document_.canvas().pageRectAt(i), kit::makeRect(50, 50 + 808.0f * float(i), 612, 792)) << i;
    // 712 = 50 + 612 + 50 across. 2508 = 50 + 3·792 + 2·16 + 50 down.
    EXPECT_EQ(document_.canvas().canvasSize(), kit::makeSize(712, 2508));
    // Grown half way into the gaps and sideways to the canvas edges; the
    // first page is not grown upward, nor the last downward.
    EXPECT_EQ(document_.canvas().extendedPageRectForIndex(1, 1), kit::makeRect(0, 850, 712, 808));
    // The first page keeps its top at 50 and grows 8 only downward (height 800). The last page
    // grows only upward, from 1666 to 1658.
    EXPECT_EQ(document_.canvas().extendedPageRectForIndex(0, 1), kit::makeRect(0, 50, 712, 800));
    EXPECT_EQ(document_.canvas().extendedPageRectForPage(document_.pageList().pageAt(2), 1),
              kit::makeRect(0, 1658, 712, 800));
    // Index 3 is past the last page and gives an empty rectangle.
    EXPECT_EQ(document_.canvas().extendedPageRectForIndex(3, 1), kit::Rect{});

    document_.pageList().setTileMode(0);
    document_.pageList().calcPageRectsFor(1);
    // In a row (mode 0) the growth turns sideways. In mode 2 the first page keeps x 50 and grows 8
    // to the right, width 620. It spans the canvas height, 892 = 50 + 792 + 50.
    EXPECT_EQ(document_.canvas().extendedPageRectForIndex(0, 2), kit::makeRect(50, 0, 620, 892));
}

TEST_F(PageListTest, SpreadsAndHorizontalGaps)
{
    // Tile mode 1 with facing pages: page number 1 stands alone on the right, after 612 + 16. Rows
    // are 48 apart, so pages 2 and 3 share the second row at y 50 + 840, and page 4 starts the
    // third row.
    makePages(4, 1, 1);
    EXPECT_EQ(document_.canvas().pageRectAt(0).origin, kit::makePoint(50 + 612 + 16, 50));
    EXPECT_EQ(document_.canvas().pageRectAt(1).origin, kit::makePoint(50, 50 + 792 + 48));
    EXPECT_EQ(document_.canvas().pageRectAt(2).origin, kit::makePoint(50 + 612 + 16, 50 + 792 + 48));
    EXPECT_EQ(document_.canvas().pageRectAt(3).origin, kit::makePoint(50, 50 + 2 * (792 + 48)));

    document_.pageList().setTileMode(0);
    document_.pageList().calcPageRectsFor(1);
    // 16 after odd-numbered pages, 48 after even-numbered ones.
    const float xs[] = {50, 50 + 628, 50 + 628 + 660, 50 + 2 * 628 + 660};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(document_.canvas().pageRectAt(i).origin, kit::makePoint(xs[i], 50)) << i;
}

TEST_F(PageListTest, CollapsedStripsAndSmallMargins)
{
    makePages(5, 0);
    // In a row, the run of pages 1 and 2 is drawn as a strip 54 wide at full page height. The next
    // entry follows 16 after it.
    collapse({1, 2});
    EXPECT_EQ(document_.canvas().pageRectAt(1), kit::makeRect(50 + 628, 50, 54, 792));
    EXPECT_EQ(document_.canvas().pageRectAt(2).origin.x, 50 + 628 + 54 + 16);

    document_.pageList().setTileMode(2);
    document_.pageList().calcPageRectsFor(1);
    // In a column, the same run is a strip 54 high at full page width, placed one page plus gap
    // (808) down.
    EXPECT_EQ(document_.canvas().pageRectAt(1), kit::makeRect(50, 50 + 808, 612, 54));

    // Every page laid out singly, then the run comes back.
    document_.pageList().calcPageRectsFor(2);
    EXPECT_EQ(document_.canvas().numDisplayedPages(), 5);
    document_.pageList().calcPageRectsFor(1);
    EXPECT_EQ(document_.canvas().numDisplayedPages(), 4);

    // With a horizontal canvas margin of 2 the width is expected to be 619, that is 612 + 4 + 3.
    document_.pageList().setCanvasMargin(kit::makeSize(2, 10));
    document_.pageList().calcPageRectsFor(1);
    EXPECT_EQ(document_.canvas().canvasSize().width, 612 + 4 + 3);
}

TEST_F(PageListTest, PagesInRectFindsTheEntriesMet)
{
    makePages(100);
    collapse({10, 11, 12});
    // The top-left 10 by 10 lies in the canvas margin, which belongs to no entry.
    EXPECT_TRUE(document_.canvas().pagesInRect(kit::makeRect(0, 0, 10, 10), false, 1).empty());
    // The gap between pages 0 and 1 meets neither plainly, both extended.
    const kit::Rect gap = kit::makeRect(100, 50 + 792 + 2, 10, 10);
    EXPECT_TRUE(document_.canvas().pagesInRect(gap, false, 1).empty());
    EXPECT_EQ(document_.canvas().pagesInRect(gap, true, 1),
              (std::vector<Page*>{document_.pageList().pageAt(0), document_.pageList().pageAt(1)}));
    // A screenful deep in the document meets the same entries as a plain scan.
    for (float y : {0.0f, 5000.0f, 8000.0f, 40000.0f, 76000.0f}) {
        const kit::Rect screen = kit::makeRect(0, y, 800, 1200);
        for (bool extended : {false, true}) {
            std::vector<Page*> expected;
            for (int d = 0; d < document_.canvas().numDisplayedPages(); ++d) {
                const PageCanvas& canvas = document_.canvas();
                const kit::Rect r = extended ? canvas.extendedPageRectForIndex(d, 1) : canvas.pageRectAt(d);
                if (kit::intersectsRect(r, screen))
                    expected.push_back(document_.canvas().displayedPageAt(d));
            }
            EXPECT_EQ(document_.canvas().pagesInRect(screen, extended, 1), expected) << y << " " << extended;
        }
    }
}

TEST_F(PageListTest, DeletingCollapsingAndExpandingRanges)
{
    makePages(10);
    std::vector<Page*> last{document_.pageList().pageAt(8), document_.pageList().pageAt(9)};
    // collapsePages(5, 8) collapses from index 8, and only pages 8 and 9 exist there.
    EXPECT_TRUE(document_.pageList().collapsePages(5, 8));
    EXPECT_TRUE(document_.pageList().pageAt(8)->isCollapsed() && document_.pageList().pageAt(9)->isCollapsed());
    document_.pageList().setActivePage(document_.pageList().pageAt(9));
    // deletePages(5, 8) likewise removes only the two pages left from index 8, in order. The
    // active page was among them, so none is active afterwards.
    auto removed = document_.pageList().deletePages(5, 8);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].get(), last[0]);
    EXPECT_EQ(removed[1].get(), last[1]);
    EXPECT_EQ(document_.pageList().numPages(), 8);
    EXPECT_EQ(document_.pageList().activePage(), nullptr);
    // Deleting from index 8 of an eight-page list, or a count of 0, removes nothing. addPages
    // refuses a negative index and a zero count.
    EXPECT_TRUE(document_.pageList().deletePages(1, 8).empty());
    EXPECT_TRUE(document_.pageList().deletePages(0, 1).empty());
    EXPECT_FALSE(document_.pageList().addPages(1, -1));
    EXPECT_FALSE(document_.pageList().addPages(0, 0));

    for (int i : {3, 4, 6})
        document_.pageList().pageAt(i)->setCollapsed(true);
    // A count of -1 expands pages 3 and 4 and stops at the uncollapsed page 5, so page 6 stays
    // collapsed.
    EXPECT_TRUE(document_.pageList().expandPages(-1, 3));
    EXPECT_FALSE(document_.pageList().pageAt(3)->isCollapsed());
    EXPECT_FALSE(document_.pageList().pageAt(4)->isCollapsed());
    EXPECT_TRUE(document_.pageList().pageAt(6)->isCollapsed());
    // Page 0 is not collapsed, and this call returns false.
    EXPECT_FALSE(document_.pageList().expandPages(2, 0));

    // Pages put back where they were.
    EXPECT_TRUE(document_.pageList().insertPages(std::move(removed), 8));
    EXPECT_EQ(document_.pageList().pageAt(9), last[1]);
    EXPECT_EQ(last[1]->relativePageNumber(), 10);
    EXPECT_EQ(document_.pageList().pageAt(0)->absolutePageNumber(), 1);
}

TEST_F(PageListTest, AMasterCopyFlowsAroundTheMastersAboveItsMaster)
{
    makePages(2);
    auto master = std::make_unique<TextItem>();
    auto everyPage = std::make_unique<ItemBox>();
    auto evenPages = std::make_unique<ItemBox>();
    auto noRunaround = std::make_unique<ItemBox>();
    everyPage->setRunaround(true, 1, 1, 1, 1, 0, false);
    evenPages->setRunaround(true, 1, 1, 1, 1, 0, false);
    // Master flags 3 place an item on every page and 1 on even pages only, as page 1 and page 2
    // show below. The flags 2 used later place an item on odd pages only.
    everyPage->setMasterFlags(3);
    evenPages->setMasterFlags(1);
    noRunaround->setMasterFlags(3);
    TextItem* m = master.get();
    Item* every = everyPage.get();
    Item* even = evenPages.get();
    // A runaround master below the master frame does not count.
    auto below = std::make_unique<ItemBox>();
    below->setRunaround(true, 1, 1, 1, 1, 0, false);
    below->setMasterFlags(3);
    // Added before the master frame, so it lies below it and does not count even though it has
    // runaround and is on every page.
    document_.masters().addMasterItem(std::move(below));
    document_.masters().addMasterItem(std::move(master));
    document_.masters().addMasterItem(std::move(everyPage));
    document_.masters().addMasterItem(std::move(evenPages));
    document_.masters().addMasterItem(std::move(noRunaround));
    for (int i = 0; i < 2; ++i) {
        auto copy = std::make_unique<TextItem>();
        copy->setMyMaster(m);
        TextItem* c = copy.get();
        document_.pageList().pageAt(i)->addItems(std::move(copy));
        // Page 1 is odd, so only the every-page box applies. Page 2 adds the even-page box, after
        // it in stacking order. noRunaround is left out on both pages.
        const std::vector<Item*> expected = i == 0 ? std::vector<Item*>{every} : std::vector<Item*>{every, even};
        EXPECT_EQ(document_.pageList().pageAt(i)->runaroundItemsFor(c), expected) << "page " << i + 1;
    }
}

TEST_F(PageListTest, OverlapsRelayEachFlowOnceFromItsFirstFrameOnThePage)
{
    makePages(1);
    Page* page = document_.pageList().pageAt(0);
    auto first = std::make_unique<TextItem>();
    auto second = std::make_unique<TextItem>();
    auto empty = std::make_unique<TextItem>();
    TextItem* f = first.get();
    TextItem* s = second.get();
    TextItem* e = empty.get();
    // f, s and e form one flow. Only f's flow gets a paragraph. s's start point is set to 1, and
    // e's to -1, the frame that received no text.
    f->joinColumn(s);
    s->joinColumn(e);
    f->flow()->addParagraph(std::make_unique<TextParagraph>());
    s->setStartPointVals(1, 0, 0);
    e->setStartPointVals(-1, 0, 0);
    // Listed later-text first, and a frame that received no text after it.
    page->addItems(std::move(second));
    page->addItems(std::move(empty));
    page->addItems(std::move(first));
    for (TextItem* frame : {f, s, e})
        frame->setNewHangLeft(5);
    EXPECT_TRUE(page->handleOverlaps(nullptr, false));
    // Only the frame whose text starts first was re-laid (its margins reset).
    EXPECT_EQ(f->hangLeft(), 0.0f);
    EXPECT_EQ(s->hangLeft(), 5.0f);
    EXPECT_EQ(e->hangLeft(), 5.0f);
}

TEST_F(PageListTest, ItemsByLayerAndRunaround)
{
    makePages(1);
    Page* page = document_.pageList().pageAt(0);
    auto below = std::make_unique<ItemBox>();
    auto plain = std::make_unique<ItemBox>();
    auto above = std::make_unique<ItemBox>();
    above->setRunaround(true, 1, 1, 1, 1, 0, false);
    Item* b = below.get();
    Item* p = plain.get();
    Item* a = above.get();
    page->addItems(std::move(below));
    page->addItems(std::move(plain));
    page->addItems(std::move(above));
    EXPECT_EQ(b->page(), page);
    // Only items above b with runaround count for it. plain has none, and nothing lies above a.
    EXPECT_EQ(page->runaroundItemsFor(b), std::vector<Item*>{a});
    EXPECT_TRUE(page->runaroundItemsFor(a).empty());

    // removeItems hands back ownership of what it took; the page keeps the other two.
    auto taken = page->removeItems({p});
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(page->pageItems().size(), 2u);

    // The master layer's list is the document's master items; an item on no
    // page is shown on every page.
    document_.pageList().setEditingLayer(2);
    page->addItems(std::move(taken[0]));
    ASSERT_EQ(document_.masters().masterItems().size(), 1u);
    EXPECT_EQ(p->masterFlags(), 3);
    EXPECT_EQ(page->items(), std::vector<Item*>{p});
}

TEST_F(PageListTest, TheEditingLayerChoosesTheListsEdited)
{
    makePages(2);
    Page* page = document_.pageList().pageAt(1);
    auto own = std::make_unique<ItemBox>();
    Item* o = own.get();
    page->addItems(std::move(own));
    page->addGuide(std::make_unique<Guide>(100.0f, Guide::Horizontal));
    // pageGuide is kept so that the check in the pages layer can find the same object again.
    const Guide* pageGuide = page->guides().front().get();

    ASSERT_TRUE(document_.pageList().setEditingLayer(DocumentPages::MasterLayer));
    // In the master layer the page's own item and guide are hidden from items and activeGuides.
    EXPECT_TRUE(page->items().empty());
    EXPECT_TRUE(page->activeGuides().empty());
    auto master = std::make_unique<ItemBox>();
    master->setMasterFlags(1);
    Item* m = master.get();
    page->addItems(std::move(master));
    page->addGuide(std::make_unique<Guide>(50.0f, Guide::Vertical));
    // A master item keeps its placement and is drawn on the page it came from.
    EXPECT_EQ(m->masterFlags(), 1);
    EXPECT_EQ(m->page(), page);
    EXPECT_EQ(page->items(), std::vector<Item*>{m});
    EXPECT_EQ(page->pageItems().size(), 1u);
    ASSERT_EQ(document_.masters().masterGuides().size(), 1u);
    EXPECT_EQ(page->activeGuides(), std::vector<Guide*>{document_.masters().masterGuides().front().get()});
    // A page's own item is not taken in the master layer.
    EXPECT_TRUE(page->removeItems({o}).empty());

    // Neither layer: refused, and items and guides still agree on the layer.
    for (int wrong : {0, 3, -1, 65538}) {
        EXPECT_FALSE(document_.pageList().setEditingLayer(wrong)) << wrong;
        EXPECT_EQ(document_.pageList().getEditingLayer(), DocumentPages::MasterLayer) << wrong;
    }
    EXPECT_EQ(page->items(), std::vector<Item*>{m});
    EXPECT_EQ(page->activeGuides().size(), 1u);

    ASSERT_TRUE(document_.pageList().setEditingLayer(DocumentPages::PagesLayer));
    EXPECT_EQ(page->items(), std::vector<Item*>{o});
    EXPECT_EQ(page->activeGuides(), std::vector<Guide*>{const_cast<Guide*>(pageGuide)});
    // Likewise the master item cannot be removed from the pages layer; the masters list still
    // holds it.
    EXPECT_TRUE(page->removeItems({m}).empty());
    EXPECT_EQ(document_.masters().masterItems().size(), 1u);

    // Set-up always starts in the pages layer, the other layer shown white.
    document_.pageList().setEditingLayer(DocumentPages::MasterLayer);
    // setup puts the pages layer and visibility 1 back, even after the master layer was chosen and
    // visibility set to 0.
    document_.pageList().setVisibilityOfElements(0);
    document_.setup();
    EXPECT_EQ(document_.pageList().getEditingLayer(), DocumentPages::PagesLayer);
    EXPECT_EQ(document_.pageList().visibilityOfElements(), 1);
}

TEST_F(PageListTest, PagesAreHitAndRunsAreNot)
{
    makePages(3);
    collapse({2});
    Page* page = document_.pageList().pageAt(0);
    PageSet* run = document_.canvas().collapsedPageAt(0);
    // The run lies where the page does, and holds the same kinds of things.
    run->setRect(page->pageRect());
    const kit::Point origin = page->pageRect().origin;
    auto at = [&](float x, float y) { return kit::Point{origin.x + x, origin.y + y}; };
    // Each of page and run gets two filled columns, at x 100 and x 120, each 200 by 100, so the
    // columns overlap from 120 to 300. Each also gets a guide at 300.
    for (Page* p : {page, static_cast<Page*>(run)}) {
        for (float x : {100.0f, 120.0f}) {
            auto column = std::make_unique<TextItem>();
            column->setFrame(kit::makeRect(x, 100, 200, 100));
            // Filled: a rectangle inside an unfilled column misses it.
            column->setHasFill(true);
            p->addItems(std::move(column));
        }
        p->addGuide(std::make_unique<Guide>(300.0f, Guide::Horizontal));
    }
    Item* bottom = page->pageItems()[0].get();
    Item* top = page->pageItems()[1].get();
    document_.selection().setSelection({bottom}, nullptr);
    int knob = -7;

    // At x 150 both columns match and the later-added one (top) wins; at x 110 only bottom does.
    EXPECT_EQ(page->hitAt(at(150, 150), nullptr), top);
    EXPECT_EQ(page->hitAt(at(110, 150), nullptr), bottom);
    EXPECT_EQ(page->hitAt(at(150, 150), nullptr, "ItemBox"), nullptr); // exact class only
    EXPECT_EQ(page->hitAt(at(150, 150), nullptr, "TextItem"), top);
    // A rectangle from x 110 to 125 reaches into top, which starts at 120; one ending at 115 does
    // not.
    EXPECT_EQ(page->hitInRect(kit::makeRect(origin.x + 110, origin.y + 110, 15, 5), nullptr),
              (std::vector<Item*>{bottom, top}));
    EXPECT_EQ(page->hitInRect(kit::makeRect(origin.x + 110, origin.y + 110, 5, 5), nullptr),
              std::vector<Item*>{bottom});
    EXPECT_EQ(page->hitFill(at(150, 150), nullptr), top);
    // Guides are in page coordinates: the page does not lie at the canvas origin.
    ASSERT_NE(origin.y, 0.0f);
    // The guide at 300 is hit 1.5 away but not 2.5 away.
    EXPECT_EQ(page->hitGuideAt(at(10, 301.5f), nullptr), page->guides().front().get());
    EXPECT_EQ(page->hitGuideAt(at(10, 302.5f), nullptr), nullptr);
    // bottom is selected, so its knob at the frame corner (100, 100) is hit and reported as knob
    // 0.
    EXPECT_EQ(page->hitKnobAt(at(100, 100), nullptr, &knob), bottom);
    EXPECT_EQ(knob, 0);
    EXPECT_TRUE(page->setCursorRectInView(nullptr));

    // knob is reset to -7 so that the run's check can show it was left untouched.
    knob = -7;
    // Although the run holds the same items and guides, every hit test on it finds nothing, and it
    // still reports success for setCursorRectInView.
    EXPECT_EQ(run->hitAt(at(150, 150), nullptr), nullptr);
    EXPECT_TRUE(run->hitInRect(run->pageRect(), nullptr).empty());
    EXPECT_EQ(run->hitFill(at(150, 150), nullptr), nullptr);
    EXPECT_EQ(run->hitGuideAt(at(10, 300), nullptr), nullptr);
    EXPECT_EQ(run->hitKnobAt(at(100, 100), nullptr, &knob), nullptr);
    EXPECT_EQ(knob, -7);
    EXPECT_TRUE(run->setCursorRectInView(nullptr));

    // Outside the page nothing is hit, and the master layer's items are
    // hit on pages they appear on.
    EXPECT_EQ(page->hitAt(at(-1, 150), nullptr), nullptr);
    document_.pageList().setEditingLayer(DocumentPages::MasterLayer);
    auto odd = std::make_unique<TextItem>();
    odd->setFrame(kit::makeRect(100, 400, 200, 100));
    // Flags 2 put the master on odd pages, so it is hit on page 1 at y 450. In the master layer
    // the page's own columns are no longer hit at (150, 150).
    odd->setMasterFlags(2);
    Item* m = odd.get();
    document_.masters().addMasterItem(std::move(odd));
    EXPECT_EQ(page->hitAt(at(150, 150), nullptr), nullptr);
    EXPECT_EQ(page->hitAt(at(150, 450), nullptr), m);
    // The hit also ties the master item to the page it was hit on.
    EXPECT_EQ(m->page(), page);
    // Not on the second page, an even one.
    Page* even = document_.pageList().pageAt(1);
    const kit::Point evenPoint{even->pageRect().origin.x + 150, even->pageRect().origin.y + 450};
    EXPECT_EQ(even->hitAt(evenPoint, nullptr), nullptr);
    EXPECT_TRUE(even->hitInRect(even->pageRect(), nullptr).empty());
    EXPECT_EQ(run->hitAt(at(150, 450), nullptr), nullptr);
}

TEST_F(PageListTest, RemovingAGraphicStyleFromPagesAndMasters)
{
    makePages(2);
    StyleInfo* sheet = document_.styleInfo();
    // Both styles are added as new named graphic styles; gone is removed below while kept stays.
    auto* gone = static_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    auto* kept = static_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_TRUE(gone && kept);
    auto styled = [&](StyleGraphicNamed* style) {
        auto box = std::make_unique<ItemBox>();
        // Each box is created pointing at page 0, while the page items below are then added to
        // page 1.
        box->setPage(document_.pageList().pageAt(0));
        box->setGraphicStyle(style);
        return box;
    };
    auto onPage = styled(gone);
    auto other = styled(kept);
    auto master = styled(gone);
    Item* p = onPage.get();
    Item* o = other.get();
    Item* m = master.get();
    document_.pageList().pageAt(1)->addItems(std::move(onPage));
    document_.pageList().pageAt(1)->addItems(std::move(other));
    document_.masters().addMasterItem(std::move(master));
    // Items on pages and on masters that used the removed style are given an unnamed style instead
    // of being left with none. The item with the other style keeps it.
    document_.removeGraphicStyle(gone);
    for (Item* item : {p, m}) {
        ASSERT_NE(item->graphicStyle(), nullptr);
        EXPECT_FALSE(item->graphicStyle()->isNamedStyle());
    }
    EXPECT_EQ(o->graphicStyle(), kept);
}

TEST(CollapsedStrips, PlacedByTileAndSidedMode)
{
    // Strips are 54 thick. In a row (tile 0) and in tile mode 1 they lie at the left at full
    // height; in a column (tile 2) they lie at the top at full width.
    const kit::Rect page = kit::makeRect(10, 20, 600, 800);
    struct Case {
        int number, count, tileMode, sidedMode;
        bool isFirst;
        kit::Rect expected;
    };
    const Case cases[] = {
        {1, 2, 0, 0, false, kit::makeRect(10, 20, 54, 800)},
        {1, 2, 1, 1, false, kit::makeRect(10, 20, 54, 800)},
        {1, 2, 2, 0, false, kit::makeRect(10, 20, 600, 54)},
        // In spreads a strip sits at the middle of the page height ...
        {3, 2, 2, 1, false, kit::makeRect(10, 20 + 373, 600, 54)},
        {2, 1, 2, 1, false, kit::makeRect(10, 20 + 373, 600, 54)},
        // ... unless it begins the document, or an even run ends odd.
        {3, 2, 2, 1, true, kit::makeRect(10, 20, 600, 54)},
        {2, 2, 2, 1, false, kit::makeRect(10, 20, 600, 54)},
        {-3, 2, 2, 1, false, kit::makeRect(10, 20 + 373, 600, 54)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getCollapsedPageRect(page, c.number, c.count, c.tileMode, c.sidedMode, c.isFirst), c.expected)
            << c.number << " " << c.count << " " << c.tileMode << " " << c.sidedMode;
    EXPECT_EQ(pageSide(0, 1, 1), 0);
    EXPECT_EQ(pageSide(0, 1, 4), 2);
    EXPECT_EQ(pageSide(1, 1, 4), 1);
    EXPECT_EQ(pageSide(0, -1, 4), 2);
}

TEST_F(PageListTest, ObjectLinksParseOnlyTheirData)
{
    makePages(1);
    auto box = std::make_unique<ItemBox>();
    Item* item = box.get();
    document_.links().assignSerialNumberToObjectLinkItem(item);
    // Serial numbers are handed out in order, from 1.
    EXPECT_EQ(item->itemSerialNumber(), 1);
    auto other = std::make_unique<ItemBox>();
    document_.links().assignSerialNumberToObjectLinkItem(other.get());
    EXPECT_EQ(other->itemSerialNumber(), 2);
    struct Case {
        std::string data;
        Item* expected;
    };
    // Whitespace between the fields may be spaces or tabs. The third field picks the item by
    // serial number. The first two fields must read 1 and 1 here. Fewer fields, a trailing space,
    // an empty string or a number too large for the field give null.
    const Case cases[] = {
        {"1 1 1", item}, {" 1  1\t2", other.get()}, {"2 1 1", nullptr}, {"1 2 1", nullptr},
        {"1 1", nullptr}, {"1 1 ", nullptr}, {"", nullptr}, {"1 1 99999999999", nullptr},
        // The digits that follow the data's end are not part of it.
        {std::string("1 1 1", 4), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(document_.links().linkedItemAt(c.data), c.expected) << c.data;
    // An item taken off its page is no longer found, but keeps its number.
    document_.pageList().pageAt(0)->addItems(std::move(box));
    // Items off every page are not found, so linkedItemAt searches the pages, while the serial
    // number stays on the item for when it comes back.
    auto removed = document_.pageList().pageAt(0)->removeItems({item});
    EXPECT_EQ(document_.links().linkedItemAt("1 1 1"), nullptr);
    EXPECT_EQ(item->itemSerialNumber(), 1);
    document_.pageList().pageAt(0)->addItems(std::move(removed[0]));
    EXPECT_EQ(document_.links().linkedItemAt("1 1 1"), item);
    // Links to graphics are kept apart from object links: none were made, and index -1 gives null.
    EXPECT_EQ(document_.links().linksInfo().count(), 0u);
    EXPECT_EQ(document_.links().linksInfo().linkAtIndex(-1), nullptr);
}

TEST_F(PageListTest, SelectionReplacesAndDeselects)
{
    makePages(1);
    auto one = std::make_unique<ItemBox>();
    auto two = std::make_unique<ItemBox>();
    document_.selection().setSelection({one.get()}, nullptr);
    EXPECT_TRUE(one->isSelected());
    // Setting a new selection deselects what was selected before.
    document_.selection().setSelection({two.get()}, nullptr);
    EXPECT_FALSE(one->isSelected());
    EXPECT_TRUE(two->isSelected());
    // Selecting the current selection again keeps it selected; selecting nothing clears both the
    // flags and the list.
    document_.selection().setSelection(document_.selection().selected(), nullptr);
    EXPECT_TRUE(two->isSelected());
    document_.selection().setSelection({}, nullptr);
    EXPECT_FALSE(two->isSelected());
    EXPECT_TRUE(document_.selection().selected().empty());
}

TEST_F(PageListTest, TheActiveFlowIsRememberedWhenEditingEnds)
{
    makePages(1);
    TextFlow flow;
    auto column = std::make_unique<TextItem>();
    column->setFlow(&flow);
    TextItem* c = column.get();
    document_.pageList().pageAt(0)->addItems(std::move(column));
    document_.selection().setActiveTextItem(c);
    // The active flow is the active column's flow.
    EXPECT_EQ(document_.selection().activeTextFlow(), &flow);
    document_.selection().setActiveTextItem(nullptr);
    // Ending editing clears the active flow, but it is kept as the last active flow.
    EXPECT_EQ(document_.selection().activeTextFlow(), nullptr);
    EXPECT_EQ(document_.selection().lastActiveTextFlow(), &flow);
    // A column taken off its page is no longer the one being edited.
    document_.selection().setActiveTextItem(c);
    // Removing the column from its page ends editing of it.
    auto removed = document_.pageList().pageAt(0)->removeItems({c});
    EXPECT_EQ(document_.selection().activeTextItem(), nullptr);
}

// A stored document names the flow it was edited in; only a flow of the
// document itself may become the one being edited, and whatever was being
// edited before is dropped either way.
TEST_F(PageListTest, AReadFlowIsKeptOnlyWhenItIsTheDocuments)
{
    makePages(1);
    TextFlow foreign;
    ItemBox box;
    auto column = std::make_unique<TextItem>();
    // own is the new column's own flow, which becomes the document's once the column is on page 0.
    TextFlow* own = column->flow();
    document_.pageList().pageAt(0)->addItems(std::move(column));
    const struct {
        const char* what;
        kit::Object* read;
        TextFlow* expected;
    } cases[] = {
        {"own flow", own, own},
        {"flow of no column here", &foreign, nullptr},
        {"not a flow", &box, nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const auto& t : cases) {
        // Each case starts with a flow being edited, so that every case also checks that it is
        // dropped.
        document_.selection().setActiveTextFlow(&foreign);
        // read is what a stored document named. A flow outside the document, an object that is not
        // a flow, or null leave no active flow.
        document_.selection().keepActiveTextFlow(t.read);
        EXPECT_EQ(document_.selection().activeTextFlow(), t.expected) << t.what;
    }
}

// Emptying drops the pages and their items: nothing may still be selected
// or edited, nor remembered as edited last.
TEST_F(PageListTest, EmptyingTheDocumentForgetsWhatWasSelectedAndEdited)
{
    makePages(1);
    TextFlow flow;
    auto column = std::make_unique<TextItem>();
    column->setFlow(&flow);
    TextItem* c = column.get();
    auto box = std::make_unique<ItemBox>();
    Item* b = box.get();
    document_.pageList().pageAt(0)->addItems(std::move(column));
    document_.pageList().pageAt(0)->addItems(std::move(box));
    // Editing and then ending makes flow the last active flow. The column is then edited again and
    // both items selected, so emptying has every kind of reference to clear.
    document_.selection().setActiveTextItem(c);
    document_.selection().setActiveTextItem(nullptr);
    ASSERT_EQ(document_.selection().lastActiveTextFlow(), &flow);
    document_.selection().setActiveTextItem(c);
    document_.selection().setSelection({b, c}, nullptr);
    ASSERT_EQ(document_.selection().selected().size(), 2u);

    // Selection, active column, active flow and last active flow must all be cleared, or they
    // would keep referring to items on the pages just dropped.
    document_.emptyDocument();
    EXPECT_TRUE(document_.selection().selected().empty());
    EXPECT_EQ(document_.selection().activeTextItem(), nullptr);
    EXPECT_EQ(document_.selection().activeTextFlow(), nullptr);
    EXPECT_EQ(document_.selection().lastActiveTextFlow(), nullptr);
}

// The graphic links tell the panel of their own document.
TEST_F(PageListTest, TheGraphicLinksBelongToTheirDocument)
{
    // Each document's links info reports its own document, including a second document alive at
    // the same time.
    EXPECT_EQ(document_.links().linksInfo().document(), &document_);
    LayoutDocument other;
    EXPECT_EQ(other.links().linksInfo().document(), &other);
}

TEST_F(PageListTest, StoredPagesRoundTripAndDamageFailsCleanly)
{
    // A bare page, not in any document, carries a rectangle, the collapsed flag, one item and one
    // guide through archiving.
    Page page;
    page.setRect(kit::makeRect(50, 60, 612, 792));
    page.setCollapsed(true);
    auto box = std::make_unique<ItemBox>();
    box->setFrame(kit::makeRect(1, 2, 30, 40), false);
    page.addItems(std::move(box));
    page.addGuide(std::make_unique<Guide>(72.5f, Guide::Vertical));
    const std::string data = kit::Archiver::archivedDataWithRootObject(&page);
    auto back = kit::Unarchiver::unarchiveObjectWithData<Page>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageRect(), page.pageRect());
    EXPECT_TRUE(back->isCollapsed());
    ASSERT_EQ(back->pageItems().size(), 1u);
    EXPECT_EQ(back->pageItems()[0]->frame(), kit::makeRect(1, 2, 30, 40));
    // The unarchived item must point back to the new page, not to the one archived.
    EXPECT_EQ(back->pageItems()[0]->page(), back.get());
    ASSERT_EQ(back->guides().size(), 1u);
    EXPECT_EQ(back->guides()[0]->location(), 72.5f);
    EXPECT_EQ(back->guides()[0]->orientation(), Guide::Vertical);

    // A run keeps its offset and count through archiving.
    PageSet run;
    run.setOffset(4);
    run.setCount(3);
    auto runBack = kit::Unarchiver::unarchiveObjectWithData<PageSet>(kit::Archiver::archivedDataWithRootObject(&run));
    ASSERT_TRUE(runBack);
    EXPECT_EQ(runBack->offset(), 4);
    EXPECT_EQ(runBack->count(), 3u);

    // Cuts the archive every 7 bytes. Each cut must either unarchive or throw kit::Exception; any
    // other exception or a crash fails the test.
    for (std::size_t cut = 0; cut < data.size(); cut += 7) {
        try {
            auto partial = kit::Unarchiver::unarchiveObjectWithData<Page>(data.substr(0, cut));
            (void)partial;
        } catch (const kit::Exception&) {
        }
    }
}

// Preferences with settings of their own, not read from the user defaults.
class PlainPreferences : public Preferences {
public:
    PlainPreferences() = default;
};

TEST(LayoutDocumentSetup, FillsOnlyWhatIsMissing)
{
    // Preferences ask for a landscape page, 842 by 595, and tile mode 2.
    PlainPreferences preferences;
    preferences.setPageSize(kit::makeSize(842, 595));
    preferences.setTileMode(2);
    TestServices services(&preferences);
    LayoutDocument document(&services);
    // A new document has no view list yet. Marking it edited before set-up does not stick.
    EXPECT_FALSE(document.display().hasViewList());
    document.setEdited(true);
    EXPECT_FALSE(document.isEdited());

    document.setup();
    EXPECT_EQ(document.pageList().pageSize(), kit::makeSize(842, 595));
    // The print info stores the paper upright, 595 by 842, with orientation 1.
    EXPECT_EQ(document.settings().printInfo().paperSize, kit::makeSize(595, 842));
    EXPECT_EQ(document.settings().printInfo().orientation, 1);
    EXPECT_EQ(document.pageList().tileMode(), 2);
    EXPECT_EQ(document.settings().pageScale(), 1.0f);
    EXPECT_EQ(document.pageList().firstPageNum(), 1);
    ASSERT_EQ(document.pageList().numPages(), 1);
    EXPECT_EQ(document.pageList().pageAt(0)->size(), kit::makeSize(842, 595));
    ASSERT_NE(document.pageList().masterPage(), nullptr);
    EXPECT_TRUE(document.display().showGraphics() && document.display().showGuides() &&
                document.display().showTextRects() && document.display().snapToGuides());
    // The canvas adds 50 on each side: 942 = 842 + 100 and 695 = 595 + 100.
    EXPECT_EQ(document.canvas().canvasSize(), kit::makeSize(942, 695));

    // Eight numbering levels are read from entries 1 to 8 of a table of nine; entry 0 is not
    // checked.
    ASSERT_EQ(document.settings().paragraphNumberingCount(), 8);
    ASSERT_EQ(document.settings().paragraphNumbering().size(), 9u);
    const char types[] = {5, 3, 0, 2, 0, 2, 4, 2};
    const char* prefixes[] = {"", "", "", "", "(", "(", "", ""};
    const char* suffixes[] = {".", ".", ".", ")", ")", ")", ")", ")"};
    for (std::size_t level = 1; level <= 8; ++level) {
        const auto& record = document.settings().paragraphNumbering()[level];
        EXPECT_EQ(record.displayType, types[level - 1]) << level;
        EXPECT_EQ(record.prefix.value_or(""), prefixes[level - 1]) << level;
        EXPECT_EQ(record.suffix.value_or(""), suffixes[level - 1]) << level;
        EXPECT_EQ(record.start, 1);
    }

    // Run again on a document that was changed: nothing is made anew.
    Page* first = document.pageList().pageAt(0);
    Page* master = document.pageList().masterPage();
    document.pageList().setPageSize(kit::makeSize(500, 500));
    document.setShowGuides(false);
    auto table = document.settings().paragraphNumbering();
    table[1].suffix = "]";
    document.settings().setParagraphNumbering(table, 8);
    EXPECT_TRUE(document.isEdited());
    // A second set-up keeps the pages, page size and numbering table already there, but shows
    // guides again.
    document.setup();
    EXPECT_EQ(document.pageList().numPages(), 1);
    EXPECT_EQ(document.pageList().pageAt(0), first);
    EXPECT_EQ(document.pageList().masterPage(), master);
    EXPECT_EQ(document.pageList().pageSize(), kit::makeSize(500, 500));
    EXPECT_EQ(document.settings().paragraphNumbering()[1].suffix, "]");
    EXPECT_TRUE(document.display().showGuides());
}

} // namespace

namespace {

TEST(HeadersAndFooters, TheLastApplicableMarkerOnOrBeforeThePage)
{
    // lost uses the every-page flags, so only its missing page can keep it out.
    ItemBox everyPage, oddPages, evenPages, lost;
    everyPage.setMasterFlags(3);
    oddPages.setMasterFlags(2);
    evenPages.setMasterFlags(1);
    lost.setMasterFlags(3);
    using Place = DocumentMasters::MarkerPlace;
    // Footers on the first page (every page) and the fourth (odd pages).
    const std::vector<Place> footers{{&everyPage, 0}, {&oddPages, 3}};
    // Page 4 is even, so the odd-page footer whose marker stands there does not apply and
    // every-page wins. Page 5 is odd and takes it, and page 6 falls back to every-page.
    Item* const expected[] = {&everyPage, &everyPage, &everyPage, &everyPage, &oddPages, &everyPage};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(DocumentMasters::itemForPageNumber(n, 1, footers, false), expected[n - 1]) << n;

    // A header for odd pages whose marker stands on page 4 is the header of
    // page 5 at once, ahead of any earlier one.
    const std::vector<Place> headers{{&everyPage, 0}, {&oddPages, 3}, {&evenPages, 4}};
    // For headers, the even-page marker on index 4 (page 5) serves page 6. Page 4 gets the
    // every-page header.
    EXPECT_EQ(DocumentMasters::itemForPageNumber(5, 1, headers, true), &oddPages);
    EXPECT_EQ(DocumentMasters::itemForPageNumber(4, 1, headers, true), &everyPage);
    EXPECT_EQ(DocumentMasters::itemForPageNumber(6, 1, headers, true), &evenPages);

    // Negative numbers have one parity: page -1 is odd.
    const std::vector<Place> odd{{&oddPages, 0}};
    // The second argument is the first page number, -1: n = 1 is page -1, odd, and n = 2 is page
    // 0, even.
    EXPECT_EQ(DocumentMasters::itemForPageNumber(1, -1, odd, false), &oddPages);
    EXPECT_EQ(DocumentMasters::itemForPageNumber(2, -1, odd, false), nullptr);
    const std::vector<Place> even{{&evenPages, 0}};
    EXPECT_EQ(DocumentMasters::itemForPageNumber(1, -1, even, false), nullptr);
    EXPECT_EQ(DocumentMasters::itemForPageNumber(2, -1, even, false), &evenPages);

    // A marker on no page of the document is skipped, not numbered beyond
    // the last int, and the markers after it still count.
    const std::vector<Place> withLost{{&everyPage, 0}, {&lost, LayoutDocument::PageNotFound}, {&oddPages, 1}};
    for (bool header : {false, true}) {
        EXPECT_EQ(DocumentMasters::itemForPageNumber(2, 1, withLost, header), &everyPage) << header;
        EXPECT_EQ(DocumentMasters::itemForPageNumber(3, 1, withLost, header), &oddPages) << header;
        // With first number 5, n = 3 is page 7, odd, and the odd-page item still applies.
        EXPECT_EQ(DocumentMasters::itemForPageNumber(3, 5, withLost, header), &oddPages) << header;
    }
    // With no markers at all, nothing is found.
    EXPECT_EQ(DocumentMasters::itemForPageNumber(1, 1, {}, true), nullptr);
}

} // namespace

namespace {

// Every layout the canvas makes, runs and a page of its own size among
// them: the pages a rectangle meets are those a scan of every entry finds,
// for each page's own rectangle (what printing asks), thin strips along
// each entry's top and edges, and sweeps across the canvas.
TEST_F(PageListTest, PagesMeetingARectangleAreThoseAScanFinds)
{
    // 3 tile modes × 2 sided modes × 2 first numbers × 2 layout modes: 24 documents of 40 pages
    // each.
    for (int tileMode : {0, 1, 2})
        for (int sidedMode : {0, 1})
            for (int firstNumber : {1, 2})
                for (int mode : {1, 2}) {
                    LayoutDocument document;
                    document.pageList().setPageSize(kit::makeSize(612, 792));
                    document.pageList().setTileMode(tileMode);
                    document.pageList().setSidedMode(sidedMode);
                    document.pageList().setFirstPageNum(firstNumber);
                    document.pageList().addPages(40, 0);
                    // Page 9 is made larger than the rest, so rows and columns of unequal size are
                    // searched too.
                    document.pageList().pageAt(9)->setSize(kit::makeSize(792, 1224));
                    // Collapsed pages make a three-page run and a two-page run, and page 30 alone.
                    for (int i : {4, 5, 6, 21, 22, 30})
                        document.pageList().pageAt(i)->setCollapsed(true);
                    document.pageList().calcPageRectsFor(mode);
                    PageView view;
                    // pagesMeeting is reached through the view's printing, so the view must have
                    // this document, and lose it again before the document goes out of scope.
                    view.setDocument(&document);
                    std::vector<kit::Rect> rects;
                    for (Page* entry : document.canvas().displayedPages()) {
                        const kit::Rect r = entry->pageRect();
                        rects.push_back(r);
                        // Around each entry: its own rectangle; a 1-high strip on its top edge; a
                        // wide 2-high strip across that edge; a 1-wide strip on its right edge;
                        // and a 16-square just past the right edge.
                        rects.push_back(kit::makeRect(kit::minX(r), kit::minY(r), kit::width(r), 1));
                        rects.push_back(kit::makeRect(kit::minX(r) - 20, kit::minY(r) - 1, 2000, 2));
                        rects.push_back(kit::makeRect(kit::maxX(r) - 1, kit::minY(r) - 30, 1, 60));
                        rects.push_back(kit::makeRect(kit::maxX(r), kit::minY(r), 16, 16));
                    }
                    const kit::Size canvas = document.canvas().canvasSize();
                    // Diagonal squares, full-width bands and full-height bands, 997 apart,
                    // starting 100 before the canvas and running past its larger side.
                    for (float at = -100; at < std::max(canvas.width, canvas.height) + 100; at += 997) {
                        rects.push_back(kit::makeRect(at, at, 1300, 1300));
                        rects.push_back(kit::makeRect(0, at, canvas.width, 500));
                        rects.push_back(kit::makeRect(at, 0, 500, canvas.height));
                    }
                    rects.push_back(document.canvas().canvasRect());
                    // The empty rectangle must meet nothing, as the scan finds.
                    rects.push_back(kit::Rect{});
                    for (const kit::Rect& rect : rects) {
                        std::vector<Page*> scanned;
                        for (Page* entry : document.canvas().displayedPages())
                            if (kit::intersectsRect(entry->pageRect(), rect))
                                scanned.push_back(entry);
                        // ASSERT_EQ stops at the first rectangle that differs, so one mismatch
                        // does not flood the output.
                        ASSERT_EQ(view.printing().pagesMeeting(rect), scanned)
                            << "tile " << tileMode << " sided " << sidedMode << " first " << firstNumber << " mode "
                            << mode << " rect " << rect.origin.x << "," << rect.origin.y << " " << rect.size.width
                            << "x" << rect.size.height;
                    }
                    view.setDocument(nullptr);
                }
}

} // namespace

// Asked in any order, after pages go from either end, every page is found
// at its place and a page no longer listed is not.
TEST_F(PageListTest, EveryPageIsFoundAtItsPlaceWhateverWasAskedBefore)
{
    makePages(12);
    // Asks for each listed page's index, so indexOfPage is checked however the previous questions
    // ran.
    auto expectAll = [&](const std::vector<int>& order) {
        for (int i : order)
            EXPECT_EQ(document_.pageList().indexOfPage(document_.pageList().pageAt(i)), i) << "page " << i;
    };
    expectAll({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    expectAll({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    // Repeats and jumps in this order ask from both ends and the middle, one question right after
    // another.
    expectAll({5, 0, 11, 6, 1, 10, 3, 3, 9});

    // The last answer was near the end; the end goes away.
    EXPECT_EQ(document_.pageList().indexOfPage(document_.pageList().pageAt(11)), 11);
    // deletePages(4, 8) removes the last four pages, 8 to 11, just after the question about page
    // 11.
    std::vector<std::unique_ptr<Page>> gone = document_.pageList().deletePages(4, 8);
    ASSERT_EQ(document_.pageList().numPages(), 8);
    // The deleted pages are no longer listed and must not be found, even though page 11 was found
    // just before.
    for (const auto& page : gone)
        EXPECT_EQ(document_.pageList().indexOfPage(page.get()), LayoutDocument::PageNotFound);
    expectAll({7, 0, 4, 3, 5});
    // Null and the master page are not in the list of pages.
    EXPECT_EQ(document_.pageList().indexOfPage(nullptr), LayoutDocument::PageNotFound);
    EXPECT_EQ(document_.pageList().indexOfPage(document_.pageList().masterPage()), LayoutDocument::PageNotFound);
}
