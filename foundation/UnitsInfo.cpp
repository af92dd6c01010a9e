/*
 * Each instance stores one unit kind and a ruler origin and converts between points and that unit,
 * dividing or multiplying by the kind's points per unit. Point conversions also shift by the
 * origin; size conversions only scale. Rect conversions combine the two. The abbreviation list is
 * one static list shared by every instance, filled on first use.
 */
#include "foundation/UnitsInfo.h"

#include "foundation/Preferences.h"
#include "foundation/Units.h"

namespace {
std::vector<std::string>& abbreviationList()
{
    // A function-local static, so the list exists on first call whatever the order of static
    // initialisation; it stays empty until initialize fills it.
    static std::vector<std::string> list;
    return list;
}
} // namespace

void UnitsInfo::initialize()
{
    auto& list = abbreviationList();
    // Filled only while empty, so repeated calls cost nothing and never replace the list.
    if (list.empty())
        list = {"pc", "pt", "in", "cm"};
}

const std::vector<std::string>& UnitsInfo::unitNamesAbbr()
{
    initialize();
    return abbreviationList();
}

UnitsInfo::UnitsInfo(const Preferences* preferences)
{
    // Without preferences the kind is inches.
    setUnits(preferences ? preferences->units() : UNITS_INCHES);
}

void UnitsInfo::setUnits(int units)
{
    // CheckedUnitsKind has already mapped any kind outside 0..3 to inches, so the narrowing to
    // short cannot lose the value.
    units_ = static_cast<short>(CheckedUnitsKind(units));
}

std::string UnitsInfo::unitName() const
{
    static const char* const names[UNITS_KIND_COUNT] = {"Picas", "Points", "Inches", "Centimeters"};
    return static_cast<unsigned>(units_) < UNITS_KIND_COUNT ? names[units_] : "???";
}

float UnitsInfo::unitsDivision() const { return incrementsOfUnit[CheckedUnitsKind(units_)]; }

float UnitsInfo::ppu() const { return pointsPerUnit[CheckedUnitsKind(units_)]; }

void UnitsInfo::convertFloatValueFromUnits(float value, float* points) const
{
    if (points)
        *points = value * ppu();
}

void UnitsInfo::convertPointToUnits(kit::Point* point) const
{
    if (!point)
        return;
    // The origin is added before dividing. For a kind whose ppu is 72 and an origin x of -72, x =
    // 144 gives (144 - 72) / 72 = 1.
    point->x = (point->x + originPoint_.x) / ppu();
    point->y = (point->y + originPoint_.y) / ppu();
}

void UnitsInfo::convertSizeToUnits(kit::Size* size) const
{
    if (!size)
        return;
    size->width /= ppu();
    size->height /= ppu();
}

void UnitsInfo::convertRectToUnits(kit::Rect* rect) const
{
    if (!rect)
        return;
    convertPointToUnits(&rect->origin);
    convertSizeToUnits(&rect->size);
}

void UnitsInfo::convertUnitsToPoint(kit::Point* point) const
{
    if (!point)
        return;
    // This undoes convertPointToUnits: it multiplies first and then subtracts the origin, so a
    // round trip returns the starting point.
    point->x = point->x * ppu() - originPoint_.x;
    point->y = point->y * ppu() - originPoint_.y;
}

void UnitsInfo::convertUnitsToSize(kit::Size* size) const
{
    if (!size)
        return;
    size->width *= ppu();
    size->height *= ppu();
}

void UnitsInfo::convertUnitsToRect(kit::Rect* rect) const
{
    if (!rect)
        return;
    convertUnitsToPoint(&rect->origin);
    convertUnitsToSize(&rect->size);
}
