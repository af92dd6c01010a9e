#pragma once

// Things that can stand where a save is about to write, made in a test's own
// folder, and a fingerprint of what is at a path (kind, inode, contents,
// link targets, folder trees) to show that a refused save left it as it was.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace savetargets {

enum class Target {
    Nothing,         // nothing there yet
    PlainFile,       // a regular file that may be written
    LinkToFile,      // a symbolic link to a regular file
    FolderWithFiles, // a folder holding letter.txt and sub/notes.txt
    Fifo,
    Socket,
    Device,          // a character device (the same numbers as /dev/null)
    LinkToFolder,    // a symbolic link to a folder with files
    ReadOnlyFile,    // a regular file nobody may write (mode 0444)
    MissingParent,   // the folder the file would go in does not exist
};

inline const char* nameOf(Target target)
{
    switch (target) {
    case Target::Nothing: return "nothing";
    case Target::PlainFile: return "a plain file";
    case Target::LinkToFile: return "a link to a file";
    case Target::FolderWithFiles: return "a folder with files";
    case Target::Fifo: return "a FIFO";
    case Target::Socket: return "a socket";
    case Target::Device: return "a device node";
    case Target::LinkToFolder: return "a link to a folder";
    case Target::ReadOnlyFile: return "a read-only file";
    case Target::MissingParent: return "a missing folder";
    }
    return "?";
}

// What a save may write over; everything else it must leave alone.
inline bool isReplaceable(Target target)
{
    return target == Target::Nothing || target == Target::PlainFile || target == Target::LinkToFile;
}

inline constexpr Target allTargets[] = {Target::Nothing, Target::PlainFile, Target::LinkToFile,
                                        Target::FolderWithFiles, Target::Fifo, Target::Socket,
                                        Target::Device, Target::LinkToFolder, Target::ReadOnlyFile,
                                        Target::MissingParent};

inline void putFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

// The path a save of that target writes to, in folder: name there, or under
// a folder that does not exist.
inline std::string pathFor(Target target, const std::string& folder, const std::string& name)
{
    return target == Target::MissingParent ? folder + "/missing/" + name : folder + "/" + name;
}

// Makes the target at path (links lead to "<path>.real" beside it). A file
// holds contents. False with why set when this system cannot make it here
// (a device node needs the superuser's right to make devices).
inline bool makeTarget(Target target, const std::string& path, const std::string& contents, std::string& why)
{
    namespace fs = std::filesystem;
    const std::string real = path + ".real";
    auto fail = [&](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    auto folderWithFiles = [&](const std::string& at) {
        std::error_code ec;
        fs::create_directories(at + "/sub", ec);
        putFile(at + "/letter.txt", "Dear reader");
        putFile(at + "/sub/notes.txt", "notes");
        return !ec;
    };
    switch (target) {
    case Target::Nothing:
    case Target::MissingParent:
        return true;
    case Target::PlainFile:
        putFile(path, contents);
        return true;
    case Target::ReadOnlyFile:
        putFile(path, contents);
        return ::chmod(path.c_str(), 0444) == 0 || fail("chmod");
    case Target::LinkToFile:
        putFile(real, contents);
        return ::symlink(fs::path(real).filename().c_str(), path.c_str()) == 0 || fail("symlink");
    case Target::FolderWithFiles:
        return folderWithFiles(path) || fail("mkdir");
    case Target::LinkToFolder:
        return (folderWithFiles(real) && ::symlink(fs::path(real).filename().c_str(), path.c_str()) == 0) ||
               fail("symlink");
    case Target::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0 || fail("mkfifo");
    case Target::Device:
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 || fail("mknod");
    case Target::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            why = "the path is too long for a socket";
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return fail("socket");
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int error = errno;
        ::close(fd); // the socket's name stays on disk
        errno = error;
        return bound || fail("bind");
    }
    }
    return false;
}

// Everything that tells what is at path: its kind and inode, a file's mode
// and contents, a link's text and what it leads to, a folder's tree.
inline std::string fingerprint(const std::string& path, int depth = 0)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "absent";
    std::string print = "ino " + std::to_string(st.st_ino) + " mode " + std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const auto text = std::filesystem::read_symlink(path, ec);
        const std::string target = (std::filesystem::path(path).parent_path() / text).string();
        return print + "link " + text.string() + " -> (" + (depth < 4 ? fingerprint(target, depth + 1) : "") + ")";
    }
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        return print + "file " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    if (S_ISDIR(st.st_mode)) {
        print += "folder {";
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            print += name + ": " + fingerprint(path + "/" + name, depth + 1) + "; ";
        return print + "}";
    }
    return print + "node " + std::to_string(st.st_rdev);
}

} // namespace savetargets
