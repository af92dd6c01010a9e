#pragma once

// Characters of other programs' text (pages, RTF, interchange files, plain
// text, the clipboard) in the documents' set, the same for every reader.
// What the set has is itself. Unicode's other spaces part words as a space
// does: a no-break one (U+00A0, U+2007 figure, U+202F narrow) is the set's
// no-break space 0x80, every other (the Zs class: U+1680, U+2000-U+200A,
// U+205F, U+3000) a plain space. The non-breaking hyphen U+2011 is a hyphen.
// The zero-width ones (U+200B, the word joiner U+2060, U+FEFF inside text)
// part nothing on the page and hold no letter: they are left out, and
// nothing is lost by it.

#include <optional>

namespace foreignchars {

// The documents' code for the character; std::nullopt when it has none.
std::optional<unsigned char> documentCode(char32_t ch);

// Whether leaving the character out loses nothing the page shows.
bool leavesNothing(char32_t ch);

} // namespace foreignchars
