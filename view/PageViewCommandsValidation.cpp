// Whether the pasteboards hold anything to paste, and the view's actions
// made from the table's rows.

#include "view/PageViewCommands.h"

#include "core/Pasteboard.h"
#include "foundation/PboardTypes.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

int PageViewCommands::pasteChecks_ = 0;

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

bool PageViewCommands::generalPasteboardHasPasteType()
{
    return hasPasteType(kit::Pasteboard::generalPasteboard(), generalCheck, pasteChecks_);
}

bool PageViewCommands::killPasteboardHasPasteType()
{
    return hasPasteType(kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL), killCheck, pasteChecks_);
}

void PageViewCommands::registerActions()
{
    // The view is a named capture: reached through a captured this, the
    // sanitizer's vptr check was made on the closure's own address and
    // stopped the program.
    for (const PageViewCommand& command : table())
        if (command.run)
            view_.setAction(command.action, [view = &view_, &command](kit::Object* sender) -> kit::Object* {
                return view->commands().perform(command, sender);
            });
}
