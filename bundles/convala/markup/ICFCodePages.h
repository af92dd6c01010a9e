#pragma once

// The interchange format's bytes: the control bytes that frame its tokens,
// and the ten tables between the documents' character set and the foreign
// code pages that its character tokens name. Shared by the reader and the
// writer.
//
// Each table has 128 entries, indexed by code - 0x80; an entry 0 means the
// code has no equivalent. Codes below 0x80 are the same everywhere and never
// looked up. The tables are made once from the kit's Unicode table of the
// documents' set and the code pages' own (the kit's MacRoman, the C
// library's iconv for the others), so that an entry maps a code to the same
// character (or its plain equivalent, as every reader takes foreign text).
//
// The writer's tables are tried in order (UCS, Macintosh, ANSI, ISO 8859-1,
// PC code page 852, then the documents' own set), so each holds only the
// characters the tables before it lack. Code page 852 carries the two
// letters none of the others has (L with stroke, in both cases), and the
// documents' own set the one character no foreign page has (the spacing
// grave accent), each as a character of a named code page, which a reader
// that knows no such page shows as the writer's "_". The text engine's left
// quote 0x60, ASCII's grave accent, goes as a character token too, so that
// other readers have the quotation mark it is.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace icf {

inline constexpr unsigned char ESC = 0x1B; // first byte of every token
inline constexpr unsigned char GS = 0x1D; // second byte of every token
inline constexpr unsigned char RS = 0x1E; // ends a token
inline constexpr unsigned char US = 0x1F; // ends each argument

// The code-page names that character tokens carry.
inline constexpr std::string_view MacCodePage = "9999";
inline constexpr std::string_view PCCodePage = "437";
inline constexpr std::string_view WindowsCodePage = "9998";
inline constexpr std::string_view ISO1CodePage = "8591";
inline constexpr std::string_view ANSICodePage = "819";
inline constexpr std::string_view InterCodePage = "850";
inline constexpr std::string_view LatinTwoCodePage = "852";
// The documents' own character set, whose codes are its characters.
inline constexpr std::string_view DocumentCodePage = "NEXTSTEP";

} // namespace icf

using CodePageTable = std::array<unsigned char, 128>;

// Foreign code page to the documents' set.
const CodePageTable& CPM_MacToNeXT();
const CodePageTable& CPM_PCToNeXT(); // code page 437, also that of UCS tokens
const CodePageTable& CPM_WindowsToNeXT(); // the rows where Windows differs from ISO 8859-1
const CodePageTable& CPM_ISO1ToNeXT();
const CodePageTable& CPM_ANSIToNeXT(); // Windows 1252
const CodePageTable& CPM_InterToNeXT(); // code page 850
const CodePageTable& CPM_LatinTwoToNeXT(); // code page 852 (Central European)
const CodePageTable& CPM_DocumentToNeXT(); // the documents' own set: each code itself
// The documents' set to foreign code pages, in the writer's order.
const CodePageTable& CPM_NeXTToUCS();
const CodePageTable& CPM_NeXTToMAC();
const CodePageTable& CPM_NeXTToANSI();
const CodePageTable& CPM_NeXTToISO1();
const CodePageTable& CPM_NeXTToLatinTwo();
const CodePageTable& CPM_NeXTToDocument();

// The character token that carries a character of the documents' set: the
// code page (PCCodePage for a UCS token) and the code, from the first of
// the writer's tables that has it. std::nullopt for a code below 0x80 that
// is its own ASCII byte (all but the left quote) and for a code without a
// character.
struct ICFCharacterToken {
    std::string_view codePage;
    unsigned char code = 0;
};
std::optional<ICFCharacterToken> icfCharacterToken(unsigned char character);

// The table a character token's code-page name reads through; nullptr for a
// name that is none of the eight.
const CodePageTable* codePageToNeXT(std::string_view codePageName);

// The character of the documents' set that the code (hexadecimal digits, the
// form of character tokens) of the named code page stands for: the value
// itself below 0x80; 0 for values of 0x100 and more, for text that is no
// hexadecimal number, for an unknown code page and for a code without an
// equivalent.
unsigned char CPMToNext(std::string_view codePageName, std::string_view hexDigits);

// Two upper-case hexadecimal digits (0xE9 gives "E9").
std::string msHex(unsigned char byte);
