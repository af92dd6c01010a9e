#pragma once

// Ways text and pictures reach documents in the bundle's tests: a file
// opened (as File > Open does), the clipboard pasted into a new document's
// main column, a small picture placed on a page.

#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "graphics/BitmapImageRep.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"

#include <memory>

#include <string>

namespace convala_test {

inline ScrivlyDocument* openedFile(Scrivly& delegate, const std::string& file, const std::string& bytes,
                                   bool display)
{
    if (!kit::FileManager::writeFileAtomically(file, bytes))
        return nullptr;
    return dynamic_cast<ScrivlyDocument*>(delegate.openFile(file, display));
}

// The data of the type pasted into the document's first page's main column;
// null when there is no document or the paste failed.
inline ScrivlyDocument* pastedInto(ScrivlyDocument* document, const std::string& type, const std::string& data)
{
    if (!document)
        return nullptr;
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    pboard.declareTypes({type}, nullptr);
    pboard.setData(data, type);
    const bool done = document->mainTextItemForPage(document->pageList().pageAt(0))->paste(pboard, false, nullptr);
    pboard.releaseGlobally();
    return done ? document : nullptr;
}

// A picture of 4 by 3 pixels placed on the page in the frame.
inline std::shared_ptr<PlacedItem> placedPicture(Page& page, const kit::Rect& frame)
{
    PlacedItem::initialize();
    kit::BitmapImageRep rep(4, 3, kit::BitmapImageRep::ColorModel::RGB, false);
    std::shared_ptr<PlacedItem> item = PlacedItem::initFromStream(rep.TIFFRepresentation());
    if (!item)
        return nullptr;
    item->setFrame(frame);
    page.addItems(item, false);
    return item;
}

} // namespace convala_test
