#pragma once

// One token of an interchange file as its handler receives it: the code
// (three characters, such as "FNT", or "zyntext" for a run of text) as the
// element's text, and the token's argument string as its text value. Each
// argument was written followed by US; the element splits the string at
// those separators once, when the arguments are first asked for. Text after
// the last US is no argument.
//
// Numbers are read with their bounds checked: an argument that is missing,
// is no number or does not fit answers none, never a wrapped or invented
// value.

#include "bundles/convala/markup/ZynMarkupElement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ICFMarkupElement : public ZynMarkupElement {
public:
    ICFMarkupElement() = default;

    std::string className() const override { return "ICFMarkupElement"; }

    // Room for an argument string of that many bytes.
    ICFMarkupElement* initForParameter(std::size_t capacity);

    // The code, cut to the 255 bytes of a code buffer.
    void setText(std::string_view code);
    // Appends to the argument string (or the text of a run).
    void setTextValue(std::string_view bytes);
    // Everything but the code's buffer: no arguments, no flags.
    void reset();
    // An element is an introducer, a terminator or neither.
    void setIntroducer(bool flag);
    void setTerminator(bool flag);

    const std::string& parameterValue() const { return textValue(); }
    std::size_t parameterLength() const { return textValue().size(); }

    // The number of arguments (US-terminated); splits on the first call.
    int parameterCount() const;
    // The arguments in order.
    const std::vector<std::string_view>& parameters() const;
    // Argument n, counted from 1; none when missing.
    std::optional<std::string_view> parameter(int n) const;

    // Argument n as a decimal integer (optional sign, blanks around it
    // allowed); none when missing, empty, malformed or out of range.
    std::optional<long> intParameter(int n) const;
    // As hexadecimal ("%x": no prefix, either case).
    std::optional<long> hexParameter(int n) const;
    // As a finite real ("12", "-3.5"); none for NaN, infinities and text.
    std::optional<double> realParameter(int n) const;

    static std::optional<long> parseInteger(std::string_view text);
    static std::optional<long> parseHex(std::string_view text);
    static std::optional<double> parseReal(std::string_view text);

private:
    void split() const;

    mutable bool split_ = false;
    mutable std::vector<std::string_view> parameters_;
};
