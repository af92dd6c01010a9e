// The program's operator new and delete for the test program, so that a
// limit can refuse what any code asks for: the readers', the text engine's,
// the standard library's. Blocks come from malloc and go back to free, as
// the sanitizers' own operators do. Bytes held are counted for a cap on
// the whole process.

#include "AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Per thread: only the thread that set a limit is held to it.
thread_local bool limited = false;
thread_local std::size_t left = 0;
thread_local bool refused = false;

// The one refusal at a chosen point.
thread_local bool counting = false;
thread_local std::size_t asked = 0;
thread_local std::size_t refuseAt = 0;
thread_local bool refusedOnce = false;

// The process's cap: bytes held by live blocks, and how many may be.
std::atomic<bool> capped{false};
std::atomic<std::size_t> held{0};
std::size_t capBytes = 0;

void* allocate(std::size_t size)
{
    if (limited) {
        if (size > left) {
            refused = true;
            throw std::bad_alloc();
        }
        left -= size;
    }
    if (counting && asked++ == refuseAt) {
        refusedOnce = true;
        throw std::bad_alloc();
    }
    if (capped && held + size > capBytes)
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) {
        held += ::malloc_usable_size(block);
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept
{
    if (!block)
        return;
    held -= ::malloc_usable_size(block);
    std::free(block);
}

void* allocateNoThrow(std::size_t size) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

namespace convala_test {

AllocationLimit::AllocationLimit(std::size_t bytes)
{
    left = bytes;
    refused = false;
    limited = true;
}

AllocationLimit::~AllocationLimit() { limited = false; }

bool AllocationLimit::reached() const { return refused; }

AllocationRefusal::AllocationRefusal(std::size_t served)
{
    ::asked = 0;
    refuseAt = served;
    refusedOnce = false;
    counting = true;
}

AllocationRefusal::~AllocationRefusal() { counting = false; }

bool AllocationRefusal::reached() const { return refusedOnce; }

std::size_t AllocationRefusal::asked() const { return ::asked; }

AddressSpaceCap::AddressSpaceCap(std::size_t bytes)
{
    capBytes = held + bytes;
    capped = true;
}

AddressSpaceCap::~AddressSpaceCap() { capped = false; }

} // namespace convala_test

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
