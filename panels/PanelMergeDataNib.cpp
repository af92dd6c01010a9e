// The merge panel's window. Top: the documents to take the template from,
// which give way to the progress of a running merge (two chained swap
// panels). Middle: the data, as a table or, without records, a pane that
// says how to load some (two swap panels lent to one swap view). Bottom:
// the buttons.

#include "panels/PanelMergeDataNib.h"

#include "app/PanelHost.h"
#include "app/PanelMergeData.h"
#include "app/Scrivly.h"
#include "appkit/Browser.h"
#include "appkit/Button.h"
#include "appkit/Panel.h"
#include "appkit/ProgressPie.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "view/ZynLinkedSwapPanel.h"
#include "view/ZynSizableSwapView.h"

namespace {

constexpr float Width = 560;
constexpr float Height = 420;

template <class T>
T* add(kit::View& into, std::unique_ptr<T> view)
{
    return static_cast<T*>(into.addSubview(std::move(view)));
}

kit::Button* button(kit::View& into, PanelMergeData& owner, const PanelTexts& text, float x, const char* key,
                    const char* title, const char* action)
{
    auto* made = add(into, std::make_unique<kit::Button>(kit::makeRect(x, 12, 128, 28), text(key, title)));
    made->setTarget(&owner);
    made->setAction(action);
    return made;
}

bool buildWindow(kit::NibLoad& load, PanelMergeData& owner)
{
    const PanelTexts text(owner.strings());
    auto window = std::make_unique<kit::Panel>(kit::makeRect(200, 200, Width, Height));
    window->setTitle(text("MergeData", "Mail Merge"));
    window->setFloatingPanel(false);
    kit::View& content = *window->contentView();

    // The template's browser, and the progress shown in its place.
    auto swap = add(content, std::make_unique<ZynSizableSwapView>(kit::makeRect(10, 300, Width - 20, 110)));
    auto documents = std::make_unique<ZynLinkedSwapPanel>(kit::makeRect(0, 0, Width - 20, 110));
    documents->setTitle(text("MergeTemplate", "Template"));
    kit::View& documentsView = *documents->contentView();
    add(documentsView, kit::TextField::makeLabel(kit::makeRect(0, 88, 300, 20), text("MergeTemplate", "Template")));
    auto* browser = add(documentsView, std::make_unique<kit::Browser>(kit::makeRect(0, 0, Width - 20, 86)));
    browser->setTitled(false);
    browser->setMaxVisibleColumns(1);
    browser->setAcceptsArrowKeys(true);
    browser->setSendsActionOnArrowKeys(true);
    auto progress = std::make_unique<ZynLinkedSwapPanel>(kit::makeRect(0, 0, Width - 20, 110));
    progress->setTitle(text("Merging", "Merging"));
    kit::View& progressView = *progress->contentView();
    add(progressView, kit::TextField::makeLabel(kit::makeRect(90, 62, 300, 20), text("Merging", "Merging")));
    auto* name = add(progressView, kit::TextField::makeLabel(kit::makeRect(90, 38, Width - 120, 20), ""));
    auto* pie = add(progressView, std::make_unique<kit::ProgressPie>(kit::makeRect(10, 20, 70, 70)));

    // The data.
    auto* dataSwap = add(content, std::make_unique<ZynSizableSwapView>(kit::makeRect(10, 52, Width - 20, 240)));
    auto table = std::make_unique<ZynLinkedSwapPanel>(kit::makeRect(0, 0, Width - 20, 240));
    table->setTitle(text("MergeData", "Mail Merge"));
    auto* scroll = add(*table->contentView(), std::make_unique<kit::ScrollView>(kit::makeRect(0, 0, Width - 20, 240)));
    scroll->setAutoresizingMask(kit::ViewWidthSizable | kit::ViewHeightSizable);
    auto noData = std::make_unique<ZynLinkedSwapPanel>(kit::makeRect(0, 0, Width - 20, 240));
    noData->setTitle(text("MergeNoDataTitle", "No Data"));
    auto* message = add(*noData->contentView(),
                        kit::TextField::makeLabel(kit::makeRect(20, 100, Width - 60, 40),
                                                  text("MergeNoData", "No records: load a file or paste a table "
                                                                      "whose first row names the fields.")));
    message->setAlignment(kit::TextAlignment::Center);

    kit::Button* paste = button(content, owner, text, 10, "PasteData", "Paste Data", "paste:");
    kit::Button* file = button(content, owner, text, 146, "LoadDataFile", "Load File\u2026", "loadFromFile:");
    kit::Button* printer = button(content, owner, text, 282, "MergeToPrinter", "Merge to Printer", "sendPrinter:");
    kit::Button* newDocument = button(content, owner, text, 418, "MergeToNewDocument", "Merge to New", "sendDocument:");

    // The swap panels first: the window's swap views give back what they
    // show as they go.
    ZynLinkedSwapPanel* first = load.addTopLevelObject(std::move(documents));
    ZynLinkedSwapPanel* second = load.addTopLevelObject(std::move(progress));
    ZynLinkedSwapPanel* tablePane = load.addTopLevelObject(std::move(table));
    ZynLinkedSwapPanel* noDataPane = load.addTopLevelObject(std::move(noData));
    tablePane->setSwapView(dataSwap);
    noDataPane->setSwapView(dataSwap);
    kit::Window* made = load.addTopLevelObject(std::move(window));
    // Chained in this order: the documents shown first, the progress next
    // (and the documents again before it).
    swap->addSwapPanel(first);
    swap->addSwapPanel(second);

    const std::pair<const char*, kit::Object*> outlets[] = {
        {"panel", made},           {"docBrowser", browser},       {"swapView", swap},
        {"pieChart", pie},         {"docnameForProgress", name},  {"dataSwapView", dataSwap},
        {"tableSwapView", tablePane}, {"noDataSwapView", noDataPane}, {"dataTableView", scroll},
        {"pasteButton", paste},    {"fileButton", file},          {"printerButton", printer},
        {"newDocButton", newDocument},
    };
    for (const auto& [outlet, object] : outlets)
        if (!load.connectOutlet(outlet, object))
            return false;
    return true;
}

bool build(kit::NibLoad& load)
{
    if (auto* owner = load.ownerAs<PanelMergeData>())
        return buildWindow(load, *owner);
    // The registry's load, with the delegate as owner: its own panel.
    auto* delegate = load.ownerAs<Scrivly>();
    PanelMergeData* panel = delegate ? delegate->mergePanel(true) : nullptr;
    return panel && load.connectOutlet("mergePanel", panel);
}

} // namespace

void PanelMergeDataNib::initialize() { kit::NibLoader::registerNib(PanelMergeData::InterfaceFile, build); }
