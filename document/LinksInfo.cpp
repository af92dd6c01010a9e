/*
 * Keeps weak links to the document's graphic links, so an entry whose object is gone reads as
 * empty, and pruneGone drops such entries before each add and sort. Indexes, counts and rows are
 * all taken over the living entries that links() returns, so a row number matches what a list of
 * links() would show. Changes reach the document's clients as LinksChanged notices, with row -1
 * for the whole list or the row of one picture.
 */
#include "document/LinksInfo.h"

#include "core/Object.h"
#include "document/LayoutDocument.h"
#include "items/Item.h"
#include "text/GraphicLink.h"

#include <algorithm>

void LinksInfo::pruneGone()
{
    std::erase_if(list_, [](const auto& link) { return !link; });
}

std::vector<GraphicLink*> LinksInfo::links() const
{
    std::vector<GraphicLink*> alive;
    alive.reserve(list_.size());
    for (const auto& link : list_)
        if (GraphicLink* l = link.get())
            alive.push_back(l);
    return alive;
}

// The index counts only living entries, not raw slots in list_; a negative or too large index
// gives null.
GraphicLink* LinksInfo::linkAtIndex(int i) const
{
    const std::vector<GraphicLink*> alive = links();
    return i >= 0 && static_cast<std::size_t>(i) < alive.size() ? alive[static_cast<std::size_t>(i)] : nullptr;
}

unsigned LinksInfo::count() const
{
    return static_cast<unsigned>(std::count_if(list_.begin(), list_.end(), [](const auto& l) { return bool(l); }));
}

// Dead entries are never counted, even as missing.
unsigned LinksInfo::missingLinks() const
{
    return static_cast<unsigned>(
        std::count_if(list_.begin(), list_.end(), [](const auto& l) { return l && l->cantFind(); }));
}

void LinksInfo::addLink(kit::Object* object)
{
    auto* link = dynamic_cast<GraphicLink*>(object);
    if (!link || !link->isGraphicLink())
        return;
    // Dead entries are removed first, so they do not pile up as links come and go.
    pruneGone();
    list_.emplace_back(link);
    if (notifyDocumentPanel_)
        tell(-1);
}

void LinksInfo::removeLink(kit::Object* object)
{
    auto* link = dynamic_cast<GraphicLink*>(object);
    if (!link || !link->isGraphicLink())
        return;
    // Takes out every entry for the link, and any dead entry met on the way.
    std::erase_if(list_, [&](const auto& l) { return !l || l.get() == link; });
    if (notifyDocumentPanel_)
        tell(-1);
}

void LinksInfo::sortLinks(const std::function<bool(const GraphicLink&, const GraphicLink&)>& before)
{
    pruneGone();
    // The prune just above leaves only living entries, so each dereference here has an object.
    std::stable_sort(list_.begin(), list_.end(),
                     [&](const auto& a, const auto& b) { return before(*a.get(), *b.get()); });
}

int LinksInfo::rowOfItem(const Item* item) const
{
    if (!item)
        return -1;
    const std::vector<GraphicLink*> alive = links();
    for (std::size_t i = 0; i < alive.size(); ++i)
        if (dynamic_cast<const Item*>(alive[i]) == item)
            return static_cast<int>(i);
    // Only after no entry is the item itself: a link that is not an Item is matched by the item it
    // holds, and the first such match gives the row.
    for (std::size_t i = 0; i < alive.size(); ++i)
        if (dynamic_cast<const Item*>(alive[i]) == nullptr && alive[i]->linkItem() == item)
            return static_cast<int>(i);
    return -1;
}

// Row -1 tells the clients that the whole list changed rather than one row.
void LinksInfo::tell(int row) const
{
    if (document_)
        document_->clients().tell({.notice = DocumentNotice::LinksChanged, .links = this, .row = row});
}

void LinksInfo::loadCellForItem(const Item* item)
{
    // With no client listening, the row is not even looked up.
    if (!document_ || !document_->clients().any())
        return;
    const int row = rowOfItem(item);
    if (row >= 0)
        tell(row);
}
