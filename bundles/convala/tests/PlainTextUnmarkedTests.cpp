// Plain text in UTF-16 written without its byte-order mark opens as the
// letters it holds, little- or big-endian by where its NULs fall; binary
// data and 8-bit text with a few NULs still open as 8-bit text.

#include "ImportTestSupport.h"

#include "document/ZynDocumentContents.h"

using namespace convala_test;

namespace {

class PlainTextUnmarked : public ImportTest {
protected:
    // The flow's text and whether data was lost, the bytes opened as a
    // plain-text file is.
    std::pair<std::string, bool> opened(const std::string& bytes)
    {
        fresh();
        bool lost = false;
        const std::optional<std::string> rtf = ZYNAsciiToRTFStream(bytes);
        EXPECT_TRUE(rtf && import(*rtf, &lost, true));
        return {text(), lost};
    }
};

std::string utf16(const std::u16string& text, bool little)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// A NUL of 8-bit text stands for a space.
std::string nulsAsSpaces(std::string bytes)
{
    for (char& c : bytes)
        if (c == '\0')
            c = ' ';
    return bytes;
}

// Mended: UTF-16 without its mark opened as spaced letters ("N o m a r k")
// and nobody was told.
TEST_F(PlainTextUnmarked, UTF16IsKnownByItsNULsAndNothingElseIs)
{
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
        std::string same; // bytes that must open the same
    } cases[] = {
        {"little-endian", utf16(u"No mark\r\nsecond line\r\n", true), "No mark\nsecond line\n"},
        {"big-endian", utf16(u"No mark\nsecond line", false), "No mark\nsecond line"},
        {"little-endian with accents and a dash", utf16(u"Caf\u00e9 \u2014 cr\u00e8me", true),
         "Caf\xC3\xA9 \xE2\x80\x94 cr\xC3\xA8me"},
        {"little-endian with an odd byte at its end", utf16(u"No mark", true) + "x", "No mark\xEF\xBF\xBD"},
        {"a single unit", "A\0"s, "A "},
        {"8-bit text with a few NULs", "Plain 8-bit text\0 with\0 two NULs"s, "Plain 8-bit text  with  two NULs"},
        {"binary data with NULs everywhere", "\x01\0\0\x02\0\0ab\0\0\0\x03" "c\0d\0\0e\0\0\0\0"s,
         nulsAsSpaces("\x01\0\0\x02\0\0ab\0\0\0\x03" "c\0d\0\0e\0\0\0\0"s)},
        {"NULs on the odd bytes, but not in a clear majority", "a\0b\0c\0defghijk\0lmn"s,
         nulsAsSpaces("a\0b\0c\0defghijk\0lmn"s)},
        {"all NULs", std::string(64, '\0'), std::string(64, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(opened(c.bytes), opened(c.same));
    }
    // The letters, not spaced out.
    EXPECT_EQ(opened(utf16(u"No mark", true)).first, "No mark");
    EXPECT_EQ(opened(utf16(u"No mark", false)).first, "No mark");
}

} // namespace
