// What the room set aside for the crash save costs a fresh program in
// memory: the anonymous resident memory (code pages left out) a process
// gains from the signal handlers' installation, after the program's own
// preparation of its heap, against the same with the reserve taken as a
// block of the heap first (as it was taken before). Each run is a fresh
// child process; the figure is in KiB ("resident_KiB"), and the benchmark
// checks that the reserve is there.

#include "app/Scrivly.h"
#include "appkit/RunLoop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReserveBytes = 64u << 20;

// A line of /proc/self/status in KiB, read without the heap (which would
// change what it measures).
long statusKiB(const char* field)
{
    static char text[8192];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    const char* at = std::strstr(text, field);
    return at ? std::strtol(at + std::strlen(field), nullptr, 10) : -1;
}

struct Cost {
    long residentKiB = -1;
    long addressSpaceKiB = -1;
    bool reserved = false;
};

// In a fresh child prepared as the program prepares itself, with its run
// loop made and its heap in use (as at the launch, where the handlers are
// installed): what the step adds to the resident memory and to the address
// space, and whether the reserve is there.
Cost costInFreshProcess(bool (*step)())
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Scrivly::prepareProcess();
        (void)kit::RunLoop::currentRunLoop();
        std::vector<std::string> inUse(2000, std::string(100, 'x'));
        const long resident = statusKiB("RssAnon:");
        const long space = statusKiB("VmSize:");
        const bool reserved = step();
        const Cost cost{statusKiB("RssAnon:") - resident, statusKiB("VmSize:") - space, reserved};
        (void)!::write(fds[1], &cost, sizeof cost);
        ::_exit(0);
    }
    ::close(fds[1]);
    Cost cost;
    if (::read(fds[0], &cost, sizeof cost) != sizeof cost)
        cost = {};
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return cost;
}

void measure(benchmark::State& state, bool (*step)())
{
    long resident = 0;
    long space = 0;
    int runs = 0;
    for (auto _ : state) {
        const Cost cost = costInFreshProcess(step);
        // The reserve must really be set aside, or the figure means nothing.
        if (cost.residentKiB < 0 || !cost.reserved) {
            state.SkipWithError("no reserve was set aside");
            return;
        }
        resident += cost.residentKiB;
        space += cost.addressSpaceKiB;
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["resident_KiB"] = double(resident) / runs;
    state.counters["address_space_KiB"] = double(space) / runs;
}

// The program's installation: the reserve as address space only, the
// handlers' own stack and the run loop's wake-up.
bool installHandlers()
{
    const long before = statusKiB("VmSize:");
    Layvane::installSignalHandlers();
    return statusKiB("VmSize:") - before >= long(ReserveBytes >> 10);
}

// As before: the reserve a block of the heap (never written), then the
// rest of the installation.
bool reserveOnTheHeapThenInstall()
{
    void* volatile block = ::operator new(ReserveBytes, std::nothrow);
    return block != nullptr && installHandlers();
}

void BM_CrashReserveInstalled(benchmark::State& state) { measure(state, &installHandlers); }
void BM_CrashReserveAsHeapBlockBefore(benchmark::State& state) { measure(state, &reserveOnTheHeapThenInstall); }

BENCHMARK(BM_CrashReserveInstalled)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrashReserveAsHeapBlockBefore)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
