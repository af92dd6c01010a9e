/*
 * Shows a 16 by 16 palette of the codes 0 to 255 of the NeXTSTEP character set and turns a click
 * on a cell into a key-down and key-up event that carries that character. The nib builder makes
 * the panel and its radio matrix, then hands the matrix to setCharacterMatrix, which titles and
 * tags every cell and aims the matrix at takeCharacterFrom:. On each window update,
 * windowDidUpdate picks the font in use and passes it to setFont. setFont changes the cells only
 * while the panel is visible and only for a different face, and it keeps the matrix's point size.
 * The window's delegate limits resizing to MaxWidth by MaxHeight of content.
 */
#include "panels/CharacterSetPanel.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/FontPanel.h"
#include "core/Encoding.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int Columns = 16;
constexpr float CellSide = 18.0f;

// Encodes one code point as UTF-16. A code point from 0x10000 up becomes a surrogate pair: 0x1F600
// less 0x10000 is 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 +
// 0x200 = 0xDE00.
std::u16string utf16(char32_t c)
{
    std::u16string out;
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(char16_t(c));
    }
    return out;
}

} // namespace

void CharacterSetPanel::initialize()
{
    kit::NibLoader::registerNib("CharacterSetPanel.nib", [](kit::NibLoad& load) {
        // The panel starts at its largest content size, and the matrix fills 16 × 18 = 288 points
        // on each side, with 256 / 16 = 16 rows.
        auto panel = std::make_unique<CharacterSetPanel>(kit::makeRect(0, 0, MaxWidth, MaxHeight),
                                                         kit::TitledWindowMask | kit::ClosableWindowMask);
        panel->setTitle(PanelTexts(load.ownerAs<PanelHost>())("CharacterSet", "Character Set"));
        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setBordered(false);
        auto matrix = std::make_unique<kit::CellMatrix>(
            kit::makeRect(11, 8, Columns * CellSide, Columns * CellSide), kit::MatrixMode::Radio,
            std::move(prototype), 256 / Columns, Columns);
        matrix->setCellSize({CellSide, CellSide});
        matrix->setIntercellSpacing({0, 0});
        matrix->setAutoresizingMask(kit::ViewWidthSizable | kit::ViewHeightSizable);
        // setCharacterMatrix gets the pointer that the content view now holds, because the
        // unique_ptr has been moved into the view.
        auto* placed = panel->contentView()->addSubview(std::move(matrix));
        panel->setCharacterMatrix(placed);
        CharacterSetPanel* made = load.addTopLevelObject(std::move(panel));
        return load.connectOutlet("characterSetPanel", made);
    });
}

CharacterSetPanel::CharacterSetPanel(const kit::Rect& contentRect, unsigned styleMask)
    : kit::Panel(contentRect, styleMask)
{
    contentView()->setAutoresizesSubviews(true);
    (void)setFrameAutosaveName("CharacterSetPanel");
    setDelegate(this);
    // Actions are looked up by selector name, so this string must match the one that
    // setCharacterMatrix gives the matrix.
    setAction("takeCharacterFrom:", [this](kit::Object* sender) -> kit::Object* {
        takeCharacterFrom(sender);
        return nullptr;
    });
    setAction("windowDidUpdate:", [this](kit::Object* notification) -> kit::Object* {
        windowDidUpdate(notification);
        return nullptr;
    });
}

kit::Size CharacterSetPanel::windowWillResize(kit::Object*, kit::Size proposed)
{
    // The clamp works on the content rectangle, so the title bar's height is added back on top of
    // MaxHeight. A smaller proposed size passes through unchanged.
    kit::Rect content = contentRectForFrameRect(kit::makeRect(0, 0, proposed.width, proposed.height), styleMask());
    content.size.width = std::min(content.size.width, MaxWidth);
    content.size.height = std::min(content.size.height, MaxHeight);
    return frameRectForContentRect(content, styleMask()).size;
}

void CharacterSetPanel::awakeFromNib() { (void)setFrameUsingName("CharacterSetPanel"); }

std::optional<char32_t> CharacterSetPanel::characterForCode(int code)
{
    // Controls would type Backspace, Return, Escape or Delete.
    if (code < 32 || code == 127 || code > 255)
        return std::nullopt;
    return kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(code));
}

void CharacterSetPanel::setCharacterMatrix(kit::Object* object)
{
    auto* matrix = dynamic_cast<kit::CellMatrix*>(object);
    if (!matrix)
        return;
    characterMatrix_ = kit::WeakRef<kit::CellMatrix>(matrix);
    const int columns = matrix->numberOfColumns();
    for (int row = 0; row < matrix->numberOfRows(); ++row)
        for (int column = 0; column < columns; ++column) {
            kit::Cell* cell = matrix->cellAtRow(row, column);
            // With 16 columns, row 4 and column 1 give code 65, the same code that
            // characterForCode maps.
            const int code = row * columns + column;
            const std::optional<char32_t> character = characterForCode(code);
            std::string title;
            if (character)
                kit::appendUTF8(title, *character);
            cell->setTitle(title);
            cell->setTag(code);
            // A control code, or a code without a character, gives a cell with an empty title that
            // cannot be clicked.
            cell->setEnabled(character.has_value());
            // Each cell's own action is emptied, so the matrix's target and action set below carry
            // the click.
            cell->setAction("");
        }
    matrix->setTarget(this);
    matrix->setAction("takeCharacterFrom:");
    // Reapplies the current font. This does nothing while the panel is off screen, or when the
    // first cell already has a font of its own.
    setFont(font());
}

kit::Font* CharacterSetPanel::font() const
{
    // The first cell's font stands for the whole matrix, because setFont gives every cell the same
    // font.
    const kit::CellMatrix* matrix = characterMatrix_.get();
    if (matrix && matrix->numberOfRows() > 0 && matrix->numberOfColumns() > 0)
        if (kit::Font* own = matrix->cellAtRow(0, 0)->font())
            return own;
    return kit::Font::userFontOfSize(12.0f);
}

void CharacterSetPanel::setFont(kit::Font* newFont)
{
    kit::CellMatrix* matrix = characterMatrix_.get();
    if (!newFont || !matrix || !isVisible())
        return;
    kit::Font* current = font();
    // Skips the update when the face is the same and the first cell already uses it.
    // windowDidUpdate calls this on every update, so most calls end here.
    if (current && newFont->fontName() == current->fontName() &&
        matrix->cellAtRow(0, 0)->font() == current)
        return;
    // The size comes from the matrix, not from the new font: a 24-point face chosen while the
    // cells are at 12 points is set at 12.
    kit::Font* sized = kit::Font::fontWithName(newFont->fontName(), current ? current->pointSize() : 12.0f);
    if (!sized)
        return;
    for (kit::Cell* cell : matrix->cells())
        cell->setFont(sized);
    // The prototype is changed as well, so cells the matrix makes later match the others.
    if (kit::Cell* prototype = matrix->prototype())
        prototype->setFont(sized);
    matrix->setNeedsDisplay(true);
    setTitle(sized->fullName().empty() ? sized->fontName() : sized->fullName());
}

void CharacterSetPanel::takeCharacterFrom(kit::Object* sender)
{
    auto* matrix = dynamic_cast<kit::CellMatrix*>(sender);
    const kit::Cell* cell = matrix ? matrix->selectedCell() : nullptr;
    if (!cell)
        return;
    const std::optional<char32_t> character = characterForCode(cell->tag());
    // Checks the code again and checks that the cell is enabled, so an inactive cell that ends up
    // selected types nothing.
    if (!character || !cell->isEnabled())
        return;
    const std::u16string typed = utf16(*character);
    kit::Application& app = kit::Application::sharedApplication();
    for (kit::EventType type : {kit::EventType::KeyDown, kit::EventType::KeyUp})
        app.postEvent(kit::Event::keyEventWithType(type, {}, 0, 0, windowNumber(), typed, typed, false, 0), false);
}

void CharacterSetPanel::windowDidUpdate(kit::Object*)
{
    kit::FontManager& manager = kit::FontManager::sharedFontManager();
    kit::Font* followed = nullptr;
    kit::FontPanel* fontPanel = kit::FontPanel::sharedFontPanel(false);
    // The order of preference is: the visible font panel's conversion of the palette's font, then
    // the font from whatever answers "font", then the font manager's conversion of its selected
    // font.
    if (fontPanel && fontPanel->isVisible()) {
        followed = fontPanel->panelConvertFont(font());
    } else {
        kit::Application& app = kit::Application::sharedApplication();
        if (kit::Receiver* target = app.targetForAction("font"))
            followed = dynamic_cast<kit::Font*>(target->performSelector("font", nullptr));
        if (!followed)
            followed = manager.convertFont(manager.selectedFont());
    }
    if (followed)
        setFont(followed);
}
