// The modal resize loop of an item's knob, and the creation of an item by
// dragging it out from the mouse-down point.

#include "items/Item.h"

#include "appkit/Event.h"
#include "appkit/TrackingLoop.h"
#include "appkit/Window.h"
#include "core/EventState.h"
#include "foundation/CMGeometry.h"
#include "foundation/Paint.h"
#include "graphics/DrawContext.h"
#include "items/ItemBox.h"
#include "items/KnobProcs.h"
#include "text/DocumentView.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr float LightGray = 2.0f / 3.0f;
constexpr float DarkGray = 1.0f / 3.0f;

bool isCorner(int knob) { return knob % 2 == 0; }

// The rectangle spanned by two points, of positive extents.
kit::Rect spanned(kit::Point a, kit::Point b)
{
    return kit::makeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// The least width and height a knob drag leaves: an item of no width or
// height shows nothing and its file does not keep it.
constexpr float MinimumSide = 1.0f;

// The rectangle at least that large, grown from the anchor towards the
// side the knob lies on.
kit::Rect atLeastMinimum(kit::Rect r, kit::Point anchor, kit::Point side)
{
    if (r.size.width < MinimumSide) {
        r.size.width = MinimumSide;
        r.origin.x = side.x < anchor.x ? anchor.x - MinimumSide : anchor.x;
    }
    if (r.size.height < MinimumSide) {
        r.size.height = MinimumSide;
        r.origin.y = side.y < anchor.y ? anchor.y - MinimumSide : anchor.y;
    }
    return r;
}

// Where the loop draws: the page view's focus moved to the page origin and
// clipped to the page. Gathers the context and the zoom in one place.
struct Feedback {
    kit::DrawContext* context = nullptr;
    float zoom = 1.0f;

    void knob(kit::Point at) const
    {
        float outer = 0.0f, inner = 0.0f;
        getKnobSizesForScale(zoom, &outer, &inner);
        PSdrawknob(*context, at.x, at.y, outer, inner, 0.0f);
    }
};

// One drag of a knob, or of the far corner of an item being made: the
// outline follows the pointer over the saved image of the page, and the
// item takes the last rectangle shown when the button goes up.
class ResizeGesture {
public:
    ResizeGesture(Item& item, ItemHost& onPage, DocumentView& view, kit::Window& window, int* knobPointer)
        : item_(item), onPage_(onPage), view_(view), window_(window), knobPointer_(knobPointer)
    {
    }

    // False when the view gives nothing to draw into: nothing is tracked.
    bool begin(const kit::Event& event);
    unsigned mask() const
    {
        return kit::LeftMouseDraggedMask | kit::LeftMouseUpMask | (corner_ ? kit::FlagsChangedMask : 0u);
    }
    void step(const kit::Event& e);
    void end();

private:
    void drawFirstFeedback();
    void anchorTo(const kit::Event& event);
    // The knob's point after the shift and the item's proportions.
    kit::Point constrained(kit::Point p, unsigned flags);
    kit::Rect rectTo(kit::Point p, bool centred) const;
    void drawFeedback(bool centred);
    void tellLiveDisplays() const;

    Item& item_;
    ItemHost& onPage_;
    DocumentView& view_;
    kit::Window& window_;
    int* knobPointer_;

    std::vector<LiveFrameDisplay*> live_;
    kit::Rect reference_{};
    Feedback feedback_;
    int knob_ = 4;
    bool corner_ = true;
    float ratio_ = 1.0f, natural_ = 1.0f;
    bool acceptedMoves_ = false;
    bool transformed_ = false;
    float m_[4] = {}, inverse_[4] = {};
    ItemBox* quick_ = nullptr;
    kit::Rect visible_{};
    std::optional<Paint> paint_;
    kit::Rect drawn_{};
    kit::Point knobPoint_{};
    kit::Point offset_{};
    kit::Point anchor_{};
    kit::Rect base_{};
    kit::Point startKnob_{};
    kit::Rect rect_{};
    bool moved_ = false;
    kit::Point raw_{};
    kit::Point last_{};
};

bool ResizeGesture::begin(const kit::Event& event)
{
    // 1. Live displays, told where the frame starts.
    live_ = view_.liveFrameDisplays();
    const kit::Rect& frame = item_.frame();
    for (LiveFrameDisplay* d : live_) {
        d->setMoveTo(frame.origin.x, frame.origin.y);
        d->setSizeTo(frame.size.width, frame.size.height);
    }
    reference_ = live_.empty() ? kit::Rect{} : item_.originalFrame();

    // 2. The page focused; the knob and the proportions to keep.
    view_.lockFocus();
    feedback_.context = kit::DrawContext::current();
    feedback_.zoom = view_.zoom() > 0.0f && std::isfinite(view_.zoom()) ? view_.zoom() : 1.0f;
    if (!feedback_.context) {
        view_.unlockFocus();
        return false;
    }
    kit::DrawContext& context = *feedback_.context;
    context.gsave();
    context.translate(onPage_.pageRect().origin.x, onPage_.pageRect().origin.y);
    context.rectclip(0, 0, onPage_.pageRect().size.width, onPage_.pageRect().size.height);
    knob_ = knobPointer_ ? *knobPointer_ : 4;
    corner_ = isCorner(knob_);
    ratio_ = knobPointer_ ? item_.currentRatio() : 1.0f;
    natural_ = knobPointer_ ? item_.naturalRatio() : 1.0f;

    // 3. What is tracked; the matrix and its inverse.
    acceptedMoves_ = window_.acceptsMouseMovedEvents();
    window_.setAcceptsMouseMovedEvents(true);
    transformed_ = item_.isTransformed();
    item_.getMatrix(m_);
    invertMatrix(m_, inverse_);

    drawFirstFeedback();
    anchorTo(event);
    return true;
}

// 4. The first feedback, over the saved image of the page.
void ResizeGesture::drawFirstFeedback()
{
    kit::DrawContext& context = *feedback_.context;
    const float zoom = feedback_.zoom;
    quick_ = dynamic_cast<ItemBox*>(&item_);
    visible_ = view_.visibleRect();
    paint_ = Paint::into(context, zoom, visible_);
    const kit::Rect frame = item_.frame();
    if (!quick_) {
        Item::setLineWidth(context, 0.0f);
        Item::setGray(context, LightGray);
        CMFrameRectWithMatrix(&frame, m_, nullptr);
        view_.snapshot(onPage_.page());
        Item::setGray(context, DarkGray);
        CMFrameRectWithMatrix(&frame, m_, &drawn_);
    } else {
        view_.snapshot(onPage_.page());
        quick_->drawFastInView(*paint_, visible_, m_, frame, &drawn_);
    }
    drawn_ = kit::insetRect(drawn_, -5.0f / zoom, -5.0f / zoom);
    item_.getKnob(knob_, &knobPoint_);
    feedback_.knob(knobPoint_);
    Item::resetColor(context);
    window_.flushWindow();
    view_.restoreWithSnapshot(drawn_);
}

// 5. The pointer keeps its distance to the knob; the anchor stays.
void ResizeGesture::anchorTo(const kit::Event& event)
{
    kit::Point down = view_.locationInView(event);
    onPage_.convertToPage(&down);
    offset_ = {knobPoint_.x - down.x, knobPoint_.y - down.y};
    const int anchorKnob = corner_ ? (knob_ + 4) % 8 : (knob_ + 3) % 8;
    item_.getKnob(anchorKnob, &anchor_);
    base_ = item_.frame();
    if (transformed_) {
        applyMatrixToPoint(&knobPoint_, &anchor_, inverse_);
        applyMatrixToPoint(&base_.origin, &anchor_, inverse_);
    }
    startKnob_ = knobPoint_;
    rect_ = item_.frame();
    raw_ = down;
}

// 6. One event at a time until the button goes up.
void ResizeGesture::step(const kit::Event& e)
{
    if (e.type() != kit::EventType::FlagsChanged) {
        raw_ = view_.locationInView(e);
        onPage_.convertToPage(&raw_);
        raw_ = {raw_.x + offset_.x, raw_.y + offset_.y};
    }
    kit::Point p = raw_;
    onPage_.snapToGuidesOrRulers(&p);
    last_ = p;
    if (transformed_)
        applyMatrixToPoint(&p, &anchor_, inverse_);
    const unsigned flags = e.modifierFlags();
    p = constrained(p, flags);
    const bool centred = !knobPointer_ && corner_ && (flags & kit::AlternateKeyMask) != 0;
    rect_ = rectTo(p, centred);
    moved_ = true;
    drawFeedback(centred);
    tellLiveDisplays();
    window_.flushWindow();
    kit::Rect dirty = kit::insetRect(drawn_, -5.0f / feedback_.zoom, -5.0f / feedback_.zoom);
    view_.restoreWithSnapshot(dirty);
}

kit::Point ResizeGesture::constrained(kit::Point p, unsigned flags)
{
    const bool shift = (flags & kit::ShiftKeyMask) != 0;
    if (corner_) {
        if (!item_.shouldResizeNaturally()) {
            if (shift)
                CMConstrainPointToProportions(&anchor_, &p, ratio_);
        } else if (!shift) {
            CMConstrainPointToProportions(&anchor_, &p, natural_);
        }
        knobPoint_ = p;
    } else {
        constrainPointToRect(&p, &knobPoint_, base_, knob_);
    }
    return p;
}

kit::Rect ResizeGesture::rectTo(kit::Point p, bool centred) const
{
    kit::Rect rect{};
    if (centred) {
        const float w = 2.0f * std::fabs(p.x - anchor_.x), h = 2.0f * std::fabs(p.y - anchor_.y);
        rect = kit::makeRect(anchor_.x - w / 2.0f, anchor_.y - h / 2.0f, w, h);
    } else {
        rect = spanned(anchor_, p);
    }
    // An item's knob never takes it below the least size (a new item
    // dragged out is refused by its maker instead).
    if (knobPointer_) {
        // The side the knob lies on; on the anchor's line, the side it
        // started from.
        const kit::Point side = kit::makePoint(p.x != anchor_.x ? p.x : startKnob_.x,
                                               p.y != anchor_.y ? p.y : startKnob_.y);
        rect = atLeastMinimum(rect, anchor_, side);
    }
    if (transformed_)
        applyMatrixToPoint(&rect.origin, &anchor_, m_);
    return rect;
}

void ResizeGesture::drawFeedback(bool centred)
{
    kit::DrawContext& context = *feedback_.context;
    if (!quick_) {
        Item::setLineWidth(context, 0.0f);
        Item::setGray(context, DarkGray);
        CMFrameRectWithMatrix(&rect_, m_, &drawn_);
    } else {
        quick_->drawFastInView(*paint_, visible_, m_, rect_, &drawn_);
    }
    kit::Point shownKnob = knobPoint_;
    if (transformed_)
        applyMatrixToPoint(&shownKnob, &anchor_, m_);
    feedback_.knob(shownKnob);
    if (centred)
        feedback_.knob(anchor_);
    Item::resetColor(context);
}

void ResizeGesture::tellLiveDisplays() const
{
    for (LiveFrameDisplay* d : live_) {
        d->setMoveTo(rect_.origin.x, rect_.origin.y);
        d->setSizeTo(rect_.size.width, rect_.size.height);
        if (reference_.size.width != 0.0f && reference_.size.height != 0.0f) {
            const float sx = rect_.size.width / reference_.size.width;
            float sy = rect_.size.height / reference_.size.height;
            if (std::fabs(sx - sy) < 5e-6f)
                sy = sx;
            d->setScale(sx, sy);
        }
        kit::Rect onCanvas = rect_;
        onPage_.convertToView(&onCanvas.origin);
        d->setRect(onCanvas);
    }
}

void ResizeGesture::end()
{
    for (LiveFrameDisplay* d : live_)
        d->setRect({});
    feedback_.context->grestore();
    Item::resetAll(*feedback_.context);
    view_.unlockFocus();
    window_.setAcceptsMouseMovedEvents(acceptedMoves_);
    if (moved_ && !kit::equalRects(rect_, item_.frame())) {
        item_.setFrame(rect_, false);
        if (knobPointer_) {
            kit::Point at = knobPoint_;
            if (transformed_)
                at = last_;
            *knobPointer_ = item_.isHitAtKnob(at, &view_);
        }
    }
}

} // namespace

Item* Item::performResize(int* knobPointer, DocumentView* view, const kit::Event& event)
{
    ItemHost* onPage = host();
    kit::Window* window = view ? view->window() : nullptr;
    if (!onPage || !window)
        return this;
    ResizeGesture gesture(*this, *onPage, *view, *window, knobPointer);
    if (!gesture.begin(event))
        return this;
    kit::TrackingLoop(gesture.mask()).run([&](const kit::Event& e) { gesture.step(e); });
    gesture.end();
    return this;
}

Item* Item::initWithMouseDown(const kit::Event& event, DocumentView* view)
{
    if (!view)
        return this;
    kit::Point at = view->locationInView(event);
    ItemHost* onPage = view->hitHostAt(at);
    if (!onPage)
        return this;
    onPage->convertToPage(&at);
    onPage->snapToGuidesOrRulers(&at);
    setPage(onPage);
    moveTo(at.x, at.y, false);
    view->lockFocus();
    performResize(nullptr, view, event);
    view->unlockFocus();
    setPage(nullptr);
    return this;
}
