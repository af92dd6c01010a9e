// Tables and paragraph borders as interchange tokens.

#include "bundles/convala/icf/ICFExportMethods.h"

#include "bundles/convala/markup/ICFMemoryStream.h"

#include "foundation/Border.h"
#include "foundation/StyleParagraph.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "text/TableRow.h"
#include "text/TextFlow.h"

#include <algorithm>

namespace {

// True only when the paragraph is a table cell of the same table and the same row as the given
// cell; a null or non-table paragraph fails the cast and gives false.
bool sameRow(const TextParagraph* paragraph, const TableParagraph& cell)
{
    const auto* other = dynamic_cast<const TableParagraph*>(paragraph);
    return other && other->table() == cell.table() && other->row() == cell.row();
}

} // namespace

// The "CDS" token: a hex code, then the column count, then every column's two margins in tenths
// with a 0 after each pair, then the same margins again in twips, each pair also followed by a 0.
void ICFExportMethods::writeICF(const TableDefinition& table, ICFExportRun& run)
{
    const auto& margins = table.margins();
    // A negative column count becomes 0, so both margin loops are skipped; columns past the end of
    // the margin list are written with margins {0, 0}.
    const int count = std::max<int>(table.columnCount(), 0);
    auto marginAt = [&](int column) {
        return std::size_t(column) < margins.size() ? margins[std::size_t(column)] : ColumnDefinition::Margin{0, 0};
    };
    run.stream().writeOpenToken("CDS");
    // Justification goes in the high digits and 10 in the low one: justification 2 gives 2 * 16 +
    // 10 = 42, written as 0x2a.
    writeHex(unsigned(static_cast<unsigned char>(table.justification())) * 16u + 10u, run);
    writeInt(count, run);
    for (int c = 0; c < count; ++c) {
        writeTenths(marginAt(c).first, run);
        writeTenths(marginAt(c).second, run);
        writeInt(0, run);
    }
    for (int c = 0; c < count; ++c) {
        writeTwips(marginAt(c).first, run);
        writeTwips(marginAt(c).second, run);
        writeInt(0, run);
    }
    run.stream().writeEndToken();
}

// Only the table's first cell, at row 0 and column 0, writes the definition and "BCM". Each
// column-0 cell opens its row with "BRO", every cell writes "BCO", its text and "HCB", and the
// table's last cell closes it with "ECM".
void ICFExportMethods::writeICF(const TableParagraph& cell, ICFExportRun& run)
{
    const TableDefinition* table = cell.table();
    const TextFlow* flow = cell.flow();
    const int index = flow ? flow->indexOfParagraph(&cell) : -1;
    if (table && cell.row() == 0 && cell.column() == 0) {
        writeICF(*table, run);
        run.stream().writeSimpleToken("BCM");
    }
    if (cell.column() == 0) {
        const TableRow* row = cell.tableRow();
        // An automatic or missing row is written with height 0, both as lines and as twips.
        const bool automatic = !row || row->isAutoHeight();
        const float height = automatic ? 0.0f : row->height();
        run.stream().writeOpenToken("BRO");
        writeInt(table ? table->columnCount() : 0, run);
        writeInt(lines(height), run);
        writeTwips(height, run);
        // Walks forward from this cell while paragraphs stay in its row, one border code per cell.
        // It stops at the first paragraph of another row or table, and never runs when the cell is
        // not in a flow.
        for (int i = index; flow && i >= 0 && i < flow->paragraphCount(); ++i) {
            const TextParagraph* paragraph = flow->paragraphAtIndex(i);
            if (!sameRow(paragraph, cell))
                break;
            const StyleParagraph* style = paragraph->paragraphStyle();
            writeHex(_ICFStyleCode(style ? style->border() : nullptr), run);
        }
        // A cell its flow does not list still writes its own border code, so the row keeps one.
        if (index < 0)
            writeHex(_ICFStyleCode(cell.paragraphStyle() ? cell.paragraphStyle()->border() : nullptr), run);
        // The cast through signed char keeps a negative justification negative.
        writeInt(row ? static_cast<signed char>(row->justification()) : 0, run);
        run.stream().writeEndToken();
    }
    run.stream().writeOpenToken("BCO");
    // Columns are written 1-based.
    writeInt(cell.column() + 1, run);
    writeInt(cell.columnSpan(), run);
    writeInt(cell.rowSpan(), run);
    writeInt(cell.isVirtual() ? 1 : 0, run);
    writeInt(cell.horizontalAlignment(), run);
    writeInt(cell.decimalPlaces(), run);
    writeInt(cell.verticalAlignment(), run);
    run.stream().writeEndToken();
    // The cast selects the plain-paragraph overload, which writes the cell's format and words.
    // That overload writes no paragraph end for table cells, so "HCB" is what ends the cell.
    writeICF(static_cast<const TextParagraph&>(cell), run);
    run.stream().writeSimpleToken("HCB");
    // A cell missing from its flow has no next paragraph, so it is treated as the table's last and
    // closes it.
    const TextParagraph* next = flow && index >= 0 ? flow->paragraphAtIndex(index + 1) : nullptr;
    const auto* nextCell = dynamic_cast<const TableParagraph*>(next);
    if (!nextCell || nextCell->table() != table) {
        run.stream().writeSimpleToken("ECM");
        // The paragraph the reader opens after the table ends with the
        // break, and the one that starts the new column follows it.
        if (startsNewColumn(next))
            writeBreakBefore(*next, run);
    }
}

// Keeps the low four bits of each side's style and packs them into one hex digit per side: top,
// then left, bottom, right. Top 1, left 0, bottom 2 and right 3 give 0x1023. A null border gives
// 0, meaning no lines.
unsigned ICFExportMethods::_ICFStyleCode(const Border* border)
{
    if (!border)
        return 0;
    auto digit = [](short style) { return unsigned(style) & 0xFu; };
    return digit(border->topStyle()) << 12 | digit(border->leftStyle()) << 8 | digit(border->bottomStyle()) << 4 |
           digit(border->rightStyle());
}

namespace {

// Shade as a percentage of black: a white component of 0.25 gives 75, and a border with no fill
// colour counts as white, giving 0.
int shadeOf(const Border& border)
{
    const kit::ColorRef fill = border.fillColor();
    const double white = fill ? double(fill->whiteComponent()) : 1.0;
    return ICFExportMethods::toInt((1.0 - white) * 100.0);
}

void writeShade(int shade, ICFExportRun& run)
{
    run.stream().writeOpenToken("SHD");
    ICFExportMethods::writeInt(1, run);
    ICFExportMethods::writeInt(shade, run);
    ICFExportMethods::writeTextArgument("00", run);
    run.stream().writeEndToken();
}

} // namespace

// A shade still in force is cancelled with shade 0 when the new border has none. With no border, a
// bare "PBC" clears lines or shade only if either was written. The flags then record what is in
// force: shade only when it is nonzero, lines only when the style code is nonzero.
void ICFExportMethods::writeICFBorderChange(const Border* border, ICFExportRun& run)
{
    const bool filled = border && border->hasFillColor();
    if (!filled && run.borderShadeWritten)
        writeShade(0, run);
    if (border)
        writeICF(*border, run);
    else if (run.borderLinesWritten || run.borderShadeWritten)
        run.stream().writeSimpleToken("PBC");
    run.borderShadeWritten = filled && shadeOf(*border) != 0;
    run.borderLinesWritten = border && _ICFStyleCode(border) != 0;
}

// The shade is written before the lines. A border whose sides all pack to 0 writes only a bare
// "PBC".
void ICFExportMethods::writeICF(const Border& border, ICFExportRun& run)
{
    if (border.hasFillColor())
        writeShade(shadeOf(border), run);
    const unsigned code = _ICFStyleCode(&border);
    if (code == 0) {
        run.stream().writeSimpleToken("PBC");
        return;
    }
    run.stream().writeOpenToken("PBC");
    // The style code is padded with spaces to four places, so 0x23 is written as "  23".
    run.stream().printf("%4x", code);
    run.stream().writeArgumentSeparator();
    writeInt(0, run);
    writeHex(colorFlags(border.topColor()), run);
    writeHex(colorFlags(border.leftColor()), run);
    writeHex(colorFlags(border.bottomColor()), run);
    writeHex(colorFlags(border.rightColor()), run);
    run.stream().writeEndToken();
}
