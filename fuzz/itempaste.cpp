// The page view's private pasteboard formats as another process may write
// them: copied items, dimensions, graphic attributes and paragraph styles,
// a colour and a list of file names dropped on the canvas. The first byte
// picks the type, the second whether a link is asked for; the rest is the
// data. Afterwards every item on the page has a finite frame and the page
// stores.

#include "FuzzInput.h"
#include "ModelClasses.h"

#include "app/Layvane.h"
#include "appkit/DraggingDestination.h"
#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Pasteboard.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "items/Item.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/PageDropTarget.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The six pasteboard types; the first input byte chooses one by taking it modulo the table's size.
const char* const types[] = {
    LayvanePboardType,     GxDimensionsPboardType, GxGraphicsPboardType,
    GxParagraphPboardType, kit::ColorPboardType,   kit::FilenamesPboardType,
};

// The application delegate and the scripted alert handler are made once per process in
// LLVMFuzzerInitialize and shared by every run.
std::unique_ptr<Layvane> delegate;
std::shared_ptr<kit::ScriptedAlertHandler> alerts;

} // namespace

// Settings are pointed at the scratch folder, and the alert handler is installed before the model
// classes, undo, the application and words are initialized; only then is the delegate created.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("XDG_CONFIG_HOME", fuzz::scratchFolder().c_str(), 1);
    alerts = std::make_shared<kit::ScriptedAlertHandler>();
    kit::setAlertHandler(alerts);
    fuzz::initializeModelClasses();
    Undo::initialize();
    Layvane::initialize();
    TextWord::initialize();
    delegate = std::make_unique<Layvane>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    // Input bytes are taken in a fixed order: the type, then the paste mode, then all that is left
    // as the pasteboard data.
    const char* type = types[in.byte() % std::size(types)];
    const int how = in.byte();
    const std::string bytes = in.rest();
    // The alert script is reset so that no answers carry over from an earlier run.
    alerts->reset();

    // Each run builds a fresh document whose first page holds a box and a one-word text column,
    // both selected in a view attached to the document, so a paste has a page, a selection and a
    // view to act on.
    LayoutDocument document(delegate.get());
    document.setup();
    delegate->setMainDocument(&document);
    Page* page = document.pageList().pageAt(0);
    document.pageList().setActivePage(page);
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(100, 100, 50, 40), false);
    auto column = std::make_shared<TextItem>();
    column->setFrame(kit::makeRect(72, 300, 300, 200), false);
    page->addItems(box, false);
    page->addItems(column, false);
    column->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("words"));
    column->flow()->recomputeAll();
    PageView view(kit::makeRect(0, 0, 612, 792));
    view.setDocument(&document);
    document.display().addView(&view);
    document.selection().setSelection({box.get(), column.get()}, &view);

    // The readers that come before any paste.
    (void)kit::filenamesFromPropertyList(bytes);
    (void)PageViewColorFromData(bytes);

    // A pasteboard with a unique name keeps one run's data apart from every other pasteboard; it
    // is released after the paste.
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    pboard.declareTypes({type}, nullptr);
    pboard.setData(bytes, type);
    // The pointers are compared, which works because type is always one of the table's entries.
    if (type == kit::ColorPboardType) {
        if (kit::ColorRef color = PageViewColorFromData(bytes))
            view.dropTarget().acceptColor(color, kit::makePoint(120, 120));
    } else if (type == kit::FilenamesPboardType) {
        // Only names that cannot exist: the reading, not the files.
        if (auto names = kit::filenamesFromPropertyList(bytes))
            for (const std::string& name : *names)
                if (!name.empty() && name.find('/') == std::string::npos)
                    (void)view.clipboardCommands()._importFiles({"/nonexistent/" + name}, false, page, nullptr, true,
                                                                kit::Point{});
    } else {
        // Bit 0 of the mode byte asks for a link, and the drop point comes from the same byte; for
        // 0x85 the paste is linked at x = 5 * 4 = 20, y = 66 * 4 = 264.
        view.clipboardCommands().paste(pboard, (how & 1) != 0,
                                       kit::makePoint(float(how & 0x7F) * 4, float(how >> 1) * 4));
    }
    pboard.releaseGlobally();

    // Every item on the page is checked, including the two placed before the paste.
    for (Item* item : page->items()) {
        const kit::Rect f = item->frame();
        if (!std::isfinite(f.origin.x) || !std::isfinite(f.origin.y) || !std::isfinite(f.size.width) ||
            !std::isfinite(f.size.height))
            fuzz::fail("a pasted item has a frame that is not finite");
    }
    // Archiving the page proves it can be stored; the exception's message is printed before the
    // failure so the cause is visible.
    try {
        (void)kit::Archiver::archivedDataWithRootObject(page);
    } catch (const kit::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::fail("a page holding pasted items cannot be stored");
    }
    // The view is detached and the delegate's main document cleared before the stack document goes
    // out of scope, so neither is left pointing at it.
    document.display().detachView(&view);
    delegate->setMainDocument(nullptr);
    return 0;
}
