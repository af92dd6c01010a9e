// The interface file "PanelLayoutAccessory.nib": the word processor's
// accessory with its view: the margins, header and footer distances, the
// default tab spacing, the first page number and its format, the page
// arrangement and the sides.

#include "panels/ScrivlyPageLayoutAccessory.h"

#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Object.h"
#include "foundation/ApplicationDelegate.h"

namespace {

constexpr auto& text = applicationString;
constexpr auto& label = kit::TextField::makeLabel;

constexpr float ViewWidth = 440;
constexpr float ViewHeight = 250;

std::unique_ptr<kit::CellMatrix> radioRow(const kit::Rect& frame, const std::vector<std::string>& titles,
                                          float cellWidth)
{
    auto prototype = std::make_unique<kit::ButtonCell>();
    prototype->setButtonType(kit::ButtonType::Radio);
    auto matrix = std::make_unique<kit::CellMatrix>(frame, kit::MatrixMode::Radio, std::move(prototype), 1,
                                                    static_cast<int>(titles.size()));
    matrix->setCellSize({cellWidth, 22});
    matrix->setDrawsBackground(false);
    for (std::size_t tag = 0; tag < titles.size(); ++tag) {
        kit::Cell* cell = matrix->cellAtRow(0, static_cast<int>(tag));
        cell->setTitle(titles[tag]);
        cell->setTag(static_cast<int>(tag));
    }
    return matrix;
}

bool build(kit::NibLoad& load)
{
    auto accessory = std::make_unique<ScrivlyPageLayoutAccessory>();
    ScrivlyPageLayoutAccessory* owner = accessory.get();
    auto view = std::make_unique<kit::View>(kit::makeRect(0, 0, ViewWidth, ViewHeight));

    // A length: its caption, the value field and the unit beside it.
    auto length = [&](float x, float y, const std::string& caption, const char* field, const char* units) {
        view->addSubview(label(kit::makeRect(x, y + 2, 96, 20), caption));
        owner->setOutlet(field, view->addSubview(std::make_unique<kit::TextField>(kit::makeRect(x + 98, y, 70, 22))));
        owner->setOutlet(units, view->addSubview(label(kit::makeRect(x + 172, y + 2, 30, 20), "")));
    };
    view->addSubview(label(kit::makeRect(8, 224, 200, 20), text("LayoutMargins", "Margins")));
    length(8, 198, text("LayoutTop", "Top:"), "topMarginField", "topMarginUnitsField");
    length(222, 198, text("LayoutBottom", "Bottom:"), "bottomMarginField", "bottomMarginUnitsField");
    length(8, 172, text("LayoutLeft", "Left:"), "leftMarginField", "leftMarginUnitsField");
    length(222, 172, text("LayoutRight", "Right:"), "rightMarginField", "rightMarginUnitsField");
    length(8, 146, text("LayoutHeaderFromTop", "Header from top:"), "headersMarginField", "headersMarginUnitsField");
    length(222, 146, text("LayoutHeaderHeight", "Header height:"), "headersHeightField", "headersUnitsField");
    length(8, 120, text("LayoutFooterFromBottom", "Footer from bottom:"), "footersMarginField",
           "footersMarginUnitsField");
    length(222, 120, text("LayoutFooterHeight", "Footer height:"), "footersHeightField", "footersUnitsField");
    length(8, 90, text("LayoutDefaultTabs", "Default tabs:"), "defaultTabsField", "defaultTabsUnitsField");

    view->addSubview(label(kit::makeRect(222, 92, 96, 20), text("LayoutFirstPage", "First page:")));
    owner->setOutlet("numberField", view->addSubview(std::make_unique<kit::TextField>(kit::makeRect(320, 90, 50, 22))));
    // Its item indexes are the numbering formats.
    auto formats = std::make_unique<kit::PopUpButton>(kit::makeRect(374, 90, 60, 22));
    formats->addItemsWithTitles({"1 2 3", "i ii iii", "I II III", "a b c", "A B C"});
    formats->setTarget(owner);
    formats->setAction("changePageFormat:");
    owner->setOutlet("numberPopup", view->addSubview(std::move(formats)));

    // The word processor lays its pages out one way, single-sided: the
    // arrangement shows, but is not the user's to change.
    view->addSubview(label(kit::makeRect(8, 58, 96, 20), text("LayoutPages", "Pages:")));
    auto tiles = radioRow(kit::makeRect(106, 56, 330, 22),
                          {text("LayoutTileAcross", "Across"), text("LayoutTileDown", "Down"),
                           text("LayoutTileStrips", "Strips"), text("LayoutTileFacingAcross", "Facing"),
                           text("LayoutTileFacingStrips", "Facing strips")},
                          66);
    tiles->setTarget(owner);
    tiles->setAction("changeTiling:");
    tiles->setEnabled(false);
    owner->setOutlet("tileMatrix", view->addSubview(std::move(tiles)));
    auto sides = radioRow(kit::makeRect(106, 28, 240, 22),
                          {text("LayoutSingleSided", "Single-sided"), text("LayoutDoubleSided", "Double-sided")}, 120);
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
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        chain[i]->setNextKeyView(chain[i + 1]);

    owner->adoptView(std::move(view));
    ScrivlyPageLayoutAccessory* made = load.addTopLevelObject(std::move(accessory));
    return load.connectOutlet("pageLayoutAccessory", made);
}

} // namespace

void PanelLayoutAccessory::initialize()
{
    kit::registerClass<PanelLayoutAccessory>("PanelLayoutAccessory");
    kit::registerClass<ScrivlyPageLayoutAccessory>("ScrivlyPageLayoutAccessory");
    if (!kit::NibLoader::isRegistered("PanelLayoutAccessory.nib"))
        kit::NibLoader::registerNib("PanelLayoutAccessory.nib", build);
}
