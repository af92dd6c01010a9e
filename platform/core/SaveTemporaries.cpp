/*
 * Names, makes, recognises and clears the hidden temporaries a save puts beside its target, each
 * named after the target, a tag, the creating process's id and six random characters. makeFile and
 * makeFolder create one and take an exclusive flock on the descriptor they return, while
 * reserveName only finds a free name. removeStale lists the target's folder, picks the names
 * isTemporaryOf accepts whose process has gone, and removes each only if it can take that same
 * lock, so a temporary still locked elsewhere stays.
 */
#include "core/SaveTemporaries.h"

#include "core/FileManager.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

// Longer names are cut in the temporary's name, which then no longer says
// whose it is.
constexpr std::size_t kNameLimit = 180;
// The only tags isTemporaryOf recognises, so a temporary made with any other tag is never found
// stale.
constexpr std::string_view kTags[] = {"save", "wrap", "old", "copy"};

std::string folderOf(const std::string& target)
{
    std::string parent = FileManager::stringByDeletingLastPathComponent(target);
    return parent.empty() ? std::string(".") : parent;
}

// For target /docs/a.txt, tag save and process 412 this gives /docs/.a.txt.save-412-XXXXXX;
// mkostemp and mkdtemp replace the six X's.
std::string patternFor(const std::string& target, std::string_view tag)
{
    return folderOf(target) + "/." + FileManager::lastPathComponent(target).substr(0, kNameLimit) + "." +
           std::string(tag) + "-" + std::to_string(::getpid()) + "-XXXXXX";
}

bool isRandomPart(std::string_view s)
{
    if (s.size() != 6)
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Our own id and ids that are not positive count as running, so they are never cleaned; signal 0
// only probes, and any error but ESRCH, such as EPERM, still means a process holds the id.
bool processIsRunning(long pid)
{
    if (pid <= 0 || pid == ::getpid())
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Removes a temporary unless someone holds its lock; only files, links and
// folders, the kinds a save makes.
void removeUnlocked(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return;
    // A link is unlinked at once: open with O_NOFOLLOW refuses links, so one can never be locked.
    if (S_ISLNK(st.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return;
    // Matching device and inode against the lstat result makes sure the entry opened is the one
    // examined, not one put in its place between the calls.
    struct stat opened;
    // Held while it goes, so that no second cleaner takes it for its own.
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        FileManager::removeFileAtPath(path);
    ::close(fd);
}

} // namespace

bool SaveTemporaries::isTemporaryOf(std::string_view name, std::string_view file, long* pid)
{
    if (file.empty() || file.size() > kNameLimit || name.size() < file.size() + 2 || name[0] != '.' ||
        name.substr(1, file.size()) != file || name[file.size() + 1] != '.')
        return false;
    std::string_view rest = name.substr(file.size() + 2);
    for (std::string_view tag : kTags) {
        if (rest.substr(0, tag.size()) != tag || rest.size() <= tag.size() || rest[tag.size()] != '-')
            continue;
        std::string_view tail = rest.substr(tag.size() + 1);
        const std::size_t dash = tail.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash > 10 || !isRandomPart(tail.substr(dash + 1)))
            return false;
        long number = 0;
        for (char c : tail.substr(0, dash)) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + (c - '0');
        }
        if (pid)
            *pid = number;
        return true;
    }
    return false;
}

int SaveTemporaries::makeFile(const std::string& target, std::string_view tag, std::string& path)
{
    path = patternFor(target, tag);
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Never fails on a new file's own descriptor; the process id in the name
    // guards it all the same.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int SaveTemporaries::makeFolder(const std::string& target, std::string_view tag, std::string& path)
{
    path = patternFor(target, tag);
    if (::mkdtemp(path.data()) == nullptr)
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // errno is restored after rmdir, so the caller sees why open failed.
        const int why = errno;
        ::rmdir(path.c_str());
        errno = why;
        return -1;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool SaveTemporaries::reserveName(const std::string& target, std::string_view tag, std::string& path)
{
    // mkdtemp takes the name, and it is freed again for the caller.
    path = patternFor(target, tag);
    if (::mkdtemp(path.data()) == nullptr)
        return false;
    ::rmdir(path.c_str());
    return true;
}

void SaveTemporaries::removeStale(const std::string& target)
{
    const std::string file = FileManager::lastPathComponent(target);
    // A name too long to appear whole in a temporary's name, or no file name at all, ends the
    // search at once.
    if (file.empty() || file.size() > kNameLimit || file == "/" || file == "." || file == "..")
        return;
    const std::string folder = folderOf(target);
    struct stat st;
    const bool targetThere = ::lstat(target.c_str(), &st) == 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        long pid = 0;
        if (!isTemporaryOf(name, file, &pid) || processIsRunning(pid))
            continue;
        // While the target is missing, temporaries tagged old are kept.
        if (!targetThere && name.substr(file.size() + 2, 4) == "old-")
            continue;
        stale.emplace_back(name);
    }
    ::closedir(dir);
    // Removal waits until the listing is closed, so no entry is deleted while readdir walks the
    // folder.
    for (const std::string& name : stale)
        removeUnlocked(folder + "/" + name);
}

} // namespace kit
