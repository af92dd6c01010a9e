// Mail merge from another program: the records from a data file, or from
// records the client hands over as a pasteboard's contents, merged into a
// template document it holds, through the program's merge data panel
// without showing it.

#include "app/PanelMergeData.h"
#include "app/Scrivly.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "graphics/PrintInfo.h"

namespace {

using K = ArgKind;
constexpr auto Root = RemoteProxy::Root;

PanelMergeData& mergePanel(RemoteCall& c)
{
    auto* scrivly = dynamic_cast<Scrivly*>(c.api.scrivly());
    PanelMergeData* panel = scrivly ? scrivly->mergePanel(true) : nullptr;
    if (!panel)
        kit::Exception::raise("NSInternalInconsistencyException", "the program has no merge data panel");
    return *panel;
}

// The merge prints with no one at the screen to answer the print panel:
// where the template last printed. Put back on every way out, for the
// user's own merges.
struct NoPrintPanel {
    PanelMergeData& panel;
    bool was = panel.printPanelSuppressed();
    explicit NoPrintPanel(PanelMergeData& p) : panel(p) { panel.setPrintPanelSuppressed(true); }
    ~NoPrintPanel() { panel.setPrintPanelSuppressed(was); }
    NoPrintPanel(const NoPrintPanel&) = delete;
    NoPrintPanel& operator=(const NoPrintPanel&) = delete;
};

// With no one at the screen to choose another place, a merge to the
// printer replaces no file: where the template last printed to a file that
// is there, the request is refused before anything is merged.
void refuseToReplaceAFile(const PanelMergeData& panel, bool toPrinter)
{
    const LayoutDocument* templateDocument = panel.templateDocument();
    if (!toPrinter || !templateDocument)
        return;
    const std::shared_ptr<kit::PrintInfo>& settings = templateDocument->settings().printSettings();
    if (!settings || settings->jobDisposition() != kit::PrintSaveJob)
        return;
    const std::string path = settings->savePath();
    if (kit::FileManager::fileAttributesAtPath(path, false))
        kit::Exception::raise("NSInvalidArgumentException",
                              "the merge would print over the file " + path + ", where the template last printed");
}

// The proxy's document while it is open, whether or not the tables still
// hold the proxy; nil (the template chosen in the panel) without one.
LayoutDocument* templateOf(RemoteCall& c)
{
    auto* proxy = dynamic_cast<ScrivlyRemoteDocument*>(c.proxy(0).get());
    return proxy ? proxy->document() : nullptr;
}

} // namespace

void addMergeOperations(std::vector<RemoteOperation>& t)
{
    t.push_back({"mergeDocument:dataFile:toPrinter:display:", Root, {K::OptDocument, K::String, K::Bool, K::Bool},
                 [](RemoteCall& c) {
                     const std::string path = c.s(1);
                     if (path.empty() || path.find('\0') != std::string::npos || path.size() > 4096)
                         kit::Exception::raise("NSInvalidArgumentException", "not a path");
                     PanelMergeData& panel = mergePanel(c);
                     panel._setTemplate(templateOf(c));
                     refuseToReplaceAFile(panel, c.b(2));
                     panel.loadDataFromFile(path, false);
                     // The display argument is taken and not passed on.
                     NoPrintPanel noPanel(panel);
                     c.answer(c.api._returnDocProxy(panel.makeNewDocument(nullptr, false, c.b(2))));
                 }});
    t.push_back({"mergeDocument:pasteboardNamed:toPrinter:display:", Root,
                 {K::OptDocument, K::String, K::Bool, K::Bool}, [](RemoteCall& c) {
                     // The program's pasteboards are its own: the client hands
                     // over the records as the pasteboard's contents, which go
                     // once read. The general pasteboard is never touched.
                     PanelMergeData& panel = mergePanel(c);
                     panel._setTemplate(templateOf(c));
                     refuseToReplaceAFile(panel, c.b(2));
                     kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
                     struct Release {
                         kit::Pasteboard& pboard;
                         ~Release() { pboard.releaseGlobally(); }
                     } release{pboard};
                     pboard.declareTypes({kit::StringPboardType}, nullptr);
                     pboard.setString(c.s(1), kit::StringPboardType);
                     panel.loadDataFromPasteboard(pboard, false);
                     NoPrintPanel noPanel(panel);
                     c.answer(c.api._returnDocProxy(panel.makeNewDocument(nullptr, false, c.b(2))));
                 }});
}
