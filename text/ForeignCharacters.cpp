#include "text/ForeignCharacters.h"

#include "core/Encoding.h"

#include <string_view>

namespace foreignchars {

namespace {

constexpr unsigned char NoBreakSpace = 0x80;

bool isNoBreakSpace(char32_t ch) { return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F; }

bool isOtherSpace(char32_t ch)
{
    return ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x205F || ch == 0x3000;
}

constexpr unsigned char EnDash = 0xB1, EmDash = 0xD0;

// Characters the set lacks whose plain equivalent it has: the hyphens
// (groff writes U+2010 for every hyphen) and the minus sign as the hyphen,
// the figure dash as the en dash, the quotation dash as the em dash.
std::optional<unsigned char> plainEquivalent(char32_t ch)
{
    switch (ch) {
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2212: // minus sign
    case 0xFE63: // small hyphen-minus
    case 0xFF0D: // fullwidth hyphen-minus
        return static_cast<unsigned char>('-');
    case 0x2012: // figure dash
        return EnDash;
    case 0x2015: // horizontal bar
        return EmDash;
    default:
        return std::nullopt;
    }
}

// Unicode's canonical compositions of a letter and one mark whose result is
// a letter of Latin-1, where every accented letter of the set lies.
struct Composition {
    char32_t mark;
    std::string_view bases;
    std::u32string_view letters;
};
constexpr Composition Compositions[] = {
    {0x0300, "AEIOUaeiou", U"ÀÈÌÒÙàèìòù"},   {0x0301, "AEIOUYaeiouy", U"ÁÉÍÓÚÝáéíóúý"},
    {0x0302, "AEIOUaeiou", U"ÂÊÎÔÛâêîôû"},   {0x0303, "ANOano", U"ÃÑÕãñõ"},
    {0x0308, "AEIOUaeiouy", U"ÄËÏÖÜäëïöüÿ"}, {0x030A, "Aa", U"Åå"},
    {0x0327, "Cc", U"Çç"},
};

} // namespace

std::optional<unsigned char> documentCode(char32_t ch)
{
    if (isNoBreakSpace(ch))
        return NoBreakSpace;
    if (isOtherSpace(ch))
        return static_cast<unsigned char>(' ');
    if (const std::optional<unsigned char> code = kit::fromUnicode(kit::Encoding::NeXTSTEP, ch))
        return code;
    return plainEquivalent(ch);
}

bool leavesNothing(char32_t ch) { return ch == 0x200B || ch == 0x2060 || ch == 0xFEFF; }

bool isCombiningMark(char32_t ch) { return ch >= 0x0300 && ch <= 0x036F; }

std::optional<unsigned char> composedCode(unsigned char code, char32_t mark)
{
    if (code >= 0x80)
        return std::nullopt;
    for (const Composition& c : Compositions) {
        if (c.mark != mark)
            continue;
        const std::size_t at = c.bases.find(static_cast<char>(code));
        return at == std::string_view::npos ? std::nullopt : documentCode(c.letters[at]);
    }
    return std::nullopt;
}

bool appendDocumentCharacter(std::string& text, char32_t ch)
{
    if (isCombiningMark(ch)) {
        const std::optional<unsigned char> composed =
            text.empty() ? std::nullopt : composedCode(static_cast<unsigned char>(text.back()), ch);
        if (composed)
            text.back() = static_cast<char>(*composed);
        return composed.has_value();
    }
    const std::optional<unsigned char> code = documentCode(ch);
    if (code)
        text += static_cast<char>(*code);
    return code.has_value();
}

} // namespace foreignchars
