// The pages navigator and the go-to dialog over a word-processor document:
// the ranges the selection gives, deleting, adding, printing and the
// thumbnails the undo records redraw.

#include "app/tests/WordProcessorFixture.h"

#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "core/Exception.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "core/FileManager.h"
#include "document/Page.h"
#include "document/UndoComposite.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "foundation/PageNumbers.h"
#include "graphics/Image.h"
#include "graphics/PrintInfo.h"
#include "items/Item.h"
#include "panels/PanelPages.h"
#include "panels/PanelPagesAdd.h"
#include "panels/PanelPagesGoto.h"
#include "view/PageNavigation.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture for the pages navigator: a ten-page document with a small item on each page and the
// navigator already shown, one thumbnail column per page. The cases use page pointers from
// pageList() snapshots to check which pages survive and in what order, not just how many.
class PanelPagesTest : public WordProcessorTest {
protected:
    // The panel classes are initialised before the delegate is asked for any panel. The later
    // asserts depend on the steps staying in this order: ten pages exist before the panel is
    // fetched, and View > Pages… runs after it, so its first load sees all ten.
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        PanelPages::initialize();
        PanelPagesAdd::initialize();
        PanelPagesGoto::initialize();
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        // Nine pages go in at the position equal to the current count, after the single page of
        // the new document. The next line pins the total at ten.
        ASSERT_TRUE(document_->pageList().addPages(9, document_->pageList().numPages()));
        ASSERT_EQ(document_->pageList().numPages(), 10);
        // Something on every page, so that the word processor keeps the
        // pages its text does not reach.
        for (int i = 0; i < 10; ++i)
            keepPage(document_->pageList().pageAt(i));
        // The dynamic_cast gives null if the delegate hands back a panel of another type; the
        // assert stops the case there instead of crashing later.
        panel_ = dynamic_cast<PanelPages*>(delegate_->pagesPanel(true));
        ASSERT_NE(panel_, nullptr);
        // The panel must already be bound to the fixture's document, since every case reads ranges
        // and thumbnails through it.
        ASSERT_EQ(panel_->document(), document_);
        // View > Pages…
        delegate_->performSelector("runPages:", nullptr);
        ASSERT_TRUE(panel_->isVisible());
        // Thumbnails lie in a single row, one column per displayed entry. Ten columns means no
        // page is collapsed yet.
        ASSERT_EQ(panel_->thumbView()->numberOfColumns(), 10);
    }

    // Adds a plain 20 by 20 item at (72, 72) to the page. The tests that count pageItems() expect
    // two per page later: the text column and this item.
    static void keepPage(Page* page)
    {
        auto item = std::make_shared<Item>();
        item->setFrame(kit::makeRect(72, 72, 20, 20));
        page->addItems(item);
    }

    // Selects the thumbnails of the displayed indexes, in the given order.
    void select(const std::vector<int>& indexes)
    {
        // Clearing first keeps the selection left by an earlier case out of the next one. Indexes
        // are zero-based displayed columns in row 0, not page numbers; a collapsed entry is one
        // column.
        panel_->thumbView()->deselectAllCells();
        for (int d : indexes)
            panel_->thumbView()->cellAtRow(0, d)->setState(kit::OnState);
    }

    // Runs body inside the modal run of whatever dialog the action opens.
    void duringModal(const std::function<void()>& body, const std::function<void()>& action)
    {
        // Both timers go into the modal-panel mode, so they fire only once the dialog's modal loop
        // runs. After 0.05 s, body fills in the dialog and ends it through ok or cancel. The 30 s
        // guard aborts a modal loop that body failed to end, so a broken dialog fails the case
        // instead of hanging it. Both are invalidated after action returns, so neither can fire in
        // a later modal run.
        auto step = kit::Timer::timerWithTimeInterval(0.05, [body](kit::Timer&) { body(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(step, kit::ModalPanelRunLoopMode);
        auto guard = kit::Timer::timerWithTimeInterval(
            30.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
        action();
        step->invalidate();
        guard->invalidate();
    }

    // Each accessor gives null when the delegate's panel is not of the expected class; callers
    // assert on it.
    PanelPagesAdd* addDialog() { return dynamic_cast<PanelPagesAdd*>(delegate_->addPagesPanel(true)); }
    PanelPagesGoto* gotoDialog() { return dynamic_cast<PanelPagesGoto*>(delegate_->gotoPagesPanel(true)); }

    // A snapshot of raw page pointers in document order. Two snapshots compare equal only when the
    // very same Page objects sit in the same order.
    std::vector<Page*> pageList() const
    {
        std::vector<Page*> list;
        for (const auto& page : document_->pageList().pages())
            list.push_back(page.get());
        return list;
    }

    // Owned by the delegate's document list. It is set to null once a case closes it, so no later
    // step uses it.
    ScrivlyDocument* document_ = nullptr;
    PanelPages* panel_ = nullptr;
};

// Ranges are written as "first/count". A string that does not read leaves both outputs at 0, so
// they start at 9 to show they were written. A negative first still reads, while a missing count,
// trailing characters, letters or an empty string do not.
TEST_F(PanelPagesTest, RangesStringsReadBackAndRejectAnythingElse)
{
    EXPECT_EQ(PanelPages::_stringForOffset(4, 6), "4/6");
    const struct {
        const char* text;
        bool read;
        int first, count;
    } cases[] = {{"4/6", true, 4, 6},  {"-2/1", true, -2, 1}, {"4/", false, 0, 0},
                 {"4/6x", false, 0, 0}, {"abc", false, 0, 0}, {"", false, 0, 0}};
    for (const auto& c : cases) {
        int first = 9, count = 9;
        EXPECT_EQ(PanelPages::_pageRangeForString(c.text, &first, &count), c.read) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

// Each run of selected thumbnails is one range; a collapsed run counts all
// its pages.
TEST_F(PanelPagesTest, TheSelectionGivesOneRangeForEachRunOfThumbnails)
{
    // selected holds displayed indexes and ranges holds one-based pages. For example, {1, 2, 4} is
    // thumbnails 2, 3 and 5: the adjacent 2 and 3 make "2/2" and 5 alone makes "5/1".
    const struct {
        const char* name;
        bool collapse; // pages 4 to 9 into one entry
        std::vector<int> selected;
        std::vector<std::string> ranges;
        int selectedIndex;
    } cases[] = {
        {"thumbnails 2, 3 and 5", false, {1, 2, 4}, {"2/2", "5/1"}, 2},
        {"nothing", false, {}, {}, -1},
        {"every one", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {"1/10"}, 9},
        {"a collapsed run of pages 4 to 9", true, {3}, {"4/6"}, 3},
        {"the run and the page after it", true, {3, 4}, {"4/7"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.collapse) {
            // Six pages from index 3, pages 4 to 9, become one entry, so the ten columns become 10
            // - 6 + 1 = 5. Page rects are recomputed and the panel told of the size change, so it
            // rebuilds its columns before the check.
            ASSERT_TRUE(document_->pageList().collapsePages(6, 3));
            document_->pageList().calcPageRectsFor(1);
            panel_->notifyDocumentDidChangeSize();
            ASSERT_EQ(panel_->thumbView()->numberOfColumns(), 5);
        }
        select(c.selected);
        // The ranges and selected index are only computed by this call. pageRanges() before it
        // would still hold the previous case's result.
        panel_->_setPageRangesForDocument(document_, panel_->thumbView());
        EXPECT_EQ(panel_->pageRanges(), c.ranges);
        EXPECT_EQ(panel_->getSelectedIndex(), c.selectedIndex);
        if (c.collapse) {
            // The collapse is undone and the panel rebuilt, so the next case starts again from ten
            // separate thumbnails.
            ASSERT_TRUE(document_->pageList().expandPages(-1, 3));
            document_->pageList().calcPageRectsFor(1);
            panel_->notifyDocumentDidChangeSize();
        }
    }
}

TEST_F(PanelPagesTest, SelectingOddEvenAndAllEntries)
{
    // selectPages reads which cell of the button matrix is selected. Even pages are never
    // adjacent, so each of 2, 4, 6, 8 and 10 is a range of its own.
    panel_->buttonMatrix()->selectCellWithTag(PanelPages::EvenTag);
    panel_->selectPages(nullptr);
    panel_->_setPageRangesForDocument(document_, panel_->thumbView());
    EXPECT_EQ(panel_->pageRanges(), (std::vector<std::string>{"2/1", "4/1", "6/1", "8/1", "10/1"}));
    panel_->buttonMatrix()->selectCellWithTag(PanelPages::OddTag);
    panel_->selectPages(nullptr);
    panel_->_setPageRangesForDocument(document_, panel_->thumbView());
    EXPECT_EQ(panel_->pageRanges(), (std::vector<std::string>{"1/1", "3/1", "5/1", "7/1", "9/1"}));
    panel_->selectAll(nullptr);
    panel_->_setPageRangesForDocument(document_, panel_->thumbView());
    EXPECT_EQ(panel_->pageRanges(), (std::vector<std::string>{"1/10"}));
    // Ranges past the pages select what there is; bad strings nothing.
    panel_->selectPageRanges({"9/5", "x", "0/3"});
    panel_->_setPageRangesForDocument(document_, panel_->thumbView());
    EXPECT_EQ(panel_->pageRanges(), (std::vector<std::string>{"9/2"}));
}

// Each case answers the alert with its alternate button, which the checks show is Cancel, so
// deletePages must return with the page list untouched. The message joins pages of one run with a
// dash and separate runs with a comma: {1, 2, 4} gives "2-3, 5".
TEST_F(PanelPagesTest, TheDeleteAlertNamesThePagesAndCancelKeepsThem)
{
    const struct {
        const char* name;
        std::vector<int> selected;
        const char* message;
    } cases[] = {
        {"one page", {2}, "Delete Page 3?"},
        {"a run of two", {2, 3}, "Delete Pages 3-4?"},
        {"two ranges", {1, 2, 4}, "Delete Pages 2-3, 5?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Beeps and shown alerts are cleared so the one-alert check sees only this case's alert.
        alerts_->reset();
        alerts_->pushAnswer(kit::AlertAlternateReturn);
        select(c.selected);
        const std::vector<Page*> before = pageList();
        panel_->deletePages(nullptr);
        ASSERT_EQ(alerts_->shown().size(), 1u);
        const auto& shown = alerts_->shown().front();
        EXPECT_EQ(shown.title, "Delete Pages");
        EXPECT_EQ(shown.message, c.message);
        EXPECT_EQ(shown.defaultButton, "Delete");
        EXPECT_EQ(shown.alternateButton, "Cancel");
        EXPECT_EQ(pageList(), before);
    }
}

// Thumbnails 2, 3 and 5 go, leaving pages 1, 4 and 6 to 10: seven pages. Undo puts the same Page
// objects back in their old places and the thumbnails back to ten. The next undo fails, which
// shows the deletion of two separate runs was a single record. Redo and undo once more check that
// the record can be replayed.
TEST_F(PanelPagesTest, TwoRangesAreDeletedAsOneRecordThatUndoesWhole)
{
    const std::vector<Page*> before = pageList();
    UndoInfo* undo = document_->undoInfo();
    ASSERT_NE(undo, nullptr);
    select({1, 2, 4});
    panel_->deletePages(nullptr);
    ASSERT_EQ(document_->pageList().numPages(), 7);
    EXPECT_EQ(pageList(), (std::vector<Page*>{before[0], before[3], before[5], before[6], before[7], before[8],
                                               before[9]}));
    // The thumbnails follow the pages.
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), 7);
    // The panel keeps one image per thumbnail, so the image count follows the page count.
    EXPECT_EQ(panel_->imageCount(), 7u);
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(pageList(), before);
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), 10);
    EXPECT_FALSE(undo->undo()) << "the deletion was one record";
    ASSERT_TRUE(undo->redo());
    EXPECT_EQ(document_->pageList().numPages(), 7);
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(pageList(), before);
}

// The text runs through every page. Undoing the deletion of a run in the
// middle puts its columns back into the chain as one: put back one by one,
// the first would lay the text out without the others, the text would run
// past the end and the word processor would add pages that the undo then
// left behind, empty.
TEST_F(PanelPagesTest, UndoingADeletedRunOfTextPagesGivesBackExactlyThePagesThere)
{
    // Over 100,000 characters of text, so the layout runs well past the ten kept pages. The assert
    // guards that premise.
    std::string text;
    while (text.size() < 100000)
        text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
    typeText(*document_, text);
    panel_->notifyDocumentDidChangeSize();
    const std::vector<Page*> before = pageList();
    ASSERT_GE(before.size(), 12u) << "the text should run over more pages than the ten kept";
    const std::string words = textOf(*document_);
    UndoInfo* undo = document_->undoInfo();
    // Thumbnails 4 to 8: a run in the middle of the text, with text pages on both sides.
    select({3, 4, 5, 6, 7});
    panel_->deletePages(nullptr);
    ASSERT_LT(document_->pageList().numPages(), int(before.size()));
    ASSERT_TRUE(undo->undo());
    // The layout is finished before comparing, so pages the layout would still add or remove show
    // up in the snapshot.
    document_->mainTextItemForPage(document_->pageList().pageAt(0))->flow()->completeLayout();
    EXPECT_EQ(pageList(), before);
    EXPECT_EQ(textOf(*document_), words);
}

// A text over six pages with an item on each. Deleting pages 3 and 4 sends
// their text on into pages the layout adds at the end; one Undo gives back
// exactly the pages deleted, with their items, and takes the added ones away
// again; Redo deletes them again.
TEST_F(PanelPagesTest, OneUndoGivesBackPagesDeletedFromRunningTextAndTakesTheAddedOnesAway)
{
    // A second document, which becomes the main one. The panel is pointed at it by load() further
    // down, since until then it shows the fixture's document.
    ScrivlyDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(delegate_->mainDocument(), doc);
    std::string text;
    while (text.size() < 24000)
        text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
    typeText(*doc, text);
    // Items are added only after typing, once the text has made its six pages. Each page then
    // holds its column and one item, the two that the loop below expects.
    ASSERT_EQ(doc->pageList().numPages(), 6) << "the text should fill six pages";
    for (int i = 0; i < 6; ++i)
        keepPage(doc->pageList().pageAt(i));
    TextFlow* flow = doc->mainTextItemForPage(doc->pageList().pageAt(0))->flow();
    // Finishes layout and then fires due default-mode timers, so work the layout leaves on timers
    // is done before any check.
    const auto layOut = [&] {
        flow->completeLayout();
        kit::RunLoop::currentRunLoop().fireDueTimers(kit::DefaultRunLoopMode);
    };
    panel_->load();
    ASSERT_EQ(panel_->thumbView()->numberOfColumns(), 6);
    std::vector<Page*> before;
    std::vector<const Item*> items;
    for (const auto& page : doc->pageList().pages()) {
        before.push_back(page.get());
        // The item added last to each page, kept to check later that Undo gives each page back its
        // own item.
        items.push_back(page->pageItems().back().get());
    }
    const std::string words = textOf(*doc);
    UndoInfo* undo = doc->undoInfo();
    // The record count before the deletion. The deletion must add exactly one record, however many
    // pages the layout adds afterwards.
    const int records = undo->undoCount();

    // Thumbnails 3 and 4, which are pages 3 and 4. Deleting them leaves four pages, and the layout
    // adds two for their text, so six again, with old page 5 now third.
    select({2, 3});
    panel_->deletePages(nullptr);
    layOut();
    ASSERT_EQ(doc->pageList().numPages(), 6) << "the layout adds two pages for the text of the two deleted";
    EXPECT_EQ(doc->pageList().pageAt(2), before[4]);
    EXPECT_EQ(undo->undoCount(), records + 1) << "the pages the layout added belong to the deletion";

    // Two rounds check that Undo and Redo can be repeated and each time reach the same state, with
    // the redo list emptied after every redo.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(undo->undo());
        layOut();
        std::vector<Page*> after;
        for (const auto& page : doc->pageList().pages())
            after.push_back(page.get());
        EXPECT_EQ(after, before);
        for (std::size_t i = 0; i < after.size() && i < items.size(); ++i) {
            ASSERT_EQ(after[i]->pageItems().size(), 2u) << "page " << i + 1 << ": its column and its item";
            EXPECT_EQ(after[i]->pageItems().back().get(), items[i]);
        }
        EXPECT_EQ(textOf(*doc), words);
        EXPECT_EQ(undo->undoCount(), records);
        EXPECT_EQ(panel_->thumbView()->numberOfColumns(), 6);

        ASSERT_TRUE(undo->redo());
        layOut();
        EXPECT_EQ(doc->pageList().numPages(), 6);
        EXPECT_EQ(doc->pageList().pageAt(1), before[1]);
        EXPECT_EQ(doc->pageList().pageAt(2), before[4]);
        EXPECT_EQ(doc->pageList().pageAt(3), before[5]);
        EXPECT_EQ(textOf(*doc), words);
        EXPECT_EQ(undo->undoCount(), records + 1);
        EXPECT_EQ(undo->redoCount(), 0);
    }
}

// Every thumbnail selected must be refused with a beep and no alert at all, not even the
// confirmation.
TEST_F(PanelPagesTest, DeletingEveryPageIsRefusedWithABeep)
{
    const std::vector<Page*> before = pageList();
    for (const std::vector<int>& selected : {std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
        select(selected);
        alerts_->reset();
        panel_->deletePages(nullptr);
        EXPECT_EQ(alerts_->beeps(), 1);
        EXPECT_TRUE(alerts_->shown().empty());
        EXPECT_EQ(pageList(), before);
    }
    // Collapsed into one entry, every page is still every page.
    ASSERT_TRUE(document_->pageList().collapsePages(10, 0));
    document_->pageList().calcPageRectsFor(1);
    panel_->notifyDocumentDidChangeSize();
    select({0});
    alerts_->reset();
    panel_->deletePages(nullptr);
    EXPECT_EQ(alerts_->beeps(), 1);
    EXPECT_EQ(pageList(), before);
}

// What the add dialog answers, against what the document can take.
TEST_F(PanelPagesTest, AddingPagesChecksTheDialogsAnswers)
{
    // Fields of each case: what is typed in the from and count fields, whether OK or Cancel ends
    // the dialog, the page count afterwards, the beeps expected, and where the first added page
    // should land.
    UndoInfo* undo = document_->undoInfo();
    const struct {
        const char* name;
        const char* from;
        const char* count;
        bool ok;
        int pages;    // after
        int beeps;
        int addedAt;  // index of the first added page; -1 none
    } cases[] = {
        {"one after page 5", "5", "1", true, 11, 0, 5},
        {"two before the first", "0", "2", true, 12, 0, 0},
        {"a count of 0", "3", "0", true, 10, 1, -1},
        {"a negative count", "3", "-4", true, 10, 1, -1},
        {"text for a count", "3", "abc", true, 10, 1, -1},
        {"after a page that is not there", "11", "1", true, 10, 1, -1},
        {"before page 0", "-1", "1", true, 10, 1, -1},
        {"numbers past 32767", "5", "32758", true, 10, 1, -1},
        {"a count past an int", "10", "99999999999", true, 10, 1, -1},
        {"cancelled", "10", "1", false, 10, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every record left by the case before is undone. The next line checks that this brings
        // the page count back to ten before the dialog opens.
        while (undo->undo()) {
        }
        ASSERT_EQ(document_->pageList().numPages(), 10);
        alerts_->reset();
        // With nothing selected the dialog proposes adding one page after the last one, page 10,
        // which the modal body checks before typing.
        select({});
        PanelPagesAdd* dialog = addDialog();
        ASSERT_NE(dialog, nullptr);
        duringModal(
            [&] {
                // "numbers past 32767" adds 32758 to ten pages, giving 32768, one more than 32767,
                // so it is refused with a beep. "a count past an int" is text that cannot fit in
                // an int.
                EXPECT_EQ(dialog->fromPage(), 10) << "nothing selected: the last page";
                EXPECT_EQ(dialog->numPages(), 1);
                dialog->fromField()->setStringValue(c.from);
                dialog->countField()->setStringValue(c.count);
                if (c.ok)
                    dialog->ok(nullptr);
                else
                    dialog->cancel(nullptr);
            },
            [&] { panel_->addPages(nullptr); });
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(document_->pageList().numPages(), c.pages);
        EXPECT_EQ(alerts_->beeps(), c.beeps);
        // Undo then redo must give back the same Page objects, so redo reinserts the pages undo
        // took out rather than making new ones.
        if (c.addedAt >= 0) {
            const std::vector<Page*> after = pageList();
            ASSERT_TRUE(undo->undo());
            EXPECT_EQ(document_->pageList().numPages(), 10) << "the record takes the added pages away";
            ASSERT_TRUE(undo->redo());
            EXPECT_EQ(pageList(), after);
            EXPECT_EQ(panel_->thumbView()->numberOfColumns(), c.pages);
        }
    }
}

// Pages added in the middle of running text, undone and redone: the text
// runs through the pages in their order, in the document and in its file.
TEST_F(PanelPagesTest, RedoOfPagesAddedInRunningTextLinksThemInPageOrder)
{
    // The pages each column of the main text's chain lies on, in chain order.
    const auto chainPages = [](const LayoutDocument& doc) {
        // Finds the flow of a text item on the first page, then walks its columns from the first.
        // Each column is mapped to the index of its page. The walk stops at 100 columns, so a
        // chain that loops back on itself ends instead of running forever.
        std::vector<int> order;
        const TextFlow* flow = nullptr;
        for (const auto& item : doc.pageList().pageAt(0)->pageItems())
            if (const auto* column = dynamic_cast<const TextItem*>(item.get()); column && column->flow())
                flow = column->flow();
        for (const TextItem* at = flow ? textItemOf(flow->firstTextItem()) : nullptr; at && order.size() < 100;
             at = at->nextColumn())
            order.push_back(doc.pageList().indexOfPage(at->page()));
        return order;
    };
    // One and then two pages are added after page 1 of three pages of running text. In both cases
    // the chain of columns must stay in page order after add, undo, redo, and a save and reopen.
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count);
        ScrivlyDocument* doc = newDocument();
        ASSERT_NE(doc, nullptr);
        std::string text;
        for (int n = 0; text.size() < 11000; ++n)
            text += "Word" + std::to_string(n) + " lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
        typeText(*doc, text);
        ASSERT_EQ(doc->pageList().numPages(), 3);
        for (int i = 0; i < 3; ++i)
            keepPage(doc->pageList().pageAt(i));
        const std::string words = textOf(*doc);
        // The new document is the main one, so the panel is reloaded before selecting its first
        // thumbnail.
        panel_->load();
        select({0});
        PanelPagesAdd* dialog = addDialog();
        duringModal(
            [&] {
                dialog->fromField()->setStringValue("1");
                dialog->countField()->setStringValue(std::to_string(count));
                dialog->ok(nullptr);
            },
            [&] { panel_->addPages(nullptr); });
        TextFlow* flow = doc->mainTextItemForPage(doc->pageList().pageAt(0))->flow();
        flow->completeLayout();
        const std::vector<int> added = chainPages(*doc);
        // The added pages must each get at least one column of the chain, so it is at least 3 +
        // count long.
        ASSERT_GE(added.size(), 3u + count);
        EXPECT_TRUE(std::is_sorted(added.begin(), added.end()));
        UndoInfo* undo = doc->undoInfo();
        ASSERT_TRUE(undo->undo());
        flow->completeLayout();
        const std::vector<int> undone = chainPages(*doc);
        EXPECT_TRUE(std::is_sorted(undone.begin(), undone.end()));
        ASSERT_TRUE(undo->redo());
        flow->completeLayout();
        EXPECT_EQ(chainPages(*doc), added);
        EXPECT_EQ(textOf(*doc), words);

        // The document is saved and opened again through a prototype document's file, so the chain
        // order and text are checked as read back from disk. The opened copy is removed from the
        // delegate afterwards.
        const std::string file = path("added" + std::to_string(count) + ".syb");
        ASSERT_TRUE(doc->saveFile(file, false));
        std::unique_ptr<LayoutDocument> prototype = doc->makeDocument();
        LayoutDocument* opened = prototype->file().initFromFile(file, true);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(chainPages(*opened), added);
        EXPECT_EQ(textOf(*opened), words);
        (void)delegate_->removeDocument(opened);
    }
}

TEST_F(PanelPagesTest, TheAddDialogProposesTheLastPageOfTheSelectedEntry)
{
    // Pages 5 to 7 form one entry, so thumbnail 4 stands for pages 5 to 7. The dialog proposes its
    // last page, 7, not its first.
    ASSERT_TRUE(document_->pageList().collapsePages(3, 4)); // pages 5 to 7
    document_->pageList().calcPageRectsFor(1);
    panel_->notifyDocumentDidChangeSize();
    select({4});
    PanelPagesAdd* dialog = addDialog();
    int proposed = 0;
    duringModal(
        [&] {
            proposed = dialog->fromPage();
            dialog->cancel(nullptr);
        },
        [&] { panel_->addPages(nullptr); });
    EXPECT_EQ(proposed, 7);
}

// Thumbnails 9, 2 and 5 print as pages 2, 5 and 9, and the settings print
// all pages again afterwards, however the print ended.
TEST_F(PanelPagesTest, PrintingSelectedPagesPrintsThemInOrderAndRestoresAllPages)
{
    // The print panel is suppressed so printing runs without a dialog. Fresh print settings mean
    // no earlier page range is left in them.
    PageView* view = delegate_->mainPageView();
    ASSERT_NE(view, nullptr);
    view->printing().printer().setSuppressPrintPanel(true);
    document_->settings().setPrintSettings(std::make_shared<kit::PrintInfo>());
    const struct {
        const char* name;
        std::string to;
        bool printed;
    } cases[] = {
        {"to a file", path("pages.ps"), true},
        {"to a folder that is not there", path("none/pages.ps"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_->settings().printSettings()->setSavePath(c.to);
        // Thumbnails 9, 2 and 5 are picked out of order. The printer's list must be sorted, 2, 5,
        // 9, and hold three pages.
        select({8, 1, 4});
        panel_->printPages(nullptr);
        EXPECT_EQ(view->printing().printer().printList(), (std::vector<int>{2, 5, 9}));
        EXPECT_EQ(view->printing().printer().lastPrintSuccessful(), c.printed)
            << view->printing().printer().lastPrintError();
        // After the print, whether it succeeded or failed, the settings say print all pages, not
        // reversed, with first and last page 2.
        EXPECT_EQ(document_->settings().printSettings()->boolForKey(kit::PrintAllPages), std::optional<bool>(true));
        EXPECT_EQ(document_->settings().printSettings()->boolForKey(kit::PrintReversePageOrder),
                  std::optional<bool>(false));
        EXPECT_EQ(document_->settings().printSettings()->intForKey(kit::PrintFirstPage), std::optional<int>(2));
        EXPECT_EQ(document_->settings().printSettings()->intForKey(kit::PrintLastPage), std::optional<int>(2));
        if (c.printed) {
            const std::string out = kit::FileManager::contentsAtPath(c.to).value_or("");
            // A PostScript file states its page count in its "%%Pages:" comment, so three pages
            // must appear there.
            EXPECT_NE(out.find("%%Pages: 3"), std::string::npos) << out.substr(0, 400);
        }
    }
    // A print that fails with an exception before it starts (here the
    // question about a page too large for the paper) leaves all pages too.
    class BrokenAlerts : public kit::ScriptedAlertHandler {
    public:
        // An alert handler that throws instead of answering, so the print fails before it begins.
        int runAlertPanel(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&) override
        {
            throw kit::Exception("AlertBroke", "the alert could not be shown");
        }
    };
    kit::setAlertHandler(std::make_shared<BrokenAlerts>());
    // A page scale of 4 makes the page too large for the paper, which raises the alert that
    // throws.
    document_->settings().setPageScale(4.0f);
    select({1});
    EXPECT_THROW(panel_->printPages(nullptr), kit::Exception);
    // The scripted handler is put back before the remaining checks, so later cases and checks use
    // it again.
    kit::setAlertHandler(alerts_);
    EXPECT_EQ(document_->settings().printSettings()->boolForKey(kit::PrintAllPages), std::optional<bool>(true));
}

// Which thumbnails an undo record makes draw again.
TEST_F(PanelPagesTest, UndoRecordsRecacheTheThumbnailsOfTheirPages)
{
    // An item on page 3, index 2, is the subject of every record below.
    auto item = std::make_shared<Item>();
    Page* third = document_->pageList().pageAt(2);
    third->addItems(item);
    const struct {
        const char* name;
        int type;
        int masterFlags;
        std::vector<int> recached;
    } cases[] = {
        {"a lock", Undo::Locked, 0, {}},
        {"a guide moved", Undo::GuideMoved, 0, {}},
        {"a move", Undo::Moved, 0, {2}},
        {"a master item on even pages", Undo::Moved, 1, {1, 3, 5, 7, 9}},
        {"a master item on odd pages", Undo::Moved, 2, {0, 2, 4, 6, 8}},
        {"a master item on every page", Undo::Moved, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every thumbnail is drawn first, so a thumbnail found Empty afterwards was cleared by
        // this record alone.
        for (size_t i = 0; i < panel_->imageCount(); ++i)
            ASSERT_EQ(panel_->imageAt(int(i))->prepareCache(), kit::Image::CacheState::Ready);
        // The flags choose the pages the item shows on as a master item. The cases expect 1 to
        // clear the even pages (indexes 1, 3, ...), 2 the odd pages (0, 2, ...), and 3, both bits,
        // every page.
        item->setMasterFlags(c.masterFlags);
        Undo record({item.get()}, third, c.type);
        document_->clients().tell({.notice = DocumentNotice::UndoRecorded, .record = &record});
        std::vector<int> recached;
        for (size_t i = 0; i < panel_->imageCount(); ++i)
            if (panel_->imageAt(int(i))->cacheState() == kit::Image::CacheState::Empty)
                recached.push_back(int(i));
        EXPECT_EQ(recached, c.recached);
    }
    // A record whose page is gone, or of another document, draws nothing.
    item->setMasterFlags(0);
    // Every thumbnail is drawn again and the item is given no master flags, so any thumbnail
    // cleared below would come from the two foreign records alone.
    for (size_t i = 0; i < panel_->imageCount(); ++i)
        panel_->imageAt(int(i))->prepareCache();
    {
        // One record names a page that is then freed, the other a page that never belonged to the
        // document. Neither may clear a thumbnail.
        auto gone = std::make_unique<Page>();
        Undo record({}, gone.get(), Undo::Moved);
        gone.reset();
        document_->clients().tell({.notice = DocumentNotice::UndoRecorded, .record = &record});
        Page stranger;
        Undo other({}, &stranger, Undo::Moved);
        document_->clients().tell({.notice = DocumentNotice::UndoRecorded, .record = &other});
    }
    for (size_t i = 0; i < panel_->imageCount(); ++i)
        EXPECT_EQ(panel_->imageAt(int(i))->cacheState(), kit::Image::CacheState::Ready) << i;
}

TEST_F(PanelPagesTest, OnlyTheThumbnailsOnTheScreenAreDrawn)
{
    // Thirty more pages make forty. Showing and drawing the panel must draw some thumbnails but
    // not all, and never the last, index 39.
    ASSERT_TRUE(document_->pageList().addPages(30, document_->pageList().numPages()));
    document_->pageList().calcPageRectsFor(1);
    panel_->notifyDocumentDidChangeSize();
    ASSERT_EQ(panel_->imageCount(), 40u);
    panel_->orderFront(nullptr);
    panel_->display();
    int drawn = 0;
    for (size_t i = 0; i < panel_->imageCount(); ++i)
        drawn += panel_->imageAt(int(i))->cacheState() == kit::Image::CacheState::Ready;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 40);
    EXPECT_EQ(panel_->imageAt(39)->cacheState(), kit::Image::CacheState::Empty);
}

TEST_F(PanelPagesTest, ACollapseAndAnExpandKeepTheSelection)
{
    // Thumbnails 3 to 5 collapse into one entry, so ten columns become eight. Expanding that
    // entry, now at index 2, leaves its pages selected as "3/3".
    select({2, 3, 4});
    panel_->collapsePages(nullptr);
    EXPECT_EQ(document_->canvas().numDisplayedPages(), 8);
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), 8);
    select({2});
    panel_->expandPages(nullptr);
    EXPECT_EQ(document_->canvas().numDisplayedPages(), 10);
    panel_->_setPageRangesForDocument(document_, panel_->thumbView());
    EXPECT_EQ(panel_->pageRanges(), (std::vector<std::string>{"3/3"}));
}

TEST_F(PanelPagesTest, AClosedDocumentIsForgotten)
{
    // Bringing the panel forward makes it take up the main document and build its thumbnails. The
    // asserts check that first, so the later zero count shows they were dropped.
    panel_->orderFront(nullptr);
    ASSERT_EQ(panel_->lastDocument(), document_);
    ASSERT_GT(panel_->imageCount(), 0u);
    // Closing frees the document. The panel must drop its pointer and its images at once, and
    // drawing afterwards must not reach the freed document.
    document_->closeAndFree();
    document_ = nullptr;
    EXPECT_EQ(panel_->lastDocument(), nullptr);
    EXPECT_EQ(panel_->imageCount(), 0u);
    panel_->display();
    // A new document, perhaps where the old one was, is shown afresh.
    ScrivlyDocument* next = newDocument();
    ASSERT_NE(next, nullptr);
    // load() takes up the new main document and builds one column per displayed page.
    panel_->load();
    EXPECT_EQ(panel_->lastDocument(), next);
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), next->canvas().numDisplayedPages());
    panel_->display();
}

TEST_F(PanelPagesTest, TheWindowKeepsItsHeightAndAMinimumWidth)
{
    // windowWillResize always keeps the window's current height and raises the width to at least
    // 145. So 100 becomes 145, 145 stays, and 400 stays.
    const float height = panel_->frame().size.height;
    const struct {
        float width, height, expected;
    } cases[] = {{100, 300, 145}, {145, 10, 145}, {400, 0, 400}};
    for (const auto& c : cases) {
        const kit::Size s = panel_->windowWillResize(panel_, {c.width, c.height});
        EXPECT_EQ(s.width, c.expected);
        EXPECT_EQ(s.height, height);
    }
    // The panel never becomes key, and each of the four editing commands sent to it beeps once.
    EXPECT_FALSE(panel_->canBecomeKeyWindow());
    alerts_->reset();
    for (const char* command : {"cut:", "copy:", "paste:", "clone:"})
        panel_->performSelector(command, nullptr);
    EXPECT_EQ(alerts_->beeps(), 4);
}

// ---- Go to.

TEST_F(PanelPagesTest, GoToShowsAndReadsNumbersInTheDocumentsFormat)
{
    // Fields of each case: the page number format, the expected first, last and active page
    // fields, what is typed, and the page read back. "abc" reads as page 1. The number is read in
    // the document's format: "vii" in lower roman is 7 and "c" in letters is 3.
    PanelPagesGoto* dialog = gotoDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        int format;
        const char* first;
        const char* last;
        const char* active;
        const char* typed;
        int page;
    } cases[] = {
        {PageNumberDecimal, "1", "10", "4", "9", 9},
        {PageNumberUpperRoman, "I", "X", "IV", "IX", 9},
        {PageNumberLowerRoman, "i", "x", "iv", "vii", 7},
        {PageNumberLowerLetters, "a", "j", "d", "c", 3},
        {PageNumberDecimal, "1", "10", "4", "abc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        document_->pageList().setPageNumberFormat(c.format);
        EXPECT_TRUE(dialog->load());
        // Page 4 is made active, so the to field shows 4 in each format: 4, IV, iv or d.
        dialog->setActivePageNumber(4);
        EXPECT_EQ(dialog->firstPageField()->stringValue(), c.first);
        EXPECT_EQ(dialog->lastPageField()->stringValue(), c.last);
        EXPECT_EQ(dialog->toField()->stringValue(), c.active);
        dialog->toField()->setStringValue(c.typed);
        int code = 0;
        // OK ends runModal with -1000 and Cancel with -1001.
        duringModal([&] { dialog->ok(nullptr); }, [&] { code = dialog->runModal(); });
        EXPECT_EQ(code, -1000);
        EXPECT_EQ(dialog->toPage(), c.page);
    }
    int code = 0;
    duringModal([&] { dialog->cancel(nullptr); }, [&] { code = dialog->runModal(); });
    EXPECT_EQ(code, -1001);
    // Any view type other than 1 is checked to show the View wording; 2 and 7 both do, and 1 gives
    // Go to.
    dialog->setViewType(2);
    EXPECT_EQ(dialog->titleField()->stringValue(), "View Page");
    EXPECT_EQ(dialog->okButton()->title(), "View");
    dialog->setViewType(7);
    EXPECT_EQ(dialog->titleField()->stringValue(), "View Page");
    dialog->setViewType(1);
    EXPECT_EQ(dialog->titleField()->stringValue(), "Go to Page");
    EXPECT_EQ(dialog->okButton()->title(), "Go To");

    // Without a main document the fields empty and the answer is -1.
    document_->closeAndFree();
    document_ = nullptr;
    ASSERT_EQ(delegate_->mainDocument(), nullptr);
    EXPECT_TRUE(dialog->load());
    EXPECT_EQ(dialog->firstPageField()->stringValue(), "");
    EXPECT_EQ(dialog->toField()->stringValue(), "");
    dialog->toField()->setStringValue("3");
    duringModal([&] { dialog->ok(nullptr); }, [&] { code = dialog->runModal(); });
    EXPECT_EQ(code, -1000);
    EXPECT_EQ(dialog->toPage(), -1);
}

// Go to Page through the page view: a page the document lacks beeps.
TEST_F(PanelPagesTest, GoToAPageTheDocumentLacksBeeps)
{
    // Going through the page view's Go to Page: page 0, a negative page, and one past the ten
    // pages each beep once. The typed number is still kept in toPage. Text that is not a number
    // reads as 1 with no beep.
    PageView* view = delegate_->mainPageView();
    ASSERT_NE(view, nullptr);
    PanelPagesGoto* dialog = gotoDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* typed;
        int beeps;
        int page;
    } cases[] = {{"3", 0, 3}, {"0", 1, 0}, {"-5", 1, -5}, {"99999", 1, 99999}, {"abc", 0, 1}, {"10", 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        alerts_->reset();
        duringModal(
            [&] {
                dialog->toField()->setStringValue(c.typed);
                dialog->ok(nullptr);
            },
            [&] { view->navigation().runGotoPage(nullptr); });
        EXPECT_EQ(dialog->toPage(), c.page);
        EXPECT_EQ(alerts_->beeps(), c.beeps);
        EXPECT_FALSE(dialog->isVisible());
    }
}

} // namespace

namespace {

// A new document becomes main, and the navigator on screen shows it at once.
TEST_F(PanelPagesTest, TheNavigatorOnTheScreenFollowsTheMainDocument)
{
    ScrivlyDocument* next = newDocument();
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(delegate_->mainDocument(), next);
    EXPECT_EQ(panel_->lastDocument(), next);
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), next->canvas().numDisplayedPages());
    // Hidden, it waits until View > Pages… shows it again.
    panel_->orderOut(nullptr);
    delegate_->setMainPageView(
        document_->display().views().empty() ? nullptr : dynamic_cast<PageView*>(document_->display().views().front()));
    ASSERT_EQ(delegate_->mainDocument(), document_);
    EXPECT_EQ(panel_->lastDocument(), next);
    delegate_->performSelector("runPages:", nullptr);
    EXPECT_EQ(panel_->lastDocument(), document_);
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), 10);
    // Given back from its icon, it looks again.
    panel_->orderOut(nullptr);
    delegate_->setMainPageView(dynamic_cast<PageView*>(next->display().views().front()));
    // Ordering the panel front alone does not reload it; windowDidExpose, sent when it is given
    // back from its icon, makes it take up the current main document.
    panel_->orderFront(nullptr);
    EXPECT_EQ(panel_->lastDocument(), document_);
    panel_->performSelector("windowDidExpose:", panel_);
    EXPECT_EQ(panel_->lastDocument(), next);
    EXPECT_EQ(panel_->thumbView()->numberOfColumns(), next->canvas().numDisplayedPages());
}

} // namespace
