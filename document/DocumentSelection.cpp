/*
 * Keeps a document's selection and editing state through weak links, so an item that goes reads as
 * null and drops out of selected(). setSelection deselects and redraws the old items before it
 * selects the new ones and tells the views. itemAdded and itemRemoved keep the document's links
 * and names in step as items come and go, recursing into groups; itemRemoved also drops the item
 * from the selection and ends its editing. columnHoldingCaret and keepActiveTextFlow accept a flow
 * only when it is one of the document's own flows.
 */
#include "document/DocumentSelection.h"

#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"

#include <algorithm>

std::vector<Item*> DocumentSelection::selected() const
{
    std::vector<Item*> items;
    items.reserve(selected_.size());
    // An entry whose item has gone reads null through its weak link and is skipped, so the result
    // can be shorter than selected_.
    for (const auto& ref : selected_)
        if (Item* item = ref.get())
            items.push_back(item);
    return items;
}

void DocumentSelection::setSelection(const std::vector<Item*>& items, DocumentView* view)
{
    // What was selected is drawn again without its knobs or highlight.
    const std::vector<Item*> was = selected();
    document_.display().invalidate(view, was);
    for (Item* item : was)
        item->deselect();
    selected_.clear();
    // Null entries are skipped; an item listed twice is stored twice and selected twice.
    for (Item* item : items)
        if (item) {
            selected_.emplace_back(item);
            item->select();
        }
    const std::vector<Item*> now = selected();
    // The new selection is read back through the weak links and copied as kit::Object pointers,
    // the form notifyUpdate takes.
    std::vector<kit::Object*> announced(now.begin(), now.end());
    document_.display().notifyUpdate(view, &announced);
    // The info bar of each window shows the new selection.
    if (!document_.display().isNotifyDisabled())
        for (DocumentView* shown : document_.display().views())
            if (InfoBarDisplay* bar = shown->infoBarDisplay())
                bar->inspect();
}

void DocumentSelection::setActiveTextItem(TextItem* item)
{
    activeTextItem_ = item;
    // The flow follows the column: a null item empties the flow too, which keeps the previous flow
    // as the last one edited.
    setActiveTextFlow(item ? item->flow() : nullptr);
}

void DocumentSelection::setActiveTextFlow(TextFlow* flow)
{
    // Only ending editing records the last flow; going straight from flow A to flow B leaves it as
    // it was. Ending twice in a row overwrites it: A, then null, makes A the last flow, but a
    // second null makes it null.
    if (!flow)
        lastActiveTextFlow_ = activeTextFlow_;
    activeTextFlow_ = flow;
}

void DocumentSelection::itemAdded(Item* item)
{
    // The recursion passes through this check too, so a null member of a group is skipped as well.
    if (!item)
        return;
    DocumentLinks& links = document_.links();
    links.linksInfo().addLink(item);
    // An item that comes back (by undo) is found by its name again.
    if (item->name())
        links.addNamedItem(item);
    links.addedObjectLinkItem(item);
    // The members of a group are on the page with it.
    if (auto* group = dynamic_cast<ItemGroup*>(item))
        for (const auto& member : group->items())
            itemAdded(member.get());
}

void DocumentSelection::itemRemoved(Item* item)
{
    if (!item)
        return;
    DocumentLinks& links = document_.links();
    links.linksInfo().removeLink(item);
    links.removeNamedItem(item);
    // Drops every entry that points to the item, and every entry whose item has already gone.
    std::erase_if(selected_, [&](const auto& ref) { return !ref || ref == item; });
    if (activeTextItem_.get() == item)
        setActiveTextItem(nullptr);
    links.removedObjectLinkItem(item);
    if (auto* group = dynamic_cast<ItemGroup*>(item))
        for (const auto& member : group->items())
            itemRemoved(member.get());
}

TextItem* DocumentSelection::columnHoldingCaret(TextFlow* flow) const
{
    if (!flow)
        return nullptr;
    const std::vector<TextFlow*> all = document_.flows();
    // Each later step can fail to null: a flow not of this document, a caret outside any column, a
    // disconnected column, or a column whose page is not in the page list.
    if (std::find(all.begin(), all.end(), flow) == all.end())
        return nullptr;
    textPoint caret{};
    flow->getCurrentTextPoint(&caret);
    TextItem* holder = textItemOf(flow->item(flow->firstTextItem(), &caret));
    if (!holder || holder->isDisconnected())
        return nullptr;
    const Page* page = holder->page();
    if (!page || document_.pageList().indexOfPage(page) == LayoutDocument::PageNotFound)
        return nullptr;
    return holder;
}

void DocumentSelection::keepActiveTextFlow(kit::Object* object)
{
    // Cleared first, so any object that is not one of the document's flows leaves no flow being
    // edited; lastActiveTextFlow_ is not touched.
    activeTextFlow_ = nullptr;
    auto* flow = dynamic_cast<TextFlow*>(object);
    if (!flow)
        return;
    // Only a flow of this document's own columns.
    const std::vector<TextFlow*> own = document_.flows();
    if (std::find(own.begin(), own.end(), flow) != own.end())
        activeTextFlow_ = flow;
}

void DocumentSelection::forgetItems()
{
    // The items are dropped from the list without being deselected.
    selected_.clear();
    activeTextItem_ = nullptr;
    activeTextFlow_ = nullptr;
}
