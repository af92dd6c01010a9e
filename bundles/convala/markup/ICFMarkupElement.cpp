/*
 * Holds one interchange-format token as it is read: a code, capped at CodeBufferSize bytes, and an
 * argument string gathered in pieces. The argument string is split lazily at each US byte into
 * views kept in parameters_. Any setTextValue or reset drops that split, since an append may move
 * the string the views point into. The static parse helpers turn an argument into a number and
 * give none for text that is malformed or out of range.
 */
#include "bundles/convala/markup/ICFMarkupElement.h"

#include "bundles/convala/markup/ICFCodePages.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr std::size_t CodeBufferSize = 255;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Strips spaces, tabs and one leading '+', which from_chars would refuse. " +12 " gives 12, while
// "12a" and "" give none, as does a value beyond the range of long.
std::optional<long> parseWhole(std::string_view text, int base)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

ICFMarkupElement* ICFMarkupElement::initForParameter(std::size_t capacity)
{
    reset();
    (void)capacity; // the argument string grows as it is gathered
    return this;
}

void ICFMarkupElement::setText(std::string_view code)
{
    ZynToken::setText(code.substr(0, CodeBufferSize));
}

void ICFMarkupElement::setTextValue(std::string_view bytes)
{
    if (hasTextValue())
        ZynObjectAdditions::appendTextValue(bytes, textValueSlot());
    else
        ZynMarkupElement::setTextValue(bytes);
    split_ = false;
    parameters_.clear();
}

void ICFMarkupElement::reset()
{
    ZynMarkupElement::reset();
    split_ = false;
    parameters_.clear();
}

void ICFMarkupElement::setIntroducer(bool flag) { setIsIntroducer(flag); }

void ICFMarkupElement::setTerminator(bool flag) { setIsTerminator(flag); }

void ICFMarkupElement::split() const
{
    if (split_)
        return;
    split_ = true;
    parameters_.clear();
    const std::string& value = textValue();
    std::size_t start = 0;
    // Each argument ends at a US byte: "12 US 34 US" gives {"12", "34"}. An empty argument between
    // two US bytes is kept as "", and text after the last US is not a parameter.
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (static_cast<unsigned char>(value[at]) == icf::US) {
            parameters_.emplace_back(value.data() + start, at - start);
            start = at + 1;
        }
    }
}

int ICFMarkupElement::parameterCount() const
{
    split();
    return static_cast<int>(parameters_.size());
}

const std::vector<std::string_view>& ICFMarkupElement::parameters() const
{
    split();
    return parameters_;
}

std::optional<std::string_view> ICFMarkupElement::parameter(int n) const
{
    split();
    // Parameters are numbered from 1; 0, or a number past the count, gives none.
    if (n < 1 || static_cast<std::size_t>(n) > parameters_.size())
        return std::nullopt;
    return parameters_[std::size_t(n - 1)];
}

std::optional<long> ICFMarkupElement::parseInteger(std::string_view text) { return parseWhole(text, 10); }

std::optional<long> ICFMarkupElement::parseHex(std::string_view text)
{
    text = trimmed(text);
    // Refused here because parseWhole takes a sign: "-1F" gives none, while "1f" gives 31.
    if (!text.empty() && text.front() == '-')
        return std::nullopt;
    return parseWhole(text, 16);
}

std::optional<double> ICFMarkupElement::parseReal(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // Only plain decimal forms: no "nan", "inf" or hexadecimal floats.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt;
    double value = 0;
    // The filter above keeps out "inf", "nan" and "0x" forms, which from_chars would read; " 2.5 "
    // gives 2.5.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1e400" overflows and gives none; so does text with more after the number, such as "1.5.2".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long> ICFMarkupElement::intParameter(int n) const
{
    const std::optional<std::string_view> text = parameter(n);
    // A missing parameter and one that does not parse both give none.
    return text ? parseInteger(*text) : std::nullopt;
}

std::optional<long> ICFMarkupElement::hexParameter(int n) const
{
    const std::optional<std::string_view> text = parameter(n);
    return text ? parseHex(*text) : std::nullopt;
}

std::optional<double> ICFMarkupElement::realParameter(int n) const
{
    const std::optional<std::string_view> text = parameter(n);
    return text ? parseReal(*text) : std::nullopt;
}
