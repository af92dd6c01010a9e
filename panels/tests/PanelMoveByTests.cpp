// Arrange > Move By… as the user meets it: the panel runs modally over the
// main document, driven by scripted keys and clicks in its window.

#include "app/tests/WordProcessorFixture.h"

#include "appkit/Button.h"
#include "appkit/EventScript.h"
#include "appkit/MenuItem.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "items/ItemBox.h"
#include "panels/PanelMoveBy.h"
#include "view/PageView.h"

#include <algorithm>

namespace {

class PanelMoveByTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        PanelMoveBy::initialize();
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        delegate_->setMainDocument(document_);
        document_->unitsInfo()->setUnits(UNITS_INCHES);
        for (Item* item : document_->pageList().pageAt(0)->items())
            page_.push_back(item);
        auto box = std::make_shared<ItemBox>();
        box->setFrame(kit::makeRect(100, 100, 50, 40), false);
        box_ = box.get();
        document_->pageList().pageAt(0)->addItems(std::move(box));
        document_->selection().setSelection(std::vector<Item*>{box_}, delegate_->mainPageView());
        panel_ = dynamic_cast<PanelMoveBy*>(delegate_->moveByPanel(true));
        ASSERT_NE(panel_, nullptr);
    }

    kit::Point centre(kit::View* view) const
    {
        const kit::Rect frame = view->convertRectToView(view->bounds(), nullptr);
        return {kit::midX(frame), kit::midY(frame)};
    }
    kit::Button* buttonFor(const std::string& action) const
    {
        for (const auto& view : panel_->contentView()->subviews())
            if (auto* button = dynamic_cast<kit::Button*>(view.get()); button && button->action() == action)
                return button;
        return nullptr;
    }

    // Keys and clicks in the panel's window, each a little after the last.
    struct Script {
        explicit Script(kit::Window& window) : events(window) {}
        Script& type(const std::u16string& keys)
        {
            for (char16_t key : keys)
                events.at(at += 0.01).keyDown(std::u16string(1, key));
            return *this;
        }
        Script& click(kit::Point p)
        {
            events.at(at += 0.1).mouseDown(p).after(0.05).mouseUp(p);
            at += 0.05;
            return *this;
        }
        kit::EventScript events;
        double at = 0.1;
    };

    // Arrange > Move By… with the script played, and the run loop turned
    // until it has played (a clone brings the panel back from there).
    void moveBy(Script& script)
    {
        script.events.schedule();
        kit::Application& application = kit::Application::sharedApplication();
        auto guard = kit::Timer::timerWithTimeInterval(
            script.at + 30.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
        auto stop = kit::Timer::timerWithTimeInterval(script.at + 0.5, [&application](kit::Timer&) {
            application.stop(nullptr);
        }, false);
        kit::RunLoop::currentRunLoop().addTimer(stop, kit::DefaultRunLoopMode);
        dynamic_cast<PageView*>(document_->display().mainView())->performSelector("runMoveBy:", nullptr);
        application.run();
        guard->invalidate();
    }

    // The items added to the page since the start: the box and its copies.
    std::vector<Item*> items() const
    {
        std::vector<Item*> all;
        for (Item* item : document_->pageList().pageAt(0)->items())
            if (std::find(page_.begin(), page_.end(), item) == page_.end())
                all.push_back(item);
        return all;
    }

    ScrivlyDocument* document_ = nullptr;
    std::vector<Item*> page_;
    ItemBox* box_ = nullptr;
    PanelMoveBy* panel_ = nullptr;
};

TEST_F(PanelMoveByTest, MoveShiftsTheSelectionByTheOffsetsInTheDocumentsUnit)
{
    kit::MenuItem item("Move By...", "runMoveBy:");
    EXPECT_TRUE(delegate_->validateMenuItem(&item));
    Script script(*panel_);
    // Horizontal one inch, vertical half an inch; Return is Move.
    script.type(u"1\t0.5\r");
    moveBy(script);
    EXPECT_EQ(box_->frame().origin, (kit::Point{172, 136}));
    EXPECT_FALSE(panel_->isVisible());
    // The captions say the unit.
    int captions = 0;
    for (const auto& view : panel_->contentView()->subviews())
        if (auto* caption = dynamic_cast<kit::TextField*>(view.get()); caption && caption->tag() == UNITS_LABEL_TAG) {
            EXPECT_EQ(caption->stringValue(), UnitsAbbreviationText(UNITS_INCHES, delegate_.get()));
            ++captions;
        }
    EXPECT_EQ(captions, 2);
    // One step of Undo puts it back.
    EXPECT_TRUE(document_->isEdited());
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_EQ(box_->frame().origin, (kit::Point{100, 100}));
}

TEST_F(PanelMoveByTest, AnOffsetThatIsNoNumberIsRefusedAndCancelMovesNothing)
{
    Script script(*panel_);
    script.type(u"abc\r");
    // The panel is still up: Escape cancels it.
    script.type(u"\x1b");
    moveBy(script);
    EXPECT_EQ(alerts_->beeps(), 1);
    EXPECT_EQ(box_->frame().origin, (kit::Point{100, 100}));
    EXPECT_FALSE(panel_->isVisible());
    // The field keeps what was typed for the user to mend.
    EXPECT_EQ(panel_->xField()->stringValue(), "abc");
    // An offset beyond the page's reach too.
    Script far(*panel_);
    far.type(u"99999\r\x1b");
    moveBy(far);
    EXPECT_EQ(alerts_->beeps(), 2);
    EXPECT_EQ(box_->frame().origin, (kit::Point{100, 100}));
}

TEST_F(PanelMoveByTest, CloneMovesACopyAndThePanelComesBackForTheNext)
{
    panel_->xField()->setStringValue("0");
    panel_->yField()->setStringValue("0");
    Script script(*panel_);
    // Half an inch right: Clone, and again in the panel that comes back,
    // then Cancel.
    script.type(u"0.5");
    script.click(centre(buttonFor("clone:")));
    script.at += 0.5;
    script.click(centre(buttonFor("clone:")));
    script.at += 0.5;
    script.click(centre(buttonFor("cancel:")));
    moveBy(script);
    const std::vector<Item*> all = items();
    ASSERT_EQ(all.size(), 3u);
    std::vector<float> xs;
    for (Item* item : all)
        xs.push_back(item->frame().origin.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{100, 136, 172}));
    EXPECT_EQ(box_->frame().origin.x, 100);
    EXPECT_FALSE(panel_->isVisible());
}

} // namespace
