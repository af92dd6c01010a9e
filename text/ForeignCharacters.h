#pragma once

// Characters of other programs' text (pages, RTF, interchange files, plain
// text, the clipboard) in the documents' set, the same for every reader.
// What the set has is itself. Unicode's other spaces part words as a space
// does: a no-break one (U+00A0, U+2007 figure, U+202F narrow) is the set's
// no-break space 0x80, every other (the Zs class: U+1680, U+2000-U+200A,
// U+205F, U+3000) a plain space. A character the set lacks that has a plain
// equivalent in it is that: the hyphens U+2010 and U+2011 and the minus sign
// U+2212 a hyphen, the figure dash U+2012 the en dash, the quotation dash
// U+2015 the em dash. ASCII's grave accent is the set's grave accent 0xC1
// (the kit's table), never the text engine's left quote 0x60.
// The zero-width ones (U+200B, the word joiner U+2060, U+FEFF inside text)
// part nothing on the page and hold no letter: they are left out, and
// nothing is lost by it.
//
// A combining accent (U+0300-U+036F, as macOS and some converters write
// "é" as "e" and U+0301) goes over the letter before it: the two are the
// set's precomposed letter where it has one. Only an accent that makes no
// letter of the set is lost.

#include <optional>
#include <string>

namespace foreignchars {

// The documents' code for the character; std::nullopt when it has none.
std::optional<unsigned char> documentCode(char32_t ch);

// Whether leaving the character out loses nothing the page shows.
bool leavesNothing(char32_t ch);

// Whether the character is a combining mark, which belongs to the letter
// before it.
bool isCombiningMark(char32_t ch);

// The documents' code of the letter `code` (a code of the set) with the
// combining mark over it; std::nullopt when the set has no such letter.
std::optional<unsigned char> composedCode(unsigned char code, char32_t mark);

// Appends the character's code to document text: a combining mark is
// composed with the last letter already there. False when the set has
// no code for it (nothing is appended).
bool appendDocumentCharacter(std::string& text, char32_t ch);

} // namespace foreignchars
