/*
 * Hosts a Qt widget over a kit view. The widget waits hidden under a holder widget that is never
 * shown, until place() finds the view's window on a screen. place() then moves it into the
 * screen's widget, sizes it to the view's rectangle with y flipped downward, masks off what clip
 * views hide, and stacks it against the widget placed just before it. The constructor redirects
 * the widget's input to the kit; replayMouse and replayKey turn kit events back into Qt events and
 * send them with WindowScreen's replaying flag raised. Line-editor selections are saved before a
 * move and restored after the widget is shown.
 */
#include "appkit/WidgetHost.h"

#include "appkit/View.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"
#include "core/EventState.h"
#include "core/MemoryShortage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QMouseEvent>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <vector>

namespace kit::detail {

namespace {

// The view's rectangle in the window's widget (y down, whole pixels).
QRect screenRect(const View& view, float windowHeight)
{
    // The view's bounds in window base coordinates, which run y up.
    Rect base = view.convertRectToView(view.bounds(), nullptr);
    int x = static_cast<int>(std::lround(minX(base)));
    // Flips to y down: with a window height of 400 and a view spanning y 300 to 350, the top lands
    // at 400 - 350 = 50.
    int y = static_cast<int>(std::lround(windowHeight - maxY(base)));
    int w = static_cast<int>(std::lround(width(base)));
    int h = static_cast<int>(std::lround(height(base)));
    // A negative size from rounding becomes an empty rectangle.
    return QRect(x, y, std::max(w, 0), std::max(h, 0));
}

// The Command flag becomes Qt's Meta modifier.
Qt::KeyboardModifiers qtModifiers(unsigned flags)
{
    Qt::KeyboardModifiers m;
    if (flags & ShiftKeyMask)
        m |= Qt::ShiftModifier;
    if (flags & ControlKeyMask)
        m |= Qt::ControlModifier;
    if (flags & AlternateKeyMask)
        m |= Qt::AltModifier;
    if (flags & CommandKeyMask)
        m |= Qt::MetaModifier;
    return m;
}

int qtKey(char16_t c)
{
    switch (c) {
    case UpArrowFunctionKey: return Qt::Key_Up;
    case DownArrowFunctionKey: return Qt::Key_Down;
    case LeftArrowFunctionKey: return Qt::Key_Left;
    case RightArrowFunctionKey: return Qt::Key_Right;
    case InsertFunctionKey: return Qt::Key_Insert;
    case DeleteFunctionKey: return Qt::Key_Delete;
    case HomeFunctionKey: return Qt::Key_Home;
    case EndFunctionKey: return Qt::Key_End;
    case PageUpFunctionKey: return Qt::Key_PageUp;
    case PageDownFunctionKey: return Qt::Key_PageDown;
    // Delete and Backspace both map to Qt's Backspace key.
    case DeleteCharacter:
    case BackspaceCharacter: return Qt::Key_Backspace;
    case CarriageReturnCharacter: return Qt::Key_Return;
    case EnterCharacter: return Qt::Key_Enter;
    case TabCharacter: return Qt::Key_Tab;
    case BackTabCharacter: return Qt::Key_Backtab;
    case EscapeCharacter: return Qt::Key_Escape;
    default: break;
    }
    // Qt's letter key codes are uppercase ASCII, so 'q' (0x71) gives 0x51, which is Key_Q.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    // Any other printable ASCII character is its own Qt key code.
    if (c >= 0x20 && c < 0x7F)
        return c;
    return Qt::Key_unknown;
}

// Raises the replaying flag for its lifetime and restores the earlier value, so nested replays
// leave the outer one raised.
class ReplayScope {
public:
    ReplayScope() : previous_(WindowScreen::isReplaying()) { WindowScreen::setReplaying(true); }
    ~ReplayScope() { WindowScreen::setReplaying(previous_); }

private:
    bool previous_;
};

// The text selected in the line editors of a widget, kept across the moves
// of the widget into and out of a window's screen: Qt drops a selection when
// its editor changes parent or is hidden, but text selected (selectText)
// before a window comes on screen is still selected when it does.
class KeptSelections {
public:
    explicit KeptSelections(QWidget* widget)
    {
        QList<QLineEdit*> edits = widget->findChildren<QLineEdit*>();
        // The widget itself may be an editor, and it comes first.
        if (auto* self = qobject_cast<QLineEdit*>(widget))
            edits.prepend(self);
        for (QLineEdit* e : edits)
            if (e->hasSelectedText())
                kept_.push_back({e, e->selectionStart(), static_cast<int>(e->selectedText().size())});
    }
    void restore() const
    {
        // The QPointer skips editors deleted in the meantime, and only editors that lost their
        // selection get it back.
        for (const Kept& k : kept_)
            if (k.edit && !k.edit->hasSelectedText())
                k.edit->setSelection(k.start, k.length);
    }

private:
    struct Kept {
        QPointer<QLineEdit> edit;
        int start;
        int length;
    };
    std::vector<Kept> kept_;
};


} // namespace

QWidget* WidgetHost::unplacedWidgets()
{
    // The QPointer clears if the holder is deleted, so the next call makes a new one.
    static QPointer<QWidget> kept;
    if (!kept) {
        const NoThrowCalls calls;
        kept = new QWidget;
        kept->setObjectName("kitUnplacedWidgets");
    }
    return kept;
}

WidgetHost::WidgetHost(QWidget* widget) : widget_(widget)
{
    const NoThrowCalls calls;
    widget_->setProperty("kitHosted", true);
    widget_->hide();
    // A widget without a parent would be a window of its own, so it is parked in the holder.
    if (!widget_->parentWidget())
        widget_->setParent(unplacedWidgets());
    WindowScreen::redirectInput(widget_);
}

WidgetHost::~WidgetHost()
{
    const NoThrowCalls calls;
    delete widget_;
}

void WidgetHost::place(const View& view)
{
    const NoThrowCalls calls;
    Window* window = view.window();
    WindowScreen* screen = window ? window->screen() : nullptr;
    QWidget* parent = screen ? screen->widget() : nullptr;
    // Without a window, only the size of the resulting rectangle is used.
    float windowHeight = window ? height(window->contentRect()) : height(view.frame());
    QRect r = screenRect(view, windowHeight);
    // No screen to show on: the widget is parked, but it keeps the view's size.
    if (!parent) {
        detach();
        widget_->resize(r.size());
        return;
    }
    // Taken before setParent, which drops the selections.
    const KeptSelections selections(widget_);
    if (widget_->parentWidget() != parent) {
        widget_->setParent(parent);
    }
    if (widget_->geometry() != r)
        widget_->setGeometry(r);
    // Parts of the view that its clip views hide are hidden on the screen too.
    Rect visible = view.visibleRect();
    // When the widget is hidden, it is not recorded as the last placed widget.
    if (isEmptyRect(visible) || !window->isVisible()) {
        widget_->hide();
        return;
    }
    QRect shown = screenRect(view, windowHeight);
    Rect visibleBase = view.convertRectToView(visible, nullptr);
    // The visible part, made relative to the widget's top-left. For a widget shown at (10, 50)
    // whose visible part starts at y 60, the mask's y is 10.
    QRect visibleRect(static_cast<int>(std::lround(minX(visibleBase))) - shown.x(),
                      static_cast<int>(std::lround(windowHeight - maxY(visibleBase))) - shown.y(),
                      static_cast<int>(std::lround(width(visibleBase))),
                      static_cast<int>(std::lround(height(visibleBase))));
    // If the visible part covers the whole widget, no mask is needed.
    if (visibleRect.contains(QRect(QPoint(0, 0), shown.size())))
        widget_->clearMask();
    else
        widget_->setMask(QRegion(visibleRect));
    // Later views lie over earlier ones, as the window draws them. Raising
    // paints the widget again even where it is on top already, so it is
    // raised only when the one placed before it lies over it.
    QWidget* previous = screen->lastPlacedWidget();
    if (previous && previous != widget_ && previous->parentWidget() == parent) {
        const QObjectList& children = parent->children();
        // Qt's children order is the stacking order: a lower index lies underneath.
        if (children.indexOf(widget_) < children.indexOf(previous))
            widget_->raise();
    }
    // The next widget placed is compared with this one.
    screen->setLastPlacedWidget(widget_);
    widget_->show();
    // Restored after show(), because hiding drops selections too.
    selections.restore();
}

void WidgetHost::detach()
{
    const NoThrowCalls calls;
    // Qt's setParent hides the widget, but it is hidden first anyway.
    if (widget_->parentWidget() != unplacedWidgets()) {
        widget_->hide();
        widget_->setParent(unplacedWidgets());
    }
    // This also hides a widget that was already parked.
    widget_->hide();
}

QPointF WidgetHost::localPoint(const View& view, QWidget* hostWidget, QWidget* target, Point base)
{
    Rect r = view.convertRectToView(view.bounds(), nullptr);
    // View-relative and y down. For a view spanning x 20 to 120 and y 300 to 350, the window point
    // (30, 340) becomes (10, 10).
    QPointF inHost(base.x - minX(r), maxY(r) - base.y);
    if (!target || target == hostWidget)
        return inHost;
    // The point is rounded to whole pixels before mapping into the target.
    return QPointF(target->mapFrom(hostWidget, inHost.toPoint()));
}

void WidgetHost::replayMouse(const View& view, QWidget* target, const Event& event)
{
    if (!target)
        target = widget_;
    QEvent::Type type;
    Qt::MouseButton button = Qt::LeftButton;
    // `buttons` is what stays held after the event: nothing after a release, and the left button
    // during a drag.
    Qt::MouseButtons buttons = Qt::LeftButton;
    switch (event.type()) {
    case EventType::LeftMouseDown:
        // Only a click count of exactly 2 becomes a double-click; third clicks are sent as
        // presses.
        type = event.clickCount() == 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
        break;
    case EventType::LeftMouseUp:
        type = QEvent::MouseButtonRelease;
        buttons = Qt::NoButton;
        break;
    case EventType::LeftMouseDragged:
        type = QEvent::MouseMove;
        button = Qt::NoButton;
        break;
    // Other event types are not replayed.
    default: return;
    }
    QPointF local = localPoint(view, widget_, target, event.locationInWindow());
    QPointF global = target->mapToGlobal(local);
    const NoThrowCalls calls;
    QMouseEvent qe(type, local, global, button, buttons, qtModifiers(event.modifierFlags()));
    ReplayScope scope;
    QCoreApplication::sendEvent(target, &qe);
}

void WidgetHost::replayKey(QWidget* target, const Event& event)
{
    if (!target)
        return;
    const std::u16string& chars = event.characters();
    char16_t first = chars.empty() ? 0 : chars.front();
    // The key code comes from the unmodified characters, so Shift does not change it; the typed
    // character is the fallback.
    int key = qtKey(event.charactersIgnoringModifiers().empty() ? first : event.charactersIgnoringModifiers().front());
    // Function keys type nothing.
    QString text;
    if (first < 0xF700 || first > 0xF8FF)
        text = QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size()));
    // Delete and Backspace carry no text, only their key code.
    if (first == DeleteCharacter || first == BackspaceCharacter)
        text = QString();
    const NoThrowCalls calls;
    // Every type except KeyUp is sent as a key press.
    QKeyEvent qe(event.type() == EventType::KeyUp ? QEvent::KeyRelease : QEvent::KeyPress, key,
                 qtModifiers(event.modifierFlags()), text, event.isARepeat());
    ReplayScope scope;
    QCoreApplication::sendEvent(target, &qe);
}

} // namespace kit::detail
