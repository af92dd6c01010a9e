#pragma once

// The interchange format's writer primitives: tokens (ESC GS, a
// three-character code, arguments each ended by US, RS), lengths in twips or
// tenths of an inch, and characters of the documents' set as character
// tokens.

#include "foundation/ZMemoryStream.h"

#include <string_view>

class ICFMemoryStream : public ZMemoryStream {
public:
    ICFMemoryStream() = default;

    // ESC GS.
    void writeBeginToken();
    // ESC GS and the code, padded with blanks or cut to three characters.
    void writeOpenToken(std::string_view code);
    // ESC GS, the code as above, RS.
    void writeSimpleToken(std::string_view code);
    // US.
    void writeArgumentSeparator();
    // RS.
    void writeEndToken();
    // Points as whole twips (points x 20, cut toward zero), then US.
    void writeTwips(float points);
    // Points as whole tenths of an inch (points / 7.2, cut toward zero, a
    // multiple of 7.2 points giving its exact count), then US.
    void writeTenths(float points);

    // The whole counts written for a length; NaN gives 0 and values beyond
    // an int's range saturate.
    static int twipsOf(float points);
    static int tenthsOf(float points);
};

// One character of the documents' set: nothing for 0; the byte itself below
// 0x80, but the left quote 0x60; else a UCS token when code page 437 has
// it, an XCS token of the first of the Macintosh, ANSI, ISO 8859-1, PC Latin
// 2 code pages and the documents' own set that has it followed by the
// placeholder "_" (icfCharacterToken), or "_" alone for a code without a
// character. False for that last case: the character is lost.
bool encodeNextToMS(ICFMemoryStream* stream, unsigned char character);
