/*
 * Checks the application's event queue, with events scheduled on a virtual clock by EventScript.
 * nextEventMatchingMask, called on a window or on the application, returns the next queued event
 * of the mask and leaves the others queued in order. The application's form also takes a deadline,
 * a run-loop mode and whether to remove the event, and Clock::now() shows how far a wait moved the
 * clock. The tests cover type and mask numbers, peeking and deadlines, posting and discarding,
 * periodic events, mouse moves, closed windows, modifier flags, cursor hiding, close-box work and
 * the activation handler.
 */
#include "AppKitTesting.h"

#include "appkit/Cursor.h"
#include "appkit/EventScript.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

using namespace kit;

TEST(EventTest, TypesAndMasksKeepThePlatformBits)
{
    struct Case {
        EventType type;
        int number;
        unsigned mask;
    } cases[] = {
        {EventType::LeftMouseDown, 1, LeftMouseDownMask},     {EventType::LeftMouseUp, 2, LeftMouseUpMask},
        {EventType::MouseMoved, 5, MouseMovedMask},           {EventType::LeftMouseDragged, 6, LeftMouseDraggedMask},
        {EventType::MouseEntered, 8, MouseEnteredMask},       {EventType::MouseExited, 9, MouseExitedMask},
        {EventType::KeyDown, 10, KeyDownMask},                {EventType::KeyUp, 11, KeyUpMask},
        {EventType::FlagsChanged, 12, FlagsChangedMask},      {EventType::Periodic, 16, PeriodicMask},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.type), c.number);
        EXPECT_EQ(eventMaskFromType(c.type), c.mask);
        // Each type keeps its numeric value, and its mask is the bit at that number. For example,
        // LeftMouseUp at 2 gives 0x4 and LeftMouseDragged at 6 gives 0x40.
        EXPECT_EQ(c.mask, 1u << c.number);
    }
    // The masks the tracking loops pass as numbers.
    EXPECT_EQ(LeftMouseUpMask | LeftMouseDraggedMask, 0x44u);
    EXPECT_EQ(LeftMouseUpMask | LeftMouseDraggedMask | FlagsChangedMask, 0x1044u);
    EXPECT_EQ(LeftMouseUpMask | LeftMouseDraggedMask | MouseEnteredMask | MouseExitedMask | PeriodicMask, 0x10344u);
    EXPECT_EQ(KeyDownMask | KeyUpMask, 0xC00u);
    EXPECT_EQ(LeftMouseDownMask | LeftMouseUpMask | PeriodicMask, 0x10006u);
    EXPECT_EQ(ShiftKeyMask, 0x20000u);
    EXPECT_EQ(AlternateKeyMask, 0x80000u);
    EXPECT_EQ(CommandKeyMask, 0x100000u);
    EXPECT_EQ(UpArrowFunctionKey, 0xF700);
    EXPECT_EQ(DeleteFunctionKey, 0xF728);
}

using EventQueueTest = AppKitTest;

TEST_F(EventQueueTest, DragLoopTakesOnlyMaskedEventsWhileAKeyWaits)
{
    Window window(makeRect(0, 0, 100, 100));
    EventScript(window)
        .mouseDown({10, 10})
        .after(0.01).keyDown(u"a")
        .after(0.01).mouseDragged({20, 20})
        .after(0.01).mouseDragged({30, 30})
        .after(0.01).mouseUp({30, 30})
        .schedule();

    // The window's call waits on the virtual clock and takes only events of its mask. The key at
    // 0.01 is passed over and left queued in place.
    auto down = window.nextEventMatchingMask(LeftMouseDownMask);
    ASSERT_TRUE(down);
    std::vector<EventType> seen;
    for (;;) {
        auto e = window.nextEventMatchingMask(LeftMouseUpMask | LeftMouseDraggedMask);
        ASSERT_TRUE(e);
        seen.push_back(e->type());
        if (e->type() == EventType::LeftMouseUp)
            break;
    }
    EXPECT_EQ(seen, (std::vector<EventType>{EventType::LeftMouseDragged, EventType::LeftMouseDragged,
                                            EventType::LeftMouseUp}));
    // The key is still there, for whoever asks for keys.
    auto key = app->nextEventMatchingMask(KeyDownMask, Date::distantPast(), DefaultRunLoopMode, true);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->characters(), u"a");
    // distantPast means no waiting. With the key taken the queue is empty, so the drags and the
    // release were removed as they were read.
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

TEST_F(EventQueueTest, PeekWithTimeoutSeesADragAndLeavesItQueued)
{
    Window window(makeRect(0, 0, 100, 100));
    EventScript(window).at(0.5).mouseDragged({5, 6}).schedule();
    const Event* before = app->currentEvent();

    // With false this only peeks. The deadline is 2 s ahead, but the wait ends when the drag due
    // at 0.5 arrives, and the event stays queued without becoming the current event.
    auto peeked = app->nextEventMatchingMask(LeftMouseUpMask | LeftMouseDraggedMask,
                                             Date::dateWithTimeIntervalSinceNow(2.0), EventTrackingRunLoopMode, false);
    ASSERT_TRUE(peeked);
    EXPECT_EQ(peeked->type(), EventType::LeftMouseDragged);
    EXPECT_DOUBLE_EQ(Clock::now(), 0.5); // it came at once, not after the timeout
    EXPECT_EQ(app->queuedEventCount(), 1u);
    EXPECT_EQ(app->currentEvent(), before);

    // Taking it with true makes it the current event, and the serial shows it is the same event
    // the peek saw.
    auto taken = app->nextEventMatchingMask(AnyEventMask, Date::distantPast(), EventTrackingRunLoopMode, true);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->serial(), peeked->serial());
    ASSERT_NE(app->currentEvent(), nullptr);
    EXPECT_EQ(app->currentEvent()->serial(), peeked->serial());
}

TEST_F(EventQueueTest, PeekTimesOutWhenNothingComesInTime)
{
    Window window(makeRect(0, 0, 100, 100));
    EventScript(window).at(2.5).mouseUp({1, 1}).schedule();
    // 0x44 asks for a mouse up or drag. The deadline at 2.0 comes before the mouse up due at 2.5,
    // so the wait returns nothing with the clock moved to exactly 2.0.
    auto none = app->nextEventMatchingMask(0x44, Date::dateWithTimeIntervalSinceNow(2.0), EventTrackingRunLoopMode, false);
    EXPECT_FALSE(none);
    EXPECT_DOUBLE_EQ(Clock::now(), 2.0);
    // Waiting without limit still gets it later.
    auto later = window.nextEventMatchingMask(0x44);
    ASSERT_TRUE(later);
    EXPECT_DOUBLE_EQ(Clock::now(), 2.5);
    // On the virtual clock, a wait for what can never come ends rather than hangs.
    EXPECT_FALSE(window.nextEventMatchingMask(0x44));
}

TEST_F(EventQueueTest, PostAtStartOrEndAndDiscardBeforeAnEvent)
{
    // Builds a key event with one character for both character arguments; repeat marks it as
    // auto-repeated.
    auto key = [](EventType type, char16_t c, bool repeat) {
        return Event::keyEventWithType(type, {}, 0, 0, 0, std::u16string(1, c), std::u16string(1, c), repeat);
    };
    // Events posted with false go to the end in order: down a, down b, up b, down c. The
    // application event posted with true goes before them all.
    app->postEvent(key(EventType::KeyDown, 'a', true), false);
    app->postEvent(key(EventType::KeyDown, 'b', true), false);
    app->postEvent(key(EventType::KeyUp, 'b', false), false);
    app->postEvent(key(EventType::KeyDown, 'c', false), false);
    app->postEvent(Event::otherEventWithType(EventType::ApplicationDefined, {}, 0, 0, 0), true);

    // This only peeks, so the application event stays queued.
    auto first = app->nextEventMatchingMask(AnyEventMask, Date::distantPast(), DefaultRunLoopMode, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type(), EventType::ApplicationDefined); // posted at the start

    // Auto-repeated keys already released: drop every key before the key up.
    auto up = app->nextEventMatchingMask(KeyUpMask, Date::distantPast(), EventTrackingRunLoopMode, false);
    ASSERT_TRUE(up);
    // Drops the keys queued before up b, that is down a and down b. Up b itself, down c and the
    // application event, outside the mask, stay.
    app->discardEventsMatchingMask(KeyDownMask | KeyUpMask, &*up);
    std::vector<std::u16string> left;
    while (auto e = app->nextEventMatchingMask(KeyDownMask | KeyUpMask, Date::distantPast(), DefaultRunLoopMode, true))
        left.push_back((e->type() == EventType::KeyUp ? u"up " : u"down ") + e->characters());
    EXPECT_EQ(left, (std::vector<std::u16string>{u"up b", u"down c"}));

    // Without an event, every event of the mask goes.
    app->discardEventsMatchingMask(AnyEventMask, nullptr);
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

// The text selection loop: periodic events start when the mouse leaves the
// view and stop when it comes back.
TEST_F(EventQueueTest, PeriodicEventsOnlyWhileTheMouseIsOutside)
{
    Window window(makeRect(0, 0, 200, 200));
    View* view = window.contentView()->addSubview(std::make_unique<View>(makeRect(50, 50, 100, 100)));
    // The tracking rect covers the view's bounds, (50, 50) to (150, 150) in the window, so (10,
    // 100) is outside and (100, 100) inside.
    view->addTrackingRect(view->bounds(), view, nullptr, true);

    EventScript(window)
        .mouseDown({100, 100})
        .at(0.05).mouseDragged({10, 100}) // out
        .at(0.5).mouseDragged({100, 100}) // back in
        .at(1.0).mouseUp({100, 100})
        .schedule();

    ASSERT_TRUE(window.nextEventMatchingMask(LeftMouseDownMask));
    std::vector<double> periodicTimes;
    double exitedAt = -1, enteredAt = -1;
    int periodicAfterEntry = 0;
    for (;;) {
        // 0x10344 takes mouse up, drag, entered, exited and periodic events.
        auto e = window.nextEventMatchingMask(0x10344);
        ASSERT_TRUE(e);
        if (e->type() == EventType::LeftMouseUp)
            break;
        if (e->type() == EventType::MouseExited) {
            exitedAt = Clock::now();
            // The first periodic event comes 0.1 after the exit at 0.05, then one every 0.1: 0.15,
            // 0.25, 0.35 and 0.45. The stop at 0.5 comes before 0.55.
            EXPECT_TRUE(Event::startPeriodicEventsAfterDelay(0.1, 0.1));
            EXPECT_FALSE(Event::startPeriodicEventsAfterDelay(0.1, 0.1)); // already running
        } else if (e->type() == EventType::MouseEntered) {
            enteredAt = Clock::now();
            Event::stopPeriodicEvents();
            // Drops mouse downs, ups and periodic events queued before the entered event, so none
            // that fired before the stop is read after it.
            window.discardEventsMatchingMask(0x10006, &*e);
        } else if (e->type() == EventType::Periodic) {
            periodicTimes.push_back(Clock::now());
            if (enteredAt >= 0)
                ++periodicAfterEntry;
        }
    }
    Event::stopPeriodicEvents();
    EXPECT_DOUBLE_EQ(exitedAt, 0.05);
    EXPECT_DOUBLE_EQ(enteredAt, 0.5);
    ASSERT_EQ(periodicTimes.size(), 4u); // 0.15, 0.25, 0.35, 0.45
    EXPECT_NEAR(periodicTimes.front(), 0.15, 1e-9);
    EXPECT_NEAR(periodicTimes.back(), 0.45, 1e-9);
    // No periodic event came after the mouse was back inside.
    EXPECT_EQ(periodicAfterEntry, 0);
}

TEST_F(EventQueueTest, MouseMovedEventsOnlyForWindowsThatAcceptThem)
{
    Window a(makeRect(0, 0, 50, 50));
    Window b(makeRect(0, 0, 50, 50));
    // Only a accepts mouse-moved events, so b's move is never delivered.
    a.setAcceptsMouseMovedEvents(true);
    EventScript(a).mouseMoved({1, 1}).schedule();
    EventScript(b).mouseMoved({2, 2}).schedule();
    a.setAcceptsMouseMovedEvents(true);

    auto e = app->nextEventMatchingMask(MouseMovedMask, Date::distantPast(), DefaultRunLoopMode, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowNumber(), a.windowNumber());
    // Exactly one move arrives, a's, and the second call finds none.
    EXPECT_FALSE(app->nextEventMatchingMask(MouseMovedMask, Date::distantPast(), DefaultRunLoopMode, true));

    a.setAcceptsMouseMovedEvents(false);
    EventScript(a).mouseMoved({3, 3}).schedule();
    // With acceptance turned off, a's new move is not delivered either.
    EXPECT_FALSE(app->nextEventMatchingMask(MouseMovedMask, Date::distantPast(), DefaultRunLoopMode, true));
}

TEST_F(EventQueueTest, EventsForAClosedWindowGoNowhereAndBlockNothing)
{
    auto doomed = std::make_unique<Window>(makeRect(0, 0, 50, 50));
    Window other(makeRect(0, 0, 50, 50));
    EventScript(*doomed).mouseDown({1, 1}).keyDown(u"x").at(1.0).keyDown(u"y").schedule();
    EventScript(other).at(2.0).keyDown(u"z").schedule();

    // The mouse down is peeked and copied. Closing its window makes the copy's window null, and
    // sending it is tried both after the close and after the window is destroyed.
    auto early = app->nextEventMatchingMask(LeftMouseDownMask, Date::distantPast(), DefaultRunLoopMode, false);
    ASSERT_TRUE(early);
    Event kept = *early;
    doomed->close();
    EXPECT_EQ(kept.window(), nullptr);
    app->sendEvent(kept); // nothing to send it to; must not crash
    doomed.reset();
    app->sendEvent(kept);

    // x and y, meant for the closed window, never arrive. The first key delivered is z at 2.0 from
    // other, and nothing is left queued, the peeked mouse down included.
    auto e = app->nextEventMatchingMask(KeyDownMask, Date::distantFuture(), DefaultRunLoopMode, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->characters(), u"z");
    EXPECT_EQ(e->window(), &other);
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

// A window its program keeps comes back when ordered front after its close
// box closed it (a panel reopened from its menu), with its events and its
// place in the application's list of windows.
TEST_F(EventQueueTest, AClosedWindowOrderedFrontAgainComesBack)
{
    Window panel(makeRect(0, 0, 50, 50));
    panel.makeKeyAndOrderFront();
    panel.performClose();
    ASSERT_TRUE(panel.isClosed());
    EXPECT_FALSE(panel.isVisible());
    // Tells whether the panel is in the application's list of windows.
    const auto listed = [&] {
        const std::vector<Window*> windows = app->windows();
        return std::find(windows.begin(), windows.end(), &panel) != windows.end();
    };
    EXPECT_FALSE(listed());

    // Ordering the closed panel front reopens it: it is no longer closed, it is visible, key and
    // listed again, and events scripted for it are delivered to it.
    panel.makeKeyAndOrderFront();
    EXPECT_FALSE(panel.isClosed());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_TRUE(listed());
    EventScript(panel).keyDown(u"k").schedule();
    auto e = app->nextEventMatchingMask(KeyDownMask, Date::distantFuture(), DefaultRunLoopMode, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->window(), &panel);
}

TEST_F(EventQueueTest, CurrentEventCarriesTheModifierFlags)
{
    Window window(makeRect(0, 0, 50, 50));
    EventScript(window).keyDown(u"q", ShiftKeyMask | AlternateKeyMask).schedule();
    auto e = window.nextEventMatchingMask(KeyDownMask);
    ASSERT_TRUE(e);
    ASSERT_NE(app->currentEvent(), nullptr);
    // Taking the event makes it current, and both its flags and the global
    // currentEventModifierFlags report Shift and Alternate.
    EXPECT_EQ(app->currentEvent()->modifierFlags(), ShiftKeyMask | AlternateKeyMask);
    EXPECT_EQ(currentEventModifierFlags(), ShiftKeyMask | AlternateKeyMask);
}

TEST_F(EventQueueTest, CursorHiddenUntilTheMouseMoves)
{
    Window window(makeRect(0, 0, 50, 50));
    Cursor::setHiddenUntilMouseMoves(true);
    EventScript(window).keyDown(u"k").after(0.1).mouseMoved({4, 4}).schedule();
    ASSERT_TRUE(window.nextEventMatchingMask(KeyDownMask));
    // A key event leaves the cursor hidden.
    EXPECT_TRUE(Cursor::isHiddenUntilMouseMoves());
    // The window takes no mouse-moved events, yet the move shows the cursor.
    EXPECT_FALSE(app->nextEventMatchingMask(MouseMovedMask, Date::dateWithTimeIntervalSinceNow(1.0), DefaultRunLoopMode, true));
    // Nothing arrives during the 1 s wait, yet the move at 0.1 already ended the hiding.
    EXPECT_FALSE(Cursor::isHiddenUntilMouseMoves());
}

TEST_F(EventQueueTest, LongWorkAnswersTheCloseBoxBetweenItsStepsAndTakesNoInput)
{
    Window window(makeRect(0, 0, 100, 100));
    window.orderFront(nullptr);
    ASSERT_NE(window.screen(), nullptr);
    // The window's delegate stops the work its window shows, as a document
    // being read does when its window is closed.
    class Stopper : public Receiver {
    public:
        std::string className() const override { return "Stopper"; }
        using Receiver::setAction;
    } stopper;
    int asked = 0;
    // Counts the questions and raises WorkStopped, which displayDuringWork lets out to its caller.
    stopper.setAction("windowShouldClose:", [&](Object*) -> Object* {
        ++asked;
        Exception::raise("WorkStopped", "the window was closed");
    });
    window.setDelegate(&stopper);
    Application& app = Application::sharedApplication();
    // A key given before the work began waits for it; one given meanwhile
    // is not taken.
    app.postEvent(Event::keyEventWithType(EventType::KeyDown, {}, 0, Clock::now(), window.windowNumber(), u"a", u"a",
                                          false),
                  false);
    // b is posted straight to the screen's Qt widget, the way a key typed during the work would
    // arrive.
    QCoreApplication::postEvent(window.screen()->widget(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b")));
    // The close box is pressed before the work runs, so displayDuringWork finds it pressed and
    // asks the delegate, whose exception ends the work.
    window.screen()->pressCloseBox();
    try {
        app.displayDuringWork();
        ADD_FAILURE() << "the close box did not stop the work";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), "WorkStopped");
    }
    EXPECT_EQ(asked, 1);
    std::vector<std::u16string> keys;
    while (auto e = app.nextEventMatchingMask(KeyDownMask, Date::dateWithTimeIntervalSinceNow(0), DefaultRunLoopMode, true))
        keys.push_back(e->characters());
    // Only a, queued before the work, is left; b never reaches the queue.
    EXPECT_EQ(keys, std::vector<std::u16string>{u"a"});
    // Without a close box the work goes on.
    EXPECT_NO_THROW(app.displayDuringWork());
    // stopper, declared after the window, is destroyed first, so the window's delegate is cleared
    // beforehand.
    window.setDelegate(nullptr);
}

// Mended: each handler set stayed connected, so a program that set a new
// delegate's handler (a second start in one process) still called the
// old delegate's, gone by then, when it became active.
TEST_F(EventQueueTest, OnlyTheLastActivationHandlerSetHearsTheProgramBecomeActive)
{
    // The handlers react to the Qt application's state signal, which the test emits by hand.
    auto* qt = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(qt, nullptr);
    Application& app = Application::sharedApplication();
    int first = 0, second = 0;
    app.setDidBecomeActiveHandler([&first] { ++first; });
    // Setting a second handler replaces the first.
    app.setDidBecomeActiveHandler([&second] { ++second; });
    emit qt->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // None set: no one hears it.
    app.setDidBecomeActiveHandler(nullptr);
    emit qt->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(second, 1);
}
