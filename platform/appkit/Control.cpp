/*
 * Passes a control's values, settings and target/action to its cells, and keeps a Qt widget placed
 * over its frame. Value getters and setters go through selectedCell(), so with no selected cell
 * they answer 0, an empty string or -1 and ignore sets. Settings such as alignment, font and
 * formatter go to the control's own cell_ only. A new cell and a change of enabled state reach the
 * widget through updateWidget(), and moves in the view tree re-place it through placeOnScreen().
 * Mouse tracking runs its own event loop until the button comes up.
 */
#include "appkit/Control.h"
#include "core/MemoryShortage.h"

#include "appkit/Application.h"
#include "appkit/WidgetHost.h"
#include "appkit/Window.h"

#include <QWidget>

namespace kit {

Control::Control(const Rect& frame) : View(frame)
{
    // Qt widgets need the screen connection.
    Application::sharedApplication();
}

Control::~Control()
{
    // The cell stops pointing back at this control before the control is destroyed.
    if (cell_)
        cell_->setControlView(nullptr);
}

// The old cell is detached first, so only the current cell points back here; passing null leaves
// the control with no cell, and the widget is refreshed either way.
void Control::setCell(std::unique_ptr<Cell> cell)
{
    if (cell_)
        cell_->setControlView(nullptr);
    cell_ = std::move(cell);
    if (cell_)
        cell_->setControlView(this);
    updateWidget();
}

int Control::selectedTag() const
{
    Cell* c = selectedCell();
    return c ? c->tag() : -1;
}

void Control::updateCell(Cell*)
{
    updateWidget();
}

// ---- Values.

#define KIT_CONTROL_VALUE(Type, get, set, none)                                                                 \
    Type Control::get() const                                                                                  \
    {                                                                                                          \
        Cell* c = selectedCell();                                                                              \
        return c ? c->get() : none;                                                                            \
    }                                                                                                          \
    void Control::set(Type value)                                                                              \
    {                                                                                                          \
        if (Cell* c = selectedCell())                                                                          \
            c->set(value);                                                                                     \
    }

// Each expansion makes a getter that falls back to the given value without a selected cell, and a
// setter that then does nothing.
KIT_CONTROL_VALUE(int, intValue, setIntValue, 0)
KIT_CONTROL_VALUE(float, floatValue, setFloatValue, 0.0f)
KIT_CONTROL_VALUE(double, doubleValue, setDoubleValue, 0.0)

#undef KIT_CONTROL_VALUE

std::string Control::stringValue() const
{
    Cell* c = selectedCell();
    return c ? c->stringValue() : std::string();
}

void Control::setStringValue(const std::string& text)
{
    if (Cell* c = selectedCell())
        c->setStringValue(text);
}

void Control::takeStringValueFrom(Object* sender)
{
    if (Cell* c = selectedCell())
        c->takeStringValueFrom(sender);
}

void Control::takeIntValueFrom(Object* sender)
{
    if (Cell* c = selectedCell())
        c->takeIntValueFrom(sender);
}

void Control::takeFloatValueFrom(Object* sender)
{
    if (Cell* c = selectedCell())
        c->takeFloatValueFrom(sender);
}

std::string Control::title() const
{
    Cell* c = selectedCell();
    return c ? c->title() : std::string();
}

void Control::setTitle(const std::string& title)
{
    if (Cell* c = selectedCell())
        c->setTitle(title);
}

// ---- Settings.

bool Control::isEnabled() const
{
    // The control's own cell comes first, then the selected cell; with neither, the control counts
    // as enabled.
    Cell* c = cell_ ? cell_.get() : selectedCell();
    return c ? c->isEnabled() : true;
}

void Control::setEnabled(bool flag)
{
    // Without a cell the flag is dropped, but the widget is still refreshed.
    if (cell_)
        cell_->setEnabled(flag);
    updateWidget();
}

void Control::resignKeyboardIfRefused()
{
    Window* w = window();
    // A first responder that no longer accepts that role hands it to its window, so keys stop
    // going to this control.
    if (w && w->firstResponder() == this && !acceptsFirstResponder())
        w->makeFirstResponder(w);
}

TextAlignment Control::alignment() const
{
    return cell_ ? cell_->alignment() : TextAlignment::Left;
}

void Control::setAlignment(TextAlignment alignment)
{
    if (cell_)
        cell_->setAlignment(alignment);
}

Font* Control::font() const
{
    return cell_ ? cell_->font() : nullptr;
}

void Control::setFont(Font* font)
{
    if (cell_)
        cell_->setFont(font);
}

Formatter* Control::formatter() const
{
    return cell_ ? cell_->formatter() : nullptr;
}

void Control::setFormatter(std::shared_ptr<Formatter> formatter)
{
    if (cell_)
        cell_->setFormatter(std::move(formatter));
}

bool Control::isContinuous() const
{
    return cell_ && cell_->isContinuous();
}

void Control::setContinuous(bool flag)
{
    if (cell_)
        cell_->setContinuous(flag);
}

void Control::setTag(int tag)
{
    // The tag goes to both the view and its own cell.
    View::setTag(tag);
    if (cell_)
        cell_->setTag(tag);
}

// ---- Target and action.

std::string Control::actionForCell(const Cell* cell) const
{
    // A cell with a non-empty action overrides the control's action and target together, even when
    // that cell's target is null; otherwise the control's own pair is used.
    if (cell && !cell->action().empty())
        return cell->action();
    return action_;
}

Receiver* Control::targetForCell(const Cell* cell) const
{
    if (cell && !cell->action().empty())
        return cell->target();
    return target_.get();
}

bool Control::sendAction(const std::string& action, Receiver* to)
{
    // An empty action is never dispatched, and false tells the caller nothing was sent.
    if (action.empty())
        return false;
    return Application::sharedApplication().sendAction(action, to, this);
}

bool Control::sendAction()
{
    Cell* c = selectedCell();
    return sendAction(actionForCell(c), targetForCell(c));
}

bool Control::sendActionForCell(Cell* cell)
{
    return sendAction(actionForCell(cell), targetForCell(cell));
}

void Control::performClick(Object*)
{
    // A disabled control ignores programmatic clicks.
    if (isEnabled())
        sendAction();
}

ControlTextDelegate* Control::delegate() const
{
    // A delegate held weakly gives null once it is gone, since delegate_ was cleared when it was
    // set; it also gives null if the object is not a ControlTextDelegate.
    if (!delegateObject_.isNull())
        return dynamic_cast<ControlTextDelegate*>(delegateObject_.get());
    return delegate_;
}

void Control::setDelegate(ControlTextDelegate* delegate)
{
    if (auto* r = dynamic_cast<Receiver*>(delegate)) {
        delegateObject_ = WeakRef<Receiver>(r);
        delegate_ = nullptr;
    } else {
        delegateObject_ = WeakRef<Receiver>();
        delegate_ = delegate;
    }
}

void Control::setPreviousText(View* view)
{
    // Tabbing from the given view then lands on this control; null is ignored.
    if (view)
        view->setNextKeyView(this);
}

void Control::selectText(Object*) {}

// ---- Mouse tracking.

bool Control::trackMouseInRect(const Event& mouseDown, const Rect& rect,
                               const std::function<void(bool inside)>& changed)
{
    Application& app = Application::sharedApplication();
    // Window coordinates are converted to this view's before the hit test.
    auto insideAt = [&](Point base) { return mouseInRect(convertPointFromView(base, nullptr), rect); };
    // The first state is reported at once, so a caller can highlight before any drag.
    bool inside = insideAt(mouseDown.locationInWindow());
    changed(inside);
    for (;;) {
        std::optional<Event> e = app.nextEventMatchingMask(LeftMouseUpMask | LeftMouseDraggedMask,
                                                           Date::distantFuture(), EventTrackingRunLoopMode, true);
        if (!e) {
            // Nothing more can come (a test's script ran out).
            if (inside)
                changed(false);
            return false;
        }
        // An event from another window counts as outside.
        bool now = e->windowNumber() == mouseDown.windowNumber() && insideAt(e->locationInWindow());
        if (now != inside) {
            inside = now;
            changed(inside);
        }
        // Press inside, drag out, release outside: changed(true), then changed(false), and false
        // is returned.
        if (e->type() == EventType::LeftMouseUp)
            return inside;
    }
}

// ---- The widget.

void Control::setWidget(QWidget* widget)
{
    const NoThrowCalls calls;
    // A new host replaces any earlier one; the widget is placed over the frame before it is
    // updated to show the cell.
    host_ = std::make_unique<detail::WidgetHost>(widget);
    placeOnScreen();
    updateWidget();
}

QWidget* Control::widget() const
{
    return host_ ? host_->widget() : nullptr;
}

void Control::placeOnScreen()
{
    if (host_)
        host_->place(*this);
}

// The widget follows the view into a new window and, below, to a new frame; without a widget both
// do nothing.
void Control::viewDidMoveToWindow()
{
    placeOnScreen();
}

void Control::frameDidChange()
{
    placeOnScreen();
}

} // namespace kit
