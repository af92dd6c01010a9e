// The word processor's document under the real delegate: its guides and
// their drags, columns, paper changes, keys, saving and its stored form.

#include "WordProcessorFixture.h"

#include "app/ScrivlyDocument.h"
#include "appkit/PopUpButton.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Archiver.h"
#include "core/FileManager.h"
#include "document/CanvasView.h"
#include "document/DocumentFiles.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "foundation/UnitsInfo.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/Image.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Gives an all-zero rectangle for a null item, so a missing column fails the rectangle checks
// instead of crashing.
kit::Rect frameOf(const TextItem* item) { return item ? item->frame() : kit::Rect{}; }

// The copies of the master columns on a page, in chain order.
std::vector<TextItem*> columnsOn(const ScrivlyDocument& document, Page* page)
{
    // Holds one entry per master column, in the order masterColumns() gives. An entry is null
    // where the page has no copy of that master, so callers check each entry before using it.
    std::vector<TextItem*> columns;
    for (TextItem* master : document.masterColumns())
        columns.push_back(page->copyOfMaster(master));
    return columns;
}

// Checks each of the four components on its own with EXPECT rather than ASSERT, so a wrong
// rectangle reports every component that differs and the test goes on.
void expectRect(const kit::Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

} // namespace

// The View menu's guides toggle, wherever it is sent from, goes through the
// document: with several columns the word processor shows the columns'
// rectangles with the guides, and hides them with the guides.
TEST_F(WordProcessorTest, TheGuidesToggleTakesTheColumnsRectanglesAlong)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18));
    auto* view = dynamic_cast<PageView*>(document->display().mainView());
    ASSERT_NE(view, nullptr);
    // Each route is a name for SCOPED_TRACE and the action that sends the toggle that way. Both
    // actions act on the same document.
    const struct {
        const char* route;
        std::function<void()> toggle;
    } routes[] = {
        {"the page view's action", [view] { view->performSelector("showGuides:", nullptr); }},
        {"the display's toggle", [document] { document->display().toggleShowGuides(nullptr); }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        // Two turns bring the guides back to where they began, so each route is checked switching
        // on and switching off, and the second route starts from the same state as the first.
        for (int turn = 0; turn < 2; ++turn) {
            const bool before = document->display().showGuides();
            r.toggle();
            EXPECT_EQ(document->display().showGuides(), !before);
            EXPECT_EQ(document->display().showTextRects(), !before);
        }
    }
}

TEST_F(WordProcessorTest, NewDocumentHasTheFixedGuidesAndOneMainColumn)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    // Page locations of the eight guide slots. The header runs from 36 to 70 and the footer from
    // 722 to 756. The margins are top 72, bottom 720, left 72 and right 540 on the 612 by 792
    // paper. Only slots 4 and 5, the left and right margins, have orientation 2.
    const float expected[8] = {36, 756, 72, 720, 72, 540, 70, 722};
    const int orientation[8] = {1, 1, 1, 1, 2, 2, 1, 1};
    for (int slot = 0; slot < 8; ++slot) {
        ASSERT_NE(document->guideAt(slot), nullptr) << slot;
        EXPECT_FLOAT_EQ(document->locationAt(slot), expected[slot]) << slot;
        EXPECT_EQ(document->guideAt(slot)->orientation(), orientation[slot]) << slot;
        EXPECT_EQ(document->guideAt(slot)->delegate(), static_cast<GuideDelegate*>(&document->masters())) << slot;
    }
    // The partner links run top margin to header bottom to header top, and bottom margin to footer
    // top to footer bottom.
    EXPECT_EQ(document->topMarginGuide()->partner(), document->headerBottomGuide());
    EXPECT_EQ(document->headerBottomGuide()->partner(), document->headerTopGuide());
    EXPECT_EQ(document->bottomMarginGuide()->partner(), document->footerTopGuide());
    EXPECT_EQ(document->footerTopGuide()->partner(), document->footerBottomGuide());

    // The master column and its copy on page 0 both fill the margins: width 540 - 72 = 468 and
    // height 720 - 72 = 648.
    expectRect(frameOf(document->mainTextItem()), 72, 72, 468, 648);
    TextItem* main = document->mainTextItemForPage(document->pageList().pageAt(0));
    ASSERT_NE(main, nullptr);
    expectRect(main->frame(), 72, 72, 468, 648);
    ASSERT_TRUE(main->name());
    EXPECT_EQ(*main->name(), "MainText");
    EXPECT_EQ(document->columnCount(), 1);
    EXPECT_FLOAT_EQ(document->columnGutterWidth(), 18);
    EXPECT_FALSE(document->isEdited());

    // The header and footer take their x and width from the left and right margins and their
    // height from their own guides. For the header that is 70 - 36 = 34, and for the footer 756 -
    // 722 = 34.
    kit::Rect header, footer;
    document->getHeaderFrame(&header);
    document->getFooterFrame(&footer);
    expectRect(header, 72, 36, 468, 34);
    expectRect(footer, 72, 722, 468, 34);

    // What the word processor's documents are.
    EXPECT_EQ(document->documentExtension(), "syb");
    EXPECT_EQ(document->templateExtension(), "syt");
    EXPECT_EQ(document->documentPboardType(), "Scrivly Document (syb)");
    EXPECT_EQ(document->templatePboardType(), "Scrivly Template (syt)");
    EXPECT_EQ(document->docEmbeddedFilename(), "SYB.typedstream");
    EXPECT_EQ(document->canvasMargin().width, 0);
    EXPECT_EQ(document->canvasMargin().height, 0);
    EXPECT_FALSE(document->showTextKnobs());
    EXPECT_FALSE(document->viewWillChangeOrigin(nullptr, kit::makePoint(0, 0)));
    EXPECT_FALSE(document->display().showTextRects());
    EXPECT_FALSE(document->display().snapToGuides());
}

TEST_F(WordProcessorTest, PaperChangeKeepsTheFarMarginsAndResizesTheColumns)
{
    ScrivlyDocument* document = newDocument();
    // The new paper is 595 by 842 and the old one 612 by 792. The right and bottom guides keep
    // their distance from the far edges: right 612 - 540 = 72, so 595 - 72 = 523; bottom 792 - 720
    // = 72, so 842 - 72 = 770.
    document->paperSizeDidChange(kit::makeRect(0, 0, 595, 842), kit::makeRect(0, 0, 612, 792));
    EXPECT_FLOAT_EQ(document->rightMargin(), 523);
    EXPECT_FLOAT_EQ(document->leftMargin(), 72);
    EXPECT_FLOAT_EQ(document->bottomMargin(), 770);
    // The footer guides are measured from the bottom edge too: 792 - 722 = 70 gives 772, and 792 -
    // 756 = 36 gives 806.
    EXPECT_FLOAT_EQ(document->footerTopLocation(), 772);
    EXPECT_FLOAT_EQ(document->footerBottomLocation(), 806);
    EXPECT_FLOAT_EQ(document->topMargin(), 72);
    // The column shrinks to 523 - 72 = 451 wide and grows to 770 - 72 = 698 tall.
    expectRect(frameOf(document->mainTextItemForPage(document->pageList().pageAt(0))), 72, 72, 451, 698);
}

TEST_F(WordProcessorTest, ColumnsAreChainedMasterColumnsOnEveryPage)
{
    ScrivlyDocument* document = newDocument();
    // Enough text to need at least three pages, so the chain is checked across page boundaries as
    // well as within a page.
    std::string words;
    for (int i = 0; i < 2400; ++i)
        words += "word ";
    typeText(*document, words);
    ASSERT_GE(document->pageList().numPages(), 3);

    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18));
    ASSERT_EQ(document->masterColumns().size(), 2u);
    const int pages = document->pageList().numPages();
    ASSERT_GE(pages, 3);
    for (int p = 0; p < pages; ++p) {
        const std::vector<TextItem*> columns = columnsOn(*document, document->pageList().pageAt(p));
        ASSERT_EQ(columns.size(), 2u);
        ASSERT_NE(columns[0], nullptr) << p;
        ASSERT_NE(columns[1], nullptr) << p;
        // With an 18-point gutter each column is (468 - 18) / 2 = 225 wide. The second column
        // starts at 72 + 225 + 18 = 315.
        expectRect(columns[0]->frame(), 72, 72, 225, 648);
        expectRect(columns[1]->frame(), 315, 72, 225, 648);
        // One flow through the page's columns and on to the next page.
        EXPECT_EQ(columns[0]->nextColumn(), columns[1]) << p;
        EXPECT_EQ(columns[1]->flow(), columns[0]->flow()) << p;
        if (p + 1 < pages) {
            EXPECT_EQ(columns[1]->nextColumn(), columnsOn(*document, document->pageList().pageAt(p + 1))[0]) << p;
        }
    }
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->columnCount(), 2);

    // Going through three columns before one checks that cutting down removes every extra master
    // and every extra copy, not only the last one added.
    ASSERT_TRUE(document->resetDocumentColumnCount(3, 12));
    ASSERT_TRUE(document->resetDocumentColumnCount(1, 12));
    EXPECT_EQ(document->masterColumns().size(), 1u);
    std::size_t masterColumns = 0;
    // Counts every TextItem among the masters. No header or footer was added, so any count above
    // one means a column was left behind.
    for (const auto& item : document->masters().masterItems())
        masterColumns += dynamic_cast<TextItem*>(item.get()) ? 1 : 0;
    EXPECT_EQ(masterColumns, 1u);
    for (int p = 0; p < document->pageList().numPages(); ++p) {
        std::size_t copies = 0;
        for (const auto& item : document->pageList().pageAt(p)->pageItems())
            copies += dynamic_cast<TextItem*>(item.get()) ? 1 : 0;
        EXPECT_EQ(copies, 1u) << p;
        expectRect(frameOf(document->mainTextItemForPage(document->pageList().pageAt(p))), 72, 72, 468, 648);
    }
}

TEST_F(WordProcessorTest, ColumnCountsAndGuttersThatCannotBeLaidOutAreRefused)
{
    ScrivlyDocument* document = newDocument();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int count;
        float gutter;
    };
    // 0 divides by zero; 24 columns with a 20-point gutter leave less
    // than a point each between the margins.
    const Case refused[] = {{0, 18}, {-3, 18}, {25, 18}, {100, 0}, {2, -1}, {2, nan}, {2, inf}, {24, 20}};
    for (const Case& c : refused) {
        // A refusal must change nothing: not the count, the gutter, the master columns or the
        // edited flag.
        EXPECT_FALSE(document->resetDocumentColumnCount(c.count, c.gutter)) << c.count << " " << c.gutter;
        EXPECT_EQ(document->columnCount(), 1);
        EXPECT_FLOAT_EQ(document->columnGutterWidth(), 18);
        EXPECT_EQ(document->masterColumns().size(), 1u);
        EXPECT_FALSE(document->isEdited());
    }
    EXPECT_FALSE(document->setColumnCount(0));
    EXPECT_FALSE(document->setColumnCount(25));
    EXPECT_EQ(document->columnCount(), 1);
    // With no gutter, 24 columns fit at 468 / 24 = 19.5 points each.
    EXPECT_TRUE(document->resetDocumentColumnCount(24, 0));
    EXPECT_EQ(document->masterColumns().size(), 24u);
}

TEST_F(WordProcessorTest, HalfAPointOfGutterIsAChangeThatMarksTheDocument)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18));
    document->setEdited(false);
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18.5f));
    EXPECT_TRUE(document->isEdited());
    // The gutter changes by only half a point. Each column is (468 - 18.5) / 2 = 224.75 wide, and
    // the second starts at 72 + 224.75 + 18.5 = 315.25.
    EXPECT_FLOAT_EQ(frameOf(document->masterColumns()[1]).origin.x, 72 + (468 - 18.5f) / 2 + 18.5f);
    document->setEdited(false);
    // The same count and gutter a second time is not a change, so the cleared edited flag stays
    // cleared.
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18.5f));
    EXPECT_FALSE(document->isEdited());
}

TEST_F(WordProcessorTest, AChainShorterThanTheCountIsWalkedAsItIs)
{
    ScrivlyDocument* document = newDocument();
    // A damaged file says three columns where one is stored.
    ASSERT_TRUE(document->setColumnCount(3));
    ASSERT_EQ(document->masterColumns().size(), 1u);
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18));
    ASSERT_EQ(document->masterColumns().size(), 2u);
    const std::vector<TextItem*> columns = columnsOn(*document, document->pageList().pageAt(0));
    ASSERT_NE(columns[1], nullptr);
    expectRect(columns[1]->frame(), 315, 72, 225, 648);
}

TEST_F(WordProcessorTest, GuidesForAPageAreItsOwnFreshList)
{
    ScrivlyDocument* document = newDocument();
    Page* page = document->pageList().pageAt(0);
    // guidesForPage returns a new vector by value. It lists the margins in the order top, bottom,
    // left, right.
    const std::vector<Guide*> margins = document->guidesForPage(page);
    const std::vector<Guide*> expected = {document->topMarginGuide(), document->bottomMarginGuide(),
                                          document->leftMarginGuide(), document->rightMarginGuide()};
    EXPECT_EQ(margins, expected);

    // A header on the page adds its two guides; the list held before stays.
    TextFlow* flow = document->mainTextItemForPage(page)->flow();
    // A header is built by hand. A header marker word goes in the flow, and its referenced
    // TextItem holds the header frame. The marker is registered with the masters and made the
    // frame's master. Recomputing the flow lets the masters find a header for page number 1.
    auto* marker = dynamic_cast<TextWordSpecial*>(flow->currentParagraph()->addSpecialWord(TextWordHeaderMarker));
    ASSERT_NE(marker, nullptr);
    auto frame = std::make_shared<TextItem>();
    frame->setFrame(kit::makeRect(72, 36, 468, 34), false);
    marker->setObjectReference(std::shared_ptr<kit::Object>(frame));
    document->masters().addHeader(marker);
    frame->setMyMaster(marker);
    frame->setMasterFlags(3);
    flow->recomputeAll();
    ASSERT_NE(document->masters().headerItemForPageNumber(1), nullptr);
    const std::vector<Guide*> withHeader = document->guidesForPage(page);
    // The header's two guides come after the four margins, top before bottom.
    ASSERT_EQ(withHeader.size(), 6u);
    EXPECT_EQ(withHeader[4], document->headerTopGuide());
    EXPECT_EQ(withHeader[5], document->headerBottomGuide());
    // The vector taken before the header was added is unchanged.
    EXPECT_EQ(margins, expected);

    // The header frame follows its guides.
    document->setLocationAt(ScrivlyDocument::HeaderBottomSlot, 60);
    document->resizeMasterTextItems();
    // With the header bottom moved to 60, the frame's height becomes 60 - 36 = 24, while its top
    // and width stay.
    expectRect(frame->frame(), 72, 36, 468, 24);
}

TEST_F(WordProcessorTest, OnlyTheFixedGuidesDragAndOnlyFromTheMargins)
{
    ScrivlyDocument* document = newDocument();
    document->pageList().setActivePage(document->pageList().pageAt(0));
    const kit::Point pageOrigin = document->pageList().pageAt(0)->pageRect().origin;
    // Test points are given relative to the page and moved into view coordinates by adding the
    // page's origin.
    const auto at = [&](float x, float y) { return kit::makePoint(pageOrigin.x + x, pageOrigin.y + y); };
    kit::Rect limits{};
    // A horizontal guide clicked over the text area stays; in the left
    // page margin it drags.
    EXPECT_FALSE(document->guideWillDrag(document->topMarginGuide(), at(300, 72), &limits, false));
    // x = 71 is one point left of the left margin at 72, yet the drag is still refused. Only the
    // point at x = 20 starts one.
    EXPECT_FALSE(document->guideWillDrag(document->topMarginGuide(), at(71, 72), &limits, false));
    EXPECT_TRUE(document->guideWillDrag(document->topMarginGuide(), at(20, 72), &limits, false));
    EXPECT_FLOAT_EQ(limits.origin.y, 0);
    // The top margin may go from the page top down to 18 points above the bottom margin: 720 - 18
    // = 702.
    EXPECT_FLOAT_EQ(limits.size.height, 720 - 18);
    // A vertical guide within the text's height stays; below the bottom
    // margin it drags.
    EXPECT_FALSE(document->guideWillDrag(document->leftMarginGuide(), at(72, 400), &limits, false));
    EXPECT_TRUE(document->guideWillDrag(document->leftMarginGuide(), at(72, 760), &limits, false));
    EXPECT_FLOAT_EQ(limits.origin.x, 0);
    // The left margin may go from the page's left edge to 36 points short of the right margin: 540
    // - 36 = 504.
    EXPECT_FLOAT_EQ(limits.size.width, 540 - 36);
    // New guides and guides of the user's own are not the word processor's.
    EXPECT_FALSE(document->guideWillDrag(document->topMarginGuide(), at(20, 72), &limits, true));
    Guide own(300, Guide::Horizontal);
    EXPECT_FALSE(document->guideWillDrag(&own, at(20, 300), &limits, false));

    struct Case {
        int slot;
        float low, high;
    };
    // The expected ranges, worked through: header top from 0 to 70 - 18 = 52, footer bottom from
    // 722 + 18 = 740 to the page bottom at 792, bottom margin from 72 + 18 = 90 to 792, and right
    // margin from 72 + 36 = 108 to the paper width of 612.
    const Case cases[] = {
        {ScrivlyDocument::HeaderTopSlot, 0, 52},      {ScrivlyDocument::FooterBottomSlot, 740, 792},
        {ScrivlyDocument::BottomMarginSlot, 90, 792}, {ScrivlyDocument::RightMarginSlot, 108, 612},
        {ScrivlyDocument::HeaderBottomSlot, 34, 70},  {ScrivlyDocument::FooterTopSlot, 722, 758},
    };
    for (const Case& c : cases) {
        document->calcDragRect(&limits, c.slot);
        // Only the right margin in the table is vertical, so its range is read along x. Every
        // other range is read along y.
        const bool vertical = c.slot == ScrivlyDocument::RightMarginSlot;
        EXPECT_FLOAT_EQ(vertical ? limits.origin.x : limits.origin.y, c.low) << c.slot;
        EXPECT_FLOAT_EQ(vertical ? limits.origin.x + limits.size.width : limits.origin.y + limits.size.height, c.high)
            << c.slot;
    }
}

TEST_F(WordProcessorTest, MovingTheLeftMarginResizesEveryPageAndReflowsTheText)
{
    ScrivlyDocument* document = newDocument();
    TextItem* first = document->mainTextItemForPage(document->pageList().pageAt(0));
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word ";
    typeText(*document, words);
    TextParagraph* paragraph = first->flow()->paragraphAtIndex(0);
    const float heightBefore = paragraph->lastY() - paragraph->firstY();

    document->setLocationAt(ScrivlyDocument::LeftMarginSlot, 200);
    // Setting the location alone does not resize anything. guideDidDrag is what carries the new
    // margin to the column on every page, 540 - 200 = 340 wide.
    document->guideDidDrag(document->leftMarginGuide(), false);
    for (int p = 0; p < document->pageList().numPages(); ++p)
        expectRect(frameOf(document->mainTextItemForPage(document->pageList().pageAt(p))), 200, 72, 340, 648);
    EXPECT_GT(paragraph->lastY() - paragraph->firstY(), heightBefore);
    EXPECT_GT(heightBefore, 24.0f);

    // Crossed margins are put apart again.
    document->setLocationAt(ScrivlyDocument::RightMarginSlot, 100);
    document->resizeMasterTextItems();
    EXPECT_FLOAT_EQ(document->rightMargin(), 272);
}

TEST_F(WordProcessorTest, EscapeSwitchesEditingAndKeysGoToTheTextOrTheItems)
{
    ScrivlyDocument* document = newDocument();
    DocumentView* view = document->display().mainView();
    ASSERT_NE(view, nullptr);
    auto* canvas = dynamic_cast<CanvasView*>(view);
    ASSERT_NE(canvas, nullptr);
    view->endEditingIfNeeded();
    ASSERT_FALSE(view->isEditing());

    // The string "\x1b" is Escape. When nothing is being edited, Escape starts editing the main
    // text of page 0.
    EXPECT_TRUE(document->keyDown(key(u"\x1b"), canvas));
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(document->selection().activeTextItem(), document->mainTextItemForPage(document->pageList().pageAt(0)));
    EXPECT_TRUE(document->keyDown(key(u"a"), canvas));
    // The stored text ends in the closing paragraph end, so a single typed letter reads back as
    // "a\n".
    EXPECT_EQ(textOf(*document), "a\n");
    EXPECT_TRUE(document->keyDown(key(u"\x1b"), canvas));
    EXPECT_FALSE(view->isEditing());
    // Not editing: a letter is not the document's, a delete key is.
    EXPECT_FALSE(document->keyDown(key(u"A"), canvas));
    EXPECT_TRUE(document->keyDown(key(u"\x7f"), canvas));
    EXPECT_EQ(textOf(*document), "a\n");

    // A read-only document only beeps.
    EXPECT_TRUE(document->keyDown(key(u"\x1b"), canvas));
    document->setReadOnly(true);
    EXPECT_TRUE(document->keyDown(key(u"b"), canvas));
    EXPECT_EQ(textOf(*document), "a\n");
}

// Escape in the master layer begins no editing of the main text, which that
// layer does not show, whether or not a flow was edited last (none is, in a
// document emptied for a revert): it beeps. In the pages layer it begins.
TEST_F(WordProcessorTest, EscapeInTheMasterLayerBeginsNoEditingOfTheHiddenText)
{
    // Both cases run on a fresh document each time, so the state of one does not carry into the
    // other.
    for (const bool editedBefore : {true, false}) {
        SCOPED_TRACE(editedBefore ? "a flow edited last" : "none edited last");
        ScrivlyDocument* document = newDocument();
        DocumentView* view = document->display().mainView();
        auto* canvas = dynamic_cast<CanvasView*>(view);
        ASSERT_NE(canvas, nullptr);
        view->endEditingIfNeeded();
        if (!editedBefore)
            document->selection().forgetLastActiveTextFlow();
        ASSERT_TRUE(document->pageList().setEditingLayer(DocumentPages::MasterLayer));
        // Counts the beeps before the key, so exactly one more beep proves Escape was answered
        // with a beep.
        const int beeps = alerts_->beeps();
        EXPECT_TRUE(document->keyDown(key(u"\x1b"), canvas));
        EXPECT_FALSE(view->isEditing());
        EXPECT_EQ(alerts_->beeps(), beeps + 1);
        EXPECT_FALSE(document->keyDown(key(u"a"), canvas));
        // The text is only the empty document's closing paragraph end: the refused "a" reached no
        // flow.
        EXPECT_EQ(textOf(*document), "\n");

        ASSERT_TRUE(document->pageList().setEditingLayer(DocumentPages::PagesLayer));
        EXPECT_TRUE(document->keyDown(key(u"\x1b"), canvas));
        EXPECT_TRUE(view->isEditing());
        EXPECT_EQ(document->selection().activeTextItem(),
                  document->mainTextItemForPage(document->pageList().pageAt(0)));
    }
}

TEST_F(WordProcessorTest, DeletingInTheMasterLayerKeepsTheMainColumns)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18));
    DocumentView* view = document->display().mainView();
    view->endEditingIfNeeded();
    ASSERT_TRUE(document->pageList().setEditingLayer(DocumentPages::MasterLayer));
    document->pageList().setActivePage(document->pageList().pageAt(0));
    const std::vector<TextItem*> masters = document->masterColumns();
    // Both master columns are selected in the master layer, where delete acts on masters.
    document->selection().setSelection({masters[0], masters[1]}, view);
    ASSERT_EQ(document->selection().selected().size(), 2u);
    dynamic_cast<CanvasView*>(view)->delete_(nullptr);
    // The delete leaves every master column in place and in order, and the first one is still the
    // main text item.
    EXPECT_EQ(document->masterColumns(), masters);
    EXPECT_EQ(document->mainTextItem(), masters[0]);
    ASSERT_TRUE(document->pageList().setEditingLayer(DocumentPages::PagesLayer));
    // Back in the pages layer, page 0 still has its copy of the second column.
    EXPECT_NE(columnsOn(*document, document->pageList().pageAt(0))[1], nullptr);
}

TEST_F(WordProcessorTest, ADragInTheHeaderAreaEditsTheHeaderAndInTheTextTheMainText)
{
    ScrivlyDocument* document = newDocument();
    Page* page = document->pageList().pageAt(0);
    TextItem* main = document->mainTextItemForPage(page);
    typeText(*document, "Body");
    TextFlow* flow = main->flow();
    auto* marker = dynamic_cast<TextWordSpecial*>(flow->currentParagraph()->addSpecialWord(TextWordHeaderMarker));
    ASSERT_NE(marker, nullptr);
    auto frame = std::make_shared<TextItem>();
    frame->setFrame(kit::makeRect(72, 36, 468, 34), false);
    marker->setObjectReference(std::shared_ptr<kit::Object>(frame));
    document->masters().addHeader(marker);
    frame->setMyMaster(marker);
    frame->setMasterFlags(3);
    flow->recomputeAll();
    ASSERT_EQ(document->masters().headerItemForPageNumber(1), frame.get());

    DocumentView* view = document->display().mainView();
    auto* canvas = dynamic_cast<CanvasView*>(view);
    auto* shown = dynamic_cast<kit::View*>(view);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(shown, nullptr);
    view->endEditingIfNeeded();
    kit::Application& app = kit::Application::sharedApplication();
    const int window = view->window()->windowNumber();
    // A press at a point of the page, then a drag that the document waits
    // for before it decides where the text goes.
    const auto press = [&](float x, float y) {
        const kit::Point inView = kit::makePoint(page->pageRect().origin.x + x, page->pageRect().origin.y + y);
        // Events carry window base coordinates, so the page point is first moved into the view and
        // then converted with a nil view.
        const kit::Point base = shown->convertPointToView(inView, nullptr);
        app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDragged, base, 0, kit::Clock::now(), window),
                      false);
        app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseUp, base, 0, kit::Clock::now(), window),
                      false);
        document->mouseDown(
            kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, base, 0, kit::Clock::now(), window), canvas);
    };
    // In the page's left margin, level with the header: no item is hit there.
    press(20, 50);
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(document->selection().activeTextItem(), frame.get());
    view->endEditingIfNeeded();
    // Same margin, but y = 300 is level with the main text between 72 and 720, so the main column
    // of page 0 is edited.
    press(20, 300);
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(document->selection().activeTextItem(), main);
}

// A miniaturised document window shows the word processor's document
// picture from the resources, the one for unsaved changes once the text was
// typed into.
TEST_F(WordProcessorTest, AMiniaturisedWindowShowsTheDocumentPictureOfItsState)
{
    kit::Image* plain = delegate_->miniwindowImage();
    kit::Image* edited = delegate_->miniwindowImageH();
    ASSERT_TRUE(plain && edited);
    auto samples = [](const kit::Image* image) {
        auto* rep = image ? dynamic_cast<const kit::BitmapImageRep*>(image->bestRepresentationForDevice()) : nullptr;
        return rep ? rep->TIFFRepresentation(kit::TIFFCompression::None) : std::string();
    };
    for (kit::Image* image : {plain, edited})
        EXPECT_EQ(image->size(), kit::makeSize(48, 48));
    EXPECT_NE(samples(plain), samples(edited));
    // Read once and kept.
    EXPECT_EQ(delegate_->miniwindowImage(), plain);

    ScrivlyDocument* document = newDocument();
    ASSERT_TRUE(document && document->display().mainView());
    auto* canvas = dynamic_cast<CanvasView*>(document->display().mainView());
    kit::Window* window = document->display().mainView()->window();
    ASSERT_TRUE(canvas && window);
    ASSERT_FALSE(document->isEdited());
    window->miniaturize();
    EXPECT_EQ(samples(window->miniwindowImage()), samples(plain));

    document->display().mainView()->endEditingIfNeeded();
    // Escape then a letter types into the main text. That is what marks the document edited and
    // switches the picture.
    ASSERT_TRUE(document->keyDown(key(u"\x1b"), canvas));
    ASSERT_TRUE(document->keyDown(key(u"a"), canvas));
    ASSERT_TRUE(document->isEdited());
    window->miniaturize();
    EXPECT_EQ(samples(window->miniwindowImage()), samples(edited));
}

// File > New's main text is typed in the body font; the copies on the pages
// that overflow and page insertion add go on in that one flow.
TEST_F(WordProcessorTest, TheMainTextHasTheBodyFontOnEveryPage)
{
    ScrivlyDocument* document = newDocument();
    kit::Font* body = document->preferences()->bodyFont();
    ASSERT_NE(body, nullptr);
    TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
    ASSERT_NE(flow, nullptr);
    // Both the first paragraph and the flow's character style must carry the body font. The style
    // is what newly typed text takes.
    EXPECT_EQ(flow->firstParagraph()->font(), body);
    ASSERT_NE(flow->charStyle(), nullptr);
    EXPECT_EQ(flow->charStyle()->font(), body);

    std::string words;
    // 1200 words fill at least two pages. Pages are then inserted before the first one (index 0)
    // and after the last one (index numPages).
    for (int i = 0; i < 1200; ++i)
        words += "word ";
    typeText(*document, words);
    ASSERT_GE(document->pageList().numPages(), 2);
    ASSERT_TRUE(document->pageList().addPages(1, 0));
    ASSERT_TRUE(document->pageList().addPages(1, document->pageList().numPages()));
    for (int p = 0; p < document->pageList().numPages(); ++p) {
        TextItem* main = document->mainTextItemForPage(document->pageList().pageAt(p));
        ASSERT_NE(main, nullptr) << p;
        // Every page's main column, including the inserted ones, shares the one flow of page 0.
        EXPECT_EQ(main->flow(), flow) << p;
    }
}

// The window's units pop-up shows the unit the document counts in (its
// rulers, info bar and Page Layout), not the one the preferences give new
// documents.
TEST_F(WordProcessorTest, TheUnitsPopUpShowsTheDocumentsUnitWhateverThePreferencesSay)
{
    // The units are compared straight with the pop-up's selected index, so pop-up items sit at the
    // index of their unit number.
    const int inches = 2, centimeters = 3;
    delegate_->preferences()->setUnits(inches);
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->unitsInfo()->units(), inches);
    // The file is saved while the preferences still say inches, so reopening it must bring back
    // inches from the file and not the preference.
    ASSERT_TRUE(document->saveFile(path("inches.syb"), false));
    delegate_->preferences()->setUnits(centimeters);
    auto popupOf = [](DocumentView* view) -> kit::PopUpButton* {
        auto* page = dynamic_cast<PageView*>(view);
        PageScrollView* scroll = page ? page->pageScrollView() : nullptr;
        return scroll ? scroll->unitsPopup() : nullptr;
    };
    // A second window of the document, and the document opened again.
    kit::PopUpButton* second = popupOf(document->display().newView(nullptr, 1, false));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->indexOfSelectedItem(), inches);
    document->setEdited(false);
    document->close(nullptr);
    LayoutDocument* opened = delegate_->openFile(path("inches.syb"), false);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->unitsInfo()->units(), inches);
    kit::PopUpButton* reopened = popupOf(opened->display().mainView());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->indexOfSelectedItem(), inches);
    // A new document takes the preferences' unit, and its pop-up says so.
    ScrivlyDocument* fresh = newDocument();
    ASSERT_NE(fresh, nullptr);
    // Only a document made after the change takes centimeters.
    EXPECT_EQ(popupOf(fresh->display().mainView())->indexOfSelectedItem(), centimeters);
}
