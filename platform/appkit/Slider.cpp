/*
 * Keeps a slider's double value inside its minimum and maximum, turns mouse positions into values
 * while a drag is tracked, and mirrors the value onto a QSlider whose integer range stands for the
 * whole span. Every change of the bounds, the frame or the cell's value re-clamps and then
 * refreshes the widget.
 */
#include "appkit/Slider.h"
#include "appkit/WidgetHost.h"
#include "core/MemoryShortage.h"

#include "appkit/Application.h"

#include <QSlider>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
// The QSlider's integer range: the value's fraction of the span is scaled to it, so a fraction of
// 0.25 shows as 2500.
constexpr int Steps = 10000;
constexpr float KnobInset = 8; // where the knob's centre stops at the ends
} // namespace

Slider::Slider(const Rect& frame) : Control(frame)
{
    setCell(std::make_unique<Cell>());
    cell()->setDoubleValue(0);
    const NoThrowCalls calls;
    auto* s = new QSlider(detail::WidgetHost::unplacedWidgets());
    s->setRange(0, Steps);
    setWidget(s);
}

// A value that is not finite falls to min_. The bounds are ordered first because std::clamp needs
// lo <= hi, so min 10 and max 0 still clamp 12 to 10.
double Slider::clamped(double v) const
{
    if (!std::isfinite(v))
        return min_;
    return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

// Bounds that are not finite are ignored; the current value is re-clamped into the new range.
void Slider::setMinValue(double value)
{
    if (!std::isfinite(value))
        return;
    min_ = value;
    cell()->setDoubleValue(clamped(cell()->doubleValue()));
    updateWidget();
}

void Slider::setMaxValue(double value)
{
    if (!std::isfinite(value))
        return;
    max_ = value;
    cell()->setDoubleValue(clamped(cell()->doubleValue()));
    updateWidget();
}

bool Slider::isVertical() const
{
    // A square slider counts as horizontal.
    return height(bounds()) > width(bounds());
}

// For a frame 116 wide at x 0, the extent is 100, so a point at x 58 gives (58 - 0 - 8) / 100 =
// 0.5, the middle value. A track no longer than both insets answers min_.
double Slider::valueForPoint(Point p) const
{
    Rect b = bounds();
    float lo = isVertical() ? minY(b) : minX(b);
    float extent = (isVertical() ? height(b) : width(b)) - 2 * KnobInset;
    float at = isVertical() ? p.y : p.x;
    if (extent <= 0)
        return min_;
    double fraction = std::clamp((at - lo - KnobInset) / extent, 0.0f, 1.0f);
    return min_ + fraction * (max_ - min_);
}

void Slider::updateCell(Cell* c)
{
    // updating_ keeps the correction's own setDoubleValue from being corrected again if it comes
    // back through here.
    if (!updating_ && c == cell()) {
        double v = c->doubleValue();
        double k = clamped(v);
        if (k != v) {
            updating_ = true;
            c->setDoubleValue(k);
            updating_ = false;
        }
    }
    Control::updateCell(c);
}

void Slider::mouseDown(const Event& event)
{
    if (!isEnabled())
        return;
    Application& app = Application::sharedApplication();
    auto follow = [&](const Event& e) {
        double v = valueForPoint(convertPointFromView(e.locationInWindow(), nullptr));
        bool changed = v != doubleValue();
        setDoubleValue(v);
        return changed;
    };
    // follow answers whether the value moved, so a continuous slider sends only on real changes.
    if (follow(event) && isContinuous())
        sendAction();
    for (;;) {
        std::optional<Event> e = app.nextEventMatchingMask(LeftMouseUpMask | LeftMouseDraggedMask,
                                                           Date::distantFuture(), EventTrackingRunLoopMode, true);
        if (!e)
            return;
        // Events from other windows are consumed but never move the value; the mouse-up still
        // sends the action.
        bool mine = e->windowNumber() == event.windowNumber();
        if (e->type() == EventType::LeftMouseUp) {
            // A mouse-up the kit made in a lost drag's place leaves the value.
            if (mine)
                follow(*e);
            sendAction();
            return;
        }
        if (mine && follow(*e) && isContinuous())
            sendAction();
    }
}

void Slider::frameDidChange()
{
    Control::frameDidChange();
    updateWidget();
}

void Slider::updateWidget()
{
    auto* s = static_cast<QSlider*>(widget());
    if (!s || !cell())
        return;
    s->setOrientation(isVertical() ? Qt::Vertical : Qt::Horizontal);
    double span = max_ - min_;
    // A zero span shows the knob at the start. With min 0, max 50 and value 20, the fraction is
    // 0.4, giving 4000.
    double fraction = span != 0 ? (cell()->doubleValue() - min_) / span : 0;
    s->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * Steps)));
    s->setEnabled(isEnabled());
}

} // namespace kit
