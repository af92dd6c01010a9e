#pragma once

// The document the operations fuzzer drives, in a window, and the checks run
// after every operation. Each input gets a model of its own.

#include "core/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class ScriptedAlertHandler;
class ScriptedFilePanelHandler;
class Window;
}
namespace fuzz {
class Input;
}
class Item;
class LayoutDocument;
class Layvane;
class LinksInspector;
class PanelPages;
class PanelTabs;
class PanelToolbar;
class ParagraphInspector;
class Page;
class PageView;
class TextItem;

namespace fuzz::ops {

// The operations so far, one line each: printed when a check fails, when a
// sanitizer stops the process, and as they run when SCRIVLY_FUZZ_TRACE is
// set ("only": print the trace and run no checks).
class Trace {
public:
    static void reset();
    static void add(std::string line);
    static void print();
    static bool printing();
    static bool checking();
};

// A broken invariant: prints the trace and the finding, then aborts.
[[noreturn]] void failed(const std::string& what);

// Which checks run: SCRIVLY_FUZZ_CHECKS lists them ("audit,layout,redraw,
// save"; all by default), so that a campaign can look past a fault that is
// known and being mended.
struct Checks {
    bool audit = true, layout = true, redraw = true, save = true;
    static const Checks& enabled();
};

class Model {
public:
    // Process-wide set-up, once: application, fonts, stored classes.
    static void initializeProcess();

    Model(std::uint8_t header);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    LayoutDocument& document() const { return *document_; }
    PageView* view() const { return view_; }
    kit::Window& window() const { return *window_; }
    bool wordProcessor() const { return wordProcessor_; }
    kit::ScriptedAlertHandler& alerts() const { return *alerts_; }
    Layvane& delegate() const { return *delegate_; }

    // The text columns on the pages, in page and stacking order.
    std::vector<TextItem*> columns() const;
    // The items of the pages, in page and stacking order.
    std::vector<Item*> items() const;
    // Where an item lies: "page 2 item 1" (or "master item 0").
    std::string where(const Item* item) const;
    // The column being edited, opening the chosen one when none is.
    TextItem* editedColumn(std::uint8_t choice);
    // The paragraph inspector over the document, made on first use.
    ParagraphInspector& inspector();
    // The tabs panel that carries out the indent steps, made on first use.
    PanelTabs& tabs();
    std::shared_ptr<TextItem> newColumn(const kit::Rect& frame) const;
    // A column made elsewhere (a tool's drag) takes the input's font.
    void dressColumn(TextItem& column) const;
    // The links panel's inspector over the document, made on first use.
    LinksInspector& links();
    // The tool palette, loaded on first use as launching loads it, with
    // the delegate's starting tool.
    PanelToolbar& toolbar();
    // The pages navigator over the document, on the screen, made on first use.
    PanelPages& navigator();
    // A new file in this input's own folder: a small TIFF, an EPS, a TIFF
    // cut short, a text file, or (kind 4) a name with no file behind it.
    enum FileKind { GoodTIFF, EPS, BrokenTIFF, TextFile, NoFile, FileKindCount };
    std::string writeFile(FileKind kind);

    // Every enabled check, after an operation.
    void check();
    // Saving and reading back, as an operation (when the check is enabled).
    void saveAndRead() const { checkSaveAndRead(); }

private:
    void checkLinks() const;
    void checkAudit() const;
    void checkRepaint();
    void checkLayout();
    void checkSaveAndRead() const;

    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::shared_ptr<kit::ScriptedFilePanelHandler> filePanels_;
    std::string folder_;
    int files_ = 0;
    std::unique_ptr<Layvane> delegate_;
    std::unique_ptr<ParagraphInspector> inspector_;
    std::unique_ptr<PanelTabs> tabs_;
    std::unique_ptr<LayoutDocument> document_;
    std::unique_ptr<kit::Window> window_;
    PageView* view_ = nullptr;
    bool wordProcessor_ = false;
    bool times_ = false;
};

// The invariants, each answering what is wrong (empty when nothing is), for
// any document: every back reference names something alive; the document's
// audit shows no stale object link.
std::string linkProblems(const LayoutDocument& document);
std::string auditProblems(const LayoutDocument& document);
// Every picture held in the document (placed, or in a line of text) still
// has its picture: the only copy of its data is the document's.
std::string pictureProblems(const LayoutDocument& document);

// What the stored form keeps of a document, one fact per line; with
// detail, each item's transform and graphic attributes, a group's members
// and the pages' guides as well.
std::string describeDocument(const LayoutDocument& document, bool detail = false);

// Where an item lies in the document: "page 2 item 1", "master item 0".
std::string whereIn(const LayoutDocument& document, const Item* item);

// The first line at which two listings differ, both shown.
std::string firstDifference(const std::string& was, const std::string& fresh);

// The operations kept in files of their own; each reads its argument bytes.
void placePicture(Model& model, fuzz::Input& in);
void linkBreak(Model& model, fuzz::Input& in);
void linkReplace(Model& model, fuzz::Input& in);
void palette(Model& model, fuzz::Input& in);
// The pages navigator's commands (OperationsPages.cpp).
void navigator(Model& model, fuzz::Input& in);
void autonumberingOK(Model& model, fuzz::Input& in);
// Saving as the interchange format and reading back (OperationsInterchange.cpp).
void saveAsInterchange(Model& model, fuzz::Input& in);

// The platform's value classes (kept out of files that include the
// application kit: both have a Date).
void registerValueClasses();

} // namespace fuzz::ops
