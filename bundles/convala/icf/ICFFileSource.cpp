#include "bundles/convala/icf/ICFFileSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ICFFileSource::open(std::string* error)
{
    bytes_.clear();
    read_ = delivered_ = cutShort_ = false;
    // Not blocking on open: a FIFO without a writer would wait for one.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(error, std::strerror(errno));
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, "not a regular file");
    }
    char chunk[65536];
    for (;;) {
        const std::size_t room = MaxFileBytes - bytes_.size();
        if (room == 0) {
            // Whether anything lies past the bound.
            char probe;
            const ssize_t more = ::read(fd, &probe, 1);
            cutShort_ = more > 0;
            break;
        }
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, room));
        if (got < 0) {
            if (errno == EINTR)
                continue;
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
    return true;
}

bool ICFFileSource::fetch(std::string& into)
{
    if (!read_ || delivered_ || bytes_.empty()) {
        delivered_ = true;
        return false;
    }
    delivered_ = true;
    into.append(bytes_);
    bytes_ = std::string();
    return true;
}
