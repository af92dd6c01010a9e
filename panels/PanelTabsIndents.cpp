// The indent steps of the tabs panel and its placement by the edited frame.

#include "panels/PanelTabs.h"

#include "appkit/View.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "view/PageView.h"

#include <algorithm>
#include <cmath>

namespace {

// What the steps keep between the left (or first-line) and the right indent.
constexpr float kMinIndentGap = 18.0f;

// A hair past a stop, so that a marker standing on one moves on.
constexpr double kPastStop = 0.0001;

} // namespace

// Callers take 0 to mean that the document has no default stops, so a missing document, a zero, a
// negative, an infinite or a NaN spacing all end up as 0.
float PanelTabs::defaultTabSpacing() const
{
    const LayoutDocument* document = mainDocument();
    const float spacing = document ? document->settings().defaultTabSpacing() : 0.0f;
    return std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.0f;
}

// Goes first to the paragraph's own stops, then to the document's default stops, and then to the
// left margin. Because the records are sorted by location, the first stop right of x is the
// nearest one.
float PanelTabs::_findTabStopAfter(float x) const
{
    // tabs() and indents() are non-const overrides, so this const lookup has to reach them through
    // a cast.
    auto* self = const_cast<PanelTabs*>(this);
    const StyleTabStop* stops = self->tabs();
    for (int i = 0; stops && i < numTabs(); ++i)
        if (stops[i].location > x)
            return stops[i].location;
    // Default stops count from the ruler's zero.
    if (const double s = defaultTabSpacing(); s != 0.0)
        return static_cast<float>(std::ceil((double(x) + kPastStop) / s) * s);
    // indents()[3] is the LeftMargin record. With neither own stops nor default stops, a marker
    // left of the margin jumps to it, and any other marker stays at x.
    const float margin = self->indents()[3].location;
    return x < margin ? margin : x;
}

// Looks for the stop left of x in the same order as _findTabStopAfter, but it uses the own stops
// only below the first default stop past the last of them. With stops at 50 and 100 and a spacing
// of 36, that default stop is 108. So x = 90 gives 50, and x = 150 gives floor(149.9999 / 36) * 36
// = 144.
float PanelTabs::_findTabStopBefore(float x) const
{
    auto* self = const_cast<PanelTabs*>(this);
    const StyleTabStop* stops = self->tabs();
    const int count = stops ? numTabs() : 0;
    const float margin = self->indents()[3].location;
    const double s = defaultTabSpacing();
    // Left of the first default stop past the paragraph's own stops, the
    // previous stop is one of those. Without default stops it is one of
    // them wherever x lies: the margin is only the last resort.
    const double last = count > 0 && stops[count - 1].location > 0 ? stops[count - 1].location : 0.0;
    // The hair moves a default stop that falls exactly on the last own stop on to the next one, so
    // firstDefault is always strictly past it.
    const double firstDefault = s != 0.0 ? std::ceil((last + kPastStop) / s) * s : 0.0;
    if (firstDefault == 0.0 || firstDefault > x)
        for (int i = count - 1; i >= 0; --i) {
            // With absolute tabs, the left margin is subtracted from a stop before it is compared
            // with x, but the stop's own location is what gets returned.
            const float compared = absoluteTabs() ? stops[i].location - margin : stops[i].location;
            if (compared < x)
                return stops[i].location;
        }
    if (s != 0.0)
        return static_cast<float>(std::floor((double(x) - kPastStop) / s) * s);
    // With no stop found, a marker right of the margin goes to the margin, and any other marker
    // goes to 0.
    return x > margin ? margin : 0.0f;
}

// Leaves the working copy as it is unless the page view is editing and the active flow has a
// paragraph at the caret.
void PanelTabs::reloadEditedParagraph()
{
    PageView* view = mainPageView();
    LayoutDocument* document = mainDocument();
    TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
    if (view && view->isEditing() && flow && flow->currentParagraph())
        updateFromParagraph(flow->currentParagraph());
}

// Moves only the left indent, which is the hanging part below the first line. Example: left 0,
// right 30, next stop 36 gives a gap of -6. The left indent is pulled back to 30 - 18 = 12 and
// then raised to the margin if it fell below it. The margin clamp comes last, so it wins over the
// gap.
void PanelTabs::stepHanging(bool expand, kit::Object* sender)
{
    reloadEditedParagraph();
    StyleTabStop* marks = indents();
    const float leftMargin = marks[3].location;
    float left = expand ? _findTabStopAfter(marks[0].location) : _findTabStopBefore(marks[0].location);
    const float right = marks[1].location;
    if (right - left < kMinIndentGap)
        left = right - kMinIndentGap;
    left = std::max(left, leftMargin);
    // A non-finite result returns before anything is written, so the paragraphs keep their
    // indents.
    if (!std::isfinite(left))
        return;
    marks[0].location = left;
    apply(sender, true, 0);
}

// The first-line marker goes to the stop, and the left indent moves by the same distance, so a
// hanging shape survives. Example: left 36, first 18, right 200, stops every 36, stepping in:
// first goes 18 → 36 and left goes 36 → 54.
void PanelTabs::stepLeftEdge(bool in, kit::Object* sender)
{
    reloadEditedParagraph();
    StyleTabStop* marks = indents();
    const float leftMargin = marks[3].location;
    const float right = marks[1].location;
    float first = marks[2].location;
    const float to = in ? _findTabStopAfter(first) : _findTabStopBefore(first);
    float left = marks[0].location + (to - first);
    first = to;
    if (right - left < kMinIndentGap) {
        // Both markers are pulled back together, once for the left gap and once for the first-line
        // gap, so they keep their distance from each other.
        const float back = kMinIndentGap - (right - left);
        left -= back;
        first -= back;
    }
    if (right - first < kMinIndentGap) {
        const float back = kMinIndentGap - (right - first);
        left -= back;
        first -= back;
    }
    // The pair stops at the column's left edge, keeping its shape.
    if (const float over = leftMargin - std::min(left, first); over > 0) {
        left += over;
        first += over;
    }
    if (!std::isfinite(left) || !std::isfinite(first))
        return;
    marks[0].location = left;
    marks[2].location = first;
    // Stepping in raises the autonumber level by one, and stepping out lowers it by one.
    apply(sender, true, in ? 1 : -1);
}

// The right marker is kept 18 points past whichever of the left and first-line markers lies
// further right, and then it is capped at the right margin (indents()[4]). The cap comes last and
// wins.
void PanelTabs::stepRightEdge(bool out, kit::Object* sender)
{
    reloadEditedParagraph();
    StyleTabStop* marks = indents();
    const float rightMargin = marks[4].location;
    float right = out ? _findTabStopAfter(marks[1].location) : _findTabStopBefore(marks[1].location);
    const float widest = std::max(marks[0].location, marks[2].location);
    if (right - widest < kMinIndentGap)
        right = widest + kMinIndentGap;
    right = std::min(right, rightMargin);
    if (!std::isfinite(right))
        return;
    marks[1].location = right;
    apply(sender, true, 0);
}

void PanelTabs::hangingIndentExpand(kit::Object* sender) { stepHanging(true, sender); }
void PanelTabs::hangingIndentReduce(kit::Object* sender) { stepHanging(false, sender); }
void PanelTabs::indentLeftIn(kit::Object* sender) { stepLeftEdge(true, sender); }
void PanelTabs::indentLeftOut(kit::Object* sender) { stepLeftEdge(false, sender); }
// Moving the right edge in means moving it left, to the previous stop.
void PanelTabs::indentRightIn(kit::Object* sender) { stepRightEdge(false, sender); }
void PanelTabs::indentRightOut(kit::Object* sender) { stepRightEdge(true, sender); }

// Only the first selected item counts, and only if it is a text item on a page. Its frame origin
// is converted from page coordinates to the page view, and then to the view's grandparent.
void PanelTabs::alignPanel(kit::Object* sender)
{
    (void)sender;
    LayoutDocument* document = mainDocument();
    if (!document)
        return;
    const std::vector<Item*> selection = document->selection().selected();
    if (selection.empty())
        return;
    PageView* view = mainPageView();
    auto* text = dynamic_cast<TextItem*>(selection.front());
    Page* page = text ? text->page() : nullptr;
    kit::View* outer = view && view->superview() ? view->superview()->superview() : nullptr;
    if (page && outer && view->window()) {
        kit::Point p = text->frame().origin;
        page->convertToView(&p);
        p = view->convertPointToView(p, outer);
        const kit::Rect w = view->window()->frame();
        kit::Rect placed = frame();
        // The point is offset from the window's origin. Its y is taken from the window's top, so a
        // larger p.y puts the panel lower. The panel also sits 10 points left of the frame and 15
        // points higher.
        placed.origin = kit::makePoint(w.origin.x + p.x - 10.0f, w.origin.y + w.size.height - p.y - 15.0f);
        if (std::isfinite(placed.origin.x) && std::isfinite(placed.origin.y))
            setFrame(placed, false);
    }
    // The panel is redrawn even when it was not moved.
    display();
}
