/*
 * Groups a page's chosen items into one ItemGroup and splits groups back into their members,
 * editing the page's item list in place. Both keep the selection in step through itemRemoved and
 * itemAdded before selecting the result, and lay text out again when the change touches text. Each
 * returns an Undo record: the grouping record carries the members' former list places, and the
 * ungrouping record keeps the groups alive.
 */
#include "document/ItemGrouping.h"

#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "items/ItemGroup.h"

#include <algorithm>
#include <unordered_set>

std::unique_ptr<Undo> groupItems(LayoutDocument& document, Page& page, const std::vector<Item*>& selected,
                                 bool* refused)
{
    std::vector<std::shared_ptr<Item>>& list = page.editedItemList();
    // In page order, each once; the front-most keeps its place for the group.
    const std::unordered_set<const Item*> chosen(selected.begin(), selected.end());
    std::vector<std::shared_ptr<Item>> members;
    std::vector<std::size_t> places;
    // Scanning the list rather than the selection gives page order and drops duplicates, and
    // locked items stay out. For example, items chosen at indices 1, 4 and 6 give places {1, 4,
    // 6}.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]->isLocked() && chosen.count(list[i].get())) {
            members.push_back(list[i]);
            places.push_back(i);
        }
    // One unlocked item, or none, is never grouped, and refused is left untouched then.
    if (members.size() < 2)
        return nullptr;
    std::shared_ptr<ItemGroup> group = ItemGroup::initWithList(members);
    if (!group) {
        if (refused)
            *refused = true;
        return nullptr;
    }
    // In the master layer the group copies the master flags of the first member in page order.
    if (document.pageList().getEditingLayer() == DocumentPages::MasterLayer)
        group->setMasterFlags(members.front()->masterFlags());
    document.display().invalidate(nullptr, selected);
    // The group takes the last place, and the others are erased from the highest index down so
    // that lower indices stay valid. With places {1, 4, 6}, list[6] becomes the group, then 4 and
    // 1 are erased, which leaves the group at index 4.
    list[places.back()] = group;
    // k runs from places.size() - 2 down to 0, which skips the group's own place.
    for (std::size_t k = places.size() - 1; k-- > 0;)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(places[k]));
    for (const auto& member : members)
        document.selection().itemRemoved(member.get());
    group->setPage(&page);
    document.selection().itemAdded(group.get());
    // The text lays out again: its frames among the members, and what
    // pushes it aside, are not where they were in the stack.
    if (Page::pushesTextAside(*group) || group->hasAnyTextItems())
        page.handleOverlaps(group.get(), true);
    document.selection().setSelection({group.get()}, nullptr);
    auto record = std::make_unique<Undo>(std::vector<Item*>{group.get()}, &page, Undo::Grouped);
    // The stored indices are the members' places before grouping.
    record->setMemberPlaces(std::vector<int>(places.begin(), places.end()));
    return record;
}

std::unique_ptr<Undo> ungroupItems(LayoutDocument& document, Page& page, const std::vector<Item*>& items)
{
    std::vector<Item*> before;
    for (Item* item : items)
        if (!item->isLocked())
            before.push_back(item);
    std::vector<Item*> after = before;
    std::vector<std::shared_ptr<Item>> groups;
    std::vector<std::shared_ptr<Item>>& list = page.editedItemList();
    // Walking backwards lets each group's entry in after be replaced by several members without
    // shifting the entries still to visit.
    for (std::size_t k = before.size(); k-- > 0;) {
        auto* group = dynamic_cast<ItemGroup*>(before[k]);
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& i) { return i.get() == group; });
        // Items that are not groups, are not on this list, or are empty groups are left alone and
        // stay in after as they were.
        if (!group || at == list.end() || group->items().empty())
            continue;
        document.display().invalidate(nullptr, {group});
        // This extra reference keeps the group, and with it the members vector read below, alive
        // once its slot is erased.
        std::shared_ptr<Item> held = *at;
        const std::vector<std::shared_ptr<Item>>& members = group->items();
        group->membersChanged();
        // erase returns the following slot, so the members go in, in their group order, exactly
        // where the group stood.
        at = list.erase(at);
        list.insert(at, members.begin(), members.end());
        document.selection().itemRemoved(group);
        std::vector<Item*> plain;
        for (const auto& member : members) {
            member->setPage(&page);
            document.selection().itemAdded(member.get());
            plain.push_back(member.get());
        }
        after.erase(after.begin() + static_cast<std::ptrdiff_t>(k));
        after.insert(after.begin() + static_cast<std::ptrdiff_t>(k), plain.begin(), plain.end());
        groups.push_back(std::move(held));
    }
    if (groups.empty())
        return nullptr;
    // Every item in after is set to this page, not only the freed members.
    for (Item* item : after)
        item->setPage(&page);
    // Overlaps are handled once for all groups, and only when one of them pushes text aside or
    // holds text.
    if (std::any_of(groups.begin(), groups.end(),
                    [](const auto& g) { return Page::pushesTextAside(*g) || g->hasAnyTextItems(); }))
        page.handleOverlaps(nullptr, true);
    document.selection().setSelection(after, nullptr);
    // The record lists the unlocked items as they were passed, groups and other items alike.
    auto record = std::make_unique<Undo>(before, &page, Undo::Ungrouped);
    // The record keeps the groups while their members stand on the page.
    record->hold(std::move(groups));
    return record;
}
