#include "foundation/ZMemoryStream.h"

#include "core/FileManager.h"
#include "core/Locale.h"

#include <cstdarg>
#include <cstdint>
#include <sys/mman.h>

#ifdef __linux__
namespace {
#ifdef MADV_POPULATE_WRITE
constexpr int PopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int PopulateWrite = 23; // Linux 5.14's value; older kernels refuse it
#endif
} // namespace
#endif

ZMemoryStream::ZMemoryStream() : data_(std::make_unique<std::string>()) {}

ZMemoryStream::~ZMemoryStream() { close(); }

void ZMemoryStream::reserve(std::size_t more)
{
    if (!data_ || more > data_->max_size() - data_->size())
        return;
    const std::size_t needed = data_->size() + more;
    if (needed <= data_->capacity())
        return;
    data_->reserve(needed);
#ifdef __linux__
    // Filled page by page, fresh memory costs a fault for every 4 KiB,
    // which on a virtual machine can take longer than the copy itself. A
    // large buffer asks for huge pages and has its pages made in one call;
    // a kernel that refuses either changes nothing.
    static constexpr std::uintptr_t Page = 4096, Huge = std::uintptr_t(2) << 20;
    if (data_->capacity() - data_->size() < 4 * Huge)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data_->data());
    const std::uintptr_t end = start + data_->capacity();
    const std::uintptr_t firstHuge = (start + Huge - 1) & ~(Huge - 1), endHuge = end & ~(Huge - 1);
    if (endHuge > firstHuge)
        ::madvise(reinterpret_cast<void*>(firstHuge), endHuge - firstHuge, MADV_HUGEPAGE);
    const std::uintptr_t firstFree = (start + data_->size() + Page - 1) & ~(Page - 1), endPage = end & ~(Page - 1);
    if (endPage > firstFree)
        ::madvise(reinterpret_cast<void*>(firstFree), endPage - firstFree, PopulateWrite);
#endif
}

int ZMemoryStream::write(const void* bytes, int size)
{
    if (!data_ || size <= 0 || !bytes)
        return 0;
    data_->append(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return size;
}

int ZMemoryStream::putc(int c)
{
    if (!data_)
        return -1;
    data_->push_back(static_cast<char>(c));
    return static_cast<unsigned char>(c);
}

void ZMemoryStream::printf(const char* format, ...)
{
    if (!data_ || !format)
        return;
    std::va_list args;
    va_start(args, format);
    data_->append(kit::vformatString(format, args));
    va_end(args);
}

bool ZMemoryStream::saveToFile(const std::string& path) const
{
    if (!data_)
        return false;
    return kit::FileManager::writeFileAtomically(path, std::string_view(*data_));
}

void ZMemoryStream::close() { data_.reset(); }
