// From a path to an open document: which reader a path goes to, reading the
// stored form (a plain file, or the archive inside an old package folder),
// completing the document, and revert.
//
// Files are read into memory whole, never mapped (readStoredForm): a file
// cut short by another program while it is open must not bring this one
// down. Only regular files and package folders are read; anything else is
// not a document. A read that fails in any way (a damaged archive, a refused
// version, an exception while the document completes itself) answers nil:
// the user's file is never taken for an empty document that a save would
// then write over it.

#include "document/DocumentFile.h"

#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/MemoryShortage.h"
#include "core/Unarchiver.h"
#include "document/DocumentDelegate.h"
#include "document/DocumentFiles.h"
#include "document/LayoutDocument.h"
#include "document/PackageFiles.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "document/UndoInfo.h"
#include "document/ZynDocumentContents.h"
#include "foundation/CommonHelpers.h"
#include "foundation/FormatRegistry.h"
#include "foundation/Services.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

std::string& currentFileNameStorage()
{
    static std::string name;
    return name;
}

// currentFileName names the path for the length of one open.
class OpeningFile {
public:
    explicit OpeningFile(const std::string& path) { currentFileNameStorage() = path; }
    ~OpeningFile() { currentFileNameStorage().clear(); }
    OpeningFile(const OpeningFile&) = delete;
    OpeningFile& operator=(const OpeningFile&) = delete;
};

void cannotOpen(const Document& document, const std::string& path)
{
    kit::beep();
    kit::runAlertPanel(document.string("BadDoc"), document.string("BadDocCannotOpen"), "", "", "", {path});
}

} // namespace

DocumentFile::DocumentFile(LayoutDocument& document) : document_(document) {}

DocumentFile::~DocumentFile() = default;

const std::string& DocumentFile::currentFileName() { return currentFileNameStorage(); }

LayoutDocument* DocumentFile::initFromFile(const std::string& asked, bool view, bool forRevert)
{
    DocumentDelegate* delegate = document_.documentDelegate();
    LayoutDocument* opened = nullptr;
    bool reported = false;
    if (!asked.empty()) {
        std::string path = asked;
        // The archive inside a package stands for the package.
        if (kit::FileManager::lastPathComponent(path) == document_.docEmbeddedFilename())
            path = kit::FileManager::stringByDeletingLastPathComponent(path);
        const std::string extension = kit::FileManager::pathExtension(path);
        // A package saved as a file by a save that was cut short may have
        // left the path empty and both versions beside it.
        if (_canInitPrivateType(extension))
            recoverInterruptedPackageSave(path, document_.docEmbeddedFilename());
        else if (document_._canInitOtherType(extension))
            recoverInterruptedPackageSave(path, "SYB.typedstream");
        OpeningFile current(asked);
        // After a revert the document (and this role) may be gone: nothing
        // of it is used once a reader has run.
        if (_canInitPrivateType(extension)) {
            opened = _initFromPrivateTypeFile(path, view, forRevert);
            reported = forRevert; // a failed revert says so itself
        } else if (document_._canInitOtherType(extension)) {
            opened = document_._initFromOtherTypeFile(path, view, forRevert);
        } else {
            opened = document_._initFromAlienTypeFile(path, view, forRevert);
            reported = true;
        }
        if (opened) {
            const auto attributes = kit::FileManager::fileAttributesAtPath(path, true);
            opened->file().setLastModifyTime(attributes ? std::optional<double>(attributes->modificationDate)
                                                        : std::nullopt);
        }
    }
    // The stack starts at the file's state: undoing back to it leaves the
    // document unedited.
    if (opened)
        opened->undoInfo()->documentDidOpen();
    if (opened && view)
        opened->file()._warnForBadGraphicLinks();
    if (!opened && !reported)
        cannotOpen(document_, asked);
    if (!forRevert && delegate)
        delegate->documentDidCreate(opened);
    return opened;
}

bool DocumentFile::_canInitPrivateType(const std::string& extension) const
{
    return !extension.empty() &&
           (extension == document_.documentExtension() || extension == document_.templateExtension());
}

bool DocumentFile::_canInitOtherType(const std::string& extension)
{
    return extension == "syb" || extension == "syt";
}

LayoutDocument* DocumentFile::_initFromPrivateTypeFile(const std::string& path, bool view, bool forRevert)
{
    bool isPackage = false;
    std::optional<kit::FileBytes> data = readStoredForm(path, document_.docEmbeddedFilename(), &isPackage);
    if (forRevert) {
        if (data)
            return revertFromData(data->view(), isPackage);
        // A file gone or unreadable is a revert that failed, and says so.
        kit::runAlertPanel(document_.string("Revert"), document_.string("RevertError"), "", "", "");
        return nullptr;
    }
    DocumentDelegate* delegate = document_.documentDelegate();
    // Nothing could own the document without the delegate's list.
    if (!data || !delegate)
        return nullptr;
    const int fontsMissing = unfoundFontCount;
    std::unique_ptr<LayoutDocument> document = initFromStream(std::move(*data), isPackage);
    if (!document)
        return nullptr;
    if (kit::FileManager::pathExtension(path) == document_.templateExtension())
        document->setTemplate(true);
    document->setFilename(path);
    document->setup();
    // Fonts put in place of missing ones are a change the user may save.
    document->setEdited(unfoundFontCount != fontsMissing);
    // Only memory keeps a window from being made: the open fails as one
    // that ran out of it.
    if (!document->display().newView(nullptr, document->pageList().firstPageNum(), view))
        throw std::bad_alloc();
    LayoutDocument* opened = document.get();
    delegate->addDocument(std::move(document));
    return opened;
}

LayoutDocument* DocumentFile::_initFromOtherTypeFile(const std::string& path, bool view, bool forRevert)
{
    (void)forRevert;
    const std::string extension = kit::FileManager::pathExtension(path);
    if (!_canInitOtherType(extension))
        return nullptr;
    DocumentDelegate* delegate = document_.documentDelegate();
    bool isPackage = false;
    std::optional<kit::FileBytes> data = readStoredForm(path, "SYB.typedstream", &isPackage);
    if (!data || !delegate)
        return nullptr;
    std::unique_ptr<LayoutDocument> document = initFromStream(std::move(*data), isPackage);
    if (!document)
        return nullptr;
    document->setForeign(true);
    if (extension == "syt")
        document->setTemplate(true);
    document->setFilename(path);
    document->setup();
    if (!document->display().newView(nullptr, document->pageList().firstPageNum(), view))
        throw std::bad_alloc();
    LayoutDocument* opened = document.get();
    delegate->addDocument(std::move(document));
    return opened;
}

LayoutDocument* DocumentFile::_initFromAlienTypeFile(const std::string& path, bool view, bool forRevert)
{
    (void)view;
    (void)forRevert;
    // No reader knows the file: the caller leaves the telling to this one.
    cannotOpen(document_, path);
    return nullptr;
}

std::unique_ptr<LayoutDocument> DocumentFile::initFromStream(std::string_view data, bool preOS)
{
    return loadFromStream(data, preOS);
}

std::unique_ptr<LayoutDocument> DocumentFile::initFromStream(kit::FileBytes&& data, bool preOS)
{
    try {
        kit::Unarchiver unarchiver(std::move(data));
        return loadFromDecoder(unarchiver, preOS);
    } catch (const std::exception& e) {
        // Memory that ran out is no fault of the file: the opening ends as
        // one that ran out, and says so.
        if (kit::isMemoryShortage(e))
            throw;
        std::fprintf(stderr, "Reading a document failed: %s\n", e.what());
        return nullptr;
    }
}

std::unique_ptr<LayoutDocument> DocumentFile::loadFromStream(std::string_view data, bool preOS)
{
    try {
        kit::Unarchiver unarchiver(data, kit::Unarchiver::BorrowBytes{});
        return loadFromDecoder(unarchiver, preOS);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Reading a document failed: %s\n", e.what());
        return nullptr;
    }
}

std::unique_ptr<LayoutDocument> DocumentFile::loadFromDecoder(kit::Unarchiver& unarchiver, bool preOS)
{
    // The archive of an old package is read as the package's version
    // unless it says it is of the current form.
    if (preOS)
        unarchiver.setOpenFileVersion(2.6f);
    if (!unarchiver.context())
        unarchiver.setContext(document_.services());
    unarchiver.readContext<TokenArchiving>().convertToFixedTokens = convertToFixedTokens_;
    std::unique_ptr<LayoutDocument> document = unarchiver.decodeOwnedObject<LayoutDocument>();
    if (!document)
        return nullptr;
    document->file().keptFromReading_ = unarchiver.releaseUnclaimed();
    document->file().dropOthersObjectsFromKeptLists();
    document->documentDidRead(&document_);
    return document;
}

void DocumentFile::_warnForBadGraphicLinks()
{
    const int missing = document_.links().linksInfo().missingLinks();
    if (missing == 0)
        return;
    kit::beep();
    kit::runAlertPanel(document_.string("MissingFiles"), document_.string("MissingFilesMsg"), "", "", "",
                       {static_cast<long long>(missing)});
}

bool DocumentFile::revert(kit::Object*)
{
    if (DocumentView* main = delegateMainView(document_.documentDelegate()))
        main->endEditingIfNeeded();
    if (!document_.named() || document_.filename().empty())
        return false;
    if (document_.isEdited()) {
        const int answer = kit::runAlertPanel(document_.string("Revert"), "%@ %@?", document_.string("Revert"),
                                              document_.string("Cancel"), "",
                                              {document_.string("RevertChanges"),
                                               kit::FileManager::lastPathComponent(document_.filename())});
        if (answer != kit::AlertDefaultReturn)
            return false;
    }
    DocumentDelegate* delegate = document_.documentDelegate();
    const std::string path = document_.filename(); // the document may be gone after the read
    if (delegate)
        delegate->setOpeningFile(true);
    initFromFile(path, true, true);
    if (delegate)
        delegate->setOpeningFile(false);
    return true;
}

LayoutDocument* DocumentFile::revertFromData(std::string_view data, bool isPackage)
{
    LayoutDocument& reverted = document_;
    const int fontsMissing = unfoundFontCount;
    // Where the main view showed the document, to show the new one there.
    DocumentView* remembered = nullptr;
    kit::Rect visible{};
    int displayedIndex = 0;
    if (DocumentView* main = delegateMainView(reverted.documentDelegate()); main && validView(&reverted, main)) {
        remembered = main;
        visible = main->visibleRect();
        if (Page* page = main->mostVisiblePage()) {
            displayedIndex = std::max(0, reverted.canvas().displayedIndexOfPage(page));
            convertVisibleRectToVisiblePage(page, &visible);
        }
    }
    std::unique_ptr<LayoutDocument> fresh = initFromStream(data, isPackage);
    DocumentDelegate* delegate = reverted.documentDelegate();
    if (!fresh || !delegate) {
        kit::runAlertPanel(reverted.string("Revert"), reverted.string("RevertError"), "", "", "");
        return nullptr;
    }
    LayoutDocument* document = fresh.get();
    // The new document goes by the same file.
    document->setFilename(reverted.filename());
    document->setTemplate(reverted.isTemplate());
    std::unique_ptr<LayoutDocument> old = delegate->removeDocument(&reverted);
    delegate->addDocument(std::move(fresh));

    // Nothing of the reverted document may stay in its views.
    for (DocumentView* view : reverted.display().views()) {
        view->endEditingIfNeeded();
        view->highlight(view->highlightedPage(), false);
        view->setDocument(document);
    }
    reverted.selection_.forgetItems();
    reverted.links_.linksInfo().empty();
    document->setup();
    document->display().takeViewsAndWindows(reverted.display_);
    document->display().updateWindowTitles();
    setDelegateMainView(reverted.documentDelegate(), nullptr);
    setDelegateMainView(reverted.documentDelegate(), remembered);

    kit::Window* window = remembered ? remembered->window() : nullptr;
    if (window)
        window->disableFlushWindow();
    document->notifyDocumentDidChangeSize();
    document->_forceSetEdited(unfoundFontCount != fontsMissing);
    if (remembered && document->canvas().numDisplayedPages() > 0) {
        const int index = std::min(displayedIndex, document->canvas().numDisplayedPages() - 1);
        Page* page = document->canvas().displayedPageAt(index);
        kit::Rect scroll = visible;
        getScrollRectForInitialPageRect(page->pageRect(), &scroll);
        if (window)
            window->enableFlushWindow();
        remembered->scrollRectToVisible(scroll);
        if (window)
            window->flushWindow();
        document->pageList().setActivePage(page);
    } else {
        if (window)
            window->enableFlushWindow();
        if (document->canvas().numDisplayedPages() > 0)
            document->pageList().setActivePage(document->canvas().displayedPageAt(0));
    }
    reverted.withdrawDelayedRequests();
    old.reset(); // the reverted document (and this role), when the list owned it
    return document;
}

void DocumentFile::setActiveDocumentContents(std::unique_ptr<ZynDocumentContents> contents)
{
    activeDocumentContents_ = std::move(contents);
}

std::unique_ptr<ZynDocumentContents> DocumentFile::takeActiveDocumentContents()
{
    return std::move(activeDocumentContents_);
}
