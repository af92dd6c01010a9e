/*
 * Tests the General preferences screen by building its word-processor controls in a plain view by
 * hand and connecting them to a ScrivlyPreferencesDelegate through named outlets. Each test then
 * checks what the save-format popup lists, what OK writes into the preferences object, what revert
 * puts back, and how stored values the controls cannot show are displayed. openPanel relies on
 * makeDelegate having run first, because prefs() reaches the preferences through delegate_. A
 * later run is stood in for by resetStandardUserDefaults followed by makeDelegate; stored values
 * survive the reset, as the last test reads them back after one.
 */
#include "app/tests/AppTestSupport.h"
#include "panels/ScrivlyPreferencesDelegate.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/PopUpButton.h"
#include "appkit/View.h"
#include "document/ZynDocumentContents.h"

#include <functional>

namespace {

// The General screen's word-processor controls, as the panel's interface
// file would make them, connected to a controller.
class PreferencesPanel : public AppTest {
protected:
    // The controller gets its preferences object before its outlets. awakeFromNib then fills the
    // popup, and updateDisplay sets every control from the stored values; the tests read the
    // controls only after both have run.
    void openPanel()
    {
        content_ = std::make_unique<kit::View>(kit::makeRect(0, 0, 400, 300));
        // Hands ownership of each control to content_ and keeps a raw pointer to it. The pointer
        // stays valid while content_ lives, so a second openPanel, which replaces content_,
        // destroys the controls of the first.
        auto add = [this](auto control) {
            auto* raw = control.get();
            content_->addSubview(std::move(control));
            return raw;
        };
        popup_ = add(std::make_unique<kit::PopUpButton>(kit::makeRect(10, 10, 250, 24)));
        marginLines_ = add(std::make_unique<kit::Button>(kit::makeRect(10, 40, 200, 20), "Margin lines",
                                                         kit::ButtonType::Switch));
        rulers_ = add(std::make_unique<kit::Button>(kit::makeRect(10, 60, 200, 20), "Rulers", kit::ButtonType::Switch));
        ok_ = add(std::make_unique<kit::Button>(kit::makeRect(300, 10, 80, 24), "OK"));
        auto radio = std::make_unique<kit::ButtonCell>("choice");
        radio->setButtonType(kit::ButtonType::Radio);
        // The matrix is built from the radio prototype cell as 3 rows by 1 column, one cell for
        // each naming mode.
        matrix_ = add(std::make_unique<kit::CellMatrix>(kit::makeRect(10, 90, 200, 60), kit::MatrixMode::Radio,
                                                        std::move(radio), 3, 1));
        // Each cell's tag equals its row, and that tag is the openUntitled mode: test two selects
        // tag 1 and expects openUntitled() to be 1.
        for (int tag = 0; tag < 3; ++tag)
            matrix_->cellAtRow(tag, 0)->setTag(tag);
        controller_ = std::make_unique<ScrivlyPreferencesDelegate>();
        controller_->setPreferencesObject(prefs());
        // The names must be the controller's outlet names, or setOutlet returns false. Being an
        // ASSERT inside a helper, a failure here leaves openPanel only, not the test.
        for (auto [name, object] : std::initializer_list<std::pair<const char*, kit::Object*>>{
                 {"saveFormatPopup", popup_},
                 {"marginLinesCheckbox", marginLines_},
                 {"rulersCheckbox", rulers_},
                 {"untitledCheckBox", matrix_},
                 {"okButton", ok_}})
            ASSERT_TRUE(controller_->setOutlet(name, object)) << name;
        controller_->awakeFromNib();
        controller_->updateDisplay();
    }

    // Yields null when the delegate's preferences are not ScrivlyPreferences.
    ScrivlyPreferences* prefs() { return dynamic_cast<ScrivlyPreferences*>(delegate_->preferences()); }

    std::unique_ptr<kit::View> content_;
    kit::PopUpButton* popup_ = nullptr;
    kit::Button* marginLines_ = nullptr;
    kit::Button* rulers_ = nullptr;
    kit::Button* ok_ = nullptr;
    kit::CellMatrix* matrix_ = nullptr;
    std::unique_ptr<ScrivlyPreferencesDelegate> controller_;
};

TEST_F(PreferencesPanel, ThePopUpOffersTheNativeFormFirstThenTheForeignOnes)
{
    makeDelegate(true);
    openPanel();
    // The expected order is the native title, then the save types of the ICF pasteboard type in
    // their given order, then the three fixed foreign titles.
    std::vector<std::string> expected = {ScrivlyPreferencesDelegate::nativeFormatTitle()};
    for (const std::string& type : ZynDocumentContents::saveFileTypesForType(ZynICFPboardType))
        expected.push_back(type);
    for (const char* type : {"Rich Text Format (rtf)", "Rich Text Format Directory (rtfd)", "ascii"})
        expected.push_back(type);
    EXPECT_EQ(popup_->itemTitles(), expected);
    EXPECT_EQ(popup_->indexOfSelectedItem(), 0);
    // Set up again (a second awakening), the list is not doubled.
    controller_->setupSaveFormatPopup();
    EXPECT_EQ(popup_->numberOfItems(), int(expected.size()));
}

TEST_F(PreferencesPanel, ChoicesAreStoredOnOKAndShownWhenThePanelOpensAgain)
{
    makeDelegate(true);
    openPanel();
    EXPECT_EQ(marginLines_->state(), kit::OnState);
    EXPECT_EQ(matrix_->selectedCell()->tag(), 0);
    // OK starts disabled and is enabled by a change in a control, as the popup choice shows two
    // lines down.
    EXPECT_FALSE(ok_->isEnabled());

    // The user chooses RTF, turns margin lines off and rulers on, and picks
    // "under its own path".
    popup_->chooseItemAtIndex(popup_->indexOfItemWithTitle("Rich Text Format (rtf)"));
    EXPECT_TRUE(ok_->isEnabled());
    marginLines_->setState(kit::OffState);
    rulers_->setState(kit::OnState);
    matrix_->selectCellWithTag(1);
    // The click goes through target and action so that ok: runs as it would from the real button.
    ok_->setTarget(controller_.get());
    ok_->setAction("ok:");
    ok_->performClick();
    EXPECT_FALSE(ok_->isEnabled());
    EXPECT_EQ(prefs()->saveFormat(), "Rich Text Format (rtf)");
    EXPECT_FALSE(prefs()->marginLines());
    EXPECT_EQ(prefs()->rulers(), 1);
    EXPECT_EQ(prefs()->openUntitled(), 1);

    // The next run reads them back and shows them.
    kit::UserDefaults::resetStandardUserDefaults();
    makeDelegate(true);
    openPanel();
    EXPECT_EQ(popup_->titleOfSelectedItem(), "Rich Text Format (rtf)");
    EXPECT_EQ(marginLines_->state(), kit::OffState);
    EXPECT_EQ(rulers_->state(), kit::OnState);
    EXPECT_EQ(matrix_->selectedCell()->tag(), 1);

    // Going back to the native form stores no format, and the panel shows
    // the first item again.
    popup_->chooseItemAtIndex(0);
    controller_->ok(nullptr);
    EXPECT_FALSE(prefs()->saveFormat().has_value());
    kit::UserDefaults::resetStandardUserDefaults();
    makeDelegate(true);
    openPanel();
    EXPECT_EQ(popup_->indexOfSelectedItem(), 0);
    EXPECT_FALSE(prefs()->saveFormat().has_value());
}

TEST_F(PreferencesPanel, StoredValuesThePanelCannotShowShowTheFirstChoice)
{
    // Raw values are written before the delegate exists, so the preferences read them as they
    // start.
    kit::UserDefaults::standardUserDefaults().setStringForKey("Some Retired Format (old)", "SaveFormat");
    kit::UserDefaults::standardUserDefaults().setStringForKey("7", "OpenOthersUntitled");
    makeDelegate(true);
    openPanel();
    // An unknown format is kept as stored, while the popup falls back to its first item.
    EXPECT_EQ(prefs()->saveFormat(), "Some Retired Format (old)");
    EXPECT_EQ(popup_->indexOfSelectedItem(), 0);
    // No naming mode 7: the factory mode, which the matrix shows.
    EXPECT_EQ(prefs()->openUntitled(), 0);
    EXPECT_EQ(matrix_->selectedCell()->tag(), 0);
    // A negative mode is also taken as factory mode 0.
    prefs()->setOpenUntitled(-1);
    EXPECT_EQ(prefs()->openUntitled(), 0);
}

TEST_F(PreferencesPanel, RevertShowsTheStoredValuesAgain)
{
    makeDelegate(true);
    openPanel();
    popup_->chooseItemAtIndex(popup_->indexOfItemWithTitle("ascii"));
    marginLines_->setState(kit::OffState);
    controller_->revert(nullptr);
    EXPECT_EQ(popup_->indexOfSelectedItem(), 0);
    EXPECT_EQ(marginLines_->state(), kit::OnState);
    EXPECT_FALSE(ok_->isEnabled());
}

// Settings changed outside the panel (a script, the remote interface) are
// written when the preferences are stored at quit.
TEST_F(PreferencesPanel, AChangedWordProcessorSettingIsStored)
{
    // One setting changed outside the panel, and the string expected under its key afterwards.
    struct Case {
        const char* key;
        std::function<void(ScrivlyPreferences&)> change;
        const char* stored;
    };
    const Case cases[] = {
        {"MarginLines", [](ScrivlyPreferences& p) { p.setMarginLines(false); }, "0"},
        {"OpenOthersUntitled", [](ScrivlyPreferences& p) { p.setOpenUntitled(2); }, "2"},
        {"SaveFormat", [](ScrivlyPreferences& p) { p.setSaveFormat(std::string("ascii")); }, "ascii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        kit::UserDefaults::resetStandardUserDefaults();
        makeDelegate(true);
        // This first store writes the unchanged values, so the read below shows that the second
        // store wrote the changed value over them.
        prefs()->storeDefaults();
        c.change(*prefs());
        prefs()->storeDefaults();
        // The value is read back after a reset, as the next run would read it.
        kit::UserDefaults::resetStandardUserDefaults();
        EXPECT_EQ(kit::UserDefaults::standardUserDefaults().stringForKey(c.key), c.stored);
    }
}

} // namespace
