/*
 * Lets the user pick or type a merge token name and insert it into the active text frame of the
 * main document, along with IF, ENDIF and NEXTREC tokens. The browser's single column shows
 * tokenList_, a sorted union of the user's own names, the host's data field names and the names
 * the document already uses. Add, Edit and Remove change only the user's list. Names are UTF-8 in
 * the panel but bytes of the document's character set in the document, and are converted at each
 * crossing. An IF token is built in a separate dialog run modally, and fromIFBuilder_ marks that
 * run.
 */
#include "panels/PanelInsertMerge.h"

#include "app/MergeTokens.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "document/LayoutDocument.h"
#include "foundation/ArrayExtensions.h"
#include "items/TextItem.h"
#include "view/PageView.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The character set of names stored in documents. A name that needs characters outside it can be
// neither matched against the document nor inserted.
constexpr kit::Encoding DocumentSet = kit::Encoding::NeXTSTEP;

std::string utf8(const std::string& bytes) { return kit::toUTF8(DocumentSet, bytes); }

// The field an IF token of the document names, in UTF-8: the longest field
// name of the data that reads as one, else its second word; nothing for a
// token of one word.
std::string fieldOfIfToken(const std::string& name, const std::vector<std::string>& fieldNames)
{
    // MergeTokens::parseIf picks the field when it can; otherwise the name is cut by hand below.
    const MergeTokens::IfToken token = MergeTokens::parseIf(name, fieldNames);
    if (!token.field.empty())
        return token.field;
    // Skips "IF" and the spaces after it. For "IF City == Paris" with no parsed field, start is 3
    // and the next space is at 7, giving "City". When no space follows, find answers npos and
    // substr takes the rest of the name.
    const std::size_t start = name.find_first_not_of(' ', 2);
    if (start == std::string::npos)
        return {};
    return name.substr(start, name.find(' ', start) - start);
}

bool sortedHas(const std::vector<std::string>& sorted, const std::string& name)
{
    // Precondition: sorted is in ascending order, as tokenList_ is kept.
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

} // namespace

const std::vector<std::string>& PanelInsertMerge::comparators()
{
    // The order matters: the dialog's pop-up lists the comparators in this order and selects the
    // first, and operatorTitle falls back to the first.
    static const std::vector<std::string> operators{"==", "!=", ">", ">=", "<", "<="};
    return operators;
}

// ---- The interface file.

PageView* PanelInsertMerge::thePageView() const { return thePageView_.get(); }

void PanelInsertMerge::initialize()
{
    // The builder makes the panel, its controls and the IF dialog in code, hands the control
    // pointers to the panel, and only then runs init.
    kit::NibLoader::registerNib("PanelInsertMerge.nib", [](kit::NibLoad& load) {
        auto* host = load.ownerAs<PanelHost>();
        const PanelTexts text(host);
        auto panel = std::make_unique<PanelInsertMerge>();
        // Its set-up below lists the host's field names.
        panel->setPanelHost(host);
        panel->setTitle(text("MergeToken"));
        PanelInsertMerge* raw = panel.get();
        kit::View* content = panel->contentView();
        Controls controls;
        // Each button targets the panel and sends its named action. Its title is looked up by key
        // in the host's texts.
        auto button = [raw, &text](kit::View* into, float x, float y, float w, const char* title, const char* action) {
            auto made = std::make_unique<kit::Button>(kit::makeRect(x, y, w, 26), text(title));
            made->setTarget(raw);
            made->setAction(action);
            return static_cast<kit::Button*>(into->addSubview(std::move(made)));
        };

        auto browser = std::make_unique<kit::Browser>(kit::makeRect(10, 44, 190, 260));
        browser->setTitled(false);
        // One visible column, because the token list is flat.
        browser->setMaxVisibleColumns(1);
        browser->setTarget(raw);
        browser->setAction("pickToken:");
        controls.browser = static_cast<kit::Browser*>(content->addSubview(std::move(browser)));
        auto field = std::make_unique<kit::TextField>(kit::makeRect(10, 12, 190, 22));
        field->setDelegate(raw);
        controls.textfield = static_cast<kit::TextField*>(content->addSubview(std::move(field)));
        controls.addButton = button(content, 210, 278, 110, "Add", "clickedAdd:");
        controls.editButton = button(content, 210, 246, 110, "Edit", "clickedEdit:");
        controls.removeButton = button(content, 210, 214, 110, "Remove", "clickedRemove:");
        controls.insertButton = button(content, 210, 162, 110, "Insert", "insertToken:");
        controls.ifButton = button(content, 210, 130, 110, "IF", "clickedIF:");
        controls.endifButton = button(content, 210, 98, 110, "ENDIF", "clickedENDIF:");
        controls.nextrecButton = button(content, 210, 66, 110, "NEXTREC", "clickedNEXTREC:");

        // The IF dialog holds a comparator pop-up, a value field, a label that previews the token,
        // and Cancel and Insert. It works while modal, so its own controls respond during
        // runModalForWindow.
        auto dialog = std::make_unique<kit::Panel>(kit::makeRect(0, 0, 330, 120), kit::TitledWindowMask);
        dialog->setTitle(text("IFToken"));
        dialog->setWorksWhenModal(true);
        kit::View* inside = dialog->contentView();
        auto popup = std::make_unique<kit::PopUpButton>(kit::makeRect(10, 82, 80, 24));
        popup->addItemsWithTitles(comparators());
        popup->selectItemAtIndex(0);
        popup->setTarget(raw);
        popup->setAction("setResultsField:");
        controls.comparatorButton = static_cast<kit::PopUpButton*>(inside->addSubview(std::move(popup)));
        auto value = std::make_unique<kit::TextField>(kit::makeRect(100, 82, 220, 22));
        // Both delegate and action are set. While fromIFBuilder_ is set, typing updates the
        // preview through controlTextDidChange, and Return sends setResultsField:.
        value->setDelegate(raw);
        value->setTarget(raw);
        value->setAction("setResultsField:");
        controls.valueField = static_cast<kit::TextField*>(inside->addSubview(std::move(value)));
        controls.resultField =
            static_cast<kit::TextField*>(inside->addSubview(kit::TextField::makeLabel(kit::makeRect(10, 50, 310, 22), "")));
        controls.ifCancelButton = button(inside, 130, 10, 90, "Cancel", "cancelIf:");
        controls.ifInsertButton = button(inside, 230, 10, 90, "Insert", "insertIFToken:");

        // The controls must be in place before init, which loads the browser column and sets the
        // buttons from them.
        raw->setControls(controls, std::move(dialog));
        PanelInsertMerge* made = load.addTopLevelObject(std::move(panel));
        made->setDelegate(made);
        // It serves the text being typed into, as the styles and tabs
        // palettes do: a click into a document (which may end the text
        // editing that its menu command needs) must not bury it.
        made->setFloatingPanel(true);
        // init comes last because it needs the host, the controls and the delegate set above; it
        // also orders the panel to the front.
        made->init(load.owner());
        return load.connectOutlet("tokenPanel", made);
    });
}

PanelInsertMerge::PanelInsertMerge() : PanelSubClass(kit::makeRect(0, 0, 330, 314))
{
    // Maps action names to member functions. Each entry is registered as a closure that calls the
    // member on this panel and answers the panel.
    static const struct {
        const char* action;
        void (PanelInsertMerge::*run)(kit::Object*);
    } kActions[] = {
        {"clickedAdd:", &PanelInsertMerge::clickedAdd},
        {"clickedEdit:", &PanelInsertMerge::clickedEdit},
        {"clickedRemove:", &PanelInsertMerge::clickedRemove},
        {"insertToken:", &PanelInsertMerge::insertToken},
        {"clickedIF:", &PanelInsertMerge::clickedIF},
        {"setResultsField:", &PanelInsertMerge::setResultsField},
        {"insertIFToken:", &PanelInsertMerge::insertIFToken},
        {"cancelIf:", &PanelInsertMerge::cancelIf},
        {"clickedENDIF:", &PanelInsertMerge::clickedENDIF},
        {"clickedNEXTREC:", &PanelInsertMerge::clickedNEXTREC},
        {"pickToken:", &PanelInsertMerge::pickToken},
        {"newToken:", &PanelInsertMerge::newToken},
        {"makeKeyAndOrderFront:", &PanelInsertMerge::makeKeyAndOrderFront},
    };
    for (const auto& entry : kActions) {
        const auto run = entry.run;
        setAction(entry.action, [this, run](kit::Object* sender) -> kit::Object* {
            (this->*run)(sender);
            return this;
        });
    }
    // The sender is expected to be the page view. Any other object arrives as null and clears the
    // panel's view and document.
    setAction("mainPageViewChanged:", [this](kit::Object* sender) -> kit::Object* {
        mainPageViewChanged(dynamic_cast<PageView*>(sender));
        return this;
    });
    setAction("updateTokenList", [this](kit::Object*) -> kit::Object* {
        updateTokenList();
        return this;
    });
}

PanelInsertMerge::~PanelInsertMerge()
{
    // The dialog's controls send to this panel: none may outlive it in a run.
    if (ifPanel_ && kit::Application::sharedApplication().modalWindow() == ifPanel_.get())
        kit::Application::sharedApplication().abortModal();
}

void PanelInsertMerge::setControls(const Controls& controls, std::unique_ptr<kit::Panel> ifPanel)
{
    controls_ = controls;
    ifPanel_ = std::move(ifPanel);
}

PanelInsertMerge* PanelInsertMerge::init(kit::Object* sender)
{
    PanelSubClass::init(sender);
    // The delegate is set before loadColumnZero so that the browser fills its column from
    // browserCreateRowsForColumn.
    if (kit::Browser* browser = controls_.browser) {
        browser->setDelegate(this);
        browser->setDoubleAction("insertToken:");
        browser->setAcceptsArrowKeys(true);
        browser->setSendsActionOnArrowKeys(true);
        browser->loadColumnZero();
    }
    // Without a host or a main view the document stays unset, so Insert, IF, ENDIF and NEXTREC
    // start disabled through selectToken.
    PageView* view = host_ ? host_->mainPageView() : nullptr;
    if (view)
        mainPageViewChanged(view);
    updateTokenList();
    makeKeyAndOrderFront(sender);
    return this;
}

void PanelInsertMerge::makeKeyAndOrderFront(kit::Object* sender)
{
    kit::Window::makeKeyAndOrderFront(sender);
    // The browser takes the keyboard so arrow keys move through the names at once.
    if (controls_.browser)
        (void)makeFirstResponder(controls_.browser);
}

// ---- The lists.

const std::vector<std::string>& PanelInsertMerge::dataTokenList() const
{
    // A static empty list keeps the answered reference valid when there is no host.
    static const std::vector<std::string> none;
    return host_ ? host_->mergeTokens() : none;
}

const std::vector<std::string>* PanelInsertMerge::docTokenList() const
{
    LayoutDocument* document = theDocument_.get();
    if (!document)
        return nullptr;
    const auto& list = document->mergeTokenListField();
    // A missing list and an empty list both answer null, so callers test only one case.
    return list && !list->empty() ? list.get() : nullptr;
}

bool PanelInsertMerge::isDataOrDocumentName(const std::string& name) const
{
    if (stringExists(dataTokenList(), name))
        return true;
    const std::vector<std::string>* tokens = docTokenList();
    if (!tokens)
        return false;
    // The document's names are bytes of its set; a name the set cannot
    // hold is none of them.
    const std::optional<std::string> bytes = kit::fromUTF8(DocumentSet, name);
    return bytes && stringExists(*tokens, *bytes);
}

void PanelInsertMerge::rebuildDocumentTokens()
{
    if (auto* words = dynamic_cast<ScrivlyDocument*>(theDocument_.get()))
        words->buildMergeTokenList_();
}

void PanelInsertMerge::updateTokenList()
{
    // The chosen name is read before the rebuild and selected again afterwards if it is still
    // listed.
    const std::string chosen = selectedName();
    // Gathered through a set and sorted once: ten thousand field names
    // would otherwise be searched for each one added.
    std::unordered_set<std::string> seen(userTokenList_.begin(), userTokenList_.end());
    // The user's names go in first and in full. The set keeps data and document names from listing
    // any of them twice.
    tokenList_ = userTokenList_;
    auto add = [&](const std::string& name) {
        if (!name.empty() && seen.insert(name).second)
            tokenList_.push_back(name);
    };
    const std::vector<std::string>& fields = dataTokenList();
    for (const std::string& name : fields)
        add(name);
    // Document names are converted to UTF-8. An IF token contributes its field name, ENDIF and
    // NEXTREC contribute nothing, and a field token is listed as it is.
    if (const std::vector<std::string>* tokens = docTokenList()) {
        for (const std::string& bytes : *tokens) {
            const std::string name = utf8(bytes);
            switch (MergeTokens::kindOfName(name)) {
            case MergeTokens::Kind::If:
                add(fieldOfIfToken(name, fields));
                break;
            case MergeTokens::Kind::EndIf:
            case MergeTokens::Kind::NextRec:
                break;
            case MergeTokens::Kind::Field:
                add(name);
                break;
            }
        }
    }
    // Sorted once at the end, so selectInBrowser and sortedHas can search the list by bisection.
    std::sort(tokenList_.begin(), tokenList_.end());
    if (controls_.browser) {
        // A browser with no column yet is loaded for the first time rather than reloaded.
        if (controls_.browser->numberOfColumns() == 0)
            controls_.browser->loadColumnZero();
        else
            controls_.browser->reloadColumn(0);
    }
    selectInBrowser(chosen);
    selectToken(chosen);
}

int PanelInsertMerge::browserCreateRowsForColumn(kit::Browser* sender, int column, kit::CellMatrix* matrix)
{
    if (sender != controls_.browser || column != 0 || !matrix)
        return 0;
    // One cell per name, each marked as a loaded leaf, so choosing a row opens no second column.
    matrix->renewRows(int(tokenList_.size()), 1);
    for (int row = 0; row < int(tokenList_.size()); ++row) {
        kit::Cell* cell = matrix->cellAtRow(row, 0);
        cell->setStringValue(tokenList_[std::size_t(row)]);
        if (auto* browserCell = dynamic_cast<kit::BrowserCell*>(cell)) {
            browserCell->setLeaf(true);
            browserCell->setLoaded(true);
        }
    }
    return int(tokenList_.size());
}

std::string PanelInsertMerge::selectedName() const
{
    const kit::Cell* cell = controls_.browser ? controls_.browser->selectedCell() : nullptr;
    return cell ? cell->stringValue() : std::string();
}

std::string PanelInsertMerge::typedName() const
{
    return controls_.textfield ? controls_.textfield->stringValue() : std::string();
}

void PanelInsertMerge::selectInBrowser(const std::string& name)
{
    kit::Browser* browser = controls_.browser;
    if (!browser || browser->numberOfColumns() == 0)
        return;
    // lower_bound needs tokenList_ sorted. An empty or unlisted name clears the browser's choice
    // by setting its path to the root.
    const auto at = std::lower_bound(tokenList_.begin(), tokenList_.end(), name);
    const bool listed = !name.empty() && at != tokenList_.end() && *at == name;
    if (listed)
        browser->selectRow(int(at - tokenList_.begin()), 0);
    else
        (void)browser->setPath("/");
}

// ---- Showing a name.

void PanelInsertMerge::selectToken(const std::string& name)
{
    // The text field echoes the name only when a row is really chosen. Add and Edit stay off until
    // typing changes the field. Remove is on only for a user's name that is not also a data or
    // document name.
    const bool selected = controls_.browser && controls_.browser->selectedCell();
    const bool document = theDocument_.get() != nullptr;
    if (controls_.textfield)
        controls_.textfield->setStringValue(selected ? name : std::string());
    auto enable = [](kit::Button* button, bool flag) {
        if (button)
            button->setEnabled(flag);
    };
    enable(controls_.addButton, false);
    enable(controls_.editButton, false);
    enable(controls_.removeButton, stringExists(userTokenList_, name) && !isDataOrDocumentName(name));
    if (controls_.ifButton) {
        // The IF title shows the chosen name, or a no-selection text. The button works only with
        // both a row and a document.
        controls_.ifButton->setTitle(selected ? "\xC2\xAB" "IF " + name + " ..." : "\xC2\xAB" "IF no selection");
        controls_.ifButton->setEnabled(selected && document);
    }
    enable(controls_.insertButton, selected && document);
    enable(controls_.endifButton, document);
    enable(controls_.nextrecButton, document);
    if (controls_.browser)
        (void)makeFirstResponder(controls_.browser);
}

void PanelInsertMerge::pickToken(kit::Object* sender)
{
    (void)sender;
    // Shown as any chosen name is, buttons and all: a row clicked is
    // ready for Insert.
    selectToken(selectedName());
}

// ---- Names of the user's.

bool PanelInsertMerge::checkForSpace(const std::string& name)
{
    // A name that starts with "IF " may hold spaces; any other name with a space is refused. "Last
    // Name" is refused, "IF x == 1" is not.
    return !name.starts_with("IF ") && name.find(' ') != std::string::npos;
}

bool PanelInsertMerge::fitsDocumentSet(const std::string& name)
{
    return kit::fromUTF8(DocumentSet, name).has_value();
}

bool PanelInsertMerge::refuseName(const std::string& name, const char* titleKey)
{
    // Spaces are checked before the character set, so a name that fails both gets the spaces
    // message.
    const char* message = checkForSpace(name) ? "SpacesNotAllowed" : !fitsDocumentSet(name) ? "TokenCharacters" : nullptr;
    if (!message)
        return false;
    const PanelTexts text(host_);
    kit::runAlertPanel(text(titleKey), text(message), std::string(), std::string(), std::string());
    // After the alert the field's text is selected, ready to be retyped.
    if (controls_.textfield)
        controls_.textfield->selectText(this);
    return true;
}

void PanelInsertMerge::clickedAdd(kit::Object* sender)
{
    (void)sender;
    const std::string name = typedName();
    if (refuseName(name, "AddToken"))
        return;
    // An empty name adds nothing, but it still clears the choice and resets the buttons.
    if (!name.empty())
        listUserName(name);
    selectInBrowser(name);
    selectToken(name);
}

void PanelInsertMerge::listUserName(const std::string& name)
{
    // userTokenList_ gains the name only once, however often it is added.
    if (!stringExists(userTokenList_, name))
        addSortedString(userTokenList_, name);
    // A name the data or the document already lists stays one row.
    if (!sortedHas(tokenList_, name))
        addSortedString(tokenList_, name);
    // The browser is reloaded in place, without a full rebuild of tokenList_.
    if (controls_.browser)
        controls_.browser->reloadColumn(0);
}

void PanelInsertMerge::clickedEdit(kit::Object* sender)
{
    (void)sender;
    // old is the row chosen before the edit. Renaming to the same name or to an empty one changes
    // nothing but the shown choice.
    const std::string old = selectedName();
    const std::string name = typedName();
    if (refuseName(name, "EditToken"))
        return;
    if (!name.empty() && name != old) {
        // Only a name of the user's is renamed; a field or document name
        // stays listed.
        if (stringExists(userTokenList_, old)) {
            removeString(userTokenList_, old);
            // A user's name that is also a data or document name keeps its row in tokenList_.
            if (!isDataOrDocumentName(old))
                removeString(tokenList_, old);
        }
        listUserName(name);
    }
    selectInBrowser(name);
    selectToken(name);
}

void PanelInsertMerge::clickedRemove(kit::Object* sender)
{
    (void)sender;
    const std::string name = selectedName();
    // A name the data or the document holds is not the user's to remove.
    if (name.empty() || !stringExists(userTokenList_, name) || isDataOrDocumentName(name))
        return;
    removeString(userTokenList_, name);
    removeString(tokenList_, name);
    if (controls_.browser)
        controls_.browser->reloadColumn(0);
    // After a removal the first listed name becomes the choice, or none when the list is empty.
    const std::string first = tokenList_.empty() ? std::string() : tokenList_.front();
    selectInBrowser(first);
    selectToken(first);
}

// ---- Inserting.

bool PanelInsertMerge::insertNamed(const std::string& name)
{
    LayoutDocument* document = theDocument_.get();
    PageView* view = thePageView_.get();
    // The token goes into the document's active text frame. Without a frame, a view, or a name the
    // set can hold, nothing is inserted and false is answered.
    TextItem* frame = document ? document->selection().activeTextItem() : nullptr;
    const std::optional<std::string> bytes = kit::fromUTF8(DocumentSet, name);
    if (!frame || !view || !bytes)
        return false;
    const bool inserted = frame->insertMergeTokenNamed(*bytes, view) != nullptr;
    // The document's token list is rebuilt after every attempt, where the document type supports
    // it. The panel's own list is not reloaded here.
    rebuildDocumentTokens();
    // Typing goes on in the text, its window in front where the token went
    // in, as after the other panels that put something into it.
    if (kit::Window* window = inserted ? view->window() : nullptr; window && window->isVisible())
        window->makeKeyAndOrderFront(nullptr);
    return inserted;
}

void PanelInsertMerge::insertToken(kit::Object* sender)
{
    // With nothing typed, Insert only clears the choice.
    std::string typed = typedName();
    if (typed.empty()) {
        selectInBrowser(typed);
        selectToken(typed);
        return;
    }
    std::string name = selectedName();
    // A typed name that differs from the chosen row is added first, and is inserted only once it
    // is listed and chosen. Typing "Zip" with "City" chosen adds Zip, then inserts it.
    if (name.empty() || typed != name) {
        clickedAdd(sender);
        name = selectedName();
        // A refused name leaves the old row chosen: that is not what was
        // asked for.
        if (name != typed)
            return;
    }
    (void)insertNamed(name);
    selectToken(name);
}

std::string PanelInsertMerge::operatorTitle() const
{
    kit::PopUpButton* popup = controls_.comparatorButton;
    if (!popup)
        return comparators().front();
    const std::string chosen = popup->titleOfSelectedItem();
    // With no selected item title, the pop-up's own title stands in.
    return chosen.empty() ? popup->title() : chosen;
}

void PanelInsertMerge::setResultsField(kit::Object* sender)
{
    (void)sender;
    if (!controls_.resultField)
        return;
    const std::string value = controls_.valueField ? controls_.valueField->stringValue() : std::string();
    // The preview is the token's text framed by two marker strings; insertIFToken builds the same
    // text without them.
    controls_.resultField->setStringValue("\xC2\xAB" "IF " + selectedName() + " " + operatorTitle() + " " + value +
                                          "\xC2\xBB");
}

void PanelInsertMerge::clickedIF(kit::Object* sender)
{
    // Nothing happens without a dialog or while a run is already going. fromIFBuilder_ also turns
    // typing into preview updates in controlTextDidChange.
    if (!ifPanel_ || fromIFBuilder_)
        return;
    fromIFBuilder_ = true;
    setResultsField(sender);
    if (controls_.valueField)
        controls_.valueField->selectText(this);
    // The run waits for events; Insert and Cancel end it.
    kit::Application::sharedApplication().runModalForWindow(ifPanel_.get());
    // Ended some other way (the dialog gone, a run aborted).
    if (fromIFBuilder_)
        endIfDialog();
}

void PanelInsertMerge::endIfDialog()
{
    // The flag is cleared first, so a second call only hides the dialog again. stopModal runs only
    // if this dialog is still the modal window.
    fromIFBuilder_ = false;
    if (ifPanel_) {
        ifPanel_->orderOut(this);
        kit::Application& application = kit::Application::sharedApplication();
        if (application.modalWindow() == ifPanel_.get())
            application.stopModal();
    }
}

void PanelInsertMerge::insertIFToken(kit::Object* sender)
{
    (void)sender;
    const std::string value = controls_.valueField ? controls_.valueField->stringValue() : std::string();
    // Read before endIfDialog hides the dialog. For a chosen City, the comparator >= and the value
    // 5, the token is "IF City >= 5".
    const std::string token = "IF " + selectedName() + " " + operatorTitle() + " " + value;
    endIfDialog();
    (void)insertNamed(token);
}

void PanelInsertMerge::cancelIf(kit::Object* sender)
{
    (void)sender;
    endIfDialog();
}

void PanelInsertMerge::clickedENDIF(kit::Object* sender)
{
    (void)sender;
    // The choice and the field are cleared, because these tokens take no name from the list.
    selectInBrowser(std::string());
    if (controls_.textfield)
        controls_.textfield->setStringValue(std::string());
    (void)insertNamed("ENDIF");
}

void PanelInsertMerge::clickedNEXTREC(kit::Object* sender)
{
    (void)sender;
    selectInBrowser(std::string());
    if (controls_.textfield)
        controls_.textfield->setStringValue(std::string());
    (void)insertNamed("NEXTREC");
}

// ---- Typing a name.

void PanelInsertMerge::controlTextDidBeginEditing(kit::Control* control)
{
    (void)control;
    // While the IF dialog runs, edits in its value field leave the main panel's buttons alone.
    if (fromIFBuilder_)
        return;
    // Remove, IF, ENDIF and NEXTREC stay off while a name is being typed; selectToken turns them
    // back on.
    for (kit::Button* button : {controls_.removeButton, controls_.ifButton, controls_.endifButton, controls_.nextrecButton})
        if (button)
            button->setEnabled(false);
}

void PanelInsertMerge::controlTextDidChange(kit::Control* control)
{
    if (fromIFBuilder_) {
        setResultsField(control);
        return;
    }
    const std::string name = typedName();
    auto enable = [](kit::Button* button, bool flag) {
        if (button)
            button->setEnabled(flag);
    };
    if (name.empty()) {
        enable(controls_.addButton, false);
        enable(controls_.editButton, false);
        enable(controls_.insertButton, false);
        return;
    }
    enable(controls_.insertButton, true);
    // Add is on only for a name not yet known anywhere. Edit is on only when the chosen row is the
    // user's own and the typed name is new.
    const bool known = stringExists(userTokenList_, name) || isDataOrDocumentName(name);
    enable(controls_.addButton, !known);
    const std::string chosen = selectedName();
    const bool userName = !chosen.empty() && stringExists(userTokenList_, chosen) && !isDataOrDocumentName(chosen);
    enable(controls_.editButton, userName && !known);
}

// ---- The main document.

void PanelInsertMerge::mainPageViewChanged(PageView* view)
{
    // The view is always stored, but the lists are rebuilt only when the document itself changes.
    thePageView_ = view;
    LayoutDocument* document = view ? view->document() : nullptr;
    if (document == theDocument_.get())
        return;
    theDocument_ = document;
    rebuildDocumentTokens();
    updateTokenList();
}
