// The merge panel's window: the table of data or the no-data pane, the
// browser of open documents to take the template from, the buttons and
// their enabling, and the merge run from the window in a modal session
// that the "Stop Merge" button can end.

#include "app/PanelMergeData.h"

#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "view/SwapPanels.h"

namespace {

// Flushing held back while the window changes in several steps.
struct HeldFlush {
    // A null window is allowed: nothing is held, and the destructor then does nothing either.
    explicit HeldFlush(kit::Window* window) : window(window)
    {
        if (window)
            window->disableFlushWindow();
    }
    ~HeldFlush()
    {
        if (!window)
            return;
        // Flushing is turned back on first, so that the single flush that follows shows every
        // change made while it was held.
        window->enableFlushWindow();
        window->flushWindowIfNeeded();
    }
    kit::Window* window;
};

} // namespace

// Each action name is bound to a closure that calls the matching member on this panel and answers
// the panel itself, as the action table expects.
void PanelMergeData::registerActions()
{
    const std::pair<const char*, void (PanelMergeData::*)(kit::Object*)> actions[] = {
        {"makeKeyAndOrderFront:", &PanelMergeData::makeKeyAndOrderFront},
        {"paste:", &PanelMergeData::paste},
        {"loadFromFile:", &PanelMergeData::loadFromFile},
        {"sendDocument:", &PanelMergeData::sendDocument},
        {"sendPrinter:", &PanelMergeData::sendPrinter},
        {"_sendDocument:", &PanelMergeData::_sendDocument},
        {"_sendPrinter:", &PanelMergeData::_sendPrinter},
        {"stopMerge:", &PanelMergeData::stopMerge},
        {"pickInBrowser:", &PanelMergeData::pickInBrowser},
        {"doubleClickInBrowser:", &PanelMergeData::doubleClickInBrowser},
        {"windowDidUpdate:", &PanelMergeData::windowDidUpdate},
    };
    // Not a structured binding: some compilers cannot capture one.
    for (const auto& entry : actions) {
        void (PanelMergeData::*method)(kit::Object*) = entry.second;
        // The closure captures this panel by pointer, so it must not be called after the panel is
        // gone.
        setAction(entry.first, [this, method](kit::Object* sender) -> kit::Object* {
            (this->*method)(sender);
            return this;
        });
    }
}

void PanelMergeData::init()
{
    // The interface file is loaded only when there is no window yet, so a second init does not
    // build a second window.
    if (!panel() && kit::NibLoader::isRegistered(InterfaceFile)) {
        std::vector<std::unique_ptr<kit::Object>> made;
        const bool built = kit::NibLoader::loadNibFile(InterfaceFile, this, &made);
        // The panel keeps every object the loader made, whether or not the build succeeded.
        for (auto& object : made)
            nibObjects_.push_back(std::move(object));
        // A file that failed to build leaves no window.
        if (!built)
            panel_ = nullptr;
    }
    if (kit::Window* window = panel()) {
        // The frame is read under the saved name before autosave is set under the same name, so
        // the window reopens where it was left.
        window->setFrameUsingName("Merge Tool");
        window->setFrameAutosaveName("Merge Tool");
        window->setDelegate(this);
    }
    if (kit::Browser* browser = docBrowser()) {
        browser->setDelegate(this);
        browser->setTarget(this);
        browser->setAction("pickInBrowser:");
        browser->setDoubleAction("doubleClickInBrowser:");
    }
    dataStorage_.empty();
    // With zero rows, which is under two, updateMatrixWithRows swaps in the no-data pane and rows_
    // ends at 0.
    updateMatrixWithRows(0, 0);
    updateMergePanelBrowser();
    setDataFilename("Merge Tool");
}

// Each name from the interface file is matched to its field; if the object is of another type, the
// cast leaves that field null. Only an unknown name answers false.
bool PanelMergeData::setOutlet(const std::string& name, kit::Object* object)
{
    auto* receiver = dynamic_cast<kit::Receiver*>(object);
    if (name == "panel")
        panel_ = dynamic_cast<kit::Window*>(receiver);
    else if (name == "dataTableView")
        dataTableView_ = dynamic_cast<kit::ScrollView*>(receiver);
    else if (name == "docBrowser")
        docBrowser_ = dynamic_cast<kit::Browser*>(receiver);
    else if (name == "newDocButton")
        newDocButton_ = dynamic_cast<kit::Button*>(receiver);
    else if (name == "pasteButton")
        pasteButton_ = dynamic_cast<kit::Button*>(receiver);
    else if (name == "fileButton")
        fileButton_ = dynamic_cast<kit::Button*>(receiver);
    else if (name == "printerButton")
        printerButton_ = dynamic_cast<kit::Button*>(receiver);
    else if (name == "pieChart")
        pieChart_ = dynamic_cast<kit::ProgressPie*>(receiver);
    else if (name == "docnameForProgress")
        docnameForProgress_ = dynamic_cast<kit::TextField*>(receiver);
    else if (name == "dataSwapView")
        dataSwapView_ = dynamic_cast<ZynSizableSwapView*>(receiver);
    else if (name == "tableSwapView")
        tableSwapView_ = dynamic_cast<kit::Window*>(receiver);
    else if (name == "noDataSwapView")
        noDataSwapView_ = dynamic_cast<kit::Window*>(receiver);
    else if (name == "swapView")
        swapView_ = dynamic_cast<ZynSizableSwapView*>(receiver);
    else if (name == "completionPanel")
        return true; // kept by the file, never used
    else
        return false;
    return true;
}

void PanelMergeData::makeKeyAndOrderFront(kit::Object* sender)
{
    if (kit::Window* window = panel())
        window->makeKeyAndOrderFront(sender);
}

// True only while the panel has a window and that window is key.
bool PanelMergeData::acceptsFirstResponder() const { return panel() && panel()->isKeyWindow(); }

// ---- The table.

void PanelMergeData::updateMatrixWithRows(int rows, int columns)
{
    kit::Window* window = panel();
    if (!window)
        return;
    {
        // The pane swap and the table's reshaping are both flushed once, when held goes out of
        // scope at the block's end.
        const HeldFlush held(window);
        // Row 0 holds the field names, so fewer than two rows means there is no record to show.
        kit::Window* pane = rows < 2 ? noDataSwapView() : tableSwapView();
        if (auto* swappable = dynamic_cast<SwappablePanel*>(pane))
            (void)swappable->swapIn(this);
        makeMatrixConformRows(rows, columns);
    }
    // rows_ counts records only: 3 rows give 2, and 0 or 1 rows give 0.
    rows_ = std::max(rows - 1, 0);
    columns_ = columns;
}

void PanelMergeData::makeMatrixConformRows(int rows, int columns)
{
    kit::ScrollView* scroll = dataTableView();
    if (!scroll)
        return;
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    // The table is made once and reshaped afterwards; the scroll view owns it, matrix_ only points
    // at it, and the table reads dataStorage_ through a pointer.
    if (MergeDataTable* table = matrix()) {
        table->conformRows(rows, columns);
    } else {
        auto made = std::make_unique<MergeDataTable>(&dataStorage_, rows, columns);
        matrix_ = made.get();
        scroll->setDocumentView(std::move(made));
    }
    // New data is shown from its first cell.
    if (kit::ClipView* clip = scroll->contentView())
        scroll->scrollClipView(clip, {0, 0});
}

// ---- The browser and the buttons.

void PanelMergeData::updateMergePanelBrowser()
{
    // The chosen document stays chosen, whatever its name meanwhile (the
    // merge renames the template while it opens its copy).
    kit::Browser* browser = docBrowser();
    // The choice is remembered as a document, not a row; a selected row outside docList_ gives no
    // choice.
    const int row = browser ? browser->selectedRowInColumn(0) : -1;
    LayoutDocument* chosen = row >= 0 && std::size_t(row) < docList_.size() ? docList_[std::size_t(row)].get() : nullptr;
    // docList_ is rebuilt from the owner's open documents as weak links, and is left empty when
    // there is no owner.
    docList_.clear();
    if (owner_)
        for (LayoutDocument* document : owner_->documents())
            docList_.emplace_back(document);
    if (browser) {
        const HeldFlush held(panel());
        // The first load builds column zero and later ones reload it; either way the rows come
        // from browserCreateRowsForColumn.
        if (browser->numberOfColumns() == 0)
            browser->loadColumnZero();
        else
            browser->reloadColumn(0);
        // If the chosen document is no longer open, no row is selected again.
        for (std::size_t i = 0; chosen && i < docList_.size(); ++i)
            if (docList_[i].get() == chosen)
                browser->selectRow(int(i), 0);
    }
    updateMergePanelButtons();
}

int PanelMergeData::browserCreateRowsForColumn(kit::Browser* sender, int column, kit::CellMatrix* matrix)
{
    (void)sender;
    if (column != 0 || !matrix)
        return 0;
    int count = 0;
    // Rows are made for column zero only. A document whose link reads null gets no row, and a cell
    // that is not a browser cell keeps its row but is not counted.
    for (const kit::WeakLink<LayoutDocument>& link : docList_) {
        LayoutDocument* document = link.get();
        if (!document)
            continue;
        matrix->addRow();
        auto* cell = dynamic_cast<kit::BrowserCell*>(matrix->cellAtRow(matrix->numberOfRows() - 1, 0));
        if (!cell)
            continue;
        // Only the last path component of the file name is shown.
        cell->setStringValue(kit::FileManager::lastPathComponent(document->filename()));
        cell->setLoaded(true);
        cell->setLeaf(true);
        ++count;
    }
    return count;
}

void PanelMergeData::pickInBrowser(kit::Object* sender)
{
    (void)sender;
    updateMergePanelButtons();
}

void PanelMergeData::updateMergePanelButtons()
{
    kit::Browser* browser = docBrowser();
    if (!browser)
        return;
    const int row = browser->selectedRowInColumn(0);
    // A merge needs a chosen document and at least one record, with rowMax_ counting the header
    // row: a rowMax_ of 1 is not ready.
    const bool ready = row >= 0 && rowMax_ >= 2;
    // theDocumentOffset_ follows the selection even while merging; -1 means there is no usable
    // choice.
    theDocumentOffset_ = ready ? row : -1;
    // A running merge keeps its buttons: one of them stops it.
    if (merging_)
        return;
    for (kit::Button* button : {printerButton(), newDocButton()})
        if (button)
            button->setEnabled(ready);
}

void PanelMergeData::_setPasteButtonStatus()
{
    if (kit::Button* button = pasteButton())
        button->setEnabled(!kit::Pasteboard::generalPasteboard().availableTypeFromArray(acceptedPasteboardTypes()).empty());
}

void PanelMergeData::windowDidUpdate(kit::Object* sender)
{
    (void)sender;
    // During a merge the paste button stays off, as _mergeSetupPanel left it.
    if (!merging_)
        _setPasteButtonStatus();
}

void PanelMergeData::_changeAction(kit::Button* button, kit::Button* other)
{
    if (!button)
        return;
    // tmpTitle_ and tmpAction_ hold the button's own title and action for _changeBackAction, so
    // calls to the two must pair.
    tmpTitle_ = button->title();
    tmpAction_ = button->action();
    if (other)
        other->setEnabled(false);
    button->setTitle(stringForKey("Stop Merge"));
    button->setTarget(this);
    button->setAction("stopMerge:");
}

void PanelMergeData::_changeBackAction(kit::Button* button, kit::Button* other)
{
    if (!button)
        return;
    if (other)
        other->setEnabled(true);
    // The saved title and action are put back and then cleared, ready for the next run.
    button->setTitle(tmpTitle_);
    button->setAction(tmpAction_);
    tmpTitle_.clear();
    tmpAction_.clear();
}

void PanelMergeData::_mergeSetupPanel()
{
    const HeldFlush held(panel());
    // While merging_ is set, updateMergePanelButtons and windowDidUpdate leave the buttons alone.
    merging_ = true;
    abortMerge_ = false;
    for (kit::Button* button : {pasteButton(), fileButton()})
        if (button)
            button->setEnabled(false);
}

void PanelMergeData::_mergeCleanupPanel()
{
    merging_ = false;
    _setPasteButtonStatus();
    // The file button always comes back on; the paste button follows the pasteboard.
    if (kit::Button* button = fileButton())
        button->setEnabled(true);
}

// ---- Merging from the window.

void PanelMergeData::sendDocument(kit::Object* sender)
{
    (void)sender;
    // A request still pending is cancelled first, so several clicks before it runs start one
    // merge.
    cancelPreviousPerformRequestsWithTarget(this, "_sendDocument:", nullptr);
    performSelector("_sendDocument:", nullptr, 0.0);
}

void PanelMergeData::sendPrinter(kit::Object* sender)
{
    (void)sender;
    cancelPreviousPerformRequestsWithTarget(this, "_sendPrinter:", nullptr);
    performSelector("_sendPrinter:", nullptr, 0.0);
}

PanelMergeData::WindowMerge::WindowMerge(PanelMergeData& panel, kit::Button* button, kit::Button* other,
                                         bool hideAfter)
    : panel_(panel), button_(button), other_(other)
{
    kit::Window* window = panel.panel();
    // hideAfter_ is set only when the window was hidden at the start, so a window shown just for
    // the run is put away again.
    hideAfter_ = hideAfter && window && !window->isVisible();
    // Without a window, session_ is not set here, and runSessionStep then does nothing.
    if (window)
        panel.session_ = kit::Application::sharedApplication().beginModalSessionForWindow(window);
    panel._changeAction(button, other);
    // The stop button takes clicks, whatever the button was before.
    if (button)
        button->setEnabled(true);
    // _mergeSetupPanel comes after the stop button is enabled, and turns off only the paste and
    // file buttons.
    panel._mergeSetupPanel();
}

PanelMergeData::WindowMerge::~WindowMerge()
{
    // The buttons are restored before merging_ is cleared, so updateMergePanelButtons then enables
    // print and new document from the browser choice again.
    panel_._changeBackAction(button_, other_);
    panel_._mergeCleanupPanel();
    panel_.updateMergePanelButtons();
    if (panel_.session_)
        kit::Application::sharedApplication().endModalSession(panel_.session_);
    // session_ goes back to zero, so a later runSessionStep does not run a session that has ended.
    panel_.session_ = 0;
    if (kit::Window* window = panel_.panel(); window && hideAfter_)
        window->orderOut(nullptr);
}

void PanelMergeData::_sendDocument(kit::Object* sender)
{
    (void)sender;
    // The guard lasts until this call returns, so the window's controls come back however
    // makeNewDocument ends, an exception included.
    const WindowMerge merge(*this, newDocButton(), printerButton());
    _setTemplate(nullptr);
    (void)makeNewDocument(nullptr, true, false);
}

void PanelMergeData::_sendPrinter(kit::Object* sender)
{
    (void)sender;
    const WindowMerge merge(*this, printerButton(), newDocButton());
    _setTemplate(nullptr);
    (void)makeNewDocument(nullptr, true, true);
}

void PanelMergeData::showProgress(float ratio)
{
    kit::ProgressPie* pie = pieChart();
    if (!pie)
        return;
    pie->setRatio(ratio);
    // The pie is drawn and its window flushed at once, so each call shows its ratio without
    // waiting for a later drawing pass.
    if (kit::Window* window = pie->window()) {
        pie->display();
        window->flushWindow();
    }
}

void PanelMergeData::runSessionStep()
{
    // With no modal session there is nothing to run and nothing to stop.
    if (!session_)
        return;
    // A session that was stopped or lost its window ends the merge too.
    if (kit::Application::sharedApplication().runModalSession(session_) != kit::RunContinuesResponse)
        abortMerge_ = true;
}
