// What the room set aside for the crash save costs a fresh program in
// memory: the resident memory a process gains from the signal handlers'
// installation, after the program's own preparation of its heap, against
// the reserve taken as a block of the heap (as it was taken before). Each
// run is a fresh child process; the figure is in KiB ("resident_KiB"), and
// the benchmark checks that the reserve is there (its address space).

#include "app/Scrivly.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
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
    long residentKiB = 0;
    long addressSpaceKiB = 0;
};

// In a fresh child prepared as the program prepares itself: what the step
// adds to the resident memory and to the address space.
Cost costInFreshProcess(void (*step)())
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, -1};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Scrivly::prepareProcess();
        const long resident = statusKiB("VmRSS:");
        const long space = statusKiB("VmSize:");
        step();
        const Cost cost{statusKiB("VmRSS:") - resident, statusKiB("VmSize:") - space};
        (void)!::write(fds[1], &cost, sizeof cost);
        ::_exit(0);
    }
    ::close(fds[1]);
    Cost cost{-1, -1};
    if (::read(fds[0], &cost, sizeof cost) != sizeof cost)
        cost = {-1, -1};
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return cost;
}

void measure(benchmark::State& state, void (*step)())
{
    Cost total;
    int runs = 0;
    for (auto _ : state) {
        const Cost cost = costInFreshProcess(step);
        if (cost.residentKiB < 0) {
            state.SkipWithError("the child process did not answer");
            return;
        }
        total.residentKiB += cost.residentKiB;
        total.addressSpaceKiB += cost.addressSpaceKiB;
        ++runs;
    }
    if (runs == 0)
        return;
    // The reserve must really be set aside, or the figure means nothing.
    if (total.addressSpaceKiB / runs < long(ReserveBytes >> 10)) {
        state.SkipWithError("no reserve was set aside");
        return;
    }
    state.counters["resident_KiB"] = double(total.residentKiB) / runs;
    state.counters["address_space_KiB"] = double(total.addressSpaceKiB) / runs;
}

// The program's installation: the reserve as address space only, the
// handlers' own stack and the run loop's wake-up.
void installHandlers() { Layvane::installSignalHandlers(); }

// The reserve as it was taken before: a block of the heap, never written.
void reserveOnTheHeap()
{
    void* volatile block = ::operator new(ReserveBytes, std::nothrow);
    (void)block;
}

void BM_CrashReserveInstalled(benchmark::State& state) { measure(state, &installHandlers); }
void BM_CrashReserveAsHeapBlockBefore(benchmark::State& state) { measure(state, &reserveOnTheHeap); }

BENCHMARK(BM_CrashReserveInstalled)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrashReserveAsHeapBlockBefore)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
