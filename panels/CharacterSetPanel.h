#pragma once

// A palette of the 256 codes of the documents' character set in the
// current font. Clicking a character types it into the key window as if it
// came from the keyboard; the palette never takes the keyboard itself. It
// follows the font in use (the font panel's while that is visible) whenever
// it is updated on the screen.

#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "appkit/WindowResizeDelegate.h"

#include <optional>
#include <string>

namespace kit {
class Font;
} // namespace kit

class CharacterSetPanel : public kit::Panel, public kit::NibAwaking, public kit::WindowResizeDelegate {
public:
    static constexpr float MaxWidth = 310.0f;
    static constexpr float MaxHeight = 304.0f;

    // The builder of "CharacterSetPanel.nib", which fills the owner's
    // outlet "characterSetPanel".
    static void initialize();

    // The panel is its own delegate, its content resizes its subviews, and
    // its frame is kept under "CharacterSetPanel".
    CharacterSetPanel(const kit::Rect& contentRect, unsigned styleMask);
    std::string className() const override { return "CharacterSetPanel"; }

    // The content grows to MaxWidth × MaxHeight at most.
    kit::Size windowWillResize(kit::Object* sender, kit::Size proposedFrameSize) override;

    // Restores the frame kept under "CharacterSetPanel".
    void awakeFromNib() override;

    bool canBecomeKeyWindow() const override { return false; }
    bool becomesKeyOnlyIfNeeded() const override { return false; }
    // The palette never takes the keyboard, whatever is asked.
    void setBecomesKeyOnlyIfNeeded(bool) override {}

    kit::CellMatrix* characterMatrix() const { return characterMatrix_.get(); }
    // Only a matrix is taken: each cell is titled with the character of its
    // code (row × columns + column); codes that are controls or have no
    // character are inactive. The matrix sends takeCharacterFrom: here.
    void setCharacterMatrix(kit::Object* matrix);

    // The matrix's font, or the user font of 12 points without a matrix.
    kit::Font* font() const;
    // Only while the panel is on the screen, and for another face: the
    // matrix takes that face at its own size, and the title names it.
    void setFont(kit::Font* font);

    // Posts a key-down and a key-up of the selected cell's character.
    void takeCharacterFrom(kit::Object* sender);
    // Follows the font in use.
    void windowDidUpdate(kit::Object* notification);

    // The character that code c of the documents' set posts and shows;
    // nothing for controls (0-31, 127) and codes without a character.
    static std::optional<char32_t> characterForCode(int code);

private:
    kit::WeakRef<kit::CellMatrix> characterMatrix_;
};
