/*
 * Builds the find panel's controls in code when its nib loads, and reaches its find and replace
 * methods through a table of action names. A mode tag, text or colour, decides which fields are
 * enabled and which search each action runs; _enableText and _enableColor keep the fields, the
 * popup and actionTag_ in step. Field text is converted from UTF-8 to the documents' set and
 * checked before any search, and a refused text beeps. lastDirection_ holds the last direction so
 * Replace & Find repeats it.
 */
#include "panels/PanelFind.h"

#include "appkit/Button.h"
#include "appkit/ColorWell.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/Color.h"
#include "core/Encoding.h"
#include "core/Exception.h"
#include "text/TextFinder.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

void PanelFind::initialize()
{
    // The builder makes the panel and its subviews, hands ownership to the load and answers the
    // result of connecting the owner's outlet "findPanel".
    kit::NibLoader::registerNib("PanelFind.nib", [](kit::NibLoad& load) {
        const PanelTexts texts(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelFind>();
        panel->setTitle(texts("Find"));
        kit::View* content = panel->contentView();
        // Each label sits left of its field on the same row: y 128 for the find row, 98 for the
        // replace row.
        auto label = [&](float y, const char* key) {
            auto text = kit::TextField::makeLabel(kit::makeRect(6, y, 86, 22), texts(key));
            content->addSubview(std::move(text));
        };
        label(128, "Find:");
        label(98, "Replace:");
        auto find = std::make_unique<kit::TextField>(kit::makeRect(96, 128, 290, 22));
        auto replace = std::make_unique<kit::TextField>(kit::makeRect(96, 98, 290, 22));
        auto findWell = std::make_unique<kit::ColorWell>(kit::makeRect(392, 128, 44, 22));
        auto replaceWell = std::make_unique<kit::ColorWell>(kit::makeRect(392, 98, 44, 22));
        findWell->setColor(kit::Color::blackColor());
        replaceWell->setColor(kit::Color::blackColor());
        auto ignore = std::make_unique<kit::Button>(kit::makeRect(96, 70, 140, 22), texts("Ignore Case"));
        ignore->setButtonType(kit::ButtonType::Switch);
        auto popup = std::make_unique<kit::PopUpButton>(kit::makeRect(240, 70, 144, 22));
        // The item tags are the mode constants, so popupAction can choose the mode from
        // selectedTag alone.
        popup->addItemWithTitle(texts("Text"))->setTag(TextMode);
        popup->addItemWithTitle(texts("Color"))->setTag(ColorMode);
        // raw stays usable after the unique_ptr moves into the load, as the buttons' target and
        // for setFields.
        PanelFind* raw = panel.get();
        // The buttons, right to left as the panel reads them.
        const struct {
            const char* title;
            const char* action;
            float x;
        } buttons[] = {
            {"Replace All", "replaceAll:", 10},
            {"Replace", "replace:", 104},
            {"Replace & Find", "replaceAndFind:", 198},
            {"Previous", "findPrevious:", 292},
            {"Next", "findNext:", 386},
        };
        // The buttons are 90 wide and spaced 94 apart, so each gap is 4: Replace All spans 10 to
        // 100 and Replace starts at 104.
        for (const auto& entry : buttons) {
            auto button = std::make_unique<kit::Button>(kit::makeRect(entry.x, 14, 90, 26), texts(entry.title));
            button->setTarget(raw);
            button->setAction(entry.action);
            // Only Next takes Return as its key equivalent, so Return searches forward.
            if (std::string(entry.action) == "findNext:")
                button->setKeyEquivalent("\r");
            content->addSubview(std::move(button));
        }
        // The typed pointers come from addSubview's result because the unique_ptrs are empty after
        // the move.
        auto* findField = static_cast<kit::TextField*>(content->addSubview(std::move(find)));
        auto* replaceField = static_cast<kit::TextField*>(content->addSubview(std::move(replace)));
        auto* findColor = static_cast<kit::ColorWell*>(content->addSubview(std::move(findWell)));
        auto* replaceColor = static_cast<kit::ColorWell*>(content->addSubview(std::move(replaceWell)));
        auto* ignoreCase = static_cast<kit::Button*>(content->addSubview(std::move(ignore)));
        // Fields and popup must be set before init runs _enableText, which skips any field still
        // null.
        raw->setFields(findField, replaceField, ignoreCase, findColor, replaceColor);
        raw->setFindPopup(static_cast<kit::PopUpButton*>(content->addSubview(std::move(popup))));
        PanelFind* made = load.addTopLevelObject(std::move(panel));
        made->init(nullptr);
        made->setFloatingPanel(false);
        made->setDelegate(made);
        return load.connectOutlet("findPanel", made);
    });
}

PanelFind::PanelFind()
    : PanelSubClass(kit::makeRect(0, 0, 486, 164))
{
    static const struct {
        const char* action;
        void (PanelFind::*run)(kit::Object*);
    } kActions[] = {
        {"findNext:", &PanelFind::findNext},
        {"findPrevious:", &PanelFind::findPrevious},
        {"replace:", &PanelFind::replace},
        {"replaceAndFind:", &PanelFind::replaceAndFind},
        {"replaceAll:", &PanelFind::replaceAll},
        {"popupAction:", &PanelFind::popupAction},
    };
    for (const auto& entry : kActions) {
        const auto run = entry.run;
        setAction(entry.action, [this, run](kit::Object* sender) -> kit::Object* {
            (this->*run)(sender);
            return this;
        });
    }
    setAction("makeKeyAndOrderFront:", [this](kit::Object* sender) -> kit::Object* {
        makeKeyAndOrderFront(sender);
        return this;
    });
    // A sender that is not a TextSelection becomes null, and enterSelection then returns at once.
    setAction("enterSelection:", [this](kit::Object* sender) -> kit::Object* {
        enterSelection(dynamic_cast<TextSelection*>(sender));
        return this;
    });
}

PanelFind::~PanelFind() = default;

// ---- Set-up and mode.

PanelFind* PanelFind::init(kit::Object* sender)
{
    // The saved frame is read before the autosave name is set; then the panel starts in text mode
    // with no whole-word hit remembered.
    PanelSubClass::init(sender);
    setFrameUsingName("FindPanel");
    setFrameAutosaveName("FindPanel");
    selectFindCell();
    _enableText();
    wordPoint_.reset();
    wordFlow_.reset();
    return this;
}

void PanelFind::makeKeyAndOrderFront(kit::Object* sender)
{
    // Calling Window's version directly avoids re-entering this override; selectFindCell needs the
    // panel visible, which the show step gives it.
    kit::Window::makeKeyAndOrderFront(sender);
    selectFindCell();
}

void PanelFind::setFields(kit::TextField* findField, kit::TextField* replaceField, kit::Button* ignoreCase,
                          kit::ColorWell* findColor, kit::ColorWell* replaceColor)
{
    findField_ = findField;
    replaceField_ = replaceField;
    XignoreCase_ = ignoreCase;
    findColor_ = findColor;
    replaceColor_ = replaceColor;
}

void PanelFind::setFindPopup(kit::PopUpButton* popup)
{
    findPopup_ = popup;
    if (findPopup_) {
        findPopup_->setTarget(this);
        findPopup_->setAction("popupAction:");
    }
}

void PanelFind::popupAction(kit::Object* sender)
{
    auto* control = dynamic_cast<kit::Control*>(sender);
    // A sender that is not a Control, or any tag other than ColorMode, picks text mode.
    if (control && control->selectedTag() == ColorMode)
        _enableColor();
    else
        _enableText();
}

void PanelFind::_enableText()
{
    // Selecting the popup item here keeps the popup right when the mode is set from code, as
    // enterSelection and findFromRemote do.
    for (kit::TextField* field : {findField_, replaceField_})
        if (field)
            field->setEnabled(true);
    for (kit::ColorWell* well : {findColor_, replaceColor_})
        if (well)
            well->setEnabled(false);
    if (findPopup_)
        (void)findPopup_->selectItemWithTag(TextMode);
    actionTag_ = TextMode;
}

void PanelFind::_enableColor()
{
    for (kit::TextField* field : {findField_, replaceField_})
        if (field)
            field->setEnabled(false);
    for (kit::ColorWell* well : {findColor_, replaceColor_})
        if (well)
            well->setEnabled(true);
    if (findPopup_)
        (void)findPopup_->selectItemWithTag(ColorMode);
    actionTag_ = ColorMode;
}

// Any nonzero switch state counts as on; with no switch, case is respected.
bool PanelFind::ignoresCase() const { return XignoreCase_ && XignoreCase_->state() != 0; }

void PanelFind::selectFindCell()
{
    // In colour mode the find field is disabled, so it is not selected.
    if (findField_ && actionTag_ == TextMode && isVisible())
        findField_->selectText(this);
}

PageView* PanelFind::mainPageView() const { return host_ ? host_->mainPageView() : nullptr; }

void PanelFind::noTextPoint() const
{
    kit::beep();
    const PanelTexts text(host_);
    kit::runAlertPanel(text("Find"), text("NoTextPoint"), "", "", "");
}

std::optional<std::string> PanelFind::documentText(const std::string& utf8)
{
    return kit::fromUTF8(kit::Encoding::NeXTSTEP, utf8);
}

bool PanelFind::isAcceptableText(const std::string& bytes) { return TextFinder::isAcceptableText(bytes); }

std::optional<std::string> PanelFind::fieldText(kit::TextField* field)
{
    // A missing field reads as empty text, not as refused.
    if (!field)
        return std::string();
    std::optional<std::string> bytes = documentText(field->stringValue());
    // Refused when a character has no code in the set or the bytes break the length or
    // control-character rule.
    if (!bytes || !isAcceptableText(*bytes))
        return std::nullopt;
    return bytes;
}

// ---- The panel's actions.

void PanelFind::findFromPanel(int direction)
{
    if (actionTag_ == ColorMode) {
        // The three-argument overload makes this findColor(color, direction, false, true): it goes
        // on from the current place and displays the hit. Without a well the colour is null.
        if (!findColor(findColor_ ? findColor_->color() : nullptr, direction, true))
            kit::beep();
    } else {
        const std::optional<std::string> text = fieldText(findField_);
        // findText(text, direction, true) means fromStart false, wholeWord false, display true.
        if (!text || !findText(*text, direction, true))
            kit::beep();
        selectFindCell();
    }
    // The direction is kept even when nothing was found, so Replace & Find follows the last button
    // pressed.
    lastDirection_ = direction;
}

void PanelFind::findNext(kit::Object*) { findFromPanel(1); }

void PanelFind::findPrevious(kit::Object*) { findFromPanel(-1); }

void PanelFind::replace(kit::Object*)
{
    if (actionTag_ == ColorMode) {
        // In colour mode a failed replace does not beep.
        replaceColor(findColor_ ? findColor_->color() : nullptr, replaceColor_ ? replaceColor_->color() : nullptr,
                     true);
        return;
    }
    // Only the replace text is checked; whatever is selected is replaced, found or not.
    const std::optional<std::string> text = fieldText(replaceField_);
    if (!text) {
        kit::beep();
        return;
    }
    (void)replaceSelectionWith(*text, true);
}

void PanelFind::replaceAndFind(kit::Object* sender)
{
    replace(sender);
    // lastDirection_ starts at 0, so before any search this goes forward; only -1 searches
    // backward.
    if (lastDirection_ == -1)
        findPrevious(sender);
    else
        findNext(sender);
}

void PanelFind::replaceAll(kit::Object*)
{
    // The count of items recoloured is not used.
    if (actionTag_ == ColorMode) {
        (void)replaceAllColors(findColor_ ? findColor_->color() : nullptr,
                               replaceColor_ ? replaceColor_->color() : nullptr);
    } else {
        const std::optional<std::string> find = fieldText(findField_);
        const std::optional<std::string> replacement = fieldText(replaceField_);
        if (!find || !replacement)
            kit::beep();
        else
            (void)replaceAllText(*find, *replacement);
        selectFindCell();
    }
    // After Replace All, in either mode, the next Replace & Find searches backward.
    lastDirection_ = -1;
}

// ---- The selection as the search text, and the remote API.

void PanelFind::enterSelection(TextSelection* selection)
{
    if (!selection)
        return;
    std::string text;
    try {
        // Writing fails or throws, and either way the field stays as it was.
        if (!selection->writeTextToStream(text, TextSelection::ExportPlain))
            return;
    } catch (const kit::Exception&) {
        return;
    }
    // Only the length is checked here, not the control-character rule.
    if (text.size() > MaxTextBytes) {
        kit::beep();
        const PanelTexts texts(host_);
        kit::runAlertPanel(texts("Find"), texts("FindTooMuch"), "", "", "");
        return;
    }
    // Text mode comes first so the find field is enabled when its text is set.
    _enableText();
    selectFindCell();
    if (findField_)
        findField_->setStringValue(kit::toUTF8(kit::Encoding::NeXTSTEP, text));
}

int PanelFind::findFromRemote(const std::string& find, const std::string& replacement)
{
    const std::optional<std::string> findBytes = documentText(find);
    const std::optional<std::string> replaceBytes = documentText(replacement);
    // Either text refused answers 0 and leaves the fields and mode unchanged.
    if (!findBytes || !replaceBytes || !isAcceptableText(*findBytes) || !isAcceptableText(*replaceBytes))
        return 0;
    _enableText();
    // The fields get the UTF-8 as given; the search uses the converted bytes.
    if (findField_)
        findField_->setStringValue(find);
    if (replaceField_)
        replaceField_->setStringValue(replacement);
    selectFindCell();
    // This resolves to findText(bytes, 1, fromStart true, wholeWord true, display true): forward
    // from the start of the flow, whole words only.
    return findText(*findBytes, 1, true, true, true);
}
