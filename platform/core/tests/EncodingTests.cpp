/*
 * Exercises the kit encoding layer for three single-byte character sets, covering: conversion
 * between codes and Unicode characters, glyph names, direct NeXTSTEP-to-MacRoman conversion, UTF-8
 * decoding and encoding, and the byte character-class table. Most tests are table driven: a local
 * Case struct lists expected values, and a loop checks each one, streaming the encoding name and
 * code into the failure message. Other tests sweep all 256 codes or all 65536 two-byte inputs to
 * check properties a table could miss, such as round trips, one kind per character and lossy
 * output never growing. The locale test changes the process-wide C locale and restores it before
 * returning.
 */
#include "core/CharClass.h"
#include "core/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

using kit::Encoding;

namespace {

// The encodings the sweeping tests loop over; an encoding left out of this array escapes the
// exhaustive glyph-name and two-byte checks.
const Encoding kAllEncodings[] = {Encoding::NeXTSTEP, Encoding::MacRoman, Encoding::Symbol};

// Gives a readable label for failure messages; the switch covers the three enumerators tested
// here, and the trailing return is reached only for a value outside them, such as one made by a
// cast.
const char* encodingName(Encoding e)
{
    switch (e) {
    case Encoding::NeXTSTEP: return "NeXTSTEP";
    case Encoding::MacRoman: return "MacRoman";
    case Encoding::Symbol: return "Symbol";
    }
    return "?";
}

// Builds a string from byte values written as numbers, so codes above 0x7F need no escapes; each
// unsigned char is converted to char by the iterator-range constructor, and a zero byte is kept
// rather than ending the string.
std::string bytes(std::initializer_list<unsigned char> codes)
{
    return std::string(codes.begin(), codes.end());
}

} // namespace

// ---------------------------------------------------------------------------
// Code <-> Unicode

TEST(EncodingRoundTrip, EveryDefinedCodeComesBack)
{
    struct Case {
        Encoding encoding;
        int definedCount;
    };
    // NeXTSTEP lacks 0xFE and 0xFF; Mac OS Roman has all 256; Symbol has
    // 0x20-0x7E and 0xA0-0xFE.
    const Case cases[] = {{Encoding::NeXTSTEP, 254}, {Encoding::MacRoman, 256}, {Encoding::Symbol, 190}};
    // The expected counts follow the comment above: NeXTSTEP 256 - 2 = 254, and Symbol 95 codes in
    // 0x20-0x7E plus 95 in 0xA0-0xFE = 190. Checking the count as well as the round trip catches a
    // code that wrongly decodes to nothing, which the inner loop alone would skip.
    for (const auto& c : cases) {
        int defined = 0;
        for (int code = 0; code < 256; ++code) {
            const auto ch = kit::toUnicode(c.encoding, static_cast<unsigned char>(code));
            if (!ch)
                continue;
            ++defined;
            // Requiring fromUnicode to return this same code means toUnicode is one-to-one on the
            // defined codes of each encoding: two codes decoding to one character would fail here.
            const auto back = kit::fromUnicode(c.encoding, *ch);
            ASSERT_TRUE(back.has_value()) << encodingName(c.encoding) << " code " << code;
            EXPECT_EQ(*back, code) << encodingName(c.encoding) << " code " << code;
        }
        EXPECT_EQ(defined, c.definedCount) << encodingName(c.encoding);
    }
}

TEST(EncodingRoundTrip, SpecialCodes)
{
    struct Case {
        Encoding encoding;
        unsigned char code;
        char32_t unicode;
    };
    // Each row is checked in both directions: the code must decode to the character and the
    // character must encode back to the code, so a row here cannot describe a one-way mapping.
    const Case cases[] = {
        {Encoding::NeXTSTEP, 0x80, U'\u00A0'}, // no-break space
        {Encoding::NeXTSTEP, 0xAE, U'\uFB01'}, // fi
        {Encoding::NeXTSTEP, 0xAF, U'\uFB02'}, // fl
        {Encoding::NeXTSTEP, 0xD0, U'\u2014'}, // em dash
        {Encoding::NeXTSTEP, 0xB1, U'\u2013'}, // en dash
        {Encoding::NeXTSTEP, 0xAA, U'\u201C'},
        {Encoding::NeXTSTEP, 0xBA, U'\u201D'},
        {Encoding::NeXTSTEP, 0xAB, U'\u00AB'},
        {Encoding::NeXTSTEP, 0xBB, U'\u00BB'},
        {Encoding::NeXTSTEP, 0x60, U'\u2018'}, // the text engine's left quote, as it prints
        {Encoding::NeXTSTEP, 0xC1, U'`'},      // the spacing grave accent, ASCII's
        {Encoding::NeXTSTEP, 0x27, U'\u0027'}, // stays ASCII
        {Encoding::NeXTSTEP, 0xA9, U'\u2019'},
        {Encoding::NeXTSTEP, 0xE8, U'\u0141'}, // Lslash
        {Encoding::NeXTSTEP, 0x0A, U'\n'},
        {Encoding::MacRoman, 0xDB, U'\u20AC'}, // euro since Mac OS 8.5
        {Encoding::MacRoman, 0xF0, U'\uF8FF'}, // Apple logo
        {Encoding::MacRoman, 0xDE, U'\uFB01'},
        {Encoding::MacRoman, 0xBD, U'\u03A9'},
        {Encoding::MacRoman, 0xCA, U'\u00A0'},
        {Encoding::MacRoman, 0x7F, U'\u007F'},
        {Encoding::Symbol, 0x41, U'\u0391'}, // Alpha
        {Encoding::Symbol, 0x61, U'\u03B1'}, // alpha
        {Encoding::Symbol, 0x22, U'\u2200'}, // universal
        {Encoding::Symbol, 0x24, U'\u2203'}, // existential
        {Encoding::Symbol, 0x27, U'\u220B'}, // suchthat
        {Encoding::Symbol, 0x2D, U'\u2212'}, // minus
        {Encoding::Symbol, 0xA0, U'\u20AC'}, // Euro
        {Encoding::Symbol, 0xD2, U'\uF6DA'}, // registerserif
        {Encoding::Symbol, 0xE0, U'\u25CA'}, // lozenge
        {Encoding::Symbol, 0xF0, U'\uF8FF'}, // apple
    };
    for (const auto& c : cases) {
        const auto ch = kit::toUnicode(c.encoding, c.code);
        ASSERT_TRUE(ch.has_value()) << encodingName(c.encoding) << " " << int(c.code);
        EXPECT_EQ(static_cast<std::uint32_t>(*ch), static_cast<std::uint32_t>(c.unicode))
            << encodingName(c.encoding) << " " << int(c.code);
        EXPECT_EQ(kit::fromUnicode(c.encoding, c.unicode), c.code) << encodingName(c.encoding) << " " << int(c.code);
    }
}

TEST(EncodingRoundTrip, UndefinedCodesAndCharacters)
{
    // A missing code comes back as an empty optional, which EXPECT_FALSE reads through the
    // optional's bool conversion.
    EXPECT_FALSE(kit::toUnicode(Encoding::NeXTSTEP, 0xFE));
    EXPECT_FALSE(kit::toUnicode(Encoding::NeXTSTEP, 0xFF));
    // These Symbol codes sit just outside its two defined ranges, 0x20-0x7E and 0xA0-0xFE, so both
    // range edges are checked.
    EXPECT_FALSE(kit::toUnicode(Encoding::Symbol, 0x00));
    EXPECT_FALSE(kit::toUnicode(Encoding::Symbol, 0x7F));
    EXPECT_FALSE(kit::toUnicode(Encoding::Symbol, 0x80));
    EXPECT_FALSE(kit::toUnicode(Encoding::Symbol, 0xFF));

    EXPECT_FALSE(kit::fromUnicode(Encoding::NeXTSTEP, U'\u6F22')); // a CJK ideograph
    EXPECT_FALSE(kit::fromUnicode(Encoding::NeXTSTEP, U'\u20AC')); // no euro in NeXTSTEP
    EXPECT_FALSE(kit::fromUnicode(Encoding::MacRoman, U'\u0141')); // no Lslash in Mac OS Roman
    EXPECT_FALSE(kit::fromUnicode(Encoding::Symbol, U'a'));
    // Values at and above 0x110000 lie beyond the Unicode range and must be rejected like any
    // unmapped character.
    EXPECT_FALSE(kit::fromUnicode(Encoding::NeXTSTEP, 0x110000));
    EXPECT_FALSE(kit::fromUnicode(Encoding::NeXTSTEP, 0xFFFFFFFF));
}

TEST(EncodingRoundTrip, OneWayMappings)
{
    // ASCII's grave accent is the set's spacing grave accent, never the
    // text engine's left quote, and the modifier letter grave is it too;
    // the Symbol font's secondary characters.
    EXPECT_EQ(kit::fromUnicode(Encoding::NeXTSTEP, U'`'), 0xC1);
    EXPECT_EQ(kit::fromUnicode(Encoding::NeXTSTEP, U'\u02CB'), 0xC1);
    EXPECT_EQ(kit::fromUnicode(Encoding::NeXTSTEP, U'\u2018'), 0x60);
    // The string conversions use the same per-character mapping, so ASCII grave accents in UTF-8
    // text become 0xC1 in both the strict and the lossy path.
    EXPECT_EQ(kit::fromUTF8(Encoding::NeXTSTEP, "`q`"), std::optional<std::string>("\xC1q\xC1"));
    EXPECT_EQ(kit::fromUTF8Lossy(Encoding::NeXTSTEP, "`q").bytes, "\xC1q");
    // MacRoman has no such split: its 0x60 is the plain grave accent.
    EXPECT_EQ(kit::fromUnicode(Encoding::MacRoman, U'`'), 0x60);
    // Several characters may encode to one Symbol code: U+00A0 and a space both give 0x20, and
    // U+2126 and U+03A9 both give 0x57.
    EXPECT_EQ(kit::fromUnicode(Encoding::Symbol, U'\u00A0'), 0x20);
    EXPECT_EQ(kit::fromUnicode(Encoding::Symbol, U'\u2126'), 0x57);
    EXPECT_EQ(kit::fromUnicode(Encoding::Symbol, U'\u00B5'), 0x6D);
    // The primary mapping stays the code's own.
    EXPECT_EQ(kit::fromUnicode(Encoding::Symbol, U' '), 0x20);
    EXPECT_EQ(kit::fromUnicode(Encoding::Symbol, U'\u03A9'), 0x57);
}

// ---------------------------------------------------------------------------
// Glyph names

TEST(EncodingGlyphNames, Table)
{
    struct Case {
        Encoding encoding;
        unsigned char code;
        const char* name;
    };
    // An empty expected name marks a code with no glyph: an undefined code such as NeXTSTEP 0xFE
    // or Symbol 0x80, or a control code such as 0x0A.
    const Case cases[] = {
        {Encoding::NeXTSTEP, 0x20, "space"},
        {Encoding::NeXTSTEP, 0x41, "A"},
        {Encoding::NeXTSTEP, 0x27, "quoteright"},
        {Encoding::NeXTSTEP, 0x60, "quoteleft"},
        {Encoding::NeXTSTEP, 0x80, "space"},
        {Encoding::NeXTSTEP, 0x82, "Aacute"},
        {Encoding::NeXTSTEP, 0xA4, "fraction"},
        {Encoding::NeXTSTEP, 0xA6, "florin"},
        {Encoding::NeXTSTEP, 0xAA, "quotedblleft"},
        {Encoding::NeXTSTEP, 0xAB, "guillemotleft"},
        {Encoding::NeXTSTEP, 0xAE, "fi"},
        {Encoding::NeXTSTEP, 0xAF, "fl"},
        {Encoding::NeXTSTEP, 0xB1, "endash"},
        {Encoding::NeXTSTEP, 0xBC, "ellipsis"},
        {Encoding::NeXTSTEP, 0xBD, "perthousand"},
        {Encoding::NeXTSTEP, 0xC1, "grave"},
        {Encoding::NeXTSTEP, 0xD0, "emdash"},
        {Encoding::NeXTSTEP, 0xE3, "ordfeminine"},
        {Encoding::NeXTSTEP, 0xE8, "Lslash"},
        {Encoding::NeXTSTEP, 0xF5, "dotlessi"},
        {Encoding::NeXTSTEP, 0xFB, "germandbls"},
        {Encoding::NeXTSTEP, 0xFE, ""},
        {Encoding::NeXTSTEP, 0x0A, ""},
        {Encoding::MacRoman, 0x27, "quotesingle"},
        {Encoding::MacRoman, 0x60, "grave"},
        {Encoding::MacRoman, 0xDB, "Euro"},
        {Encoding::MacRoman, 0xCE, "OE"},
        {Encoding::MacRoman, 0xCF, "oe"},
        {Encoding::MacRoman, 0xF0, "apple"},
        {Encoding::Symbol, 0x20, "space"},
        {Encoding::Symbol, 0x21, "exclam"},
        {Encoding::Symbol, 0x22, "universal"},
        {Encoding::Symbol, 0x23, "numbersign"},
        {Encoding::Symbol, 0x24, "existential"},
        {Encoding::Symbol, 0x41, "Alpha"},
        {Encoding::Symbol, 0x61, "alpha"},
        {Encoding::Symbol, 0xF0, "apple"},
        {Encoding::Symbol, 0x80, ""},
    };
    // Names follow the glyph, not the decoded character: NeXTSTEP 0x80 decodes to U+00A0 yet is
    // named space, and 0x27 decodes to ASCII U+0027 yet is named quoteright.
    for (const auto& c : cases)
        EXPECT_EQ(kit::glyphName(c.encoding, c.code), c.name) << encodingName(c.encoding) << " " << int(c.code);
}

TEST(EncodingGlyphNames, EveryPrintableCodeHasAName)
{
    // Control characters have no glyph; every other defined code has one.
    for (Encoding e : kAllEncodings) {
        for (int code = 0; code < 256; ++code) {
            const auto c = static_cast<unsigned char>(code);
            const auto ch = kit::toUnicode(e, c);
            // The name must be empty exactly when the code is undefined or decodes to a control,
            // below U+0020 or U+007F. So NeXTSTEP 0x0A, which decodes to a newline, has no name,
            // and every defined printable code must have one.
            const bool control = ch && (*ch < 0x20 || *ch == 0x7F);
            EXPECT_EQ(kit::glyphName(e, c).empty(), !ch || control) << encodingName(e) << " " << code;
        }
    }
}

TEST(EncodingGlyphNames, GlyphUnicodeShowsTheEngineQuotes)
{
    // glyphUnicode gives the character the glyph shows, which can differ from toUnicode: NeXTSTEP
    // 0x27 decodes to U+0027 but shows U+2019, while MacRoman 0x27 shows the plain apostrophe. An
    // undefined code gives an empty optional.
    EXPECT_EQ(kit::glyphUnicode(Encoding::NeXTSTEP, 0x27), U'\u2019');
    EXPECT_EQ(kit::glyphUnicode(Encoding::NeXTSTEP, 0x60), U'\u2018');
    EXPECT_EQ(kit::glyphUnicode(Encoding::NeXTSTEP, 0xAE), U'\uFB01');
    EXPECT_EQ(kit::glyphUnicode(Encoding::MacRoman, 0x27), U'\'');
    EXPECT_FALSE(kit::glyphUnicode(Encoding::NeXTSTEP, 0xFF));
}

// ---------------------------------------------------------------------------
// NeXTSTEP <-> Mac OS Roman

TEST(EncodingDirect, AccentedLettersBothWays)
{
    struct Case {
        unsigned char nextstep;
        unsigned char macRoman;
    };
    // Each pair is checked both ways, so the two direct maps must be inverse on these codes; plain
    // ASCII letters map to themselves.
    const Case cases[] = {
        {0xDD, 0x8E}, // eacute
        {0xF6, 0x9F}, // udieresis
        {0xE7, 0x96}, // ntilde
        {0xFB, 0xA7}, // germandbls
        {0xE1, 0xAE}, // AE
        {0xF9, 0xBF}, // oslash
        {0xAE, 0xDE}, // fi ligature
        {0x80, 0xCA}, // no-break space
        {'e', 'e'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::nextstepToMacRoman(c.nextstep), c.macRoman) << int(c.nextstep);
        EXPECT_EQ(kit::macRomanToNextstep(c.macRoman), c.nextstep) << int(c.macRoman);
    }
}

TEST(EncodingDirect, CodesWithoutCounterpart)
{
    // A code whose character the other set lacks gives an empty optional rather than a substitute
    // byte.
    EXPECT_FALSE(kit::nextstepToMacRoman(0xE8)); // Lslash
    EXPECT_FALSE(kit::nextstepToMacRoman(0xFF)); // undefined
    EXPECT_FALSE(kit::macRomanToNextstep(0xAD)); // notequal
    EXPECT_FALSE(kit::macRomanToNextstep(0xF0)); // apple
}

TEST(EncodingDirect, Words)
{
    // Whole strings convert byte by byte and round trip when every byte has a counterpart.
    const std::string nextstepWord = bytes({'M', 0xF6, 'l', 'l', 'e', 'r'}); // "Müller"
    const auto mac = kit::nextstepToMacRoman(nextstepWord);
    ASSERT_TRUE(mac);
    EXPECT_EQ(*mac, bytes({'M', 0x9F, 'l', 'l', 'e', 'r'}));
    EXPECT_EQ(kit::macRomanToNextstep(*mac), nextstepWord);

    // One byte without a counterpart, here 0xE8, makes the whole conversion fail instead of giving
    // a partial string. Empty input succeeds with an empty string, so callers must tell an empty
    // optional from an empty result.
    EXPECT_FALSE(kit::nextstepToMacRoman(bytes({0xE8, 'o', 'd', 'z'}))); // "Łodz"
    EXPECT_EQ(kit::nextstepToMacRoman(std::string_view()), std::string());
}

// ---------------------------------------------------------------------------
// UTF-8

TEST(EncodingUTF8, ToUTF8)
{
    // Each NeXTSTEP byte expands to its character's UTF-8 bytes: 0xDD becomes the two bytes of
    // U+00E9, and 0xD0 the three of U+2014.
    EXPECT_EQ(kit::toUTF8(Encoding::NeXTSTEP, bytes({'c', 'a', 'f', 0xDD, ' ', 0xAE, 'x', 0xD0})),
        "caf\u00E9 \uFB01x\u2014");
    // An undefined byte becomes U+FFFD rather than failing, so toUTF8 returns a plain string with
    // no failure case.
    EXPECT_EQ(kit::toUTF8(Encoding::NeXTSTEP, bytes({'a', 0xFF})), "a\uFFFD");
    // The same ASCII bytes read as Symbol decode to Greek letters, so the encoding argument, not
    // the bytes, decides the text.
    EXPECT_EQ(kit::toUTF8(Encoding::Symbol, "abc"), "\u03B1\u03B2\u03C7");
    // The length comes from the string, not from a terminator: a single zero byte stays one zero
    // byte.
    EXPECT_EQ(kit::toUTF8(Encoding::MacRoman, std::string(1, '\0')), std::string(1, '\0'));
}

TEST(EncodingUTF8, FromUTF8)
{
    // The text uses only characters NeXTSTEP has, so strict conversion succeeds, giving 16 bytes
    // for 16 characters. Decoding the result gives back the same UTF-8.
    const std::string text = "na\u00EFve \u201Cfi\u201D \u2014 \u00AB1\u00BB";
    const auto nextstep = kit::fromUTF8(Encoding::NeXTSTEP, text);
    ASSERT_TRUE(nextstep);
    EXPECT_EQ(*nextstep, bytes({'n', 'a', 0xE5, 'v', 'e', ' ', 0xAA, 'f', 'i', 0xBA, ' ', 0xD0, ' ', 0xAB, '1', 0xBB}));
    EXPECT_EQ(kit::toUTF8(Encoding::NeXTSTEP, *nextstep), text);

    // In Symbol, U+03B1 encodes to 'a' and U+2200 to the double quote 0x22, matching SpecialCodes;
    // empty input gives an empty string, not an empty optional.
    EXPECT_EQ(kit::fromUTF8(Encoding::Symbol, "\u03B1\u2200"), std::string("a\""));
    EXPECT_EQ(kit::fromUTF8(Encoding::NeXTSTEP, ""), std::string());
}

TEST(EncodingUTF8, CharacterOutsideTheSet)
{
    // Strict conversion fails as a whole. The lossy one writes one '?' per unrepresentable
    // character, whatever its UTF-8 length, so the three-byte ideograph and the four-byte emoji
    // each cost one byte and are counted in substituted.
    const std::string text = "a\u6F22b\U0001F600c"; // a CJK ideograph and an emoji
    EXPECT_FALSE(kit::fromUTF8(Encoding::NeXTSTEP, text));

    const auto lossy = kit::fromUTF8Lossy(Encoding::NeXTSTEP, text);
    EXPECT_EQ(lossy.bytes, "a?b?c");
    EXPECT_EQ(lossy.substituted, 2u);

    const auto clean = kit::fromUTF8Lossy(Encoding::NeXTSTEP, "abc");
    EXPECT_EQ(clean.bytes, "abc");
    EXPECT_EQ(clean.substituted, 0u);
}

TEST(EncodingUTF8, WellFormedInputIsReadCharacterByCharacter)
{
    // One character of each UTF-8 length plus an embedded zero: 'a' and NUL in one byte, U+00E9 in
    // two, U+20AC in three, U+1F600 in four, then U+FEFF in three. The byte order mark is read as
    // an ordinary character, not skipped.
    const std::string text = std::string("a\0", 2) + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBB\xBF";
    EXPECT_TRUE(kit::isWellFormedUTF8(text));
    EXPECT_TRUE(kit::isWellFormedUTF8(""));
    std::vector<char32_t> read;
    // nextUTF8 reads one character at pos and moves pos past it; the loop depends on that advance
    // to end, and value_or turns a failure into '?' so it shows in the compared vector.
    for (std::size_t pos = 0; pos < text.size();)
        read.push_back(kit::nextUTF8(text, pos).value_or(U'?'));
    EXPECT_EQ(read, (std::vector<char32_t>{U'a', 0, 0xE9, 0x20AC, 0x1F600, 0xFEFF}));
}

TEST(EncodingUTF8, IllFormedInput)
{
    struct Case {
        std::string input;
        std::string lossy; // one '?' per maximal subpart
    };
    // A maximal subpart is the longest prefix that could still begin a valid sequence. E2 82 in
    // the third row is one such prefix and costs one '?'. In E0 80 AF the lead E0 cannot be
    // followed by 0x80, so each byte is its own subpart; the surrogate and above-range rows fail
    // at their second byte the same way.
    const Case cases[] = {
        {"\x80", "?"},                          // lone continuation byte
        {"a\xC3", "a?"},                         // truncated at the end
        {"a\xE2\x82z", "a?z"},                   // truncated in the middle
        {"\xC0\xAF", "??"},                      // overlong '/'
        {"\xE0\x80\xAF", "???"},                 // overlong, three bytes
        {"\xED\xA0\x80", "???"},                 // surrogate
        {"\xF4\x90\x80\x80", "????"},            // above U+10FFFF
        {"\xF0\x9F\x98", "?"},                   // truncated four-byte sequence
        {"\xFF\xFE", "??"},
        {std::string("x\0y", 3) + "\xC3", std::string("x\0y?", 4)},
    };
    // Every ill-formed input must fail both the validity check and strict conversion. substituted
    // must equal the count of '?' in the expected output, which works because no input here
    // contains a '?' of its own.
    for (const auto& c : cases) {
        EXPECT_FALSE(kit::isWellFormedUTF8(c.input)) << c.input;
        EXPECT_FALSE(kit::fromUTF8(Encoding::NeXTSTEP, c.input)) << c.input;
        const auto lossy = kit::fromUTF8Lossy(Encoding::NeXTSTEP, c.input);
        EXPECT_EQ(lossy.bytes, c.lossy) << c.input;
        EXPECT_EQ(lossy.substituted, static_cast<std::size_t>(std::count(c.lossy.begin(), c.lossy.end(), '?')))
            << c.input;
    }
}

TEST(EncodingUTF8, EveryTwoByteInputIsSafe)
{
    // Exhaustive over two-byte inputs: no crash, no read past the end, and
    // the lossy output never grows past the input.
    std::string input(2, '\0');
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            input[0] = static_cast<char>(a);
            input[1] = static_cast<char>(b);
            for (Encoding e : kAllEncodings) {
                const auto strict = kit::fromUTF8(e, input);
                const auto lossy = kit::fromUTF8Lossy(e, input);
                // Each decoded character yields one output byte and each ill-formed subpart one
                // '?', and each consumes at least one input byte, so the output is at most two
                // bytes.
                ASSERT_LE(lossy.bytes.size(), input.size());
                // Strict success must coincide with zero substitutions, and then both paths must
                // give the same bytes; ASSERT stops at the first mismatch instead of reporting
                // thousands.
                ASSERT_EQ(strict.has_value(), lossy.substituted == 0);
                if (strict) {
                    ASSERT_EQ(*strict, lossy.bytes);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Character classes of the documents' set

namespace {

// The expected classes of an upper- and a lower-case letter, each combining the letter flag with
// its case flag.
constexpr std::uint8_t kUp = kit::CharLetter | kit::CharUpper;
constexpr std::uint8_t kLow = kit::CharLetter | kit::CharLower;

// Records every answer the class functions give for all 256 codes: the class byte, both case
// mappings, and the eight predicates packed one per bit, giving 4 values per code and 1024 in all.
// Each bool promotes to int before shifting, so isControl lands in bit 7 and survives the cast
// back to a byte.
std::vector<std::uint8_t> snapshotClasses()
{
    std::vector<std::uint8_t> all;
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<unsigned char>(c);
        all.push_back(kit::charClass(code));
        all.push_back(kit::toUpper(code));
        all.push_back(kit::toLower(code));
        all.push_back(static_cast<std::uint8_t>(kit::isLetter(code) | kit::isUpper(code) << 1 |
                                                kit::isLower(code) << 2 | kit::isDigit(code) << 3 |
                                                kit::isPunct(code) << 4 | kit::isSpace(code) << 5 |
                                                kit::isAlnum(code) << 6 | kit::isControl(code) << 7));
    }
    return all;
}

} // namespace

TEST(CharClassTable, Table)
{
    struct Case {
        unsigned char code;
        std::uint8_t classes;
    };
    // The table follows the NeXTSTEP codes. Tab and newline are both space and control, and 0x80
    // is space only. Ligatures and dotlessi are lower-case letters, the feminine ordinal is a
    // letter with no case, and undefined codes have no class at all.
    const Case cases[] = {
        {'A', kUp},
        {'z', kLow},
        {'5', kit::CharDigit},
        {'!', kit::CharPunct},
        {'\'', kit::CharPunct},
        {'`', kit::CharPunct},
        {' ', kit::CharSpace},
        {'\t', kit::CharSpace | kit::CharControl},
        {'\n', kit::CharSpace | kit::CharControl},
        {0x00, kit::CharControl},
        {0x7F, kit::CharControl},
        {0x80, kit::CharSpace}, // no-break space
        {0x89, kUp},            // Eacute
        {0xDD, kLow},           // eacute
        {0x96, kUp},            // Odieresis
        {0xAE, kLow},           // fi
        {0xAF, kLow},           // fl
        {0xFB, kLow},           // germandbls
        {0xF1, kLow},           // ae
        {0xE1, kUp},            // AE
        {0xF9, kLow},           // oslash
        {0xF5, kLow},           // dotlessi
        {0xE3, kit::CharLetter}, // ordfeminine
        {0xD0, kit::CharPunct}, // emdash
        {0xB1, kit::CharPunct}, // endash
        {0xAA, kit::CharPunct}, // quotedblleft
        {0xAB, kit::CharPunct}, // guillemotleft
        {0xC9, kit::CharPunct}, // twosuperior
        {0xD2, kit::CharPunct}, // onequarter
        {0xC1, kit::CharPunct}, // grave accent
        {0x9E, kit::CharPunct}, // multiply
        {0xFE, 0},              // undefined
        {0xFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::charClass(c.code), c.classes) << std::hex << int(c.code);

    EXPECT_TRUE(kit::isAlnum('7'));
    EXPECT_TRUE(kit::isAlnum(0xAE));
    // isAlnum follows the class table: true for a digit and for the fi ligature, false for the em
    // dash.
    EXPECT_FALSE(kit::isAlnum(0xD0));
    // A plain (possibly signed) char converts to its byte.
    EXPECT_TRUE(kit::isLetter(static_cast<char>(0xDD)));
}

TEST(CharClassTable, EveryCharacterHasOneKind)
{
    // Each defined printable code is exactly one of letter, digit, space,
    // punctuation; upper and lower only on letters; undefined codes nothing.
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<unsigned char>(c);
        const auto classes = kit::charClass(code);
        // Undefined is judged by the NeXTSTEP decoding, which ties the class table to that
        // encoding's codes.
        if (!kit::toUnicode(Encoding::NeXTSTEP, code)) {
            EXPECT_EQ(classes, 0) << c;
            continue;
        }
        // Each predicate is a bool summed as 0 or 1. Controls other than spaces, such as 0x00 or
        // 0x7F, belong to none of the four kinds; every other defined code, tab and newline
        // included, belongs to exactly one.
        const int kinds = kit::isLetter(code) + kit::isDigit(code) + kit::isSpace(code) + kit::isPunct(code);
        EXPECT_EQ(kinds, kit::isControl(code) && !kit::isSpace(code) ? 0 : 1) << c;
        if (kit::isUpper(code) || kit::isLower(code)) {
            EXPECT_TRUE(kit::isLetter(code)) << c;
        }
        EXPECT_FALSE(kit::isUpper(code) && kit::isLower(code)) << c;
    }
}

TEST(CharClassTable, CaseMapping)
{
    struct Case {
        unsigned char lower;
        unsigned char upper;
    };
    // Each pair must map in both directions, so the two case mappings are exact inverses on these
    // codes.
    const Case pairs[] = {
        {'a', 'A'},
        {0xDD, 0x89}, // eacute
        {0xF6, 0x9A}, // udieresis
        {0xE7, 0x91}, // ntilde
        {0xF9, 0xE9}, // oslash
        {0xF1, 0xE1}, // ae
        {0xFA, 0xEA}, // oe
        {0xF8, 0xE8}, // lslash
        {0xE6, 0x90}, // eth
        {0xFC, 0x9C}, // thorn
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(kit::toUpper(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(kit::toLower(p.upper), p.lower) << int(p.upper);
    }
    // No capital in the set: unchanged.
    const unsigned char unchanged[] = {0xFB /* germandbls */, 0xAE /* fi */, 0xAF /* fl */,
                                       0xFD /* ydieresis */, 0x9D /* mu */, 0xD0 /* emdash */, '5'};
    for (unsigned char c : unchanged) {
        EXPECT_EQ(kit::toUpper(c), c) << int(c);
        EXPECT_EQ(kit::toLower(c), c) << int(c);
    }
    // dotlessi uppercases to ASCII 'I', but 'I' lowercases to 'i', so this mapping is one-way and
    // cannot be a pair above.
    EXPECT_EQ(kit::toUpper(0xF5), 'I'); // dotlessi
    EXPECT_EQ(kit::toLower('I'), 'i');

    // Case mapping keeps letters letters and agrees with the classes.
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<unsigned char>(c);
        if (kit::toUpper(code) != code) {
            EXPECT_TRUE(kit::isLower(code) && kit::isUpper(kit::toUpper(code))) << c;
        }
        if (kit::toLower(code) != code) {
            EXPECT_TRUE(kit::isUpper(code) && kit::isLower(kit::toLower(code))) << c;
        }
    }
}

TEST(CharClassTable, SameAnswersUnderAnyLocale)
{
    // The name is copied into a std::string before any other setlocale call, because the returned
    // pointer may be overwritten by the next call; a null result falls back to "C".
    const std::vector<std::uint8_t> before = snapshotClasses();
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current ? current : "C";

    bool triedOne = false;
    // A locale that is not installed makes setlocale return null and leaves the current locale
    // unchanged, so it is skipped.
    for (const char* name : {"de_DE.UTF-8", "de_DE.ISO-8859-1", "C.UTF-8"}) {
        if (!std::setlocale(LC_ALL, name))
            continue;
        triedOne = true;
        EXPECT_EQ(snapshotClasses(), before) << name;
    }
    // The saved locale is restored before the possible skip, so a skip never leaves the process in
    // a test locale for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    // With no test locale available, the test reports as skipped rather than passing without
    // having compared anything.
    if (!triedOne)
        GTEST_SKIP() << "none of the test locales is installed";
}
