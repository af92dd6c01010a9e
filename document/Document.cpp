/*
 * Runs the save conversation shared by all documents. save, saveAs and saveAsTemplate set the save
 * mode, and the last two lend a delegate panel's view to the save panel. After the user picks a
 * path, another open document on that file must be closed before doSave runs documentWillSave,
 * saveFile and documentDidSave in that order. The subclass does the actual writing through
 * saveFile and writeToPath. The crash copy tries a list of folders in turn, using a name that
 * never overwrites an existing file, and reports progress straight to standard error.
 */
#include "document/Document.h"

#include "appkit/Panel.h"
#include "appkit/SavePanel.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/ProcessInfo.h"
#include "document/DocumentDelegate.h"
#include "document/LayoutDocument.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

const Preferences* preferencesOf(const Document& document)
{
    Services* services = document.services();
    return services ? services->preferences() : nullptr;
}

// Without services or preferences there are no backups.
bool keepsBackups(const Document& document)
{
    const Preferences* preferences = preferencesOf(document);
    return preferences && preferences->autoBackupOnSave();
}

// An empty save folder counts as none, so the panel's folder is left to the panel.
std::string preferredSaveFolder(const Document& document)
{
    const Preferences* preferences = preferencesOf(document);
    if (preferences && preferences->loadSaveDir() && !preferences->loadSaveDir()->empty())
        return *preferences->loadSaveDir();
    return {};
}

// "_CRASH" before the last dot of the name, then the document's own
// extension: the copy holds the document's own stored form, whatever format
// its file was kept in ("mine.rtf" gives "mine_CRASH.lvb" in the page
// layout program). "-2", "-3"... follow "_CRASH" while such a file exists.
std::string crashName(const std::string& folder, const std::string& name, const std::string& extension)
{
    // A dot at position 0 is not taken as an extension, so ".profile" keeps its whole name as the
    // stem.
    const auto dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string tail = extension.empty() ? std::string() : "." + extension;
    // With no document extension, the name's own extension is kept: "a.txt" becomes "a_CRASH.txt",
    // and "notes" becomes "notes_CRASH".
    if (extension.empty() && dot != std::string::npos && dot != 0)
        tail = name.substr(dot);
    // The first try has no number. Later tries add "-2", "-3" and so on, up to the first path that
    // has no file attributes.
    for (int n = 1;; ++n) {
        const std::string candidate = kit::FileManager::stringByAppendingPathComponent(
            folder, stem + "_CRASH" + (n > 1 ? "-" + std::to_string(n) : std::string()) + tail);
        if (!kit::FileManager::fileAttributesAtPath(candidate, false))
            return candidate;
    }
}

// The same file, whether it exists yet or not.
bool sameFile(const std::string& a, const std::string& b)
{
    // weakly_canonical resolves the part of the path that exists. When it fails, the lexically
    // normalised path is used instead, so a file that does not exist yet can still be compared.
    const auto canonical = [](const std::string& path) {
        std::error_code error;
        std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
        return error ? std::filesystem::path(path).lexically_normal() : result;
    };
    if (canonical(a) == canonical(b))
        return true;
    std::error_code error;
    // equivalent matches two different paths that reach one existing file. With the error code it
    // answers false rather than throwing.
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

// An untitled name is not a named one (setFilename would say so, but the
// services it asks are the subclass's, not made yet).
Document::Document(const Strings* strings) : filename_(stringFor(strings, "Untitled")) {}

Document::~Document() = default;

std::string Document::string(const std::string& key) const
{
    return tableString(services(), key);
}

DocumentDelegate* Document::documentDelegate() const { return dynamic_cast<DocumentDelegate*>(services()); }

void Document::setFilename(const std::string& name)
{
    filename_ = name;
    const std::string untitled = string("Untitled");
    // The check is a prefix test against the localised text. "Untitled 2" counts as unnamed, while
    // "/home/u/Untitled" is named because it does not begin with that text.
    named_ = !name.empty() && !(name.size() >= untitled.size() && name.compare(0, untitled.size(), untitled) == 0);
}

void Document::addCustomColor(const std::string& name)
{
    // A name already in the list is ignored, so each colour keeps the position where it was first
    // met.
    if (std::find(docCustomColors_.rbegin(), docCustomColors_.rend(), name) == docCustomColors_.rend())
        docCustomColors_.push_back(name);
}

std::string Document::customColorAt(int index) const
{
    return index >= 0 && std::size_t(index) < docCustomColors_.size() ? docCustomColors_[std::size_t(index)]
                                                                        : std::string();
}

void Document::emptyDocument()
{
    filename_.clear();
    named_ = false;
    fileFormat_.clear();
    destroyCustomColors();
}

Document* Document::close(kit::Object*) { return this; }

Document* Document::emergencyClose(kit::Object*) { return this; }

bool Document::documentDidImport(kit::Object*) { return false; }

bool Document::saveFile(const std::string&, bool) { return false; }

// The backup choice comes from the preferences; with no services, no backup is made.
bool Document::saveFile(const std::string& path) { return saveFile(path, keepsBackups(*this)); }

bool Document::writeToPath(const std::string&) { return false; }

bool Document::documentWillSave(const std::string& path)
{
    filenameSavingIn_ = path;
    return true;
}

void Document::documentDidSave(const std::string&) { filenameSavingIn_.clear(); }

// documentDidSave runs only after a successful write. If either earlier step fails, the remaining
// steps are skipped.
bool Document::doSave(kit::Object*, const std::string& filename, bool backup)
{
    if (!documentWillSave(filename))
        return false;
    if (!saveFile(filename, backup))
        return false;
    documentDidSave(filename);
    return true;
}

bool Document::save(kit::Object* sender)
{
    saveFlag_ = SaveModeSave;
    // A named document saves over its own file with no panel; an unnamed one goes through Save As.
    if (named_)
        return doSave(sender, filename_, keepsBackups(*this));
    return saveAs(sender);
}

namespace {

// The accessory panel's content view, lent to the save panel while it runs.
struct LentAccessory {
    // Takes the content view out of the panel, leaving the panel empty while the save panel holds
    // the view. The destructor puts back whatever view is held by then.
    explicit LentAccessory(kit::Panel* panel) : panel(panel)
    {
        if (panel)
            view = panel->setContentView(nullptr);
    }
    ~LentAccessory()
    {
        if (panel && view)
            panel->setContentView(std::move(view));
    }
    kit::Panel* panel;
    std::unique_ptr<kit::View> view;
};

} // namespace

bool Document::saveAs(kit::Object* sender)
{
    saveFlag_ = SaveModeSave;
    DocumentDelegate* delegate = documentDelegate();
    LentAccessory accessory(delegate ? delegate->saveAsAccessoryPanel() : nullptr);
    // runSavePanel hands the view back into accessory.view before returning, so LentAccessory's
    // destructor can return it to its panel.
    return runSavePanel(sender, accessory.view, documentExtension(), false);
}

bool Document::saveAsTemplate(kit::Object* sender)
{
    saveFlag_ = SaveModeTemplate;
    const bool wasTemplate = template_;
    // The mark is set before the panel runs so that the written file carries it.
    setTemplate(true);
    DocumentDelegate* delegate = documentDelegate();
    LentAccessory accessory(delegate ? delegate->saveAsTemplateAccessoryPanel() : nullptr);
    const bool saved = runSavePanel(sender, accessory.view, templateExtension(), true);
    // A cancelled or failed save leaves the document what it was.
    if (!saved)
        setTemplate(wasTemplate);
    return saved;
}

bool Document::runSavePanel(kit::Object* sender, std::unique_ptr<kit::View>& accessoryView,
                            const std::string& extension, bool isTemplate)
{
    kit::SavePanel* panel = kit::SavePanel::savePanel();
    // The save panel may already have had an accessory view; it is kept and restored when this
    // call ends.
    std::unique_ptr<kit::View> previous = panel->setAccessoryView(std::move(accessoryView));
    struct GiveBack {
        kit::SavePanel* panel;
        std::unique_ptr<kit::View>& view;
        std::unique_ptr<kit::View> previous;
        // Runs on every return, including the early ones. It gives the caller's view back and puts
        // the earlier accessory view back on the panel.
        ~GiveBack() { view = panel->setAccessoryView(std::move(previous)); }
    } giveBack{panel, accessoryView, std::move(previous)};

    std::string folder;
    std::string name;
    if (named_) {
        folder = kit::FileManager::stringByDeletingLastPathComponent(filename_);
        name = kit::FileManager::lastPathComponent(filename_);
    } else {
        // An unnamed document starts in the preferred save folder with no suggested name.
        folder = preferredSaveFolder(*this);
    }
    if (isTemplate) {
        // The folder argument is ignored. The alert names the templates folder that could not be
        // made, not the panel's folder.
        if (!createTemplateDir(folder)) {
            const Preferences* preferences = preferencesOf(*this);
            const std::string templates = preferences && preferences->templateDir() &&
                                                  !preferences->templateDir()->empty()
                                              ? *preferences->templateDir()
                                              : kit::ProcessInfo::homeDirectory();
            const std::string title = string("TemplateBadDir");
            kit::runAlertPanel(title, title, "", "", "", {templates});
            return false;
        }
        if (!name.empty())
            name = kit::FileManager::stringByDeletingPathExtension(name) + "." + templateExtension();
    }
    panel->setRequiredFileType(extension);
    if (panel->runModalForDirectory(folder, name) != kit::FileHandlingPanelOKButton)
        return false;
    const std::string chosen = panel->filename();
    // When the user keeps the other document open, nothing is saved.
    if (!closeOtherDocumentOn(sender, chosen))
        return false;
    return doSave(sender, chosen, keepsBackups(*this));
}

bool Document::closeOtherDocumentOn(kit::Object* sender, const std::string& path)
{
    DocumentDelegate* delegate = documentDelegate();
    if (!delegate || path.empty())
        return true;
    for (LayoutDocument* other : delegate->documents()) {
        // Only other named documents whose file is the same as the path are asked about. The loop
        // returns at the first one found.
        if (other == this || !other->named() || !sameFile(other->filename(), path))
            continue;
        const int answer = kit::runAlertPanel(string("Save"), string("SaveOverOpen"),
                                              string("Cancel"), string("CloseAndSave"), "",
                                              {kit::FileManager::lastPathComponent(path)});
        // Closing asks about the other document's own changes; a close the
        // user refuses keeps both documents as they were.
        return answer == kit::AlertAlternateReturn && other->close(sender) == nullptr;
    }
    return true;
}

bool Document::createTemplateDir(const std::string&)
{
    const Preferences* preferences = preferencesOf(*this);
    std::string folder = preferences && preferences->templateDir() ? *preferences->templateDir() : std::string();
    if (folder.empty())
        folder = kit::ProcessInfo::homeDirectory();
    // A path that already exists counts as success.
    if (kit::FileManager::fileExistsAtPath(folder))
        return true;
    return kit::FileManager::createDirectoryAtPath(folder, false);
}

bool Document::fileKnowsObjectLinks(const std::string& path) const
{
    const std::string extension = kit::FileManager::pathExtension(path);
    // Only the extension of the path is compared; the file itself is not read.
    return extension == documentExtension() || extension == templateExtension();
}

bool Document::shouldClose()
{
    if (!edited_)
        return true;
    const int answer =
        kit::runAlertPanel(string("Save"), string("SaveChanges"), string("SaveButtonYES"),
                           string("SaveButtonNO"), string("Cancel"),
                           {kit::FileManager::lastPathComponent(filename_)});
    // The default button saves, and the answer is whether the save succeeded. The alternate button
    // closes without saving; any other answer cancels.
    if (answer == kit::AlertDefaultReturn)
        return save(this);
    return answer == kit::AlertAlternateReturn;
}

namespace {

// The folders a crash copy is tried in, in turn: beside the file (a
// folder that cannot be written, a full disk), then where an untitled
// document's copy goes, the save folder and the home folder.
std::vector<std::string> crashFolders(const Document& document)
{
    std::vector<std::string> folders;
    // An unnamed document has no folder of its own, so the list starts at the save folder.
    if (document.named())
        folders.push_back(kit::FileManager::stringByDeletingLastPathComponent(document.filename()));
    auto add = [&](const std::string& folder) {
        // Empty and repeated folders are skipped, so a file already in the home folder is not
        // tried twice.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    add(preferredSaveFolder(document));
    add(kit::ProcessInfo::homeDirectory());
    return folders;
}

std::string crashFileName(const Document& document)
{
    std::string name = kit::FileManager::lastPathComponent(document.filename());
    return name.empty() ? document.string("Untitled") : name;
}

// Straight to the descriptor: the crash save may run where the stream's lock
// is held by what it interrupted.
void crashLog(const std::string& text) { (void)!::write(STDERR_FILENO, text.data(), text.size()); }

} // namespace

std::string Document::crashPath() const
{
    // Only the first folder is used, and nothing is written. The actual copy may end up in a later
    // folder, or under a higher number if a file appears in the meantime.
    return crashName(crashFolders(*this).front(), crashFileName(*this), documentExtension());
}

bool Document::crashAs(kit::Object*, CrashRoute route)
{
    const std::vector<std::string> folders = crashFolders(*this);
    const std::string name = crashFileName(*this);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // The name is worked out again for each folder, because the numbering depends on which
        // files exist there.
        const std::string path = crashName(folders[i], name, documentExtension());
        // Inside a crash's handler the windows keep their titles: retitling
        // one talks to the display, whose lock the crash may hold.
        if (route == CrashRoute::Handler)
            Document::setFilename(path);
        else
            setFilename(path);
        crashLog("Crash saving: " + path + " ... ");
        if (writeToPath(path)) {
            crashLog("done.\n");
            return true;
        }
        crashLog(i + 1 < folders.size() ? "canceled.\n" : "canceled.");
    }
    // Inside a crash handler no close is attempted, since closing may touch windows.
    if (route == CrashRoute::RunLoop)
        emergencyClose(this);
    return false;
}
