// A whole document as RTF, and the word processor's page set-up.

#include "bundles/convala/rtf/RTFExportMethods.h"

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"

#include "app/Layvane.h"
#include "app/ScrivlyDocument.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/UnitsInfo.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

#include <string>

namespace {

// Goes through the flow's first column because the column writer writes a flow only from the first
// column of its chain. Any column given thus yields the whole flow. A null column, or one without
// a flow, writes nothing.
void writeColumnText(const TextItem* column, RTFExportRun& run)
{
    if (!column || !column->flow())
        return;
    // Through the flow's first column, which writes the whole flow.
    const TextItem* first = textItemOf(column->flow()->firstTextItem());
    // When the flow's first item is not a text item, the given column is used. The column writer
    // then writes the flow only if the flow has no first item or this column is it.
    RTFExportMethods::writeRTF(first ? *first : *column, run);
}

// The word processor's main master column: the one named "MainText", else
// the automatic master column.
const TextItem* mainMasterColumn(const LayoutDocument& document)
{
    // The first auto-flow master met is kept in reserve. A column named "MainText" wins wherever
    // it stands in the list, even after an automatic one.
    const TextItem* automatic = nullptr;
    for (const auto& item : document.masters().masterItems()) {
        const auto* column = dynamic_cast<const TextItem*>(item.get());
        if (!column)
            continue;
        if (column->name() && *column->name() == "MainText")
            return column;
        if (!automatic && column->autoFlowMaster())
            automatic = column;
    }
    return automatic;
}

} // namespace

bool RTFExportMethods::isWordProcessorDocument(const LayoutDocument& document)
{
    // The word processor's documents are those whose services carry
    // automatic text columns.
    return document.prefersAutomaticTextItems();
}

// Order matters: buildMarkupLists fills the context's font, colour and style numbers before the
// tables print them and before any text looks them up.
void RTFExportMethods::writeRTF(const LayoutDocument& document, RTFExportRun& run)
{
    if (isWordProcessorDocument(document)) {
        writeRTFWordProcessor(document, run);
        return;
    }
    LayoutDocumentIOMethods::buildMarkupLists(document, run.context(), run.flowList);
    writeRTFPrefix(run);
    writeRTFTables(run);
    writeRTFPlacedGraphicInfo(run);
    writeRTFContents(document, run);
    writeRTFSuffix(run);
}

void RTFExportMethods::writeRTFContents(const LayoutDocument& document, RTFExportRun& run)
{
    // Only the flow of the selection's active text item is written. With none active, the body
    // between the tables and the suffix stays empty.
    writeColumnText(document.selection().activeTextItem(), run);
}

void RTFExportMethods::writeRTFWordProcessor(const LayoutDocument& document, RTFExportRun& run)
{
    LayoutDocumentIOMethods::buildMarkupLists(document, run.context(), run.flowList);
    writeRTFPrefix(run);
    writeRTFTables(run);
    const RTFPageSetup setup = pageSetupOf(document);
    // Set before any text is written, because page-break words choose between \page and a column
    // break by this count.
    run.pageColumns = setup.columns;
    writeRTFDocumentInfo(setup, run);
    writeRTFPlacedGraphicInfo(run);
    writeRTFWordProcessorContents(document, run);
    writeRTFSuffix(run);
}

void RTFExportMethods::writeRTFWordProcessorContents(const LayoutDocument& document, RTFExportRun& run)
{
    // A document without pages writes an empty body.
    if (document.pageList().numPages() > 0)
        writeColumnText(LayoutDocumentIOMethods::mainTextItemForPage(document.pageList().pageAt(0)), run);
}

RTFPageSetup RTFExportMethods::pageSetupOf(const LayoutDocument& document)
{
    RTFPageSetup setup;
    // Without the application's units info, units keeps its default of 2.
    if (const UnitsInfo* units = Layvane::applicationUnitsInfo())
        setup.units = units->units();
    setup.pageSize = document.pageList().pageSize();
    setup.paperSize = document.pageList().paperSize();
    // A paper side of zero or less falls back to the page size, so the margins later subtracted
    // from the paper keep a sensible base.
    if (setup.paperSize.width <= 0 || setup.paperSize.height <= 0)
        setup.paperSize = setup.pageSize;
    // The margin guides stand where the main master column's edges are.
    if (const TextItem* main = mainMasterColumn(document)) {
        // Right and bottom are stored as far-edge positions. For example, x 72 and width 468 give
        // rightMargin 540. writeRTFDocumentInfo turns these positions into distances from the
        // paper's edges.
        const kit::Rect frame = main->frame();
        setup.leftMargin = frame.origin.x;
        setup.topMargin = frame.origin.y;
        setup.rightMargin = frame.origin.x + frame.size.width;
        setup.bottomMargin = frame.origin.y + frame.size.height;
    } else {
        // Without a main master column, every margin sits 72 points in from its paper edge.
        setup.leftMargin = setup.topMargin = 72.0f;
        setup.rightMargin = setup.paperSize.width - 72.0f;
        setup.bottomMargin = setup.paperSize.height - 72.0f;
    }
    // The page's columns; its margins span all of them, not only the first.
    if (const auto* words = dynamic_cast<const ScrivlyDocument*>(&document); words && words->columnCount() > 1) {
        setup.columns = words->columnCount();
        setup.columnGutter = words->columnGutterWidth();
        const std::vector<TextItem*> columns = words->masterColumns();
        setup.rightMargin = columns.empty() ? words->rightMargin()
                                            : columns.back()->frame().origin.x + columns.back()->frame().size.width;
    }
    setup.defaultTabSpacing = document.settings().defaultTabSpacing();
    // An unset first page number counts from 1.
    setup.firstPageNum = document.pageList().firstPageNum() == DocumentPages::FirstPageNumNotSet
                             ? 1
                             : document.pageList().firstPageNum();
    setup.landscape = document.settings().printInfo().orientation == 1;
    setup.pageNumberFormat = document.pageList().pageNumberFormat();
    // A header or footer frame of zero height gives way to the default frame.
    const kit::Rect header = document.masters().headerFrame().size.height > 0 ? document.masters().headerFrame()
                                                                              : DocumentMasters::defaultHeaderFrame();
    const kit::Rect footer = document.masters().footerFrame().size.height > 0 ? document.masters().footerFrame()
                                                                              : DocumentMasters::defaultFooterFrame();
    setup.headerTopLocation = header.origin.y;
    setup.footerBottomLocation = footer.origin.y + footer.size.height;
    return setup;
}

void RTFExportMethods::writeRTFDocumentInfo(const RTFPageSetup& setup, RTFExportRun& run)
{
    std::string& out = run.out();
    // Appends a control word with its number and no delimiter; the next word's backslash ends it.
    auto word = [&out](const char* name, int value) {
        out += name;
        out += std::to_string(value);
    };
    word("\\zynunits", setup.units);
    word("\\paperw", twips(setup.paperSize.width));
    word("\\paperh", twips(setup.paperSize.height));
    word("\\margl", twips(setup.leftMargin));
    // Paper width 612 and rightMargin 540 give twips(72), which is 1440.
    word("\\margr", twips(setup.paperSize.width - setup.rightMargin));
    word("\\margt", twips(setup.topMargin));
    word("\\margb", twips(setup.paperSize.height - setup.bottomMargin));
    word("\\deftab", twips(setup.defaultTabSpacing));
    word("\\pgnstart", setup.firstPageNum);
    if (setup.landscape)
        out += "\\landscape ";
    out += "\\widowctrl \n";
    writeRTFSectionInfo(setup, run);
}

void RTFExportMethods::writeRTFSectionInfo(const RTFPageSetup& setup, RTFExportRun& run)
{
    // Index 0 is the decimal form. Any pageNumberFormat outside 1..4 falls to 0, so formats is
    // only ever read within its five entries.
    static const char* const formats[] = {"pgndec", "pgnlcrm", "pgnucrm", "pgnlcltr", "pgnucltr"};
    const int format = setup.pageNumberFormat >= 1 && setup.pageNumberFormat <= 4 ? setup.pageNumberFormat : 0;
    std::string& out = run.out();
    out += "\\sectd \\pgnstarts" + std::to_string(setup.firstPageNum) + "\\" + formats[format] + " \\headery" +
           std::to_string(twips(setup.headerTopLocation)) + "\\footery" +
           std::to_string(twips(setup.pageSize.height - setup.footerBottomLocation));
    // Only several columns write \cols and \colsx, with the gutter in twips. A single column
    // leaves the reader's default in force.
    if (setup.columns > 1)
        out += "\\cols" + std::to_string(setup.columns) + "\\colsx" + std::to_string(twips(setup.columnGutter));
}
