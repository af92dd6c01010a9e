#pragma once

// The client side of the remote interface of a running Scrivly: another
// program of the same user on this machine connects by name and sends
// operations, each to a handle the server gave it (or the root), with its
// arguments as plain values. The server's table of operations checks every
// request; this side knows none of them.

#include "core/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kit::remote {

struct Handle {
    std::uint8_t kind = 0;
    std::uint64_t number = 0;
    friend bool operator==(const Handle&, const Handle&) = default;
};

// Bytes, as opposed to text.
struct Bytes {
    std::string bytes;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

struct Value;
using List = std::vector<Value>;

struct Value {
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Handle, List> v;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(std::int64_t(i)) {}
    Value(std::int64_t i) : v(i) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(Bytes b) : v(std::move(b)) {}
    Value(Handle h) : v(h) {}
    Value(List l) : v(std::move(l)) {}

    bool isNil() const { return std::holds_alternative<std::monostate>(v); }
    // Each answers a neutral value (false, 0, "", an empty list, handle 0:0)
    // for a value of another kind; a number reads as an int or a double.
    bool asBool() const;
    std::int64_t asInt() const;
    double asDouble() const;
    std::string asString() const;
    Handle asHandle() const;
    const List& asList() const;
    bool isHandle() const { return std::holds_alternative<Handle>(v); }
};

struct Result {
    Value value;
    // The out-parameters, in the operation's order.
    std::vector<Value> out;
};

class Client {
public:
    // The root object's handle.
    static constexpr Handle Root{0, 0};
    static constexpr const char* DefaultName = "ScrivlyRemoteControl";

    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // A client of the program serving the name on this machine; nil (with
    // why) when none does, or the server is another user's.
    static std::unique_ptr<Client> connect(const std::string& name = DefaultName, std::string* why = nullptr);

    // Sends one operation and waits for its reply. An error reply raises a
    // kit::Exception with the server's name and reason; a broken
    // connection raises "NSPortTimeoutException" or "NSInvalidReceivePortException".
    Result call(Handle target, const std::string& operation, std::vector<Value> arguments = {});

    // Notices the server sends on its own (operation name, arguments).
    void setNoticeHandler(std::function<void(const std::string&, const std::vector<Value>&)> handler)
    {
        notices_ = std::move(handler);
    }
    // Waits up to the seconds given for notices and hands them over;
    // answers false when the connection has ended.
    bool waitForNotices(double seconds);

    double replyTimeout() const { return replyTimeout_; }
    void setReplyTimeout(double seconds) { replyTimeout_ = seconds; }
    bool isValid() const { return fd_ >= 0; }
    void close();

    // Sends bytes as they are (tests of what the server does with garbage).
    bool sendRaw(const std::string& bytes);

private:
    explicit Client(int fd) : fd_(fd) {}
    // The next whole frame's payload, within the time; false when none came.
    bool readFrame(std::string* payload, double seconds);

    int fd_ = -1;
    std::uint32_t nextSequence_ = 1;
    double replyTimeout_ = 18000;
    std::function<void(const std::string&, const std::vector<Value>&)> notices_;
};

} // namespace kit::remote
