// A view dragging its pasteboard out: the drag runs through the installed
// runner, which hands it to the registered views of the program's windows
// as the desktop's drag would.

#include "AppKitTesting.h"

#include "appkit/DraggingSource.h"
#include "appkit/Event.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Pasteboard.h"

namespace {

// This is the only type declared on the drag pasteboard and the only one Target registers for.
constexpr const char* PrivateType = "Test Drag Type";

// Records the isLocal flag of each question and answers with mask, which is Copy and Generic
// unless a case changes it.
class Source : public kit::View, public kit::DraggingSource {
public:
    using kit::View::View;
    int draggingSourceOperationMaskForLocal(bool isLocal) override
    {
        asked.push_back(isLocal);
        return mask;
    }
    int mask = kit::DragOperationCopy | kit::DragOperationGeneric;
    std::vector<bool> asked;
};

// Takes the private type; answers the first operation the source allows.
class Target : public kit::View, public kit::DraggingDestination {
public:
    // Registering in the constructor makes the view a drop destination for the private type as
    // soon as it is in a window.
    explicit Target(const kit::Rect& frame) : kit::View(frame) { registerForDraggedTypes({PrivateType}); }
    // Answers Copy when the source's mask includes it and None otherwise, so a source allowing
    // only Link gets 0.
    int draggingEntered(kit::DraggingInfo& info) override
    {
        calls.push_back("entered");
        return info.draggingSourceOperationMask() & kit::DragOperationCopy;
    }
    int draggingUpdated(kit::DraggingInfo& info) override
    {
        calls.push_back("updated");
        return info.draggingSourceOperationMask() & kit::DragOperationCopy;
    }
    void draggingExited(kit::DraggingInfo&) override { calls.push_back("exited"); }
    // Keeps the payload and the drop point. value_or leaves dropped empty when the pasteboard has
    // no data of the type.
    bool performDragOperation(kit::DraggingInfo& info) override
    {
        calls.push_back("perform");
        dropped = info.draggingPasteboard().dataForType(PrivateType).value_or("");
        at = info.draggingLocation();
        return true;
    }
    void concludeDragOperation(kit::DraggingInfo&) override { calls.push_back("conclude"); }
    std::vector<std::string> calls;
    std::string dropped;
    kit::Point at{};
};

// Puts the source window at the origin and the target window at x 300. The Target's frame (100,
// 100, 80, 80) spans 100 to 180 on each axis, so (120, 120), (130, 130) and (150, 130) fall on it
// and (20, 20) does not. The drag pasteboard holds payload under the private type before each
// test.
class DragSourceTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        from_ = std::make_unique<kit::Window>(kit::makeRect(0, 0, 200, 100));
        source_ = static_cast<Source*>(
            from_->contentView()->addSubview(std::make_unique<Source>(kit::makeRect(10, 10, 50, 50))));
        to_ = std::make_unique<kit::Window>(kit::makeRect(300, 0, 200, 200));
        target_ = static_cast<Target*>(
            to_->contentView()->addSubview(std::make_unique<Target>(kit::makeRect(100, 100, 80, 80))));
        kit::Pasteboard& drag = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
        drag.declareTypes({PrivateType}, nullptr);
        drag.setData("payload", PrivateType);
    }
    void TearDown() override
    {
        // Removes the runner, whose lambda holds references to the test's locals, before another
        // test can start a drag.
        kit::setDragRunner(nullptr);
        AppKitTest::TearDown();
    }
    // Builds a left mouse down in the source window at the given point and the current clock time,
    // to serve as the event that starts the drag.
    kit::Event mouseDown(kit::Point at) const
    {
        return kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, at, 0, kit::Clock::now(),
                                              from_->windowNumber(), 1, 1.0f);
    }

    std::unique_ptr<kit::Window> from_, to_;
    Source* source_ = nullptr;
    Target* target_ = nullptr;
};

TEST_F(DragSourceTest, TheDragReachesTheRegisteredViewUnderEachPointAndDropsWhereItEnds)
{
    struct Hop {
        kit::Point point; // in the target window
        int expected;
    };
    const Hop hops[] = {{{20, 20}, kit::DragOperationNone}, // over no registered view
                        {{120, 120}, kit::DragOperationCopy},
                        {{150, 130}, kit::DragOperationCopy}};
    std::vector<int> answers;
    kit::DragRequest seen;
    // Stands in for the desktop's drag. The runner asks the source's mask for a local drag, walks
    // the hops through a DragHandover and returns the result of the drop.
    kit::setDragRunner([&](const kit::DragRequest& request) {
        seen = request;
        kit::DragHandover handover(*request.pasteboard,
                                   request.source->draggingSourceOperationMaskForLocal(true));
        for (const Hop& hop : hops)
            answers.push_back(handover.moveTo(*to_, hop.point));
        return handover.drop();
    });
    kit::Pasteboard& drag = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
    ASSERT_TRUE(source_->dragImage(nullptr, kit::makePoint(5, 40), kit::Size{}, mouseDown({20, 30}), drag, source_,
                                   false));
    // There is one answer per hop: None over the window's bare content, then Copy twice over the
    // Target.
    ASSERT_EQ(answers.size(), 3u);
    for (std::size_t k = 0; k < answers.size(); ++k)
        EXPECT_EQ(answers[k], hops[k].expected) << "hop " << k;
    // entered comes at the first hop onto the Target and updated at the second; the drop then
    // performs and concludes. The first hop, over no registered view, calls nothing.
    EXPECT_EQ(target_->calls, (std::vector<std::string>{"entered", "updated", "perform", "conclude"}));
    EXPECT_EQ(target_->dropped, "payload");
    // The drop point is the last hop, (150, 130).
    EXPECT_FLOAT_EQ(target_->at.x, 150);
    EXPECT_FLOAT_EQ(target_->at.y, 130);
    // There is exactly one question, the runner's, with true, so dragImage itself did not ask the
    // source.
    EXPECT_EQ(source_->asked, std::vector<bool>{true});
    // The image's corner and the mouse, in the source window's base coordinates.
    EXPECT_EQ(seen.view, source_);
    // The image at (5, 40) in the source view, whose frame starts at (10, 10), lands at (15, 50).
    // The mouse at (20, 30) comes from the event and stays as it was.
    EXPECT_FLOAT_EQ(seen.imageOrigin.x, 15);
    EXPECT_FLOAT_EQ(seen.imageOrigin.y, 50);
    EXPECT_FLOAT_EQ(seen.mouseLocation.x, 20);
    EXPECT_FLOAT_EQ(seen.mouseLocation.y, 30);
}

TEST_F(DragSourceTest, ADragNoOneTakesIsNotDone)
{
    struct Case {
        const char* name;
        int mask;        // what the source allows
        kit::Point last; // where the drag ends
        std::vector<std::string> calls;
    };
    // In the first case the Target answers Copy at (130, 130) and gets exited when the drag ends
    // at (20, 20). In the second the source allows only Link, so entered and updated both answer
    // None, and the drop ends in exited instead of perform.
    const Case cases[] = {
        {"left over nothing", kit::DragOperationCopy, {20, 20}, {"entered", "exited"}},
        {"refused by the view", kit::DragOperationLink, {120, 120}, {"entered", "updated", "exited"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target_->calls.clear();
        source_->mask = c.mask;
        // The runner is installed anew for each case. It captures c by reference, which stays
        // valid because dragImage runs within the same iteration.
        kit::setDragRunner([&](const kit::DragRequest& request) {
            kit::DragHandover handover(*request.pasteboard,
                                       request.source->draggingSourceOperationMaskForLocal(true));
            handover.moveTo(*to_, {130, 130});
            handover.moveTo(*to_, c.last);
            return handover.drop();
        });
        kit::Pasteboard& drag = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
        EXPECT_FALSE(source_->dragImage(nullptr, {}, {}, mouseDown({20, 30}), drag, source_, false));
        EXPECT_EQ(target_->calls, c.calls);
        EXPECT_TRUE(target_->dropped.empty());
    }
}

} // namespace
