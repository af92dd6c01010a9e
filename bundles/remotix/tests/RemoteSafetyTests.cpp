// What a client cannot do: reach objects that are gone, keep what it held
// after it went, crash the program with bad frames, connect as another
// user, or find a network port.

#include "RemoteTesting.h"

#include "bundles/remotix/RemoteOperations.h"
#include "RemoteInProcess.h"

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test starts with one main document whose text is split by the carriage return into two
// paragraphs, "alpha beta" and "gamma"; the tests below rely on paragraph index 1 existing.
class RemoteSafetyTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        // The document is made the main one so that the remote root's activeDocument has it to
        // answer.
        delegate_->setMainDocument(document_);
        typeText(*document_, "alpha beta");
        document_->mainTextItemForPage(document_->pageList().pageAt(0))->flow()->currentParagraph()->addByte('\r');
        typeText(*document_, "gamma");
    }
    ScrivlyDocument* document_ = nullptr;
};

TEST_F(RemoteSafetyTest, HandlesOfGoneObjectsAnswerErrors)
{
    // The user deletes the second paragraph (step 1), then closes the
    // document (step 2), while the client waits.
    std::atomic<int> step{0}, done{0};
    // The edits run in onPump_, on the main thread between turns of the loop, while the client
    // body runs in its own thread; step asks for a phase and done reports it finished, and
    // checking both makes each phase run once.
    onPump_ = [&] {
        if (step == 1 && done == 0) {
            TextFlow* flow = document_->mainTextItemForPage(document_->pageList().pageAt(0))->flow();
            flow->removeParagraph(flow->paragraphAtIndex(1));
            done = 1;
        }
        if (step == 2 && done == 1) {
            document_->setEdited(false);
            document_->close(nullptr);
            done = 2;
        }
    };
    withClient([&](Client& c) {
        // All handles are taken while the objects still exist; the second paragraph's style is
        // taken so that a child of the removed paragraph is checked as well.
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
        const Handle first = c.call(flow, "paragraphAtIndex:", {0}).value.asHandle();
        const Handle second = c.call(flow, "paragraphAtIndex:", {1}).value.asHandle();
        const Handle style = c.call(second, "paragraphStyle").value.asHandle();
        // A freed handle is gone for this client.
        c.call(first, "freeResource");
        EXPECT_NE(errorOf(c, first, "wordCount"), "");
        // Spinning until done reaches 1 means the paragraph is already removed when the next calls
        // are made, so their errors come from the stale handles and not from a race with the pump.
        step = 1;
        while (done != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_NE(errorOf(c, second, "wordCount"), "");
        EXPECT_NE(errorOf(c, style, "alignment"), "");
        // Handed back as an argument, a gone object is refused too.
        EXPECT_NE(errorOf(c, flow, "selectParagraph:", {second}), "");
        step = 2;
        while (done != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_NE(errorOf(c, doc, "filename"), "");
        EXPECT_NE(errorOf(c, flow, "paragraphCount"), "");
        // After the close, the root answers nil for the active document rather than raising.
        EXPECT_TRUE(c.call(root(), "activeDocument").value.isNil());
    });
    // Nothing in the tables refers to what went.
    EXPECT_TRUE(api_->memoryManager().documents().empty());
    EXPECT_TRUE(api_->memoryManager().paragraphs().empty());
    EXPECT_TRUE(api_->memoryManager().flows().empty());
}

TEST_F(RemoteSafetyTest, AClientThatGoesReleasesEverythingItHeld)
{
    std::atomic<bool> firstGone{false};
    // This client runs in a plain thread instead of withClient because it must close by itself,
    // still holding a handle, the lock and a terminate registration, while the main thread keeps
    // pumping.
    std::thread first([&] {
        auto c = Client::connect();
        ASSERT_NE(c, nullptr);
        const Handle doc = c->call(root(), "activeDocument").value.asHandle();
        const Handle flow = c->call(doc, "mainFlowRemote").value.asHandle();
        c->call(flow, "paragraphAtIndex:", {0});
        EXPECT_TRUE(c->call(root(), "doLock").value.asBool());
        c->call(root(), "registerForTerminate:", {"me"});
        c->close();
        firstGone = true;
    });
    pumpUntil([&] { return firstGone.load(); });
    first.join();
    // The extra tenth of a second lets the server read the end of the closed socket before its
    // state is checked.
    pumpFor(0.1);
    EXPECT_FALSE(api_->lock());
    // -1 is read here as no registration left, since "me" was registered and the client has gone.
    EXPECT_EQ(api_->remoteAppDelegate(), -1);
    EXPECT_TRUE(api_->memoryManager().documents().empty());
    EXPECT_TRUE(api_->memoryManager().flows().empty());
    EXPECT_TRUE(api_->memoryManager().paragraphs().empty());
    EXPECT_EQ(connection_->clientCount(), 0u);
    // A fresh client can take the lock again, so the lock was released by the server and not only
    // seen as released locally.
    withClient([&](Client& c) { EXPECT_TRUE(c.call(root(), "doLock").value.asBool()); });
}

TEST_F(RemoteSafetyTest, BadRequestsAreRefusedAndTheConnectionStays)
{
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        const struct {
            Handle target;
            const char* op;
            std::vector<Value> args;
        } cases[] = {
            {root(), "noSuchOperation", {}},
            {root(), "performSelector:", {"close"}},
            {doc, "doLock", {}},                        // wrong target
            {root(), "documentAtIndex:", {}},            // too few
            {root(), "documentAtIndex:", {1, 2}},        // too many
            {root(), "documentAtIndex:", {"zero"}},      // wrong kind
            {root(), "documentAtIndex:", {std::int64_t(1) << 40}}, // beyond 32 bits
            {doc, "setMarginsLeft:right:top:bottom:", {std::nan(""), 1.0, 1.0, 1.0}},
            {doc, "setMarginsLeft:right:top:bottom:", {HUGE_VAL, 1.0, 1.0, 1.0}},
            {Handle{1, 999}, "filename", {}},            // never given
            {Handle{7, 1}, "filename", {}},              // no such kind
            {Handle{0, 5}, "apiVersionString", {}},      // not the root
            {doc, "setFontAttribute:show:", {70000, true}}, // 16 bits, checked not cut
        };
        // The operation name is streamed so that a failing row can be identified.
        for (const auto& bad : cases)
            EXPECT_NE(errorOf(c, bad.target, bad.op, bad.args), "") << bad.op;
        // After every refusal the same connection must still be open and answer a normal request.
        EXPECT_TRUE(c.isValid());
        EXPECT_EQ(c.call(root(), "numberOfDocuments").value.asInt(), 1);
    });
}

TEST_F(RemoteSafetyTest, GarbageFramesCloseOnlyTheSendersConnection)
{
    // frameOf writes the payload length as four big-endian bytes: a 7-byte "garbage" becomes 00 00
    // 00 07 followed by the text.
    auto frameOf = [](const std::string& payload) {
        std::string frame;
        const auto n = std::uint32_t(payload.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.push_back(char((n >> shift) & 0xFF));
        return frame + payload;
    };
    // requestFrame already carries its 4-byte header, so substr(4) strips it; substr(4, size - 6)
    // also drops the payload's last two bytes, e.g. a 30-byte frame keeps 24 of its 26 payload
    // bytes.
    const std::string request = requestFrame("apiVersionString", root());
    const std::string garbage[] = {
        frameOf("garbage"),
        frameOf(request.substr(4) + "x"),                 // trailing bytes
        frameOf(request.substr(4, request.size() - 6)),   // truncated
        std::string("\x7F\xFF\xFF\xFF", 4),               // beyond the limit
        frameOf(std::string("\x01\x02\0\0\0\x01", 6)),    // a reply sent to the server
    };
    // c[1] is checked after each hostile frame, while c[0] sits idle until the end, showing that
    // an idle connection also survives.
    withClients(2, [&](std::vector<Client*> c) {
        for (const std::string& bytes : garbage) {
            auto hostile = Client::connect();
            ASSERT_NE(hostile, nullptr);
            // A short reply timeout keeps a hostile client that is never answered from stalling
            // the loop.
            hostile->setReplyTimeout(10);
            ASSERT_TRUE(hostile->sendRaw(bytes));
            // Its connection ends; the other client is served throughout.
            EXPECT_FALSE(hostile->waitForNotices(5.0));
            EXPECT_EQ(c[1]->call(root(), "apiVersionString").value.asString(), ScrivlyAPI::VersionText);
        }
        EXPECT_TRUE(c[0]->call(root(), "doLock").value.asBool());
    });
}

TEST_F(RemoteSafetyTest, ARaisingRequestAnswersItsNameAndReasonAndTheNextIsServed)
{
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        try {
            // Level 40 is expected to raise on the server, and the raise reaches the client as a
            // kit::Exception carrying its name and reason.
            c.call(doc, "setParagraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:",
                   {40, 0, 1, nullptr, nullptr, false});
            ADD_FAILURE() << "level 40 was taken";
        } catch (const kit::Exception& e) {
            EXPECT_EQ(e.name(), "NSRangeException");
            EXPECT_FALSE(e.reason().empty());
        }
        // The next request on the same connection is still answered.
        EXPECT_EQ(c.call(doc, "pagesInDocument").value.asInt(), 1);
    });
}

TEST_F(RemoteSafetyTest, OnlyTheUsersOwnProgramsReachTheSocket)
{
    struct stat st {};
    const std::string socket = runtime_ + "/" + Client::DefaultName;
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    // Masking with 077 keeps only the group and other bits, so a mode of 0600 or 0700 gives 0.
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(::stat(runtime_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // Every listening socket the program holds is local: none is in the
    // kernel's tables of network sockets.
    std::set<std::string> inodes;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(fds)) {
            char target[256] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            // Socket descriptors read as links like "socket:[4242]"; substr(8, size - 9) strips
            // the 8-character prefix and the closing bracket, leaving "4242".
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:[", 0) == 0)
                inodes.insert(std::string(target).substr(8, std::string(target).size() - 9));
        }
        ::closedir(fds);
    }
    // The set must not be empty, or the scan below would prove nothing.
    EXPECT_FALSE(inodes.empty());
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6", "/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line of each table is a header; in every other line the tenth
        // whitespace-separated field is the socket's inode.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string f[10];
            for (auto& x : f)
                fields >> x;
            EXPECT_EQ(inodes.count(f[9]), 0u) << table << ": " << line;
        }
    }

    // setuid and setgid succeed only for root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing user needs root";
    // Another user, even with the socket opened to it (a link to it in a
    // folder anyone may enter), is closed before any of its bytes is read.
    char open[] = "/tmp/scrivly-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(open), nullptr);
    ::chmod(open, 0755);
    const std::string link = std::string(open) + "/socket";
    // A hard link inside a 0755 folder lets the other user reach the socket even though the
    // runtime folder is 0700.
    if (::link(socket.c_str(), link.c_str()) != 0) {
        ::rmdir(open);
        GTEST_SKIP() << "the socket cannot be linked into a shared folder here";
    }
    ::chmod(socket.c_str(), 0666);
    pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, since once the user is no longer root setgid would fail;
        // exit codes 3, 4 and 5 tell which step failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, link.c_str(), sizeof address.sun_path - 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(4);
        const std::string request = requestFrame("apiVersionString", Client::Root);
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // No reply: the end of the connection (or its reset, since the
        // server left the request unread).
        char byte;
        // A read of zero or an error both count as no reply.
        _exit(::read(fd, &byte, 1) <= 0 ? 0 : 5);
    }
    int status = -1;
    // waitpid is polled with WNOHANG while pumping so that the server can accept and drop the
    // connection while the child waits.
    pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    ::chmod(socket.c_str(), 0600);
    ::unlink(link.c_str());
    ::rmdir(open);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refused peer must not be left counted as a client.
    EXPECT_EQ(connection_->clientCount(), 0u);
}
