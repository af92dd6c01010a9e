/*
 * Implements a text field as a Control over a QLineEdit, with a TextFieldCell holding its text and
 * drawing flags and a detail::CellEditor tracking each editing session. Becoming first responder
 * attaches the window's field editor and begins a session. Resigning, Tab, Return and
 * validateEditing end or validate it through the CellEditor, which can refuse and keep the field
 * editing. updating_ keeps text pushed from the cell into the line edit from counting as typing.
 * widgetBehind_ marks a widget update that did not take, so the next draw retries it.
 */
#include "appkit/TextField.h"

#include "appkit/Application.h"
#include "appkit/ControlWidgets.h"
#include "appkit/WidgetHost.h"
#include "appkit/Window.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>

#include <cmath>

namespace kit {

namespace {
QLineEdit* lineEdit(const Control& c)
{
    // Relies on the widget being the QLineEdit made in the constructor; null when no widget is
    // set, which callers check.
    return static_cast<QLineEdit*>(c.widget());
}

// A font the font panel chose for the text while it was edited changes the
// text as typing does: the end of the editing is then the delegate's to
// check, and it takes the font from the field editor.
void noteFontChoice(detail::CellEditor& editor, const FieldEditor* fieldEditor, const Control& control)
{
    // Only with a session active, nothing yet typed, and a field editor whose panel-chosen font
    // differs from the control's; marking the text edited makes the end of editing run the
    // delegate's check.
    if (editor.isActive() && !editor.isEditing() && fieldEditor && fieldEditor->usesFontPanel() &&
        fieldEditor->font() && fieldEditor->font() != control.font())
        editor.textEdited();
}
} // namespace

TextField::TextField(const Rect& frame, const std::string& text) : Control(frame)
{
    setCell(std::make_unique<TextFieldCell>(text));
    QLineEdit* edit = detail::makeLineEdit(*cell());
    // User edits reach the session as typing, except while updateWidget is pushing the cell's text
    // into the line edit.
    QObject::connect(edit, &QLineEdit::textEdited, [this](const QString&) {
        if (!updating_)
            editor_.textEdited();
    });
    setWidget(edit);
}

std::unique_ptr<TextField> TextField::makeLabel(const Rect& frame, const std::string& text)
{
    auto field = std::make_unique<TextField>(frame, text);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBordered(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

TextField::~TextField() = default;

float TextField::widthToShow(const std::string& text) const
{
    const QLineEdit* edit = lineEdit(*this);
    if (!edit || !QGuiApplication::instance())
        return 0;
    // Worked through: a frame of 2 and no margins around text 40.3 wide give ceil(40.3) + 2*2 + 5
    // = 50. A field with neither bezel nor border counts no frame.
    const int frame =
        isBezeled() || isBordered() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins margins = edit->textMargins();
    // Inside its frame the line keeps two pixels either side of the text,
    // and the caret after it takes one.
    constexpr int lineMargins = 2 * 2 + 1;
    const int around = 2 * frame + margins.left() + margins.right() + lineMargins;
    return std::ceil(detail::lineTextWidth(text, font(), *edit)) + float(around);
}

TextFieldCell* TextField::textFieldCell() const
{
    return static_cast<TextFieldCell*>(cell());
}

// Each use defines a getter and setter that forward to the cell.
#define KIT_FIELD_FLAG(get, set)                                                                               \
    bool TextField::get() const { return textFieldCell()->get(); }                                            \
    void TextField::set(bool flag) { textFieldCell()->set(flag); }

KIT_FIELD_FLAG(isBezeled, setBezeled)
KIT_FIELD_FLAG(isBordered, setBordered)
KIT_FIELD_FLAG(drawsBackground, setDrawsBackground)

#undef KIT_FIELD_FLAG

bool TextField::isEditable() const { return textFieldCell()->isEditable(); }
bool TextField::isSelectable() const { return textFieldCell()->isSelectable(); }

void TextField::setEditable(bool flag)
{
    textFieldCell()->setEditable(flag);
    // A field that can no longer take the keyboard gives it up mid-session; the same check follows
    // setSelectable and setEnabled.
    if (!acceptsFirstResponder())
        dropKeyboard();
}

void TextField::setSelectable(bool flag)
{
    textFieldCell()->setSelectable(flag);
    if (!acceptsFirstResponder())
        dropKeyboard();
}

void TextField::setEnabled(bool flag)
{
    Control::setEnabled(flag);
    if (!acceptsFirstResponder())
        dropKeyboard();
}

// Ends the session through abort, without the formatter's or delegate's check, then detaches the
// field editor and lets the window take the keyboard back.
void TextField::dropKeyboard()
{
    if (!editor_.isActive())
        return;
    editor_.abort();
    leaveFieldEditor();
    resignKeyboardIfRefused();
}

FieldEditor* TextField::currentEditor() const
{
    // Null without a session, and also once the weakly held field editor is gone.
    return editor_.isActive() ? fieldEditor_.get() : nullptr;
}

void TextField::leaveFieldEditor()
{
    // Tells the field editor this field is done, then clears the reference in every case.
    if (FieldEditor* e = fieldEditor_.get())
        e->endEditing(this);
    fieldEditor_ = WeakRef<FieldEditor>();
}

ColorRef TextField::textColor() const
{
    return textFieldCell()->textColor();
}

void TextField::setTextColor(ColorRef color)
{
    textFieldCell()->setTextColor(std::move(color));
}

ColorRef TextField::backgroundColor() const
{
    return textFieldCell()->backgroundColor();
}

void TextField::setBackgroundColor(ColorRef color)
{
    textFieldCell()->setBackgroundColor(std::move(color));
}

std::string TextField::placeholderString() const
{
    return textFieldCell()->placeholderString();
}

void TextField::setPlaceholderString(const std::string& text)
{
    textFieldCell()->setPlaceholderString(text);
}

// ---- Editing.

bool TextField::acceptsFirstResponder() const
{
    // Disabled fields, and fields neither editable nor selectable, refuse; the setters above drop
    // the keyboard once this turns false.
    return isEnabled() && (isEditable() || isSelectable());
}

bool TextField::becomeFirstResponder()
{
    Window* w = window();
    FieldEditor* e = w ? w->fieldEditor(true, this) : nullptr;
    fieldEditor_ = WeakRef<FieldEditor>(e);
    if (e)
        e->beginEditing(this);
    editor_.begin(*this, cell(), lineEdit(*this));
    return true;
}

bool TextField::resignFirstResponder()
{
    // The font choice is noted first so that it counts as an edit. When end() refuses, the field
    // stays first responder and keeps its field editor.
    noteFontChoice(editor_, fieldEditor_.get(), *this);
    if (!editor_.end())
        return false;
    leaveFieldEditor();
    return true;
}

bool TextField::validateEditing()
{
    noteFontChoice(editor_, fieldEditor_.get(), *this);
    return editor_.validate();
}

void TextField::selectText(Object*)
{
    // The field becomes first responder first, so a session exists. Selection then goes through
    // the session's line edit when there is one, else straight to the widget.
    if (!acceptsFirstResponder())
        return;
    Window* w = window();
    if (w && w->firstResponder() != this)
        w->makeFirstResponder(this);
    if (editor_.lineEdit())
        editor_.selectAllText();
    else if (QLineEdit* e = lineEdit(*this))
        e->selectAll();
}

void TextField::mouseDown(const Event& event)
{
    if (!acceptsFirstResponder())
        return;
    Window* w = window();
    // A window that refuses to make the field first responder stops the click.
    if (w && w->firstResponder() != this && !w->makeFirstResponder(this))
        return;
    // The line editor places the caret and selects as the mouse drags.
    host()->replayMouse(*this, nullptr, event);
    // The press itself has already been replayed to the line edit before the session learns the
    // caret moved. Each drag and the mouse-up from the same window are replayed too.
    editor_.mousePlacedCaret();
    Application& app = Application::sharedApplication();
    for (;;) {
        std::optional<Event> e = app.nextEventMatchingMask(LeftMouseUpMask | LeftMouseDraggedMask,
                                                           Date::distantFuture(), EventTrackingRunLoopMode, true);
        if (!e)
            return;
        if (e->windowNumber() == event.windowNumber())
            host()->replayMouse(*this, nullptr, *e);
        if (e->type() == EventType::LeftMouseUp)
            return;
    }
}

void TextField::keyDown(const Event& event)
{
    const std::u16string& chars = event.characters();
    // Only the first UTF-16 unit chooses the case; an event with no characters falls through as 0.
    char16_t c = chars.empty() ? 0 : chars.front();
    Window* w = window();
    switch (c) {
    case TabCharacter:
    case BackTabCharacter: {
        noteFontChoice(editor_, fieldEditor_.get(), *this);
        if (!editor_.validate())
            return;
        // Shift held with Tab goes back as BackTab does.
        bool back = c == BackTabCharacter || (event.modifierFlags() & ShiftKeyMask);
        View* other = back ? previousValidKeyView() : nextValidKeyView();
        // With no other key view, the field stays and selects its whole text.
        if (w && other)
            w->makeFirstResponder(other);
        else
            selectText(this);
        return;
    }
    case CarriageReturnCharacter:
    case EnterCharacter:
    case NewlineCharacter:
        noteFontChoice(editor_, fieldEditor_.get(), *this);
        if (!editor_.validate())
            return;
        selectText(this);
        // Without an action, the key goes up the chain to the window's default button.
        if (actionForCell(cell()).empty())
            Control::keyDown(event); // to the window's default button
        else
            sendAction();
        return;
    case EscapeCharacter: Control::keyDown(event); return;
    default: break;
    }
    // Command-key equivalents go up the chain instead of being typed; so do keys arriving with no
    // session.
    if (event.modifierFlags() & CommandKeyMask) {
        Control::keyDown(event);
        return;
    }
    if (!editor_.isActive()) {
        Control::keyDown(event);
        return;
    }
    editor_.typeKey(event);
}

int TextField::selectionStart() const
{
    QLineEdit* e = lineEdit(*this);
    return e && e->hasSelectedText() ? e->selectionStart() : (e ? e->cursorPosition() : 0);
}

int TextField::selectionLength() const
{
    QLineEdit* e = lineEdit(*this);
    return e ? static_cast<int>(e->selectedText().size()) : 0;
}

void TextField::updateWidget()
{
    QLineEdit* e = lineEdit(*this);
    if (!e || updating_)
        return;
    updating_ = true;
    // updating_ stays set while the cell's text is pushed, so textEdited ignores it and re-entry
    // does nothing. showTextCell answering false means the widget missed the change.
    widgetBehind_ = !detail::showTextCell(e, *textFieldCell());
    updating_ = false;
    // Drawing waits for room too: the field catches up when it comes.
    if (widgetBehind_)
        setNeedsDisplay(true);
}

void TextField::drawRect(const Rect& rect)
{
    // Catches the widget up before drawing; a second miss asks for display again.
    if (widgetBehind_)
        updateWidget();
    Control::drawRect(rect);
}

} // namespace kit
