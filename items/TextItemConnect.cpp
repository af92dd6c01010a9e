// Chaining columns by hand: a selected column's continuation marker is a
// knob (number 8); dragging from it to another column links the two, and
// dragging from the marker of a column that goes on shows where.

#include "items/TextItem.h"

#include "appkit/Event.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "foundation/ApplicationDelegate.h"
#include "foundation/CMGeometry.h"
#include "graphics/DrawContext.h"
#include "text/TextFlow.h"
#include "text/DocumentView.h"
#include "text/TextDocument.h"

#include <cmath>
#include <unordered_set>

namespace {

// Gray levels on the scale that setgray uses, where 0 fills the wires black and 1 draws the white
// arrow; DarkGray outlines the column being linked.
constexpr float DarkGray = 1.0f / 3.0f;
constexpr float LightGray = 2.0f / 3.0f;
// The knob number of the continuation marker.
constexpr int ContinueKnob = 8;

// Falls back to the key itself when there is no Main, so alert panels still show some text.
std::string stringForKey(const char* key) { return Main ? Main->valueForStringKey(key) : key; }

// False when the item has no host or the host has no services; when true, the continuation knob is
// not offered and box resizing is skipped.
bool prefersAutomaticTextItems(const Item& item)
{
    const Services* services = item.host() ? item.host()->services() : nullptr;
    return services && services->prefersAutomaticTextItems();
}

// A missing view or a zero, negative, NaN or infinite zoom counts as 1, so the 1/zoom growth in
// calcWires and the marker sizing stay finite.
float zoomOf(const DocumentView* view)
{
    const float z = view ? view->zoom() : 1.0f;
    return z > 0.0f && std::isfinite(z) ? z : 1.0f;
}

// The highlighted marker (the picture "TContinueH") in r.
void drawHighlightedMarker(kit::DrawContext& context, const kit::Rect& r)
{
    // The gray changes are bracketed by gsave and grestore so they do not leak into the caller's
    // drawing.
    context.gsave();
    context.setgray(0.0f);
    context.rectfill(r);
    context.setgray(1.0f);
    // The arm is a quarter of the marker width, so an 8-wide marker gets a right-pointing triangle
    // with corners (cx-2, cy-2), (cx+2, cy) and (cx-2, cy+2).
    const float cx = kit::midX(r), cy = kit::midY(r), arm = r.size.width / 4.0f;
    context.moveto(cx - arm, cy - arm);
    context.lineto(cx + arm, cy);
    context.lineto(cx - arm, cy + arm);
    context.closepath();
    context.fill();
    context.grestore();
}

// From a's page to b's: the difference of the page origins.
kit::Point pageShift(const ItemHost* from, const ItemHost* to)
{
    // A missing host on either side, or the same page, gives no shift.
    if (!from || !to || from == to)
        return {0, 0};
    // For example, from a page at (0,0) to one at (600,0), the shift is (600,0).
    return {to->pageRect().origin.x - from->pageRect().origin.x, to->pageRect().origin.y - from->pageRect().origin.y};
}

// The outline of a column the wire reaches: its frame grown by 4, or
// through its matrix when it is transformed.
void outlineTarget(kit::DrawContext& context, const TextItem* target, kit::Point shift)
{
    context.gsave();
    context.translate(shift.x, shift.y);
    // A transformed column is framed through its matrix with a 2-wide line; otherwise the frame
    // grows by 4 on each side, so a 100×50 frame gets a 108×58 outline.
    if (target->isTransformed()) {
        float m[4];
        target->getMatrix(m);
        context.setlinewidth(2.0f);
        const kit::Rect frame = target->frame();
        CMFrameRectWithMatrix(&frame, m, nullptr);
    } else {
        context.setlinewidth(0.0f);
        const kit::Rect r = kit::insetRect(target->frame(), -4.0f, -4.0f);
        context.rectstroke(r.origin.x, r.origin.y, r.size.width, r.size.height);
    }
    context.grestore();
}

} // namespace

// Builds the two bars, each 2 units thick, of an L-shaped wire from s to e. The vertical bar comes
// first unless horizontalFirst is set. For s=(10,10), e=(50,30) with horizontal first:
// a=(10,10,40,2) and b=(50,10,2,20), then b moves to x=48 so it ends flush with a.
void calcWires(kit::Point s, kit::Point e, float zoom, bool horizontalFirst, kit::Rect* a, kit::Rect* b)
{
    // The low corner and absolute extents let the bars span the gap whichever way the drag went.
    const float lowX = std::min(s.x, e.x), lowY = std::min(s.y, e.y);
    const float dx = std::fabs(e.x - s.x), dy = std::fabs(e.y - s.y);
    if (!horizontalFirst) {
        *a = kit::makeRect(s.x, lowY, 2.0f, dy);
        *b = kit::makeRect(lowX, e.y, dx, 2.0f);
    } else {
        *a = kit::makeRect(lowX, s.y, dx, 2.0f);
        *b = kit::makeRect(e.x, lowY, 2.0f, dy);
        // The corner closes.
        if (a->origin.x < b->origin.x)
            b->origin.x -= 2.0f;
    }
    // Both bars then grow by 1/zoom on every side, for example by 0.5 at zoom 2, so the wire keeps
    // roughly the same on-screen thickness.
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        zoom = 1.0f;
    *a = kit::insetRect(*a, -1.0f / zoom, -1.0f / zoom);
    *b = kit::insetRect(*b, -1.0f / zoom, -1.0f / zoom);
}

// Box knobs take precedence. Display columns, and hosts that prefer automatic columns, get no
// marker knob; otherwise a hit inside the marker rectangle gives knob 8, and a miss gives -1.
int TextItem::isHitAtKnob(kit::Point point, const DocumentView* view) const
{
    const int knob = ItemBox::isHitAtKnob(point, view);
    if (knob != -1 || isDisplay() || prefersAutomaticTextItems(*this))
        return knob;
    kit::Rect r{};
    getTContinueRect(this, zoomOf(view), &r, isTransformed());
    return kit::mouseInRect(point, r, true) ? ContinueKnob : -1;
}

// Knob 8 never resizes. If a next column exists, the existing link is only shown; otherwise a new
// link is dragged out and nullptr is returned. Every path then recomputes, resets drawing and
// marks the column changed.
Item* TextItem::performResize(int* knob, DocumentView* view, const kit::Event& event)
{
    Item* answer = this;
    // The knob pointer may be null.
    if (knob && *knob == ContinueKnob) {
        if (nextColumn_ && nextColumn_ != this)
            showColumnConnect(view, event);
        else
            doColumnConnect(view, event);
        answer = nullptr;
    } else if (!prefersAutomaticTextItems(*this)) {
        ItemBox::performResize(knob, view, event);
    }
    recompute();
    if (kit::DrawContext* context = kit::DrawContext::current())
        resetAll(*context);
    changed_ = true;
    return answer;
}

// Returns the target when the link is allowed and nullptr otherwise. A null target or self is
// refused silently; every other refusal shows an alert.
TextItem* TextItem::checkColumnConnect(TextItem* target)
{
    if (!target || target == this)
        return nullptr;
    const std::string title = stringForKey("Connect");
    auto refuse = [&](const char* message, bool beep) -> TextItem* {
        if (beep)
            kit::beep();
        // The title is the localized "Connect"; the empty strings leave the buttons at their
        // defaults.
        kit::runAlertPanel(title, stringForKey(message), std::string(), std::string(), std::string());
        return nullptr;
    };
    // A chain that runs back into itself (a damaged one) counts as circular too.
    std::unordered_set<const TextItem*> seen;
    // Walks forward from the target. Reaching this column means the link would close a loop, and
    // revisiting a column means the chain already loops.
    for (TextItem* at = target; at; at = at->nextColumn())
        if (at == this || !seen.insert(at).second)
            return refuse("CircularConnect", true);
    const ItemHost* onPage = host();
    // While the master layer is being edited, both columns must carry the same master flags.
    if (onPage && onPage->getEditingLayer() == ItemHost::MasterLayer && masterFlags() != target->masterFlags())
        return refuse("SamePageOnly", true);
    // A target that already has a previous column is refused without a beep.
    if (target->prevColumn())
        return refuse("AlreadyConnected", false);
    const TextFlow* joined = target->flow();
    // A target that heads a flow holding more than one paragraph needs confirmation; any answer
    // but the default cancels.
    if (joined && joined->firstTextItem() == target && joined->paragraphCount() > 1) {
        const int answer = kit::runAlertPanel(title, stringForKey("ConnectSure"), stringForKey("OK"),
                                              stringForKey("Cancel"), std::string());
        if (answer != kit::AlertDefaultReturn)
            return nullptr;
    }
    return target;
}

// Tracks a drag from the marker to another column and links the two if checkColumnConnect allows
// it. Nothing happens without a host, a window and a current draw context, and every exit taken
// after lockFocus unlocks again.
void TextItem::doColumnConnect(DocumentView* view, const kit::Event& event)
{
    const ItemHost* onPage = host();
    kit::Window* window = view ? view->window() : nullptr;
    if (!onPage || !window)
        return;
    view->lockFocus();
    kit::DrawContext* current = kit::DrawContext::current();
    if (!current) {
        view->unlockFocus();
        return;
    }
    kit::DrawContext& context = *current;
    const float zoom = zoomOf(view);
    context.gsave();
    // The page's focus: its origin, clipped to it.
    context.translate(onPage->pageRect().origin.x, onPage->pageRect().origin.y);
    // After the translate, the clip rectangle starts at 0,0 and covers the page's size.
    context.rectclip(0, 0, onPage->pageRect().size.width, onPage->pageRect().size.height);

    // 1. The column outlined, the marker highlighted.
    float m[4];
    getMatrix(m);
    setGray(context, DarkGray);
    setLineWidth(context, 0.0f);
    CMFrameRectWithMatrix(&frame_, m, nullptr);
    kit::Rect marker{};
    getTContinueRect(this, zoom, &marker, isTransformed());
    // The wire always starts at the marker's center, in page coordinates.
    const kit::Point start{kit::midX(marker), kit::midY(marker)};
    drawHighlightedMarker(context, marker);
    window->flushWindow();

    // 2. The whole window saved; the wire is drawn over it.
    const kit::Point down = view->locationInView(event);
    // The window's mouse-moved setting is restored at step 4.
    const bool acceptedMoves = window->acceptsMouseMovedEvents();
    window->setAcceptsMouseMovedEvents(true);
    const kit::Rect content = window->contentRect();
    // Cached after the outline and highlight are drawn, so each restore erases only the previous
    // wire and target outline.
    window->cacheImageInRect(kit::makeRect(0, 0, content.size.width, content.size.height));
    context.gsave();
    // Clipping is dropped so the wire can run off this page toward a column on another page.
    context.initclip();
    context.setgray(0.0f);

    // 3. Track the wire until the button goes up.
    TextItem* target = nullptr;
    // The wire's shape is fixed by the first event only: a first move of dx 10 and dy 3 gives a
    // horizontal-first wire for the whole drag.
    bool shaped = false, horizontalFirst = true;
    for (;;) {
        // With no event, the loop ends and the last target found is kept.
        std::optional<kit::Event> e = window->nextEventMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask);
        if (!e)
            break;
        const kit::Point p = view->locationInView(*e);
        if (!shaped) {
            horizontalFirst = std::fabs(p.y - down.y) <= std::fabs(p.x - down.x);
            shaped = true;
        }
        kit::Point inPage = p;
        // The pointer is converted to page coordinates to match the start point under the page
        // translation.
        onPage->convertToPage(&inPage);
        kit::Rect a{}, b{};
        calcWires(start, inPage, zoom, horizontalFirst, &a, &b);
        // Display columns are excluded. This column may still come back as the target; it is not
        // outlined and is later refused by the check.
        target = dynamic_cast<TextItem*>(view->hitItemAt(p, "TextItem"));
        if (target && target->isDisplay())
            target = nullptr;
        window->restoreCachedImage();
        context.setgray(0.0f);
        const kit::Rect wires[2] = {a, b};
        context.rectfillList(std::span<const kit::Rect>(wires, 2));
        if (target && target != this)
            outlineTarget(context, target, pageShift(onPage, target->host()));
        window->flushWindow();
        // The mouse-up event is drawn before leaving the loop, so the target is the column under
        // the release point.
        if (e->type() == kit::EventType::LeftMouseUp)
            break;
    }

    // 4. The window as it was.
    context.grestore();
    window->restoreCachedImage();
    window->flushWindow();
    window->discardCachedImage();
    window->setAcceptsMouseMovedEvents(acceptedMoves);
    context.grestore();
    resetAll(context);

    // 5, 6. The checks, then the link. The text now runs on through the
    // linked column and those after it: every view repaints the chain.
    if (TextItem* linked = checkColumnConnect(target)) {
        joinColumn(linked);
        if (TextDocument* doc = host() ? host()->textDocument() : nullptr) {
            std::vector<kit::Object*> chain;
            std::unordered_set<const TextItem*> seen;
            // The seen set stops the collection if the chain loops back on itself.
            for (TextItem* at = this; at && seen.insert(at).second; at = at->nextColumn())
                chain.push_back(at);
            doc->notifyUpdate(view, &chain);
        }
    }
    view->unlockFocus();
}

// Only shows the existing link to the next column, changing nothing. It returns at once without a
// host, a window or a distinct next column.
void TextItem::showColumnConnect(DocumentView* view, const kit::Event& event)
{
    const ItemHost* onPage = host();
    kit::Window* window = view ? view->window() : nullptr;
    TextItem* next = nextColumn_.get();
    if (!onPage || !window || !next || next == this)
        return;
    // 1. Where the next column lies, seen from this column's page.
    const kit::Point shift = pageShift(onPage, next->host());
    kit::Rect nextBounds{};
    // The next column's bounds are taken on its own page and then moved by the page shift into
    // this page's coordinates.
    next->getUpdateBounds(&nextBounds, view);
    nextBounds = kit::offsetRect(nextBounds, shift.x, shift.y);

    view->lockFocus();
    kit::DrawContext* current = kit::DrawContext::current();
    if (!current) {
        view->unlockFocus();
        return;
    }
    kit::DrawContext& context = *current;
    const float zoom = zoomOf(view);
    context.gsave();
    context.translate(onPage->pageRect().origin.x, onPage->pageRect().origin.y);

    // 2. The column outlined, the marker highlighted.
    float m[4];
    getMatrix(m);
    setGray(context, DarkGray);
    // Uses a 1-wide line for a transformed frame and the thinnest line otherwise.
    setLineWidth(context, isTransformed() ? 1.0f : 0.0f);
    CMFrameRectWithMatrix(&frame_, m, nullptr);
    kit::Rect marker{};
    getTContinueRect(this, zoom, &marker, isTransformed());
    drawHighlightedMarker(context, marker);

    // 3. The wire to the next column and its outline, over the saved window.
    const kit::Rect content = window->contentRect();
    window->cacheImageInRect(kit::makeRect(0, 0, content.size.width, content.size.height));
    const kit::Point start{kit::midX(marker), kit::midY(marker)};
    const kit::Point end{kit::midX(nextBounds), kit::midY(nextBounds)};
    kit::Point down = view->locationInView(event);
    onPage->convertToPage(&down);
    // The wire's shape comes from where the click lies relative to the next column's center, not
    // from a drag.
    const bool horizontalFirst = std::fabs(end.y - down.y) <= std::fabs(end.x - down.x);
    kit::Rect a{}, b{};
    calcWires(start, end, zoom, horizontalFirst, &a, &b);
    context.setgray(0.0f);
    const kit::Rect wires[2] = {a, b};
    context.rectfillList(std::span<const kit::Rect>(wires, 2));
    outlineTarget(context, next, shift);
    window->flushWindow();

    // 4. Until the button goes up; nothing changes.
    while (std::optional<kit::Event> e = window->nextEventMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask))
        if (e->type() == kit::EventType::LeftMouseUp)
            break;
    // The saved window is restored, removing the wire and the outline before the cache is dropped.
    window->restoreCachedImage();
    window->flushWindow();
    window->discardCachedImage();
    context.grestore();
    setGray(context, LightGray);
    resetAll(context);
    view->unlockFocus();
}
