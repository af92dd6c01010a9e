/*
 * Exercises the file layer end to end: FileManager's existence checks, attributes, atomic writes
 * (whole buffers, piece lists, producer callbacks and stretches of an open descriptor), whole and
 * mapped reads, the per-process temporary folder, copy, move, remove and path helpers; then
 * FileWrapper trees read from disk, written over old targets and serialized; then Bundle's
 * resource lookup. Anonymous-namespace helpers give each test a disposable folder, cap file sizes
 * to force a write to fail part-way, re-run one test in a fresh process, hand-build serialized
 * forms and swap environment variables for a scope. Most tests check both the result and, through
 * names(), that no temporary is left beside the target. FileChildProcess.MakesTemporaryFolder only
 * does work when FileManager.TemporaryFolderIsRemovedAtNormalExit launches it with the output
 * variable set.
 */
#include "core/Bundle.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "SaveTargets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kit::FileBytes;
using kit::FileManager;
using kit::FileWrapper;

namespace {

// A uniquely named folder under the system temporary directory that lives as long as the object;
// everything inside is removed with it, so each test starts from an empty folder and leaves
// nothing behind.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six trailing X characters in place, so the pattern must sit in a
        // writable buffer; a std::string gives one through data().
        std::string pattern = (fs::temp_directory_path() / "kit-file-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // path_ is set only after mkdtemp succeeded, so a constructor that throws leaves no folder
        // to clean up.
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Giving the owner full rights first lets remove_all enter and empty folders a test made
        // read-only; the error_code overloads keep the destructor from throwing when removal fails
        // or the folder is gone.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // Joins with a single "/" and no normalisation, so dir / "a/b" names a nested path and dir /
    // "" ends in a slash.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Binary mode writes every byte unchanged, NULs and newlines included; the file is created or
// truncated, and a failure to open is silent, showing up only in later checks.
void put(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

// Reads the whole file as bytes; a missing or unreadable file gives an empty string rather than an
// error.
std::string get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists through FileManager itself; a folder that cannot be listed becomes the single entry
// "<unreadable>", so a comparison with an expected list fails visibly instead of matching an empty
// one.
std::vector<std::string> names(const std::string& folder)
{
    return FileManager::directoryContentsAtPath(folder).value_or(std::vector<std::string>{"<unreadable>"});
}

// Makes writes past a size fail with EFBIG for as long as it lives, so that
// a write can be made to fail half-way even when the tests run as root.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, leaving the hard limit as it was, so the destructor may
    // raise it again. SIGXFSZ is ignored first: otherwise the process that passes the limit is
    // killed by that signal instead of having write fail with EFBIG.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor: the saved limits come back first, then the signal handler that was
    // in place before.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// Runs this test program again with only the given test, as a fresh process.
int runChildTest(const std::string& filter, const std::string& outputPath)
{
    // The child points the output variable at outputPath and replaces itself with this same test
    // program through /proc/self/exe, running only the tests the gtest filter selects.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SCRIVLY_CHILD_OUTPUT", outputPath.c_str(), 1);
        std::string argument = "--gtest_filter=" + filter;
        execl("/proc/self/exe", "kit_core_tests", argument.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves without running the copied parent's exit
        // handlers or test teardown, and 127 tells the parent that the exec failed.
        _exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1; otherwise the result
    // is the child's exit status, 0 when its test passed.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// ---------------------------------------------------------------------------
// FileManager

TEST(FileManager, ExistenceAndAttributesFollowLinksOnlyWhenAsked)
{
    // Sets up a file, a folder, a link to the file and a link to nothing, so each call can be
    // checked with and without following links.
    TempFolder dir;
    put(dir / "file", "12345");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // Both access and modification time are one billion seconds plus 250000000 ns, so a
    // modification date read back in seconds with a fraction must be 1000000000.25.
    timespec times[2] = {{1000000000, 250000000}, {1000000000, 250000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "file").c_str(), times, 0), 0);

    // Starting from true shows the call clears the flag for a file and also for a path that does
    // not exist.
    bool isDirectory = true;
    EXPECT_TRUE(FileManager::fileExistsAtPath(dir / "file", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(FileManager::fileExistsAtPath(dir / "folder", &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(FileManager::fileExistsAtPath(dir / "absent", &isDirectory));
    EXPECT_FALSE(isDirectory);
    // Existence follows links, so a link whose target is missing counts as absent.
    EXPECT_FALSE(FileManager::fileExistsAtPath(dir / "dangling"));
    EXPECT_FALSE(FileManager::fileExistsAtPath(""));

    auto followed = FileManager::fileAttributesAtPath(dir / "link", true);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->type, kit::FileType::Regular);
    EXPECT_EQ(followed->size, 5u);
    EXPECT_DOUBLE_EQ(followed->modificationDate, 1000000000.25);

    auto own = FileManager::fileAttributesAtPath(dir / "link", false);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->type, kit::FileType::SymbolicLink);
    // The link was made with the absolute path dir / "file", and a link's own size is the length
    // of the path it stores, so it equals that string's length.
    EXPECT_EQ(own->size, (dir / "file").size());

    EXPECT_EQ(FileManager::fileAttributesAtPath(dir / "folder")->type, kit::FileType::Directory);
    // Following the dangling link finds nothing, while the link itself still has attributes of its
    // own.
    EXPECT_FALSE(FileManager::fileAttributesAtPath(dir / "dangling", true));
    EXPECT_TRUE(FileManager::fileAttributesAtPath(dir / "dangling", false));
}

// Covers each buffer overload: std::string, string_view, a span of bytes and a span of pieces, in
// both durabilities.
TEST(FileManager, AtomicWriteReplacesContentsKeepsPermissionsAndLeavesNoTemporary)
{
    TempFolder dir;
    const std::string path = dir / "doc.scrivly";
    // The explicit length keeps the NUL and the following bytes; built from a literal alone, the
    // string would stop at the NUL.
    std::string binary("a\0b\xff\n", 5);
    ASSERT_TRUE(FileManager::writeFileAtomically(path, binary));
    EXPECT_EQ(get(path), binary);

    // The mode changes between writes so the replacement can be seen to take the old file's
    // permissions rather than a default mode.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(FileManager::writeFileAtomically(path, std::string_view("second")));
    EXPECT_EQ(get(path), "second");
    EXPECT_EQ(FileManager::fileAttributesAtPath(path)->permissions, 0640u);

    const unsigned char bytes[] = {1, 2, 3};
    ASSERT_TRUE(FileManager::writeFileAtomically(path, std::span<const unsigned char>(bytes)));
    EXPECT_EQ(get(path), "\x01\x02\x03");
    // A single entry shows each write removed or renamed its temporary.
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"doc.scrivly"});

    // Pieces, empty ones among them, one after another.
    const std::string_view pieces[] = {"head ", "", std::string_view("a\0b", 3), ""};
    // Each round writes the pieces joined, "head " + "" + "a\0b" + "" making 8 bytes, then writes
    // an empty span, which must give an empty file, not a failure.
    for (const auto durability : {FileManager::Durability::Synced, FileManager::Durability::Unsynced}) {
        ASSERT_TRUE(FileManager::writeFileAtomically(path, pieces, durability));
        EXPECT_EQ(get(path), std::string("head a\0b", 8));
        EXPECT_EQ(FileManager::fileAttributesAtPath(path)->permissions, 0640u);
        ASSERT_TRUE(FileManager::writeFileAtomically(path, std::span<const std::string_view>(), durability));
        EXPECT_EQ(get(path), "");
    }
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"doc.scrivly"});

    // Another name of the old file keeps the old contents: only the name
    // written to is replaced.
    put(path, "old");
    // A second name for the same file; a write into the existing file would show "new" under both
    // names.
    fs::create_hard_link(path, dir / "other");
    for (const auto durability : {FileManager::Durability::Synced, FileManager::Durability::Unsynced}) {
        ASSERT_TRUE(FileManager::writeFileAtomically(path, std::string_view("new"), durability));
        EXPECT_EQ(get(path), "new");
        EXPECT_EQ(get(dir / "other"), "old");
        // Once written, path and other no longer share a file, so each round rebuilds the old file
        // and the link before the next durability is tried.
        put(path, "old");
        fs::remove(dir / "other");
        fs::create_hard_link(path, dir / "other");
    }
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"doc.scrivly", "other"}));
}

// The link holds the relative text "real"; the write lands in real while alias stays a link to it.
TEST(FileManager, AtomicWriteFollowsASymbolicLinkToItsTarget)
{
    TempFolder dir;
    put(dir / "real", "old");
    fs::create_symlink("real", dir / "alias");
    ASSERT_TRUE(FileManager::writeFileAtomically(dir / "alias", std::string_view("new")));
    EXPECT_TRUE(fs::is_symlink(dir / "alias"));
    EXPECT_EQ(get(dir / "real"), "new");
}

TEST(FileManager, FailedAtomicWriteLeavesOldFileAndRemovesTemporary)
{
    // Each durability gets its own folder and trace label, so a failure names the mode that broke.
    for (const auto durability : {FileManager::Durability::Synced, FileManager::Durability::Unsynced}) {
        SCOPED_TRACE(durability == FileManager::Durability::Synced ? "synced" : "unsynced");
        TempFolder dir;
        const std::string path = dir / "keep";
        put(path, "old contents");
        {
            // A 1024-byte limit against a 64 KiB write makes the write fail part-way through;
            // errno is cleared before the call so the check sees only what this call set.
            FileSizeLimit limit(1024);
            errno = 0;
            EXPECT_FALSE(FileManager::writeFileAtomically(path, std::string(64 * 1024, 'x'), durability));
            EXPECT_EQ(errno, EFBIG);
        }
        // The limit has ended with the inner block, so the reads and listings below run without
        // it.
        EXPECT_EQ(get(path), "old contents");
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"keep"});

        // A folder in the way, and a missing parent folder.
        fs::create_directory(dir / "sub");
        put(dir / "sub/inside", "x");
        // A write aimed at a folder fails and leaves what the folder holds.
        EXPECT_FALSE(FileManager::writeFileAtomically(dir / "sub", std::string_view("data"), durability));
        EXPECT_EQ(get(dir / "sub/inside"), "x");
        // A missing parent folder is not created; the write simply fails, as it does for an empty
        // path.
        EXPECT_FALSE(FileManager::writeFileAtomically(dir / "missing/file", std::string_view("data"), durability));
        EXPECT_FALSE(FileManager::writeFileAtomically("", std::string_view("data"), durability));
        EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"keep", "sub"}));

        // Unsynced output still replaces the old file whole, keeping its
        // permissions.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        ASSERT_TRUE(FileManager::writeFileAtomically(path, std::string_view("new contents"), durability));
        EXPECT_EQ(get(path), "new contents");
        EXPECT_EQ(FileManager::fileAttributesAtPath(path)->permissions, 0640u);
        EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"keep", "sub"}));
    }
}

// What a producer hands over piece by piece, as it makes it: the file is
// those pieces in order; a producer that gives up, a piece that cannot be
// written or an exception leave the old file and no temporary, and the
// exception reaches the caller.
TEST(FileManager, AtomicWriteTakesPiecesAsTheyAreMade)
{
    // A producer callback is handed PutBytes and returns whether it finished; the file is replaced
    // only when it returns true.
    TempFolder dir;
    const std::string path = dir / "doc.syb";
    put(path, "old contents");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::string whole;
    ASSERT_TRUE(FileManager::writeFileAtomically(path, [&](const FileManager::PutBytes& putBytes) {
        for (int i = 0; i < 2000; ++i) {
            // Every seventh piece, where i % 7 is 0, ends in a NUL instead of a newline: piece 0
            // is "piece 0" plus NUL, piece 1 is "piece 1\n". Every piece is followed by an empty
            // one, which must be accepted and add nothing.
            const std::string piece = "piece " + std::to_string(i) + (i % 7 ? "\n" : std::string("\0", 1));
            whole += piece;
            if (!putBytes(piece) || !putBytes(""))
                return false;
        }
        return true;
    }));
    EXPECT_EQ(get(path), whole);
    EXPECT_EQ(FileManager::fileAttributesAtPath(path)->permissions, 0640u);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"doc.syb"});

    put(path, "old contents");
    // The piece is written first and the producer then returns false whatever putBytes said,
    // giving up after output has begun.
    EXPECT_FALSE(FileManager::writeFileAtomically(path, [](const FileManager::PutBytes& putBytes) {
        return putBytes("a first piece") && false;
    }));
    {
        FileSizeLimit limit(1024);
        bool refused = false;
        // refused records that putBytes itself failed under the size limit; returning its opposite
        // makes the producer give up in turn.
        EXPECT_FALSE(FileManager::writeFileAtomically(path, [&](const FileManager::PutBytes& putBytes) {
            refused = !putBytes(std::string(64 * 1024, 'x'));
            return !refused;
        }));
        EXPECT_TRUE(refused);
    }
    // The exception is thrown after a piece was already handed over and must pass out of
    // writeFileAtomically unchanged.
    EXPECT_THROW(FileManager::writeFileAtomically(path,
                                                  [](const FileManager::PutBytes& putBytes) -> bool {
                                                      (void)putBytes("part of it");
                                                      throw std::runtime_error("cut short");
                                                  }),
                 std::runtime_error);
    // After all three failures the old contents stand and nothing else is in the folder.
    EXPECT_EQ(get(path), "old contents");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"doc.syb"});
}

// A stretch of an open file between a head and a tail: copied by the
// system from a file beside the target, read and written from one on
// another file system; a stretch the file cannot give leaves the old file.
TEST(FileManager, AtomicWriteTakesAStretchOfAnOpenFile)
{
    // The body grows line by line until it reaches 300000 bytes, large enough to need more than
    // one transfer.
    TempFolder dir;
    const std::string path = dir / "out.ps";
    put(path, "old contents");
    std::string body;
    for (int i = 0; body.size() < 300000; ++i)
        body += "line " + std::to_string(i) + "\n";
    // The descriptor is for a file that has no name in the target's folder, as the listing below
    // confirms; it sits on the target's file system.
    const int beside = FileManager::openUnnamedFileBeside(path);
    ASSERT_GE(beside, 0) << std::strerror(errno);
    // memfd_create makes a file held in memory, on a different file system from the target.
    const int elsewhere = ::memfd_create("stretch", MFD_CLOEXEC);
    ASSERT_GE(elsewhere, 0);
    for (int fd : {beside, elsewhere})
        ASSERT_TRUE(FileManager::writeAllToDescriptor(fd, body));
    // The unnamed file leaves nothing in the folder.
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"out.ps"});

    // Each case copies length bytes from the start of fd between the head and the tail; ok is the
    // result expected.
    struct Case {
        const char* what;
        int fd;
        std::uint64_t length;
        bool ok;
    } cases[] = {
        {"beside, whole", beside, body.size(), true},
        {"beside, a part", beside, 1000, true},
        {"beside, none", beside, 0, true},
        {"elsewhere, whole", elsewhere, body.size(), true},
        {"beside, past its end", beside, body.size() + 1, false},
        {"elsewhere, past its end", elsewhere, body.size() + 1, false},
        {"no file", -1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(path, "old contents");
        // The braces build the stretch from a descriptor and a length; Unsynced is passed for
        // every case.
        const bool ok = FileManager::writeFileAtomically(path, "head\n", {c.fd, c.length}, "tail\n",
                                                         FileManager::Durability::Unsynced);
        EXPECT_EQ(ok, c.ok);
        // For "beside, a part" the file must be "head\n", the first 1000 bytes of body, then
        // "tail\n"; for any failure, the old contents.
        EXPECT_EQ(get(path), c.ok ? "head\n" + body.substr(0, c.length) + "tail\n" : "old contents");
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"out.ps"});
    }
    ::close(beside);
    ::close(elsewhere);
    // A missing parent folder gives a negative descriptor, not a file elsewhere.
    EXPECT_LT(FileManager::openUnnamedFileBeside(dir / "missing/out.ps"), 0);
}

// The read that meets the end of a file must not copy the whole file into
// a buffer twice its size.
TEST(FileManager, ReadsAWholeFileIntoABufferOfItsSize)
{
    TempFolder dir;
    // Sizes sit on either side of 65536, so a buffer grown one step for the read that finds the
    // end would show at the boundary.
    for (std::size_t size : {40u, 65535u, 65536u, 65537u, 300000u}) {
        const std::string bytes(size, 'x');
        put(dir / "file", bytes);
        // (Each read checked where it lands: a copy would hide the buffer.)
        const std::optional<std::string> whole = FileManager::contentsAtPath(dir / "file");
        const std::optional<std::string> regular = FileManager::regularFileContentsAtPath(dir / "file");
        for (const std::optional<std::string>* contents : {&whole, &regular}) {
            ASSERT_TRUE(*contents) << size;
            EXPECT_EQ(**contents, bytes) << size;
            // capacity must stay within one byte of the contents, so a buffer doubled for the
            // final read fails the check.
            EXPECT_LE((*contents)->capacity(), size + 1) << size;
        }
        // The byte buffer is checked for content only; its room is not part of what this test
        // looks at.
        const std::optional<FileBytes> file = FileManager::regularFileBytesAtPath(dir / "file");
        ASSERT_TRUE(file) << size;
        EXPECT_EQ(file->view(), bytes) << size;
    }
}

// Bytes read into room of their own keep what they hold as the room grows
// (a file longer than the system said when the read began).
TEST(FileManager, FileBytesKeepTheirBytesAsTheyGrow)
{
    // A default FileBytes is empty and views as an empty string.
    FileBytes bytes;
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.view(), "");
    std::string expected;
    // The sizes grow, shrink and grow again; kept is the prefix that must survive each resize.
    // From 5 to 3 the first 3 bytes stay; from 3 to 70000 those 3 stay and bytes 3 to 69999 are
    // written anew.
    for (std::size_t size : {1u, 5u, 3u, 70000u, 200000u}) {
        const std::size_t kept = std::min(bytes.size(), size);
        bytes.resize(size);
        expected.resize(kept);
        for (std::size_t i = kept; i < size; ++i) {
            // The fill depends on the current size as well as the position, so a stale byte left
            // from an earlier round would differ from the expected one.
            bytes.data()[i] = static_cast<char>('a' + (i * 7 + size) % 26);
            expected.push_back(bytes.data()[i]);
        }
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(bytes.view(), expected) << size;
    }
    // Moving hands the bytes over and leaves the source empty.
    FileBytes moved(std::move(bytes));
    EXPECT_EQ(moved.view(), expected);
    EXPECT_TRUE(bytes.empty());
}

// A file is read whole whatever the size the system reports for it: none
// (the files of /proc), or exactly its bytes, zeros among them.
TEST(FileManager, ReadsEveryByteWhateverTheReportedSize)
{
    // Files under /proc report a size of 0 yet have contents; the read must go past the reported
    // size, and a final newline shows it was not cut short.
    const std::optional<std::string> status = FileManager::contentsAtPath("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
    EXPECT_EQ(status->back(), '\n');

    TempFolder dir;
    // Sizes around 16 and 31 and one past 65536 cross small buffer edges; every third byte is a
    // NUL, so i = 0 gives NUL, i = 1 'b', i = 2 'c', i = 3 NUL.
    for (std::size_t size : {1u, 14u, 15u, 16u, 31u, 65536u + 7u}) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(i % 3 == 0 ? 0 : 'a' + i % 26));
        put(dir / "file", bytes);
        EXPECT_EQ(FileManager::contentsAtPath(dir / "file"), bytes) << size;
        const std::optional<FileBytes> file = FileManager::regularFileBytesAtPath(dir / "file");
        ASSERT_TRUE(file) << size;
        EXPECT_EQ(file->view(), bytes) << size;
    }
}

TEST(FileManager, ReadsWholeAndMappedContents)
{
    TempFolder dir;
    std::string binary;
    // 70000 bytes of i * 7 truncated to char give every byte value, NUL included, over and over.
    for (int i = 0; i < 70000; ++i)
        binary.push_back(static_cast<char>(i * 7));
    put(dir / "big", binary);
    put(dir / "empty", "");
    fs::create_directory(dir / "folder");

    EXPECT_EQ(FileManager::contentsAtPath(dir / "big"), binary);
    // The contents are held once: the buffer is not grown for the read
    // that finds the end of the file.
    const std::optional<std::string> big = FileManager::contentsAtPath(dir / "big");
    ASSERT_TRUE(big);
    // One copy only: the capacity stays under twice the size.
    EXPECT_LT(big->capacity(), 2 * binary.size());
    EXPECT_EQ(FileManager::contentsAtPath(dir / "empty"), std::string());
    EXPECT_FALSE(FileManager::contentsAtPath(dir / "folder"));
    EXPECT_FALSE(FileManager::contentsAtPath(dir / "absent"));

    // A non-empty regular file is mapped rather than read, and its bytes and view both show the
    // file.
    auto mapped = FileManager::mappedContentsAtPath(dir / "big");
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(mapped->isMapped());
    EXPECT_EQ(mapped->view(), binary);
    ASSERT_EQ(mapped->bytes().size(), binary.size());
    // The last byte is compared as unsigned, matching the span of unsigned char that bytes()
    // gives.
    EXPECT_EQ(mapped->bytes()[69999], static_cast<unsigned char>(binary[69999]));

    // Moving a MappedFile leaves the source with size 0 and an empty view.
    kit::MappedFile moved = std::move(*mapped);
    EXPECT_EQ(moved.view(), binary);
    EXPECT_EQ(mapped->size(), 0u);
    EXPECT_TRUE(mapped->view().empty());

    // An empty file succeeds without a mapping, since mmap refuses a length of zero.
    auto empty = FileManager::mappedContentsAtPath(dir / "empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isMapped());
    EXPECT_EQ(empty->size(), 0u);

    // /proc files report size 0 but have contents: read, not mapped.
    auto status = FileManager::mappedContentsAtPath("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->view().find("Pid:"), std::string_view::npos);

    EXPECT_FALSE(FileManager::mappedContentsAtPath(dir / "folder"));
    EXPECT_FALSE(FileManager::mappedContentsAtPath(dir / "absent"));

    // A pipe without a writer would block a reader for ever.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(FileManager::contentsAtPath(dir / "pipe"));
    EXPECT_FALSE(FileManager::mappedContentsAtPath(dir / "pipe"));

    // A reader of documents takes only regular files.
    const struct {
        std::string path;
        int error;
    } refused[] = {{dir / "folder", EISDIR}, {dir / "pipe", EINVAL}, {dir / "absent", ENOENT}, {"/dev/null", EINVAL}};
    for (const auto& r : refused) {
        errno = 0;
        EXPECT_FALSE(FileManager::regularFileBytesAtPath(r.path)) << r.path;
        EXPECT_EQ(errno, r.error) << r.path;
    }
}

TEST(FileManager, TemporaryNamesAreUniqueAndInAPrivateFolder)
{
    const std::string& folder = FileManager::temporaryDirectory();
    // The same address from two calls shows the folder path is stored once and handed out by
    // reference.
    EXPECT_EQ(&folder, &FileManager::temporaryDirectory());
    auto attributes = FileManager::fileAttributesAtPath(folder);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->type, kit::FileType::Directory);
    EXPECT_EQ(attributes->permissions, 0700u);

    // Two names in a row differ and neither exists, so asking for a name does not create a file.
    std::string first = FileManager::uniqueTemporaryPath("page");
    std::string second = FileManager::uniqueTemporaryPath("page");
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        EXPECT_EQ(FileManager::stringByDeletingLastPathComponent(path), folder);
        EXPECT_EQ(FileManager::lastPathComponent(path).rfind("page", 0), 0u);
        EXPECT_FALSE(FileManager::fileExistsAtPath(path));
    }
    // A path that is taken is not answered again.
    put(second, "taken");
    // Asked again after a name was taken, the next answer is another path that does not exist.
    std::string third = FileManager::uniqueTemporaryPath("page");
    EXPECT_FALSE(FileManager::fileExistsAtPath(third));

    // Slashes and ".." in the prefix do not lead out: the result still sits directly in the
    // temporary folder.
    std::string slashed = FileManager::uniqueTemporaryPath("../escape/x");
    EXPECT_EQ(FileManager::stringByDeletingLastPathComponent(slashed), folder);
}

TEST(FileManager, ForkedChildLeavesTheParentsTemporaryFolder)
{
    // Calling temporaryDirectory first makes the parent's folder exist before the fork, so the
    // child starts with the same path.
    const std::string folder = FileManager::temporaryDirectory();
    pid_t pid = fork();
    if (pid == 0) {
        // exit() runs the exit handlers, as a child that ends normally would.
        std::exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Whatever runs at exit in the forked child must leave the parent's folder in place.
    EXPECT_TRUE(FileManager::fileExistsAtPath(folder));
}

TEST(FileChildProcess, MakesTemporaryFolder)
{
    // The parent test sets this variable; run on its own, the test skips, so the folder it would
    // make never appears in a normal run.
    const char* output = std::getenv("SCRIVLY_CHILD_OUTPUT");
    if (!output)
        GTEST_SKIP() << "run by FileManager.TemporaryFolderIsRemovedAtNormalExit";
    const std::string& folder = FileManager::temporaryDirectory();
    // A file inside makes the folder non-empty, so removal at exit must take its contents too.
    put(folder + "/inside", "x");
    put(output, folder);
}

TEST(FileManager, TemporaryFolderIsRemovedAtNormalExit)
{
    TempFolder dir;
    // The child is this test program running only FileChildProcess.MakesTemporaryFolder; exit
    // status 0 means its test passed.
    ASSERT_EQ(runChildTest("FileChildProcess.MakesTemporaryFolder", dir / "out"), 0);
    std::string childFolder = get(dir / "out");
    ASSERT_FALSE(childFolder.empty());
    // The child's folder is its own, not the parent's, and is gone once the child has ended
    // normally.
    EXPECT_NE(childFolder, FileManager::temporaryDirectory());
    EXPECT_FALSE(fs::exists(childFolder));
}

TEST(FileManager, CreatesFoldersWithIntermediates)
{
    TempFolder dir;
    // A trailing slash is accepted and the missing intermediate folders are made.
    EXPECT_TRUE(FileManager::createDirectoryAtPath(dir / "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // With default arguments an existing folder counts as success; with false, both an existing
    // folder and a missing parent fail.
    EXPECT_TRUE(FileManager::createDirectoryAtPath(dir / "a/b/c"));
    EXPECT_FALSE(FileManager::createDirectoryAtPath(dir / "a/b/c", false));
    EXPECT_FALSE(FileManager::createDirectoryAtPath(dir / "x/y", false));
    // The third argument sets the new folder's mode, checked below as exactly 0700.
    EXPECT_TRUE(FileManager::createDirectoryAtPath(dir / "a/private", false, 0700));
    EXPECT_EQ(FileManager::fileAttributesAtPath(dir / "a/private")->permissions, 0700u);

    put(dir / "plain", "");
    errno = 0;
    // A path that runs through a regular file fails with ENOTDIR.
    EXPECT_FALSE(FileManager::createDirectoryAtPath(dir / "plain/sub"));
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(FileManager, RemovesTreesWithoutFollowingLinks)
{
    TempFolder dir;
    TempFolder outside;
    put(outside / "precious", "keep me");
    fs::create_directories(dir / "tree/deep/er");
    put(dir / "tree/deep/er/f", "x");
    // A link inside the tree points at a folder outside it; removal must delete the link, not what
    // it leads to.
    fs::create_directory_symlink(outside.path(), dir / "tree/link");

    EXPECT_TRUE(FileManager::removeFileAtPath(dir / "tree"));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_EQ(get(outside / "precious"), "keep me");
    // Removing a path that is already gone reports failure.
    EXPECT_FALSE(FileManager::removeFileAtPath(dir / "tree"));

    fs::create_symlink(outside / "precious", dir / "filelink");
    EXPECT_TRUE(FileManager::removeFileAtPath(dir / "filelink"));
    EXPECT_EQ(get(outside / "precious"), "keep me");
}

TEST(FileManager, CopiesAndMovesOnlyToFreePaths)
{
    TempFolder dir;
    put(dir / "source", "contents");
    // 0604 is not a default mode, so a copy that keeps it shows permissions were copied.
    chmod((dir / "source").c_str(), 0604);
    fs::create_directories(dir / "tree/sub");
    put(dir / "tree/sub/file", "inner");
    fs::create_symlink("sub/file", dir / "tree/link");

    ASSERT_TRUE(FileManager::copyPath(dir / "source", dir / "copy"));
    EXPECT_EQ(get(dir / "copy"), "contents");
    EXPECT_EQ(FileManager::fileAttributesAtPath(dir / "copy")->permissions, 0604u);

    errno = 0;
    // A copy never overwrites: an existing destination gives EEXIST.
    EXPECT_FALSE(FileManager::copyPath(dir / "source", dir / "copy"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(FileManager::copyPath(dir / "absent", dir / "other"));

    ASSERT_TRUE(FileManager::copyPath(dir / "tree", dir / "treecopy"));
    EXPECT_EQ(get(dir / "treecopy/sub/file"), "inner");
    EXPECT_TRUE(fs::is_symlink(dir / "treecopy/link"));
    // The relative link is copied as a link holding the same text, not as the file it leads to.
    EXPECT_EQ(fs::read_symlink(dir / "treecopy/link"), "sub/file");
    // Copying a folder into itself fails and leaves nothing at the destination.
    EXPECT_FALSE(FileManager::copyPath(dir / "tree", dir / "tree/sub/inside"));
    EXPECT_FALSE(fs::exists(dir / "tree/sub/inside"));

    ASSERT_TRUE(FileManager::movePath(dir / "copy", dir / "moved"));
    EXPECT_FALSE(fs::exists(dir / "copy"));
    EXPECT_EQ(get(dir / "moved"), "contents");
    // A move onto an existing path fails and both files keep their contents.
    EXPECT_FALSE(FileManager::movePath(dir / "moved", dir / "source"));
    EXPECT_EQ(get(dir / "source"), "contents");
    EXPECT_EQ(get(dir / "moved"), "contents");

    // Nothing half-made is left beside the copies.
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"moved", "source", "tree", "treecopy"}));
}

TEST(FileManager, ListsFolderEntriesSorted)
{
    TempFolder dir;
    for (const char* name : {"b", "A", "a", ".hidden", "10", "9"})
        put(dir / name, "");
    // The order is bytewise: '.' sorts before digits, digits before capitals, capitals before
    // lowercase, and "10" comes before "9" because '1' is less than '9'.
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{".hidden", "10", "9", "A", "a", "b"}));
    // Listing a regular file fails, just as listing a missing path does.
    EXPECT_FALSE(FileManager::directoryContentsAtPath(dir / "a"));
    EXPECT_FALSE(FileManager::directoryContentsAtPath(dir / "absent"));
}

TEST(FileManager, PathHelpers)
{
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
        const char* withoutExtension;
    };
    // Trailing slashes are dropped, "/" stays "/", a leading dot does not start an extension, a
    // dot in a folder name is not one, and only the last extension is split off: "/a//b.tar.gz"
    // gives "gz" and "/a//b.tar", while its parent collapses to "/a".
    const Case cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff", "/tmp/scratch"},
        {"/tmp/lock/", "lock", "/tmp", "", "/tmp/lock"},
        {"/tmp", "tmp", "/", "", "/tmp"},
        {"/", "/", "/", "", "/"},
        {"scratch.tiff", "scratch.tiff", "", "tiff", "scratch"},
        {"", "", "", "", ""},
        {"/a/.profile", ".profile", "/a", "", "/a/.profile"},
        {"/a.b/c", "c", "/a.b", "", "/a.b/c"},
        {"/a//b.tar.gz", "b.tar.gz", "/a", "gz", "/a//b.tar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileManager::lastPathComponent(c.path), c.last);
        EXPECT_EQ(FileManager::stringByDeletingLastPathComponent(c.path), c.parent);
        EXPECT_EQ(FileManager::pathExtension(c.path), c.extension);
        EXPECT_EQ(FileManager::stringByDeletingPathExtension(c.path), c.withoutExtension);
    }
    // Exactly one slash joins the parts: a trailing slash on the base or a leading slash on the
    // component is not doubled, and an empty base gives the component alone.
    EXPECT_EQ(FileManager::stringByAppendingPathComponent("/tmp", "x"), "/tmp/x");
    EXPECT_EQ(FileManager::stringByAppendingPathComponent("/tmp/", "x"), "/tmp/x");
    EXPECT_EQ(FileManager::stringByAppendingPathComponent("/", "x"), "/x");
    EXPECT_EQ(FileManager::stringByAppendingPathComponent("", "x"), "x");
    EXPECT_EQ(FileManager::stringByAppendingPathComponent("a", "/x"), "a/x");
}

// ---------------------------------------------------------------------------
// FileWrapper

namespace {

// A tree with two regular files, a folder, a relative link into that folder and an empty file,
// under the preferred name Letter.rtfd.
std::unique_ptr<FileWrapper> sampleFolder()
{
    FileWrapper::Wrappers inner;
    inner.emplace("pict.tiff", FileWrapper::initRegularFileWithContents(std::string("\0\1\2II*", 6)));
    FileWrapper::Wrappers top;
    top.emplace("TXT.rtf", FileWrapper::initRegularFileWithContents("{\\rtf1 hello}"));
    top.emplace("images", FileWrapper::initDirectoryWithFileWrappers(std::move(inner)));
    top.emplace("alias", FileWrapper::initSymbolicLinkWithDestination("images/pict.tiff"));
    top.emplace("empty", FileWrapper::initRegularFileWithContents(""));
    auto folder = FileWrapper::initDirectoryWithFileWrappers(std::move(top));
    folder->setPreferredFilename("Letter.rtfd");
    return folder;
}

// Clears the preferred name of the wrapper and, for folders, of every wrapper below it.
void forgetPreferredNames(FileWrapper& wrapper)
{
    wrapper.setPreferredFilename("");
    if (wrapper.isDirectory()) {
        for (const auto& [name, child] : wrapper.fileWrappers())
            forgetPreferredNames(*child);
    }
}

// Trees of the same names, kinds and contents have the same serialized form
// once the preferred names (which reading from disk fills in) are set aside.
std::string shape(const FileWrapper& wrapper)
{
    // The argument is const, so a round trip through the serialized form gives a copy that can be
    // changed.
    auto copy = FileWrapper::initWithSerializedRepresentation(wrapper.serializedRepresentation());
    forgetPreferredNames(*copy);
    return copy->serializedRepresentation();
}

} // namespace

TEST(FileWrapper, ReadsAFolderTreeKeepingLinksAsLinks)
{
    TempFolder dir;
    auto written = sampleFolder();
    ASSERT_TRUE(written->writeToFile(dir / "Letter.rtfd", true));
    // The pipe is added after writing, so only reading meets it.
    mkfifo((dir / "Letter.rtfd/pipe").c_str(), 0600);

    auto read = FileWrapper::initWithPath(dir / "Letter.rtfd");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isDirectory());
    EXPECT_EQ(read->filename(), "Letter.rtfd");
    // Read from disk, both the filename and the preferred filename are the last component of the
    // path.
    EXPECT_EQ(read->preferredFilename(), "Letter.rtfd");
    const auto& entries = read->fileWrappers();
    EXPECT_EQ(entries.count("pipe"), 0u); // a pipe is left out, not read
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries.at("alias")->isSymbolicLink());
    EXPECT_EQ(entries.at("alias")->symbolicLinkDestination(), "images/pict.tiff");
    EXPECT_EQ(entries.at("images")->fileWrappers().at("pict.tiff")->regularFileContents(), std::string("\0\1\2II*", 6));
    EXPECT_EQ(entries.at("images")->fileWrappers().at("pict.tiff")->filename(), "pict.tiff");
    // Apart from preferred names, the tree read back has the same names, kinds and contents as the
    // one written.
    EXPECT_EQ(shape(*read), shape(*written));

    // The path itself is followed when it is a link.
    fs::create_symlink(dir / "Letter.rtfd/TXT.rtf", dir / "shortcut");
    // The path itself is a link to a file, so a regular-file wrapper with the file's contents
    // comes back.
    auto file = FileWrapper::initWithPath(dir / "shortcut");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isRegularFile());
    EXPECT_EQ(file->regularFileContents(), "{\\rtf1 hello}");

    EXPECT_FALSE(FileWrapper::initWithPath(dir / "absent"));
    // A pipe at the path itself is refused rather than skipped.
    EXPECT_FALSE(FileWrapper::initWithPath(dir / "Letter.rtfd/pipe"));
}

TEST(FileWrapper, ReadingFromDiskStopsAtTheDepthLimit)
{
    TempFolder dir;
    std::string path = dir / "top";
    // top followed by MaximumDepth folders named d, with a file at the bottom.
    for (int level = 0; level < FileWrapper::MaximumDepth; ++level)
        path += "/d";
    fs::create_directories(path);
    put(path + "/leaf", "x");

    errno = 0;
    // Reading from top goes past the limit and fails with ELOOP.
    EXPECT_FALSE(FileWrapper::initWithPath(dir / "top"));
    EXPECT_EQ(errno, ELOOP);
    // One level less is as deep as the serialized form allows.
    auto shallower = FileWrapper::initWithPath(dir / "top/d");
    ASSERT_TRUE(shallower);
    EXPECT_NO_THROW(FileWrapper::initWithSerializedRepresentation(shallower->serializedRepresentation()));
}

TEST(FileWrapper, AtomicFolderWriteReplacesTheOwnFolderWhole)
{
    TempFolder dir;
    fs::create_directory(dir / "Letter.rtfd");
    put(dir / "Letter.rtfd/stale.tiff", "old");
    put(dir / "Letter.rtfd/TXT.rtf", "old text");
    const std::string own = dir / "Letter.rtfd";

    auto folder = sampleFolder();
    // own names the target as the document's own folder, so the old folder may be replaced whole;
    // its stale entry is gone afterwards rather than merged.
    ASSERT_TRUE(folder->writeToFile(own, true, true, own));
    EXPECT_FALSE(fs::exists(dir / "Letter.rtfd/stale.tiff"));
    EXPECT_EQ(get(dir / "Letter.rtfd/TXT.rtf"), "{\\rtf1 hello}");
    EXPECT_EQ(fs::read_symlink(dir / "Letter.rtfd/alias"), "images/pict.tiff");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"Letter.rtfd"});
    // After this successful write the folder and its children carry the names they were written
    // under.
    EXPECT_EQ(folder->filename(), "Letter.rtfd");
    EXPECT_EQ(folder->fileWrappers().at("images")->filename(), "images");

    // A file over the own folder and a folder over a file.
    auto single = FileWrapper::initRegularFileWithContents("plain");
    // A file may replace the own folder, and a folder may then replace that file without naming
    // own.
    ASSERT_TRUE(single->writeToFile(dir / "Letter.rtfd", true, false, own));
    EXPECT_EQ(get(dir / "Letter.rtfd"), "plain");
    ASSERT_TRUE(folder->writeToFile(dir / "Letter.rtfd", true));
    EXPECT_EQ(get(dir / "Letter.rtfd/empty"), "");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"Letter.rtfd"});

    // Not atomically, the result is the same.
    ASSERT_TRUE(folder->writeToFile(dir / "Other.rtfd", false));
    EXPECT_EQ(shape(*FileWrapper::initWithPath(dir / "Other.rtfd")), shape(*folder));
}

TEST(FileWrapper, FailedAtomicFolderWriteLeavesTheOldFolder)
{
    TempFolder dir;
    fs::create_directory(dir / "Letter.rtfd");
    put(dir / "Letter.rtfd/TXT.rtf", "old text");

    FileWrapper::Wrappers entries;
    // 64 KiB of contents against the 1024-byte limit below makes the write fail part-way.
    entries.emplace("TXT.rtf", FileWrapper::initRegularFileWithContents(std::string(64 * 1024, 'y')));
    auto folder = FileWrapper::initDirectoryWithFileWrappers(std::move(entries));
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(folder->writeToFile(dir / "Letter.rtfd", true, true, dir / "Letter.rtfd"));
    }
    EXPECT_EQ(get(dir / "Letter.rtfd/TXT.rtf"), "old text");
    EXPECT_EQ(names(dir / "Letter.rtfd"), std::vector<std::string>{"TXT.rtf"});
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"Letter.rtfd"});
    // The failed write leaves the wrapper's filename empty, as it was before.
    EXPECT_EQ(folder->filename(), "");
}

// Every way a file is written holds one rule: a regular file the user may
// write, or nothing yet in a folder that exists, is written; anything else
// there (a folder, a device, a pipe, a socket, a read-only file, a link to
// a folder) is refused and left exactly as it was, and no folder is made.
TEST(FileManager, WritesReplaceOnlyPlainFilesTheUserMayWrite)
{
    using savetargets::Target;
    // One way of writing a path, with a flag for whether it makes a folder.
    struct Writer {
        const char* name;
        std::function<bool(const std::string&)> write;
        bool folder; // the result is a folder
    };
    // The pieces are captured by reference in the second writer, so they must live as long as the
    // table.
    const std::string_view pieces[] = {"two ", "pieces"};
    const Writer writers[] = {
        {"atomic write", [](const std::string& p) { return FileManager::writeFileAtomically(p, std::string_view("new")); }, false},
        {"unsynced pieces",
         [&](const std::string& p) { return FileManager::writeFileAtomically(p, pieces, FileManager::Durability::Unsynced); },
         false},
        {"file wrapper", [](const std::string& p) { return FileWrapper::initRegularFileWithContents("new")->writeToFile(p, true); }, false},
        {"folder wrapper", [](const std::string& p) { return sampleFolder()->writeToFile(p, true); }, true},
        {"folder wrapper, not atomically", [](const std::string& p) { return sampleFolder()->writeToFile(p, false); }, true},
    };
    // Every writer meets every kind of target from savetargets, each in a fresh folder.
    for (const Writer& writer : writers)
        for (const Target target : savetargets::allTargets) {
            SCOPED_TRACE(std::string(writer.name) + " over " + savetargets::nameOf(target));
            TempFolder dir;
            const std::string path = savetargets::pathFor(target, dir.path(), "target.doc");
            std::string why;
            // A target that cannot be made here is reported with its reason and skipped rather
            // than failed.
            if (!savetargets::makeTarget(target, path, "old", why)) {
                std::printf("[ SKIPPED ] %s over %s: %s\n", writer.name, savetargets::nameOf(target), why.c_str());
                continue;
            }
            // A fingerprint of the whole folder, so a refused write can be shown to change nothing
            // at all.
            const std::string before = savetargets::fingerprint(dir.path());
            errno = 0;
            const bool written = writer.write(path);
            // errno is saved before anything else can overwrite it.
            const int error = errno;
            if (!savetargets::isReplaceable(target)) {
                EXPECT_FALSE(written);
                EXPECT_EQ(savetargets::fingerprint(dir.path()), before);
                // Folders and links to folders give EISDIR, read-only files EACCES, a missing
                // parent ENOENT, and every other refused target EINVAL.
                const int expected = target == Target::FolderWithFiles || target == Target::LinkToFolder ? EISDIR
                                     : target == Target::ReadOnlyFile                                   ? EACCES
                                     : target == Target::MissingParent                                  ? ENOENT
                                                                                                        : EINVAL;
                EXPECT_EQ(error, expected) << std::strerror(error);
                continue;
            }
            EXPECT_TRUE(written) << std::strerror(error);
            // A link stays and what it leads to is written.
            const std::string writtenAt = target == Target::LinkToFile ? path + ".real" : path;
            EXPECT_EQ(fs::is_symlink(path), target == Target::LinkToFile);
            EXPECT_EQ(fs::is_directory(writtenAt), writer.folder);
            if (!writer.folder) {
                // Writers that make files must have changed the contents from "old".
                EXPECT_NE(get(writtenAt), "old");
            }
        }
}

// The one folder a save replaces is the one its caller names as the
// document's own package, also when reached through a link; a file that may
// not be written stays even for the superuser.
TEST(FileManager, OnlyTheOwnFolderIsReplacedAndReadOnlyFilesStay)
{
    TempFolder dir;
    const std::string own = dir / "Own.rtfd";
    const std::string other = dir / "Other.rtfd";
    for (const std::string& folder : {own, other}) {
        fs::create_directory(folder);
        put(folder + "/TXT.rtf", "old");
    }
    fs::create_symlink("Own.rtfd", dir / "Shortcut.rtfd");
    // A save may go to the own folder, directly or through a link to it, but not to another
    // folder, which fails with EISDIR.
    EXPECT_TRUE(FileManager::canSaveToPath(own, own));
    EXPECT_TRUE(FileManager::canSaveToPath(dir / "Shortcut.rtfd", own));
    errno = 0;
    EXPECT_FALSE(FileManager::canSaveToPath(other, own));
    EXPECT_EQ(errno, EISDIR);
    // Without own named, the same folder may not be replaced.
    EXPECT_FALSE(FileManager::canSaveToPath(own));

    // Through the link: the link stays, the folder it leads to is replaced.
    ASSERT_TRUE(sampleFolder()->writeToFile(dir / "Shortcut.rtfd", true, false, own));
    EXPECT_TRUE(fs::is_symlink(dir / "Shortcut.rtfd"));
    EXPECT_EQ(get(own + "/TXT.rtf"), "{\\rtf1 hello}");
    EXPECT_EQ(get(other + "/TXT.rtf"), "old");
    ASSERT_TRUE(FileWrapper::initRegularFileWithContents("plain")->writeToFile(own, true, false, own));
    EXPECT_EQ(get(own), "plain");
    // The own folder does not open the way to another one.
    EXPECT_FALSE(FileWrapper::initRegularFileWithContents("plain")->writeToFile(other, true, false, own));
    EXPECT_EQ(get(other + "/TXT.rtf"), "old");

    // A link that leads nowhere is not replaced by a file.
    fs::create_symlink("gone", dir / "dangling");
    errno = 0;
    // A dangling link makes the write fail with ENOENT; the link stays and its target is not
    // created.
    EXPECT_FALSE(FileManager::writeFileAtomically(dir / "dangling", std::string_view("x")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_FALSE(fs::exists(dir / "gone"));

    // A file whose owner allows writing it, even if only the group may, is
    // written by whoever may; a file nobody may write is not, whoever asks.
    put(dir / "group", "old");
    // 0464 lets only the group write; whether this process may is taken from access, and the write
    // must agree with it.
    ASSERT_EQ(chmod((dir / "group").c_str(), 0464), 0);
    const bool mayWrite = access((dir / "group").c_str(), W_OK) == 0;
    EXPECT_EQ(FileManager::writeFileAtomically(dir / "group", std::string_view("new")), mayWrite);
    EXPECT_EQ(get(dir / "group"), mayWrite ? "new" : "old");
    put(dir / "locked", "old");
    // 0400 allows no one to write.
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0400), 0);
    EXPECT_FALSE(FileManager::writeFileAtomically(dir / "locked", std::string_view("new")));
    EXPECT_EQ(get(dir / "locked"), "old");
}

TEST(FileWrapper, AddingAndRemovingWrappers)
{
    auto folder = FileWrapper::initDirectoryWithFileWrappers({});
    // A taken name gets " 2", " 3" and so on before the extension: "notes.txt", "notes 2.txt",
    // "notes 3.txt".
    EXPECT_EQ(folder->addRegularFileWithContents("1", "notes.txt"), "notes.txt");
    EXPECT_EQ(folder->addRegularFileWithContents("2", "notes.txt"), "notes 2.txt");
    EXPECT_EQ(folder->addRegularFileWithContents("3", "notes.txt"), "notes 3.txt");
    EXPECT_EQ(folder->addRegularFileWithContents("4", ".profile"), ".profile");
    // A name that starts with a dot has no extension, so the number goes at the end.
    EXPECT_EQ(folder->addRegularFileWithContents("5", ".profile"), ".profile 2");
    std::string longName(255, 'n');
    EXPECT_EQ(folder->addRegularFileWithContents("6", longName), longName);
    // At 255 bytes a second copy of the name is changed but still 255 bytes long, so the number
    // replaces bytes rather than lengthening the name.
    std::string second = folder->addRegularFileWithContents("7", longName);
    EXPECT_EQ(second.size(), 255u);
    EXPECT_NE(second, longName);

    auto named = FileWrapper::initRegularFileWithContents("x");
    // A wrapper that already has a filename is added under that name.
    named->setFilename("from-disk");
    const FileWrapper* pointer = named.get();
    EXPECT_EQ(folder->addFileWrapper(std::move(named)), "from-disk");
    EXPECT_EQ(folder->keyForFileWrapper(*pointer), "from-disk");

    // Each of these throws: empty, ".", "..", a slash, an embedded NUL, or 256 bytes.
    const std::string badNames[] = {"", ".", "..", "a/b", std::string("a\0b", 3), std::string(256, 'x')};
    for (const std::string& bad : badNames) {
        EXPECT_THROW(folder->addRegularFileWithContents("x", bad), kit::Exception) << bad;
    }
    FileWrapper::Wrappers badEntries;
    badEntries.emplace("..", FileWrapper::initRegularFileWithContents(""));
    // The same rules hold for a map handed to the folder constructor.
    EXPECT_THROW(FileWrapper::initDirectoryWithFileWrappers(std::move(badEntries)), kit::Exception);

    auto removed = folder->removeFileWrapper("notes 2.txt");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->regularFileContents(), "2");
    // Removing returns the wrapper once; a second removal finds nothing, and the removed wrapper
    // no longer has a key here.
    EXPECT_FALSE(folder->removeFileWrapper("notes 2.txt"));
    EXPECT_EQ(folder->keyForFileWrapper(*removed), "");

    auto file = FileWrapper::initRegularFileWithContents("x");
    // Accessors of one kind throw on a wrapper of another kind, and only folders take added
    // children.
    EXPECT_THROW(file->fileWrappers(), kit::Exception);
    EXPECT_THROW(file->symbolicLinkDestination(), kit::Exception);
    EXPECT_THROW(folder->regularFileContents(), kit::Exception);
    EXPECT_THROW(folder->takeRegularFileContents(), kit::Exception);
    EXPECT_THROW(file->addRegularFileWithContents("x", "y"), kit::Exception);
    // Contents handed over leave an empty file behind.
    EXPECT_EQ(file->takeRegularFileContents(), "x");
    EXPECT_TRUE(file->isRegularFile());
    EXPECT_EQ(file->regularFileContents(), "");
}

TEST(FileWrapper, SerializedFormRoundTrips)
{
    auto folder = sampleFolder();
    std::string bytes = folder->serializedRepresentation();
    auto copy = FileWrapper::initWithSerializedRepresentation(bytes);
    // The copy's serialized form is byte for byte the original's, with preferred names and
    // filenames restored.
    EXPECT_EQ(copy->serializedRepresentation(), bytes);
    EXPECT_EQ(copy->preferredFilename(), "Letter.rtfd");
    EXPECT_EQ(copy->fileWrappers().at("TXT.rtf")->filename(), "TXT.rtf");
    EXPECT_EQ(copy->fileWrappers().at("images")->fileWrappers().at("pict.tiff")->regularFileContents(),
        std::string("\0\1\2II*", 6));

    auto file = FileWrapper::initRegularFileWithContents(std::string(100000, '\xAB'));
    EXPECT_EQ(FileWrapper::initWithSerializedRepresentation(file->serializedRepresentation())->regularFileContents(),
        file->regularFileContents());
}

namespace {

// Hand-built serialized forms.
struct Bytes {
    // Builds serialized forms from the four-byte magic the reader expects. u32 and u64 write the
    // most significant byte first, so u32(1) adds 00 00 00 01. text adds a u32 length and the
    // bytes; file adds the kind byte 1, an empty preferred name, a u64 length and the contents.
    std::string data = "SFW1";
    Bytes& u8(unsigned v) { data.push_back(static_cast<char>(v)); return *this; }
    Bytes& u32(std::uint64_t v) { for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<char>((v >> s) & 0xFF)); return *this; }
    Bytes& u64(std::uint64_t v) { for (int s = 56; s >= 0; s -= 8) data.push_back(static_cast<char>((v >> s) & 0xFF)); return *this; }
    Bytes& text(const std::string& t) { u32(t.size()); data += t; return *this; }
    Bytes& file(const std::string& contents) { u8(1).text(""); u64(contents.size()); data += contents; return *this; }
};

} // namespace

TEST(FileWrapper, DamagedSerializedFormsThrow)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule: bad magic, truncation, an unknown kind, lengths beyond the data,
    // bad or repeated names, an empty link or bytes left over after a complete form.
    std::vector<Case> cases = {
        {"empty", ""},
        {"wrong magic", "XFW1" + Bytes().file("x").data.substr(4)},
        {"magic only", "SFW1"},
        {"unknown kind", Bytes().u8(9).text("").data},
        {"contents longer than the data", Bytes().u8(1).text("").u64(1000).data + "abc"},
        {"huge contents length", Bytes().u8(1).text("").u64(UINT64_MAX).data},
        {"huge name length", Bytes().u8(1).u32(0xFFFFFFFF).data},
        {"folder count beyond the data", Bytes().u8(2).text("").u32(0xFFFFFFFF).data},
        {"slash in a name", Bytes().u8(2).text("").u32(1).text("a/b").file("").data},
        {"dot name", Bytes().u8(2).text("").u32(1).text(".").file("").data},
        {"dot-dot name", Bytes().u8(2).text("").u32(1).text("..").file("").data},
        {"empty name", Bytes().u8(2).text("").u32(1).text("").file("").data},
        {"NUL in a name", Bytes().u8(2).text("").u32(1).text(std::string("a\0", 2)).file("").data},
        {"name twice", Bytes().u8(2).text("").u32(2).text("a").file("1").text("a").file("2").data},
        {"bad preferred name", Bytes().u8(1).text("../x").u64(0).data},
        {"empty link", Bytes().u8(3).text("").text("").data},
        {"trailing bytes", Bytes().file("x").data + "!"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(FileWrapper::initWithSerializedRepresentation(c.bytes), kit::Exception) << c.what;
    }
    // cases[4] is "contents longer than the data"; the exception it raises must carry the
    // archive-inconsistency name.
    try {
        FileWrapper::initWithSerializedRepresentation(cases[4].bytes);
    } catch (const kit::Exception& e) {
        EXPECT_EQ(e.name(), kit::ArchiverArchiveInconsistencyException);
    }

    // Every cut of a sound form is damaged; none reads past the end.
    std::string sound = sampleFolder()->serializedRepresentation();
    // Every prefix shorter than the full form throws, with a cut at 0 included.
    for (std::size_t cut = 0; cut < sound.size(); ++cut)
        EXPECT_THROW(FileWrapper::initWithSerializedRepresentation(sound.substr(0, cut)), kit::Exception) << cut;
}

TEST(FileWrapper, NestingDepthIsBounded)
{
    // Each level is kind 2, an empty preferred name, a count of 1 and an entry named d, so depth
    // folders nest above one file.
    auto nested = [](int depth) {
        Bytes b;
        for (int i = 0; i < depth; ++i)
            b.u8(2).text("").u32(1).text("d");
        b.file("leaf");
        return b.data;
    };
    auto deepest = FileWrapper::initWithSerializedRepresentation(nested(FileWrapper::MaximumDepth));
    const FileWrapper* node = deepest.get();
    // Walking MaximumDepth entries named d from the top reaches the file.
    for (int i = 0; i < FileWrapper::MaximumDepth; ++i)
        node = node->fileWrappers().at("d").get();
    EXPECT_EQ(node->regularFileContents(), "leaf");
    EXPECT_THROW(FileWrapper::initWithSerializedRepresentation(nested(FileWrapper::MaximumDepth + 1)), kit::Exception);
    // One level too many throws, and so does a form 100000 levels deep.
    EXPECT_THROW(FileWrapper::initWithSerializedRepresentation(nested(100000)), kit::Exception);
}

TEST(FileWrapper, CorruptedBytesNeverCrash)
{
    std::string sound = sampleFolder()->serializedRepresentation();
    // A fixed seed makes every run change the same bytes in the same way.
    std::mt19937 random(1234);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = sound;
        // One to four bytes per round are replaced with random values at random positions.
        int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        try {
            auto wrapper = FileWrapper::initWithSerializedRepresentation(bytes);
            // What reads is sound: its own form reads back to the same form.
            std::string again = wrapper->serializedRepresentation();
            // A form that reads must serialize to bytes that read back to the same bytes.
            EXPECT_EQ(FileWrapper::initWithSerializedRepresentation(again)->serializedRepresentation(), again);
            ++read;
        } catch (const kit::Exception&) {
        }
    }
    EXPECT_GT(read, 0); // flips inside contents leave a sound form
}

// ---------------------------------------------------------------------------
// Resources folder

namespace {

// Sets a variable for one scope and puts back its earlier value, or removes it if it had none,
// when the scope ends.
class EnvironmentVariable {
public:
    // A null value removes the variable for the scope instead of setting it.
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> saved_;
};

} // namespace

TEST(FileBundle, ResourcesFromTheEnvironment)
{
    TempFolder dir;
    put(dir / "Application.strings", "\"a\" = \"b\";\n");
    fs::create_directory(dir / "Convala.bundle");
    // Pointing the variable at the temporary folder makes it the resource folder.
    EnvironmentVariable resources("SCRIVLY_RESOURCES", dir.path().c_str());

    EXPECT_EQ(kit::Bundle::resourcePath(), dir.path());
    EXPECT_EQ(kit::Bundle::pathForResource("Application", "strings"), dir / "Application.strings");
    // A folder is found as a resource just as a file is.
    EXPECT_EQ(kit::Bundle::pathForResource("Convala", "bundle"), dir / "Convala.bundle");
    EXPECT_EQ(kit::Bundle::pathForResource("Missing", "strings"), "");
    EXPECT_EQ(kit::Bundle::pathForResource("", "strings"), "");
    // The name climbs out and back into the same folder, naming a file that exists, yet lookup
    // still gives "", so a name with path parts is refused.
    EXPECT_EQ(kit::Bundle::pathForResource("../" + FileManager::lastPathComponent(dir.path()) + "/Application", "strings"), "");
}

TEST(FileBundle, ResourcesBesideTheExecutable)
{
    // With the variable removed, lookup falls back to the place of the program itself.
    EnvironmentVariable resources("SCRIVLY_RESOURCES", nullptr);
    // Test programs sit in <build>/bin, the resources in <build>/resources.
    fs::path expected = fs::weakly_canonical(fs::path(kit::Bundle::executablePath()).parent_path() / ".." / "resources");
    ASSERT_TRUE(fs::is_directory(expected)) << expected;
    EXPECT_EQ(kit::Bundle::resourcePath(), expected.string());
    EXPECT_EQ(kit::Bundle::pathForResource("Application", "strings"), (expected / "Application.strings").string());
}
