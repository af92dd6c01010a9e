#pragma once

// What a document shows on every page: its master items, its guides (the
// master layer's), and the header, footer and footnote markers with the
// frames they hold. The document owns its masters; the master page, and the
// pages a marker stands on, stay the document's.

#include "core/Geometry.h"
#include "core/WeakLink.h"
#include "document/Guide.h"

#include <memory>
#include <vector>

class Guide;
class Item;
class LayoutDocument;
class TextFlow;
class TextWordSpecial;

// The masters are the delegate of the document's guides, the pages' too:
// they pass each drag on to the document, which a subclass may refine, and
// a stored guide names the document.
class DocumentMasters : public GuideDelegate, public kit::WeakTarget {
public:
    explicit DocumentMasters(LayoutDocument& document);
    ~DocumentMasters() override;
    DocumentMasters(const DocumentMasters&) = delete;
    DocumentMasters& operator=(const DocumentMasters&) = delete;

    // ---- Master items; each is given the master page.
    const std::vector<std::shared_ptr<Item>>& masterItems() const { return theMasterItems_; }
    // The list itself, for edits of the stacking order (Page::editedItemList)
    // and for the stored form.
    std::vector<std::shared_ptr<Item>>& masterItemList() { return theMasterItems_; }
    void addMasterItem(std::shared_ptr<Item> item);
    std::shared_ptr<Item> removeMasterItem(Item* item);
    // A header, footer or footnote frame joins the master items while its
    // marker is listed (sharing the marker's hold) and leaves with it.
    void addMarkerFrame(const TextWordSpecial* word);
    void removeMarkerFrame(const TextWordSpecial* word);
    // A text begun afresh in the document (a new main text, a master's copy
    // with a flow of its own) is typed in the preferences' body font.
    void giveBodyFont(TextFlow* flow) const;
    // After reading: master items of no size are dropped, the others resolved.
    void resolveMasterLinks();

    // ---- Guides of the document (the master layer's).
    const std::vector<std::unique_ptr<Guide>>& masterGuides() const { return masterGuides_; }
    // The list itself, for the stored form.
    std::vector<std::unique_ptr<Guide>>& masterGuideList() { return masterGuides_; }
    void addMasterGuide(std::unique_ptr<Guide> guide);
    std::unique_ptr<Guide> removeMasterGuide(Guide* guide);
    std::unique_ptr<Guide> removeGuideAt(int i);
    // A guide leaves its list: every guide of the document (the master's and
    // the pages') that has it as partner forgets it.
    void forgetPartnerLinksTo(const Guide* guide);

    // ---- Header and footer frames, and the marker words that hold them (not
    // owned). Header and footer markers are kept in text order.
    const kit::Rect& headerFrame() const { return headerFrame_; }
    const kit::Rect& footerFrame() const { return footerFrame_; }
    void setHeaderFrame(const kit::Rect& rect) { headerFrame_ = rect; }
    void setFooterFrame(const kit::Rect& rect) { footerFrame_ = rect; }
    void addHeader(TextWordSpecial* word);
    void addFooter(TextWordSpecial* word);
    void removeHeader(TextWordSpecial* word);
    void removeFooter(TextWordSpecial* word);
    const std::vector<TextWordSpecial*>& headers() const { return headers_; }
    const std::vector<TextWordSpecial*>& footers() const { return footers_; }
    // Footnote markers, in the order added.
    void addFootnote(TextWordSpecial* word);
    void removeFootnote(TextWordSpecial* word);
    const std::vector<TextWordSpecial*>& footnotes() const { return footnotes_; }
    // The lists themselves, for the stored form: read markers keep the
    // order they were written in.
    std::vector<TextWordSpecial*>& headerList() { return headers_; }
    std::vector<TextWordSpecial*>& footerList() { return footers_; }
    std::vector<TextWordSpecial*>& footnoteList() { return footnotes_; }

    // ---- The frame for the page at position n (1 for the first page): the
    // last applicable one whose marker stands on that page or before it; a
    // header whose marker stands on the page (or the page before, when its
    // parity does not fit) wins. nil for none.
    Item* headerItemForPageNumber(int n) const;
    Item* footerItemForPageNumber(int n) const;
    // A marker's frame and the index of the page it stands on.
    struct MarkerPlace {
        Item* frame;
        int pageIndex;
    };
    static Item* itemForPageNumber(int n, int firstPageNum, const std::vector<MarkerPlace>& markers, bool header);
    // The default frames of new headers and footers.
    static kit::Rect defaultHeaderFrame() { return kit::makeRect(72.0f, 36.0f, 468.0f, 36.0f); }
    static kit::Rect defaultFooterFrame() { return kit::makeRect(72.0f, 720.0f, 468.0f, 36.0f); }

    bool guideWillDrag(Guide* guide, kit::Point fromPoint, kit::Rect* inRect, bool isNew) override;
    void guideDidDrag(Guide* guide, bool willFree) override;
    const kit::Object* storedDelegate() const override;

    // ---- Emptying the document. The markers go first: the words they name
    // may go with the columns released afterwards.
    void emptyMarkers();
    // The master items (after their columns left their flows) and guides.
    void emptyMasters();

private:
    std::vector<MarkerPlace> placesOf(const std::vector<TextWordSpecial*>& markers) const;

    LayoutDocument& document_;
    // Header and footer frames are shared with their markers.
    std::vector<std::shared_ptr<Item>> theMasterItems_;
    std::vector<std::unique_ptr<Guide>> masterGuides_;
    // A header inserted in a new document takes these: an empty frame would
    // make a column of no size, which reading drops with its text.
    kit::Rect headerFrame_ = defaultHeaderFrame();
    kit::Rect footerFrame_ = defaultFooterFrame();
    std::vector<TextWordSpecial*> headers_;
    std::vector<TextWordSpecial*> footers_;
    std::vector<TextWordSpecial*> footnotes_;
};
