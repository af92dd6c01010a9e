/*
 * Converts between points and ruler units and works out the step sizes of ruler markings. Per-kind
 * tables, indexed pica, point, inch and centimetre, give points per unit and the rules for
 * subdividing and joining units. CheckedUnitsKind sends a kind outside that range to inches.
 * GetMajorUnits picks a major step wide enough on screen for three label digits, and GetTickUnits
 * splits that step into tick levels while ticks stay at least 5 pixels apart. The label font and
 * digit width are measured once.
 */
#include "foundation/Units.h"

#include "core/Locale.h"
#include "foundation/Services.h"
#include "graphics/Font.h"

#include <algorithm>
#include <cmath>

// Points per unit: 12 per pica, 1 per point, 72 per inch, and 72/2.54 per centimetre.
const float pointsPerUnit[UNITS_KIND_COUNT] = {12.0f, 1.0f, 72.0f, 28.346457f};
const float incrementsOfUnit[UNITS_KIND_COUNT] = {1.0f, 6.0f, 0.125f, 0.5f};
// The divisions of a major step when one unit is already wide enough; otherwise joinRules gives
// both the joining factor and the divisions.
const int divisionRules[UNITS_KIND_COUNT] = {6, 36, 2, 10};
// These limits plus 4 set the loop budget in GetTickUnits.
const int divisionLimits[UNITS_KIND_COUNT] = {1, 6, 3, 1};
const int joinRules[UNITS_KIND_COUNT] = {3, 6, 2, 5};
const char* const unitNames[UNITS_KIND_COUNT] = {"Pica", "Point", "Inch", "Centimeter"};
const float tickLengths[TICK_LENGTH_COUNT] = {10.0f, 6.0f, 4.0f, 2.0f};

float TickLengthForLevel(int level)
{
    // Out-of-range levels are clamped: -1 gives 10 and 7 gives 2.
    return tickLengths[std::clamp(level, 0, TICK_LENGTH_COUNT - 1)];
}

namespace {
// Helvetica's digits are 556/1000 em wide: the width to fall back on when
// the face is not installed, so rulers still space their labels sensibly.
constexpr float FallbackDigitEm = 0.556f;
constexpr float LabelSize = 9.0f;

const char* const abbreviations[UNITS_KIND_COUNT] = {"pc", "pt", "in", "cm"};
const char* const truncateFormats[UNITS_KIND_COUNT] = {"%.2f", "%.1f", "%.3f", "%.3f"};
} // namespace

const RulerLabelMetrics& GetRulerLabelMetrics()
{
    // Built on the first call only. Without the face, the digit width falls back to 0.556 × 9 ≈
    // 5.0 points.
    static const RulerLabelMetrics metrics = [] {
        RulerLabelMetrics m;
        m.font = kit::Font::fontWithName("Helvetica", LabelSize);
        m.digitWidth = m.font ? m.font->widthOfString("0") : FallbackDigitEm * LabelSize;
        return m;
    }();
    return metrics;
}

// Three digit widths, about 15 points with the fallback width.
float GetRulerMajorThreshold() { return 3.0f * GetRulerLabelMetrics().digitWidth; }

int CheckedUnitsKind(int kind)
{
    // The unsigned cast turns negative kinds into huge values, so -1 fails the test as well and
    // becomes inches.
    return static_cast<unsigned>(kind) < UNITS_KIND_COUNT ? kind : UNITS_INCHES;
}

static float ppu(int kind) { return pointsPerUnit[CheckedUnitsKind(kind)]; }

void ConvertPointToUnits(kit::Point* point, int kind)
{
    if (!point)
        return;
    // Dividing by points per unit: 144 points in inches becomes 2. Null pointers are ignored here
    // and in the conversions below.
    point->x /= ppu(kind);
    point->y /= ppu(kind);
}

void ConvertPointToUnits(kit::Size* size, int kind)
{
    if (!size)
        return;
    size->width /= ppu(kind);
    size->height /= ppu(kind);
}

void ConvertRectToUnits(kit::Rect* rect, int kind)
{
    if (!rect)
        return;
    ConvertPointToUnits(&rect->origin, kind);
    ConvertPointToUnits(&rect->size, kind);
}

void ConvertUnitsToPoint(kit::Point* point, int kind)
{
    if (!point)
        return;
    point->x *= ppu(kind);
    point->y *= ppu(kind);
}

void ConvertUnitsToPoint(kit::Size* size, int kind)
{
    if (!size)
        return;
    size->width *= ppu(kind);
    size->height *= ppu(kind);
}

void ConvertUnitsToRect(kit::Rect* rect, int kind)
{
    if (!rect)
        return;
    ConvertUnitsToPoint(&rect->origin, kind);
    ConvertUnitsToPoint(&rect->size, kind);
}

void ConvertPointToOrigin(kit::Point* point, const kit::Point* origin)
{
    if (!point || !origin)
        return;
    point->x -= origin->x;
    point->y -= origin->y;
}

void ConvertPointFromOrigin(kit::Point* point, const kit::Point* origin)
{
    if (!point || !origin)
        return;
    point->x += origin->x;
    point->y += origin->y;
}

float CoordToUnits(float coordinate, float offset, int kind, float scale)
{
    // With coordinate 100, offset 44, inches and scale 2, this gives 144 / 72 / 2 = 1.
    // UnitsToCoord reverses it: 2 × 1 × 72 − 44 = 100.
    return (coordinate + offset) / ppu(kind) / scale;
}

float UnitsToCoord(float offset, float value, int kind, float scale)
{
    return scale * value * ppu(kind) - offset;
}

// Joins units by powers of the join rule until a major step is at least the
// threshold wide on screen. Answers the number of joins made (0 when one unit
// is wide enough already).
static int joinedIncrement(float scale, int kind, float threshold, float* increment)
{
    *increment = 1.0f;
    const float pixels = scale * ppu(kind);
    if (pixels >= threshold)
        return 0;
    // kind indexes the table directly, so callers must pass it through CheckedUnitsKind first.
    // Picas at scale 1 with a threshold of 15: 12 pixels is too narrow, one join gives an
    // increment of 3 and 36 pixels, and the answer is 1.
    const int join = joinRules[kind];
    int i = 0;
    // A zero or non-finite scale can never reach the threshold; the loop is
    // bounded so that such a view gets a huge step instead of a hang.
    while (pixels * *increment < threshold && i < 64) {
        ++i;
        *increment = static_cast<float>(std::pow(static_cast<double>(join), i)) / scale;
        if (!std::isfinite(*increment))
            break;
    }
    return i;
}

void GetMajorUnitsWithThreshold(float scale, int kind, float threshold, float* increment, int* divisions)
{
    kind = CheckedUnitsKind(kind);
    float inc = 1.0f;
    const int joins = joinedIncrement(scale, kind, threshold, &inc);
    if (increment)
        *increment = inc;
    if (divisions)
        *divisions = joins == 0 && scale * ppu(kind) >= threshold ? divisionRules[kind] : joinRules[kind];
}

void GetMajorUnits(float scale, int kind, float* increment, int* divisions)
{
    GetMajorUnitsWithThreshold(scale, kind, GetRulerMajorThreshold(), increment, divisions);
}

void GetTickUnits(float scale, int kind, float major, int divisions, float* tickSpacing, int* tickLevels)
{
    kind = CheckedUnitsKind(kind);
    float spacing = major;
    int levels = 0;
    float s = major;
    // The decrement comes before each level, so at most limit + 3 levels are counted. Inches at
    // scale 1, with major 1 and 2 divisions, give spacings 1, 0.5, 0.25 and 0.125, then stop at
    // 4.5 pixels: 4 levels with spacing 0.125.
    int budget = divisionLimits[kind] + 4;
    // Written as a positive test so that a NaN ends the loop.
    while (scale * ppu(kind) * s >= 5.0f) {
        if (--budget <= 0)
            break;
        spacing = s;
        ++levels;
        s = major / static_cast<float>(std::pow(static_cast<double>(divisions), levels));
    }
    if (tickSpacing)
        *tickSpacing = spacing;
    if (tickLevels)
        *tickLevels = levels;
}

float GetMajorUnitsIncrementFor(float scale, int kind, float threshold)
{
    float inc = 1.0f;
    // The join count is discarded; only the step is answered.
    joinedIncrement(scale, CheckedUnitsKind(kind), threshold, &inc);
    return inc;
}

float GetMajorUnitsIncrementFor(float scale, int kind)
{
    return GetMajorUnitsIncrementFor(scale, kind, GetRulerMajorThreshold());
}

std::string TruncateUnits(float value, int kind)
{
    // Inches and centimetres keep three decimals; an out-of-range kind uses two.
    const char* format = static_cast<unsigned>(kind) < UNITS_KIND_COUNT ? truncateFormats[kind] : "%.2f";
    return kit::Locale::formatFloat(value, format);
}

std::string TruncatePrecision(float value, int precision)
{
    // printf's precision has no useful meaning far beyond a float's digits.
    if (precision > 64)
        precision = 64;
    return kit::Locale::formatFloat(value, precision);
}

std::string UnitsAbbreviationText(int kind, const Strings* strings)
{
    // The abbreviation is both the table key and the text answered when no table is given.
    const char* key = abbreviations[CheckedUnitsKind(kind)];
    if (strings)
        return strings->valueForStringKey(key);
    return key;
}
