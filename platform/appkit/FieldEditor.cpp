/*
 * Tracks the control being edited, through a weak reference, and the font of its text. A
 * "changeFont:" action replaces that font with the font manager's conversion while the font panel
 * is in use.
 */
#include "appkit/FieldEditor.h"

#include "appkit/Control.h"
#include "graphics/FontManager.h"

namespace kit {

FieldEditor::FieldEditor()
{
    // The action answers the editor when the font was taken, and nil otherwise.
    setAction("changeFont:", [this](Object* sender) -> Object* { return changeFont(sender) ? this : nullptr; });
}

Control* FieldEditor::editedControl() const
{
    return edited_.get();
}

bool FieldEditor::changeFont(Object*)
{
    if (!usesFontPanel_ || !editedControl() || !font_)
        return false;
    if (Font* converted = FontManager::sharedFontManager().convertFont(font_))
        font_ = converted;
    return true;
}

void FieldEditor::beginEditing(Control* control)
{
    edited_ = WeakRef<Control>(control);
    font_ = control ? control->font() : nullptr;
}

void FieldEditor::endEditing(Control* control)
{
    // Only the control being edited clears the reference; an end from any other control is
    // ignored.
    if (edited_.get() == control)
        edited_ = WeakRef<Control>();
}

} // namespace kit
