#pragma once

#include "appkit/Responder.h"

namespace kit {

class Control;
class Font;
class Object;
class Window;

// The object a window's text fields edit through: one a window shares among
// its fields, or one the window's delegate gives a field of its own
// (WindowFieldEditorDelegate). It knows the field being edited and the font
// of the text; with the font panel in use for it, the font panel's choice
// becomes that font, which the field's delegate takes when the editing ends.
// The typing itself stays in the field's own line editor.
class FieldEditor : public Responder {
public:
    FieldEditor();
    std::string className() const override { return "NSText"; }

    // The field being edited; nil between editings.
    Control* editedControl() const;
    // The font of the text being edited: the field's, at the start.
    Font* font() const { return font_; }
    void setFont(Font* font) { font_ = font; }
    bool usesFontPanel() const { return usesFontPanel_; }
    void setUsesFontPanel(bool flag) { usesFontPanel_ = flag; }
    // From the font panel (when it is in use for this editor): the font,
    // converted by the font manager; true when it took the choice.
    bool changeFont(Object* sender);

    // Sent by a field as it becomes and stops being first responder.
    void beginEditing(Control* control);
    void endEditing(Control* control);

private:
    WeakRef<Control> edited_;
    Font* font_ = nullptr; // fonts live as long as the program
    bool usesFontPanel_ = false;
};

// A window's delegate that gives some fields an editor of their own
// ("fieldEditor:forObject:"); nil leaves them the window's shared one.
class WindowFieldEditorDelegate {
public:
    virtual ~WindowFieldEditorDelegate() = default;
    virtual FieldEditor* fieldEditorForObject(Window* window, bool create, Object* object) = 0;
};

} // namespace kit
