#pragma once

// What an item asks of the page it stands on, and through the page of its
// document. The page implements it; items reach the layers above through
// nothing else. Items hold their host weakly: a page may go while an undo
// record, a pasteboard or the master list still holds one of its items.

#include "core/Geometry.h"
#include "core/WeakLink.h"

#include <optional>
#include <string>
#include <vector>

class Item;
class LayoutDocument;
class Page;
class TextDocument;

class ItemHost : public kit::WeakTarget {
public:
    virtual ~ItemHost() = default;

    // The document's layers: its pages' own items, or the master items.
    static constexpr int PagesLayer = 1;
    static constexpr int MasterLayer = 2;

    // The page and its document as themselves, for the layers above items,
    // which know them.
    virtual Page* page() = 0;
    virtual LayoutDocument* document() const = 0;
    // The document's services the text engine asks for too (the style
    // sheet, its notices to the views, page numbers); nil without one.
    virtual TextDocument* textDocument() const = 0;

    // The page's place and size on the canvas, where feedback is drawn and
    // from which page points are converted.
    virtual const kit::Rect& pageRect() const = 0;
    virtual void convertToView(kit::Point* point) const = 0;
    virtual void convertToPage(kit::Point* point) const = 0;
    // The page's number in the document: which master items show on it.
    virtual int absolutePageNumber() const = 0;
    // The item's frame or runaround changed: the text that runs around it
    // is laid out again (at once, or when the page stops holding that back).
    virtual void itemDidChange(Item* item) = 0;
    // The items stacked above the item that push its text aside.
    virtual std::vector<Item*> runaroundItemsFor(const Item* item) const = 0;

    // The layer the document edits, which decides what is drawn and linked
    // (PagesLayer without a document).
    virtual int getEditingLayer() const = 0;
    // Whether the document shows pictures (the preference without one) and
    // the frames of text columns.
    virtual bool showGraphics() const = 0;
    virtual bool showTextRects() const = 0;

    // A name is unique within the document, whose index finds items by it.
    virtual Item* findItemNamed(const std::optional<std::string>& name) const = 0;
    virtual void addNamedItem(Item* item) = 0;
    virtual void removeNamedItem(Item* item) = 0;
    // A link of the document ends at the selection (an item's own, to tell
    // whether the item is the end of a link).
    virtual bool hasDestinationLinkForSelection(const std::string& selection) const = 0;
    // A picture's file changed: the document's links list shows it anew.
    virtual void loadCellForItem(const Item* item) = 0;
};
