#include "bundles/remotix/SYAsciiToRTFStream.h"

#include "core/Encoding.h"

#include <cstdio>

namespace {

// Windows-1252 0x80 to 0x9F; 0 where the set has no character.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Works as the reverse of the byte decoding below: 0xA0 to 0xFF map to themselves, any other
// character is searched for in the table with its zero slots skipped, and -1 means no ANSI code.
int ansiCode(char32_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] && Cp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

void appendUnicode(std::string& out, char32_t c)
{
    char buffer[24];
    if (int code = ansiCode(c); code >= 0) {
        std::snprintf(buffer, sizeof buffer, "\\'%02x", code);
        out += buffer;
        return;
    }
    auto one = [&](unsigned unit) {
        std::snprintf(buffer, sizeof buffer, "\\u%d?", int(static_cast<short>(unit)));
        out += buffer;
    };
    // A code point beyond 0xFFFF is split into a UTF-16 surrogate pair: U+1F600 less 0x10000 is
    // 0xF600, giving the units 0xD83D and 0xDE00.
    if (c > 0xFFFF) {
        c -= 0x10000;
        one(0xD800 + unsigned(c >> 10));
        one(0xDC00 + unsigned(c & 0x3FF));
    } else {
        one(unsigned(c));
    }
}

} // namespace

std::optional<std::string> SYAsciiToRTFStream(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const std::string& in = *text;
    std::string out = "{\\rtf0\\ansi \\deftab720\\pard ";
    // The encoding is chosen once for the whole text, so one invalid sequence makes every
    // non-ASCII byte read as Windows-1252.
    const bool utf8 = kit::isWellFormedUTF8(in);
    std::size_t pos = 0;
    while (pos < in.size()) {
        const unsigned char byte = static_cast<unsigned char>(in[pos]);
        if (byte == '\r') {
            // CR LF is one line end; a lone CR ends the line too.
            out += "\\\n";
            pos += pos + 1 < in.size() && in[pos + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (byte < 0x80) {
            // A backslash before the newline makes it a paragraph break, the same output the CR
            // branch writes.
            if (byte == '{' || byte == '}' || byte == '\\' || byte == '\n')
                out += '\\';
            out += char(byte);
            ++pos;
            continue;
        }
        char32_t c = byte;
        if (utf8) {
            // This branch does not advance pos itself, so the loop relies on nextUTF8 moving it
            // past the sequence it read.
            std::optional<char32_t> decoded = kit::nextUTF8(in, pos);
            c = decoded.value_or(U'?');
        } else {
            c = byte >= 0xA0 ? char32_t(byte) : Cp1252High[byte - 0x80] ? Cp1252High[byte - 0x80] : char32_t(U'?');
            ++pos;
        }
        appendUnicode(out, c);
    }
    out += '}';
    return out;
}
