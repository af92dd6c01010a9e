/*
 * Checks the unit helpers against fixed tables and worked numbers: the ruler's major step,
 * divisions, tick spacing and tick levels for each unit kind and zoom; point, size and rectangle
 * conversions with and without an origin; and the text each kind is truncated to. Free functions
 * are tested directly. A fixture with its own defaults folder and TestServices then drives
 * UnitsInfo, which reads its kind from preferences or falls back to inches without them. Small
 * fake views, documents and page views stand in for the real ones, giving the helpers only a tag,
 * children, text, a zoom and a document to read.
 */
#include "foundation/tests/DefaultsFolder.h"
#include "foundation/tests/TestServices.h"

#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "view/RulerViewInset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One expected ruler layout: for a unit kind and zoom, the major increment and divisions
// GetMajorUnits should choose, and the tick spacing and level count GetTickUnits should derive
// from them.
struct RulerCase {
    int kind;
    float zoom;
    float increment;
    int divisions;
    float spacing;
    int levels;
};

// The label threshold is three Helvetica digits at 9 points: about 15 pixels.
const RulerCase rulerCases[] = {
    {UNITS_PICAS, 1.0f, 3.0f, 3, 1.0f, 2},
    {UNITS_PICAS, 2.0f, 1.0f, 6, 1.0f, 1},
    {UNITS_POINTS, 1.0f, 36.0f, 6, 6.0f, 2},
    {UNITS_POINTS, 2.0f, 18.0f, 6, 3.0f, 2},
    {UNITS_INCHES, 1.0f, 1.0f, 2, 0.125f, 4},
    {UNITS_INCHES, 2.0f, 1.0f, 2, 0.0625f, 5},
    {UNITS_CENTIMETERS, 1.0f, 1.0f, 10, 1.0f, 1},
    {UNITS_CENTIMETERS, 2.0f, 1.0f, 10, 0.1f, 2},
};

TEST(FoundationUnits, RulerThresholdIsThreeLabelDigits)
{
    // 3 × 0.556 × 9 = 15.012, so the 0.01 tolerance accepts only thresholds between about 15.00
    // and 15.02.
    EXPECT_NEAR(RulerViewInset::majorThreshold(), 3.0f * 0.556f * 9.0f, 0.01f);
}

TEST(FoundationUnits, RulerDivisionsAndTicksForEveryUnitAtZoomOneAndTwo)
{
    // The tick call is fed the increment and divisions the major call returned, so a wrong major
    // step fails both checks. The single-value increment call must agree with the split one.
    for (const RulerCase& c : rulerCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " zoom " << c.zoom);
        float increment = 0;
        int divisions = 0;
        GetMajorUnits(c.zoom, c.kind, &increment, &divisions);
        EXPECT_FLOAT_EQ(increment, c.increment);
        EXPECT_EQ(divisions, c.divisions);
        EXPECT_FLOAT_EQ(GetMajorUnitsIncrementFor(c.zoom, c.kind), c.increment);
        float spacing = 0;
        int levels = 0;
        GetTickUnits(c.zoom, c.kind, increment, divisions, &spacing, &levels);
        // Spacings such as 0.1 and 0.0625 are compared within 1e-6 rather than exactly. For the
        // floor below, inches at zoom 1 give 1 × 72 × 0.125 = 9 pixels.
        EXPECT_NEAR(spacing, c.spacing, 1e-6);
        EXPECT_EQ(levels, c.levels);
        // The finest ticks are never closer than 5 pixels.
        EXPECT_GE(c.zoom * pointsPerUnit[c.kind] * spacing, 5.0f);
    }
}

TEST(FoundationUnits, PointsWithFiftyPixelThresholdJoinToTwoHundredSixteen)
{
    float increment = 0;
    int divisions = 0;
    // A 50-pixel threshold at zoom 1 forces a wider step than the table's 36 points. The expected
    // 216 is six of those steps, still split into 6 divisions.
    GetMajorUnitsWithThreshold(1.0f, UNITS_POINTS, 50.0f, &increment, &divisions);
    EXPECT_FLOAT_EQ(increment, 216.0f);
    EXPECT_EQ(divisions, 6);
}

TEST(FoundationUnits, TickExactlyFivePixelsIsUsedAndLevelsAreBounded)
{
    float spacing = 0;
    int levels = 0;
    // An increment of 10 points in 2 divisions gives 5-point ticks, exactly 5 pixels at zoom 1.
    // This shows the 5-pixel floor is inclusive.
    GetTickUnits(1.0f, UNITS_POINTS, 10.0f, 2, &spacing, &levels);
    EXPECT_FLOAT_EQ(spacing, 5.0f);
    EXPECT_EQ(levels, 2);
    for (int kind = 0; kind < UNITS_KIND_COUNT; ++kind) {
        // At zoom 1e6 every subdivision is wide enough, so only the per-kind bound
        // divisionLimits[kind] + 3 stops the levels.
        GetTickUnits(1.0e6f, kind, 1.0f, 2, &spacing, &levels);
        EXPECT_EQ(levels, divisionLimits[kind] + 3) << kind;
    }
    // A NaN zoom makes every width comparison false, so no tick level is accepted.
    GetTickUnits(NAN, UNITS_INCHES, 1.0f, 2, &spacing, &levels);
    EXPECT_EQ(levels, 0);
}

TEST(FoundationUnits, TickLengthsByLevel)
{
    EXPECT_EQ(std::vector<float>(tickLengths, tickLengths + TICK_LENGTH_COUNT), (std::vector<float>{10, 6, 4, 2}));
    // Levels below 0 take the longest length, 10, and levels past 3 keep the shortest, 2.
    const int levels[] = {-1, 0, 1, 2, 3, 4, 8};
    const float lengths[] = {10, 10, 6, 4, 2, 2, 2};
    for (std::size_t i = 0; i < std::size(levels); ++i)
        EXPECT_EQ(TickLengthForLevel(levels[i]), lengths[i]) << levels[i];
}

TEST(FoundationUnits, KindsOutsideTheTablesActAsInches)
{
    // None of these is one of the four kinds. Each must convert with 72 points to the unit: 144
    // and 72 points become 2 and 1, and one unit at zoom 2 is 144 points.
    for (int kind : {-1, 4, 7, 1 << 20}) {
        SCOPED_TRACE(kind);
        kit::Point p{144.0f, 72.0f};
        ConvertPointToUnits(&p, kind);
        EXPECT_EQ(p, (kit::Point{2.0f, 1.0f}));
        kit::Rect r = kit::makeRect(1, 2, 3, 4);
        ConvertUnitsToRect(&r, kind);
        EXPECT_EQ(r, kit::makeRect(72, 144, 216, 288));
        EXPECT_FLOAT_EQ(CoordToUnits(72.0f, 0.0f, kind, 1.0f), 1.0f);
        EXPECT_FLOAT_EQ(UnitsToCoord(0.0f, 1.0f, kind, 2.0f), 144.0f);
        float increment = 0;
        int divisions = 0;
        GetMajorUnits(1.0f, kind, &increment, &divisions);
        EXPECT_EQ(divisions, 2);
        EXPECT_EQ(TruncateUnits(1.23456f, kind), "1.23");
    }
}

TEST(FoundationUnits, FreeConversionsAndOrigins)
{
    kit::Size s{24.0f, 36.0f};
    // A pica is 12 points, so 24 and 36 become 2 and 3, and the reverse call restores them.
    ConvertPointToUnits(&s, UNITS_PICAS);
    EXPECT_EQ(s, (kit::Size{2.0f, 3.0f}));
    ConvertUnitsToPoint(&s, UNITS_PICAS);
    EXPECT_EQ(s, (kit::Size{24.0f, 36.0f}));
    kit::Point p{10, 20};
    const kit::Point origin{3, 4};
    // The origin is subtracted (10 − 3, 20 − 4 gives 7, 16), and ConvertPointFromOrigin adds it
    // back.
    ConvertPointToOrigin(&p, &origin);
    EXPECT_EQ(p, (kit::Point{7, 16}));
    ConvertPointFromOrigin(&p, &origin);
    EXPECT_EQ(p, (kit::Point{10, 20}));
    // The numbers fit (62 + 10) / (72 × 0.5) = 2 and back 2 × 72 × 0.5 − 10 = 62: the origin is
    // added before scaling by points per unit and zoom.
    EXPECT_FLOAT_EQ(CoordToUnits(62.0f, 10.0f, UNITS_INCHES, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(UnitsToCoord(10.0f, 2.0f, UNITS_INCHES, 0.5f), 62.0f);
}

TEST(FoundationUnits, TruncateFormatsByKind)
{
    struct Case {
        float value;
        int kind;
        const char* text;
    };
    // Points keep one decimal, picas two, and inches and centimeters three.
    const Case cases[] = {
        {1.23456f, UNITS_POINTS, "1.2"},     {1.23456f, UNITS_INCHES, "1.235"},
        {1.23456f, UNITS_PICAS, "1.23"},     {1.23456f, UNITS_CENTIMETERS, "1.235"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateUnits(c.value, c.kind), c.text) << c.kind;
    // The exact halves 2.5 and 2.25 both come out on the lower side, and precision 3 pads 1 with
    // zeros.
    EXPECT_EQ(TruncatePrecision(2.5f, 0), "2");
    EXPECT_EQ(TruncatePrecision(2.25f, 1), "2.2");
    EXPECT_EQ(TruncatePrecision(1.0f, 3), "1.000");
}

// Each test gets a fresh defaults folder. Its TestServices creates its own preferences on first
// call and keeps them for later calls.
class FoundationUnitsInfo : public DefaultsFolder {
protected:
    TestServices services_;
};

TEST_F(FoundationUnitsInfo, UnitsComeFromThePreferencesAndBadKindsStoreInches)
{
    services_.preferences()->setUnits(UNITS_CENTIMETERS);
    UnitsInfo info(services_.preferences());
    EXPECT_EQ(info.units(), UNITS_CENTIMETERS);
    EXPECT_EQ(info.unitName(), "Centimeters");
    EXPECT_FLOAT_EQ(info.unitsDivision(), 0.5f);
    EXPECT_EQ(info.rulerHorizSides(), 2);
    EXPECT_EQ(info.rulerVertSides(), 4);
    EXPECT_EQ(info.unitsOriginMask(), 0);
    // Kinds outside the four are stored as inches rather than kept.
    for (int bad : {7, -1}) {
        info.setUnits(bad);
        EXPECT_EQ(info.units(), UNITS_INCHES);
    }
    EXPECT_EQ(UnitsInfo::unitNamesAbbr(), (std::vector<std::string>{"pc", "pt", "in", "cm"}));
    // Without preferences there is nothing to read, and the kind is inches.
    EXPECT_EQ(UnitsInfo(nullptr).units(), UNITS_INCHES);
}

TEST_F(FoundationUnitsInfo, RoundTripsForEveryKindAndOrigin)
{
    UnitsInfo info(nullptr);
    const kit::Point origins[] = {{0, 0}, {36.5f, -12.25f}, {-100, 250}};
    for (int kind = 0; kind < UNITS_KIND_COUNT; ++kind) {
        info.setUnits(kind);
        for (const kit::Point& origin : origins) {
            // The stored origins are the negated point, e.g. 36.5 gives a horizontal origin of
            // −36.5.
            info.setUnitsOrigin(origin);
            EXPECT_FLOAT_EQ(info.horizontalUnitsOrigin(), -origin.x);
            EXPECT_FLOAT_EQ(info.verticalUnitsOrigin(), -origin.y);
            const kit::Rect start = kit::makeRect(10.5f, -20, 300, 144);
            kit::Rect r = start;
            info.convertRectToUnits(&r);
            // The origin is added before dividing: in picas (10.5 + 36.5) / 12 ≈ 3.917. The width
            // is only divided, 300 / 12 = 25.
            EXPECT_NEAR(r.origin.x, (start.origin.x + origin.x) / pointsPerUnit[kind], 1e-4);
            EXPECT_NEAR(r.size.width, start.size.width / pointsPerUnit[kind], 1e-4);
            info.convertUnitsToRect(&r);
            EXPECT_NEAR(r.origin.x, start.origin.x, 1e-3);
            EXPECT_NEAR(r.origin.y, start.origin.y, 1e-3);
            EXPECT_NEAR(r.size.width, start.size.width, 1e-3);
            EXPECT_NEAR(r.size.height, start.size.height, 1e-3);
            kit::Point p{5, 7};
            info.convertPointToUnits(&p);
            info.convertUnitsToPoint(&p);
            EXPECT_NEAR(p.x, 5, 1e-3);
            EXPECT_NEAR(p.y, 7, 1e-3);
            // Sizes have no origin.
            kit::Size s{72, 144};
            info.convertSizeToUnits(&s);
            EXPECT_NEAR(s.width, 72 / pointsPerUnit[kind], 1e-5);
            info.convertUnitsToSize(&s);
            EXPECT_NEAR(s.height, 144, 1e-3);
        }
    }
    float points = 0;
    info.setUnits(UNITS_PICAS);
    // Two picas become 24 points.
    info.convertFloatValueFromUnits(2.0f, &points);
    EXPECT_FLOAT_EQ(points, 24.0f);
}

struct FakeView {
    int tag_ = 0;
    std::vector<FakeView*> subviews_;
    std::string text;
    const std::vector<FakeView*>& subviews() const { return subviews_; }
    int tag() const { return tag_; }
    void setStringValue(const std::string& value) { text = value; }
};

TEST_F(FoundationUnitsInfo, UnitLabelsDeepInTheViewTreeShowTheAbbreviation)
{
    // Tag 1000 marks a unit label. The nested label inside a box tagged 7 must also be reached, so
    // the walk descends into subviews.
    FakeView label{1000, {}, ""}, other{5, {}, ""}, nestedLabel{1000, {}, ""};
    FakeView box{7, {&nestedLabel}, ""};
    std::vector<FakeView*> views{&label, &other, &box};
    ConvertViewsToUnits(views, UNITS_CENTIMETERS, &services_);
    EXPECT_EQ(label.text, services_.valueForStringKey("cm"));
    EXPECT_EQ(nestedLabel.text, services_.valueForStringKey("cm"));
    EXPECT_EQ(other.text, "");
    EXPECT_EQ(box.text, "");
}

struct FakeDocument {
    UnitsInfo* units;
    UnitsInfo* unitsInfo() const { return units; }
};
struct FakePageView {
    FakeDocument* doc;
    float zoom_;
    float zoom() const { return zoom_; }
    FakeDocument* document() const { return doc; }
};

TEST_F(FoundationUnitsInfo, MajorIncrementOfAPageView)
{
    UnitsInfo info(nullptr);
    info.setUnits(UNITS_POINTS);
    FakeDocument doc{&info};
    // Points at zoom 2 give the table's 18-point step.
    EXPECT_FLOAT_EQ(GetMajorUnitsIncrement(FakePageView{&doc, 2.0f}), 18.0f);
    info.setUnits(UNITS_INCHES);
    // Inches at zoom 0.1 expect 2 / 0.1 = 20, a larger step as the zoom shrinks.
    EXPECT_FLOAT_EQ(GetMajorUnitsIncrement(FakePageView{&doc, 0.1f}), 2.0f / 0.1f);
}

} // namespace
