/*
 * Tests that the page list reports back to the document that owns it. Each change that alters the
 * layout calls the document's size-change hook exactly once. Nested disable and enable pairs of
 * page calculation hold that call back until the last enable. Page rectangles start at the margin
 * the subclass returns. The subclass counts hook calls, and the fixture clears that count after
 * setup builds three 612 by 792 pages.
 */
#include "core/Values.h"
#include "document/DocumentPages.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/StyleGraphic.h"
#include "items/Item.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A document class of its own: what it answers for the canvas and hears of
// its size must be what the page list's changes reach.
class MarginDocument : public LayoutDocument {
public:
    // The margin (7, 11) differs from the default of 50 checked in the last test, so a first page
    // at (7, 11) shows the override was asked.
    kit::Size canvasMargin() const override { return kit::makeSize(7.0f, 11.0f); }
    void notifyDocumentDidChangeSize() override { ++sizeChanges; }
    int sizeChanges = 0;
};

class DocumentPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::registerValueClasses();
        StyleGraphic::initialize();
        Item::initialize();
        Page::initialize();
    }

    void SetUp() override
    {
        pages().setPageSize(kit::makeSize(612, 792));
        pages().setFirstPageNum(1);
        pages().addPages(3, 0);
        // Setup's own page changes may already have notified; clearing the count makes each test
        // see only its own changes.
        document_.sizeChanges = 0;
    }

    DocumentPages& pages() { return document_.pageList(); }

    MarginDocument document_;
};

TEST_F(DocumentPagesTest, ChangesOfTheListReachTheDocumentsOwnAnswerToASizeChange)
{
    struct Case {
        std::string what;
        std::function<bool(DocumentPages&)> change;
    };
    const std::vector<Case> cases = {
        {"add", [](DocumentPages& p) { return p.addPages(1, 3); }},
        {"delete", [](DocumentPages& p) { return !p.deletePages(1, 0).empty(); }},
        {"collapse", [](DocumentPages& p) { return p.collapsePages(2, 1); }},
        {"tile mode", [](DocumentPages& p) { p.setTileMode(p.tileMode() == 0 ? 2 : 0); return true; }},
        {"sided mode", [](DocumentPages& p) { p.setSidedMode(p.sidedMode() == 1 ? 0 : 1); return true; }},
        {"insert", [](DocumentPages& p) {
             std::vector<std::unique_ptr<Page>> list;
             list.push_back(std::make_unique<Page>());
             return p.insertPages(std::move(list), 0);
         }},
    };
    // The cases share one page list and run in order, so each case's arguments apply to the pages
    // the earlier cases left.
    for (const Case& c : cases) {
        const int before = document_.sizeChanges;
        ASSERT_TRUE(c.change(pages())) << c.what;
        // Exactly one notification per change: two would mean a change told the document twice.
        EXPECT_EQ(document_.sizeChanges, before + 1) << c.what;
    }
}

TEST_F(DocumentPagesTest, HeldBackRectanglesTellTheDocumentOnceWhenMadeAgain)
{
    // Two disables nest. The add and delete in between are told only once, when as many enables as
    // disables have come.
    pages().disableCalcPages();
    pages().disableCalcPages();
    EXPECT_TRUE(pages().addPages(2, 0));
    EXPECT_FALSE(pages().deletePages(1, 4).empty());
    EXPECT_EQ(document_.sizeChanges, 0) << "held back";
    pages().enableCalcPages();
    EXPECT_EQ(document_.sizeChanges, 0) << "one hold is still on";
    pages().enableCalcPages();
    EXPECT_EQ(document_.sizeChanges, 1);
    // A third enable, with no hold left, must neither notify again nor leave a hold standing.
    pages().enableCalcPages();
    EXPECT_EQ(document_.sizeChanges, 1) << "an enable too many tells nothing";
    EXPECT_FALSE(pages().holdSizeChange());
}

TEST_F(DocumentPagesTest, TheCanvasStartsAtTheDocumentsOwnMargin)
{
    // The rectangles are recalculated before reading, so the first page's origin comes from
    // canvasMargin and not from an earlier layout.
    pages().setTileMode(2);
    pages().calcPageRectsFor(1);
    const kit::Rect first = pages().pageAt(0)->pageRect();
    EXPECT_EQ(first.origin.x, 7.0f);
    EXPECT_EQ(first.origin.y, 11.0f);
    EXPECT_EQ(pages().defaultCanvasMargin().width, 50.0f) << "the page-layout document's own margin stays";
}

} // namespace
