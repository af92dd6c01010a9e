#include "text/ForeignCharacters.h"

#include "core/Encoding.h"

namespace foreignchars {

namespace {

constexpr unsigned char NoBreakSpace = 0x80;

bool isNoBreakSpace(char32_t ch) { return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F; }

bool isOtherSpace(char32_t ch)
{
    return ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x205F || ch == 0x3000;
}

} // namespace

std::optional<unsigned char> documentCode(char32_t ch)
{
    if (isNoBreakSpace(ch))
        return NoBreakSpace;
    if (isOtherSpace(ch))
        return static_cast<unsigned char>(' ');
    if (ch == 0x2011)
        return static_cast<unsigned char>('-');
    return kit::fromUnicode(kit::Encoding::NeXTSTEP, ch);
}

bool leavesNothing(char32_t ch) { return ch == 0x200B || ch == 0x2060 || ch == 0xFEFF; }

} // namespace foreignchars
