/*
 * Writes interchange tokens into the memory stream: ESC GS to begin, a code padded or cut to three
 * characters, US after each argument and RS to end. Point lengths become whole twips or tenths
 * through a rounding that snaps values lying within float error of an integer, then truncates and
 * saturates to the int range. encodeNextToMS chooses, per byte, between the raw byte, a UCS token,
 * an XCS token followed by "_", or "_" alone.
 */
#include "bundles/convala/markup/ICFMemoryStream.h"

#include "bundles/convala/markup/ICFCodePages.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

namespace {

int saturatedTrunc(double value)
{
    // NaN fails both range comparisons below, so it is caught first and gives 0.
    if (std::isnan(value))
        return 0;
    // Clamping here keeps the cast from seeing an out-of-range double, whose conversion to int is
    // undefined.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

std::string threeCharacterCode(std::string_view code)
{
    // substr keeps at most three bytes and resize pads with blanks, so "P" becomes "P  " and
    // "ABCD" becomes "ABC".
    std::string padded(code.substr(0, 3));
    padded.resize(3, ' ');
    return padded;
}

// A length that is a whole count of the unit, held in a float, lands a
// rounding error away from that count, on either side; cutting toward zero
// would lose a whole unit below it. Only what is further off is cut.
int wholeCount(double count)
{
    const double nearest = std::nearbyint(count);
    // The tolerance grows with magnitude: 1.8f is 1.79999995, times 20 gives 35.99999905, within 4
    // x 1.19e-7 x 36 (about 1.7e-5) of 36, so 36 is written rather than 35.
    if (std::fabs(count - nearest) <= 4.0 * FLT_EPSILON * std::fmax(1.0, std::fabs(count)))
        return saturatedTrunc(nearest);
    return saturatedTrunc(count);
}

} // namespace

void ICFMemoryStream::writeBeginToken()
{
    putc(icf::ESC);
    putc(icf::GS);
}

void ICFMemoryStream::writeOpenToken(std::string_view code)
{
    writeBeginToken();
    const std::string padded = threeCharacterCode(code);
    write(padded.data(), 3);
}

void ICFMemoryStream::writeSimpleToken(std::string_view code)
{
    writeOpenToken(code);
    writeEndToken();
}

void ICFMemoryStream::writeArgumentSeparator() { putc(icf::US); }

void ICFMemoryStream::writeEndToken() { putc(icf::RS); }


// There are 20 twips in a point, and 7.2 points in a tenth of an inch because an inch is 72
// points.
int ICFMemoryStream::twipsOf(float points) { return wholeCount(double(points) * 20.0); }

int ICFMemoryStream::tenthsOf(float points) { return wholeCount(double(points) / 7.2); }

void ICFMemoryStream::writeTwips(float points)
{
    // The count is printed as signed decimal, and the US that follows closes it as one argument.
    printf("%d", twipsOf(points));
    writeArgumentSeparator();
}

void ICFMemoryStream::writeTenths(float points)
{
    printf("%d", tenthsOf(points));
    writeArgumentSeparator();
}

bool encodeNextToMS(ICFMemoryStream* stream, unsigned char character)
{
    // A null stream or a 0 byte writes nothing and answers true, since no character is lost.
    if (!stream || character == 0)
        return true;
    const std::optional<ICFCharacterToken> token = icfCharacterToken(character);
    if (!token) {
        // Without a token, bytes from 0x80 upward have no character and become "_"; lower bytes
        // are written unchanged.
        if (character >= 0x80) {
            stream->putc('_');
            return false;
        }
        stream->putc(character);
        return true;
    }
    // A code page 437 character is written as a UCS token carrying only the hex code, with no "_"
    // after it.
    if (token->codePage == icf::PCCodePage) {
        stream->writeOpenToken("UCS");
        stream->printf("%s", msHex(token->code).c_str());
        stream->writeEndToken();
        return true;
    }
    // XCS takes two US-ended arguments, the code page name and then the hex code, and "_" is
    // written after RS.
    stream->writeOpenToken("XCS");
    stream->write(token->codePage.data(), static_cast<int>(token->codePage.size()));
    stream->writeArgumentSeparator();
    stream->printf("%s", msHex(token->code).c_str());
    stream->writeArgumentSeparator();
    stream->writeEndToken();
    stream->putc('_');
    return true;
}
