#pragma once

#include "appkit/Printable.h"
#include "graphics/PrintInfo.h"
#include "graphics/PrintJob.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kit {

class PostScriptContext;

// Prints a Printable (a view, or pages drawn without one): asks it for its
// pages and the PostScript around them, writes the document through the
// PostScript writer (DSC comments, one %%Page: per page), and hands it to
// the print system or writes it to a file as the print settings say; or
// makes EPS of a rectangle of it.
//
// The printer is called as Printable says; the drawing comes after the
// standard page set-up: the rectangle centred on the paper (or at its
// corner, as the settings say), scaled by the scaling factor unless the
// printer scales itself, flipped coordinates upright.
class PrintOperation {
public:
    static std::unique_ptr<PrintOperation> printOperationWithPrinter(Printable& printer,
                                                                     std::shared_ptr<PrintInfo> info);
    // EPS of the rectangle (the printer's coordinates); runOperation leaves
    // it in postScript() and sends it nowhere.
    static std::unique_ptr<PrintOperation> EPSOperationWithPrinter(Printable& printer, const Rect& rect);
    ~PrintOperation();

    // The operation running now (while runOperation runs), else null.
    static PrintOperation* currentOperation();

    bool isEPSOperation() const { return eps_; }
    PrintInfo& printInfo() { return *info_; }
    // The writer, while the operation runs.
    PostScriptContext* context() { return context_.get(); }

    // Whether the print panel is shown first. The panel itself is the
    // program's: it sets a runner that shows it and answers false for a
    // cancel. Without a runner no panel is shown.
    bool showPanels() const { return showPanels_; }
    void setShowPanels(bool flag) { showPanels_ = flag; }
    using PanelRunner = std::function<bool(PrintOperation&)>;
    // The first and last page numbers the printer prints, when it knows
    // them (never for EPS).
    std::optional<std::pair<int, int>> pageRange();
    static void setPanelRunner(PanelRunner runner);

    void setJobTitle(const std::string& title) { title_ = title; }
    const std::string& jobTitle() const { return title_; }

    // Prints; true only when the job went to the print system or the file
    // was written whole (EPS: when it was made). A cancel in the panel, a
    // refused job or a failed write answer false, with lastError() saying
    // why (empty for a cancel).
    bool runOperation();
    const std::string& lastError() const { return error_; }
    const PrintResult& result() const { return result_; }
    // The document written by the last run.
    const std::string& postScript() const;
    // How much of a print waits in memory before its pages go on to a file
    // (on the target's disk for a print to a file). Memory the process
    // already has costs less than the disk, so only a long document's go.
    void setHeldPagesLimit(std::size_t bytes) { heldPagesLimit_ = bytes; }
    int pageCount() const { return pages_; }

private:
    PrintOperation(Printable& printer, std::shared_ptr<PrintInfo> info, bool eps, const Rect& epsRect);
    bool writeDocument();

    Printable& printer_;
    std::shared_ptr<PrintInfo> info_;
    bool eps_ = false;
    Rect epsRect_;
    bool showPanels_ = true;
    std::string title_;
    std::unique_ptr<PostScriptContext> context_;
    // A print as the writer hands it over (header, pages), written piece
    // by piece; postscript_ holds an EPS file, or joins a print's pieces
    // when someone asks for all.
    std::array<std::string, 2> pieces_;
    mutable std::string postscript_;
    // A long print sends its pages on, as they are made, to a file without
    // a name (beside the target of a print to a file); its first spilled_
    // bytes come between the pieces.
    int spillFd_ = -1;
    std::uint64_t spilled_ = 0;
    std::size_t heldPagesLimit_ = std::size_t(32) << 20;
    void openSpill();
    void closeSpill();
    int pages_ = 0;
    std::string error_;
    PrintResult result_;
};

} // namespace kit
