// Files that are not the native form, read through the import bundle, and
// saving in the native form or, by the document's file format, through the
// bundle's foreign save.

#include "app/ScrivlyDocument.h"

#include "app/Scrivly.h"
#include "app/ScrivlyPreferences.h"
#include "appkit/Application.h"
#include "appkit/Panel.h"
#include "appkit/ScrollView.h"
#include "items/TextItem.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/Exception.h"
#include "core/MemoryShortage.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/DocumentDelegate.h"
#include "document/Page.h"
#include "document/ZynDocumentContents.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/FormatRegistry.h"
#include "text/DocumentView.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* RTFFormat = "Rich Text Format (rtf)";
constexpr const char* RTFDFormat = "Rich Text Format Directory (rtfd)";
constexpr const char* ICFFormat = "Quorlen Interchange Format (icf)";
constexpr const char* ASCIIFormat = "ascii";

bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions)
{
    const std::string extension = kit::FileManager::pathExtension(path);
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return extension == e; });
}

// A web page by its name: ".html" or ".htm" in any case.
bool isHTMLName(const std::string& path)
{
    std::string extension = kit::FileManager::pathExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "html" || extension == "htm";
}

// The page as the contents the bundle reads: a folder holding it as
// "TXT.rtf", of the web page type.
std::unique_ptr<ZynDocumentContents> htmlContents(const std::string& data, const std::string& path)
{
    auto contents = ZynDocumentContents::initType(ZynHTMLPboardType);
    contents->addFile("TXT.rtf", data);
    std::string extension = kit::FileManager::pathExtension(path);
    contents->setExtension(extension.empty() ? std::string("html") : extension);
    return contents;
}

} // namespace

bool fileFormatPresent(const std::string& format)
{
    if (format.empty() || format == RTFDFormat || format == RTFFormat || format == ICFFormat || format == ASCIIFormat)
        return true;
    const std::vector<std::string> filtered = ZynDocumentContents::saveFileTypesForType(ZynICFPboardType);
    return std::find(filtered.begin(), filtered.end(), format) != filtered.end();
}

// ---- Reading.

bool ScrivlyDocument::_canInitStandardAlienType(const std::string& path) const
{
    const std::string extension = kit::FileManager::pathExtension(path);
    if (extension.empty())
        return false;
    if (isHTMLName(path))
        return true;
    const auto& types = standardAlienTypes();
    return std::find(types.begin(), types.end(), extension) != types.end();
}

bool ScrivlyDocument::_initFromStandardAlienFile(const std::string& path)
{
    std::unique_ptr<ZynDocumentContents> contents;
    bool interchange = false;
    if (hasExtension(path, {"icf", "ICF"})) {
        contents = ZynDocumentContents::initICF(path);
        interchange = true;
    } else if (hasExtension(path, {"rtfd", "RTFD"})) {
        contents = ZynDocumentContents::initRTFDFile(path);
    } else if (hasExtension(path, {"rtf", "RTF"})) {
        if (std::optional<std::string> data = kit::FileManager::regularFileContentsAtPath(path))
            contents = ZynDocumentContents::initRTF(std::move(*data));
    } else if (isHTMLName(path)) {
        if (std::optional<std::string> data = kit::FileManager::regularFileContentsAtPath(path))
            contents = htmlContents(*data, path);
    }
    if (contents && contents->fileCount() == 0)
        contents.reset();
    file().setActiveDocumentContents(std::move(contents));
    return interchange;
}

struct ScrivlyDocument::ViewPlace {
    DocumentView* view = nullptr;
    bool hasPage = false;
    int displayedIndex = 0;
    kit::Rect visible{};
};

LayoutDocument* ScrivlyDocument::_initFromAlienTypeFile(const std::string& path, bool display, bool forRevert)
{
    DocumentDelegate* delegate = documentDelegate();
    DocumentView* rememberedMain = delegateMainView(delegate);
    if (rememberedMain && !validView(this, rememberedMain))
        rememberedMain = nullptr;

    // Outside a revert this document only stands for its class: the file
    // is read into a new one, which the delegate's list owns.
    std::unique_ptr<LayoutDocument> made;
    ScrivlyDocument* document = this;
    if (!forRevert) {
        if (!delegate)
            return nullptr;
        made = makeDocument();
        document = static_cast<ScrivlyDocument*>(made.get());
    }

    // The contents: by the extension, then through the filters, then by
    // the file's first bytes, last as plain text.
    const FormatRegistry* formats = applicationFormats(Main);
    bool interchange = false;
    // Memory that runs out while a file is read fails that file alone.
    const auto outOfMemory = [&] {
        document->file().setActiveDocumentContents(nullptr);
        (void)kit::ranWithReserve([&] {
            // Told whether shown or not: the caller of an open not shown (a
            // merge reading its data) only sees that nothing came.
            kit::runAlertPanel(string("ImportProblem"), string("ImportNotifyZyn"), "", "", "");
            if (forRevert)
                delayedCloseAndFree();
        });
        return nullptr;
    };
    if (!kit::ranWithinMemory([&] {
            if (_canInitStandardAlienType(path)) {
                interchange = document->_initFromStandardAlienFile(path);
            } else if (auto icf = ZynDocumentContents::readDocumentFrom(path, ZynICFPboardType)) {
                document->file().setActiveDocumentContents(std::move(icf));
                interchange = true;
            } else if (auto rtfd = ZynDocumentContents::readDocumentFrom(path, kit::RTFDPboardType)) {
                document->file().setActiveDocumentContents(std::move(rtfd));
            } else if (auto rtf = ZynDocumentContents::readDocumentFrom(path, kit::RTFPboardType)) {
                document->file().setActiveDocumentContents(std::move(rtf));
            }
            // Read, never mapped, and only a regular file: a file cut short
            // meanwhile must not bring the program down. Read once: plain text is
            // wrapped from the same bytes the sniff saw.
            std::optional<std::string> data;
            if (!document->file().activeDocumentContents()) {
                data = kit::FileManager::regularFileContentsAtPath(path);
                const Format* sniffed = data && formats ? formats->formatForContents(*data) : nullptr;
                if (sniffed && sniffed == formats->formatForPboardType(kit::RTFPboardType)) {
                    document->file().setActiveDocumentContents(ZynDocumentContents::initRTF(std::move(*data)));
                } else if (sniffed && sniffed == formats->formatForPboardType(kit::HTMLPboardType)) {
                    document->file().setActiveDocumentContents(htmlContents(*data, path));
                } else if (auto forced = data ? ZynDocumentContents::forceReadDocumentFrom(path, *data) : nullptr) {
                    document->file().setActiveDocumentContents(std::move(forced));
                    interchange = true;
                }
            }
            if (!document->file().activeDocumentContents()) {
                std::optional<std::string> rtf = ZYNAsciiToRTFStream(data);
                data.reset();
                if (rtf) {
                    auto contents = ZynDocumentContents::initRTF(std::move(*rtf));
                    contents->setFileFormat(std::string(ASCIIFormat));
                    document->file().setActiveDocumentContents(std::move(contents));
                }
            }
        }))
        return outOfMemory();
    if (!document->file().activeDocumentContents()) {
        if (forRevert)
            delayedCloseAndFree();
        return nullptr;
    }

    std::vector<ViewPlace> places;
    if (forRevert) {
        for (DocumentView* view : this->display().views()) {
            ViewPlace place;
            place.view = view;
            place.visible = view->visibleRect();
            if (Page* page = view->mostVisiblePage()) {
                place.hasPage = true;
                place.displayedIndex = std::max(0, canvas().displayedIndexOfPage(page));
                convertVisibleRectToVisiblePage(page, &place.visible);
            }
            view->endEditingIfNeeded();
            view->highlight(view->highlightedPage(), false);
            places.push_back(place);
        }
        std::unique_ptr<ZynDocumentContents> keep = file().takeActiveDocumentContents();
        emptyDocument();
        file().setActiveDocumentContents(std::move(keep));
    }

    bool lost = false;
    bool imported = false;
    bool formatted = false;
    bool stoppedByUser = false;
    bool ranOut = false;
    // In the delegate's list, which then owns it.
    bool listed = forRevert;
    const bool withinMemory = kit::ranWithinMemory([&] {
        setDelegateMainView(delegate, nullptr);
        document->columnCount_ = 1;
        document->columnGutterWidth_ = 18.0f;
        document->setup();

        // A web page is an interchange import: it has no format to save back in.
        const bool webPage = document->file().activeDocumentContents()->currentType() == ZynHTMLPboardType;
        interchange = interchange || webPage;
        const std::optional<std::string>& found = document->file().activeDocumentContents()->fileFormat();
        document->setFileFormat(webPage ? std::string()
                                        : found && fileFormatPresent(*found) ? *found : std::string(ASCIIFormat));
        formatted = !document->fileFormat().empty();
        document->setFilename("Loading");

        if (!forRevert) {
            LayoutDocument* raw = made.get();
            delegate->addDocument(std::move(made));
            listed = true;
            // Without its window (memory ran out while it was built) the file
            // is not read into a document nobody could see.
            if (!raw->display().newView(nullptr, raw->pageList().firstPageNum(), display))
                throw std::bad_alloc();
            if (!display)
                if (DocumentView* view = raw->display().mainView(); view && view->window()) {
                    view->window()->setFrameOrigin(
                        kit::makePoint(-1500.0f, -1500.0f - view->window()->frame().size.height));
                    view->window()->orderFront(nullptr);
                }
        } else {
            notifyDocumentDidChangeSize();
            setDelegateMainView(delegate, rememberedMain);
            const auto reset = [this](DocumentView* view) {
                if (auto* shown = dynamic_cast<kit::View*>(view))
                    resetWithView(shown->enclosingScrollView(), pageList().firstPageNum(), true);
            };
            for (const ViewPlace& place : places)
                if (place.view != rememberedMain)
                    reset(place.view);
            if (rememberedMain)
                reset(rememberedMain);
        }

        // The format's row reads the contents where the file is.
        const char* type = webPage                                          ? kit::HTMLPboardType
                           : interchange                                    ? ZynICFPboardType
                           : document->file().activeDocumentContents()->isWrapper() ? kit::RTFDPboardType
                                                                             : kit::RTFPboardType;
        const Format* format = formats ? formats->formatForPboardType(type) : nullptr;
        if (format && format->open) {
            try {
                imported = format->open(document->file(), path, &lost);
            } catch (const kit::Exception&) {
                imported = false;
            }
        }
        stoppedByUser = !imported && document->textServices().importStoppedByUser();
        ranOut = !imported && document->textServices().importRanOutOfMemory();
    });
    if (!withinMemory || !imported) {
        (void)kit::ranWithReserve([&] {
            // A reading the user stopped is no problem to report; a shortage
            // is told also when the document was not to be shown.
            if ((display || !withinMemory || ranOut) && !stoppedByUser)
                kit::runAlertPanel(string("ImportProblem"), string("ImportNotifyZyn"), "", "", "");
            if (listed)
                document->delayedCloseAndFree();
        });
        return nullptr;
    }

    if (formatted) {
        document->setFilename(newUntitled(Main));
    } else {
        const ScrivlyPreferences* prefs = document->scrivlyPreferences();
        const int untitled = prefs ? prefs->openUntitled() : 0;
        if (interchange && untitled == 0) {
            document->setFileFormat(std::string());
            document->setFilename(newUntitled(Main));
            formatted = true;
        } else if (interchange && untitled == 2) {
            document->setFilename(newUntitled(Main));
        } else {
            document->setFilename(path);
        }
    }
    // Whatever the format (an opened file always has one), the user hears of
    // what was left out, once the window has its name.
    if (lost && display) {
        kit::beep();
        kit::runAlertPanel(string("Import"), string("ImportDataLoss"), "", "", "");
    }

    if (forRevert) {
        const auto scrollBack = [this](const ViewPlace& place) {
            if (canvas().numDisplayedPages() == 0)
                return;
            const int index = std::min(place.displayedIndex, canvas().numDisplayedPages() - 1);
            Page* page = canvas().displayedPageAt(index);
            kit::Rect scroll = place.visible;
            if (place.hasPage)
                scroll.origin = kit::makePoint(page->pageRect().origin.x + place.visible.origin.x,
                                               page->pageRect().origin.y + place.visible.origin.y);
            else
                getScrollRectForInitialPageRect(page->pageRect(), &scroll);
            place.view->scrollRectToVisible(scroll);
        };
        for (const ViewPlace& place : places)
            if (place.view != rememberedMain && validView(this, place.view))
                scrollBack(place);
        const auto main = std::find_if(places.begin(), places.end(),
                                       [&](const ViewPlace& place) { return place.view == rememberedMain; });
        if (main != places.end() && validView(this, rememberedMain)) {
            scrollBack(*main);
            pageList().setActivePage(
                canvas().displayedPageAt(std::min(main->displayedIndex, canvas().numDisplayedPages() - 1)));
        } else if (canvas().numDisplayedPages() > 0) {
            pageList().setActivePage(canvas().displayedPageAt(0));
        }
    }

    document->file().setActiveDocumentContents(nullptr);
    document->_forceSetEdited(formatted);
    if (!display && !forRevert) {
        if (DocumentView* view = document->display().mainView(); view && view->window())
            view->window()->orderOut(nullptr);
    } else if (display) {
        kit::Application::sharedApplication().updateWindows();
    }
    return document;
}

// ---- Saving.

ScrivlyDocument::SaveToTypeSource& ScrivlyDocument::saveToTypeSource()
{
    static SaveToTypeSource source;
    return source;
}

namespace {

std::string currentSaveToType()
{
    const ScrivlyDocument::SaveToTypeSource& source = ScrivlyDocument::saveToTypeSource();
    return source ? source() : std::string();
}

} // namespace

bool ScrivlyDocument::savesNatively() const
{
    switch (saveFlag()) {
    case SaveModeTemplate:
        return true;
    case SaveModeSaveTo: {
        // Both of the program's own types are written in its own form.
        const std::string type = currentSaveToType();
        return type == documentPboardType() || type == templatePboardType() || !fileFormatPresent(type);
    }
    default:
        // A format no writer knows (a file of an older version, a filter
        // gone) would make every save fail: it is saved natively.
        return fileFormat().empty() || !fileFormatPresent(fileFormat());
    }
}

bool ScrivlyDocument::saveAs(kit::Object* sender)
{
    setSaveFlag(SaveModeSave);
    std::string extension = documentExtension();
    if (!fileFormat().empty() && fileFormatPresent(fileFormat()))
        extension = Scrivly::extensionForPBoardType(fileFormat()).value_or("");
    DocumentDelegate* delegate = documentDelegate();
    kit::Panel* panel = delegate ? delegate->saveAsAccessoryPanel() : nullptr;
    std::unique_ptr<kit::View> accessory = panel ? panel->setContentView(nullptr) : nullptr;
    const bool saved = runSavePanel(sender, accessory, extension, false);
    if (panel && accessory)
        panel->setContentView(std::move(accessory));
    return saved;
}

bool ScrivlyDocument::saveTo(kit::Object* sender)
{
    setSaveFlag(SaveModeSaveTo);
    const std::string extension = Scrivly::extensionForPBoardType(currentSaveToType()).value_or("");
    std::unique_ptr<kit::View> none;
    return runSavePanel(sender, none, extension, false);
}

bool ScrivlyDocument::saveFile(const std::string& path, bool withBackup)
{
    if (savesNatively())
        return LayoutDocument::saveFile(path, withBackup);
    const bool saveTo = saveFlag() == SaveModeSaveTo;
    const std::string format = fileFormat();
    if (saveTo)
        setFileFormat(currentSaveToType());
    // RTF leaves out what it cannot hold (pictures placed on the pages);
    // the interchange format writes characters it has no code for as "_".
    const std::string extension = Scrivly::extensionForPBoardType(fileFormat()).value_or("");
    const char* lossMessage = extension == "rtf" || extension == "rtfd" ? "SavePicturesLeftOut" : "SaveDataLoss";
    bool lost = false;
    const int status = file().saveForeignFile(path, withBackup, &lost);
    setFileFormat(format);
    file().setActiveDocumentContents(nullptr);
    if (status != 0) {
        kit::runAlertPanel("Save", "Could not save %@.", "", "", "", {path});
        return false;
    }
    if (!saveTo)
        setFilename(path);
    display().updateWindowTitles();
    const auto now = kit::FileManager::fileAttributesAtPath(path, true);
    file().setLastModifyTime(now ? std::optional<double>(now->modificationDate) : std::nullopt);
    // The file is written; the user hears of what it could not hold.
    if (lost) {
        kit::beep();
        kit::runAlertPanel(string("Save"), string(lossMessage), "", "", "", {path});
    }
    return true;
}
