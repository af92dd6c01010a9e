/*
 * Runs a print or an EPS export of a Printable. runOperation clears the last run's output and asks
 * the installed panel runner, except for EPS or when panels are off. It then calls writeDocument,
 * with this operation published as the current one. writeDocument drives the printer's prologue,
 * page set-up, drawing and page ends through a PostScriptContext, which may spill finished pages
 * to an unnamed file. For a print, the two pieces around the spilled bytes go to PrintJob, to a
 * printer or a file; EPS output stays in postscript_. postScript joins a print's pieces and spill
 * into one string when asked.
 */
#include "appkit/PrintOperation.h"

#include "appkit/View.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "graphics/PostScriptContext.h"

#include <algorithm>
#include <ctime>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

// Set only within runOperation's scope guard, so a nested run restores the outer one when it ends.
PrintOperation* g_current = nullptr;

PrintOperation::PanelRunner& panelRunner()
{
    // Shared by every operation; while it is empty, runOperation shows no panel.
    static PrintOperation::PanelRunner runner;
    return runner;
}

std::string creationDate()
{
    // Local time, used as the prologue's creation date.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string userName()
{
    // The login name of the process's real user; empty when the password database has no entry.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return pw->pw_name;
    return {};
}

} // namespace

PrintOperation::PrintOperation(Printable& printer, std::shared_ptr<PrintInfo> info, bool eps, const Rect& epsRect)
    : printer_(printer), info_(info ? std::move(info) : PrintInfo::sharedPrintInfo()), eps_(eps), epsRect_(epsRect)
{
}

PrintOperation::~PrintOperation()
{
    // Clears the current-operation pointer if it still names this one.
    if (g_current == this)
        g_current = nullptr;
    closeSpill();
}

void PrintOperation::openSpill()
{
    std::string beside;
    // A print to a file spills beside its save path; any other print spills beside a name in the
    // temporary directory. If there is no temporary directory, or the save path is empty, spillFd_
    // stays -1 and every page stays in memory.
    if (info_->jobDisposition() == PrintSaveJob) {
        beside = info_->savePath();
    } else {
        try {
            beside = FileManager::temporaryDirectory() + "/print.ps";
        } catch (const Exception&) {
            return; // held in memory
        }
    }
    if (!beside.empty())
        spillFd_ = FileManager::openUnnamedFileBeside(beside);
}

void PrintOperation::closeSpill()
{
    if (spillFd_ >= 0)
        ::close(spillFd_);
    spillFd_ = -1;
    // spilled_ returns to 0 along with the file, so no later read asks for bytes of a closed
    // descriptor.
    spilled_ = 0;
}

std::unique_ptr<PrintOperation> PrintOperation::printOperationWithPrinter(Printable& printer,
                                                                          std::shared_ptr<PrintInfo> info)
{
    return std::unique_ptr<PrintOperation>(new PrintOperation(printer, std::move(info), false, {}));
}

std::unique_ptr<PrintOperation> PrintOperation::EPSOperationWithPrinter(Printable& printer, const Rect& rect)
{
    // EPS gets fresh default settings rather than the shared ones, and never shows the print
    // panel.
    auto op = std::unique_ptr<PrintOperation>(new PrintOperation(printer, std::make_shared<PrintInfo>(), true, rect));
    op->showPanels_ = false;
    return op;
}

PrintOperation* PrintOperation::currentOperation() { return g_current; }

void PrintOperation::setPanelRunner(PanelRunner runner) { panelRunner() = std::move(runner); }

std::optional<std::pair<int, int>> PrintOperation::pageRange()
{
    int first = 1, last = 1;
    // Answers nothing for EPS, for a printer that does not know its pages, or for a range such as
    // 5 to 3.
    if (eps_ || !printer_.knowsPagesFirst(first, last) || last < first)
        return std::nullopt;
    return std::make_pair(first, last);
}

bool PrintOperation::runOperation()
{
    // Every output of the last run is dropped first, its spill file included, so a failed run
    // leaves nothing of an earlier one.
    error_.clear();
    result_ = {};
    pieces_ = {};
    postscript_.clear();
    closeSpill();
    pages_ = 0;
    // A runner that answers false is a cancel: the result is false with lastError() empty.
    if (!eps_ && showPanels_ && panelRunner() && !panelRunner()(*this))
        return false; // cancelled
    // A disposition of PrintCancelJob, set by the panel or the caller, also ends the run without
    // an error.
    if (!eps_ && info_->jobDisposition() == PrintCancelJob)
        return false;

    // Restores the previous current operation on every exit, exceptions included.
    struct Current {
        PrintOperation* previous;
        explicit Current(PrintOperation* op) : previous(g_current) { g_current = op; }
        ~Current() { g_current = previous; }
    } current(this);
    bool written = false;
    // Exceptions from the printer's drawing or from the writer end the run with their reason in
    // lastError() instead of escaping.
    try {
        written = writeDocument();
    } catch (const Exception& e) {
        error_ = "printing stopped: " + e.reason();
    } catch (const std::exception& e) {
        error_ = std::string("printing stopped: ") + e.what();
    }
    // The writer is released after every run, so context() is null again.
    context_.reset();
    if (!written)
        return false;
    if (eps_) {
        result_.ok = true;
        return true;
    }
    // The pages spilled to the disk, if any, come between the pieces.
    const FileManager::FileStretch spilled{spillFd_, spilled_};
    // PrintSaveJob writes to the save path; any other disposition spools to the named printer with
    // the copy count, and an empty title goes as Untitled.
    if (info_->jobDisposition() == PrintSaveJob)
        result_ = PrintJob::writeToFile(pieces_[0], spilled, pieces_[1], info_->savePath());
    else
        result_ = PrintJob::sendToPrinter(pieces_[0], spilled, pieces_[1], info_->printerName(), info_->copies(),
                                          title_.empty() ? "Untitled" : title_);
    // The job's own error becomes lastError(); it is empty on success.
    error_ = result_.error;
    return result_.ok;
}

bool PrintOperation::writeDocument()
{
    context_ = std::make_unique<PostScriptContext>(eps_ ? PostScriptContext::Kind::EPS : PostScriptContext::Kind::Document);
    PostScriptContext& ps = *context_;
    DrawContext::Scope scope(ps);
    // A long document is not held whole until the end: its pages wait on
    // the disk they are going to, or among the run's temporary files.
    if (!eps_)
        openSpill();
    if (spillFd_ >= 0)
        ps.spillPagesTo(spillFd_, heldPagesLimit_);

    int first = 1, last = 1;
    bool pagesKnown = false;
    if (!eps_)
        pagesKnown = printer_.knowsPagesFirst(first, last);
    // Without known pages, page 1 is printed once, drawn from printBounds.
    if (!pagesKnown)
        first = last = 1;
    // A user's range narrows the known one: for pages 1 to 10, a range of 3 to 20 prints 3 to 10.
    if (!eps_ && !info_->allPages()) {
        first = std::max(first, info_->firstPage());
        last = std::min(last, info_->lastPage());
    }
    // A range outside the document, such as 12 to 15 of 10 pages, leaves last below first.
    if (last < first) {
        error_ = "there are no pages to print";
        return false;
    }
    // EPS has its bounding box at the origin with the rectangle's size; a print passes an empty
    // box.
    const Rect box = eps_ ? makeRect(0, 0, width(epsRect_), height(epsRect_)) : Rect{};
    printer_.beginPrologueBBox(box, creationDate(), "Scrivly", "", userName(), last - first + 1,
                            title_.empty() ? "Untitled" : title_);
    printer_.endPrologue();
    if (!eps_) {
        // The paper, for printers and interpreters that choose it; one that
        // cannot fails only this feature.
        const Size paper = info_->paperSize();
        const std::string name = info_->paperName().empty() ? "Custom" : info_->paperName();
        ps.sendPostScript("[{\n%%BeginFeature: *PageSize " + name + "\n<</PageSize [" + postScriptNumber(paper.width) +
                          " " + postScriptNumber(paper.height) +
                          "]>> setpagedevice\n%%EndFeature\n} stopped cleartomark");
    }

    std::vector<int> order;
    for (int n = first; n <= last; ++n)
        order.push_back(n);
    if (!eps_ && info_->reversePageOrder())
        std::reverse(order.begin(), order.end());
    const float factor = eps_ ? 1.0f : float(info_->scalingFactor());
    // A printer that scales itself gets a scale of 1, so the factor is not applied twice.
    const float scale = printer_.scalesPrintedPages() ? 1.0f : factor;
    for (int n : order) {
        const Rect r = eps_ ? epsRect_ : pagesKnown ? printer_.rectForPage(n) : printer_.printBounds();
        // The first page whose rectangle is empty (or not a number) ends the print; later pages
        // are not asked for.
        if (!(width(r) > 0) || !(height(r) > 0))
            break; // no more pages
        ps.beginPage(std::to_string(n), n, eps_ ? box : info_->paperRect());
        if (!eps_) {
            // The standard page set-up: the page in the paper's middle.
            const Size paper = info_->paperSize();
            // Centring uses the scaled size: on 612-wide paper, a 500-wide page at scale 1 is
            // moved right by 56.
            const float dx = info_->isHorizontallyCentered() ? (paper.width - width(r) * scale) / 2 : 0;
            const float dy = info_->isVerticallyCentered() ? (paper.height - height(r) * scale) / 2 : 0;
            if (dx != 0 || dy != 0)
                ps.sendPostScript(postScriptNumber(dx) + " " + postScriptNumber(dy) + " translate");
        }
        printer_.addToPageSetup();
        ps.endPageSetup();
        ps.gsave();
        if (scale != 1.0f)
            ps.scale(scale, scale);
        // Flipped coordinates are turned upright: a point at y maps to maxY(r) − y, so the top
        // edge lands at 0 and minY(r) at height(r).
        if (printer_.isFlipped()) {
            ps.translate(-minX(r), maxY(r));
            ps.scale(1, -1);
        } else {
            ps.translate(-minX(r), -minY(r));
        }
        ps.rectclip(r);
        printer_.drawRect(r);
        ps.grestore();
        printer_.endPage();
        ++pages_;
    }
    // No pages were drawn when even the first rectangle was empty.
    if (pages_ == 0) {
        error_ = "there are no pages to print";
        return false;
    }
    ps.endDocument();
    // An EPS file goes to its caller whole; a print is written piece by piece.
    if (eps_)
        postscript_ = ps.takeOutput();
    else
        pieces_ = ps.takeOutputPieces();
    spilled_ = ps.spilledBytes();
    return true;
}

const std::string& PrintOperation::postScript() const
{
    // The join is done at most once per run, and only for a print. A spill that cannot be read
    // back raises instead of answering a partial document.
    if (postscript_.empty() && !(pieces_[0].empty() && pieces_[1].empty())) {
        postscript_.reserve(pieces_[0].size() + spilled_ + pieces_[1].size());
        postscript_ = pieces_[0];
        const auto append = [this](std::string_view chunk) { return postscript_ += chunk, true; };
        if (!FileManager::readStretch({spillFd_, spilled_}, 0, append))
            Exception::raise("PrintSpill", "the printed pages could not be read back from their file");
        postscript_ += pieces_[1];
    }
    return postscript_;
}

// ---- A view prints itself.

Rect View::rectForPage(int page)
{
    (void)page;
    // A view prints its bounds as every page; the page number is not used.
    return bounds();
}

} // namespace kit
