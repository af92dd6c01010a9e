#pragma once

// The print panel's accessory: the output options of a print (crop marks,
// bleed) in a small view, and the colour-separation settings (the plate,
// halftone frequency and screen angle, negative, emulsion down, colour
// preview) in a large one. Printing asks it for crop marks, bleed and
// emulsion down, and every print that shows the panel installs it. The
// choices are its own and last for the run: print settings are not stored
// with documents.
//
// Printing never separates, so the separation controls answer as they
// should but stay disabled.

#include "app/PanelHost.h"
#include "appkit/NibLoader.h"
#include "appkit/Receiver.h"
#include "document/DocumentPanels.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Button;
class Cell;
class CellMatrix;
class Control;
class PrintPanel;
class TextField;
class View;
}

class PrintAccessory : public kit::Receiver,
                       public PrintAccessoryOptions,
                       public kit::NibOwner,
                       public kit::NibAwaking,
                       public HostedPanel {
public:
    // The plate matrix's cell tags.
    enum PlateTag { Cyan = 0, Magenta = 1, Yellow = 2, Black = 3, Custom = 4, Proof = 5 };

    // Registers the class and the builder of "PrintAccessory.nib".
    static void initialize();

    PrintAccessory();
    ~PrintAccessory() override;
    std::string className() const override { return "PrintAccessory"; }
    PrintAccessory* init();
    void awakeFromNib() override;
    bool setOutlet(const std::string& name, kit::Object* object) override;
    void setPanelHost(PanelHost* host) override { host_ = host; }
    // The two views the interface file made; the accessory keeps them and
    // lends them to the print panel.
    void adoptViews(std::unique_ptr<kit::View> small, std::unique_ptr<kit::View> large);

    // ---- The views.
    kit::View* view();
    kit::View* viewSmall() const { return viewSmall_; }
    kit::View* viewLarge() const { return viewLarge_; }
    void showOptions(kit::Object* sender);
    void hideOptions(kit::Object* sender);
    void displayView(kit::Object* sender) override;

    // ---- Separation settings.
    void toggleDetails(kit::Object* sender);
    void enableDetails(bool flag);
    void selectPlate(kit::Object* sender);
    int plateCode() const;
    std::string currentPlate() const;
    void resetCurrentPlate();
    void loadCustomColors();
    void addCustomColor(const std::string& name);
    void clearCustomColors();

    // ---- What printing reads.
    float halftoneFreq() const;
    float halftoneAngle() const;
    int cropMarks() const override;
    int negative() const;
    int bleed() const override;
    int emulsionDown() const override;
    bool colorPreview() const;
    int useDetails() const { return 1; }

    // ---- The controls (nil when the interface file made none).
    kit::CellMatrix* matrix() const { return matrix_; }
    kit::CellMatrix* customList() const { return customList_; }
    kit::CellMatrix* emulsionMatrix() const { return emulsionMatrix_; }
    kit::CellMatrix* checkMatrix() const { return checkMatrix_; }
    kit::Control* halftoneFreqField() const { return halftoneFreq_; }
    kit::Control* halftoneAngleField() const { return halftoneAngle_; }
    kit::Button* cropMarksSwitch() const { return cropMarks_; }
    kit::Button* bleedSwitch() const { return bleed_; }

private:
    // A switch's twin in the other view follows it.
    void takeSwitch(kit::Object* sender);
    static int stateOf(const kit::Button* button);
    void sizeList();

    kit::CellMatrix* matrix_ = nullptr;
    kit::View* view_ = nullptr;
    kit::View* viewSmall_ = nullptr;
    kit::View* viewLarge_ = nullptr;
    kit::CellMatrix* emulsionMatrix_ = nullptr;
    kit::CellMatrix* checkMatrix_ = nullptr;
    kit::CellMatrix* customList_ = nullptr;
    kit::Control* useDetails_ = nullptr;
    kit::Control* halftoneFreq_ = nullptr;
    kit::Control* halftoneAngle_ = nullptr;
    kit::Button* cropMarks_ = nullptr;
    kit::Cell* negative_ = nullptr;
    kit::Button* bleed_ = nullptr;
    kit::Cell* emulsionDown_ = nullptr;
    kit::Cell* colorPreview_ = nullptr;
    // The large view's crop marks and bleed, kept equal to the small one's.
    kit::Button* cropMarksLarge_ = nullptr;
    kit::Button* bleedLarge_ = nullptr;
    // The plate names of the custom list's rows, as the document gives
    // them (the rows show them as UTF-8).
    std::vector<std::string> customNames_;
    std::unique_ptr<kit::View> ownedSmall_, ownedLarge_;
    std::vector<std::unique_ptr<kit::Control>> standIns_;
    PanelHost* host_ = nullptr;
};
