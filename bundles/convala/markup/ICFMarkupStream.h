/*
 * Presents interchange data as a token stream whose three element readers ignore the token they
 * are given and return the stream without consuming any data. The stream also carries three
 * single-byte markers (introducer, terminator, destination marker), each 0 until its setter is
 * called, for whoever assembles elements to read back.
 */
#pragma once

// Interchange data as a token stream. The ICF dispatcher assembles its
// elements itself, so the element readers of this stream read nothing.

#include "bundles/convala/markup/ZynTokenStream.h"

#include <memory>
#include <string>

class ZynToken;

class ICFMarkupStream : public ZynTokenStream {
public:
    ICFMarkupStream() = default;
    explicit ICFMarkupStream(std::shared_ptr<const std::string> data) : ZynTokenStream(std::move(data)) {}

    ICFMarkupStream* initWithData(std::shared_ptr<const std::string> data)
    {
        ZynTokenStream::initWithData(std::move(data));
        return this;
    }

    ICFMarkupStream* getNextElement(ZynToken*) { return this; }
    ICFMarkupStream* getKeywordElement(ZynToken*) { return this; }
    ICFMarkupStream* getTextElement(ZynToken*) { return this; }

    unsigned char introducer() const { return introducer_; }
    void setIntroducer(unsigned char c) { introducer_ = c; }
    unsigned char terminator() const { return terminator_; }
    void setTerminator(unsigned char c) { terminator_ = c; }
    unsigned char destinationMarker() const { return destinationMarker_; }
    void setDestinationMarker(unsigned char c) { destinationMarker_ = c; }

private:
    // All three start at 0, so a getter called before its setter answers 0 rather than a real
    // marker byte.
    unsigned char destinationMarker_ = 0;
    unsigned char introducer_ = 0;
    unsigned char terminator_ = 0;
};
