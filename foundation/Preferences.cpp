/*
 * Holds the user's general and text preferences in memory, loads them from the user defaults over
 * built-in values, and writes back only the groups marked as changed. Class set-up runs once: it
 * fixes the default folders under the home's Library folder and, when the program's persistent
 * domain is empty, registers the factory values. An instance's init loads general settings, text
 * settings and the dash and arrow lists. Most setters set generalDirty_ or textDirty_ only when
 * the value really changes, and storeDefaults writes the dirty groups and then synchronises. Nudge
 * increments come from per-type base values, scaled by the multiplier of the modifier keys and by
 * zoom.
 */
#include "foundation/Preferences.h"

#include "core/Encoding.h"
#include "core/EventState.h"
#include "core/FileManager.h"
#include "core/PaperSize.h"
#include "core/ProcessInfo.h"
#include "core/UserDefaults.h"
#include "foundation/Defaults.h"
#include "foundation/PreferencesClassSetUp.h"
#include "foundation/Services.h"
#include "graphics/Font.h"
#include "spelling/pwd.h"

#include <cstdio>
#include <utility>

namespace {

// Process-wide state shared by every Preferences object; resetClassSetUp puts it back to these
// initial values so that set-up can run again.
struct ClassState {
    bool setUp = false;
    bool didInitializeDefaults = false;
    std::string loadSaveDir;
    std::string templateDir;
};

ClassState& classState()
{
    static ClassState state;
    return state;
}

// The factory values, in the order they were always registered.
const std::pair<const char*, const char*> factoryValues[] = {
    {"Visible", "5"},
    {"WindowRect", "99 41 644 792"},
    {"PageSize", "612 792"},
    {"PageZoom", "1.0"},
    {"PageTiling", "0"},
    {"PageSided", "0"},
    {"Rulers", "1"},
    {"Units", "2"},
    {"UndoLimit", "100"},
    {"DecimalTabChar", "."},
    {"DoubleClickOpen", "1"},
    {"AutoBackupOnSave", "0"},
    {"AutoSaveInterval", "0"},
    {"FastDrag", "1"},
    {"FastSelect", "0"},
    {"Fill", "0"},
    {"Line", "1"},
    {"RememberVisiblePanels", "0"},
    {"LineWidth", "1.0"},
    {"BlackGeneration", "0.5"},
    {"IncAlternate", "3.0"},
    {"IncShift", "0.5"},
    {"IncMove", "1.0"},
    {"IncRotate", "1.0"},
    {"IncLineWidth", "1.0"},
    {"IncRunaround", "1.0"},
    {"TextLanguage", "English"},
    {"TextHyphenate", "0"},
    {"TextHungPunct", "0"},
    {"TextAutoKern", "1"},
    {"TextAlignment", "0"},
    {"TextLigatures", "1"},
    {"IncLeading", "1.0"},
    {"IncSpacing", "1.0"},
    {"IncTabs", "1.0"},
    {"IncIndents", "12.0"},
    {"IncAbove", "2.0"},
    {"IncBullet", "1.0"},
    {"CollapseBlankLines", "0"},
    {"FontBody", ""},
    {"FontBodySize", ""},
    {"FontHeadline", ""},
    {"FontHeadlineSize", ""},
    {"FontCaption", ""},
    {"FontCaptionSize", ""},
    {"BaselineFlip", "0"},
    {"NSDate", "%B %D, %Y"},
    {"NSTime", "%I:%M%p"},
    {"TemplateFile", ""},
    {"TemplateDir", ""},
    {"LoadSaveDir", ""},
    {"KeymapName", ""},
    {"APIEnabled", "0"},
    {"Quit", ""},
    {"MarginLines", "1"},
    {"SaveFormat", ""},
    {"OpenOthersUntitled", "0"},
};

// Used when NSDate or NSTime is absent or empty; these are the same strings as in the factory
// table.
constexpr const char* FactoryDateFormat = "%B %D, %Y";
constexpr const char* FactoryTimeFormat = "%I:%M%p";

// An empty path, or one that does not exist, gives none, so a default folder is offered only once
// it exists on disk.
std::optional<std::string> existingPath(const std::string& path)
{
    if (!path.empty() && kit::FileManager::fileExistsAtPath(path))
        return path;
    return std::nullopt;
}

// The modifier masking shared by the increments and their multipliers.
enum class Modifier { None, Alternate, Shift };

// Only Alternate alone or Shift alone counts: with both held, or neither, the answer is None.
// Other modifier bits are masked off first.
Modifier modifierForFlags(unsigned flags)
{
    switch (flags & (kit::AlternateKeyMask | kit::ShiftKeyMask)) {
    case kit::AlternateKeyMask:
        return Modifier::Alternate;
    case kit::ShiftKeyMask:
        return Modifier::Shift;
    default:
        return Modifier::None;
    }
}

// Tells whether the field changed, so that setters mark a group dirty only on a real change. For
// the Font* fields this compares pointers.
template <class T>
bool storeIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

namespace {

// Replaces the program's domain with the factory values and what `more`
// adds, in one write.
void registerFactoryValues(const std::function<void()>& more)
{
    kit::UserDefaults::Domain domain;
    for (const auto& [key, value] : factoryValues)
        domain[key] = value;
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    defaults.setPersistentDomain(domain, kit::ProcessInfo::processName());
    // more runs after the domain is set, so what it writes lands on top of the factory values and
    // goes out in the same synchronize.
    if (more)
        more();
    defaults.synchronize();
    // Set both from class set-up and from initializeDefaults.
    classState().didInitializeDefaults = true;
}

} // namespace

// ---- Class set-up.

void Preferences::initialize() { PreferencesClassSetUp::initialize({}); }

void PreferencesClassSetUp::initialize(const std::function<void()>& more)
{
    ClassState& state = classState();
    // Runs once until resetClassSetUp. The folder paths are recorded even when they do not exist;
    // existingPath checks them at each use.
    if (state.setUp)
        return;
    state.setUp = true;
    const std::string home = kit::ProcessInfo::homeDirectory();
    const std::string name = kit::ProcessInfo::processName();
    state.loadSaveDir = home + "/Library/" + name;
    state.templateDir = home + "/Library/" + name + "/Templates";
    const auto domain = kit::UserDefaults::standardUserDefaults().persistentDomainForName(name);
    // Factory values, and whatever more adds, are written only into an empty domain, so set-up
    // never overwrites values the user has stored.
    if (domain.empty())
        registerFactoryValues(more);
}

// Unlike class set-up, this writes the factory values even when the domain already holds values.
void Preferences::initializeDefaults() { registerFactoryValues({}); }

bool Preferences::didInitializeDefaults() { return classState().didInitializeDefaults; }

std::optional<std::string> Preferences::defaultLoadSaveDir() { return existingPath(classState().loadSaveDir); }

std::optional<std::string> Preferences::defaultTemplateDir() { return existingPath(classState().templateDir); }

void Preferences::resetClassSetUp() { classState() = ClassState{}; }

// ---- Life cycle.

Preferences::Preferences() = default;
Preferences::~Preferences() = default;

Preferences* Preferences::init()
{
    // Each load first puts its group back to the built-in values, so a key missing from the
    // defaults keeps them.
    loadGeneral();
    loadText();
    loadDashList();
    loadArrowList();
    return this;
}

void Preferences::default_()
{
    // Resets both groups and marks both dirty, so the next storeDefaults writes them; the dash and
    // arrow lists are left as they are.
    defaultGeneral();
    defaultText();
}

void Preferences::defaultGeneral()
{
    visibleMask_ = 17;
    windowRect_ = kit::makeRect(99, 41, 644, 792);
    // The page size follows NSPaperType, and an unknown paper name falls back to Letter; if Letter
    // is unknown too, the page size stays as it was.
    auto paperName = kit::UserDefaults::standardUserDefaults().stringForKey("NSPaperType");
    auto paper = kit::sizeForPaperName(paperName.value_or("Letter"));
    if (!paper)
        paper = kit::sizeForPaperName("Letter");
    if (paper)
        setPageSize(*paper);
    zoom_ = 1.0f;
    pageTiling_ = 0;
    pageSided_ = 0;
    rulers_ = 1;
    units_ = 2;
    undoLimit_ = 100;
    doubleClickOpen_ = true;
    autoBackupOnSave_ = false;
    autoSaveInterval_ = 0;
    fastDrag_ = true;
    fastSelect_ = false;
    baselineFlip_ = false;
    fill_ = false;
    line_ = true;
    rememberVisiblePanels_ = false;
    apiEnabled_ = false;
    lineWidth_ = 1.0f;
    blackGeneration_ = 0.5f;
    decimalTabChar_ = '.';
    incrementAlternate_ = 3.0f;
    incrementShift_ = 0.5f;
    incrementMove_ = 1.0f;
    incrementRotate_ = 1.0f;
    incrementLineWidth_ = 1.0f;
    incrementRunaround_ = 1.0f;
    setDateFormat(defaultDateFormat());
    setTimeFormat(defaultTimeFormat());
    setTemplateFile(std::string());
    // defaultLoadSaveDir and defaultTemplateDir give none until their folders exist.
    setLoadSaveDir(defaultLoadSaveDir());
    setTemplateDir(defaultTemplateDir());
    setKeymapName(std::string());
    // Set after the setters, so the built-in values are written by the next storeDefaults.
    generalDirty_ = true;
}

void Preferences::defaultText()
{
    // The headline and caption sizes are the body font's point size times 3 and 0.75: a 12-point
    // body gives 36 and 9. When no body font is returned, 12 is used.
    fontBody_ = kit::Font::userFontOfSize(0);
    const float size = fontBody_ ? fontBody_->pointSize() : 12.0f;
    fontHeadline_ = kit::Font::userFontOfSize(3.0f * size);
    fontCaption_ = kit::Font::userFontOfSize(0.75f * size);
    setLanguage(std::string("English"));
    hyphenate_ = true;
    hungPunctuation_ = true;
    smartPunctuation_ = true;
    autoKern_ = true;
    incrementLeading_ = 1.0f;
    incrementSpacing_ = 1.0f;
    incrementTabs_ = 1.0f;
    incrementIndents_ = 12.0f;
    incrementAboveBelow_ = 2.0f;
    incrementBullets_ = 1.0f;
    paragraphAlignment_ = 0;
    paragraphLigatures_ = true;
    collapseBlankLines_ = false;
    textDirty_ = true;
}

void Preferences::loadGeneral()
{
    defaultGeneral();
    GetDefaultIntValue("Visible", &visibleMask_);
    // The rectangle reader takes an absent key as the zero rectangle; the
    // built-in frame stays unless the key is there.
    if (kit::UserDefaults::standardUserDefaults().stringForKey("WindowRect"))
        GetDefaultRect("WindowRect", &windowRect_);
    GetDefaultFloatValue("PageZoom", &zoom_);
    GetDefaultIntValue("PageTiling", &pageTiling_);
    GetDefaultIntValue("PageSided", &pageSided_);
    GetDefaultIntValue("Rulers", &rulers_);
    GetDefaultIntValue("Units", &units_);
    GetDefaultIntValue("UndoLimit", &undoLimit_);
    std::optional<std::string> tabChar;
    GetDefaultStringValue("DecimalTabChar", &tabChar);
    // Stored as text: a character the documents' set lacks keeps the one
    // there is.
    if (tabChar && !tabChar->empty())
        if (const std::optional<char> decimal = decimalTabCharForText(*tabChar))
            decimalTabChar_ = *decimal;
    GetDefaultBoolValue("DoubleClickOpen", &doubleClickOpen_);
    GetDefaultBoolValue("AutoBackupOnSave", &autoBackupOnSave_);
    GetDefaultIntValue("AutoSaveInterval", &autoSaveInterval_);
    GetDefaultBoolValue("FastDrag", &fastDrag_);
    GetDefaultBoolValue("FastSelect", &fastSelect_);
    GetDefaultBoolValue("Fill", &fill_);
    GetDefaultBoolValue("Line", &line_);
    GetDefaultBoolValue("APIEnabled", &apiEnabled_);
    GetDefaultFloatValue("LineWidth", &lineWidth_);
    GetDefaultFloatValue("BlackGeneration", &blackGeneration_);
    GetDefaultFloatValue("IncAlternate", &incrementAlternate_);
    GetDefaultFloatValue("IncShift", &incrementShift_);
    GetDefaultFloatValue("IncMove", &incrementMove_);
    GetDefaultFloatValue("IncRotate", &incrementRotate_);
    GetDefaultFloatValue("IncLineWidth", &incrementLineWidth_);
    GetDefaultFloatValue("IncRunaround", &incrementRunaround_);
    // Cleared here, before the folder and keymap strings are read; setTemplateFile, setTemplateDir
    // and setLoadSaveDir set it again whenever their key gives a value.
    generalDirty_ = false;
    GetDefaultBoolValue("RememberVisiblePanels", &rememberVisiblePanels_);
    GetDefaultBoolValue("BaselineFlip", &baselineFlip_);
    std::optional<std::string> text;
    GetDefaultStringValue("TemplateFile", &text);
    // Any value the reader gives, empty or not, replaces the built-in one.
    if (text)
        setTemplateFile(text);
    GetDefaultStringValue("TemplateDir", &text);
    if (text)
        setTemplateDir(text);
    GetDefaultStringValue("LoadSaveDir", &text);
    if (text)
        setLoadSaveDir(text);
    GetDefaultStringValue("KeymapName", &text);
    if (text)
        setKeymapName(text);
}

void Preferences::loadText()
{
    defaultText();
    struct FontKeys {
        const char* name;
        const char* size;
        kit::Font** field;
    };
    const FontKeys fonts[] = {
        {"FontHeadline", "FontHeadlineSize", &fontHeadline_},
        {"FontBody", "FontBodySize", &fontBody_},
        {"FontCaption", "FontCaptionSize", &fontCaption_},
    };
    for (const FontKeys& keys : fonts) {
        std::optional<std::string> name;
        float size = 0.0f;
        GetDefaultStringValue(keys.name, &name);
        GetDefaultFloatValue(keys.size, &size);
        // A stored font replaces the built-in one only when a non-empty name and a positive size
        // are both stored and the platform has that font. The factory table leaves these names
        // empty, so they are refused and the scaled user fonts stay.
        if (name && !name->empty() && size > 0.0f)
            if (kit::Font* font = kit::Font::fontWithName(*name, size))
                *keys.field = font;
    }
    std::optional<std::string> language;
    GetDefaultStringValue("TextLanguage", &language);
    // An absent or empty name keeps the built-in language: with none at all
    // there would be no dictionary to check with.
    if (language && !language->empty()) {
        // Older releases stored these names; the language table knows the newer ones.
        if (language == "French")
            language = "French1";
        else if (language == "Norwegian")
            language = "Nynorsk";
        setLanguage(language);
    }
    // Runs even when no language was read, so languageId_ always matches language_ after loading.
    computeLanguageId();
    GetDefaultBoolValue("TextHyphenate", &hyphenate_);
    GetDefaultBoolValue("TextHungPunct", &hungPunctuation_);
    GetDefaultBoolValue("TextSmartPunct", &smartPunctuation_);
    GetDefaultBoolValue("TextAutoKern", &autoKern_);
    GetDefaultBoolValue("CollapseBlankLines", &collapseBlankLines_);
    GetDefaultBoolValue("TextLigatures", &paragraphLigatures_);
    GetDefaultFloatValue("IncLeading", &incrementLeading_);
    GetDefaultFloatValue("IncSpacing", &incrementSpacing_);
    GetDefaultFloatValue("IncTabs", &incrementTabs_);
    GetDefaultFloatValue("IncIndents", &incrementIndents_);
    GetDefaultFloatValue("IncAbove", &incrementAboveBelow_);
    GetDefaultFloatValue("IncBullet", &incrementBullets_);
    GetDefaultIntValue("TextAlignment", &paragraphAlignment_);
    std::optional<std::string> format;
    GetDefaultStringValue("NSDate", &format);
    if (format)
        setDateFormat(format);
    GetDefaultStringValue("NSTime", &format);
    if (format)
        setTimeFormat(format);
    // Cleared last, after setLanguage has set it, so a fresh load leaves the text group clean.
    textDirty_ = false;
}

void Preferences::loadDashList()
{
    // Emptied first, so that GxInitializeDashList fills an empty list.
    dashList_.clear();
    GxInitializeDashList(dashList_);
}

void Preferences::loadArrowList()
{
    arrowList_.clear();
    GxInitializeArrowList(arrowList_);
}

void Preferences::storeGeneral()
{
    // Writes every general key, whether it changed or not.
    SetDefaultIntValue("Visible", visibleMask_);
    SetDefaultRect("WindowRect", windowRect_);
    SetDefaultFloatValue("PageZoom", zoom_);
    SetDefaultIntValue("PageTiling", pageTiling_);
    SetDefaultIntValue("PageSided", pageSided_);
    SetDefaultIntValue("Rulers", rulers_);
    SetDefaultIntValue("Units", units_);
    SetDefaultIntValue("UndoLimit", undoLimit_);
    // Written as UTF-8 text converted from the documents' character set; a NUL gives an empty
    // string, which loading leaves as the built-in '.'.
    SetDefaultStringValue("DecimalTabChar", textForDecimalTabChar(decimalTabChar_));
    SetDefaultStringValue("LoadSaveDir", loadSaveDir_);
    SetDefaultStringValue("TemplateFile", templateFile_);
    SetDefaultStringValue("TemplateDir", templateDir_);
    SetDefaultBoolValue("DoubleClickOpen", doubleClickOpen_);
    SetDefaultBoolValue("AutoBackupOnSave", autoBackupOnSave_);
    SetDefaultIntValue("AutoSaveInterval", autoSaveInterval_);
    SetDefaultBoolValue("FastDrag", fastDrag_);
    SetDefaultBoolValue("FastSelect", fastSelect_);
    SetDefaultBoolValue("Fill", fill_);
    SetDefaultBoolValue("Line", line_);
    SetDefaultBoolValue("APIEnabled", apiEnabled_);
    SetDefaultFloatValue("LineWidth", lineWidth_);
    SetDefaultFloatValue("BlackGeneration", blackGeneration_);
    SetDefaultFloatValue("IncAlternate", incrementAlternate_);
    SetDefaultFloatValue("IncShift", incrementShift_);
    SetDefaultFloatValue("IncMove", incrementMove_);
    SetDefaultFloatValue("IncRotate", incrementRotate_);
    SetDefaultFloatValue("IncLineWidth", incrementLineWidth_);
    SetDefaultFloatValue("IncRunaround", incrementRunaround_);
    SetDefaultBoolValue("BaselineFlip", baselineFlip_);
    SetDefaultBoolValue("RememberVisiblePanels", rememberVisiblePanels_);
    SetDefaultStringValue("KeymapName", keymapName_);
    // The keymap name is also handed to services, when there are any.
    if (services_)
        services_->setKeymapName(keymapName_);
    generalDirty_ = false;
}

void Preferences::storeText()
{
    struct FontKeys {
        const char* name;
        const char* size;
        kit::Font* font;
    };
    const FontKeys fonts[] = {
        {"FontHeadline", "FontHeadlineSize", fontHeadline_},
        {"FontBody", "FontBodySize", fontBody_},
        {"FontCaption", "FontCaptionSize", fontCaption_},
    };
    for (const FontKeys& keys : fonts) {
        // A font without a name, or with a size that is not positive, is not written, so its keys
        // keep what they held. The body font goes to services either way, even when it is null.
        if (keys.font && !keys.font->fontName().empty() && keys.font->pointSize() > 0.0f) {
            SetDefaultStringValue(keys.name, keys.font->fontName());
            SetDefaultFloatValue(keys.size, keys.font->pointSize());
        }
    }
    if (services_)
        services_->setFont(fontBody_);
    SetDefaultStringValue("TextLanguage", language_);
    SetDefaultBoolValue("TextHyphenate", hyphenate_);
    SetDefaultBoolValue("TextHungPunct", hungPunctuation_);
    SetDefaultBoolValue("TextSmartPunct", smartPunctuation_);
    SetDefaultBoolValue("TextAutoKern", autoKern_);
    SetDefaultBoolValue("TextLigatures", paragraphLigatures_);
    SetDefaultBoolValue("CollapseBlankLines", collapseBlankLines_);
    SetDefaultFloatValue("IncLeading", incrementLeading_);
    SetDefaultFloatValue("IncSpacing", incrementSpacing_);
    SetDefaultFloatValue("IncTabs", incrementTabs_);
    SetDefaultFloatValue("IncIndents", incrementIndents_);
    SetDefaultFloatValue("IncAbove", incrementAboveBelow_);
    SetDefaultFloatValue("IncBullet", incrementBullets_);
    SetDefaultIntValue("TextAlignment", paragraphAlignment_);
    SetDefaultStringValue("NSDate", dateFormat_);
    SetDefaultStringValue("NSTime", timeFormat_);
    textDirty_ = false;
}

void Preferences::storeDefaults()
{
    // Only groups whose flag is set are written, and each store clears its own flag; synchronize
    // runs every time.
    if (generalDirty_)
        storeGeneral();
    if (textDirty_)
        storeText();
    if (dashListDirty_)
        storeDashList();
    if (arrowListDirty_)
        storeArrowList();
    kit::UserDefaults::standardUserDefaults().synchronize();
}

// ---- Getters with rules.

float Preferences::blackGeneration()
{
    // Clamps into 0 to 1 and keeps the clamped value, without setting generalDirty_. Only values
    // above 1 print the warning; a NaN fails both tests and is returned as it is.
    if (blackGeneration_ < 0.0f) {
        blackGeneration_ = 0.0f;
    } else if (blackGeneration_ > 1.0f) {
        std::fprintf(stderr, "BlackGeneration is an UNDOCUMENTED value that should be between 0.0 and 1.0.  "
                             "Don't play with it if you don't understand it.\n");
        blackGeneration_ = 1.0f;
    }
    return blackGeneration_;
}

std::string Preferences::defaultDateFormat() const
{
    // Reads the defaults directly rather than dateFormat_, and treats an empty string as unset.
    auto stored = kit::UserDefaults::standardUserDefaults().stringForKey("NSDate");
    return stored && !stored->empty() ? *stored : FactoryDateFormat;
}

std::string Preferences::defaultTimeFormat() const
{
    auto stored = kit::UserDefaults::standardUserDefaults().stringForKey("NSTime");
    return stored && !stored->empty() ? *stored : FactoryTimeFormat;
}

std::string Preferences::spellCheckDictName() const
{
    const std::string name = language_.value_or("");
    // English maps to the American dictionary, and both Norwegian forms share one file; any other
    // name becomes name + ".dct", so "German" gives "German.dct".
    if (name == "English")
        return "American.dct";
    if (name == "Nynorsk" || name == "Bokmal")
        return "Norwegian.dct";
    return name + ".dct";
}

const GxDash* Preferences::dashAt(int index) const
{
    static GxDash buffer;
    // The cast makes a negative index a large unsigned one, so it also gives null. The result
    // points into one static copy shared by all calls and instances; the next call overwrites it,
    // so callers must copy it before asking again.
    if (static_cast<unsigned>(index) >= dashList_.size())
        return nullptr;
    buffer = dashList_[static_cast<unsigned>(index)];
    return &buffer;
}

const GxArrow* Preferences::arrowAt(int index) const
{
    // Same rules as dashAt: a single static copy, overwritten by the next call.
    static GxArrow buffer;
    if (static_cast<unsigned>(index) >= arrowList_.size())
        return nullptr;
    buffer = arrowList_[static_cast<unsigned>(index)];
    return &buffer;
}

int Preferences::findIndexForDash(const GxDash* dash) const
{
    // A null dash is index 0, not not-found; otherwise the answer is the index of the first equal
    // entry.
    if (!dash)
        return 0;
    for (std::size_t i = 0; i < dashList_.size(); ++i)
        if (GxEqualDash(&dashList_[i], dash))
            return static_cast<int>(i);
    return PreferencesNotFound;
}

int Preferences::findIndexForArrow(const GxArrow* arrow) const
{
    // As for dashes: null is 0, otherwise the first equal entry, else PreferencesNotFound.
    if (!arrow)
        return 0;
    for (std::size_t i = 0; i < arrowList_.size(); ++i)
        if (GxEqualArrow(&arrowList_[i], arrow))
            return static_cast<int>(i);
    return PreferencesNotFound;
}

// ---- Setters.

#define GENERAL_SETTER(name, field, type) \
    void Preferences::name(type value)    \
    {                                     \
        if (storeIfChanged(field, value)) \
            generalDirty_ = true;         \
    }
#define TEXT_SETTER(name, field, type)    \
    void Preferences::name(type value)    \
    {                                     \
        if (storeIfChanged(field, value)) \
            textDirty_ = true;            \
    }

// Each generated setter stores the value and marks its group dirty only when the new value
// differs; numbers and bools compare with ==.
GENERAL_SETTER(setTileMode, pageTiling_, int)
GENERAL_SETTER(setSidedMode, pageSided_, int)
GENERAL_SETTER(setVisibleMask, visibleMask_, int)
GENERAL_SETTER(setUnits, units_, int)
GENERAL_SETTER(setUndoLimit, undoLimit_, int)
GENERAL_SETTER(setAutoSaveInterval, autoSaveInterval_, int)
GENERAL_SETTER(setAutoBackupOnSave, autoBackupOnSave_, bool)
GENERAL_SETTER(setFastDrag, fastDrag_, bool)
GENERAL_SETTER(setFastSelect, fastSelect_, bool)
GENERAL_SETTER(setDoubleClickOpen, doubleClickOpen_, bool)
GENERAL_SETTER(setHasFill, fill_, bool)
GENERAL_SETTER(setHasLine, line_, bool)
GENERAL_SETTER(setAPIEnabled, apiEnabled_, bool)
GENERAL_SETTER(setBaselineFlip, baselineFlip_, bool)
GENERAL_SETTER(setDecimalTabChar, decimalTabChar_, char)

std::optional<char> Preferences::decimalTabCharForText(const std::string& text)
{
    // Empty text means '.'. Any other text must convert to exactly one byte of the NeXTSTEP set
    // that is neither a control byte nor DEL: "," gives ',', while "ab" converts to two bytes and
    // gives none.
    if (text.empty())
        return '.';
    const std::optional<std::string> bytes = kit::fromUTF8(kit::Encoding::NeXTSTEP, text);
    if (!bytes || bytes->size() != 1)
        return std::nullopt;
    const auto byte = static_cast<unsigned char>((*bytes)[0]);
    if (byte < 0x20 || byte == 0x7f)
        return std::nullopt;
    return static_cast<char>(byte);
}

std::string Preferences::textForDecimalTabChar(char value)
{
    // NUL gives empty text, which decimalTabCharForText reads back as '.'.
    if (value == 0)
        return {};
    return kit::toUTF8(kit::Encoding::NeXTSTEP, std::string(1, value));
}

// No clamping here; blackGeneration() clamps the value when it is read.
GENERAL_SETTER(setBlackGeneration, blackGeneration_, float)
GENERAL_SETTER(setWindowFrame, windowRect_, const kit::Rect&)

TEXT_SETTER(setParagraphAlignment, paragraphAlignment_, int)
TEXT_SETTER(setParagraphLigatures, paragraphLigatures_, bool)
TEXT_SETTER(setCollapseBlankLines, collapseBlankLines_, bool)
TEXT_SETTER(setNewAutoKern, autoKern_, bool)
TEXT_SETTER(setNewHyphenate, hyphenate_, bool)
TEXT_SETTER(setNewHungPunctuation, hungPunctuation_, bool)
TEXT_SETTER(setNewSmartPunctuation, smartPunctuation_, bool)

#undef GENERAL_SETTER
#undef TEXT_SETTER

void Preferences::setZoom(float value)
{
    // Takes any value and marks the group dirty even when the zoom is unchanged.
    zoom_ = value;
    generalDirty_ = true;
}

void Preferences::setPageSize(const kit::Size& size)
{
    // Both sides must exceed 0.000005; a zero or negative size is ignored and marks nothing.
    if (size.width > 0.000005f && size.height > 0.000005f && storeIfChanged(pageSize_, size))
        generalDirty_ = true;
}

void Preferences::setLineWidth(float value)
{
    // A negative width would be stored and written back at every quit;
    // refuse it (and NaN) while keeping 0, PostScript's thinnest line.
    if (!(value >= 0.0f))
        return;
    // Capped rather than refused: 80 is stored as 50.
    if (value > 50.0f)
        value = 50.0f;
    if (storeIfChanged(lineWidth_, value))
        generalDirty_ = true;
}

void Preferences::setLoadSaveDir(const OptionalString& path)
{
    // The three folder and file setters always mark the group dirty, with no change test; none is
    // accepted.
    loadSaveDir_ = path;
    generalDirty_ = true;
}

void Preferences::setTemplateDir(const OptionalString& path)
{
    templateDir_ = path;
    generalDirty_ = true;
}

void Preferences::setTemplateFile(const OptionalString& path)
{
    templateFile_ = path;
    generalDirty_ = true;
}

// These four change their field without marking any group, so their values are written only when
// another change makes their group dirty.
void Preferences::setKeymapName(const OptionalString& name) { keymapName_ = name; }
void Preferences::setDateFormat(const OptionalString& format) { dateFormat_ = format; }
void Preferences::setTimeFormat(const OptionalString& format) { timeFormat_ = format; }
void Preferences::setRememberVisiblePanels(bool value) { rememberVisiblePanels_ = value; }

void Preferences::setRulers(int value)
{
    // A change marks the text group even though Rulers is written by storeGeneral. The value also
    // goes to the defaults at once, changed or not.
    if (storeIfChanged(rulers_, value))
        textDirty_ = true;
    SetDefaultIntValue("Rulers", rulers_);
}

void Preferences::setHeadlineFont(kit::Font* font)
{
    // A null font is ignored. Fonts compare by pointer, so a different object for the same face
    // still marks the group dirty.
    if (font && storeIfChanged(fontHeadline_, font))
        textDirty_ = true;
}

void Preferences::setBodyFont(kit::Font* font)
{
    if (font && storeIfChanged(fontBody_, font))
        textDirty_ = true;
}

void Preferences::setCaptionFont(kit::Font* font)
{
    if (font && storeIfChanged(fontCaption_, font))
        textDirty_ = true;
}

void Preferences::setLanguage(const OptionalString& name)
{
    // Recomputes the id and marks the group dirty even when the name is unchanged.
    language_ = name;
    computeLanguageId();
    textDirty_ = true;
}

void Preferences::computeLanguageId()
{
    // Stays 0 when there is no name or check_lang does not know it.
    languageId_ = 0;
    if (!language_ || language_->empty())
        return;
    if (const PWDLanguage* row = check_lang(language_->c_str()))
        languageId_ = row->number;
}

// ---- Increments.

float Preferences::baseIncrement(int type) const
{
    switch (type) {
    case IncrementMove: return incrementMove_;
    case IncrementRotate: return incrementRotate_;
    case IncrementLeading: return incrementLeading_;
    case IncrementSpacing: return incrementSpacing_;
    case IncrementTabs: return incrementTabs_;
    case IncrementIndents: return incrementIndents_;
    case IncrementAboveBelow: return incrementAboveBelow_;
    case IncrementBullet: return incrementBullets_;
    case IncrementLineWidth: return incrementLineWidth_;
    case IncrementRunaround: return incrementRunaround_;
    // Any other type gives 1.
    default: return 1.0f;
    }
}

float Preferences::incrementForType(int type, unsigned flags, float zoom) const
{
    // The base times the modifier multiplier, divided by zoom only above 1. Base 1 with Shift
    // (0.5) at zoom 2 gives 0.25; at zoom 0.5 it stays 0.5, so zooming out never makes steps
    // larger.
    float increment = baseIncrement(type) * multiplierForMask(flags);
    if (zoom > 1.0f)
        increment *= 1.0f / zoom;
    return increment;
}

float Preferences::flagsIncrement(int type) const
{
    // Uses the modifier keys of the current event, at zoom 1.
    return incrementForType(type, kit::currentEventModifierFlags(), 1.0f);
}

float Preferences::multiplierForMask(unsigned flags) const
{
    switch (modifierForFlags(flags)) {
    case Modifier::Alternate: return incrementAlternate_;
    case Modifier::Shift: return incrementShift_;
    default: return 1.0f;
    }
}

void Preferences::setMultiplier(float value, unsigned flags)
{
    // Values that between_ refuses for 0.05 to 100 are ignored, as are flags that are not exactly
    // one of Alternate or Shift, so the plain multiplier of 1 cannot be changed.
    if (!between_(value, 0.05f, 100.0f))
        return;
    float* field = nullptr;
    switch (modifierForFlags(flags)) {
    case Modifier::Alternate: field = &incrementAlternate_; break;
    case Modifier::Shift: field = &incrementShift_; break;
    default: return;
    }
    if (storeIfChanged(*field, value))
        generalDirty_ = true;
}

void Preferences::setIncrement(float value, int type)
{
    struct Range {
        float* field;
        float low, high;
        bool text;
    };
    // Every case fills the range and the default returns, so field is never null below.
    Range range{};
    switch (type) {
    // Moves, rotation, line width and runaround take 0.1 to 10 and mark the general group. The
    // text increments take -20 to 20, except tabs at 1 to 72, and mark the text group.
    case IncrementMove: range = {&incrementMove_, 0.1f, 10.0f, false}; break;
    case IncrementRotate: range = {&incrementRotate_, 0.1f, 10.0f, false}; break;
    case IncrementLineWidth: range = {&incrementLineWidth_, 0.1f, 10.0f, false}; break;
    case IncrementRunaround: range = {&incrementRunaround_, 0.1f, 10.0f, false}; break;
    case IncrementLeading: range = {&incrementLeading_, -20.0f, 20.0f, true}; break;
    case IncrementSpacing: range = {&incrementSpacing_, -20.0f, 20.0f, true}; break;
    case IncrementTabs: range = {&incrementTabs_, 1.0f, 72.0f, true}; break;
    case IncrementIndents: range = {&incrementIndents_, -20.0f, 20.0f, true}; break;
    case IncrementAboveBelow: range = {&incrementAboveBelow_, -20.0f, 20.0f, true}; break;
    case IncrementBullet: range = {&incrementBullets_, -20.0f, 20.0f, true}; break;
    default: return;
    }
    // A value outside the range, or one equal to the current value, changes nothing and marks
    // nothing.
    if (!between_(value, range.low, range.high) || !storeIfChanged(*range.field, value))
        return;
    if (range.text)
        textDirty_ = true;
    else
        generalDirty_ = true;
}
