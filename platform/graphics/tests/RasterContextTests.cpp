/*
 * Tests RasterContext by drawing into small in-memory images and reading the pixels back, covering
 * the default page matrix, fills and colours, strokes and dashes, clipping, compositing and
 * highlight marks, and text placement. The helpers in the anonymous namespace turn an image into
 * data the tests compare: a flat pixel vector, the box of inked pixels, or a count of inked pixels
 * in a region. Many tests draw the same scene two ways, for example as a rectangle list and as a
 * path, and require identical snapshots. Others check hand-computed pixel positions that come from
 * the bottom-left origin and the user-to-device scale. Text tests look fonts up by name and stop
 * when a font is missing.
 */
#include "graphics/RasterContext.h"

#include "graphics/Font.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace kit;

namespace {

// Pixels are packed as 0xAARRGGBB, the layout the channel helpers below take apart: alpha in the
// top byte, blue in the bottom byte.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kClear = 0x00000000;

// Each helper shifts its channel down to the low byte and masks it to 0..255. For example,
// redOf(0xFF336699) is 0x33, which is 51.
int alphaOf(std::uint32_t p) { return static_cast<int>(p >> 24); }
int redOf(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int greenOf(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int blueOf(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

// Appends every row from scanLine in row-major order, so the vector holds width × height values.
// Two snapshots are equal only when the images match in size and in every pixel, which makes this
// the exact comparison the equivalence tests rely on.
std::vector<std::uint32_t> snapshot(const RasterContext& ctx)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < ctx.height(); ++y) {
        const std::uint32_t* row = ctx.scanLine(y);
        pixels.insert(pixels.end(), row, row + ctx.width());
    }
    return pixels;
}

// The smallest box of pixels (device, y down) holding every pixel that
// differs from `background`; nullopt when none does.
struct PixelBox {
    // The bounds are inclusive, so a single inked pixel at (3, 4) gives x0 = x1 = 3 and y0 = y1 =
    // 4.
    int x0, y0, x1, y1; // inclusive
};
// Scans every pixel row by row. The first pixel that differs from the background seeds the box and
// later ones widen it, so the result is nullopt both for an empty image and for one that matches
// the background everywhere.
std::optional<PixelBox> inkBox(const RasterContext& ctx, std::uint32_t background = kClear)
{
    std::optional<PixelBox> box;
    for (int y = 0; y < ctx.height(); ++y)
        for (int x = 0; x < ctx.width(); ++x) {
            if (ctx.pixel(x, y) == background)
                continue;
            if (!box)
                box = PixelBox{x, y, x, y};
            box->x0 = std::min(box->x0, x);
            box->y0 = std::min(box->y0, y);
            box->x1 = std::max(box->x1, x);
            box->y1 = std::max(box->y1, y);
        }
    return box;
}

// Counts the pixels in the inclusive device rectangle that differ from `background`. Passing
// kBlack as the background instead counts pixels that are not solid black, so a result of 0 proves
// a region is fully painted.
int countInk(const RasterContext& ctx, int x0, int y0, int x1, int y1, std::uint32_t background = kClear)
{
    int n = 0;
    // Both ranges are clamped to the image, so a box reaching past an edge counts only the pixels
    // that exist. A box lying wholly outside runs no iterations and returns 0.
    for (int y = std::max(0, y0); y <= std::min(ctx.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(ctx.width() - 1, x1); ++x)
            n += ctx.pixel(x, y) != background;
    return n;
}

// A pentagon over most of a 48 by 44 image, as the current path.
void addPentagon(RasterContext& ctx)
{
    // The path is closed and left as the current path, so the caller decides whether to fill it or
    // clip to it. It has to clear the path with newpath after a clip.
    ctx.moveto(2, 2);
    ctx.lineto(40, 2);
    ctx.lineto(44, 30);
    ctx.lineto(20, 42);
    ctx.lineto(2, 30);
    ctx.closepath();
}

Font* font(const char* name, float size)
{
    // EXPECT_NE records the missing font without stopping the test, so every caller follows this
    // with ASSERT_NE to end the test early on a null font.
    Font* f = Font::fontWithName(name, size);
    EXPECT_NE(f, nullptr) << name << " is missing (is fonts-urw-base35 installed?)";
    return f;
}

} // namespace

// ---- The image and its default matrix.

TEST(RasterImage, DefaultMatrixPutsTheOriginAtTheBottomLeft)
{
    // The expected values are inclusive device pixel bounds. Device rows count down from the top,
    // while user y counts up from the bottom of the page.
    struct Case {
        double dpi;
        int expectX0, expectY0, expectX1, expectY1; // filled pixels, inclusive
    };
    // The user rectangle x 10..30, y 10..40 points on a 100 × 100 point page.
    const Case cases[] = {
        {72, 10, 60, 29, 89},
        {144, 20, 120, 59, 179},
        {36, 5, 30, 14, 44},
    };
    for (const Case& c : cases) {
        // The image side is 100 points at the given resolution: 100 pixels at 72 dpi, 200 at 144
        // and 50 at 36. At 72 dpi, user x 10..30 covers columns 10..29, and user y 10..40 covers
        // rows 100−40 = 60 through 100−10−1 = 89, matching the first case.
        const int side = static_cast<int>(100 * c.dpi / 72);
        RasterContext ctx(side, side, c.dpi);
        // A context built with a resolution reports that it draws to the screen and is not an EPS
        // operation.
        EXPECT_TRUE(ctx.isDrawingToScreen());
        EXPECT_FALSE(ctx.isEPSOperation());
        ctx.setgray(0);
        ctx.rectfill(10, 10, 20, 30);
        auto box = inkBox(ctx);
        ASSERT_TRUE(box) << c.dpi;
        EXPECT_EQ(box->x0, c.expectX0) << c.dpi;
        EXPECT_EQ(box->y0, c.expectY0) << c.dpi;
        EXPECT_EQ(box->x1, c.expectX1) << c.dpi;
        EXPECT_EQ(box->y1, c.expectY1) << c.dpi;
        // Pixel-aligned edges are hard: every pixel in the box is solid.
        EXPECT_EQ(countInk(ctx, box->x0, box->y0, box->x1, box->y1, kBlack), 0) << c.dpi;
    }
}

TEST(RasterImage, StartsTransparentAndFillsWithAColour)
{
    // This constructor takes no resolution, and each user unit lands on one pixel of the 8 × 6
    // image.
    RasterContext ctx(8, 6);
    EXPECT_EQ(ctx.width(), 8);
    EXPECT_EQ(ctx.height(), 6);
    EXPECT_EQ(ctx.pixel(3, 3), kClear);
    ctx.fillImage(0xFF336699);
    EXPECT_EQ(ctx.pixel(0, 0), 0xFF336699u);
    EXPECT_EQ(ctx.pixel(7, 5), 0xFF336699u);
    // Reading outside the image returns 0 rather than failing, and scanLine returns nullptr for a
    // row past the last one.
    EXPECT_EQ(ctx.pixel(8, 0), 0u) << "outside the image";
    EXPECT_EQ(ctx.pixel(-1, 0), 0u);
    EXPECT_EQ(ctx.scanLine(6), nullptr);
    EXPECT_EQ(ctx.scanLine(0)[0], 0xFF336699u) << "opaque pixels are stored as they are";
}

TEST(RasterImage, UnusableSizesGiveAnEmptyImageThatIgnoresDrawing)
{
    // The sizes cover a zero width, a zero height, a negative width and a width of 100000. Each
    // one must produce an image with no pixels.
    const int sizes[][2] = {{0, 10}, {10, 0}, {-5, 10}, {100000, 10}};
    for (const auto& s : sizes) {
        RasterContext ctx(s[0], s[1]);
        EXPECT_EQ(ctx.width() * ctx.height(), 0);
        // None of these drawing calls may crash on an empty image, including the stroke and the
        // highlight.
        ctx.rectfill(0, 0, 10, 10);
        ctx.highlightRect(makeRect(0, 0, 10, 10));
        ctx.moveto(0, 0);
        ctx.lineto(5, 5);
        ctx.stroke();
        // savePNG reports failure through its bool result rather than by throwing.
        EXPECT_FALSE(ctx.savePNG("/nonexistent/never.png"));
    }
}

TEST(RasterImage, SavesAPNGThatReadsBackTheSamePixels)
{
    RasterContext ctx(20, 10);
    ctx.fillImage(kWhite);
    ctx.setrgbcolor(1, 0, 0);
    // In user space, y 0..10 covers the whole left half. The translucent blue rectangle at y 0..5
    // lands in device rows 5..9, the lower half of the right side, and it is half blue over white.
    ctx.rectfill(0, 0, 10, 10);
    ctx.setrgbcolor(0, 0, 1);
    ctx.setalpha(0.5f);
    ctx.rectfill(10, 0, 10, 5);
    // Adding the process id to the file name keeps concurrent test runs from writing the same
    // temporary file.
    const auto path = std::filesystem::temp_directory_path() / ("raster-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(ctx.savePNG(path.string()));
    QImage read(QString::fromStdString(path.string()));
    // The file is removed before the assertions, so a failing assertion does not leave it behind.
    std::filesystem::remove(path);
    ASSERT_FALSE(read.isNull());
    ASSERT_EQ(read.width(), 20);
    ASSERT_EQ(read.height(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(read.pixel(x, y), ctx.pixel(x, y)) << x << "," << y;
}

// ---- Fills, rules and colours.

TEST(RasterFill, RulesDecideTheHoleOfNestedSquares)
{
    struct Case {
        bool evenOdd;
        bool holeFilled;
    };
    // Both squares wind the same way, so the centre has winding number 2. The non-zero rule paints
    // it, while the even-odd rule sees an even crossing count and leaves a hole.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        RasterContext ctx(100, 100);
        ctx.setgray(0);
        // Both squares counterclockwise: the non-zero rule fills the inner one.
        for (float inset : {10.0f, 30.0f}) {
            ctx.moveto(inset, inset);
            ctx.lineto(100 - inset, inset);
            ctx.lineto(100 - inset, 100 - inset);
            ctx.lineto(inset, 100 - inset);
            ctx.closepath();
        }
        if (c.evenOdd)
            ctx.eofill();
        else
            ctx.fill();
        // Pixel (50, 50) is inside the inner square, which spans 30..70. Pixel (20, 50) lies
        // between the two squares, and pixel (5, 50) is outside the outer square, which starts at
        // 10.
        EXPECT_EQ(ctx.pixel(50, 50), c.holeFilled ? kBlack : kClear) << c.evenOdd;
        EXPECT_EQ(ctx.pixel(20, 50), kBlack) << c.evenOdd;
        EXPECT_EQ(ctx.pixel(5, 50), kClear) << c.evenOdd;
        // currentpoint returns an empty optional when there is no current path.
        EXPECT_FALSE(ctx.currentpoint()) << "fill clears the path";
    }
}

TEST(RasterFill, ColoursInEverySpaceAndAlpha)
{
    struct Case {
        const char* what;
        void (*set)(RasterContext&);
        // Every case fills over opaque white, so the result is always opaque. The expected colour
        // is what the source gives once it has been composited onto white.
        std::uint32_t expected; // over white
        int tolerance;
    };
    const Case cases[] = {
        {"gray", [](RasterContext& c) { c.setgray(0.5f); }, 0xFF808080, 1},
        {"rgb", [](RasterContext& c) { c.setrgbcolor(1, 0.5f, 0); }, 0xFFFF8000, 1},
        {"cmyk red", [](RasterContext& c) { c.setcmykcolor(0, 1, 1, 0); }, 0xFFFF0000, 0},
        {"cmyk black", [](RasterContext& c) { c.setcmykcolor(0, 0, 0, 1); }, 0xFF000000, 0},
        {"hsb green", [](RasterContext& c) { c.sethsbcolor(1.0f / 3, 1, 1); }, 0xFF00FF00, 1},
        {"half black", [](RasterContext& c) { c.setgray(0); c.setalpha(0.5f); }, 0xFF808080, 1},
        {"transparent", [](RasterContext& c) { c.setgray(0); c.setalpha(0); }, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        RasterContext ctx(10, 10);
        ctx.fillImage(kWhite);
        c.set(ctx);
        ctx.rectfill(0, 0, 10, 10);
        const std::uint32_t p = ctx.pixel(5, 5);
        EXPECT_EQ(alphaOf(p), 255) << c.what;
        EXPECT_NEAR(redOf(p), redOf(c.expected), c.tolerance) << c.what;
        EXPECT_NEAR(greenOf(p), greenOf(c.expected), c.tolerance) << c.what;
        EXPECT_NEAR(blueOf(p), blueOf(c.expected), c.tolerance) << c.what;
    }
}

TEST(RasterFill, RectangleListsOfEitherOrientationUnite)
{
    RasterContext ctx(60, 20);
    ctx.setgray(0);
    // The second runs backwards and overlaps the first: no hole where they meet.
    const Rect rects[] = {makeRect(0, 0, 30, 20), makeRect(40, 20, -20, -20)};
    ctx.rectfillList(rects);
    for (int x : {5, 25, 35})
        EXPECT_EQ(ctx.pixel(x, 10), kBlack) << x;
    EXPECT_EQ(ctx.pixel(45, 10), kClear);

    const Rect grays[] = {makeRect(0, 0, 10, 10), makeRect(10, 0, 10, 10)};
    const float levels[] = {0.25f, 1.0f};
    // Each rectangle gets its own gray level. At 0.25, 0.25 × 255 = 63.75 rounds to about 64. User
    // y 0..10 is device rows 10..19 of this 20-row image, which is why row 15 is sampled.
    ctx.rectfillListWithGrays(grays, levels);
    EXPECT_NEAR(redOf(ctx.pixel(5, 15)), 64, 1);
    EXPECT_EQ(ctx.pixel(15, 15), kWhite);
    EXPECT_EQ(ctx.currentColor().space, Color::Space::Gray);
    // The gray set by setgray(0) earlier is still the current colour after rectfillListWithGrays.
    EXPECT_EQ(ctx.currentColor().components[0], 0.0f) << "the current colour is left alone";
}

// Rectangles on whole pixels are filled as rectangles, the rest as paths:
// both must give exactly the pixels of the same rectangles filled as a path,
// under every kind of clip, over opaque, translucent and clear pixels.
TEST(RasterFill, RectanglesFillAsTheirPathsWouldUnderAnyClip)
{
    // The scale is applied to user space before the rectangles are filled, so the same numbers can
    // land on whole pixels, or off them, depending on the scale.
    struct List {
        const char* name;
        float scale;
        std::vector<Rect> rects;
    };
    const List lists[] = {
        {"one on whole pixels", 1, {makeRect(3, 4, 30, 21)}},
        {"one running backwards", 1, {makeRect(40, 30, -17, -9)}},
        {"three apart, one empty", 1, {makeRect(2, 2, 1, 40), makeRect(10, 5, 7, 3), makeRect(20, 20, 0, 9)}},
        {"two touching", 1, {makeRect(5, 5, 10, 10), makeRect(15, 5, 10, 10)}},
        {"two overlapping", 1, {makeRect(5, 5, 20, 20), makeRect(15, 15, 20, 20)}},
        {"two overlapping across slanted clip edges", 1, {makeRect(30, 20, 14, 14), makeRect(34, 24, 12, 12)}},
        {"on fractions of a pixel", 1, {makeRect(4.25f, 3, 20, 17.5f)}},
        {"scaled onto whole pixels", 2, {makeRect(1.5f, 2, 10, 6.5f)}},
        {"scaled off them", 1.5f, {makeRect(1, 1, 11, 11)}},
        // Edges off the pixel grid that lie past the clip or the image
        // cover every pixel on their side whole.
        {"past the clip on fractions", 1, {makeRect(5.75f, 2.5f, 30.5f, 36.25f)}},
        {"past the image on fractions", 1, {makeRect(-0.5f, -0.25f, 48.75f, 44.5f)}},
        {"one edge on a fraction inside", 1, {makeRect(5.5f, 2.5f, 20.25f, 36.5f)}},
        {"over each other only past the clip", 1, {makeRect(1.5f, 10, 4.5f, 10), makeRect(4.5f, 12, 7.5f, 10)}},
        // Edges a hair off whole pixels, as sums in single precision leave them.
        {"a hair off whole pixels", 1, {makeRect(2.9999f, 4.0003f, 30.0002f, 20.9996f)}},
        {"three a hair off whole pixels", 1,
         {makeRect(2.0001f, 1.9998f, 1, 40.0003f), makeRect(9.9997f, 5, 7.0002f, 3), makeRect(20.0004f, 20, 6, 9)}},
        {"scaled a hair off them", 2, {makeRect(1.50004f, 1.99998f, 10, 6.50003f)}},
    };
    // The clips are: none, a rectangle on whole pixels, a rectangle on fractional pixels, a
    // pentagon, and a ring. The ring is the pentagon with a square hole cut out by the even-odd
    // rule.
    enum class Clip { None, Rectangle, FractionalRectangle, Pentagon, Ring };
    const Clip clips[] = {Clip::None, Clip::Rectangle, Clip::FractionalRectangle, Clip::Pentagon, Clip::Ring};
    // The source is drawn both opaque and translucent, because translucent sources are blended
    // rather than copied.
    const float alphas[] = {1.0f, 0.6f};
    // Builds a fresh 48 × 44 image with the same background every time. It then sets the clip, the
    // scale and the colour, and fills the list either with rectfillList or as one path of closed
    // subpaths, depending on asPath.
    auto draw = [](const List& list, Clip clip, float alpha, bool asPath) {
        auto ctx = std::make_unique<RasterContext>(48, 44);
        // The twelve bars start 4 units apart and are 3 wide, so the columns between them stay
        // clear. With start heights of 0, 5 or 10 and alphas of 0.25, 0.45, 0.65 or 1, the
        // destination mixes clear, translucent and opaque pixels.
        for (int i = 0; i < 12; ++i) {
            ctx->setrgbcolor(float(i % 3) / 2, float(i % 5) / 4, float(i % 2));
            ctx->setalpha(i % 4 == 3 ? 1.0f : 0.25f + float(i % 4) * 0.2f);
            ctx->rectfill(float(i * 4), float(i % 3) * 5, 3, 44);
        }
        ctx->setalpha(1);
        switch (clip) {
        case Clip::None: break;
        case Clip::Rectangle: ctx->rectclip(6, 3, 30, 35); break;
        case Clip::FractionalRectangle: ctx->rectclip(6.3f, 2.6f, 29.5f, 35.25f); break;
        case Clip::Pentagon:
        case Clip::Ring:
            addPentagon(*ctx);
            if (clip == Clip::Ring) {
                ctx->moveto(12, 12);
                ctx->lineto(24, 12);
                ctx->lineto(24, 24);
                ctx->lineto(12, 24);
                ctx->closepath();
                ctx->eoclip();
            } else {
                ctx->clip();
            }
            // newpath keeps the clip's outline out of the path that is filled later.
            ctx->newpath();
            break;
        }
        // The scale comes after the clip, so the clip stays in unscaled units and only the
        // rectangles are scaled.
        ctx->scale(list.scale, list.scale);
        ctx->setrgbcolor(0.9f, 0.2f, 0.4f);
        ctx->setalpha(alpha);
        if (!asPath) {
            ctx->rectfillList(list.rects);
            return ctx;
        }
        for (const Rect& r : list.rects) {
            // Each rectangle is normalised to its minimum and maximum corners, so every subpath
            // runs the same way. Under the non-zero rule, overlaps then unite, as they do in
            // rectfillList.
            const float x0 = std::min(minX(r), maxX(r)), x1 = std::max(minX(r), maxX(r));
            const float y0 = std::min(minY(r), maxY(r)), y1 = std::max(minY(r), maxY(r));
            ctx->moveto(x0, y0);
            ctx->lineto(x1, y0);
            ctx->lineto(x1, y1);
            ctx->lineto(x0, y1);
            ctx->closepath();
        }
        ctx->fill();
        return ctx;
    };
    // There are 16 lists, 5 clips and 2 alphas, which gives 160 exact comparisons with no
    // tolerance.
    for (const List& list : lists)
        for (Clip clip : clips)
            for (float alpha : alphas) {
                // The clip appears in the trace as its enumerator's number, 0 through 4 in the
                // declared order.
                SCOPED_TRACE(std::string(list.name) + ", clip " + std::to_string(static_cast<int>(clip)) +
                             ", alpha " + std::to_string(alpha));
                const auto filled = draw(list, clip, alpha, false);
                const auto path = draw(list, clip, alpha, true);
                EXPECT_EQ(snapshot(*filled), snapshot(*path));
            }
}

TEST(RasterFill, HugeAndDegenerateGeometryIsHarmless)
{
    RasterContext ctx(50, 50);
    ctx.setgray(0);
    // These clip and fill coordinates lie far outside the int range. The fill still has to cover
    // the whole 50 × 50 image, corner pixel (0, 49) included.
    ctx.rectclip(-1e30f, -1e30f, 2e30f, 2e30f);
    ctx.rectclip(-3e9f, -3e9f, 6e9f, 6e9f);
    ctx.rectfill(-1e30f, -1e30f, 2e30f, 2e30f);
    EXPECT_EQ(ctx.pixel(25, 25), kBlack);
    EXPECT_EQ(ctx.pixel(0, 49), kBlack);
    ctx.highlightRect(makeRect(-1e30f, -1e30f, 2e30f, 2e30f));
    // Highlighting turns the black pixels white.
    EXPECT_EQ(ctx.pixel(25, 25), kWhite);
    ctx.compositerect(-1e30f, 20, 2e30f, 1e30f, CompositeOp::PlusDarker);
    ctx.setgray(1);
    ctx.moveto(1e20f, 0);
    // The curve's control points reach 1e25, and the stroke after it is 1e9 wide. The test has no
    // assertion on what these calls paint; it only requires that they complete.
    ctx.curveto(-1e20f, 1e20f, 3e19f, -1e25f, 0, 1e22f);
    ctx.lineto(25, 25);
    ctx.fill();
    ctx.setlinewidth(1e9f);
    ctx.moveto(0, 0);
    ctx.lineto(1e30f, 1e30f);
    ctx.stroke();
    // A singular matrix paints nothing and must not divide by zero.
    ctx.scale(0, 1);
    ctx.setlinewidth(3);
    ctx.moveto(0, 0);
    ctx.lineto(10, 10);
    ctx.stroke();
    // SUCCEED marks the test as passed once the program has reached this point.
    SUCCEED();
}

// ---- Strokes.

TEST(RasterStroke, WidthAndCapsInDeviceRows)
{
    struct Case {
        int cap;
        bool paintsBeyondEnd; // the pixel centred 1.5 units past the end
    };
    // The expectations say cap 0 ends exactly at the line's end, while caps 1 and 2 both reach
    // past it.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        RasterContext ctx(100, 100);
        ctx.setgray(0);
        ctx.setlinewidth(4);
        ctx.setlinecap(c.cap);
        ctx.moveto(20, 50);
        ctx.lineto(80, 50);
        ctx.stroke();
        // User y 48..52 is device rows 48..51.
        for (int y = 48; y <= 51; ++y)
            EXPECT_EQ(ctx.pixel(50, y), kBlack) << "cap " << c.cap << " row " << y;
        EXPECT_EQ(ctx.pixel(50, 47), kClear) << c.cap;
        EXPECT_EQ(ctx.pixel(50, 52), kClear) << c.cap;
        // The centre of pixel 81 is at x 81.5, which is 1.5 past the end at 80 and inside a cap of
        // radius 2. Pixel 83's centre is 3.5 past the end, beyond the reach of any cap.
        EXPECT_EQ(alphaOf(ctx.pixel(81, 49)) > 128, c.paintsBeyondEnd) << "cap " << c.cap;
        EXPECT_EQ(ctx.pixel(83, 49), kClear) << "no cap reaches beyond half the width" << c.cap;
    }
}

TEST(RasterStroke, ThePenIsTransformedWithTheMatrix)
{
    // Under scale(1, 4) a line 2 units wide is 8 pixels thick when it runs
    // along x and 2 pixels when it runs along y.
    RasterContext ctx(100, 100);
    ctx.setgray(0);
    // The scale is set before the line width, so the pen itself is stretched four times vertically
    // along with the path.
    ctx.scale(1, 4);
    ctx.setlinewidth(2);
    ctx.moveto(10, 5);
    ctx.lineto(40, 5);
    ctx.stroke();
    ctx.moveto(70, 5);
    ctx.lineto(70, 20);
    ctx.stroke();
    // Horizontal line: user y 4..6 is device y 100-24 .. 100-16.
    auto thickness = [&](bool vertical) {
        int n = 0;
        for (int i = 0; i < 100; ++i)
            n += alphaOf(vertical ? ctx.pixel(25, i) : ctx.pixel(i, 50)) > 128;
        return n;
    };
    EXPECT_EQ(thickness(true), 8);
    EXPECT_EQ(thickness(false), 2);
    EXPECT_EQ(ctx.pixel(25, 76), kBlack);
    EXPECT_EQ(ctx.pixel(25, 75), kClear);
}

TEST(RasterStroke, WidePensInFineUserSpaces)
{
    // A user space of 1/1000 point with a line 20,000 units (20 points) wide.
    RasterContext ctx(100, 100);
    ctx.setgray(0);
    ctx.scale(0.001f, 0.001f);
    ctx.setlinewidth(20000);
    ctx.moveto(10000, 50000);
    ctx.lineto(90000, 50000);
    ctx.stroke();
    // A width of 20000 at scale 0.001 is 20 device units. Around user y 50000, which is device y
    // 50, that covers rows 40..59.
    int thickness = 0;
    for (int y = 0; y < 100; ++y)
        thickness += alphaOf(ctx.pixel(50, y)) > 128;
    EXPECT_EQ(thickness, 20);
}

TEST(RasterStroke, ZeroWidthIsTheThinnestVisibleLine)
{
    RasterContext ctx(20, 20);
    ctx.setgray(0);
    ctx.setlinewidth(0);
    // User y 10.5 maps to device y 9.5, the centre of row 9. The test accepts one or two painted
    // rows, because the line may be antialiased.
    ctx.moveto(0, 10.5f);
    ctx.lineto(20, 10.5f);
    ctx.stroke();
    int painted = 0;
    for (int y = 0; y < 20; ++y)
        painted += alphaOf(ctx.pixel(10, y)) > 0;
    EXPECT_GE(painted, 1);
    EXPECT_LE(painted, 2);
}

TEST(RasterStroke, DegenerateSubpathsAreDotsOnlyWithRoundCaps)
{
    struct Case {
        int cap;
        bool closed; // moveto closepath rather than moveto lineto to the same point
        bool dot;
    };
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        RasterContext ctx(20, 20);
        ctx.setgray(0);
        ctx.setlinewidth(6);
        ctx.setlinecap(c.cap);
        ctx.moveto(10, 10);
        if (c.closed)
            ctx.closepath();
        else
            ctx.lineto(10, 10);
        ctx.moveto(15, 15); // a lone moveto paints nothing
        ctx.stroke();
        // Device pixel (10, 9) has its centre at user (10.5, 10.5), 0.7 from the dot. Pixel (12,
        // 9) is at about 2.55, still inside a dot of radius 3. Device (15, 4) sits on the lone
        // moveto at user (15, 15).
        EXPECT_EQ(alphaOf(ctx.pixel(10, 9)) > 128, c.dot) << "cap " << c.cap << " closed " << c.closed;
        EXPECT_EQ(alphaOf(ctx.pixel(12, 9)) > 128, c.dot) << "a dot as wide as the line";
        EXPECT_EQ(ctx.pixel(15, 4), kClear);
    }
}

TEST(RasterStroke, JoinsAndTheMiterLimit)
{
    // A right angle at (50, 50), line 10 wide: the miter squares the outer
    // corner; with a limit below √2 it becomes a bevel, as does join 2.
    struct Case {
        int join;
        float limit;
        bool cornerPainted;
    };
    const Case cases[] = {{0, 10, true}, {0, 1.3f, false}, {0, 1.5f, true}, {2, 10, false}, {1, 10, false}};
    for (const Case& c : cases) {
        RasterContext ctx(100, 100);
        ctx.setgray(0);
        ctx.setlinewidth(10);
        ctx.setlinejoin(c.join);
        ctx.setmiterlimit(c.limit);
        ctx.moveto(10, 50);
        ctx.lineto(50, 50);
        ctx.lineto(50, 10);
        ctx.stroke();
        // The outer corner of the join is at user (55, 55): device (55, 45).
        EXPECT_EQ(alphaOf(ctx.pixel(54, 45)) > 128, c.cornerPainted) << "join " << c.join << " limit " << c.limit;
        EXPECT_EQ(ctx.pixel(50, 50), kBlack);
    }
}

TEST(RasterStroke, DashesAreMeasuredInUserSpace)
{
    struct Case {
        float scale;
        float offset;
        int dashes[4]; // device columns: first dash [0, 1), second [2, 3)
    };
    const Case cases[] = {
        {1, 0, {0, 10, 20, 30}},
        {2, 0, {0, 20, 40, 60}},
        {1, 4, {0, 6, 16, 26}},
        {1, 24, {0, 6, 16, 26}}, // the offset runs on through the pattern
        {1, -4, {4, 14, 24, 34}},
    };
    for (const Case& c : cases) {
        RasterContext ctx(200, 20);
        ctx.setgray(0);
        ctx.scale(c.scale, c.scale);
        // Dividing by the scale keeps every stroke 4 device units wide. The dash pattern stays in
        // user units, so at scale 2 each dash and gap covers 20 pixels.
        ctx.setlinewidth(4 / c.scale);
        const float dash[] = {10, 10};
        ctx.setdash(dash, c.offset);
        ctx.moveto(0, 10 / c.scale);
        ctx.lineto(200 / c.scale, 10 / c.scale);
        ctx.stroke();
        std::vector<int> edges;
        bool on = false;
        // The first four on/off transitions are recorded. Column 0 counts as an edge when it is
        // painted, because `on` starts false.
        for (int x = 0; x < 200 && edges.size() < 4; ++x) {
            const bool painted = alphaOf(ctx.pixel(x, 10)) >= 128;
            if (painted != on)
                edges.push_back(x);
            on = painted;
        }
        EXPECT_EQ(edges, std::vector<int>(std::begin(c.dashes), std::end(c.dashes)))
            << "scale " << c.scale << " offset " << c.offset;
    }
}

TEST(RasterStroke, DashesFollowCurvesAndGetCaps)
{
    // Zero-length dashes with round caps are dots: a dotted line.
    RasterContext ctx(100, 20);
    ctx.setgray(0);
    ctx.setlinewidth(4);
    ctx.setlinecap(1);
    // Each zero-length dash is drawn as a round dot of radius 2 at x 5, 15, …, 95. x 10, 20 and 90
    // lie midway between dots, 5 units from the nearest one, so they stay clear.
    const float dash[] = {0, 10};
    ctx.setdash(dash, 0);
    ctx.moveto(5, 10);
    ctx.lineto(95, 10);
    ctx.stroke();
    for (int x : {5, 15, 25, 85, 95})
        EXPECT_GT(alphaOf(ctx.pixel(x, 10)), 128) << x;
    for (int x : {10, 20, 90})
        EXPECT_EQ(ctx.pixel(x, 10), kClear) << x;

    // A dashed circle paints about as much as the pattern's on fraction.
    RasterContext ring(100, 100);
    ring.setgray(0);
    ring.setlinewidth(2);
    ring.arc(50, 50, 40, 0, 360);
    ring.stroke();
    const int solid = countInk(ring, 0, 0, 99, 99);
    RasterContext dashedRing(100, 100);
    dashedRing.setgray(0);
    dashedRing.setlinewidth(2);
    const float half[] = {5, 15};
    dashedRing.setdash(half, 0);
    dashedRing.arc(50, 50, 40, 0, 360);
    dashedRing.stroke();
    const int dashed = countInk(dashedRing, 0, 0, 99, 99);
    // With 5 on and 15 off, the pattern paints 5/20 = 0.25 of the ring. The tolerance allows for
    // the dash ends and antialiased edges on a circle about 251 units round.
    EXPECT_NEAR(static_cast<double>(dashed) / solid, 0.25, 0.08);
}

TEST(RasterStroke, PatternsTooFineToDrawAreStrokedSolid)
{
    RasterContext ctx(100, 20);
    ctx.setgray(0);
    ctx.setlinewidth(4);
    const float dash[] = {1e-6f, 1e-6f};
    ctx.setdash(dash, 0);
    ctx.moveto(0, 10);
    ctx.lineto(100, 10);
    ctx.stroke();
    // This checks only that the centre of the line gets ink with a pattern 1e-6 long, not that the
    // line is fully solid.
    EXPECT_GT(alphaOf(ctx.pixel(50, 10)), 0);
}

// ---- Clipping.

TEST(RasterClip, IntersectsClipsWithTheirRulesUntilGrestore)
{
    RasterContext ctx(100, 100);
    // gsave saves the unclipped state so that grestore can lift both clips together.
    ctx.gsave();
    ctx.rectclip(10, 10, 80, 80);
    // A frame: even-odd clip of two squares leaves the ring between them.
    for (float inset : {0.0f, 40.0f}) {
        ctx.moveto(inset, inset);
        ctx.lineto(100 - inset, inset);
        ctx.lineto(100 - inset, 100 - inset);
        ctx.lineto(inset, 100 - inset);
        ctx.closepath();
    }
    ctx.eoclip();
    ctx.newpath();
    ctx.setgray(0);
    ctx.rectfill(0, 0, 100, 100);
    EXPECT_EQ(ctx.pixel(5, 50), kClear) << "outside the rectangle clip";
    EXPECT_EQ(ctx.pixel(20, 50), kBlack) << "inside both";
    EXPECT_EQ(ctx.pixel(50, 50), kClear) << "in the even-odd hole";
    ctx.grestore();
    ctx.setgray(0.5f);
    // User y 45..55 is device rows 45..54, so this band covers row 50, where the earlier pixels
    // were sampled.
    ctx.rectfill(0, 45, 100, 10);
    EXPECT_NE(ctx.pixel(50, 50), kClear) << "grestore lifts the clip";
    EXPECT_NE(ctx.pixel(5, 50), kClear);
}

TEST(RasterClip, EmptyClipPathHidesEverythingAndInitclipLiftsIt)
{
    RasterContext ctx(20, 20);
    // Clipping to an empty path leaves nothing visible. initclip then restores the full-image
    // clip.
    ctx.newpath();
    ctx.clip();
    ctx.setgray(0);
    ctx.rectfill(0, 0, 20, 20);
    EXPECT_FALSE(inkBox(ctx));
    ctx.initclip();
    ctx.rectfill(0, 0, 20, 20);
    EXPECT_EQ(ctx.pixel(10, 10), kBlack);
}

TEST(RasterClip, ClipsStrokesAndText)
{
    Font* times = font("Times-Roman", 40);
    ASSERT_NE(times, nullptr);
    RasterContext ctx(100, 100);
    // The clip keeps user x 0..50. Both the stroke, which spans the full width, and the text
    // "MMMM" would otherwise ink pixels past column 49.
    ctx.rectclip(0, 0, 50, 100);
    ctx.setgray(0);
    ctx.setlinewidth(10);
    ctx.moveto(0, 80);
    ctx.lineto(100, 80);
    ctx.stroke();
    ctx.selectfont(times);
    ctx.moveto(5, 20);
    ctx.show("MMMM");
    auto box = inkBox(ctx);
    ASSERT_TRUE(box);
    EXPECT_LE(box->x1, 49);
    // Device rows 60..99 are user y 0..40, the band holding the text's baseline at 20.
    EXPECT_GT(countInk(ctx, 0, 60, 49, 100), 0) << "text is drawn inside the clip";
}

// A clip on whole pixels that is one upright rectangle is kept as a
// rectangle: everything drawn under it must land exactly as under the same
// area clipped as a path (here with a point on one edge, which keeps it a
// path), alone or beside a clip of another shape.
TEST(RasterClip, RectanglesOnWholePixelsClipAsTheirPathsWould)
{
    Font* times = font("Times-Roman", 19);
    ASSERT_NE(times, nullptr);
    struct Case {
        const char* name;
        float scale;
        float x0, y0, x1, y1; // in user space
        // backwards reverses the order in which the corners are visited. closedByLine adds an
        // explicit line back to the start before closepath. The two pentagon flags place a
        // pentagon clip before or after the rectangle clip.
        bool backwards, closedByLine, pentagonFirst, pentagonAfter;
    };
    const Case cases[] = {
        {"on whole pixels", 1, 6, 3, 41, 37, false, false, false, false},
        {"drawn the other way round", 1, 6, 3, 41, 37, true, false, false, false},
        {"closed by a line to its start", 1, 6, 3, 41, 37, false, true, false, false},
        {"scaled onto whole pixels", 2, 3.5f, 1.5f, 20, 18, false, false, false, false},
        {"within a pentagon", 1, 6, 3, 41, 37, false, false, true, false},
        {"before a pentagon", 1, 6, 3, 41, 37, true, false, false, true},
        {"past the image", 1, -20, -9, 70, 30, false, false, false, false},
        {"a hair off whole pixels", 1, 5.9999f, 3.0003f, 41.0002f, 36.9998f, false, false, false, false},
        {"a hair off, within a pentagon", 1, 6.0002f, 2.9999f, 40.9997f, 37.0001f, false, false, true, false},
    };
    // With kept set, the clip path is a plain four-corner rectangle. Without it, a midpoint on the
    // first edge makes it a five-point path over the same area.
    auto draw = [&](const Case& c, bool kept) {
        auto ctx = std::make_unique<RasterContext>(48, 44);
        ctx->setgray(0.8f);
        ctx->rectfill(0, 0, 48, 44);
        auto pentagon = [&] {
            addPentagon(*ctx);
            ctx->clip();
            ctx->newpath();
        };
        if (c.pentagonFirst)
            pentagon();
        // The clip path is built under the case's scale, and the scale is undone at the next
        // reset. In the case at scale 2, 3.5, 1.5, 20 and 18 become 7, 3, 40 and 36, all on whole
        // pixels.
        ctx->scale(c.scale, c.scale);
        const float xs[4] = {c.x0, c.x1, c.x1, c.x0}, ys[4] = {c.y0, c.y0, c.y1, c.y1};
        // The second order visits the corners the other way round, so the same rectangle winds in
        // the opposite direction.
        const int order[2][4] = {{0, 1, 2, 3}, {0, 3, 2, 1}};
        const int* corner = order[c.backwards ? 1 : 0];
        ctx->moveto(xs[0], ys[0]);
        // Halfway along the first edge: the same area, not a rectangle.
        if (!kept)
            ctx->lineto((xs[0] + xs[corner[1]]) / 2, (ys[0] + ys[corner[1]]) / 2);
        for (int k = 1; k < 4; ++k)
            ctx->lineto(xs[corner[k]], ys[corner[k]]);
        if (c.closedByLine)
            ctx->lineto(xs[0], ys[0]);
        ctx->closepath();
        ctx->clip();
        ctx->newpath();
        ctx->scale(1 / c.scale, 1 / c.scale);
        if (c.pentagonAfter)
            pentagon();
        // Several kinds of drawing are made under the clip: a translucent rectangle on fractional
        // coordinates, a filled curve, a diagonal stroke, and text. Each must give identical
        // pixels under both versions of the clip.
        ctx->setrgbcolor(0.1f, 0.5f, 0.9f);
        ctx->setalpha(0.7f);
        ctx->rectfill(3.3f, 4.6f, 30.2f, 17.7f);
        ctx->setalpha(1);
        ctx->moveto(1.2f, 40.5f);
        ctx->curveto(20.7f, -10, 35.1f, 60, 47.3f, 5.2f);
        ctx->closepath();
        ctx->setrgbcolor(0.9f, 0.3f, 0.1f);
        ctx->fill();
        ctx->setlinewidth(2.5f);
        ctx->moveto(0.5f, 0.5f);
        ctx->lineto(47.5f, 43.5f);
        ctx->stroke();
        ctx->selectfont(times);
        ctx->setgray(0);
        ctx->moveto(1.4f, 12.3f);
        ctx->show("Wavy");
        return ctx;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image is drawn for each version, and the snapshots must match exactly.
        EXPECT_EQ(snapshot(*draw(c, true)), snapshot(*draw(c, false)));
    }
}

// ---- Compositing and screen marks.

TEST(RasterComposite, HighlightTwiceRestoresEveryPixelExactly)
{
    Font* helvetica = font("Helvetica-Bold", 18);
    ASSERT_NE(helvetica, nullptr);
    RasterContext ctx(120, 80);
    ctx.fillImage(0xFFFFFFFF);
    // Antialiased edges, translucent ink and transparent holes.
    ctx.setrgbcolor(0.2f, 0.6f, 0.9f);
    ctx.arc(40, 40, 25, 0, 360);
    ctx.fill();
    ctx.setalpha(0.4f);
    ctx.setgray(0);
    ctx.selectfont(helvetica);
    ctx.moveto(10, 30);
    ctx.show("Highlight");
    ctx.setalpha(1);
    // The cleared square is user x 90..110 and y 50..70, which is device columns 90..109 and rows
    // 10..29. It gives the scene fully transparent pixels.
    ctx.compositerect(90, 50, 20, 20, CompositeOp::Clear);
    const std::vector<std::uint32_t> before = snapshot(ctx);

    const Rect r = makeRect(20.3f, 10.6f, 85.2f, 55.1f);
    ctx.highlightRect(r);
    const std::vector<std::uint32_t> once = snapshot(ctx);
    EXPECT_NE(once, before);
    // Pixel (100, 20) lies in the cleared square and stays clear after the highlight.
    EXPECT_EQ(ctx.pixel(100, 20), kClear) << "a transparent pixel has nothing to invert";
    EXPECT_EQ(ctx.pixel(5, 5), kWhite) << "outside the rectangle nothing changes";
    // Pixel (50, 40) is inside both the opaque circle and the rectangle. Its alpha has to stay at
    // 255 after inverting.
    EXPECT_EQ(ctx.pixel(50, 40), 0xFF000000 | (ctx.pixel(50, 40) & 0xFFFFFF));
    ctx.highlightRect(r);
    // Highlighting the same rectangle twice must restore every pixel exactly, antialiased and
    // translucent pixels included.
    EXPECT_EQ(snapshot(ctx), before);

    // Under a rotated matrix and a clip, and through compositerect.
    ctx.gsave();
    ctx.rectclip(0, 0, 60, 80);
    ctx.rotate(17);
    ctx.compositerect(30, 0, 50, 30, CompositeOp::Highlight);
    EXPECT_NE(snapshot(ctx), before);
    // before[40 * 120 + 100] is pixel (100, 40) in the row-major snapshot. It lies outside the
    // clip at x 0..60, so it keeps its old value.
    EXPECT_EQ(ctx.pixel(100, 40), before[40 * 120 + 100]) << "clipped away";
    ctx.compositerect(30, 0, 50, 30, CompositeOp::Highlight);
    ctx.grestore();
    EXPECT_EQ(snapshot(ctx), before);
}

TEST(RasterComposite, HighlightInvertsWhiteToBlackWithinTheRectangle)
{
    RasterContext ctx(40, 40);
    ctx.fillImage(kWhite);
    // User x 10..30 and y 10..20 are device columns 10..29 and rows 40−20 = 20 through 40−10−1 =
    // 29, as the box checks below.
    ctx.highlightRect(makeRect(10, 10, 20, 10));
    auto box = inkBox(ctx, kWhite);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x0, 10);
    EXPECT_EQ(box->x1, 29);
    EXPECT_EQ(box->y0, 20);
    EXPECT_EQ(box->y1, 29);
    EXPECT_EQ(ctx.pixel(15, 25), kBlack);
}

TEST(RasterComposite, OperationsOnOpaqueAndTranslucentPixels)
{
    struct Case {
        CompositeOp op;
        float gray, alpha;       // the source
        // The background is 0x80, which is 128. For example, source-over of white at alpha 0.5
        // gives (255 + 128) / 2 ≈ 192 (0xC0). PlusLighter adds 64 to 128, giving 0xC0. PlusDarker
        // gives 191 + 128 − 255 = 64 (0x40).
        std::uint32_t expected;  // unpremultiplied, over an opaque 50% gray
        int tolerance;
    };
    const Case cases[] = {
        {CompositeOp::Clear, 0, 1, 0x00000000, 0},
        {CompositeOp::Copy, 1, 0.5f, 0x80FFFFFF, 1},
        {CompositeOp::SourceOver, 1, 0.5f, 0xFFC0C0C0, 1},
        {CompositeOp::SourceIn, 1, 1, 0xFFFFFFFF, 0},
        {CompositeOp::DestinationOver, 1, 1, 0xFF808080, 1},
        {CompositeOp::DestinationOut, 1, 1, 0x00000000, 0},
        {CompositeOp::XOR, 1, 1, 0x00000000, 0},
        {CompositeOp::PlusLighter, 0.25f, 1, 0xFFC0C0C0, 1},
        {CompositeOp::PlusDarker, 0.75f, 1, 0xFF404040, 1},
    };
    for (const Case& c : cases) {
        RasterContext ctx(10, 10);
        ctx.fillImage(0xFF808080);
        ctx.setgray(c.gray);
        ctx.setalpha(c.alpha);
        ctx.compositerect(2, 2, 6, 6, c.op);
        const std::uint32_t p = ctx.pixel(5, 5);
        const int op = static_cast<int>(c.op);
        EXPECT_NEAR(alphaOf(p), alphaOf(c.expected), c.tolerance) << op;
        // Colour channels are compared only when the expected pixel has some alpha. Green is not
        // checked, because every case is a gray.
        if (alphaOf(c.expected) != 0) {
            EXPECT_NEAR(redOf(p), redOf(c.expected), c.tolerance) << op;
            EXPECT_NEAR(blueOf(p), blueOf(c.expected), c.tolerance) << op;
        }
        // Pixel (0, 0) lies outside the composite rectangle at 2..8, so it must keep the
        // background.
        EXPECT_EQ(ctx.pixel(0, 0), 0xFF808080u) << op << ": outside the rectangle";
    }
}

TEST(RasterComposite, LinkFramesLieJustOutsideTheRectangle)
{
    for (bool destination : {true, false}) {
        RasterContext ctx(60, 60);
        const float t = DrawContext::linkFrameThickness();
        // User 20..40 on this 60-pixel image is device columns 20..39 and rows 60−40 = 20 through
        // 60−20−1 = 39, for both the destination and the source frame.
        ctx.frameLinkRect(makeRect(20, 20, 20, 20), destination);
        EXPECT_EQ(countInk(ctx, 20, 20, 39, 39), 0) << "the inside is left alone";
        auto box = inkBox(ctx);
        ASSERT_TRUE(box);
        // The ink box is the rectangle widened by the whole part of the frame thickness on every
        // side, with nothing painted inside it.
        EXPECT_EQ(box->x0, 20 - static_cast<int>(t));
        EXPECT_EQ(box->x1, 39 + static_cast<int>(t));
        EXPECT_EQ(box->y0, 20 - static_cast<int>(t));
        EXPECT_EQ(box->y1, 39 + static_cast<int>(t));
        // frameLinkRect must not leave the current colour's first component at 1.
        EXPECT_NE(ctx.currentColor().components[0], 1.0f) << "the graphics state is left alone";
    }
}

TEST(RasterComposite, PostScriptTextIsIgnored)
{
    RasterContext ctx(10, 10);
    // PostScript text sent to a raster context paints nothing.
    ctx.sendPostScript("0 0 10 10 rectfill\n");
    EXPECT_FALSE(inkBox(ctx));
}

// ---- Text.

// A glyph drawn alone inks exactly its box from the metrics (give or take
// the antialiased pixel), and a string inks only within the boxes of its
// glyphs placed by the metrics' advances.
TEST(RasterText, GlyphsLandOnTheirMetricBoxes)
{
    struct Case {
        const char* font;
        float size;
        const char* text;
    };
    const Case cases[] = {
        {"Times-Roman", 36, "Hgjf"},
        {"Helvetica-Bold", 30, "W@y"},
        {"Courier", 24, "Qp|x"},
        {"Symbol", 30, "abp\xD6"}, // alpha beta pi radical
        {"Times-Italic", 40, "fg"},
        {"Palatino-Roman", 33, "\xE1\xFB"}, // AE and germandbls in the documents' set
    };
    constexpr int W = 240, H = 100;
    constexpr float baseline = 40;
    // Device pixels (y down) a user-space box touches.
    auto pixelsOf = [](const Rect& box, float x) {
        return PixelBox{static_cast<int>(std::floor(x + minX(box))), H - static_cast<int>(std::ceil(baseline + maxY(box))),
                        static_cast<int>(std::ceil(x + maxX(box))) - 1,
                        H - static_cast<int>(std::floor(baseline + minY(box))) - 1};
    };
    for (const Case& c : cases) {
        Font* f = font(c.font, c.size);
        ASSERT_NE(f, nullptr);
        const std::string text = c.text;
        // A mask marks each glyph's expected box, widened by one pixel for antialiasing. Any ink
        // the whole string leaves outside this mask counts as stray.
        std::vector<std::uint8_t> inside(W * H, 0);
        float pen = 10;
        for (char ch : text) {
            const unsigned char code = static_cast<unsigned char>(ch);
            const Rect box = f->boundingRectForGlyph(code);
            ASSERT_FALSE(isEmptyRect(box)) << c.font << " " << code;
            const PixelBox expected = pixelsOf(box, pen);
            RasterContext alone(W, H);
            alone.setgray(0);
            alone.selectfont(f);
            alone.moveto(pen, baseline);
            alone.show(std::string(1, ch));
            auto ink = inkBox(alone);
            ASSERT_TRUE(ink) << c.font << " " << code;
            EXPECT_NEAR(ink->x0, expected.x0, 1) << c.font << " " << code;
            EXPECT_NEAR(ink->x1, expected.x1, 1) << c.font << " " << code;
            EXPECT_NEAR(ink->y0, expected.y0, 1) << c.font << " " << code;
            EXPECT_NEAR(ink->y1, expected.y1, 1) << c.font << " " << code;
            for (int y = std::max(0, expected.y0 - 1); y <= std::min(H - 1, expected.y1 + 1); ++y)
                for (int x = std::max(0, expected.x0 - 1); x <= std::min(W - 1, expected.x1 + 1); ++x)
                    inside[static_cast<std::size_t>(y * W + x)] = 1;
            // The pen advances by the metric widths, so it ends where the whole string's current
            // point should be.
            pen += f->advance(code);
        }
        RasterContext ctx(W, H);
        ctx.setgray(0);
        ctx.selectfont(f);
        ctx.moveto(10, baseline);
        ctx.show(text);
        int stray = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                stray += !inside[static_cast<std::size_t>(y * W + x)] && ctx.pixel(x, y) != kClear;
        EXPECT_EQ(stray, 0) << c.font << ": ink outside the glyphs' boxes";
        auto point = ctx.currentpoint();
        ASSERT_TRUE(point);
        // After show, the current point is the start plus the sum of the advances, within 1e-3.
        EXPECT_NEAR(point->x, pen, 1e-3);
    }
}

// show puts each glyph where the metrics' advances say: the string looks
// the same as its glyphs drawn one by one at positions summed here.
TEST(RasterText, ShowAdvancesByTheMetricsWidths)
{
    struct Case {
        const char* font;
        float size;
    };
    const std::string text = "Minimum WAVE 0123456789 lollipop";
    for (const Case& c : {Case{"Times-Roman", 20}, Case{"Helvetica", 17.5f}, Case{"Courier-Bold", 13}}) {
        Font* f = font(c.font, c.size);
        ASSERT_NE(f, nullptr);
        RasterContext whole(460, 40), pieces(460, 40);
        for (RasterContext* ctx : {&whole, &pieces}) {
            ctx->setgray(0);
            ctx->selectfont(f);
        }
        whole.moveto(3.3f, 12);
        whole.show(text);
        // Accumulating in double keeps the positions used by the per-glyph draws from drifting by
        // rounding over the 32 characters.
        double x = 3.3;
        for (char ch : text) {
            pieces.moveto(static_cast<float>(x), 12);
            pieces.show(std::string(1, ch));
            x += f->advance(static_cast<unsigned char>(ch));
        }
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int xx = 0; xx < 460; ++xx)
                worst = std::max(worst, std::abs(alphaOf(whole.pixel(xx, y)) - alphaOf(pieces.pixel(xx, y))));
        // Only antialiased pixels shared by two neighbouring glyphs may differ.
        EXPECT_LE(worst, 48) << c.font;
        // At least 500 inked pixels show that the text was actually drawn, so the alpha comparison
        // above is not passing on two blank images.
        EXPECT_GT(countInk(whole, 0, 0, 459, 39), 500) << c.font;
    }
}

TEST(RasterText, XyshowPutsEachGlyphAtItsOffset)
{
    Font* helvetica = font("Helvetica-Bold", 24);
    ASSERT_NE(helvetica, nullptr);
    RasterContext ctx(200, 100);
    ctx.setgray(0);
    ctx.selectfont(helvetica);
    ctx.moveto(10, 20);
    // Three bars, 60 apart and climbing 30.
    const float offsets[] = {60, 30, 60, 30, 0, 0};
    ctx.xyshow("lll", offsets);
    const Rect bar = helvetica->boundingRectForGlyph('l');
    for (int i = 0; i < 3; ++i) {
        const float x = 10 + 60.0f * i + midX(bar);
        const float y = 20 + 30.0f * i + midY(bar);
        // Each probe is at the centre of bar i's metric box, with the row flipped by 100 − y. The
        // pixel 30 units to its right falls in the gap before the next bar.
        EXPECT_GT(alphaOf(ctx.pixel(static_cast<int>(x), 100 - static_cast<int>(y))), 200) << i;
        EXPECT_EQ(ctx.pixel(static_cast<int>(x) + 30, 100 - static_cast<int>(y)), kClear) << i;
    }
}

TEST(RasterText, RotatedScaledAndFlippedFontsFollowTheirMatrices)
{
    // At size 1 the metric box is in units of the font size. top and mid below scale it by 40 to
    // match the font matrices used here.
    Font* helvetica = font("Helvetica", 1);
    ASSERT_NE(helvetica, nullptr);
    const Rect l = helvetica->boundingRectForGlyph('l'); // a tall thin bar
    struct Case {
        const char* what;
        Matrix ctm;        // applied after translate(100, 100)
        Matrix fontMatrix; // the font's matrix
        float probeX, probeY; // user-space offset from the origin that must be inked
        float emptyX, emptyY; // and one that must not
    };
    const float top = maxY(l) * 40;
    const float mid = midX(l) * 40;
    // The slanted matrix gives x' = 40x + 20y. At y' = 0.9 top, that shifts ink right by 0.5 × 0.9
    // top = 0.45 top, which is where the probe is placed. The wide font scales x by 4, so its
    // stem's midline moves to mid × 4.
    const Case cases[] = {
        {"upright", Matrix{}, Matrix::scaling(40, 40), mid, top * 0.5f, mid, -top * 0.5f},
        {"flipped font", Matrix{}, Matrix{40, 0, 0, -40, 0, 0}, mid, -top * 0.5f, mid, top * 0.5f},
        {"rotated 90", Matrix::rotation(90), Matrix::scaling(40, 40), mid, top * 0.5f, mid, -top * 0.5f},
        {"wide font", Matrix{}, Matrix::scaling(160, 40), mid * 4, top * 0.5f, mid, top * 1.5f},
        {"slanted font", Matrix{}, Matrix{40, 0, 20, 40, 0, 0}, mid + top * 0.45f, top * 0.9f, mid, top * 0.9f},
        {"translated font", Matrix{}, Matrix{40, 0, 0, 40, 30, -20}, mid + 30, top * 0.5f - 20, mid, top * 0.5f},
    };
    for (const Case& c : cases) {
        RasterContext ctx(200, 200);
        ctx.setgray(0);
        ctx.translate(100, 100);
        ctx.concat(c.ctm);
        ctx.setfont(helvetica, c.fontMatrix);
        ctx.moveto(0, 0);
        ctx.show("l");
        auto probe = [&](float ux, float uy) {
            // Probes are mapped through the same matrices used for drawing, then flipped into
            // device rows with 200 − 1 − y. So the user-space offsets in the table stay the same
            // under the 90-degree rotation.
            Point d = concatMatrix(c.ctm, Matrix::translation(100, 100)).transform({ux, uy});
            return ctx.pixel(static_cast<int>(d.x), 200 - 1 - static_cast<int>(d.y));
        };
        EXPECT_GT(alphaOf(probe(c.probeX, c.probeY)), 128) << c.what;
        EXPECT_EQ(probe(c.emptyX, c.emptyY), kClear) << c.what;
    }
}

TEST(RasterText, FontsWithoutAFileAdvanceButDrawNothing)
{
    // An empty error string means the AFM registered the font's metrics; the font then has no font
    // file.
    const std::string error = Font::registerFontFromAFM(std::string(SCRIVLY_FIXTURES_DIR) + "/Fixed-Test.afm");
    ASSERT_EQ(error, "");
    Font* fixed = Font::fontWithName("Fixed-Test", 10);
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->fontFilePath().empty());
    RasterContext ctx(100, 100);
    ctx.setgray(0);
    ctx.selectfont(fixed);
    ctx.moveto(10, 10);
    ctx.show("ABC");
    EXPECT_FALSE(inkBox(ctx));
    auto point = ctx.currentpoint();
    ASSERT_TRUE(point);
    // The current point moves from 10 to 28, so the three glyphs' advances add up to 18 units at
    // size 10, although nothing is inked.
    EXPECT_FLOAT_EQ(point->x, 28);

    // A font the output would define itself is not drawn either.
    ctx.selectfont("Scrivly-Private", 12);
    ctx.show("ABC");
    EXPECT_FALSE(inkBox(ctx));
}

// Glyphs of one string that overlap share their pixels as two fills would
// (up to rounding), at sizes whose glyph rows are narrower and wider than the
// eight pixels composed at a time, and for glyphs two or three pixels wide;
// and a string composed after another, in the same scratch, shows nothing of
// it.
TEST(RasterText, OverlappingGlyphsCombineAndRunsLeaveNothingBehind)
{
    struct Pair {
        float size;
        const char* glyphs;
        float step; // from the first glyph to the second, in sizes
    };
    // "A" starts halfway across "W"; "i" stands on the stem of "l".
    const Pair pairs[] = {{9, "WA", 0.5f}, {23, "WA", 0.5f}, {61, "WA", 0.5f}, {9, "li", 0.08f}, {12, "li", 0.1f}};
    for (const Pair& pair : pairs) {
        const float size = pair.size;
        SCOPED_TRACE(std::to_string(size) + " " + pair.glyphs);
        Font* times = font("Times-Bold", size);
        ASSERT_NE(times, nullptr);
        const int w = static_cast<int>(size * 4), h = static_cast<int>(size * 3);
        auto paper = [&] {
            auto ctx = std::make_unique<RasterContext>(w, h);
            ctx->fillImage(kWhite);
            ctx->setgray(0);
            ctx->selectfont(times);
            return ctx;
        };
        // The 0.37 fraction puts the glyphs off whole pixels, so their edges are antialiased. step
        // is the pen offset passed to xyshow, which places the second glyph.
        const float x = size * 0.3f + 0.37f, y = size * 1.9f, step = size * pair.step;
        auto together = paper();
        together->moveto(x, y);
        const float offsets[] = {step, 0, 0, 0};
        together->xyshow(pair.glyphs, offsets);
        auto apart = paper();
        auto firstAlone = paper();
        auto secondAlone = paper();
        // apart draws both glyphs into one image with separate show calls, while firstAlone and
        // secondAlone each hold one glyph, used only to find shared pixels.
        for (RasterContext* ctx : {apart.get(), firstAlone.get()}) {
            ctx->moveto(x, y);
            ctx->show(std::string_view(pair.glyphs, 1));
        }
        for (RasterContext* ctx : {apart.get(), secondAlone.get()}) {
            ctx->moveto(x + step, y);
            ctx->show(std::string_view(pair.glyphs + 1, 1));
        }
        int overlapping = 0, worst = 0;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const std::uint32_t a = together->pixel(px, py), b = apart->pixel(px, py);
                // Red and alpha must agree within 3 between drawing together and drawing apart.
                // overlapping counts the pixels both single glyphs ink, which shows that the case
                // really has overlap.
                worst = std::max({worst, std::abs(redOf(a) - redOf(b)), std::abs(alphaOf(a) - alphaOf(b))});
                overlapping += firstAlone->pixel(px, py) != kWhite && secondAlone->pixel(px, py) != kWhite;
            }
        EXPECT_LE(worst, 3) << "overlapping glyphs lost coverage";
        EXPECT_GT(overlapping, 0) << "the glyphs do not overlap: the case tests nothing";

        // Below the first string, drawn alone or after it: the same pixels.
        auto after = paper();
        // The earlier string sits near the top, at user y 2.2 × size, which is device row 0.8 ×
        // size. The later "il." string sits near the bottom.
        after->moveto(2, size * 2.2f);
        after->show("WWMW");
        auto alone = paper();
        for (RasterContext* ctx : {after.get(), alone.get()}) {
            ctx->moveto(size * 0.7f + 0.25f, size * 0.4f);
            ctx->show("il.");
        }
        int differ = 0, ink = 0;
        // Only device rows from 1.5 × size down are compared: the region of the later string,
        // which must match the one drawn alone pixel for pixel.
        for (int py = static_cast<int>(size * 1.5f); py < h; ++py)
            for (int px = 0; px < w; ++px) {
                differ += after->pixel(px, py) != alone->pixel(px, py);
                ink += alone->pixel(px, py) != kWhite;
            }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(differ, 0) << "the later string shows pixels of the earlier one";
    }
}

TEST(RasterText, TextIsPaintedInTheCurrentColourAndAlpha)
{
    Font* courier = font("Courier-Bold", 60);
    ASSERT_NE(courier, nullptr);
    RasterContext ctx(100, 100);
    ctx.fillImage(kWhite);
    ctx.setrgbcolor(1, 0, 0);
    ctx.setalpha(0.5f);
    ctx.selectfont(courier);
    ctx.moveto(10, 20);
    ctx.show("I");
    const Rect bar = courier->boundingRectForGlyph('I');
    // The probe is at the centre of the 'I' metric box, with its row flipped by 100 − y.
    const std::uint32_t p = ctx.pixel(static_cast<int>(10 + midX(bar)), 100 - static_cast<int>(20 + midY(bar)));
    EXPECT_EQ(redOf(p), 255);
    // Red at alpha 0.5 over white keeps red at 255 and moves green and blue to about (0 + 255) / 2
    // = 128.
    EXPECT_NEAR(greenOf(p), 128, 1);
    EXPECT_NEAR(blueOf(p), 128, 1);
}
