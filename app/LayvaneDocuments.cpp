// The list of open documents and the commands of the File menu: which
// document is made or reused, and what is done with it around its own
// reading, saving and closing.

#include "app/Layvane.h"

#include "appkit/MenuItem.h"
#include "appkit/OpenPanel.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/MemoryShortage.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/Preferences.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "view/PageView.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The one name of a file: absolute, with "." and ".." and symbolic links
// resolved (as far as the path exists). Two names of one file must never
// give two documents, each saving over the other.
std::string canonicalPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::path(path);
    if (absolute.is_relative())
        absolute = std::filesystem::path(kit::FileManager::currentDirectoryPath()) / absolute;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        canonical = absolute.lexically_normal();
    std::string result = canonical.string();
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Whether two names stand for one file: the same canonical path, or the
// same file on disk (hard links).
bool sameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (canonicalPath(a) == canonicalPath(b))
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

void bringToFront(LayoutDocument* document)
{
    if (document->display().views().empty())
        return;
    if (kit::Window* window = document->display().views().front()->window())
        window->makeKeyAndOrderFront(nullptr);
}

// The one document open, untitled and not edited since it was made (the
// one a launch or New made, never typed into): a file the user opens next
// takes its place, as it was only there to be written in.
LayoutDocument* untouchedUntitled(const std::vector<LayoutDocument*>& documents)
{
    if (documents.size() != 1)
        return nullptr;
    LayoutDocument* only = documents.front();
    return only->named() || only->isEdited() || only->isTemplate() ? nullptr : only;
}

// Closes the untouched document once another came: only while it is still
// open and still untouched.
void replaceUntouched(LayoutDocument* untouched, LayoutDocument* opened, const std::vector<LayoutDocument*>& documents)
{
    if (!untouched || !opened || opened == untouched || untouched->isEdited() ||
        std::find(documents.begin(), documents.end(), untouched) == documents.end())
        return;
    (void)untouched->close(nullptr);
}

} // namespace

LayoutDocument* Layvane::findDocumentNamed(const std::string& name) const
{
    for (const auto& document : documents_)
        if (document->filename() == name)
            return document.get();
    return nullptr;
}

LayoutDocument* Layvane::openFile(const std::string& asked, bool display)
{
    if (asked.empty())
        return nullptr;
    const bool wasOpening = openingFile_;
    LayoutDocument* document = nullptr;
    std::optional<std::vector<LayoutDocument*>> listedBefore;
    // The document read joins the list itself. Memory that runs out on the
    // way fails this file alone.
    const bool read = kit::ranWithinMemory([&] {
        listedBefore = documents();
        const std::string path = canonicalPath(asked);
        for (const auto& open : documents_) {
            if (open->named() && sameFile(open->filename(), path)) {
                bringToFront(open.get());
                document = open.get();
                return;
            }
        }
        openingFile_ = true;
        std::unique_ptr<LayoutDocument> reader = documentClass();
        document = reader->file().initFromFile(path, display);
    });
    openingFile_ = wasOpening;
    if (!read)
        (void)kit::ranWithReserve([&] {
            // A document that joined the list before memory ran out is
            // not left open half made, as though the file had opened.
            if (listedBefore)
                for (const auto& listed : documents_)
                    if (std::find(listedBefore->begin(), listedBefore->end(), listed.get()) == listedBefore->end())
                        listed->delayedCloseAndFree();
            // Told whether shown or not: the caller of an open not shown (a
            // merge reading its data) only sees that nothing came.
            kit::runAlertPanel(valueForStringKey("ImportProblem"), valueForStringKey("ImportNotifyZyn"), "", "", "");
        });
    return read ? document : nullptr;
}

LayoutDocument* Layvane::readTemplate(const std::string& asked, bool display)
{
    if (asked.empty())
        return nullptr;
    // A template is read afresh even when it is open for editing: the open
    // one must not become the new untitled document.
    const bool wasOpening = openingFile_;
    openingFile_ = true;
    std::unique_ptr<LayoutDocument> reader = documentClass();
    // Its date and time tokens become fixed text.
    reader->file().setConvertToFixedTokens(true);
    LayoutDocument* document = reader->file().initFromFile(canonicalPath(asked), display);
    openingFile_ = wasOpening;
    return document;
}

LayoutDocument* Layvane::newGeneric(bool display)
{
    std::unique_ptr<LayoutDocument> document = documentClass();
    document->setup();
    prepareNewDocument(*document);
    document->setFilename(newUntitled(this));
    LayoutDocument* raw = document.get();
    addDocument(std::move(document));
    raw->display().newView(nullptr, raw->pageList().firstPageNum(), display);
    return raw;
}

LayoutDocument* Layvane::new_(bool display)
{
    if (mainPageView_)
        mainPageView()->endEditingIfNeeded();
    setMainPageView(nullptr);
    LayoutDocument* document = nullptr;
    const std::optional<std::string>& templateFile = preferences()->templateFile();
    if (templateFile && !templateFile->empty())
        document = readTemplate(*templateFile, display);
    if (!document)
        document = newGeneric(display);
    else
        document->transformToNewUntitled();
    documentDidCreate(document);
    return document;
}

LayoutDocument* Layvane::openWithPanel(bool display, bool fromTemplate)
{
    kit::OpenPanel* panel = openPanel(true);
    const std::optional<std::string>& folder =
        fromTemplate ? preferences()->templateDir() : preferences()->loadSaveDir();
    const std::vector<std::string> types = openTypes();
    panel->setPackageTypes(packageTypes());
    const int answer = folder && !folder->empty() ? panel->runModalForDirectory(*folder, "", types)
                                                  : panel->runModalForTypes(types);
    // The panel is shared: its next user (Place, merge data) opens no packages.
    panel->setPackageTypes({});
    LayoutDocument* last = nullptr;
    if (answer == 1) {
        if (mainPageView_)
            mainPageView()->endEditingIfNeeded();
        LayoutDocument* untouched = untouchedUntitled(documents());
        const std::vector<std::string> chosen = panel->filenames();
        for (const std::string& file : chosen) {
            last = fromTemplate ? readTemplate(file, display) : openFile(file, display);
            if (last && (fromTemplate || last->isTemplate() || last->isForeign()))
                last->transformToNewUntitled();
        }
        replaceUntouched(untouched, last, documents());
    }
    documentDidCreate(nullptr);
    return last;
}

LayoutDocument* Layvane::newFromTemplate(bool display)
{
    return openWithPanel(display, true);
}

LayoutDocument* Layvane::openTemplate(bool display)
{
    kit::OpenPanel* panel = openPanel(true);
    const std::string folder = preferences()->templateDir().value_or("");
    const std::vector<std::string> types = openTypes();
    panel->setPackageTypes(packageTypes());
    const int answer =
        !folder.empty() ? panel->runModalForDirectory(folder, "", types) : panel->runModalForTypes(types);
    panel->setPackageTypes({});
    LayoutDocument* last = nullptr;
    if (answer == 1) {
        if (mainPageView_)
            mainPageView()->endEditingIfNeeded();
        for (const std::string& file : panel->filenames())
            last = openFile(file, display);
    }
    return last;
}

void Layvane::saveAll(kit::Object* sender)
{
    const std::vector<LayoutDocument*> list = documents();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        LayoutDocument* document = *it;
        if (!document->isEdited())
            continue;
        bringToFront(document);
        document->save(sender);
    }
}

bool Layvane::applicationOpenFile(const std::string& path)
{
    LayoutDocument* untouched = untouchedUntitled(documents());
    LayoutDocument* document = openFile(path, true);
    if (!document)
        return false;
    replaceUntouched(untouched, document, documents());
    openPanel(true)->setDirectory(kit::FileManager::stringByDeletingLastPathComponent(document->filename()));
    if (document->isForeign())
        document->transformToNewUntitled();
    return true;
}

void Layvane::applicationDidBecomeActive()
{
    // Object links whose source files changed while the program was away.
    (void)refreshObjectLinks(nullptr, std::string());
    LayoutDocument* main = mainDocument();
    if (main)
        main->links().notifyAppDidBecomeActive();
    // A document may close while it looks at its files: walk a copy, and
    // skip what has left the list since.
    const std::vector<LayoutDocument*> list = documents();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == main)
            continue;
        const auto now = documents();
        if (std::find(now.begin(), now.end(), *it) != now.end())
            (*it)->links().notifyAppDidBecomeActive();
    }
}

bool Layvane::validateMenuItem(kit::MenuItem* item)
{
    followMainWindow();
    const std::string& action = item->action();
    LayoutDocument* document = mainDocument();
    if (action == "revert:")
        return document && document->named();
    static const std::set<std::string> needDocument = {"close:",         "save:",          "saveAs:",
                                                        "saveAll:",       "saveAsTemplate:", "runPageLayout:",
                                                        "runPaper:",      "saveTo:",        "printDocument:"};
    if (needDocument.count(action) && !document)
        return false;
    // The shared Info menu's Show Info Panel is the word processor's alone.
    if (action == "showInfoPanel:" && !respondsToSelector(action))
        return false;
    // The panel commands, as their rows say.
    return canRunPanel(action);
}

bool Layvane::pasteStuffFromPasteBoard(kit::Pasteboard* pasteboard, TextItem* column)
{
    if (!pasteboard || !column)
        return false;
    return column->paste(*pasteboard, false, mainPageView_.get());
}

bool Layvane::newFromSelection(kit::Pasteboard* pasteboard, std::string* error)
{
    LayoutDocument* document = new_(true);
    if (!document || document->pageList().numPages() == 0) {
        if (error)
            *error = "No document";
        return false;
    }
    TextItem* column = nullptr;
    if (Page* page = document->pageList().pageAt(0))
        for (const auto& item : page->pageItems())
            if ((column = dynamic_cast<TextItem*>(item.get())))
                break;
    if (!column) {
        if (error)
            *error = "No text frame";
        return false;
    }
    if (mainPageView_)
        mainPageView()->beginEditingItem(column);
    const bool pasted = pasteStuffFromPasteBoard(pasteboard, column);
    if (mainPageView_)
        mainPageView()->setNeedsDisplay(true);
    return pasted;
}

bool Layvane::stuffFromSelection(kit::Pasteboard* pasteboard, std::string* error)
{
    LayoutDocument* document = mainDocument();
    if (!document)
        return false;
    TextItem* column = document->selection().activeTextItem();
    if (!column) {
        for (Item* item : document->selection().selected())
            if ((column = dynamic_cast<TextItem*>(item)))
                break;
    }
    if (!column) {
        if (error)
            error->clear();
        return false;
    }
    const bool pasted = pasteStuffFromPasteBoard(pasteboard, column);
    if (mainPageView_)
        mainPageView()->setNeedsDisplay(true);
    return pasted;
}
