#pragma once

// The bytes of an HTML page as its dispatcher reads them. The dispatcher
// scans the bytes itself (tags, entities and text need more than a token
// reader gives), so the element readers do nothing; the stream also carries
// what is known of the bytes' character set before the page says so (HTML
// pasted from the clipboard is UTF-8 whatever the page declares).

#include "bundles/convala/markup/ZynTokenStream.h"

#include <memory>
#include <optional>
#include <string>

class ZynToken;
class ZynMarkupElement;

class HTMLMarkupStream : public ZynTokenStream {
public:
    HTMLMarkupStream() = default;
    explicit HTMLMarkupStream(std::shared_ptr<const std::string> data) : ZynTokenStream(std::move(data)) {}
    explicit HTMLMarkupStream(std::string data) : ZynTokenStream(std::move(data)) {}

    // The stream over the data, with the token reader's defaults; nil for
    // nil data.
    HTMLMarkupStream* initWithData(std::shared_ptr<const std::string> data)
    {
        return ZynTokenStream::initWithData(std::move(data)) ? this : nullptr;
    }

    // Reads the next token into the element (which is not reset first).
    HTMLMarkupStream* getNextElement(ZynToken* element);
    HTMLMarkupStream* getKeywordElement(ZynMarkupElement*) { return this; }
    HTMLMarkupStream* getTextElement(ZynMarkupElement*) { return this; }
    HTMLMarkupStream* getHexElement(ZynMarkupElement*) { return this; }

    unsigned char destinationMarker() const { return destinationMarker_; }
    void setDestinationMarker(unsigned char c) { destinationMarker_ = c; }
    unsigned char introducer() const { return introducer_; }
    void setIntroducer(unsigned char c) { introducer_ = c; }
    unsigned char terminator() const { return terminator_; }
    void setTerminator(unsigned char c) { terminator_ = c; }

    // The character set the bytes are known to be in (an iconv name),
    // which then overrides what the page declares; none to let the page
    // and its bytes tell.
    const std::optional<std::string>& knownCharset() const { return knownCharset_; }
    void setKnownCharset(std::optional<std::string> charset) { knownCharset_ = std::move(charset); }

private:
    unsigned char destinationMarker_ = 0;
    unsigned char introducer_ = '<';
    unsigned char terminator_ = '>';
    std::optional<std::string> knownCharset_;
};
