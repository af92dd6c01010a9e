// Writing the document file.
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

#include "document/LayoutDocument.h"

#include "appkit/Workspace.h"
#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/FileManager.h"
#include "document/DocumentDelegate.h"
#include "document/PackageFiles.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "items/Item.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <cerrno>
#include <cstdio>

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

// The document's own file when it is a folder of the older package form,
// holding its archive: the one folder a save may replace. Empty otherwise.
std::string ownPackageAt(const LayoutDocument& document, const std::string& path)
{
    if (path != document.filename())
        return {};
    const auto attributes = kit::FileManager::fileAttributesAtPath(path, true);
    if (!attributes || attributes->type != kit::FileType::Directory ||
        !kit::FileManager::fileExistsAtPath(
            kit::FileManager::stringByAppendingPathComponent(path, document.docEmbeddedFilename())))
        return {};
    return path;
}

// An old backup is a file (or an old package) of the document's; anything
// else under its name, a folder of other files or a device, is not the
// save's to remove.
bool removeOldBackup(const LayoutDocument& document, const std::string& backup)
{
    const auto attributes = kit::FileManager::fileAttributesAtPath(backup, false);
    if (!attributes)
        return true;
    if (attributes->type == kit::FileType::Directory &&
        !kit::FileManager::fileAttributesAtPath(
            kit::FileManager::stringByAppendingPathComponent(backup, document.docEmbeddedFilename()), false)) {
        errno = EISDIR;
        return false;
    }
    if (attributes->type == kit::FileType::Other) {
        errno = EINVAL;
        return false;
    }
    return kit::FileManager::removeFileAtPath(backup);
}

} // namespace

bool LayoutDocument::writeArchive(const std::string& path)
{
    std::string data;
    try {
        kit::Archiver archiver;
        archiver.encodeRootObject(this);
        data = archiver.bytes();
        if (archiver.readContext<TokenArchiving>().hasUpdatingTokens)
            hasUpdatingTokens_ = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Saving %s failed: %s\n", path.c_str(), e.what());
        return false;
    }
    if (!ownPackageAt(*this, path).empty())
        return writePackageAsFile(path, docEmbeddedFilename(), data);
    // Any other folder, and whatever else is not a plain file, stays what it
    // is: the atomic write refuses it.
    return kit::FileManager::writeFileAtomically(path, data);
}

bool LayoutDocument::writeToPath(const std::string& path) { return writeArchive(path); }

bool LayoutDocument::saveFile(const std::string& path, bool keepBackup)
{
    if (saveFlag() == SaveModeSaveTo && !named())
        setSaveFlag(SaveModeSave);
    const bool saveTo = saveFlag() == SaveModeSaveTo;
    const std::string current = filename();
    const std::string backup = path + "~";
    bool written = false;
    bool backupMade = false;
    int answer = kit::AlertDefaultReturn;

    const auto attributes = kit::FileManager::fileAttributesAtPath(path, true);
    if (!kit::FileManager::canSaveToPath(path, ownPackageAt(*this, path))) {
        // Nothing is written, and no backup made, over a file the user may
        // not change or over what is not a document's file at all.
    } else if (saveTo || !named() || (!current.empty() && path != current)) {
        // Another file than the document's own: no backup, no date check.
        written = writeArchive(path);
    } else {
        if (attributes && lastModifyTime_ && *lastModifyTime_ < attributes->modificationDate) {
            answer = ask(*this, "SaveStaleDate", path);
            if (answer != kit::AlertDefaultReturn)
                return false;
        }
        backupMade = true;
        if (kit::FileManager::fileAttributesAtPath(backup, false) && !removeOldBackup(*this, backup) &&
            errno != ENOENT) {
            answer = ask(*this, "SaveNoBackup", backup);
            std::fprintf(stderr, "can't remove %s\n", backup.c_str());
            backupMade = false;
        } else if (onDOSVolume(backup) || !keepOldFile(path, backup)) {
            answer = ask(*this, "SaveNoBackup", path);
            std::fprintf(stderr, "Backup: can't rename %s to %s\n", path.c_str(), backup.c_str());
            backupMade = false;
        }
        if (answer != kit::AlertDefaultReturn)
            return false;
        written = writeArchive(path);
    }

    if (!written) {
        kit::beep();
        kit::runAlertPanel(string("Save"), string("SaveError"), string("OK"), "", "",
                           {path});
        return false;
    }
    if (!saveTo) {
        if (backupMade && !keepBackup)
            kit::FileManager::removeFileAtPath(backup);
        setFilename(path);
    }
    updateWindowTitles();
    const auto now = kit::FileManager::fileAttributesAtPath(path, true);
    lastModifyTime_ = now ? std::optional<double>(now->modificationDate) : std::nullopt;
    return true;
}

void LayoutDocument::documentDidSave(const std::string& path)
{
    Document::documentDidSave(path);
    if (saveFlag() != SaveModeSaveTo) {
        setEdited(false);
        // Undoing or redoing back to this point leaves the document
        // unedited again, and nothing else does.
        undoInfo_->documentDidSave();
    }
    if (DocumentDelegate* delegate = documentDelegate())
        delegate->documentDidSave(this);
    if (hasUpdatingTokens_) {
        // Tokens showed the time of saving while they were written.
        for (TextFlow* flow : flows())
            for (const auto& paragraph : flow->paragraphList())
                if (paragraph->dirty())
                    paragraph->recompute();
        notifyUpdate(mainView(), nullptr);
        hasUpdatingTokens_ = false;
    }
}
