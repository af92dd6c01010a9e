#pragma once

// Reads interchange-format bytes and hands every token to the handler that
// the shared keyword table names for its code.
//
// Framing: a token is ESC GS, a three-character code, its arguments (each
// ended by US) and RS. A token whose arguments are followed, before its RS,
// by another token is a container: its handler hears it as an introducer,
// the tokens and text up to the RS that closes it belong to it, and at that
// RS the handler hears a terminator. Containers nest: each RS between tokens
// closes the innermost one. Bytes between tokens are text, delivered as
// "zyntext" runs. The character tokens XCS, UCS and HEX become characters of
// the documents' set wherever they stand (HEX a space); one that cannot be
// converted becomes "_" and the run notes lost data. A closed "EOD"
// container ends the reading.
//
// Bounds: at most MaxParameterBytes of arguments are gathered for a token
// (the rest is passed over, lost), MaxPictureStreamBytes for a picture
// stream ("PCT"); at most MaxOpenContainers are open (a
// deeper one is delivered as a simple element and its RS closes nothing of
// the outer ones); a code that is no code of the format or has no handler
// is passed over to its RS without gathering; an unclosed container gets no
// terminator. The byte source bounds what it delivers (see ICFByteSource).

#include "bundles/convala/markup/ZynDispatchRun.h"

#include "core/Object.h"
#include "core/WeakLink.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ICFMarkupElement;
class ZynDispatchTable;

// Where a dispatch takes its bytes from.
class ICFByteSource {
public:
    virtual ~ICFByteSource();
    // Appends the bytes that have arrived since the last call (waiting for
    // them as the source's producer allows); false when none came and none
    // will come.
    virtual bool fetch(std::string& into) = 0;
    // Whether a bound of the source stopped it before its producer's end.
    virtual bool cutShort() const { return false; }
    // How many bytes the source holds in all; 0 while no one knows (a file
    // still being written).
    virtual std::size_t length() const { return 0; }

protected:
    // Moves `bytes` to the end of `into`, leaving `bytes` empty.
    static void handOver(std::string& bytes, std::string& into);
};

// Bytes that are all there: a file read whole, a pasteboard's value.
class ICFDataSource final : public ICFByteSource {
public:
    explicit ICFDataSource(std::string data) : data_(std::move(data)), length_(data_.size()) {}
    bool fetch(std::string& into) override;
    std::size_t length() const override { return length_; }

private:
    std::string data_;
    std::size_t length_ = 0;
    bool delivered_ = false;
};

// The bytes of one dispatch, fetched from its source as they are needed.
class ICFByteReader {
public:
    explicit ICFByteReader(ICFByteSource& source) : source_(source) {}

    // The next byte, or -1 when no more data arrives.
    int getc()
    {
        if (position_ < buffer_.size() && position_ < releaseAt_)
            return static_cast<unsigned char>(buffer_[position_++]);
        return getcFilling();
    }
    // The byte that many places ahead without reading it; -1 past the end.
    int peek(std::size_t ahead = 0)
    {
        if (ahead < buffer_.size() - position_)
            return static_cast<unsigned char>(buffer_[position_ + ahead]);
        return peekFilling(ahead);
    }
    // Appends to `into` the bytes from here on up to the first of `stops`
    // (or the end of the data), at most `most` of them; answers how many.
    std::size_t appendUntil(std::string& into, std::string_view stops, std::size_t most);
    // Reads and drops that many bytes (fewer at the end of the data).
    void forwardSeek(std::size_t count);
    // Bytes read so far, and in all (0 while unknown).
    std::size_t position() const { return consumed_ + position_; }
    std::size_t length() const { return source_.length(); }

private:
    bool fill(std::size_t needed);
    int getcFilling();
    int peekFilling(std::size_t ahead);
    // Gives back the pages read past, once in a while.
    void release();

    ICFByteSource& source_;
    std::string buffer_;
    std::size_t position_ = 0;
    std::size_t consumed_ = 0; // bytes dropped from the buffer's front
    std::size_t releasedTo_ = 0; // the buffer's pages given back
    std::size_t releaseAt_ = 0; // where reading next gives back pages
    bool ended_ = false;
};

// The free-function names of the byte fetch.
int ZYNGetc(ICFByteReader& reader);
void ZYNForwardSeek(ICFByteReader& reader, std::size_t count);

class ZynICFMarkupDispatcher : public kit::Object {
public:
    static constexpr std::size_t MaxParameterBytes = std::size_t(1) << 20;
    // The hexadecimal digits of the largest picture a writer embeds (64 MiB).
    static constexpr std::size_t MaxPictureStreamBytes = std::size_t(128) << 20;
    static constexpr std::size_t MaxOpenContainers = 64;
    // A run of text is handed on in pieces of at most this many bytes.
    static constexpr std::size_t MaxTextRunBytes = std::size_t(1) << 20;

    // Without a table.
    ZynICFMarkupDispatcher() = default;
    explicit ZynICFMarkupDispatcher(ZynDispatchTable* table);

    // Registers the class with the archiver's registry (version 0).
    static void initialize();

    ZynICFMarkupDispatcher* initDispatchTable(ZynDispatchTable* table);
    // nil once the table is gone.
    ZynDispatchTable* dispatchTable() const { return dispatchTable_.get(); }

    // Reads the source to its end (or to a closed "EOD") and delivers the
    // elements: the receiver, or nil without a table. Handlers find the run
    // in every element; lost data is noted on it. Registrations handlers
    // make during the read are cut back when it ends, however it ends.
    ZynICFMarkupDispatcher* dispatch(ICFByteSource& source, ZynDispatchRun& run);
    ZynICFMarkupDispatcher* dispatch(ICFByteSource& source);

    // Delivers one element by its code; any other object is ignored. False
    // when nothing handles it.
    bool __dispatch(kit::Object* element) const;

    std::string className() const override { return "ZynICFMarkupDispatcher"; }
    // The table as a conditional object.
    void encodeWithCoder(kit::Coder& coder) const override;
    // Version 0 only; another version reads as nil.
    kit::Object* initWithCoder(kit::Coder& coder) override;

private:
    kit::WeakLink<ZynDispatchTable> dispatchTable_; // shared, not owned
};
