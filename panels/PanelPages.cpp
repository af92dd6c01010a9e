/*
 * Runs the Pages panel: a scrolling strip with one row of thumbnail cells, one column for each
 * displayed page entry, and buttons that act on the selected entries. Each column has a shared
 * image whose custom representation asks the current document to draw that entry. The selected
 * cells are gathered into pageRanges_ as "first/count" strings by _setPageRangesForDocument, and
 * ranges() turns those strings into numbers. Every command calls the first before the second, then
 * jumps to a page, opens a view, changes pages through the undo system, or prints. Undo records
 * and document notices flow back through notifyUndoItemAdded and refreshPage, which recache and
 * redraw only the thumbnails they touch.
 */
#include "panels/PanelPages.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/ClipView.h"
#include "appkit/NibLoader.h"
#include "graphics/PrintInfo.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "core/EventState.h"
#include "document/DocumentHold.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoComposite.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "document/UndoTrans.h"
#include "foundation/PageNumbers.h"
#include "graphics/CustomImageRep.h"
#include "graphics/DrawContext.h"
#include "graphics/Font.h"
#include "items/Item.h"
#include "panels/PanelPagesAdd.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr float PanelWidth = 520;
constexpr float PanelHeight = 190;
// The strip sits at y 190 − 120 − 8 = 62, so it ends 8 points below the panel's top, above the
// buttons and the Odd/Even radios.
constexpr float StripHeight = 120;

// Window flushing held while the object lives.
class FlushHold {
public:
    // Turns off window flushing for the holder's lifetime; a null window is allowed and does
    // nothing.
    explicit FlushHold(kit::Window* window) : window_(window)
    {
        if (window_)
            window_->disableFlushWindow();
    }
    ~FlushHold()
    {
        if (!window_)
            return;
        // Flushing is turned back on first, so that the final flush can show everything drawn
        // while it was held.
        window_->enableFlushWindow();
        window_->flushWindowIfNeeded();
    }
    FlushHold(const FlushHold&) = delete;
    FlushHold& operator=(const FlushHold&) = delete;

private:
    kit::Window* window_;
};

// When there is no current event, no modifier counts as held.
bool modifierHeld(unsigned mask)
{
    const kit::Event* event = kit::Application::sharedApplication().currentEvent();
    return event && (event->modifierFlags() & mask) != 0;
}

} // namespace

void PanelPages::initialize()
{
    kit::NibLoader::registerNib("PanelPages.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelPages>();
        PanelPages* owner = panel.get();
        panel->setTitle(text("Pages", "Pages"));
        kit::View* content = panel->contentView();
        // A flexible bottom margin keeps the strip at its distance from the top when the panel is
        // resized.
        constexpr unsigned StayTop = kit::ViewMinYMargin;

        auto scroll = std::make_unique<kit::ScrollView>(
            kit::makeRect(8, PanelHeight - StripHeight - 8, PanelWidth - 16, StripHeight));
        scroll->setHasHorizontalScroller(true);
        scroll->setAutoresizingMask(kit::ViewWidthSizable | StayTop);
        kit::ScrollView* strip = static_cast<kit::ScrollView*>(content->addSubview(std::move(scroll)));
        // The thumbnail view is sized to the area inside the scrollers, not to the scroll view's
        // outer frame.
        const kit::Size inside = strip->contentSize();
        auto thumbs = std::make_unique<ThumbView>(kit::makeRect(0, 0, inside.width, inside.height));
        strip->setDocumentView(std::move(thumbs));
        // The panel keeps only a raw pointer; the scroll view owns the thumbnail view.
        owner->setThumbView(static_cast<ThumbView*>(strip->documentView()));

        auto button = [&](float x, float width, const char* key, const char* fallback, const char* action) {
            auto made = std::make_unique<kit::Button>(kit::makeRect(x, 10, width, 24), text(key, fallback));
            made->setTarget(owner);
            made->setAction(action);
            content->addSubview(std::move(made));
        };
        button(8, 52, "Goto", "Go To", "gotoPage:");
        button(62, 44, "View", "View", "viewPage:");
        button(108, 44, "Add", "Add", "addPages:");
        button(154, 52, "Delete", "Delete", "deletePages:");
        button(208, 62, "Collapse", "Collapse", "collapsePages:");
        button(272, 56, "Expand", "Expand", "expandPages:");
        button(330, 44, "All", "All", "selectAll:");
        button(376, 48, "Select", "Select", "selectPages:");
        button(PanelWidth - 56, 48, "Print", "Print", "printPages:");

        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setButtonType(kit::ButtonType::Radio);
        // One row of two radio cells, with Odd selected to begin with; selectPages reads the
        // selected tag.
        auto matrix = std::make_unique<kit::CellMatrix>(kit::makeRect(376, 36, 140, 20), kit::MatrixMode::Radio,
                                                        std::move(prototype), 1, 2);
        matrix->setCellSize({64, 20});
        matrix->setDrawsBackground(false);
        matrix->cellAtRow(0, 0)->setTitle(text("Odd", "Odd"));
        matrix->cellAtRow(0, 0)->setTag(OddTag);
        matrix->cellAtRow(0, 1)->setTitle(text("Even", "Even"));
        matrix->cellAtRow(0, 1)->setTag(EvenTag);
        matrix->selectCellAtRow(0, 0);
        owner->setButtonMatrix(static_cast<kit::CellMatrix*>(content->addSubview(std::move(matrix))));

        // The labels' font and size come from this field.
        auto field = kit::TextField::makeLabel(kit::makeRect(8, 40, 40, 12), "");
        field->setFont(kit::Font::fontWithName("Helvetica", 9.0f));
        // This label is an outlet only until init takes it out of the view and keeps it in
        // numberField_.
        owner->setNumberFieldOutlet(static_cast<kit::TextField*>(content->addSubview(std::move(field))));

        PanelPages* made = load.addTopLevelObject(std::move(panel));
        made->setDelegate(made);
        made->setFloatingPanel(true);
        made->setBecomesKeyOnlyIfNeeded(true);
        // init runs after the panel is registered with the load, with the load's owner as its
        // host.
        made->init(load.owner());
        return load.connectOutlet("pagesPanel", made);
    });
}

PanelPages::PanelPages()
    : PanelSubClass(kit::makeRect(0, 0, PanelWidth, PanelHeight),
                    kit::TitledWindowMask | kit::ClosableWindowMask | kit::ResizableWindowMask)
{
    // Binds an action name to a member function; each handler answers the panel.
    auto command = [this](const char* name, void (PanelPages::*member)(kit::Object*)) {
        setAction(name, [this, member](kit::Object* sender) -> kit::Object* {
            (this->*member)(sender);
            return this;
        });
    };
    command("selectPages:", &PanelPages::selectPages);
    command("selectAll:", &PanelPages::selectAll);
    command("deselectPages:", &PanelPages::deselectPages);
    command("singleAction:", &PanelPages::singleAction);
    command("doubleAction:", &PanelPages::doubleAction);
    command("gotoPage:", &PanelPages::gotoPage);
    command("viewPage:", &PanelPages::viewPage);
    command("addPages:", &PanelPages::addPages);
    command("deletePages:", &PanelPages::deletePages);
    command("collapsePages:", &PanelPages::collapsePages);
    command("expandPages:", &PanelPages::expandPages);
    command("printPages:", &PanelPages::printPages);
    command("cut:", &PanelPages::cut);
    command("copy:", &PanelPages::copy);
    command("paste:", &PanelPages::paste);
    command("clone:", &PanelPages::clone);
    command("windowDidExpose:", &PanelPages::windowDidExpose);
    // The "load" action answers null when load found nothing to refresh.
    setAction("load", [this](kit::Object*) -> kit::Object* { return load() ? this : nullptr; });
    // The action form has no rectangle, so it passes an empty one.
    setAction("imageDidNotDraw:inRect:", [this](kit::Object* sender) { return imageDidNotDraw(sender, {}); });
}

// Images can be shared with the cells, so one may outlive the panel. Dropping its delegate and its
// representations keeps it from calling back into a destroyed panel.
PanelPages::~PanelPages()
{
    // The cells may share a picture a little longer: it must not draw
    // through a panel that is gone.
    for (const auto& image : images_) {
        image->setDelegate(nullptr);
        while (kit::ImageRep* rep = image->lastRepresentation())
            image->removeRepresentation(rep);
    }
}

// Takes the font-carrying label out of the view hierarchy, hands the thumbnail view its target and
// single- and double-click actions, and starts with no page ranges.
PanelPages* PanelPages::init(kit::Object* owner)
{
    PanelSubClass::init(owner);
    setDelegate(this);
    if (numberFieldOutlet_) {
        std::unique_ptr<kit::View> taken = numberFieldOutlet_->removeFromSuperview();
        numberField_.reset(static_cast<kit::TextField*>(taken.release()));
        numberFieldOutlet_ = nullptr;
    }
    if (thumbView_) {
        thumbView_->initWithImage(nullptr);
        thumbView_->setTarget(this);
        thumbView_->setAction("singleAction:");
        thumbView_->setDoubleAction("doubleAction:");
    }
    pageRanges_.clear();
    return this;
}

LayoutDocument* PanelPages::document() const { return host_ ? host_->mainDocument() : nullptr; }

PageView* PanelPages::pageView() const { return host_ ? host_->mainPageView() : nullptr; }

kit::Image* PanelPages::imageAt(int index) const
{
    // An index outside images_ answers null instead of failing.
    return index >= 0 && std::size_t(index) < images_.size() ? images_[std::size_t(index)].get() : nullptr;
}

// Skips the rebuild when the same document is still shown and the panel is visible; otherwise it
// rebuilds the thumbnails and selects the active page, with flushing held until both are done. The
// answer tells whether a rebuild happened.
bool PanelPages::load()
{
    LayoutDocument* doc = document();
    if (doc == lastDocument_ && isVisible())
        return false;
    lastDocument_ = doc;
    FlushHold hold(this);
    notifyDocumentDidChangeSize();
    if (doc)
        setActivePage(doc->pageList().activePage());
    return true;
}

void PanelPages::windowDidExpose(kit::Object*) { load(); }

// Acts only for the document the panel last loaded. Its images and cells are dropped because their
// drawing code reaches into that document.
void PanelPages::documentDidClose(LayoutDocument* closing)
{
    if (!closing || closing != lastDocument_)
        return;
    lastDocument_ = nullptr;
    pageRanges_.clear();
    // Its pictures draw its pages: none may outlive it.
    images_.clear();
    if (thumbView_) {
        thumbView_->renewRows(0, 0);
        thumbView_->sizeToCells();
        thumbView_->setNeedsDisplay(true);
    }
}

// Only the width can change, and never below MinimumWidth; the height stays at the frame's current
// height.
kit::Size PanelPages::windowWillResize(kit::Object*, kit::Size proposedFrameSize)
{
    return {std::max(proposedFrameSize.width, MinimumWidth), frame().size.height};
}

// Does nothing while disableCurrent_ is set, and ignores a page whose displayed index has no
// column.
void PanelPages::setActivePage(Page* page)
{
    LayoutDocument* doc = document();
    if (disableCurrent_ || !doc || !thumbView_ || !page)
        return;
    const int index = doc->canvas().displayedIndexOfPage(page);
    if (index < 0 || index >= thumbView_->numberOfColumns())
        return;
    thumbView_->selectCellAtRow(0, index);
    thumbView_->scrollCellToVisible(0, index);
}

// ---- Selection.

void PanelPages::deselectPages(kit::Object*)
{
    // With Shift held the old selection stays, so a new selection adds to it.
    if (thumbView_ && !modifierHeld(kit::ShiftKeyMask))
        thumbView_->deselectAllCells();
}

// Odd and Even count displayed entries, not page numbers: Odd takes entries 0, 2, 4 and so on,
// Even takes 1, 3, 5. Each entry becomes a one-page range keyed by its page number.
void PanelPages::selectPages(kit::Object* sender)
{
    LayoutDocument* doc = document();
    if (!doc || !thumbView_)
        return;
    FlushHold hold(this);
    deselectPages(sender);
    const bool even = buttonMatrix_ && buttonMatrix_->selectedTag() == EvenTag;
    std::vector<std::string> ranges;
    for (int d = even ? 1 : 0; d < doc->canvas().numDisplayedPages(); d += 2)
        ranges.push_back(_stringForOffset(doc->canvas().numberOfDisplayedIndex(d), 1));
    _setPageRangeCellsForDocument(doc, thumbView_, ranges);
}

void PanelPages::selectAll(kit::Object* sender)
{
    LayoutDocument* doc = document();
    if (!doc || !thumbView_)
        return;
    FlushHold hold(this);
    deselectPages(sender);
    std::vector<std::string> ranges;
    for (int d = 0; d < doc->canvas().numDisplayedPages(); ++d)
        ranges.push_back(_stringForOffset(doc->canvas().numberOfDisplayedIndex(d), 1));
    _setPageRangeCellsForDocument(doc, thumbView_, ranges);
}

void PanelPages::selectPageRanges(const std::vector<std::string>& ranges)
{
    LayoutDocument* doc = document();
    if (!doc || !thumbView_)
        return;
    deselectPages(this);
    _setPageRangeCellsForDocument(doc, thumbView_, ranges);
}

// For example, offset 5 and count 3 give "5/3".
std::string PanelPages::_stringForOffset(int offset, int count)
{
    return std::to_string(offset) + "/" + std::to_string(count);
}

// %n records how many characters the scan used, which rejects trailing text: "5/3" parses, "5/3x"
// does not. On failure both outputs stay 0.
bool PanelPages::_pageRangeForString(const std::string& range, int* first, int* count)
{
    *first = *count = 0;
    int a = 0, b = 0, used = 0;
    if (std::sscanf(range.c_str(), "%d/%d%n", &a, &b, &used) != 2 || std::size_t(used) != range.size())
        return false;
    *first = a;
    *count = b;
    return true;
}

// Joins each run of adjacent selected cells into one range that starts at the first entry's page
// number. The count adds each entry's page count, so a collapsed entry of three pages counts 3.
// Cells past the displayed pages are never read.
void PanelPages::_setPageRangesForDocument(LayoutDocument* doc, kit::CellMatrix* matrix)
{
    pageRanges_.clear();
    if (!doc || !matrix)
        return;
    const int columns = std::min(matrix->numberOfColumns(), doc->canvas().numDisplayedPages());
    int first = 0, count = 0;
    bool open = false;
    for (int d = 0; d < columns; ++d) {
        kit::Cell* cell = matrix->cellAtRow(0, d);
        if (cell && cell->state() == kit::OnState) {
            const Page* entry = doc->canvas().displayedPageAt(d);
            if (!open) {
                first = doc->canvas().numberOfDisplayedIndex(d);
                count = 0;
                open = true;
            }
            count += entry ? int(entry->count()) : 1;
        } else if (open) {
            pageRanges_.push_back(_stringForOffset(first, count));
            open = false;
        }
    }
    if (open)
        pageRanges_.push_back(_stringForOffset(first, count));
}

// Each range lights cells from the displayed index of its first page onward. Strings that do not
// parse, and page numbers with no displayed entry, are skipped.
void PanelPages::_setPageRangeCellsForDocument(LayoutDocument* doc, kit::CellMatrix* matrix,
                                               const std::vector<std::string>& ranges)
{
    if (!doc || !matrix)
        return;
    for (const std::string& range : ranges) {
        int first = 0, count = 0;
        if (!_pageRangeForString(range, &first, &count))
            continue;
        const int start = doc->canvas().displayedIndexOfNumber(first);
        if (start < 0)
            continue;
        // A range may outrun the entries after pages went.
        const int end = int(std::min<long long>((long long)start + std::max(count, 0), matrix->numberOfColumns()));
        for (int d = start; d < end; ++d)
            if (kit::Cell* cell = matrix->cellAtRow(0, d))
                cell->setState(kit::OnState);
    }
    matrix->setNeedsDisplay(true);
}

// Strings that do not parse, and counts of zero or less, are dropped.
std::vector<PanelPages::Range> PanelPages::ranges() const
{
    std::vector<Range> list;
    for (const std::string& each : pageRanges_) {
        int first = 0, count = 0;
        if (_pageRangeForString(each, &first, &count) && count > 0)
            list.push_back({first, count});
    }
    return list;
}

// Answers the last cell of the first selected run: with cells 2, 3 and 5 selected, it answers 3.
// With none selected it answers −1.
int PanelPages::getSelectedIndex() const
{
    if (!thumbView_)
        return -1;
    int last = -1;
    for (int d = 0; d < thumbView_->numberOfColumns(); ++d) {
        kit::Cell* cell = thumbView_->cellAtRow(0, d);
        if (cell && cell->state() == kit::OnState)
            last = d;
        else if (last >= 0)
            break;
    }
    return last;
}

void PanelPages::scrollToSelectedCell()
{
    const int index = getSelectedIndex();
    if (thumbView_ && index >= 0)
        thumbView_->scrollCellToVisible(0, index);
}

// ---- Going to pages.

void PanelPages::singleAction(kit::Object* sender)
{
    LayoutDocument* doc = document();
    if (!doc || !thumbView_)
        return;
    const int column = thumbView_->selectedColumn();
    if (column < 0 || column >= doc->canvas().numDisplayedPages())
        return;
    disableCurrent_ = true;
    doubleAction(sender);
    disableCurrent_ = false;
}

// With Command held, the page opens in a new view; otherwise the current view goes to it.
void PanelPages::doubleAction(kit::Object* sender)
{
    if (modifierHeld(kit::CommandKeyMask))
        viewPage(sender);
    else
        gotoPage(sender);
}

// Ends any editing and clears the item selection first, then shows the first page of the first
// selected range.
void PanelPages::gotoPage(kit::Object*)
{
    LayoutDocument* doc = document();
    PageView* view = pageView();
    if (!doc || !view)
        return;
    view->endEditingIfNeeded();
    doc->selection().setSelection({}, view);
    _setPageRangesForDocument(doc, thumbView_);
    const std::vector<Range> list = ranges();
    if (!list.empty())
        view->showPageNumber(list.front().first);
}

void PanelPages::viewPage(kit::Object*)
{
    LayoutDocument* doc = document();
    if (!doc)
        return;
    _setPageRangesForDocument(doc, thumbView_);
    const std::vector<Range> list = ranges();
    if (!list.empty())
        doc->display().newView(pageView(), list.front().first);
}

// ---- Changing the pages.

void PanelPages::addPages(kit::Object*)
{
    LayoutDocument* doc = document();
    if (!doc || !host_)
        return;
    auto* dialog = dynamic_cast<PanelPagesAdd*>(host_->panel("addPagesPanel", true));
    if (!dialog)
        return;
    const int selected = getSelectedIndex();
    int proposed = doc->pageList().firstPageNum() + doc->pageList().numPages() - 1;
    if (selected >= 0 && selected < doc->canvas().numDisplayedPages()) {
        const Page* entry = doc->canvas().displayedPageAt(selected);
        proposed = doc->canvas().numberOfDisplayedIndex(selected) + (entry ? int(entry->count()) : 1) - 1;
    }
    dialog->setActivePageNumber(proposed);
    dialog->setNumPages(1);
    if (dialog->runModal() != PanelPagesAdd::OK)
        return;
    const long long from = dialog->fromPage();
    const long long count = dialog->numPages();
    // New pages go after page `from`: with first page 1 and from 6, the index is 6. The index must
    // lie between 0 and numPages.
    const long long index = from + 1 - doc->pageList().firstPageNum();
    // Page numbers live in 16 bits in the stored document.
    const long long lastNumber = (long long)doc->pageList().firstPageNum() + doc->pageList().numPages() - 1 + count;
    if (count <= 0 || index < 0 || index > doc->pageList().numPages() ||
        lastNumber > std::numeric_limits<short>::max()) {
        kit::beep();
        return;
    }
    // Adding goes through the undo system so that it can be undone; a failed execute only beeps.
    if (!doc->undoInfo()->execute(UndoPage::adding(int(count), int(index)))) {
        kit::beep();
        return;
    }
    FlushHold hold(this);
    if (PageView* view = pageView())
        view->showPageNumber(int(from + 1));
    scrollToSelectedCell();
}

// Asks before deleting and refuses a selection that covers every page. The alert lists the ranges
// in the document's page-number format, and a single-page range passes 0 as its end.
void PanelPages::deletePages(kit::Object*)
{
    const PanelTexts text(host_);
    LayoutDocument* doc = document();
    if (!doc)
        return;
    _setPageRangesForDocument(doc, thumbView_);
    const std::vector<Range> list = ranges();
    if (list.empty())
        return;
    long long total = 0;
    for (const Range& range : list)
        total += range.count;
    // A document keeps one page to type into.
    if (total >= doc->pageList().numPages()) {
        kit::beep();
        return;
    }
    const int format = doc->pageList().pageNumberFormat();
    std::string listed;
    for (const Range& range : list) {
        if (!listed.empty())
            listed += ", ";
        listed += pageRangeString(range.first, range.count == 1 ? 0 : range.first + range.count - 1, format);
    }
    const bool single = list.size() == 1 && list.front().count == 1;
    const int answer =
        kit::runAlertPanel(text("DeletePages", "Delete Pages"), "%@ %@ %@?", text("Delete", "Delete"),
                           text("Cancel", "Cancel"), "",
                           {text("OKDeletePages", "Delete"), single ? text("Page", "Page") : text("Pages", "Pages"),
                            listed});
    // Only the default button, Delete, goes on.
    if (answer != kit::AlertDefaultReturn)
        return;

    // The last run first, so that the earlier runs keep their places.
    std::vector<UndoPage::Run> runs;
    // Every index is looked up before the deletion runs, and listing the runs last first leaves
    // the earlier indexes valid while later runs go.
    for (auto range = list.rbegin(); range != list.rend(); ++range)
        runs.push_back({range->count, doc->pageList().indexOfNumber(range->first)});
    if (!doc->undoInfo()->execute(UndoPage::deletingRuns(runs)))
        return;

    FlushHold hold(this);
    doc->pageList().calcPageRectsFor(1);
    doc->notifyDocumentDidChangeSize();
    if (PageView* view = pageView())
        view->showPageNumber(std::max(list.front().first - 1, doc->pageList().firstPageNum()));
    scrollToSelectedCell();
}

// Collapses or expands every selected range, last first so that earlier
// numbers stay put; answers the ranges, none when nothing changed.
std::vector<PanelPages::Range> PanelPages::changeRanges(LayoutDocument* doc, bool expand)
{
    _setPageRangesForDocument(doc, thumbView_);
    const std::vector<Range> list = ranges();
    bool changed = false;
    {
        // The document is held only while the ranges change, and released before the redraw below.
        DocumentHold held(*doc);
        for (auto range = list.rbegin(); range != list.rend(); ++range) {
            const int index = doc->pageList().indexOfNumber(range->first);
            // The call comes before `|| changed` so that it always runs; the other order would
            // skip every range after the first change.
            changed = (expand ? doc->pageList().expandPages(range->count, index)
                              : doc->pageList().collapsePages(range->count, index)) ||
                      changed;
        }
    }
    if (!changed)
        return {};
    PageView* view = pageView();
    // Flushing is held on both the page view's window and this panel, and released in the reverse
    // order.
    FlushHold viewHold(view ? view->window() : nullptr);
    FlushHold hold(this);
    doc->pageList().calcPageRectsFor(1);
    doc->notifyDocumentDidChangeSize();
    if (view)
        view->showPageNumber(list.front().first);
    return list;
}

void PanelPages::collapsePages(kit::Object*)
{
    if (LayoutDocument* doc = document(); doc && !changeRanges(doc, false).empty())
        scrollToSelectedCell();
}

void PanelPages::expandPages(kit::Object*)
{
    LayoutDocument* doc = document();
    if (!doc)
        return;
    // Copies the ranges from before changeRanges rewrites pageRanges_, then reselects them by page
    // number, which finds the cells where they now are.
    const std::vector<std::string> kept = pageRanges_;
    if (changeRanges(doc, true).empty())
        return;
    if (thumbView_)
        thumbView_->deselectAllCells();
    selectPageRanges(kept);
}

void PanelPages::printPages(kit::Object*)
{
    LayoutDocument* doc = document();
    PageView* view = pageView();
    if (!doc || !view)
        return;
    _setPageRangesForDocument(doc, thumbView_);
    const std::vector<Range> list = ranges();
    if (list.empty())
        return;
    // A document without print settings is given a new PrintInfo to hold the page limits.
    if (!doc->settings().printSettings())
        doc->settings().setPrintSettings(std::make_shared<kit::PrintInfo>());
    const std::shared_ptr<kit::PrintInfo> info = doc->settings().printSettings();
    // "All pages" comes back however the print ends.
    struct AllPagesBack {
        kit::PrintInfo& info;
        ~AllPagesBack() { info.setValue(kit::PrintAllPages, true); }
    } back{*info};
    info->setValue(kit::PrintAllPages, false);
    // The first and last pages come from the first range; the print list below names every page of
    // every range.
    info->setValue(kit::PrintFirstPage, list.front().first);
    info->setValue(kit::PrintLastPage, list.front().first + list.front().count - 1);
    long long total = 0;
    for (const Range& range : list)
        total += range.count;
    // The page total is added up in a long long and capped at the int maximum.
    view->printing().printer().initializePrintList(int(std::min<long long>(total, std::numeric_limits<int>::max())));
    for (const Range& range : list)
        for (int k = 0; k < range.count; ++k)
            view->printing().printer().addPageToPrintList(range.first + k);
    info->setValue(kit::PrintReversePageOrder, false);
    view->printing().printDocument(this);
}

// Cut, copy, paste and clone of pages only beep.
void PanelPages::cut(kit::Object*) { kit::beep(); }
void PanelPages::copy(kit::Object*) { kit::beep(); }
void PanelPages::paste(kit::Object*) { kit::beep(); }
void PanelPages::clone(kit::Object*) { kit::beep(); }

// ---- The thumbnails.

void PanelPages::notifyDocumentDidChangeSize()
{
    if (!thumbView_)
        return;
    LayoutDocument* doc = document();
    const kit::View* up = thumbView_->superview();
    const float high = up ? up->frame().size.height : thumbView_->frame().size.height;
    kit::Size cell{0, 0};
    if (doc) {
        const kit::Size page = doc->pageList().maxPageSize();
        // A page with zero, negative or non-finite height leaves the cell size at zero, which
        // empties the strip.
        if (page.height > 0 && std::isfinite(page.height) && std::isfinite(page.width)) {
            const float s = (high - 2.0f) / page.height;
            cell = {std::rint(s * page.width), std::rint(s * page.height)};
        }
    }
    const int count = doc ? doc->canvas().numDisplayedPages() : 0;
    if (doc && count > 0 && cell.width > 0 && cell.height > 0) {
        images_.resize(std::size_t(count));
        thumbView_->renewRows(1, count);
        thumbView_->setCellSize(cell);
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<kit::Image>& image = images_[std::size_t(i)];
            if (!image)
                image = std::make_shared<kit::Image>();
            image->recache();
            while (kit::ImageRep* rep = image->lastRepresentation())
                image->removeRepresentation(rep);
            image->setSize(cell);
            image->setScalesWhenResized(true);
            image->setDelegate(this);
            // The closure asks for the document again on each draw. It answers false when that
            // document is gone or now has fewer entries than i + 1.
            image->addRepresentation(std::make_unique<kit::CustomImageRep>(
                cell, [this, i](kit::DrawContext& context, const kit::Rect& rect) {
                    LayoutDocument* shown = document();
                    if (!shown || i >= shown->canvas().numDisplayedPages())
                        return false;
                    shown->canvas().displayedPageAt(i)->drawSelfInImageRep(context, rect.size.width, rect.size.height);
                    return true;
                }));
            // Only cells that are PageCells get the column tag and the shared image.
            if (auto* pageCell = dynamic_cast<PageCell*>(thumbView_->cellAtRow(0, i))) {
                pageCell->setTag(i);
                pageCell->setImage(image);
            }
        }
    } else {
        images_.clear();
        thumbView_->renewRows(0, 0);
    }
    thumbView_->sizeToCells();
    // A rebuild always ends with no cell selected.
    thumbView_->deselectAllCells();
    thumbView_->setNeedsDisplay(true);
}

void PanelPages::redisplayContent()
{
    if (thumbView_)
        thumbView_->setNeedsDisplay(true);
}

// When drawing on screen, an empty cache is prepared first, and a failure is reported through
// imageDidNotDraw. The answer is true in every case.
bool PanelPages::imageWillDrawRep(kit::DrawContext& context, kit::Image& image, kit::ImageRep&,
                                  const kit::Rect& rect)
{
    if (context.isDrawingToScreen() && image.cacheState() == kit::Image::CacheState::Empty &&
        image.prepareCache() == kit::Image::CacheState::Failed)
        imageDidNotDraw(&image, rect);
    return true;
}

kit::Object* PanelPages::imageDidNotDraw(kit::Object*, const kit::Rect&)
{
    std::puts("Error in Printing PagePanel Icon");
    return nullptr;
}

// The image's cache is cleared in every case; the thumbnail is redrawn only when the panel is
// visible and the cell's frame overlaps the visible area.
void PanelPages::recachePageAt(int index)
{
    if (kit::Image* image = imageAt(index))
        image->recache();
    if (!thumbView_ || !isVisible())
        return;
    if (kit::Cell* cell = thumbView_->cellAtRow(0, index)) {
        const kit::Rect frame = thumbView_->cellFrameAtRow(0, index);
        if (!kit::isEmptyRect(kit::intersectionRect(frame, thumbView_->visibleRect())))
            thumbView_->setNeedsDisplayInRect(frame);
        (void)cell;
    }
}

// Ignores pages that belong to any document other than the one shown.
void PanelPages::refreshPage(const Page* page)
{
    LayoutDocument* doc = document();
    if (!doc || !page || page->document() != doc)
        return;
    const int index = doc->canvas().displayedIndexOfPage(page);
    if (index >= 0)
        recachePageAt(index);
}

void PanelPages::documentDidChange(LayoutDocument&, const DocumentNews& news)
{
    if (news.notice == DocumentNotice::UndoRecorded && news.record)
        notifyUndoItemAdded(*news.record);
}

// An edit flagged on a master page redraws every page the flags select. A composite record redraws
// each member's page, skipping a page that repeats the one before it, and a move also redraws the
// page it left.
void PanelPages::notifyUndoItemAdded(Undo& record)
{
    if (!record.changesPagePictures())
        return;
    if (const Item* item = record.itemAt(0); item && item->masterFlags()) {
        notifyForMasterFlags(item->masterFlags());
        return;
    }
    if (auto* composite = dynamic_cast<UndoComposite*>(&record)) {
        const Page* last = nullptr;
        bool any = false;
        for (const auto& each : composite->undoList()) {
            if (!each)
                continue;
            if (auto* moved = dynamic_cast<UndoTrans*>(each.get()))
                if (const Page* old = moved->oldPage())
                    refreshPage(old);
            const Page* page = each->page();
            if (!any || page != last)
                refreshPage(page);
            last = page;
            any = true;
        }
        return;
    }
    refreshPage(record.page());
}

// Flags 1 select even page numbers, flags 2 odd ones, and any other value selects every page. With
// first page 1 and flags 1, the loop starts at 2 and goes 2, 4, 6. Consecutive numbers that share
// one collapsed entry recache it once.
void PanelPages::notifyForMasterFlags(int flags)
{
    LayoutDocument* doc = document();
    if (!doc)
        return;
    const int first = doc->pageList().firstPageNum();
    const long long last = (long long)first + doc->pageList().numPages() - 1;
    long long n = first;
    int step = 1;
    if (flags == 1 || flags == 2) {
        step = 2;
        const bool wantEven = flags == 1;
        if (((n % 2) == 0) != wantEven)
            ++n;
    }
    int previous = -1;
    for (; n <= last; n += step) {
        const int index = doc->canvas().displayedIndexOfNumber(int(n));
        if (index >= 0 && index != previous)
            recachePageAt(index);
        previous = index;
    }
}
