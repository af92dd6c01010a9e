/*
 * Checks the state a plain Item keeps, using only its setters and getters: its defaults, the rule
 * for which pages a master item appears on, names that must be unique in a document, destination
 * selections and object links, runaround values, and when a change lays the page out again. Most
 * tests make a fresh Item and attach it to a Page. They then read back its flags or watch the
 * `overlaps` counter of a `CountingPage`, which counts each time the page is laid out again. The
 * `ItemNames` fixture routes alerts to a scripted handler so that a name clash can be counted.
 */
#include "items/tests/ItemTestSupport.h"

#include "core/Alert.h"
#include "core/Exception.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(ItemState, InitDefaults)
{
    // A new Item is attached to no page or document, so these are the values set by its
    // constructor alone.
    Item item;
    EXPECT_TRUE(item.isShown());
    EXPECT_TRUE(item.itFlags().firstPage);
    EXPECT_EQ(item.infoMode(), 0);
    EXPECT_EQ(item.shadowOffset().x, 4.0f);
    EXPECT_EQ(item.shadowOffset().y, 6.0f);
    ASSERT_TRUE(item.shadowColor());
    EXPECT_FLOAT_EQ(item.shadowColor()->grayLevel(), 0.5f);
    EXPECT_FALSE(item.hasRunaround());
    EXPECT_EQ(item.graphicStyle(), nullptr);
    // A plain Item refuses to be rebuilt from pasteboard data and throws instead.
    EXPECT_THROW(item.reinitFromPasteboard("x"), kit::Exception);
}

TEST(ItemState, MasterPlacementTable)
{
    // Each row makes a fresh item, sets its master flags and first-page flag, and asks about one
    // page and layer. For example, master 2 appears on page 3 but not page 4, and master 1 does
    // the reverse. Master 0 appears on none of the pages tried.
    struct Case {
        int master;
        bool firstPage;
        int page, layer;
        bool expected;
    } cases[] = {
        {2, true, 3, 1, true},  {2, true, 4, 1, false}, {1, true, 4, 1, true},  {1, true, 3, 1, false},
        {1, true, 0, 2, true},  {2, true, 0, 2, false}, // 0 counts as even
        {3, true, 1, 1, true},  {3, false, 1, 1, false}, {3, false, 2, 1, true}, {3, false, 0, 2, true},
        {0, true, 4, 1, false}, {3, false, 0, 1, false},
        // Negative numbers are odd or even by their low bit.
        {2, true, -3, 2, true}, {1, true, -3, 2, false}, {1, true, -4, 2, true}, {2, true, -4, 2, false},
    };
    for (const Case& c : cases) {
        Item item;
        item.setMasterFlags(c.master);
        // The count 1 is the one that makes `setCanAppear` store the first-page flag.
        // `SetCanAppearOnlyForFirstPages` shows that a count of 5 leaves the flag alone.
        item.setCanAppear(c.firstPage, 1);
        EXPECT_EQ(item.canAppearOnPageNumber(c.page, c.layer), c.expected)
            << "master " << c.master << " page " << c.page << " layer " << c.layer;
    }
}

TEST(ItemState, SetCanAppearOnlyForFirstPages)
{
    Item item;
    // With a count other than 1 the call changes nothing, so the default true survives.
    item.setCanAppear(false, 5);
    EXPECT_TRUE(item.itFlags().firstPage);
    item.setCanAppear(false, 1);
    EXPECT_FALSE(item.itFlags().firstPage);
    // 7 is read back as 3, and the placement table only ever uses master values 0 to 3.
    item.setMasterFlags(7);
    EXPECT_EQ(item.masterFlags(), 3);
}

// Both items sit on one page of one document, so their names are checked against each other. A
// name clash raises an alert, which the scripted handler records instead of showing.
class ItemNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts_);
        page_.setDocument(&doc_);
        a_.setPage(&page_);
        b_.setPage(&page_);
    }
    // The handler is removed so that later tests get no recording handler left over from this one.
    void TearDown() override { kit::setAlertHandler(nullptr); }

    LayoutDocument doc_;
    Page page_;
    Item a_, b_;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
};

TEST_F(ItemNames, UniqueInDocument)
{
    // An empty string counts as no name: the call still succeeds and returns the item, but
    // `name()` stays empty.
    EXPECT_EQ(a_.setName(std::string("")), &a_);
    EXPECT_FALSE(a_.name());
    EXPECT_EQ(a_.setName(std::string("Logo")), &a_);
    EXPECT_EQ(doc_.links().findItemNamed(std::string("Logo")), &a_);
    // The clash is refused: the call returns null, b keeps no name, and exactly one alert is
    // raised.
    EXPECT_EQ(b_.setName(std::string("Logo")), nullptr);
    EXPECT_FALSE(b_.name());
    ASSERT_EQ(alerts_->shown().size(), 1u);
    // Clearing the name takes it out of the document's lookup, which frees "Logo" for b.
    EXPECT_EQ(a_.setName(std::nullopt), &a_);
    EXPECT_EQ(doc_.links().findItemNamed(std::string("Logo")), nullptr);
    EXPECT_EQ(b_.setName(std::string("Logo")), &b_);
}

// Giving an item the name it bears already is no clash with itself.
TEST_F(ItemNames, OwnNameIsNoChange)
{
    ASSERT_EQ(a_.setName(std::string("Logo")), &a_);
    EXPECT_EQ(a_.setName(std::string("Logo")), &a_);
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(a_.name(), std::optional<std::string>("Logo"));
}

TEST(ItemState, DestinationSelectionAndLinks)
{
    LayoutDocument doc;
    Page page;
    page.setDocument(&doc);
    Item item;
    item.setPage(&page);
    EXPECT_FALSE(item.isObjectLinked());
    // The serial number goes into the selection string. The selection alone does not link the
    // item: only adding it to the document's links does.
    item.setItemSerialNumber(42);
    const std::string selection = item.createDestinationSelection();
    // The expected value holds 7 bytes, including a trailing NUL. The length is given so that the
    // NUL is part of the comparison.
    EXPECT_EQ(selection, std::string("1 1 42\0", 7));
    EXPECT_FALSE(item.isObjectLinked());
    doc.links().addDestinationLink(selection);
    EXPECT_TRUE(item.isObjectLinked());
}

TEST(ItemState, RunaroundRecordAndRecompute)
{
    CountingPage page;
    Item item;
    item.setPage(&page);
    // Turning runaround off on an item that never had it is no change, so no layout happens.
    item.setRunaround(false, 1, 2, 3, 4, 0);
    EXPECT_EQ(page.overlaps, 0);
    item.setRunaround(true, 1, 2, 3, 4, 1);
    EXPECT_EQ(page.overlaps, 1);
    // Setting the same values again is no change either, and the counter stays at 1.
    item.setRunaround(true, 1, 2, 3, 4, 1);
    EXPECT_EQ(page.overlaps, 1);
    float l, r, t, b;
    int side;
    // The first argument may be null; the remaining pointers receive the stored margins and side.
    item.getRunaroundValues(nullptr, &l, &r, &t, &b, &side);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(side, 1);
    // Turning runaround off is a change, so it lays the page out once more, and the stored margins
    // read back as zero afterwards.
    item.setRunaround(false, 0, 0, 0, 0, 0);
    EXPECT_FALSE(item.hasRunaround());
    EXPECT_EQ(page.overlaps, 2);
    item.getRunaroundValues(nullptr, &l, &r, &t, &b, &side);
    EXPECT_EQ(l, 0);
}

TEST(ItemState, SettingTheFrameLaysThePageOutOnlyWhenAsked)
{
    CountingPage page;
    Item item;
    item.setPage(&page);
    // The second argument decides whether the page is laid out; the frame itself is stored either
    // way.
    item.setFrame(kit::makeRect(10, 20, 30, 40), false);
    EXPECT_EQ(item.frame(), kit::makeRect(10, 20, 30, 40));
    EXPECT_EQ(page.overlaps, 0);
    item.setFrame(kit::makeRect(50, 60, 30, 40), true);
    EXPECT_EQ(item.frame(), kit::makeRect(50, 60, 30, 40));
    EXPECT_GT(page.overlaps, 0);
}

// The frame line's half width is part of the outline text runs around: a
// change that turns the line on or off or changes its width lays the page
// out again, whichever call makes it (a colour row turns the line on).
TEST(ItemState, ALineTurnedOnOffOrWidenedLaysThePageOut)
{
    const kit::ColorRef black = kit::Color::colorWithGray(0.0f);
    struct Case {
        const char* name;
        bool lined;
        std::function<void(Item&)> change;
        bool laysOut;
    };
    const Case cases[] = {
        {"a line colour on an item without a line", false, [&](Item& item) { item.setLineColor(black); }, true},
        {"a line colour on an item with a line", true, [&](Item& item) { item.setLineColor(black); }, false},
        {"the line turned on", false, [](Item& item) { item.setHasLine(true); }, true},
        {"the line turned off", true, [](Item& item) { item.setHasLine(false); }, true},
        {"the line widened", true, [](Item& item) { item.setLineWidth(item.lineWidth() + 3.0f); }, true},
        {"a fill colour", false, [&](Item& item) { item.setFillColor(black); }, false},
    };
    for (const Case& c : cases) {
        for (const bool picture : {false, true}) {
            // Each case runs once on a box and once on a placed picture, each on a new
            // `CountingPage`, so one run's layouts never add to another's count.
            SCOPED_TRACE(std::string(c.name) + (picture ? " (a picture)" : " (a box)"));
            CountingPage page;
            std::unique_ptr<Item> item;
            if (picture)
                item = std::make_unique<PlacedItem>();
            else
                item = std::make_unique<ItemBox>();
            item->setHasLine(c.lined);
            item->setPage(&page);
            // The count is taken after `setPage` because attaching the item may itself lay the
            // page out. Only the change under test should be counted.
            const int before = page.overlaps;
            c.change(*item);
            EXPECT_EQ(page.overlaps > before, c.laysOut);
            item->setPage(nullptr);
        }
    }
}

} // namespace
