#pragma once

// Plain text wrapped as the smallest RTF document, so that pasted plain
// text goes through the RTF paste like everything else.

#include <optional>
#include <string>

// Nil text gives nil. The text is read as UTF-8 (the wire's text), or as
// Windows-1252 when it is not valid UTF-8, as plain text is read elsewhere.
// Braces and backslashes are escaped; each line end (LF, CR LF or a lone
// CR) becomes a paragraph break; other characters beyond ASCII become
// \'xx in the ANSI set, or \uN with "?" as the fall-back.
std::optional<std::string> SYAsciiToRTFStream(const std::optional<std::string>& text);
