#include "bundles/convala/icf/ICFVocabulary.h"
#include "bundles/convala/markup/ICFCodePages.h"
#include "bundles/convala/markup/ICFMemoryStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

std::string bytesOf(ICFMemoryStream& stream) { return *stream.data(); }

const std::string ESC_GS = "\x1B\x1D";

TEST(ICFCodePages, TellingRows)
{
    struct Case {
        const char* table;
        const CodePageTable& entries;
        unsigned char code;
        unsigned char entry;
    } const cases[] = {
        {"PC", CPM_PCToNeXT(), 0x80, 0x87},
        {"PC", CPM_PCToNeXT(), 0x81, 0xF6},
        {"NeXTToUCS", CPM_NeXTToUCS(), 0x87, 0x80},
        {"Mac", CPM_MacToNeXT(), 0x80, 0x85},
        // The Macintosh no-break space is the documents' no-break space, the
        // character a no-break code gives, not a control byte.
        {"Mac", CPM_MacToNeXT(), 0xCA, 0x80},
        {"ISO1", CPM_ISO1ToNeXT(), 0xC0, 0x81},
        {"ISO1", CPM_ISO1ToNeXT(), 0xE9, 0xDD},
        {"ANSI", CPM_ANSIToNeXT(), 0x91, 0x60},
        // The right quote is the set's right quote, not the apostrophe: it
        // leaves as the character it came in as.
        {"ANSI", CPM_ANSIToNeXT(), 0x92, 0xA9},
        {"NeXTToISO1", CPM_NeXTToISO1(), 0xF5, 0x90},
        // Control codes of ISO 8859-1 have no character.
        {"ISO1", CPM_ISO1ToNeXT(), 0x85, 0},
        {"Inter", CPM_InterToNeXT(), 0x80, 0x87},
        {"Windows", CPM_WindowsToNeXT(), 0x85, 0xBC}, // the ellipsis
        {"Windows", CPM_WindowsToNeXT(), 0xE9, 0}, // the rows Windows shares with ISO 8859-1
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(c.entries[c.code - 0x80u]), int(c.entry)) << c.table << " " << std::hex << int(c.code);
}

TEST(ICFCodePages, TheWritersTablesEachHoldWhatTheEarlierLack)
{
    int iso1Entries = 0;
    for (int i = 0; i < 128; ++i) {
        int tables = (CPM_NeXTToUCS()[std::size_t(i)] != 0) + (CPM_NeXTToMAC()[std::size_t(i)] != 0)
                     + (CPM_NeXTToANSI()[std::size_t(i)] != 0);
        EXPECT_LE(tables, 1) << std::hex << 0x80 + i;
        iso1Entries += CPM_NeXTToISO1()[std::size_t(i)] != 0;
    }
    EXPECT_EQ(iso1Entries, 1);
}

TEST(ICFCodePages, CPMToNext)
{
    struct Case {
        const char* page;
        const char* hex;
        unsigned char character;
    } const cases[] = {
        {"437", "80", 0x87},
        {"437", "e9", CPM_PCToNeXT()[0x69]},
        {"437", "41", 'A'}, // below 0x80 whatever the page
        {"none", "41", 'A'},
        {"none", "80", 0},
        {"437", "100", 0},
        {"437", "00080", 0x87},
        {"437", "FFFFFFFFFFFF", 0},
        {"437", "8G", 0},
        {"437", "", 0},
        {"9999", "CA", 0x80},
        {"8591", "E9", 0xDD},
        {"819", "92", 0xA9}, // the right quote, not the apostrophe
        {"850", "81", 0xF6},
        {"852", "9D", 0xE8}, // L with stroke, which no other page has
        {"852", "88", 0xF8},
        {"9998", "96", CPM_WindowsToNeXT()[0x16]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(CPMToNext(c.page, c.hex)), int(c.character)) << c.page << " " << c.hex;
}

TEST(ICFCodePages, MsHexAnswersAValue)
{
    const std::string first = msHex(0xE9);
    const std::string second = msHex(0x0A);
    EXPECT_EQ(first, "E9");
    EXPECT_EQ(second, "0A");
    EXPECT_EQ(msHex(0), "00");
    EXPECT_EQ(msHex(0xFF), "FF");
}

TEST(ICFMemoryStream, TokenFraming)
{
    struct Case {
        void (*write)(ICFMemoryStream&);
        std::string bytes;
    } const cases[] = {
        {[](ICFMemoryStream& s) { s.writeBeginToken(); }, ESC_GS},
        {[](ICFMemoryStream& s) { s.writeOpenToken("PA"); }, ESC_GS + "PA "},
        {[](ICFMemoryStream& s) { s.writeOpenToken("PARA"); }, ESC_GS + "PAR"},
        {[](ICFMemoryStream& s) { s.writeOpenToken("HM"); }, ESC_GS + "HM "},
        {[](ICFMemoryStream& s) { s.writeOpenToken(""); }, ESC_GS + "   "},
        {[](ICFMemoryStream& s) { s.writeSimpleToken("HNL"); }, ESC_GS + "HNL\x1E"},
        {[](ICFMemoryStream& s) { s.writeArgumentSeparator(); }, "\x1F"},
        {[](ICFMemoryStream& s) { s.writeEndToken(); }, "\x1E"},
        {[](ICFMemoryStream& s) {
             s.writeOpenToken("FNT");
             s.printf("1");
             s.writeArgumentSeparator();
             s.printf("Times");
             s.writeArgumentSeparator();
             s.writeEndToken();
         },
         ESC_GS + "FNT1\x1FTimes\x1F\x1E"},
    };
    for (const Case& c : cases) {
        ICFMemoryStream stream;
        c.write(stream);
        EXPECT_EQ(bytesOf(stream), c.bytes);
    }
}

TEST(ICFMemoryStream, Lengths)
{
    struct Case {
        float points;
        int twips;
        int tenths;
    } const cases[] = {
        {12.5f, 250, 1},
        {10.8f, 216, 1},
        {7.1f, 142, 0},
        // Multiples of 7.2 points are whole tenths.
        {7.2f, 144, 1},
        {36.0f, 720, 5},
        {72.0f, 1440, 10},
        {540.0f, 10800, 75},
        {792.0f, 15840, 110},
        {0.0f, 0, 0},
        {-12.5f, -250, -1},
        {-72.0f, -1440, -10},
        {0.04f, 0, 0},
        {1e30f, INT_MAX, INT_MAX},
        {-1e30f, INT_MIN, INT_MIN},
        {std::nanf(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ICFMemoryStream::twipsOf(c.points), c.twips) << c.points;
        EXPECT_EQ(ICFMemoryStream::tenthsOf(c.points), c.tenths) << c.points;
        ICFMemoryStream stream;
        stream.writeTwips(c.points);
        stream.writeTenths(c.points);
        EXPECT_EQ(bytesOf(stream), std::to_string(c.twips) + "\x1F" + std::to_string(c.tenths) + "\x1F");
    }
}

// The first character of the documents' set that only the given writer's
// table has.
int onlyIn(const CodePageTable& table)
{
    for (int i = 0; i < 128; ++i)
        if (table[std::size_t(i)] && !CPM_NeXTToUCS()[std::size_t(i)] && (&table == &CPM_NeXTToMAC() || !CPM_NeXTToMAC()[std::size_t(i)]))
            return 0x80 + i;
    return 0;
}

TEST(ICFMemoryStream, EncodesCharactersOfTheDocumentsSet)
{
    const int macOnly = onlyIn(CPM_NeXTToMAC());
    const int ansiOnly = onlyIn(CPM_NeXTToANSI());
    ASSERT_NE(macOnly, 0);
    ASSERT_NE(ansiOnly, 0);
    struct Case {
        int character;
        std::string bytes;
        bool carried;
    } const cases[] = {
        {0, "", true},
        {'A', "A", true},
        {0x7F, "\x7F", true},
        {0x87, ESC_GS + "UCS80\x1E", true},
        {macOnly, ESC_GS + "XCS9999\x1F" + msHex(CPM_NeXTToMAC()[std::size_t(macOnly - 0x80)]) + "\x1F\x1E_", true},
        {ansiOnly, ESC_GS + "XCS819\x1F" + msHex(CPM_NeXTToANSI()[std::size_t(ansiOnly - 0x80)]) + "\x1F\x1E_",
         true},
        // L with stroke: only the Central European page has it.
        {0xE8, ESC_GS + "XCS852\x1F" "9D\x1F\x1E_", true},
        {0xF8, ESC_GS + "XCS852\x1F" "88\x1F\x1E_", true},
        // The spacing grave accent: no foreign page has it, the documents'
        // own set does.
        {0xC1, ESC_GS + "XCSNEXTSTEP\x1F" "C1\x1F\x1E_", true},
        // The text engine's left quote, ASCII's grave accent: the quotation
        // mark it is, in the first page that has it.
        {0x60, ESC_GS + "XCS9999\x1F" "D4\x1F\x1E_", true},
        {'\'', "'", true},
        {0xFE, "_", false}, // no character at all
    };
    for (const Case& c : cases) {
        ICFMemoryStream stream;
        EXPECT_EQ(encodeNextToMS(&stream, static_cast<unsigned char>(c.character)), c.carried)
            << std::hex << c.character;
        EXPECT_EQ(bytesOf(stream), c.bytes) << std::hex << c.character;
    }
    encodeNextToMS(nullptr, 0x87); // no stream: nothing to write to, and no crash
}

// What the writer writes for a character, read back through the code page it
// names, is the same character.
TEST(ICFMemoryStream, EveryEncodedCharacterReadsBack)
{
    int written = 0;
    for (int c = 0x80; c <= 0xFF; ++c) {
        ICFMemoryStream stream;
        encodeNextToMS(&stream, static_cast<unsigned char>(c));
        const std::string bytes = bytesOf(stream);
        if (bytes == "_")
            continue;
        ++written;
        if (bytes.compare(0, 5, ESC_GS + "UCS") == 0) {
            EXPECT_EQ(int(CPMToNext("437", bytes.substr(5, 2))), c) << std::hex << c;
            continue;
        }
        ASSERT_EQ(bytes.compare(0, 5, ESC_GS + "XCS"), 0) << std::hex << c;
        const std::size_t us = bytes.find('\x1F', 5);
        ASSERT_NE(us, std::string::npos);
        const std::string page = bytes.substr(5, us - 5);
        if (page == "8591")
            continue; // its one entry is never reached: the Macintosh table has the dotless i
        EXPECT_EQ(int(CPMToNext(page, bytes.substr(us + 1, 2))), c) << std::hex << c << " " << page;
    }
    EXPECT_GT(written, 100);
}

TEST(ICFVocabulary, Groups)
{
    struct Case {
        ICFGroup group;
        const char* code;
        bool member;
    } const cases[] = {
        {ICFGroup::MarginPaper, "HM ", true},
        {ICFGroup::MarginPaper, "HM", false},
        {ICFGroup::MarginPaper, "FM ", true},
        {ICFGroup::ParagraphStyle, "LNH", true},
        {ICFGroup::Text, "zyntext", true},
        {ICFGroup::MergeText, "zyntext", true},
        {ICFGroup::MergeText, "ITR", false},
        {ICFGroup::Text, "ITR", true},
        {ICFGroup::Unsupported, "FNT", true},
        {ICFGroup::TableSetup, "fdt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(icfGroupHasCode(c.group, c.code), c.member) << icfGroupEntry(c.group).name << " '" << c.code << "'";

    const auto paragraph = icfGroupEntry(ICFGroup::ParagraphStyle).codes;
    EXPECT_EQ(std::count(paragraph.begin(), paragraph.end(), "LNH"), 2);
    for (const ICFGroupEntry& entry : icfVocabulary()) {
        EXPECT_EQ(&icfGroupEntry(entry.group), &entry);
        EXPECT_FALSE(entry.handler.empty());
        for (std::string_view code : entry.codes)
            EXPECT_TRUE(code.size() == 3 || code == "zyntext") << code;
    }
    for (std::string_view code : icfWriterOnlyCodes())
        EXPECT_FALSE(isICFGroupCode(code)) << code;
    EXPECT_TRUE(isICFGroupCode("SPN"));
    EXPECT_FALSE(isICFGroupCode("EOD"));
}

} // namespace
