/*
 * Tests the preferences controller base through a subclass whose only control is a units field.
 * `open()` builds a view holding the field and three buttons, connects the buttons to the
 * controller's outlets, calls `awakeFromNib` and then hands over a new preferences object. Each
 * test drives commands: edits reported through `windowDidChange`, OK by a button click, and Revert
 * and Default by direct or selector calls. After each command it checks the OK and Revert buttons,
 * the field and the stored "Units" default. The subclass hooks can refuse exactly one following
 * command.
 */
#include "app/tests/AppTestSupport.h"
#include "panels/ZynPreferencesDelegate.h"

#include "appkit/Button.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "foundation/Preferences.h"

#include <vector>

namespace {

// A controller with one control, the units field, whose hooks can be told
// to refuse the next command.
class UnitsController : public ZynPreferencesDelegate {
public:
    // The field is held by reference, so it must outlive the controller; the fixture resets the
    // controller before replacing the view that owns the field.
    explicit UnitsController(kit::TextField& field) : field_(field) {}

    void setPreferences() override
    {
        preferencesObject()->setUnits(field_.intValue());
        // The sequence test expects OK after an edit to 3 to leave "3" under "Units", so
        // `storeGeneral` is what writes the new unit into the defaults.
        preferencesObject()->storeGeneral();
    }
    void revertPreferences() override { preferencesObject()->loadGeneral(); }
    void updateDisplay() override
    {
        ++displays_;
        // `displays_` counts every redisplay; the becoming-key test compares it before and after.
        field_.setIntValue(preferencesObject()->units());
    }
    // `std::exchange` returns the old flag and clears it. The hooks return false to refuse, so one
    // `RefuseNext` blocks only the next Set, Revert or Default, whichever comes first.
    bool preferencesWillSet(kit::Object*) override { return !std::exchange(refuse_, false); }
    bool preferencesWillRevert(kit::Object*) override { return !std::exchange(refuse_, false); }
    bool preferencesWillDefault(kit::Object*) override { return !std::exchange(refuse_, false); }

    kit::TextField& field_;
    bool refuse_ = false;
    int displays_ = 0;
};

class ZynPreferencesDelegateTest : public AppTest {
protected:
    void open()
    {
        controller_.reset();
        buttons_.clear();
        content_ = std::make_unique<kit::View>(kit::makeRect(0, 0, 300, 200));
        field_ = static_cast<kit::TextField*>(
            content_->addSubview(std::make_unique<kit::TextField>(kit::makeRect(10, 10, 80, 22))));
        for (const char* name : {"okButton", "revertButton", "defaultButton"})
            buttons_.push_back(static_cast<kit::Button*>(
                content_->addSubview(std::make_unique<kit::Button>(kit::makeRect(10, 40, 80, 24), name))));
        prefs_ = Preferences::create<Preferences>();
        controller_ = std::make_unique<UnitsController>(*field_);
        ASSERT_TRUE(controller_->setOutlet("okButton", buttons_[0]));
        ASSERT_TRUE(controller_->setOutlet("revertButton", buttons_[1]));
        ASSERT_TRUE(controller_->setOutlet("defaultButton", buttons_[2]));
        EXPECT_FALSE(controller_->setOutlet("noSuchOutlet", buttons_[2]));
        // It starts disabled, yet the loading test expects Default enabled afterwards, so the
        // controller sets that button's state itself.
        buttons_[2]->setEnabled(false);
        controller_->awakeFromNib();
        // The object is given after `awakeFromNib`; with "2" stored, the field shows 2 once this
        // call returns.
        controller_->setPreferencesObject(prefs_.get());
    }

    std::unique_ptr<kit::View> content_;
    kit::TextField* field_ = nullptr;
    std::vector<kit::Button*> buttons_;
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<UnitsController> controller_;
};

TEST_F(ZynPreferencesDelegateTest, LoadingFillsTheControlsAndLeavesOnlyDefaultEnabled)
{
    defaults().setStringForKey("2", "Units");
    open();
    EXPECT_EQ(controller_->preferencesObject(), prefs_.get());
    EXPECT_EQ(field_->intValue(), 2);
    EXPECT_FALSE(controller_->okButton()->isEnabled());
    EXPECT_FALSE(controller_->revertButton()->isEnabled());
    EXPECT_TRUE(controller_->defaultButton()->isEnabled());
}

// Each step, then what the buttons show, what the field shows and what the
// defaults hold ("" for nothing stored).
TEST_F(ZynPreferencesDelegateTest, SequencesOfCommandsKeepButtonsAndStoredValuesInStep)
{
    enum Op { Edit3, Ok, Revert, Default, RefuseNext };
    struct Step {
        Op op;
        bool enabled;
        int shown;
        const char* stored;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The factory unit is 2; the test starts with 1 stored.
    const Case cases[] = {
        {"edit, OK", {{Edit3, true, 3, "1"}, {Ok, false, 3, "3"}}},
        {"edit, Revert", {{Edit3, true, 3, "1"}, {Revert, false, 1, "1"}}},
        {"Default, Revert", {{Default, true, 2, "1"}, {Revert, false, 1, "1"}}},
        {"Default, OK", {{Default, true, 2, "1"}, {Ok, false, 2, "2"}}},
        {"edit, refused OK", {{Edit3, true, 3, "1"}, {RefuseNext, true, 3, "1"}, {Ok, true, 3, "1"}, {Ok, false, 3, "3"}}},
        {"edit, refused Revert", {{Edit3, true, 3, "1"}, {RefuseNext, true, 3, "1"}, {Revert, true, 3, "1"}}},
        {"refused Default", {{RefuseNext, false, 1, "1"}, {Default, false, 1, "1"}}},
        {"edit, Default, edit, OK", {{Edit3, true, 3, "1"}, {Default, true, 2, "1"}, {Edit3, true, 3, "1"}, {Ok, false, 3, "3"}}},
    };
    // Every case starts again from reset defaults holding "1", so no case sees what an earlier one
    // stored. In "edit, refused OK", the edit shows 3 and enables both buttons while "1" stays
    // stored. The refused OK changes nothing, and the next OK stores "3" and disables the buttons.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::UserDefaults::resetStandardUserDefaults();
        defaults().setStringForKey("1", "Units");
        open();
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Edit3:
                field_->setIntValue(3);
                controller_->windowDidChange(field_);
                break;
            case Ok:
                // OK goes through the button's target and "ok:" action, as a click would, not
                // through a direct call.
                buttons_[0]->setTarget(controller_.get());
                buttons_[0]->setAction("ok:");
                buttons_[0]->performClick();
                break;
            case Revert:
                controller_->revert(nullptr);
                break;
            case Default:
                controller_->performSelector("default:", nullptr);
                break;
            case RefuseNext:
                controller_->refuse_ = true;
                break;
            }
            EXPECT_EQ(controller_->okButton()->isEnabled(), step.enabled);
            EXPECT_EQ(controller_->revertButton()->isEnabled(), step.enabled);
            EXPECT_EQ(field_->intValue(), step.shown);
            // `value_or("")` turns a missing key into the empty expectation.
            EXPECT_EQ(defaults().stringForKey("Units").value_or(""), step.stored);
        }
    }
}

TEST_F(ZynPreferencesDelegateTest, OnlyTheFirstBecomingKeyRedisplays)
{
    open();
    const int before = controller_->displays_;
    // After `open()` nothing is loaded. The first `windowDidBecomeKey` marks it loaded and
    // redisplays once, and later calls redisplay again only after `setLoaded(false)`.
    EXPECT_FALSE(controller_->loaded());
    controller_->performSelector("windowDidBecomeKey:", nullptr);
    EXPECT_TRUE(controller_->loaded());
    EXPECT_EQ(controller_->displays_, before + 1);
    controller_->windowDidBecomeKey(nullptr);
    EXPECT_EQ(controller_->displays_, before + 1);
    controller_->setLoaded(false);
    controller_->windowDidBecomeKey(nullptr);
    EXPECT_EQ(controller_->displays_, before + 2);
}

// Without a preferences object Default has nothing to reset: it only
// redisplays and enables OK and Revert.
TEST_F(ZynPreferencesDelegateTest, DefaultWithoutAnObjectOnlyRedisplays)
{
    kit::TextField field(kit::makeRect(0, 0, 10, 10));
    // The base controller itself is used here, with only an OK outlet and no preferences object.
    ZynPreferencesDelegate controller;
    kit::Button ok(kit::makeRect(0, 0, 10, 10), "OK");
    ASSERT_TRUE(controller.setOutlet("okButton", &ok));
    controller.awakeFromNib();
    EXPECT_FALSE(ok.isEnabled());
    controller.default_(nullptr);
    EXPECT_TRUE(ok.isEnabled());
    EXPECT_EQ(controller.preferencesObject(), nullptr);
}

} // namespace
