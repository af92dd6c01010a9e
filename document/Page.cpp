/*
 * Each page owns its items and guides and maps points between view coordinates and its own, whose
 * origin is the page rect's origin. While the document edits its master layer, listing, adding,
 * removing and hitting items and guides go to the document's shared master lists instead, and a
 * master item that is hit or checked here is given this page. Adding, removing or changing an item
 * that pushes text aside re-lays the flows framed on the page, and a change on the master page
 * re-lays the pages its items show on; OverlapsHeld defers that work until the last hold on a page
 * is released. Pages are archived as document reference, items, guides, rect and collapsed flag,
 * and older layouts are read by initWithOldCoder.
 */
#include "document/Page.h"

#include "text/GraphicLink.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/PageSet.h"
#include "foundation/Services.h"
#include "foundation/ArrayExtensions.h"
#include "foundation/StyleGraphic.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextPoint.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

namespace {

// True only while the document edits its master layer; a null document gives false.
bool inMasterLayer(const LayoutDocument* document)
{
    return document && document->pageList().getEditingLayer() == DocumentPages::MasterLayer;
}

// Matches an item whose graphic style has style as its root; a null style on either side never
// matches.
bool usesStyle(const Item& item, const StyleGraphic* style)
{
    const StyleGraphic* own = item.graphicStyle();
    return style && own && own->rootStyle() == style;
}

} // namespace

// Registers the archive class name for Page and initializes PageSet and Guide alongside it.
void Page::initialize()
{
    kit::registerClass<Page>("Page");
    PageSet::initialize();
    Guide::initialize();
}

Page::Page() = default;

// Items that go with the page no longer see it as theirs.
Page::~Page() { expireWeakLinks(); }

// Adds the page origin. Example: with the page at (0, 800), the page point (10, 50) becomes the
// view point (10, 850); convertToPage subtracts it back.
void Page::convertToView(kit::Point* point) const
{
    if (!point)
        return;
    point->x += pageRect_.origin.x;
    point->y += pageRect_.origin.y;
}

void Page::convertToPage(kit::Point* point) const
{
    if (!point)
        return;
    point->x -= pageRect_.origin.x;
    point->y -= pageRect_.origin.y;
}

// Raw pointers for looking at the items; the page's own list or the master list keeps ownership.
std::vector<Item*> Page::items() const
{
    std::vector<Item*> list;
    const auto& source = inMasterLayer(document_) ? document_->masters().masterItems() : theItems_;
    list.reserve(source.size());
    for (const auto& item : source)
        list.push_back(item.get());
    return list;
}

void Page::addItems(std::shared_ptr<Item> item)
{
    addItems(std::move(item), true);
}

void Page::addItems(std::shared_ptr<Item> item, bool checkRunaround)
{
    std::vector<std::shared_ptr<Item>> one;
    one.push_back(std::move(item));
    addItems(std::move(one), checkRunaround);
}

// Null entries are skipped; each item learns its page before it moves into the list being edited.
void Page::addItems(std::vector<std::shared_ptr<Item>> items, bool checkRunaround)
{
    std::vector<Item*> added;
    const bool master = inMasterLayer(document_);
    for (auto& item : items) {
        if (!item)
            continue;
        item->setPage(this);
        added.push_back(item.get());
        if (master) {
            // An item on no page would vanish from every page.
            if (item->masterFlags() == 0)
                item->setMasterFlags(3);
            document_->masters().addMasterItem(std::move(item));
            added.back()->setPage(this);
        } else {
            theItems_.push_back(std::move(item));
        }
    }
    // The selection hears of every addition; only items that push text aside re-lay flows, and the
    // main view is redrawn once if any of them did.
    bool overlaps = false;
    for (Item* item : added) {
        if (document_)
            document_->selection().itemAdded(item);
        if (checkRunaround && pushesTextAside(*item))
            overlaps = handleOverlaps(item, false) || overlaps;
    }
    if (overlaps && document_)
        document_->display().notifyUpdate(document_->display().mainView(), nullptr);
}

// Returns ownership of the items taken out. An item not found, and a master frame still held by a
// header, footer or footnote marker, stays where it is and is not returned.
std::vector<std::shared_ptr<Item>> Page::removeItems(const std::vector<Item*>& items)
{
    std::vector<std::shared_ptr<Item>> removed;
    const bool master = inMasterLayer(document_);
    for (Item* item : items) {
        if (master) {
            // A header, footer or footnote frame stays while its marker is
            // listed: it goes with the marker taken out of the text.
            const auto holds = [item](const TextWordSpecial* marker) { return marker->objectReference() == item; };
            const DocumentMasters& masters = document_->masters();
            if (std::ranges::any_of(masters.headers(), holds) || std::ranges::any_of(masters.footers(), holds) ||
                std::ranges::any_of(masters.footnotes(), holds))
                continue;
            if (auto owned = document_->masters().removeMasterItem(item))
                removed.push_back(std::move(owned));
            continue;
        }
        auto at = std::find_if(theItems_.begin(), theItems_.end(), [&](const auto& i) { return i.get() == item; });
        if (at == theItems_.end())
            continue;
        removed.push_back(std::move(*at));
        theItems_.erase(at);
    }
    bool overlaps = false;
    for (const auto& item : removed) {
        if (document_)
            document_->selection().itemRemoved(item.get());
        if (pushesTextAside(*item))
            overlaps = handleOverlaps(item.get(), false) || overlaps;
    }
    if (overlaps && document_)
        document_->display().notifyUpdate(document_->display().mainView(), nullptr);
    // An item that kept a trailing page of the word processor whose text
    // ended before it kept it no longer.
    if (document_ && !master && !removed.empty()) {
        // The count is compared so that the document is told of a size change only when empty
        // pages really went.
        const int pages = document_->pageList().numPages();
        document_->pageList().deleteEmptyPages();
        if (document_->pageList().numPages() != pages)
            document_->notifyDocumentDidChangeSize();
    }
    return removed;
}

// The list that edits change: the shared master items in the master layer, else the page's own
// items.
std::vector<std::shared_ptr<Item>>& Page::editedItemList()
{
    return inMasterLayer(document_) ? document_->masters().masterItemList() : theItems_;
}

// No flows are laid out onto pages yet: there is nothing to lay out again.
bool Page::handleOverlaps(Item* item, bool display)
{
    (void)item;
    // Every flow with a frame on the page is re-laid, whichever item changed.
    relayFlowsIn(items());
    // A burst of overlap changes redraws the page numbers once, shortly.
    if (display && document_)
        document_->display().notifyUpdatePageNumberLater();
    // Always true, so each caller that checks it treats the text as moved and redraws.
    return true;
}

void Page::relayFlowsIn(const std::vector<Item*>& items)
{
    // Every flow on the page is re-laid once, from its frame on this page
    // whose text starts first.
    std::vector<std::pair<TextFlow*, TextItem*>> firsts;
    // Frames inside groups too: grouping or ungrouping changes what pushes
    // their text aside.
    std::vector<Item*> all;
    // Recursive, so groups inside groups are searched to any depth.
    const std::function<void(Item*)> gather = [&](Item* item) {
        all.push_back(item);
        if (const auto* group = dynamic_cast<const ItemGroup*>(item))
            for (const auto& member : group->items())
                gather(member.get());
    };
    for (Item* each : items)
        gather(each);
    for (Item* each : all) {
        auto* frame = dynamic_cast<TextItem*>(each);
        TextFlow* flow = frame ? frame->flow() : nullptr;
        if (!flow)
            continue;
        // The first frame met for a flow is kept unless a later one whose start paragraph is not
        // -1 starts earlier in the text.
        auto seen = std::find_if(firsts.begin(), firsts.end(), [&](const auto& f) { return f.first == flow; });
        if (seen == firsts.end())
            firsts.emplace_back(flow, frame);
        else if (frame->startParagraph() != -1 && TextPointCmp(&frame->startPoint(), &seen->second->startPoint()) < 0)
            seen->second = frame;
        // Every frame of the flow is marked dirty, but each flow is recomputed only once, below,
        // from its chosen frame.
        flow->dirtyInItem(frame);
    }
    for (const auto& [flow, frame] : firsts)
        frame->recompute();
}

void Page::relayPagesShowing(const Item* item)
{
    // Only the master page does this; on any other page the call does nothing.
    if (!document_ || this != document_->pageList().masterPage())
        return;
    // A master item (a header's frame) pushes aside the text of every page
    // it shows on, in whichever layer it was changed: those pages' own
    // frames are laid out again, each flow once, from the first of them.
    DocumentPages& pages = document_->pageList();
    std::vector<Item*> own;
    for (int i = 0; i < pages.numPages(); ++i) {
        Page* page = pages.pageAt(i);
        // The master page itself is skipped; with no item given, every other page has its own
        // items re-laid.
        if (!page || page == this ||
            (item && !item->canAppearOnPageNumber(page->absolutePageNumber(), DocumentPages::PagesLayer)))
            continue;
        for (const auto& each : page->theItems_)
            own.push_back(each.get());
    }
    relayFlowsIn(own);
}

// A group counts when any member has runaround, even with no runaround of its own.
bool Page::pushesTextAside(const Item& item)
{
    const auto* group = dynamic_cast<const ItemGroup*>(&item);
    return item.hasRunaround() || (group && group->hasRunaroundMembers());
}

void Page::itemDidChange(Item* item)
{
    // While the page is held, the change is only recorded, and the last release does the work
    // once.
    if (overlapsHeld_ > 0) {
        overlapsWanted_ = true;
        return;
    }
    handleOverlaps(item, true);
    relayPagesShowing(item);
}

void Page::releaseOverlaps()
{
    // A page that was not held is left alone. When the count falls to zero with changes recorded,
    // the page's flows and the pages showing its master items are re-laid once.
    if (overlapsHeld_ > 0 && --overlapsHeld_ == 0 && overlapsWanted_) {
        overlapsWanted_ = false;
        handleOverlaps(nullptr, true);
        relayPagesShowing(nullptr);
    }
}

// Each page is held once, however many of its items are listed, so the one release per page in the
// destructor balances it; items without a page are skipped.
OverlapsHeld::OverlapsHeld(const std::vector<Item*>& items)
{
    for (Item* item : items)
        if (Page* page = item ? item->page() : nullptr;
            page && std::find(pages_.begin(), pages_.end(), page) == pages_.end()) {
            page->holdOverlaps();
            pages_.emplace_back(page);
        }
}

OverlapsHeld::~OverlapsHeld()
{
    // A page for which get() gives null is not released.
    for (const auto& page : pages_)
        if (Page* p = page.get())
            p->releaseOverlaps();
}

// The items above item in the page's own stack that push text aside; an item not on the page gets
// an empty list.
std::vector<Item*> Page::runaroundItemsFor(const Item* item) const
{
    std::vector<Item*> found;
    auto at = std::find_if(theItems_.begin(), theItems_.end(), [&](const auto& i) { return i.get() == item; });
    if (at == theItems_.end())
        return found;
    // A group combines its members' runaround itself.
    for (++at; at != theItems_.end(); ++at)
        if (pushesTextAside(**at))
            found.push_back(at->get());
    // A copy of a master frame also flows around the master items stacked
    // above its master that appear on this page.
    const auto* frame = dynamic_cast<const TextItem*>(item);
    const auto* master = frame ? dynamic_cast<const TextItem*>(frame->myMaster()) : nullptr;
    if (!master || !document_)
        return found;
    const auto& masters = document_->masters().masterItems();
    auto from = std::find_if(masters.begin(), masters.end(), [&](const auto& i) { return i.get() == master; });
    if (from == masters.end())
        return found;
    const int number = absolutePageNumber();
    const int layer = document_->pageList().getEditingLayer();
    // Only masters above the frame's master in the master list count, and only those that have
    // runaround and can appear on this page number in the current editing layer.
    for (++from; from != masters.end(); ++from)
        if ((*from)->hasRunaround() && (*from)->canAppearOnPageNumber(number, layer))
            found.push_back(from->get());
    return found;
}

std::vector<Guide*> Page::activeGuides() const
{
    std::vector<Guide*> list;
    const auto& source = inMasterLayer(document_) ? document_->masters().masterGuides() : guides_;
    for (const auto& guide : source)
        list.push_back(guide.get());
    return list;
}

// Lists are searched from the back, so the topmost item wins. A non-empty memberOf limits hits to
// items of that class name.
Item* Page::hitAt(kit::Point point, const DocumentView* view, std::string_view memberOf)
{
    if (!kit::mouseInRect(point, pageRect_, true))
        return nullptr;
    convertToPage(&point);
    auto qualifies = [&](const Item& item) {
        return (memberOf.empty() || item.className() == memberOf) && item.isHitAt(point, view);
    };
    const int number = absolutePageNumber();
    if (!inMasterLayer(document_)) {
        for (auto at = theItems_.rbegin(); at != theItems_.rend(); ++at)
            if (qualifies(**at))
                return at->get();
        // With automatic text, the master columns that show on the page as
        // they are (headers and footers, not the flowing masters the page
        // has copies of) are hit there too, whatever class was asked for.
        if (!document_ || !document_->prefersAutomaticTextItems())
            return nullptr;
        const auto& masters = document_->masters().masterItems();
        for (auto at = masters.rbegin(); at != masters.rend(); ++at) {
            auto* column = dynamic_cast<TextItem*>(at->get());
            if (!column || typeid(*column) != typeid(TextItem) || column->autoFlowMaster() ||
                column->manualFlowMaster())
                continue;
            if (column->isHitAt(point, view) && column->canAppearOnPageNumber(number, DocumentPages::PagesLayer)) {
                // The shared master column is given this page, so later calls on it act here.
                column->setPage(this);
                return column;
            }
        }
        return nullptr;
    }
    // In the master layer only master items that can appear on this page's number are hit, and the
    // hit one takes this page.
    const auto& masters = document_->masters().masterItems();
    for (auto at = masters.rbegin(); at != masters.rend(); ++at)
        if (qualifies(**at) && (*at)->canAppearOnPageNumber(number, DocumentPages::MasterLayer)) {
            (*at)->setPage(this);
            return at->get();
        }
    return nullptr;
}

// Returns the items touched by rect in list order, tested in page coordinates; a rect that misses
// the page gives none.
std::vector<Item*> Page::hitInRect(const kit::Rect& rect, const DocumentView* view)
{
    std::vector<Item*> hits;
    if (kit::isEmptyRect(kit::intersectionRect(rect, pageRect_)))
        return hits;
    kit::Rect inPage = rect;
    convertToPage(&inPage.origin);
    const bool master = inMasterLayer(document_);
    const int number = master ? absolutePageNumber() : 0;
    const auto& source = master ? document_->masters().masterItems() : theItems_;
    for (const auto& item : source) {
        if (!item->isHitInRect(inPage, view))
            continue;
        if (master) {
            if (!item->canAppearOnPageNumber(number, DocumentPages::MasterLayer))
                continue;
            item->setPage(this);
        }
        hits.push_back(item.get());
    }
    return hits;
}

// Searches the document's selection, not the page's own items, topmost first; -1 from isHitAtKnob
// means no knob. A master item is given this page so that dragging its knob acts here.
Item* Page::hitKnobAt(kit::Point point, const DocumentView* view, int* knob)
{
    if (!document_)
        return nullptr;
    convertToPage(&point);
    const auto& selected = document_->selection().selected();
    for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
        const int hit = (*at)->isHitAtKnob(point, view);
        if (hit == -1)
            continue;
        if (knob)
            *knob = hit;
        if ((*at)->masterFlags() != 0)
            (*at)->setPage(this);
        return *at;
    }
    return nullptr;
}

// Only the page's own items are searched, even in the master layer.
Item* Page::hitFill(kit::Point point, const DocumentView* view)
{
    if (!kit::mouseInRect(point, pageRect_, true))
        return nullptr;
    convertToPage(&point);
    for (auto at = theItems_.rbegin(); at != theItems_.rend(); ++at)
        if ((*at)->inFill(point, view))
            return at->get();
    return nullptr;
}

Guide* Page::hitGuideAt(kit::Point point, const DocumentView* view)
{
    (void)view;
    if (!kit::mouseInRect(point, pageRect_, true))
        return nullptr;
    // Guides lie in page coordinates, as when snapping to them.
    convertToPage(&point);
    // A guide is hit when its nearest point lies in this 4-point square. Example: a horizontal
    // guide at 100 is hit for a point at y 101.5, but not for one at y 103.
    const kit::Rect square = kit::makeRect(point.x - 2.0f, point.y - 2.0f, 4.0f, 4.0f);
    // Where the document fixes its guides, only those that apply to this page
    // can be picked up, whatever the layer.
    const bool fixedGuides = document_ && document_->prefersAutomaticTextItems();
    for (Guide* guide : fixedGuides ? document_->guidesForPage(this) : activeGuides()) {
        const bool horizontal = guide->orientation() == Guide::Horizontal;
        // The point on the guide nearest the mouse: the mouse's x on a horizontal guide, its y on
        // a vertical one.
        const kit::Point on = horizontal ? kit::Point{point.x, guide->location()} : kit::Point{guide->location(), point.y};
        if (kit::mouseInRect(on, square, false))
            return guide;
    }
    return nullptr;
}

// Always true.
bool Page::setCursorRectInView(DocumentView* view)
{
    for (const auto& item : theItems_)
        item->setCursorRectInView(view);
    return true;
}

void Page::addGuide(std::unique_ptr<Guide> guide)
{
    if (!guide)
        return;
    if (inMasterLayer(document_))
        document_->masters().addMasterGuide(std::move(guide));
    else
        guides_.push_back(std::move(guide));
}

// Partner links to the removed guide are cleared through the document's masters when there is a
// document, else only among this page's guides.
std::unique_ptr<Guide> Page::removeGuide(Guide* guide)
{
    if (inMasterLayer(document_))
        return document_->masters().removeMasterGuide(guide);
    auto at = std::find_if(guides_.begin(), guides_.end(), [&](const auto& g) { return g.get() == guide; });
    if (at == guides_.end())
        return nullptr;
    std::unique_ptr<Guide> removed = std::move(*at);
    guides_.erase(at);
    if (document_)
        document_->masters().forgetPartnerLinksTo(removed.get());
    else
        forgetPartnerLinks(guides_, removed.get());
    return removed;
}

// The page's 1-based place in the document's page list; 0 when the page is not listed or has no
// document.
int Page::absolutePageNumber() const
{
    const int i = document_ ? document_->pageList().indexOfPage(this) : LayoutDocument::PageNotFound;
    return i == LayoutDocument::PageNotFound ? 0 : i + 1;
}

// The number that the page list gives this index through numberOfIndex; 0 when the page is not
// listed or has no document.
int Page::relativePageNumber() const
{
    const int i = document_ ? document_->pageList().indexOfPage(this) : LayoutDocument::PageNotFound;
    return i == LayoutDocument::PageNotFound ? 0 : document_->pageList().numberOfIndex(i);
}

bool Page::isDirty() const
{
    return std::any_of(theItems_.rbegin(), theItems_.rend(), [](const auto& i) { return i->isDirty(); });
}

// Items with both zero width and zero height are dropped first. The rest are resolved against the
// text document and offered to the links list, which keeps only graphic links.
void Page::resolveLinks()
{
    std::erase_if(theItems_, [](const auto& item) {
        return item->frame().size.width == 0.0f && item->frame().size.height == 0.0f;
    });
    for (const auto& item : theItems_) {
        item->resolveInDocument(document_ ? document_->textDocument() : nullptr);
        if (document_)
            document_->links().linksInfo().addLink(item.get());
    }
}

// Walks the list from the back, so an erase leaves the entries still to visit in place. An item on
// no master belongs here when its link names this page; a master item belongs here when it can
// show on this page number in the editing layer. An entry whose check returns false leaves the
// list.
void Page::checkFiles(std::vector<GraphicLink*>& list, DocumentView* view, const kit::Rect& rect,
                      const kit::Rect& update)
{
    if (!kit::intersectsRect(pageRect_, rect))
        return;
    // The rect is moved into page coordinates for the checks.
    const kit::Rect onPage = kit::offsetRect(rect, -pageRect_.origin.x, -pageRect_.origin.y);
    const int layer = document_ ? document_->pageList().getEditingLayer() : DocumentPages::PagesLayer;
    for (std::size_t i = list.size(); i-- > 0;) {
        GraphicLink* link = list[i];
        const Item* item = link ? link->linkItem() : nullptr;
        if (!item || !link->needsChecking())
            continue;
        const bool here = item->masterFlags() == 0 ? link->linkPage() == this
                                                    : item->canAppearOnPageNumber(absolutePageNumber(), layer);
        if (here && !link->checkSelfInView(view, onPage, update))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Page::audit(int indent) const
{
    for (const auto& item : theItems_)
        item->audit(indent);
}

void Page::notifyUpdateForGraphicStyle(const StyleGraphic* style)
{
    for (auto it = theItems_.rbegin(); it != theItems_.rend(); ++it)
        if (usesStyle(**it, style))
            (*it)->unlocalizeGraphicStyle();
}

void Page::removeGraphicStyle(const StyleGraphic* style)
{
    for (auto it = theItems_.rbegin(); it != theItems_.rend(); ++it)
        if (usesStyle(**it, style))
            (*it)->removeGraphicStyle(style);
}

// The order is document, items, guides, rect, collapsed byte; initWithCoder reads it back in the
// same order.
void Page::encodeWithCoder(kit::Coder& coder) const
{
    // A back reference when the document is the archive's root; nil in
    // copies of pages.
    coder.encodeConditionalObject(document_);
    std::vector<const kit::Object*> items;
    for (const auto& item : theItems_)
        items.push_back(item.get());
    coder.encodeArray(items);
    std::vector<const kit::Object*> guides;
    for (const auto& guide : guides_)
        guides.push_back(guide.get());
    coder.encodeArray(guides);
    coder.encodeRect(pageRect_);
    // Collapsed is stored as one char, 1 or 0.
    const char collapsed = collapsed_ ? 1 : 0;
    coder.encodeValuesOfObjCTypes("c", collapsed);
}

namespace {

// The elements of an old-style list unit (files below 3.0), each claimed by
// the page; nil gives none.
template <class T>
std::vector<std::unique_ptr<T>> decodeOldList(kit::Coder& coder, const Page& page)
{
    std::vector<std::unique_ptr<T>> owned;
    kit::Object* object = coder.decodeObject();
    if (!object)
        return owned;
    // Anything but an array is an inconsistent archive and raises.
    const auto* list = dynamic_cast<const kit::Array*>(object);
    if (!list)
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException,
                              "a page's old list is a " + object->className());
    for (T* element : initWithNXList<T>(list))
        owned.push_back(coder.claim<T>(element, page));
    return owned;
}

// Files below 2.2 keep guides as two counts of locations, horizontal ones
// first.
std::vector<std::unique_ptr<Guide>> decodeOldGuideLocations(kit::Coder& coder)
{
    short horizontal = 0;
    short vertical = 0;
    coder.decodeValuesOfObjCTypes("ss", &horizontal, &vertical);
    // Negative counts raise before they can reach the size sum below.
    if (horizontal < 0 || vertical < 0)
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException,
                              "a page stores " + std::to_string(horizontal) + " and " + std::to_string(vertical) +
                                  " guides");
    // Example: 2 horizontal and 1 vertical read three floats, and the first two become horizontal
    // guides.
    const std::size_t count = std::size_t(horizontal) + std::size_t(vertical);
    const std::vector<float> locations = count ? coder.decodeVectorOfObjCType<float>("f", count) : std::vector<float>{};
    std::vector<std::unique_ptr<Guide>> guides;
    guides.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        guides.push_back(std::make_unique<Guide>(locations[i], i < std::size_t(horizontal) ? Guide::Horizontal
                                                                                          : Guide::Vertical));
    return guides;
}

} // namespace

kit::Object* Page::initWithCoder(kit::Coder& coder)
{
    // An archive of any other version is read by initWithOldCoder.
    const float version = coder.openFileVersion();
    if (!kit::isCurrentFileVersion(version))
        return initWithOldCoder(coder, version);
    // The document sets itself after reading.
    if (kit::Object* document = coder.decodeObject(); document && !dynamic_cast<LayoutDocument*>(document))
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException,
                              "a page's document is a " + document->className());
    std::vector<std::unique_ptr<Item>> items;
    if (auto list = coder.decodeArray())
        for (kit::Object* object : *list)
            if (object)
                items.push_back(coder.claim<Item>(object, *this));
    std::vector<std::unique_ptr<Guide>> guides;
    if (auto list = coder.decodeArray())
        for (kit::Object* object : *list)
            if (object)
                guides.push_back(coder.claim<Guide>(object, *this));
    pageRect_ = coder.decodeRect();
    char collapsed = 0;
    coder.decodeValuesOfObjCTypes("c", &collapsed);
    // Only the low bit is read.
    collapsed_ = (collapsed & 1) != 0;
    adoptDecoded(std::move(items), std::move(guides));
    return this;
}

kit::Object* Page::initWithOldCoder(kit::Coder& coder, float version)
{
    pageRect_ = coder.decodeRect();
    auto items = decodeOldList<Item>(coder, *this);
    // From 2.2 on, guides are a list of objects; before that, bare locations.
    auto guides = version >= 2.2f ? decodeOldList<Guide>(coder, *this) : decodeOldGuideLocations(coder);
    // From 2.0 on, the flags are a short, and before that a char; in both cases only bit 0 is
    // read.
    if (version >= 2.0f) {
        short flags = 0;
        coder.decodeValueOfObjCType("s", &flags);
        collapsed_ = (flags & 1) != 0;
    } else {
        // The whole flags byte, of which collapsed is the only field.
        char flags = 0;
        coder.decodeValueOfObjCType("c", &flags);
        collapsed_ = (flags & 1) != 0;
    }
    adoptDecoded(std::move(items), std::move(guides));
    return this;
}

void Page::adoptDecoded(std::vector<std::unique_ptr<Item>> items, std::vector<std::unique_ptr<Guide>> guides)
{
    // The page takes ownership first; then each item is given this page and deselected.
    theItems_.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    guides_ = std::move(guides);
    for (auto it = theItems_.rbegin(); it != theItems_.rend(); ++it) {
        (*it)->setPage(this);
        (*it)->deselect();
    }
}
