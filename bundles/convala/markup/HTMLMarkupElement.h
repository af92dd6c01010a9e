#pragma once

// What the HTML dispatcher hands a tag's handler: the tag name in capitals
// (or "zyntext" for a run of text), whether it was an end tag ("/"), and the
// words written after the name, which handlers read as parameters. An HTML
// element is never a group's introducer or terminator.

#include "bundles/convala/markup/ZynMarkupElement.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HTMLMarkupElement : public ZynMarkupElement {
public:
    // The name holds at most this many bytes; a longer one is cut.
    static constexpr std::size_t MaxNameLength = 255;

    HTMLMarkupElement() { initForParameter(4096); }

    std::string className() const override { return "HTMLMarkupElement"; }

    // Empty name and parameters, with room for the given parameter bytes
    // (256 when 0) reserved ahead.
    HTMLMarkupElement* initForParameter(std::size_t size)
    {
        reset();
        textValueSlot().reserve(size == 0 ? 256 : size);
        return this;
    }

    // The tag name (at most MaxNameLength bytes are kept).
    void setText(std::string_view name) { ZynToken::setText(name.substr(0, std::min(name.size(), MaxNameLength))); }

    // Appends to the parameter string. Parameters already split are
    // forgotten: they are split again from the whole string.
    void setTextValue(std::string_view text)
    {
        if (!hasValue() || !hasTextValue())
            ZynMarkupElement::setTextValue(text);
        else
            textValueSlot().append(text);
        parameters_.clear();
        split_ = false;
    }
    // The parameter string; once split, only its first word.
    const std::string& textValue() const
    {
        static const std::string none;
        if (!split_)
            return parameterValue();
        return parameters_.empty() ? none : parameters_.front();
    }

    // Number 0, every flag NO, the name and parameters empty, not an end
    // tag.
    void reset()
    {
        ZynMarkupElement::reset();
        ZynToken::setText({});
        parameters_.clear();
        split_ = false;
        isOff_ = false;
        following_ = {};
    }

    // HTML knows no groups: these only record what they are told.
    void setIntroducer(bool flag) { setIsIntroducer(flag); }
    void setTerminator(bool flag) { setIsTerminator(flag); }

    // The whole parameter string, split or not.
    const std::string& parameterValue() const { return ZynMarkupElement::textValue(); }

    // The words of the parameter string, split once at white space (runs of
    // it count once; empty words are left out). Splitting happens on the
    // first call; after it textValue reads only the first word.
    int parameterCount() { return static_cast<int>(parameters().size()); }
    const std::vector<std::string>& parameters()
    {
        if (!split_) {
            split_ = true;
            const std::string& value = parameterValue();
            std::size_t at = 0;
            while (at < value.size()) {
                while (at < value.size() && isWhite(value[at]))
                    ++at;
                std::size_t end = at;
                while (end < value.size() && !isWhite(value[end]))
                    ++end;
                if (end > at)
                    parameters_.emplace_back(value, at, end - at);
                at = end;
            }
        }
        return parameters_;
    }

    // The value of the attribute of that name (letters in any case), its
    // quotes taken off: HTML's own reading of the parameters, where a
    // quoted value may hold spaces and "=" may stand between spaces. None
    // when the tag does not have it; empty when it has no value.
    std::optional<std::string> attribute(std::string_view name) const
    {
        const std::string& value = parameterValue();
        const std::size_t n = value.size();
        std::size_t at = 0;
        while (at < n) {
            while (at < n && (isWhite(value[at]) || value[at] == '/'))
                ++at;
            const std::size_t nameFrom = at;
            while (at < n && !isWhite(value[at]) && value[at] != '=' && value[at] != '/')
                ++at;
            if (at == nameFrom && at < n)
                ++at; // a stray "=" is a name of its own
            const std::string_view found = std::string_view(value).substr(nameFrom, at - nameFrom);
            std::size_t after = at;
            while (after < n && isWhite(value[after]))
                ++after;
            std::string attributeValue;
            if (after < n && value[after] == '=') {
                at = after + 1;
                while (at < n && isWhite(value[at]))
                    ++at;
                if (at < n && (value[at] == '"' || value[at] == '\'')) {
                    const std::size_t close = value.find(value[at], at + 1);
                    const std::size_t end = close == std::string::npos ? n : close;
                    attributeValue.assign(value, at + 1, end - at - 1);
                    at = end == n ? n : end + 1;
                } else {
                    const std::size_t from = at;
                    while (at < n && !isWhite(value[at]))
                        ++at;
                    attributeValue.assign(value, from, at - from);
                }
            }
            if (sameName(found, name))
                return attributeValue;
        }
        return std::nullopt;
    }

    // The tag was written as an end tag ("</b>", or "<br/>").
    bool isOff() const { return isOff_; }
    void setOff(bool flag) { isOff_ = flag; }

    // The page after the tag, as the reader sees it, for a handler that
    // must look ahead; valid while the handler runs, empty when unknown.
    std::string_view following() const { return following_; }
    void setFollowing(std::string_view page) { following_ = page; }

private:
    static bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static bool sameName(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                   return lower(x) == lower(y);
               });
    }

    std::vector<std::string> parameters_;
    bool split_ = false;
    bool isOff_ = false;
    std::string_view following_;
};
