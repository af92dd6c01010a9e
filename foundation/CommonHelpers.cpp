/*
 * Collects small shared helpers: compact count text, dash and string tests, values read from menu
 * items, and font lookup. The font lookup substitutes Courier and warns the user, and a
 * process-wide flag lets the user silence those warnings.
 */
#include "foundation/CommonHelpers.h"

#include "core/Alert.h"
#include "core/Locale.h"
#include "foundation/Services.h"
#include "graphics/Font.h"

#include <cstring>

// Cleared for the rest of the run when the user picks "OK Forever".
short askAboutFonts = 1;
// Counts every failed lookup, whether or not the user is asked.
int unfoundFontCount = 0;

std::string getSizeString(long count)
{
    // The thresholds are decimal but the divisors binary. For example, 12345 gives "12.1K" and
    // 2000000 gives "1.91M".
    if (count < 10000)
        return kit::formatString("%ld", count);
    if (count < 1000000)
        return kit::formatString("%.1fK", static_cast<double>(count) / 1024.0);
    return kit::formatString("%.2fM", static_cast<double>(count) / 1048576.0);
}

bool isDash(unsigned char c) { return c == '-' || c == EnDashChar || c == EmDashChar; }

static unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Two nulls are equal and one null is not. A negative length means no limit. The comparison stops
// at the first NUL in both strings, and the case folding covers only A-Z.
bool ZYNStringEqual(const char* s1, const char* s2, bool caseSensitive, int length)
{
    if (!s1 && !s2)
        return true;
    if (!s1 || !s2)
        return false;
    // Compared in place, whole: copying into fixed work areas made strings
    // that differ only after their first 1023 bytes compare equal.
    const std::size_t limit = length < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(length);
    for (std::size_t i = 0; i < limit; ++i) {
        unsigned char a = static_cast<unsigned char>(s1[i]);
        unsigned char b = static_cast<unsigned char>(s2[i]);
        if (!caseSensitive) {
            a = foldAscii(a);
            b = foldAscii(b);
        }
        if (a != b)
            return false;
        if (a == '\0')
            return true;
    }
    return true;
}

// Tag 0 reads the title as a number, giving 0 if it is unreadable and -10 if there is no title.
// Tag -3 stands for 0.15, tags -1 and -2 return themselves, and any other tag gives -10.
float getValueFromMenu(int tag, const std::optional<std::string>& title)
{
    switch (tag) {
    case 0:
        if (!title)
            return -10.0f;
        return static_cast<float>(kit::Locale::parseFloat(*title).value_or(0.0));
    case -3:
        return 0.15f;
    case -1:
    case -2:
        return static_cast<float>(tag);
    default:
        return -10.0f;
    }
}

kit::Font* findFont(const std::string& name, float size, bool ask, Services* services)
{
    if (kit::Font* font = kit::Font::fontWithName(name, size))
        return font;
    ++unfoundFontCount;
    // Each name is asked about once, through the services' record of names already seen.
    if (ask && askAboutFonts && services && !services->haveSeenBogusFont(name)) {
        const int answer = kit::runAlertPanel(services->valueForStringKey("Missing Font"),
                                              services->valueForStringKey("MissingFontMsg"),
                                              services->valueForStringKey("OK"),
                                              services->valueForStringKey("OK Forever"),
                                              std::string(), {name, static_cast<double>(size)});
        if (answer == kit::AlertAlternateReturn)
            askAboutFonts = 0;
    }
    // A missing font always falls back to Courier at the requested size, whether or not the user
    // was asked.
    return kit::Font::fontWithName("Courier", size);
}
