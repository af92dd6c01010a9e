// The registry of panels: each made at most once from its interface file,
// the delegate as the file's owner, and kept for the life of the program;
// and the commands that bring panels to the front.

#include "app/Layvane.h"
#include "app/ModalInspector.h"
#include "app/PreferencesController.h"

#include "appkit/Application.h"
#include "appkit/FontPanel.h"
#include "appkit/OpenPanel.h"
#include "appkit/Panel.h"
#include "appkit/Workspace.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/FileManager.h"
#include "document/CanvasView.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/ParagraphNumberingPanel.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/SelectionPanel.h"
#include "foundation/StyleChar.h"
#include "graphics/FontManager.h"
#include "items/TextItem.h"
#include "text/ParagraphPanel.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextPanels.h"

#include <algorithm>

namespace {

// What the panels that follow the caret show of the text's notices: the
// caret's paragraph, and the text selection's items and in-line graphics.
bool caretEntered(const DocumentNews& news)
{
    // True only for a paragraph notice raised by a caret move that carries a paragraph. A
    // paragraph changed in place, where caretMoved is false, does not count.
    return news.notice == DocumentNotice::ParagraphAtCaretChanged && news.caretMoved && news.paragraph;
}

// Selection changes that do not come from the text are ignored by the panels that use this test.
bool textSelection(const DocumentNews& news) { return news.notice == DocumentNotice::SelectionChanged && news.fromText; }

// The fields follow the caret even while hidden (the leading menu reads
// them); a paragraph's new values show only on the screen.
void tellParagraphInspector(kit::Object* panel, LayoutDocument&, const DocumentNews& news)
{
    // Any other notice, and a paragraph notice with no paragraph, leaves the inspector as it is.
    if (news.notice != DocumentNotice::ParagraphAtCaretChanged || !news.paragraph)
        return;
    // The registry hands over every panel as a plain object, so anything that is not a paragraph
    // inspector is skipped.
    auto* inspector = dynamic_cast<ParagraphInspectorPanel*>(panel);
    if (!inspector)
        return;
    // On a caret move the style is inspected first, then the fields are updated from the
    // paragraph.
    if (news.caretMoved) {
        inspector->inspectStyle(news.paragraph->paragraphStyle());
        inspector->updateFromParagraph(news.paragraph);
    } else if (inspector->paragraphPanelIsVisible()) {
        inspector->updateFromParagraph(news.paragraph);
    }
}

// Shows the caret's paragraph in the tabs panel, only when the caret has moved into it.
void tellTabsPanel(kit::Object* panel, LayoutDocument&, const DocumentNews& news)
{
    if (!caretEntered(news))
        return;
    // The made object may be the panel itself or something documentPanelOf maps to it. The direct
    // cast is tried first.
    auto* tabs = dynamic_cast<ParagraphPanel*>(panel);
    if (!tabs)
        tabs = dynamic_cast<ParagraphPanel*>(documentPanelOf(panel));
    if (tabs)
        tabs->updateFromParagraph(news.paragraph);
}

// On each caret move into a paragraph, the styles list is asked to inspect again. The notice's
// paragraph is not passed to it.
void tellParagraphStyles(kit::Object* panel, LayoutDocument&, const DocumentNews& news)
{
    if (!caretEntered(news))
        return;
    if (auto* styles = dynamic_cast<ParagraphStylesPanel*>(panel))
        styles->inspect();
}

// After a selection change from the text, gives the graphics inspector the document's selected
// items, but only while its selection panel is visible.
void tellGraphicsInspector(kit::Object* panel, LayoutDocument& document, const DocumentNews& news)
{
    if (!textSelection(news))
        return;
    auto* graphics = dynamic_cast<SelectionPanel*>(panel);
    if (!graphics || !graphics->selectionPanelIsVisible())
        return;
    // Held locally so the pointer passed below stays valid through the call.
    const std::vector<Item*> items = document.selection().selected();
    graphics->inspectSelectedItems(&items);
}

// A panel that reads a notice itself.
void tellPanel(kit::Object* panel, LayoutDocument& document, const DocumentNews& news)
{
    // Only panels that implement DocumentClient get the notice; any other object is passed over.
    if (auto* client = dynamic_cast<DocumentClient*>(panel))
        client->documentDidChange(document, news);
}

// The pages panel hears UndoRecorded notices and nothing else.
void tellPagesPanel(kit::Object* panel, LayoutDocument& document, const DocumentNews& news)
{
    if (news.notice == DocumentNotice::UndoRecorded)
        tellPanel(panel, document, news);
}

// LinksChanged goes to the panel's own handler and stops there. A selection change from the text
// refreshes the panel's list of in-line graphics, but only while it is visible.
void tellLinksPanel(kit::Object* panel, LayoutDocument& document, const DocumentNews& news)
{
    if (news.notice == DocumentNotice::LinksChanged) {
        tellPanel(panel, document, news);
        return;
    }
    if (!textSelection(news))
        return;
    auto* links = dynamic_cast<SelectionPanel*>(panel);
    if (!links || !links->selectionPanelIsVisible())
        return;
    // With no text selection, the panel is given a null list instead of an empty one.
    if (!news.textSelection) {
        links->inspectInlineGraphics(nullptr);
        return;
    }
    // Held locally so the pointer handed over stays valid through the call.
    const std::vector<TextWord*> words = news.textSelection->embeddedGraphicsList();
    links->inspectInlineGraphics(&words);
}

} // namespace

// The table of every panel the registry knows, keyed by name. file is the interface file; action
// is the command that runs the panel; show and prepare are what runPanel does on each run; follow
// and forget say how showMainDocumentInPanels and forgetDocumentInPanels treat it; tell is one of
// the filters above. Rows with shared false can run only with a main document. Rows without an
// action get no command.
std::vector<PanelRow> Layvane::panelRows()
{
    using Show = PanelRow::Show;
    using Follow = PanelRow::Follow;
    using Forget = PanelRow::Forget;
    // Designated initializers must follow PanelRow's member order, so the fields of a new row must
    // be written in that order or the row will not compile.
    return {
        {.name = "infoPanel", .file = "PanelInfo.nib", .className = "PanelInfo", .action = "runInfo:",
         .show = Show::OrderFront},
        // The controller gets the preferences object when the window is made.
        {.name = "preferencesPanel", .file = "PanelPreferences.nib", .className = "PreferencesPanel",
         .action = "runPreferences:", .show = Show::MakeKeyAndOrderFront,
         .prepare =
             [this](kit::Object* made, kit::Object*) {
                 // The made object is the window, and its delegate is the controller. A controller
                 // that already holds a preferences object keeps it, so running the panel again
                 // does not replace it.
                 auto* window = dynamic_cast<kit::Window*>(made);
                 auto* controller = window ? dynamic_cast<PreferencesController*>(window->delegate()) : nullptr;
                 if (controller && !controller->preferencesObject())
                     controller->setPreferencesObject(preferences());
             }},
        {.name = "alignmentPanel", .file = "AlignmentPanel.nib", .action = "runAlignment:", .show = Show::OrderFront},
        {.name = "lineEditorPanel", .file = "PanelLineEditor.nib", .action = "runLineEditor:",
         .show = Show::OrderFront, .follow = Follow::InspectSelection},
        // Both styles panels' files name their panel "stylesPanel".
        {.name = "graphicStylesPanel", .file = "GPanelStyles.nib", .className = "PanelStyles",
         .action = "runGraphicStyles:", .show = Show::OrderFront, .builderOutlet = "stylesPanel",
         .follow = Follow::InspectSelection},
        {.name = "paragraphStylesPanel", .file = "PanelStyles.nib", .className = "PanelStyles",
         .action = "runParaStyles:", .show = Show::OrderFront, .builderOutlet = "stylesPanel",
         .madeFirst = "tabsPanel", .follow = Follow::InspectSelectionWhenNotEditing, .tell = tellParagraphStyles},
        {.name = "columnsInspector", .file = "ColumnsInspector.nib", .className = "ColumnsInspector",
         .action = "runColumnsInspector:", .shared = false,
         .prepare =
             [](kit::Object* made, kit::Object* sender) {
                 // Runs modally against the sender on every run. Because shared is false,
                 // canRunPanel refuses the command while there is no main document.
                 if (auto* dialog = dynamic_cast<ModalInspector*>(made))
                     dialog->runModalForWindow(sender);
             }},
        {.name = "pagesPanel", .file = "PanelPages.nib", .className = "PanelPages", .action = "runPages:",
         .show = Show::OrderFront,
         .prepare =
             [](kit::Object* made, kit::Object*) {
                 // Sends "load", with no argument, on every run, not only the first.
                 if (auto* panel = dynamic_cast<kit::Receiver*>(made))
                     panel->performSelector("load", nullptr);
             },
         .tell = tellPagesPanel},
        // The page view runs it.
        {.name = "gotoPagesPanel", .file = "PanelPagesGoto.nib", .className = "PanelPagesGoto",
         .action = "runGotoPage:", .shared = false},
        {.name = "addPagesPanel", .file = "PanelPagesAdd.nib"},
        {.name = "deletePagesPanel", .file = "PanelPagesDelete.nib"},
        {.name = "collapsePagesPanel", .file = "PanelPagesCollapse.nib"},
        {.name = "zoomPanel", .file = "PanelZoom.nib"},
        {.name = "spellPanel", .file = "PanelSpellCheck.nib", .className = "PanelSpellCheck",
         .action = "runSpellCheck:", .show = Show::MakeKeyAndOrderFront},
        // Its own ordering front also selects the find cell.
        {.name = "findPanel", .file = "PanelFind.nib", .className = "PanelFind", .action = "runFind:",
         .prepare =
             [](kit::Object* made, kit::Object* sender) {
                 if (auto* receiver = dynamic_cast<kit::Receiver*>(made))
                     receiver->performSelector("makeKeyAndOrderFront:", sender);
             }},
        {.name = "linksPanel", .file = "LinksPanel.nib", .className = "LinksPanel", .action = "runLinksPanel:",
         .show = Show::OrderFront,
         .prepare =
             [](kit::Object* made, kit::Object* sender) {
                 // Inspects on every run, with the command's sender as argument.
                 if (auto* panel = dynamic_cast<kit::Receiver*>(made))
                     panel->performSelector("inspect:", sender);
             },
         .follow = Follow::Inspect, .forget = Forget::Selection, .tell = tellLinksPanel},
        {.name = "tabsPanel", .file = "PanelTabs.nib", .className = "PanelTabs", .action = "runTabs:",
         .show = Show::OrderFront,
         .prepare =
             [this](kit::Object* made, kit::Object*) {
                 // Inspects the main document's selection, or an empty list when there is no main
                 // document, before alignPanel: is sent with the delegate as its argument.
                 if (auto* panel = dynamic_cast<DocumentPanel*>(made))
                     panel->inspect(mainDocument_ ? mainDocument_->selection().selected() : std::vector<Item*>{});
                 if (auto* receiver = dynamic_cast<kit::Receiver*>(made))
                     receiver->performSelector("alignPanel:", this);
             },
         .follow = Follow::InspectSelection, .tell = tellTabsPanel},
        {.name = "pageLayoutAccessory", .file = "PanelLayoutAccessory.nib", .className = "PanelLayoutAccessory"},
        {.name = "fontAccessory", .file = "FontAccessory.nib", .className = "FontAccessory"},
        {.name = "printAccessory", .file = "PrintAccessory.nib", .className = "PrintAccessory"},
        // A document's command runs it.
        {.name = "moveByPanel", .file = "PanelMoveBy.nib", .action = "runMoveBy:", .shared = false},
        {.name = "importPanel", .file = "PanelImport.nib", .className = "PanelImport"},
        {.name = "characterSetPanel", .file = "CharacterSetPanel.nib", .className = "CharacterSetPanel",
         .action = "showCharacterSetPanel:", .show = Show::OrderFront},
        // Runs modally for the main document; OK renumbers its text.
        {.name = "paragraphNumberingPanel", .file = "PanelAutonumbering.nib", .className = "PanelAutonumbering",
         .action = "runParaNumbering:", .shared = false,
         .prepare =
             [this](kit::Object* made, kit::Object*) {
                 // Nothing happens without a main document or with a made object of another type.
                 // runModalForDocument's result decides the rest: nonzero makes the document
                 // renumber, zero leaves it untouched.
                 auto* panel = dynamic_cast<ParagraphNumberingPanel*>(made);
                 if (LayoutDocument* document = mainDocument_; panel && document &&
                                                               panel->runModalForDocument(document) != 0)
                     document->notifyParagraphNumberingChanged();
             }},
        // Its file makes the inspectors; the window comes forward first,
        // then shows the selection.
        {.name = "inspectorPanel", .file = "ZynInspector.nib", .className = "ZynInspectorPanel", .action = "inspect:",
         .prepare =
             [](kit::Object* made, kit::Object*) {
                 // Both selectors are sent by name, with no argument.
                 if (auto* window = dynamic_cast<kit::Receiver*>(made)) {
                     window->performSelector("orderFront:", nullptr);
                     window->performSelector("inspect:", nullptr);
                 }
             },
         .follow = Follow::InspectWhenNotEditing},
        // The inspectors, made by the inspector window's loadClasses, in
        // this order; each names itself to its row.
        {.name = "paragraphInspector", .className = "ParagraphInspector", .builderOutlet = "ParagraphInspector",
         .group = "Inspectors", .forget = Forget::Style, .tell = tellParagraphInspector},
        {.name = "graphicsInspector", .className = "GraphicsInspector", .builderOutlet = "GraphicsInspector",
         .group = "Inspectors", .forget = Forget::Style, .tell = tellGraphicsInspector},
        {.name = "placementInspector", .className = "PlacementInspector", .builderOutlet = "PlacementInspector",
         .group = "Inspectors"},
        {.name = "toolbar", .file = "PanelToolbar.nib", .className = "PanelToolbar", .keepOpen = true},
    };
}

// Returns an empty string for a name the registry does not hold.
std::string Layvane::panelFile(const std::string& name) const
{
    const PanelRow* row = panels_->row(name);
    return row ? row->file : std::string();
}

// A lookup with no create flag, unlike panel below, which can be asked to make the panel.
kit::Object* Layvane::outlet(const std::string& name) const { return panels_->existing(name); }

bool Layvane::setOutlet(const std::string& name, kit::Object* object) { return panels_->setOutlet(name, object); }

kit::Object* Layvane::panel(const std::string& name, bool create) { return panels_->panel(name, create); }

// This and the three typed getters below return null when the outlet is absent or of another type.
SelectionPanel* Layvane::graphicsInspectorPanel() const
{
    return dynamic_cast<SelectionPanel*>(outlet("graphicsInspector"));
}

SelectionPanel* Layvane::linksSelectionPanel() const { return dynamic_cast<SelectionPanel*>(outlet("linksPanel")); }

ParagraphInspectorPanel* Layvane::paragraphInspectorPanel() const
{
    return dynamic_cast<ParagraphInspectorPanel*>(outlet("paragraphInspector"));
}

ParagraphStylesPanel* Layvane::paragraphStylesListPanel() const
{
    return dynamic_cast<ParagraphStylesPanel*>(outlet("paragraphStylesPanel"));
}

// A command with no panel row is always allowed. A per-document row (shared false) needs a main
// document. Every other case is left to the registry's canMake.
bool Layvane::canRunPanel(const std::string& action) const
{
    const PanelRow* row = panels_->rowForAction(action);
    if (!row)
        return true;
    if (!row->shared && !mainDocument())
        return false;
    return panels_->canMake(*row);
}

// The name is copied before row is moved into the registry. The row is then looked up again, so
// the command is registered from the registry's own copy, and only if that lookup finds it.
void Layvane::addPanelRow(PanelRow row)
{
    const std::string name = row.name;
    panels_->addRow(std::move(row));
    if (const PanelRow* added = panels_->row(name))
        registerPanelCommand(*added);
}

// Rows with no action, or with Show::None and no prepare hook, get no command, since running them
// would do nothing.
void Layvane::registerPanelCommand(const PanelRow& row)
{
    if (row.action.empty() || (row.show == PanelRow::Show::None && !row.prepare))
        return;
    // The lambda captures only the name. runPanel looks the row up on each run, so the command
    // uses whatever the registry holds then.
    const std::string name = row.name;
    setAction(row.action, [this, name](kit::Object* sender) -> kit::Object* {
        // Runs before runPanel on every command. The tabs and numbering hooks read mainDocument_.
        followMainWindow();
        runPanel(name, sender);
        // The action's result is the delegate itself.
        return this;
    });
}

// Makes the panel if needed, runs its prepare hook, then brings it forward as its show says. An
// unknown name does nothing.
void Layvane::runPanel(const std::string& name, kit::Object* sender)
{
    const PanelRow* found = panels_->row(name);
    if (!found)
        return;
    // Copied, so the row stays readable even if prepare changes the registry's rows.
    const PanelRow row = *found;
    kit::Object* made = panel(row.name, true);
    if (row.prepare)
        row.prepare(made, sender);
    auto* window = dynamic_cast<kit::Window*>(made);
    // An object that is not a window, or a row with Show::None, stops after prepare.
    if (!window || row.show == PanelRow::Show::None)
        return;
    // Of the table's rows, only preferences and spelling become key. The others just come to the
    // front.
    if (row.show == PanelRow::Show::MakeKeyAndOrderFront)
        window->makeKeyAndOrderFront(this);
    else
        window->orderFront(this);
}

// Does nothing for a group no row names. Otherwise the registry makes the group with owner, then
// an owner that is a GroupStarter runs its panel with a null target. The group's result is
// ignored.
void Layvane::loadClasses(const std::string& group, kit::Object* owner)
{
    const auto& rows = panels_->rows();
    if (std::none_of(rows.begin(), rows.end(), [&](const PanelRow& row) { return row.group == group; }))
        return;
    (void)panels_->makeGroup(group, owner);
    if (auto* starter = dynamic_cast<GroupStarter*>(owner))
        starter->runPanelFor(nullptr);
}

// Records the main document and points the registry at it. No panel is refreshed here;
// showMainDocumentInPanels does that.
void Layvane::setMainDocument(LayoutDocument* document)
{
    mainDocument_ = document;
    panels_->followDocument(document);
}

// Refreshes every visible document panel by its row's follow mode. Editing means the document has
// an active text flow, and then both WhenNotEditing modes skip their panel.
void Layvane::showMainDocumentInPanels(LayoutDocument* document)
{
    using Follow = PanelRow::Follow;
    panels_->followDocument(document);
    // With no document, the selection is an empty list.
    const std::vector<Item*> selection = document ? document->selection().selected() : std::vector<Item*>{};
    const bool editing = document && document->selection().activeTextFlow();
    // A copy: a panel may add rows while it shows the selection.
    const std::vector<PanelRow> rows = panels_->rows();
    for (const PanelRow& row : rows) {
        // Rows never made, objects that are not document panels, and hidden panels are all
        // skipped.
        DocumentPanel* shown = documentPanelOf(outlet(row.name));
        if (!shown || !shown->isVisible())
            continue;
        // inspect takes the list itself, inspectSelection takes a pointer to it.
        switch (row.follow) {
        case Follow::Nothing:
            break;
        case Follow::InspectWhenNotEditing:
            if (!editing)
                shown->inspect(selection);
            break;
        case Follow::InspectSelectionWhenNotEditing:
            if (!editing)
                shown->inspectSelection(&selection);
            break;
        case Follow::InspectSelection:
            shown->inspectSelection(&selection);
            break;
        case Follow::Inspect:
            shown->inspect(selection);
            break;
        }
    }
    // The navigator on the screen shows the new main document afresh
    // (load); a hidden one does when it comes back.
    if (auto* pages = dynamic_cast<kit::Window*>(outlet("pagesPanel")); pages && pages->isVisible())
        pages->performSelector("load", nullptr);
}

// Clears what each made panel showed of the document, hidden ones too. Style rows drop their style
// and Selection rows their selection; the other rows are left alone.
void Layvane::forgetDocumentInPanels()
{
    using Forget = PanelRow::Forget;
    // A closing main document is no longer followed.
    panels_->followDocument(mainDocument_);
    // Copied for the same reason as in showMainDocumentInPanels.
    const std::vector<PanelRow> rows = panels_->rows();
    for (const PanelRow& row : rows) {
        DocumentPanel* shown = documentPanelOf(outlet(row.name));
        if (!shown)
            continue;
        if (row.forget == Forget::Style)
            shown->inspectStyle(nullptr);
        else if (row.forget == Forget::Selection)
            shown->inspectSelection(nullptr);
    }
}

namespace {
// Lets the user pick several files and sets the title before returning the panel.
kit::OpenPanel* titledOpenPanel(const std::string& title)
{
    kit::OpenPanel* panel = kit::OpenPanel::openPanel();
    panel->setAllowsMultipleSelection(true);
    panel->setTitle(title);
    return panel;
}
} // namespace

// The bool is ignored. Each title is read from the string table by its key.
kit::OpenPanel* Layvane::openPanel(bool) { return titledOpenPanel(valueForStringKey("Open")); }
kit::OpenPanel* Layvane::placePanel(bool) { return titledOpenPanel(valueForStringKey("Place")); }
kit::OpenPanel* Layvane::replacePanel(bool) { return titledOpenPanel(valueForStringKey("Replace")); }

// Installs the font accessory in the kit's font panel, makes the panel non-floating, makes the
// accessory its delegate when it can receive messages, then orders it front both through the font
// manager and directly.
void Layvane::runFontPanel(kit::Object* sender)
{
    (void)sender;
    kit::FontPanel* panel = kit::FontPanel::sharedFontPanel(true);
    kit::Object* accessory = fontAccessory(true);
    if (auto* receiver = dynamic_cast<kit::Receiver*>(accessory))
        receiver->performSelector("installInFontPanel:", this);
    panel->setFloatingPanel(false);
    if (auto* delegate = dynamic_cast<kit::Receiver*>(accessory))
        panel->setDelegate(delegate);
    kit::FontManager::sharedFontManager().orderFrontFontPanel();
    panel->orderFront(nullptr);
}

void Layvane::runSuggest(kit::Object* sender)
{
    (void)sender;
    // Both statics outlive the call, so the bundle's class is created once per program. A failed
    // load leaves suggestion null, warns, and tries again on the next run.
    static kit::Object* suggestion = nullptr;
    if (!suggestion) {
        const std::string name = "ZynSuggestionPanel.bundle";
        kit::Bundle* bundle =
            kit::Bundle::bundleWithPath(kit::FileManager::stringByAppendingPathComponent(kit::Bundle::resourcePath(), name));
        const kit::BundleClass* principal = bundle ? bundle->principalClass() : nullptr;
        if (!principal) {
            kit::runAlertPanel("Warning", "Suggestion panel cannot be loaded from %@.", "", "", "", {name});
            return;
        }
        // Owns the created object for the life of the program; suggestion only points at it.
        static std::unique_ptr<kit::Object> controller;
        controller = principal->create();
        suggestion = controller.get();
    }
    // Shown only if the created object is a window; otherwise the command does nothing visible.
    if (auto* window = dynamic_cast<kit::Window*>(suggestion))
        window->makeKeyAndOrderFront(this);
}

void Layvane::showHelp(kit::Object* sender)
{
    (void)sender;
    // An empty path, or a file the workspace will not open, beeps instead.
    const std::string help = kit::Bundle::pathForResource("Help/Tasks/GettingStarted/GettingStarted", "html");
    if (help.empty() || !kit::Workspace::sharedWorkspace().openFile(help))
        kit::beep();
}

// Closes every visible panel except made rows marked keepOpen, which in the table is only the
// toolbar. Windows that are not panels stay open.
void Layvane::closeAllPanels(kit::Object* sender)
{
    (void)sender;
    // Collected first so the window loop can pass over them.
    std::vector<kit::Object*> staying;
    for (const PanelRow& row : panels_->rows())
        if (row.keepOpen)
            if (kit::Object* made = outlet(row.name))
                staying.push_back(made);
    // Each closed panel gets the delegate as sender.
    for (kit::Window* window : kit::Application::sharedApplication().windows())
        if (dynamic_cast<kit::Panel*>(window) && window->isVisible() &&
            std::find(staying.begin(), staying.end(), window) == staying.end())
            window->performClose(this);
}

// The documents reach the panels through their own interfaces: a panel of
// the registry answers for each interface it implements.
class LayvaneDocumentPanels : public DocumentPanels {
public:
    // Holds a reference to the delegate, which owns this object through documentPanels_, so the
    // delegate outlives it.
    explicit LayvaneDocumentPanels(Layvane& owner) : owner_(owner) {}

    // These lookups pass create false, so they go through outlet instead of making the panel.
    DocumentPanel* inspectorPanel() override { return as<DocumentPanel>("inspectorPanel", false); }
    DocumentPanel* lineEditorPanel() override { return as<DocumentPanel>("lineEditorPanel", false); }
    DocumentPanel* paragraphStylesPanel() override { return as<DocumentPanel>("paragraphStylesPanel", false); }
    DocumentPanel* graphicStylesPanel() override { return as<DocumentPanel>("graphicStylesPanel", false); }
    DocumentPanel* graphicsInspector() override { return as<DocumentPanel>("graphicsInspector", false); }
    DocumentPanel* paragraphInspector() override { return as<DocumentPanel>("paragraphInspector", false); }
    DocumentPanel* placementInspector() override { return as<DocumentPanel>("placementInspector", false); }
    // Handed to the owner's typed getter, which has no documentPanelOf fallback.
    ParagraphInspectorPanel* paragraphInspectorPanel() override { return owner_.paragraphInspectorPanel(); }
    DocumentPanel* linksPanel(bool create) override { return as<DocumentPanel>("linksPanel", create); }
    DocumentPanel* tabsPanel(bool create) override { return as<DocumentPanel>("tabsPanel", create); }
    PagesPanel* pagesPanel(bool create) override { return as<PagesPanel>("pagesPanel", create); }
    PageLayoutAccessory* pageLayoutAccessory(bool create) override
    {
        return as<PageLayoutAccessory>("pageLayoutAccessory", create);
    }
    MoveByPanel* moveByPanel(bool create) override { return as<MoveByPanel>("moveByPanel", create); }
    GotoPagesPanel* gotoPagesPanel(bool create) override { return as<GotoPagesPanel>("gotoPagesPanel", create); }
    FindPanel* findPanel(bool create) override { return as<FindPanel>("findPanel", create); }
    // Not from the registry: the owner returns an open panel titled for placing.
    kit::OpenPanel* placePanel(bool create) override { return owner_.placePanel(create); }
    ImportPanel* importPanel(bool create) override { return as<ImportPanel>("importPanel", create); }
    PrintAccessoryOptions* printAccessory(bool create) override
    {
        return as<PrintAccessoryOptions>("printAccessory", create);
    }
    // A direct cast with no documentPanelOf fallback, unlike the lookups through as.
    ToolPalette* toolbar() override { return dynamic_cast<ToolPalette*>(owner_.outlet("toolbar")); }

private:
    // Tries the made object itself, then the object documentPanelOf maps it to. Returns null when
    // neither has type T.
    template <class T>
    T* as(const char* name, bool create)
    {
        // create true goes through panelForDocuments, which calls panel(name, true).
        kit::Object* made = create ? owner_.panelForDocuments(name) : owner_.outlet(name);
        if (T* panel = dynamic_cast<T*>(made))
            return panel;
        return dynamic_cast<T*>(documentPanelOf(made));
    }
    Layvane& owner_;
};

kit::Object* Layvane::panelForDocuments(const std::string& name) { return panel(name, true); }

// Installs this delegate's panels as the shared DocumentPanels and sets the two hooks. All three
// capture this, so removeDocumentPanels must run before the delegate is destroyed.
void Layvane::installDocumentPanels()
{
    documentPanels_ = std::make_unique<LayvaneDocumentPanels>(*this);
    // Points the shared slot at documentPanels_, which this object owns.
    DocumentPanels::setShared(documentPanels_.get());
    // The character styles read the font accessory the registry makes.
    StyleChar::setFontAccessoryHook(
        [this](bool create) { return dynamic_cast<FontAccessoryValues*>(fontAccessory(create)); });
    // A text frame's indent commands go to the tabs panel, made for them.
    TextItem::panelCommandHook() = [this](const std::string& command, kit::Object* sender,
                                          TextSelection* selection) {
        // Each of these six indent commands is sent to the tabs panel, made if absent, and ends
        // the hook.
        static const char* const kTabsCommands[] = {"hangingIndentExpand:", "hangingIndentReduce:", "indentLeftIn:",
                                                    "indentLeftOut:",       "indentRightIn:",       "indentRightOut:"};
        for (const char* name : kTabsCommands)
            if (command == name) {
                if (auto* panel = dynamic_cast<kit::Receiver*>(tabsPanel(true)))
                    panel->performSelector(command, sender);
                return;
            }
        // enterSelection: passes the text selection, not the sender, to the find panel. It does
        // not return, so the checks below also run, but they do not match it.
        if (command == "enterSelection:")
            if (auto* panel = dynamic_cast<kit::Receiver*>(findPanel(true)))
                panel->performSelector(command, selection);
        // Format > Text's alignment and leading go through the paragraph
        // inspector, made with the inspector window (not shown) when none
        // is yet.
        if (command == "setAlignmentFromMenu:" || command == "setLeadingFromMenu:") {
            // The inspectors are made along with the inspector window, so the outlet is read again
            // after the window is made.
            if (!outlet("paragraphInspector"))
                (void)panel("inspectorPanel", true);
            if (auto* inspector = dynamic_cast<kit::Receiver*>(outlet("paragraphInspector")))
                inspector->performSelector(command, sender);
        }
    };
}

// Clears the shared slot and both hooks only while the slot still points at this object's panels,
// so another installer's setup is not undone. documentPanels_ is released either way.
void Layvane::removeDocumentPanels()
{
    if (documentPanels_ && &DocumentPanels::shared() == documentPanels_.get()) {
        DocumentPanels::setShared(nullptr);
        TextItem::panelCommandHook() = nullptr;
        StyleChar::setFontAccessoryHook(nullptr);
    }
    // Released only after setShared(nullptr), so the shared slot never points at freed panels.
    documentPanels_.reset();
}
