/*
 * Implements the merge table view. The constructor and conformRows size the frame from clamped row
 * and column counts, textAt and getRow map cells and points within those counts, and drawRect
 * paints only the cells that overlap the visible part of the rect, recording how many in
 * cellsDrawn_. The storage pointer may be null, in which case every cell reads and draws empty.
 */
#include "app/MergeDataTable.h"

#include "app/MergeDataSource.h"
#include "graphics/DrawContext.h"
#include "graphics/Font.h"

#include <algorithm>
#include <cmath>

MergeDataTable::MergeDataTable(const MergeDataStorage* data, int rows, int columns)
    : kit::View(kit::makeRect(0, 0, 0, 0)), data_(data), font_(kit::Font::fontWithName("Helvetica", 12))
{
    conformRows(rows, columns);
}

void MergeDataTable::conformRows(int rows, int columns)
{
    // Negative counts become zero, so the frame is never negative; for example, conformRows(3, -1)
    // gives a frame 0 wide and 51 high.
    rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    setFrameSize({CellWidth * float(columns_), CellHeight * float(rows_)});
    setNeedsDisplay(true);
}

std::string MergeDataTable::textAt(int row, int column) const
{
    // Bounded by this view's counts as well as the storage's, so cells beyond rows_ or columns_
    // read empty.
    if (!data_ || row < 0 || column < 0 || row >= rows_ || column >= columns_)
        return {};
    const std::string* text = data_->cellAtRow(row, column);
    return text ? *text : std::string();
}

bool MergeDataTable::getRow(int* row, int* column, kit::Point point) const
{
    // The view is flipped, so y grows downward; for example, point (250, 40) gives row 2 and
    // column 2.
    const int r = int(std::floor(point.y / CellHeight));
    const int c = int(std::floor(point.x / CellWidth));
    const bool inside = point.x >= 0 && point.y >= 0 && r < rows_ && c < columns_;
    if (row)
        *row = inside ? r : -1;
    if (column)
        *column = inside ? c : -1;
    return inside;
}

void MergeDataTable::drawRect(const kit::Rect& rect)
{
    // Reset before the early returns, so a drawing with no context or no cells reports 0.
    cellsDrawn_ = 0;
    kit::DrawContext* c = kit::DrawContext::current();
    if (!c)
        return;
    c->setgray(1);
    c->rectfill(rect);
    if (rows_ == 0 || columns_ == 0)
        return;
    // Only the cells that meet the part being drawn that can be seen.
    const kit::Rect shown = superview() ? kit::intersectionRect(rect, visibleRect()) : rect;
    if (kit::width(shown) <= 0 || kit::height(shown) <= 0)
        return;
    // Half-open ranges: for example, y from 20 to 60 gives rows 1 up to 4, and clamping keeps them
    // inside the table.
    const int firstRow = std::clamp(int(std::floor(kit::minY(shown) / CellHeight)), 0, rows_);
    const int lastRow = std::clamp(int(std::ceil(kit::maxY(shown) / CellHeight)), 0, rows_);
    const int firstColumn = std::clamp(int(std::floor(kit::minX(shown) / CellWidth)), 0, columns_);
    const int lastColumn = std::clamp(int(std::ceil(kit::maxX(shown) / CellWidth)), 0, columns_);
    kit::Font* font = font_;
    if (font && c->isDrawingToScreen() && font->screenFont())
        font = font->screenFont();
    const float size = font ? font->pointSize() : 12;
    const float lineHeight = font ? font->naturalHeight() : CellHeight;
    const float descent = font ? font->descent() : 0;
    for (int row = firstRow; row < lastRow; ++row) {
        const float top = CellHeight * float(row);
        for (int column = firstColumn; column < lastColumn; ++column) {
            const float left = CellWidth * float(column);
            ++cellsDrawn_;
            // The grid: a light line under and right of each cell.
            c->setgray(0.667f);
            c->rectfill(left, top + CellHeight - 1, CellWidth, 1);
            c->rectfill(left + CellWidth - 1, top, 1, CellHeight);
            const std::string* text = data_ ? data_->cellAtRow(row, column) : nullptr;
            if (!font || !text || text->empty())
                continue;
            c->gsave();
            // Keeps long text inside its cell, with 2-point margins, above the grid line.
            c->rectclip(left + 2, top, CellWidth - 4, CellHeight - 1);
            c->setgray(0);
            // The negative y scale turns the glyphs upright in the flipped view.
            c->setfont(font, kit::Matrix{size, 0, 0, -size, 0, 0});
            // Centers the font's natural height above the grid line and lifts the baseline by the
            // descent.
            c->moveto(left + 2, top + CellHeight - 1 - (CellHeight - 1 - lineHeight) / 2 - descent);
            c->show(*text);
            c->grestore();
        }
    }
}
