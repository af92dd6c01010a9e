/*
 * Encodes and decodes the messages of a named connection. encode writes a header and the kind's
 * fields into a payload, turning each value through encodeInto, a recursive walk that tags every
 * value and writes numbers big-endian; the payload's size then goes first as the frame's length.
 * decode runs the reverse through Reader, which never reads past its view, and Decoder, which
 * rebuilds values and keeps the first reason it fails. Both directions count every value of a
 * message and apply the same depth, element and dictionary limits from PortMessage; copyValue
 * joins them to copy a value.
 */
#include "core/PortMessage.h"

#include <cmath>
#include <cstring>

namespace kit {

namespace {

// The first byte of each encoded value; these numbers are what the other side reads, so changing
// or reusing one breaks messages between programs of this version.
enum Tag : unsigned char {
    TagNil = 0,
    TagFalse = 1,
    TagTrue = 2,
    TagInteger = 3,
    TagReal = 4,
    TagString = 5,
    TagData = 6,
    TagArray = 7,
    TagDictionary = 8,
    TagHandle = 9,
};

// The payload's first byte; decode refuses any message whose first byte differs.
constexpr unsigned char Version = 1;

// Most significant byte first: 0x01020304 is written as 01 02 03 04, which Reader::u32 and
// frameLength read back the same way.
void put32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put64(std::string& out, std::uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A 4-byte length, then the bytes themselves, so strings and data may hold any byte, zero
// included, since the length and not a terminator ends them.
void putBytes(std::string& out, const std::string& bytes)
{
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
}

// Appends one value's tag and fields to out, recursing into arrays and dictionaries one level
// deeper. elements is shared by the whole walk, so every nested value and every dictionary key
// counts against MaxElements; on false, error holds the reason and out is left partly written.
bool encodeInto(const Object* value, std::string& out, int depth, std::string* error, std::size_t& elements)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // Depth starts at 0, so values may nest 33 levels (0 through 32) before the walk refuses.
    if (depth > PortMessage::MaxDepth)
        return fail("values nest too deeply");
    // Checked before each value, so out may pass the limit by the last value written; encode
    // checks the finished payload again.
    if (out.size() > PortMessage::MaxMessageSize)
        return fail("the message is too large");
    if (++elements > PortMessage::MaxElements)
        return fail("too many values");
    if (!value) {
        out.push_back(static_cast<char>(TagNil));
        return true;
    }
    if (auto* n = dynamic_cast<const Number*>(value)) {
        switch (n->kind()) {
        case Number::Kind::Boolean: out.push_back(static_cast<char>(n->boolValue() ? TagTrue : TagFalse)); return true;
        case Number::Kind::Integer:
            out.push_back(static_cast<char>(TagInteger));
            // A negative integer goes as its two's-complement bits: -1 is written as eight 0xFF
            // bytes, and the decoder's cast back to int64 gives -1 again.
            put64(out, static_cast<std::uint64_t>(n->longLongValue()));
            return true;
        case Number::Kind::Real: {
            double d = n->doubleValue();
            std::uint64_t bits;
            // The double's bits are copied unchanged, so NaN, infinities and negative zero come
            // back as they were.
            std::memcpy(&bits, &d, sizeof bits);
            out.push_back(static_cast<char>(TagReal));
            put64(out, bits);
            return true;
        }
        }
    }
    if (auto* s = dynamic_cast<const String*>(value)) {
        out.push_back(static_cast<char>(TagString));
        putBytes(out, s->value());
        return true;
    }
    if (auto* d = dynamic_cast<const Data*>(value)) {
        out.push_back(static_cast<char>(TagData));
        putBytes(out, d->bytes());
        return true;
    }
    if (auto* h = dynamic_cast<const Handle*>(value)) {
        out.push_back(static_cast<char>(TagHandle));
        out.push_back(static_cast<char>(h->kind()));
        put64(out, h->number());
        return true;
    }
    if (auto* a = dynamic_cast<const Array*>(value)) {
        out.push_back(static_cast<char>(TagArray));
        // The count goes first so the decoder knows how many values follow.
        put32(out, static_cast<std::uint32_t>(a->count()));
        for (Object* o : a->objects())
            if (!encodeInto(o, out, depth + 1, error, elements))
                return false;
        return true;
    }
    if (auto* d = dynamic_cast<const Dictionary*>(value)) {
        // Refused here with the limit decode applies, so a dictionary the other side would refuse
        // is never sent.
        if (d->count() > PortMessage::MaxDictionaryEntries)
            return fail("a dictionary with too many entries");
        out.push_back(static_cast<char>(TagDictionary));
        put32(out, static_cast<std::uint32_t>(d->count()));
        for (std::size_t i = 0; i < d->count(); ++i)
            if (!encodeInto(d->keyAt(i), out, depth + 1, error, elements) ||
                !encodeInto(d->objectAt(i), out, depth + 1, error, elements))
                return false;
        return true;
    }
    return fail("an object of class " + value->className() + " cannot be sent");
}

// Reads from a bounded view, refusing to go past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    // Every read checks left() first and leaves pos_ unchanged when too few bytes remain, so pos_
    // never passes the view's end.
    bool byte(unsigned char* v)
    {
        if (left() < 1)
            return false;
        *v = static_cast<unsigned char>(bytes_[pos_++]);
        return true;
    }
    bool u32(std::uint32_t* v)
    {
        if (left() < 4)
            return false;
        std::uint32_t r = 0;
        for (int i = 0; i < 4; ++i)
            r = (r << 8) | static_cast<unsigned char>(bytes_[pos_++]);
        *v = r;
        return true;
    }
    bool u64(std::uint64_t* v)
    {
        if (left() < 8)
            return false;
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i)
            r = (r << 8) | static_cast<unsigned char>(bytes_[pos_++]);
        *v = r;
        return true;
    }
    // A 4-byte length and that many bytes; a length beyond the bytes left fails before any copy,
    // so a forged length cannot force a large allocation.
    bool bytes(std::string* out)
    {
        std::uint32_t n = 0;
        if (!u32(&n) || n > left())
            return false;
        out->assign(bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Rebuilds values from a Reader, counting them in elements across the whole message just as
// encodeInto does.
struct Decoder {
    explicit Decoder(Reader& reader) : in(reader) {}

    Reader& in;
    std::size_t elements = 0;
    std::string why;

    // Keeps only the first reason: the innermost failure sets it, and the levels above just return
    // false.
    bool fail(const char* reason)
    {
        if (why.empty())
            why = reason;
        return false;
    }

    // A value; nil is allowed only where `nilAllowed` (never in containers).
    bool value(std::unique_ptr<Object>* out, int depth, bool nilAllowed)
    {
        if (depth > PortMessage::MaxDepth)
            return fail("values nest too deeply");
        if (++elements > PortMessage::MaxElements)
            return fail("too many values");
        unsigned char tag = 0;
        if (!in.byte(&tag))
            return fail("the message ends inside a value");
        switch (tag) {
        case TagNil:
            if (!nilAllowed)
                return fail("nil inside an array or dictionary");
            out->reset();
            return true;
        case TagFalse:
        case TagTrue: *out = std::make_unique<Number>(tag == TagTrue); return true;
        case TagInteger: {
            std::uint64_t v = 0;
            if (!in.u64(&v))
                return fail("a truncated integer");
            *out = std::make_unique<Number>(static_cast<std::int64_t>(v));
            return true;
        }
        case TagReal: {
            std::uint64_t bits = 0;
            if (!in.u64(&bits))
                return fail("a truncated real");
            double d;
            std::memcpy(&d, &bits, sizeof d);
            *out = std::make_unique<Number>(d);
            return true;
        }
        case TagString: {
            std::string s;
            if (!in.bytes(&s))
                return fail("a string longer than the message");
            *out = std::make_unique<String>(std::move(s));
            return true;
        }
        case TagData: {
            std::string s;
            if (!in.bytes(&s))
                return fail("data longer than the message");
            *out = std::make_unique<Data>(std::move(s));
            return true;
        }
        case TagHandle: {
            unsigned char kind = 0;
            std::uint64_t number = 0;
            if (!in.byte(&kind) || !in.u64(&number))
                return fail("a truncated handle");
            *out = std::make_unique<Handle>(kind, number);
            return true;
        }
        case TagArray: {
            // With 5 bytes left, a count of 6 is refused before any element is read, so the loop
            // is bounded by the message's own length.
            std::uint32_t count = 0;
            // Each element takes at least one byte.
            if (!in.u32(&count) || count > in.left())
                return fail("an array count beyond the message");
            auto array = std::make_unique<Array>();
            for (std::uint32_t i = 0; i < count; ++i) {
                std::unique_ptr<Object> element;
                if (!value(&element, depth + 1, false))
                    return false;
                array->addOwnedObject(std::move(element));
            }
            *out = std::move(array);
            return true;
        }
        case TagDictionary: {
            std::uint32_t count = 0;
            // Each entry needs a key and a value of at least one byte each, hence half the bytes
            // left: with 9 bytes left, at most 4 entries pass.
            if (!in.u32(&count) || count > in.left() / 2)
                return fail("a dictionary count beyond the message");
            // Keys are found one by one: a bound keeps that cheap.
            if (count > PortMessage::MaxDictionaryEntries)
                return fail("a dictionary with too many entries");
            auto dict = std::make_unique<Dictionary>();
            for (std::uint32_t i = 0; i < count; ++i) {
                std::unique_ptr<Object> key, object;
                // Key first, then value, as encodeInto writes them; neither may be nil, and
                // setOwnedObject below takes the value before the key.
                if (!value(&key, depth + 1, false) || !value(&object, depth + 1, false))
                    return false;
                dict->setOwnedObject(std::move(object), std::move(key));
            }
            *out = std::move(dict);
            return true;
        }
        default: return fail("an unknown kind of value");
        }
    }
};

} // namespace

// A missing arguments array becomes an empty one, so every request built here has arguments.
PortMessage PortMessage::request(std::uint32_t sequence, const std::string& selector, std::unique_ptr<Array> arguments)
{
    PortMessage m;
    m.kind_ = Kind::Request;
    m.sequence_ = sequence;
    m.selector_ = selector;
    m.arguments_ = arguments ? std::move(arguments) : std::make_unique<Array>();
    return m;
}

PortMessage PortMessage::reply(std::uint32_t sequence, std::unique_ptr<Object> result)
{
    PortMessage m;
    m.kind_ = Kind::Reply;
    m.sequence_ = sequence;
    m.result_ = std::move(result);
    return m;
}

PortMessage PortMessage::error(std::uint32_t sequence, const std::string& reason, const std::string& name)
{
    PortMessage m;
    m.kind_ = Kind::Error;
    m.sequence_ = sequence;
    m.reason_ = reason;
    m.name_ = name;
    return m;
}

// Equal only to another handle with the same kind and the same number; any other object, or a
// handle differing in either, is unequal.
bool Handle::isEqual(const Object& other) const
{
    auto* h = dynamic_cast<const Handle*>(&other);
    return h && h->kind_ == kind_ && h->number_ == number_;
}

// A handle of kind 2 and number 7 reads <handle 2:7>; std::to_string prints the uint8_t kind as a
// number, not as a character.
std::string Handle::description() const
{
    return "<handle " + std::to_string(kind_) + ":" + std::to_string(number_) + ">";
}

// Starts a fresh element count, so one value alone is limited as a whole message is.
bool PortMessage::encodeValue(const Object* value, std::string* out, std::string* error)
{
    std::size_t elements = 0;
    return encodeInto(value, *out, 0, error, elements);
}

// Copies by encoding then decoding, so the copy shares no object with value; a failure in either
// step gives nullptr.
std::unique_ptr<Object> PortMessage::copyValue(const Object* value)
{
    std::string bytes;
    if (!value || !encodeValue(value, &bytes))
        return nullptr;
    Reader in(bytes);
    Decoder d(in);
    std::unique_ptr<Object> copy;
    if (!d.value(&copy, 0, true))
        return nullptr;
    return copy;
}

// The whole payload is built before frame is touched, so a failure leaves frame as it was, and the
// length can be written only once the payload's size is known.
bool PortMessage::encode(std::string* frame, std::string* error) const
{
    std::string payload;
    payload.push_back(static_cast<char>(Version));
    payload.push_back(static_cast<char>(kind_));
    put32(payload, sequence_);
    switch (kind_) {
    case Kind::Request:
        if (selector_.size() > MaxSelectorLength) {
            if (error)
                *error = "the selector is too long";
            return false;
        }
        putBytes(payload, selector_);
        // The arguments go as one array value carrying its own count, so no separate argument
        // count is needed.
        if (std::size_t elements = 0; !encodeInto(arguments_.get(), payload, 0, error, elements))
            return false;
        break;
    case Kind::Reply:
        if (std::size_t elements = 0; !encodeInto(result_.get(), payload, 0, error, elements))
            return false;
        break;
    case Kind::Error:
        // Reason and name are cut to 4096 and 256 bytes rather than refused; 256 is the longest
        // name decode accepts.
        putBytes(payload, reason_.substr(0, 4096));
        // The name follows only when there is one, so that older errors read as before.
        if (!name_.empty())
            putBytes(payload, name_.substr(0, 256));
        break;
    }
    if (payload.size() > MaxMessageSize) {
        if (error)
            *error = "the message is too large";
        return false;
    }
    frame->clear();
    put32(*frame, static_cast<std::uint32_t>(payload.size()));
    *frame += payload;
    return true;
}

// Bytes 00 00 01 00 announce 256. No limit is applied here; decode refuses a payload over
// MaxMessageSize.
std::uint32_t PortMessage::frameLength(const unsigned char header[4])
{
    return (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) | (std::uint32_t(header[2]) << 8) |
           std::uint32_t(header[3]);
}

std::optional<PortMessage> PortMessage::decode(std::string_view payload, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<PortMessage> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (payload.size() > MaxMessageSize)
        return fail("the message is too large");
    Reader in(payload);
    // The header is 6 bytes: version, kind and a 4-byte sequence.
    unsigned char version = 0, kind = 0;
    std::uint32_t sequence = 0;
    if (!in.byte(&version) || !in.byte(&kind) || !in.u32(&sequence))
        return fail("the message is too short");
    if (version != Version)
        return fail("a message of another version");
    Decoder d(in);
    PortMessage m;
    m.sequence_ = sequence;
    switch (kind) {
    case static_cast<unsigned char>(Kind::Request): {
        m.kind_ = Kind::Request;
        if (!in.bytes(&m.selector_))
            return fail("a selector longer than the message");
        if (m.selector_.empty() || m.selector_.size() > MaxSelectorLength ||
            m.selector_.find('\0') != std::string::npos)
            return fail("a malformed selector");
        std::unique_ptr<Object> arguments;
        // Nil is refused in place of the arguments too, so a decoded request always has them.
        if (!d.value(&arguments, 0, false))
            return fail(d.why);
        auto* array = dynamic_cast<Array*>(arguments.get());
        if (!array)
            return fail("the arguments are not an array");
        // release then reset moves ownership from the Object pointer to the Array pointer of the
        // same object, so it is deleted only once.
        arguments.release();
        m.arguments_.reset(array);
        break;
    }
    case static_cast<unsigned char>(Kind::Reply):
        m.kind_ = Kind::Reply;
        if (!d.value(&m.result_, 0, true))
            return fail(d.why);
        break;
    case static_cast<unsigned char>(Kind::Error):
        m.kind_ = Kind::Error;
        if (!in.bytes(&m.reason_))
            return fail("a reason longer than the message");
        // A name is read only when bytes remain after the reason; an empty or longer than 256-byte
        // name is refused.
        if (!in.atEnd() && (!in.bytes(&m.name_) || m.name_.empty() || m.name_.size() > 256))
            return fail("a malformed error name");
        break;
    default: return fail("an unknown kind of message");
    }
    // Every kind must end exactly at the payload's end; any trailing byte refuses the message.
    if (!in.atEnd())
        return fail("bytes after the message");
    return m;
}

} // namespace kit
