/*
 * Unit tests for item geometry: info-record modes for rotation and shadow, matrix handling,
 * rotation read-back, segment and polygon intersection, unit-square scaling, degenerate
 * transforms, flipping, hit and knob tests, text runaround deltas and knob moves. Each test builds
 * a fresh Item or ItemBox, gives it a frame, applies one or more operations in order, and then
 * reads back the frame, matrix, info mode, bounds or hit result.
 */
#include "items/tests/ItemTestSupport.h"

#include "items/ItemBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A quarter turn is expected to set info mode 2; turning back by the same angle returns to mode 0,
// and the info record is released to null rather than kept as an identity transform.
TEST(ItemGeometry, RotateAndBackFreesTheRecord)
{
    Item item;
    item.setFrame(kit::makeRect(10, 20, 30, 40));
    item.rotateByAngle(90);
    EXPECT_EQ(item.infoMode(), 2);
    item.rotateByAngle(-90);
    EXPECT_EQ(item.infoMode(), 0);
    EXPECT_EQ(item.info(), nullptr);
}

// A uniform scale {2,0,0,2} is expected to leave the item untransformed and its 10-wide frame
// unchanged.
TEST(ItemGeometry, ScaleMatrixIsNoTransform)
{
    Item item;
    item.setFrame(kit::makeRect(0, 0, 10, 10));
    const float m[4] = {2, 0, 0, 2};
    item.setMatrix(m);
    EXPECT_FALSE(item.isTransformed());
    EXPECT_EQ(item.frame().size.width, 10);
}

TEST(ItemGeometry, ShadowGivesDrawnBounds)
{
    Item item;
    item.setFrame(kit::makeRect(0, 0, 10, 10));
    // A shadow switches the info mode to 1 without creating an info record.
    item.setDropShadow(true);
    EXPECT_EQ(item.infoMode(), 1);
    // Bounds beyond the frame are no transform: no record for them.
    EXPECT_EQ(item.info(), nullptr);
    kit::Rect r{};
    item.getUpdateBounds(&r, nullptr);
    // For a 10x10 frame the shadow makes the drawn bounds 4 wider and 6 taller: 0,0 to 14,16.
    EXPECT_TRUE(kit::equalRects(r, kit::makeRect(0, 0, 14, 16)));
    item.moveBy(5, 5);
    item.getUpdateBounds(&r, nullptr);
    EXPECT_TRUE(kit::equalRects(r, kit::makeRect(5, 5, 14, 16)));
    // The shadow is part of what a click or a drawn area meets.
    struct Case {
        kit::Point point;
        bool hit;
    };
    // After the move the frame spans 5..15 and the bounds span 5..19 by 5..21. So (17,19) falls in
    // the shadow only and hits, (20,22) lies past the bounds, and (2,2) lies before the origin. A
    // 1x1 draw rect at each point must agree with the point test.
    for (const Case& c : {Case{{6, 6}, true}, Case{{17, 19}, true}, Case{{20, 22}, false}, Case{{2, 2}, false}}) {
        EXPECT_EQ(item.isHitAt(c.point, nullptr), c.hit) << c.point.x << "," << c.point.y;
        EXPECT_EQ(item.shouldDrawInRect({c.point, {1, 1}}), c.hit) << c.point.x << "," << c.point.y;
    }
    item.setDropShadow(false);
    EXPECT_EQ(item.infoMode(), 0);
}

TEST(ItemGeometry, RotationReadsBackNegated)
{
    Item item;
    item.setFrame(kit::makeRect(0, 0, 10, 10));
    // Seeded with 1 so the test can see that getRotation writes 0 for an unrotated item.
    float degrees = 1;
    EXPECT_TRUE(item.getRotation(&degrees));
    EXPECT_EQ(degrees, 0);
    item.rotateByAngle(30);
    EXPECT_TRUE(item.getRotation(&degrees));
    // Rotating by 30 reads back as -30: the reported angle has the opposite sign.
    EXPECT_NEAR(degrees, -30, 1e-3);
    item.shear(0.5f, 0);
    // Once sheared, the matrix is no pure rotation: the call answers false and still writes 0.
    EXPECT_FALSE(item.getRotation(&degrees));
    EXPECT_EQ(degrees, 0);
}

TEST(ItemGeometry, SegmentsAndPolygons)
{
    const kit::Rect r = kit::makeRect(0, 0, 10, 10);
    // A segment of zero length inside the rect is not counted as meeting it. A horizontal segment
    // at y 5 crosses the 0..10 square, while one at y 20 passes outside it.
    EXPECT_FALSE(lineDoesIntersectRect({5, 5}, {5, 5}, r));
    EXPECT_TRUE(lineDoesIntersectRect({-5, 5}, {15, 5}, r));
    EXPECT_FALSE(lineDoesIntersectRect({-5, 20}, {15, 20}, r));
    const kit::Point inside[4] = {{2, 2}, {2, 8}, {8, 8}, {8, 2}};
    EXPECT_TRUE(polygonDoesIntersectRect(inside, 4, 1, r));
    // The rectangle lies inside the polygon: its origin is inside.
    const kit::Point around[4] = {{-20, -20}, {-20, 30}, {30, 30}, {30, -20}};
    EXPECT_TRUE(polygonDoesIntersectRect(around, 4, 1, r));
    const kit::Point away[4] = {{20, 20}, {20, 30}, {30, 30}, {30, 20}};
    EXPECT_FALSE(polygonDoesIntersectRect(away, 4, 1, r));
}

TEST(ItemGeometry, ScaleUnitSquare)
{
    ItemBox box;
    box.graphicStyle()->setLineWidth(1);
    box.graphicStyle()->setHasLine(true);
    box.setFrame(kit::makeRect(0, 0, 10, 10));
    // A zero factor is ignored, so the width stays 10.
    box.scaleUnitSquareToSize({2, 0});
    EXPECT_EQ(box.frame().size.width, 10);
    box.scaleUnitSquareToSize({2, 3});
    EXPECT_EQ(box.frame().size.width, 20);
    EXPECT_EQ(box.frame().size.height, 30);
    // Scaling by 2 and 3 resizes the frame to 20x30 and takes the line width from 1 to 2.
    EXPECT_EQ(box.lineWidth(), 2);
    box.scaleUnitSquareToSize({-1, 1});
    // A negative factor mirrors the item, and that can only be kept as a transform.
    EXPECT_TRUE(box.isTransformed());
}

// Zero factors, singular matrices and zero sizes never give infinities.
TEST(ItemGeometry, DegenerateTransformsRefused)
{
    Item item;
    item.setFrame(kit::makeRect(0, 0, 10, 0));
    // With a zero-height frame and a zero factor, the scale is refused rather than dividing by
    // zero.
    item.scaleUnitSquareToSize({-1, 0});
    EXPECT_FALSE(item.isTransformed());
    // The determinant is 1*4 - 2*2 = 0, so the matrix is refused.
    const float singular[4] = {1, 2, 2, 4};
    item.setMatrix(singular);
    EXPECT_FALSE(item.isTransformed());
    item.rotateByAngle(45);
    // Concatenating the singular matrix is refused too, leaving the 45° rotation, so m[0] stays
    // cos 45°.
    item.postConcatMatrix(singular);
    float m[4];
    item.getMatrix(m);
    EXPECT_NEAR(m[0], std::cos(M_PI / 4), 1e-5);
    EXPECT_TRUE(std::isfinite(item.currentRatio()));
    item.makeNatural();
    EXPECT_TRUE(std::isfinite(item.frame().origin.x) && std::isfinite(item.frame().origin.y));
    EXPECT_FALSE(item.isTransformed());
    kit::Rect r{};
    item.select();
    // The third argument asks for the selected bounds. Even with a zero-height frame, the width
    // must stay finite.
    item.getUpdateBounds(&r, nullptr, true);
    EXPECT_TRUE(std::isfinite(r.size.width));
}

TEST(ItemGeometry, FlipKeepsTheVisibleCentre)
{
    Item item;
    item.setFrame(kit::makeRect(10, 10, 40, 20));
    item.rotateByAngle(30);
    kit::Rect before{};
    item.getFrameBounds(&before);
    // Flipping a rotated item must keep the centre of its frame bounds in place to within 1e-3.
    item.flip(1);
    kit::Rect after{};
    item.getFrameBounds(&after);
    EXPECT_NEAR(kit::midX(before), kit::midX(after), 1e-3);
    EXPECT_NEAR(kit::midY(before), kit::midY(after), 1e-3);
}

TEST(ItemGeometry, HitTestsAndKnobs)
{
    Item item;
    item.setFrame(kit::makeRect(0, 0, 10, 10));
    EXPECT_TRUE(item.isHitAt({5, 5}, nullptr));
    // Frames are half-open: x 10 is the right edge of a 0..10 frame and does not hit.
    EXPECT_FALSE(item.isHitAt({10, 5}, nullptr));
    // Knob 4 is the corner at max x and max y, here (10,10). An interior point is no knob (-1).
    EXPECT_EQ(item.isHitAtKnob({10, 10}, nullptr), 4);
    EXPECT_EQ(item.isHitAtKnob({5, 5}, nullptr), -1);
    item.lock();
    // Locking removes the knobs and marquee hits, but a plain point hit still succeeds.
    EXPECT_EQ(item.isHitAtKnob({10, 10}, nullptr), -1);
    EXPECT_FALSE(item.isHitInRect(kit::makeRect(0, 0, 5, 5), nullptr));
    EXPECT_TRUE(item.isHitAt({5, 5}, nullptr));
    item.unlock();
    item.rotateByAngle(45);
    kit::Point centre{};
    item.calcMidpoints(&centre, false);
    EXPECT_TRUE(item.isHitAt(centre, nullptr));
    // Once rotated by 45°, the square becomes a diamond, so the bounds' corner region no longer
    // hits.
    EXPECT_FALSE(item.isHitAt({9.5f, 0.5f}, nullptr)); // inside the bounds, outside the diamond
}

// An item that refines the point test but has no inside of its own, as a
// group or a placed picture does.
class LeftHalfItem : public Item {
public:
    bool isHitAt(kit::Point point, const DocumentView* view) const override
    {
        // Narrows the base test to points left of the frame's horizontal middle.
        return Item::isHitAt(point, view) && point.x < kit::midX(frame());
    }
};

TEST(ItemGeometry, FillTestIsTheClassPointTestUnlessTheClassHasAnInside)
{
    LeftHalfItem item;
    item.setFrame(kit::makeRect(0, 0, 10, 10));
    // For an Item without its own inside, inFill goes through the overridden isHitAt, so the right
    // half (x 8) is outside.
    EXPECT_TRUE(item.inFill({2, 5}, nullptr));
    EXPECT_FALSE(item.inFill({8, 5}, nullptr)) << "the refined point test decides";
    // A box's inside is its frame, whatever its outline rule says.
    ItemBox box;
    box.setHasFill(false);
    box.setHasLine(false);
    box.setFrame(kit::makeRect(0, 0, 100, 100));
    EXPECT_FALSE(box.isHitAt({50, 50}, nullptr));
    // A box with neither fill nor line misses a point test at its centre, yet inFill still counts
    // its frame.
    EXPECT_TRUE(box.inFill({50, 50}, nullptr));
}

TEST(ItemGeometry, ConstrainEdgeKnobs)
{
    const kit::Rect r = kit::makeRect(0, 0, 10, 20);
    kit::Point p{3, 7}, k{};
    // With knob 5 and the point (3,7) in 0,0,10,20, the test expects p.x pushed to the right edge
    // (10) and k.y 7. With knob 4, k keeps (3,7).
    constrainPointToRect(&p, &k, r, 5);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(k.y, 7);
    p = {3, 7};
    constrainPointToRect(&p, &k, r, 4);
    EXPECT_EQ(k.x, 3);
    EXPECT_EQ(k.y, 7);
}

TEST(ItemRunaround, LeftDeltaBeyondTheItem)
{
    ItemBox column;
    column.setFrame(kit::makeRect(0, 0, 300, 400));
    ItemBox item;
    item.setFrame(kit::makeRect(0, 100, 100, 50));
    item.setHasLine(false);
    // The first number after true is taken here as a 10-point outset. The item spans x 0..100 and
    // y 100..150.
    item.setRunaround(true, 10, 0, 0, 0, 0);
    // The band runs from y to y+h (120..132). The four points are passed as bottom-left,
    // bottom-right, top-left, top-right.
    const float y = 120, h = 12;
    float left = 0, right = 0;
    item.getHorizontalDeltas(&column, {0, y + h}, {300, y + h}, {0, y}, {300, y}, &left, &right);
    // The band overlaps the item, so text must start at its right edge plus the outset: 100 + 10 =
    // 110.
    EXPECT_NEAR(left, 110, 1e-3);
    EXPECT_EQ(right, 0);
    // A band below the item is not touched by it.
    left = right = 0;
    item.getHorizontalDeltas(&column, {0, 312}, {300, 312}, {0, 300}, {300, 300}, &left, &right);
    EXPECT_EQ(left, 0);
    // No overlap of the bounds: both deltas untouched.
    ItemBox far;
    far.setFrame(kit::makeRect(500, 100, 100, 50));
    left = right = -1;
    // This box lies outside the 300-wide column, so neither delta is written and both keep -1.
    far.getHorizontalDeltas(&column, {0, y + h}, {300, y + h}, {0, y}, {300, y}, &left, &right);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, -1);
}

} // namespace

// Knobs of box 100,100,100,50 as the cases trace them: 0 (100,100), 1 (150,100), 2 (200,100), 3
// (200,125), 4 (200,150), 5 (150,150), 7 (100,125). The knob opposite the moved one stays fixed.
// For knob 2 moved to (-50,130), the anchor is (100,150), giving -50..100 by 130..150, and the
// moved point is now the min-x, min-y corner, knob 0. Knob 1 moved to y 200 passes the bottom edge
// at 150, so the rect becomes 150..200 and the point names knob 5.
TEST(ItemGeometry, AKnobMovedKeepsTheOppositeKnobAndNamesTheKnobAtThePoint)
{
    const kit::Rect box = kit::makeRect(100, 100, 100, 50);
    struct Case {
        int knob;
        kit::Point to;
        kit::Rect frame;
        int knobAfter;
    };
    const Case cases[] = {
        {4, {250, 180}, kit::makeRect(100, 100, 150, 80), 4},  // a corner outwards
        {2, {-50, 130}, kit::makeRect(-50, 130, 150, 20), 0},  // past the anchor in x
        {0, {300, 300}, kit::makeRect(200, 150, 100, 150), 4}, // past it in both
        {3, {150, 999}, kit::makeRect(100, 100, 50, 50), 3},   // an edge moves its edge only
        {1, {999, 200}, kit::makeRect(100, 150, 100, 50), 5},  // one edge past the other
        {7, {100, 125}, box, 7},                                // where it already is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        int knob = c.knob;
        const kit::Rect moved = rectWithKnobMoved(box, &knob, c.to);
        EXPECT_EQ(moved, c.frame) << kit::stringFromRect(moved);
        EXPECT_EQ(knob, c.knobAfter);
        // The same call with the answered knob goes back.
        EXPECT_EQ(rectWithKnobMoved(moved, &knob, getKnobPoint(box, c.knob)), box);
        EXPECT_EQ(knob, c.knob);
    }
}
