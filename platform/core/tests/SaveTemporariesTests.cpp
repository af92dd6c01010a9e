// What a killed save left beside its file goes with the next save of that
// file, and nothing else does: not another running save's temporary, not
// one of another name, not one that a save of this very process may hold.

#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "core/SaveTemporaries.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kit::FileManager;
using kit::FileWrapper;
using kit::SaveTemporaries;

namespace {

// Makes a fresh folder under the system temporary directory through mkdtemp, and removes it with
// all its contents when the test ends. Errors during removal are swallowed by the error_code.
class Folder {
public:
    Folder()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so afterwards the string's own buffer
        // holds the name that was made.
        std::string pattern = (fs::temp_directory_path() / "kit-leftovers-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Joins with a slash and yields a string, which the POSIX calls and the save routes take
    // directly.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Writes the contents in binary and replaces anything already at path.
void put(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// A process that has ended (and been reaped): its id names no running save.
pid_t deadProcess()
{
    // The child exits at once. waitpid then reaps it, so its id names no running process: a maker
    // that is gone.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// A process that runs until its pipe closes.
class LiveProcess {
public:
    // Forks a child that blocks reading the pipe. read returns 0 only once every write end is
    // closed, so the child lives as long as this object keeps writeEnd_ open.
    LiveProcess()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            // The child drops its own copy of the write end. Otherwise read would never see end of
            // file, and the destructor's waitpid would wait forever.
            close(fds[1]);
            char c;
            while (read(fds[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(fds[0]);
        writeEnd_ = fds[1];
    }
    ~LiveProcess()
    {
        // Closing first lets the child's read return 0, so the waitpid below can finish.
        close(writeEnd_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int writeEnd_ = -1;
};

// One entry placed beside the saved file. If folder is set it is a directory with a file inside.
// goes says whether the next save is expected to remove it.
struct Leftover {
    std::string name;
    bool folder = false;
    bool goes = false;
};

} // namespace

TEST(SaveTemporaries, TheNextSaveRemovesOnlyTheStaleTemporariesOfItsOwnName)
{
    // Three maker ids: one that has exited, one still running in a child, and this process, whose
    // temporaries may belong to a save still in progress.
    const pid_t dead = deadProcess();
    LiveProcess live;
    const std::string d = std::to_string(dead);
    const std::string l = std::to_string(live.pid());
    const std::string self = std::to_string(getpid());

    // Each save route, with the file it writes.
    struct Route {
        const char* what;
        std::string file;
        std::function<bool(const std::string&)> save;
    };
    // Three routes: an atomic file write, an atomic folder write, and a copy over the file. Each
    // one is expected to clear the stale temporaries of its own name.
    const std::vector<Route> routes = {
        {"a file written atomically", "report.syb",
         [](const std::string& p) { return FileManager::writeFileAtomically(p, std::string("new")); }},
        {"a folder written atomically", "report.rtfd",
         [](const std::string& p) {
             auto folder = FileWrapper::initDirectoryWithFileWrappers({});
             folder->addRegularFileWithContents("new", "TXT.rtf");
             return folder->writeToFile(p, true);
         }},
        {"a file copied", "report.syb~",
         [](const std::string& p) {
             // The copy route places a source beside the file, removes the old file, copies, then
             // removes the source. Its name has no leading dot, so it does not match the
             // temporaries' pattern.
             const std::string from = p + ".source";
             put(from, "new");
             FileManager::removeFileAtPath(p);
             const bool ok = FileManager::copyPath(from, p);
             FileManager::removeFileAtPath(from);
             return ok;
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        Folder folder;
        const std::string& f = route.file;
        put(folder / f, "old");
        // Only the first four should go: made by the dead id, with a kind of save, wrap, copy or
        // old, and six trailing characters. Each later entry changes one part of that shape: a
        // live or own id, a longer or cut file name, a missing dot, five or seven characters, no
        // id, a doubled suffix, another kind, or a plain name.
        const std::vector<Leftover> leftovers = {
            {"." + f + ".save-" + d + "-AbC123", false, true},
            {"." + f + ".wrap-" + d + "-Zz9Zz9", true, true},
            {"." + f + ".copy-" + d + "-q1w2e3", false, true},
            {"." + f + ".old-" + d + "-q1w2e4", true, true},
            // A save running in another process, or in this one.
            {"." + f + ".save-" + l + "-AbC123", false, false},
            {"." + f + ".wrap-" + l + "-AbC123", true, false},
            {"." + f + ".save-" + self + "-AbC123", false, false},
            // Other names, and names a save never makes.
            {"." + f + "2.save-" + d + "-AbC123", false, false},
            {"." + f.substr(0, f.size() - 1) + ".save-" + d + "-AbC123", false, false},
            {".other.save-" + d + "-AbC123", false, false},
            {f + ".save-" + d + "-AbC123", false, false},
            {"." + f + ".save-" + d + "-AbC12", false, false},
            {"." + f + ".save-" + d + "-AbC1234", false, false},
            {"." + f + ".save-AbC123", false, false},
            {"." + f + ".save-" + d + "-AbC123.save-" + d + "-AbC123", false, false},
            {"." + f + ".keep-" + d + "-AbC123", false, false},
            {f + ".save-new", false, false},
        };
        // Folder leftovers hold a file, so removing them takes a recursive delete, not an rmdir of
        // an empty folder.
        for (const Leftover& leftover : leftovers) {
            if (leftover.folder) {
                ASSERT_TRUE(FileManager::createDirectoryAtPath(folder / leftover.name));
                put(folder / (leftover.name + "/TXT.rtf"), "half");
            } else {
                put(folder / leftover.name, "half");
            }
        }
        // A link left by a killed save goes; what it leads to stays.
        put(folder / "elsewhere", "keep");
        // The link's name matches a stale copy temporary, and it points at a real file. Removal
        // must delete the link itself, not what it leads to.
        const std::string link = "." + f + ".copy-" + d + "-link01";
        ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / link).c_str()), 0);
        // One with a dead maker's id that a process still holds locked.
        const std::string locked = "." + f + ".save-" + d + "-lockd1";
        put(folder / locked, "half");
        const int lock = open((folder / locked).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);

        // The lock stays held throughout the save and is released only afterwards, so the save
        // finds it taken.
        ASSERT_TRUE(route.save(folder / f));
        close(lock);

        // symlink_status looks at each entry itself, so a link is judged by whether the link
        // remains, not by its target.
        for (const Leftover& leftover : leftovers)
            EXPECT_EQ(fs::exists(fs::symlink_status(folder / leftover.name)), !leftover.goes) << leftover.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / link)));
        EXPECT_TRUE(fs::exists(folder / "elsewhere"));
        EXPECT_TRUE(fs::exists(folder / locked));
    }
}

// An old version moved aside under .old- is kept while the file's own name is empty, since it
// holds what remains of that file. A .wrap- temporary of the same dead maker still goes.
TEST(SaveTemporaries, AnOldVersionMovedAsideStaysWhileNothingIsInItsPlace)
{
    Folder folder;
    const std::string d = std::to_string(deadProcess());
    const std::string aside = ".report.rtfd.old-" + d + "-AbC123";
    const std::string half = ".report.rtfd.wrap-" + d + "-AbC123";
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder / aside));
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder / half));
    // Called directly while report.rtfd is absent, so only that absence decides whether the aside
    // copy stays.
    SaveTemporaries::removeStale(folder / "report.rtfd");
    EXPECT_TRUE(fs::exists(folder / aside));
    EXPECT_FALSE(fs::exists(folder / half));
}

// makeFile and makeFolder return a descriptor that already holds an exclusive flock, and they fill
// in the path they made. isTemporaryOf parses the maker's pid back out of the name.
TEST(SaveTemporaries, TemporariesCarryTheirMakersIdAndAreLockedWhileWritten)
{
    Folder folder;
    std::string path;
    const int fd = SaveTemporaries::makeFile(folder / "a.syb", "save", path);
    ASSERT_GE(fd, 0);
    long pid = 0;
    EXPECT_TRUE(SaveTemporaries::isTemporaryOf(FileManager::lastPathComponent(path), "a.syb", &pid));
    EXPECT_EQ(pid, long(getpid()));
    // Another open of it cannot take the lock while the maker holds it.
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    close(fd);

    std::string made;
    const int folderLock = SaveTemporaries::makeFolder(folder / "a.rtfd", "wrap", made);
    ASSERT_GE(folderLock, 0);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(SaveTemporaries::isTemporaryOf(FileManager::lastPathComponent(made), "a.rtfd"));
    // For a folder the lock sits on a descriptor of the directory itself, so it is opened here
    // with O_DIRECTORY to try it.
    const int again = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_NE(flock(again, LOCK_EX | LOCK_NB), 0);
    close(again);
    close(folderLock);
}
