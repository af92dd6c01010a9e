#pragma once

// The dialog that asks where to add pages and how many: after which page
// (a page number) and a count. OK ends its run with -1000, Cancel with
// -1001. The fields keep what was typed; the navigator checks the values.

#include "appkit/Panel.h"

namespace kit {
class TextField;
}

class PanelPagesAdd : public kit::Panel {
public:
    static constexpr int OK = -1000;
    static constexpr int Cancel = -1001;

    // Registers the builder of "PanelPagesAdd.nib", which fills the owner's
    // outlet "addPagesPanel".
    static void initialize();

    PanelPagesAdd();
    std::string className() const override { return "PanelPagesAdd"; }

    void setActivePageNumber(int number);
    void setNumPages(int count);
    // Front, then modal until OK or Cancel.
    int runModal();
    void ok(kit::Object* sender);
    void cancel(kit::Object* sender);
    // The typed numbers; text that is no whole number reads as 0, and a
    // number past an int saturates.
    int fromPage() const;
    int numPages() const;

    kit::TextField* fromField() const { return fromField_; }
    kit::TextField* countField() const { return countField_; }
    void setFields(kit::TextField* from, kit::TextField* count)
    {
        fromField_ = from;
        countField_ = count;
    }

private:
    kit::TextField* fromField_ = nullptr;
    kit::TextField* countField_ = nullptr;
};
