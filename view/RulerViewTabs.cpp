// The ruler as tab ruler: the stops and indent markers of the paragraph
// being edited, added with a click and moved, retyped or removed by a drag.

#include "view/RulerViewInset.h"

#include "core/Alert.h"
#include "appkit/Event.h"
#include "appkit/ScrollView.h"
#include "appkit/TrackingLoop.h"
#include "appkit/Window.h"
#include "core/EventState.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "foundation/Services.h"
#include "foundation/CMGeometry.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/DrawContext.h"
#include "view/PageView.h"
#include "view/PageWindowServices.h"
#include "view/TabRulerPanel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// One entry for each record type, indexed by the type number 0 to 8; name is also the image name,
// after "Leader" when the record has a leader. offset, width and height are in ruler pixels, not
// points.
struct MarkerGeometry {
    const char* name;
    float offset;
    float width;
    float height;
};

// By record type: how far the image begins left of the position, its width
// and the height of its hit box.
constexpr MarkerGeometry kMarkers[] = {
    {"TabLeft", 0, 5, 9},     {"TabCenter", 4, 9, 9},   {"TabRight", 4, 5, 9},
    {"TabDecimal", 4, 9, 9},  {"IndentLeft", 4, 9, 5},  {"IndentRight", 4, 9, 5},
    {"IndentFirst", 4, 9, 9}, {"MarginLeft", 4, 9, 14}, {"MarginRight", 4, 9, 14},
};

// A type outside 0..8 falls back to entry 0, the left tab, so a damaged record never reads past
// the nine-entry table: type 12 draws and hits as a left tab. The 9 here must match the length of
// kMarkers.
const MarkerGeometry& geometry(int type)
{
    return kMarkers[type >= 0 && type < 9 ? type : 0];
}

// The record under the mouse during a drag, pointing into the panel's own array, and shared by
// every ruler in this file. drawTabs skips it so the cached background lacks it. It is cleared
// when the panel or the embedded mode changes and when a drag ends, so it never outlives its
// records.
TabRecord* dragged = nullptr;

// Ruler pixels the right indent keeps from the left and first line indents while one of them is
// dragged (see limited).
constexpr float kMinIndentGap = 18.0f;

} // namespace

// Shell sort with halving gaps, in place, ascending by location, and not stable. A null array or
// fewer than two records is left alone. Example with locations 72,36,108,0: gap 2 swaps 36 and 0
// to give 72,0,108,36. Gap 1 then gives 0,72,108,36 and finally 0,36,72,108.
void sortTabs(TabRecord* records, int count)
{
    if (!records || count < 2)
        return;
    for (int gap = count / 2; gap > 0; gap /= 2)
        for (int i = gap; i < count; ++i)
            for (int j = i - gap; j >= 0 && records[j].location > records[j + gap].location; j -= gap)
                std::swap(records[j], records[j + gap]);
}

// Null whenever no drag is running.
TabRecord* RulerViewInset::draggedTab() { return dragged; }

std::string RulerViewInset::markerImageName(const TabRecord& record)
{
    // Any nonzero leader character adds the prefix: a right tab with a leader gives
    // "LeaderTabRight", without one "TabRight".
    return std::string(record.leader ? "Leader" : "") + geometry(record.type).name;
}

void RulerViewInset::setTabPanel(kit::Receiver* panel)
{
    // Clearing the drag record first keeps it from pointing into the old panel's records.
    dragged = nullptr;
    tabRuler_ = panel != nullptr;
    if (!tabRuler_)
        embeddedTabs_ = false;
    tabPanel_ = kit::WeakRef<kit::Receiver>(panel);
}

// Null when the reference has lapsed or the object does not implement TabRulerPanel; every caller
// then draws or does nothing.
TabRulerPanel* RulerViewInset::tabRulerPanel() const { return dynamic_cast<TabRulerPanel*>(tabPanel_.get()); }

// Ruler pixels from the ruler's origin to the left edge of the page holding the edited text, and
// only in embedded mode. Record locations count from there. At scale 2 with the page at x 36 it is
// 72. It is 0 when not embedded, or with no document, edited text item or page.
double RulerViewInset::tabZero() const
{
    if (!embeddedTabs_)
        return 0.0;
    const LayoutDocument* doc = document();
    const TextItem* edited = doc ? doc->selection().activeTextItem() : nullptr;
    const Page* page = edited ? edited->page() : nullptr;
    return page ? double(scale()) * double(page->pageRect().origin.x) : 0.0;
}

void RulerViewInset::setEmbeddedTabRuler(bool flag)
{
    dragged = nullptr;
    embeddedTabs_ = flag;
    // Turning embedding off only clears the flag and the drag; the panel reference and tab ruler
    // mode stay as they were.
    if (!flag)
        return;
    tabRuler_ = true;
    PageWindowServices* services = PageWindowServices::shared();
    kit::Object* panel = services ? services->tabsPanel(true) : nullptr;
    tabPanel_ = kit::WeakRef<kit::Receiver>(dynamic_cast<kit::Receiver*>(panel));
    // The embedded ruler takes the panel's place.
    if (auto* window = dynamic_cast<kit::Window*>(panel))
        window->orderOut(nullptr);
}

// ---- Drawing. The marker artwork is ours, inside the geometry above.

void RulerViewInset::drawMarker(kit::DrawContext& context, const TabRecord& record, float x, float y)
{
    // x is the image's left edge (position minus offset) and y its top; stem is the position
    // itself. The left tab is a stem with a foot to the right, centre and decimal a stem under a
    // 9-pixel bar, and the right tab a foot ending at its stem. The margins, and any other type,
    // get a 3-pixel bar 14 high centred on the position.
    const MarkerGeometry& g = geometry(record.type);
    const float stem = x + g.offset;
    switch (record.type) {
    case 0:
        context.rectfill(x, y, 1, 9);
        context.rectfill(x, y, 5, 1);
        break;
    case 1:
    case 3:
        context.rectfill(stem, y, 1, 9);
        context.rectfill(x, y, 9, 1);
        if (record.type == 3)
            context.rectfill(stem + 2, y + 3, 2, 2);
        break;
    case 2:
        context.rectfill(stem, y, 1, 9);
        context.rectfill(x, y, 5, 1);
        break;
    case 4:
    case 5:
        // A triangle standing on the base line, hollow for the right indent.
        context.moveto(x, y + 5);
        context.lineto(x + 9, y + 5);
        context.lineto(stem + 0.5f, y);
        context.closepath();
        if (record.type == 4)
            context.fill();
        else {
            context.setlinewidth(1);
            context.stroke();
        }
        break;
    case 6:
        context.moveto(x, y + 9);
        context.lineto(x + 9, y + 9);
        context.lineto(stem + 0.5f, y + 4);
        context.closepath();
        context.fill();
        context.rectfill(stem, y, 1, 4);
        break;
    default:
        context.rectfill(stem - 1, y, 3, 14);
        break;
    }
    // Three one-pixel leader dots, two pixels apart, are drawn for tab types only. On a left tab
    // they start 1.5 further right to clear the stem at x.
    if (record.leader && record.type < 4)
        for (int i = 0; i < 3; ++i)
            context.rectfill(x + 2.0f * float(i) + (record.type == 0 ? 1.5f : 0.0f), y + 7, 1, 1);
}

// A 3-pixel tick marks a default stop.
void RulerViewInset::drawDefaultMark(kit::DrawContext& context, float x, float y)
{
    context.rectfill(x, y, 1, 3);
}

// With an embedded ruler and a document, the ticks follow the page view's measure. Otherwise they
// run from the ruler's own zero. The line at y 12 parts the stop band above it from the indent
// band below. Markers are drawn only while text is being edited, or when the panel calls this
// ruler its style editor.
void RulerViewInset::drawTabRulerTicks(const kit::Rect& rect)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    PageView* view = pageView();
    if (embeddedTabs_ && view && view->document())
        drawTickMarksForRectInView(rect, view);
    else {
        lastZeros_.push_back(0);
        _drawTickMarksFrom(kit::minX(rect), kit::maxX(rect));
    }
    context->setColor(*ticksColor_);
    context->setlinewidth(0.15f);
    context->moveto(kit::minX(rect), 12.0f);
    context->lineto(kit::maxX(rect), 12.0f);
    context->stroke();
    const TabRulerPanel* panel = tabRulerPanel();
    if ((view && view->isEditing()) || (panel && panel->isStyleEditor(this)))
        drawTabs(rect, superview());
}

// Everything is drawn translated by the tab zero so a marker sits at scale times location. wide is
// the dirty rectangle, grown by 5, in those same coordinates. A marker is drawn only if it fits
// wholly inside wide horizontally, so a partly covered one waits for a wider redraw.
void RulerViewInset::drawTabs(const kit::Rect& rect, kit::View* view)
{
    (void)view;
    kit::DrawContext* context = kit::DrawContext::current();
    TabRulerPanel* panel = tabRulerPanel();
    if (!context || !panel)
        return;
    const float s = scale();
    const double zero = tabZero();
    // The drawn rectangle from the tab ruler's zero, where the records count.
    kit::Rect wide = kit::insetRect(rect, -5.0f, -5.0f);
    wide.origin.x = static_cast<float>(double(wide.origin.x) - zero);
    const auto inside = [&](float x, float y, float w) {
        return x >= kit::minX(wide) && x + w <= kit::maxX(wide) && y >= kit::minY(wide) && y + 2.0f <= kit::maxY(wide);
    };
    context->gsave();
    context->translate(static_cast<float>(zero), 0.0f);
    context->setColor(*ticksColor_);
    TabRecord* tabs = panel->tabs();
    const int numTabs = tabs ? panel->numTabs() : 0;
    for (int i = 0; i < numTabs; ++i) {
        const TabRecord& tab = tabs[i];
        if (&tab == dragged)
            continue;
        const MarkerGeometry& g = geometry(tab.type);
        const float x = s * tab.location - g.offset;
        if (inside(x, 1.0f, g.width))
            drawMarker(*context, tab, x, 1.0f);
    }
    TabRecord* indents = panel->indents();
    const int numIndents = indents ? panel->numIndents() : 0;
    // Indents are walked backwards, so lower-indexed records are painted last and lie on top where
    // they overlap.
    for (int i = numIndents - 1; i >= 0; --i) {
        const TabRecord& mark = indents[i];
        if (&mark == dragged)
            continue;
        const MarkerGeometry& g = geometry(mark.type);
        const float x = s * mark.location - g.offset;
        if (inside(x, 12.0f, g.width))
            drawMarker(*context, mark, x, 12.0f);
    }
    // Default stops: a spacing from a damaged file may be anything; marks
    // closer than two pixels would only blacken the ruler.
    const LayoutDocument* doc = document();
    const float spacing = doc ? doc->settings().defaultTabSpacing() : 0.0f;
    if (spacing == 0.0f || !std::isfinite(spacing) || spacing * s < 2.0f) {
        // Returning here must still restore the state saved by gsave above.
        context->grestore();
        return;
    }
    // Default stops begin after the last stop, which assumes the stops are sorted, or after the
    // third indent record if that lies further right.
    double start = numTabs > 0 ? tabs[numTabs - 1].location : 0.0;
    if (numIndents >= 3 && indents[2].location > start)
        start = indents[2].location;
    // The tiny nudge keeps a default mark off a stop that sits exactly on a multiple. With spacing
    // 36 and start 72, the first mark is ceil(72.0001/36)*36 = 108, not 72.
    double mark = std::ceil((start + 0.0001) / spacing) * spacing;
    // Marks left of the drawn part are skipped, not walked.
    const double left = kit::minX(wide) / s;
    if (mark < left)
        mark += std::ceil((left - mark) / spacing) * spacing;
    for (; mark * s <= kit::maxX(wide); mark += spacing) {
        const auto x = static_cast<float>(mark * s);
        if (inside(x, 1.0f, 5.0f))
            drawDefaultMark(*context, x, 1.0f);
    }
    context->grestore();
}

// The x of point is in points from the tab zero and its y is in ruler pixels. Each box is made
// horizontally in points by dividing the pixel geometry by the scale. At scale 2, a centre tab at
// 100 spans 97.5 to 102. Stops are tested before indents, and the first hit wins.
TabRecord* RulerViewInset::hitTabAt(kit::Point point)
{
    TabRulerPanel* panel = tabRulerPanel();
    if (!panel)
        return nullptr;
    const float s = scale();
    const auto hit = [&](const TabRecord& r, float y, float height) {
        const MarkerGeometry& g = geometry(r.type);
        const kit::Rect box = kit::makeRect(r.location - (g.offset + 1.0f) / s, y, g.width / s, height);
        return kit::pointInRect(point, box);
    };
    TabRecord* tabs = panel->tabs();
    const int numTabs = tabs ? panel->numTabs() : 0;
    for (int i = 0; i < numTabs; ++i)
        if (hit(tabs[i], 1.0f, 9.0f))
            return &tabs[i];
    // The two margins (the last records) are not dragged here.
    TabRecord* indents = panel->indents();
    const int numIndents = indents ? panel->numIndents() : 0;
    // With fewer than three indent records no indent can be hit.
    for (int i = 0; i < numIndents - 2; ++i)
        if (hit(indents[i], 12.0f, geometry(indents[i].type).height))
            return &indents[i];
    return nullptr;
}

// ---- The drag.

void RulerViewInset::drawDragFeedback(const TabRecord& record, bool isIndent, float x)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    // x is the position in ruler pixels from the tab zero. A 9-pixel cursor line is drawn there,
    // and the marker is drawn over it in the tick colour.
    const MarkerGeometry& g = geometry(record.type);
    const float y = isIndent ? 12.0f : 1.0f;
    context->gsave();
    context->translate(static_cast<float>(tabZero()), 0.0f);
    context->setColor(*cursorColor_);
    context->setlinewidth(0.15f);
    context->moveto(x, y);
    context->rlineto(0, 9.0f);
    context->stroke();
    context->setColor(*ticksColor_);
    drawMarker(*context, record, x - g.offset, y);
    context->grestore();
}

void RulerViewInset::drawPageHairline(float x)
{
    PageView* view = pageView();
    // The hairline is drawn only when the page view shares the ruler's window and can draw.
    if (!view || view->window() != window() || !view->canDraw())
        return;
    const kit::Rect visible = view->visibleRect();
    view->lockFocus();
    if (kit::DrawContext* context = kit::DrawContext::current())
        context->highlightRect(kit::makeRect(static_cast<float>((double(x) + tabZero()) / scale()), kit::minY(visible),
                                             0.15f, visible.size.height));
    view->unlockFocus();
}

// One drag of a stop or an indent marker: it follows the mouse over the
// ruler's saved image, a key or the right button retypes or removes a stop,
// and the paragraphs take the result when the button goes up.
class RulerViewInset::TabDrag {
public:
    // Left drags move the record and left up ends the drag. Keys and the right button retype or
    // remove a stop; their up and drag events are taken but ignored.
    static constexpr unsigned Mask = kit::LeftMouseUpMask | kit::RightMouseDownMask | kit::RightMouseUpMask |
                                     kit::LeftMouseDraggedMask | kit::RightMouseDraggedMask | kit::KeyDownMask |
                                     kit::KeyUpMask;

    TabDrag(RulerViewInset& ruler, TabRulerPanel& panel, PageView* view, TabRecord& record, float scale, double zero);

    void begin();
    // False once the stop is removed: the drag ends there.
    bool step(const kit::Event& e);
    void end(bool released);

private:
    // Ruler pixels from the tab ruler's zero.
    kit::Point local(const kit::Event& e) const;
    void findLiveBar();
    void redraw();
    // A key or the right button on a stop: its type or leader changes, or
    // it goes. False when it goes.
    bool retype(const kit::Event& e);
    void moveTo(const kit::Event& e);
    // With Shift, to the nearest tick within a few pixels.
    float snapped(float x) const;
    // Within the ruler, and the indents kept apart.
    float limited(float x) const;

    // Refers into the panel's array, so no record may be added or removed until end. end removes
    // it last of all.
    RulerViewInset& ruler_;
    TabRulerPanel& panel_;
    PageView* view_;
    TabRecord& record_;
    // Scale and tab zero are fixed at the press; positions are ruler pixels from that zero.
    const float s_;
    const double zero_;
    kit::Window* w_;
    TabRecord* indents_;
    int numIndents_;
    bool isIndent_;
    // The type and leader at the press. A leader key equal to the starting leader clears the
    // leader instead.
    const short startType_;
    const char startLeader_;
    // A view with tag 12, found by findLiveBar, that follows the record's location; null if
    // absent.
    LiveFrameDisplay* bar_ = nullptr;
    // The position now, in ruler pixels from the tab zero.
    float x_;
    // True only when the background image was cached, so redraw and end touch the window only
    // then.
    bool drawing_ = false;
    const LayoutDocument* doc_;
    // Index into pointsPerUnit for snapping.
    int kind_;
    bool removed_ = false;
};

RulerViewInset::TabDrag::TabDrag(RulerViewInset& ruler, TabRulerPanel& panel, PageView* view, TabRecord& record,
                                 float scale, double zero)
    : ruler_(ruler), panel_(panel), view_(view), record_(record), s_(scale), zero_(zero), w_(ruler.window()),
      indents_(panel.indents()), numIndents_(indents_ ? panel.numIndents() : 0),
      isIndent_(numIndents_ > 0 && &record >= indents_ && &record < indents_ + numIndents_),
      startType_(record.type), startLeader_(record.leader), x_(scale * record.location), doc_(ruler.document()),
      kind_(ruler.unitsKind())
{
}

kit::Point RulerViewInset::TabDrag::local(const kit::Event& e) const
{
    // The window point is put in ruler coordinates, then moved so x counts from the tab zero.
    const kit::Point at = ruler_.convertPointFromView(e.locationInWindow(), nullptr);
    return kit::makePoint(static_cast<float>(double(at.x) - zero_), at.y);
}

void RulerViewInset::TabDrag::findLiveBar()
{
    // Only an embedded ruler looks for the bar: first in its scroll view, then in its superview's
    // superview.
    if (ruler_.embeddedTabs_)
        if (kit::ScrollView* scroll = ruler_.enclosingScrollView() ? ruler_.enclosingScrollView() : nullptr)
            bar_ = dynamic_cast<LiveFrameDisplay*>(scroll->viewWithTag(12));
    if (!bar_ && ruler_.embeddedTabs_ && ruler_.superview() && ruler_.superview()->superview())
        bar_ = dynamic_cast<LiveFrameDisplay*>(ruler_.superview()->superview()->viewWithTag(12));
}

void RulerViewInset::TabDrag::begin()
{
    findLiveBar();
    // dragged is set before display, so the cached image is the ruler without this record. Without
    // a window or the ability to draw, the drag still moves the record but draws nothing.
    dragged = &record_;
    drawing_ = w_ && ruler_.canDraw();
    if (!drawing_)
        return;
    // The ruler without the record, as the drag's background.
    ruler_.display();
    const kit::Rect content = w_->contentRect();
    w_->cacheImageInRect(kit::makeRect(0, 0, content.size.width, content.size.height));
    ruler_.lockFocus();
    ruler_.drawDragFeedback(record_, isIndent_, x_);
    ruler_.unlockFocus();
    ruler_.drawPageHairline(x_);
    w_->flushWindow();
    w_->setAcceptsMouseMovedEvents(true);
}

void RulerViewInset::TabDrag::redraw()
{
    if (!drawing_)
        return;
    // The cached background wipes the previous marker before the new one is drawn.
    w_->restoreCachedImage();
    ruler_.lockFocus();
    ruler_.drawDragFeedback(record_, isIndent_, x_);
    ruler_.unlockFocus();
    ruler_.drawPageHairline(x_);
    w_->flushWindow();
}

bool RulerViewInset::TabDrag::step(const kit::Event& e)
{
    const kit::EventType type = e.type();
    // These are ignored; the loop goes on.
    if (type == kit::EventType::KeyUp || type == kit::EventType::RightMouseUp ||
        type == kit::EventType::RightMouseDragged)
        return true;
    if (type == kit::EventType::KeyDown || type == kit::EventType::RightMouseDown)
        return isIndent_ || retype(e);
    moveTo(e);
    return true;
}

bool RulerViewInset::TabDrag::retype(const kit::Event& e)
{
    // A right button press counts as a space.
    unsigned key = ' ';
    if (e.type() == kit::EventType::KeyDown) {
        std::string action;
        const KeyBindings* keys = view_ ? view_->services() : nullptr;
        // A page view's services translate the key; otherwise the first key of the typed
        // characters is used.
        key = keys ? keys->convertKeyEvent(e, &action) : KeyBindings::firstKeyInString(e.characters());
    }
    short newType = record_.type;
    char newLeader = record_.leader;
    switch (key) {
    case 'L': case 'l': newType = 0; break;
    case 'R': case 'r': newType = 2; break;
    case 'D': case 'd': newType = 3; break;
    case 'C': case 'c': newType = 1; break;
    // Space cycles left, right, decimal, centre, then back to left; any other type becomes left.
    case ' ': newType = record_.type == 0 ? 2 : record_.type == 2 ? 3 : record_.type == 3 ? 1 : 0; break;
    case '-': case '.': case '_':
        // Example: a stop that began with a '.' leader loses it on '.' and on every later '.'. A
        // stop that began with none gets '.'.
        newLeader = static_cast<char>(key) == startLeader_ ? 0 : static_cast<char>(key);
        break;
    // Either of these key codes removes the stop and ends the drag.
    case 0xF728: case 0xF7E8: removed_ = true; break;
    default: break;
    }
    if (removed_)
        return false;
    // The marker is redrawn only when something changed.
    if (newType != record_.type || newLeader != record_.leader) {
        record_.type = newType;
        record_.leader = newLeader;
        redraw();
    }
    return true;
}

void RulerViewInset::TabDrag::moveTo(const kit::Event& e)
{
    // The mouse x is first snapped if Shift is down, then limited, before it becomes the position.
    float x = local(e).x;
    if (e.modifierFlags() & kit::ShiftKeyMask)
        x = snapped(x);
    x_ = limited(x);
    redraw();
    // The location in points is the pixel position over the scale.
    record_.location = x_ / s_;
    panel_.setPosition(record_.location);
    if (bar_)
        bar_->setMoveTo(record_.location, 0);
}

float RulerViewInset::TabDrag::snapped(float x) const
{
    // step is one tick in ruler pixels: the tick units times the points of one unit, times the
    // zoom. The zoom is taken as 1 unless positive.
    const float zoom = CMZoomStatus > 0.0f ? CMZoomStatus : 1.0f;
    const double step = double(ruler_.tickUnits_) * pointsPerUnit[kind_] * zoom;
    if (step == 0.0)
        return x;
    const UnitsInfo* units = doc_ ? doc_->unitsInfo() : nullptr;
    const double origin = units ? units->horizontalUnitsOrigin() * zoom : 0.0;
    const double nearest = origin + std::nearbyint((x - origin) / step) * step;
    // Example with step 9, origin 0, zoom 1: x 21 snaps to 18 (off by 3, under 4). x 22.6 has
    // nearest 27, off by 4.4, and stays.
    return std::fabs(nearest - x) < 4.0 / zoom ? static_cast<float>(nearest) : x;
}

float RulerViewInset::TabDrag::limited(float x) const
{
    if (x < 0.0f)
        x = isIndent_ ? 0.0f : -1.0f;
    // Without a page view (the style editor with no document) the
    // ruler's own width is the limit.
    float limit = ruler_.bounds().size.width;
    if (view_) {
        const kit::Rect visible = view_->visibleRect();
        // The right edge of the page view's visible part, in ruler pixels from the tab zero.
        limit = static_cast<float>(double(visible.origin.x + visible.size.width) * s_ - zero_);
    }
    x = std::min(x, limit);
    // The right indent keeps 18 pixels right of indent records 0 and 2. The left and first line
    // indents keep 18 left of record 1: at scale 1 with record 1 at 400, they stop at 382.
    if (record_.type == 5) {
        if (numIndents_ > 0)
            x = std::max(x, s_ * indents_[0].location + kMinIndentGap);
        if (numIndents_ > 2)
            x = std::max(x, s_ * indents_[2].location + kMinIndentGap);
    } else if ((record_.type == 4 || record_.type == 6) && numIndents_ > 1)
        x = std::min(x, s_ * indents_[1].location - kMinIndentGap);
    return x;
}

void RulerViewInset::TabDrag::end(bool released)
{
    // A stop left at a negative location, dragged off the left, is removed.
    if (!isIndent_ && record_.location < 0)
        removed_ = true;
    if (drawing_) {
        // The background is restored so nothing of the drag marker stays, then the cache is
        // dropped.
        w_->restoreCachedImage();
        w_->discardCachedImage();
        w_->flushWindow();
    }
    if (removed_)
        panel_.removeTab(&record_);
    else {
        // The panel gets the type the record had at the press. The stops are re-sorted because the
        // moved stop may have passed others.
        panel_.updateTabType(startType_);
        panel_.setPosition(record_.location);
        sortTabs(panel_.tabs(), panel_.numTabs());
    }
    // The stops, or with an indent the indents, go to the paragraphs before the ruler redraws.
    panel_.apply(&ruler_, isIndent_, false);
    // dragged is cleared before display so the record is drawn again in its new place.
    dragged = nullptr;
    if (ruler_.canDraw())
        ruler_.display();
    if (w_) {
        // The button still down after a removal: its events end here.
        if (!released)
            kit::TrackingLoop(Mask).run([](const kit::Event&) {});
        w_->setAcceptsMouseMovedEvents(false);
    }
}

void RulerViewInset::mouseDownInTabRuler(const kit::Event& event)
{
    TabRulerPanel* panel = tabRulerPanel();
    PageView* view = pageView();
    const bool styleEditor = panel && panel->isStyleEditor(this);
    // Beeps unless there is a panel and either text is being edited or this ruler is its style
    // editor.
    if (!panel || (!(view && view->isEditing()) && !styleEditor)) {
        kit::beep();
        return;
    }
    const float s = scale();
    // Ruler pixels from the tab ruler's zero from here on.
    const double zero = tabZero();
    const kit::Point at = convertPointFromView(event.locationInWindow(), nullptr);
    const kit::Point p = kit::makePoint(static_cast<float>(double(at.x) - zero), at.y);
    // The hit test takes x in points and y in pixels.
    TabRecord* record = hitTabAt(kit::makePoint(p.x / s, p.y));
    // A click in the stop band that hits nothing adds a stop there. Command gives right, Alternate
    // decimal, Control centre, otherwise left. At scale 2, a click at x 200 puts it at 100 points.
    if (!record && p.y >= 1.0f && p.y <= 10.0f) {
        const unsigned flags = event.modifierFlags();
        const int type = (flags & kit::CommandKeyMask)     ? 2
                         : (flags & kit::AlternateKeyMask) ? 3
                         : (flags & kit::ControlKeyMask)   ? 1
                                                           : 0;
        panel->addTab(type, p.x / s);
        // The new stop is found again by its hit box, which covers its own location.
        record = hitTabAt(kit::makePoint(p.x / s, p.y));
    }
    // The redraw shows a new stop before its drag begins.
    if (canDraw())
        display();
    if (!record)
        return;

    // The drag runs until step answers false or the button goes up. end learns which of the two
    // ended it.
    TabDrag drag(*this, *panel, view, *record, s, zero);
    drag.begin();
    kit::TrackingLoop loop(TabDrag::Mask);
    loop.stepOnMouseUp();
    // Without a window no event comes: the drag ends where it stands.
    if (window())
        loop.run([&](const kit::Event& e) {
            if (!drag.step(e))
                loop.stop();
        });
    drag.end(loop.endedOnMouseUp());
}
