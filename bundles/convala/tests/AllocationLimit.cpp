// The program's operator new and delete for the test program, so that a
// limit can refuse what any code asks for: the readers', the text engine's,
// the standard library's. Blocks come from malloc and go back to free, as
// the sanitizers' own operators do. Bytes held are counted for a cap on
// the whole process.

#include "AllocationLimit.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <link.h>
#include <malloc.h>
#include <new>
#include <unwind.h>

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
thread_local bool refuseInQt = false;
thread_local bool crossedQt = false;

// The process's cap: bytes held by live blocks, and how many may be.
std::atomic<bool> capped{false};
std::atomic<std::size_t> held{0};
std::size_t capBytes = 0;

// The loaded objects' code, and which of them are Qt's. Qt cannot carry a
// failed allocation of its own out of its functions (many are noexcept):
// the program keeps memory in hand for it instead, so the refusal at a
// chosen point comes only where the program and the libraries it calls
// through the standard library ask.
struct CodeRange {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    bool qt = false;
};
std::array<CodeRange, 1024> codeRanges;
std::size_t codeRangeCount = 0;

int noteObject(dl_phdr_info* info, std::size_t, void*)
{
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    const bool qt = std::strstr(name, "/libQt6") || std::strstr(name, "/qt6/plugins/");
    for (int i = 0; i < info->dlpi_phnum && codeRangeCount < codeRanges.size(); ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t from = info->dlpi_addr + segment.p_vaddr;
        codeRanges[codeRangeCount++] = {from, from + segment.p_memsz, qt};
    }
    return 0;
}

const CodeRange* rangeOf(std::uintptr_t address)
{
    for (std::size_t i = 0; i < codeRangeCount; ++i)
        if (address >= codeRanges[i].from && address < codeRanges[i].to)
            return &codeRanges[i];
    return nullptr;
}

bool askedByQt(const void* caller)
{
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    const CodeRange* range = rangeOf(address);
    if (!range) {
        // Loaded since the last look (a plug-in).
        codeRangeCount = 0;
        (void)::dl_iterate_phdr(&noteObject, nullptr);
        range = rangeOf(address);
    }
    return range && range->qt;
}

_Unwind_Reason_Code findQtFrame(_Unwind_Context* context, void* found)
{
    const auto address = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
    if (address && askedByQt(reinterpret_cast<const void*>(address))) {
        *static_cast<bool*>(found) = true;
        return _URC_END_OF_STACK;
    }
    return _URC_NO_REASON;
}

// Qt's code is among the callers: an exception from here would leave it.
bool qtOnTheWayOut()
{
    bool found = false;
    (void)_Unwind_Backtrace(&findQtFrame, &found);
    return found;
}

// What the standard operator new does when it is refused: the new-handler,
// when there is one, makes room (or throws), and the allocation is asked
// again; without one, std::bad_alloc.
void refuse()
{
    std::new_handler handler = std::get_new_handler();
    if (!handler)
        throw std::bad_alloc();
    handler();
}

void* allocate(std::size_t size, const void* caller = nullptr)
{
    if (limited) {
        while (size > left) {
            refused = true;
            refuse();
        }
        left -= size;
    }
    if (counting && (refuseInQt || !(caller && askedByQt(caller))) && asked++ == refuseAt) {
        refusedOnce = true;
        // Checked first: a handler that throws has already left.
        const bool throughQt = refuseInQt && qtOnTheWayOut();
        try {
            refuse();
        } catch (const std::bad_alloc&) {
            if (!throughQt)
                throw;
            // Where, for the report: the refusal is served instead.
            crossedQt = true;
            void* frames[64];
            ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), 2);
        }
    }
    while (capped && held + size > capBytes)
        refuse();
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

AllocationRefusal::AllocationRefusal(std::size_t served, bool inQtToo)
{
    ::asked = 0;
    refuseAt = served;
    refusedOnce = false;
    refuseInQt = inQtToo;
    ::crossedQt = false;
    counting = true;
}

AllocationRefusal::~AllocationRefusal()
{
    counting = false;
    refuseInQt = false;
}

bool AllocationRefusal::reached() const { return refusedOnce; }

std::size_t AllocationRefusal::asked() const { return ::asked; }

bool AllocationRefusal::crossedQt() const { return ::crossedQt; }

AddressSpaceCap::AddressSpaceCap(std::size_t bytes)
{
    capBytes = held + bytes;
    capped = true;
}

AddressSpaceCap::~AddressSpaceCap() { capped = false; }

std::size_t AddressSpaceCap::bytesHeld() { return held; }

} // namespace convala_test

void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
