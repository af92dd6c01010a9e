// The page layout panel, driven as a user drives it: the shared print
// settings show in its controls and take what is typed on OK only.

#include "AppKitTesting.h"
#include "appkit/Button.h"
#include "appkit/EventScript.h"
#include "appkit/Form.h"
#include "appkit/FormCell.h"
#include "appkit/PageLayout.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "graphics/PrintInfo.h"

#include <functional>

namespace {

using namespace kit;

class PageLayoutTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        PrintInfo::initialize();
        panel_ = std::make_unique<PageLayout>();
    }
    void TearDown() override
    {
        panel_.reset();
        AppKitTest::TearDown();
    }

    // The user's work while the panel runs, then a key.
    void whileRunning(std::function<void()> work, const std::u16string& key)
    {
        timer_ = Timer::timerWithTimeInterval(0.05, [work](Timer&) { work(); }, false);
        RunLoop::currentRunLoop().addTimer(timer_, ModalPanelRunLoopMode);
        EventScript(*panel_).at(0.1).keyDown(key).schedule();
    }

    std::unique_ptr<PageLayout> panel_;
    std::shared_ptr<Timer> timer_;
};

TEST_F(PageLayoutTest, TheControlsShowThePrintSettingsAndOkWritesThemBack)
{
    ASSERT_NE(panel_->sizeForm(), nullptr);
    ASSERT_NE(panel_->titleField(), nullptr);
    PrintInfo info;
    info.setPaperName("A4");
    info.setOrientation(PrintInfo::Orientation::Landscape);
    panel_->readPrintInfo(info);
    EXPECT_EQ(panel_->paperPopUp()->titleOfSelectedItem(), "A4");
    EXPECT_EQ(panel_->orientationPopUp()->titleOfSelectedItem(), "Landscape");

    // The user types a width, picks portrait and presses Return.
    whileRunning(
        [this] {
            panel_->sizeForm()->cellAtIndex(0)->setFloatValue(500);
            panel_->orientationPopUp()->selectItemWithTitle("Portrait");
        },
        u"\r");
    EXPECT_EQ(panel_->runModalWithPrintInfo(info), PageLayout::OK);
    EXPECT_EQ(info.paperSize().width, 500);
    EXPECT_EQ(info.orientation(), PrintInfo::Orientation::Portrait);

    // Cancel leaves the settings, and a size that is no positive number is
    // never taken.
    whileRunning([this] { panel_->sizeForm()->cellAtIndex(0)->setFloatValue(300); }, u"\x1b");
    EXPECT_EQ(panel_->runModalWithPrintInfo(info), PageLayout::Cancel);
    EXPECT_EQ(info.paperSize().width, 500);
    panel_->readPrintInfo(info);
    panel_->sizeForm()->cellAtIndex(1)->setFloatValue(-5);
    panel_->writePrintInfo(info);
    EXPECT_GT(info.paperSize().height, 0);
}

TEST_F(PageLayoutTest, PickingAPaperShowsItsSize)
{
    PrintInfo info;
    panel_->readPrintInfo(info);
    ASSERT_TRUE(panel_->paperPopUp()->indexOfItemWithTitle("A4") >= 0);
    panel_->paperPopUp()->selectItemWithTitle("A4");
    panel_->paperPopUp()->sendAction();
    EXPECT_NEAR(panel_->sizeForm()->cellAtIndex(0)->floatValue(), 595, 1);
    EXPECT_NEAR(panel_->sizeForm()->cellAtIndex(1)->floatValue(), 842, 1);
}

// The units pop-up: the size shows in the unit picked, typed sizes are read
// in it, and a size left as shown comes back exactly.
TEST_F(PageLayoutTest, TheSizeShowsAndIsReadInTheUnitPicked)
{
    ASSERT_EQ(panel_->contentView()->viewWithTag(PageLayout::UnitsTag), panel_->unitsPopUp());
    EXPECT_EQ(panel_->contentView()->viewWithTag(PageLayout::WidthTag), panel_->sizeForm());
    EXPECT_EQ(panel_->contentView()->viewWithTag(PageLayout::OrientationTag), panel_->orientationPopUp());
    EXPECT_EQ(panel_->contentView()->viewWithTag(PageLayout::OKTag), panel_->okButton());
    PrintInfo info;
    info.setPaperSize(makeSize(595, 842));
    panel_->readPrintInfo(info);
    const struct {
        const char* unit;
        float width;
    } cases[] = {{"Inches", 595.0f / 72}, {"Centimeters", 595.0f / 28.346457f}, {"Picas", 595.0f / 12},
                 {"Nonsense", 595.0f / 12}, {"Points", 595.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        panel_->setUnitName(c.unit);
        EXPECT_NEAR(panel_->sizeForm()->cellAtIndex(0)->floatValue(), c.width, 0.01);
        // Untouched, the size is given back as it was.
        PrintInfo back;
        panel_->writePrintInfo(back);
        EXPECT_EQ(back.paperSize().width, 595);
        EXPECT_EQ(back.paperSize().height, 842);
    }
    panel_->setUnitName("Centimeters");
    panel_->sizeForm()->cellAtIndex(0)->setFloatValue(10);
    PrintInfo typed;
    panel_->writePrintInfo(typed);
    EXPECT_NEAR(typed.paperSize().width, 283.46, 0.01);
    EXPECT_EQ(typed.paperSize().height, 842);
    // A typed width survives a change of unit.
    panel_->setUnitName("Inches");
    EXPECT_NEAR(panel_->sizeForm()->cellAtIndex(0)->floatValue(), 283.46 / 72, 0.001);
}

// The accessory view is lent: shown below the controls, handed back when
// another takes its place, when none does, and when the panel goes.
TEST_F(PageLayoutTest, TheAccessoryViewIsLentAndHandedBack)
{
    std::unique_ptr<View> kept;
    auto lend = [&](std::unique_ptr<View> view) {
        View* raw = view.get();
        panel_->setAccessoryView(std::move(view), [&kept](std::unique_ptr<View> back) { kept = std::move(back); });
        return raw;
    };
    const float height = panel_->frame().size.height;
    View* first = lend(std::make_unique<View>(makeRect(0, 0, 420, 100)));
    EXPECT_EQ(panel_->accessoryView(), first);
    EXPECT_EQ(first->window(), panel_.get());
    EXPECT_GT(panel_->frame().size.height, height);
    EXPECT_GE(panel_->contentView()->frame().size.width, 420);
    // The accessory sits above OK, the panel's controls above it.
    EXPECT_GE(first->frame().origin.y, maxY(panel_->okButton()->frame()));
    EXPECT_GE(panel_->sizeForm()->frame().origin.y, maxY(first->frame()));

    View* second = lend(std::make_unique<View>(makeRect(0, 0, 100, 40)));
    ASSERT_EQ(kept.get(), first);
    EXPECT_EQ(first->window(), nullptr);
    panel_->setAccessoryView(nullptr);
    ASSERT_EQ(kept.get(), second);
    EXPECT_EQ(panel_->accessoryView(), nullptr);
    EXPECT_EQ(panel_->frame().size.height, height);

    lend(std::move(kept));
    EXPECT_EQ(panel_->accessoryView(), second);
    panel_.reset();
    EXPECT_EQ(kept.get(), second);
}

} // namespace
