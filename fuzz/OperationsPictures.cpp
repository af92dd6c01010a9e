// Pictures in the operations fuzzer: placed on a page or in a line of text
// the way the page view places a file, and the links panel's Break and
// Replace on their links, each as the user's buttons and panels run them.

#include "FuzzInput.h"
#include "OperationsModel.h"

#include "appkit/CellMatrix.h"
#include "appkit/FilePanelHandler.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "panels/LinksInspector.h"
#include "text/GraphicLink.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"

#include <iterator>
#include <string>

namespace fuzz::ops {

namespace {

const char* const fileNames[] = {"a TIFF", "an EPS", "a TIFF cut short", "a text file", "a missing file"};

std::string lastComponent(const std::optional<std::string>& path)
{
    return path ? kit::FileManager::lastPathComponent(*path) : std::string("(no name)");
}

// The inspector listing the document's links again, the chosen row (and
// maybe a second) selected as a click and a Shift-click select them; -1
// when the list is empty.
int chooseRows(LinksInspector& links, std::uint8_t row, std::uint8_t second, bool two)
{
    links.inspect(nullptr);
    const int rows = links.matrix() ? links.matrix()->numberOfRows() : 0;
    if (rows == 0)
        return -1;
    const int chosen = row % rows;
    links.matrix()->deselectAllCells();
    links.matrix()->selectCellAtRow(chosen, 0);
    if (two && rows > 1)
        if (kit::Cell* cell = links.matrix()->cellAtRow(second % rows, 0))
            cell->setState(1);
    links.showSelection(nullptr);
    return chosen;
}

} // namespace

void placePicture(Model& model, fuzz::Input& in)
{
    const auto kind = Model::FileKind(in.byte() % Model::FileKindCount);
    const std::uint8_t how = in.byte(), which = in.byte(), x = in.byte(), y = in.byte();
    const bool linked = how & 1, inLine = how & 2;
    LayoutDocument& doc = model.document();
    PageView* view = model.view();
    const std::string path = model.writeFile(kind);
    if (inLine) {
        TextItem* column = model.editedColumn(which);
        Trace::add(std::string("place ") + fileNames[kind] + (linked ? " linked" : " held") + " in-line in " +
                   model.where(column));
        if (!column)
            return;
        (void)view->clipboardCommands()._importFiles({path}, linked, column->page(), column, false, kit::Point{});
    } else {
        Page* page = doc.pageList().pageAt(which % doc.pageList().numPages());
        const kit::Point at = kit::makePoint(float(x) * 2, float(y) * 3);
        Trace::add(std::string("place ") + fileNames[kind] + (linked ? " linked" : " held") + " on page " +
                   std::to_string(which % doc.pageList().numPages()) + " at " + std::to_string(int(at.x)) + "," +
                   std::to_string(int(at.y)));
        view->endEditingIfNeeded();
        (void)view->clipboardCommands()._importFiles({path}, linked, page, nullptr, true, at);
    }
    Trace::add("  (" + std::to_string(doc.links().linksInfo().count()) + " links listed)");
    model.alerts().reset();
}

void linkBreak(Model& model, fuzz::Input& in)
{
    const std::uint8_t row = in.byte(), second = in.byte(), how = in.byte();
    const bool confirm = how & 1, vanish = how & 2, two = how & 4;
    LinksInspector& links = model.links();
    const int chosen = chooseRows(links, row, second, two);
    GraphicLink* link = chosen < 0 ? nullptr : links.linkAtRow(chosen);
    Trace::add(std::string("break ") + (link ? "row " + std::to_string(chosen) + " " + lastComponent(link->filename())
                                             : std::string("(no link)")) +
               (two ? " and another" : "") + (vanish ? ", its file gone" : "") +
               (confirm ? ", confirmed" : ", cancelled"));
    if (!link)
        return;
    if (vanish && link->isLinked() && link->filename())
        kit::FileManager::removeFileAtPath(*link->filename());
    model.alerts().reset();
    model.alerts().pushAnswer(confirm ? kit::AlertDefaultReturn : kit::AlertAlternateReturn);
    links.break_(nullptr);
    model.alerts().reset();
}

void linkReplace(Model& model, fuzz::Input& in)
{
    const std::uint8_t row = in.byte(), what = in.byte();
    // A good TIFF, one cut short, a text file named as a picture or as
    // text, or the panel cancelled.
    static const struct {
        Model::FileKind kind;
        const char* name;
    } choices[] = {{Model::GoodTIFF, "a TIFF"},
                   {Model::BrokenTIFF, "a TIFF cut short"},
                   {Model::NoFile, "a text file named .tiff"},
                   {Model::TextFile, "a text file"},
                   {Model::FileKindCount, "nothing (cancelled)"}};
    const auto& choice = choices[what % std::size(choices)];
    LinksInspector& links = model.links();
    const int chosen = chooseRows(links, row, 0, what & 0x80);
    GraphicLink* link = chosen < 0 ? nullptr : links.linkAtRow(chosen);
    Trace::add(std::string("replace ") +
               (link ? "row " + std::to_string(chosen) + " " + lastComponent(link->filename())
                     : std::string("(no link)")) +
               ((what & 0x80) ? " and another" : "") + " with " + choice.name);
    if (!link)
        return;
    std::string path;
    if (choice.kind == Model::NoFile) {
        // Text in a file whose name says picture.
        path = model.writeFile(Model::NoFile);
        if (!fuzz::writeFile(path, "not a picture either\n"))
            fuzz::fail("a file cannot be written");
    } else if (choice.kind != Model::FileKindCount) {
        path = model.writeFile(choice.kind);
    }
    model.alerts().reset();
    // The open panel's answer for this Replace alone: one it never asked
    // for goes with it.
    auto panels = std::make_shared<kit::ScriptedFilePanelHandler>();
    if (!path.empty())
        panels->pushAnswer({1, {path}, nullptr});
    const std::shared_ptr<kit::FilePanelHandler> before = kit::setFilePanelHandler(panels);
    links.replaceFile(nullptr);
    kit::setFilePanelHandler(before);
    model.alerts().reset();
}

} // namespace fuzz::ops
