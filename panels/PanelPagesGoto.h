#pragma once

// The dialog that asks for one page number, to go to it (type 1) or to
// open a new view at it (type 2). The numbers show in the main document's
// page-number format and are read back in it.

#include "app/PanelHost.h"
#include "appkit/Panel.h"
#include "document/DocumentPanels.h"

namespace kit {
class Button;
class TextField;
}

class PanelPagesGoto : public kit::Panel, public GotoPagesPanel, public HostedPanel {
public:
    static constexpr int Cancel = -1001;

    // Registers the builder of "PanelPagesGoto.nib", which fills the
    // owner's outlet "gotoPagesPanel".
    static void initialize();

    PanelPagesGoto();
    std::string className() const override { return "PanelPagesGoto"; }

    // Always true: the fields show the main document's first and last page
    // (all three emptied without one) and the to-field's text is selected.
    bool load();
    void setViewType(int type) override;
    void setPageNumberFirst(int first, int last) override;
    void setActivePageNumber(int number) override;
    int toPage() const override { return toPage_; }
    void ok(kit::Object* sender);
    void cancel(kit::Object* sender);
    int runModal() override;

    // Whether OK and Cancel end a modal run (set when the class is first
    // used).
    static bool dialog();
    static void setDialog(bool flag);

    kit::TextField* titleField() const { return titleField_; }
    kit::Button* okButton() const { return okButton_; }
    kit::TextField* toField() const { return toField_; }
    kit::TextField* firstPageField() const { return firstPageField_; }
    kit::TextField* lastPageField() const { return lastPageField_; }

    // ---- HostedPanel
    void setPanelHost(PanelHost* host) override { host_ = host; }

    void setOutlets(kit::TextField* title, kit::Button* ok, kit::TextField* to, kit::TextField* first,
                    kit::TextField* last);

private:
    // The main document's page-number format (decimal without one).
    int format() const;

    kit::TextField* titleField_ = nullptr;
    kit::Button* okButton_ = nullptr;
    kit::TextField* toField_ = nullptr;
    kit::TextField* firstPageField_ = nullptr;
    kit::TextField* lastPageField_ = nullptr;
    int toPage_ = 0;
    PanelHost* host_ = nullptr;
};
