#pragma once

// The document's page calculation and notices held while the object lives:
// several changes to the page list are laid out and told once.

#include "document/LayoutDocument.h"

class DocumentHold {
public:
    explicit DocumentHold(LayoutDocument& document) : document_(document)
    {
        document_.pageList().disableCalcPages();
        document_.display().disableNotify();
    }
    ~DocumentHold()
    {
        document_.display().reenableNotify();
        document_.pageList().reenableCalcPages();
    }
    DocumentHold(const DocumentHold&) = delete;
    DocumentHold& operator=(const DocumentHold&) = delete;

private:
    LayoutDocument& document_;
};
