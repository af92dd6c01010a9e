// The program's operator new and delete for the test program, so that a
// limit can refuse what any code asks for: the readers', the text engine's,
// the standard library's. Blocks come from malloc and go back to free, as
// the sanitizers' own operators do.

#include "AllocationLimit.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread: only the thread that set a limit is held to it.
thread_local bool limited = false;
thread_local std::size_t left = 0;
thread_local bool refused = false;

void* allocate(std::size_t size)
{
    if (limited) {
        if (size > left) {
            refused = true;
            throw std::bad_alloc();
        }
        left -= size;
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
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

} // namespace convala_test

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
