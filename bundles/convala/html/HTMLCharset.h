#pragma once

// A page's bytes as UTF-8: its character set as a reader of HTML finds it
// (a byte-order mark first; then what the page declares near its start, in
// a <meta> charset or Content-Type or an XML declaration; otherwise UTF-8
// when the bytes are well-formed UTF-8, else Windows-1252), and the bytes
// decoded through iconv.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct HTMLCharset {
    // How far into the page a declaration is looked for.
    static constexpr std::size_t DeclarationWindow = 1024;

    // The label the page declares in its first DeclarationWindow bytes,
    // as written; none when it declares nothing.
    static std::optional<std::string> declaredLabel(std::string_view bytes);

    // The iconv name of a label, by HTML's reading of labels: ISO-8859-1
    // and ASCII are read as Windows-1252, and UTF-16 declared inside the
    // page as UTF-8 (a page that can declare it in ASCII is not UTF-16).
    // Labels iconv does not know answer none.
    static std::optional<std::string> iconvName(std::string_view label);

    struct Decoded {
        std::string utf8;
        // The iconv name the bytes were read as.
        std::string charset;
        // Bytes that are no character of that set were left out.
        bool lost = false;
        // Where the page's own bytes begin (after a byte-order mark).
        std::size_t bomLength = 0;
        // The page's own bytes are well-formed UTF-8, read where they are
        // rather than copied into utf8 (a large page would be held twice).
        bool asGiven = false;
        // The page as UTF-8, of the bytes it was decoded from.
        std::string_view text(std::string_view bytes) const
        {
            return asGiven ? bytes.substr(bomLength) : std::string_view(utf8);
        }
    };
    // The page as UTF-8. known, when given, is the set the bytes are known
    // to be in (a byte-order mark still decides first).
    static Decoded decode(std::string_view bytes, const std::optional<std::string>& known = std::nullopt);
};
