// The merge data panel's commands: data pasted, or read from a file the
// user picks.

#include "app/PanelMergeData.h"

#include "appkit/OpenPanel.h"
#include "appkit/SavePanel.h"
#include "core/Pasteboard.h"
#include "app/ApplicationDelegate.h"

const std::vector<std::string>& PanelMergeData::acceptedPasteboardTypes()
{
    static const std::vector<std::string> accepted = {kit::StringPboardType, kit::TabularTextPboardType};
    return accepted;
}

void PanelMergeData::paste(kit::Object* sender)
{
    (void)sender;
    loadDataFromPasteboard(kit::Pasteboard::generalPasteboard(), true);
}

void PanelMergeData::loadFromFile(kit::Object* sender)
{
    (void)sender;
    kit::OpenPanel* open = kit::OpenPanel::openPanel();
    open->setAllowsMultipleSelection(false);
    // The shared panel keeps the title of its last use (Place, Replace).
    open->setTitle(stringForKey("MergeDataOpen"));
    if (open->runModalForTypes({}) != kit::FileHandlingPanelOKButton)
        return;
    const std::string path = open->filename();
    if (!path.empty())
        loadDataFromFile(path, true);
}
