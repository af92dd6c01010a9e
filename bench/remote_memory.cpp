// What a server process keeps resident after large remote requests: the
// server's resident size (kB) before and after each kind of request, as
// counters. A request of just under the largest frame, one whose reply is
// large, a refused one that arrives in small reads, many clients, and
// clients let go for never reading their replies.

// The value classes have a Date of their own, apart from the clock's.
#define Date ValueDate
#include "core/Values.h"
#undef Date
#include "appkit/Application.h"
#include "appkit/Connection.h"
#include "appkit/RunLoop.h"
#include "core/FileManager.h"
#include "core/PortMessage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kit;

constexpr std::size_t MiB = 1u << 20;
constexpr std::size_t BigReply = 15 * MiB;

[[noreturn]] void serve()
{
    // The allocator as the program sets it: blocks up to 32 MB from the
    // heap, whose freed top is kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    auto connection = Connection::serviceConnectionWithName("ScrivlyBenchMemory");
    if (!connection)
        std::_Exit(1);
    connection->setClientRequestHandler([](Connection::Request& r) -> std::unique_ptr<Object> {
        if (r.selector == "big")
            return std::make_unique<Data>(std::string(BigReply, 'x'));
        if (r.selector == "half")
            return std::make_unique<Data>(std::string(MiB / 2, 'x'));
        return std::make_unique<Data>(std::string("ok"));
    });
    RunLoop& loop = RunLoop::currentRunLoop();
    for (;;)
        loop.runUntilDate(Date::dateWithTimeIntervalSinceNow(60));
}

long residentOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

struct Server {
    pid_t pid = -1;
    std::string folder, path;
    Server()
    {
        folder = FileManager::uniqueTemporaryPath("bench-remote-memory");
        ::mkdir(folder.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        path = Connection::socketPathForName("ScrivlyBenchMemory");
        pid = ::fork();
        if (pid == 0)
            serve();
    }
    ~Server()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FileManager::removeFileAtPath(folder);
    }
    int client() const
    {
        for (int i = 0; i < 200; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                return fd;
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
};

std::string requestFrame(const std::string& selector, std::size_t argumentBytes)
{
    auto arguments = std::make_unique<Array>();
    arguments->addOwnedObject(std::make_unique<Data>(std::string(argumentBytes, 'y')));
    std::string frame;
    PortMessage::request(1, selector, std::move(arguments)).encode(&frame);
    return frame;
}

bool sendAll(int fd, const char* p, std::size_t n, std::size_t chunk)
{
    while (n > 0) {
        ssize_t w = ::send(fd, p, std::min(n, chunk), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// Reads one frame (or to the end); its length.
std::size_t readReply(int fd)
{
    unsigned char header[4];
    std::size_t got = 0;
    while (got < 4) {
        ssize_t n = ::recv(fd, header + got, 4 - got, 0);
        if (n <= 0)
            return 0;
        got += std::size_t(n);
    }
    std::size_t length = (std::size_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    std::string body(length, '\0');
    got = 0;
    while (got < length) {
        ssize_t n = ::recv(fd, body.data() + got, length - got, 0);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void BM_ResidentAfterRequests(benchmark::State& state)
{
    for (auto _ : state) {
        Server s;
        int warm = s.client();
        if (warm < 0) {
            state.SkipWithError("no server");
            return;
        }
        const std::string small = requestFrame("echo:", 10);
        sendAll(warm, small.data(), small.size(), small.size());
        readReply(warm);
        ::close(warm);
        settle();
        state.counters["0_start_kB"] = residentOf(s.pid);

        // (a) just under the largest frame, served.
        {
            const std::string frame = requestFrame("echo:", PortMessage::MaxMessageSize - 4096);
            int fd = s.client();
            sendAll(fd, frame.data(), frame.size(), 1 << 20);
            readReply(fd);
            ::close(fd);
            settle();
            state.counters["a_largest_kB"] = residentOf(s.pid);
        }
        // (b) a large reply, read.
        {
            const std::string frame = requestFrame("big", 10);
            int fd = s.client();
            for (int i = 0; i < 3; ++i) {
                sendAll(fd, frame.data(), frame.size(), frame.size());
                readReply(fd);
            }
            ::close(fd);
            settle();
            state.counters["b_bigreply_kB"] = residentOf(s.pid);
        }
        // (c) a refused frame (garbage of the largest length) in small reads.
        {
            std::string frame(PortMessage::MaxMessageSize + 4, 'z');
            const std::uint32_t length = PortMessage::MaxMessageSize;
            frame[0] = char(length >> 24), frame[1] = char(length >> 16), frame[2] = char(length >> 8),
            frame[3] = char(length);
            int fd = s.client();
            sendAll(fd, frame.data(), frame.size(), 4096);
            readReply(fd);
            ::close(fd);
            settle();
            state.counters["c_refused_kB"] = residentOf(s.pid);
        }
        // (d) many clients, each with a request of 2 MiB and a large reply.
        {
            const std::string frame = requestFrame("big", 2 * MiB);
            std::vector<int> fds;
            for (int i = 0; i < 16; ++i) {
                fds.push_back(s.client());
                sendAll(fds.back(), frame.data(), frame.size(), 65536);
            }
            for (int fd : fds) {
                readReply(fd);
                ::close(fd);
            }
            settle();
            state.counters["d_many_kB"] = residentOf(s.pid);
        }
        // (f) clients that ask and never read, each let go once the replies
        // waiting for it pass their bound.
        {
            const std::string frame = requestFrame("half", 10);
            for (int drop = 0; drop < 4; ++drop) {
                int fd = s.client();
                for (int i = 0; i < 48; ++i)
                    sendAll(fd, frame.data(), frame.size(), frame.size());
                pollfd p{fd, POLLRDHUP, 0};
                ::poll(&p, 1, 10000);
                ::close(fd);
            }
            settle();
            state.counters["f_dropped_kB"] = residentOf(s.pid);
        }
        // Then small requests only.
        {
            int fd = s.client();
            for (int i = 0; i < 100; ++i) {
                sendAll(fd, small.data(), small.size(), small.size());
                readReply(fd);
            }
            ::close(fd);
            settle();
            state.counters["e_after_kB"] = residentOf(s.pid);
        }
    }
}
BENCHMARK(BM_ResidentAfterRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
