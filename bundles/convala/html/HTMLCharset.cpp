/*
 * Finds a page's character set and decodes the page to UTF-8. decode tries a byte-order mark, then
 * the caller's known label, then the label declaredLabel scans for, then UTF-8 validity, else
 * Windows-1252. Labels pass through iconvName, which maps HTML aliases and otherwise checks iconv
 * by opening a Converter. UTF-8 goes through keepUTF8, which leaves well-formed pages uncopied;
 * any other set goes through Converter::convert, which skips bytes it cannot read and sets lost.
 */
#include "bundles/convala/html/HTMLCharset.h"

#include "core/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <iconv.h>

namespace {

// The cast keeps tolower defined for bytes above 0x7F.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only the text side is lowered, so word must be written in lowercase.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i])
            return false;
    return true;
}

bool isLabelChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
}

// The label after "charset" (or "encoding") at `at`: "=", optional spaces
// and quotes, then the label's characters.
std::optional<std::string> labelAfter(std::string_view text, std::size_t at)
{
    // Whitespace may come before '='; after it, spaces, tabs and quotes are skipped, and the first
    // non-label character ends the label. Example: `charset = "utf-8"` → utf-8; `charset` with no
    // '=' → none.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    if (at >= text.size() || text[at] != '=')
        return std::nullopt;
    ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '"' || text[at] == '\''))
        ++at;
    std::size_t end = at;
    while (end < text.size() && isLabelChar(text[end]))
        ++end;
    if (end == at)
        return std::nullopt;
    return std::string(text.substr(at, end - at));
}

// The first "word=label" inside the markup span.
std::optional<std::string> findLabel(std::string_view span, std::string_view word)
{
    // An occurrence without a valid label does not stop the search, so "content-type ...
    // charset=iso-8859-1" is still found.
    for (std::size_t at = 0; at + word.size() <= span.size(); ++at)
        if (startsWithNoCase(span, at, word))
            if (std::optional<std::string> label = labelAfter(span, at + word.size()))
                return label;
    return std::nullopt;
}

class Converter {
public:
    // A failed iconv_open gives (iconv_t)-1, which ok tests; the destructor closes only an opened
    // descriptor, and copying is deleted so it is closed once.
    explicit Converter(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Bytes that are no character of the set are left out (and noted);
    // a sequence cut off at the end likewise.
    void convert(std::string_view bytes, std::string& out, bool& lost)
    {
        // The buffer starts at twice the input plus 16 and doubles on E2BIG; used is taken from
        // outLeft each pass and `to` is set again because resize may move the data.
        out.resize(bytes.size() * 2 + 16);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::size_t used = 0;
        while (inLeft > 0) {
            char* to = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t result = iconv(cd_, &in, &inLeft, &to, &outLeft);
            used = out.size() - outLeft;
            // A result other than -1 means the input was used up.
            if (result != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
            } else if (errno == EILSEQ) {
                lost = true;
                ++in;
                --inLeft;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            } else { // EINVAL: cut off at the end
                lost = true;
                break;
            }
        }
        // Trims the buffer to the bytes written.
        out.resize(used);
    }

private:
    iconv_t cd_;
};

// Well-formed UTF-8 stays as it is, where it is (answers true); out of
// anything else, ill-formed sequences are left out.
bool keepUTF8(std::string_view bytes, std::string& out, bool& lost)
{
    // On true, out is left untouched; the caller reads the page from its own bytes.
    if (kit::isWellFormedUTF8(bytes))
        return true;
    out.clear();
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t from = pos;
        if (kit::nextUTF8(bytes, pos))
            out.append(bytes.substr(from, pos - from));
        else
            lost = true;
    }
    return false;
}

} // namespace

std::optional<std::string> HTMLCharset::declaredLabel(std::string_view bytes)
{
    // Only the first DeclarationWindow bytes are searched.
    const std::string_view window = bytes.substr(0, std::min(bytes.size(), DeclarationWindow));
    std::size_t at = 0;
    while (at < window.size() && std::isspace(static_cast<unsigned char>(window[at])))
        ++at;
    // An XML declaration counts only after leading whitespace, and only up to its "?>".
    if (startsWithNoCase(window, at, "<?xml")) {
        const std::size_t end = window.find("?>", at);
        const std::string_view declaration = window.substr(at, end == std::string_view::npos ? window.npos : end - at);
        if (std::optional<std::string> label = findLabel(declaration, "encoding"))
            return label;
    }
    for (std::size_t meta = 0; meta < window.size(); ++meta) {
        if (window[meta] != '<')
            continue;
        if (startsWithNoCase(window, meta, "<!--")) {
            const std::size_t end = window.find("-->", meta + 2);
            // An unclosed comment ends the search: nothing after it is read as markup.
            if (end == std::string_view::npos)
                break;
            // The loop's increment then moves past the "-->" start.
            meta = end;
            continue;
        }
        if (!startsWithNoCase(window, meta, "<meta"))
            continue;
        const std::size_t end = window.find('>', meta);
        const std::string_view tag = window.substr(meta, end == std::string_view::npos ? window.npos : end - meta);
        if (std::optional<std::string> label = findLabel(tag, "charset"))
            return label;
    }
    return std::nullopt;
}

// The label is lowercased, so aliases match in any case; an unlisted name is uppercased and
// answers only if iconv can open a converter from it (e.g. "Shift_JIS" → "SHIFT_JIS").
std::optional<std::string> HTMLCharset::iconvName(std::string_view label)
{
    std::string name;
    for (char c : label)
        name += lower(c);
    static const char* const windows1252[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",    "l1",
                                              "cp819",      "ibm819",    "us-ascii",   "ascii",     "ansi_x3.4-1968",
                                              "iso-ir-100", "x-cp1252",  "windows-1252", "cp1252", "csisolatin1"};
    if (std::find(std::begin(windows1252), std::end(windows1252), name) != std::end(windows1252))
        return std::string("WINDOWS-1252");
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8" || name == "utf-16" || name == "utf-16le" ||
        name == "utf-16be" || name == "unicode")
        return std::string("UTF-8");
    if (name == "iso-8859-9" || name == "latin5" || name == "iso8859-9")
        return std::string("WINDOWS-1254");
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Converter probe(upper);
    if (!probe.ok())
        return std::nullopt;
    return upper;
}

HTMLCharset::Decoded HTMLCharset::decode(std::string_view bytes, const std::optional<std::string>& known)
{
    Decoded decoded;
    std::optional<std::string> charset;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        charset = "UTF-8";
        decoded.bomLength = 3;
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        charset = "UTF-16BE";
        decoded.bomLength = 2;
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        charset = "UTF-16LE";
        decoded.bomLength = 2;
    }
    // known is consulted only without a mark; a label iconv does not know gives none and lets the
    // page's declaration decide.
    if (!charset && known)
        charset = iconvName(*known);
    if (!charset)
        if (std::optional<std::string> label = declaredLabel(bytes))
            charset = iconvName(*label);
    if (!charset)
        charset = kit::isWellFormedUTF8(bytes) ? "UTF-8" : "WINDOWS-1252";
    decoded.charset = *charset;
    // The mark's bytes are not decoded.
    const std::string_view page = bytes.substr(decoded.bomLength);
    if (decoded.charset == "UTF-8") {
        // asGiven true leaves utf8 empty; Decoded::text then reads the original bytes.
        decoded.asGiven = keepUTF8(page, decoded.utf8, decoded.lost);
        return decoded;
    }
    Converter converter(decoded.charset);
    // A set that iconv cannot open is read as UTF-8 instead, and charset says so.
    if (!converter.ok()) {
        decoded.charset = "UTF-8";
        decoded.asGiven = keepUTF8(page, decoded.utf8, decoded.lost);
        return decoded;
    }
    converter.convert(page, decoded.utf8, decoded.lost);
    return decoded;
}
