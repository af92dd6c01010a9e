/*
 * Drives the typing into one cell through a Qt line editor, for the control given to begin. begin
 * records the control, cell and line editor, focuses the editor and selects its text. textEdited
 * then copies each change into the cell and tells the delegate, and typeKey hands keys to the
 * editor. validate, end and abort close the editing. The delegate's leave is asked once, before
 * the first change, and asked again only after validate succeeds or abort runs. updating_ is
 * raised only around this class's own writes, so that a textEdited arriving during one of them
 * returns at once.
 */
#include "appkit/CellEditor.h"

#include "appkit/Application.h"
#include "appkit/Control.h"
#include "appkit/WidgetHost.h"
#include "core/Formatter.h"

#include <QLineEdit>

namespace kit::detail {

void CellEditor::begin(Control& control, Cell* cell, QLineEdit* edit)
{
    control_ = &control;
    cell_ = cell;
    edit_ = edit;
    // Each begin starts unchanged and without leave, so the first change asks the delegate and
    // reports the beginning again.
    editing_ = false;
    mayEdit_ = false;
    selectAllPending_ = false;
    if (edit_)
        edit_->setFocus(Qt::OtherFocusReason);
    selectAllText();
}

void CellEditor::selectAllText()
{
    if (!edit_)
        return;
    edit_->selectAll();
    // Remembered so typeKey can select everything again if Qt has since dropped the selection.
    selectAllPending_ = true;
}

bool CellEditor::mayBeginEditing()
{
    // Once leave is given or a change was made, the delegate is not asked again until validate or
    // abort clears both flags.
    if (editing_ || mayEdit_)
        return true;
    ControlTextDelegate* d = control_ ? control_->delegate() : nullptr;
    // With no delegate or no control, changes are always allowed.
    mayEdit_ = !d || d->controlTextShouldBeginEditing(control_);
    return mayEdit_;
}

void CellEditor::textEdited()
{
    if (!cell_ || !edit_ || updating_)
        return;
    // A change that came another way than a key (an input method): refused,
    // the line editor shows the cell's text again.
    if (!mayBeginEditing()) {
        // The text is written back under updating_, so a textEdited arriving meanwhile returns at
        // once.
        updating_ = true;
        edit_->setText(QString::fromStdString(cell_->stringValue()));
        updating_ = false;
        return;
    }
    // Only the first accepted change since begin or the last validate sends
    // controlTextDidBeginEditing; every change sends controlTextDidChange.
    bool first = !editing_;
    editing_ = true;
    updating_ = true;
    cell_->setStringValue(edit_->text().toStdString());
    updating_ = false;
    if (ControlTextDelegate* d = control_->delegate()) {
        if (first)
            d->controlTextDidBeginEditing(control_);
        d->controlTextDidChange(control_);
    }
}

bool CellEditor::validate()
{
    // A text nobody changed is left as it was set.
    if (!cell_ || !editing_)
        return true;
    if (Formatter* f = cell_->formatter()) {
        std::unique_ptr<Object> value;
        std::string error;
        std::string text = cell_->stringValue();
        if (!f->getObjectValue(&value, text, &error)) {
            ControlTextDelegate* d = control_->delegate();
            if (!d || !d->controlDidFailToFormatString(control_, text, error)) {
                Application::sharedApplication().beep();
                if (edit_)
                    edit_->selectAll();
                return false;
            }
        } else {
            // The text as the formatter writes it ("2.5" becomes "2.50"), and
            // the value what that text says, so what is seen is what is kept.
            cell_->setObjectValue(std::move(value));
            cell_->setStringValue(cell_->stringValue());
        }
    }
    if (ControlTextDelegate* d = control_->delegate(); d && !d->controlTextShouldEndEditing(control_)) {
        if (edit_)
            edit_->selectAll();
        return false;
    }
    // Clearing both flags makes the next change ask the delegate for leave again and report a new
    // beginning.
    editing_ = false;
    mayEdit_ = false;
    if (ControlTextDelegate* d = control_->delegate())
        d->controlTextDidEndEditing(control_);
    return true;
}

bool CellEditor::end()
{
    if (!validate())
        return false;
    release();
    return true;
}

void CellEditor::release()
{
    if (edit_) {
        edit_->deselect();
        edit_->clearFocus();
    }
    control_ = nullptr;
    cell_ = nullptr;
    edit_ = nullptr;
}

void CellEditor::abort()
{
    selectAllPending_ = false;
    release();
    // abort sends the delegate no end message; the flags are cleared after release so the next
    // begin starts fresh.
    editing_ = false;
    mayEdit_ = false;
}

void CellEditor::typeKey(const Event& event)
{
    if (!cell_ || !edit_)
        return;
    const std::u16string& chars = event.characters();
    char16_t c = chars.empty() ? 0 : chars.front();
    // A key whose first character falls in the range checked here, other than DeleteFunctionKey,
    // counts as a move. It reaches even a non-editable cell and never asks the delegate's leave.
    // An empty event counts as character 0, which is not a move.
    bool moves = c >= 0xF700 && c <= 0xF8FF && c != DeleteFunctionKey;
    if (!cell_->isEnabled() || (!cell_->isEditable() && !moves)) {
        Application::sharedApplication().beep();
        return;
    }
    // A refused key leaves everything as it was, the selection too.
    if (!moves && !mayBeginEditing())
        return;
    // Only a pending select-all is restored, and only when nothing is selected now. A selection
    // the user made afterwards stays as it is.
    if (selectAllPending_ && !edit_->hasSelectedText())
        edit_->selectAll();
    selectAllPending_ = false;
    WidgetHost::replayKey(edit_, event);
}

} // namespace kit::detail
