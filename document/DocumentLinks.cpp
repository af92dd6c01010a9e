/*
 * Keeps a document's indexes of items by name and by serial number, its object links keyed by
 * destination selection, and its graphic-link list. Items are held through weak links, so entries
 * of destroyed items are skipped or swept as the lists are walked. An item leaving a page moves
 * from the live table to departed_ and back on return. dropLinksToItemsGone uses both maps to
 * decide which destination links survive.
 */
#include "document/DocumentLinks.h"

#include "document/LayoutDocument.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "text/DocumentView.h"
#include "text/GraphicLink.h"

#include <algorithm>
#include <cstdio>
#include <charconv>
#include <limits>

namespace {

// One decimal number as "%d" reads it: leading white space, an optional
// sign; nothing is read past the end of the data.
bool readNumber(std::string_view& text, int* out)
{
    std::size_t i = 0;
    // Skips space and the characters tab through carriage return, the same set that isspace
    // matches in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    std::size_t start = i;
    // from_chars rejects a leading '+', so it is stepped over here.
    if (i < text.size() && text[i] == '+')
        start = ++i;
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data() + start, end, *out);
    // On no digits or an out-of-range value, text is left unconsumed and false is returned.
    if (error != std::errc())
        return false;
    // Consumes through the number so the next call reads the next field: "1 1 42" leaves " 1 42".
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    return true;
}

} // namespace

DocumentLinks::DocumentLinks(LayoutDocument& document) : document_(document)
{
    linksInfo_.setDocument(&document);
}

void DocumentLinks::addNamedItem(Item* item)
{
    // Entries of items that are gone go as the list is walked.
    std::erase_if(namedItems_, [](const auto& ref) { return !ref; });
    // Null and an item already listed are ignored, so each live item appears at most once.
    if (item && std::find(namedItems_.begin(), namedItems_.end(), item) == namedItems_.end())
        namedItems_.emplace_back(item);
}

void DocumentLinks::removeNamedItem(Item* item)
{
    // Also sweeps entries whose item is gone.
    std::erase_if(namedItems_, [&](const auto& ref) { return !ref || ref == item; });
}

Item* DocumentLinks::findItemNamed(const std::optional<std::string>& name) const
{
    // An absent name matches nothing, even an item with no name.
    if (!name)
        return nullptr;
    for (const auto& ref : namedItems_)
        if (Item* item = ref.get(); item && item->name() == name)
            return item;
    return nullptr;
}

std::vector<Item*> DocumentLinks::namedItems() const
{
    std::vector<Item*> items;
    for (const auto& ref : namedItems_)
        if (Item* item = ref.get())
            items.push_back(item);
    return items;
}

void DocumentLinks::addDestinationLink(const std::string& selection)
{
    DataLink link;
    link.destinationSelection = selection;
    addDestinationLink(std::move(link));
}

void DocumentLinks::addDestinationLink(DataLink link)
{
    // One link per selection: a second link for the same selection replaces the first in place,
    // keeping its position.
    if (DataLink* known = destinationLinkForSelection(link.destinationSelection))
        *known = std::move(link);
    else
        destinationLinks_.push_back(std::move(link));
}

void DocumentLinks::removeDestinationLink(const std::string& selection)
{
    std::erase_if(destinationLinks_, [&](const DataLink& link) { return link.destinationSelection == selection; });
}

bool DocumentLinks::hasDestinationLinkForSelection(const std::string& selection) const
{
    return std::any_of(destinationLinks_.begin(), destinationLinks_.end(),
                       [&](const DataLink& link) { return link.destinationSelection == selection; });
}

DataLink* DocumentLinks::destinationLinkForSelection(const std::string& selection)
{
    auto at = std::find_if(destinationLinks_.begin(), destinationLinks_.end(),
                           [&](const DataLink& link) { return link.destinationSelection == selection; });
    return at == destinationLinks_.end() ? nullptr : &*at;
}

void DocumentLinks::dropLinksToItemsGone()
{
    // Departed items that have since been destroyed are forgotten first, so their links fall
    // below.
    std::erase_if(departed_, [](const auto& entry) { return !entry.second; });
    std::erase_if(destinationLinks_, [this](const DataLink& link) {
        if (linkedItemAt(link.destinationSelection))
            return false;
        const std::optional<int> number = serialNumberIn(link.destinationSelection);
        // A link survives if its item is live in the table, or if its item is off its page but
        // still alive. A selection that names no serial number is dropped.
        return !number || !departed_.contains(*number);
    });
}

void DocumentLinks::assignSerialNumberToObjectLinkItem(Item* item)
{
    if (!item)
        return;
    // Hands out the current counter and then advances it: with the initial counter 1, the first
    // item gets 1 and the counter becomes 2. At INT_MAX the counter stops rising, so later items
    // get INT_MAX too.
    const int number = lastItemSerialNumber_;
    if (lastItemSerialNumber_ < std::numeric_limits<int>::max())
        ++lastItemSerialNumber_;
    serialNumbersToItems_[number] = item;
    item->setItemSerialNumber(number);
}

void DocumentLinks::numberCopy(Item* copy)
{
    if (!copy)
        return;
    // Entered once it joins a page (addedObjectLinkItem): a copy given up
    // leaves no entry behind.
    if (copy->itemSerialNumber()) {
        // Only items that already carry a number are renumbered; an unnumbered copy stays
        // unnumbered, while its members are still visited below.
        copy->setItemSerialNumber(lastItemSerialNumber_);
        if (lastItemSerialNumber_ < std::numeric_limits<int>::max())
            ++lastItemSerialNumber_;
    }
    if (auto* group = dynamic_cast<ItemGroup*>(copy))
        for (const auto& member : group->items())
            numberCopy(member.get());
}

void DocumentLinks::clearSerialNumberOnObjectLinkItem(Item* item)
{
    if (!item || !item->itemSerialNumber())
        return;
    serialNumbersToItems_.erase(*item->itemSerialNumber());
    // Dropping the departed entry too means a later return of the item cannot flag
    // linkedItemReturned_.
    departed_.erase(*item->itemSerialNumber());
    item->setItemSerialNumber(std::nullopt);
}

void DocumentLinks::addedObjectLinkItem(Item* item)
{
    if (!item || !item->itemSerialNumber())
        return;
    // The entry of an item that is gone makes way.
    auto [at, added] = serialNumbersToItems_.try_emplace(*item->itemSerialNumber(), item);
    // A live entry of a different item keeps the slot; this item then stays out of the table and
    // the checks below do nothing.
    if (!added && !at->second)
        at->second = item;
    // The flag is raised only when the item was departed and some destination link names its
    // selection.
    if (at->second == item && departed_.erase(*item->itemSerialNumber()) &&
        hasDestinationLinkForSelection(item->createDestinationSelection()))
        linkedItemReturned_ = true;
}

void DocumentLinks::removedObjectLinkItem(Item* item)
{
    if (!item || !item->itemSerialNumber())
        return;
    auto at = serialNumbersToItems_.find(*item->itemSerialNumber());
    // An entry that now belongs to another live item is left alone.
    if (at != serialNumbersToItems_.end() && (at->second == item || !at->second)) {
        serialNumbersToItems_.erase(at);
        // Recorded as departed so that dropLinksToItemsGone keeps its links while the item lives.
        departed_[*item->itemSerialNumber()] = item;
    }
}

void DocumentLinks::setSerialNumber(Item* item, int number)
{
    // The counter is not raised here, so numbers read back may meet numbers handed out later.
    serialNumbersToItems_[number] = item;
    item->setItemSerialNumber(number);
}

std::optional<int> DocumentLinks::serialNumberIn(std::string_view selection)
{
    int kind = 0, version = 0, number = 0;
    // Accepts only kind 1 and version 1: "1 1 42" gives 42, and "2 1 42" gives nothing. Text after
    // the number is ignored.
    if (!readNumber(selection, &kind) || kind != 1 || !readNumber(selection, &version) || version != 1 ||
        !readNumber(selection, &number))
        return std::nullopt;
    return number;
}

Item* DocumentLinks::linkedItemAt(std::string_view selection) const
{
    const std::optional<int> number = serialNumberIn(selection);
    return number ? itemWithSerialNumber(*number) : nullptr;
}

Item* DocumentLinks::itemWithSerialNumber(int number) const
{
    auto at = serialNumbersToItems_.find(number);
    // A table entry whose item is gone yields nullptr as well.
    return at == serialNumbersToItems_.end() ? nullptr : at->second.get();
}

std::vector<std::pair<int, Item*>> DocumentLinks::numberedItems() const
{
    std::vector<std::pair<int, Item*>> live;
    // Map order, so numbers come out ascending.
    for (const auto& [number, ref] : serialNumbersToItems_)
        if (Item* item = ref.get())
            live.emplace_back(number, item);
    return live;
}

void DocumentLinks::forgetItems()
{
    namedItems_.clear();
    serialNumbersToItems_.clear();
    departed_.clear();
}

void DocumentLinks::audit() const
{
    std::printf("Object links: last serial = %d, count = %d\n", lastItemSerialNumber_,
                static_cast<int>(serialNumbersToItems_.size()));
    for (const auto& [number, ref] : serialNumbersToItems_) {
        const Item* item = ref.get();
        // The entry looked up again by the item's own number: a mismatch
        // shows a stale index.
        const std::optional<int> own = item ? item->itemSerialNumber() : std::nullopt;
        const auto again = own ? serialNumbersToItems_.find(*own) : serialNumbersToItems_.end();
        std::printf("\tSerial %d, item %p(%p)\n", own.value_or(0), static_cast<const void*>(item),
                    static_cast<const void*>(again == serialNumbersToItems_.end() ? nullptr : again->second.get()));
    }
}

void DocumentLinks::notifyAppDidBecomeActive()
{
    std::vector<GraphicLink*> links = linksInfo_.links();
    // Walks backwards so that erasing does not shift entries not yet visited. Links that are not
    // linked are dropped.
    for (std::size_t i = links.size(); i-- > 0;) {
        if (links[i]->isLinked())
            links[i]->setNeedsChecking(true);
        else
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::vector<DocumentView*>& views = document_.display().views();
    if (links.empty() || views.empty())
        return;
    DocumentView* main = document_.display().mainView();
    // The main view is told first, then the others from last to first, stopping early once the
    // list is empty.
    main->notifyPlacedFiles(links, kit::Rect{});
    for (auto view = views.rbegin(); view != views.rend() && !links.empty(); ++view)
        if (*view != main)
            (*view)->notifyPlacedFiles(links, kit::Rect{});
    // Those still waiting are shown nowhere: checked when they are drawn.
    std::erase_if(links, [](const GraphicLink* link) { return link->needsChecking(); });
    if (links.empty())
        return;
    // What remains are links checked by some view.
    std::vector<kit::Object*> changed;
    bool inText = false;
    for (GraphicLink* link : links) {
        if (auto* item = dynamic_cast<Item*>(link))
            changed.push_back(item);
        else
            inText = true; // an in-line picture: its line is redrawn with the rest
    }
    // A single in-line picture makes the whole main view update (nullptr); otherwise only the
    // changed items are passed.
    document_.display().notifyUpdate(main, inText ? nullptr : &changed);
}

// The list holds kit::Object pointers, so the link is cross-cast; one that is not also a
// kit::Object is passed as null.
void DocumentLinks::addLink(GraphicLink* link) { linksInfo_.addLink(dynamic_cast<kit::Object*>(link)); }

void DocumentLinks::removeLink(GraphicLink* link) { linksInfo_.removeLink(dynamic_cast<kit::Object*>(link)); }
