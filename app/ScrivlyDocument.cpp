// The word processor's document: its fixed guides and their drag rules,
// paper changes, and the master text columns between the margins.

#include "app/ScrivlyDocument.h"

#include "app/ScrivlyPreferences.h"
#include "appkit/ScrollView.h"
#include "appkit/Window.h"
#include "core/Archiver.h"
#include "document/DocumentDelegate.h"
#include "document/DocumentPanels.h"
#include "document/Guide.h"
#include "document/LayerText.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// One row of guideDefaults: where a new document puts the guide of that slot and whether it runs
// horizontally or vertically.
struct GuideDefault {
    float location;
    char orientation;
};

// Locations of a new document's guides, points from the page's top or left.
constexpr GuideDefault guideDefaults[ScrivlyDocument::GuideSlotCount] = {
    {36.0f, Guide::Horizontal}, {756.0f, Guide::Horizontal}, {72.0f, Guide::Horizontal},
    {720.0f, Guide::Horizontal}, {72.0f, Guide::Vertical},    {540.0f, Guide::Vertical},
    {70.0f, Guide::Horizontal},  {722.0f, Guide::Horizontal},
};

// The text item a header or footer marker holds; nullptr for a null marker or when what it holds
// is not a TextItem.
TextItem* frameOfMarker(const TextWordSpecial* marker)
{
    return marker ? dynamic_cast<TextItem*>(marker->heldItem().get()) : nullptr;
}

} // namespace

ScrivlyDocument::ScrivlyDocument(Services* services) : LayoutDocument(services) {}


ScrivlyDocument::~ScrivlyDocument() = default;

// The base class is set up first, then the name "ScrivlyDocument" is registered with a factory
// that makes a document without services.
void ScrivlyDocument::initialize()
{
    LayoutDocument::initialize();
    kit::ClassRegistry::registerClass("ScrivlyDocument", 0, [] {
        return std::unique_ptr<kit::Object>(new ScrivlyDocument());
    });
}

// A new, empty document of this class that shares this one's services.
std::unique_ptr<LayoutDocument> ScrivlyDocument::makeDocument() const
{
    return std::make_unique<ScrivlyDocument>(services());
}

// Built once on first call; each extension is listed in lower and upper case, so callers get both
// spellings.
const std::vector<std::string>& ScrivlyDocument::standardAlienTypes()
{
    static const std::vector<std::string> types = {"rtf", "RTF", "rtfd", "RTFD", "icf", "ICF"};
    return types;
}

// Only these two extensions, matched exactly as written, are read through _initFromOtherTypeFile.
bool ScrivlyDocument::_canInitOtherType(const std::string& extension) const
{
    return extension == "lvb" || extension == "lvt";
}

// The file is read by a plain LayoutDocument made with the same services rather than by this
// document, and the result of its initFromFile is returned as is.
LayoutDocument* ScrivlyDocument::_initFromOtherTypeFile(const std::string& path, bool view, bool forRevert)
{
    LayoutDocument reader(services());
    return reader.file().initFromFile(path, view, forRevert);
}

// Null when there are no preferences or they are not ScrivlyPreferences; callers fall back to
// defaults then.
const ScrivlyPreferences* ScrivlyDocument::scrivlyPreferences() const
{
    return dynamic_cast<const ScrivlyPreferences*>(preferences());
}

// ---- Set-up.

void ScrivlyDocument::setup()
{
    // Order matters: the guides must exist before guideList_ takes them, guideList_ must be filled
    // before setPartners and guideAt can answer, and the main text item must exist before the
    // columns are sized. The slot list takes the first GuideSlotCount master guides in stored
    // order, so a slot number is a position in that order.
    LayoutDocument::setup();
    display().setShowTextRects(false);
    const ScrivlyPreferences* prefs = scrivlyPreferences();
    LayoutDocument::setShowGuides(prefs ? prefs->marginLines() : true);
    display().setSnapToGuides(false);
    pageList().setVisibilityOfElements(0);

    makeMissingGuides();
    guideList_.clear();
    for (const auto& guide : masters().masterGuides())
        if (guideList_.size() < GuideSlotCount)
            guideList_.emplace_back(guide.get());
    setPartners();

    // A stored count or gutter that cannot be laid out is put right.
    const int wanted = std::clamp(columnCount_, 1, MaxColumnCount);
    float gutter = std::isfinite(columnGutterWidth_) ? std::max(columnGutterWidth_, 0.0f) : 18.0f;
    // Taken before anything below marks the document edited, so that the flag can be put back at
    // the end.
    const bool edited = isEdited();

    // A document without a main text item gets one as a master item; masters() owns it and
    // mainTextItem_ only points at it.
    const bool made = !mainTextItem();
    if (made) {
        auto item = std::make_shared<TextItem>(preferences());
        item->setTextType(1);
        item->setAutoFlowText(true);
        item->setMasterFlags(3);
        item->setColumnSeries(1);
        mainTextItem_ = item.get();
        masters().addMasterItem(std::move(item));
    }
    // The columns there really are; the count stored may say otherwise.
    columnCount_ = std::max<int>(1, int(masterColumns().size()));
    columnGutterWidth_ = gutter;
    // This runs through resizePageTextItems and resetDocumentColumnCount with the count just taken
    // from the chain, so the existing columns are refitted to the margins before the wanted count
    // is applied.
    resizeMasterTextItems();
    // Only a newly made main item is copied onto the first page, and that page's copy is given the
    // name "MainText".
    if (made && !pageList().pages().empty()) {
        Page* first = pageList().pages().front().get();
        pushMasterTextItems(this, first);
        // (The copy's flow has the body font: see Page::pushTextMaster.)
        if (TextItem* main = mainTextItemForPage(first))
            main->setName(std::string("MainText"));
    }
    // The count drops until the columns fit. With margins at 72 and 540 (468 points) and an
    // 18-point gutter, three columns are (468 − 36) / 3 = 144 points wide, and they are kept when
    // 144 is at least MinColumnWidth.
    int count = wanted;
    while (count > 1 && !acceptsColumns(count, gutter))
        --count;
    if (!acceptsColumns(count, gutter))
        gutter = 0.0f;
    // The columns are only rebuilt when the fitted count differs from the number of columns the
    // chain really has.
    if (count != columnCount_)
        resetDocumentColumnCount(count, gutter);
    // Completing the document is no change of the user's.
    if (!edited)
        setEdited(false);
    convertPendingOldHeaders();
}

void ScrivlyDocument::makeMissingGuides()
{
    const std::size_t had = masters().masterGuides().size();
    // Only slots past the guides already stored are filled, so a stored document keeps its own
    // guides and gets defaults for the rest.
    for (std::size_t slot = had; slot < GuideSlotCount; ++slot) {
        float location = guideDefaults[slot].location;
        // The header bottom and footer top follow the document's existing margins, 2 points inside
        // them, once at least four guides were stored. For example, a top margin at 90 gives a
        // header bottom at 88. Otherwise the fixed defaults are used.
        if (had >= 4 && slot == HeaderBottomSlot)
            location = masters().masterGuides()[TopMarginSlot]->location() - 2.0f;
        else if (had >= 4 && slot == FooterTopSlot)
            location = masters().masterGuides()[BottomMarginSlot]->location() + 2.0f;
        auto guide = std::make_unique<Guide>(location, guideDefaults[slot].orientation);
        masters().addMasterGuide(std::move(guide));
    }
    // Every guide, old or new, reports its moves to masters().
    for (const auto& guide : masters().masterGuides())
        guide->setDelegate(&masters());
}

void ScrivlyDocument::setPartners()
{
    // A dragged guide moves its partner: the margins take the inner edges
    // of the header and footer with them, those take the outer ones.
    const std::pair<int, int> partners[] = {{TopMarginSlot, HeaderBottomSlot},
                                            {HeaderBottomSlot, HeaderTopSlot},
                                            {BottomMarginSlot, FooterTopSlot},
                                            {FooterTopSlot, FooterBottomSlot}};
    // A partner that has no slot yet is set as null.
    for (const auto& [slot, partner] : partners)
        if (Guide* guide = guideAt(slot))
            guide->setPartner(guideAt(partner));
}

void ScrivlyDocument::emptyDocument()
{
    // The slots and the main pointer are dropped with the content, so guideAt answers null and the
    // next setup makes a main text item again.
    LayoutDocument::emptyDocument();
    guideList_.clear();
    mainTextItem_ = nullptr;
}

void ScrivlyDocument::transformToNewUntitled()
{
    // A new untitled document takes the preferred save format, or an empty format when there are
    // no preferences or no format is set; this happens before the base class transforms it.
    const ScrivlyPreferences* prefs = scrivlyPreferences();
    setFileFormat(prefs && prefs->saveFormat() ? *prefs->saveFormat() : std::string());
    LayoutDocument::transformToNewUntitled();
}

// ---- Guides.

Guide* ScrivlyDocument::guideAt(int slot) const
{
    // Null for a negative slot and for any slot not yet filled, for example before setup or after
    // emptyDocument.
    if (slot < 0 || std::size_t(slot) >= guideList_.size())
        return nullptr;
    return guideList_[std::size_t(slot)].get();
}

float ScrivlyDocument::locationAt(int slot) const
{
    // A missing guide reads as location 0, so margin arithmetic still gets a number.
    const Guide* guide = guideAt(slot);
    return guide ? guide->location() : 0.0f;
}

void ScrivlyDocument::setLocationAt(int slot, float location)
{
    if (Guide* guide = guideAt(slot))
        guide->setLocation(location);
}

// The four margin guides come first, those that exist. Header and footer guides are added only
// when the page has a header or footer item, asked for by 1-based page number. A null page or one
// not in the list gets the margins only.
std::vector<Guide*> ScrivlyDocument::guidesForPage(const Page* page) const
{
    std::vector<Guide*> list;
    list.reserve(GuideSlotCount);
    for (int slot : {TopMarginSlot, BottomMarginSlot, LeftMarginSlot, RightMarginSlot})
        if (Guide* guide = guideAt(slot))
            list.push_back(guide);
    const int index = page ? pageList().indexOfPage(page) : PageNotFound;
    if (index == PageNotFound)
        return list;
    const auto add = [&](int slot) {
        if (Guide* guide = guideAt(slot))
            list.push_back(guide);
    };
    if (masters().headerItemForPageNumber(index + 1)) {
        add(HeaderTopSlot);
        add(HeaderBottomSlot);
    }
    if (masters().footerItemForPageNumber(index + 1)) {
        add(FooterTopSlot);
        add(FooterBottomSlot);
    }
    return list;
}

void ScrivlyDocument::getHeaderFrame(kit::Rect* rect) const
{
    *rect = kit::makeRect(leftMargin(), headerTopLocation(), rightMargin() - leftMargin(),
                          headerBottomLocation() - headerTopLocation());
}

void ScrivlyDocument::getFooterFrame(kit::Rect* rect) const
{
    *rect = kit::makeRect(leftMargin(), footerTopLocation(), rightMargin() - leftMargin(),
                          footerBottomLocation() - footerTopLocation());
}

bool ScrivlyDocument::guideWillDrag(Guide* guide, kit::Point fromPoint, kit::Rect* inRect, bool isNew)
{
    // New guides and guides outside the slot list are not dragged by these rules.
    if (isNew || !guide)
        return false;
    int slot = -1;
    for (int i = 0; i < int(guideList_.size()); ++i)
        if (guideList_[std::size_t(i)].get() == guide)
            slot = i;
    if (slot < 0)
        return false;
    // The click is measured in the active page's coordinates, the same space as the guide
    // locations.
    kit::Point point = fromPoint;
    if (Page* page = pageList().activePage())
        page->convertToPage(&point);
    if (guide->orientation() == Guide::Horizontal) {
        // Clicks over the text area belong to the text.
        if (point.x >= leftMargin() - 2.0f && point.x <= rightMargin() + 2.0f)
            return false;
    } else {
        const float upper = masters().headers().empty() ? topMargin() : headerTopLocation();
        const float lower = masters().footers().empty() ? bottomMargin() : footerBottomLocation();
        if (point.y >= upper - 2.0f && point.y <= lower + 2.0f)
            return false;
    }
    if (inRect)
        calcDragRect(inRect, slot);
    return true;
}

void ScrivlyDocument::guideDidDrag(Guide* guide, bool willFree)
{
    (void)guide, (void)willFree;
    // Any finished drag refits the main text, headers, footers and columns to the new guide
    // locations.
    resizeMasterTextItems();
}

// The rect is zeroed first and only one axis is set: x and width for the left and right margins, y
// and height for the rest. An unknown slot leaves an empty rect. Each range keeps 18 points
// between a margin and its opposite side or the header's other edge, and 36 points across, so the
// right margin at 540 lets the left one move within 0..504.
void ScrivlyDocument::calcDragRect(kit::Rect* rect, int slot) const
{
    *rect = kit::Rect{};
    const kit::Size paper = pageList().paperRect().size;
    const bool hasHeaders = !masters().headers().empty();
    const bool hasFooters = !masters().footers().empty();
    float low = 0.0f;
    float high = 0.0f;
    switch (slot) {
    case HeaderTopSlot:
        high = headerBottomLocation() - 18.0f;
        break;
    case FooterBottomSlot:
        low = footerTopLocation() + 18.0f;
        high = paper.height;
        break;
    case TopMarginSlot:
        // The top margin drags the header bottom and through it the header top, so it may rise
        // only by the distance to the header top.
        low = hasHeaders ? topMargin() - headerTopLocation() : 0.0f;
        high = bottomMargin() - 18.0f;
        break;
    case BottomMarginSlot:
        low = topMargin() + 18.0f;
        high = paper.height - (hasFooters ? footerBottomLocation() - bottomMargin() : 0.0f);
        break;
    case LeftMarginSlot:
        high = rightMargin() - 36.0f;
        break;
    case RightMarginSlot:
        low = leftMargin() + 36.0f;
        high = paper.width;
        break;
    case HeaderBottomSlot:
        // The lower bound is the header's own height, so the header top, which this guide drags
        // along as its partner, cannot pass the top of the paper.
        low = headerBottomLocation() - headerTopLocation();
        high = topMargin() - 2.0f;
        break;
    case FooterTopSlot:
        low = bottomMargin() + 2.0f;
        high = paper.height - (footerBottomLocation() - footerTopLocation());
        break;
    default:
        return;
    }
    if (slot == LeftMarginSlot || slot == RightMarginSlot) {
        rect->origin.x = low;
        rect->size.width = high - low;
    } else {
        rect->origin.y = low;
        rect->size.height = high - low;
    }
}

// ---- Paper and page layout.

void ScrivlyDocument::paperSizeDidChange(const kit::Rect& newRect, const kit::Rect& oldRect)
{
    // The guides are moved for the new paper before the text items are fitted to them.
    repositionGuides(newRect, oldRect);
    resizeMasterTextItems();
}

void ScrivlyDocument::repositionGuides(const kit::Rect& newRect, const kit::Rect& oldRect)
{
    // The left and top guides stay put; the right and bottom guides keep their distance from the
    // far edge. A right margin at 540 on paper 612 wide (72 from the edge) goes to 770 when the
    // paper becomes 842 wide.
    const float width = newRect.size.width;
    const float height = newRect.size.height;
    setLocationAt(RightMarginSlot, width - (oldRect.size.width - rightMargin()));
    for (int slot : {BottomMarginSlot, FooterBottomSlot, FooterTopSlot})
        setLocationAt(slot, height - (oldRect.size.height - locationAt(slot)));
}

void ScrivlyDocument::setupPageLayout(kit::PageLayout* panel, PageLayoutAccessory* accessory, bool* paperFollowsPage)
{
    LayoutDocument::setupPageLayout(panel, accessory, paperFollowsPage);
    if (accessory)
        accessory->setupPageLayout(this, panel, paperFollowsPage);
}

void ScrivlyDocument::processPageLayout(PageLayoutAccessory* accessory, bool paperFollowsPage)
{
    // The paper is taken before the base class applies the panel, so a change of size can be
    // detected; the guides move only on a real change.
    const kit::Rect old = pageList().paperRect();
    LayoutDocument::processPageLayout(accessory, paperFollowsPage);
    const kit::Rect now = pageList().paperRect();
    if (now.size.width != old.size.width || now.size.height != old.size.height)
        paperSizeDidChange(now, old);
    if (accessory)
        accessory->processPageLayout(this, paperFollowsPage);
}

void ScrivlyDocument::setShowGuides(bool flag)
{
    // Column outlines are shown only when there are several columns and guides are shown.
    display().setShowTextRects(columnCount_ > 1 && flag);
    LayoutDocument::setShowGuides(flag);
}

// ---- Main text and columns.

TextItem* ScrivlyDocument::mainTextItem() const { return mainTextItem_.get(); }

// The pointer is only held; the item stays owned elsewhere.
void ScrivlyDocument::setMainTextItem(TextItem* item) { mainTextItem_ = item; }

// The first item on the page whose master is the main text item: the page's copy of the first
// column.
TextItem* ScrivlyDocument::mainTextItemForPage(Page* page) const
{
    const TextItem* main = mainTextItem();
    if (!page || !main)
        return nullptr;
    for (const auto& item : page->pageItems())
        if (auto* column = dynamic_cast<TextItem*>(item.get()); column && column->myMaster() == main)
            return column;
    return nullptr;
}

std::vector<TextItem*> ScrivlyDocument::masterColumns() const
{
    std::vector<TextItem*> chain;
    std::unordered_set<const TextItem*> seen;
    std::unordered_set<const Item*> own;
    for (const auto& item : masters().masterItems())
        own.insert(item.get());
    // Only master items of this document, each once: a damaged chain ends
    // where it leaves them or turns back.
    for (TextItem* at = mainTextItem(); at && own.count(at) && seen.insert(at).second; at = at->nextColumn())
        chain.push_back(at);
    return chain;
}

// A count outside 1..MaxColumnCount is ignored, but the outline display is refreshed either way;
// the result tells whether the count was taken.
bool ScrivlyDocument::setColumnCount(int count)
{
    const bool kept = count >= 1 && count <= MaxColumnCount;
    if (kept)
        columnCount_ = count;
    display().setShowTextRects(columnCount_ > 1 && display().showGuides());
    return kept;
}

bool ScrivlyDocument::acceptsColumns(int count, float gutter) const
{
    // Out-of-range counts and gutters that are non-finite or negative are refused. For one column
    // the gutter drops out, since it is multiplied by count − 1 = 0.
    if (count < 1 || count > MaxColumnCount || !std::isfinite(gutter) || gutter < 0.0f)
        return false;
    const float width = rightMargin() - leftMargin() - gutter * float(count - 1);
    return width / float(count) >= MinColumnWidth;
}

// A new master column set up like the main item, with the given series. The caller takes ownership
// of the raw pointer, as resetDocumentColumnCount does with a shared_ptr.
TextItem* ScrivlyDocument::newMasterColumn(int series) const
{
    auto* column = new TextItem(preferences());
    column->setTextType(1);
    column->setColumnSeries(series);
    column->setMasterFlags(3);
    column->setAutoFlowText(true);
    return column;
}

void ScrivlyDocument::resizeMasterTextItems()
{
    // Crossed margins are repaired by moving the right or bottom guide 72 points past the other
    // one. Crossed header guides move the header top 18 points up, and crossed footer guides move
    // the footer bottom 18 points down.
    float width = rightMargin() - leftMargin();
    if (width < 0.0f) {
        setLocationAt(RightMarginSlot, leftMargin() + 72.0f);
        width = 72.0f;
    }
    float height = bottomMargin() - topMargin();
    if (height < 0.0f) {
        setLocationAt(BottomMarginSlot, topMargin() + 72.0f);
        height = 72.0f;
    }
    if (TextItem* main = mainTextItem()) {
        main->fitToGuides(kit::makeRect(leftMargin(), topMargin(), width, height));
    }
    float headerHeight = headerBottomLocation() - headerTopLocation();
    if (headerHeight < 0.0f) {
        setLocationAt(HeaderTopSlot, headerBottomLocation() - 18.0f);
        headerHeight = 18.0f;
    }
    for (const TextWordSpecial* marker : masters().headers())
        if (TextItem* frame = frameOfMarker(marker)) {
            frame->fitToGuides(kit::makeRect(leftMargin(), headerTopLocation(), width, headerHeight));
        }
    float footerHeight = footerBottomLocation() - footerTopLocation();
    if (footerHeight < 0.0f) {
        setLocationAt(FooterBottomSlot, footerTopLocation() + 18.0f);
        footerHeight = 18.0f;
    }
    for (const TextWordSpecial* marker : masters().footers())
        if (TextItem* frame = frameOfMarker(marker)) {
            frame->fitToGuides(kit::makeRect(leftMargin(), footerTopLocation(), width, footerHeight));
        }
    kit::Rect header;
    kit::Rect footer;
    getHeaderFrame(&header);
    getFooterFrame(&footer);
    // masters() gets the same frames that the header and footer items were fitted to, read back
    // from the guides after any repair.
    masters().setHeaderFrame(header);
    masters().setFooterFrame(footer);
    resizePageTextItems();
}

void ScrivlyDocument::resizePageTextItems()
{
    // Margins that moved in may leave the count no room: fewer columns,
    // never columns of no width.
    int count = columnCount_;
    while (count > 1 && !acceptsColumns(count, columnGutterWidth_))
        --count;
    // When even the reduced count does not fit with the gutter, the gutter is dropped.
    const float gutter = acceptsColumns(count, columnGutterWidth_) ? columnGutterWidth_ : 0.0f;
    resetDocumentColumnCount(count, gutter);
}

bool ScrivlyDocument::resetDocumentColumnCount(int count, float gutter)
{
    // Nothing changes, and false is returned, without a main item or when the columns would not
    // fit.
    TextItem* main = mainTextItem();
    if (!main || !acceptsColumns(count, gutter))
        return false;
    const int old = columnCount_;
    bool resumeEditing = false;
    DocumentView* editing = nullptr;
    // Text editing is stopped while columns are rebuilt and resumed at the end. The document is
    // marked edited only when the count or the gutter really changes.
    if (count != old || gutter != columnGutterWidth_) {
        editing = display().mainView();
        if (editing && editing->isEditing()) {
            LayoutDocument::toggleTextEditing(editing);
            resumeEditing = true;
        }
        setEdited(true);
    }

    // Each column's width is the text width less the gutters, divided by the count. 468 points, 2
    // columns and an 18-point gutter give 225, and the second column starts at 72 + 243 = 315.
    const float width = (rightMargin() - leftMargin() - gutter * float(count - 1)) / float(count);
    const float top = topMargin();
    const float height = bottomMargin() - topMargin();
    std::vector<TextItem*> existing = masterColumns();
    TextItem* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        TextItem* column = nullptr;
        // Existing chain columns are reused in order. Missing ones are made, joined after the
        // previous column, handed to masters(), then fitted and pushed onto every page.
        if (std::size_t(i) < existing.size()) {
            column = existing[std::size_t(i)];
        } else {
            std::shared_ptr<TextItem> made(newMasterColumn(main->columnSeries()));
            column = made.get();
            if (previous)
                previous->joinColumn(column);
            masters().addMasterItem(std::move(made));
        }
        column->fitToGuides(kit::makeRect(leftMargin() + float(i) * (width + gutter), top, width, height));
        for (const auto& page : pageList().pages())
            page->pushTextMaster(this, column, true);
        previous = column;
    }
    // Columns past the count are taken off every page, out of the text flow and out of the
    // masters.
    for (std::size_t i = std::size_t(count); i < existing.size(); ++i) {
        TextItem* column = existing[i];
        for (const auto& page : pageList().pages())
            page->popTextMaster(column);
        column->removeFromTextFlowAndRecompute(false);
        masters().removeMasterItem(column);
    }
    // The last kept column ends the chain, so masterColumns stops at the count.
    if (previous)
        previous->setNextColumn(nullptr);

    setColumnCount(count);
    setColumnGutterWidth(gutter);
    // The text reflows from the first page's main column, the start of the chain.
    if (!pageList().pages().empty())
        if (TextItem* first = mainTextItemForPage(pageList().pages().front().get()))
            paragraphs().recomputeFromTextItem(first);
    display().notifyUpdate(display().mainView(), static_cast<const std::vector<kit::Object*>*>(nullptr));
    if (resumeEditing && editing)
        LayoutDocument::toggleTextEditing(editing);
    return true;
}

bool ScrivlyDocument::keepsItemOnDelete(const Item* item) const
{
    // Only while the master layer is being edited, and only the master columns, are kept when the
    // user deletes.
    if (!item || pageList().getEditingLayer() != DocumentPages::MasterLayer)
        return false;
    for (const TextItem* column : masterColumns())
        if (column == item)
            return true;
    return false;
}

// ---- Views.

void ScrivlyDocument::resetWithView(kit::ScrollView* scrollView, int pageNumber, bool forceToScreen)
{
    // The scroll view is tiled and every flow recomputed before the window is shown. When the view
    // is not forced to the screen, the window is ordered out instead.
    if (!scrollView)
        return;
    scrollView->tile();
    for (TextFlow* flow : flows())
        flow->recomputeAll();
    kit::View* shown = scrollView->documentView();
    kit::Window* window = scrollView->window();
    if (window) {
        if (forceToScreen) {
            window->display();
            window->makeKeyAndOrderFront(nullptr);
            window->makeFirstResponder(shown);
        } else {
            window->orderOut(nullptr);
        }
    }
    if (auto* view = dynamic_cast<DocumentView*>(shown)) {
        view->registerWindow();
        view->showPageNumber(pageNumber);
        view->notifyUpdateUnits();
    }
}

void ScrivlyDocument::toggleTextEditing(DocumentView* view)
{
    if (!view)
        return;
    // When nothing is being edited and no text flow was last active, a click on editing starts in
    // the main column of the active page, or of the first page, if showsTextOf allows. Every other
    // case is handled by the base class's toggle.
    if (!view->isEditing() && !selection().lastActiveTextFlow()) {
        Page* page = pageList().activePage();
        if (!page && !pageList().pages().empty())
            page = pageList().pages().front().get();
        if (TextItem* main = mainTextItemForPage(page); main && showsTextOf(*this, main)) {
            view->beginEditingItem(main);
            return;
        }
    }
    LayoutDocument::toggleTextEditing(view);
}
