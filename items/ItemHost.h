#pragma once

// What an item asks of the page it stands on, and through the page of its
// document. The page implements it; items reach the layers above through
// nothing else (ItemDocument aside, before they stand on a page). Items
// hold their host weakly: a page may go while an undo record, a pasteboard
// or the master list still holds one of its items.

#include "core/Geometry.h"
#include "core/WeakLink.h"
#include "text/TextDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DocumentView;
class FormatTarget;
class Item;
class LayoutDocument;
class Page;
class Services;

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
    // The services the host's document was handed; nil without them.
    Services* services() const
    {
        const TextDocument* document = textDocument();
        return document ? document->services() : nullptr;
    }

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
    // Where the item stands in the page's stacking order (the number of
    // the page's items when it is not one): a chain orders its columns so.
    virtual int placeOfItem(const Item* item) const = 0;
    // The series a new text column of the layer takes, unused on the page.
    virtual int nextColumnSeriesInLayer(int layer) const = 0;
    // A point dragged on the page snaps to its guides, else to its rulers,
    // as the document asks (not at all without one).
    virtual void snapToGuidesOrRulers(kit::Point* point) const = 0;
    // The item's area as it stands now joins the next repaint of the view
    // (of every view for nil).
    virtual void invalidateItem(DocumentView* view, Item* item) = 0;

    // The layer the document edits, which decides what is drawn and linked
    // (PagesLayer without a document).
    virtual int getEditingLayer() const = 0;
    // Whether the document shows pictures (the preference without one) and
    // the frames of text columns.
    virtual bool showGraphics() const = 0;
    virtual bool showTextRects() const = 0;
    // Whether selected text columns show their continuation marker: the
    // page-layout document draws it, the word processor's does not.
    virtual bool drawsContinueMarkers() const = 0;
    // The column shown on the page as its header (or footer), or nil.
    virtual Item* headerOrFooterItemForPageNumber(int pageNumber, bool footer) const = 0;

    // ---- Edits a column makes to the document, which it records for undo.
    // An emptied headline leaves the page: the record holds it from then on.
    virtual void removeItemUndoably(Item* item) = 0;
    // A page added after this one for the text of master's copies to run
    // on. It stays, recorded, when tookText (asked once it is there) says
    // a copy on it took the text; false (after a beep when the page could
    // not be added) when there is none.
    virtual bool addPageForText(const Item* master, const std::function<bool()>& tookText) = 0;
    // What pasted data of another format is read into: the document.
    virtual FormatTarget* formatTarget() const = 0;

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
