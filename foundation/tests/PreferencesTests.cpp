/*
 * Tests the Preferences object built over the standard user defaults. It covers factory values on
 * first run, stored strings read back into typed settings, and the mapping of languages and
 * dictionaries. It also covers increments and multipliers chosen by modifier masks, range checks
 * in setters, and the dash and arrow lists. Finally it checks the general and text dirty groups
 * that storeDefaults writes out. Each test starts from an empty defaults folder and builds
 * preferences through TestServices or Preferences::create; resetting the user defaults shows what
 * reached disk. The ScrivlyPreferences tests check the word processor's extra keys and count
 * writes of its defaults file with inotify.
 */
#include "TestEnvironment.h"
#include "foundation/tests/TestServices.h"

#include "core/EventState.h"
#include "core/FileManager.h"
#include "core/ProcessInfo.h"
#include "foundation/Defaults.h"
#include "graphics/Font.h"

#include <cmath>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

class FoundationPreferences : public DefaultsFolder {
protected:
    // The services are destroyed before the base TearDown removes the alert handler and resets the
    // defaults they were built on.
    void TearDown() override
    {
        services_.reset();
        DefaultsFolder::TearDown();
    }

    // Fresh services, whose preferences are read from the folder anew.
    TestServices& makeServices()
    {
        // Replacing the pointer destroys any earlier services, so a returned reference is good
        // only until the next call.
        services_ = std::make_unique<TestServices>();
        return *services_;
    }

    std::unique_ptr<TestServices> services_;
};

TEST_F(FoundationPreferences, FirstRunFactoryValuesOverrideTheBuiltInOnes)
{
    Preferences* prefs = makeServices().preferences();
    EXPECT_EQ(prefs->hyphenate(), 0);
    EXPECT_EQ(prefs->hungPunctuation(), 0);
    EXPECT_EQ(prefs->visibleMask(), 5);
    EXPECT_EQ(prefs->smartPunctuation(), 1); // no factory value
    EXPECT_EQ(prefs->language(), "English");
    EXPECT_EQ(prefs->languageId(), 0);
    EXPECT_EQ(prefs->windowFrame(), kit::makeRect(99, 41, 644, 792));
    EXPECT_EQ(prefs->units(), 2);
    EXPECT_EQ(prefs->decimalTabChar(), '.');
    EXPECT_EQ(prefs->dateFormat(), "%B %D, %Y");
    EXPECT_EQ(prefs->pageSize(), kit::makeSize(612, 792));
    ASSERT_NE(prefs->bodyFont(), nullptr);
    // The headline and caption font sizes follow the body font's size, at 3 times and 0.75 times
    // it.
    EXPECT_FLOAT_EQ(prefs->headlineFont()->pointSize(), 3.0f * prefs->bodyFont()->pointSize());
    EXPECT_FLOAT_EQ(prefs->captionFont()->pointSize(), 0.75f * prefs->bodyFont()->pointSize());
    // Loading leaves nothing to store but the folders it set.
    EXPECT_FALSE(prefs->textDirty());
}

TEST_F(FoundationPreferences, StoredValuesAreReadBack)
{
    // initialize writes the factory values first, so the stores below replace them and the new
    // services read the mixed result.
    Preferences::initialize();
    defaults().setStringForKey("", "DecimalTabChar");
    defaults().setStringForKey("French", "TextLanguage");
    defaults().setStringForKey("1", "Units");
    defaults().setStringForKey("1", "TextSmartPunct");
    defaults().setStringForKey("10 20 300 400", "WindowRect");
    defaults().setStringForKey("Times-Roman", "FontBody");
    defaults().setStringForKey("14", "FontBodySize");
    defaults().setStringForKey("NoSuchFont", "FontHeadline");
    defaults().setStringForKey("30", "FontHeadlineSize");
    Preferences* prefs = makeServices().preferences();
    // An empty stored decimal tab character falls back to '.'.
    EXPECT_EQ(prefs->decimalTabChar(), '.');
    // A stored "French" is read as "French1" with id 4, and the known face at size 14 replaces the
    // body font.
    EXPECT_EQ(prefs->language(), "French1");
    EXPECT_EQ(prefs->languageId(), 4);
    EXPECT_EQ(prefs->units(), 1);
    EXPECT_EQ(prefs->windowFrame(), kit::makeRect(10, 20, 300, 400));
    ASSERT_NE(prefs->bodyFont(), nullptr);
    EXPECT_EQ(prefs->bodyFont()->fontName(), "Times-Roman");
    EXPECT_FLOAT_EQ(prefs->bodyFont()->pointSize(), 14.0f);
    // An unknown face keeps the built-in headline font.
    ASSERT_NE(prefs->headlineFont(), nullptr);
    EXPECT_NE(prefs->headlineFont()->fontName(), "NoSuchFont");
}

TEST_F(FoundationPreferences, OldLanguageNamesAndLanguageIds)
{
    struct Case {
        const char* stored;
        const char* language;
        int id;
    };
    // Older names map to current ones, Norwegian to Nynorsk and French to French1. An unknown name
    // is kept as stored with id 0.
    const Case cases[] = {
        {"Norwegian", "Nynorsk", 8}, {"French", "French1", 4}, {"German", "German", 5},
        {"Bokmal", "Bokmal", 7},     {"Klingon", "Klingon", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Resetting the class set-up each round lets initialize and create run again for the newly
        // stored language.
        ScrivlyPreferences::resetClassSetUp();
        Preferences::initialize();
        defaults().setStringForKey(c.stored, "TextLanguage");
        auto prefs = Preferences::create<Preferences>();
        EXPECT_EQ(prefs->language(), c.language);
        EXPECT_EQ(prefs->languageId(), c.id);
    }
}

TEST_F(FoundationPreferences, DictionaryNames)
{
    auto prefs = Preferences::create<Preferences>();
    const std::pair<const char*, const char*> cases[] = {
        {"English", "American.dct"}, {"Nynorsk", "Norwegian.dct"}, {"Bokmal", "Norwegian.dct"}, {"German", "German.dct"}};
    for (const auto& [language, dict] : cases) {
        prefs->setLanguage(std::string(language));
        EXPECT_EQ(prefs->spellCheckDictName(), dict);
    }
}

TEST_F(FoundationPreferences, ADomainWithoutALanguageKeepsTheBuiltInOne)
{
    // Defaults of an older release: other keys, no "TextLanguage" (or an
    // empty one), so no factory values are registered either.
    for (const char* stored : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(stored ? "empty" : "absent");
        ScrivlyPreferences::resetClassSetUp();
        defaults().setStringForKey("1", "Units");
        if (stored)
            defaults().setStringForKey(stored, "TextLanguage");
        defaults().synchronize();
        auto prefs = Preferences::create<Preferences>();
        EXPECT_FALSE(Preferences::didInitializeDefaults());
        // The stored units value is still read, while the language stays the built-in English with
        // its dictionary.
        EXPECT_EQ(prefs->units(), 1);
        EXPECT_EQ(prefs->language(), "English");
        EXPECT_EQ(prefs->spellCheckDictName(), "American.dct");
        EXPECT_FALSE(prefs->textDirty());
    }
}

TEST_F(FoundationPreferences, IncrementsWithModifiersAndZoom)
{
    auto prefs = Preferences::create<Preferences>();
    // Factory: alternate 3, shift 0.5, move 1, indents 12.
    struct Case {
        int type;
        unsigned flags;
        float zoom;
        float expected;
    };
    // Each result is the base value times the modifier's multiplier, divided by zoom. Indents with
    // shift at zoom 4 give 12 * 0.5 / 4 = 1.5. Move with alternate and shift at zoom 2 gives 1 * 1
    // / 2 = 0.5, because the two keys together select no multiplier. Command beside alternate
    // changes nothing, a zoom below 1 is not applied, and the unknown type 99 acts with base 1.
    const Case cases[] = {
        {IncrementMove, 0, 1.0f, 1.0f},
        {IncrementMove, kit::AlternateKeyMask, 1.0f, 3.0f},
        {IncrementMove, kit::ShiftKeyMask, 1.0f, 0.5f},
        {IncrementMove, kit::AlternateKeyMask | kit::ShiftKeyMask, 2.0f, 0.5f},
        {IncrementMove, kit::AlternateKeyMask | kit::CommandKeyMask, 1.0f, 3.0f},
        {IncrementIndents, kit::ShiftKeyMask, 4.0f, 1.5f},
        {IncrementIndents, 0, 0.5f, 12.0f}, // zoom below 1 does not enlarge
        {99, kit::AlternateKeyMask, 1.0f, 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(prefs->incrementForType(c.type, c.flags, c.zoom), c.expected)
            << c.type << " " << std::hex << c.flags << " " << c.zoom;
    // flagsIncrement reads the current event's modifiers, so alternate on indents gives 12 * 3 =
    // 36.
    kit::setCurrentEventModifierFlags(kit::AlternateKeyMask);
    EXPECT_FLOAT_EQ(prefs->flagsIncrement(IncrementIndents), 36.0f);
    kit::setCurrentEventModifierFlags(0);
    // With no modifiers set, simpleIncrement returns the base value, 2 for IncrementAboveBelow.
    EXPECT_FLOAT_EQ(prefs->simpleIncrement(IncrementAboveBelow), 2.0f);
}

TEST_F(FoundationPreferences, IncrementRangesAndGroups)
{
    auto prefs = Preferences::create<Preferences>();
    struct Case {
        float value;
        int type;
        bool accepted;
        bool textGroup;
    };
    // Each type has its own range and group. Move accepts 10 but not 10.01; rotate accepts 0.1
    // while line width refuses 0.09; tabs refuse negatives while leading takes -20; type 99 is
    // refused. Tabs, leading, bullet and spacing mark the text group, and move, rotate and
    // runaround mark the general one.
    const Case cases[] = {
        {10.0f, IncrementMove, true, false},   {10.01f, IncrementMove, false, false},
        {0.1f, IncrementRotate, true, false},  {0.09f, IncrementLineWidth, false, false},
        {-5.0f, IncrementTabs, false, true},   {72.0f, IncrementTabs, true, true},
        {-20.0f, IncrementLeading, true, true}, {20.5f, IncrementBullet, false, true},
        {NAN, IncrementSpacing, false, true},  {5.0f, IncrementRunaround, true, false},
        {5.0f, 99, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " type " << c.type);
        prefs->storeDefaults(); // clears both groups
        const float before = prefs->simpleIncrement(c.type);
        prefs->setIncrement(c.value, c.type);
        if (c.accepted) {
            EXPECT_FLOAT_EQ(prefs->simpleIncrement(c.type), c.value);
            EXPECT_EQ(prefs->textDirty(), c.textGroup);
            EXPECT_EQ(prefs->generalDirty(), !c.textGroup);
        } else {
            // A refused value changes nothing and marks neither group.
            EXPECT_FLOAT_EQ(prefs->simpleIncrement(c.type), before);
            EXPECT_FALSE(prefs->textDirty() || prefs->generalDirty());
        }
    }
}

TEST_F(FoundationPreferences, MultipliersWithinTheirRange)
{
    auto prefs = Preferences::create<Preferences>();
    // 0.05 is accepted and 0.04 refused, and 100 is accepted for shift.
    prefs->setMultiplier(0.05f, kit::AlternateKeyMask);
    EXPECT_FLOAT_EQ(prefs->multiplierForMask(kit::AlternateKeyMask), 0.05f);
    prefs->setMultiplier(0.04f, kit::AlternateKeyMask);
    EXPECT_FLOAT_EQ(prefs->multiplierForMask(kit::AlternateKeyMask), 0.05f);
    prefs->setMultiplier(100.0f, kit::ShiftKeyMask);
    EXPECT_FLOAT_EQ(prefs->multiplierForMask(kit::ShiftKeyMask), 100.0f);
    // Both keys select no multiplier, and none can be set.
    prefs->setMultiplier(7.0f, kit::ShiftKeyMask | kit::AlternateKeyMask);
    EXPECT_FLOAT_EQ(prefs->multiplierForMask(kit::ShiftKeyMask | kit::AlternateKeyMask), 1.0f);
    // The refused combined set leaves shift's 100 in place.
    EXPECT_FLOAT_EQ(prefs->multiplierForMask(kit::ShiftKeyMask), 100.0f);
}

TEST_F(FoundationPreferences, LineWidthRefusesNegativesKeepsHairlineAndCaps)
{
    auto prefs = Preferences::create<Preferences>();
    struct Case {
        float value;
        float expected;
    };
    // The cases run in order on one object, and a refused value keeps the previous one. So -1
    // leaves the starting width 1, then -0.5 and NaN leave the 0 set just before them; 80 is
    // capped at 50.
    const Case cases[] = {{-1.0f, 1.0f}, {0.0f, 0.0f}, {-0.5f, 0.0f}, {NAN, 0.0f}, {80.0f, 50.0f}, {2.5f, 2.5f}};
    for (const Case& c : cases) {
        prefs->setLineWidth(c.value);
        EXPECT_FLOAT_EQ(prefs->lineWidth(), c.expected) << c.value;
    }
}

TEST_F(FoundationPreferences, DashAndArrowLists)
{
    auto prefs = Preferences::create<Preferences>();
    ASSERT_EQ(prefs->numDashes(), 5);
    ASSERT_EQ(prefs->numArrows(), 5);
    // Built from the last built-in entry to the first.
    EXPECT_EQ(prefs->dashAt(0)->count, 8);
    EXPECT_EQ(prefs->dashAt(4)->count, 0);
    EXPECT_EQ(prefs->arrowAt(0)->kind, 3);
    EXPECT_EQ(prefs->arrowAt(4)->kind, 0);
    EXPECT_EQ(prefs->dashAt(5), nullptr);
    EXPECT_EQ(prefs->dashAt(-1), nullptr);
    EXPECT_EQ(prefs->arrowAt(5), nullptr);
    // A null dash finds index 0.
    EXPECT_EQ(prefs->findIndexForDash(nullptr), 0);
    GxDash dash;
    dash.count = 2;
    dash.values[0] = 4;
    dash.values[1] = 2;
    dash.values[5] = 99; // beyond count: not compared
    EXPECT_EQ(prefs->findIndexForDash(&dash), 1);
    GxArrow arrow;
    arrow.kind = 2;
    arrow.count = 2;
    arrow.points[0] = {-2, -2};
    arrow.points[1] = {4, 4};
    // Arrows are matched on kind, count and points: moving one point's x from 4 to 5 gives
    // PreferencesNotFound.
    EXPECT_EQ(prefs->findIndexForArrow(&arrow), 1);
    arrow.points[1] = {5, 4};
    EXPECT_EQ(prefs->findIndexForArrow(&arrow), PreferencesNotFound);
    // The buffer is shared and overwritten by the next call.
    const GxDash* first = prefs->dashAt(0);
    prefs->dashAt(3);
    // first still points at the shared buffer, so it now shows index 3's count.
    EXPECT_EQ(first->count, 2);
}

TEST_F(FoundationPreferences, StoringWritesDirtyGroupsAndTellsTheDelegate)
{
    TestServices& app = makeServices();
    Preferences* prefs = app.preferences();
    prefs->setUnits(3);
    prefs->setKeymapName(std::string("Emacs"));
    prefs->setMultiplier(4.0f, kit::AlternateKeyMask);
    prefs->setNewSmartPunctuation(false);
    prefs->setDecimalTabChar(',');
    // storeDefaults writes both groups, clears both dirty flags, and hands the keymap name and
    // body font on to the services.
    prefs->storeDefaults();
    EXPECT_FALSE(prefs->generalDirty());
    EXPECT_FALSE(prefs->textDirty());
    EXPECT_EQ(app.keymapName(), "Emacs");
    EXPECT_EQ(app.font(), prefs->bodyFont());
    // The reset drops the in-memory object, so the checks below read what reached the file;
    // multiplier 4.0 is stored as "4".
    kit::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults().stringForKey("Units"), "3");
    EXPECT_EQ(defaults().stringForKey("IncAlternate"), "4");
    EXPECT_EQ(defaults().stringForKey("TextSmartPunct"), "0");
    EXPECT_EQ(defaults().stringForKey("DecimalTabChar"), ",");
    auto again = Preferences::create<Preferences>();
    EXPECT_EQ(again->units(), 3);
    EXPECT_EQ(again->decimalTabChar(), ',');
    EXPECT_FLOAT_EQ(again->multiplierForMask(kit::AlternateKeyMask), 4.0f);
}

TEST_F(FoundationPreferences, NothingIsWrittenBeforeStoringExceptRulers)
{
    auto prefs = Preferences::create<Preferences>();
    prefs->setUnits(0);
    prefs->setRulers(0);
    // Units stays at the factory "2" in the defaults until storing, while rulers are written at
    // once.
    EXPECT_EQ(defaults().stringForKey("Units"), "2");
    EXPECT_EQ(defaults().stringForKey("Rulers"), "0");
}

TEST_F(FoundationPreferences, BlackGenerationIsKeptBetweenZeroAndOne)
{
    auto prefs = Preferences::create<Preferences>();
    // A negative value is clamped to 0. The 3 is kept as set, but the getter reads it back as 1
    // and prints a message on stderr.
    prefs->setBlackGeneration(-0.5f);
    EXPECT_FLOAT_EQ(prefs->blackGeneration(), 0.0f);
    prefs->setBlackGeneration(3.0f);
    testing::internal::CaptureStderr();
    EXPECT_FLOAT_EQ(prefs->blackGeneration(), 1.0f);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("BlackGeneration is an UNDOCUMENTED value"),
              std::string::npos);
}

TEST_F(FoundationPreferences, SettersMarkOnlyRealChanges)
{
    auto prefs = Preferences::create<Preferences>();
    // Starting clean, none of the following changes anything: units set to its own value, a page
    // size of zero width, and a null body font. Both groups must stay clean and the page size must
    // stay 612 x 792.
    prefs->storeDefaults();
    prefs->setUnits(prefs->units());
    prefs->setPageSize(kit::makeSize(0, 100));
    prefs->setBodyFont(nullptr);
    EXPECT_FALSE(prefs->generalDirty());
    EXPECT_FALSE(prefs->textDirty());
    EXPECT_EQ(prefs->pageSize(), kit::makeSize(612, 792));
    // setZoom marks the general group even when the zoom is unchanged.
    prefs->setZoom(prefs->zoom());
    EXPECT_TRUE(prefs->generalDirty());
}

class AppScrivlyPreferences : public DefaultsFolderTest {};

TEST_F(AppScrivlyPreferences, FirstRunRegistersTheWordProcessorsValues)
{
    Preferences* prefs = makeDelegate(true).preferences();
    auto* wp = dynamic_cast<ScrivlyPreferences*>(prefs);
    ASSERT_NE(wp, nullptr);
    // First run writes the word processor's keys to the defaults along with the shared ones, and
    // the getters read them back.
    EXPECT_EQ(defaults().stringForKey("PageTiling"), "2");
    EXPECT_EQ(defaults().stringForKey("TextLigatures"), "0");
    EXPECT_EQ(defaults().stringForKey("TextHungPunct"), "0");
    EXPECT_EQ(wp->tileMode(), 2);
    EXPECT_FALSE(wp->paragraphLigatures());
    EXPECT_TRUE(wp->marginLines());
    EXPECT_EQ(wp->openUntitled(), 0);
    EXPECT_FALSE(wp->saveFormat().has_value());
}

// A first launch writes the defaults file once (each write waits for the
// disk), the word processor's values already in it.
TEST_F(AppScrivlyPreferences, AFirstLaunchWritesTheDefaultsOnce)
{
    const std::string folder = kit::FileManager::stringByAppendingPathComponent(std::getenv("XDG_CONFIG_HOME"), "Scrivly");
    // The folder is made first so that the inotify watch is in place before initialize writes
    // anything.
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder, true, 0700));
    const std::string name = kit::ProcessInfo::processName() + ".defaults";
    // Non-blocking, so the read loop below ends once the queued events are drained instead of
    // waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watching the folder rather than the file also catches a new file that is renamed into place.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    ScrivlyPreferences::initialize();
    // Every write of the file, whether renamed into place or written in it.
    int writes = 0;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        // Events vary in length: each is the fixed header plus len bytes of name, so the next one
        // starts after both.
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events for other files in the folder, and events with no name, are not counted.
            if (event->len > 0 && name == event->name)
                ++writes;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(Preferences::didInitializeDefaults());
    kit::UserDefaults::resetStandardUserDefaults();
    const auto domain = defaults().persistentDomainForName(kit::ProcessInfo::processName());
    // The single write already held every key, the word processor's included, as the reloaded
    // domain shows.
    EXPECT_EQ(domain.size(), 57u);
    EXPECT_EQ(domain.at("PageTiling"), "2");
    EXPECT_EQ(domain.at("OpenOthersUntitled"), "0");
    EXPECT_EQ(domain.at("TextLigatures"), "0");
    EXPECT_EQ(domain.at("WindowRect"), "99 41 644 792");
}

TEST_F(AppScrivlyPreferences, ExistingDefaultsAreLeftAlone)
{
    // Four synchronized keys make the domain non-empty, so no factory values are added:
    // TextLigatures stays absent and each stored value is read back.
    defaults().setStringForKey("1", "PageTiling");
    defaults().setStringForKey("rtf", "SaveFormat");
    defaults().setStringForKey("0", "MarginLines");
    defaults().setStringForKey("2", "OpenOthersUntitled");
    ASSERT_TRUE(defaults().synchronize());
    Preferences* prefs = makeDelegate(true).preferences();
    auto* wp = dynamic_cast<ScrivlyPreferences*>(prefs);
    ASSERT_NE(wp, nullptr);
    EXPECT_FALSE(Preferences::didInitializeDefaults());
    EXPECT_EQ(defaults().stringForKey("TextLigatures"), std::nullopt);
    EXPECT_EQ(wp->tileMode(), 1);
    EXPECT_EQ(wp->saveFormat(), "rtf");
    EXPECT_FALSE(wp->marginLines());
    EXPECT_EQ(wp->openUntitled(), 2);
    // Going back to the native form replaces the stored format.
    wp->setSaveFormat(std::nullopt);
    wp->storeGeneral();
    // An empty optional is stored as an empty string rather than removed.
    EXPECT_EQ(defaults().stringForKey("SaveFormat"), "");
}

// The decimal tab character is typed and stored as text, and kept as a byte
// of the documents' set: a character the set lacks is refused.
TEST_F(FoundationPreferences, TheDecimalTabCharacterIsAByteOfTheDocumentsSet)
{
    const struct {
        const char* text;
        std::optional<char> decimal;
    } cases[] = {
        {"", '.'},          {",", ','},          {"\u0394", std::nullopt}, {"ab", std::nullopt},
        {"\u20ac", std::nullopt}, {"\t", std::nullopt}, {"\xff", std::nullopt}, {"\xc3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Preferences::decimalTabCharForText(c.text), c.decimal) << c.text;
    // A character beyond ASCII that the set has is its byte there, and shows
    // as the same character.
    const std::optional<char> e = Preferences::decimalTabCharForText("\u00e9");
    ASSERT_TRUE(e.has_value());
    EXPECT_GE(static_cast<unsigned char>(*e), 0x80);
    EXPECT_EQ(Preferences::textForDecimalTabChar(*e), "\u00e9");
    // Byte 0 shows as empty text.
    EXPECT_EQ(Preferences::textForDecimalTabChar(0), "");

    // Stored as that text and read back as the byte; stored text the set
    // lacks (or that is no UTF-8) keeps the factory character.
    Preferences::initialize();
    {
        Preferences* prefs = makeServices().preferences();
        prefs->setDecimalTabChar(*e);
        prefs->storeDefaults();
    }
    kit::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults().stringForKey("DecimalTabChar"), "\u00e9");
    EXPECT_EQ(Preferences::create<Preferences>()->decimalTabChar(), *e);
    // The last string is the accepted character followed by "x", so trailing text after a usable
    // character is refused too.
    for (const char* stored : {"\u20ac", "\xe9", "\u00e9x"}) {
        defaults().setStringForKey(stored, "DecimalTabChar");
        EXPECT_EQ(Preferences::create<Preferences>()->decimalTabChar(), '.') << stored;
    }
}

} // namespace
