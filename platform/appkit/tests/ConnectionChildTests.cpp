/*
 * Holds the connection tests' helpers and the test that runs in a second process. The parent test
 * registers a name, sets a FileOpener as its root object and re-runs this binary filtered to
 * ConnectionChild, with the name in SCRIVLY_CONNECTION_NAME. The child sends "openFiles:" twice,
 * which keeps the parent's running count, and checks that an unknown selector is refused. Between
 * those requests, raw sockets send malformed frames that the server must drop. The frame helpers
 * check raw replies against PortMessage's framing: a four-byte length, then the encoded message.
 */
#include "ConnectionTesting.h"

#include "appkit/Connection.h"
#include "appkit/Responder.h"
#include "core/FileManager.h"
#include "core/PortMessage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kit;

namespace {

// The first program's side: it opens the files it is handed.
class FileOpener : public Responder {
public:
    // Both actions hand back pointers the caller does not free. `answer` owns the Number returned
    // by "openFiles:", so each call replaces the previous answer. "echo:" returns its argument
    // object unchanged.
    explicit FileOpener(std::vector<std::string>& into) : opened(into)
    {
        setAction("openFiles:", [this](Object* argument) -> Object* {
            // A missing or non-array argument is treated as an empty list, and elements that are
            // not strings are skipped.
            auto* files = dynamic_cast<Array*>(argument);
            for (Object* f : files ? files->objects() : std::vector<Object*>{})
                if (auto* s = dynamic_cast<String*>(f))
                    opened.push_back(s->value());
            // The count is every file opened since the object was made, not just this batch. Two
            // files and then one give 2 and then 3.
            answer = std::make_unique<Number>(static_cast<int>(opened.size()));
            return answer.get();
        });
        setAction("echo:", [](Object* argument) -> Object* { return argument; });
    }
    std::string className() const override { return "FileOpener"; }
    std::vector<std::string>& opened;
    std::unique_ptr<Object> answer;
};

std::unique_ptr<Array> arrayOf(std::initializer_list<std::string> strings)
{
    auto a = std::make_unique<Array>();
    for (const auto& s : strings)
        a->addOwnedObject(std::make_unique<String>(s));
    return a;
}

// Connects without Connection, so the test can write bytes that Connection would never frame. The
// path is cut to leave room for the terminating NUL. The result is -1 when the socket or the
// connect fails.
int rawSocketTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server ends the connection after what was written.
bool serverHangsUp(int fd)
{
    // A read of 0 (end of stream), or an error other than EINTR, counts as the server hanging up.
    // Reads that return bytes, such as an error frame, are passed over, for up to 100 reads.
    char buffer[4096];
    for (int i = 0; i < 100; ++i) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            return true;
    }
    return false;
}

} // namespace

// The caller must keep `opened` alive as long as the returned receiver, which holds a reference to
// it.
std::unique_ptr<Receiver> makeFileOpener(std::vector<std::string>& opened)
{
    return std::make_unique<FileOpener>(opened);
}

std::string echoRequestFrame()
{
    std::string frame;
    // Request id 1 with "echo:" and the single string "hello", encoded as one frame with its
    // length prefix.
    PortMessage::request(1, "echo:", arrayOf({"hello"})).encode(&frame);
    return frame;
}

kit::Connection::ClientRequestHandler makeBigReplier(std::size_t bytes, std::vector<int>& askers)
{
    // `askers` is captured by reference and must outlive the handler. Every request adds its
    // client's id, so duplicates show repeated requests from one client.
    return [bytes, &askers](kit::Connection::Request& request) -> std::unique_ptr<kit::Object> {
        askers.push_back(request.client);
        return std::make_unique<Data>(std::string(bytes, 'x'));
    };
}

bool sendEmptyNotice(kit::Connection& server, int client)
{
    return server.sendNotice(client, "remoteAppWillTerminate", std::make_unique<Array>());
}

bool isWholeReply(const std::string& bytes)
{
    // With fewer than four bytes even the length is unknown.
    if (bytes.size() < 4)
        return false;
    const std::uint32_t length = PortMessage::frameLength(reinterpret_cast<const unsigned char*>(bytes.data()));
    // Bytes beyond the first frame are allowed, because the readers stop as soon as one whole
    // reply has arrived.
    if (bytes.size() < 4 + static_cast<std::size_t>(length))
        return false;
    std::optional<PortMessage> reply = PortMessage::decode(bytes.substr(4, length));
    return reply && reply->kind() == PortMessage::Kind::Reply;
}

std::optional<std::string> errorReasonOf(const std::string& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const std::uint32_t length = PortMessage::frameLength(reinterpret_cast<const unsigned char*>(bytes.data()));
    // Unlike isWholeReply, the size must match exactly, so the bytes hold one frame and nothing
    // after it.
    if (bytes.size() != 4 + static_cast<std::size_t>(length))
        return std::nullopt;
    std::optional<PortMessage> error = PortMessage::decode(bytes.substr(4, length));
    if (!error || error->kind() != PortMessage::Kind::Error)
        return std::nullopt;
    return error->reason();
}

std::uint32_t largestFrameLength()
{
    return static_cast<std::uint32_t>(PortMessage::MaxMessageSize);
}

// Run by ConnectionTest in a second process, as a second launch of the
// program would: it finds the first by name and hands it its files.
TEST(ConnectionChild, HandsFilesToTheFirstProgram)
{
    // The variable is set only by the parent test, so a plain run of the whole suite skips this
    // test instead of looking for a server.
    const char* name = std::getenv("SCRIVLY_CONNECTION_NAME");
    if (!name)
        GTEST_SKIP() << "run by ConnectionTest.ASecondProgramHandsItsFilesToTheFirst";
    std::unique_ptr<Connection> first = Connection::connectionWithRegisteredName(name);
    ASSERT_NE(first, nullptr);
    std::string error;
    // Two paths on the first request, so the answer is 2.
    std::unique_ptr<Object> reply = first->sendRequest("openFiles:", arrayOf({"/docs/one.syb", "/docs/two.syb"}), &error);
    ASSERT_NE(reply, nullptr) << error;
    EXPECT_EQ(static_cast<Number*>(reply.get())->intValue(), 2);
    // An unknown selector gives no reply, and the error text says no such operation exists.
    EXPECT_EQ(first->sendRequest("launchMissiles:", arrayOf({}), &error), nullptr);
    EXPECT_NE(error.find("no operation"), std::string::npos);

    // Hostile peers: a length beyond every limit, and a frame of garbage.
    std::string path = Connection::socketPathForName(name);
    int huge = rawSocketTo(path);
    ASSERT_GE(huge, 0);
    // The four length bytes announce more than a server will read, followed by three stray bytes.
    // The server must end the connection on the length alone.
    ASSERT_EQ(::write(huge, "\x7f\xff\xff\xff" "abc", 7), 7);
    EXPECT_TRUE(serverHangsUp(huge));
    ::close(huge);
    int garbage = rawSocketTo(path);
    ASSERT_GE(garbage, 0);
    const char frame[] = "\x00\x00\x00\x06\x01\x01\xff\xff\xff\xff";
    ASSERT_EQ(::write(garbage, frame, 10), 10);
    EXPECT_TRUE(serverHangsUp(garbage));
    ::close(garbage);

    // The first program still serves, nested values and all.
    auto nested = arrayOf({"a"});
    auto inner = std::make_unique<Dictionary>();
    inner->setOwnedObject(std::make_unique<Number>(1.5), std::make_unique<String>("size"));
    nested->addOwnedObject(std::move(inner));
    // The expected value is copied before `nested` is moved into the request, and compared with
    // the reply by value through isEqual.
    auto expected = PortMessage::copyValue(nested.get());
    reply = first->sendRequest("echo:", std::move(nested), &error);
    ASSERT_NE(reply, nullptr) << error;
    EXPECT_TRUE(reply->isEqual(*expected));
    reply = first->sendRequest("openFiles:", arrayOf({"/docs/three.syb"}), &error);
    ASSERT_NE(reply, nullptr) << error;
    // 3 shows the earlier files were kept, so the server's state survived the two hostile clients.
    EXPECT_EQ(static_cast<Number*>(reply.get())->intValue(), 3);
}

