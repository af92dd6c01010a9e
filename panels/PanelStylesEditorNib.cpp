// The paragraph style editor's window: the name and the two style pop-ups
// at the top, two columns of attributes (each with its defined checkbox at
// the left), the tab ruler across, and the buttons at the bottom.

#include "panels/PanelStylesEditor.h"

#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/ColorWell.h"
#include "appkit/PopUpButton.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Encoding.h"
#include "foundation/Services.h"
#include "foundation/Units.h"
#include "graphics/Font.h"
#include "view/RulerViewInset.h"

#include <algorithm>
#include <cmath>

namespace {

// The panel's content size; rows are placed from near the top (y starts at kHeight - 34) and each
// following row's y is lower, so the window's coordinates grow upwards.
constexpr float kWidth = PanelStylesEditor::ContentWidth;
constexpr float kHeight = PanelStylesEditor::ContentHeight;
// kRow is the step between rows; kColumn is the x at which the right column of attributes starts.
constexpr float kRow = 26.0f;
constexpr float kColumn = 300.0f;
// Room around a caption's text: the field's margins, the box and its gap.
constexpr float kPadding = 6.0f;

// Adds each control to the content view, makes the editor its target and registers it with the
// editor's setOutlet. Fields, pop-ups and matrices always register an outlet, toggles only when
// given one, and plain buttons never do.
class Builder {
public:
    Builder(kit::View* content, PanelStylesEditor* owner)
        : content_(content), owner_(owner), font_(PanelStylesEditor::captionFont())
    {
    }

    // Answers the view addSubview hands back, which the callers cast to the type they made.
    kit::View* add(std::unique_ptr<kit::View> view) { return content_->addSubview(std::move(view)); }

    // Widths that hold a caption in the captions' font: a label's, and a
    // checkbox's or radio button's with its box.
    float labelWidth(const std::string& title) const
    {
        // The caption's measured width plus kPadding, rounded up: a caption 40.3 wide gives
        // ceil(46.3) = 47.
        return std::ceil(PanelStylesEditor::captionWidth(title) + kPadding);
    }
    float boxWidth(const std::string& title) const
    {
        // The same with the 20-point box added: a caption 40.3 wide gives ceil(66.3) = 67.
        return std::ceil(PanelStylesEditor::CaptionBoxWidth + PanelStylesEditor::captionWidth(title) + kPadding);
    }

    void label(float x, float y, float width, const std::string& title, int tag = 0)
    {
        // The width passed is only a minimum: a label is never narrower than its caption needs.
        auto field = kit::TextField::makeLabel(kit::makeRect(x, y, std::max(width, labelWidth(title)), 20), title);
        field->setTag(tag);
        field->setFont(font_);
        add(std::move(field));
    }

    kit::TextField* field(const char* outlet, float x, float y, float width, const char* action)
    {
        // An action is set only when one is given, so the measured fields and the bullet fields
        // send none and are read only when editing ends or the panel is saved.
        auto made = std::make_unique<kit::TextField>(kit::makeRect(x, y, width, 22));
        made->setTarget(owner_);
        if (action)
            made->setAction(action);
        auto* raw = static_cast<kit::TextField*>(add(std::move(made)));
        owner_->setOutlet(outlet, raw);
        return raw;
    }

    kit::Button* button(float x, float y, float width, const std::string& title, const char* action)
    {
        auto made = std::make_unique<kit::Button>(kit::makeRect(x, y, width, 24), title);
        made->setTarget(owner_);
        made->setAction(action);
        return static_cast<kit::Button*>(add(std::move(made)));
    }

    kit::Button* toggle(const char* outlet, float x, float y, float width, const std::string& title,
                        const char* action)
    {
        // The asked width is widened to what the title needs, like a label's.
        kit::Button* made = button(x, y, std::max(width, boxWidth(title)), title, action);
        made->setButtonType(kit::ButtonType::Switch);
        made->setFont(font_);
        if (outlet)
            owner_->setOutlet(outlet, made);
        return made;
    }

    // A defined checkbox, titled by what it stands for.
    void defined(const char* outlet, float x, float y, const std::string& caption)
    {
        // Width 0 makes the checkbox exactly as wide as its caption; a click reaches
        // windowChanged:, which ticks nothing for it and only marks the panel edited.
        toggle(outlet, x, y, 0, caption, "windowChanged:");
    }

    // Radio buttons in rows of at most `across`, each as wide as the widest
    // title needs; the matrix's top is at y + 22 (it grows downwards).
    kit::CellMatrix* matrix(const char* outlet, float x, float y, float width,
                            const std::vector<std::pair<int, std::string>>& cells, int across = 4)
    {
        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setButtonType(kit::ButtonType::Radio);
        prototype->setFont(font_);
        const int count = int(cells.size());
        // Columns never exceed the cell count, and rows are rounded up: the four widow cells two
        // across give 2 columns and 2 rows, so height = 22*2 + 4 = 48 and the rect's bottom is y +
        // 22 - 48 = y - 26.
        const int columns = std::min(count, across);
        const int rows = (count + columns - 1) / columns;
        // Each cell gets its share of the width, widened to the widest title's box width: 150
        // across 2 columns starts at 75.
        float cellWidth = width / float(columns);
        for (const auto& cell : cells)
            cellWidth = std::max(cellWidth, boxWidth(cell.second));
        const float height = 22 * float(rows) + 4 * float(rows - 1);
        auto made = std::make_unique<kit::CellMatrix>(
            kit::makeRect(x, y + 22 - height, cellWidth * float(columns), height), kit::MatrixMode::Radio,
            std::move(prototype), rows, columns);
        made->setCellSize({cellWidth, 22});
        made->setIntercellSpacing({0, 4});
        for (int i = 0; i < count; ++i) {
            // Cells fill row by row: cell i goes to row i / columns, column i % columns. The tag
            // is the value the save reads back with selectedTag.
            kit::Cell* cell = made->cellAtRow(i / columns, i % columns);
            cell->setTag(cells[std::size_t(i)].first);
            cell->setTitle(cells[std::size_t(i)].second);
        }
        made->setTarget(owner_);
        made->setAction("windowChanged:");
        auto* raw = static_cast<kit::CellMatrix*>(add(std::move(made)));
        owner_->setOutlet(outlet, raw);
        return raw;
    }

    kit::PopUpButton* popup(const char* outlet, float x, float y, float width, const char* action)
    {
        // Pop-ups are 22 high like the fields, so they line up with the row's checkbox.
        auto made = std::make_unique<kit::PopUpButton>(kit::makeRect(x, y, width, 22));
        made->setTarget(owner_);
        made->setAction(action);
        auto* raw = static_cast<kit::PopUpButton*>(add(std::move(made)));
        owner_->setOutlet(outlet, raw);
        return raw;
    }

    // A measured field: its defined checkbox, the field and (for lengths)
    // the unit's label.
    void measure(const char* definedOutlet, const std::string& caption, const char* outlet, float x, float y,
                 bool length)
    {
        // Without a defined checkbox (the right and first-line indents) the caption is a plain
        // label where the checkbox would stand, 20 in; the field is always at x + 112, 70 wide.
        if (definedOutlet)
            defined(definedOutlet, x, y, caption);
        else
            label(x + 20, y, 88, caption);
        field(outlet, x + 112, y, 70, nullptr);
        if (length)
            label(x + 186, y, 26, UnitsAbbreviationText(UNITS_POINTS, servicesOf(owner_->panelHost())), UNITS_LABEL_TAG);
    }

private:
    kit::View* content_;
    PanelStylesEditor* owner_;
    kit::Font* font_;
};

} // namespace

// The host is set before any control is built, since the builder's measure asks the editor's
// panelHost for the unit text.
std::unique_ptr<PanelStylesEditor> makePanelStylesEditor(PanelHost* host)
{
    auto editor = std::make_unique<PanelStylesEditor>();
    PanelStylesEditor* owner = editor.get();
    owner->setPanelHost(host);
    const PanelTexts text(host);
    owner->setTitle(text("EditStyle", "Paragraph Style"));
    kit::View* content = owner->contentView();
    Builder b(content, owner);

    // Name and the two style pop-ups.
    float y = kHeight - 34;
    // The name field starts the top row; each later row is kRow lower.
    b.label(12, y, 100, text("StyleName", "Name:"));
    kit::TextField* name = b.field("nameField", 124, y, 300, "changeName:");
    y -= kRow;
    // The right column later returns to `top`, so both columns start on the same row below the two
    // pop-ups.
    b.defined("isBasedOnStyleDefined", 12, y, text("BasedOn", "Based on"));
    b.popup("basedOnStylePopupButton", 124, y, 160, "setBasedOnStyle:");
    b.defined("isNextStyleDefined", 292, y, text("StyleAfter", "Next:"));
    b.popup("styleAfterPopupButton", 404, y, 144, "setStyleAfter:");
    y -= kRow + 6;
    const float top = y;

    // Left column: alignment, font, colour, flags, widows, bullet, level.
    b.defined("isAlignmentDefined", 12, y, text("Alignment", "Alignment"));
    // The tags, not the cells' order, are what the style's alignment receives: L 0, C 2, R 1, J 3.
    b.matrix("alignment", 124, y, 150, {{0, "L"}, {2, "C"}, {1, "R"}, {3, "J"}});
    y -= kRow;
    b.defined("isFontDefined", 12, y, text("Font", "Font"));
    kit::TextField* font = b.field("fontField", 124, y, 110, "runFontPanel:");
    // The font is shown, not typed: the field and the Set button both run the font panel.
    font->setEditable(false);
    b.button(238, y, 36, text("Set", "Set…"), "runFontPanel:");
    y -= kRow;
    b.defined("isColorDefined", 12, y, text("Color", "Color"));
    {
        auto well = std::make_unique<kit::ColorWell>(kit::makeRect(124, y, 44, 22));
        well->setTarget(owner);
        well->setAction("windowChanged:");
        // The outlet is the pointer addSubview answers, as the well itself is owned by the content
        // view.
        owner->setOutlet("textColor", b.add(std::move(well)));
    }
    y -= kRow;
    b.defined("isParaFlagsDefined", 12, y, text("ParaFlags", "Typesetting"));
    {
        // Two rows of flags, the second column after the wider first one.
        const std::string ligatures = text("Ligatures", "Ligatures");
        const std::string hung = text("HungPunctuation", "Hang punct.");
        // Both rows' second toggles start at the same x, after the wider of the two first-row
        // titles plus a 4-point gap.
        const float second = 124 + std::max(b.boxWidth(ligatures), b.boxWidth(hung)) + 4;
        b.toggle("ligatures", 124, y, 74, ligatures, "windowChanged:");
        b.toggle("autoKern", second, y, 74, text("AutoKern", "Kerning"), "windowChanged:");
        y -= kRow;
        b.toggle("hungPunctuation", 124, y, 74, hung, "windowChanged:");
        b.toggle("hyphenate", second, y, 74, text("Hyphenate", "Hyphenate"), "windowChanged:");
    }
    y -= kRow;
    b.defined("isWidowControlDefined", 12, y, text("WidowControl", "Widows"));
    // Two across makes this matrix two rows tall, so the next row is 2 * kRow lower.
    b.matrix("widowControl", 124, y, 150, {{-2, "Next"}, {-1, "Keep"}, {0, "None"}, {1, "Widow"}}, 2);
    y -= 2 * kRow;
    b.defined("isColumnStartDefined", 12, y, text("ColumnStart", "Column"));
    b.toggle("startColumnTop", 124, y, 150, text("StartColumnTop", "Start at top of column"), "windowChanged:");
    y -= kRow;
    b.defined("isBulletDefined", 12, y, text("Bullet", "Bullet"));
    // The bullet's text, x offset and y offset share the one bullet checkbox; none of the three
    // fields sends an action.
    kit::TextField* bullet = b.field("bulletText", 124, y, 40, nullptr);
    b.field("bulletX", 168, y, 52, nullptr);
    b.field("bulletY", 222, y, 52, nullptr);
    y -= kRow;
    // The level is a count, not a length, so it gets no unit label.
    b.measure("isAutonumberLevelDefined", text("AutonumberLevel", "Level"), "autonumberLevel", 12, y, false);

    // Right column: spacing, leading, indents, spaces.
    y = top;
    b.measure("isWordSpaceDefined", text("WordSpace", "Word space"), "wordSpace", kColumn, y, false);
    y -= kRow;
    b.measure("isTrackingDefined", text("Tracking", "Tracking"), "tracking", kColumn, y, false);
    y -= kRow;
    b.measure("isLeadingDefined", text("Leading", "Leading"), "leading", kColumn, y, false);
    y -= kRow;
    // The automatic-leading toggle sits under the leading field and has no defined checkbox of its
    // own; windowChanged: ticks the leading bit for it.
    b.toggle("autoLeading", kColumn + 112, y, 120, text("AutoLeading", "Automatic"), "windowChanged:");
    y -= kRow;
    b.measure("isLineSpacingDefined", text("LineSpacing", "Spacing"), "lineSpacing", kColumn, y, false);
    y -= kRow;
    // The left indent's checkbox stands for all three indents; right and first-line get plain
    // labels.
    b.measure("isIndentDefined", text("IndentLeft", "Left"), "indentLeft", kColumn, y, true);
    y -= kRow;
    b.measure(nullptr, text("IndentRight", "Right"), "indentRight", kColumn, y, true);
    y -= kRow;
    b.measure(nullptr, text("IndentFirst", "First"), "indentDeltaFirst", kColumn, y, true);
    y -= kRow;
    b.measure("isSpaceBeforeDefined", text("SpaceBefore", "Before"), "spaceBefore", kColumn, y, true);
    y -= kRow;
    b.measure("isSpaceAfterDefined", text("SpaceAfter", "After"), "spaceAfter", kColumn, y, true);
    y -= kRow;
    b.measure("isSpaceBetweenDefined", text("SpaceBetween", "Between"), "spaceBetween", kColumn, y, true);
    y -= kRow + 8;

    // The tab ruler, scrolled sideways when the page is wider than the panel.
    b.defined("isRulerDefined", 12, y, text("Tabs", "Tabs"));
    // The ruler row sits 36 below the Tabs checkbox.
    y -= 36;
    {
        // The scroll view spans the content less 12-point margins and holds a 612-wide ruler.
        auto scroll = std::make_unique<kit::ScrollView>(kit::makeRect(12, y, kWidth - 24, 34));
        scroll->setHasHorizontalScroller(false);
        auto ruler = std::make_unique<RulerViewInset>(kit::makeRect(0, 0, 612, 32));
        // The outlet is taken before the ruler moves into the scroll view, which then owns it; the
        // pointer stays valid.
        owner->setOutlet("ruler", ruler.get());
        scroll->setDocumentView(std::move(ruler));
        b.add(std::move(scroll));
    }

    // The buttons.
    b.button(12, 12, 90, text("Cancel", "Cancel"), "cancel:");
    b.button(kWidth - 330, 12, 100, text("SaveStyle", "Save"), "saveOnly:");
    b.button(kWidth - 222, 12, 100, text("ApplyStyle", "Apply"), "saveAndApplyUnforced:");
    kit::Button* all = b.button(kWidth - 114, 12, 102, text("ApplyStyleAll", "Apply to All"), "saveAndApplyForced:");
    // Return triggers Apply to All, the forced save and apply.
    all->setKeyEquivalent("\r");

    // Moving on from the name field goes to the bullet text field.
    name->setNextText(bullet);
    // Waking comes last, once every outlet has been set.
    owner->awakeFromNib();
    return editor;
}

// Helvetica at CaptionFontSize; captionWidth copes with this answering nil.
kit::Font* PanelStylesEditor::captionFont() { return kit::Font::fontWithName("Helvetica", CaptionFontSize); }

float PanelStylesEditor::captionWidth(const std::string& caption)
{
    // The caption is measured in the NeXTSTEP encoding the documents use, falling back to its
    // UTF-8 bytes when it cannot be converted.
    const std::string bytes = kit::fromUTF8(kit::Encoding::NeXTSTEP, caption).value_or(caption);
    if (const kit::Font* font = captionFont())
        return font->widthOfString(bytes);
    // No metrics: as wide as the widest letters.
    return float(bytes.size()) * CaptionFontSize;
}
