/*
 * Keeps the document's bookkeeping of items in step: the selection, the active text column and
 * flow, the graphic links, and the named and object-link items as items enter and leave the pages.
 * setSelection deselects and redraws the old selection before selecting the new one, then tells
 * the views and their info bars. itemAdded and itemRemoved recurse into groups, so members are
 * registered or dropped along with their group. notifyAppDidBecomeActive flags linked graphics for
 * checking and lets the views handle them before redrawing what changed. audit prints the
 * document's objects and reports paragraph styles that are not in the sheet.
 */
#include "document/LayoutDocument.h"

#include "document/Page.h"

#include "document/Guide.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/GraphicLink.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>


// Every page gets the same list, the master guides as raw pointers owned by masters_; the page
// argument is not consulted.
std::vector<Guide*> LayoutDocument::guidesForPage(const Page* page) const
{
    (void)page;
    std::vector<Guide*> list;
    list.reserve(masters_.masterGuides().size());
    for (const auto& guide : masters_.masterGuides())
        list.push_back(guide.get());
    return list;
}

std::vector<Item*> LayoutDocument::selected() const
{
    std::vector<Item*> items;
    items.reserve(selected_.size());
    // An entry whose get() yields null is skipped, so the result holds only items that still
    // resolve.
    for (const auto& ref : selected_)
        if (Item* item = ref.get())
            items.push_back(item);
    return items;
}

void LayoutDocument::setSelection(const std::vector<Item*>& items, DocumentView* view)
{
    // What was selected is drawn again without its knobs or highlight.
    const std::vector<Item*> was = selected();
    display_.invalidate(view, was);
    for (Item* item : was)
        item->deselect();
    selected_.clear();
    for (Item* item : items)
        if (item) {
            selected_.emplace_back(item);
            item->select();
        }
    // The announced list is read back through selected(), so null pointers passed in items are not
    // reported.
    const std::vector<Item*> now = selected();
    std::vector<kit::Object*> announced(now.begin(), now.end());
    display_.notifyUpdate(view, &announced);
    // The info bar of each window shows the new selection.
    if (!display_.isNotifyDisabled())
        for (DocumentView* shown : display_.views())
            if (InfoBarDisplay* bar = shown->infoBarDisplay())
                bar->inspect();
}

void LayoutDocument::setActiveTextItem(TextItem* item)
{
    activeTextItem_ = item;
    setActiveTextFlow(item ? item->flow() : nullptr);
}

void LayoutDocument::setActiveTextFlow(TextFlow* flow)
{
    // Clearing the flow remembers the one that was active in lastActiveTextFlow_; setting a
    // non-null flow leaves that memory untouched.
    if (!flow)
        lastActiveTextFlow_ = activeTextFlow_;
    activeTextFlow_ = flow;
}

void LayoutDocument::notifyAppDidBecomeActive()
{
    std::vector<GraphicLink*> links = linksInfo_.links();
    // Walks backwards so that erasing index i does not shift entries still to be visited; unlinked
    // graphics leave the list, and linked ones are flagged for checking.
    for (std::size_t i = links.size(); i-- > 0;) {
        if (links[i]->isLinked())
            links[i]->setNeedsChecking(true);
        else
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (links.empty() || display_.views().empty())
        return;
    DocumentView* main = display_.mainView();
    // The main view goes first, then the other views from last to first; the loop also ends as
    // soon as the list is empty.
    main->notifyPlacedFiles(links, kit::Rect{});
    for (auto view = display_.views().rbegin(); view != display_.views().rend() && !links.empty(); ++view)
        if (*view != main)
            (*view)->notifyPlacedFiles(links, kit::Rect{});
    // Those still waiting are shown nowhere: checked when they are drawn.
    std::erase_if(links, [](const GraphicLink* link) { return link->needsChecking(); });
    if (links.empty())
        return;
    std::vector<kit::Object*> changed;
    bool inText = false;
    for (GraphicLink* link : links) {
        if (auto* item = dynamic_cast<Item*>(link))
            changed.push_back(item);
        else
            inText = true; // an in-line picture: its line is redrawn with the rest
    }
    // A single in-line picture among the changed links makes the update go out with no item list,
    // instead of naming the changed items.
    display_.notifyUpdate(main, inText ? nullptr : &changed);
}

// The link is registered through its kit::Object side, found by dynamic_cast; a link that is not
// an Object reaches linksInfo_ as null.
void LayoutDocument::addLink(GraphicLink* link) { linksInfo_.addLink(dynamic_cast<kit::Object*>(link)); }

void LayoutDocument::removeLink(GraphicLink* link) { linksInfo_.removeLink(dynamic_cast<kit::Object*>(link)); }

void LayoutDocument::itemAdded(Item* item)
{
    if (!item)
        return;
    linksInfo_.addLink(item);
    // An item that comes back (by undo) is found by its name again.
    if (item->name())
        links_.addNamedItem(item);
    links_.addedObjectLinkItem(item);
    // The members of a group are on the page with it.
    if (auto* group = dynamic_cast<ItemGroup*>(item))
        for (const auto& member : group->items())
            itemAdded(member.get());
}

void LayoutDocument::itemRemoved(Item* item)
{
    if (!item)
        return;
    linksInfo_.removeLink(item);
    links_.removeNamedItem(item);
    // Also purges selection entries whose item is already gone, not only this item.
    std::erase_if(selected_, [&](const auto& ref) { return !ref || ref == item; });
    // Going through setActiveTextItem also clears the active flow and records it as the last
    // active one.
    if (activeTextItem_.get() == item)
        setActiveTextItem(nullptr);
    links_.removedObjectLinkItem(item);
    if (auto* group = dynamic_cast<ItemGroup*>(item))
        for (const auto& member : group->items())
            itemRemoved(member.get());
}

TextItem* LayoutDocument::columnHoldingCaret(TextFlow* flow) const
{
    if (!flow)
        return nullptr;
    const std::vector<TextFlow*> all = flows();
    // Only a flow the document still lists is asked for its caret.
    if (std::find(all.begin(), all.end(), flow) == all.end())
        return nullptr;
    textPoint caret{};
    flow->getCurrentTextPoint(&caret);
    // The column holding the caret is looked up from the flow's first column and the caret's text
    // point; a disconnected column, or one whose page is not in pageList_, counts as none.
    TextItem* holder = textItemOf(flow->item(flow->firstTextItem(), &caret));
    if (!holder || holder->isDisconnected())
        return nullptr;
    const Page* page = holder->page();
    if (!page || pageList_.indexOfPage(page) == PageNotFound)
        return nullptr;
    return holder;
}

void LayoutDocument::audit(int indent) const
{
    // Writes to standard output in order: the style info, stale paragraph style references, the
    // link tables, the master items, then each page.
    std::printf("Object audit for %s\n\n", filename().c_str());
    styleInfo_->audit(indent);
    // A paragraph may refer only to the sheet's own styles: any other has
    // been freed, or soon will be.
    const StyleList* sheet = styleInfo_->paragraphStyles();
    // known tests by address whether a style is one the sheet holds.
    const auto known = [sheet](const StyleParagraph* style) {
        return std::any_of(sheet->begin(), sheet->end(), [style](const auto& s) { return s.get() == style; });
    };
    for (const TextFlow* flow : flows())
        if (const StyleParagraph* stale = flow->firstStyleReference(known))
            std::printf("Stale style reference: flow %p refers to %p\n\n", static_cast<const void*>(flow),
                        static_cast<const void*>(stale));
    links_.audit();
    std::printf("\n");
    std::printf("Begin master page items\n");
    for (const auto& item : masters_.masterItems())
        item->audit(indent);
    std::printf("End master page items\n\n");
    std::printf("Begin page items\n");
    for (const auto& page : pageList_.pages())
        page->audit(indent);
    std::printf("End page items\n\n");
}
