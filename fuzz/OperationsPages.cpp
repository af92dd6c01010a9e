// The pages navigator in the operations fuzzer: pages added through its
// dialog, deleted (confirmed, cancelled, or all of them, which is refused),
// collapsed and expanded from thumbnail selections, a click on a
// thumbnail, and the navigator's records undone and redone. After each the
// navigator shows one thumbnail for each displayed entry.

#include "FuzzInput.h"
#include "OperationsModel.h"

#include "app/Layvane.h"
#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "document/UndoInfo.h"
#include "panels/PanelPages.h"
#include "panels/PanelPagesAdd.h"
#include "view/PageView.h"

#include <string>

namespace fuzz::ops {

// The delegate's pagesPanel outlet is looked up first. Only when it yields no PanelPages are the
// panel classes initialized and the panel made, loaded and ordered front. So later calls do not
// remake the panel as long as the outlet names it.
PanelPages& Model::navigator()
{
    auto* panel = dynamic_cast<PanelPages*>(delegate_->outlet("pagesPanel"));
    if (!panel) {
        // The add dialog's class is initialized alongside the navigator's, since adding pages goes
        // through that dialog.
        PanelPages::initialize();
        PanelPagesAdd::initialize();
        panel = dynamic_cast<PanelPages*>(delegate_->panel("pagesPanel", true));
        if (!panel)
            fuzz::fail("the pages navigator cannot be made");
        // As View > Pages… shows it.
        panel->load();
        panel->orderFront(nullptr);
    }
    return *panel;
}

namespace {

// The thumbnails lie in row 0 and are selected from column first % columns up to the last column,
// without wrapping. With 4 columns, first 6 and count 3, only columns 2 and 3 are turned on.
void selectThumbnails(PanelPages& panel, int first, int count)
{
    kit::CellMatrix* thumbs = panel.thumbView();
    // Cleared first so that only the chosen cells are on, not ones left from an earlier operation;
    // an empty row ends with nothing selected.
    thumbs->deselectAllCells();
    const int columns = thumbs->numberOfColumns();
    if (columns == 0)
        return;
    for (int d = first % columns; d < columns && count > 0; ++d, --count)
        thumbs->cellAtRow(0, d)->setState(kit::OnState);
}

// The add dialog answered from inside its modal run.
void addThroughDialog(Model& model, PanelPages& panel, int from, int count)
{
    auto* dialog = dynamic_cast<PanelPagesAdd*>(model.delegate().panel("addPagesPanel", true));
    if (!dialog)
        fuzz::fail("the add-pages dialog cannot be made");
    // This non-repeating timer is added in the modal panel mode, so it fires inside addPages'
    // modal run and fills the fields and presses OK as the user would.
    auto answer = kit::Timer::timerWithTimeInterval(
        0.01,
        [dialog, from, count](kit::Timer&) {
            dialog->fromField()->setStringValue(std::to_string(from));
            dialog->countField()->setStringValue(std::to_string(count));
            dialog->ok(nullptr);
        },
        false);
    kit::RunLoop::currentRunLoop().addTimer(answer, kit::ModalPanelRunLoopMode);
    // If the dialog never closes, this guard aborts the modal run after 60 seconds, so that one
    // input cannot hang the campaign.
    auto guard = kit::Timer::timerWithTimeInterval(
        60.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); }, false);
    kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
    panel.addPages(nullptr);
    // Both timers are invalidated so that neither fires during a later modal run, where the guard
    // would abort some other dialog.
    answer->invalidate();
    guard->invalidate();
}

} // namespace

void navigator(Model& model, fuzz::Input& in)
{
    // All four bytes are read whatever the action, so each navigator operation consumes the same
    // share of the input.
    const std::uint8_t action = in.byte() % 8, first = in.byte(), count = in.byte(), value = in.byte();
    PanelPages& panel = model.navigator();
    LayoutDocument& doc = model.document();
    const int pagesBefore = doc.pageList().numPages();
    // n ranges from 1 to 3 thumbnails.
    const int n = 1 + count % 3;
    switch (action) {
    case 0: {
        // Page numbers from one before the first to one past the last, and
        // counts from -2 up: some the navigator refuses.
        const int from = doc.pageList().firstPageNum() - 2 + int(value) % (doc.pageList().numPages() + 3);
        // With first page number 1 and 4 pages, value 10 gives from = 1 - 2 + 10 % 7 = 2. Count 7
        // gives added = 7 % 6 - 2 = -1, one of the counts the dialog may refuse.
        const int added = int(count % 6) - 2;
        Trace::add("navigator: add " + std::to_string(added) + " after page " + std::to_string(from));
        addThroughDialog(model, panel, from, added);
        break;
    }
    case 1:
    case 4:
        Trace::add(std::string("navigator: delete ") + std::to_string(n) + " thumbnails from " +
                   std::to_string(first) + (action == 4 ? ", cancelled" : ""));
        selectThumbnails(panel, first, n);
        // For action 4 the scripted alert gives the alternate return, cancelling the deletion;
        // action 1 pushes no answer.
        if (action == 4)
            model.alerts().pushAnswer(kit::AlertAlternateReturn);
        panel.deletePages(nullptr);
        break;
    case 2:
    case 3:
        Trace::add(std::string("navigator: ") + (action == 2 ? "collapse " : "expand ") + std::to_string(n) +
                   " thumbnails from " + std::to_string(first));
        selectThumbnails(panel, first, n);
        if (action == 2)
            panel.collapsePages(nullptr);
        else
            panel.expandPages(nullptr);
        break;
    case 5:
        Trace::add("navigator: delete every page");
        // After every thumbnail is selected, the delete must leave the page count as it was
        // before.
        panel.selectAll(nullptr);
        panel.deletePages(nullptr);
        if (doc.pageList().numPages() != pagesBefore)
            failed("deleting every page was not refused");
        break;
    case 6:
        Trace::add("navigator: click thumbnail " + std::to_string(first));
        // This guards the modulo against an empty thumbnail row.
        if (panel.thumbView()->numberOfColumns() > 0) {
            panel.thumbView()->selectCellAtRow(0, first % panel.thumbView()->numberOfColumns());
            panel.singleAction(panel.thumbView());
        }
        break;
    default:
        Trace::add("navigator: undo and redo");
        // Redo runs only when undo reports success, on whatever record is current.
        if (UndoInfo* undo = doc.undoInfo(); undo && undo->undo())
            undo->redo();
        break;
    }
    // While the display has notification disabled, the thumbnail count is not checked.
    if (doc.display().isNotifyDisabled())
        return;
    const int entries = doc.canvas().numDisplayedPages();
    // Each displayed entry must have exactly one thumbnail cell and one picture.
    if (panel.thumbView()->numberOfColumns() != entries || int(panel.imageCount()) != entries)
        failed("the navigator shows " + std::to_string(panel.thumbView()->numberOfColumns()) + " thumbnails and " +
               std::to_string(panel.imageCount()) + " pictures for " + std::to_string(entries) + " entries");
}

} // namespace fuzz::ops
