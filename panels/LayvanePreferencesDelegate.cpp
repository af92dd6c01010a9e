/*
 * A controller for the preferences window: it binds the interface's controls by outlet name, shows
 * the Preferences values in them, and writes them back. updateDisplay picks the general page, the
 * text page or both from whichPrefs. setPreferences runs setGeneral and setText, stores each, then
 * syncs the user defaults. Row tables drive both showing and storing, so a switch, increment or
 * number-check row added once is read and written alike. preferencesWillSet refuses the window
 * while a number field fails its check, and checks the folder paths. Actions are bound by name in
 * the constructor.
 */
#include "panels/LayvanePreferencesDelegate.h"

#include "appkit/Button.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "foundation/Languages.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "graphics/Font.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Used as the type of the two multiplier rows, and handed to multiplierForMask and setMultiplier
// as unsigned.
constexpr unsigned AlternateMask = 1u << 19;
constexpr unsigned ShiftMask = 1u << 17;

// False for a null control or one that is not a button; setOn likewise does nothing for those.
bool isOn(const kit::Control* control)
{
    auto* button = dynamic_cast<const kit::Button*>(control);
    return button && button->state() == kit::OnState;
}

void setOn(kit::Control* control, bool flag)
{
    if (auto* button = dynamic_cast<kit::Button*>(control))
        button->setState(flag ? kit::OnState : kit::OffState);
}

// Always one digit after the point: 12 gives "12.0", 0.06 gives "0.1", 0.5 stays "0.5".
std::string oneDecimal(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", 1, double(value));
    return buffer;
}

// The whole text, spaces around it aside, as a finite number; none for
// anything else ("abc", "", "nan", "1e400", "3 cm").
std::optional<double> parseNumber(const std::string& field)
{
    const std::size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = field.find_last_not_of(" \t");
    const char* begin = field.data() + first;
    const char* end = field.data() + last + 1;
    // from_chars takes no leading plus sign, so one is skipped: " +2.5 " gives 2.5, while "++1"
    // still fails because the rest must be consumed in full.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The decimal tab of the field in the documents' character set: "." for
// an empty field, none for more than one character or one the set lacks.
std::optional<char> decimalTabOf(const std::string& field)
{
    return Preferences::decimalTabCharForText(field);
}

} // namespace

// ---- Number fields: what storing accepts.

const std::vector<LayvanePreferencesDelegate::NumberCheck>& LayvanePreferencesDelegate::numberChecks()
{
    using L = LayvanePreferencesDelegate;
    // Increments and multipliers: above 0, at most 1,000; the line width
    // 0 to 1,000 points; autosave 0 to 1,440 minutes (a day). Within those,
    // only what the preferences keep: a value they would drop or cut must
    // not look stored.
    static const std::vector<NumberCheck> checks = {
        {&L::sAutoSaveMinutesField_, 0, true, 1440, true},
        {&L::gLineField_, 0, true, 50, false},
        {&L::gIncAlternate_, 0.05, true, 100, false},
        {&L::gIncShift_, 0.05, true, 100, false},
        {&L::gIncMove_, 0.1, true, 10, false},
        {&L::gIncRotate_, 0.1, true, 10, false},
        {&L::gIncLineWidth_, 0.1, true, 10, false},
        {&L::gIncRunaround_, 0.1, true, 10, false},
        {&L::tIncLeading_, 0, false, 20, false},
        {&L::tIncSpacing_, 0, false, 20, false},
        {&L::tIncTabs_, 1, true, 72, false},
        {&L::tIncIndents_, 0, false, 20, false},
        {&L::tIncAbove_, 0, false, 20, false},
        {&L::tIncBullets_, 0, false, 20, false},
    };
    return checks;
}

namespace {
// Rows read: field, low bound, whether the low bound is included, high bound (always included),
// whole numbers only. Example, leading (0, excluded, 20): "0" fails, "0.1" and "20" pass, "20.5"
// fails. Autosave (0, included, 1440, whole): "2.5" fails and "15" passes.
bool passes(const LayvanePreferencesDelegate::NumberCheck& check, const std::string& field)
{
    const std::optional<double> value = parseNumber(field);
    if (!value)
        return false;
    if (check.lowIncluded ? *value < check.low : *value <= check.low)
        return false;
    if (*value > check.high)
        return false;
    return !check.intOnly || *value == std::floor(*value);
}
} // namespace

// Walks the checks in table order, so the autosave field is reported before the increments.
// Missing fields are skipped. The decimal tab field is tried only after every number passes, and
// nullptr means the window can be stored.
kit::Control* LayvanePreferencesDelegate::firstRefusedNumberField()
{
    for (const NumberCheck& check : numberChecks()) {
        kit::Control* field = (this->*check.field).get();
        // A disabled line-width field is not stored.
        if (!field || !field->isEnabled() || passes(check, field->stringValue()))
            continue;
        return field;
    }
    if (kit::Control* field = decimalTabCharField_.get())
        if (!decimalTabOf(field->stringValue()))
            return field;
    return nullptr;
}

// ---- Set-up.

LayvanePreferencesDelegate::LayvanePreferencesDelegate()
{
    using L = LayvanePreferencesDelegate;
    // Each entry binds an action name to a member. The loop below wraps the member in a closure
    // that calls it and returns this.
    const std::pair<const char*, void (L::*)(kit::Object*)> actions[] = {
        {"swapToOtherView:", &L::swapToOtherView},
        {"changeLine:", &L::changeLine},
        {"changeFont:", &L::changeFont},
        {"orderFrontFontPanel:", &L::orderFrontFontPanel},
        {"highlightFontField:", &L::highlightFontField},
        {"setDateFormatString:", &L::setDateFormatString},
        {"setTimeFormatString:", &L::setTimeFormatString},
        {"showDateExample:", &L::showDateExample},
        {"showTimeExample:", &L::showTimeExample},
        {"updateDateExample:", &L::updateDateExample},
        {"updateTimeExample:", &L::updateTimeExample},
        {"runLoadSaveDirPanel:", &L::runLoadSaveDirPanel},
        {"runTemplateDirPanel:", &L::runTemplateDirPanel},
        {"runTemplatePanel:", &L::runTemplatePanel},
        {"rememberWindows:", &L::rememberWindows},
        {"textDidBeginEditing:", &L::textDidBeginEditing},
        // The base's, reached through this class's override.
        {"windowDidChange:", &L::windowDidChange},
    };
    // clang 14 cannot capture a structured binding in a lambda.
    for (const auto& entry : actions) {
        // The member pointer is copied into a local so the closure captures a plain value.
        const auto member = entry.second;
        setAction(entry.first, [this, member](kit::Object* sender) -> kit::Object* {
            (this->*member)(sender);
            return this;
        });
    }
}

// Only fields whose delegate is still this controller are cleared; a field set to another delegate
// keeps it.
LayvanePreferencesDelegate::~LayvanePreferencesDelegate()
{
    // The fields hold their text delegate plainly; one that outlives the
    // controller must not reach it.
    for (const auto& [outlet, field] : controlOutlets())
        if (auto* text = dynamic_cast<kit::TextField*>((this->*field).get()); text && text->delegate() == this)
            text->setDelegate(nullptr);
}

void LayvanePreferencesDelegate::initialize()
{
    kit::registerClass<LayvanePreferencesDelegate>("LayvanePreferencesDelegate");
}

namespace {
using ControlOutlet = std::pair<const char*, kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*>;
}

// One table serves setOutlet, outletNamed and the destructor, so a control listed here is bound,
// found and unhooked alike. swapView stays outside it because it is held as a view, not a control.
const std::vector<ControlOutlet>& LayvanePreferencesDelegate::controlOutlets()
{
    using L = LayvanePreferencesDelegate;
    static const std::vector<ControlOutlet> controls = {
        {"swapPopup", &L::swapPopup_},
        {"sBackupBox", &L::sBackupBox_},
        {"sAutoSaveMinutesField", &L::sAutoSaveMinutesField_},
        {"sDocBox", &L::sDocBox_},
        {"sPageButton", &L::sPageButton_},
        {"sPanelMatrix", &L::sPanelMatrix_},
        {"sWindowButton", &L::sWindowButton_},
        {"gFastDragBox", &L::gFastDragBox_},
        {"gFillBox", &L::gFillBox_},
        {"gAPIEnabledBox", &L::gAPIEnabledBox_},
        {"gIncAlternate", &L::gIncAlternate_},
        {"gIncLineWidth", &L::gIncLineWidth_},
        {"gIncMove", &L::gIncMove_},
        {"gIncRotate", &L::gIncRotate_},
        {"gIncRunaround", &L::gIncRunaround_},
        {"gIncShift", &L::gIncShift_},
        {"gLineBox", &L::gLineBox_},
        {"gLineField", &L::gLineField_},
        {"gUnitsPopUp", &L::gUnitsPopUp_},
        {"tAutoKernBox", &L::tAutoKernBox_},
        {"tCollapseBlankLines", &L::tCollapseBlankLines_},
        {"tHangPunctBox", &L::tHangPunctBox_},
        {"tHyphenateBox", &L::tHyphenateBox_},
        {"tIncAbove", &L::tIncAbove_},
        {"tIncBullets", &L::tIncBullets_},
        {"tIncIndents", &L::tIncIndents_},
        {"tIncLeading", &L::tIncLeading_},
        {"tIncSpacing", &L::tIncSpacing_},
        {"tIncTabs", &L::tIncTabs_},
        {"tLanguagePopUp", &L::tLanguagePopUp_},
        {"tSmartPunctBox", &L::tSmartPunctBox_},
        {"fBodyField", &L::fBodyField_},
        {"fCaptionField", &L::fCaptionField_},
        {"fFontRadio", &L::fFontRadio_},
        {"fHeadlineField", &L::fHeadlineField_},
        {"templateField", &L::templateField_},
        {"templateDirField", &L::templateDirField_},
        {"loadSaveDirField", &L::loadSaveDirField_},
        {"dateExampleField", &L::dateExampleField_},
        {"dateFormatField", &L::dateFormatField_},
        {"dateFormatPopup", &L::dateFormatPopup_},
        {"timeExampleField", &L::timeExampleField_},
        {"timeFormatField", &L::timeFormatField_},
        {"timeFormatPopup", &L::timeFormatPopup_},
        {"decimalTabCharField", &L::decimalTabCharField_},
        {"saveVisiblePanelsBox", &L::saveVisiblePanelsBox_},
        {"ligaturesBox", &L::ligaturesBox_},
        {"keymapPopup", &L::keymapPopup_},
    };
    return controls;
}

// A control outlet of the wrong type is stored empty. Each text field gets this controller as its
// delegate. Names outside the table go to the base.
bool LayvanePreferencesDelegate::setOutlet(const std::string& name, kit::Object* object)
{
    if (name == "swapView") {
        swapView_ = dynamic_cast<kit::View*>(object);
        return true;
    }
    for (const auto& [outlet, field] : controlOutlets())
        if (name == outlet) {
            this->*field = dynamic_cast<kit::Control*>(object);
            // Typing into a field marks the window changed.
            if (auto* control = dynamic_cast<kit::TextField*>(object))
                control->setDelegate(this);
            return true;
        }
    return ZynPreferencesDelegate::setOutlet(name, object);
}

// Unknown names give nullptr here rather than going to the base.
kit::Object* LayvanePreferencesDelegate::outletNamed(const std::string& name) const
{
    if (name == "swapView")
        return swapView_.get();
    for (const auto& [outlet, field] : controlOutlets())
        if (name == outlet)
            return (this->*field).get();
    return nullptr;
}

// The base's waking comes first, so the key map pop-up is filled after the base class has run its
// own wake-up step.
void LayvanePreferencesDelegate::awakeFromNib()
{
    ZynPreferencesDelegate::awakeFromNib();
    setupKeymapPopup();
    screenNbr_ = 1;
    isFirstDisplay_ = true;
}

// ---- Key maps.

std::vector<std::string> LayvanePreferencesDelegate::keymapNames(const std::string& extension)
{
    // The set sorts the names and drops repeats, so a "Mine.keymap" in both folders is listed
    // once. An unreadable folder, another extension, an empty, 255-byte-or-longer, "..", or
    // ill-formed UTF-8 name, a directory or a vanished file is each skipped.
    std::set<std::string> names;
    for (const std::string& folder : {kit::Bundle::resourcePath(), kit::UserDefaults::defaultsFolder()}) {
        const std::optional<std::vector<std::string>> files = kit::FileManager::directoryContentsAtPath(folder);
        if (!files)
            continue;
        for (const std::string& file : *files) {
            if (kit::FileManager::pathExtension(file) != extension)
                continue;
            const std::string name = kit::FileManager::stringByDeletingPathExtension(file);
            if (name.empty() || name.size() >= 255 || name.find("..") != std::string::npos ||
                !kit::isWellFormedUTF8(name))
                continue;
            bool isDirectory = false;
            if (!kit::FileManager::fileExistsAtPath(kit::FileManager::stringByAppendingPathComponent(folder, file),
                                                    &isDirectory) ||
                isDirectory)
                continue;
            names.insert(name);
        }
    }
    return {names.begin(), names.end()};
}

// Index 0 is always the None item, which both revert and store read as no key map. The extension
// comes from the host, or "keymap" without one. A new choice goes through windowDidChange: to mark
// the window changed.
void LayvanePreferencesDelegate::setupKeymapPopup()
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(keymapPopup_.get());
    if (!popup)
        return;
    const std::string extension = host_ ? host_->keymapFileExtension() : std::string("keymap");
    popup->removeAllItems();
    popup->addItemWithTitle(text("None"));
    for (const std::string& name : keymapNames(extension))
        popup->addItemWithTitle(name);
    popup->setTarget(this);
    popup->setAction("windowDidChange:");
    popup->selectItemAtIndex(0);
}

// An empty name, a title not found, or one matching index 0 all select None.
void LayvanePreferencesDelegate::revertKeymapPreference()
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(keymapPopup_.get());
    Preferences* prefs = preferencesObject();
    if (!popup || !prefs)
        return;
    const std::string name = prefs->keymapName().value_or(std::string());
    // A key map that is gone (or a name no file can carry) shows as none.
    const int index = name.empty() ? -1 : popup->indexOfItemWithTitle(name);
    popup->selectItemAtIndex(index > 0 ? index : 0);
}

// Stores nothing for an empty pop-up; None or no selection stores an empty name.
void LayvanePreferencesDelegate::setKeymapPreference()
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(keymapPopup_.get());
    Preferences* prefs = preferencesObject();
    if (!popup || !prefs || popup->numberOfItems() == 0)
        return;
    const int index = popup->indexOfSelectedItem();
    prefs->setKeymapName(index <= 0 ? std::string() : popup->titleOfSelectedItem());
}

// ---- Display.

void LayvanePreferencesDelegate::updateDisplay()
{
    const int which = whichPrefs();
    if (which != 1)
        displayGeneral();
    if (which != 0)
        displayText();
}

// Only bit 0x01 of the visible mask is shown in the document box. The line width field is enabled
// by whether lines are on. The date and time examples are redrawn from the formats just set, and
// unset paths show as empty fields.
void LayvanePreferencesDelegate::displayGeneral()
{
    Preferences* prefs = preferencesObject();
    if (!prefs)
        return;
    setOn(sDocBox_.get(), prefs->visibleMask() & 0x01);
    for (const Switch& row : generalSwitches())
        setOn((this->*row.box).get(), row.get(*prefs));
    if (kit::Control* field = sAutoSaveMinutesField_.get())
        field->setIntValue(prefs->autoSaveInterval());
    if (auto* popup = dynamic_cast<kit::PopUpButton*>(gUnitsPopUp_.get()))
        popup->selectItemAtIndex(std::clamp(prefs->units(), 0, std::max(0, popup->numberOfItems() - 1)));
    if (kit::Control* field = gLineField_.get()) {
        field->setStringValue(oneDecimal(prefs->lineWidth()));
        field->setEnabled(prefs->hasLine());
    }
    if (kit::Control* field = decimalTabCharField_.get()) {
        field->setStringValue(Preferences::textForDecimalTabChar(prefs->decimalTabChar()));
    }
    for (const Increment& row : multiplierFields())
        if (kit::Control* field = (this->*row.field).get())
            field->setStringValue(oneDecimal(prefs->multiplierForMask(unsigned(row.type))));
    for (const Increment& row : generalIncrements())
        if (kit::Control* field = (this->*row.field).get())
            field->setStringValue(oneDecimal(prefs->incrementForType(row.type, 0, 1.0f)));
    if (kit::Control* field = dateFormatField_.get())
        field->setStringValue(prefs->dateFormat().value_or(prefs->defaultDateFormat()));
    if (kit::Control* field = timeFormatField_.get())
        field->setStringValue(prefs->timeFormat().value_or(prefs->defaultTimeFormat()));
    updateDateExample(nullptr);
    updateTimeExample(nullptr);
    const std::pair<kit::Control*, const Preferences::OptionalString*> paths[] = {
        {templateField_.get(), &prefs->templateFile()},
        {loadSaveDirField_.get(), &prefs->loadSaveDir()},
        {templateDirField_.get(), &prefs->templateDir()},
    };
    for (const auto& [field, path] : paths)
        if (field)
            field->setStringValue(path->value_or(std::string()));
    revertKeymapPreference();
}

// "%g" drops trailing zeros, so 12.0 shows as "12" and 10.5 as "10.5", followed by the "pt"
// string; a null font gives an empty name.
std::string LayvanePreferencesDelegate::fontDisplayName(const kit::Font* font, const Strings* strings)
{
    if (!font)
        return std::string();
    char size[32];
    std::snprintf(size, sizeof size, "%g", double(font->pointSize()));
    return font->fontName() + " " + size + stringFor(strings, "pt");
}

void LayvanePreferencesDelegate::displayFontNames()
{
    const std::pair<kit::Control*, kit::Font*> fonts[] = {
        {fHeadlineField_.get(), fHeadlineFont_},
        {fBodyField_.get(), fBodyFont_},
        {fCaptionField_.get(), fCaptionFont_},
    };
    for (const auto& [field, font] : fonts)
        if (field)
            field->setStringValue(fontDisplayName(font, servicesOf(host_)));
}

// The fonts are cached in members because setText stores those members, not the field text. The
// language's English name, "English" when unset, is turned into its native name and into UTF-8 to
// match the pop-up titles; without a match the selection stays as it was.
void LayvanePreferencesDelegate::displayText()
{
    Preferences* prefs = preferencesObject();
    if (!prefs)
        return;
    fHeadlineFont_ = prefs->headlineFont();
    fBodyFont_ = prefs->bodyFont();
    fCaptionFont_ = prefs->captionFont();
    displayFontNames();
    if (auto* popup = dynamic_cast<kit::PopUpButton*>(tLanguagePopUp_.get())) {
        const std::string native =
            kit::toUTF8(kit::Encoding::NeXTSTEP, nativeFromEnglish(prefs->language().value_or("English")));
        const int index = popup->indexOfItemWithTitle(native);
        if (index >= 0)
            popup->selectItemAtIndex(index);
    }
    for (const Switch& row : textSwitches())
        setOn((this->*row.box).get(), row.get(*prefs));
    for (const Increment& row : textIncrements())
        if (kit::Control* field = (this->*row.field).get())
            field->setStringValue(oneDecimal(prefs->incrementForType(row.type, 0, 1.0f)));
}

// Each row is a box member, a getter and a setter; displayGeneral reads and setGeneral writes
// these same rows.
const std::vector<LayvanePreferencesDelegate::Switch>& LayvanePreferencesDelegate::generalSwitches()
{
    using L = LayvanePreferencesDelegate;
    static const std::vector<Switch> rows = {
        {&L::saveVisiblePanelsBox_, [](const Preferences& p) { return p.rememberVisiblePanels(); },
         &Preferences::setRememberVisiblePanels},
        {&L::sBackupBox_, [](const Preferences& p) { return p.autoBackupOnSave(); }, &Preferences::setAutoBackupOnSave},
        {&L::gFastDragBox_, [](const Preferences& p) { return p.fastDrag(); }, &Preferences::setFastDrag},
        {&L::gFillBox_, [](const Preferences& p) { return p.hasFill(); }, &Preferences::setHasFill},
        {&L::gLineBox_, [](const Preferences& p) { return p.hasLine(); }, &Preferences::setHasLine},
        {&L::gAPIEnabledBox_, [](const Preferences& p) { return p.isAPIEnabled(); }, &Preferences::setAPIEnabled},
    };
    return rows;
}

const std::vector<LayvanePreferencesDelegate::Switch>& LayvanePreferencesDelegate::textSwitches()
{
    using L = LayvanePreferencesDelegate;
    static const std::vector<Switch> rows = {
        {&L::tHyphenateBox_, [](const Preferences& p) { return p.hyphenate() != 0; }, &Preferences::setNewHyphenate},
        {&L::tHangPunctBox_, [](const Preferences& p) { return p.hungPunctuation() != 0; },
         &Preferences::setNewHungPunctuation},
        {&L::tSmartPunctBox_, [](const Preferences& p) { return p.smartPunctuation() != 0; },
         &Preferences::setNewSmartPunctuation},
        {&L::tAutoKernBox_, [](const Preferences& p) { return p.autoKern() != 0; }, &Preferences::setNewAutoKern},
        {&L::ligaturesBox_, [](const Preferences& p) { return p.paragraphLigatures(); },
         &Preferences::setParagraphLigatures},
        {&L::tCollapseBlankLines_, [](const Preferences& p) { return p.collapseBlankLines() != 0; },
         &Preferences::setCollapseBlankLines},
    };
    return rows;
}

const std::vector<LayvanePreferencesDelegate::Increment>& LayvanePreferencesDelegate::generalIncrements()
{
    using L = LayvanePreferencesDelegate;
    static const std::vector<Increment> rows = {{&L::gIncMove_, IncrementMove},
                                                {&L::gIncRotate_, IncrementRotate},
                                                {&L::gIncLineWidth_, IncrementLineWidth},
                                                {&L::gIncRunaround_, IncrementRunaround}};
    return rows;
}

const std::vector<LayvanePreferencesDelegate::Increment>& LayvanePreferencesDelegate::textIncrements()
{
    using L = LayvanePreferencesDelegate;
    static const std::vector<Increment> rows = {{&L::tIncLeading_, IncrementLeading}, {&L::tIncSpacing_, IncrementSpacing},
                                                {&L::tIncTabs_, IncrementTabs},       {&L::tIncIndents_, IncrementIndents},
                                                {&L::tIncAbove_, IncrementAboveBelow}, {&L::tIncBullets_, IncrementBullet}};
    return rows;
}

const std::vector<LayvanePreferencesDelegate::Increment>& LayvanePreferencesDelegate::multiplierFields()
{
    using L = LayvanePreferencesDelegate;
    // The row type holds the modifier mask as an int rather than an increment type.
    static const std::vector<Increment> rows = {{&L::gIncAlternate_, int(AlternateMask)},
                                                {&L::gIncShift_, int(ShiftMask)}};
    return rows;
}

// Nothing when the field is missing or fails its table check. A field with no row in the checks is
// only parsed, so any finite number passes.
std::optional<double> LayvanePreferencesDelegate::checkedNumber(kit::WeakRef<kit::Control> LayvanePreferencesDelegate::*member)
{
    kit::Control* field = (this->*member).get();
    if (!field)
        return std::nullopt;
    for (const NumberCheck& check : numberChecks())
        if (check.field == member && !passes(check, field->stringValue()))
            return std::nullopt;
    return parseNumber(field->stringValue());
}

// ---- Storing. A field whose text does not pass its check is skipped:
// preferencesWillSet: refuses such a window before anything is stored, and
// Remember Windows stores what passes.

void LayvanePreferencesDelegate::setGeneral()
{
    Preferences* prefs = preferencesObject();
    if (!prefs)
        return;
    // Rewrites only bit 0x01 of the visible mask; other bits keep their stored values.
    if (kit::Control* box = sDocBox_.get())
        prefs->setVisibleMask((prefs->visibleMask() & ~0x01) | (isOn(box) ? 0x01 : 0));
    for (const Switch& row : generalSwitches())
        if (kit::Control* box = (this->*row.box).get())
            (prefs->*row.set)(isOn(box));
    if (auto minutes = checkedNumber(&LayvanePreferencesDelegate::sAutoSaveMinutesField_))
        prefs->setAutoSaveInterval(int(*minutes));
    if (auto* popup = dynamic_cast<kit::PopUpButton*>(gUnitsPopUp_.get()))
        if (popup->indexOfSelectedItem() >= 0)
            prefs->setUnits(popup->indexOfSelectedItem());
    // A disabled line width field stores nothing, matching firstRefusedNumberField, which skips
    // disabled fields.
    if (kit::Control* field = gLineField_.get(); field && field->isEnabled())
        if (auto width = checkedNumber(&LayvanePreferencesDelegate::gLineField_))
            prefs->setLineWidth(float(*width));
    // A tab text that maps to no character leaves the stored one unchanged.
    if (kit::Control* field = decimalTabCharField_.get())
        if (std::optional<char> tab = decimalTabOf(field->stringValue()))
            prefs->setDecimalTabChar(*tab);
    for (const Increment& row : multiplierFields())
        if (auto value = checkedNumber(row.field))
            prefs->setMultiplier(float(*value), unsigned(row.type));
    for (const Increment& row : generalIncrements())
        if (auto value = checkedNumber(row.field))
            prefs->setIncrement(float(*value), row.type);
    if (kit::Control* field = dateFormatField_.get())
        prefs->setDateFormat(field->stringValue());
    if (kit::Control* field = timeFormatField_.get())
        prefs->setTimeFormat(field->stringValue());
    // An empty field is no path.
    auto path = [](kit::Control* field) -> Preferences::OptionalString {
        const std::string value = field->stringValue();
        return value.empty() ? Preferences::OptionalString() : Preferences::OptionalString(value);
    };
    if (kit::Control* field = templateField_.get())
        prefs->setTemplateFile(path(field));
    if (kit::Control* field = loadSaveDirField_.get())
        prefs->setLoadSaveDir(path(field));
    if (kit::Control* field = templateDirField_.get())
        prefs->setTemplateDir(path(field));
    // The key map is stored last, from the pop-up's selection.
    setKeymapPreference();
}

void LayvanePreferencesDelegate::setText()
{
    Preferences* prefs = preferencesObject();
    if (!prefs)
        return;
    if (fHeadlineFont_)
        prefs->setHeadlineFont(fHeadlineFont_);
    if (fBodyFont_)
        prefs->setBodyFont(fBodyFont_);
    if (fCaptionFont_)
        prefs->setCaptionFont(fCaptionFont_);
    // The title goes back into the NeXTSTEP encoding before the English name is looked up; a title
    // that cannot be converted leaves the language as stored.
    if (auto* popup = dynamic_cast<kit::PopUpButton*>(tLanguagePopUp_.get()))
        if (popup->indexOfSelectedItem() >= 0)
            if (std::optional<std::string> native =
                    kit::fromUTF8(kit::Encoding::NeXTSTEP, popup->titleOfSelectedItem()))
                prefs->setLanguage(englishFromNative(*native));
    for (const Switch& row : textSwitches())
        if (kit::Control* box = (this->*row.box).get())
            (prefs->*row.set)(isOn(box));
    for (const Increment& row : textIncrements())
        if (auto value = checkedNumber(row.field))
            prefs->setIncrement(float(*value), row.type);
}

// Order matters: each page is set and then stored before the defaults are synced. A failed sync
// beeps and names the application domain's file in the alert.
void LayvanePreferencesDelegate::setPreferences()
{
    Preferences* prefs = preferencesObject();
    setGeneral();
    if (prefs)
        prefs->storeGeneral();
    setText();
    if (prefs)
        prefs->storeText();
    kit::UserDefaults& defaults = kit::UserDefaults::standardUserDefaults();
    // Settings the user set and that are not on disk are told, as a save
    // that failed is.
    if (!defaults.synchronize()) {
        kit::beep();
        kit::runAlertPanel(text("Save"), text("SaveError"), text("OK"), "", "",
                           {defaults.pathForDomain(defaults.applicationDomain())});
    }
}

// Reloads both pages from the store without redisplaying them.
void LayvanePreferencesDelegate::revertPreferences()
{
    if (Preferences* prefs = preferencesObject()) {
        prefs->loadGeneral();
        prefs->loadText();
    }
}

// ---- Hooks.

bool LayvanePreferencesDelegate::folderIsThere(const std::string& path)
{
    bool isDirectory = false;
    if (kit::FileManager::fileExistsAtPath(path, &isDirectory)) {
        if (isDirectory)
            return true;
        // A file holds the name: no folder can be made there.
        kit::runAlertPanel(text("Preferences"), text("TemplateDirNotCreated"), text("OK"), "", "", {path});
        return false;
    }
    if (kit::runAlertPanel(text("Preferences"), text("TemplateDirNotFound"), text("OK"), text("Cancel"), "", {path}) !=
        1)
        return false;
    if (kit::FileManager::createDirectoryAtPath(path, true))
        return true;
    kit::runAlertPanel(text("Preferences"), text("TemplateDirNotCreated"), text("OK"), "", "", {path});
    return false;
}

// A refused number field beeps, selects its text and stops everything. An empty load/save field
// passes. An empty or unavailable template folder returns at once with the load/save result,
// skipping the template file check. A missing template file only warns and never changes the
// result.
bool LayvanePreferencesDelegate::preferencesWillSet(kit::Object*)
{
    if (kit::Control* refused = firstRefusedNumberField()) {
        kit::beep();
        refused->selectText(this);
        return false;
    }
    bool result = true;
    if (kit::Control* field = loadSaveDirField_.get()) {
        const std::string path = field->stringValue();
        if (!path.empty())
            result = folderIsThere(path);
    }
    if (kit::Control* field = templateDirField_.get()) {
        const std::string path = field->stringValue();
        if (path.empty() || !folderIsThere(path))
            return result;
    }
    if (kit::Control* field = templateField_.get()) {
        const std::string path = field->stringValue();
        if (!path.empty() && !kit::FileManager::fileExistsAtPath(path))
            kit::runAlertPanel(text("Preferences"), text("TemplateBadFile"), text("OK"), "", "", {path});
    }
    return result;
}

// True only when the user picks OK, button 1.
bool LayvanePreferencesDelegate::preferencesWillDefault(kit::Object*)
{
    return kit::runAlertPanel(text("Preferences"), text("RestoreDefaults"), text("OK"), text("Cancel"), "") == 1;
}

// The line field follows the line box whether the sender is the box or a control whose selected
// cell is the box's cell. The base then marks the window changed.
void LayvanePreferencesDelegate::windowDidChange(kit::Object* sender)
{
    kit::Control* line = gLineBox_.get();
    if (line && sender) {
        auto* control = dynamic_cast<kit::Control*>(sender);
        if (control == line || (control && control->selectedCell() && control->selectedCell() == line->cell()))
            if (kit::Control* field = gLineField_.get())
                field->setEnabled(isOn(line));
    }
    ZynPreferencesDelegate::windowDidChange(sender);
}

// Ignores which control sent it: the field follows the box's state, then the base marks the window
// changed.
void LayvanePreferencesDelegate::changeLine(kit::Object* sender)
{
    (void)sender;
    if (kit::Control* field = gLineField_.get())
        field->setEnabled(isOn(gLineBox_.get()));
    ZynPreferencesDelegate::windowDidChange(sender);
}

void LayvanePreferencesDelegate::textDidBeginEditing(kit::Object* notification)
{
    ZynPreferencesDelegate::windowDidChange(notification);
}

// Beginning to type in any bound text field reaches the base's windowDidChange through
// textDidBeginEditing.
void LayvanePreferencesDelegate::controlTextDidBeginEditing(kit::Control* control) { textDidBeginEditing(control); }
