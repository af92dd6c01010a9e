/*
 * Backs the font panel's accessory, which has two views. The small view holds a colour well and a
 * message. The large view holds fields for leading, tracking, word space, baseline shift and
 * condensing, plus a language pop-up. Getters such as tracking() and condense() turn field text
 * into numbers, returning Mixed for blank, marker or refused text and beeping on refusal. The
 * setNew… and set… methods write values back, and they touch a control only when its text would
 * change. Bump actions step a field by the preference increment times the sender's tag and then
 * call apply. showOptions and hideOptions switch view_, and displayView moves that view into the
 * shared font panel, with ownership passing back and forth through installIn.
 */
#include "panels/FontAccessory.h"

#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/ColorWell.h"
#include "appkit/FontPanel.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "document/LayoutDocument.h"
#include "foundation/Languages.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "panels/AutoLead.h"
#include "spelling/pwd.h"
#include "view/PageView.h"

#include <cmath>

namespace {

// Written for a Mixed or non-finite value and read back as Mixed, so the marker round-trips
// through the fields.
const char* const kMixedText = "<< >>";

// Equal when both refer to the same colour object, or both are non-null and isEqual agrees; two
// nulls pass the first test.
bool sameColor(const kit::ColorRef& a, const kit::ColorRef& b) { return a == b || (a && b && a->isEqual(*b)); }

// Step size for one bump of the given increment type, taken from the host's preferences. It is 1
// when there are no preferences, and 0 when the preference is not finite, so a bad preference
// leaves the field where it is.
float increment(PanelHost* host, int type)
{
    const Preferences* prefs = preferencesOf(host);
    const float value = prefs ? prefs->flagsIncrement(type) : 1.0f;
    return std::isfinite(value) ? value : 0.0f;
}

// Gives the bump direction: the buttons built for the large view carry -1 and +1. A sender that is
// not a Control yields 0, which makes the step zero.
int senderTag(kit::Object* sender)
{
    auto* control = dynamic_cast<kit::Control*>(sender);
    return control ? control->tag() : 0;
}


// Baseline shift, tracking and word space beyond this are no setting a
// user means, and overflow the layout.
constexpr float kMaxMeasure = 10000.0f;

} // namespace

// Each table entry binds a selector name to a member action. The installed closure calls that
// action on this accessory and returns this.
FontAccessory::FontAccessory()
{
    struct Entry {
        const char* name;
        void (FontAccessory::*action)(kit::Object*);
    };
    static const Entry kActions[] = {
        {"apply:", &FontAccessory::apply},
        {"applyColor:", &FontAccessory::applyColor},
        {"setBlack:", &FontAccessory::setBlack},
        {"setWhite:", &FontAccessory::setWhite},
        {"bumpLeading:", &FontAccessory::bumpLeading},
        {"bumpTracking:", &FontAccessory::bumpTracking},
        {"bumpVertical:", &FontAccessory::bumpVertical},
        {"bumpWordSpace:", &FontAccessory::bumpWordSpace},
        {"bumpCondense:", &FontAccessory::bumpCondense},
        {"showOptions:", &FontAccessory::showOptions},
        {"hideOptions:", &FontAccessory::hideOptions},
        {"displayView:", &FontAccessory::displayView},
    };
    for (const Entry& entry : kActions) {
        const auto action = entry.action;
        setAction(entry.name, [this, action](kit::Object* sender) -> kit::Object* {
            (this->*action)(sender);
            return this;
        });
    }
    // The application's font panel command installs the current view.
    setAction("installInFontPanel:", [this](kit::Object*) -> kit::Object* {
        installIn(kit::FontPanel::sharedFontPanel(true));
        return this;
    });
}

// Asking with false and testing for null keeps teardown from creating a panel.
// setAccessoryView(nullptr) hands back the view the panel held, and discarding that result
// destroys it, so the panel keeps nothing of this accessory.
FontAccessory::~FontAccessory()
{
    // A view the shared font panel still shows leaves it with its owner.
    if (kit::FontPanel* panel = kit::FontPanel::sharedFontPanel(false))
        if (panel->accessoryView() && (panel->accessoryView() == viewSmall_ || panel->accessoryView() == viewLarge_))
            (void)panel->setAccessoryView(nullptr);
}

// Keeps raw pointers to both views for identity tests and the owning pointers separately. The
// owning ones travel into the font panel in installIn and may be empty, while viewSmall_ and
// viewLarge_ still name the views.
void FontAccessory::adoptViews(std::unique_ptr<kit::View> small, std::unique_ptr<kit::View> large)
{
    viewSmall_ = small.get();
    viewLarge_ = large.get();
    ownedSmall_ = std::move(small);
    ownedLarge_ = std::move(large);
}

// Starts in the small view, with the same device colour setBlack applies as the current colour.
// adoptViews must run first, or view_ takes whatever viewSmall_ held.
FontAccessory* FontAccessory::init()
{
    view_ = viewSmall_;
    myColor_ = kit::Color::colorWithDeviceCyan(0, 0, 0, 1, 1);
    return this;
}

// Gives every control slot still empty after loading an owned text field. Writers such as
// clearCells call the fields without null checks, so they then always have somewhere to write.
void FontAccessory::awakeFromNib()
{
    kit::Control** fields[] = {&tracking_, &leading_, &wordSpace_, &vertical_, &condense_, &messageSmall_,
                               &messageLarge_};
    for (kit::Control** slot : fields)
        if (!*slot) {
            standIns_.push_back(std::make_unique<kit::TextField>());
            *slot = standIns_.back().get();
        }
}

// Control outlets are matched from the table first and the others by name. A cast that fails
// stores null yet still reports the name as known; only an unknown name returns false.
bool FontAccessory::setOutlet(const std::string& name, kit::Object* object)
{
    auto* control = dynamic_cast<kit::Control*>(object);
    const std::pair<const char*, kit::Control**> slots[] = {
        {"tracking", &tracking_},         {"leading", &leading_},          {"wordSpace", &wordSpace_},
        {"vertical", &vertical_},         {"condense", &condense_},        {"messageSmall", &messageSmall_},
        {"messageLarge", &messageLarge_},
    };
    for (const auto& [outlet, slot] : slots)
        if (name == outlet) {
            *slot = control;
            return true;
        }
    if (name == "languagePopup")
        languagePopup_ = dynamic_cast<kit::PopUpButton*>(object);
    else if (name == "colorSmall")
        colorSmall_ = dynamic_cast<kit::ColorWell*>(object);
    else if (name == "colorLarge")
        colorLarge_ = dynamic_cast<kit::ColorWell*>(object);
    else if (name == "viewSmall")
        viewSmall_ = dynamic_cast<kit::View*>(object);
    else if (name == "viewLarge")
        viewLarge_ = dynamic_cast<kit::View*>(object);
    else
        return false;
    return true;
}

// Looks up a control by outlet name. The two colour wells are included but the message lines are
// not, and unknown names give null.
kit::Control* FontAccessory::field(const std::string& outlet) const
{
    const std::pair<const char*, kit::Control*> all[] = {
        {"tracking", tracking_}, {"leading", leading_},   {"wordSpace", wordSpace_},
        {"vertical", vertical_}, {"condense", condense_}, {"colorSmall", colorSmall_},
        {"colorLarge", colorLarge_},
    };
    for (const auto& [name, control] : all)
        if (outlet == name)
            return control;
    return nullptr;
}

// Reads the large view's message line only; the result is empty when that line is missing.
std::string FontAccessory::message() const { return messageLarge_ ? messageLarge_->stringValue() : std::string(); }

// ---- Reading.

std::string FontAccessory::stringValueFor(kit::Control* field) const
{
    // Outside the large view, or with no field, every reading is the mixed marker, so the getters
    // below return Mixed while the small view shows.
    if (!isLarge() || !field)
        return kMixedText;
    return field->stringValue();
}

// Has three outcomes. Blank or marker text gives Mixed with refused false, meaning nothing to
// apply. Text parseFieldNumber rejects gives Mixed with refused true. Anything else gives the
// number. Callers can tell an empty field from a bad one only through refused.
float FontAccessory::readField(kit::Control* field, bool* refused) const
{
    *refused = false;
    const std::string text = stringValueFor(field);
    if (text.find_first_not_of(" \t") == std::string::npos || text == kMixedText)
        return Mixed;
    const std::optional<float> value = parseFieldNumber(text);
    if (!value) {
        *refused = true;
        return Mixed;
    }
    return *value;
}

// Reads without the beep or range check the named getters add; refused text and blank text both
// come back Mixed.
float FontAccessory::floatValueFor(kit::Control* field) const
{
    bool refused = false;
    return readField(field, &refused);
}

// Leading goes through storedLeadingFromText rather than parseFieldNumber, because the field may
// show the automatic-leading text that setNewLeading writes for values above MaxFixedLeading.
float FontAccessory::leading() const
{
    const std::string text = stringValueFor(leading_);
    if (text.find_first_not_of(" \t") == std::string::npos || text == kMixedText)
        return Mixed;
    // A leading that would change meaning is refused, not applied.
    const std::optional<float> stored = storedLeadingFromText(text);
    if (!stored) {
        kit::beep();
        return Mixed;
    }
    return *stored;
}

namespace {
// Shared tail of the spacing getters. Refused text, or a magnitude above kMaxMeasure, beeps and
// becomes Mixed. Mixed itself passes through, since its own value is never range-checked. Example:
// 12000 beeps and gives Mixed; -500 gives -500.
float bounded(float value, bool refused)
{
    if (refused || (value != FontAccessory::Mixed && std::fabs(value) > kMaxMeasure)) {
        kit::beep();
        return FontAccessory::Mixed;
    }
    return value;
}
} // namespace

float FontAccessory::tracking() const
{
    bool refused = false;
    const float value = readField(tracking_, &refused);
    return bounded(value, refused);
}

float FontAccessory::vertical() const
{
    bool refused = false;
    const float value = readField(vertical_, &refused);
    return bounded(value, refused);
}

float FontAccessory::wordSpaceOnly() const
{
    bool refused = false;
    const float value = readField(wordSpace_, &refused);
    return bounded(value, refused);
}

// The field holds only the space added to the font's own space, so the selected font's space width
// is added back. With a space 2.5 wide, a field reading 1 gives 3.5; Mixed stays Mixed.
float FontAccessory::wordSpace() const
{
    const float only = wordSpaceOnly();
    return only == Mixed ? Mixed : only + spaceWidth();
}

// Unlike wordSpace(), this ignores the view state and the mixed marker. Any text that does not
// parse counts as 0, so the result is at least the space width.
float FontAccessory::retrieveWordSpace() const
{
    const std::optional<float> value = parseFieldNumber(wordSpace_->stringValue());
    return (value ? *value : 0.0f) + spaceWidth();
}

// Reads the field as a percentage and returns a factor. "80" gives 0.8, and blank or "0" gives 1.
// Negative, unparsable or over-kMaxMeasure text beeps and gives Mixed.
float FontAccessory::condense() const
{
    if (!isLarge())
        return Mixed;
    const std::string text = condense_->stringValue();
    if (text == kMixedText)
        return Mixed;
    // An empty field or 0 reads as normal width.
    if (text.find_first_not_of(" \t") == std::string::npos)
        return 1.0f;
    const std::optional<float> percent = parseFieldNumber(text);
    if (!percent || *percent < 0.0f || *percent > kMaxMeasure) {
        kit::beep();
        return Mixed;
    }
    return *percent == 0.0f ? 1.0f : *percent / 100.0f;
}

// Maps the pop-up's title back to a language number. The multiple title gives 255. Otherwise the
// title is converted from NeXTSTEP encoding, translated to its English name and looked up in
// lang_list. No match, or no pop-up, gives 0.
short FontAccessory::langId() const
{
    if (!languagePopup_)
        return 0;
    const std::string shown = languagePopup_->titleOfSelectedItem();
    if (shown == PanelTexts(host_)("LanguageMultiple"))
        return 255;
    // If the conversion fails, the shown title is used as it is.
    const std::optional<std::string> native = kit::fromUTF8(kit::Encoding::NeXTSTEP, shown);
    const std::string english = englishFromNative(native.value_or(shown));
    for (const PWDLanguage& language : lang_list)
        if (english == language.name)
            return static_cast<short>(language.number);
    return 0;
}

// Width of one space in the font manager's selected font, or 0 with none selected. Word-space
// values carry this width inside them.
float FontAccessory::spaceWidth() const
{
    kit::Font* font = kit::FontManager::sharedFontManager().selectedFont();
    return font ? font->widthOfString(" ") : 0.0f;
}

// ---- Showing.

void FontAccessory::setFloatValue(float value, kit::Control* field)
{
    if (!field)
        return;
    // Mixed and non-finite values both show the marker.
    if (value == Mixed || !std::isfinite(value)) {
        if (field->stringValue() != kMixedText)
            field->setStringValue(kMixedText);
        return;
    }
    // Prints three decimals in a five-wide field: 2 shows "2.000" and 12.5 shows "12.500". Writing
    // only when the text differs leaves an unchanged field alone.
    const std::string text = formatNumber("%5.3f", value);
    if (field->stringValue() != text)
        field->setStringValue(text);
}

void FontAccessory::setNewLeading(float value)
{
    // Leading above MaxFixedLeading is shown as automatic-leading text from autoLeadText rather
    // than as a number. Mixed, non-finite and smaller values take the plain numeric path.
    if (value != Mixed && std::isfinite(value) && value > MaxFixedLeading) {
        const std::string text = autoLeadText(value);
        if (leading_->stringValue() != text)
            leading_->setStringValue(text);
        return;
    }
    setFloatValue(value, leading_);
}

void FontAccessory::setNewTracking(float value) { setFloatValue(value, tracking_); }
void FontAccessory::setNewVertical(float value) { setFloatValue(value, vertical_); }
// Word space is shown without the font's own space width, which displayWordSpace subtracts.
void FontAccessory::setNewWordSpace(float value) { displayWordSpace(value); }

// Inverse of wordSpace(): with a space 2.5 wide, 3.5 points shows "1.000".
void FontAccessory::displayWordSpace(float points)
{
    setFloatValue(points == Mixed ? Mixed : points - spaceWidth(), wordSpace_);
}

// Takes a factor and shows a percentage, so 0.8 shows "80.000".
void FontAccessory::setNewCondense(float value)
{
    if (value == Mixed || !std::isfinite(value)) {
        setFloatValue(Mixed, condense_);
        return;
    }
    const float percent = value * 100.0f;
    // Example: for 0.8, a field showing "80.4" is left as it is, while one showing "82" is
    // rewritten.
    const std::optional<float> shown = parseFieldNumber(condense_->stringValue());
    // Below one whole percent the field keeps what it shows.
    if (shown && std::fabs(*shown - percent) < 1.0f)
        return;
    setFloatValue(percent, condense_);
}

// Ignores null, and colours equal to the current one. Otherwise it stores the colour and pushes it
// into each well that exists.
void FontAccessory::setColor(const kit::ColorRef& color)
{
    if (!color || sameColor(color, myColor_))
        return;
    myColor_ = color;
    for (kit::ColorWell* well : {colorSmall_, colorLarge_})
        if (well)
            well->setColor(color);
}

// Inverse of langId(). 255 selects the multiple title, a known number selects its native name, and
// any other number selects the default title. A title the pop-up lacks is added before it is
// selected.
void FontAccessory::setLangId(short id)
{
    std::string english;
    if (const PWDLanguage* language = id == 255 ? nullptr : check_langNum(id))
        english = language->name;
    const std::string title = !english.empty() ? kit::toUTF8(kit::Encoding::NeXTSTEP, nativeFromEnglish(english))
                              : id == 255     ? PanelTexts(host_)("LanguageMultiple")
                                              : PanelTexts(host_)("LanguageDefault");
    if (languagePopup_ && languagePopup_->titleOfSelectedItem() != title) {
        if (languagePopup_->indexOfItemWithTitle(title) < 0)
            languagePopup_->addItemWithTitle(title);
        languagePopup_->selectItemWithTitle(title);
    }
}

// Writes the same text into both message lines, skipping any line that already shows it.
void FontAccessory::setMessage(const std::string& message)
{
    for (kit::Control* line : {messageSmall_, messageLarge_})
        if (line && line->stringValue() != message)
            line->setStringValue(message);
}

void FontAccessory::clearCells()
{
    for (kit::Control* field : {tracking_, leading_, wordSpace_, vertical_})
        field->setStringValue("");
    condense_->setStringValue("100");
}

// ---- Actions.

void FontAccessory::apply(kit::Object* sender)
{
    // Passes the sender on with changeFont: to the host's main page view; without a host or view
    // the click does nothing.
    PageView* view = host_ ? host_->mainPageView() : nullptr;
    if (view)
        view->performSelector("changeFont:", sender);
}

void FontAccessory::applyColor(kit::Object* sender)
{
    // Only a colour well as sender carries a colour; anything else is ignored. The colour is
    // stored but not applied.
    if (auto* well = dynamic_cast<kit::ColorWell*>(sender))
        setColor(well->color());
}

// Sets the colour and applies it at once, unlike applyColor.
void FontAccessory::setBlack(kit::Object* sender)
{
    setColor(kit::Color::colorWithDeviceCyan(0, 0, 0, 1, 1));
    apply(sender);
}

void FontAccessory::setWhite(kit::Object* sender)
{
    setColor(kit::Color::colorWithDeviceCyan(0, 0, 0, 0, 1));
    apply(sender);
}

// Steps a numeric field by the increment times the sender's tag, then applies. A field showing
// Mixed or refused text beeps and changes nothing, as does a result that is non-finite or beyond
// kMaxMeasure. Example: tracking 2, increment 0.5 and tag -1 give 1.5.
void FontAccessory::bump(kit::Control* field, int type, kit::Object* sender)
{
    bool refused = false;
    const float current = readField(field, &refused);
    if (current == Mixed || refused) {
        kit::beep();
        return;
    }
    const float moved = current + increment(host_, type) * float(senderTag(sender));
    if (!std::isfinite(moved) || std::fabs(moved) > kMaxMeasure) {
        kit::beep();
        return;
    }
    // readField gave the word-space field's own value. The space width added here is taken off
    // again by displayWordSpace, so the field shows the moved value.
    if (field == wordSpace_)
        displayWordSpace(moved + spaceWidth());
    else
        setFloatValue(moved, field);
    apply(sender);
}

// Leading has its own bump because it has two ranges: a fixed leading must stay from 0 to
// MaxFixedLeading, and an automatic one must stay above it. A step that would cross the boundary
// beeps, as does text storedLeadingFromText refuses.
void FontAccessory::bumpLeading(kit::Object* sender)
{
    const std::string text = stringValueFor(leading_);
    if (text == kMixedText || text.find_first_not_of(" \t") == std::string::npos) {
        kit::beep();
        return;
    }
    const std::optional<float> stored = storedLeadingFromText(text);
    // NAN makes the soundness test below fail when the text is refused.
    const float moved = stored ? *stored + increment(host_, IncrementLeading) * float(senderTag(sender)) : NAN;
    // The step stops where the leading would change meaning.
    const bool automatic = stored && *stored > MaxFixedLeading;
    const bool sound = std::isfinite(moved) && (automatic ? moved > MaxFixedLeading : moved >= 0.0f && moved <= MaxFixedLeading);
    if (!sound) {
        kit::beep();
        return;
    }
    setNewLeading(moved);
    apply(sender);
}

void FontAccessory::bumpTracking(kit::Object* sender) { bump(tracking_, IncrementSpacing, sender); }
void FontAccessory::bumpVertical(kit::Object* sender) { bump(vertical_, -1, sender); }
void FontAccessory::bumpWordSpace(kit::Object* sender) { bump(wordSpace_, IncrementSpacing, sender); }

// Steps condensing by one whole percent per unit of tag, starting from the factor condense()
// reads. For example, 100% with tag -1 gives 99, applied as 0.99.
void FontAccessory::bumpCondense(kit::Object* sender)
{
    const float factor = condense();
    if (factor == Mixed) {
        kit::beep();
        return;
    }
    const float percent = factor * 100.0f + float(senderTag(sender));
    // 0 would read back as normal width.
    if (!(percent >= 1.0f) || percent > kMaxMeasure) {
        kit::beep();
        return;
    }
    setNewCondense(percent / 100.0f);
    apply(sender);
}

// Switching view_ alone changes nothing on screen; the swap happens when performSelector runs
// displayView:.
void FontAccessory::showOptions(kit::Object* sender)
{
    (void)sender;
    view_ = viewLarge_;
    performSelector("displayView:", nullptr, 0.01);
}

// Same as showOptions, but returns to the small view.
void FontAccessory::hideOptions(kit::Object* sender)
{
    (void)sender;
    view_ = viewSmall_;
    performSelector("displayView:", nullptr, 0.01);
}

// Moves ownership of the current view into the panel. Nothing happens when the panel already shows
// that view, or when its owning slot is empty, as it is while the panel holds it.
void FontAccessory::installIn(kit::FontPanel* panel)
{
    kit::View* wanted = view();
    if (!panel || !wanted || panel->accessoryView() == wanted)
        return;
    std::unique_ptr<kit::View>& owned = wanted == viewSmall_ ? ownedSmall_ : ownedLarge_;
    if (!owned)
        return;
    // The panel hands back whatever view it held before.
    std::unique_ptr<kit::View> previous = panel->setAccessoryView(std::move(owned));
    // A view of this accessory comes back to it; another goes.
    if (previous.get() == viewSmall_)
        ownedSmall_ = std::move(previous);
    else if (previous.get() == viewLarge_)
        ownedLarge_ = std::move(previous);
}

// Creates the shared panel if needed. When the panel shows another view, this hides it, installs
// this accessory's view and shows it again with its top-left corner kept. The document's
// font-panel update runs every time, even when no swap was needed.
void FontAccessory::displayView(kit::Object* sender)
{
    (void)sender;
    kit::FontPanel* panel = kit::FontPanel::sharedFontPanel(true);
    if (panel && panel->accessoryView() != view()) {
        const kit::Rect frame = panel->frame();
        panel->orderOut(nullptr);
        installIn(panel);
        // Becomes-key-only-if-needed is set for the small view and cleared for the large one.
        panel->setBecomesKeyOnlyIfNeeded(!isLarge());
        panel->setDelegate(this);
        kit::Rect placed = panel->frame();
        placed.origin.x = frame.origin.x;
        // Frames have a bottom-left origin, so keeping the top edge means the old top minus the
        // new height. Example: old y 100 and height 300, with a new height of 350, give y 50.
        placed.origin.y = frame.origin.y + frame.size.height - placed.size.height;
        if (std::isfinite(placed.origin.x) && std::isfinite(placed.origin.y))
            panel->setFrame(placed, false);
        panel->orderFront(nullptr);
    }
    if (LayoutDocument* document = host_ ? host_->mainDocument() : nullptr)
        document->display().notifyUpdateFontPanel();
}
