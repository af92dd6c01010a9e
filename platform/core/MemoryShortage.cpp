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

} // namespace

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
