/*
 * Exercises the helper functions: page numbers in arabic, roman and letter styles and back; the
 * extra date escapes and their width limits; size strings, dashes and string equality; and menu
 * values. It also covers language names, pasteboard and import types, temporary and embedded file
 * names, list helpers, the conversion of old lists, font fallback and untitled names. Several
 * helpers keep process-wide state (a file-types callback, a fixed clock, font flags and counters),
 * so the tests that change it set it back before they end. Fixtures derived from DefaultsFolder
 * record alerts through alerts_.
 */
#include "foundation/tests/DefaultsFolder.h"
#include "foundation/tests/TestServices.h"

#include "core/Encoding.h"
#include "core/ImageFileTypes.h"
#include "core/Pasteboard.h"
#include "core/ProcessInfo.h"
#include "core/Values.h"
#include "foundation/ArrayExtensions.h"
#include "foundation/CommonHelpers.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/Languages.h"
#include "foundation/PageNumbers.h"
#include "foundation/PboardTypes.h"
#include "foundation/ZYNTime.h"
#include "graphics/Font.h"

#include <climits>
#include <set>

namespace {

TEST(FoundationPageNumbers, NumbersToStrings)
{
    struct Case {
        int number;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, ""},        {-3, 1, ""},        {7, 0, "7"},        {14, 2, "XIV"},      {14, 1, "xiv"},
        {1994, 1, "mcmxciv"}, {4999, 2, "MMMMCMXCIX"}, {9999, 1, "mmmmmmmmmcmxcix"}, {10000, 1, "????"},
        {28, 3, "ab"},     {1, 3, "a"},        {26, 4, "Z"},       {27, 4, "AA"},       {703, 3, "aaa"},
        {5, 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageNumberString(c.number, c.type), c.text) << c.number << " type " << c.type;
    // A last page of 0, or one equal to the first, gives a single page; otherwise the two numbers
    // are joined by a hyphen.
    EXPECT_EQ(pageRangeString(3, 0, 1), "iii");
    EXPECT_EQ(pageRangeString(3, 3, 1), "iii");
    EXPECT_EQ(pageRangeString(3, 5, 1), "iii-v");
    EXPECT_EQ(ConvertToLetters(0, 3), "");
}

TEST(FoundationPageNumbers, StringsToNumbers)
{
    struct Case {
        const char* text;
        int roman;
        int letters;
    };
    // INT_MIN marks a conversion that a case does not check. Roman parsing skips leading blanks
    // and stops at ".". It answers -1 for bad orders such as "iiv" or "vx" and for unknown
    // letters. Letter parsing ignores case and stops at the first non-letter, so "z9" is 26.
    // Digits give 0, and empty or blank text gives -1.
    const Case cases[] = {
        {"  xiv.", 14, INT_MIN}, {"iiv", -1, INT_MIN}, {"cl", 150, INT_MIN}, {"12", 0, 0},
        {"", -1, -1},            {"   ", -1, -1},       {"MCMXC", 1990, INT_MIN}, {"xxl", -1, INT_MIN},
        {"ab", INT_MIN, 28},     {"AB", INT_MIN, 28},   {"z9", INT_MIN, 26},  {"vx", -1, INT_MIN},
        {"xk", -1, INT_MIN},     {"mmcdxliv", 2444, INT_MIN},
    };
    for (const Case& c : cases) {
        if (c.roman != INT_MIN) {
            EXPECT_EQ(ConvertFromRoman(c.text), c.roman) << '"' << c.text << '"';
        }
        if (c.letters != INT_MIN) {
            EXPECT_EQ(ConvertFromLetters(c.text), c.letters) << '"' << c.text << '"';
        }
    }
    // No text, or an unknown type such as 7, gives page 1; type 2 reads roman and type 4 reads
    // letters.
    EXPECT_EQ(ConvertPageStringToNumber(std::nullopt, 0), 1);
    EXPECT_EQ(ConvertPageStringToNumber(std::string("42"), 0), 42);
    EXPECT_EQ(ConvertPageStringToNumber(std::string("XL"), 2), 40);
    EXPECT_EQ(ConvertPageStringToNumber(std::string("ab"), 4), 28);
    EXPECT_EQ(ConvertPageStringToNumber(std::string("ab"), 7), 1);
}

TEST(FoundationPageNumbers, RoundTripsBothWays)
{
    // ASSERT stops at the first failure, so a broken converter reports once instead of up to 6000
    // times.
    for (int n = 1; n <= 3000; ++n) {
        ASSERT_EQ(ConvertFromRoman(ConvertToRoman(n, 1)), n);
        ASSERT_EQ(ConvertFromLetters(ConvertToLetters(n, 4)), n);
    }
}

TEST(FoundationPageNumbers, LongInputSaturatesInsteadOfOverflowing)
{
    // Overlong input stops at INT_MAX. For six z's, the sum of 26^k for k = 1..6 is 26 + 676 +
    // 17576 + 456976 + 11881376 + 308915776 = 321272406.
    EXPECT_EQ(ConvertFromLetters(std::string(40, 'z')), INT_MAX);
    EXPECT_EQ(ConvertFromRoman(std::string(3000000, 'm')), INT_MAX);
    EXPECT_EQ(ConvertFromLetters("zzzzzz"), 321272406);
}

std::tm makeTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // mktime normalises the fields and fills the weekday and day of year from the local time zone.
    std::mktime(&t);
    return t;
}

TEST(FoundationDates, ExtraEscapes)
{
    struct Case {
        const char* format;
        std::tm time;
        const char* text;
    };
    // %D and %n give the day and month without padding. %i gives a 12-hour clock without padding,
    // so hour 0 shows 12 and hour 13 shows 1. %% gives one percent sign, and a lone trailing % is
    // copied.
    const Case cases[] = {
        {"%B %D, %Y", makeTime(1996, 3, 5, 9, 0), "March 5, 1996"},
        {"%B %D, %Y", makeTime(1996, 3, 15, 9, 0), "March 15, 1996"},
        {"%i:%M", makeTime(1996, 3, 5, 12, 30), "12:30"},
        {"%i:%M", makeTime(1996, 3, 5, 13, 5), "1:05"},
        {"%i:%M", makeTime(1996, 3, 5, 0, 5), "12:05"},
        {"%i:%M%p", makeTime(1996, 3, 5, 22, 15), "10:15PM"},
        {"%n/%D", makeTime(1996, 3, 5, 1, 0), "3/5"},
        {"%n/%D", makeTime(1996, 11, 25, 1, 0), "11/25"},
        {"100%% %D%", makeTime(1996, 3, 5, 1, 0), "100% 5%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZYNStrfTime(c.format, c.time), c.text) << c.format;
}

TEST(FoundationDates, LongFormatsAreNotCutShort)
{
    std::string format;
    for (int i = 0; i < 100; ++i)
        format += "%D-%B ";
    const std::string text = ZYNStrfTime(format, makeTime(2001, 9, 7, 8, 0));
    // The output has exactly 100 times the length of one rendered repetition, so no fixed buffer
    // cuts it short.
    EXPECT_EQ(text.size(), 100u * std::string("7-September ").size());
    EXPECT_EQ(text.substr(text.size() - 12), "7-September ");
}

TEST(FoundationDates, WideFieldsAreNarrowedNotRefused)
{
    const std::tm t = makeTime(2001, 9, 7, 8, 0);
    // %10Y pads with zeros to 10 characters, %_6Y pads with spaces, and %%99Y is a literal percent
    // sign followed by text.
    EXPECT_EQ(ZYNStrfTime("%10Y|%_6Y|%%99Y", t), "0000002001|  2001|%99Y");
    // A stored format asking for a field of thousands of characters (a
    // preference or a date token read from a file) gets the widest field.
    std::string wide;
    ASSERT_NO_THROW(wide = ZYNStrfTime("%99999999999999999999Y|%_4000d.", t));
    // Fields are narrowed to 255 characters: 251 zeros plus 4 digits, and 254 spaces plus one
    // digit.
    EXPECT_EQ(wide, std::string(251, '0') + "2001|" + std::string(254, ' ') + "7.");
    // After a modifier the next character is the conversion, a '%' too:
    // "%6O%" is one escape and "%99999Y" the next.
    // One modifier at most: "%OO" is an unknown conversion, which the C
    // library copies, widened too.
    for (const char* format : {"%6O%%99999Y", "%OO%99999Y"}) {
        ASSERT_NO_THROW(wide = ZYNStrfTime(format, t)) << format;
        // Whichever way the escape is split, the output stays within 6 + 255 characters and ends
        // with the four year digits.
        EXPECT_LE(wide.size(), 6u + 255u) << format;
        EXPECT_EQ(wide.substr(wide.size() - 4), "2001") << format;
    }
}

TEST(FoundationDates, PreProcessingKeepsWithinItsSize)
{
    const std::tm t = makeTime(2001, 9, 7, 8, 0);
    // Only the extra escapes (%D, %n, %i) are replaced here; %d is left for strftime. The size
    // counts a terminator, so a size of 4 keeps 3 characters.
    EXPECT_EQ(preProcessStrftime(128, "%D %n %i %d", t), "7 9 8 %d");
    EXPECT_EQ(preProcessStrftime(4, "abcdef", t), "abc");
    // An escape that does not fit whole is dropped with the rest.
    EXPECT_EQ(preProcessStrftime(4, "ab%Y", t), "ab");
    EXPECT_EQ(preProcessStrftime(0, "abc", t), "");
}

TEST(FoundationHelpers, SizeStringsAndDashes)
{
    // The cases show plain digits at 9999, one decimal with K at 10240, and two decimals with M at
    // 2097152.
    EXPECT_EQ(getSizeString(9999), "9999");
    EXPECT_EQ(getSizeString(10240), "10.0K");
    EXPECT_EQ(getSizeString(2097152), "2.00M");
    EXPECT_TRUE(isDash('-'));
    // isDash also accepts byte values above ASCII.
    EXPECT_TRUE(isDash(0xB1));
    EXPECT_TRUE(isDash(0xD0));
    EXPECT_FALSE(isDash('_'));
}

TEST(FoundationHelpers, StringEquality)
{
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int length;
        bool equal;
    };
    // A length of -1 compares whole strings; a positive length compares only that prefix. Two
    // nulls are equal, and a null never equals text. The two high-byte strings stay unequal even
    // when case is ignored.
    const Case cases[] = {
        {"Abc", "aBC", false, -1, true}, {"Abc", "aBC", true, -1, false}, {nullptr, nullptr, true, -1, true},
        {"a", nullptr, false, -1, false}, {"abcd", "abXY", true, 2, true}, {"ab", "abc", true, -1, false},
        {"ab", "abc", true, 2, true},    {"", "", false, 0, true},        {"\xC4", "\xE4", false, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZYNStringEqual(c.a, c.b, c.caseSensitive, c.length), c.equal)
            << (c.a ? c.a : "nil") << " / " << (c.b ? c.b : "nil");
    // Strings that differ only after their first 1023 bytes are different.
    std::string a(2000, 'x'), b(2000, 'x');
    b[1500] = 'y';
    EXPECT_FALSE(ZYNStringEqual(a.c_str(), b.c_str(), false, -1));
    EXPECT_FALSE(ZYNStringEqual(a.c_str(), b.c_str(), true, -1));
}

TEST(FoundationHelpers, MenuValues)
{
    // getValueFromMenu takes any type with tag() and title(). Tag 0 parses the title, and a
    // missing title gives -10. Tags -1 and -2 answer themselves, and -3 answers 0.15. A positive
    // tag gives -10 whatever the title.
    struct Cell {
        int tag_;
        std::optional<std::string> title_;
        int tag() const { return tag_; }
        const std::optional<std::string>& title() const { return title_; }
    };
    EXPECT_FLOAT_EQ(getValueFromMenu(Cell{0, "12.5"}), 12.5f);
    EXPECT_FLOAT_EQ(getValueFromMenu(Cell{0, std::nullopt}), -10.0f);
    EXPECT_FLOAT_EQ(getValueFromMenu(Cell{-3, "x"}), 0.15f);
    EXPECT_FLOAT_EQ(getValueFromMenu(Cell{-1, "x"}), -1.0f);
    EXPECT_FLOAT_EQ(getValueFromMenu(Cell{-2, "x"}), -2.0f);
    EXPECT_FLOAT_EQ(getValueFromMenu(Cell{5, "9"}), -10.0f);
}

TEST(FoundationHelpers, LanguageNames)
{
    // The tables must be set up before any lookup. A name in neither table maps to "English" in
    // both directions.
    initLanguageStringTables();
    const std::string francais = *kit::fromUTF8(kit::Encoding::NeXTSTEP, "Fran\u00e7ais");
    EXPECT_EQ(nativeFromEnglish("French1"), francais);
    EXPECT_EQ(englishFromNative(francais), "French1");
    EXPECT_EQ(nativeFromEnglish("German"), "Deutsch");
    EXPECT_EQ(englishFromNative("Schweizer"), "SwissGerman");
    EXPECT_EQ(nativeFromEnglish("Klingon"), "English");
    EXPECT_EQ(englishFromNative("tlhIngan"), "English");
}

TEST(FoundationHelpers, PasteTypes)
{
    // The cases show the order of preference: RTF over HTML over plain strings. A list with no
    // known type answers "".
    EXPECT_EQ(getPastePboardTypes().size(), 17u);
    EXPECT_EQ(getPasteType(std::vector<std::string>{kit::StringPboardType, kit::RTFPboardType}), kit::RTFPboardType);
    // A page's markup is richer than its plain text, poorer than RTF.
    EXPECT_EQ(getPasteType(std::vector<std::string>{kit::StringPboardType, kit::HTMLPboardType}), kit::HTMLPboardType);
    EXPECT_EQ(getPasteType(std::vector<std::string>{kit::HTMLPboardType, kit::RTFPboardType}), kit::RTFPboardType);
    EXPECT_EQ(getPasteType(std::vector<std::string>{"unknown"}), "");
    EXPECT_EQ(getPasteType(std::vector<std::string>{GxAdobePboardType, LayvanePboardType}), LayvanePboardType);
    EXPECT_TRUE(includesType(getServiceSendPboardTypesNoText(), kit::TIFFPboardType));
    EXPECT_FALSE(includesType(getServiceSendPboardTypesNoText(), kit::RTFPboardType));
    EXPECT_TRUE(isKnownEPSFileExtension("ps"));
    EXPECT_FALSE(isKnownEPSFileExtension("eps"));
    // Import matching accepts image and EPS extensions, but not rtf.
    EXPECT_TRUE(matchImportType("tiff"));
    EXPECT_TRUE(matchImportType("eps"));
    EXPECT_FALSE(matchImportType("rtf"));
}

TEST(FoundationHelpers, TextImportTypesAskTheFilterServices)
{
    // The callback answers the extra extensions asked for: the ZynICF type first, then the other
    // asked type. They follow rtf and rtfd in that order. Clearing it leaves only the two built-in
    // types and keeps it from reaching other tests.
    setOpenFileTypesForType([](const std::string& type) {
        return type == ZynICFPboardType ? std::vector<std::string>{"wp5"} : std::vector<std::string>{"doc"};
    });
    EXPECT_EQ(getTextImportTypes(), (std::vector<std::string>{"rtf", "rtfd", "wp5", "doc"}));
    EXPECT_TRUE(matchTextImportType("doc"));
    EXPECT_FALSE(matchTextImportType("tiff"));
    setOpenFileTypesForType(nullptr);
    EXPECT_EQ(getTextImportTypes(), (std::vector<std::string>{"rtf", "rtfd"}));
}

TEST(FoundationHelpers, TemporaryNamesAreUniqueWithinOneMillisecond)
{
    // With the clock frozen, all 50 names come from the same millisecond and must still differ.
    // Together with 10 embedded names, that makes 60 distinct names.
    kit::ProcessInfo::setFixedCurrentTime(1.0e9);
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string name = tempFilenameWithExtension("ps");
        EXPECT_EQ(name.rfind(tempPath() + "/lvb", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 3), ".ps");
        names.insert(name);
    }
    for (int i = 0; i < 10; ++i)
        names.insert(*uniqueEmbeddedFilename(std::string("/a/b/picture.tiff"), std::string("/x")));
    kit::ProcessInfo::setFixedCurrentTime(std::nullopt);
    EXPECT_EQ(names.size(), 60u);
    // No source gives no name. Without a folder the name is bare: it starts with the original stem
    // and has no slash.
    EXPECT_FALSE(uniqueEmbeddedFilename(std::nullopt, std::nullopt));
    const std::string bare = *uniqueEmbeddedFilename(std::string("pic.eps"), std::nullopt);
    EXPECT_EQ(bare.rfind("pic", 0), 0u);
    EXPECT_EQ(bare.find('/'), std::string::npos);
    bool isFolder = false;
    EXPECT_TRUE(kit::FileManager::fileExistsAtPath(tempPath(), &isFolder));
    EXPECT_TRUE(isFolder);
}

TEST(FoundationHelpers, ArrayOperations)
{
    std::vector<std::string> a{"a", "b", "c"};
    // Insertion at an index past the end is ignored, an empty sublist changes nothing, and an
    // index equal to the size appends.
    insertSublist(a, {"x", "y"}, 1);
    EXPECT_EQ(a, (std::vector<std::string>{"a", "x", "y", "b", "c"}));
    insertSublist(a, {"z"}, 9);
    insertSublist(a, {}, 0);
    EXPECT_EQ(a.size(), 5u);
    insertSublist(a, {"z"}, a.size());
    EXPECT_EQ(a.back(), "z");
    // The element that was replaced is handed back. An index out of range, or an object not
    // present, replaces nothing.
    auto removed = replaceObjectAtIndex(a, 0, std::vector<std::string>{"1", "2"});
    EXPECT_EQ(removed, "a");
    EXPECT_EQ(a.front(), "1");
    EXPECT_FALSE(replaceObjectAtIndex(a, 99, std::vector<std::string>{"q"}));
    EXPECT_FALSE(replaceObject(a, std::string("nope"), std::vector<std::string>{"q"}));
    a.push_back("x");
    // indexOfString answers the last match, and INT_MAX for no match or no string.
    EXPECT_EQ(indexOfString(a, std::string("x")), static_cast<int>(a.size()) - 1);
    EXPECT_EQ(indexOfString(a, std::nullopt), INT_MAX);
    EXPECT_EQ(indexOfString(a, std::string("none")), INT_MAX);
    // "x" is already present, so nothing is added and the two existing copies remain.
    addObjectIfAbsent(a, std::string("x"));
    EXPECT_EQ(std::count(a.begin(), a.end(), "x"), 2);
    // An index out of range makes the exchange do nothing.
    exchangeObjectAtIndex(a, 0, 99);
    EXPECT_EQ(a.front(), "1");
    std::vector<std::string> sorted{"b", "d"};
    addSortedString(sorted, "c");
    EXPECT_EQ(sorted, (std::vector<std::string>{"b", "c", "d"}));
}

TEST(FoundationHelpers, SortedNameListsFindAndRemoveTheLastMatch)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        List before;
        const char* added;
        List sorted;
    };
    // Insertion compares bytes, so "Z" sorts before "a". An unsorted list comes back sorted with
    // the new name among the others.
    const Case adds[] = {
        {"into the middle", {"b", "d"}, "c", {"b", "c", "d"}},
        {"at the front", {"b", "d"}, "a", {"a", "b", "d"}},
        {"an equal", {"b", "d"}, "d", {"b", "d", "d"}},
        {"into nothing", {}, "x", {"x"}},
        {"bytes, not letters", {"a", "b"}, "Z", {"Z", "a", "b"}},
        {"an unsorted list", {"d", "a"}, "c", {"a", "c", "d"}},
    };
    for (const Case& c : adds) {
        SCOPED_TRACE(c.name);
        List list = c.before;
        addSortedString(list, c.added);
        EXPECT_EQ(list, c.sorted);
    }

    // Names kept with duplicates tagged by position: the last one goes.
    struct Removal {
        const char* name;
        List before;
        const char* removed;
        List after;
    };
    // removeString takes out only the last match and leaves earlier duplicates.
    const Removal removals[] = {
        {"the last of two", {"x", "a", "x", "b"}, "x", {"x", "a", "b"}},
        {"the only one", {"a", "x"}, "x", {"a"}},
        {"none there", {"a"}, "x", {"a"}},
        {"from nothing", {}, "x", {}},
    };
    for (const Removal& c : removals) {
        SCOPED_TRACE(c.name);
        List list = c.before;
        removeString(list, c.removed);
        EXPECT_EQ(list, c.after);
    }

    // The index is 2, the last "City". stringExists is case-sensitive, and no string never exists,
    // even beside an empty one.
    const List names{"City", "Age", "City"};
    EXPECT_EQ(indexOfString(names, std::string("City")), 2);
    EXPECT_TRUE(stringExists(names, std::string("Age")));
    EXPECT_FALSE(stringExists(names, std::string("age")));
    EXPECT_FALSE(stringExists(names, std::nullopt));
    EXPECT_FALSE(stringExists(List{""}, std::nullopt));
}

TEST(FoundationHelpers, OldListsBecomeArraysInOrder)
{
    kit::Array list;
    kit::String first("first"), second("second");
    list.addObject(&first);
    list.addObject(&second);
    list.addObject(&first);
    // Elements keep their order and repeats; a null list gives an empty vector.
    EXPECT_EQ(initWithNXList<kit::String>(&list), (std::vector<kit::String*>{&first, &second, &first}));
    EXPECT_EQ(initWithNXList<kit::Object>(&list).size(), 3u);
    EXPECT_TRUE(initWithNXList<kit::String>(static_cast<const kit::Array*>(nullptr)).empty());

    // A list of a damaged file: an element of another class, or none.
    kit::Number stray(7);
    list.addObject(&stray);
    // An element that is not of the requested class throws instead of being cast.
    EXPECT_THROW(initWithNXList<kit::String>(&list), kit::Exception);
    // Any type with count() and objectAt() is accepted. A null element, here at index 1, also
    // throws.
    struct ListWithHole {
        std::size_t count() const { return 2; }
        kit::Object* objectAt(std::size_t i) const { return i == 0 ? element : nullptr; }
        kit::Object* element;
    };
    const ListWithHole holed{&first};
    EXPECT_THROW(initWithNXList<kit::Object>(&holed), kit::Exception);
}

class FoundationFonts : public DefaultsFolder {
protected:
    TestServices services_;
};

TEST_F(FoundationFonts, MissingFontsWarnOncePerNameAndFallBackToCourier)
{
    // askAboutFonts must be 1 for the alert to show. unfoundFontCount counts every miss, so two
    // calls add 2, yet a name is asked about only once. The fallback keeps the requested point
    // size.
    askAboutFonts = 1;
    const int before = unfoundFontCount;
    kit::Font* font = findFont("NoSuchFace-Bold", 11.0f, true, &services_);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName(), "Courier");
    EXPECT_FLOAT_EQ(font->pointSize(), 11.0f);
    findFont("NoSuchFace-Bold", 12.0f, true, &services_);
    EXPECT_EQ(unfoundFontCount, before + 2);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, services_.valueForStringKey("Missing Font"));
    EXPECT_NE(alerts_->shown()[0].message.find("NoSuchFace-Bold"), std::string::npos);
    // "Don't ask again" silences every later name.
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    // The alternate answer clears askAboutFonts, so no later name shows an alert. The flag is set
    // back to 1 so other tests start asking again.
    findFont("OtherMissing", 10.0f, true, &services_);
    findFont("ThirdMissing", 10.0f, true, &services_);
    EXPECT_EQ(alerts_->shown().size(), 2u);
    EXPECT_EQ(askAboutFonts, 0);
    askAboutFonts = 1;
    // A font that exists comes back as itself.
    EXPECT_EQ(findFont("Times-Roman", 10.0f, true, &services_)->fontName(), "Times-Roman");
}

TEST_F(FoundationFonts, UntitledNamesCountUp)
{
    // The counter is process-wide, so the test checks only that the second number is one more than
    // the first.
    const std::string first = newUntitled(&services_);
    const std::string second = newUntitled(&services_);
    const std::string prefix = services_.valueForStringKey("Untitled") + "-";
    ASSERT_EQ(first.rfind(prefix, 0), 0u);
    EXPECT_EQ(std::stoi(second.substr(prefix.size())), std::stoi(first.substr(prefix.size())) + 1);
}

// Without services nobody is asked and the names use the keys themselves.
TEST_F(FoundationFonts, WithoutServicesNothingIsAskedAndNamesUseTheKeys)
{
    askAboutFonts = 1;
    const int before = unfoundFontCount;
    // Without services the miss is still counted, but no alert is shown.
    kit::Font* font = findFont("NoSuchFace-Italic", 9.0f, true, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName(), "Courier");
    EXPECT_EQ(unfoundFontCount, before + 1);
    EXPECT_TRUE(alerts_->shown().empty());
    // Without services the untitled name uses the key text "Untitled" as it is.
    EXPECT_EQ(newUntitled(nullptr).rfind("Untitled-", 0), 0u);
}

} // namespace
