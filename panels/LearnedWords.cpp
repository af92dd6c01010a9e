/*
 * Holds the user's learned words in memory and reads and writes them as a dictionary text file of
 * "word" = "word" entries. loadLearnedWords checks the path with lstat, reads at most MaxFileBytes
 * through a descriptor that will not follow a link, and passes the whole text to readText.
 * readText parses the entries and converts each key from UTF-8 to the documents' NeXTSTEP bytes.
 * learn rereads the file into a fresh LearnedWords, merges the new words and writes text()
 * atomically. words_ and status_ are shared by all of these, and every failure that reaches the
 * user goes through badFile.
 */
#include "panels/LearnedWords.h"

#include "core/Alert.h"
#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "foundation/Services.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Beeps, then shows the "Spelling" alert with the "SpellBadFile" message, passing the path as its
// single argument.
void badFile(const std::string& path, const Strings* strings)
{
    kit::beep();
    kit::runAlertPanel(stringFor(strings, "Spelling"), stringFor(strings, "SpellBadFile"), "", "", "", {path});
}

// A word fits a line of the file only if it is non-empty and has no control byte (below 0x20, or
// 0x7F); bytes of 0x80 and above pass. For example, "a\tb" fails because a tab is 0x09.
bool fitsFile(const std::string& word)
{
    if (word.empty())
        return false;
    for (unsigned char c : word)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The entries of the text that are not blank lines or comments.
std::size_t entryLines(std::string_view text)
{
    std::size_t count = 0, start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines and lines holding only spaces, tabs or CRs are not counted, nor lines whose
        // first non-blank characters are "//". For example, "a\n\n  // x\nb" counts 2, and a last
        // line with no newline still counts.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line.compare(first, 2, "//") != 0)
            ++count;
    }
    return count;
}

} // namespace

std::string LearnedWords::learnPathname() { return kit::UserDefaults::defaultsFolder(); }

std::string LearnedWords::learnFilename()
{
    return kit::FileManager::stringByAppendingPathComponent(learnPathname(), "LearnedWords");
}

bool LearnedWords::createLearnPath(const Strings* strings)
{
    bool folder = false;
    const std::string path = learnPathname();
    if (kit::FileManager::fileExistsAtPath(path, &folder) && folder)
        return true;
    if (kit::FileManager::createDirectoryAtPath(path, true))
        return true;
    badFile(learnFilename(), strings);
    return false;
}

LearnedWords::Status LearnedWords::readText(std::string_view text)
{
    words_.clear();
    const kit::UserDefaults::Domain entries = kit::UserDefaults::domainFromString(text);
    // If the parser produced a different number of entries than there are content lines, some line
    // was not read as an entry, and the text is marked damaged even though the parsed entries are
    // still used.
    bool sound = entries.size() == entryLines(text);
    for (const auto& [key, value] : entries) {
        const std::optional<std::string> word = kit::fromUTF8(kit::Encoding::NeXTSTEP, key);
        // An entry is kept only when its value equals its key, the key converts to NeXTSTEP and
        // the result fits a file line. Any other entry is skipped and marks the text damaged,
        // while the sound entries are still inserted.
        if (key != value || !word || !fitsFile(*word)) {
            sound = false;
            continue;
        }
        words_.insert(*word);
    }
    status_ = sound ? Status::Read : Status::Damaged;
    return status_;
}

LearnedWords::Status LearnedWords::loadLearnedWords(const std::string& path)
{
    // Clearing first means every early return below leaves the set empty.
    words_.clear();
    struct stat info {};
    // lstat reports a symlink as a link rather than as its target. ENOENT means the file is
    // missing; any other error makes it unreadable.
    if (::lstat(path.c_str(), &info) != 0)
        return status_ = errno == ENOENT ? Status::Missing : Status::Unreadable;
    // A link or anything but a plain file is not ours to read or replace.
    if (!S_ISREG(info.st_mode) || std::size_t(info.st_size) > MaxFileBytes)
        return status_ = Status::Unreadable;
    // O_NOFOLLOW refuses a link put in place between the lstat and the open. O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return status_ = Status::Unreadable;
    std::string text;
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
        // It grew while being read.
        if (text.size() > MaxFileBytes) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    if (failed)
        return status_ = Status::Unreadable;
    // Only a text read whole reaches the parser.
    return readText(text);
}

std::string LearnedWords::text() const
{
    // Each word is converted back to UTF-8 and stored as both key and value, the form readText
    // accepts.
    kit::UserDefaults::Domain entries;
    for (const std::string& word : words_) {
        const std::string utf8 = kit::toUTF8(kit::Encoding::NeXTSTEP, word);
        entries.emplace(utf8, utf8);
    }
    return kit::UserDefaults::stringFromDomain(entries);
}

bool LearnedWords::learn(const std::set<std::string>& words, const std::string& path, const Strings* strings)
{
    // One unfit word rejects the whole batch before the file or words_ is touched, with a beep but
    // no alert.
    for (const std::string& word : words)
        if (!fitsFile(word)) {
            kit::beep();
            return false;
        }
    const std::string folder = kit::FileManager::stringByDeletingLastPathComponent(path);
    bool isFolder = false;
    if (!(kit::FileManager::fileExistsAtPath(folder, &isFolder) && isFolder) &&
        !kit::FileManager::createDirectoryAtPath(folder, true)) {
        badFile(path, strings);
        return false;
    }
    // The file as it is now, not as it was read: another window may have
    // learned words into it since, or the user edited it (Edit Learned
    // Words). The new words join what it holds now.
    LearnedWords current;
    // Missing and Read both let learning go on: a missing file starts from no words.
    const Status now = current.loadLearnedWords(path);
    if (now == Status::Damaged || now == Status::Unreadable) {
        // The file is left as it is, but the words it soundly holds now become the words held.
        words_ = std::move(current.words_);
        status_ = now;
        badFile(path, strings);
        return false;
    }
    std::set<std::string> learned = std::move(current.words_);
    learned.insert(words.begin(), words.end());
    // Swapping lets text() serialize the merged set. If the write fails, swapping back restores
    // the previous words_ and status_ is left unchanged.
    std::swap(words_, learned);
    const std::string written = text();
    if (!kit::FileManager::writeFileAtomically(path, written)) {
        std::swap(words_, learned);
        badFile(path, strings);
        return false;
    }
    status_ = Status::Read;
    return true;
}
