#include "foundation/PlainTextRTF.h"

#include "core/ByteSteps.h"
#include "core/Encoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

constexpr bool needsEscape(unsigned char c) { return c == '{' || c == '}' || c == '\\' || c == '\n' || c == '\r'; }

// Control characters that stand between words: NUL and vertical tab are a
// space, a form feed a page break.
constexpr bool standsForSpace(unsigned char c) { return c == 0 || c == '\v'; }
constexpr bool isReplaced(unsigned char c) { return standsForSpace(c) || c == '\f'; }

// What ends a run copied whole: an escape always, a byte of the upper half
// when the text goes as Unicode. One lookup a byte.
constexpr unsigned char EndsRunAlways = 1;
constexpr unsigned char EndsUnicodeRun = 2;
constexpr std::array<unsigned char, 256> RunEnds = [] {
    std::array<unsigned char, 256> ends{};
    for (int c = 0; c < 256; ++c) {
        const bool escape = needsEscape(static_cast<unsigned char>(c)) || isReplaced(static_cast<unsigned char>(c));
        ends[std::size_t(c)] = static_cast<unsigned char>((escape ? EndsRunAlways : 0) |
                                                          (escape || c >= 0x80 ? EndsUnicodeRun : 0));
    }
    return ends;
}();

// Where a sixteen-byte step from `from` on meets a byte that may end a run
// (a byte to escape or below 0x20; with `high`, one of the upper half too):
// the bytes before it need no look each.
std::size_t plainStretchEnd(std::string_view text, std::size_t from, bool high)
{
    const unsigned char upper = high ? 0x7F : 0xFF;
    // Line ends are among the bytes below 0x20.
    return kit::unmarkedStepsEnd(text, from, [upper](kit::Bytes16 v) {
        return (v < 0x20) | (v > upper) | (v == '{') | (v == '}') | (v == '\\');
    });
}

// True when every byte is ASCII, eight at a time.
bool isASCII(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, sizeof chunk);
        if (chunk & 0x8080808080808080ull)
            return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// "\uN" takes a signed 16-bit number; a character past the first plane goes
// as its two UTF-16 halves. The space ends the number, so that a digit
// after it stays text.
void appendUnicode(std::string& rtf, char32_t ch)
{
    auto unit = [&rtf](std::uint16_t value) {
        char number[8];
        const auto end = std::to_chars(number, number + sizeof number, int(std::int16_t(value))).ptr;
        rtf += "\\u";
        rtf.append(number, end);
        rtf += ' ';
    };
    if (ch > 0xFFFF) {
        ch -= 0x10000;
        unit(std::uint16_t(0xD800 + (ch >> 10)));
        unit(std::uint16_t(0xDC00 + (ch & 0x3FF)));
    } else {
        unit(std::uint16_t(ch));
    }
}

// UTF-16 after its byte-order mark, as UTF-8; a unit that makes no
// character (half a pair, an odd byte at the end) is U+FFFD, which the
// reader leaves out and reports.
std::string utf8FromUTF16(std::string_view units, bool littleEndian)
{
    std::string out;
    out.reserve(units.size() + units.size() / 2);
    auto unitAt = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(units[at]), second = static_cast<unsigned char>(units[at + 1]);
        return littleEndian ? char32_t(first | (second << 8)) : char32_t((first << 8) | second);
    };
    std::size_t at = 0;
    for (; at + 1 < units.size(); at += 2) {
        const char32_t unit = unitAt(at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < units.size()) {
            const char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                kit::appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        kit::appendUTF8(out, unit >= 0xD800 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit);
    }
    if (at < units.size())
        kit::appendUTF8(out, 0xFFFD);
    return out;
}

// UTF-16 written without its byte-order mark: Latin text then has a NUL in
// every other byte, on the odd bytes when little-endian and on the even
// ones when big-endian. A clear majority of the first kilobytes' units must
// show it, and the other bytes must hardly ever be NUL, so that neither a
// binary file nor an 8-bit text with a stray NUL is taken for it.
std::optional<bool> unmarkedUTF16(std::string_view text)
{
    const std::size_t units = std::min<std::size_t>(text.size(), 4096) / 2;
    if (units < 2)
        return std::nullopt;
    std::size_t evenNul = 0, oddNul = 0;
    for (std::size_t i = 0; i < units; ++i) {
        evenNul += text[2 * i] == '\0';
        oddNul += text[2 * i + 1] == '\0';
    }
    const auto clear = [units](std::size_t nul, std::size_t other) { return nul * 4 >= units * 3 && other * 16 <= units; };
    if (clear(oddNul, evenNul))
        return true;
    if (clear(evenNul, oddNul))
        return false;
    return std::nullopt;
}

} // namespace

std::string PlainTextRTF::wrap(std::string_view header, std::string_view text)
{
    // UTF-16 is known by its byte-order mark, or by the NULs of its Latin
    // letters.
    std::string fromUTF16;
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
        fromUTF16 = utf8FromUTF16(text.substr(2), text[0] == '\xFF');
        text = fromUTF16;
    } else if (const std::optional<bool> little = unmarkedUTF16(text)) {
        fromUTF16 = utf8FromUTF16(text, *little);
        text = fromUTF16;
    }
    // ASCII alone is UTF-8 with nothing to go as Unicode.
    const bool ascii = isASCII(text);
    const bool utf8 = ascii || kit::isWellFormedUTF8(text);
    if (utf8 && text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        text.remove_prefix(ByteOrderMark.size());
    bool unicode = false;
    if (utf8 && !ascii)
        for (const char c : text)
            if (static_cast<unsigned char>(c) >= 0x80) {
                unicode = true;
                break;
            }
    const unsigned char ends = unicode ? EndsUnicodeRun : EndsRunAlways;

    std::string rtf;
    rtf.reserve(header.size() + text.size() + text.size() / 8 + 8);
    rtf += header;
    if (unicode)
        rtf += "\\uc0 ";
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs that need no escape are copied whole.
        // A step may stop for a byte that needs no escape (a tab): the bytes
        // of that step are looked at one by one, then steps again.
        std::size_t run = i;
        for (;;) {
            run = plainStretchEnd(text, run, unicode);
            const std::size_t stepEnd = std::min(text.size(), run + 16);
            while (run < stepEnd && !(RunEnds[static_cast<unsigned char>(text[run])] & ends))
                ++run;
            if (run < stepEnd || run == text.size())
                break;
        }
        rtf.append(text.data() + i, run - i);
        if (run == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[run]);
        if (c == '\r') {
            // A line ends in a line feed, a carriage return and a line feed,
            // or, in older Mac files, a carriage return alone.
            if (run + 1 == text.size() || text[run + 1] != '\n')
                rtf += "\\\n";
            i = run + 1;
        } else if (standsForSpace(c)) {
            rtf += ' ';
            i = run + 1;
        } else if (c == '\f') {
            rtf += "\\page ";
            i = run + 1;
        } else if (needsEscape(c)) {
            rtf += '\\';
            rtf += char(c);
            i = run + 1;
        } else {
            i = run;
            appendUnicode(rtf, kit::nextUTF8(text, i).value_or(U'\uFFFD'));
        }
    }
    rtf += '}';
    return rtf;
}
