#include "app/Scrivly.h"
#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/Unarchiver.h"
#include "core/UserDefaults.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "document/ItemArrayEdits.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace {

bool samePoint(const textPoint& a, textPoint b) { return EqualTextPoints(&a, &b); }

class TextMasterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::registerValueClasses();
        StyleGraphic::initialize();
        Item::initialize();
        Page::initialize();
        TextFlow::initialize();
    }

    void SetUp() override
    {
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
        document_.pageList().setPageSize(kit::makeSize(612, 792));
        document_.pageList().setFirstPageNum(1);
        document_.pageList().setMasterPage(std::make_unique<Page>());
    }
    void TearDown() override { kit::setAlertHandler(nullptr); }

    // A flowing master column placed on the pages whose code admits them
    // (3 every page, 1 even, 2 odd).
    TextItem* addMaster(int placement, bool automatic = true)
    {
        auto master = std::make_unique<TextItem>();
        master->setFrame(kit::makeRect(72, 72, 468, 648), false);
        if (automatic)
            master->setAutoFlowText(true);
        else
            master->setManualFlowText(true);
        master->setMasterFlags(placement);
        TextItem* raw = master.get();
        document_.masters().addMasterItem(std::move(master));
        return raw;
    }

    TextItem* copyOn(int index, const TextItem* master = nullptr) const
    {
        const Page* page = document_.pageList().pageAt(index);
        for (const auto& item : page->pageItems())
            if (auto* column = dynamic_cast<TextItem*>(item.get()); column && (!master || column->myMaster() == master))
                return column;
        return nullptr;
    }

    // The copies on the pages in page order form one chain of one flow.
    void expectChainOverPages(const std::vector<TextItem*>& order) const
    {
        ASSERT_FALSE(order.empty());
        TextFlow* flow = order.front()->flow();
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(flow->firstTextItem(), order.front());
        EXPECT_EQ(order.front()->prevColumn(), nullptr);
        EXPECT_EQ(order.back()->nextColumn(), nullptr);
        for (std::size_t i = 0; i < order.size(); ++i) {
            ASSERT_NE(order[i], nullptr) << i;
            EXPECT_EQ(order[i]->flow(), flow) << i;
            EXPECT_TRUE(order[i]->isLocked()) << i;
            EXPECT_TRUE(order[i]->conformsToMaster()) << i;
            if (i + 1 < order.size()) {
                EXPECT_EQ(order[i]->nextColumn(), order[i + 1]) << i;
            }
        }
    }

    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    LayoutDocument document_;
};

TEST_F(TextMasterTest, NewPagesCopyTheFlowingMastersIntoOneChain)
{
    TextItem* master = addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(3, 0));
    expectChainOverPages({copyOn(0), copyOn(1), copyOn(2)});
    EXPECT_EQ(copyOn(1)->myMaster(), master);
    EXPECT_EQ(copyOn(1)->frame().size.width, 468);
    EXPECT_EQ(copyOn(1)->masterFlags(), 0);
    EXPECT_EQ(master->flow(), nullptr);
}

TEST_F(TextMasterTest, OddAndEvenMastersChainAcrossFacingPages)
{
    TextItem* even = addMaster(1);
    TextItem* odd = addMaster(2);
    ASSERT_TRUE(document_.pageList().addPages(4, 0));
    // Page numbers start at 1: the first page is odd.
    EXPECT_EQ(copyOn(0)->myMaster(), odd);
    EXPECT_EQ(copyOn(1)->myMaster(), even);
    EXPECT_EQ(copyOn(2)->myMaster(), odd);
    EXPECT_EQ(copyOn(3)->myMaster(), even);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(document_.pageList().pageAt(i)->pageItems().size(), 1u) << i;
    expectChainOverPages({copyOn(0), copyOn(1), copyOn(2), copyOn(3)});
}

TEST_F(TextMasterTest, APageInsertedBetweenCopiesSitsBetweenThemInTheChain)
{
    addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    TextItem* first = copyOn(0);
    TextItem* last = copyOn(1);
    ASSERT_TRUE(document_.pageList().addPages(1, 1));
    expectChainOverPages({first, copyOn(1), last});
}

// A master for every page and one for even pages chain their copies in one
// flow; pages added in front link each new copy both ways, and no column
// loses its link to the one before it.
TEST_F(TextMasterTest, PagesAddedInFrontOfFacingCopiesKeepTheChainLinkedBothWays)
{
    addMaster(3);
    addMaster(1);
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    int columns = 0;
    for (int i = 0; i < document_.pageList().numPages(); ++i)
        for (const auto& item : document_.pageList().pageAt(i)->pageItems()) {
            auto* column = dynamic_cast<TextItem*>(item.get());
            ASSERT_NE(column, nullptr);
            ++columns;
            if (column->nextColumn()) {
                EXPECT_EQ(column->nextColumn()->prevColumn(), column) << "page " << i;
            }
            if (column->prevColumn()) {
                EXPECT_EQ(column->prevColumn()->nextColumn(), column) << "page " << i;
            }
        }
    // One chain through them all.
    TextItem* head = copyOn(0);
    while (head->prevColumn())
        head = head->prevColumn();
    int chained = 0;
    for (TextItem* c = head; c && chained <= columns; c = c->nextColumn())
        ++chained;
    EXPECT_EQ(chained, columns);
}

// Text that runs over the copy of a master of even pages only would go on
// in no column of the odd page added after it: no page is added, and no
// layout adds one each time it runs.
TEST_F(TextMasterTest, OverflowAddsNoPageThatTakesNoCopy)
{
    addMaster(1);
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    TextItem* even = copyOn(1);
    ASSERT_NE(even, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(even->addPageIfNeeded()) << pass;
        EXPECT_EQ(document_.pageList().numPages(), 2) << pass;
        EXPECT_EQ(document_.undoInfo()->count(), 0) << pass;
    }
}

TEST_F(TextMasterTest, OverflowAddsExactlyOnePageAfterTheColumnsPageWithUndo)
{
    addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    TextItem* first = copyOn(0);
    TextItem* second = copyOn(1);

    ASSERT_TRUE(second->addPageIfNeeded());
    ASSERT_EQ(document_.pageList().numPages(), 3);
    TextItem* added = copyOn(2);
    expectChainOverPages({first, second, added});
    UndoInfo* undo = document_.undoInfo();
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->currentRecord()->undoType(), Undo::PagesAdded);

    // In the middle too: the new page follows the column's page.
    ASSERT_TRUE(first->addPageIfNeeded());
    ASSERT_EQ(document_.pageList().numPages(), 4);
    expectChainOverPages({first, copyOn(1), second, added});

    // Undoing takes the page and its column out of the chain; redo puts them back.
    ASSERT_TRUE(undo->undo());
    ASSERT_EQ(document_.pageList().numPages(), 3);
    expectChainOverPages({first, second, added});
    ASSERT_TRUE(undo->redo());
    ASSERT_EQ(document_.pageList().numPages(), 4);
    EXPECT_EQ(undo->currentRecord()->undoType(), Undo::PagesAdded);
    expectChainOverPages({first, copyOn(1), second, added});
}

// The text runs over many pages and a run of pages in the middle is
// deleted, then put back by Undo. Its columns go back into the chain
// together: put back one by one, the first laid the text out without the
// others, the text ran past the last page, and the layout added pages that
// the undo then left at the end, empty.
TEST_F(TextMasterTest, UndoingADeletedRunOfPagesLeavesNoPagesAddedForItsText)
{
    addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(1, 0));
    TextFlow* flow = copyOn(0)->flow();
    ASSERT_NE(flow, nullptr);
    // Without a launched program there is no default font: a printer font
    // of known widths.
    kit::Font* font = kit::Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(font, nullptr);
    flow->firstParagraph()->paragraphStyle()->setFont(font);
    document_.textServices().setDispatching(true);
    TextParagraph* paragraph = flow->firstParagraph();
    for (int p = 0; p < 300; ++p) {
        if (p > 0)
        {
            auto next = std::make_unique<TextParagraph>();
            next->setParagraphStyle(flow->firstParagraph()->paragraphStyle()->copy());
            paragraph = flow->addParagraph(std::move(next));
        }
        for (int w = 0; w < 40; ++w)
            paragraph->addWord(std::make_unique<TextWord>())->setText(w % 2 ? "running" : "text");
        paragraph->setCurrentWord(paragraph->lastWord());
    }
    document_.textServices().setDispatching(false);
    for (const auto& each : flow->paragraphList())
        each->recomputeAllWords();
    flow->recomputeAll();
    flow->completeLayout();
    const int pages = document_.pageList().numPages();
    ASSERT_GE(pages, 10) << "the text should fill many pages";

    std::vector<std::unique_ptr<Page>> removed = document_.pageList().deletePages(5, 3);
    ASSERT_EQ(removed.size(), 5u);
    std::vector<Page*> run;
    for (const auto& page : removed)
        run.push_back(page.get());
    auto record = std::make_unique<UndoPage>(run, 3, 5, Undo::PagesRemoved);
    record->hold(std::move(removed));
    document_.undoInfo()->push(std::move(record));
    ASSERT_EQ(document_.pageList().numPages(), pages - 5);

    ASSERT_TRUE(document_.undoInfo()->undo());
    flow->completeLayout();
    EXPECT_EQ(document_.pageList().numPages(), pages);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(document_.pageList().pageAt(3 + i), run[std::size_t(i)]) << i;
}

namespace {

// Lays out until the flows are done.
void settle(LayoutDocument& doc)
{
    for (int round = 0; round < 4; ++round)
        for (TextFlow* each : doc.flows())
            each->completeLayout();
}

std::vector<Page*> pagesOf(const LayoutDocument& doc)
{
    std::vector<Page*> list;
    for (const auto& page : doc.pageList().pages())
        list.push_back(page.get());
    return list;
}

// One column over every Letter page, flowing automatically, holding a
// paragraph of `words` words in Times 12, laid out to its end with nothing
// to undo: the flow, or nil.
TextFlow* runningText(LayoutDocument& doc, int words)
{
    kit::Font* font = kit::Font::fontWithName("Times-Roman", 12);
    if (!font)
        return nullptr;
    doc.pageList().setPageSize(kit::makeSize(612, 792));
    doc.pageList().setFirstPageNum(1);
    doc.pageList().setMasterPage(std::make_unique<Page>());
    auto master = std::make_unique<TextItem>();
    master->setFrame(kit::makeRect(72, 72, 468, 648), false);
    master->setAutoFlowText(true);
    master->setMasterFlags(3);
    doc.masters().addMasterItem(std::move(master));
    if (!doc.pageList().addPages(1, 0))
        return nullptr;
    auto* column = dynamic_cast<TextItem*>(doc.pageList().pageAt(0)->pageItems().front().get());
    TextFlow* flow = column ? column->flow() : nullptr;
    if (!flow)
        return nullptr;
    TextParagraph* paragraph = flow->firstParagraph();
    paragraph->paragraphStyle()->setFont(font);
    for (int w = 0; w < words; ++w)
        paragraph->addWord(std::make_unique<TextWord>())->setText(w % 2 ? "running" : "text");
    paragraph->setCurrentWord(paragraph->lastWord());
    paragraph->recomputeAllWords();
    flow->recomputeAll();
    settle(doc);
    doc.undoInfo()->empty();
    return flow;
}

// Undo of everything gives back the pages `first`, Redo of everything the
// pages `last`, and again.
void expectUndoAndRedoOfEverything(LayoutDocument& doc, const std::vector<Page*>& first,
                                   const std::vector<Page*>& last)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        while (doc.undoInfo()->undo())
            settle(doc);
        EXPECT_EQ(pagesOf(doc), first) << "undo of everything";
        while (doc.undoInfo()->redo())
            settle(doc);
        EXPECT_EQ(pagesOf(doc), last) << "redo of everything";
    }
}

} // namespace

// Pages the layout adds for the text belong to the step whose change made
// the text run over, whenever the layout runs: during the edit (a larger
// font applied), after it (Replace All), or in the time after (a page
// deleted). Undo of everything gives back the pages the document had, Redo
// of everything those it had after the steps, each time, and the steps
// alone are the stack's.
TEST_F(TextMasterTest, PagesTheLayoutAddsComeAndGoWithTheirStep)
{
    using Step = std::function<bool(LayoutDocument&, TextFlow&)>;
    const Step largerFont = [](LayoutDocument& doc, TextFlow& flow) {
        std::unique_ptr<StyleParagraph> style = flow.firstParagraph()->paragraphStyle()->copy();
        style->setFont(kit::Font::fontWithName("Times-Roman", 18));
        const std::vector<Item*> columns{doc.pageList().pageAt(0)->pageItems().front().get()};
        return doc.undoInfo()->execute([&] { return applyParagraphStyle(columns, style.get(), false); });
    };
    const Step longerWords = [](LayoutDocument& doc, TextFlow& flow) {
        return doc.paragraphs().replaceAllInFlow(flow, "running", "running on", false, nullptr) > 0;
    };
    const Step firstPageDeleted = [](LayoutDocument& doc, TextFlow&) {
        return doc.undoInfo()->execute(UndoPage::deletingRuns({{1, 0}}));
    };
    const Step lastPageDeleted = [](LayoutDocument& doc, TextFlow&) {
        return doc.undoInfo()->execute(UndoPage::deletingRuns({{1, doc.pageList().numPages() - 1}}));
    };
    const Step twoPagesAtTheEnd = [](LayoutDocument& doc, TextFlow&) {
        return doc.undoInfo()->execute(UndoPage::adding(2, doc.pageList().numPages()));
    };
    const Step secondLastPageDeleted = [](LayoutDocument& doc, TextFlow&) {
        return doc.undoInfo()->execute(UndoPage::deletingRuns({{1, doc.pageList().numPages() - 2}}));
    };
    const Step secondPageDeleted = [](LayoutDocument& doc, TextFlow&) {
        return doc.undoInfo()->execute(UndoPage::deletingRuns({{1, 1}}));
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a larger font", {largerFont}},
        {"the second page deleted", {secondPageDeleted}},
        {"two pages added at the end, the last of them deleted", {twoPagesAtTheEnd, lastPageDeleted}},
        {"two pages added at the end, the first of them deleted", {twoPagesAtTheEnd, secondLastPageDeleted}},
        {"longer words", {longerWords}},
        {"the first page deleted", {firstPageDeleted}},
        {"the last page deleted", {lastPageDeleted}},
        {"a larger font, then longer words", {largerFont, longerWords}},
        {"a larger font, then the first page deleted", {largerFont, firstPageDeleted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutDocument doc;
        TextFlow* flow = runningText(doc, 1800);
        ASSERT_NE(flow, nullptr);
        const std::vector<Page*> first = pagesOf(doc);
        ASSERT_GE(first.size(), 3u);
        for (const Step& step : c.steps) {
            ASSERT_TRUE(step(doc, *flow));
            settle(doc);
        }
        const std::vector<Page*> last = pagesOf(doc);
        ASSERT_NE(last, first) << "the steps should change the pages";
        EXPECT_EQ(doc.undoInfo()->count(), int(c.steps.size()));
        expectUndoAndRedoOfEverything(doc, first, last);
        doc.undoInfo()->empty();
    }
}

// The first page's copy of the master column unlocked and changed (flipped,
// moved, rotated), then its page deleted: Undo of all three gives the copy
// back as each step took it, and leaves it where it started; Redo of all
// three makes the same page again and deletes it again.
TEST_F(TextMasterTest, UndoOfAPagesDeletionGivesBackTheCopyAsItsLastEditLeftIt)
{
    addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    const struct {
        const char* name;
        std::function<std::unique_ptr<Undo>(TextItem*, Page*)> edit;
    } cases[] = {
        {"flipped horizontally", [](TextItem* copy, Page* page) { return flipItems({copy}, 1, page); }},
        {"flipped vertically", [](TextItem* copy, Page* page) { return flipItems({copy}, 2, page); }},
        {"moved", [](TextItem* copy, Page*) { return moveBy({copy}, 30, 12, true); }},
        {"rotated", [](TextItem* copy, Page*) { return rotateBy({copy}, 30, true); }},
    };
    UndoInfo* stack = document_.undoInfo();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page* page = document_.pageList().pageAt(0);
        TextItem* copy = copyOn(0);
        ASSERT_NE(copy, nullptr);
        const kit::Rect first = copy->frame();
        const auto shape = [](const TextItem* item) {
            std::array<float, 4> matrix{};
            item->getMatrix(matrix.data());
            return std::make_pair(item->frame(), matrix);
        };
        const auto firstShape = shape(copy);
        ASSERT_TRUE(stack->execute([&] { return lockItems({copy}, false, page); }));
        ASSERT_TRUE(stack->execute([&] { return c.edit(copy, page); }));
        const auto edited = shape(copy);
        ASSERT_NE(edited, firstShape);
        ASSERT_TRUE(stack->execute(UndoPage::deletingRuns({{1, 0}})));
        ASSERT_EQ(document_.pageList().indexOfPage(page), LayoutDocument::PageNotFound);

        ASSERT_TRUE(stack->undo());
        ASSERT_EQ(document_.pageList().pageAt(0), page);
        ASSERT_EQ(copyOn(0), copy);
        EXPECT_EQ(shape(copy), edited) << "the page comes back as it left";
        ASSERT_TRUE(stack->undo());
        EXPECT_EQ(shape(copy), firstShape);
        EXPECT_EQ(copy->frame(), first);
        ASSERT_TRUE(stack->undo());
        EXPECT_TRUE(copy->isLocked());

        ASSERT_TRUE(stack->redo());
        ASSERT_TRUE(stack->redo());
        EXPECT_EQ(shape(copy), edited);
        ASSERT_TRUE(stack->redo());
        EXPECT_EQ(document_.pageList().indexOfPage(page), LayoutDocument::PageNotFound);
        // Back for the next case, as it started.
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(stack->undo());
        EXPECT_EQ(shape(copy), firstShape);
        stack->empty();
    }
}

// A page away while its master changes (the margins) comes back with the
// master's new frame, as every page took it.
TEST_F(TextMasterTest, APageAwayWhileItsMasterChangesComesBackWithTheMastersFrame)
{
    TextItem* master = addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(2, 0));
    Page* page = document_.pageList().pageAt(0);
    TextItem* copy = copyOn(0);
    ASSERT_NE(copy, nullptr);
    UndoInfo* stack = document_.undoInfo();
    ASSERT_TRUE(stack->execute(UndoPage::deletingRuns({{1, 0}})));
    master->setFrame(kit::makeRect(90, 80, 400, 600), false);
    for (const auto& each : document_.pageList().pages())
        each->pushTextMaster(&document_, master, true);
    ASSERT_TRUE(stack->undo());
    ASSERT_EQ(document_.pageList().pageAt(0), page);
    EXPECT_EQ(copy->frame(), master->frame());
    EXPECT_EQ(copyOn(1)->frame(), master->frame());
}

TEST_F(TextMasterTest, ColumnsThatDoNotFlowAutomaticallyAddNoPage)
{
    addMaster(3, false);
    ASSERT_TRUE(document_.pageList().addPages(1, 0));
    TextItem* manual = copyOn(0);
    ASSERT_NE(manual, nullptr);
    EXPECT_FALSE(manual->conformsToMaster());
    EXPECT_FALSE(manual->addPageIfNeeded());

    auto placed = std::make_unique<TextItem>();
    TextItem* onPage = placed.get();
    document_.pageList().pageAt(0)->addItems(std::move(placed));
    EXPECT_FALSE(onPage->addPageIfNeeded());

    TextItem* master = addMaster(3);
    EXPECT_FALSE(master->addPageIfNeeded());
    EXPECT_EQ(document_.pageList().numPages(), 1);
    EXPECT_EQ(document_.undoInfo()->count(), 0);
    EXPECT_EQ(alerts_->beeps(), 0);
}

TEST_F(TextMasterTest, ACopyOnAPageOutsideTheDocumentBeepsAndAddsNothing)
{
    TextItem* master = addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(1, 0));
    Page stray;
    stray.setDocument(&document_);
    TextItem copy;
    copy.setMyMaster(master);
    copy.setPage(&stray);
    EXPECT_FALSE(copy.addPageIfNeeded());
    EXPECT_EQ(alerts_->beeps(), 1);
    EXPECT_EQ(document_.pageList().numPages(), 1);
    EXPECT_EQ(document_.undoInfo()->count(), 0);
}

TEST_F(TextMasterTest, PoppingTheFirstCopyHandsTheFlowToTheNext)
{
    TextItem* master = addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(3, 0));
    TextItem* second = copyOn(1);
    TextItem* third = copyOn(2);
    document_.pageList().pageAt(0)->popTextMaster(master);
    EXPECT_EQ(copyOn(0), nullptr);
    expectChainOverPages({second, third});
    EXPECT_EQ(second->flow()->firstParagraph()->firstItem(), second);
}

TEST_F(TextMasterTest, PoppingLeavesACopyThatNoLongerFollowsItsMaster)
{
    TextItem* master = addMaster(3);
    ASSERT_TRUE(document_.pageList().addPages(1, 0));
    copyOn(0)->setConformsToMaster(false);
    document_.pageList().pageAt(0)->popTextMaster(master);
    EXPECT_NE(copyOn(0), nullptr);
}

TEST_F(TextMasterTest, ColumnSeriesCountsTheLayersColumns)
{
    ASSERT_TRUE(document_.pageList().addPages(1, 0));
    Page* page = document_.pageList().pageAt(0);
    EXPECT_EQ(page->nextColumnSeriesInLayer(DocumentPages::PagesLayer), 1);
    auto column = std::make_unique<TextItem>();
    column->setColumnSeries(4);
    page->addItems(std::move(column));
    EXPECT_EQ(page->nextColumnSeriesInLayer(DocumentPages::PagesLayer), 5);
    EXPECT_EQ(page->nextColumnSeriesInLayer(DocumentPages::MasterLayer), 1);
}

// The word processor drops trailing pages whose copies received no text.
class EmptyPagesTest : public TextMasterTest {
protected:
    void SetUp() override
    {
        TextMasterTest::SetUp();
        folder_ = kit::FileManager::uniqueTemporaryPath("empty-pages");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        kit::UserDefaults::resetStandardUserDefaults();
        delegate_ = std::make_unique<Scrivly>();
        document_.setServices(delegate_.get());
        addMaster(3);
        ASSERT_TRUE(document_.pageList().addPages(4, 0));
    }
    void TearDown() override
    {
        document_.setServices(nullptr);
        delegate_.reset();
        kit::UserDefaults::resetStandardUserDefaults();
        kit::FileManager::removeFileAtPath(folder_);
        TextMasterTest::TearDown();
    }
    // Text laid into the first pages only.
    void textEndsOnPage(int last)
    {
        for (int i = 0; i < document_.pageList().numPages(); ++i)
            copyOn(i)->setEndPointVals(i <= last ? 0 : -2, 0, 0);
    }

    std::string folder_;
    std::unique_ptr<Scrivly> delegate_;
};

TEST_F(EmptyPagesTest, TrailingEmptyPagesGoFromTheLast)
{
    TextItem* first = copyOn(0);
    TextItem* second = copyOn(1);
    textEndsOnPage(1);
    document_.pageList().deleteEmptyPages();
    EXPECT_EQ(document_.pageList().numPages(), 2);
    expectChainOverPages({first, second});
}

TEST_F(EmptyPagesTest, TheFirstPageStaysAndAnyOtherItemStopsTheWalk)
{
    textEndsOnPage(-1);
    auto box = std::make_unique<ItemBox>();
    box->setFrame(kit::makeRect(0, 0, 10, 10), false);
    document_.pageList().pageAt(2)->addItems(std::move(box));
    document_.pageList().deleteEmptyPages();
    EXPECT_EQ(document_.pageList().numPages(), 3);
    document_.pageList().pageAt(2)->removeItems({document_.pageList().pageAt(2)->pageItems().back().get()});
    document_.pageList().deleteEmptyPages();
    EXPECT_EQ(document_.pageList().numPages(), 1);
    EXPECT_EQ(copyOn(0)->flow()->firstTextItem(), copyOn(0));
}

// The page shown when the layout takes a trailing page away (one just added
// after the text) was the active one: the page before it takes its place, so
// that a paste has a page to go on.
TEST_F(EmptyPagesTest, TheActivePageTakenAwayLeavesThePageBeforeItActive)
{
    textEndsOnPage(1);
    document_.pageList().setActivePage(document_.pageList().pageAt(3));
    document_.pageList().deleteEmptyPages();
    ASSERT_EQ(document_.pageList().numPages(), 2);
    EXPECT_EQ(document_.pageList().activePage(), document_.pageList().pageAt(1));

    document_.pageList().setActivePage(document_.pageList().pageAt(0));
    ASSERT_TRUE(document_.pageList().addPages(1, 2));
    textEndsOnPage(1);
    document_.pageList().deleteEmptyPages();
    EXPECT_EQ(document_.pageList().activePage(), document_.pageList().pageAt(0));
}

// Whether a page is empty is a matter of its own items: while the master
// layer is edited, a trailing page goes as it does in the pages layer.
TEST_F(EmptyPagesTest, TrailingPagesGoWhileTheMasterLayerIsEdited)
{
    textEndsOnPage(1);
    document_.pageList().setEditingLayer(DocumentPages::MasterLayer);
    document_.pageList().deleteEmptyPages();
    document_.pageList().setEditingLayer(DocumentPages::PagesLayer);
    EXPECT_EQ(document_.pageList().numPages(), 2);
}

// Pages added after the text without columns of its chain go as pages left
// empty by the text do: at the flow's next layout, not only at a full one.
TEST_F(EmptyPagesTest, PagesAddedAfterTheTextWithoutItsColumnsGo)
{
    auto box = std::make_unique<ItemBox>();
    box->setFrame(kit::makeRect(0, 0, 10, 10), false);
    document_.pageList().pageAt(1)->addItems(std::move(box));
    TextFlow* flow = copyOn(0)->flow();
    ASSERT_NE(flow, nullptr);
    flow->recomputeAll();
    ASSERT_EQ(document_.pageList().numPages(), 2); // the box keeps page 2
    ASSERT_NE(document_.masters().removeMasterItem(document_.masters().masterItems().front().get()), nullptr);

    // Without any master the pages come bare; with a manual one for odd
    // pages, the first of them with a copy of its own, which stays.
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual master" : "no master");
        if (manual)
            addMaster(2, false);
        ASSERT_TRUE(document_.pageList().addPages(2, 2));
        ASSERT_EQ(document_.pageList().numPages(), 4);
        EXPECT_TRUE(document_.pageList().pageAt(3)->pageItems().empty());
        EXPECT_EQ(document_.pageList().pageAt(2)->pageItems().empty(), !manual);
        flow->completeLayout();
        EXPECT_EQ(document_.pageList().numPages(), manual ? 3 : 2);
        const int incremental = document_.pageList().numPages();
        flow->recomputeAll();
        EXPECT_EQ(document_.pageList().numPages(), incremental);
    }
}

// Pages the text leaves empty after an edit of the stack go with its step:
// pages added in front of the text take it over, and the pages it filled
// before, empty now, go. Undo of everything gives back the pages the text
// had, and Redo of everything the pages it had after the steps.
TEST_F(EmptyPagesTest, PagesTheTextLeavesEmptyAfterAnEditComeBackWithItsUndo)
{
    const struct {
        const char* name;
        std::vector<UndoPage::Run> steps; // a count of 0 adds one page, -1 two
    } cases[] = {
        {"the first page deleted", {{1, 0}}},
        {"the second page deleted", {{1, 1}}},
        {"the second page deleted, two added in front", {{1, 1}, {-1, 0}}},
        {"a page added after the first, the first deleted, two added in front", {{0, 1}, {1, 0}, {-1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutDocument doc;
        doc.setServices(delegate_.get());
        TextFlow* flow = runningText(doc, 900);
        ASSERT_NE(flow, nullptr);
        const std::vector<Page*> first = pagesOf(doc);
        ASSERT_EQ(first.size(), 2u);
        for (const UndoPage::Run& step : c.steps) {
            ASSERT_TRUE(doc.undoInfo()->execute(step.count > 0 ? UndoPage::deletingRuns({step})
                                                                : UndoPage::adding(1 - step.count, step.index)));
            settle(doc);
        }
        const std::vector<Page*> last = pagesOf(doc);
        expectUndoAndRedoOfEverything(doc, first, last);
        doc.undoInfo()->empty();
        doc.setServices(nullptr);
    }
}

// Three pages, one column each, joined into one chain of three paragraphs.
class StoredChainTest : public TextMasterTest {
protected:
    void SetUp() override
    {
        TextMasterTest::SetUp();
        ASSERT_TRUE(document_.pageList().addPages(3, 0));
        for (int i = 0; i < 3; ++i) {
            auto column = std::make_unique<TextItem>();
            column->setFrame(kit::makeRect(10, 10, 100, 100), false);
            columns_.push_back(column.get());
            document_.pageList().pageAt(i)->addItems(std::move(column));
        }
        columns_[0]->joinColumn(columns_[1]);
        columns_[1]->joinColumn(columns_[2]);
        for (int i = 0; i < 2; ++i)
            columns_[0]->flow()->addParagraph(std::make_unique<TextParagraph>());
        ASSERT_EQ(columns_[0]->flow()->paragraphCount(), 3);
    }

    // The pages written and read back; the read pages are kept by the test.
    std::vector<Page*> roundTrip()
    {
        kit::Array root;
        for (int i = 0; i < document_.pageList().numPages(); ++i)
            root.addObject(document_.pageList().pageAt(i));
        const std::string data = kit::Archiver::archivedDataWithRootObject(&root);
        auto back = kit::Unarchiver::unarchiveObjectWithData<kit::Array>(data, unclaimed_);
        std::vector<Page*> pages;
        for (kit::Object* object : back->objects())
            pages.push_back(dynamic_cast<Page*>(object));
        readRoot_ = std::move(back);
        return pages;
    }

    static TextItem* columnOf(const Page* page)
    {
        return page && !page->pageItems().empty() ? dynamic_cast<TextItem*>(page->pageItems()[0].get()) : nullptr;
    }

    std::vector<TextItem*> columns_;
    std::unique_ptr<kit::Array> readRoot_;
    std::vector<std::unique_ptr<kit::Object>> unclaimed_;
};

TEST_F(StoredChainTest, AChainSavedAfterItsFirstColumnWentKeepsItsText)
{
    columns_[0]->removeFromTextFlow();
    auto removed = document_.pageList().pageAt(0)->removeItems({columns_[0]});
    // The layout left the new head without text: no column starts at 0,0,0.
    columns_[1]->setStartPointVals(-1, 0, 0);
    columns_[2]->setStartPointVals(1, 0, 0);
    columns_[2]->setEndPointVals(2, 0, 0);

    const std::vector<Page*> pages = roundTrip();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0]->pageItems().empty());
    TextItem* head = columnOf(pages[1]);
    TextItem* tail = columnOf(pages[2]);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(head->nextColumn(), tail);
    EXPECT_EQ(tail->prevColumn(), head);
    ASSERT_NE(head->flow(), nullptr);
    EXPECT_EQ(head->flow(), tail->flow());
    EXPECT_EQ(head->flow()->paragraphCount(), 3);
    EXPECT_TRUE(samePoint(tail->startPoint(), {1, 0, 0}));
    EXPECT_TRUE(samePoint(tail->endPoint(), {2, 0, 0}));
    EXPECT_EQ(head->textType(), 1); // 0 reads as ordinary text
    // The flow lives as long as either column.
    std::weak_ptr<TextFlow> flow = head->sharedFlow();
    unclaimed_.clear();
    readRoot_.reset();
    EXPECT_TRUE(flow.expired());
}

TEST_F(StoredChainTest, AWholeChainReadsBackLinkedBothWays)
{
    const std::vector<Page*> pages = roundTrip();
    std::vector<TextItem*> read;
    for (Page* page : pages)
        read.push_back(columnOf(page));
    TextFlow* flow = read[0]->flow();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->paragraphCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read[std::size_t(i)]->flow(), flow) << i;
        EXPECT_EQ(read[std::size_t(i)]->prevColumn(), i > 0 ? read[std::size_t(i) - 1] : nullptr) << i;
        EXPECT_EQ(read[std::size_t(i)]->nextColumn(), i < 2 ? read[std::size_t(i) + 1] : nullptr) << i;
    }
}

// Units of a column written by hand: its box part, a flow, its links.
class StoredColumn : public kit::Object {
public:
    std::string className() const override { return "TextItem"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        box.encodeWithCoder(coder);
        coder.encodeObject(flow);
        coder.encodeObject(next);
        coder.encodeObject(previous);
        coder.encodeObject(master);
        const int i = 0;
        const float f = 0;
        coder.encodeValuesOfObjCTypes("iiiiiiiiiiffc", i, i, i, i, i, i, i, i, i, i, f, f, char(0));
    }
    ItemBox box;
    const kit::Object* flow = nullptr;
    const kit::Object* next = nullptr;
    const kit::Object* previous = nullptr;
    const kit::Object* master = nullptr;
};

TEST_F(TextMasterTest, DamagedColumnsFailCleanly)
{
    ItemBox box;
    StoredColumn other;
    struct Case {
        const char* what;
        const kit::Object* flow;
        const kit::Object* next;
        const kit::Object* master;
    };
    const Case cases[] = {
        {"a box where the flow goes", &box, nullptr, nullptr},
        {"a box as the next column", nullptr, &box, nullptr},
        {"a box as the master", nullptr, nullptr, &box},
    };
    for (const Case& c : cases) {
        StoredColumn column;
        column.flow = c.flow;
        column.next = c.next;
        column.master = c.master;
        const std::string data = kit::Archiver::archivedDataWithRootObject(&column);
        std::vector<std::unique_ptr<kit::Object>> unclaimed;
        EXPECT_THROW(kit::Unarchiver::unarchiveObjectWithData<TextItem>(data, unclaimed), kit::Exception) << c.what;
    }
    // A column naming one that does not name it back loses that link.
    StoredColumn liar;
    liar.next = &other;
    const std::string data = kit::Archiver::archivedDataWithRootObject(&liar);
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    auto read = kit::Unarchiver::unarchiveObjectWithData<TextItem>(data, unclaimed);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->nextColumn(), nullptr);
    ASSERT_NE(read->flow(), nullptr); // a head without a stored flow gets one
}

TEST_F(StoredChainTest, TruncatedStreamsFailCleanly)
{
    kit::Array root;
    for (int i = 0; i < 3; ++i)
        root.addObject(document_.pageList().pageAt(i));
    const std::string data = kit::Archiver::archivedDataWithRootObject(&root);
    for (std::size_t n = 0; n < data.size(); n += 7) {
        std::vector<std::unique_ptr<kit::Object>> unclaimed;
        EXPECT_THROW(kit::Unarchiver::unarchiveObjectWithData<kit::Array>(data.substr(0, n), unclaimed),
                     kit::Exception)
            << n;
    }
}

} // namespace
