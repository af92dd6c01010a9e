#pragma once

// The record of a guide added (18), removed (19) or moved (20), and of the
// ruler origin moved (17). Redo is undo again: 18 and 19 flip, and 17 and
// 20 keep what they undid so that the next call goes back. Its items are
// empty.

#include "core/Geometry.h"
#include "document/Guide.h"
#include "document/Undo.h"

#include <memory>

class UnitsInfo;

class UndoGuide : public Undo {
public:
    UndoGuide() = default;
    UndoGuide(std::vector<Item*> items, Page* page, int undoType) : Undo(std::move(items), page, undoType) {}
    ~UndoGuide() override;

    // The units origin moved to the point of the page (17); nil when it
    // stands there already.
    static std::unique_ptr<Undo> moveUnitsOrigin(UnitsInfo& units, Page* page, kit::Point origin);

    // The guide set at location on page (20). The record keeps moveBy: how
    // far along it moved, and where across the page the drag left it.
    static std::unique_ptr<Undo> moving(Page* page, Guide& guide, float location, kit::Point moveBy);

    // Not owned while it is on its page.
    void setGuide(Guide* guide) { guide_ = guide; }
    Guide* guide() const { return guide_.get(); }
    // A guide removed before the record was made (19): the record holds it.
    void hold(std::unique_ptr<Guide> guide, int layer);
    // A guide moved to another page is one guide taken off one page (19)
    // and put on the other (18): the two records hand it to each other, so
    // that undo puts the very guide back on its old page, where the records
    // before the move find it.
    void shareHeldGuideWith(UndoGuide& other) { other.held_ = held_; }
    // The ruler origin to go back to (17), or the offset the guide moved by (20).
    void setPoint(float x, float y) { point_ = {x, y}; }
    void setMoveBy(float dx, float dy) { point_ = {dx, dy}; }
    kit::Point point() const { return point_; }
    const Guide* heldGuide() const { return held_->guide.get(); }

    void undoInDocument(LayoutDocument* document) override;

    std::string className() const override { return "UndoGuide"; }
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;

private:
    void moveRulerOrigin(LayoutDocument* document);

    kit::WeakLink<Guide> guide_;
    kit::Point point_{};
    // The guide while it is off its page, and the layer whose guides it
    // came from (a master guide lies on every page, not on this one).
    struct Held {
        std::unique_ptr<Guide> guide;
        int layer = 1;
    };
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};
