/*
 * Reads, writes, copies, moves and lists files on a POSIX system, reporting failure as false or an
 * empty result with errno set. Every save goes through writeAtomically: the contents are written
 * to a temporary that SaveTemporaries makes beside the target, fsynced if asked, and renamed over
 * the target, so readers see either the old file or the new one. Copies are built whole under a
 * temporary name and renamed in without replacing anything. Reads open through openForReading,
 * which refuses pipes and sockets, then map the file or read it whole. A per-run temporary folder
 * is made on first use and removed at exit by the process that made it.
 */
#include "core/FileManager.h"

#include "core/Exception.h"
#include "core/ProcessInfo.h"
#include "core/SaveTemporaries.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#ifndef RENAME_NOREPLACE
// Flag values of the Linux renameat2 call, defined here so renameTwo builds with headers that lack
// them.
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace kit {

namespace {

// Keeps errno across clean-up calls that may overwrite it.
class ErrnoKeeper {
public:
    // Captures errno at construction, and the destructor puts it back, so a close or unlink in
    // between cannot change the error the caller sees.
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

private:
    int saved_;
};

// Owns one descriptor and closes it on destruction; -1 means none. It cannot be copied, so no two
// owners ever close the same number.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes without reporting and keeps errno, for paths that are already failing and must keep
    // the earlier error.
    void reset()
    {
        if (fd_ >= 0) {
            ErrnoKeeper keep;
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Closes and reports the error close may give (delayed write errors).
    bool close()
    {
        // fd_ is cleared before the close, so the destructor never closes the same number again,
        // even when close fails. Closing nothing counts as success.
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};


// Reads fd to its end into out, which needs clear, resize, size and data. expected is only a hint:
// a longer file keeps growing the buffer. Example: expected 100 gives a 101-byte buffer, a
// 100-byte file fills 100 of it, the next read returns 0, and out is cut to 100. On a read error
// other than EINTR it returns false with errno from read.
template <class Buffer>
bool readAll(int fd, Buffer& out, std::size_t expected)
{
    // One byte more than expected: the read that meets the end of the file
    // finds room, and a whole file is not copied into a larger buffer then.
    out.clear();
    out.resize(expected + 1);
    constexpr std::size_t chunk = 1 << 16;
    std::size_t length = 0;
    while (true) {
        // The buffer is full, so it grows before the next read by 64 KiB or half the length,
        // whichever is larger. Example: at length 200000 it grows by 100000.
        if (length == out.size())
            out.resize(length + std::max(chunk, length / 2));
        ssize_t n = ::read(fd, out.data() + length, out.size() - length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    // Drops the unused tail, including the spare byte.
    out.resize(length);
    return true;
}

// umask cannot be queried directly. It is read by setting 0 and then set straight back.
mode_t currentUmask()
{
    // The program runs on one thread, so reading the umask this way is safe.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Strips trailing slashes but keeps a lone one, so "/" stays "/" and "a//" becomes "a".
std::string withoutTrailingSlashes(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

// The folder holding path, for making temporaries beside it.
std::string parentFolder(const std::string& path)
{
    std::string parent = FileManager::stringByDeletingLastPathComponent(path);
    // An empty parent means path has no slash, so the current folder stands in.
    return parent.empty() ? std::string(".") : parent;
}

// Flushes the folder's entries so that a rename or link into it survives a crash. This is best
// effort: failures are ignored and errno is kept.
void syncFolder(const std::string& folder)
{
    ErrnoKeeper keep;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// renameat2 through the system call itself where the C library has no
// wrapper (glibc before 2.28).
int renameTwo(const std::string& from, const std::string& to, unsigned flags)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
#elif defined(SYS_renameat2)
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
#else
    (void)from;
    (void)to;
    (void)flags;
    // With neither route available the call reports ENOSYS. renameNoReplace and
    // exchangeIsUnsupported both read that as "unsupported".
    errno = ENOSYS;
    return -1;
#endif
}

// Renames from to to unless to exists; atomic where the file system has
// RENAME_NOREPLACE.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (renameTwo(from, to, RENAME_NOREPLACE) == 0)
        return true;
    // Only these errors mean the flag or the call is unsupported. Any other error, such as EEXIST,
    // is the real answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    struct stat st;
    // Fallback when the flag is unsupported. lstat is used rather than stat, so even a dangling
    // link at to counts as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Turns a std::error_code into the errno convention used here: false with errno set when ec holds
// an error, true otherwise. Codes from other categories carry no errno meaning, so EIO stands in
// for them.
bool setErrnoFrom(const std::error_code& ec)
{
    if (ec) {
        errno = ec.category() == std::generic_category() || ec.category() == std::system_category() ? ec.value() : EIO;
        return false;
    }
    return true;
}

// Bytes [0, length) of one open file appended to another: copied by the
// system where it can (no pass through memory), else read and written.
bool appendStretch(int from, std::uint64_t length, int to)
{
    // at is the read offset that copy_file_range advances. If the loop falls back, at tells
    // readStretch where the system copy stopped, so no byte is written twice.
    off_t at = 0;
    std::uint64_t left = length;
    while (left > 0) {
        // Each request is capped at 1 GiB. Example: a 3 GiB stretch takes at least three calls.
        const std::size_t step = std::size_t(std::min<std::uint64_t>(left, 1 << 30));
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, step, 0);
        if (n > 0) {
            left -= std::uint64_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Ended early, or the file systems do not copy for us.
        if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return false;
    }
    // Whatever the system did not copy, from at up to length, goes through memory instead. When
    // everything was copied, at equals length and nothing more is written. If the source ended
    // early, readStretch fails with EIO.
    return FileManager::readStretch({from, length}, std::uint64_t(at), [to](std::string_view chunk) {
        return FileManager::writeAllToDescriptor(to, chunk);
    });
}

// writeContents fills the temporary's descriptor and returns false on failure, leaving errno set.
// A regular target keeps its permission bits; otherwise the mode is 0666 less the umask, so umask
// 022 gives 0644. On any failure the temporary is unlinked and the errno of the first failure
// survives.
bool writeAtomically(const std::string& path, const std::function<bool(int)>& writeContents,
                     FileManager::Durability durability = FileManager::Durability::Synced)
{
    const bool sync = durability == FileManager::Durability::Synced;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string target = withoutTrailingSlashes(path);
    struct stat st;
    // A symbolic link is resolved so the save replaces the file it points at and the link itself
    // stays. If realpath fails, canSaveToPath then stats through the link and refuses.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(target.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    // Folders, devices and read-only files are refused before any temporary exists.
    if (!FileManager::canSaveToPath(target))
        return false;
    mode_t mode = 0666 & ~currentUmask();
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;

    std::string temporary;
    // makeFile puts the name it created into temporary; the rename or unlink below needs that
    // name.
    FileDescriptor fd(SaveTemporaries::makeFile(target, "save", temporary));
    if (fd.get() < 0)
        return false;
    // The steps short-circuit: a failed fchmod skips the write, and Unsynced skips the fsync.
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeContents(fd.get()) && (!sync || ::fsync(fd.get()) == 0);
    // close runs even after a failure, because it may report a delayed write error of its own. ok
    // stays false if either step failed.
    ok = fd.close() && ok;
    // Unsynced, a rename over an old file still costs ext4 the new
    // contents' write-out: that keeps a crash soon after from leaving an
    // empty file where the old one was.
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ErrnoKeeper keep;
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is durable only once the folder's entry is flushed.
    if (sync)
        syncFolder(parentFolder(target));
    // Leftovers from earlier saves to this target are cleared only after a success.
    SaveTemporaries::removeStale(target);
    return true;
}

// Opens for reading without waiting on a pipe that has no writer; pipes and
// sockets are refused (reading one could block or never end).
int openForReading(const std::string& path, struct stat& st)
{
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of hanging. The
    // flag is cleared again below once the file is known not to be a pipe.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        // Pipes and sockets are reported as EINVAL.
        int error = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Folders are refused with EISDIR. Only a regular file's size is used as a hint; any other file
// starts from zero and grows as it is read.
template <class Buffer = std::string>
std::optional<Buffer> readOpenFile(int fd, const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    Buffer contents;
    std::size_t expected = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (!readAll(fd, contents, expected))
        return std::nullopt;
    return contents;
}

// Deepest folder nesting that copyTree follows; past it the copy fails with ELOOP.
constexpr int kMaxCopyDepth = 256;

bool copyTree(const std::string& from, const std::string& to, int depth);

// Gives toFd its mode first, then copies from into it in 64 KiB pieces. It ends with fsync, so the
// data is on disk before the caller renames the file into place. The caller keeps ownership of
// toFd and closes it.
bool copyRegularFile(const std::string& from, int toFd, mode_t mode)
{
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    if (::fchmod(toFd, mode) != 0)
        return false;
    char buffer[1 << 16];
    while (true) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (!FileManager::writeAllToDescriptor(toFd, std::string_view(buffer, static_cast<std::size_t>(n))))
            return false;
    }
    return ::fsync(toFd) == 0;
}

// Copies what is at from to to, which does not exist yet; used inside a
// folder that is itself still under a temporary name.
bool copyTree(const std::string& from, const std::string& to, int depth)
{
    if (depth > kMaxCopyDepth) {
        errno = ELOOP;
        return false;
    }
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    // Links are copied as links and never followed, so a link to a folder elsewhere does not pull
    // that folder in.
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(from, ec);
        if (!setErrnoFrom(ec))
            return false;
        return ::symlink(target.c_str(), to.c_str()) == 0;
    }
    if (S_ISREG(st.st_mode)) {
        // With O_EXCL, to must not already exist. The mode is 0600 until copyRegularFile sets the
        // real one.
        FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return false;
        bool ok = copyRegularFile(from, out.get(), st.st_mode & 07777);
        return out.close() && ok;
    }
    if (S_ISDIR(st.st_mode)) {
        // The folder is made 0700 so entries can be added even when the source folder is
        // read-only. Its real mode is set only after its contents are in.
        if (::mkdir(to.c_str(), 0700) != 0)
            return false;
        auto names = FileManager::directoryContentsAtPath(from);
        if (!names)
            return false;
        for (const std::string& name : *names) {
            if (!copyTree(from + "/" + name, to + "/" + name, depth + 1))
                return false;
        }
        return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
    }
    errno = ENOTSUP; // devices, pipes and sockets are not copied
    return false;
}

// The folder of this run, kept where the exit handler can still read it
// after static strings are gone.
char runFolder[PATH_MAX];
// The process that made runFolder; removeRunFolder compares it at exit.
pid_t runFolderOwner = 0;

void removeRunFolder()
{
    // A forked child that calls exit() must not take its parent's folder.
    if (runFolder[0] != '\0' && ::getpid() == runFolderOwner) {
        std::error_code ec;
        std::filesystem::remove_all(runFolder, ec);
    }
}

// Makes a private folder under TMPDIR when that names a folder, else under /tmp. Example: process
// name "a/b" with base /tmp gives /tmp/a_b-XXXXXX, and mkdtemp fills in the Xs. Any failure raises
// FileHandleOperationException, including a path too long for runFolder.
std::string makeRunFolder()
{
    std::string base = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
        struct stat st;
        if (::stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode))
            base = withoutTrailingSlashes(tmpdir);
    }
    std::string name = ProcessInfo::processName();
    std::replace(name.begin(), name.end(), '/', '_');
    std::string pattern = base + "/" + (name.empty() ? std::string("kit") : name.substr(0, 64)) + "-XXXXXX";
    // The size check keeps the later copy, with its terminating null, inside runFolder.
    if (pattern.size() >= sizeof runFolder || ::mkdtemp(pattern.data()) == nullptr)
        Exception::raise(FileHandleOperationException,
            "cannot make a temporary folder in " + base + ": " + std::strerror(errno));
    std::memcpy(runFolder, pattern.c_str(), pattern.size() + 1);
    runFolderOwner = ::getpid();
    // Registered once, because temporaryDirectory calls this only while initialising its static.
    std::atexit(removeRunFolder);
    return pattern;
}

} // namespace

// FileBytes

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0))
{
}

// The moved-from object is left empty with no capacity.
FileBytes& FileBytes::operator=(FileBytes&& other) noexcept
{
    if (this != &other) {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

// Grows only when size exceeds capacity, and then to exactly size, copying the first size_ bytes
// across. The new bytes are left uninitialised; readAll overwrites them before they are used.
// Shrinking keeps the buffer and only lowers size_.
void FileBytes::resize(std::size_t size)
{
    if (size > capacity_) {
        std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(size);
        if (size_ > 0)
            std::memcpy(larger.get(), data_.get(), size_);
        data_ = std::move(larger);
        capacity_ = size;
    }
    size_ = size;
}

// MappedFile

MappedFile::~MappedFile()
{
    if (mapping_)
        ::munmap(mapping_, size_);
}

// The source is left holding neither a mapping nor a buffer, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(other.mapping_), size_(other.size_), buffer_(std::move(other.buffer_))
{
    other.mapping_ = nullptr;
    other.size_ = 0;
    other.buffer_.clear();
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        // Any mapping this object holds is released before it takes over the other's.
        if (mapping_)
            ::munmap(mapping_, size_);
        mapping_ = other.mapping_;
        size_ = other.size_;
        buffer_ = std::move(other.buffer_);
        other.mapping_ = nullptr;
        other.size_ = 0;
        other.buffer_.clear();
    }
    return *this;
}

// Returns the mapping when one is set, else the buffer that was read in. view gives the same bytes
// as characters.
std::span<const unsigned char> MappedFile::bytes() const
{
    if (mapping_)
        return {static_cast<const unsigned char*>(mapping_), size_};
    return {reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size()};
}

std::string_view MappedFile::view() const
{
    if (mapping_)
        return {static_cast<const char*>(mapping_), size_};
    return buffer_;
}

// FileManager

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory)
{
    struct stat st;
    // stat follows links, so a dangling link reports false.
    bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
    // isDirectory is optional; when given, it is set false for a path that does not exist.
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(st.st_mode);
    return exists;
}

bool FileManager::isReadableFileAtPath(const std::string& path)
{
    // access checks against the real user and group ids.
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

bool FileManager::isWritableFileAtPath(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

// traverseLink chooses stat, which describes a link's target, or lstat, which describes the link
// itself. Any other kind of file keeps the default type of FileAttributes.
std::optional<FileAttributes> FileManager::fileAttributesAtPath(const std::string& path, bool traverseLink)
{
    struct stat st;
    if (path.empty() || (traverseLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    FileAttributes attributes;
    if (S_ISREG(st.st_mode))
        attributes.type = FileType::Regular;
    else if (S_ISDIR(st.st_mode))
        attributes.type = FileType::Directory;
    else if (S_ISLNK(st.st_mode))
        attributes.type = FileType::SymbolicLink;
    attributes.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Seconds since the epoch, with nanoseconds as the fraction. Example: 12 s and 500000000 ns
    // give 12.5.
    attributes.modificationDate = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    attributes.permissions = st.st_mode & 07777;
    return attributes;
}

// True when path is an existing writable regular file, or is absent and its folder exists, or is
// the very folder ownFolder names. Otherwise it returns false with errno telling why.
bool FileManager::canSaveToPath(const std::string& path, const std::string& ownFolder)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        // A new file: its folder must be there already, never made for it.
        struct stat folder;
        // Example: "docs/new.txt/" is trimmed to "docs/new.txt", whose folder "docs" must exist
        // and be a folder.
        if (::stat(parentFolder(withoutTrailingSlashes(path)).c_str(), &folder) != 0)
            return false;
        if (!S_ISDIR(folder.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        return true;
    }
    // A link is judged by what it points to.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        struct stat own;
        // Folders are compared by device and inode, so different spellings of the same folder
        // match.
        if (!ownFolder.empty() && ::stat(ownFolder.c_str(), &own) == 0 && S_ISDIR(own.st_mode) &&
            own.st_dev == st.st_dev && own.st_ino == st.st_ino)
            return true;
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // AT_EACCESS checks with the effective ids, the ones that open uses.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    // The superuser is let write anything; a file nobody may write was made
    // read-only on purpose all the same.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// The single-piece forms wrap their bytes in a one-element span. The byte-span form is always
// Synced.
bool FileManager::writeFileAtomically(const std::string& path, std::string_view bytes, Durability durability)
{
    return writeFileAtomically(path, std::span<const std::string_view>(&bytes, 1), durability);
}

bool FileManager::writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes)
{
    const std::string_view piece(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return writeFileAtomically(path, std::span<const std::string_view>(&piece, 1), Durability::Synced);
}

// Pieces are written in order. The span is captured by value, but the views inside it must stay
// valid for the whole call.
bool FileManager::writeFileAtomically(const std::string& path, std::span<const std::string_view> pieces,
                                      Durability durability)
{
    return writeAtomically(
        path,
        [pieces](int fd) {
            for (std::string_view piece : pieces)
                if (!writeAllToDescriptor(fd, piece))
                    return false;
            return true;
        },
        durability);
}

bool FileManager::writeFileAtomically(const std::string& path, const std::function<bool(const PutBytes&)>& produce,
                                      Durability durability)
{
    // Thrown through the write, the temporary file would stay behind.
    std::exception_ptr thrown;
    const bool written = writeAtomically(
        path,
        [&](int fd) {
            try {
                // produce gets a sink that writes each piece in full. A false from either produce
                // or the sink aborts the save.
                return produce([fd](std::string_view piece) { return writeAllToDescriptor(fd, piece); });
            } catch (...) {
                thrown = std::current_exception();
                return false;
            }
        },
        durability);
    // Rethrown only after writeAtomically has removed the temporary.
    if (thrown)
        std::rethrow_exception(thrown);
    return written;
}

// The new file is head, then the first middle.length bytes of middle.fd from offset 0, then tail.
// The middle is read at explicit offsets, so middle.fd's own file offset is not moved.
bool FileManager::writeFileAtomically(const std::string& path, std::string_view head, FileStretch middle,
                                      std::string_view tail, Durability durability)
{
    return writeAtomically(
        path,
        [&](int fd) {
            return writeAllToDescriptor(fd, head) && appendStretch(middle.fd, middle.length, fd) &&
                   writeAllToDescriptor(fd, tail);
        },
        durability);
}

// Feeds bytes [from, stretch.length) of stretch.fd to take through pread, in pieces of at most 64
// KiB, without moving the descriptor's offset. A false from take stops the read and returns false.
// A from at or past length reads nothing and succeeds.
bool FileManager::readStretch(FileStretch stretch, std::uint64_t from,
                              const std::function<bool(std::string_view)>& take)
{
    char buffer[1 << 16];
    while (from < stretch.length) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(stretch.length - from, sizeof buffer));
        const ssize_t n = ::pread(stretch.fd, buffer, want, off_t(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The file is shorter than the stretch: never a piece cut short.
            if (n == 0)
                errno = EIO;
            return false;
        }
        if (!take(std::string_view(buffer, std::size_t(n))))
            return false;
        from += std::uint64_t(n);
    }
    return true;
}

// O_TMPFILE makes a file with no name, mode 0600, in path's folder. It returns the descriptor, or
// -1 with errno.
int FileManager::openUnnamedFileBeside(const std::string& path)
{
    const std::string folder = parentFolder(withoutTrailingSlashes(path));
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Reads anything openForReading accepts except folders.
std::optional<std::string> FileManager::contentsAtPath(const std::string& path)
{
    struct stat st;
    FileDescriptor fd(openForReading(path, st));
    if (fd.get() < 0)
        return std::nullopt;
    return readOpenFile(fd.get(), st);
}

namespace {

template <class Buffer>
std::optional<Buffer> regularFileAtPath(const std::string& path)
{
    struct stat st;
    FileDescriptor fd(openForReading(path, st));
    if (fd.get() < 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        // Folders give EISDIR; devices and other non-regular files give EINVAL.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    return readOpenFile<Buffer>(fd.get(), st);
}

} // namespace

std::optional<std::string> FileManager::regularFileContentsAtPath(const std::string& path)
{
    return regularFileAtPath<std::string>(path);
}

std::optional<FileBytes> FileManager::regularFileBytesAtPath(const std::string& path)
{
    return regularFileAtPath<FileBytes>(path);
}

bool FileManager::linkPath(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    // With AT_SYMLINK_FOLLOW, when from is a link the new name refers to the link's target, not to
    // the link. The new entry is then flushed to disk.
    if (::linkat(AT_FDCWD, withoutTrailingSlashes(from).c_str(), AT_FDCWD, withoutTrailingSlashes(to).c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        return false;
    syncFolder(parentFolder(withoutTrailingSlashes(to)));
    return true;
}

std::optional<MappedFile> FileManager::mappedContentsAtPath(const std::string& path)
{
    struct stat st;
    FileDescriptor fd(openForReading(path, st));
    if (fd.get() < 0)
        return std::nullopt;
    MappedFile file;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        std::size_t size = static_cast<std::size_t>(st.st_size);
        // A regular non-empty file is mapped read-only and private. The mapping outlives the
        // descriptor, which is closed on return.
        void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        // If mmap fails, control falls through and the file is read instead.
        if (mapping != MAP_FAILED) {
            file.mapping_ = mapping;
            file.size_ = size;
            return file;
        }
    }
    // Empty files cannot be mapped, and /proc entries report no useful size:
    // read them instead.
    auto contents = readOpenFile(fd.get(), st);
    if (!contents)
        return std::nullopt;
    file.buffer_ = std::move(*contents);
    file.size_ = file.buffer_.size();
    return file;
}

const std::string& FileManager::temporaryDirectory()
{
    // Made on the first call. If makeRunFolder raises, the static stays unset and a later call
    // tries again.
    static const std::string folder = makeRunFolder();
    return folder;
}

// Returns a name not yet present in the run folder, without creating the file. Example: prefix
// "a/b" gives <folder>/a_b.<pid>.1, with the counter rising on every try.
std::string FileManager::uniqueTemporaryPath(const std::string& prefix)
{
    static unsigned long counter = 0;
    std::string name = prefix.empty() ? std::string("tmp") : prefix.substr(0, 160);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    const std::string& folder = temporaryDirectory();
    while (true) {
        // The process id keeps forked children apart; they share the folder.
        std::string path = folder + "/" + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            return path;
    }
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediates, mode_t mode)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string target = withoutTrailingSlashes(path);
    if (!withIntermediates)
        return ::mkdir(target.c_str(), mode) == 0;
    std::size_t position = 0;
    while (true) {
        // The search starts past index 0, so a leading slash never yields an empty prefix.
        // Example: "/a/b" tries "/a" and then "/a/b"; "a/b" tries "a" and then "a/b". The same
        // mode applies at every level.
        position = target.find('/', position + 1);
        std::string part = target.substr(0, position);
        if (::mkdir(part.c_str(), mode) != 0) {
            int error = errno;
            struct stat st;
            // EEXIST alone is not enough: the entry that exists must be a folder.
            if (error != EEXIST || ::stat(part.c_str(), &st) != 0) {
                errno = error;
                return false;
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
        }
        if (position == std::string::npos)
            return true;
    }
}

bool FileManager::removeFileAtPath(const std::string& path)
{
    struct stat st;
    // lstat is used, so a link is removed itself and never its target. A folder is removed
    // together with everything in it.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        if (path.empty())
            errno = ENOENT;
        return false;
    }
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return setErrnoFrom(ec);
}

bool FileManager::copyPath(const std::string& from, const std::string& to)
{
    struct stat st;
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    std::string target = withoutTrailingSlashes(to);
    struct stat existing;
    // The destination must not exist at all; even a dangling link there counts.
    if (::lstat(target.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        // A folder copied into itself would grow while being read.
        std::error_code sourceError, destinationError;
        auto source = std::filesystem::weakly_canonical(from, sourceError);
        auto destination = std::filesystem::weakly_canonical(target, destinationError);
        if (!sourceError && !destinationError) {
            // Example: copying /a to /a/b matches every part of /a at the start of /a/b, so it is
            // refused, while /a to /ab is allowed. If either path cannot be resolved, this check
            // is skipped.
            auto [mismatch, unused] = std::mismatch(source.begin(), source.end(), destination.begin(), destination.end());
            (void)unused;
            if (mismatch == source.end()) {
                errno = EINVAL;
                return false;
            }
        }
    }

    std::string temporary;
    bool ok = false;
    if (S_ISREG(st.st_mode)) {
        FileDescriptor out(SaveTemporaries::makeFile(target, "copy", temporary));
        if (out.get() < 0)
            return false;
        ok = copyRegularFile(from, out.get(), st.st_mode & 07777);
        ok = out.close() && ok;
    } else {
        // copyTree makes the link or folder at this name itself, and its exclusive open, mkdir and
        // symlink all fail on a name that already exists.
        if (!SaveTemporaries::reserveName(target, "copy", temporary))
            return false;
        ok = copyTree(from, temporary, 0);
    }
    if (ok)
        ok = renameNoReplace(temporary, target);
    if (!ok) {
        ErrnoKeeper keep;
        // This also clears a half-copied tree, and errno stays from the failure.
        removeFileAtPath(temporary);
        return false;
    }
    syncFolder(parentFolder(target));
    SaveTemporaries::removeStale(target);
    return true;
}

bool FileManager::movePath(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    // A missing source fails here, before any rename is tried.
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    std::string target = withoutTrailingSlashes(to);
    if (renameNoReplace(from, target))
        return true;
    // Only a move across file systems (EXDEV) falls back to copying and then removing the source.
    // If that removal fails, both copies remain and false is returned.
    if (errno != EXDEV)
        return false;
    if (!copyPath(from, target))
        return false;
    return removeFileAtPath(from);
}

bool FileManager::exchangePath(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    // Swaps the two names in one step, so both must exist. On systems without the call, the errno
    // it leaves is one that exchangeIsUnsupported recognises.
    if (renameTwo(withoutTrailingSlashes(from), withoutTrailingSlashes(to), RENAME_EXCHANGE) != 0)
        return false;
    syncFolder(parentFolder(withoutTrailingSlashes(to)));
    return true;
}

bool FileManager::exchangeIsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

std::optional<std::vector<std::string>> FileManager::directoryContentsAtPath(const std::string& path)
{
    // Closed on every way out: a name that memory cannot hold ends the
    // listing by an exception.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(path.empty() ? nullptr : ::opendir(path.c_str()), &::closedir);
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    // readdir returns null both at the end and on error. Only a nonzero errno tells the two apart,
    // so errno is cleared before each call.
    errno = 0;
    while (dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    int error = errno;
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    // Sorted by byte value, so listings come out in a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileManager::currentDirectoryPath()
{
    std::error_code ec;
    auto path = std::filesystem::current_path(ec);
    // An empty string when the current folder cannot be found.
    return ec ? std::string() : path.string();
}

std::string FileManager::lastPathComponent(const std::string& path)
{
    // Examples: "a/b/" gives "b", "/" gives "/", and "name" gives "name".
    std::string trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/")
        return trimmed;
    std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FileManager::stringByDeletingLastPathComponent(const std::string& path)
{
    // Examples: "/a//b" gives "/a", "/a" gives "/", and "a" gives the empty string.
    std::string trimmed = withoutTrailingSlashes(path);
    std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (trimmed == "/")
        return trimmed;
    std::size_t end = slash;
    while (end > 0 && trimmed[end - 1] == '/')
        --end;
    return end == 0 ? std::string("/") : trimmed.substr(0, end);
}

std::string FileManager::stringByAppendingPathComponent(const std::string& path, const std::string& component)
{
    if (path.empty())
        return component;
    if (component.empty())
        return withoutTrailingSlashes(path);
    // Example: ("/", "/x") gives "/x", and ("a/", "b") gives "a/b".
    std::string base = withoutTrailingSlashes(path);
    std::size_t skip = 0;
    while (skip < component.size() && component[skip] == '/')
        ++skip;
    return (base == "/" ? base : base + "/") + component.substr(skip);
}

std::string FileManager::pathExtension(const std::string& path)
{
    std::string name = lastPathComponent(path);
    std::size_t dot = name.rfind('.');
    // A dot at index 0 marks a hidden name, not an extension. Examples: ".profile" gives "",
    // "a.tar.gz" gives "gz", and "a." gives "".
    if (dot == std::string::npos || dot == 0 || name == "/")
        return std::string();
    return name.substr(dot + 1);
}

std::string FileManager::stringByDeletingPathExtension(const std::string& path)
{
    std::string trimmed = withoutTrailingSlashes(path);
    std::string name = lastPathComponent(trimmed);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "/")
        return trimmed;
    // Cuts the extension and its dot off the trimmed path. Example: "a/b.txt/" trims to "a/b.txt",
    // and removing 4 characters leaves "a/b".
    return trimmed.substr(0, trimmed.size() - (name.size() - dot));
}

bool FileManager::writeAllToDescriptor(int fd, std::string_view data)
{
    const char* p = data.data();
    std::size_t size = data.size();
    // Loops because write may accept fewer bytes than asked; EINTR retries. An empty view writes
    // nothing and succeeds, and any other failure returns false with errno from write.
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace kit
