#include "bundles/convala/markup/ZynImportRun.h"

#include "document/LayoutDocument.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

ZynImportRun::~ZynImportRun() = default;
ZynReaderState::~ZynReaderState() = default;

kit::Font* ZynImportRun::bodyFont() const
{
    const Preferences* preferences = document_.preferences();
    return preferences ? preferences->bodyFont() : nullptr;
}

// A long file's words take many times the heap the process starts with.
// Where the heap has grown since the last step, its new room, untouched
// but for its first blocks, is asked to come in huge pages: page by page,
// the first write to every 4 KiB is a fault, and on a virtual machine the
// faults of a 50 MB file's words take longer than reading it. The heap as
// the read found it is left as it was.
void ZynImportRun::growHeapInHugePages()
{
#ifdef __linux__
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (end == std::uintptr_t(-1))
        return;
    if (heapAdvisedTo_ == 0 || end < heapAdvisedTo_) {
        heapAdvisedTo_ = end;
        return;
    }
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (heapAdvisedTo_ + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t to = end & ~(Huge - 1);
    if (to <= from)
        return;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    heapAdvisedTo_ = to;
#endif
}
