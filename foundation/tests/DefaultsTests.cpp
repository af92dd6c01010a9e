/*
 * Checks the typed getters and setters over the standard user defaults. It covers how ints,
 * floats, bools, strings, rectangles and sizes are written as strings and read back, and that
 * absent keys leave numeric outputs untouched. It also checks how leniently stored text parses as
 * numbers and the inclusive range check in between_. The last two tests run
 * Preferences::initialize() against an empty domain and a non-empty one to show when factory
 * values are written.
 */
#include "foundation/tests/DefaultsFolder.h"

#include "core/ProcessInfo.h"
#include "foundation/Defaults.h"

#include <cmath>

namespace {

// Empty subclass, so these tests share the DefaultsFolder set-up under their own suite name.
class FoundationDefaults : public DefaultsFolder {};

TEST_F(FoundationDefaults, TypedValuesAreWrittenInTheirStringForms)
{
    // Each case pairs a setter call with the exact string that must be stored under its key.
    struct Case {
        const char* key;
        std::function<void()> set;
        const char* stored;
    };
    // Floats are stored in short form: 12.0f becomes "12" with no fraction, and 1e-7f takes the
    // exponent form "1e-07".
    const Case cases[] = {
        {"B1", [] { SetDefaultBoolValue("B1", true); }, "1"},
        {"B0", [] { SetDefaultBoolValue("B0", false); }, "0"},
        {"I", [] { SetDefaultIntValue("I", -42); }, "-42"},
        {"F1", [] { SetDefaultFloatValue("F1", 0.5f); }, "0.5"},
        {"F2", [] { SetDefaultFloatValue("F2", 12.0f); }, "12"},
        {"F3", [] { SetDefaultFloatValue("F3", 1e-7f); }, "1e-07"},
        {"S", [] { SetDefaultStringValue("S", std::string("caf\xc3\xa9")); }, "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        c.set();
        // value_or turns a missing key into a marker that no case expects, so a setter that stores
        // nothing fails the check instead of matching.
        EXPECT_EQ(defaults().stringForKey(c.key).value_or("<absent>"), c.stored) << c.key;
    }
}

TEST_F(FoundationDefaults, GettersLeaveValuesAloneForAbsentKeys)
{
    int i = 77;
    float f = 2.5f;
    bool b = true;
    // The numeric getters return false for an absent key and leave their outputs unchanged.
    EXPECT_FALSE(GetDefaultIntValue("Nothing", &i));
    EXPECT_FALSE(GetDefaultFloatValue("Nothing", &f));
    EXPECT_FALSE(GetDefaultBoolValue("Nothing", &b));
    EXPECT_EQ(i, 77);
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b);
    // Unlike the numeric getters, the string getter and the rectangle getter report success for an
    // absent key and clear the output.
    std::optional<std::string> s = "old";
    EXPECT_TRUE(GetDefaultStringValue("Nothing", &s));
    EXPECT_FALSE(s.has_value());
    kit::Rect r = kit::makeRect(1, 2, 3, 4);
    EXPECT_TRUE(GetDefaultRect("Nothing", &r));
    EXPECT_EQ(r, kit::Rect{});
}

TEST_F(FoundationDefaults, StoredStringsReadAsNumbersLeniently)
{
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
        bool asBool;
    };
    // Worked readings: "  7x" skips the leading spaces and ignores the trailing junk to give 7,
    // and "2.75" truncates to 2 as an int. "99999999999" saturates at INT_MAX for the int but
    // stays whole as a float. "1e300" gives int 1 and float 0. In every case the bool is true
    // exactly where the int is nonzero.
    const Case cases[] = {
        {"12", 12, 12.0f, true},       {"  7x", 7, 7.0f, true},      {"0", 0, 0.0f, false},
        {"abc", 0, 0.0f, false},       {"2.75", 2, 2.75f, true},     {"", 0, 0.0f, false},
        {"99999999999", INT_MAX, 99999999999.0f, true},             {"-3", -3, -3.0f, true},
        // Non-finite floats and floats past the float range are no number.
        {"1e300", 1, 0.0f, true},      {"+inf", 0, 0.0f, false},     {"-nan", 0, 0.0f, false},
        {"-3.5e38", -3, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        defaults().setStringForKey(c.text, "K");
        int i = -1;
        float f = -1;
        // Each output starts at a value that its case does not expect, so an output the getter
        // failed to write shows up as a failure.
        bool b = !c.asBool;
        // All three getters must report success whenever the key holds any string, even an empty
        // or non-numeric one.
        EXPECT_TRUE(GetDefaultIntValue("K", &i));
        EXPECT_TRUE(GetDefaultFloatValue("K", &f));
        EXPECT_TRUE(GetDefaultBoolValue("K", &b));
        EXPECT_EQ(i, c.asInt);
        EXPECT_FLOAT_EQ(f, c.asFloat);
        EXPECT_EQ(b, c.asBool);
    }
}

TEST_F(FoundationDefaults, RectanglesAndSizesInBothStringForms)
{
    // The width 644.5 checks that the setter's stored form keeps fractions.
    const kit::Rect r = kit::makeRect(99, 41, 644.5f, 792);
    SetDefaultRect("R", r);
    kit::Rect back;
    GetDefaultRect("R", &back);
    EXPECT_EQ(back, r);
    // The factory value is the plain form.
    defaults().setStringForKey("99 41 644 792", "R");
    GetDefaultRect("R", &back);
    EXPECT_EQ(back, kit::makeRect(99, 41, 644, 792));
    SetDefaultSize("Z", kit::makeSize(612, 792));
    kit::Size size;
    GetDefaultSize("Z", &size);
    EXPECT_EQ(size, kit::makeSize(612, 792));
    defaults().setStringForKey("612 792", "Z");
    GetDefaultSize("Z", &size);
    EXPECT_EQ(size, kit::makeSize(612, 792));
}

TEST_F(FoundationDefaults, NoStringLeavesTheOldValue)
{
    SetDefaultStringValue("S", std::string("kept"));
    // Neither an empty optional nor a null pointer counts as a value: both calls must leave "kept"
    // stored rather than erase the key.
    SetDefaultStringValue("S", std::optional<std::string>());
    SetDefaultStringValue("S", static_cast<const char*>(nullptr));
    EXPECT_EQ(defaults().stringForKey("S"), "kept");
}

TEST(FoundationDefaultsRange, BetweenIncludesBothEndsAndRefusesNaN)
{
    // Both ends count as inside, and NaN must be refused, which a check written only as "not below
    // min and not above max" would let through.
    EXPECT_TRUE(between_(10.0f, 0.1f, 10.0f));
    EXPECT_TRUE(between_(0.1f, 0.1f, 10.0f));
    EXPECT_FALSE(between_(0.05f, 0.1f, 10.0f));
    EXPECT_FALSE(between_(10.01f, 0.1f, 10.0f));
    EXPECT_FALSE(between_(NAN, 0.1f, 10.0f));
}

TEST_F(FoundationDefaults, FactoryValuesGoOnceIntoAnEmptyDomain)
{
    // On an empty domain, initialize reports that it set defaults and writes 57 keys. An empty
    // string still counts as a key (FontBody), while a key with no factory value (TextSmartPunct)
    // is absent.
    Preferences::initialize();
    EXPECT_TRUE(Preferences::didInitializeDefaults());
    const auto domain = defaults().persistentDomainForName(kit::ProcessInfo::processName());
    EXPECT_EQ(domain.size(), 57u);
    EXPECT_EQ(domain.at("Visible"), "5");
    EXPECT_EQ(domain.at("WindowRect"), "99 41 644 792");
    EXPECT_EQ(domain.at("NSDate"), "%B %D, %Y");
    EXPECT_EQ(domain.at("FontBody"), "");
    EXPECT_EQ(domain.count("TextSmartPunct"), 0u);
    // Written to disk, not only held in memory.
    kit::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults().persistentDomainForName(kit::ProcessInfo::processName()).size(), 57u);
}

TEST_F(FoundationDefaults, FactoryValuesNeverOverwriteTheUsersValues)
{
    // One synchronized key makes the domain non-empty on disk. After the reset, initialize must
    // add nothing and report no initialization.
    defaults().setStringForKey("3", "Units");
    ASSERT_TRUE(defaults().synchronize());
    kit::UserDefaults::resetStandardUserDefaults();
    Preferences::initialize();
    EXPECT_FALSE(Preferences::didInitializeDefaults());
    const auto domain = defaults().persistentDomainForName(kit::ProcessInfo::processName());
    EXPECT_EQ(domain.size(), 1u);
    EXPECT_EQ(domain.at("Units"), "3");
}

} // namespace
