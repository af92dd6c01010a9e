/*
 * Drives the real links panel, tool palette and page view of a LayoutDocument through random
 * steps, with every choice drawn from the supplied pick function. The constructor installs
 * scripted alert and file-panel handlers, builds a window whose scroll view holds a PageView, and
 * registers that view with the document and the delegate; the destructor takes these down again
 * and restores the earlier handlers. placePicture, breakLinks and replaceLink write files into the
 * folder and answer each dialog by script, then clear leftover answers. drawFrame and problems
 * return an empty string on success and a description otherwise, while the constructor reports a
 * missing panel, palette or picture through problem_.
 */
#include "UndoRandomPictures.h"

#include "app/Layvane.h"
#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/ScrollView.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "panels/LinksInspector.h"
#include "panels/LinksPanel.h"
#include "text/GraphicLink.h"
#include "view/LayvaneTool.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"
#include "view/PanelToolbar.h"

#include <vector>

// Holds the state shared by every step, kept behind parts_ in the object.
struct UndoRandomPictures::Parts {
    Parts(Layvane& d, LayoutDocument& doc, std::string f, std::function<int(int)> p)
        : delegate(d), document(doc), folder(std::move(f)), pick(std::move(p))
    {
    }
    Layvane& delegate;
    LayoutDocument& document;
    std::string folder;
    std::function<int(int)> pick;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts = std::make_shared<kit::ScriptedAlertHandler>();
    // The handler in place before construction; the destructor puts it back.
    std::shared_ptr<kit::AlertHandler> previousAlerts;
    std::shared_ptr<kit::ScriptedFilePanelHandler> filePanels = std::make_shared<kit::ScriptedFilePanelHandler>();
    std::shared_ptr<kit::FilePanelHandler> previousFilePanels;
    std::unique_ptr<kit::Window> window;
    PageView* view = nullptr;
    LinksInspector* links = nullptr;
    PanelToolbar* palette = nullptr;
    std::string picture;
    // Counts writes so each file gets a new name in the folder: file0.tiff, then file1.txt and so
    // on.
    int files = 0;

    // Maps pick(1000) onto the range from a to b; between(20, 500) with a pick of 500 gives 20 +
    // 480 × 0.5 = 260.
    float between(float a, float b) { return a + (b - a) * float(pick(1000)) / 1000.0f; }

    std::string write(const std::string& extension, const std::string& bytes)
    {
        const std::string path = folder + "/file" + std::to_string(files++) + extension;
        (void)kit::FileManager::writeFileAtomically(path, bytes);
        return path;
    }

    // The rows listed afresh, one (or two) chosen as clicks choose them;
    // false when there is none.
    bool chooseRows()
    {
        links->inspect(nullptr);
        const int rows = links->matrix()->numberOfRows();
        if (rows == 0)
            return false;
        links->matrix()->deselectAllCells();
        // One random row is selected, and when pick(3) gives 0 the state of a second random row,
        // which may be the same one, is set as well.
        links->matrix()->selectCellAtRow(pick(rows), 0);
        if (pick(3) == 0)
            links->matrix()->cellAtRow(pick(rows), 0)->setState(1);
        links->showSelection(nullptr);
        return true;
    }
};

UndoRandomPictures::UndoRandomPictures(Layvane& delegate, LayoutDocument& document, std::string folder,
                                       std::function<int(int)> pick)
    : parts_(std::make_unique<Parts>(delegate, document, std::move(folder), std::move(pick)))
{
    Parts& p = *parts_;
    // The program's classes and interface files, as launching has them.
    Layvane::initialize();
    LinksPanel::initialize();
    // setAlertHandler returns the handler it replaces, which is kept for the destructor.
    p.previousAlerts = kit::setAlertHandler(p.alerts);
    p.previousFilePanels = kit::setFilePanelHandler(p.filePanels);
    const kit::Rect content = kit::makeRect(0, 0, 400, 300);
    p.window = std::make_unique<kit::Window>(content);
    auto scroll = std::make_unique<kit::ScrollView>(content);
    auto view = std::make_unique<PageView>(kit::makeRect(0, 0, 0, 0));
    p.view = view.get();
    p.view->setFrameSize(document.canvas().canvasSize());
    p.view->setDocument(&document);
    scroll->setDocumentView(std::move(view));
    p.window->setContentView(std::move(scroll));
    // The destructor detaches this view from the display before the window that owns it is reset.
    document.display().addView(p.view);
    delegate.setMainDocument(&document);
    delegate.setMainPageView(p.view);
    // When the panel returned is not a LinksPanel, links stays null and problem_ reports it below.
    if (auto* panel = dynamic_cast<LinksPanel*>(delegate.linksPanel(true)))
        p.links = panel->inspector();
    p.palette = dynamic_cast<PanelToolbar*>(delegate.panel("toolbar", true));
    if (p.palette) {
        p.palette->setDocumentDelegate(&delegate);
        p.palette->setActiveTool(p.palette->selectTool());
    }
    // A missing resource yields an empty picture rather than a failure, and the check below turns
    // that into problem_.
    p.picture = kit::FileManager::contentsAtPath(kit::Bundle::pathForResource("Linked", "tiff")).value_or("");
    // Only the first missing part is reported, in this order.
    if (!p.links)
        problem_ = "no links panel";
    else if (!p.palette)
        problem_ = "no tool palette";
    else if (p.picture.empty())
        problem_ = "no picture to place";
}

UndoRandomPictures::~UndoRandomPictures()
{
    Parts& p = *parts_;
    // Teardown runs opposite to construction: view, delegate, window, then the handlers.
    p.document.display().detachView(p.view);
    p.delegate.setMainDocument(nullptr);
    p.delegate.setMainPageView(nullptr);
    p.window.reset();
    kit::setFilePanelHandler(p.previousFilePanels);
    kit::setAlertHandler(p.previousAlerts);
}

void UndoRandomPictures::placePicture(Page* page)
{
    Parts& p = *parts_;
    const bool whole = p.pick(4) != 0;
    // Unless pick(4) gives 0, the whole picture is written; otherwise only its first 30 bytes, so
    // an import can meet a broken file.
    const std::string path = p.write(".tiff", whole ? p.picture : p.picture.substr(0, 30));
    const kit::Point at = kit::makePoint(p.between(20, 500), p.between(20, 700));
    (void)p.view->clipboardCommands()._importFiles({path}, p.pick(2) == 0, page, nullptr, true, at);
    // Clears whatever alerts the import raised, so they carry into no later step.
    p.alerts->reset();
}

void UndoRandomPictures::breakLinks()
{
    Parts& p = *parts_;
    if (!p.chooseRows())
        return;
    // When pick(4) gives 0, the selected link's file is deleted first, so Break meets a link whose
    // file is gone.
    if (p.pick(4) == 0)
        if (GraphicLink* link = p.links->linkAtRow(p.links->matrix()->selectedRow());
            link && link->isLinked() && link->filename())
            kit::FileManager::removeFileAtPath(*link->filename());
    p.alerts->reset();
    // The answer is queued before break_ so any alert it raises gets the default return when
    // pick(3) is nonzero and the alternate one otherwise.
    p.alerts->pushAnswer(p.pick(3) ? kit::AlertDefaultReturn : kit::AlertAlternateReturn);
    p.links->break_(nullptr);
    p.alerts->reset();
}

void UndoRandomPictures::replaceLink()
{
    Parts& p = *parts_;
    if (!p.chooseRows())
        return;
    // This Replace's own answer: one the panel never asked for goes with it.
    auto panels = std::make_shared<kit::ScriptedFilePanelHandler>();
    // Cases 0 to 3 offer a whole picture, a truncated one, text named .tiff and text named .txt;
    // with 4, no answer is queued for the panel.
    switch (p.pick(5)) {
    case 0: panels->pushAnswer({1, {p.write(".tiff", p.picture)}, nullptr}); break;
    case 1: panels->pushAnswer({1, {p.write(".tiff", p.picture.substr(0, 30))}, nullptr}); break;
    case 2: panels->pushAnswer({1, {p.write(".tiff", "not a picture")}, nullptr}); break;
    case 3: panels->pushAnswer({1, {p.write(".txt", "not a picture")}, nullptr}); break;
    default: break;
    }
    // The scripted handler is in place only for this one replaceFile call, and the earlier handler
    // comes back at once.
    const std::shared_ptr<kit::FilePanelHandler> before = kit::setFilePanelHandler(panels);
    p.links->replaceFile(nullptr);
    kit::setFilePanelHandler(before);
    p.alerts->reset();
}

std::string UndoRandomPictures::drawFrame(Page* page)
{
    Parts& p = *parts_;
    auto* tool = dynamic_cast<LayvaneTool*>(p.palette->selectTool());
    UndoInfo* undo = p.document.undoInfo();
    if (!tool || !undo)
        return "no tool or no undo";
    // Text editing ends before drawing starts, so the drag is taken by the tool.
    p.view->endEditingIfNeeded();
    // Only a page in view is drawn on: the user scrolls to it first.
    p.view->navigation().showPage(page);
    // Converts a page point to view space, then to window space, the form mouse events carry.
    auto inWindow = [&](kit::Point at) {
        page->convertToView(&at);
        return p.view->convertPointToView(at, nullptr);
    };
    const kit::Point start = kit::makePoint(p.between(20, 400), p.between(20, 600));
    const kit::Point end = kit::makePoint(start.x + p.between(20, 150), start.y + p.between(20, 150));
    kit::Application& app = kit::Application::sharedApplication();
    // Drag and release are queued before createInView runs; any it leaves unread are discarded
    // after it returns.
    app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDragged, inWindow(end), 0, 0, 0, 1), false);
    app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseUp, inWindow(end), 0, 0, 0, 1), false);
    // The undo count before drawing, to which exactly one record must be added.
    const int records = undo->undoCount();
    Item* made = tool->createInView(
        p.view, kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, inWindow(start), 0, 0, 0, 1),
        [](PageView* on, const kit::Event& event, kit::Point* endPoint) -> std::unique_ptr<Item> {
            auto column = std::make_unique<TextItem>();
            column->setTextType(1);
            column->initWithMouseDown(event, on);
            const kit::Rect frame = column->frame();
            // Written as !(x > 0) so that a NaN width or height is refused as well as zero or
            // less.
            if (!(frame.size.width > 0) || !(frame.size.height > 0))
                return nullptr;
            kit::Point far = kit::makePoint(kit::maxX(frame), kit::maxY(frame));
            // The far corner is converted to view space only when a page lies under the event;
            // otherwise it stays in the frame's own coordinates.
            if (Page* under = on->hitPageAt(on->pointOfEvent(event)))
                under->convertToView(&far);
            *endPoint = far;
            return column;
        });
    app.discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask, nullptr);
    // A drag that snapped to nothing makes no frame, and leaves no record.
    if (!made)
        return undo->undoCount() == records ? std::string() : "a frame not drawn left a record";
    if (made->page() != page)
        return "the frame went to another page";
    // A full stack drops its oldest record as this one joins it.
    const Undo* record = undo->currentRecord();
    // The count check is waived once the stack is at its limit; the newest record must still be
    // ItemsAdded holding just the new frame.
    if ((undo->undoCount() != records + 1 && !undo->limitReached()) || !record ||
        record->undoType() != Undo::ItemsAdded || record->items() != std::vector<Item*>{made})
        return "the frame did not leave one items-added record";
    return {};
}

std::string UndoRandomPictures::problems()
{
    Parts& p = *parts_;
    // Refreshes the list before comparing, so the rows match the document's current links.
    p.links->inspect(nullptr);
    const std::vector<GraphicLink*> listed = p.document.links().linksInfo().links();
    // Row count must equal link count, and each row must show the link at the same position.
    if (p.links->matrix()->numberOfRows() != int(listed.size()))
        return std::to_string(p.links->matrix()->numberOfRows()) + " rows for " + std::to_string(listed.size()) +
               " links";
    for (int row = 0; row < int(listed.size()); ++row)
        if (p.links->linkAtRow(row) != listed[std::size_t(row)])
            return "row " + std::to_string(row) + " shows another link";
    for (GraphicLink* link : listed) {
        const auto* picture = dynamic_cast<const PlacedItem*>(link->linkItem());
        // Links to items that are not PlacedItems are skipped; a picture that is not linked must
        // still have its source image in the document.
        if (picture && !picture->isLinked() && !picture->sourceImage())
            return "a picture held in the document lost its data";
    }
    return {};
}
