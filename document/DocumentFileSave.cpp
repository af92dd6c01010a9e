// Writing the document file (and, for the read that made the document, the
// list of what it kept).
//
// The archive is always written through a temporary file in the same
// folder, flushed to disk and renamed over the path, so that the path holds
// the old file or the new one, never a part of either. The user's file is
// never removed or renamed before the new one is complete: the backup
// ("~" appended) is a second link to the old file (a copy where the file
// system has no links), made before the write, and dropped after it when
// backups are not wanted. A write that fails leaves the old file as it was.
// A document of the older package form becomes a plain file in the same
// way (PackageFiles.h): the path never stands empty.

#include "document/DocumentFile.h"

#include "appkit/Workspace.h"
#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/FileManager.h"
#include "core/MemoryShortage.h"
#include "core/Values.h"
#include "document/DocumentDelegate.h"
#include "document/LayoutDocument.h"
#include "document/PackageFiles.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "items/Item.h"
#include "foundation/FormatRegistry.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

int ask(const Document& document, const char* messageKey, const std::string& path)
{
    return kit::runAlertPanel(document.string("Save"), document.string(messageKey), document.string("Save"),
                              document.string("Cancel"), "", {path});
}

bool onDOSVolume(const std::string& path)
{
    std::string type;
    return kit::Workspace::sharedWorkspace().getFileSystemInfoForPath(path, nullptr, nullptr, nullptr, nullptr,
                                                                      &type) &&
           type == "DOS";
}

// The old file kept under the backup's name: a second link to it, else a
// copy. A missing file needs no backup.
bool keepOldFile(const std::string& path, const std::string& backup)
{
    if (!kit::FileManager::fileAttributesAtPath(path, false))
        return true;
    if (kit::FileManager::linkPath(path, backup))
        return true;
    return kit::FileManager::copyPath(path, backup);
}

// A folder of the older package form that a save may replace with a plain
// file: the document's own package, holding its archive, or any package that
// holds the archive and nothing else (all a save ever put in one). A folder
// with anything more is the user's. Empty when path is no such folder.
std::string replaceablePackageAt(const LayoutDocument& document, const std::string& path)
{
    const auto attributes = kit::FileManager::fileAttributesAtPath(path, true);
    if (!attributes || attributes->type != kit::FileType::Directory)
        return {};
    const std::string archive = kit::FileManager::stringByAppendingPathComponent(path, document.docEmbeddedFilename());
    if (path == document.filename())
        return kit::FileManager::fileExistsAtPath(archive) ? path : std::string();
    const auto names = kit::FileManager::directoryContentsAtPath(path);
    const auto inside = kit::FileManager::fileAttributesAtPath(archive, false);
    if (!names || names->size() != 1 || !inside || inside->type != kit::FileType::Regular)
        return {};
    return path;
}

// What stands under the backup's name: a backup of the document's (a file,
// an old package holding the archive, or an empty folder, all a save cut
// short may leave), or something else, a folder of other files or a
// device, which is not the save's to remove.
bool isOwnBackup(const LayoutDocument& document, const std::string& backup)
{
    const auto attributes = kit::FileManager::fileAttributesAtPath(backup, false);
    if (!attributes)
        return true;
    if (attributes->type == kit::FileType::Other)
        return false;
    if (attributes->type != kit::FileType::Directory)
        return true;
    if (kit::FileManager::fileAttributesAtPath(
            kit::FileManager::stringByAppendingPathComponent(backup, document.docEmbeddedFilename()), false))
        return true;
    const auto names = kit::FileManager::directoryContentsAtPath(backup);
    return names && names->empty();
}

// Why a write of the stored form failed: the user is told what to do about
// it, which differs (a folder to mend, memory to free, another format).
enum class WriteFailure { None, File, Memory, Limit };
struct WriteOutcome {
    WriteFailure failure = WriteFailure::None;
    // For a limit: which.
    std::string reason;
};

WriteOutcome failedWith(const std::string& path, const std::exception& e)
{
    std::fprintf(stderr, "Saving %s failed: %s\n", path.c_str(), e.what());
    if (kit::isMemoryShortage(e))
        return {WriteFailure::Memory, {}};
    // The archiver's own bounds (nesting, objects): the document holds
    // more than the stored form can.
    const auto* bound = dynamic_cast<const kit::Exception*>(&e);
    if (bound && bound->name() == kit::InternalInconsistencyException)
        return {WriteFailure::Limit, bound->reason()};
    return {WriteFailure::File, {}};
}

// The archive of the document written to path (atomically); never throws,
// so that a crash save goes on to the next document whatever this one met.
WriteOutcome writeStoredForm(LayoutDocument& document, const std::string& path, bool& hasUpdatingTokens)
{
    WriteOutcome outcome;
    // The archive of the document, its bytes handed to put as they are
    // written when there is one; false once it failed.
    const auto archive = [&](kit::Archiver& archiver) {
        try {
            // Nearly every object of a long document is a word or a paragraph;
            // plain words are written without an entry (and packed ones not
            // unpacked to be counted).
            std::size_t objects = 0;
            for (const TextFlow* flow : document.flows())
                objects += flow->paragraphList().size();
            archiver.expectObjects(objects);
            archiver.encodeRootObject(&document);
            if (archiver.readContext<TokenArchiving>().hasUpdatingTokens)
                hasUpdatingTokens = true;
            archiver.finish();
            return true;
        } catch (const std::exception& e) {
            outcome = failedWith(path, e);
            return false;
        }
    };
    try {
        bool written = false;
        if (!replaceablePackageAt(document, path).empty()) {
            // A package may have to be written twice over: its bytes are kept.
            kit::Archiver archiver;
            written = archive(archiver) && writePackageAsFile(path, document.docEmbeddedFilename(), archiver.bytes());
        } else {
            // Any other folder, and whatever else is not a plain file, stays
            // what it is: the atomic write refuses it. The archive goes to
            // the new file as it is made: a long document's bytes are never
            // all in memory at once.
            constexpr std::size_t pieceSize = 1 << 20;
            written = kit::FileManager::writeFileAtomically(path, [&](const kit::FileManager::PutBytes& put) {
                kit::Archiver archiver;
                archiver.handBytesTo(put, pieceSize);
                return archive(archiver) && put(archiver.bytes());
            });
        }
        if (!written && outcome.failure == WriteFailure::None)
            outcome.failure = WriteFailure::File;
    } catch (const std::exception& e) {
        outcome = failedWith(path, e);
    }
    return outcome;
}

} // namespace

bool DocumentFile::writeArchive(const std::string& path)
{
    return writeStoredForm(document_, path, hasUpdatingTokens_).failure == WriteFailure::None;
}

bool DocumentFile::saveFile(const std::string& path, bool keepBackup)
{
    LayoutDocument& document = document_;
    if (document.saveFlag() == Document::SaveModeSaveTo && !document.named())
        document.setSaveFlag(Document::SaveModeSave);
    const bool saveTo = document.saveFlag() == Document::SaveModeSaveTo;
    std::string backup;
    const std::string& current = document.filename();
    bool written = false;
    WriteOutcome outcome{WriteFailure::File, {}};
    bool backupMade = false;
    int answer = kit::AlertDefaultReturn;
    // Memory may run out in any step of the save, the archive's or not.
    try {
        backup = path + "~";
        const auto attributes = kit::FileManager::fileAttributesAtPath(path, true);
        if (!kit::FileManager::canSaveToPath(path, replaceablePackageAt(document, path))) {
            // Nothing is written, and no backup made, over a file the user may
            // not change or over what is not a document's file at all.
        } else if (saveTo || !document.named() || (!current.empty() && path != current)) {
            // Another file than the document's own: no backup, no date check.
            outcome = writeStoredForm(document, path, hasUpdatingTokens_);
        } else {
            if (attributes && lastModifyTime_ && *lastModifyTime_ < attributes->modificationDate) {
                answer = ask(document, "SaveStaleDate", path);
                if (answer != kit::AlertDefaultReturn)
                    return false;
            }
            backupMade = true;
            // What is no backup of the document's is not the save's to remove;
            // an old backup of its own may not go. Either way the user says
            // whether to save without a backup.
            if (!isOwnBackup(document, backup) || (kit::FileManager::fileAttributesAtPath(backup, false) &&
                                                   !kit::FileManager::removeFileAtPath(backup) && errno != ENOENT)) {
                answer = ask(document, "SaveNoBackup", backup);
                std::fprintf(stderr, "can't remove %s\n", backup.c_str());
                backupMade = false;
            } else if (onDOSVolume(backup) || !keepOldFile(path, backup)) {
                answer = ask(document, "SaveNoBackup", path);
                std::fprintf(stderr, "Backup: can't rename %s to %s\n", path.c_str(), backup.c_str());
                backupMade = false;
            }
            if (answer != kit::AlertDefaultReturn)
                return false;
            outcome = writeStoredForm(document, path, hasUpdatingTokens_);
        }
    } catch (const std::exception& e) {
        if (!kit::isMemoryShortage(e))
            throw;
        outcome = {WriteFailure::Memory, {}};
    }
    written = outcome.failure == WriteFailure::None;

    if (!written && outcome.failure == WriteFailure::Memory) {
        // Told in the room set aside for telling: there may be none other.
        (void)kit::ranWithReserve([&] {
            kit::beep();
            kit::runAlertPanel(document.string("Save"), document.string("SaveNoMemory"), document.string("OK"), "",
                               "", {path});
        });
        return false;
    }
    if (!written) {
        kit::beep();
        if (outcome.failure == WriteFailure::Limit)
            kit::runAlertPanel(document.string("Save"), document.string("SaveBeyondLimit"), document.string("OK"),
                               "", "", {path, outcome.reason});
        else
            kit::runAlertPanel(document.string("Save"), document.string("SaveError"), document.string("OK"), "",
                               "", {path});
        return false;
    }
    if (!saveTo) {
        if (backupMade && !keepBackup)
            kit::FileManager::removeFileAtPath(backup);
        document.setFilename(path);
    }
    document.display().updateWindowTitles();
    const auto now = kit::FileManager::fileAttributesAtPath(path, true);
    lastModifyTime_ = now ? std::optional<double>(now->modificationDate) : std::nullopt;
    return true;
}

void DocumentFile::documentDidSave()
{
    LayoutDocument& document = document_;
    if (document.saveFlag() != Document::SaveModeSaveTo) {
        document.setEdited(false);
        // Undoing or redoing back to this point leaves the document
        // unedited again, and nothing else does.
        document.undoInfo()->documentDidSave();
    }
    if (DocumentDelegate* delegate = document.documentDelegate())
        delegate->documentDidSave(&document);
    if (hasUpdatingTokens_) {
        // Tokens showed the time of saving while they were written.
        for (TextFlow* flow : document.flows())
            for (const auto& paragraph : flow->paragraphList())
                if (paragraph->dirty())
                    paragraph->recompute();
        document.display().notifyUpdate(document.display().mainView(), nullptr);
        hasUpdatingTokens_ = false;
    }
}

int DocumentFile::saveForeignFile(const std::string& path, bool withBackup, bool* lostData)
{
    if (lostData)
        *lostData = false;
    const FormatRegistry* formats = applicationFormats(document_.services());
    if (const Format* format = formats ? formats->formatForSaveType(document_.fileFormat()) : nullptr)
        return format->write(*this, path, withBackup, lostData);
    return 5;
}

void DocumentFile::dropOthersObjectsFromKeptLists()
{
    // The kept objects' addresses scattered over a table four times their
    // number: a word's address, which is never kept, is answered in a probe
    // or two (a table that keeps neighbours together would probe long runs).
    std::size_t capacity = 16;
    while (capacity < 4 * keptFromReading_.size())
        capacity *= 2;
    const int shift = 64 - (std::bit_width(capacity) - 1);
    const std::size_t mask = capacity - 1;
    std::vector<const kit::Object*> table(capacity, nullptr);
    auto home = [&](const kit::Object* o) {
        return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(o)) * 0x9E3779B97F4A7C15ull) >> shift);
    };
    for (const auto& object : keptFromReading_) {
        std::size_t i = home(object.get());
        while (table[i] && table[i] != object.get())
            i = (i + 1) & mask;
        table[i] = object.get();
    }
    auto kept = [&](const kit::Object* o) {
        for (std::size_t i = home(o); table[i]; i = (i + 1) & mask)
            if (table[i] == o)
                return true;
        return false;
    };
    for (const auto& object : keptFromReading_)
        if (auto* list = dynamic_cast<kit::Array*>(object.get()))
            list->removeUnownedObjectsIf([&](const kit::Object* element) { return !kept(element); });
}
