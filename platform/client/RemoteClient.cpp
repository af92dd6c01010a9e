/*
 * Connects to a named process over a Unix socket, sends it requests and reads its replies,
 * converting between the Value variant and the object tree the frames carry. connect checks that
 * the peer runs as the same user before returning a Client. call encodes one request, then reads
 * frames until its own reply comes back; notices (requests with sequence 0) that arrive first go
 * to the notices_ callback, as they also do in waitForNotices. A failed send, a timeout, an
 * undecodable frame, a frame error or a reply to another request closes the socket, and every
 * later call then raises at once.
 */
#include "client/RemoteClient.h"

#include "appkit/Connection.h"
#include "core/PortMessage.h"
#include "core/Values.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit::remote {

namespace {

// Returned by asList for values that are not lists, so callers always get a reference that
// outlives the call; it is built once, as a static local.
const List& emptyList()
{
    static const List empty;
    return empty;
}

// bool, int64 and double all become Number, Bytes become Data, and Handle becomes kit::Handle. The
// remaining alternative, a list, becomes an Array built recursively, while monostate yields null.
std::unique_ptr<Object> toObject(const Value& value)
{
    return std::visit(
        [](const auto& x) -> std::unique_ptr<Object> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, bool>)
                return std::make_unique<Number>(x);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return std::make_unique<Number>(x);
            else if constexpr (std::is_same_v<T, double>)
                return std::make_unique<Number>(x);
            else if constexpr (std::is_same_v<T, std::string>)
                return std::make_unique<String>(x);
            else if constexpr (std::is_same_v<T, Bytes>)
                return std::make_unique<Data>(x.bytes);
            else if constexpr (std::is_same_v<T, Handle>)
                return std::make_unique<kit::Handle>(x.kind, x.number);
            else {
                auto array = std::make_unique<Array>();
                for (const Value& element : x) {
                    // Arrays hold no nil: nil travels as an empty list.
                    std::unique_ptr<Object> o = toObject(element);
                    array->addOwnedObject(o ? std::move(o) : std::make_unique<Array>());
                }
                return array;
            }
        },
        value.v);
}

// The inverse of toObject, with null mapping to the empty Value. A Number keeps its kind, so a
// Boolean comes back as bool rather than as an integer. An empty Array becomes an empty list, not
// nil, so a nil that went through toObject returns as an empty list. Any other object type gives
// the empty Value.
Value fromObject(const Object* object)
{
    if (!object)
        return {};
    if (auto* n = dynamic_cast<const Number*>(object)) {
        switch (n->kind()) {
        case Number::Kind::Boolean: return Value(n->boolValue());
        case Number::Kind::Integer: return Value(n->longLongValue());
        case Number::Kind::Real: return Value(n->doubleValue());
        }
    }
    if (auto* s = dynamic_cast<const String*>(object))
        return Value(s->value());
    if (auto* d = dynamic_cast<const Data*>(object))
        return Value(Bytes{d->bytes()});
    if (auto* h = dynamic_cast<const kit::Handle*>(object))
        return Value(Handle{h->kind(), h->number()});
    if (auto* a = dynamic_cast<const Array*>(object)) {
        List list;
        for (Object* o : a->objects())
            list.push_back(fromObject(o));
        return Value(std::move(list));
    }
    return {};
}

} // namespace

// Values that are not bool go through asInt, so 2.7 gives true and a string gives false.
bool Value::asBool() const
{
    if (auto* b = std::get_if<bool>(&v))
        return *b;
    return asInt() != 0;
}

std::int64_t Value::asInt() const
{
    if (auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto* b = std::get_if<bool>(&v))
        return *b;
    // Doubles are truncated toward zero, so -2.9 gives -2; NaN and the infinities give 0.
    if (auto* d = std::get_if<double>(&v); d && std::isfinite(*d))
        return std::int64_t(*d);
    return 0;
}

double Value::asDouble() const
{
    if (auto* d = std::get_if<double>(&v))
        return *d;
    // Integers and bools widen; strings, handles and lists give 0.0.
    return double(asInt());
}

std::string Value::asString() const
{
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    // Bytes come back as their raw string, so either text-like alternative reads as a string.
    if (auto* b = std::get_if<Bytes>(&v))
        return b->bytes;
    return {};
}

Handle Value::asHandle() const
{
    if (auto* h = std::get_if<Handle>(&v))
        return *h;
    return {};
}

const List& Value::asList() const
{
    if (auto* l = std::get_if<List>(&v))
        return *l;
    return emptyList();
}

Client::~Client()
{
    close();
}

void Client::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Setting -1 makes a second close do nothing, and sendRaw, readFrame and call then see the
    // connection as ended.
    fd_ = -1;
}

// Returns null on failure and, when why is non-null, stores a short reason in it.
std::unique_ptr<Client> Client::connect(const std::string& name, std::string* why)
{
    auto fail = [why](const char* reason) -> std::unique_ptr<Client> {
        if (why)
            *why = reason;
        return nullptr;
    };
    const std::string path = Connection::socketPathForName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating zero, which the zeroed address supplies, so
    // a path of sizeof sun_path bytes or more is refused.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return fail("no private folder holds the name");
    std::memcpy(address.sun_path, path.data(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("no socket");
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return fail("nothing serves the name");
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // SO_PEERCRED reports the process on the other end; on a uid mismatch the socket is closed
    // before any bytes are sent.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return fail("the name is served by another user");
    }
    return std::unique_ptr<Client>(new Client(fd));
}

// Loops because send may write only part of the buffer. EINTR retries, while any other error or a
// zero return gives false. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
bool Client::sendRaw(const std::string& bytes)
{
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return fd_ >= 0;
}

// The header and the body share one deadline, measured from this call's start.
bool Client::readFrame(std::string* payload, double seconds)
{
    auto start = std::chrono::steady_clock::now();
    auto readExactly = [&](char* into, size_t count) {
        size_t got = 0;
        while (got < count) {
            double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            // The timeout is the time left, rounded up by one millisecond and capped at an hour so
            // the int cannot overflow; for example, 0.25 s left polls for 251 ms.
            int r = ::poll(&p, 1, left > 3600 ? 3600000 : int(left * 1000) + 1);
            if (r < 0 && errno != EINTR)
                return false;
            // A timed-out or interrupted poll loops back, so the deadline check above decides when
            // to give up.
            if (r <= 0)
                continue;
            // A read of zero means the peer closed, and the frame is abandoned.
            ssize_t n = ::read(fd_, into + got, count - got);
            if (n > 0)
                got += size_t(n);
            else if (n == 0 || errno != EINTR)
                return false;
        }
        return true;
    };
    unsigned char header[4];
    if (fd_ < 0 || !readExactly(reinterpret_cast<char*>(header), 4))
        return false;
    std::uint32_t length = PortMessage::frameLength(header);
    // Oversized lengths are refused before allocating, so a bad header cannot reserve a huge
    // buffer.
    if (length > PortMessage::MaxMessageSize)
        return false;
    payload->assign(length, '\0');
    return readExactly(payload->data(), length);
}

Result Client::call(Handle target, const std::string& operation, std::vector<Value> arguments)
{
    if (fd_ < 0)
        Exception::raise("NSInvalidSendPortException", "the connection has ended");
    auto array = std::make_unique<Array>();
    // The target handle always comes first in the request array, with the arguments after it.
    array->addOwnedObject(std::make_unique<kit::Handle>(target.kind, target.number));
    for (const Value& a : arguments) {
        std::unique_ptr<Object> o = toObject(a);
        // Arrays hold no nil: nil travels as an empty list.
        array->addOwnedObject(o ? std::move(o) : std::make_unique<Array>());
    }
    // The reply must echo this number; sequence 0 is kept for notices and for errors about the
    // frame itself.
    const std::uint32_t sequence = nextSequence_++;
    std::string frame, why;
    if (!PortMessage::request(sequence, operation, std::move(array)).encode(&frame, &why))
        Exception::raise("NSInvalidArgumentException", why);
    if (!sendRaw(frame)) {
        close();
        Exception::raise("NSInvalidSendPortException", "the request could not be sent");
    }
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // One deadline, replyTimeout_, covers the whole wait, including the time spent delivering
        // notices.
        double left = replyTimeout_ - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string payload;
        if (left <= 0 || !readFrame(&payload, left)) {
            close();
            Exception::raise("NSPortTimeoutException", "no reply came");
        }
        std::optional<PortMessage> message = PortMessage::decode(payload, &why);
        if (!message) {
            close();
            Exception::raise("NSInvalidReceivePortException", why);
        }
        // Notices are handed to the callback and the wait goes on; with no callback they are
        // dropped.
        if (message->kind() == PortMessage::Kind::Request && message->sequence() == 0) {
            if (notices_) {
                std::vector<Value> args;
                for (Object* o : message->arguments()->objects())
                    args.push_back(fromObject(o));
                notices_(message->selector(), args);
            }
            continue;
        }
        if (message->kind() == PortMessage::Kind::Error) {
            // An error about the frame itself ends the connection.
            if (message->sequence() == 0)
                close();
            Exception::raise(message->name().empty() ? "NSGenericException" : message->name(), message->reason());
        }
        // A reply to another sequence closes the connection, so later calls raise at the top.
        if (message->kind() != PortMessage::Kind::Reply || message->sequence() != sequence) {
            close();
            Exception::raise("NSInvalidReceivePortException", "a reply to another request");
        }
        Result result;
        // The first element of the result list is a box holding the return value, and the rest are
        // out values. For example, [[5], "a"] gives value 5 and out ["a"], while [[], "a"] leaves
        // value empty.
        Value all = fromObject(message->result());
        const List& parts = all.asList();
        // The answer comes in a box of its own, empty for nil.
        if (!parts.empty()) {
            if (!parts[0].asList().empty())
                result.value = parts[0].asList()[0];
            result.out.assign(parts.begin() + 1, parts.end());
        }
        return result;
    }
}

// Returns whether the connection is still open when the time runs out. Frames other than notices
// are discarded.
bool Client::waitForNotices(double seconds)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (left <= 0)
            return fd_ >= 0;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, int(left * 1000) + 1);
        if (r <= 0)
            continue;
        std::string payload;
        // The extra second lets a frame whose header arrives just before the deadline finish.
        if (!readFrame(&payload, left + 1)) {
            close();
            return false;
        }
        // An undecodable frame is skipped here rather than closing the connection, unlike in call.
        std::optional<PortMessage> message = PortMessage::decode(payload);
        if (message && message->kind() == PortMessage::Kind::Request && message->sequence() == 0 && notices_) {
            std::vector<Value> args;
            for (Object* o : message->arguments()->objects())
                args.push_back(fromObject(o));
            notices_(message->selector(), args);
        }
    }
}

} // namespace kit::remote
