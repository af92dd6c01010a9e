#pragma once

// A stand-in, among a merged document's master items, for a graphic of a
// template page: it shows the graphic on the pages whose flags are set, one
// flag per page number from 1, and passes everything else (drawing, bounds,
// hit tests, geometry, runaround, links) to the graphic, which it owns.

#include "items/Item.h"

#include <memory>
#include <vector>

class HyperPlacedItem : public Item {
public:
    HyperPlacedItem() = default;
    // Stands for the item, taking it over.
    HyperPlacedItem* initFromItem(std::shared_ptr<Item> item);

    std::string className() const override { return "HyperPlacedItem"; }
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;
    // "HPI %p, %d\n" with the highest page, then "\tHPI pg %d\n" for each
    // page it shows on.
    void audit(int indent) const override;

    Item* item() const { return friend_.get(); }
    int originalPage() const { return origPage_; }
    void setOriginalPage(int page) { origPage_ = page; }
    int maxPage() const { return maxPage_; }
    // Pages from 1; 0 or less is ignored; the flags grow to the page.
    void setCanAppear(bool flag, int page);
    bool canAppearOnPageNumber(int pageNumber, int layer) const override;

    // ---- Passed to the item.
    void setFrame(const kit::Rect& frame, bool recompute) override;
    kit::Rect bounds() const override;
    void getUpdateBounds(kit::Rect* rect, const DocumentView* view) const override;
    void calcUpdateBounds(kit::Rect* rect) const override;
    void moveTo(float x, float y, bool recompute) override;
    void sizeTo(float width, float height, bool recompute) override;
    bool shouldDrawInRect(const kit::Rect& rect) const override;
    void prepareForDrawing() override;
    void finishDrawing() override;
    bool drawSelfInView(const Paint& paint, const kit::Rect& rect) override;
    bool whiteSelfInView(const Paint& paint, const kit::Rect& rect) override;
    bool renderInView(const Paint& paint, const kit::Rect& rect, bool white) override;
    bool drawFastInView(const Paint& paint, const kit::Rect& rect) override;
    bool isHitAt(kit::Point point, const DocumentView* view) const override;
    int isHitAtKnob(kit::Point point, const DocumentView* view) const override;
    bool isHitInRect(const kit::Rect& rect, const DocumentView* view) const override;
    bool inFill(kit::Point point, const DocumentView* view) const override;
    bool isGraphicLink() const override;
    void resolveInDocument(TextDocument* document) override;
    ItemHost* setPage(ItemHost* page) override;

private:
    // The proxy's own frame follows the item's, for what reads it directly.
    void followItem();

    std::shared_ptr<Item> friend_;
    int maxPage_ = 0;
    int origPage_ = 0;
    std::vector<char> listOfPages_;
};
