/*
 * A matrix of styles that starts a drag when a cell's icon is pressed. mouseDown finds the cell
 * under the point and checks the point against that cell's image rect. On a hit it selects the
 * cell, asks the panel window for a pasteboard holding the row's style, and passes the image, the
 * pasteboard and itself as source to dragImage. Any other press goes to CellMatrix. The operation
 * mask is the same for drags inside the program and outside it.
 */
#include "panels/PanelStylesMatrix.h"

#include "appkit/ButtonCell.h"
#include "appkit/Event.h"
#include "panels/PanelStyles.h"

int PanelStylesMatrix::draggingSourceOperationMaskForLocal(bool isLocal)
{
    (void)isLocal;
    return kit::DragOperationCopy | kit::DragOperationLink | kit::DragOperationGeneric | kit::DragOperationPrivate;
}

void PanelStylesMatrix::mouseDown(const kit::Event& event)
{
    // A null view converts from window coordinates into the matrix's own.
    const kit::Point point = convertPointFromView(event.locationInWindow(), nullptr);
    int row = -1, column = -1;
    // getRow fails outside every cell, which leaves cell null, so the press falls through to the
    // base handling.
    kit::Cell* cell = getRow(&row, &column, point) ? cellAtRow(row, column) : nullptr;
    // Only a cell that shows its icon has one to press.
    auto* button = dynamic_cast<kit::ButtonCell*>(cell);
    kit::Image* picture = button ? button->image() : nullptr;
    const kit::Rect icon = picture ? cell->imageRectForBounds(cellFrameAtRow(row, column)) : kit::Rect{};
    if (picture && mouseInRect(point, icon)) {
        selectCellAtRow(row, column);
        auto* panel = dynamic_cast<PanelStyles*>(window());
        if (kit::Pasteboard* pboard = panel ? panel->getPasteboardForIndex(row) : nullptr)
            // The image's lower-left corner: its greatest y, the matrix being flipped.
            (void)dragImage(picture, kit::makePoint(icon.origin.x, icon.origin.y + icon.size.height), kit::Size{},
                            event, *pboard, this, false);
    } else {
        kit::CellMatrix::mouseDown(event);
    }
}
