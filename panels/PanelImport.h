#pragma once

// The options of placing a PostScript file of several pages, one picture a
// page: lock the pictures, place them above the others, centre them on
// their pages, and their scale in per cent. Run modally from the placing
// alert's Options button; 1 for OK, 0 for Cancel.

#include "appkit/Panel.h"
#include "document/DocumentPanels.h"

namespace kit {
class Button;
class TextField;
}
class Strings;

class PanelImport : public kit::Panel, public ImportPanel {
public:
    static constexpr float MinScale = 1.0f;
    static constexpr float MaxScale = 1000.0f;
    // What a scale that is no number reads as.
    static constexpr float DefaultScale = 100.0f;

    // Registers the class and the builder of "PanelImport.nib".
    static void initialize();

    // strings: the texts shown; nil for the fallback texts.
    explicit PanelImport(const Strings* strings = nullptr);
    std::string className() const override { return "PanelImport"; }

    int runModal() override;
    void ok(kit::Object* sender);
    void cancel(kit::Object* sender);

    bool importLock() const override;
    bool importAbove() const override;
    bool importCenter() const override;
    // The field's per cent, kept from 1 to 1000; a value brought inside (or
    // no number, read as 100) is written back into the field.
    float importScale() override;

    // ---- The controls.
    kit::Button* lockSwitch() const { return importLock_; }
    kit::Button* aboveSwitch() const { return importAbove_; }
    kit::Button* centerSwitch() const { return importCenter_; }
    kit::TextField* scaleField() const { return importScale_; }
    kit::Button* okButton() const { return ok_; }
    kit::Button* cancelButton() const { return cancel_; }

private:
    kit::Button* importLock_ = nullptr;
    kit::TextField* importScale_ = nullptr;
    kit::Button* importAbove_ = nullptr;
    kit::Button* importCenter_ = nullptr;
    kit::Button* ok_ = nullptr;
    kit::Button* cancel_ = nullptr;
};
