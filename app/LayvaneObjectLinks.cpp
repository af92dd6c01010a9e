// Object links: pictures of items of other documents, made again from the
// source's file whenever that file changes (saved here, or found changed
// when a document opens or the program becomes active).

#include "app/Layvane.h"

#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/DocumentFiles.h"
#include "document/LayoutDocument.h"
#include "graphics/Image.h"
#include "items/PlacedItem.h"
#include "view/PageClipboardCommands.h"
#include "view/PageView.h"

#include <algorithm>

void Layvane::documentDidCreate(LayoutDocument* document)
{
    if (document && !document->links().destinationLinks().empty())
        (void)refreshObjectLinks(document, std::string());
}

void Layvane::documentDidSave(LayoutDocument* document)
{
    if (document && document->named())
        (void)refreshObjectLinks(nullptr, document->filename());
}

void Layvane::documentLinkedItemsReturned(LayoutDocument* document)
{
    // Their pictures followed no save of their sources while they were away.
    if (document)
        (void)refreshObjectLinks(document, std::string());
}

int Layvane::refreshObjectLinks(LayoutDocument* document, const std::string& changedFile)
{
    int refreshed = 0;
    const std::vector<LayoutDocument*> list = document ? std::vector<LayoutDocument*>{document} : documents();
    for (LayoutDocument* destination : list) {
        // A link refreshed may not be the last: walk the links by index.
        for (std::size_t i = 0; i < destination->links().destinationLinks().size(); ++i) {
            DataLink link = destination->links().destinationLinks()[i];
            if (!changedFile.empty() && link.sourcePath != changedFile)
                continue;
            if (!refreshObjectLink(*destination, link))
                continue;
            destination->links().addDestinationLink(std::move(link));
            ++refreshed;
        }
    }
    return refreshed;
}

bool Layvane::refreshObjectLink(LayoutDocument& destination, DataLink& link)
{
    const auto file = kit::FileManager::fileAttributesAtPath(link.sourcePath, true);
    if (!file || file->modificationDate == link.sourceModified)
        return false;
    auto* picture = dynamic_cast<PlacedItem*>(destination.links().linkedItemAt(link.destinationSelection));
    if (!picture)
        return false;
    std::unique_ptr<LayoutDocument> source = readDocumentFile(link.sourcePath, destination.services());
    if (!source)
        return false;
    std::vector<Item*> items;
    for (int serial : link.sourceSerials) {
        std::string selection = "1 1 " + std::to_string(serial);
        selection.push_back('\0');
        if (Item* item = source->links().linkedItemAt(selection))
            items.push_back(item);
    }
    std::string postScript;
    if (items.empty() || !PageClipboardCommands::writeItems(*source, items, kit::PostScriptPboardType, postScript))
        return false;
    // The picture keeps its place on the page and the scale it was given;
    // its size is the items' now.
    const kit::Rect was = picture->frame();
    const kit::Size before = picture->sourceImage() ? picture->sourceImage()->size() : kit::Size{};
    destination.display().invalidate(nullptr, std::vector<Item*>{picture});
    if (!picture->reinitFromStream(postScript, nullptr) || !picture->sourceImage())
        return false;
    const kit::Size now = picture->sourceImage()->size();
    const float sx = before.width > 0 ? was.size.width / before.width : 1.0f;
    const float sy = before.height > 0 ? was.size.height / before.height : 1.0f;
    if (now.width > 0 && now.height > 0)
        picture->sizeTo(now.width * sx, now.height * sy, false);
    picture->moveTo(was.origin.x, was.origin.y, true);
    link.sourceModified = file->modificationDate;
    destination.setEdited(true);
    std::vector<kit::Object*> changed{picture};
    destination.display().notifyUpdate(nullptr, &changed);
    return true;
}
