#pragma once

// How a document finds its items by what names them: by name (names are
// unique in the document), and by the serial number through which object
// links reach an item ("1 1 <number>"); and the object links whose pictures
// its items hold, each named by its destination's selection; and the
// graphic links of its pictures. Items are not owned: one that goes is
// forgotten.

#include "core/WeakLink.h"
#include "document/DataLink.h"
#include "document/LinksInfo.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GraphicLink;
class Item;
class LayoutDocument;

class DocumentLinks {
public:
    explicit DocumentLinks(LayoutDocument& document);
    DocumentLinks(const DocumentLinks&) = delete;
    DocumentLinks& operator=(const DocumentLinks&) = delete;

    // ---- Graphic links: placed pictures and in-line pictures.
    LinksInfo& linksInfo() { return linksInfo_; }
    const LinksInfo& linksInfo() const { return linksInfo_; }
    // The graphic-links list's services to the text engine's words.
    void addLink(GraphicLink* link);
    void removeLink(GraphicLink* link);
    // The application became active: linked pictures compare their files
    // with the disk where some view shows them, and the changed ones are
    // drawn again.
    void notifyAppDidBecomeActive();

    // ---- Named items. Appended unless present.
    void addNamedItem(Item* item);
    void removeNamedItem(Item* item);
    // The first item in list order whose name is equal; nil for none.
    Item* findItemNamed(const std::optional<std::string>& name) const;
    // Those still there, in list order.
    std::vector<Item*> namedItems() const;

    // ---- Object links held by the document's items.
    void addDestinationLink(const std::string& selection);
    void addDestinationLink(DataLink link);
    void removeDestinationLink(const std::string& selection);
    bool hasDestinationLinkForSelection(const std::string& selection) const;
    const std::vector<DataLink>& destinationLinks() const { return destinationLinks_; }
    // nil when no link names the selection.
    DataLink* destinationLinkForSelection(const std::string& selection);
    // Links whose item is gone for good are broken. An item off its page
    // that an undo record holds may come back: its link stays.
    void dropLinksToItemsGone();
    void clearDestinationLinks() { destinationLinks_.clear(); }

    // ---- Serial numbers, handed out by the document.
    int lastItemSerialNumber() const { return lastItemSerialNumber_; }
    void setLastItemSerialNumber(int number) { lastItemSerialNumber_ = number; }
    void assignSerialNumberToObjectLinkItem(Item* item);
    // A copy of items (pasted, cloned, dragged as a copy) is not the item it
    // was copied from: every numbered item in it (a group's members too)
    // takes a number of this document, so that it is never taken for its
    // original, nor for an item of another document that had its number.
    void numberCopy(Item* copy);
    void clearSerialNumberOnObjectLinkItem(Item* item);
    // An item with a number comes (back) or goes.
    void addedObjectLinkItem(Item* item);
    void removedObjectLinkItem(Item* item);
    // Whether an item holding a linked picture came back since last asked:
    // its picture may have missed changes of its source meanwhile.
    bool takeLinkedItemReturned() { return std::exchange(linkedItemReturned_, false); }
    // An item read back with its number.
    void setSerialNumber(Item* item, int number);
    // The item a link's description data names; nil for any other data.
    Item* linkedItemAt(std::string_view selection) const;
    Item* itemWithSerialNumber(int number) const;
    // The numbers of items still there, in number order.
    std::vector<std::pair<int, Item*>> numberedItems() const;

    // The items went with their pages: names and numbers are forgotten.
    void forgetItems();
    // The serial-number table on standard output, entries of items gone too.
    void audit() const;

private:
    // The serial number an object link's description data names.
    static std::optional<int> serialNumberIn(std::string_view selection);

    LayoutDocument& document_;
    // Declared first, so it goes last, as it did when it was the document's.
    LinksInfo linksInfo_;
    std::vector<kit::WeakLink<Item>> namedItems_;
    std::vector<DataLink> destinationLinks_;
    std::map<int, kit::WeakLink<Item>> serialNumbersToItems_;
    // Numbered items that left the document (by Delete or Undo) and may
    // come back: their links are kept while they live.
    std::map<int, kit::WeakLink<Item>> departed_;
    int lastItemSerialNumber_ = 1;
    bool linkedItemReturned_ = false;
};
