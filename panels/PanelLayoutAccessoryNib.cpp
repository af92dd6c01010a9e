// The interface file "PanelLayoutAccessory.nib": the word processor's
// accessory with its view: the margins, header and footer distances, the
// default tab spacing, the first page number and its format, the page
// arrangement and the sides.

#include "panels/ScrivlyPageLayoutAccessory.h"

#include "app/PanelHost.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Object.h"

namespace {

// A reference to the label factory; each call below makes a new caption field that the view then
// holds.
constexpr auto& label = kit::TextField::makeLabel;

// Every frame below fits inside this view: the right column starts at x 224, and its unit labels
// end at 224 + 188 + 24 = 436, within the 440 width.
constexpr float ViewWidth = 440;
constexpr float ViewHeight = 300;

// Radio cells one above the other, tagged from 0 at the top.
std::unique_ptr<kit::CellMatrix> radioColumn(const kit::Rect& frame, const std::vector<std::string>& titles)
{
    // The matrix makes its cells from this radio prototype, so every cell is a radio button.
    auto prototype = std::make_unique<kit::ButtonCell>();
    prototype->setButtonType(kit::ButtonType::Radio);
    // One row for each title and a single column, so five titles give a 5 × 1 matrix.
    auto matrix = std::make_unique<kit::CellMatrix>(frame, kit::MatrixMode::Radio, std::move(prototype),
                                                    static_cast<int>(titles.size()), 1);
    // Each cell takes the full frame width and 20 points of height, so the 100-high frame of the
    // five arrangements holds exactly five rows.
    matrix->setCellSize({frame.size.width, 20});
    matrix->setDrawsBackground(false);
    // The tag is the row index, so a selected tag names the choice by its position: with the
    // arrangement titles below, "Down" answers tag 1.
    for (std::size_t tag = 0; tag < titles.size(); ++tag) {
        kit::Cell* cell = matrix->cellAtRow(static_cast<int>(tag), 0);
        cell->setTitle(titles[tag]);
        cell->setTag(static_cast<int>(tag));
    }
    return matrix;
}

// Builds the accessory and its view, names each control to the accessory through setOutlet, links
// the tab order, and only then moves the accessory into the load. Its answer is whether the load's
// "pageLayoutAccessory" outlet took the accessory.
bool build(kit::NibLoad& load)
{
    const PanelTexts text(load.ownerAs<PanelHost>());
    auto accessory = std::make_unique<ScrivlyPageLayoutAccessory>();
    // The raw pointer serves as outlet holder and action target while the unique_ptr still owns
    // the accessory; the load takes ownership only at the end.
    ScrivlyPageLayoutAccessory* owner = accessory.get();
    auto view = std::make_unique<kit::View>(kit::makeRect(0, 0, ViewWidth, ViewHeight));

    // A length: its caption, the value field and the unit beside it.
    auto length = [&](float x, float y, const std::string& caption, const char* field, const char* units) {
        // The caption sits 2 points above the field's y, which centres its 20-point height against
        // the 22-point field.
        view->addSubview(label(kit::makeRect(x, y + 2, 118, 20), caption));
        // The value field starts 120 points right of the caption and the unit label 188 points
        // right of it. A row at x 224 puts the field at 344–408 and its unit at 412–436.
        owner->setOutlet(field, view->addSubview(std::make_unique<kit::TextField>(kit::makeRect(x + 120, y, 64, 22))));
        // The unit label is made empty; it is an outlet so that the accessory can write the unit
        // into it.
        owner->setOutlet(units, view->addSubview(label(kit::makeRect(x + 188, y + 2, 24, 20), "")));
    };
    view->addSubview(label(kit::makeRect(8, 274, 200, 20), text("LayoutMargins", "Margins")));
    // The rows pair a left column at x 8 with a right column at x 224, each row 26 points below
    // the one before it.
    length(8, 248, text("LayoutTop", "Top:"), "topMarginField", "topMarginUnitsField");
    length(224, 248, text("LayoutBottom", "Bottom:"), "bottomMarginField", "bottomMarginUnitsField");
    length(8, 222, text("LayoutLeft", "Left:"), "leftMarginField", "leftMarginUnitsField");
    length(224, 222, text("LayoutRight", "Right:"), "rightMarginField", "rightMarginUnitsField");
    length(8, 196, text("LayoutHeaderMargin", "Header margin:"), "headersMarginField", "headersMarginUnitsField");
    length(224, 196, text("LayoutHeaderHeight", "Header height:"), "headersHeightField", "headersUnitsField");
    length(8, 170, text("LayoutFooterMargin", "Footer margin:"), "footersMarginField",
           "footersMarginUnitsField");
    length(224, 170, text("LayoutFooterHeight", "Footer height:"), "footersHeightField", "footersUnitsField");
    // Default tabs stands alone, 30 points below the footer row; the first-page controls fill the
    // right half of its row.
    length(8, 140, text("LayoutDefaultTabs", "Default tabs:"), "defaultTabsField", "defaultTabsUnitsField");

    view->addSubview(label(kit::makeRect(224, 142, 80, 20), text("LayoutFirstPage", "First page:")));
    owner->setOutlet("numberField", view->addSubview(std::make_unique<kit::TextField>(kit::makeRect(306, 140, 50, 22))));
    // Its item indexes are the numbering formats.
    auto formats = std::make_unique<kit::PopUpButton>(kit::makeRect(360, 140, 76, 22));
    // The order of the titles is the order of the formats: moving or inserting a title changes the
    // format that an index selects.
    formats->addItemsWithTitles({"1 2 3", "i ii iii", "I II III", "a b c", "A B C"});
    formats->setTarget(owner);
    // Choosing a format sends changePageFormat: to the accessory.
    formats->setAction("changePageFormat:");
    owner->setOutlet("numberPopup", view->addSubview(std::move(formats)));

    // The word processor lays its pages out one way, single-sided: the
    // arrangement shows, but is not the user's to change.
    view->addSubview(label(kit::makeRect(8, 112, 200, 20), text("LayoutPages", "Pages:")));
    auto tiles = radioColumn(kit::makeRect(8, 8, 208, 100),
                             {text("LayoutTileAcross", "Across"), text("LayoutTileDown", "Down"),
                              text("LayoutTileStrips", "Down, runs as strips"),
                              text("LayoutTileFacingAcross", "Facing, across"),
                              text("LayoutTileFacingStrips", "Facing, runs as strips")});
    tiles->setTarget(owner);
    tiles->setAction("changeTiling:");
    // The matrix is disabled but still an outlet, so the accessory can show the arrangement that
    // is in force.
    tiles->setEnabled(false);
    owner->setOutlet("tileMatrix", view->addSubview(std::move(tiles)));
    view->addSubview(label(kit::makeRect(224, 112, 200, 20), text("LayoutSides", "Sides:")));
    // Two 20-point rows make the 40-point height: y 68 to 108, just under the "Sides:" label at
    // 112.
    auto sides = radioColumn(kit::makeRect(224, 68, 208, 40),
                             {text("LayoutSingleSided", "Single-sided"), text("LayoutDoubleSided", "Double-sided")});
    sides->setTarget(owner);
    sides->setAction("changeSided:");
    sides->setEnabled(false);
    owner->setOutlet("sidedRadio", view->addSubview(std::move(sides)));

    // Tab goes through the fields row by row;
    // the panel's own controls lead to the first and follow the last.
    kit::TextField* chain[] = {owner->numberField(),        owner->defaultTabsField(),   owner->topMarginField(),
                               owner->bottomMarginField(),  owner->leftMarginField(),    owner->rightMarginField(),
                               owner->headersMarginField(), owner->headersHeightField(), owner->footersMarginField(),
                               owner->footersHeightField()};
    // Each field names the next one; `i + 1 < size` stops before the last field, so the ten fields
    // get nine links. The accessors read outlets set above, so this must come after them.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        chain[i]->setNextKeyView(chain[i + 1]);

    // The view goes to the accessory only once every subview has been added to it.
    owner->adoptView(std::move(view));
    ScrivlyPageLayoutAccessory* made = load.addTopLevelObject(std::move(accessory));
    // The builder's answer is the outcome of this connection alone.
    return load.connectOutlet("pageLayoutAccessory", made);
}

} // namespace

// Registers both class names each time it is called, but registers the nib builder only if no
// builder is yet registered under that name.
void PanelLayoutAccessory::initialize()
{
    kit::registerClass<PanelLayoutAccessory>("PanelLayoutAccessory");
    kit::registerClass<ScrivlyPageLayoutAccessory>("ScrivlyPageLayoutAccessory");
    if (!kit::NibLoader::isRegistered("PanelLayoutAccessory.nib"))
        kit::NibLoader::registerNib("PanelLayoutAccessory.nib", build);
}
