#include "bundles/convala/markup/ZynStream.h"

#include "core/FileManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

ZynStream::~ZynStream() = default;

ZynStream* ZynStream::initWithData(std::shared_ptr<const std::string> data)
{
    if (!data)
        return nullptr;
    setData(std::move(data));
    return this;
}

ZynStream* ZynStream::initWithContentsOfMappedFile(const std::string& path)
{
    // Read rather than mapped: a mapping faults when another program
    // shortens the file while it is read, and a copy cannot.
    std::optional<std::string> contents = kit::FileManager::contentsAtPath(path);
    if (!contents)
        return nullptr;
    setData(std::make_shared<const std::string>(std::move(*contents)));
    return this;
}

void ZynStream::setData(std::shared_ptr<const std::string> data)
{
    if (data) {
        bytes_ = reinterpret_cast<const unsigned char*>(data->data());
        length_ = data->size();
    } else {
        bytes_ = nullptr;
        length_ = 0;
    }
    offset_ = 0;
    keep_ = std::move(data);
    releasable_ = false;
    releasedTo_ = 0;
}

void ZynStream::setOwnedData(std::string data)
{
    setData(std::make_shared<const std::string>(std::move(data)));
    releasable_ = true;
}

void ZynStream::releaseReadBytes()
{
    // Only a large file pays: pages given back are faulted in again where
    // the heap reuses them after the read, and a small file's bytes are
    // little of the read's peak.
    if (!releasable_ || length_ < ReleaseFrom || offset_ < releasedTo_ + ReleaseStep)
        return;
    releasedTo_ = ZYNReleasePages(bytes_, releasedTo_, offset_);
}

std::size_t ZYNReleasePages(const void* bytes, std::size_t releasedTo, std::size_t upTo)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (!bytes || page == 0 || (page & (page - 1)) != 0)
        return releasedTo;
    const auto base = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t from = (base + releasedTo + page - 1) & ~(page - 1);
    const std::uintptr_t to = (base + upTo) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    if (to > base)
        return std::max(releasedTo, std::size_t(to - base));
    return releasedTo;
}

int ZynStream::read(void* buffer, int ofSize)
{
    if (!buffer || ofSize < 0)
        return 0;
    if (atEOS()) {
        if (ofSize > 0)
            static_cast<char*>(buffer)[0] = '\0';
        return 0;
    }
    std::size_t n = length_ - offset_;
    if (static_cast<std::size_t>(ofSize) < n)
        n = static_cast<std::size_t>(ofSize);
    std::memcpy(buffer, bytes_ + offset_, n);
    offset_ += n;
    return static_cast<int>(n);
}

void ZynStream::seek(long offset, int fromPosition)
{
    long long target;
    if (fromPosition == 2)
        target = offset;
    else if (fromPosition == 1)
        target = static_cast<long long>(offset_) + offset;
    else
        return;
    if (target < 0)
        target = 0;
    setOffset(static_cast<std::size_t>(target));
}

bool ZynStream::ignoreUntil(int target, bool paired, int with, bool inclusive)
{
    // Counted rather than recursive: nesting as deep as the data is long
    // costs no stack.
    std::size_t open = 0;
    for (;;) {
        const int c = getc();
        if (c < 0)
            return false;
        if (c == target) {
            if (open == 0)
                break;
            --open;
        } else if (paired && c == with) {
            ++open;
        }
    }
    if (!inclusive)
        ungetc();
    return true;
}

void ZynStream::close()
{
    keep_.reset();
    bytes_ = nullptr;
    length_ = 0;
    offset_ = 0;
    releasable_ = false;
    releasedTo_ = 0;
}
