/*
 * Registers a builder for the zoom panel: a 240 by 96 panel holding a one-entry form for a
 * whole-number percentage above a row of Cancel and OK buttons. Callers find the form and the
 * button row by their tags rather than by outlets. The form is the initial first responder, and
 * keyboard focus runs from the form to the buttons and back. The finished panel is handed to the
 * load as a top-level object and connected to the "zoomPanel" outlet, whose result the builder
 * returns.
 */
#include "view/PanelZoomNib.h"

#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/Form.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "core/NumberFormatter.h"
#include "foundation/Services.h"

#include <memory>

void RegisterPanelZoomNib()
{
    kit::NibLoader::registerNib("PanelZoom.nib", [](kit::NibLoad& load) {
        // The texts of the program that loads the panel.
        const Strings* strings = load.ownerAs<Strings>();
        // Each title is looked up by key in the owner's texts, with the English text passed as the
        // fallback.
        auto text = [strings](const char* key, const char* fallback) { return stringFor(strings, key, fallback); };
        auto panel = std::make_unique<kit::Panel>(kit::makeRect(0, 0, 240, 96));
        panel->setTitle(text("Zoom", "Zoom"));
        kit::View* content = panel->contentView();

        auto form = std::make_unique<kit::Form>(kit::makeRect(16, 52, 208, 24));
        form->setTag(PanelZoomFormTag);
        kit::FormCell* entry = form->addEntry("Zoom %:");
        // Whole numbers only; which of them is a zoom the scroll view decides.
        auto percent = std::make_shared<kit::NumberFormatter>();
        percent->setAllowsFloats(false);
        entry->setFormatter(percent);
        // Sizing after the entry is added fits the form's frame to its one cell.
        form->sizeToCells();

        // One row of two cells, each made from the button-cell prototype; highlight mode lights a
        // button only while pressed. Two cells 79 wide with a 2-point gap fill the 160-wide frame
        // exactly: 79 + 2 + 79.
        auto buttons = std::make_unique<kit::CellMatrix>(kit::makeRect(64, 12, 160, 24), kit::MatrixMode::Highlight,
                                                         std::make_unique<kit::ButtonCell>(), 1, 2);
        buttons->setTag(PanelZoomButtonsTag);
        buttons->setCellSize({79, 24});
        buttons->setIntercellSpacing({2, 0});
        kit::Cell* cancel = buttons->cellAtRow(0, 0);
        cancel->setTitle(text("Cancel", "Cancel"));
        // Tags 0 for Cancel and 1 for OK let whoever reads the row tell the two buttons apart;
        // each button also gets its own key equivalent.
        cancel->setTag(0);
        static_cast<kit::ButtonCell*>(cancel)->setKeyEquivalent("\x1b");
        kit::Cell* ok = buttons->cellAtRow(0, 1);
        ok->setTitle(text("OK", "OK"));
        ok->setTag(1);
        static_cast<kit::ButtonCell*>(ok)->setKeyEquivalent("\r");
        buttons->sizeToCells();

        auto* formView = static_cast<kit::Form*>(content->addSubview(std::move(form)));
        auto* buttonsView = static_cast<kit::CellMatrix*>(content->addSubview(std::move(buttons)));
        // Tabbing out of the form's text reaches the buttons, and the buttons' next key view
        // closes the loop back to the form.
        formView->setNextText(buttonsView);
        buttonsView->setNextKeyView(formView);
        panel->setInitialFirstResponder(formView);
        kit::Panel* made = load.addTopLevelObject(std::move(panel));
        return load.connectOutlet("zoomPanel", made);
    });
}
