#pragma once

// The selection tool's loops on a page view, owned by the view: a click on an
// item, a drag of the selection, the marquee, knobs, guides, the units
// origin and the keyboard nudges. Each loop takes the mouse events from the
// window until the button goes up and changes the model once at the end.
// Also the view's tracking rectangle and the hit tests the tools make.

#include "core/Geometry.h"

#include <memory>
#include <vector>

namespace kit {
class Event;
}
class Guide;
class Item;
class LayoutDocument;
class Page;
class PageView;

class PageGestures {
public:
    explicit PageGestures(PageView& view) : view_(view) {}

    // ---- The loops of the view's CanvasView side (PageGestures.cpp).
    void doItemHit(const kit::Event& mouseDown, Item* item);
    // A drag of the unlocked selection from the mouse-down point; the first
    // event of the drag is in hand.
    void doDrag(const kit::Event& dragEvent, kit::Point mouseDownPoint);
    void doMarqueeDrag(const kit::Event& mouseDown);
    void selectItemsInRect(const kit::Rect& rect);
    void doKnobHit(const kit::Event& mouseDown, Item* item, int knob);
    void doGuideDrag(const kit::Event& mouseDown, Guide* guide, Page* page);
    void handleArrowKey(const kit::Event& keyDown);
    void doRotateNudge(float angle);
    // Copies of the items through their stored form; nil when they cannot
    // be made (nothing changes then).
    std::vector<std::shared_ptr<Item>> makeCopy(const std::vector<Item*>& items);
    // The item goes into the list after the last entry below it in the
    // active page's stacking order.
    void insertItemIntoSortedList(Item* item, std::vector<Item*>& list) const;
    void getSelectedBounds(const std::vector<Item*>& items, kit::Rect* rect) const;
    // The outline that follows the pointer while items are dragged, as last
    // drawn, in view coordinates (empty when none is shown).
    kit::Rect dragFeedbackRect() const { return dragFeedback_; }

    // A guide pulled out of a ruler at the mouse-down (orientation 1
    // horizontal, 2 vertical), dragged until the button goes up.
    void addGuide(const kit::Event& event, char orientation);
    // A drag from the rulers' corner box places the units origin at the
    // page point released on, snapped to the page's corners (and to the
    // ruler marks when the document snaps to rulers or Shift is held); one
    // undo record. Released off the pages or on the same origin: nothing.
    void addOrigin(const kit::Event& mouseDown);
    void doOriginDrag(const kit::Event& mouseDown, kit::Point start);

    // ---- The pointer: the visible area is the window's tracking rectangle.
    void setTrackingRect();
    void discardTrackingRect();
    int trackingRectTag() const { return trectNum_; }
    Item* hitFillAt(kit::Point point);
    // The visible page meeting the rectangle most (ties: the first met).
    Page* hitPageIn(const kit::Rect& rect) const;

private:
    // A drag's state and steps.
    class ItemDrag;
    LayoutDocument* document() const;

    PageView& view_;
    kit::Rect dragFeedback_{};
    int trectNum_ = 0;
};
