// The interface file "PanelPreferences.nib": the preferences window with
// its General and Text screens as chained swap panels under one popup, and
// Default, Revert and OK below them. The controller is the word processor's
// when the file's owner is the word processor, else the framework's.

#include "panels/LayvanePreferencesDelegate.h"
#include "panels/PreferencesPanel.h"
#include "panels/ScrivlyPreferencesDelegate.h"

#include "app/PanelHost.h"
#include "app/Scrivly.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Encoding.h"
#include "foundation/Languages.h"
#include "spelling/pwd.h"
#include "view/ZynLinkedSwapPanel.h"
#include "view/ZynSizableSwapView.h"

#include <set>

namespace {

// Places controls on one screen and hands each to the controller.
class Screen {
public:
    // Keeps references to the content view, the controller and the texts rather than copies, so
    // each Screen must not outlive them; in build each Screen lives only while its panel and the
    // controller are still in scope.
    Screen(kit::View& content, LayvanePreferencesDelegate& owner, const PanelTexts& text)
        : content_(content), owner_(owner), text(text)
    {
    }

    // Moves the control into the content view, which owns it from then on, and casts the returned
    // view back to T. When an outlet name is given, the controller receives the raw pointer under
    // that name; otherwise the controller cannot reach the control.
    template <class T>
    T* add(std::unique_ptr<T> control, const char* outlet = nullptr)
    {
        T* raw = static_cast<T*>(content_.addSubview(std::move(control)));
        if (outlet)
            owner_.setOutlet(outlet, raw);
        return raw;
    }
    // Labels never get an outlet or a target, so they are static text 20 high whose string comes
    // from the program's strings by key.
    void label(float x, float y, float width, const char* key, const char* fallback)
    {
        add(kit::TextField::makeLabel(kit::makeRect(x, y, width, 20), text(key, fallback)));
    }
    // A switch 20 high aimed at the controller. Its default action, "windowDidChange:", reports
    // every toggle as a change; a caller may pass another action, as the line box in buildGeneral
    // does with "changeLine:".
    kit::Button* box(float x, float y, float width, const char* key, const char* fallback, const char* outlet,
                     const char* action = "windowDidChange:")
    {
        auto made = std::make_unique<kit::Button>(kit::makeRect(x, y, width, 20), text(key, fallback),
                                                  kit::ButtonType::Switch);
        made->setTarget(&owner_);
        made->setAction(action);
        return add(std::move(made), outlet);
    }
    // Target and action are set only when an action is named, so a plain field sends nothing to
    // the controller and is read through its outlet alone.
    kit::TextField* field(float x, float y, float width, const char* outlet, const char* action = nullptr)
    {
        auto made = std::make_unique<kit::TextField>(kit::makeRect(x, y, width, 22));
        if (action) {
            made->setTarget(&owner_);
            made->setAction(action);
        }
        return add(std::move(made), outlet);
    }
    // Push buttons 24 high always aim at the controller but get no outlet here; build stores the
    // Default, Revert and OK outlets itself.
    kit::Button* button(float x, float y, float width, const char* key, const char* fallback, const char* action)
    {
        auto made = std::make_unique<kit::Button>(kit::makeRect(x, y, width, 24), text(key, fallback));
        made->setTarget(&owner_);
        made->setAction(action);
        return add(std::move(made));
    }
    // Each item's tag is its index in titles: in the units popup, Picas is 0, Points 1, Inches 2
    // and Centimeters 3. An empty list, as for the key map and save format popups, leaves the
    // popup with no items here.
    kit::PopUpButton* popup(float x, float y, float width, const std::vector<std::string>& titles, const char* outlet,
                            const char* action = "windowDidChange:")
    {
        auto made = std::make_unique<kit::PopUpButton>(kit::makeRect(x, y, width, 22));
        for (std::size_t index = 0; index < titles.size(); ++index)
            made->addItemWithTitle(titles[index])->setTag(int(index));
        made->setTarget(&owner_);
        made->setAction(action);
        return add(std::move(made), outlet);
    }

private:
    kit::View& content_;
    LayvanePreferencesDelegate& owner_;

public:
    // The texts of the controls, from the program's strings.
    const PanelTexts& text;
};

// Both swap screens and the swap view are 560 by 470. The window is 90 taller, leaving 46 below
// the swap view for the button row and room above it for the screen popup.
constexpr float ScreenWidth = 560;
constexpr float ScreenHeight = 470;

// Lays out two columns: the left at x 10 and the right at x 290, each starting at y 440. The word
// processor's controller gets four extra rows at the foot of the left column.
void buildGeneral(Screen& s, bool wordProcessor)
{
    // Each "y -= n" inside a call moves the row down before the control is placed. A field that
    // follows a label reuses the same y, so the two share a row; for example, the autosave label
    // and field both sit at 440 - 24 - 24 - 24 - 28 = 340.
    float y = ScreenHeight - 30;
    s.box(10, y, 260, "PrefNewDocument", "Open a new document at start", "sDocBox");
    s.box(10, y -= 24, 260, "PrefRememberPanels", "Remember visible panels", "saveVisiblePanelsBox");
    s.box(10, y -= 24, 260, "PrefBackup", "Back up when saving", "sBackupBox");
    s.label(10, y -= 28, 176, "PrefAutoSave", "Autosave (minutes):");
    s.field(190, y, 60, "sAutoSaveMinutesField");
    s.label(10, y -= 28, 80, "PrefUnits", "Units:");
    s.popup(94, y, 150,
            {s.text("Picas", "Picas"), s.text("Points", "Points"), s.text("Inches", "Inches"),
             s.text("Centimeters", "Centimeters")},
            "gUnitsPopUp");
    s.box(10, y -= 26, 260, "PrefFastDrag", "Fast dragging", "gFastDragBox");
    s.box(10, y -= 24, 260, "PrefFill", "New items are filled", "gFillBox");
    // This box sends "changeLine:" rather than "windowDidChange:", and gLineField sits on the same
    // row to its right.
    s.box(10, y -= 24, 176, "PrefLine", "New items have a line:", "gLineBox", "changeLine:");
    s.field(190, y, 60, "gLineField");
    s.box(10, y -= 24, 260, "PrefAPI", "Serve the remote interface", "gAPIEnabledBox");
    s.label(10, y -= 28, 176, "PrefDecimalTab", "Decimal tab character:");
    s.field(190, y, 30, "decimalTabCharField");
    s.label(10, y -= 28, 80, "PrefKeymap", "Key map:");
    s.popup(94, y, 150, {}, "keymapPopup");
    // Only true when the nib's owner is the word processor, as decided in build.
    if (wordProcessor) {
        s.label(10, y -= 28, 80, "PrefSaveFormat", "Save as:");
        s.popup(94, y, 176, {}, "saveFormatPopup");
        s.box(10, y -= 24, 260, "PrefMarginLines", "Show margin lines", "marginLinesCheckbox");
        s.box(10, y -= 24, 260, "PrefRulers", "Show rulers", "rulersCheckbox");
    }

    // Restarts at the top for the right column.
    y = ScreenHeight - 30;
    // Each label is looked up by its outlet name, and the field beside it takes that same name as
    // its outlet. Rows step by 26 from 440, so the six rows end at 310 and leave y at 284 for the
    // Date row.
    const std::pair<const char*, const char*> increments[] = {
        {"gIncAlternate", "Alternate multiplier:"}, {"gIncShift", "Shift multiplier:"},
        {"gIncMove", "Move increment:"},           {"gIncRotate", "Rotate increment:"},
        {"gIncLineWidth", "Line width increment:"}, {"gIncRunaround", "Runaround increment:"},
    };
    for (const auto& [outlet, title] : increments) {
        s.label(290, y, 170, outlet, title);
        s.field(464, y, 60, outlet);
        y -= 26;
    }
    s.label(290, y, 60, "PrefDate", "Date:");
    // The first item is the localized "Default" with tag 0. The rest are literal format patterns
    // with tags 1 to 5, and any choice sends "setDateFormatString:".
    s.popup(354, y, 170, {s.text("PrefDefault", "Default"), "%B %D, %Y", "%D %B %Y", "%m/%d/%y", "%d/%m/%y",
                          "%A, %B %D, %Y"},
            "dateFormatPopup", "setDateFormatString:");
    // The format field sends "showDateExample:". The empty label below it is the dateExampleField
    // outlet, which has no action of its own.
    s.field(290, y -= 26, 234, "dateFormatField", "showDateExample:");
    s.add(kit::TextField::makeLabel(kit::makeRect(290, y -= 22, 234, 20), ""), "dateExampleField");
    s.label(290, y -= 28, 60, "PrefTime", "Time:");
    s.popup(354, y, 170, {s.text("PrefDefault", "Default"), "%I:%M%p", "%H:%M", "%H:%M:%S"}, "timeFormatPopup",
            "setTimeFormatString:");
    s.field(290, y -= 26, 234, "timeFormatField", "showTimeExample:");
    s.add(kit::TextField::makeLabel(kit::makeRect(290, y -= 22, 234, 20), ""), "timeExampleField");
    // Each entry adds a label, a field 190 wide, and a "..." button at x 484 on the field's row
    // that sends that entry's own action to the controller.
    const struct {
        const char* outlet;
        const char* title;
        const char* action;
    } paths[] = {
        {"templateField", "Template:", "runTemplatePanel:"},
        {"loadSaveDirField", "Documents folder:", "runLoadSaveDirPanel:"},
        {"templateDirField", "Templates folder:", "runTemplateDirPanel:"},
    };
    for (const auto& path : paths) {
        s.label(290, y -= 26, 234, path.outlet, path.title);
        s.field(290, y -= 24, 190, path.outlet);
        s.button(484, y, 40, "PrefChoose", "...", path.action);
    }
}

// Lays out the font choice and its three display fields, then the language and text switches on
// the left, and the six increment fields on the right.
void buildText(Screen& s, LayvanePreferencesDelegate& owner)
{
    float y = ScreenHeight - 30;
    // The prototype cell from which the matrix makes its 3 rows by 1 column of radio cells.
    auto radio = std::make_unique<kit::ButtonCell>("choice");
    radio->setButtonType(kit::ButtonType::Radio);
    // The frame spans y 388 to 460, so its rows line up with the three font fields placed below at
    // 440, 416 and 392.
    auto matrix = std::make_unique<kit::CellMatrix>(kit::makeRect(10, y - 52, 100, 72), kit::MatrixMode::Radio,
                                                    std::move(radio), 3, 1);
    // Headline 1, body any other, caption 2.
    const std::pair<int, const char*> choices[] = {{1, "Headline"}, {0, "Body"}, {2, "Caption"}};
    for (int row = 0; row < 3; ++row) {
        kit::Cell* cell = matrix->cellAtRow(row, 0);
        cell->setTag(choices[row].first);
        cell->setTitle(s.text(choices[row].second, choices[row].second));
    }
    matrix->setTarget(&owner);
    matrix->setAction("highlightFontField:");
    s.add(std::move(matrix), "fFontRadio");
    // The fields only show the fonts and cannot be typed in. After the loop y is 368, so the Set
    // Font button at y + 24 = 392 sits on the caption row.
    for (const char* outlet : {"fHeadlineField", "fBodyField", "fCaptionField"}) {
        kit::TextField* field = s.field(114, y, 300, outlet);
        field->setEditable(false);
        y -= 24;
    }
    s.button(420, y + 24, 110, "PrefSetFont", "Set Font...", "orderFrontFontPanel:");

    // lang_list may name a language more than once. The set keeps only the first of each, in list
    // order, so a popup tag is a position in this shortened list and not an index into lang_list.
    std::vector<std::string> languages;
    std::set<std::string> seen;
    for (const PWDLanguage& language : lang_list)
        if (seen.insert(language.name).second)
            languages.push_back(kit::toUTF8(kit::Encoding::NeXTSTEP, nativeFromEnglish(language.name)));
    s.label(10, y -= 30, 80, "PrefLanguage", "Language:");
    s.popup(94, y, 180, languages, "tLanguagePopUp");
    s.box(10, y -= 28, 260, "PrefHyphenate", "Hyphenate", "tHyphenateBox");
    s.box(10, y -= 24, 260, "PrefHangPunct", "Hang punctuation", "tHangPunctBox");
    s.box(10, y -= 24, 260, "PrefSmartPunct", "Smart punctuation", "tSmartPunctBox");
    s.box(10, y -= 24, 260, "PrefAutoKern", "Kern automatically", "tAutoKernBox");
    s.box(10, y -= 24, 260, "PrefLigatures", "Ligatures", "ligaturesBox");
    s.box(10, y -= 24, 260, "PrefCollapse", "Collapse blank lines", "tCollapseBlankLines");

    // The right column of this screen starts at 340, lower than on the General screen.
    y = ScreenHeight - 130;
    const std::pair<const char*, const char*> increments[] = {
        {"tIncLeading", "Leading increment:"}, {"tIncSpacing", "Spacing increment:"},
        {"tIncTabs", "Tabs increment:"},       {"tIncIndents", "Indents increment:"},
        {"tIncAbove", "Space above increment:"}, {"tIncBullets", "Bullets increment:"},
    };
    for (const auto& [outlet, title] : increments) {
        s.label(290, y, 170, outlet, title);
        s.field(464, y, 60, outlet);
        y -= 26;
    }
}

// The builder registered for the interface file. It picks the controller, builds the window and
// both screens, links them through the swap view, and hands the panel to the owner's
// "preferencesPanel" outlet.
bool build(kit::NibLoad& load)
{
    // This one test chooses both the controller class and whether the General screen gets its
    // word-processor rows.
    const bool wordProcessor = load.ownerAs<Scrivly>() != nullptr;
    std::unique_ptr<LayvanePreferencesDelegate> controller;
    if (wordProcessor)
        controller = std::make_unique<ScrivlyPreferencesDelegate>();
    else
        controller = std::make_unique<LayvanePreferencesDelegate>();
    // The reference stays valid after the controller is moved into the load below, because moving
    // a unique_ptr does not move the object it owns.
    LayvanePreferencesDelegate& owner = *controller;
    auto* host = load.ownerAs<PanelHost>();
    owner.setPanelHost(host);
    const PanelTexts text(host);

    auto panel = std::make_unique<PreferencesPanel>(kit::makeRect(0, 0, ScreenWidth, ScreenHeight + 90));
    panel->setTitle(text("Preferences", "Preferences"));
    kit::View* content = panel->contentView();
    Screen window(*content, owner, text);

    // Centred above the swap view: (560 / 2) - 80 = 200 across, 524 up, 160 wide.
    auto popup = std::make_unique<kit::PopUpButton>(kit::makeRect(ScreenWidth / 2 - 80, ScreenHeight + 54, 160, 24));
    kit::PopUpButton* swapPopup = window.add(std::move(popup), "swapPopup");
    auto swap = std::make_unique<ZynSizableSwapView>(kit::makeRect(0, 46, ScreenWidth, ScreenHeight));
    ZynSizableSwapView* swapView = window.add(std::move(swap), "swapView");
    swapView->setPopUpListsButton(swapPopup);
    swapView->setSwapDelegate(&owner);
    kit::Button* defaults = window.button(10, 12, 100, "PrefDefaults", "Default", "default:");
    kit::Button* revert = window.button(ScreenWidth - 220, 12, 100, "Revert", "Revert", "revert:");
    kit::Button* ok = window.button(ScreenWidth - 110, 12, 100, "OK", "OK", "ok:");
    // Return presses OK.
    ok->setKeyEquivalent("\r");
    owner.setOutlet("defaultButton", defaults);
    owner.setOutlet("revertButton", revert);
    owner.setOutlet("okButton", ok);

    auto general = std::make_unique<ZynLinkedSwapPanel>(kit::makeRect(0, 0, ScreenWidth, ScreenHeight));
    general->setTitle(text("General", "General"));
    Screen generalScreen(*general->contentView(), owner, text);
    buildGeneral(generalScreen, wordProcessor);
    auto textPanel = std::make_unique<ZynLinkedSwapPanel>(kit::makeRect(0, 0, ScreenWidth, ScreenHeight));
    textPanel->setTitle(text("Text", "Text"));
    Screen textScreen(*textPanel->contentView(), owner, text);
    buildText(textScreen, owner);

    // addTopLevelObject takes ownership and returns the raw pointer that is used for the linking
    // below.
    ZynLinkedSwapPanel* first = load.addTopLevelObject(std::move(general));
    ZynLinkedSwapPanel* second = load.addTopLevelObject(std::move(textPanel));
    first->setSwapView(swapView);
    second->setSwapView(swapView);
    // The two panels form a ring, General to Text and Text back to General.
    first->setNextSwapPanel(second);
    second->setNextSwapPanel(first);
    swapView->setFirstSwapPanel(first);

    PreferencesPanel* made = load.addTopLevelObject(std::move(panel));
    made->init(nullptr);
    made->setFloatingPanel(false);
    owner.setOutlet("window", made);
    made->setDelegate(&owner);
    // The controller joins the load's top-level objects only after all its outlets are set; owner
    // still refers to it.
    load.addTopLevelObject(std::move(controller));
    // Added in the same order as the ring, General first.
    swapView->addSwapPanel(first);
    swapView->addSwapPanel(second);
    return load.connectOutlet("preferencesPanel", made);
}

} // namespace

// Ties the builder to the file name, so loading "PanelPreferences.nib" runs build.
void PreferencesPanel::registerInterfaceFile() { kit::NibLoader::registerNib("PanelPreferences.nib", build); }
