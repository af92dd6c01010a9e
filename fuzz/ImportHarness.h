/*
 * Sets up the whole-import fuzz targets once and provides the checks each import is held to.
 * Setting up the program means a private configuration folder, class initialization, the
 * word-processor delegate, and the import bundle's hooks and formats. The blank document is a
 * Letter page with a master text column named "MainText". After an import, the checks fail the run
 * if a markup registration outlived it, if page size or the main column left the RTF import
 * limits, or if the document cannot write RTF again.
 */
#pragma once

// What the whole-import targets share: the program set up once with the
// import bundle's hooks, the word processor's one Letter page with its main
// column "MainText", and the checks every import must pass whatever its
// bytes.

#include "FuzzInput.h"

#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/LayvaneIOMethods.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/rtf/RTFExportMethods.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "app/Scrivly.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/ZMemoryStream.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace fuzz {

// Owns the delegate for the whole run. The steps run in order: configuration folder, defaults
// reset, class initialization, delegate, then hooks and formats registered on that delegate's
// registry.
struct ImportSetting {
    std::unique_ptr<Scrivly> delegate;
    explicit ImportSetting(const char* folderName)
    {
        const std::string folder = kit::FileManager::uniqueTemporaryPath(folderName);
        kit::FileManager::createDirectoryAtPath(folder);
        // Pointing XDG_CONFIG_HOME at a fresh unique folder before resetting the standard defaults
        // makes the defaults start empty, away from the user's own.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        kit::UserDefaults::resetStandardUserDefaults();
        Scrivly::initialize();
        TextWord::initialize();
        TextSelection::initialize();
        PlacedItem::initialize();
        delegate = std::make_unique<Scrivly>();
        Convala::installHooks();
        Convala::registerFormats(delegate->formatRegistry());
    }
};

inline std::unique_ptr<LayoutDocument> newWordProcessorDocument(Scrivly& delegate)
{
    auto document = std::make_unique<LayoutDocument>(&delegate);
    // 612 × 792 points is 8.5 × 11 inches at 72 points per inch.
    document->pageList().setPageSize(kit::makeSize(612, 792));
    document->pageList().setPaperSize(kit::makeSize(612, 792));
    document->pageList().setFirstPageNum(1);
    document->pageList().setMasterPage(std::make_unique<Page>());
    auto master = std::make_unique<TextItem>();
    // With one-inch margins, 72 + 468 = 540 = 612 − 72 and 72 + 648 = 720 = 792 − 72.
    master->setFrame(kit::makeRect(72, 72, 468, 648), false);
    master->setTextType(1);
    master->setAutoFlowText(true);
    master->setMasterFlags(3);
    master->setName(std::string("MainText"));
    document->masters().addMasterItem(std::move(master));
    // The page is added after the master page and master item exist.
    document->pageList().addPages(1, 0);
    return document;
}

// Every registration an import made is gone once it ends.
inline void checkRegistrationsAsBefore(const ZynDispatchTable::Depths& before)
{
    // Compares the depth of each keyword now in the table with its depth before the import. Any
    // difference means a registration was left behind.
    const ZynDispatchTable::Depths after = LayvaneIOMethods::markupDispatchTable()->depths();
    for (const std::string& keyword : LayvaneIOMethods::markupDispatchTable()->keywords())
        if (after.depthOf(keyword) != before.depthOf(keyword))
            fail("a registration outlived the import");
}

// Page set-up read from outside stays within the limits, the main column
// inside the page.
inline void checkPagesInsideLimits(const LayoutDocument& document)
{
    const kit::Size page = document.pageList().pageSize();
    // Written as a negated range so NaN sizes also fail.
    if (!(page.width >= RTFImportMethods::MinPageSide && page.width <= RTFImportMethods::MaxPageSide &&
          page.height >= RTFImportMethods::MinPageSide && page.height <= RTFImportMethods::MaxPageSide))
        fail("a page outside the limits");
    if (const TextItem* main = RTFLayoutPageSetup::mainMasterColumn(document)) {
        const kit::Rect frame = main->frame();
        // The 0.01 allowance absorbs float rounding at the page edge.
        if (frame.origin.x < 0 || frame.origin.y < 0 || frame.origin.x + frame.size.width > page.width + 0.01f ||
            frame.origin.y + frame.size.height > page.height + 0.01f)
            fail("the main column outside the page");
    }
}

inline void checkWritesItselfAgain(LayoutDocument& document)
{
    ZMemoryStream stream;
    RTFExportRun run(stream);
    RTFExportMethods::writeRTF(document, run);
    // rfind with position 0 only matches at the start, so the output must begin with the RTF
    // header.
    if (stream.data()->rfind("{\\rtf1", 0) != 0)
        fail("the document does not write itself again");
}

} // namespace fuzz
