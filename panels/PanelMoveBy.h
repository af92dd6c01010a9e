#pragma once

// Arrange > Move By…: a horizontal and a vertical offset in the document's
// unit. Move shifts the selected items by them; Clone copies the selection
// first and moves the copy, and the panel comes back for the next copy.
// The offsets typed stay for the next time.

#include "appkit/Panel.h"
#include "document/DocumentPanels.h"

namespace kit {
class TextField;
}

class PanelMoveBy : public kit::Panel, public MoveByPanel {
public:
    // What a run ended by Cancel answers.
    static constexpr int Cancel = 0;
    // The largest offset taken, in any unit.
    static constexpr float MaxOffset = 10000.0f;

    // Registers the builder of "PanelMoveBy.nib", which fills the owner's
    // outlet "moveByPanel".
    static void initialize();

    PanelMoveBy();
    std::string className() const override { return "PanelMoveBy"; }

    // ---- MoveByPanel
    // Shows the document's unit beside the fields and runs the panel
    // modally.
    int runModal(const LayoutDocument& document) override;
    void getX(float* x, float* y) const override;

    // A field that holds no number (or one beyond MaxOffset) is refused
    // with a beep and selected; the run goes on.
    void ok(kit::Object* sender);
    void clone(kit::Object* sender);
    void cancel(kit::Object* sender);

    kit::TextField* xField() const { return xField_; }
    kit::TextField* yField() const { return yField_; }
    void setOutlets(kit::TextField* x, kit::TextField* y);

private:
    // The two typed offsets, or false after refusing one.
    bool takeOffsets();
    void stop(int code);

    kit::TextField* xField_ = nullptr;
    kit::TextField* yField_ = nullptr;
    float x_ = 0.0f;
    float y_ = 0.0f;
};
