// The autonumbering panel in the operations fuzzer: the caret's paragraph
// takes an outline level, then the panel is run for the document, a level
// (any tag, the bad ones included) is visited, its fields filled and OK
// pressed, and the document renumbers its text.

#include "FuzzInput.h"
#include "OperationsModel.h"

#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/NibLoader.h"
#include "document/LayoutDocument.h"
#include "items/TextItem.h"
#include "panels/PanelAutonumbering.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "view/PageView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fuzz::ops {

namespace {

class PanelOwner : public kit::Responder, public kit::NibOwner {
public:
    std::string className() const override { return "FuzzNumberingOwner"; }
    bool setOutlet(const std::string& name, kit::Object* object) override
    {
        if (name != "paragraphNumberingPanel")
            return false;
        panel = dynamic_cast<PanelAutonumbering*>(object);
        return panel != nullptr;
    }
    PanelAutonumbering* panel = nullptr;
};

// The user's steps, sent from within the modal run.
class Steps : public kit::Responder {
public:
    explicit Steps(std::function<void()> steps) : steps_(std::move(steps))
    {
        setAction("act:", [this](kit::Object*) -> kit::Object* {
            steps_();
            return nullptr;
        });
    }
    std::string className() const override { return "FuzzNumberingSteps"; }

private:
    std::function<void()> steps_;
};

} // namespace

void autonumberingOK(Model& model, fuzz::Input& in)
{
    const std::uint8_t paragraphLevel = in.byte(), tag = in.byte(), style = in.byte(), startHigh = in.byte(),
                       startLow = in.byte(), width = in.byte(), texts = in.byte(), attach = in.byte();
    Trace::add("autonumbering OK, level " + std::to_string(int(tag) - 4) + ", style " + std::to_string(style % 6));

    if (TextItem* column = model.editedColumn(0); column && column->flow())
        if (TextParagraph* paragraph = column->flow()->currentParagraph()) {
            // As the paragraph inspector sets a level: numbered again and laid out.
            TextFlow* flow = column->flow();
            paragraph->setAutonumberLevel(short(paragraphLevel % 5));
            paragraph->recomputeAllWords();
            paragraph->setDirty(true);
            flow->recomputeAutonumberingFrom(0);
            flow->recomputeAllDirtyParagraphs();
            model.document().display().notifyUpdate(model.view(),
                                                    static_cast<const std::vector<kit::Object*>*>(nullptr));
        }

    static const bool registered = [] {
        PanelAutonumbering::initialize();
        return true;
    }();
    (void)registered;
    PanelOwner owner;
    std::vector<std::unique_ptr<kit::Object>> made;
    if (!kit::NibLoader::loadNibFile("PanelAutonumbering.nib", &owner, &made) || !owner.panel)
        fuzz::fail("the autonumbering panel cannot be loaded");
    PanelAutonumbering* panel = owner.panel;

    // Texts: none, plain, one the documents' set lacks, a long one.
    static const std::string choices[] = {"", "(", "\u2713", std::string(3000, 'n'), "\u00e9."};
    const std::string start = std::to_string(int(std::int16_t(std::uint16_t(startHigh << 8 | startLow))) * 3);
    Steps steps([&] {
        kit::CellMatrix* levels = panel->levelSelector();
        // Tags 1 to 32, and some outside them.
        if (kit::Cell* cell = levels->cellWithTag(1 + tag % 32)) {
            cell->setTag(int(tag) - 4);
            (void)levels->selectCellWithTag(int(tag) - 4);
            panel->inspectLevel(levels);
            cell->setTag(1 + tag % 32);
        }
        (void)panel->styleMatrix()->selectCellWithTag(PanelAutonumbering::StyleTags[style % 6]);
        panel->startNumberField()->setStringValue(start);
        panel->numberWidthField()->setStringValue(std::to_string(int(width) - 64));
        panel->prefixField()->setStringValue(choices[texts % 5]);
        panel->suffixField()->setStringValue(choices[(texts / 5) % 5]);
        panel->attachPreviousCheckbox()->setState(attach & 1);
        panel->ok(nullptr);
        // A refused text leaves the run going: Cancel ends it.
        if (kit::Application::sharedApplication().modalWindow() == panel)
            panel->cancel(nullptr);
    });
    steps.performSelector("act:", nullptr, 0.0, {kit::ModalPanelRunLoopMode});
    LayoutDocument& document = model.document();
    if (panel->runModalForDocument(&document) != 0)
        document.notifyParagraphNumberingChanged();
    if (document.settings().paragraphNumberingCount() > PanelAutonumbering::MaxLevel)
        fuzz::fail("the panel made more levels than it shows");
    for (int level = 1; level <= document.settings().paragraphNumberingCount(); ++level) {
        const TextDocument::NumberingLevel* record = document.settings().paragraphNumberingLevel(level);
        if (!record || record->width < 0 || (level == 1 && record->attachPrevious))
            fuzz::fail("the panel stored a level it should have refused");
    }
}

} // namespace fuzz::ops
