/*
 * Builds trees of wrappers (a regular file with its bytes, a symbolic link with its destination,
 * or a folder mapping names to child wrappers), reads them from disk, encodes them as bytes and
 * writes them back to disk. readPath walks a path recursively, and serializeNode and readNode
 * mirror each other over a big-endian, length-prefixed form that follows a magic prefix.
 * writeToFile first checks the path with canSaveToPath and follows a link there. It then writes in
 * place, hands a lone file to FileManager::writeFileAtomically, or builds the whole tree under a
 * temporary name beside the target and puts it in place with moveIntoPlace. Wrapper filenames are
 * updated only after a write succeeds.
 */
#include "core/FileWrapper.h"

#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/SaveTemporaries.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kit {

namespace {

// Every serialized form begins with these bytes; error offsets for damaged data count from the
// start of the whole input, so they include its length.
constexpr std::string_view kMagic = "SFW1";

// The smallest entry of a folder in the serialized form: name length, a
// one-byte name, kind, preferred-name length and a link or folder length.
constexpr std::size_t kMinimumEntrySize = 4 + 1 + 1 + 4 + 4;

// Restores errno when it goes out of scope, so cleanup calls such as close, rename or remove
// cannot overwrite the reason the failing call left.
class ErrnoKeeper {
public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

private:
    int saved_;
};

// Always throws ArchiverArchiveInconsistencyException, naming the byte offset where the damage was
// found.
[[noreturn]] void damaged(const std::string& why, std::size_t offset)
{
    Exception::raise(ArchiverArchiveInconsistencyException,
        "damaged file wrapper data: " + why + " at byte " + std::to_string(offset));
}

// A cursor over the input; every read checks bounds first, so lengths in damaged data throw rather
// than read past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t offset() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    // count is 64-bit and compared before narrowing, so a length such as 2^40 with 10 bytes left
    // is reported as damage instead of being truncated.
    std::string_view take(std::uint64_t count)
    {
        if (count > remaining())
            damaged("length " + std::to_string(count) + " runs past the end", position_);
        std::string_view part = bytes_.substr(position_, static_cast<std::size_t>(count));
        position_ += static_cast<std::size_t>(count);
        return part;
    }

    // Big-endian over size bytes: for example 00 00 01 02 read with size 4 gives 258.
    std::uint64_t number(int size)
    {
        std::string_view part = take(static_cast<std::uint64_t>(size));
        std::uint64_t value = 0;
        for (char c : part)
            value = (value << 8) | static_cast<unsigned char>(c);
        return value;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// Writes the low size bytes of value, most significant first: 258 with size 4 gives 00 00 01 02;
// higher bits are dropped.
void putNumber(std::string& out, std::uint64_t value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A 4-byte length followed by the bytes; longer text throws, since its length would not fit in the
// field.
void putString32(std::string& out, const std::string& text)
{
    if (text.size() > UINT32_MAX)
        Exception::raise(InvalidArgumentException, "file wrapper name or link too long to serialize");
    putNumber(out, text.size(), 4);
    out += text;
}

// O_EXCL makes this fail rather than overwrite anything already at path; the mode is 0666 less the
// umask, and the fsync makes the contents durable before the later rename.
bool writeNewFile(const std::string& path, const std::string& contents)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = FileManager::writeAllToDescriptor(fd, contents) && ::fsync(fd) == 0;
    if (!ok) {
        // Keeps the errno from the failed write or fsync across close.
        ErrnoKeeper keep;
        ::close(fd);
        return false;
    }
    return ::close(fd) == 0;
}

// Syncs the parent folder so that a rename into it survives a crash; failures are ignored and
// errno is kept. A bare name has an empty parent, so "." is used.
void syncFolderOf(const std::string& path)
{
    ErrnoKeeper keep;
    std::string parent = FileManager::stringByDeletingLastPathComponent(path);
    int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts the finished temporary in place of whatever is at path. Where the
// file system can, the two are swapped in one step; otherwise the old one
// is renamed aside first and renamed back if the new one cannot go in.
bool moveIntoPlace(const std::string& temporary, const std::string& path)
{
    struct stat st;
    // Nothing at path: a plain rename is enough. Any other lstat error fails with its errno.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        return ::rename(temporary.c_str(), path.c_str()) == 0;
    }
    // After the swap the temporary name holds the old contents, which are then removed; path is
    // never missing.
    if (FileManager::exchangePath(temporary, path)) {
        FileManager::removeFileAtPath(temporary); // now the old contents
        return true;
    }
    // Errors other than an unsupported exchange fail here and leave the temporary for the caller
    // to remove.
    if (!FileManager::exchangeIsUnsupported(errno))
        return false;
    // Fallback: the old item is moved to a reserved "old" name. Between the two renames path is
    // briefly missing, and if the second rename fails the old item is moved back.
    std::string aside;
    if (!SaveTemporaries::reserveName(path, "old", aside) || ::rename(path.c_str(), aside.c_str()) != 0)
        return false;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ErrnoKeeper keep;
        ::rename(aside.c_str(), path.c_str());
        return false;
    }
    // The result of removing the old item is ignored; the new item is already in place.
    FileManager::removeFileAtPath(aside);
    return true;
}

} // namespace

// A single path component: non-empty, at most 255 bytes, not "." or "..", with no slash or NUL.
bool FileWrapper::isValidFilename(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".."
        && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::unique_ptr<FileWrapper> FileWrapper::initRegularFileWithContents(std::string contents)
{
    std::unique_ptr<FileWrapper> wrapper(new FileWrapper(Kind::RegularFile));
    wrapper->contents_ = std::move(contents);
    return wrapper;
}

// Every name and child is checked before anything is built, so a folder wrapper only ever holds
// valid names with non-null children; otherwise it throws InvalidArgumentException.
std::unique_ptr<FileWrapper> FileWrapper::initDirectoryWithFileWrappers(Wrappers wrappers)
{
    for (const auto& [name, child] : wrappers) {
        if (!isValidFilename(name))
            Exception::raise(InvalidArgumentException, "not a valid file name in a folder: \"" + name + "\"");
        if (!child)
            Exception::raise(InvalidArgumentException, "no wrapper for \"" + name + "\"");
    }
    std::unique_ptr<FileWrapper> wrapper(new FileWrapper(Kind::Directory));
    wrapper->wrappers_ = std::move(wrappers);
    return wrapper;
}

std::unique_ptr<FileWrapper> FileWrapper::initSymbolicLinkWithDestination(std::string destination)
{
    std::unique_ptr<FileWrapper> wrapper(new FileWrapper(Kind::SymbolicLink));
    // A link's destination shares contents_ with file contents; kind_ decides which meaning it
    // has.
    wrapper->contents_ = std::move(destination);
    return wrapper;
}

namespace {

// skipped says the entry is of a kind that folders leave out.
std::unique_ptr<FileWrapper> readPath(const std::string& path, int depth, bool top, bool& skipped)
{
    skipped = false;
    // Deeper than MaximumDepth fails with ELOOP, which stops endless descent in very deep trees.
    if (depth > FileWrapper::MaximumDepth) {
        errno = ELOOP;
        return nullptr;
    }
    struct stat st;
    // Only the top path is followed through a link (stat); inside a tree lstat keeps links as
    // links.
    if ((top ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return nullptr;
    std::unique_ptr<FileWrapper> wrapper;
    if (S_ISREG(st.st_mode)) {
        auto contents = FileManager::contentsAtPath(path);
        if (!contents)
            return nullptr;
        wrapper = FileWrapper::initRegularFileWithContents(std::move(*contents));
    } else if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto destination = std::filesystem::read_symlink(path, ec);
        if (ec) {
            // The error_code's value is copied into errno so callers see a reason the usual way.
            errno = ec.value();
            return nullptr;
        }
        wrapper = FileWrapper::initSymbolicLinkWithDestination(destination.string());
    } else if (S_ISDIR(st.st_mode)) {
        // Names arrive sorted; any child that fails to read fails the whole folder, while skipped
        // kinds are simply left out.
        auto names = FileManager::directoryContentsAtPath(path);
        if (!names)
            return nullptr;
        FileWrapper::Wrappers children;
        for (const std::string& name : *names) {
            bool childSkipped = false;
            auto child = readPath(path + "/" + name, depth + 1, false, childSkipped);
            if (childSkipped)
                continue;
            if (!child)
                return nullptr;
            children.emplace(name, std::move(child));
        }
        wrapper = FileWrapper::initDirectoryWithFileWrappers(std::move(children));
    } else {
        // Reading a pipe or a device could block or never end.
        skipped = !top;
        errno = ENOTSUP;
        return nullptr;
    }
    // Filename and preferred filename both start as the last component of the path that was read.
    std::string name = FileManager::lastPathComponent(path);
    wrapper->setFilename(name);
    wrapper->setPreferredFilename(name);
    return wrapper;
}

} // namespace

std::unique_ptr<FileWrapper> FileWrapper::initWithPath(const std::string& path)
{
    // An empty path fails with ENOENT rather than being passed to stat.
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    bool skipped = false;
    return readPath(path, 0, true, skipped);
}

const std::string& FileWrapper::regularFileContents() const
{
    // The accessors throw InternalInconsistencyException when asked for the wrong kind.
    if (kind_ != Kind::RegularFile)
        Exception::raise(InternalInconsistencyException, "regularFileContents of a wrapper that is not a file");
    return contents_;
}

std::string FileWrapper::takeRegularFileContents()
{
    if (kind_ != Kind::RegularFile)
        Exception::raise(InternalInconsistencyException, "takeRegularFileContents of a wrapper that is not a file");
    // Moves the bytes out; the wrapper stays a regular file with empty contents.
    return std::exchange(contents_, std::string());
}

const std::string& FileWrapper::symbolicLinkDestination() const
{
    if (kind_ != Kind::SymbolicLink)
        Exception::raise(InternalInconsistencyException, "symbolicLinkDestination of a wrapper that is not a link");
    return contents_;
}

const FileWrapper::Wrappers& FileWrapper::fileWrappers() const
{
    if (kind_ != Kind::Directory)
        Exception::raise(InternalInconsistencyException, "fileWrappers of a wrapper that is not a folder");
    return wrappers_;
}

std::string FileWrapper::addFileWrapper(std::unique_ptr<FileWrapper> wrapper)
{
    if (kind_ != Kind::Directory)
        Exception::raise(InternalInconsistencyException, "addFileWrapper to a wrapper that is not a folder");
    if (!wrapper)
        Exception::raise(InvalidArgumentException, "addFileWrapper without a wrapper");
    // The preferred filename wins, then the filename. Duplicates get " 2", " 3" and so on before
    // the extension, and the key actually used is returned.
    std::string name = wrapper->preferredFilename_.empty() ? wrapper->filename_ : wrapper->preferredFilename_;
    if (!isValidFilename(name))
        Exception::raise(InvalidArgumentException, "not a valid file name in a folder: \"" + name + "\"");
    std::string key = name;
    if (wrappers_.count(key)) {
        // "notes.txt" becomes "notes 2.txt"; a leading dot is not an extension.
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            dot = name.size();
        std::string stem = name.substr(0, dot);
        std::string extension = name.substr(dot);
        for (unsigned long n = 2;; ++n) {
            std::string suffix = " " + std::to_string(n);
            // The stem is cut so the whole key stays within 255 bytes: a 255-byte "x…x.txt" with
            // suffix " 2" leaves room 249, giving 249 + 2 + 4 = 255.
            std::size_t room = 255 - suffix.size() - extension.size();
            key = stem.substr(0, std::min(stem.size(), room)) + suffix + extension;
            if (!wrappers_.count(key) && isValidFilename(key))
                break;
        }
    }
    wrappers_.emplace(key, std::move(wrapper));
    return key;
}

std::string FileWrapper::addRegularFileWithContents(std::string contents, const std::string& preferredFilename)
{
    auto wrapper = initRegularFileWithContents(std::move(contents));
    wrapper->setPreferredFilename(preferredFilename);
    return addFileWrapper(std::move(wrapper));
}

std::unique_ptr<FileWrapper> FileWrapper::removeFileWrapper(const std::string& name)
{
    // Returns nullptr, without throwing, for a non-folder or a name that is not present; ownership
    // passes to the caller.
    if (kind_ != Kind::Directory)
        return nullptr;
    auto found = wrappers_.find(name);
    if (found == wrappers_.end())
        return nullptr;
    std::unique_ptr<FileWrapper> wrapper = std::move(found->second);
    wrappers_.erase(found);
    return wrapper;
}

std::string FileWrapper::keyForFileWrapper(const FileWrapper& wrapper) const
{
    // Matches by identity, not by contents, with a linear search; an empty string means it is not
    // a child here.
    for (const auto& [name, child] : wrappers_) {
        if (child.get() == &wrapper)
            return name;
    }
    return std::string();
}

namespace {

// Node layout: one kind byte, then the preferred name (4-byte length). A file adds an 8-byte
// length and its bytes, a link adds a 4-byte-length destination, and a folder adds a 4-byte count
// followed by each name and child node in map order.
void serializeNode(const FileWrapper& wrapper, std::string& out, int depth)
{
    if (depth > FileWrapper::MaximumDepth)
        Exception::raise(InvalidArgumentException, "file wrapper folders nest too deep to serialize");
    out.push_back(static_cast<char>(wrapper.kind()));
    putString32(out, wrapper.preferredFilename());
    switch (wrapper.kind()) {
    case FileWrapper::Kind::RegularFile:
        putNumber(out, wrapper.regularFileContents().size(), 8);
        out += wrapper.regularFileContents();
        break;
    case FileWrapper::Kind::SymbolicLink:
        putString32(out, wrapper.symbolicLinkDestination());
        break;
    case FileWrapper::Kind::Directory:
        putNumber(out, wrapper.fileWrappers().size(), 4);
        for (const auto& [name, child] : wrapper.fileWrappers()) {
            putString32(out, name);
            serializeNode(*child, out, depth + 1);
        }
        break;
    }
}

std::unique_ptr<FileWrapper> readNode(Reader& in, int depth)
{
    // The same depth limit as on writing, so hostile nesting throws instead of exhausting the
    // stack.
    if (depth > FileWrapper::MaximumDepth)
        damaged("folders nest deeper than " + std::to_string(FileWrapper::MaximumDepth), in.offset());
    const std::size_t start = in.offset();
    auto kind = in.number(1);
    std::string preferred(in.take(in.number(4)));
    // An empty preferred name is allowed; a non-empty one must be a valid single component.
    if (!preferred.empty() && !FileWrapper::isValidFilename(preferred))
        damaged("bad preferred file name", start);

    std::unique_ptr<FileWrapper> wrapper;
    switch (kind) {
    case static_cast<unsigned>(FileWrapper::Kind::RegularFile):
        wrapper = FileWrapper::initRegularFileWithContents(std::string(in.take(in.number(8))));
        break;
    case static_cast<unsigned>(FileWrapper::Kind::SymbolicLink): {
        std::string destination(in.take(in.number(4)));
        if (destination.empty() || destination.find('\0') != std::string::npos)
            damaged("bad link destination", start);
        wrapper = FileWrapper::initSymbolicLinkWithDestination(std::move(destination));
        break;
    }
    case static_cast<unsigned>(FileWrapper::Kind::Directory): {
        std::uint64_t count = in.number(4);
        // Each entry needs at least kMinimumEntrySize (14) bytes, so with 100 bytes left at most 7
        // entries can fit; a larger count is rejected before the loop begins.
        if (count > in.remaining() / kMinimumEntrySize)
            damaged("folder count " + std::to_string(count) + " larger than the data", start);
        FileWrapper::Wrappers children;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t entry = in.offset();
            std::string name(in.take(in.number(4)));
            if (!FileWrapper::isValidFilename(name))
                damaged("bad file name in a folder", entry);
            auto child = readNode(in, depth + 1);
            // A child's filename is its key in the folder; its preferred name comes from its own
            // node.
            child->setFilename(name);
            // A repeated name in one folder is damage, not a silent replacement.
            if (!children.emplace(name, std::move(child)).second)
                damaged("file name \"" + name + "\" twice in one folder", entry);
        }
        wrapper = FileWrapper::initDirectoryWithFileWrappers(std::move(children));
        break;
    }
    default:
        damaged("unknown wrapper kind " + std::to_string(kind), start);
    }
    // The top node gets no filename here; only children get one, from their keys.
    wrapper->setPreferredFilename(preferred);
    return wrapper;
}

} // namespace

std::string FileWrapper::serializedRepresentation() const
{
    std::string out(kMagic);
    serializeNode(*this, out, 0);
    return out;
}

std::unique_ptr<FileWrapper> FileWrapper::initWithSerializedRepresentation(std::string_view bytes)
{
    // substr makes an input shorter than the magic compare unequal instead of failing.
    if (bytes.substr(0, kMagic.size()) != kMagic)
        damaged("not file wrapper data", 0);
    Reader in(bytes.substr(kMagic.size()));
    auto wrapper = readNode(in, 0);
    // Trailing bytes are rejected; the offset adds the magic length to point into the whole input.
    if (in.remaining() != 0)
        damaged("extra bytes after the data", kMagic.size() + in.offset());
    return wrapper;
}

namespace {

// Writes a wrapper where nothing is yet; the caller makes it atomic.
bool writeTree(FileWrapper& wrapper, const std::string& path)
{
    // Expects nothing at path yet. It stops at the first failure and leaves what is partly written
    // for the caller to remove; folders get 0777 less the umask.
    bool ok = false;
    switch (wrapper.kind()) {
    case FileWrapper::Kind::RegularFile:
        ok = writeNewFile(path, wrapper.regularFileContents());
        break;
    case FileWrapper::Kind::SymbolicLink:
        ok = ::symlink(wrapper.symbolicLinkDestination().c_str(), path.c_str()) == 0;
        break;
    case FileWrapper::Kind::Directory:
        ok = ::mkdir(path.c_str(), 0777) == 0;
        for (const auto& [name, child] : wrapper.fileWrappers()) {
            if (!ok)
                break;
            ok = writeTree(*child, path + "/" + name);
        }
        break;
    }
    return ok;
}

void takeWrittenNames(FileWrapper& wrapper, const std::string& name)
{
    // Gives the top node the name it was written under and each child its key.
    wrapper.setFilename(name);
    if (wrapper.isDirectory()) {
        for (const auto& [childName, child] : wrapper.fileWrappers())
            takeWrittenNames(*child, childName);
    }
}

} // namespace

bool FileWrapper::writeToFile(const std::string& path, bool atomically, bool updateFilenames,
                              const std::string& ownFolder)
{
    std::string name = FileManager::lastPathComponent(path);
    // Refuses paths whose last component cannot name something to replace.
    if (path.empty() || name == "/" || name == "." || name == "..") {
        errno = EINVAL;
        return false;
    }
    if (!FileManager::canSaveToPath(path, ownFolder))
        return false;
    // A link at path is followed: what it leads to is replaced and the link
    // stays, as for a single file.
    std::string target = path;
    struct stat st;
    // canonical resolves the whole chain of links, so the final target is replaced while name
    // stays the link's own name.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        std::filesystem::path resolved = std::filesystem::canonical(path, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        target = resolved.string();
    }
    if (!atomically) {
        // Without atomicity the old item is removed first, so a failure partway leaves neither the
        // old item nor a complete new one.
        if (::lstat(target.c_str(), &st) == 0 && !FileManager::removeFileAtPath(target))
            return false;
        if (!writeTree(*this, target))
            return false;
        if (updateFilenames)
            takeWrittenNames(*this, name);
        return true;
    }

    bool isFolder = false;
    // A file that is not replacing a folder goes through writeFileAtomically, which keeps an
    // existing file's permissions; a file in place of a folder takes the temporary path below.
    if (kind_ == Kind::RegularFile && !(FileManager::fileExistsAtPath(target, &isFolder) && isFolder)) {
        if (!FileManager::writeFileAtomically(target, contents_))
            return false;
        if (updateFilenames)
            filename_ = name;
        return true;
    }

    std::string temporary;
    int lock = -1;
    bool ok = true;
    if (kind_ == Kind::Directory) {
        // The folder is made already, and locked while it is written.
        lock = SaveTemporaries::makeFolder(target, "wrap", temporary);
        if (lock < 0)
            return false;
        // The umask can only be read by setting it, so it is restored at once; fchmod then gives
        // the folder the mode that mkdir with 0777 would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(lock, 0777 & ~mask) == 0;
        for (const auto& [childName, child] : wrappers_) {
            if (!ok)
                break;
            ok = writeTree(*child, temporary + "/" + childName);
        }
    } else {
        // A file or a link in place of a folder.
        if (!SaveTemporaries::reserveName(target, "wrap", temporary))
            return false;
        ok = writeTree(*this, temporary);
    }
    if (ok)
        ok = moveIntoPlace(temporary, target);
    if (lock >= 0)
        ::close(lock);
    if (!ok) {
        ErrnoKeeper keep;
        // Removes the partial temporary without losing the errno of the step that failed.
        FileManager::removeFileAtPath(temporary);
        return false;
    }
    // Syncs the folder so that the rename survives a crash, then clears stale temporaries left
    // beside the target.
    syncFolderOf(target);
    SaveTemporaries::removeStale(target);
    // Names are taken only once the write has succeeded.
    if (updateFilenames)
        takeWrittenNames(*this, name);
    return true;
}

} // namespace kit
