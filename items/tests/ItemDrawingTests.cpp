/*
 * These tests check how items draw, hit-test, style themselves and archive, using a
 * RecordingContext that logs the operators sent to it. The cache tests check that Item's static
 * setters send an operator only when the value changes for that context, and that resets force a
 * fresh send. The drawing tests switch the screen and EPS flags to see what reaches the context.
 * The style tests cover permission bits, localizing a named style, reversing colour and restoring
 * a kept snapshot. The archive tests write a box with Archiver and read it back whole, cut short,
 * or with a zeroed matrix.
 */
#include "items/tests/ItemTestSupport.h"

#include "core/Archiver.h"
#include "core/Unarchiver.h"
#include "foundation/Paint.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "graphics/RecordingContext.h"
#include "items/GraphicStyleSnapshot.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// A repeated gray is cached away, and resetColor forgets it, so the next call sends again. After
// resetAll the first null dash is sent and a repeat is not; after resetLineWidth a width of 0 is
// sent once.
TEST(ItemCache, EmissionCounts)
{
    kit::RecordingContext ctx;
    Item::setGray(ctx, 0.5f);
    Item::setGray(ctx, 0.5f);
    EXPECT_EQ(ctx.count("setgray"), 1u);
    Item::resetColor(ctx);
    Item::setGray(ctx, 0.5f);
    EXPECT_EQ(ctx.count("setgray"), 2u);
    Item::resetAll(ctx);
    Item::setLineDash(ctx, nullptr);
    Item::setLineDash(ctx, nullptr);
    EXPECT_EQ(ctx.count("setdash"), 1u);
    Item::resetLineWidth(ctx);
    Item::setLineWidth(ctx, 0.0f);
    EXPECT_EQ(ctx.count("setlinewidth"), 1u);
    Item::setLineWidth(ctx, 0.0f);
    EXPECT_EQ(ctx.count("setlinewidth"), 1u);
}

// Two contexts never see each other's cached state.
TEST(ItemCache, PerContext)
{
    // The cache follows gsave and grestore: after grestore it is back at 0.25, so setting 0.25
    // sends nothing, and the two sends are the first 0.25 and the 0.75.
    kit::RecordingContext a, b;
    Item::setGray(a, 0.25f);
    Item::setGray(b, 0.25f);
    EXPECT_EQ(a.count("setgray"), 1u);
    EXPECT_EQ(b.count("setgray"), 1u);
    a.gsave();
    Item::setGray(a, 0.75f);
    a.grestore();
    Item::setGray(a, 0.25f);
    EXPECT_EQ(a.count("setgray"), 2u);
}

TEST(ItemDrawing, OverprintOnlyOnPrinterPlates)
{
    // Each row gives the screen and EPS flags and how many sendPostScript calls the overprint fill
    // should make: 3, only when drawing to neither screen nor EPS.
    struct Case {
        bool screen, eps;
        std::size_t texts;
    } cases[] = {{true, false, 0}, {false, false, 3}, {false, true, 0}};
    for (const Case& c : cases) {
        kit::RecordingContext ctx;
        ctx.setDrawingToScreen(c.screen);
        ctx.setEPSOperation(c.eps);
        kit::DrawContext::Scope scope(ctx);
        ItemBox box;
        box.setFrame(kit::makeRect(0, 0, 10, 10));
        box.setFillOverprint(true);
        // The count of raw PostScript sends is what shows whether overprint went out; the return
        // value only says the box was drawn.
        EXPECT_TRUE(box.drawSelfInView(Paint::into(ctx), kit::makeRect(0, 0, 100, 100)));
        EXPECT_EQ(ctx.count("sendPostScript"), c.texts) << c.screen << c.eps;
    }
}

TEST(ItemDrawing, HiddenItemDrawsNothing)
{
    kit::RecordingContext ctx;
    kit::DrawContext::Scope scope(ctx);
    Item item;
    item.setFrame(kit::makeRect(0, 0, 10, 10));
    // Once hidden, drawSelfInView returns false and no operator at all reaches the context.
    item.obscure();
    EXPECT_FALSE(item.drawSelfInView(Paint::into(ctx), kit::makeRect(0, 0, 100, 100)));
    EXPECT_TRUE(ctx.ops().empty());
}

// With a line of width 2, the 10 by 10 frame grows by 2 on each side to (-2,-2,14,14); with no
// line or fill it still grows by 1 on each side to (-1,-1,12,12).
TEST(ItemBoxTest, UpdateBounds)
{
    ItemBox box;
    box.graphicStyle()->setLineWidth(2);
    box.setHasLine(true);
    box.setFrame(kit::makeRect(0, 0, 10, 10));
    kit::Rect r{};
    box.getUpdateBounds(&r, nullptr);
    EXPECT_TRUE(kit::equalRects(r, kit::makeRect(-2, -2, 14, 14)));
    box.setHasLine(false);
    box.setHasFill(false);
    box.getUpdateBounds(&r, nullptr);
    EXPECT_TRUE(kit::equalRects(r, kit::makeRect(-1, -1, 12, 12)));
    box.setFillColor(kit::Color::whiteColor());
    box.setHasFill(true);
    box.calcInfo(); // the fill does not change the drawn extent by itself
    EXPECT_EQ(box.infoMode(), 0);
}

TEST(ItemBoxTest, HiddenBorderOnScreenOnly)
{
    // On screen, a box with neither line nor fill is drawn with a dash (setdash is seen); when
    // printing, no dash is sent.
    for (const bool screen : {true, false}) {
        kit::RecordingContext ctx;
        ctx.setDrawingToScreen(screen);
        kit::DrawContext::Scope scope(ctx);
        ItemBox box;
        box.setHasLine(false);
        box.setHasFill(false);
        box.setFrame(kit::makeRect(0, 0, 10, 10));
        EXPECT_TRUE(box.drawSelfInView(Paint::into(ctx), kit::makeRect(0, 0, 100, 100)));
        EXPECT_EQ(ctx.count("setdash") > 0, screen);
    }
}

// With no fill and no line, only the edge is hit: x 4 hits while x 6 and the centre miss, and a
// rectangle hits only if it crosses the edge. Cropping or a fill makes the inside hit.
TEST(ItemBoxTest, OutlineHits)
{
    ItemBox box;
    box.setHasFill(false);
    box.setHasLine(false);
    box.setFrame(kit::makeRect(0, 0, 100, 100));
    EXPECT_TRUE(box.isHitAt({4, 50}, nullptr));
    EXPECT_FALSE(box.isHitAt({6, 50}, nullptr));
    EXPECT_FALSE(box.isHitAt({50, 50}, nullptr));
    EXPECT_FALSE(box.isHitInRect(kit::makeRect(40, 40, 10, 10), nullptr));
    EXPECT_TRUE(box.isHitInRect(kit::makeRect(-5, 40, 10, 10), nullptr));
    box.setDoesCrop(true);
    EXPECT_TRUE(box.isHitAt({50, 50}, nullptr));
    box.setDoesCrop(false);
    box.setFillColor(kit::Color::whiteColor());
    box.setHasFill(true);
    EXPECT_TRUE(box.isHitAt({50, 50}, nullptr));
}

// The point test's outline rule is for the exact class; the rectangle test's for the kind.
class BoxSubclass : public ItemBox {};

// For a subclass, the point test hits the inside because the outline rule is skipped, while the
// rectangle test still misses it.
TEST(ItemBoxTest, ExactClassRules)
{
    BoxSubclass box;
    box.setHasFill(false);
    box.setHasLine(false);
    box.setFrame(kit::makeRect(0, 0, 100, 100));
    EXPECT_TRUE(box.isHitAt({50, 50}, nullptr));
    EXPECT_FALSE(box.isHitInRect(kit::makeRect(40, 40, 10, 10), nullptr));
}

class NoFillItem : public Item {
public:
    bool canFill() const override { return false; }
};

// Item gives 6, ItemBox gives 7, and an Item with canFill false gives 4, so canFill stands for the
// 2 bit here and the box adds 1.
TEST(ItemStyle, Permissions)
{
    Item plain;
    EXPECT_EQ(plain.graphicPermissions(), 6);
    ItemBox box;
    EXPECT_EQ(box.graphicPermissions(), 7);
    NoFillItem nofill;
    EXPECT_EQ(nofill.graphicPermissions(), 4);
}

// Changing one attribute of an item on a named style gives it a new named, non-root style with the
// fill bit defined; setting the root's value back returns the item to the root.
TEST(ItemStyle, LocalizeAndUnlocalize)
{
    setUpItemClasses();
    LayoutDocument doc;
    Page page;
    page.setDocument(&doc);
    StyleInfo* sheet = doc.styleInfo();
    auto* root = static_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_NE(root, nullptr);
    root->setFillColor(kit::Color::whiteColor());
    root->setHasFill(true);
    ItemBox box;
    box.setPage(&page);
    box.setGraphicStyle(root);
    EXPECT_EQ(box.graphicStyle(), root);
    box.setFillColor(kit::Color::blackColor());
    ASSERT_NE(box.graphicStyle(), root);
    EXPECT_TRUE(box.graphicStyle()->isNamedStyle());
    EXPECT_FALSE(box.graphicStyle()->isRootStyle());
    EXPECT_NE(box.graphicStyle()->definedFlags() & GxFillColorMask, 0);
    box.setFillColor(kit::Color::whiteColor());
    EXPECT_EQ(box.graphicStyle(), root);
}

// A style of the item's own that became a root when the style it was based
// on went: a kept copy of it is based on it, and giving that copy back must
// not read the style it replaces after freeing it.
TEST(ItemStyle, AKeptCopyOfAStyleOfItsOwnComesBack)
{
    auto root = std::make_unique<StyleGraphicNamed>();
    root->setStyleName("Blue");
    root->setFillColor(kit::Color::colorWithDeviceRed(0, 0, 1));
    root->setHasFill(true);
    ItemBox box;
    box.setGraphicStyle(root.get());
    ASSERT_EQ(box.graphicStyle(), root.get());
    // The box now has a style of its own, based on root; freeing root makes that style a named
    // root.
    box.localizeGraphicStyle();
    root.reset();
    ASSERT_TRUE(box.graphicStyle()->isNamedStyle());
    ASSERT_TRUE(box.graphicStyle()->isRootStyle());
    // The snapshot is taken after root is gone; restoring it must give back a style that still has
    // the blue fill.
    const GraphicStyleSnapshot kept({&box}, GraphicStyleSnapshot::ItemsAndMembers);
    kept.restore();
    ASSERT_NE(box.graphicStyle(), nullptr);
    EXPECT_TRUE(box.graphicStyle()->hasFill());
    float r, g, b;
    box.graphicStyle()->fillColor()->getRed(r, g, b);
    EXPECT_FLOAT_EQ(b, 1.0f);
    // Changed again afterwards, the item's style is its own and alive.
    box.setFillColor(kit::Color::whiteColor());
    EXPECT_TRUE(box.graphicStyle()->hasFill());
}

TEST(ItemStyle, ReverseColor)
{
    // Reversing takes 1 minus each channel: (0.25, 0.5, 1) becomes (0.75, 0.5, 0).
    ItemBox box;
    box.setFillColor(kit::Color::colorWithDeviceRed(0.25f, 0.5f, 1.0f));
    box.setHasFill(true);
    box.reverseColor(nullptr);
    float r, g, b;
    box.graphicStyle()->fillColor()->getRed(r, g, b);
    EXPECT_FLOAT_EQ(r, 0.75f);
    EXPECT_FLOAT_EQ(b, 0.0f);
}

// Reverse changes what is seen: the fill where it shows, else the frame
// line (a box without a fill, a picture, which covers its own fill).
TEST(ItemStyle, ReverseTurnsTheColourThatShows)
{
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        bool filled;
        bool reversesFill; // else the line
    };
    const Case cases[] = {
        {"a filled box", std::make_shared<ItemBox>(), true, true},
        {"a box with only a line", std::make_shared<ItemBox>(), false, false},
        {"a filled picture", std::make_shared<PlacedItem>(), true, false},
        {"a picture", std::make_shared<PlacedItem>(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item& item = *c.item;
        item.setFillColor(kit::Color::colorWithDeviceRed(0.25f, 0.5f, 1.0f));
        item.setHasFill(c.filled);
        item.setHasLine(true);
        item.setLineColor(kit::Color::colorWithDeviceRed(1.0f, 0.0f, 0.5f));
        // Each channel stays -1 when the colour is null, so a missing colour never equals a real
        // one.
        const auto rgb = [](const kit::ColorRef& color) {
            float r = -1, g = -1, b = -1;
            if (color)
                color->getRed(r, g, b);
            return std::tuple{r, g, b};
        };
        const auto fill = rgb(item.graphicStyle()->fillColor());
        item.reverseColor(nullptr);
        EXPECT_EQ(item.hasFill(), c.filled);
        EXPECT_TRUE(item.hasLine());
        // The line colour (1, 0, 0.5) reverses to (0, 1, 0.5); whichever colour is not reversed
        // must stay as it was.
        if (c.reversesFill) {
            EXPECT_EQ(rgb(item.graphicStyle()->fillColor()), (std::tuple{0.75f, 0.5f, 0.0f}));
            EXPECT_EQ(rgb(item.graphicStyle()->lineColor()), (std::tuple{1.0f, 0.0f, 0.5f}));
        } else {
            EXPECT_EQ(rgb(item.graphicStyle()->fillColor()), fill);
            EXPECT_EQ(rgb(item.graphicStyle()->lineColor()), (std::tuple{0.0f, 1.0f, 0.5f}));
        }
    }
}

// After archiving and unarchiving, the frame, info mode, matrix, runaround, serial number, master
// flags and special flag survive; the selection does not.
TEST(ItemStored, RoundTrip)
{
    setUpItemClasses();
    ItemBox box;
    box.setFrame(kit::makeRect(10, 20, 30, 40));
    box.rotateByAngle(30);
    box.setDropShadow(true);
    box.setRunaround(true, 1, 2, 3, 4, 5);
    box.setItemSerialNumber(9);
    box.setMasterFlags(2);
    box.setSpecial(true);
    box.select();
    const std::string data = kit::Archiver::archivedDataWithRootObject(&box);
    auto back = kit::Unarchiver::unarchiveObjectWithData<ItemBox>(data);
    ASSERT_TRUE(back);
    EXPECT_TRUE(kit::equalRects(back->frame(), box.frame()));
    EXPECT_EQ(back->infoMode(), box.infoMode());
    float m1[4], m2[4];
    box.getMatrix(m1);
    back->getMatrix(m2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m1[i], m2[i]);
    EXPECT_TRUE(back->hasRunaround());
    EXPECT_EQ(back->itemSerialNumber(), std::optional<int>(9));
    EXPECT_EQ(back->masterFlags(), 2);
    EXPECT_TRUE(back->special());
    EXPECT_FALSE(back->isSelected());
    ASSERT_NE(back->graphicStyle(), nullptr);
}

// A matrix that cannot be inverted is dropped on reading; a cut stream fails cleanly.
TEST(ItemStored, DamagedInput)
{
    setUpItemClasses();
    ItemBox box;
    box.setFrame(kit::makeRect(0, 0, 10, 10));
    box.rotateByAngle(90);
    std::string data = kit::Archiver::archivedDataWithRootObject(&box);
    // Half of the archive must make unarchiving throw kit::Exception rather than return a partial
    // box.
    EXPECT_THROW(kit::Unarchiver::unarchiveObjectWithData<ItemBox>(data.substr(0, data.size() / 2)),
                 kit::Exception);
    // Overwrite the stored matrix (four floats after the flags) with zeros.
    float m[4];
    box.getMatrix(m);
    // The needle is the matrix's raw bytes, so finding it assumes the floats are stored in memory
    // order; zeroing them leaves a matrix that cannot be inverted, and the box reads back
    // untransformed.
    const std::string needle(reinterpret_cast<const char*>(m), sizeof m);
    const auto at = data.find(needle);
    ASSERT_NE(at, std::string::npos);
    data.replace(at, sizeof m, std::string(sizeof m, '\0'));
    auto back = kit::Unarchiver::unarchiveObjectWithData<ItemBox>(data);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isTransformed());
}

} // namespace
