/*
 * Loads interchange files as byte sources for the markup dispatcher. ICFFileSource::open reads a
 * regular file once, up to MaxFileBytes, into a buffer, and fetch then hands that buffer over in a
 * single call. ICFGrowingFileSource opens its file only when it exists and keeps the descriptor
 * open. Each of its fetch calls returns what was appended since the last one, waiting in
 * one-second clock steps while the producer callback reports that it is writing. Both sources
 * record in cutShort_ whether bytes past the bound, or past the wait limit, were left out.
 */
#include "bundles/convala/icf/ICFFileSource.h"

#include "appkit/Clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stores the reason only when the caller gave a slot, and returns false so that each failure path
// can end in one return statement.
bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ICFFileSource::open(std::string* error)
{
    // Everything is reset first, so a second open on the same source keeps nothing from an earlier
    // read, even when that second open fails.
    bytes_.clear();
    length_ = 0;
    read_ = delivered_ = cutShort_ = false;
    // Not blocking on open: a FIFO without a writer would wait for one.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(error, std::strerror(errno));
    struct stat info{};
    // The check is made with fstat on the descriptor already opened, so the file that passed the
    // check is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, "not a regular file");
    }
    // Room for the whole file at once: grown by doubling, a large file's
    // bytes would take up to twice their size.
    bytes_.reserve(std::min<std::size_t>(MaxFileBytes, info.st_size > 0 ? std::size_t(info.st_size) : 0));
    char chunk[65536];
    for (;;) {
        // The room left shrinks as chunks are appended, and each read asks for at most that much.
        // The loop therefore stops at exactly MaxFileBytes and never takes more.
        const std::size_t room = MaxFileBytes - bytes_.size();
        if (room == 0) {
            // Whether anything lies past the bound.
            char probe;
            const ssize_t more = ::read(fd, &probe, 1);
            // A single probe byte decides this. A file of exactly MaxFileBytes reads 0 here and is
            // not marked cut short.
            cutShort_ = more > 0;
            break;
        }
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, room));
        if (got < 0) {
            // A read interrupted by a signal is retried rather than treated as a failure.
            if (errno == EINTR)
                continue;
            // errno is saved before close, which may change it.
            const int saved = errno;
            ::close(fd);
            return fail(error, std::strerror(saved));
        }
        if (got == 0)
            break;
        bytes_.append(chunk, std::size_t(got));
    }
    ::close(fd);
    read_ = true;
    length_ = bytes_.size();
    return true;
}

bool ICFFileSource::fetch(std::string& into)
{
    // The bytes are handed over once. A source never opened, or one whose file was empty, gives
    // false on its first call, and every call after the first gives false.
    if (!read_ || delivered_ || bytes_.empty()) {
        delivered_ = true;
        return false;
    }
    delivered_ = true;
    handOver(bytes_, into);
    return true;
}

ICFGrowingFileSource::~ICFGrowingFileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ICFGrowingFileSource::waitOneStep()
{
    // Under a virtual clock the step costs no real time: the clock is advanced by one second
    // instead of sleeping.
    if (kit::Clock::isVirtual())
        kit::Clock::advanceBy(1.0);
    else
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool ICFGrowingFileSource::readMore(std::string& into)
{
    // The open is retried on each call until it succeeds. A file not yet created is not an error,
    // so fetch keeps waiting for it within MaxWaitSeconds.
    if (fd_ < 0) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false; // not there yet
        struct stat info{};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            // Something other than a regular file ends the read for good, and the source is marked
            // cut short.
            ended_ = true;
            cutShort_ = true;
            return false;
        }
        fd_ = fd;
    }
    bool got = false;
    char chunk[65536];
    for (;;) {
        // read_ counts every byte taken over all calls, so MaxFileBytes bounds the total and not
        // just one call.
        const std::size_t room = ICFFileSource::MaxFileBytes - read_;
        if (room == 0) {
            char probe;
            if (::read(fd_, &probe, 1) > 0)
                cutShort_ = true;
            ended_ = true;
            return got;
        }
        const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, room));
        if (n < 0 && errno == EINTR)
            continue;
        // End of the data written so far, or a read error, both end this call with whatever it
        // appended.
        if (n <= 0)
            return got;
        into.append(chunk, std::size_t(n));
        read_ += std::size_t(n);
        got = true;
    }
}

bool ICFGrowingFileSource::fetch(std::string& into)
{
    if (ended_)
        return false;
    // A negative started_ means no fetch has run yet; the wait limit is measured from the first
    // fetch.
    if (started_ < 0)
        started_ = kit::Clock::now();
    for (;;) {
        if (readMore(into))
            return true;
        if (ended_)
            return false;
        // Without a callback the producer counts as not writing.
        const bool writing = producerWriting_ && producerWriting_();
        if (!writing) {
            // The producer is done: what it wrote last is all there is.
            const bool last = readMore(into);
            ended_ = true;
            return last;
        }
        // Example: started at clock time 10 with MaxWaitSeconds 120, a fetch still waiting at time
        // 130 ends the read.
        if (kit::Clock::now() - started_ >= MaxWaitSeconds) {
            ended_ = true;
            cutShort_ = true;
            return false;
        }
        waitOneStep();
    }
}
