// The menu commands of the canvas go through its command table; whether
// the pasteboards hold anything to paste is asked here.

#include "view/PageView.h"

#include "core/Pasteboard.h"
#include "foundation/PboardTypes.h"
#include "text/TextSelection.h"
#include "view/PageViewCommands.h"

int PageView::pasteChecks_ = 0;

namespace {

struct PasteCheck {
    int changeCount = -1;
    bool valid = false;
};

// Read again only when the pasteboard changed since the last look.
bool hasPasteType(kit::Pasteboard& pboard, PasteCheck& cache, int& checks)
{
    const int count = pboard.changeCount();
    if (count != cache.changeCount) {
        ++checks;
        cache.changeCount = count;
        cache.valid = !getPasteType(pboard.types()).empty();
    }
    return cache.valid;
}

PasteCheck generalCheck;
PasteCheck killCheck;

} // namespace

bool PageView::generalPasteboardHasPasteType()
{
    return hasPasteType(kit::Pasteboard::generalPasteboard(), generalCheck, pasteChecks_);
}

bool PageView::killPasteboardHasPasteType()
{
    return hasPasteType(kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL), killCheck, pasteChecks_);
}

bool PageView::validateMenuItem(kit::MenuItem* item) { return PageViewCommands(*this).validateMenuItem(item); }

bool PageView::updateCommand(kit::MenuItem* item) { return PageViewCommands(*this).updateCommand(item); }

void PageView::registerCanvasActions()
{
    // Every row that carries its command out is an action of the view. The
    // view is a named capture: reached through a captured this, the
    // sanitizer's vptr check was made on the closure's own address and
    // stopped the program.
    for (const PageViewCommand& command : PageViewCommands::table())
        if (command.run)
            setAction(command.action, [view = this, &command](kit::Object* sender) -> kit::Object* {
                return PageViewCommands(*view).perform(command, sender);
            });
}
