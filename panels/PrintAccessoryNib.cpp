// The interface file "PrintAccessory.nib": the small view (crop marks,
// bleed, Options) and the large one (the plate, the custom colours, the
// halftone screen, negative and emulsion down, colour preview, crop marks
// and bleed again, Fewer).

#include "panels/PrintAccessory.h"

#include "app/PanelHost.h"
#include "appkit/Box.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Object.h"

namespace {

// Makes the static captions beside the fields and the list.
constexpr auto& label = kit::TextField::makeLabel;
// The width shared by the small and the large view, 360 points.
constexpr float Width = 360;

// Every button targets the accessory with the given action name. The default type gives push
// buttons; Switch is passed for the check boxes.
std::unique_ptr<kit::Button> button(const kit::Rect& frame, const std::string& title, PrintAccessory* target,
                                    const char* action, kit::ButtonType type = kit::ButtonType::MomentaryLight)
{
    auto made = std::make_unique<kit::Button>(frame, title, type);
    made->setTarget(target);
    made->setAction(action);
    return made;
}

// A matrix of switch (or radio) cells, one a row, titled and tagged in order.
std::unique_ptr<kit::CellMatrix> cells(const kit::Rect& frame, kit::MatrixMode mode, kit::ButtonType type,
                                       const std::vector<std::string>& titles, int columns = 1)
{
    auto prototype = std::make_unique<kit::ButtonCell>();
    prototype->setButtonType(type);
    const int count = int(titles.size());
    // Rows are rounded up: six titles in two columns give 3 rows, and five titles would also give
    // 3, leaving one cell untitled and untagged.
    const int rows = (count + columns - 1) / columns;
    auto matrix = std::make_unique<kit::CellMatrix>(frame, mode, std::move(prototype), rows, columns);
    // The cell width splits the frame evenly: the plate matrix's 150 over 2 columns gives 75, and
    // every cell is 20 high.
    matrix->setCellSize({frame.size.width / float(columns), 20});
    matrix->setIntercellSpacing({0, 2});
    matrix->setDrawsBackground(false);
    for (int i = 0; i < count; ++i)
        if (kit::Cell* cell = matrix->cellAtRow(i / columns, i % columns)) {
            cell->setTitle(titles[std::size_t(i)]);
            cell->setTag(i);
        }
    return matrix;
}

bool build(kit::NibLoad& load)
{
    const PanelTexts text(load.ownerAs<PanelHost>());
    auto accessory = std::make_unique<PrintAccessory>();
    PrintAccessory* owner = accessory.get();
    // The result of setOutlet is ignored. Each addSubview result is passed straight on, so the
    // outlet receives the control that was just added.
    const auto outlet = [owner](const char* name, kit::Object* object) { owner->setOutlet(name, object); };

    // The small view, 34 high, holds crop marks, bleed and the Options button.
    auto small = std::make_unique<kit::View>(kit::makeRect(0, 0, Width, 34));
    outlet("cropMarks", small->addSubview(button(kit::makeRect(10, 6, 110, 22), text("CropMarks", "Crop marks"), owner,
                                                 "takeSwitch:", kit::ButtonType::Switch)));
    outlet("bleed", small->addSubview(button(kit::makeRect(125, 6, 90, 22), text("Bleed", "Bleed"), owner,
                                             "takeSwitch:", kit::ButtonType::Switch)));
    // Options needs no outlet; its target and action are enough.
    small->addSubview(button(kit::makeRect(260, 6, 90, 24), text("PrintOptions", "Options…"), owner, "showOptions:"));

    auto large = std::make_unique<kit::View>(kit::makeRect(0, 0, Width, 254));
    auto plates = std::make_unique<kit::Box>(kit::makeRect(10, 92, 165, 130), text("PrintPlate", "Plate"));
    // The titles follow PlateTag order, so tags 0 to 5 are Cyan to Proof, laid out in 2 columns of
    // 3 rows.
    auto matrix = cells(kit::makeRect(4, 4, 150, 64), kit::MatrixMode::Radio, kit::ButtonType::Radio,
                        {text("PlateCyan", "Cyan"), text("PlateMagenta", "Magenta"), text("PlateYellow", "Yellow"),
                         text("PlateBlack", "Black"), text("PlateCustom", "Custom"), text("PlateProof", "Proof")},
                        2);
    matrix->setTarget(owner);
    matrix->setAction("selectPlate:");
    outlet("matrix", plates->contentView()->addSubview(std::move(matrix)));
    large->addSubview(std::move(plates));

    auto scroll = std::make_unique<kit::ScrollView>(kit::makeRect(185, 122, 165, 96));
    scroll->setHasVerticalScroller(true);
    // The list starts with no rows, no cell prototype and zero height; addCustomColor adds the
    // rows. Its pointer is saved before the scroll view takes ownership.
    auto list = std::make_unique<kit::CellMatrix>(kit::makeRect(0, 0, 148, 0), kit::MatrixMode::Radio, nullptr, 0, 1);
    list->setCellSize({148, 18});
    list->setIntercellSpacing({0, 0});
    kit::CellMatrix* listMade = list.get();
    scroll->setDocumentView(std::move(list));
    // The outlet is set through the saved pointer, because list is empty after the move.
    outlet("customList", listMade);
    large->addSubview(std::move(scroll));
    large->addSubview(label(kit::makeRect(185, 100, 165, 18), text("PrintCustomColors", "Custom colours")));

    outlet("useDetails", large->addSubview(button(kit::makeRect(10, 66, 160, 22), text("PrintDetails", "Details"),
                                                  owner, "toggleDetails:", kit::ButtonType::Switch)));
    large->addSubview(label(kit::makeRect(10, 40, 90, 20), text("HalftoneFreq", "Frequency:")));
    outlet("halftoneFreq", large->addSubview(std::make_unique<kit::TextField>(kit::makeRect(100, 40, 60, 22))));
    large->addSubview(label(kit::makeRect(10, 12, 90, 20), text("HalftoneAngle", "Angle:")));
    outlet("halftoneAngle", large->addSubview(std::make_unique<kit::TextField>(kit::makeRect(100, 12, 60, 22))));

    auto emulsion = cells(kit::makeRect(185, 50, 165, 42), kit::MatrixMode::Highlight, kit::ButtonType::Switch,
                          {text("PrintNegative", "Negative"), text("EmulsionDown", "Emulsion down")});
    // Negative and emulsion down are the emulsion matrix's two cells, rows 0 and 1, taken before
    // the matrix moves into the large view.
    outlet("negative", emulsion->cellAtRow(0, 0));
    outlet("emulsionDown", emulsion->cellAtRow(1, 0));
    outlet("emulsionMatrix", large->addSubview(std::move(emulsion)));
    auto check = cells(kit::makeRect(185, 26, 165, 20), kit::MatrixMode::Highlight, kit::ButtonType::Switch,
                       {text("ColorPreview", "Colour preview")});
    outlet("colorPreview", check->cellAtRow(0, 0));
    outlet("checkMatrix", large->addSubview(std::move(check)));

    // The large view's own crop marks and bleed share the takeSwitch: action, which keeps them
    // equal to the small view's.
    outlet("cropMarksLarge", large->addSubview(button(kit::makeRect(10, 228, 110, 22), text("CropMarks", "Crop marks"),
                                                      owner, "takeSwitch:", kit::ButtonType::Switch)));
    outlet("bleedLarge", large->addSubview(button(kit::makeRect(125, 228, 90, 22), text("Bleed", "Bleed"), owner,
                                                  "takeSwitch:", kit::ButtonType::Switch)));
    large->addSubview(button(kit::makeRect(260, 228, 90, 24), text("PrintFewer", "Fewer"), owner, "hideOptions:"));

    // The views are handed over before init, so that init finds the small view to start on.
    owner->adoptViews(std::move(small), std::move(large));
    PrintAccessory* made = load.addTopLevelObject(std::move(accessory));
    made->init();
    // The result of connecting the accessory to the owner's "printAccessory" outlet is the result
    // of the whole build.
    return load.connectOutlet("printAccessory", made);
}

} // namespace

// Registers the class and ties the builder to the nib's name.
void PrintAccessory::initialize()
{
    kit::registerClass<PrintAccessory>("PrintAccessory");
    kit::NibLoader::registerNib("PrintAccessory.nib", build);
}
