// The objects a page view hands to its window: the window's delegate and
// the drop target. The window reaches them only through the view, so a
// lost link shows as drops or window messages that silently go nowhere.

#include "ItemLoopTestSupport.h"

#include "appkit/DraggingDestination.h"
#include "appkit/MenuItem.h"
#include "appkit/Window.h"
#include "appkit/WindowResizeDelegate.h"
#include "core/Pasteboard.h"
#include "view/PageDropTarget.h"
#include "view/PageWindowDelegate.h"

namespace {

class PageViewRolesTest : public ItemLoopTest {
protected:
    void SetUp() override
    {
        ItemLoopTest::SetUp();
        view_->registerWindow();
    }

    kit::Pasteboard& dragPasteboard(const char* type)
    {
        kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
        pboard.declareTypes({type}, nullptr);
        pboard.setData("data", type);
        return pboard;
    }

    PageWindowDelegate* windowDelegate() const { return dynamic_cast<PageWindowDelegate*>(window_->delegate()); }
};

// A desktop drop finds the view's drop target over the page, and none once
// the document is read-only.
TEST_F(PageViewRolesTest, TheWindowFindsTheViewsDropTargetWhileTheDocumentMayChange)
{
    kit::Pasteboard& pboard = dragPasteboard(kit::TIFFPboardType);
    const kit::Point over = inWindow(pages_[0], kit::makePoint(100, 100));
    EXPECT_EQ(kit::DraggingDestination::destinationAt(*window_, over, pboard), &view_->dropTarget());
    document_->setReadOnly(true);
    EXPECT_EQ(kit::DraggingDestination::destinationAt(*window_, over, pboard), nullptr);
    document_->setReadOnly(false);
    EXPECT_EQ(kit::DraggingDestination::destinationAt(*window_, over, pboard), &view_->dropTarget());
    // A type nothing pastes finds no destination.
    EXPECT_EQ(kit::DraggingDestination::destinationAt(*window_, over, dragPasteboard("NoSuchType")), nullptr);
}

TEST_F(PageViewRolesTest, TheWindowsDelegateBoundsResizesForItsView)
{
    PageWindowDelegate* delegate = windowDelegate();
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(&delegate->view(), view_);
    auto* resize = dynamic_cast<kit::WindowResizeDelegate*>(window_->delegate());
    ASSERT_NE(resize, nullptr);
    const struct {
        kit::Size proposed;
        kit::Size taken;
    } cases[] = {
        {{10, 10}, {256, 140}},
        {{300, 20}, {300, 140}},
        {{100, 500}, {256, 500}},
        {{800, 600}, {800, 600}},
    };
    for (const auto& c : cases) {
        const kit::Size got = resize->windowWillResize(window_.get(), c.proposed);
        EXPECT_EQ(got.width, c.taken.width) << c.proposed.width;
        EXPECT_EQ(got.height, c.taken.height) << c.proposed.height;
    }
}

// As one of the window's responders the delegate passes the view's actions
// and menu questions on, as the view answered them there itself.
TEST_F(PageViewRolesTest, TheWindowsDelegatePassesTheViewsActionsAndMenuQuestionsOn)
{
    PageWindowDelegate* delegate = windowDelegate();
    ASSERT_NE(delegate, nullptr);
    ItemBox* box = addBox(0, kit::makeRect(100, 100, 50, 50));
    document_->selection().setSelection(std::vector<Item*>{}, view_);
    EXPECT_TRUE(delegate->respondsToSelector("selectAll:"));
    EXPECT_TRUE(delegate->respondsToSelector("windowDidResize:"));
    EXPECT_FALSE(delegate->respondsToSelector("noSuchAction:"));
    kit::MenuItem copy("", "copy:");
    EXPECT_FALSE(delegate->validateMenuItem(&copy));
    delegate->performSelector("selectAll:", nullptr);
    ASSERT_EQ(document_->selection().selected().size(), 1u);
    EXPECT_EQ(document_->selection().selected()[0], box);
    EXPECT_TRUE(delegate->validateMenuItem(&copy));
}

} // namespace
