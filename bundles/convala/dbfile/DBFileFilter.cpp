/*
 * Converts delimited-text bytes into interchange markup. decodeInput first turns the input into
 * UTF-8, and chooseSeparator picks the separator from the first line. markupOfDelimitedText then
 * scans the characters with a quoted/unquoted state, collects each line's fields and hands every
 * non-blank line to a Writer. The Writer re-encodes each field into the NeXTSTEP set, drops
 * control bytes and appends FLD and REC tokens to the shared Result. registerService wraps this in
 * pasteboard converters, which add an LST code when characters had to be substituted.
 */
#include "bundles/convala/dbfile/DBFileFilter.h"

#include "core/Encoding.h"
#include "core/Pasteboard.h"

#include <vector>

namespace {

// Every token is the bytes ESC, GS, the code, RS; markupOfDelimitedText treats input starting with
// ESC GS as markup already.
constexpr char ESC = 27, GS = 29, RS = 30;

// Windows-1252's 0x80-0x9F; the rest of its upper half is Latin-1. The five
// codes it leaves undefined read as their C1 controls, which are dropped.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Pairs bytes by endianness; a high surrogate followed by a low one gives one code point, e.g.
// D83D DE00 → 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An odd last byte is ignored by the loop
// bound.
std::string utf16ToUTF8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        char32_t unit = bigEndian ? char32_t(b0 << 8 | b1) : char32_t(b1 << 8 | b0);
        // A high surrogate needs a whole unit after it; in the last unit it falls to the branch
        // below and becomes U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const auto c0 = static_cast<unsigned char>(bytes[i + 2]), c1 = static_cast<unsigned char>(bytes[i + 3]);
            const char32_t low = bigEndian ? char32_t(c0 << 8 | c1) : char32_t(c1 << 8 | c0);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // Skips the low unit; the loop's own step skips the high one.
                i += 2;
            } else {
                // Only the high unit is replaced; the unit after it is read again on the next
                // pass.
                unit = 0xFFFD;
            }
        } else if (unit >= 0xD800 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        kit::appendUTF8(out, unit);
    }
    return out;
}

// The input as UTF-8, by its byte-order mark or its bytes.
std::string decodeInput(std::string_view bytes)
{
    // Bytes after a UTF-8 mark are returned unchecked.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return utf16ToUTF8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return utf16ToUTF8(bytes.substr(2), true);
    if (kit::isWellFormedUTF8(bytes))
        return std::string(bytes);
    // Neither marked nor valid UTF-8: 0x80-0x9F go through the table, every other byte is the code
    // point of the same number (0xE9 → U+00E9, two bytes of output), hence the quarter extra
    // reserved.
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        kit::appendUTF8(out, code >= 0x80 && code < 0xA0 ? char32_t(kWindows1252High[code - 0x80]) : char32_t(code));
    }
    return out;
}

// Only the first line counts, quoted text included; ties go to comma, and an empty first line
// gives a comma. Example: "a;b,c;d" has 2 semicolons to 1 comma → ';'.
char chooseSeparator(std::string_view text)
{
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    if (firstLine.find('\t') != std::string_view::npos)
        return '\t';
    std::size_t semicolons = 0, commas = 0;
    for (const char c : firstLine) {
        semicolons += c == ';';
        commas += c == ',';
    }
    return semicolons > commas ? ';' : ',';
}

// Appends to the caller's Result: field for each field, then record once per line.
class Writer {
public:
    explicit Writer(DBFileFilter::Result& result) : result_(result) {}

    void field(const std::string& utf8)
    {
        kit::LossyConversion converted = kit::fromUTF8Lossy(kit::Encoding::NeXTSTEP, utf8);
        // Substitutions add up over all fields of the run.
        result_.substituted += converted.substituted;
        std::string& out = result_.markup;
        for (const char byte : converted.bytes) {
            const auto code = static_cast<unsigned char>(byte);
            // A C1 control has no place in the documents' set either.
            if ((code < 0x20 && code != '\t' && code != '\n') || code == 0x7F)
                continue;
            out += byte;
        }
        // The reader takes one trailing blank off every field.
        if (!out.empty() && out.back() == ' ' && !converted.bytes.empty())
            out += ' ';
        token("FLD");
    }
    void record() { token("REC"); }

private:
    void token(const char* code)
    {
        result_.markup += ESC;
        result_.markup += GS;
        result_.markup += code;
        result_.markup += RS;
    }
    DBFileFilter::Result& result_;
};

} // namespace

// Passed-through markup is copied whole, with substituted left at 0.
DBFileFilter::Result DBFileFilter::markupOfDelimitedText(std::string_view bytes)
{
    Result result;
    if (bytes.size() >= 2 && bytes[0] == ESC && bytes[1] == GS) {
        result.markup = std::string(bytes);
        return result;
    }
    const std::string text = decodeInput(bytes);
    const char separator = chooseSeparator(text);
    Writer writer(result);
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;       // inside a quoted field
    bool fieldStarted = false; // something of the field was read
    std::size_t i = 0;
    const std::size_t n = text.size();
    // A line is blank only when nothing at all was read: `""` alone sets fieldStarted and writes
    // one empty field. The text after the last separator becomes the line's last field.
    auto endLine = [&] {
        const bool blank = fields.empty() && !fieldStarted && current.empty();
        if (!blank) {
            fields.push_back(std::move(current));
            for (const std::string& field : fields)
                writer.field(field);
            writer.record();
        }
        fields.clear();
        current.clear();
        fieldStarted = false;
    };
    while (i < n) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    current += '"';
                    i += 2;
                    continue;
                }
                // Closing the quote leaves fieldStarted set, so text after it joins the same
                // field.
                quoted = false;
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') {
                // A quote still open at the end of the data: its text was
                // literal, the line end is a line end.
                const std::size_t close = text.find('"', i);
                // With no quote left anywhere, quoting ends and the same line-end character is
                // read again unquoted, ending the line.
                if (close == std::string::npos) {
                    quoted = false;
                    continue;
                }
                current += '\n';
                // CR LF counts as one line end, stored as one LF.
                i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
                continue;
            }
            current += c;
            ++i;
            continue;
        }
        // A quote opens quoting only at a field's start; elsewhere it is literal.
        if (c == '"' && current.empty() && !fieldStarted) {
            // An unclosed quote is literal to the end of its line.
            const std::size_t lineEnd = text.find_first_of("\r\n", i + 1);
            bool closes = false;
            // Scans the rest of the text, not just this line, skipping doubled quotes, for a quote
            // that would close this one.
            for (std::size_t j = i + 1; j < n; ++j) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        ++j;
                        continue;
                    }
                    closes = true;
                    break;
                }
            }
            (void)lineEnd;
            fieldStarted = true;
            if (closes) {
                quoted = true;
            } else {
                current += c;
            }
            ++i;
            continue;
        }
        if (c == separator) {
            fields.push_back(std::move(current));
            current.clear();
            fieldStarted = false;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            endLine();
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        // A NUL outside quotes is dropped here; inside quotes Writer drops it as a control byte.
        if (c == '\0') {
            ++i;
            continue;
        }
        current += c;
        fieldStarted = true;
        ++i;
    }
    // Flushes a last line that has no line end.
    if (!fields.empty() || fieldStarted || !current.empty())
        endLine();
    return result;
}

void DBFileFilter::registerService()
{
    // The optional is always engaged; LST follows the last REC only when substituted is above
    // zero.
    auto convert = [](const std::string& data) -> std::optional<std::string> {
        Result result = markupOfDelimitedText(data);
        if (result.substituted)
            result.markup += std::string{ESC, GS} + "LST" + RS;
        return std::move(result.markup);
    };
    // The file type and the source pasteboard type share one converter to the data type.
    kit::Pasteboard::registerConverter(kit::typeForFileExtension(FileType), DataPboardType, convert);
    kit::Pasteboard::registerConverter(SourcePboardType, DataPboardType, convert);
}
