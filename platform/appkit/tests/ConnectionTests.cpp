#include "AppKitTesting.h"
#include "ConnectionTesting.h"

#include "appkit/Connection.h"
#include "core/FileManager.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kit;

class ConnectionTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            oldRuntime_ = old;
        runtime_ = FileManager::uniqueTemporaryPath("runtime");
        ::mkdir(runtime_.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldRuntime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        FileManager::removeFileAtPath(runtime_);
        AppKitTest::TearDown();
    }
    std::string runtime_, oldRuntime_;
};

TEST_F(ConnectionTest, ANameIsServedByOneProgramAtATime)
{
    EXPECT_EQ(Connection::socketPathForName("ScrivlyRemoteControl"), runtime_ + "/ScrivlyRemoteControl");
    for (const char* bad : {"", "../x", "a/b", ".hidden", "sp ace"})
        EXPECT_EQ(Connection::socketPathForName(bad), "") << bad;

    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat((runtime_ + "/ScrivlyTest").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u); // for this user only
    EXPECT_EQ(Connection::serviceConnectionWithName("ScrivlyTest"), nullptr);
    EXPECT_EQ(Connection::connectionWithRegisteredName("ScrivlyTest", "otherhost"), nullptr);
    EXPECT_EQ(Connection::connectionWithRegisteredName("NobodyServesThis"), nullptr);

    // A socket left by a program that died is taken over.
    server.reset();
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (runtime_ + "/ScrivlyTest").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale); // bound, never listening: as a crash leaves it
    server = Connection::serviceConnectionWithName("ScrivlyTest");
    EXPECT_NE(server, nullptr);

    // Without a session folder, a private one of the user's own.
    unsetenv("XDG_RUNTIME_DIR");
    std::string fallback = Connection::socketPathForName("ScrivlyTest");
    EXPECT_EQ(fallback, "/tmp/scrivly-" + std::to_string(::geteuid()) + "/ScrivlyTest");
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

TEST_F(ConnectionTest, ASecondProgramHandsItsFilesToTheFirst)
{
    Clock::useRealClock();
    std::string name = "ScrivlyTest" + std::to_string(::getpid());
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName(name);
    ASSERT_NE(server, nullptr);
    std::vector<std::string> opened;
    std::unique_ptr<Receiver> opener = makeFileOpener(opened);
    server->setRootObject(opener.get());

    pid_t child = fork();
    if (child == 0) {
        setenv("SCRIVLY_CONNECTION_NAME", name.c_str(), 1);
        execl("/proc/self/exe", "kit_appkit_tests", "--gtest_filter=ConnectionChild.*", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    double waited = 0;
    // The first program's loop runs until the second has finished.
    auto watch = Timer::scheduledTimerWithTimeInterval(0.02, [&](Timer& t) {
        waited += 0.02;
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || waited > 60) {
            if (done != child) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
            t.invalidate();
            app->stop();
            app->postEvent(Event::otherEventWithType(EventType::ApplicationDefined, {}, 0, 0, 0), false);
        }
    }, true);
    app->run();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"/docs/one.syb", "/docs/two.syb", "/docs/three.syb"}));
    // Every client, the hostile ones included, is gone again once the
    // server has read their ends.
    RunLoop::currentRunLoop().runUntilDate(Date::dateWithTimeIntervalSinceNow(0.3));
    EXPECT_EQ(server->clientCount(), 0u);
}

namespace {

int rawClientOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs the loop a little (the virtual clock jumps to its end).
void turnLoop()
{
    RunLoop::currentRunLoop().runUntilDate(Date::dateWithTimeIntervalSinceNow(0.01));
}

// What the server sends on the descriptor while its loop runs, until the
// server ends the connection, a whole reply has come, or the turns run out.
std::string readWhileServing(int fd)
{
    std::string read;
    for (int turn = 0; turn < 500 && !isWholeReply(read); ++turn) {
        turnLoop();
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0)
            break;
        if (n > 0)
            read.append(chunk, static_cast<size_t>(n));
    }
    return read;
}

} // namespace

TEST_F(ConnectionTest, ClientsThatNeverSpeakCannotKeepARequestOut)
{
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    std::vector<std::string> opened;
    std::unique_ptr<Receiver> opener = makeFileOpener(opened);
    server->setRootObject(opener.get());
    const std::string path = Connection::socketPathForName("ScrivlyTest");

    // Every place taken by a client that says nothing.
    std::vector<int> silent;
    for (size_t i = 0; i < Connection::MaxClients; ++i) {
        silent.push_back(rawClientOf(path));
        ASSERT_GE(silent.back(), 0);
        turnLoop();
    }
    EXPECT_EQ(server->clientCount(), Connection::MaxClients);

    // One more, with a request: it is answered, and the places stay as many.
    int asking = rawClientOf(path);
    ASSERT_GE(asking, 0);
    const std::string frame = echoRequestFrame();
    ASSERT_EQ(::write(asking, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_TRUE(isWholeReply(readWhileServing(asking)));
    EXPECT_EQ(server->clientCount(), Connection::MaxClients);

    // Silent clients are dropped once they have been silent too long.
    server->setIdleTimeout(5);
    RunLoop::currentRunLoop().runUntilDate(Date::dateWithTimeIntervalSinceNow(20));
    EXPECT_EQ(server->clientCount(), 0u);
    int ended = 0;
    for (int fd : silent) {
        char byte;
        ended += ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(ended, static_cast<int>(silent.size()));
    ::close(asking);
    // Without clients nothing is left to wake the loop.
    EXPECT_TRUE(std::isinf(RunLoop::currentRunLoop().limitDateForMode(DefaultRunLoopMode)));
}

TEST_F(ConnectionTest, AClientThatStopsReadingIsDroppedWithoutHoldingTheProgram)
{
    Clock::useRealClock();
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    std::vector<int> askers, gone;
    server->setClientRequestHandler(makeBigReplier(3u << 20, askers));
    server->setDisconnectHandler([&](int client) { gone.push_back(client); });
    const std::string path = Connection::socketPathForName("ScrivlyTest");

    // Eight requests of 3 MiB answers each, none read: past 16 MiB queued
    // the client goes, and the loop was never held up waiting for it.
    int greedy = rawClientOf(path);
    ASSERT_GE(greedy, 0);
    const std::string frame = echoRequestFrame();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(::write(greedy, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    for (int turn = 0; turn < 300 && gone.empty(); ++turn)
        turnLoop();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_LE(askers.size(), 8u);
    EXPECT_EQ(server->clientCount(), 0u);
    EXPECT_FALSE(server->hasClient(gone[0]));

    // Another client is served as before, and can be sent a notice.
    int polite = rawClientOf(path);
    ASSERT_GE(polite, 0);
    ASSERT_EQ(::write(polite, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    std::string reply;
    for (int turn = 0; turn < 500 && !isWholeReply(reply); ++turn) {
        turnLoop();
        char chunk[65536];
        ssize_t n = ::recv(polite, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
            reply.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_TRUE(isWholeReply(reply));
    EXPECT_EQ(server->peerOfClient(askers.back()).uid, ::geteuid());
    EXPECT_TRUE(sendEmptyNotice(*server, askers.back()));
    EXPECT_FALSE(sendEmptyNotice(*server, gone[0]));
    ::close(greedy);
    ::close(polite);
    for (int turn = 0; turn < 100 && gone.size() < 2; ++turn)
        turnLoop();
    EXPECT_EQ(gone.size(), 2u);
}

TEST_F(ConnectionTest, AReplyOnceReadTakesNoMemoryOfTheClientsQueue)
{
    Clock::useRealClock();
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    std::vector<int> askers;
    constexpr std::size_t MiB = 1u << 20;
    server->setClientRequestHandler(makeBigReplier(3 * MiB, askers));
    const int fd = rawClientOf(Connection::socketPathForName("ScrivlyTest"));
    ASSERT_GE(fd, 0);

    // Twice: a reply larger than the socket takes at once waits in the
    // queue while the client reads it, and goes with its last byte.
    const std::string frame = echoRequestFrame();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        std::string reply;
        std::size_t largestQueue = 0;
        for (int turn = 0; turn < 2000 && !isWholeReply(reply); ++turn) {
            turnLoop();
            if (!askers.empty())
                largestQueue = std::max(largestQueue, server->replyQueueCapacity(askers.back()));
            char chunk[65536];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0)
                reply.append(chunk, static_cast<size_t>(n));
        }
        ASSERT_TRUE(isWholeReply(reply)) << "round " << round;
        ASSERT_EQ(askers.size(), std::size_t(round + 1));
        EXPECT_GT(largestQueue, MiB) << "the reply never waited, round " << round;
        for (int turn = 0; turn < 10; ++turn)
            turnLoop();
        EXPECT_TRUE(server->hasClient(askers.back()));
        EXPECT_LT(server->replyQueueCapacity(askers.back()), 64u << 10) << "round " << round;
    }
    ::close(fd);
}

TEST_F(ConnectionTest, TwoProgramsStartingAtOnceNeverBothServe)
{
    std::unique_ptr<Connection> first = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Connection::isNameHeld("ScrivlyTest"));
    // As though the first had taken the name and did not listen yet: no
    // socket answers, but the name is taken.
    ASSERT_EQ(::unlink((runtime_ + "/ScrivlyTest").c_str()), 0);
    bool elsewhere = false;
    EXPECT_EQ(Connection::serviceConnectionWithName("ScrivlyTest", &elsewhere), nullptr);
    EXPECT_TRUE(elsewhere);
    first.reset();
    EXPECT_FALSE(Connection::isNameHeld("ScrivlyTest"));
    std::unique_ptr<Connection> second = Connection::serviceConnectionWithName("ScrivlyTest", &elsewhere);
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(Connection::isNameHeld("NobodyServesThis"));
}

namespace {

// The resident memory of this process, as the kernel counts it, less what
// AddressSanitizer keeps about it (its shadow of every byte ever mapped).
long residentKilobytes()
{
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (!maps)
        return -1;
    char line[512];
    long kilobytes = 0;
    bool counted = true;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0, rss = 0;
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2) {
#if defined(__SANITIZE_ADDRESS__)
            counted = !(from >= 0x7fff8000ul && from < 0x10007fff8000ul);
#endif
        } else if (counted && std::sscanf(line, "Rss: %lu kB", &rss) == 1) {
            kilobytes += long(rss);
        }
    }
    std::fclose(maps);
    return kilobytes;
}

// Sends a frame's length and then `bytes` of it from one reused block,
// while the server's loop runs; false when the server ended the
// connection first.
bool sendPartialFrame(int fd, std::uint32_t announced, std::size_t bytes, const std::string& block)
{
    const unsigned char header[4] = {static_cast<unsigned char>(announced >> 24),
                                     static_cast<unsigned char>(announced >> 16),
                                     static_cast<unsigned char>(announced >> 8),
                                     static_cast<unsigned char>(announced)};
    if (::send(fd, header, 4, MSG_NOSIGNAL) != 4)
        return false;
    std::size_t sent = 0;
    for (int stalls = 0; sent < bytes && stalls < 2000;) {
        const ssize_t n =
            ::send(fd, block.data(), std::min(block.size(), bytes - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            stalls = 0;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            turnLoop();
            ++stalls;
        } else {
            return false;
        }
    }
    turnLoop();
    return sent == bytes;
}

} // namespace

TEST_F(ConnectionTest, PartialFramesOfClientsThatWentGiveTheirMemoryBack)
{
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    std::vector<int> gone;
    server->setDisconnectHandler([&](int client) { gone.push_back(client); });
    const std::string path = Connection::socketPathForName("ScrivlyTest");
    constexpr std::size_t MiB = 1u << 20;
    const std::string block(MiB, 'x');
    const std::uint32_t announced = largestFrameLength();
    const long before = residentKilobytes();
    ASSERT_GT(before, 0);

    // One after another: each frame is held while it comes, and what it
    // held goes with its client.
    for (std::size_t size : {50 * MiB, 50 * MiB, 50 * MiB, 60 * MiB}) {
        const int fd = rawClientOf(path);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendPartialFrame(fd, announced, size, block));
        EXPECT_EQ(server->clientCount(), 1u);
        EXPECT_GT(residentKilobytes() - before, long(size / 1024) * 3 / 4) << "the frame was not held";
        ::close(fd);
        for (int turn = 0; turn < 100 && server->clientCount() > 0; ++turn)
            turnLoop();
        ASSERT_EQ(server->clientCount(), 0u);
        EXPECT_LT(residentKilobytes() - before, 16 * 1024) << "after a frame of " << size / MiB << " MiB";
    }

    // All at once: the three are held, the fourth passes what all clients
    // together may hold and goes at once; then the three go.
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(rawClientOf(path));
        ASSERT_TRUE(sendPartialFrame(held.back(), announced, 50 * MiB, block));
    }
    const std::size_t goneBefore = gone.size();
    const int greedy = rawClientOf(path);
    EXPECT_FALSE(sendPartialFrame(greedy, announced, 60 * MiB, block));
    EXPECT_EQ(gone.size(), goneBefore + 1);
    EXPECT_EQ(server->clientCount(), 3u);
    ::close(greedy);
    for (int fd : held)
        ::close(fd);
    for (int turn = 0; turn < 100 && server->clientCount() > 0; ++turn)
        turnLoop();
    EXPECT_EQ(server->clientCount(), 0u);
    EXPECT_LT(residentKilobytes() - before, 16 * 1024);
}

// A client that asks and never reads is let go once the replies waiting
// for it pass their bound; what they took goes back to the system with it,
// drop after drop. The allocator is set as the program sets it, keeping
// blocks up to 32 MB in its heap and the heap's top when freed.
// (AddressSanitizer keeps freed memory for itself, so the figures mean
// something only without it.)
TEST_F(ConnectionTest, AClientDroppedAtTheReplyBoundLeavesNoMemoryBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in its quarantine";
#else
    Clock::useRealClock();
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    struct Defaults {
        ~Defaults()
        {
            mallopt(M_MMAP_THRESHOLD, 128 << 10);
            mallopt(M_TOP_PAD, 128 << 10);
            mallopt(M_TRIM_THRESHOLD, 128 << 10);
        }
    } defaults;
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    std::vector<int> askers, gone;
    constexpr std::size_t MiB = 1u << 20;
    server->setClientRequestHandler(makeBigReplier(MiB / 2, askers));
    server->setDisconnectHandler([&](int client) { gone.push_back(client); });
    const std::string path = Connection::socketPathForName("ScrivlyTest");
    const std::string frame = echoRequestFrame();
    const long before = residentKilobytes();
    ASSERT_GT(before, 0);

    for (std::size_t drop = 1; drop <= 4; ++drop) {
        const int greedy = rawClientOf(path);
        ASSERT_GE(greedy, 0);
        // Replies of half a megabyte, more of them than may wait.
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ(::write(greedy, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        for (int turn = 0; turn < 500 && gone.size() < drop; ++turn)
            turnLoop();
        ASSERT_EQ(gone.size(), drop);
        ::close(greedy);
        EXPECT_LT(residentKilobytes() - before, 8 * 1024) << "after drop " << drop;
    }
#endif
}

TEST_F(ConnectionTest, AFrameLongerThanAnyRequestIsRefusedAtItsLength)
{
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    const std::string path = Connection::socketPathForName("ScrivlyTest");

    // The length alone is enough: the refusal comes without a byte more.
    const std::uint32_t tooLong = largestFrameLength() + 1;
    const int fd = rawClientOf(path);
    ASSERT_GE(fd, 0);
    const unsigned char header[4] = {static_cast<unsigned char>(tooLong >> 24),
                                     static_cast<unsigned char>(tooLong >> 16),
                                     static_cast<unsigned char>(tooLong >> 8), static_cast<unsigned char>(tooLong)};
    ASSERT_EQ(::send(fd, header, 4, MSG_NOSIGNAL), 4);
    const std::string answer = readWhileServing(fd);
    EXPECT_EQ(errorReasonOf(answer), std::optional<std::string>("the message is too large"));
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "the connection was not ended";
    EXPECT_EQ(server->clientCount(), 0u);
    ::close(fd);

    // The largest frame there may be is read.
    const int largest = rawClientOf(path);
    ASSERT_TRUE(sendPartialFrame(largest, tooLong - 1, 1u << 20, std::string(1u << 20, 'x')));
    EXPECT_EQ(server->clientCount(), 1u);
    ::close(largest);
}

TEST_F(ConnectionTest, ClientsPushedOutForNewcomersSeeTheirEndAtOnce)
{
    std::unique_ptr<Connection> server = Connection::serviceConnectionWithName("ScrivlyTest");
    ASSERT_NE(server, nullptr);
    const std::string path = Connection::socketPathForName("ScrivlyTest");
    std::vector<int> quiet;
    for (size_t i = 0; i < Connection::MaxClients; ++i) {
        quiet.push_back(rawClientOf(path));
        ASSERT_GE(quiet.back(), 0);
        turnLoop();
    }
    // A process of the program's own holds a copy of every descriptor, as a
    // child does between its fork and its exec.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);

    // Sixteen newcomers: the sixteen oldest make way, and each one's next
    // read ends at once instead of waiting.
    std::vector<int> newcomers;
    for (int i = 0; i < 16; ++i) {
        newcomers.push_back(rawClientOf(path));
        ASSERT_GE(newcomers.back(), 0);
        turnLoop();
    }
    EXPECT_EQ(server->clientCount(), Connection::MaxClients);
    for (size_t i = 0; i < quiet.size(); ++i) {
        char byte;
        errno = 0;
        const ssize_t n = ::recv(quiet[i], &byte, 1, MSG_DONTWAIT);
        if (i < 16)
            EXPECT_EQ(n, 0) << "client " << i << " was dropped but its read " << (errno ? std::strerror(errno) : "");
        else
            EXPECT_TRUE(n < 0 && errno == EAGAIN) << "client " << i << " was not to be dropped";
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    for (int fd : quiet)
        ::close(fd);
    for (int fd : newcomers)
        ::close(fd);
}
