/*
 * Lays out a table cell as a paragraph of a flow, placed by its row and column in a table it does
 * not own. The spacing and position overrides give vertical space only to the table's first and
 * last cells, and start each cell beside its row's first cell or below the row before. _compute
 * runs the paragraph layout and then adjusts the row, in that order. First an automatic row is
 * fitted to its tallest cell, and later cells are marked for layout. Then the row's top follows
 * its first cell, or a cell that moved to another column. Neighbouring cells are found through the
 * flow's paragraph indices.
 */
#include "text/TableParagraph.h"

#include "foundation/StyleParagraph.h"
#include "text/TableDefinition.h"
#include "text/TextColumn.h"
#include "text/TextFlow.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>

void TableParagraph::initInTable(TableDefinition* table, int row, int column)
{
    setTable(table);
    setRow(row);
    setColumn(column);
}

TableRow* TableParagraph::tableRow() const { return table_ ? table_->rowAtIndex(row_) : nullptr; }

void TableParagraph::setHorizontalAlignment(int code)
{
    // Only the low three bits are kept, so 9 is stored as 1. Cell codes 1, 2 and 3 become
    // paragraph alignments 3, 2 and 1; any other code becomes 0.
    flags_.horizAlign = unsigned(code) & 0x7u;
    int alignment = 0;
    switch (flags_.horizAlign) {
    case 1:
        alignment = 3;
        break;
    case 2:
        alignment = 2;
        break;
    case 3:
        alignment = 1;
        break;
    default:
        break;
    }
    paragraphStyle()->setAlignment(alignment);
}

void TableParagraph::addByte(unsigned char c, bool recomputeWord, bool ignoreFence)
{
    // Byte 10 becomes a line-break word in this cell and is not passed to the base class.
    if (c == 10) {
        addSpecialWord(TextWordLineBreak);
        return;
    }
    TextParagraph::addByte(c, recomputeWord, ignoreFence);
}

kit::Rect TableParagraph::borderInItem(TextColumn* column) const
{
    const TableRow* row = tableRow();
    const ColumnDefinition::Margin* own = table_ ? table_->marginAt(column_) : nullptr;
    if (!row || !own)
        return {};
    // Neighbouring cells share the gap between their columns half and half.
    const ColumnDefinition::Margin* previous = table_->marginAt(column_ - 1);
    const ColumnDefinition::Margin* next = table_->marginAt(column_ + 1);
    // Example: if the previous margin ends at 50 and this one starts at 60, left is 55. The first
    // column reaches 4 points past its own left edge, and the last column 4 points past its right
    // edge.
    const float left = previous ? (previous->second + own->first) / 2.0f : own->first - 4.0f;
    const float right = next ? (own->second + next->first) / 2.0f : own->second + 4.0f;
    // Subtracting the column's origin gives a rectangle in the column's own coordinates.
    const float x = column ? column->frame().origin.x : 0.0f;
    return {{left - x, row->firstY()}, {right - left, row->height()}};
}

// ---- Layout.

float TableParagraph::spaceBefore() const
{
    // Only the table's first cell takes this space, so the table gets it once.
    return row_ == 0 && column_ == 0 ? paragraphStyle()->spaceBefore() : 0.0f;
}

float TableParagraph::spaceBetween() const
{
    return row_ == 0 && column_ == 0 ? paragraphStyle()->spaceBetween() : 0.0f;
}

float TableParagraph::spaceAfter() const
{
    // Only the last cell of the last row takes the space after.
    if (table_ && row_ == table_->rowCount() - 1 && column_ == table_->columnCount() - 1)
        return paragraphStyle()->spaceAfter();
    return 0.0f;
}

float TableParagraph::topBorderWidth() const
{
    const TableRow* row = tableRow();
    return row ? row->thickestTopBorder() : 0.0f;
}

float TableParagraph::lowestAvailableY() const
{
    // Example: a cell at row 2, column 0 starts at row 1's lastY, and a cell at row 2, column 3
    // starts at row 2's firstY. When the row is not found, the base answer stands.
    if (table_ && !(row_ == 0 && column_ == 0)) {
        // A row starts below the one before it; its other cells beside its first.
        if (const TableRow* row = table_->rowAtIndex(column_ == 0 ? row_ - 1 : row_))
            return column_ == 0 ? row->lastY() : row->firstY();
    }
    return TextParagraph::lowestAvailableY();
}

float TableParagraph::lastEffectiveY() const
{
    const TableRow* row = tableRow();
    return row ? row->lastY() : TextParagraph::lastEffectiveY();
}

TextColumn* TableParagraph::_findNextItem(TextColumn* column, TextParagraph* paragraph, int word, int letter)
{
    // Moving a cell that starts a column on would not make it fit.
    if (firstY() == 0.0f)
        return nullptr;
    return TextParagraph::_findNextItem(column, paragraph, word, letter);
}

bool TableParagraph::_compute(bool trackDamage)
{
    TableRow* row = tableRow();
    // Taken before the layout so that _fitRowHeight can compare the cell's height before and
    // after.
    const float heightBefore = lastY() - firstY();
    const bool changed = TextParagraph::_compute(trackDamage);
    _fitRowHeight(row, heightBefore);
    _alignRowTop(row);
    return changed;
}

TableParagraph* TableParagraph::sameRowNeighbour(TextParagraph* paragraph) const
{
    auto* cell = dynamic_cast<TableParagraph*>(paragraph);
    return cell && cell->table_ == table_ && cell->row_ == row_ ? cell : nullptr;
}

void TableParagraph::_fitRowHeight(TableRow* row, float heightBefore)
{
    if (!row || !row->isAutoHeight())
        return;
    const float height = lastY() - firstY();
    // A change under one point leaves the row alone.
    if (std::trunc(height - heightBefore) == 0.0f)
        return;
    float tallest = height;
    const TextFlow* flow = this->flow();
    const int at = flow ? flow->indexOfParagraph(this) : -1;
    if (at >= 0) {
        // Each walk stops at the first paragraph that is not a cell of this row. Earlier cells are
        // only measured, while later cells are also marked dirty.
        for (int i = at - 1; TableParagraph* cell = sameRowNeighbour(flow->paragraphAtIndex(i)); --i)
            tallest = std::max(tallest, cell->lastY() - cell->firstY());
        int i = at + 1;
        for (; TableParagraph* cell = sameRowNeighbour(flow->paragraphAtIndex(i)); ++i) {
            tallest = std::max(tallest, cell->lastY() - cell->firstY());
            cell->setDirty(true);
        }
        // The rows below move with the row's new bottom.
        if (TextParagraph* below = flow->paragraphAtIndex(i))
            below->setDirty(true);
    }
    // Switched to a fixed height for a moment, so that the row shrinks too.
    const char automatic = row->isAutoHeight();
    row->setIsAutoHeight(0);
    row->setHeight(tallest);
    row->setIsAutoHeight(automatic);
}

void TableParagraph::_alignRowTop(TableRow* row)
{
    if (!row)
        return;
    const TextFlow* flow = this->flow();
    const int at = flow ? flow->indexOfParagraph(this) : -1;
    const TextParagraph* previous = at > 0 ? flow->paragraphAtIndex(at - 1) : nullptr;
    // The cell ends in a different column than the paragraph before it.
    const bool movedOn = previous && previous->lastItem() != lastItem();
    // A cell other than the first of its row resets the row's top only when it moved on.
    if (column_ != 0 && !movedOn)
        return;
    row->setFirstY(firstY());
    if (at < 0)
        return;
    TextColumn* current = lastItem();
    for (int i = at - 1; TableParagraph* cell = sameRowNeighbour(flow->paragraphAtIndex(i)); --i) {
        TextColumn* was = cell->lastItem();
        // Each earlier cell moves by the difference in tops and goes into this cell's column.
        cell->moveBy(firstY() - cell->firstY(), current);
        cell->forgetPreviousParagraphEnd();
        if (!current)
            continue;
        // The whole row continues in this column.
        const textPoint start{i, 0, 0};
        // Example: a row cell at paragraph 12, in a column that starts at paragraph 14, moves the
        // column's start to 12. The column the cell was in then ends at paragraph 12. The walk
        // goes backward, so the start settles on the row's earliest cell.
        if (TextPointCmp(&start, &current->startPoint()) < 0) {
            if (was && was != current)
                was->setEndPointVals(i, -1, -1);
            current->setStartPointVals(i, 0, 0);
        }
    }
}
