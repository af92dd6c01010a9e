// The Place command and the files dropped on the canvas: a picture becomes
// a placed graphic (one per page for PostScript of several pages), or an
// in-line graphic in the text being edited; any other file is text pasted
// into the text frame. Every item and page added has its undo record.

#include "view/PageClipboardCommands.h"
#include "view/PageItemCommands.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"

#include "appkit/OpenPanel.h"
#include "core/MemoryShortage.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "document/ZynDocumentContents.h"
#include "foundation/Services.h"
#include "foundation/CMGeometry.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/FormatRegistry.h"
#include "foundation/PostScriptFiles.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

// From the pasteboard type lists; that header is not included here, since
// its interchange type would clash with the contents wrapper's.
bool matchImportType(const std::string& extension);
bool matchTextImportType(const std::string& extension);
bool isKnownEPSFileExtension(const std::string& extension);

namespace {

// Shows an alert whose title, message and button text are keys looked up through stringFor, with
// OK as the only button.
void tell(const Strings* strings, const char* title, const char* message)
{
    kit::runAlertPanel(stringFor(strings, title), stringFor(strings, message), stringFor(strings, "OK"), "", "");
}

// Returns the lower-cased extension without its dot, for case-insensitive matching:
// "/a/Photo.TIFF" gives "tiff", and a path without an extension gives "". The cast through
// unsigned char keeps bytes above 127 valid input for std::tolower.
std::string extensionOf(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Switches the shared toolbar, when there is one, to its selection tool; without a toolbar nothing
// happens.
void makeSelectToolActive()
{
    if (auto* toolbar = DocumentPanels::shared().toolbar())
        toolbar->makeActiveTool(toolbar->selectTool());
}

// A new pasteboard holding the data as the one type.
kit::Pasteboard& pasteboardWith(const std::string& data, const char* type)
{
    // Every call makes a pasteboard with a new unique name, so the files of one drop never share
    // one. The caller releases it after the paste.
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    pboard.declareTypes({type}, nullptr);
    pboard.setData(data, type);
    return pboard;
}

// Reads the whole file and checks its first two bytes for "%!". A file that is missing, unreadable
// or shorter than two bytes is not PostScript.
bool isPostScript(const std::string& path)
{
    const std::optional<std::string> bytes = kit::FileManager::contentsAtPath(path);
    return bytes && bytes->compare(0, 2, "%!") == 0;
}

// Gives the origin that centres a size on a point, rounded to whole units. For example, centre
// (300, 400) with size 101×51 gives (249.5, 374.5), which rounds to (250, 375).
kit::Point roundedOrigin(kit::Point centre, kit::Size size)
{
    return kit::makePoint(std::round(centre.x - size.width / 2), std::round(centre.y - size.height / 2));
}

// The first of the types, in their order, that is one of the wanted; empty
// for none.
std::string MatchTypes(const std::vector<std::string>& types, const std::vector<std::string>& wanted)
{
    // The order of types decides, not the order of wanted: with types [TIFF, PostScript] and both
    // wanted, TIFF is returned.
    for (const std::string& type : types)
        if (std::find(wanted.begin(), wanted.end(), type) != wanted.end())
            return type;
    return {};
}

} // namespace

void PageClipboardCommands::place(kit::Object* sender)
{
    (void)sender;
    if (!document_)
        return;
    // In a document that prefers automatic text items, placing needs a column being edited.
    // Without one the user is told, and no panel opens.
    if (document_ && document_->prefersAutomaticTextItems() && !editing_) {
        tell(view_.services(), "Place", "PlaceMustEdit");
        return;
    }
    kit::OpenPanel* panel = DocumentPanels::shared().placePanel(true);
    // Without a place panel the command only beeps.
    if (!panel) {
        kit::beep();
        return;
    }
    // Placing does not move the panel's folder.
    const std::string directory = panel->directory();
    // Imports only when the panel answers 1 and at least one file was chosen. The files go to the
    // edited column's page with that column as target; with no edited column they go to the active
    // page with no target. The zero point means pictures are centred.
    if (panel->runModalForTypes({}) == 1 && !panel->filenames().empty()) {
        TextItem* column = document_->selection().activeTextItem();
        (void)_importFiles(panel->filenames(), false, column ? column->page() : nullptr, column, false, kit::Point{});
    }
    // An empty saved folder is not restored.
    if (!directory.empty())
        panel->setDirectory(directory);
}

// Returns whether anything was added. Single pictures placed as items are gathered in placed and
// recorded as one undo step at the end. A picture grouped with a cropping box, and each page of a
// multi-page file, gets its own record as it goes.
bool PageClipboardCommands::_importFiles(const std::vector<std::string>& paths, bool makeSymLinks, Page* page,
                                         Item* item, bool fromDragSession, kit::Point atPagePoint)
{
    if (!document_)
        return false;
    // Read once for the whole import. Layer 2 gets the master handling below: a frame without a
    // flow refuses text, and placed pictures get master flags.
    const int layer = document_->pageList().getEditingLayer();
    std::vector<Item*> placed;
    bool anything = false;
    // unrecorded marks text or in-line graphics added to a column. These get no undo record here,
    // so the document is marked edited by hand at the end.
    bool unrecorded = false;

    auto* target = dynamic_cast<TextItem*>(item);
    // Pictures go in-line only while the target is the column being edited. A text file earlier in
    // the list can begin editing, and later pictures in the same list then go in-line.
    bool targetEditing = target && editing_ && target->isEditing();
    bool textRefused = false;
    // A master frame without a flow takes no text.
    if (target && layer == 2 && !target->flow()) {
        if (!editing_)
            textRefused = true;
        else
            target = nullptr, targetEditing = false;
    }
    // Without a text target, any editing ends and the selection tool is chosen before anything is
    // placed.
    if (!target) {
        view_.endEditingIfNeeded();
        makeSelectToolActive();
    }
    Page* onPage = page ? page : document_->pageList().activePage();
    // With no page given and no active page, false is returned before any file is read.
    if (!onPage)
        return false;
    const kit::Size pageSize = onPage->pageRect().size;
    const kit::Point centre = kit::makePoint(pageSize.width / 2, pageSize.height / 2);
    // Without a drop point pictures land on the page's centre.
    const kit::Point dropPoint = atPagePoint.x == 0 && atPagePoint.y == 0 ? centre : atPagePoint;

    try {
        for (const std::string& path : paths) {
            bool isDirectory = false;
            const std::string extension = extensionOf(path);
            // Of folders only RTFD documents are files to place.
            if (!kit::FileManager::fileExistsAtPath(path, &isDirectory) || (isDirectory && extension != "rtfd"))
                continue;
            // The filtering pasteboard is only inspected for the types the file converts to, then
            // released. A file counts as a picture for a known image or EPS extension, or when it
            // filters to TIFF or PostScript.
            kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringFile(path);
            const bool picture =
                matchImportType(extension) || isKnownEPSFileExtension(extension) ||
                !MatchTypes(filtered.types(), {kit::TIFFPboardType, kit::PostScriptPboardType}).empty();
            filtered.releaseGlobally();

            // Every path through this branch ends with continue, so a text file never reaches the
            // picture code.
            if (!picture) {
                if (textRefused) {
                    kit::beep();
                    tell(view_.services(), "LayerMaster", "MasterNoEditing");
                    continue;
                }
                if (!target) {
                    tell(view_.services(), "Place", "PlaceMustEdit");
                    continue;
                }
                // Editing is begun on the target for the first text file. targetEditing is read
                // again afterwards rather than assumed true.
                if (!targetEditing) {
                    makeSelectToolActive();
                    view_.beginEditingItem(target);
                    targetEditing = editing_ && target->isEditing();
                }
                // The file's bytes are copied: a file cut short later
                // changes nothing read.
                // The format is known by the extension, else by the first
                // bytes; the column reads it as pasted.
                const FormatRegistry* formats = applicationFormats(document_ ? document_->services() : nullptr);
                const auto reads = [&](const Format* format, const char* type) {
                    return format && format == formats->formatForPboardType(type);
                };
                // With no registry, named is null, so reads is false for it and the file's bytes
                // are read instead.
                const Format* named = formats ? formats->formatForExtension(extension) : nullptr;
                kit::Pasteboard* chosen = nullptr;
                // The choice runs in this order. An extension that maps to RTFD gives a serialized
                // file wrapper. The interchange type gets the path itself. Otherwise the bytes are
                // read: they are taken as RTF when their contents say so, else offered to the
                // document-contents reader unless matchTextImportType accepts the extension, and
                // finally taken as plain text converted to UTF-8.
                if (reads(named, kit::RTFDPboardType)) {
                    if (auto wrapper = kit::FileWrapper::initWithPath(path))
                        chosen = &pasteboardWith(wrapper->serializedRepresentation(), kit::RTFDPboardType);
                } else if (reads(named, ZynICFPboardType)) {
                    // The interchange reader takes the file by name and
                    // leaves it where it is.
                    chosen = &pasteboardWith(path, ZynICFPboardType);
                } else if (std::optional<std::string> bytes = kit::FileManager::contentsAtPath(path)) {
                    if (formats && reads(formats->formatForContents(*bytes), kit::RTFPboardType))
                        chosen = &pasteboardWith(*bytes, kit::RTFPboardType);
                    else if (extension.empty() || !matchTextImportType(extension))
                        chosen = ZynDocumentContents::pasteboardFromDocument(path);
                    if (!chosen)
                        chosen = &pasteboardWith(kit::toUTF8(kit::Encoding::NeXTSTEP, *bytes), kit::StringPboardType);
                }
                // Reached when the RTFD wrapper could not be made or the file could not be read.
                if (!chosen) {
                    tell(view_.services(), "ImportProblem", "ImportNotifyZyn");
                    continue;
                }
                // A successful paste sets both anything and unrecorded. The pasteboard is released
                // whether or not the paste took.
                if (target->paste(*chosen, false, &view_, TextItem::PasteSource::File))
                    anything = unrecorded = true;
                chosen->releaseGlobally();
                continue;
            }

            if (target && targetEditing) {
                TextFlow* flow = target->flow();
                TextSelection* selection = flow ? flow->textSelection() : nullptr;
                // A non-empty text selection that cannot be deleted skips the file; a deletable
                // one is removed, so the picture replaces it.
                if (!flow || (selection && !selection->isEmpty() && !selection->canDelete()))
                    continue;
                if (selection && !selection->isEmpty())
                    target->delete_(nullptr, &view_);
                std::string error;
                // An error is shown only when addGraphic filled in a message; a failure without
                // one skips the file quietly.
                if (flow->addGraphic(InlineImage::Source::path(path), makeSymLinks, &error)) {
                    target->redrawQuickInView(&view_);
                    anything = unrecorded = true;
                } else if (!error.empty()) {
                    kit::runAlertPanel(view_.text("Place"), error, view_.text("OK"), "", "");
                }
                continue;
            }

            // Only files starting with "%!" are counted for pages; anything else is one picture.
            const int pages = isPostScript(path) ? countPostScriptPages(path) : 1;
            if (pages <= 1) {
                std::string error;
                std::shared_ptr<PlacedItem> placedItem = PlacedItem::initWithContentsOfFile(path, makeSymLinks, &error);
                if (!placedItem) {
                    if (!error.empty())
                        kit::runAlertPanel(view_.text("Place"), error, view_.text("OK"), "", "");
                    continue;
                }
                // On the master layer the page is made active and the item is given master flags.
                if (layer == 2) {
                    document_->pageList().setActivePage(onPage);
                    placedItem->setMasterFlags(3);
                }
                onPage->addItems(placedItem, true);
                kit::Size size = placedItem->frame().size;
                kit::Point at = fromDragSession ? dropPoint : centre;
                // The picture shrinks only when it is wider or taller than the page. It is then
                // fitted into a box 10 units smaller each way and always centred. For example, a
                // 1200×400 picture on a 600×800 page is fitted to 590×790 and centred, while a
                // 300×300 picture keeps its size and goes to the drop point when dragged. A
                // picture exactly as wide as the page is not scaled.
                const bool larger = pageSize.width > size.width && pageSize.height > size.height;
                if (!larger && (pageSize.width < size.width || pageSize.height < size.height)) {
                    const kit::Size box = kit::makeSize(pageSize.width - 10, pageSize.height - 10);
                    CMScaleSizeToSize(&size, &box);
                    placedItem->setFrameSize(size);
                    at = centre;
                }
                placedItem->setFrameOrigin(roundedOrigin(at, size));
                placedItem->setRunaround(true, 0, 0, 0, 0, 0);
                auto* box = dynamic_cast<ItemBox*>(item);
                if (box && box->doesCrop() && box->page() == onPage) {
                    // Grouped with the cropping box that takes it; its own
                    // record first, so that undoing the group leaves it
                    // undoable too.
                    kit::beep();
                    placed.push_back(placedItem.get());
                    // The record is made from placed as it stands, and placed is then cleared, so
                    // nothing in it is recorded a second time at the end.
                    document_->undoInfo()->execute([&] { return recordAdded(placed, onPage); });
                    placed.clear();
                    document_->pageList().setActivePage(onPage);
                    document_->selection().setSelection({box, placedItem.get()}, &view_);
                    view_.itemCommands().group(nullptr);
                } else {
                    placed.push_back(placedItem.get());
                }
                anything = true;
                continue;
            }

            // One picture per page of the file.
            bool lock = false, above = false, centred = true;
            float scale = 100;
            const auto takeOptions = [&](ImportPanel* panel) {
                lock = panel->importLock();
                above = panel->importAbove();
                centred = panel->importCenter();
                scale = panel->importScale();
            };
            if (ImportPanel* panel = DocumentPanels::shared().importPanel(false))
                takeOptions(panel);
            int answer = kit::AlertDefaultReturn;
            // The alert repeats while the user picks Options, showing the import panel each time
            // and taking its settings only on OK. Cancel skips the file, and a missing panel
            // counts as the default answer.
            for (;;) {
                kit::beep();
                answer = kit::runAlertPanel(view_.text("MultiPS"), view_.text("MultiPSConfirm"),
                                            view_.text("MultiPSOK"), view_.text("MultiPSOptions"),
                                            view_.text("Cancel"));
                if (answer != kit::AlertAlternateReturn)
                    break;
                ImportPanel* panel = DocumentPanels::shared().importPanel(true);
                if (!panel) {
                    answer = kit::AlertDefaultReturn;
                    break;
                }
                if (panel->runModal() == 1)
                    takeOptions(panel);
            }
            if (answer == kit::AlertOtherReturn)
                continue;
            // Scales outside what a page can show are no scale at all.
            if (!(scale > 0 && scale <= 10000))
                scale = 100;
            // The split pages are named to be unique within the file's own folder. When no name
            // can be found, the file is skipped.
            const std::optional<std::string> name =
                uniqueEmbeddedFilename(path, std::filesystem::path(path).parent_path().string());
            if (!name)
                continue;
            const PSSplitResult split = splitPostScriptFile(path, *name, 1, pages, pages);
            // A page that is too long, or no page written at all, means nothing from this file is
            // placed.
            if (split.status == PSSplitPageTooLong || split.pagesWritten <= 0) {
                kit::beep();
                kit::runAlertPanel(view_.text("MultiPS"), "ERROR in imported PostScript file", view_.text("OK"), "",
                                   "");
                continue;
            }
            if (split.fromQuarkXPress) {
                kit::beep();
                kit::runAlertPanel("Quark PostScript",
                                   "This file originated in QuarkXPress, which produces incorrect PostScript files. "
                                   "We'll do the best we can to import it.",
                                   "Thanks", "", "");
            }
            if (!split.complete()) {
                // Only the pages written are placed; the user hears of the rest.
                kit::beep();
                kit::runAlertPanel(view_.text("MultiPS"), view_.text("MultiPSIncomplete"), view_.text("OK"), "", "",
                                   {static_cast<long long>(split.pagesWritten), static_cast<long long>(pages)});
            }
            // Page n of the file goes to the n-th page counting from the target page. Pages
            // missing at the end are added one at a time, each with its undo record, and shown.
            // For example, a 3-page file dropped on index 4 of a 5-page document uses index 4 and
            // adds indices 5 and 6.
            const int first = document_->pageList().indexOfPage(onPage);
            for (int n = 1; n <= split.pagesWritten; ++n) {
                const int i = first + n - 1;
                if (i >= document_->pageList().numPages()) {
                    // If a page cannot be added, the remaining pages of the file are not placed.
                    if (!document_->undoInfo()->execute(UndoPage::adding(1, i)))
                        break;
                    view_.navigation().showPage(document_->pageList().pageAt(i));
                }
                Page* target = document_->pageList().pageAt(i);
                if (!target)
                    break;
                std::shared_ptr<PlacedItem> pagePicture =
                    PlacedItem::initWithContentsOfFile(pageFileName(*name, n), false);
                if (!pagePicture)
                    continue;
                target->addItems(pagePicture, true);
                // The scale is a percentage: 150 becomes a unit-square factor of 1.5. The frame
                // size is read after scaling.
                if (scale != 100)
                    pagePicture->scaleUnitSquareToSize(kit::makeSize(scale / 100.0f, scale / 100.0f));
                const kit::Size size = pagePicture->frame().size;
                // The origin is first set for the drop point, then replaced by the centre of that
                // page when centred is set.
                pagePicture->setFrameOrigin(roundedOrigin(dropPoint, size));
                if (centred) {
                    const kit::Size here = target->pageRect().size;
                    pagePicture->setFrameOrigin(
                        roundedOrigin(kit::makePoint(here.width / 2, here.height / 2), size));
                }
                if (lock)
                    pagePicture->lock();
                // Moves the picture to the start of the page's edited item list, while the other
                // items keep their order.
                if (!above) {
                    auto& list = target->editedItemList();
                    auto at = std::find_if(list.begin(), list.end(),
                                           [&](const auto& entry) { return entry.get() == pagePicture.get(); });
                    if (at != list.end())
                        std::rotate(list.begin(), at, at + 1);
                }
                document_->undoInfo()->execute([&] { return recordAdded({pagePicture.get()}, target); });
                anything = true;
            }
            // Only multi-page files reach this point, so the view is redrawn once for each of
            // them.
            view_.setNeedsDisplay(true);
        }
    } catch (const std::exception& failure) {
        // What was placed so far stays, with its records; the user hears
        // of memory that ran out.
        if (kit::isMemoryShortage(failure))
            (void)kit::ranWithinMemory([&] { tell(view_.services(), "ImportProblem", "ImportNotifyZyn"); });
    }
    // Pictures gathered across the files are recorded as one undo step on onPage; that page is
    // made active and the pictures become the selection.
    if (!placed.empty()) {
        document_->undoInfo()->execute([&] { return recordAdded(placed, onPage); });
        document_->pageList().setActivePage(onPage);
        document_->selection().setSelection(placed, &view_);
    }
    if (anything) {
        // Items placed are on the stack, which marked the document; text
        // placed in a column is not.
        if (unrecorded || !document_->undoInfo())
            document_->setEdited(true);
        // Observers are told once for the whole import, with a null item list.
        document_->display().notifyUpdate(&view_, static_cast<const std::vector<kit::Object*>*>(nullptr));
    }
    return anything;
}
