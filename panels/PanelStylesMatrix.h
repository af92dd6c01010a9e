#pragma once

// The styles list's matrix: pressing a style's icon drags the style out of
// the panel (to a paragraph of the page, or another program); anywhere else
// it is a plain matrix.

#include "appkit/CellMatrix.h"
#include "appkit/DraggingSource.h"

class PanelStylesMatrix : public kit::CellMatrix, public kit::DraggingSource {
public:
    using kit::CellMatrix::CellMatrix;

    std::string className() const override { return "PanelStylesMatrix"; }

    // Copy, link, generic and private, wherever it goes.
    int draggingSourceOperationMaskForLocal(bool isLocal) override;
    bool ignoreModifierKeysWhileDragging() const override { return true; }

    // On a cell's icon: selects the cell and drags its row's style with the
    // pasteboard the panel gives (no drag without one); elsewhere the
    // matrix's own handling.
    void mouseDown(const kit::Event& event) override;
};
