/*
 * Tests for TrackingLoop, which runs a step for each event of its mask, starting with the event in
 * hand. It stops on the mouse-up, on a stop() call from a step, or when nothing more arrives.
 * EventScript schedules timed input into a Window, and the tests compare the steps seen with what
 * stays queued afterwards. With autoscroll the loop also feeds periodic events while the mouse is
 * outside a tracked view, and it stops only the periodic events it started itself.
 */
#include "AppKitTesting.h"

#include "appkit/EventScript.h"
#include "appkit/TrackingLoop.h"
#include "appkit/View.h"
#include "appkit/Window.h"

#include <stdexcept>
#include <vector>

using namespace kit;

namespace {

// One recorded step; time is Clock::now() minus the start given to noting, so with the default
// start of 0 it is the raw clock.
struct Seen {
    EventType type;
    Point location;
    double time;
};

// Only the release and drags are tracked, so a key-down or a second mouse-down stays queued for
// later readers.
constexpr unsigned kDragMask = LeftMouseUpMask | LeftMouseDraggedMask;
// The autoscroll gesture also needs the tracked view's enter and exit events and the periodic
// events that run while outside.
constexpr unsigned kAutoscrollMask = kDragMask | MouseEnteredMask | MouseExitedMask | PeriodicMask;

// A step that notes each event with the time since start.
TrackingLoop::Step noting(std::vector<Seen>& seen, double start = 0)
{
    // The vector is captured by reference, so it must outlive the loop's run call.
    return [&seen, start](const Event& e) { seen.push_back({e.type(), e.locationInWindow(), Clock::now() - start}); };
}

// The view the gesture tracks: the mouse leaving it is the mouse-exited
// event, coming back the mouse-entered one.
void addTrackedView(Window& window)
{
    // The view covers 50..150 on each axis of the window; the scripts below leave it at x=10 and
    // return at x=100.
    View* view = window.contentView()->addSubview(std::make_unique<View>(makeRect(50, 50, 100, 100)));
    view->addTrackingRect(view->bounds(), view, nullptr, true);
}

// Queued or scheduled: what a later reader still gets.
std::size_t eventsStillToCome()
{
    std::size_t count = 0;
    // Each call dequeues, so counting also empties the queue; the loop ends at the first call that
    // returns no event.
    while (Application::sharedApplication().nextEventMatchingMask(AnyEventMask, Date::distantFuture(),
                                                                   EventTrackingRunLoopMode, true))
        ++count;
    return count;
}

} // namespace

using TrackingLoopTest = AppKitTest;

// The event in hand comes first, then the queue's events of the mask in order;
// the mouse-up ends the loop without a step and what follows it stays queued.
TEST_F(TrackingLoopTest, StepsInOrderUntilTheMouseUp)
{
    Window window(makeRect(0, 0, 100, 100));
    EventScript(window)
        .mouseDown({10, 10})
        .after(0.01).mouseDragged({20, 20})
        .after(0.01).keyDown(u"a")
        .after(0.01).mouseDragged({30, 25})
        .after(0.01).mouseUp({31, 26})
        .after(0.01).mouseDragged({40, 40})
        .schedule();
    // The mouse-down is taken off the queue here so it can be handed to run as the first event.
    std::optional<Event> down = window.nextEventMatchingMask(LeftMouseDownMask);
    ASSERT_TRUE(down);

    std::vector<Seen> seen;
    TrackingLoop loop(kDragMask);
    // Steps: the down in hand, the drag at 20,20 and the drag at 30,25. The key between them is
    // skipped, and the up at 31,26 ends the loop without a step.
    loop.run(*down, noting(seen));

    ASSERT_EQ(seen.size(), 3u);
    const EventType types[] = {EventType::LeftMouseDown, EventType::LeftMouseDragged, EventType::LeftMouseDragged};
    const Point points[] = {{10, 10}, {20, 20}, {30, 25}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].type, types[i]) << i;
        EXPECT_EQ(seen[i].location.x, points[i].x) << i;
        EXPECT_EQ(seen[i].location.y, points[i].y) << i;
    }
    ASSERT_TRUE(loop.lastEvent());
    EXPECT_TRUE(loop.endedOnMouseUp());
    EXPECT_EQ(loop.lastEvent()->locationInWindow().x, 31);
    // The key and the drag after the release are someone else's.
    EXPECT_EQ(app->queuedEventCount(), 1u);
    std::optional<Event> key = app->nextEventMatchingMask(KeyDownMask, Date::distantPast(), DefaultRunLoopMode, true);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->characters(), u"a");
    // The drag after the release was not taken by the loop; this call still receives it at x=40.
    std::optional<Event> after = window.nextEventMatchingMask(LeftMouseDraggedMask);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->locationInWindow().x, 40);
}

// How each way of running ends: which events are steps, the event it ended on
// and what stays queued.
TEST_F(TrackingLoopTest, EndsOnTheMouseUpAStopOrAnEmptyQueue)
{
    struct Case {
        const char* name;
        bool withFirst;
        bool stepOnUp;
        // Compared with the number of steps already recorded, so 0 stops during the first step and
        // 1 during the second.
        int stopAtStep; // -1: never
        bool released;
        std::vector<EventType> steps;
        EventType endedOn;
        bool endedOnUp;
        std::size_t stillToCome;
    };
    const EventType down = EventType::LeftMouseDown, drag = EventType::LeftMouseDragged,
                    up = EventType::LeftMouseUp;
    const Case cases[] = {
        {"from the queue", false, false, -1, true, {drag, drag}, up, true, 0},
        {"mouse-up as a step", false, true, -1, true, {drag, drag, up}, up, true, 0},
        {"first in hand and mouse-up", true, true, -1, true, {down, drag, drag, up}, up, true, 0},
        {"stopped by a step", true, false, 1, true, {down, drag}, drag, false, 2},
        {"stopped on the first event", false, true, 0, true, {drag}, drag, false, 2},
        {"never released", false, false, -1, false, {drag, drag}, drag, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->resetForTesting();
        Window window(makeRect(0, 0, 100, 100));
        EventScript script(window);
        // The released cases end in a mouse-up; otherwise the queue simply runs dry after the
        // second drag, and the last event is that drag.
        script.mouseDown({10, 10}).after(0.01).mouseDragged({20, 20}).after(0.01).mouseDragged({30, 30});
        if (c.released)
            script.after(0.01).mouseUp({30, 30});
        script.schedule();
        std::optional<Event> first = window.nextEventMatchingMask(LeftMouseDownMask);
        ASSERT_TRUE(first);

        TrackingLoop loop(kDragMask);
        if (c.stepOnUp)
            loop.stepOnMouseUp();
        std::vector<EventType> steps;
        const auto step = [&](const Event& e) {
            // stop is called before the push, so the step that stops the loop is still recorded
            // and becomes lastEvent.
            if (int(steps.size()) == c.stopAtStep)
                loop.stop();
            steps.push_back(e.type());
        };
        if (c.withFirst)
            loop.run(*first, step);
        else
            loop.run(step);
        EXPECT_EQ(steps, c.steps);
        ASSERT_TRUE(loop.lastEvent());
        EXPECT_EQ(loop.lastEvent()->type(), c.endedOn);
        EXPECT_EQ(loop.endedOnMouseUp(), c.endedOnUp);
        EXPECT_EQ(eventsStillToCome(), c.stillToCome);
    }
}

// Periodic events run only while the mouse is outside the tracked view; a
// click made out there is dropped when it comes back, if the gesture asks.
TEST_F(TrackingLoopTest, PeriodicEventsWhileTheMouseIsOutside)
{
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "discarding on reentry" : "keeping what waits");
        app->resetForTesting();
        Window window(makeRect(0, 0, 200, 200));
        addTrackedView(window);
        // Taken before scheduling, so the recorded times share the script's timeline.
        const double start = Clock::now();
        EventScript(window)
            .mouseDown({100, 100})
            .at(0.05).mouseDragged({10, 100}) // out
            .at(0.3).mouseDown({10, 100})     // not tracked: it waits
            .at(0.5).mouseDragged({100, 100}) // back in
            .at(1.0).mouseUp({100, 100})
            .schedule();
        std::optional<Event> down = window.nextEventMatchingMask(LeftMouseDownMask);
        ASSERT_TRUE(down);

        std::vector<Seen> seen;
        TrackingLoop loop(kAutoscrollMask);
        // The expected times below bear out a first delay of 0.1 and a period of 0.1. Leaving at
        // 0.05 gives periodic events at 0.15, 0.25, 0.35 and 0.45. The re-entry at 0.5 comes
        // before the next one at 0.55.
        loop.autoscroll(0.1, 0.1);
        if (discard)
            loop.discardOnReentry(LeftMouseDownMask | LeftMouseUpMask | PeriodicMask);
        loop.run(*down, noting(seen, start));

        std::vector<EventType> types;
        std::vector<double> periodic;
        for (const Seen& s : seen) {
            types.push_back(s.type);
            if (s.type == EventType::Periodic)
                periodic.push_back(s.time);
        }
        const EventType p = EventType::Periodic, drag = EventType::LeftMouseDragged;
        EXPECT_EQ(types, (std::vector<EventType>{EventType::LeftMouseDown, EventType::MouseExited, drag, p, p, p, p,
                                                 EventType::MouseEntered, drag}));
        ASSERT_EQ(periodic.size(), 4u); // 0.15, 0.25, 0.35, 0.45
        EXPECT_NEAR(periodic.front(), 0.15, 1e-9);
        EXPECT_NEAR(periodic.back(), 0.45, 1e-9);
        EXPECT_TRUE(loop.endedOnMouseUp());
        // Periodic events end once the mouse is back inside, and the loop does not leave them
        // running.
        EXPECT_FALSE(Event::periodicEventsRunning());
        EXPECT_EQ(app->queuedEventCount(), discard ? 0u : 1u);
    }
}

// Periodic events stop when the button goes up outside, when a step throws,
// but not when someone else started them.
TEST_F(TrackingLoopTest, StopsOnlyThePeriodicEventsItStarted)
{
    struct Case {
        const char* name;
        bool startedBefore;
        bool throwOnPeriodic;
        bool runningAfter;
    };
    const Case cases[] = {
        {"released outside", false, false, false},
        {"a step throws", false, true, false},
        {"started by the caller", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->resetForTesting();
        Window window(makeRect(0, 0, 200, 200));
        addTrackedView(window);
        const double start = Clock::now();
        EventScript(window)
            .mouseDown({100, 100})
            .at(0.05).mouseDragged({10, 100})
            .at(0.5).mouseUp({10, 100})
            .schedule();
        std::optional<Event> down = window.nextEventMatchingMask(LeftMouseDownMask);
        ASSERT_TRUE(down);
        if (c.startedBefore) {
            // The caller's own periodic events start 10 seconds out, so none arrive during the
            // 0.5-second gesture. The loop must leave them running.
            ASSERT_TRUE(Event::startPeriodicEventsAfterDelay(10.0, 10.0));
        }
        int periodic = 0;
        {
            TrackingLoop loop(kAutoscrollMask);
            loop.autoscroll(0.1, 0.1);
            const auto step = [&](const Event& e) {
                if (e.type() != EventType::Periodic)
                    return;
                ++periodic;
                if (c.throwOnPeriodic)
                    throw std::runtime_error("step failed");
            };
            if (c.throwOnPeriodic)
                EXPECT_THROW(loop.run(*down, step), std::runtime_error);
            else
                loop.run(*down, step);
        }
        EXPECT_EQ(Event::periodicEventsRunning(), c.runningAfter);
        // Only when the loop starts periodic events itself does a step see one, after the exit at
        // 0.05.
        EXPECT_EQ(periodic > 0, !c.startedBefore);
        // The release at 0.5 ends the gesture (a throw ends it sooner), so no case should wait for
        // the caller's 10-second delay.
        EXPECT_LT(Clock::now() - start, 1.0);
        // Stops the caller's periodic events left by "started by the caller", so the next case
        // begins with none running.
        Event::stopPeriodicEvents();
    }
}
