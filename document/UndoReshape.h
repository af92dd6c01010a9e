#pragma once

// The record of an item reshaped by dragging one of its knobs (type 15).
// Undo gives the item back the frame it had and keeps the one it leaves, so
// that the next call (redo) gives that back again. The stored form keeps
// only the knob and where it goes: a record read back moves that knob of
// the plain frame there, the opposite knob staying put.

#include "core/Geometry.h"
#include "document/Undo.h"
#include "items/GraphicStyleSnapshot.h"

#include <functional>
#include <utility>
#include <vector>

class UndoReshape : public Undo {
public:
    UndoReshape() = default;
    UndoReshape(std::vector<Item*> items, Page* page, int undoType) : Undo(std::move(items), page, undoType) {}
    ~UndoReshape() override;

    // The item reshaped by a knob's drag (which may end on another knob),
    // the page's text going around its new outline, and the views told
    // through told; answers the record on the page, nil when the frame did
    // not change. The selection is what the record names.
    using KnobDrag = std::function<void(int* knob)>;
    static std::unique_ptr<Undo> reshape(const std::vector<Item*>& selection, Page* page, Item& item, int knob,
                                         const KnobDrag& drag, const std::function<void()>& told);

    void setItem(Item* item, int knob, const kit::Point* point);
    // The frame the item had before the drag.
    void setOldFrame(const kit::Rect& frame);
    // What a group's drag changes in its members, taken before the drag:
    // their frames and graphic styles (a group scales its members' lines).
    void keepMembers(Item* item);
    Item* item() const { return item_.get(); }
    int knob() const { return knob_; }
    kit::Point point() const { return point_; }

    void undoInDocument(LayoutDocument* document) override;

    std::string className() const override { return "UndoReshape"; }
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;

private:
    kit::WeakLink<Item> item_;
    int knob_ = 0;
    kit::Point point_{};
    kit::Rect frame_{};
    bool hasFrame_ = false;
    std::vector<std::pair<kit::WeakLink<Item>, kit::Rect>> memberFrames_;
    GraphicStyleSnapshot memberStyles_;
};
