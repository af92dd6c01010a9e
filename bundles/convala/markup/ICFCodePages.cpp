/*
 * Builds the interchange format's code-page tables, each on first use, and keeps them for the
 * process. Foreign pages are read one upper-half byte at a time into Unicode, through iconv or the
 * kit's MacRoman table. Each character is then turned into its documents'-set code by
 * foreignchars::documentCode. The writer's tables come from one pass over the documents' set that
 * files each code under the first page, in the writer's order, that has its character, so
 * icfCharacterToken and CPMToNext each need only a table lookup per character.
 */
#include "bundles/convala/markup/ICFCodePages.h"

#include "core/Encoding.h"
#include "text/ForeignCharacters.h"

#include <iconv.h>

#include <cstddef>
#include <optional>

namespace {

// One byte of a code page to its Unicode character, through the C library.
class ByteDecoder {
public:
    // iconv_open returns (iconv_t)-1 for a name it does not know; the decoder then stays unusable
    // and every decode gives none.
    explicit ByteDecoder(const char* codePage) : converter_(iconv_open("UTF-32LE", codePage)) {}
    ~ByteDecoder()
    {
        if (usable())
            iconv_close(converter_);
    }
    ByteDecoder(const ByteDecoder&) = delete;
    ByteDecoder& operator=(const ByteDecoder&) = delete;

    // One byte to one character: none when the converter is unusable, when the page leaves the
    // byte undefined, or when the output is not exactly one UTF-32 unit.
    std::optional<char32_t> decode(unsigned char byte)
    {
        if (!usable())
            return std::nullopt;
        // Resets the converter's shift state so that each byte is decoded on its own, whatever
        // earlier calls left behind.
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char* inPtr = in;
        std::size_t inLeft = 1;
        unsigned char out[16] = {};
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        if (iconv(converter_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        // Exactly four output bytes means one UTF-32LE character; any other count counts as no
        // single equivalent.
        if (sizeof out - outLeft != 4)
            return std::nullopt;
        // Little-endian assembly: output bytes E9 00 00 00 give U+00E9.
        return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
    }

private:
    bool usable() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t converter_;
};

// A code page's upper half as Unicode characters (none where undefined).
using UpperHalf = std::array<std::optional<char32_t>, 128>;

// Byte b lands at index b - 0x80, so byte 0xE9 lands at index 0x69; when the converter cannot be
// opened, every entry stays none.
UpperHalf upperHalfOf(const char* iconvName)
{
    UpperHalf half{};
    ByteDecoder decoder(iconvName);
    for (int b = 0x80; b <= 0xFF; ++b)
        half[std::size_t(b - 0x80)] = decoder.decode(static_cast<unsigned char>(b));
    return half;
}

UpperHalf macUpperHalf()
{
    UpperHalf half{};
    for (int b = 0x80; b <= 0xFF; ++b)
        half[std::size_t(b - 0x80)] = kit::toUnicode(kit::Encoding::MacRoman, static_cast<unsigned char>(b));
    return half;
}

// An undefined byte, or a character foreignchars::documentCode has no code for, leaves the entry
// 0, which readers take as no equivalent.
CodePageTable toNeXT(const UpperHalf& half)
{
    CodePageTable table{};
    for (std::size_t i = 0; i < half.size(); ++i) {
        if (!half[i])
            continue;
        if (const std::optional<unsigned char> code = foreignchars::documentCode(*half[i]))
            table[i] = *code;
    }
    return table;
}

// The documents' set's upper half as its own characters.
UpperHalf documentUpperHalf()
{
    UpperHalf half{};
    for (int b = 0x80; b <= 0xFF; ++b)
        half[std::size_t(b - 0x80)] = kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(b));
    return half;
}

// The text engine's left quote, the one code below 0x80 that is not the
// ASCII character of its byte.
constexpr unsigned char LeftQuote = 0x60;

// The writer's tables: each code of the documents' set goes to the first
// code page (in the writer's order) that has its character; the left quote
// likewise.
struct WriterTables {
    CodePageTable ucs{}, mac{}, ansi{}, iso1{}, latinTwo{}, document{};
    std::optional<ICFCharacterToken> leftQuote;
};

// Gathers the six upper halves once. Then, for each documents'-set code from 0x80 to 0xFF, it
// writes only into the table of the first page that holds that code's character. The other tables
// keep 0 at that code, which is what lets icfCharacterToken stop at the first nonzero entry.
WriterTables makeWriterTables()
{
    WriterTables tables;
    const UpperHalf pc = upperHalfOf("CP437");
    const UpperHalf mac = macUpperHalf();
    const UpperHalf ansi = upperHalfOf("CP1252");
    const UpperHalf iso1 = upperHalfOf("ISO-8859-1");
    const UpperHalf latinTwo = upperHalfOf("CP852");
    const UpperHalf document = documentUpperHalf();
    struct Page {
        const UpperHalf* half;
        CodePageTable* table;
        std::string_view name;
    } const order[] = {{&pc, &tables.ucs, icf::PCCodePage},
                       {&mac, &tables.mac, icf::MacCodePage},
                       {&ansi, &tables.ansi, icf::ANSICodePage},
                       {&iso1, &tables.iso1, icf::ISO1CodePage},
                       {&latinTwo, &tables.latinTwo, icf::LatinTwoCodePage},
                       {&document, &tables.document, icf::DocumentCodePage}};
    // The first page that has the character, and its code there.
    auto first = [&order](char32_t ch) -> std::optional<std::pair<const Page*, unsigned char>> {
        // Scans page by page, so an earlier page wins when several pages have the character; the
        // code returned is the index plus 0x80.
        for (const Page& page : order)
            for (std::size_t i = 0; i < page.half->size(); ++i)
                if ((*page.half)[i] == ch)
                    return std::make_pair(&page, static_cast<unsigned char>(0x80 + i));
        return std::nullopt;
    };
    for (int code = 0x80; code <= 0xFF; ++code) {
        const std::optional<char32_t> ch = kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(code));
        if (!ch)
            continue;
        if (const auto found = first(*ch))
            (*found->first->table)[std::size_t(code - 0x80)] = found->second;
    }
    // The left quote lies below 0x80 and so outside the loop; it gets a lookup of its own and is
    // stored as a token, not as a table entry.
    if (const std::optional<char32_t> ch = kit::toUnicode(kit::Encoding::NeXTSTEP, LeftQuote))
        if (const auto found = first(*ch))
            tables.leftQuote = ICFCharacterToken{found->first->name, found->second};
    // The one entry the ISO table has of its own: the dotless i, which the
    // Macintosh table also has and so takes first.
    tables.iso1[0xF5 - 0x80] = 0x90;
    return tables;
}

const WriterTables& writerTables()
{
    // A function-local static: built once, on the first call, and the language makes that
    // initialization safe across threads.
    static const WriterTables tables = makeWriterTables();
    return tables;
}

} // namespace

const CodePageTable& CPM_MacToNeXT()
{
    static const CodePageTable table = toNeXT(macUpperHalf());
    return table;
}

const CodePageTable& CPM_PCToNeXT()
{
    static const CodePageTable table = toNeXT(upperHalfOf("CP437"));
    return table;
}

const CodePageTable& CPM_WindowsToNeXT()
{
    // Keeps only bytes 0x80 to 0x9F (indices below 0x20). Byte 0x93 is looked up, while byte 0xE9
    // (index 0x69) stays 0.
    static const CodePageTable table = [] {
        UpperHalf half = upperHalfOf("CP1252");
        for (std::size_t i = 0x20; i < half.size(); ++i)
            half[i].reset();
        return toNeXT(half);
    }();
    return table;
}

const CodePageTable& CPM_ISO1ToNeXT()
{
    static const CodePageTable table = toNeXT(upperHalfOf("ISO-8859-1"));
    return table;
}

// The typographic single quotes are the set's own (the left one the text
// engine's 0x60), not the apostrophe: what came in as a quotation mark
// leaves as one.
const CodePageTable& CPM_ANSIToNeXT()
{
    static const CodePageTable table = toNeXT(upperHalfOf("CP1252"));
    return table;
}

const CodePageTable& CPM_InterToNeXT()
{
    static const CodePageTable table = toNeXT(upperHalfOf("CP850"));
    return table;
}

const CodePageTable& CPM_LatinTwoToNeXT()
{
    static const CodePageTable table = toNeXT(upperHalfOf("CP852"));
    return table;
}

const CodePageTable& CPM_DocumentToNeXT()
{
    // Maps each code to itself when the kit's table gives a character for it; otherwise the entry
    // stays 0.
    static const CodePageTable table = [] {
        CodePageTable t{};
        for (int b = 0x80; b <= 0xFF; ++b)
            if (kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(b)))
                t[std::size_t(b - 0x80)] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

const CodePageTable& CPM_NeXTToUCS() { return writerTables().ucs; }
const CodePageTable& CPM_NeXTToMAC() { return writerTables().mac; }
const CodePageTable& CPM_NeXTToANSI() { return writerTables().ansi; }
const CodePageTable& CPM_NeXTToISO1() { return writerTables().iso1; }
const CodePageTable& CPM_NeXTToLatinTwo() { return writerTables().latinTwo; }
const CodePageTable& CPM_NeXTToDocument() { return writerTables().document; }

std::optional<ICFCharacterToken> icfCharacterToken(unsigned char character)
{
    // The left quote is checked first because it is the only code below 0x80 with a token; every
    // other code below 0x80 is written as its own byte.
    if (character == LeftQuote)
        return writerTables().leftQuote;
    if (character < 0x80)
        return std::nullopt;
    const std::size_t index = character - 0x80u;
    const std::pair<const CodePageTable*, std::string_view> order[] = {
        {&CPM_NeXTToUCS(), icf::PCCodePage},           {&CPM_NeXTToMAC(), icf::MacCodePage},
        {&CPM_NeXTToANSI(), icf::ANSICodePage},        {&CPM_NeXTToISO1(), icf::ISO1CodePage},
        {&CPM_NeXTToLatinTwo(), icf::LatinTwoCodePage}, {&CPM_NeXTToDocument(), icf::DocumentCodePage},
    };
    // The first table with a nonzero entry names the page. For example, a code whose UCS and
    // Macintosh entries are 0 and whose ANSI entry is 0xC4 yields {ANSICodePage, 0xC4}.
    for (const auto& [table, name] : order)
        if (const unsigned char code = (*table)[index])
            return ICFCharacterToken{name, code};
    return std::nullopt;
}

const CodePageTable* codePageToNeXT(std::string_view name)
{
    // Names are compared exactly, case included; any other name gives nullptr.
    if (name == icf::MacCodePage)
        return &CPM_MacToNeXT();
    if (name == icf::PCCodePage)
        return &CPM_PCToNeXT();
    if (name == icf::WindowsCodePage)
        return &CPM_WindowsToNeXT();
    if (name == icf::ISO1CodePage)
        return &CPM_ISO1ToNeXT();
    if (name == icf::ANSICodePage)
        return &CPM_ANSIToNeXT();
    if (name == icf::InterCodePage)
        return &CPM_InterToNeXT();
    if (name == icf::LatinTwoCodePage)
        return &CPM_LatinTwoToNeXT();
    if (name == icf::DocumentCodePage)
        return &CPM_DocumentToNeXT();
    return nullptr;
}

unsigned char CPMToNext(std::string_view codePageName, std::string_view hexDigits)
{
    // Empty digits give 0, the same answer as "00" or an unknown code.
    if (hexDigits.empty())
        return 0;
    unsigned value = 0;
    for (const char c : hexDigits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * 16 + unsigned(digit);
        // Checked after every digit, so a long string cannot overflow: "1F4" stops at its third
        // digit, while leading zeros pass, so "0041" gives 0x41.
        if (value >= 0x100)
            return 0;
    }
    // Below 0x80 the value is returned as it is, whatever the code page name; "E9" of a known page
    // reads entry 0x69 of its table.
    if (value < 0x80)
        return static_cast<unsigned char>(value);
    const CodePageTable* table = codePageToNeXT(codePageName);
    return table ? (*table)[value - 0x80] : 0;
}

std::string msHex(unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // High nibble first, then the low one: 0x0A gives "0A".
    return {digits[byte >> 4], digits[byte & 0xF]};
}
