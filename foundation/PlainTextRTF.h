#pragma once

// Plain text wrapped as RTF, so that text pasted from another program or
// opened from a file takes the RTF reader's one way into a document, and
// the reader meets each character once. Well-formed UTF-8 (what this
// program writes and the desktop's clipboard carries) is read as UTF-8: a
// leading byte-order mark is dropped and every other character goes as a
// "\uN" escape under "\uc0", so that no fallback follows it; so is UTF-16
// that begins with its byte-order mark, or that has none but shows the NUL
// of Latin letters in every other byte of its first kilobytes. Anything else is Windows-1252,
// whose bytes the reader takes so under "\ansi". In all, "{", "}" and "\"
// are escaped, a line feed, a carriage return and line feed, or a carriage
// return alone ends a paragraph, a form feed breaks the page, NUL and
// vertical tab are a space (the words on either side stay apart), and every
// other byte is copied. The reader then leaves out, and reports, what the
// documents' character set lacks.

#include <string>
#include <string_view>

struct PlainTextRTF {
    // The text after the header (which opens the group and declares
    // "\ansi"), and the "}" that closes the group.
    static std::string wrap(std::string_view header, std::string_view text);
};
