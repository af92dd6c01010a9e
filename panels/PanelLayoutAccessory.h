#pragma once

// The view a document adds below the page layout panel: default tab
// spacing, the arrangement of the pages, single or facing pages, the first
// page number and its numbering format. One accessory exists, made by
// "PanelLayoutAccessory.nib" (which makes the word processor's subclass);
// it keeps its view while no panel shows it and lends it to the panel that
// does.

#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/Receiver.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "document/DocumentPanels.h"

#include <memory>
#include <string>

namespace kit {
class PageLayout;
}

class PanelLayoutAccessory : public kit::Receiver,
                             public PageLayoutAccessory,
                             public kit::NibOwner,
                             public kit::NibAwaking {
public:
    // Registers both accessory classes and the builder of the interface
    // file, which fills the owner's outlet "pageLayoutAccessory".
    static void initialize();

    PanelLayoutAccessory();
    ~PanelLayoutAccessory() override;
    std::string className() const override { return "PanelLayoutAccessory"; }

    // The view the interface file made, kept from then on.
    void adoptView(std::unique_ptr<kit::View> view);
    void awakeFromNib() override;
    bool setOutlet(const std::string& name, kit::Object* object) override;

    kit::View* view() override { return view_.get(); }
    void lendViewTo(kit::PageLayout* panel) override;
    int tag() const { return 1; }

    // The page layout panel that shows the view measures in that unit.
    void setUnitName(const std::string& name) override;
    void setDefaultTabInfo(const LayoutDocument* document) override;
    // 0 without a document; what is not a number of at least 0 leaves the
    // document's spacing.
    float defaultTabFromDocument(const LayoutDocument* document) const override;

    void setTileMode(int mode) override;
    int tileMode() const override;
    void setSidedMode(int mode) override;
    int sidedMode() const override;
    void setPageNumber(int number) override;
    int pageNumber() const override;
    void setPageNumberFormat(short format) override;
    short pageNumberFormat() const override;

    // ---- Actions.
    void changePageFormat(kit::Object* sender);
    void changeTiling(kit::Object* sender);
    void changeSided(kit::Object* sender);
    // The OK button of the panel that shows the view.
    void ok(kit::Object* sender);

    // ---- Outlets.
    kit::TextField* defaultTabsField() const { return defaultTabsField_.get(); }
    kit::TextField* defaultTabsUnitsField() const { return defaultTabsUnitsField_.get(); }
    kit::CellMatrix* tileMatrix() const { return tileMatrix_.get(); }
    kit::PopUpButton* sidedPopup() const { return sidedPopup_.get(); }
    kit::CellMatrix* sidedRadio() const { return sidedRadio_.get(); }
    kit::TextField* numberField() const { return numberField_.get(); }
    kit::PopUpButton* numberPopup() const { return numberPopup_.get(); }
    int _startPage() const { return _startPage_; }

private:
    kit::WeakRef<kit::TextField> defaultTabsField_;
    kit::WeakRef<kit::TextField> defaultTabsUnitsField_;
    kit::WeakRef<kit::CellMatrix> tileMatrix_;
    kit::WeakRef<kit::PopUpButton> sidedPopup_;
    kit::WeakRef<kit::CellMatrix> sidedRadio_;
    kit::WeakRef<kit::TextField> numberField_;
    kit::WeakRef<kit::PopUpButton> numberPopup_;
    // The view, owned while no panel holds it; a panel that goes down
    // with it leaves the reference empty.
    kit::WeakRef<kit::View> view_;
    std::unique_ptr<kit::View> ownedView_;
    std::unique_ptr<kit::View> madeView_;
    // The first page number last set or read.
    mutable int _startPage_ = 1;
};
