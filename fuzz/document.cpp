// Whole document files, as the program opens them. The first byte's low bit
// says whether the archive is read as the one inside an old package folder
// (whose version is preset); the rest is the file. A document that reads
// must write again and read back from what it wrote. Every paragraph it holds
// is shown in the paragraph inspector and the font accessory, as they show
// the paragraph at the caret.

#include "FuzzInput.h"

#include "app/Layvane.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "core/Alert.h"
#include "core/UserDefaults.h"
#include "document/DocumentFiles.h"
#include "document/LayoutDocument.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "panels/FontAccessory.h"
#include "panels/ParagraphInspector.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <cstdlib>
#include <memory>

namespace {

// The application's delegate and its panels, made once: they hold no state
// of one input that the next one reads, as the inspector follows the caret
// from document to document.
struct Panels {
    std::unique_ptr<Layvane> delegate;
    std::unique_ptr<ParagraphInspector> inspector;
    FontAccessory* accessory = nullptr;
};

Panels& panels()
{
    static Panels made = [] {
        Panels p;
        p.delegate = std::make_unique<Layvane>();
        ParagraphInspector::initialize();
        FontAccessory::initialize();
        p.inspector = std::make_unique<ParagraphInspector>();
        p.inspector->setPanelHost(p.delegate.get());
        p.inspector->init(nullptr);
        p.accessory = dynamic_cast<FontAccessory*>(p.delegate->fontAccessory(true));
        if (!p.inspector->inspectorView() || !p.accessory)
            fuzz::fail("the paragraph panels cannot be made");
        // The large view, whose fields show every value.
        p.accessory->showOptions(nullptr);
        return p;
    }();
    return made;
}

// What the inspector and the accessory show of a paragraph, and what they
// read back of it as a change would.
void showInPanels(LayoutDocument& document, TextFlow& flow)
{
    Panels& p = panels();
    p.delegate->setMainDocument(&document);
    for (const auto& paragraph : flow.paragraphList()) {
        p.inspector->updateFromParagraph(paragraph.get());
        p.inspector->inspectStyle(paragraph->paragraphStyle());
        (void)p.inspector->retrieveWordSpace();
        const StyleChar* style = paragraph->charStyle();
        FontAccessory& accessory = *p.accessory;
        accessory.setColor(style->color());
        accessory.setNewLeading(style->leading());
        accessory.setNewTracking(style->tracking());
        accessory.setNewWordSpace(style->accessoryWordSpace());
        accessory.setNewVertical(style->vertical());
        accessory.setNewCondense(style->condense());
        if (const TextWord* word = paragraph->wordAtIndex(0))
            accessory.setLangId(word->langId());
        (void)accessory.leading();
        (void)accessory.tracking();
        (void)accessory.vertical();
        (void)accessory.wordSpaceOnly();
        (void)accessory.condense();
        (void)accessory.langId();
    }
    p.inspector->clear();
    p.delegate->setMainDocument(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", fuzz::scratchFolder().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", fuzz::scratchFolder().c_str(), 0);
    kit::Application::sharedApplication();
    kit::Clock::useVirtualClock(0.0);
    kit::UserDefaults::resetStandardUserDefaults();
    Layvane::initialize();
    LayoutDocument::initialize();
    // The word processor's documents and their older records too.
    ScrivlyDocument::initialize();
    TextWord::initialize();
    // A newer version is opened anyway, as the user may choose.
    kit::setAlertHandler(std::make_shared<kit::ScriptedAlertHandler>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const bool package = (in.byte() & 1) != 0;
    std::unique_ptr<LayoutDocument> document = readDocumentData(in.rest(), package);
    if (!document)
        return 0;
    // What every opened document is asked soon after.
    for (TextFlow* flow : document->flows())
        (void)flow->paragraphCount();
    (void)document->canvas().numDisplayedPages();
    for (TextFlow* flow : document->flows())
        showInPanels(*document, *flow);
    const std::optional<std::string> again = writeDocumentData(*document);
    if (!again)
        return 0; // some graphs cannot be written (too deep for the stack)
    if (!readDocumentData(*again))
        fuzz::fail("a document that was read does not read back from what it wrote");
    return 0;
}
