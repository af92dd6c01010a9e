/*
 * Tests the preferences window as the app opens it: each test calls open(), edits controls through
 * their outlets the way a user would, presses OK, and then checks the string stored in the user
 * defaults and what a freshly created Preferences reads back. The PreferencesWindow fixture wraps
 * outlet lookup and user actions, so control(), popup(), setSwitch() and type() all go through the
 * ScrivlyPreferencesDelegate that open() finds. Dialogs and beeps are recorded by alerts_, and
 * answers pushed before an action decide which button each dialog returns. Most tests loop over
 * case tables and reset the standard user defaults before each open(), so that keys stored by one
 * case do not carry into the next.
 */
#include "app/tests/AppTestSupport.h"
#include "panels/LayvanePreferencesDelegate.h"
#include "panels/PreferencesPanel.h"
#include "panels/ScrivlyPreferencesDelegate.h"

#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Bundle.h"
#include "foundation/Preferences.h"
#include "foundation/ZYNTime.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "panels/FontAccessory.h"
#include "document/LayoutDocument.h"
#include "view/PageView.h"
#include "view/ZynSizableSwapView.h"

#include <ctime>
#include <functional>
#include <sys/stat.h>

namespace {

// The window as the program makes it, through Info > Preferences.
class PreferencesWindow : public AppTest {
public:
    void SetUp() override
    {
        // The base setup runs first, and only then is PreferencesPanel prepared, before any test
        // opens the window.
        AppTest::SetUp();
        PreferencesPanel::initialize();
    }

    void open()
    {
        // A fresh delegate is made on each call, so the loops below that call open() again get a
        // new window and controller each time.
        makeDelegate(true);
        delegate_->performSelector("runPreferences:", nullptr);
        window_ = dynamic_cast<PreferencesPanel*>(delegate_->panel("preferencesPanel", false));
        ASSERT_NE(window_, nullptr);
        // The controller must be the panel's own delegate and must share the app delegate's
        // preferences object; otherwise, edits shown in the window would not reach the object the
        // app reads.
        controller_ = dynamic_cast<ScrivlyPreferencesDelegate*>(window_->delegate());
        ASSERT_NE(controller_, nullptr);
        EXPECT_EQ(controller_->preferencesObject(), delegate_->preferences());
        EXPECT_TRUE(window_->canBecomeMainWindow());
    }

    kit::Control* control(const char* outlet)
    {
        // A missing outlet is recorded as a non-fatal failure that names the outlet, and nullptr
        // is returned, so one bad name does not hide the other checks in a loop.
        auto* found = dynamic_cast<kit::Control*>(controller_->outletNamed(outlet));
        EXPECT_NE(found, nullptr) << outlet;
        return found;
    }
    // This returns null when the outlet exists but is not a pop-up button.
    kit::PopUpButton* popup(const char* outlet) { return dynamic_cast<kit::PopUpButton*>(control(outlet)); }
    void setSwitch(const char* outlet, bool on)
    {
        auto* box = dynamic_cast<kit::Button*>(control(outlet));
        ASSERT_NE(box, nullptr);
        // This requires the switch to show the opposite of the wanted state, so that one click
        // reaches it; for example, setSwitch("gLineBox", false) on a box already off fails here
        // instead of turning it on.
        ASSERT_NE(box->state() == kit::OnState, on) << outlet << " shows the value already";
        box->performClick();
    }
    void type(const char* outlet, const std::string& text)
    {
        // The value is set directly, and windowDidChange is then called with the same control; the
        // tests rely on this call to enable the OK button after typing.
        control(outlet)->setStringValue(text);
        controller_->windowDidChange(control(outlet));
    }
    void pressOK() { controller_->okButton()->performClick(); }
    // A missing key reads as "(none)", so the tests can compare absence as a plain string, as the
    // IncMove check after a cancelled OK does.
    std::string stored(const char* key) { return defaults().stringForKey(key).value_or("(none)"); }
    // The preferences as the next run reads them.
    std::unique_ptr<Preferences> nextRun()
    {
        // The cached standard defaults are dropped first, so Preferences::create builds from what
        // OK actually stored and not from the object the window edited; the caller owns the
        // result.
        kit::UserDefaults::resetStandardUserDefaults();
        return Preferences::create<Preferences>();
    }

    // Both pointers stay null until open() succeeds.
    PreferencesPanel* window_ = nullptr;
    ScrivlyPreferencesDelegate* controller_ = nullptr;
};

TEST_F(PreferencesWindow, TheWindowShowsBothScreensAndStartsUnchanged)
{
    open();
    EXPECT_EQ(popup("swapPopup")->itemTitles(), (std::vector<std::string>{"General", "Text"}));
    // Nothing has been edited yet, so OK starts disabled, while Default can be pressed at once.
    EXPECT_FALSE(controller_->okButton()->isEnabled());
    EXPECT_TRUE(controller_->defaultButton()->isEnabled());
    EXPECT_EQ(popup("gUnitsPopUp")->indexOfSelectedItem(), delegate_->preferences()->units());
    EXPECT_EQ(control("gLineField")->stringValue(), "1.0");
    EXPECT_EQ(control("decimalTabCharField")->stringValue(), ".");
    EXPECT_EQ(popup("keymapPopup")->titleOfSelectedItem(), "None");
    EXPECT_NE(control("fBodyField")->stringValue().find("pt"), std::string::npos);
    // Brought forward as the key window, it was filled once more.
    EXPECT_TRUE(controller_->loaded());
}

// Each control, a value typed or chosen, then OK: the key stored and what
// a new preferences object reads back.
TEST_F(PreferencesWindow, EachControlIsStoredUnderItsKeyAndReadBack)
{
    // When stored is null, only readBack is checked, since the exact stored text of floats and
    // masks is not compared.
    struct Case {
        const char* name;
        std::function<void(PreferencesWindow&)> edit;
        const char* key;
        const char* stored;
        std::function<bool(const Preferences&)> readBack;
    };
    const Case cases[] = {
        {"units", [](PreferencesWindow& t) { t.popup("gUnitsPopUp")->chooseItemAtIndex(3); }, "Units", "3",
         [](const Preferences& p) { return p.units() == 3; }},
        {"autosave", [](PreferencesWindow& t) { t.type("sAutoSaveMinutesField", "2"); }, "AutoSaveInterval", "2",
         [](const Preferences& p) { return p.autoSaveInterval() == 2; }},
        {"autosave bounds", [](PreferencesWindow& t) { t.type("sAutoSaveMinutesField", "1440"); },
         "AutoSaveInterval", "1440", [](const Preferences& p) { return p.autoSaveInterval() == 1440; }},
        {"line width", [](PreferencesWindow& t) { t.type("gLineField", " 2.5 "); }, "LineWidth", nullptr,
         [](const Preferences& p) { return p.lineWidth() == 2.5f; }},
        {"hairline", [](PreferencesWindow& t) { t.type("gLineField", "0"); }, "LineWidth", nullptr,
         [](const Preferences& p) { return p.lineWidth() == 0.0f; }},
        {"move increment", [](PreferencesWindow& t) { t.type("gIncMove", "4"); }, "IncMove", nullptr,
         [](const Preferences& p) { return p.incrementForType(IncrementMove, 0, 1.0f) == 4.0f; }},
        {"runaround increment", [](PreferencesWindow& t) { t.type("gIncRunaround", "10"); }, "IncRunaround", nullptr,
         [](const Preferences& p) { return p.incrementForType(IncrementRunaround, 0, 1.0f) == 10.0f; }},
        {"shift multiplier", [](PreferencesWindow& t) { t.type("gIncShift", "0.25"); }, "IncShift", nullptr,
         [](const Preferences& p) { return p.multiplierForMask(1u << 17) == 0.25f; }},
        {"indents increment", [](PreferencesWindow& t) { t.type("tIncIndents", "6"); }, "IncIndents", nullptr,
         [](const Preferences& p) { return p.incrementForType(IncrementIndents, 0, 1.0f) == 6.0f; }},
        {"decimal tab", [](PreferencesWindow& t) { t.type("decimalTabCharField", ","); }, "DecimalTabChar", ",",
         [](const Preferences& p) { return p.decimalTabChar() == ','; }},
        {"empty decimal tab", [](PreferencesWindow& t) { t.type("decimalTabCharField", ""); }, "DecimalTabChar", ".",
         [](const Preferences& p) { return p.decimalTabChar() == '.'; }},
        {"fill", [](PreferencesWindow& t) { t.setSwitch("gFillBox", true); }, "Fill", nullptr,
         [](const Preferences& p) { return p.hasFill(); }},
        {"new document at start", [](PreferencesWindow& t) { t.setSwitch("sDocBox", false); }, "Visible", nullptr,
         // The other bits of the mask stay.
         [](const Preferences& p) { return (p.visibleMask() & 1) == 0 && (p.visibleMask() & ~1) != 0; }},
        {"hyphenation", [](PreferencesWindow& t) { t.setSwitch("tHyphenateBox", true); }, "TextHyphenate", nullptr,
         [](const Preferences& p) { return p.hyphenate(); }},
        {"date format", [](PreferencesWindow& t) { t.type("dateFormatField", "%Y %@"); }, "NSDate", "%Y %@",
         [](const Preferences& p) { return p.dateFormat() == "%Y %@"; }},
        {"date preset", [](PreferencesWindow& t) { t.popup("dateFormatPopup")->chooseItemAtIndex(3); }, "NSDate",
         "%m/%d/%y", [](const Preferences& p) { return p.dateFormat() == "%m/%d/%y"; }},
        {"time preset", [](PreferencesWindow& t) { t.popup("timeFormatPopup")->chooseItemAtIndex(2); }, "NSTime",
         "%H:%M", [](const Preferences& p) { return p.timeFormat() == "%H:%M"; }},
    };
    // Each case resets the defaults and reopens the window, so every edit starts from the factory
    // values; OK must turn on after the edit and off again once it has stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::UserDefaults::resetStandardUserDefaults();
        open();
        c.edit(*this);
        EXPECT_TRUE(controller_->okButton()->isEnabled());
        pressOK();
        EXPECT_FALSE(controller_->okButton()->isEnabled());
        if (c.stored) {
            EXPECT_EQ(stored(c.key), c.stored);
        }
        EXPECT_TRUE(c.readBack(*nextRun()));
        // An accepted value never beeps: together with the refused 1441 below, the "autosave
        // bounds" case of 1440 marks the top of the accepted autosave range.
        EXPECT_EQ(alerts_->beeps(), 0);
    }
}

// A field that fails its check: a beep, the field selected, nothing stored
// (not even the other, valid edits), and OK still enabled.
TEST_F(PreferencesWindow, RefusedNumberFieldsStoreNothing)
{
    // A 5000-digit number checks that very long input is refused and not cut down to something
    // that would pass.
    const std::string longText(5000, '9');
    struct Case {
        const char* field;
        const char* key;
        std::vector<std::string> values;
    };
    // A field may appear twice: the first entry holds text that is not a usable number, and the
    // later one holds numbers that parse but fall outside the range the preferences keep.
    const Case cases[] = {
        {"sAutoSaveMinutesField", "AutoSaveInterval", {"abc", "", "-5", "1e40", "nan", longText, "1441", "2.5"}},
        {"gLineField", "LineWidth", {"abc", "", "-5", "1e40", "nan", longText, "1000.5", "inf"}},
        {"gIncMove", "IncMove", {"abc", "", "-5", "1e40", "nan", longText, "0", "1000.01"}},
        {"gIncAlternate", "IncAlternate", {"0", "-0.5", "nan"}},
        {"tIncLeading", "IncLeading", {"abc", "0", "1e40"}},
        // Numbers the preferences would drop or cut are refused, not shown as kept.
        {"gLineField", "LineWidth", {"60"}},
        {"gIncMove", "IncMove", {"50", "0.05"}},
        {"gIncAlternate", "IncAlternate", {"200"}},
        {"tIncLeading", "IncLeading", {"25"}},
        {"tIncTabs", "IncTabs", {"0.5", "100"}},
        {"decimalTabCharField", "DecimalTabChar", {"ab", "\xe2\x82\xac\xe2\x82\xac", "\xf0\x9f\x98\x80"}},
    };
    for (const Case& c : cases)
        for (const std::string& value : c.values) {
            // Only the first 20 characters go into the trace, so the 5000-digit case stays
            // readable.
            SCOPED_TRACE(std::string(c.field) + " = " + value.substr(0, 20));
            kit::UserDefaults::resetStandardUserDefaults();
            alerts_->reset();
            open();
            const std::string before = stored(c.key);
            const std::string unitsBefore = stored("Units");
            // A valid change of units is made alongside the bad field, which shows that one
            // refused field blocks the whole OK and not just its own key.
            popup("gUnitsPopUp")->chooseItemAtIndex(3);
            type(c.field, value);
            pressOK();
            EXPECT_EQ(alerts_->beeps(), 1);
            EXPECT_TRUE(controller_->okButton()->isEnabled());
            EXPECT_EQ(stored(c.key), before);
            EXPECT_EQ(stored("Units"), unitsBefore);
            // The refused text stays in the field, neither cleared nor replaced by the old value,
            // so the user can correct it.
            EXPECT_EQ(control(c.field)->stringValue(), value);
        }
}

TEST_F(PreferencesWindow, TurningTheLineOffDisablesItsWidthWhichIsThenNotChecked)
{
    open();
    // With the line switch off, its width field is disabled and left out of the check, so "abc"
    // passes with no beep and only the switch is stored.
    setSwitch("gLineBox", false);
    EXPECT_FALSE(control("gLineField")->isEnabled());
    type("gLineField", "abc");
    pressOK();
    EXPECT_EQ(alerts_->beeps(), 0);
    EXPECT_FALSE(nextRun()->hasLine());
}

TEST_F(PreferencesWindow, FoldersAreCheckedAndMadeOnRequest)
{
    // A plain file where a folder is expected gives the "a file" and "cannot be made" cases.
    const std::string file = folder_ + "/plain-file";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, "x"));
    struct Case {
        const char* name;
        const char* field;
        std::string path;
        std::vector<int> answers;
        bool stored;
        bool madeFolder;
        std::vector<std::string> messages;
    };
    // The missing folder's name holds "%@", so a message that formatted the path a second time
    // would fail the comparison below.
    const std::string missing = folder_ + "/new %@ folder";
    const Case cases[] = {
        {"missing, Cancel", "loadSaveDirField", missing, {0}, false, false, {"TemplateDirNotFound"}},
        {"missing, OK", "loadSaveDirField", missing, {1}, true, true, {"TemplateDirNotFound"}},
        {"a file", "loadSaveDirField", file, {}, false, false, {"TemplateDirNotCreated"}},
        {"cannot be made", "loadSaveDirField", file + "/sub", {1}, false, false,
         {"TemplateDirNotFound", "TemplateDirNotCreated"}},
        // Template problems warn; the preferences are stored.
        {"template folder, Cancel", "templateDirField", missing, {0}, true, false, {"TemplateDirNotFound"}},
        {"template folder, OK", "templateDirField", missing, {1}, true, true, {"TemplateDirNotFound"}},
        {"template file", "templateField", missing + ".syt", {}, true, false, {"TemplateBadFile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is removed before each case, because the OK cases create it and would
        // otherwise leave it for the next case.
        kit::FileManager::removeFileAtPath(missing);
        kit::UserDefaults::resetStandardUserDefaults();
        // Units starts at 1 and each case chooses 3, so the stored value tells whether OK stored
        // anything: "3" if it did, "1" if it did not.
        defaults().setStringForKey("1", "Units");
        alerts_->reset();
        open();
        // The other folder fields hold no path.
        for (const char* field : {"loadSaveDirField", "templateDirField", "templateField"})
            control(field)->setStringValue("");
        // The template file is looked at only with a templates folder.
        if (std::string(c.field) == "templateField")
            control("templateDirField")->setStringValue(folder_);
        // Answers are queued in the order the dialogs appear; for "cannot be made", the 1 answers
        // "not found", and the "not created" dialog that follows needs none.
        for (int answer : c.answers)
            alerts_->pushAnswer(answer);
        popup("gUnitsPopUp")->chooseItemAtIndex(3);
        type(c.field, c.path);
        pressOK();
        ASSERT_EQ(alerts_->shown().size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(alerts_->shown()[i].title, "Preferences");
            // The path is shown as it is, "%@" and all.
            const std::string message = stringFor(delegate_.get(), c.messages[i].c_str());
            // The expected text replaces the first "%@" of the localized message with the raw
            // path; for a template "A %@ B" and path P, the result is "A " + P + " B".
            EXPECT_EQ(alerts_->shown()[i].message, message.substr(0, message.find("%@")) + c.path +
                                                       message.substr(message.find("%@") + 2));
        }
        EXPECT_EQ(stored("Units"), c.stored ? "3" : "1");
        // OK stays enabled exactly when nothing was stored, so the user can fix the path and try
        // again.
        EXPECT_EQ(controller_->okButton()->isEnabled(), !c.stored);
        bool isDirectory = false;
        // Only the cases whose dialog was answered with OK leave a real folder behind.
        EXPECT_EQ(kit::FileManager::fileExistsAtPath(missing, &isDirectory) && isDirectory, c.madeFolder);
    }
}

TEST_F(PreferencesWindow, AStoredPathThatIsNotUTF8IsShownAndNotLost)
{
    defaults().setStringForKey(folder_ + "/\xff\xfe", "LoadSaveDir");
    open();
    // The stored path is not valid UTF-8, yet the field must show something and not come up empty.
    EXPECT_FALSE(control("loadSaveDirField")->stringValue().empty());
    // The path does not exist, so the not-found dialog appears; answering Cancel refuses the OK,
    // as in the "missing, Cancel" case above.
    alerts_->pushAnswer(0);
    type("gIncMove", "2");
    pressOK();
    // The refused OK writes nothing back, so the stored path keeps its original bytes, and the
    // valid IncMove edit is not stored either.
    EXPECT_EQ(stored("LoadSaveDir"), folder_ + "/\xff\xfe");
    EXPECT_EQ(stored("IncMove"), "(none)");
}

TEST_F(PreferencesWindow, DefaultAsksAndShowsTheFactoryValuesUntilOK)
{
    defaults().setStringForKey("3", "Units");
    open();
    EXPECT_EQ(popup("gUnitsPopUp")->indexOfSelectedItem(), 3);
    alerts_->pushAnswer(0);
    // Answering 0 to the RestoreDefaults question leaves the shown units at 3 and OK disabled.
    controller_->performSelector("default:", nullptr);
    EXPECT_EQ(popup("gUnitsPopUp")->indexOfSelectedItem(), 3);
    EXPECT_FALSE(controller_->okButton()->isEnabled());
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].message, stringFor(delegate_.get(), "RestoreDefaults"));

    // With no answer queued, this call goes on to show the factory values: units index 2 with OK
    // enabled, while the stored Units stays "3" until OK.
    controller_->performSelector("default:", nullptr);
    EXPECT_EQ(popup("gUnitsPopUp")->indexOfSelectedItem(), 2);
    EXPECT_TRUE(controller_->okButton()->isEnabled());
    EXPECT_EQ(stored("Units"), "3");
    // Revert shows the stored values again, taking units back to 3.
    controller_->performSelector("revert:", nullptr);
    EXPECT_EQ(popup("gUnitsPopUp")->indexOfSelectedItem(), 3);
    controller_->performSelector("default:", nullptr);
    pressOK();
    EXPECT_EQ(stored("Units"), "2");
}

TEST_F(PreferencesWindow, KeyMapsOfBothFoldersAreOfferedAndAGoneOneShowsNone)
{
    const std::string resources = kit::FileManager::uniqueTemporaryPath("resources");
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(resources));
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(resources + "/folder.keymap"));
    // The resources folder mixes a real keymap, a name shared with the user folder, a directory
    // with the keymap suffix, a non-keymap file, a name starting with two dots and a name that is
    // not UTF-8.
    for (const char* file : {"Shipped.keymap", "Both.keymap", "notes.txt", "..sneaky.keymap", "\xff.keymap"})
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(resources + "/" + file, ""));
    writeUserKeymap("Mine", "");
    writeUserKeymap("Both", "");
    writeUserKeymap("With %@", "");
    defaults().setStringForKey("Mine", "KeymapName");
    const char* saved = std::getenv("SCRIVLY_RESOURCES");
    const std::string before = saved ? saved : "";
    // The environment variable is changed only around open() and then set back to its earlier
    // value, or to empty if it had none.
    setenv("SCRIVLY_RESOURCES", resources.c_str(), 1);
    open();
    setenv("SCRIVLY_RESOURCES", before.c_str(), 1);
    // The list is sorted and starts with "None", and "Both" appears once although both folders
    // hold it; the directory, notes.txt, the two-dot name and the non-UTF-8 name are all left out,
    // while "With %@" is kept as typed.
    EXPECT_EQ(popup("keymapPopup")->itemTitles(),
              (std::vector<std::string>{"None", "Both", "Mine", "Shipped", "With %@"}));
    EXPECT_EQ(popup("keymapPopup")->titleOfSelectedItem(), "Mine");
    // Index 3 is "Shipped" in the list above; OK stores it and also updates the delegate's keymap
    // name.
    popup("keymapPopup")->chooseItemAtIndex(3);
    pressOK();
    EXPECT_EQ(stored("KeymapName"), "Shipped");
    EXPECT_EQ(delegate_->keymapName(), "Shipped");
    // Choosing "None" stores an empty name, not the title "None".
    popup("keymapPopup")->chooseItemAtIndex(0);
    pressOK();
    EXPECT_EQ(stored("KeymapName"), "");

    // Names no file carries, or a file that is gone: "None".
    for (const std::string& name : {std::string("Gone"), std::string(255, 'k'), std::string("../Mine")}) {
        SCOPED_TRACE(name.substr(0, 10));
        kit::UserDefaults::resetStandardUserDefaults();
        defaults().setStringForKey(name, "KeymapName");
        open();
        EXPECT_EQ(popup("keymapPopup")->titleOfSelectedItem(), "None");
    }
    kit::FileManager::removeFileAtPath(resources);
}

TEST_F(PreferencesWindow, DatePresetsFillTheFieldAndTheExampleShowsToday)
{
    open();
    struct Case {
        kit::Control* popup;
        kit::Control* field;
        std::vector<std::string> formats;
        std::string fallback;
    };
    const Case cases[] = {
        {popup("dateFormatPopup"), control("dateFormatField"),
         {"%B %D, %Y", "%D %B %Y", "%m/%d/%y", "%d/%m/%y", "%A, %B %D, %Y"},
         delegate_->preferences()->defaultDateFormat()},
        {popup("timeFormatPopup"), control("timeFormatField"), {"%I:%M%p", "%H:%M", "%H:%M:%S"},
         delegate_->preferences()->defaultTimeFormat()},
    };
    for (const Case& c : cases) {
        auto* chooser = dynamic_cast<kit::PopUpButton*>(c.popup);
        // Indices 1 to n fill the field with the matching format, so for the date pop-up, index 3
        // gives "%m/%d/%y"; index 0 goes back to the preferences' default format.
        for (int index = 1; index <= int(c.formats.size()); ++index) {
            chooser->chooseItemAtIndex(index);
            EXPECT_EQ(c.field->stringValue(), c.formats[index - 1]);
        }
        chooser->chooseItemAtIndex(0);
        EXPECT_EQ(c.field->stringValue(), c.fallback);
    }
    // The date presets run from 1 to 5 and the time presets from 1 to 3, so the next index past
    // each end gives no preset.
    EXPECT_EQ(LayvanePreferencesDelegate::dateFormatPreset(6), std::nullopt);
    EXPECT_EQ(LayvanePreferencesDelegate::timeFormatPreset(4), std::nullopt);
    type("dateFormatField", "%Y");
    // With the format "%Y", the example field shows just the current local year; the expected
    // value adds 1900 to tm_year, which counts from 1900.
    controller_->performSelector("showDateExample:", nullptr);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(control("dateExampleField")->stringValue(), std::to_string(1900 + local.tm_year));
}

TEST_F(PreferencesWindow, TheFirstSwapShowsBothScreensAndChoosingTextTwiceSwapsOnce)
{
    open();
    auto* swap = dynamic_cast<ZynSizableSwapView*>(controller_->outletNamed("swapView"));
    ASSERT_NE(swap, nullptr);
    ASSERT_NE(swap->currentSwapPanel(), nullptr);
    EXPECT_EQ(swap->currentSwapPanel()->title(), "General");
    EXPECT_TRUE(controller_->isFirstDisplay());
    // tIncLeading is emptied before the first change to Text, and after the change it is filled
    // again, which shows that the first swap fills the Text screen's fields.
    control("tIncLeading")->setStringValue("");
    popup("swapPopup")->chooseItemAtIndex(1);
    EXPECT_FALSE(controller_->isFirstDisplay());
    EXPECT_EQ(swap->currentSwapPanel()->title(), "Text");
    kit::View* shown = swap->currentSubView();
    // Choosing the screen already shown must keep the same subview and not swap it again.
    popup("swapPopup")->chooseItemAtIndex(1);
    EXPECT_EQ(swap->currentSubView(), shown);
    EXPECT_NE(control("tIncLeading")->stringValue(), "");
}

// A plain view holding both screens side by side moves by half its width.
TEST_F(PreferencesWindow, APlainScreenViewMovesByHalfItsWidthOncePerChange)
{
    // No panel is opened here: a bare controller is wired by hand, with a 400-wide holder showing
    // an 800-wide view that holds both screens.
    makeDelegate(false);
    LayvanePreferencesDelegate controller;
    kit::View holder(kit::makeRect(0, 0, 400, 200));
    auto* screens = holder.addSubview(std::make_unique<kit::View>(kit::makeRect(0, 0, 800, 200)));
    auto* chooser = static_cast<kit::PopUpButton*>(
        holder.addSubview(std::make_unique<kit::PopUpButton>(kit::makeRect(0, 0, 100, 20))));
    chooser->addItemWithTitle("General")->setTag(1);
    chooser->addItemWithTitle("Text")->setTag(2);
    chooser->setTarget(&controller);
    chooser->setAction("swapToOtherView:");
    ASSERT_TRUE(controller.setOutlet("swapView", screens));
    ASSERT_TRUE(controller.setOutlet("swapPopup", chooser));
    // awakeFromNib runs only after both outlets are set, as loading from a nib would do.
    controller.awakeFromNib();
    // Each pair is the chosen index and the expected x origin: Text moves the view to -400, half
    // of 800; choosing Text again stays at -400 and does not move to -800; and General returns it
    // to 0.
    const std::pair<int, float> steps[] = {{1, -400}, {1, -400}, {0, 0}, {0, 0}, {1, -400}};
    for (const auto& [index, x] : steps) {
        chooser->chooseItemAtIndex(index);
        EXPECT_EQ(screens->frame().origin.x, x);
        // The screen number follows the chosen index plus one.
        EXPECT_EQ(controller.screenNbr(), index + 1);
    }
}

TEST_F(PreferencesWindow, TheFontRadioPicksTheFieldAndFontThePanelEdits)
{
    FontAccessory::initialize();
    open();
    Preferences* prefs = delegate_->preferences();
    struct Case {
        int tag;
        const char* field;
        const char* message;
        kit::Font* font;
    };
    const Case cases[] = {
        {1, "fHeadlineField", "SetFontPrefHeadline", prefs->headlineFont()},
        {2, "fCaptionField", "SetFontPrefCaption", prefs->captionFont()},
        {0, "fBodyField", "SetFontPrefBody", prefs->bodyFont()},
    };
    auto* radio = dynamic_cast<kit::CellMatrix*>(control("fFontRadio"));
    ASSERT_NE(radio, nullptr);
    // The font accessory may not exist before a field is highlighted, so the loop fetches it again
    // when it is still null.
    auto* accessory = dynamic_cast<FontAccessory*>(delegate_->fontAccessory(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(radio->selectCellWithTag(c.tag));
        controller_->performSelector("highlightFontField:", radio);
        // Only the field picked by the radio stays enabled, and the shared font manager is given
        // that field's font.
        for (const char* field : {"fHeadlineField", "fCaptionField", "fBodyField"})
            EXPECT_EQ(control(field)->isEnabled(), std::string(field) == c.field) << field;
        EXPECT_EQ(controller_->fontField(), control(c.field));
        EXPECT_EQ(kit::FontManager::sharedFontManager().selectedFont(), c.font);
        if (!accessory)
            accessory = dynamic_cast<FontAccessory*>(delegate_->fontAccessory(false));
        ASSERT_NE(accessory, nullptr);
        EXPECT_EQ(accessory->message(), stringFor(delegate_.get(), c.message));
    }
    // The font panel makes the body one point larger: shown, then stored by OK.
    const float size = prefs->bodyFont()->pointSize();
    kit::FontChange larger;
    larger.action = kit::FontAction::SizeUp;
    // A pending size-up change stands in for the font panel's action and is cleared right after,
    // so it cannot affect later font calls.
    kit::FontManager::sharedFontManager().setPendingChange(larger);
    controller_->performSelector("changeFont:", nullptr);
    kit::FontManager::sharedFontManager().clearPendingChange();
    EXPECT_EQ(control("fBodyField")->stringValue(),
              LayvanePreferencesDelegate::fontDisplayName(kit::Font::fontWithName(prefs->bodyFont()->fontName(), size + 1)));
    EXPECT_TRUE(controller_->okButton()->isEnabled());
    // The preferences keep the old size until OK; only the field shows the larger font, and OK
    // stores size + 1 for the next run.
    EXPECT_EQ(prefs->bodyFont()->pointSize(), size);
    pressOK();
    EXPECT_EQ(nextRun()->bodyFont()->pointSize(), size + 1);
}

kit::ScriptedFilePanelHandler::Answer chosen(const std::string& path)
{
    // The answer picks a single path in the scripted file panel.
    kit::ScriptedFilePanelHandler::Answer answer;
    answer.paths = {path};
    return answer;
}

TEST_F(PreferencesWindow, FolderPanelsFillTheirFieldsAndUnsetFoldersAreReported)
{
    auto panels = std::make_shared<kit::ScriptedFilePanelHandler>();
    kit::setFilePanelHandler(panels);
    open();
    control("loadSaveDirField")->setStringValue("");
    panels->pushAnswer(chosen(folder_));
    controller_->performSelector("runLoadSaveDirPanel:", nullptr);
    EXPECT_EQ(control("loadSaveDirField")->stringValue(), folder_);
    EXPECT_TRUE(controller_->okButton()->isEnabled());
    // Cancelled: the field keeps its path.
    controller_->performSelector("runTemplateDirPanel:", nullptr);
    EXPECT_EQ(control("templateDirField")->stringValue(), delegate_->preferences()->templateDir().value_or(""));
    panels->pushAnswer(chosen(folder_ + "/letter.syt"));
    controller_->performSelector("runTemplatePanel:", nullptr);
    EXPECT_EQ(control("templateField")->stringValue(), folder_ + "/letter.syt");
    // The cancelled panel counts as shown too, so three appear, and only the template panel is
    // limited to the "syt" type.
    ASSERT_EQ(panels->shown().size(), 3u);
    EXPECT_EQ(panels->shown()[2].allowedTypes, std::vector<std::string>{"syt"});
    kit::setFilePanelHandler(nullptr);

    // With the load/save folder unset, loadSaveDir() returns empty after one beep and one dialog
    // titled "Preferences"; a set templates folder is returned as it is, with no second beep.
    delegate_->preferences()->setLoadSaveDir(std::nullopt);
    delegate_->preferences()->setTemplateDir(std::string("/some/where"));
    EXPECT_EQ(controller_->loadSaveDir(), "");
    EXPECT_EQ(alerts_->beeps(), 1);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "Preferences");
    EXPECT_EQ(controller_->templateDir(), "/some/where");
    EXPECT_EQ(alerts_->beeps(), 1);
}

TEST_F(PreferencesWindow, RememberWindowsAsksOnlyWithAPageViewAndStoresTheGeneralSettings)
{
    open();
    // No document window: no question, the general settings stored.
    popup("gUnitsPopUp")->chooseItemAtIndex(3);
    controller_->performSelector("rememberWindows:", nullptr);
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(stored("Units"), "3");

    LayoutDocument* document = delegate_->new_(true);
    ASSERT_NE(document, nullptr);
    PageView* view = delegate_->mainPageView();
    ASSERT_NE(view, nullptr);
    view->setZoom(2.0f);
    // Each pair gives the dialog answer and the PageZoom then stored: answer 1 keeps the view's
    // zoom of 2, and answer 0 stores 1.
    const std::pair<int, const char*> answers[] = {{0, "1"}, {1, "2"}};
    for (const auto& [answer, zoom] : answers) {
        SCOPED_TRACE(answer);
        alerts_->reset();
        alerts_->pushAnswer(answer);
        controller_->performSelector("rememberWindows:", nullptr);
        ASSERT_EQ(alerts_->shown().size(), 1u);
        EXPECT_EQ(alerts_->shown()[0].message, stringFor(delegate_.get(), "SaveWindowSettings"));
        EXPECT_EQ(stored("PageZoom"), zoom);
    }
    document->setEdited(false);
}

} // namespace
