#include "core/MemoryShortage.h"

namespace kit {

namespace {

// Enough to take a failed paste's text out again, put the selection back
// and tell the user.
constexpr std::size_t ReserveBytes = std::size_t(16) << 20;

void* setAside() { return ::operator new(ReserveBytes, std::nothrow); }

void*& reserve()
{
    static void* block = setAside();
    return block;
}

// Made when the program starts, not when memory has already run out.
[[maybe_unused]] void* const madeAtStart = reserve();

// How many NoThrowCalls this thread is inside: another thread's shortage
// throws as always.
thread_local int noThrowDepth = 0;
// The reserve went to one of them, not to a ranWithReserve step around them
// (whose room stays given).
thread_local bool spentInCalls = false;

void giveReserveBack()
{
    void*& block = reserve();
    if (noThrowDepth == 0 || !block)
        throw std::bad_alloc();
    ::operator delete(block);
    block = nullptr;
    spentInCalls = true;
}

} // namespace

NoThrowCalls::NoThrowCalls()
{
    if (noThrowDepth++ == 0)
        previous_ = std::set_new_handler(&giveReserveBack);
}

NoThrowCalls::~NoThrowCalls()
{
    if (--noThrowDepth != 0)
        return;
    std::set_new_handler(previous_);
    if (spentInCalls) {
        spentInCalls = false;
        restoreReserve();
    }
}

bool ranWithReserve(const std::function<void()>& step)
{
    void*& block = reserve();
    ::operator delete(block);
    block = nullptr;
    const bool done = ranWithinMemory([&] {
        try {
            step();
        } catch (...) {
            block = setAside();
            throw;
        }
    });
    if (!block)
        block = setAside();
    return done;
}

void restoreReserve()
{
    void*& block = reserve();
    if (!block)
        block = setAside();
}

} // namespace kit
