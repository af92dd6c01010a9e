/*
 * Exercises the geometry helpers: bounding rects and boxes, 2x2 matrices, shared globals, segment
 * intersection, angles and constraints, and parsing of scale text. It also covers scale limiting,
 * which asks the user through recorded alerts, and rect drawing into a recording context. The
 * DefaultsFolder fixture supplies alerts_, which shows each alert and hands back answers queued
 * beforehand. Tests that change a process-wide global or install an overlay restore it before they
 * end, so later tests start from the default state.
 */
#include "foundation/tests/DefaultsFolder.h"
#include "foundation/tests/TestServices.h"

#include "core/OutlineOverlay.h"
#include "foundation/CMGeometry.h"
#include "graphics/RecordingContext.h"

#include <cmath>
#include <limits>

namespace {

TEST(FoundationGeometry, BoundingRectsAndBoxes)
{
    const kit::Point line[3] = {{0, 5}, {10, 5}, {4, 5}};
    kit::Rect r;
    CMGetBoundingRect(&r, line, 3);
    // The three points share y = 5, and the expected rect is two points tall from y 4 to 6, while
    // x keeps exactly 0..10. With a count of zero the result is an empty rect.
    EXPECT_EQ(r, kit::makeRect(0, 4, 10, 2));
    CMGetBoundingRect(&r, line, 0);
    EXPECT_EQ(r, kit::Rect{});
    float box[4];
    const kit::Rect source = kit::makeRect(1, 2, 3, 4);
    CMNSRectToBbox(&source, box);
    CMInsetBbox(box, 1, 1);
    CMBboxToNSRect(box, &r);
    // Rect (1,2,3,4) becomes a box. Insetting it by 1 on every side leaves origin (2,3) and size
    // (3-2, 4-2) = (1,2).
    EXPECT_EQ(r, kit::makeRect(2, 3, 1, 2));
    kit::Size s{100, 50};
    const kit::Size fit{20, 20};
    CMScaleSizeToSize(&s, &fit);
    // The aspect ratio is kept: 100x50 into 20x20 scales by 0.2, giving 20x10.
    EXPECT_EQ(s, (kit::Size{20, 10}));
}

TEST(FoundationGeometry, MatrixOperations)
{
    float m[4];
    getRotationMatrix(90, m);
    kit::Point p{1, 0};
    const kit::Point origin{0, 0};
    // A rotation of 90 degrees takes (1,0) to (0,1), so positive angles turn counterclockwise.
    applyMatrixToPoint(&p, &origin, m);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    float m2[4] = {2, 3, 4, 5};
    // The product is written into the second argument; multiplying by identity must leave it
    // 2,3,4,5.
    concatMatrix(identity, m2);
    EXPECT_EQ(std::vector<float>(m2, m2 + 4), (std::vector<float>{2, 3, 4, 5}));
    float inverse[4];
    invertMatrix(m2, inverse);
    // m2 times its inverse, stored in inverse, should come out as the identity; elements 0, 1 and
    // 3 are checked.
    concatMatrix(m2, inverse);
    EXPECT_NEAR(inverse[0], 1, 1e-5);
    EXPECT_NEAR(inverse[1], 0, 1e-5);
    EXPECT_NEAR(inverse[3], 1, 1e-5);
    // A zero-scaled item has no inverse: no infinities come out.
    const float singular[4] = {0, 0, 0, 1};
    invertMatrix(singular, inverse);
    for (float v : inverse)
        EXPECT_TRUE(std::isfinite(v));
    const float tiny[4] = {1e-30f, 0, 0, 1e-30f};
    invertMatrix(tiny, inverse);
    for (float v : inverse)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(getLineWidthScale(2, 3), 2);
    EXPECT_FLOAT_EQ(getLineWidthScale(0.5f, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(getLineWidthScale(0.5f, 3), 1);
    kit::Rect r = kit::makeRect(0, 0, 10, 20);
    getShearMatrix(0.5f, 0, m);
    applyMatrixToRect(&r, &origin, m);
    // A horizontal shear of 0.5 moves the top edge of a 10x20 rect right by 0.5 * 20 = 10, so the
    // bounding width grows to 20.
    EXPECT_EQ(r, kit::makeRect(0, 0, 20, 20));
}

TEST(FoundationGeometry, SharedGlobals)
{
    kit::Point p{3, -7};
    const kit::Point origin{1, 1};
    // The identity leaves the point in place even when the origin is not zero.
    applyMatrixToPoint(&p, &origin, identity);
    EXPECT_EQ(p, (kit::Point{3, -7}));
    EXPECT_EQ(CMZoomStatus, 1.0f);

    // CMMaxImageSize is process-wide. It is saved here and restored at the end so other tests see
    // its default.
    const float saved = CMMaxImageSize;
    EXPECT_EQ(saved, 1440.0f);
    struct Case {
        kit::Size screen;
        float size;
    };
    const float nan = std::nanf("");
    // A large screen keeps 1440. A screen 768 wide gives 768. Zero, negative, NaN or infinite
    // sizes also fall back to 768.
    const Case cases[] = {
        {{1920, 1080}, 1440}, {{768, 1024}, 768},        {{0, 0}, 768},
        {{-5, -5}, 768},      {{nan, 4000}, 768},        {{4000, std::numeric_limits<float>::infinity()}, 768},
    };
    for (const Case& c : cases) {
        CMSetMaxImageSizeForScreen(c.screen);
        EXPECT_EQ(CMMaxImageSize, c.size) << c.screen.width << " x " << c.screen.height;
    }
    CMMaxImageSize = saved;
}

TEST(FoundationGeometry, LineIntersection)
{
    struct Case {
        const char* what;
        kit::Point p1, p2, p3, p4;
        int result;
        kit::Point at;
    };
    // Segments that only touch at an end, or where one end lies on the other segment, count as
    // crossing. Collinear segments that overlap answer CMLinesParallel; collinear segments that
    // are apart answer CMLinesDontIntersect.
    const Case cases[] = {
        {"diagonals of a square", {0, 0}, {10, 10}, {0, 10}, {10, 0}, CMLinesIntersect, {5, 5}},
        {"diagonals below the origin", {-10, -10}, {0, 0}, {-10, 0}, {0, -10}, CMLinesIntersect, {-5, -5}},
        {"slanted crossing", {0, 0}, {4, 2}, {1, 3}, {3, -1}, CMLinesIntersect, {2, 1}},
        {"vertical and horizontal", {5, 0}, {5, 10}, {0, 3}, {10, 3}, CMLinesIntersect, {5, 3}},
        {"fractional crossing", {0.5f, 0.25f}, {10.5f, 0.25f}, {3.75f, -5}, {3.75f, 5}, CMLinesIntersect, {3.75f, 0.25f}},
        {"far from the origin", {10000, 0}, {10010, 10}, {10000, 10}, {10010, 0}, CMLinesIntersect, {10005, 5}},
        {"touching at ends", {0, 0}, {10, 0}, {10, 0}, {10, 10}, CMLinesIntersect, {10, 0}},
        {"one end on the other segment", {0, 0}, {10, 0}, {4, 0}, {4, 7}, CMLinesIntersect, {4, 0}},
        {"crossing beyond both segments", {0, 0}, {1, 1}, {3, 0}, {2, 1}, CMLinesDontIntersect, {}},
        {"second segment beside the first", {0, 0}, {10, 0}, {5, 1}, {5, 9}, CMLinesDontIntersect, {}},
        {"parallel apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, CMLinesDontIntersect, {}},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, CMLinesDontIntersect, {}},
        {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, CMLinesParallel, {}},
        {"vertical collinear apart", {0, 0}, {0, 1}, {0, 2}, {0, 3}, CMLinesDontIntersect, {}},
        {"vertical collinear overlapping", {0, 0}, {0, 2}, {0, 1}, {0, 3}, CMLinesParallel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The -99 sentinel shows whether the point is written: every result other than
        // CMLinesIntersect must leave it unchanged.
        kit::Point at{-99, -99};
        EXPECT_EQ(CMLineIntersection(&c.p1, &c.p2, &c.p3, &c.p4, &at), c.result);
        const kit::Point expected = c.result == CMLinesIntersect ? c.at : kit::Point{-99, -99};
        EXPECT_FLOAT_EQ(at.x, expected.x);
        EXPECT_FLOAT_EQ(at.y, expected.y);
        // The same crossing whichever segment comes first.
        kit::Point swapped{-99, -99};
        EXPECT_EQ(CMLineIntersection(&c.p3, &c.p4, &c.p1, &c.p2, &swapped), c.result);
        EXPECT_FLOAT_EQ(swapped.x, expected.x);
        EXPECT_FLOAT_EQ(swapped.y, expected.y);
    }
}

TEST(FoundationGeometry, AnglesAndConstraints)
{
    const kit::Point a{0, 0};
    struct Case {
        kit::Point b;
        float degrees;
    };
    // Angles are in degrees, counterclockwise from +x, in 0..360, so straight down is 270 and not
    // -90. Coincident points give 0.
    const Case cases[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{0, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(CMAngleOfLine(&a, &c.b), c.degrees, 1e-3);
    kit::Point p{10, 9};
    // With true, (10,9) snaps to the 45-degree diagonal and keeps its length: x = hypot(10,9) /
    // sqrt 2, about 9.51. With false, (10,3) snaps to the horizontal.
    CMConstrainPointToDirection(&a, &p, true);
    EXPECT_NEAR(p.x, std::hypot(10.0f, 9.0f) / std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(p.y, p.x, 1e-3);
    p = {10, 3};
    CMConstrainPointToDirection(&a, &p, false);
    EXPECT_NEAR(p.y, 0, 1e-4);
    kit::Point q{0, 5};
    // A point already on an axis is left exactly as it is.
    CMConstrainPointToDirection(&a, &q, true);
    EXPECT_EQ(q, (kit::Point{0, 5}));
    kit::Point r{-10, -2};
    CMConstrainPointToProportions(&a, &r, 2.0f);
    // With ratio 2, y stays -2 and x becomes 2 * 2 with its sign kept, -4.
    EXPECT_EQ(r, (kit::Point{-4, -2}));
}

TEST(FoundationGeometry, ScaleValues)
{
    struct Case {
        const char* text;
        bool ok;
        float sx, sy;
    };
    // A single number sets both scales. Two numbers may be split by a space, " x ", a slash or a
    // comma. Every refused text (letters, nan, inf, or 1e40, which is beyond float) must leave sx
    // and sy at their starting 7 and 8.
    const Case cases[] = {{"150", true, 150, 150},       {"150 200", true, 150, 200}, {"150 x 200", true, 150, 200},
                          {"150/200", true, 150, 200},   {"150,200", true, 150, 200}, {"abc", false, 7, 8},
                          {"nan", false, 7, 8},          {"inf/100", false, 7, 8},    {"100 1e40", false, 7, 8}};
    for (const Case& c : cases) {
        float sx = 7, sy = 8;
        EXPECT_EQ(getScaleValues(c.text, &sx, &sy), c.ok) << c.text;
        EXPECT_FLOAT_EQ(sx, c.sx) << c.text;
        EXPECT_FLOAT_EQ(sy, c.sy) << c.text;
    }
}

class FoundationScaleLimits : public DefaultsFolder {
protected:
    TestServices services_;
};

TEST_F(FoundationScaleLimits, ClampsAndAsks)
{
    // A scale of 300 on a 100x100 item is held to 200 with its sign kept, and the LargeElements
    // alert is shown. Its default answer lets limitScale answer true.
    const std::vector<kit::Size> item{{100, 100}};
    float sx = 300, sy = -300;
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    EXPECT_TRUE(limitScale(std::span<const kit::Size>(item), &sx, &sy, &services_));
    EXPECT_FLOAT_EQ(sx, 200);
    EXPECT_FLOAT_EQ(sy, -200);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].message, services_.valueForStringKey("LargeElements"));
    // A scale of 0.001 rises to the floor 0.005 and shows SmallElements. The alternate answer
    // makes limitScale answer false. Each alert also beeps.
    sx = sy = 0.001f;
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    EXPECT_FALSE(limitScale(std::span<const kit::Size>(item), &sx, &sy, &services_));
    EXPECT_FLOAT_EQ(sx, 0.005f);
    EXPECT_EQ(alerts_->shown()[1].message, services_.valueForStringKey("SmallElements"));
    EXPECT_EQ(alerts_->beeps(), 2);
    sx = sy = 1.5f;
    // A scale of 1.5 is inside the limits, so no alert appears and the count stays 2.
    EXPECT_TRUE(limitScale(std::span<const kit::Size>(item), &sx, &sy, &services_));
    EXPECT_EQ(alerts_->shown().size(), 2u);
}

TEST_F(FoundationScaleLimits, LinesWithoutHeightNeverDivideByZero)
{
    // The item has zero height, so only its width can set the limit: 1000 still becomes 200, and
    // both results stay finite.
    const std::vector<kit::Size> line{{100, 0}};
    float sx = 1000, sy = 1000;
    limitScale(std::span<const kit::Size>(line), &sx, &sy, &services_);
    EXPECT_TRUE(std::isfinite(sx));
    EXPECT_TRUE(std::isfinite(sy));
    EXPECT_FLOAT_EQ(sx, 200);
    sx = sy = 2;
    // A scale of 2 on the flat line passes untouched and adds no alert to the single one from the
    // clamp above.
    EXPECT_TRUE(limitScale(std::span<const kit::Size>(line), &sx, &sy, &services_));
    EXPECT_FLOAT_EQ(sx, 2);
    EXPECT_FLOAT_EQ(sy, 2);
    EXPECT_EQ(alerts_->shown().size(), 1u);
}

TEST(FoundationGeometryDrawing, RectanglePathsOnScreenAndWhenPrinting)
{
    kit::RecordingContext context;
    // The Scope makes the recording context the current one, so the CM drawing calls record their
    // operations into it.
    kit::DrawContext::Scope scope(context);
    const kit::Rect rect = kit::makeRect(10, 10, 20, 10);
    float m[4];
    getRotationMatrix(90, m);
    kit::Rect frame;
    context.setDrawingToScreen(true);
    // On screen the rotated rect is sent as one doUserPath operation. The frame returned holds the
    // turned bounds: 10 wide and 20 tall.
    CMFrameRectWithMatrix(&rect, m, &frame);
    EXPECT_NEAR(frame.origin.x, 0, 1e-4);
    EXPECT_NEAR(frame.size.width, 10, 1e-4);
    EXPECT_NEAR(frame.size.height, 20, 1e-4);
    ASSERT_EQ(context.count("doUserPath"), 1u);
    EXPECT_EQ(context.lastOp()->code, 183);
    context.setDrawingToScreen(false);
    // When printing, no further doUserPath is sent. The path is drawn with lineto operations,
    // filled, and ends with grestore.
    CMRectFillWithMatrix(&rect, m, nullptr);
    EXPECT_EQ(context.count("doUserPath"), 1u);
    EXPECT_EQ(context.lastOp()->name, "grestore");
    EXPECT_EQ(context.count("fill"), 1u);
    EXPECT_EQ(context.count("lineto"), 3u);
    const CMRectPath* path = CMCalcRectPath(&rect);
    // The bbox holds minX, minY, maxX, maxY: 10, 10, 30, 20.
    EXPECT_EQ(std::vector<float>(path->bbox, path->bbox + 4), (std::vector<float>{10, 10, 30, 20}));
    EXPECT_EQ(path->coords[6], 30); // second corner (maxX, minY)
}

TEST(FoundationGeometryDrawing, ResizeOutlineIsFourStrips)
{
    auto overlay = std::make_shared<kit::RecordingOutlineOverlay>();
    // The overlay is installed for the resize outline and cleared afterwards, so later tests do
    // not draw into it.
    kit::setOutlineOverlay(overlay);
    CMBeginResizeWindow(kit::makeRect(0, 0, 100, 50));
    CMEndResizeWindow();
    kit::setOutlineOverlay(nullptr);
    ASSERT_EQ(overlay->placed.size(), 4u);
    // The outline is four 1-point strips that do not overlap at the corners: the left strip runs
    // the full height, the top strip starts at x 1, the right strip starts below the top, and the
    // bottom strip fills between them.
    EXPECT_EQ(overlay->placed[0], kit::makeRect(0, 0, 1, 50));
    EXPECT_EQ(overlay->placed[1], kit::makeRect(1, 0, 99, 1));
    EXPECT_EQ(overlay->placed[2], kit::makeRect(99, 1, 1, 49));
    EXPECT_EQ(overlay->placed[3], kit::makeRect(1, 49, 98, 1));
    EXPECT_EQ(overlay->calls.front(), "create");
    EXPECT_EQ(overlay->calls.back(), "remove");
}

} // namespace
