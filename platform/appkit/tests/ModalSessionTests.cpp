/*
 * Tests step-by-step modal sessions, the progress pie's ratio and drawing, and window titles built
 * from a represented file path, all through the AppKitTest fixture's app and alerts. Modal tests
 * begin a session for a window and queue synthetic mouse or window events. They then call
 * runModalSession once per step and read the response. A live session answers
 * RunContinuesResponse, a handled stop gives the code passed to stopModalWithCode, and a session
 * that has ended or is not innermost gives RunAbortedResponse. The pie tests set ratios and sample
 * rendered pixels, and the title tests compare title and representedFilename over a table of
 * paths.
 */
#include "AppKitTesting.h"

#include "appkit/Button.h"
#include "appkit/Panel.h"
#include "appkit/ProgressPie.h"
#include "appkit/Window.h"

#include <cmath>
#include <limits>

using namespace kit;

namespace {

// The view's bounds go through convertRectToView with a null target view, and the midpoint of the
// result is used as a click point. The tests below expect clicks at this point to reach the view,
// so this is the space the posted mouse events use.
Point centre(const View& v)
{
    Rect r = v.convertRectToView(v.bounds(), nullptr);
    return {midX(r), midY(r)};
}

// Queues a press and then a release at the same point for the given window number. Nothing is
// handled until a session step or run loop takes the events from the queue.
void click(Application& app, const Window& window, Point at)
{
    app.postEvent(Event::mouseEventWithType(EventType::LeftMouseDown, at, 0, Clock::now(), window.windowNumber()), false);
    app.postEvent(Event::mouseEventWithType(EventType::LeftMouseUp, at, 0, Clock::now(), window.windowNumber()), false);
}

// Answers actions it is given at any time.
class Target : public ActionRecorder {
public:
    using ActionRecorder::ActionRecorder;
    using kit::Receiver::setAction;
};

} // namespace

// ---- Modal sessions run a step at a time.

using ModalSessionTest = AppKitTest;

// An empty queue makes each step return at once. A queued click whose action calls
// stopModalWithCode(7) makes the step that handles it return 7.
TEST_F(ModalSessionTest, EachStepHandlesWhatWaitsAndAStopEndsTheSessionWithItsCode)
{
    Window panel(makeRect(0, 0, 200, 100));
    // addSubview hands back a pointer to the view it now owns, and the cast is back to the Button
    // just made.
    auto* stop = static_cast<Button*>(panel.contentView()->addSubview(std::make_unique<Button>(makeRect(20, 20, 80, 24), "Stop")));
    Target target({"stop:"});
    // The action records the call before it stops the session, so a count of 1 proves the handler
    // ran in the step that returned 7.
    target.setAction("stop:", [&](Object* sender) -> Object* {
        target.calls.push_back({"stop:", sender});
        app->stopModalWithCode(7);
        return nullptr;
    });
    stop->setTarget(&target);
    stop->setAction("stop:");

    // A refused begin answers 0 (see the last modal test), so a positive value is a usable session
    // id.
    const int session = app->beginModalSessionForWindow(&panel);
    ASSERT_GT(session, 0);
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_EQ(app->modalWindow(), &panel);
    // Nothing waits: the step comes back at once.
    EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);
    EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);

    // The click is only queued here; the runModalSession call below is what dispatches it.
    click(*app, panel, centre(*stop));
    EXPECT_EQ(app->runModalSession(session), 7);
    EXPECT_EQ(target.count("stop:"), 1);
    // Ending is a separate call made after the stop code has been read. After it, no window is
    // modal.
    app->endModalSession(session);
    EXPECT_EQ(app->modalWindow(), nullptr);
    // An ended session runs no more.
    EXPECT_EQ(app->runModalSession(session), RunAbortedResponse);
}

// A click in a non-modal window must not reach its button during the session. The app beeps once
// through the fixture's alerts.
TEST_F(ModalSessionTest, ClicksInOtherWindowsAreDroppedWithABeep)
{
    Window panel(makeRect(0, 0, 200, 100));
    Window other(makeRect(300, 0, 200, 100));
    auto* button = static_cast<Button*>(other.contentView()->addSubview(std::make_unique<Button>(makeRect(20, 20, 80, 24), "Go")));
    Target target({"go:"});
    button->setTarget(&target);
    button->setAction("go:");
    other.orderFront();

    const int session = app->beginModalSessionForWindow(&panel);
    click(*app, other, centre(*button));
    EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);
    EXPECT_EQ(target.count("go:"), 0);
    EXPECT_EQ(alerts->beeps(), 1);
    // An empty queue shows the click was consumed and discarded, not kept back for after the
    // session.
    EXPECT_EQ(app->queuedEventCount(), 0u);
    app->endModalSession(session);
}

// A panel that works when modal (the font panel beside a dialog that
// chooses a font) takes its clicks and may take the keys while another
// window runs modally; the actions it sends with no target reach the modal
// window before the main one behind it. A panel that does not work when
// modal stays shut out.
TEST_F(ModalSessionTest, APanelThatWorksWhenModalTakesInputAndServesTheModalWindow)
{
    // The document is key and main, and its responder chain ends at documentTarget. The dialog's
    // chain ends at dialogTarget, so each pick: count shows which chain answered.
    Window document(makeRect(0, 0, 300, 200));
    Target documentTarget({"pick:"});
    document.setNextResponder(&documentTarget);
    document.makeKeyAndOrderFront();
    ASSERT_EQ(app->mainWindow(), &document);

    Panel dialog(makeRect(320, 0, 200, 100));
    Target dialogTarget({"pick:"});
    dialog.setNextResponder(&dialogTarget);

    struct Case {
        bool worksWhenModal;
        int clicks;       // the palette's button, clicked during the run
        bool becomesKey;  // the desktop activates the palette
        int dialogPicks;  // pick: sent with no target from the palette
        int documentPicks;
    };
    // A palette that works when modal gets its click, becomes key and routes an untargeted pick:
    // to the dialog. One that does not work when modal gets none of these.
    const Case cases[] = {
        {true, 1, true, 1, 0},
        {false, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worksWhenModal);
        Panel palette(makeRect(540, 0, 200, 100));
        palette.setWorksWhenModal(c.worksWhenModal);
        auto* button = static_cast<Button*>(
            palette.contentView()->addSubview(std::make_unique<Button>(makeRect(20, 20, 80, 24), "Go")));
        Target target({"go:"});
        button->setTarget(&target);
        button->setAction("go:");
        palette.orderFront();
        // The targets outlive the loop, so their counts are cleared before each case.
        documentTarget.calls.clear();
        dialogTarget.calls.clear();

        const int session = app->beginModalSessionForWindow(&dialog);
        click(*app, palette, centre(*button));
        EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);
        EXPECT_EQ(target.count("go:"), c.clicks);
        // A window-activated event for the palette, as the desktop would send it. The next step
        // handles it and decides whether the palette may become key.
        app->postEvent(Event::otherEventWithType(EventType::AppKitDefined, {}, 0, Clock::now(), palette.windowNumber(),
                                                 WindowActivatedSubtype, palette.windowNumber()),
                       false);
        EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);
        EXPECT_EQ(palette.isKeyWindow(), c.becomesKey);
        // The action has no target and is sent from the palette. The expected counts show the
        // dialog's chain answers, not the document's, even though the document is the main window.
        if (c.becomesKey)
            app->sendAction("pick:", nullptr, &palette);
        EXPECT_EQ(dialogTarget.count("pick:"), c.dialogPicks);
        EXPECT_EQ(documentTarget.count("pick:"), c.documentPicks);
        app->endModalSession(session);
    }
}

// A timer that posts a click during a step leaves that click for the following step. A timer
// scheduled only for the default mode never fires inside the session.
TEST_F(ModalSessionTest, WhatAStepPostsOrSchedulesWaitsForTheNextStep)
{
    Window panel(makeRect(0, 0, 200, 100));
    auto* button = static_cast<Button*>(panel.contentView()->addSubview(std::make_unique<Button>(makeRect(20, 20, 80, 24), "Again")));
    Target target({"again:", "tick:", "idle:"});
    button->setTarget(&target);
    button->setAction("again:");
    // A timer of the modal mode clicks the button once more; one of the
    // default mode does not fire inside the session.
    target.performSelector("tick:", nullptr, 0.0, {ModalPanelRunLoopMode});
    target.performSelector("idle:", nullptr, 0.0);
    const int session = app->beginModalSessionForWindow(&panel);
    // The handler is installed before any step runs, so the timer firing in the first step uses
    // it.
    target.setAction("tick:", [&](Object* sender) -> Object* {
        target.calls.push_back({"tick:", sender});
        click(*app, panel, centre(*button));
        return nullptr;
    });

    // The first step handles the empty queue, then fires tick:, whose click is queued behind it.
    EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);
    EXPECT_EQ(target.count("tick:"), 1);
    EXPECT_EQ(target.count("again:"), 0); // queued by the timer, after the events
    EXPECT_EQ(app->runModalSession(session), RunContinuesResponse);
    EXPECT_EQ(target.count("again:"), 1);
    // idle: stays pending because steps run only in the modal panel mode.
    EXPECT_EQ(target.count("idle:"), 0);
    app->endModalSession(session);
}

// Sessions nest: only the most recent one may step. Ending an outer session also ends every
// session begun after it.
TEST_F(ModalSessionTest, OnlyTheInnermostSessionRunsAndEndingOneEndsThoseBegunAfterIt)
{
    Window outer(makeRect(0, 0, 200, 100));
    Window inner(makeRect(300, 0, 200, 100));
    const int first = app->beginModalSessionForWindow(&outer);
    const int second = app->beginModalSessionForWindow(&inner);
    EXPECT_NE(first, second);
    // The outer session is not innermost, so its step is refused with RunAbortedResponse.
    EXPECT_EQ(app->runModalSession(first), RunAbortedResponse);
    EXPECT_EQ(app->runModalSession(second), RunContinuesResponse);
    // Ending first also ends second, which was begun after it. That clears the modal window and
    // makes second abort.
    app->endModalSession(first);
    EXPECT_EQ(app->modalWindow(), nullptr);
    EXPECT_EQ(app->runModalSession(second), RunAbortedResponse);

    Window closed(makeRect(0, 0, 100, 100));
    closed.close();
    // A closed window and a null window are both refused with 0.
    EXPECT_EQ(app->beginModalSessionForWindow(&closed), 0);
    EXPECT_EQ(app->beginModalSessionForWindow(nullptr), 0);
}

// ---- The progress pie.

using ProgressPieTest = AppKitTest;

TEST_F(ProgressPieTest, TheRatioStaysBetweenNoneAndAll)
{
    const struct {
        float given;
        float kept;
    } cases[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        ProgressPie pie(makeRect(0, 0, 40, 40));
        pie.setRatio(0.25f);
        pie.setRatio(c.given);
        // Exact float equality holds because the clamped results are exact constants.
        EXPECT_EQ(pie.ratio(), c.kept) << c.given;
    }
}

TEST_F(ProgressPieTest, TheDoneSliceGrowsClockwiseFromTheTop)
{
    Window window(makeRect(0, 0, 100, 100));
    auto* pie = static_cast<ProgressPie*>(window.contentView()->addSubview(std::make_unique<ProgressPie>(makeRect(0, 0, 100, 100))));
    // A pixel counts as dark when its low byte is below 0x80.
    auto dark = [&](int x, int y) { return (window.backingPixel(x, y) & 0xFF) < 0x80; };
    // Points at one o'clock, four o'clock, seven o'clock and eleven o'clock.
    const int oneOClock[2] = {65, 80}, fourOClock[2] = {80, 35}, sevenOClock[2] = {35, 20}, elevenOClock[2] = {35, 80};
    // The other points sit at about 0.324, 0.574 and 0.926 of a turn. For example, 0.5 covers one
    // and four o'clock but not seven.
    const struct {
        float ratio;
        bool one, four, seven, eleven;
    } cases[] = {{0.0f, false, false, false, false},
                 {0.2f, true, false, false, false},
                 {0.5f, true, true, false, false},
                 {0.75f, true, true, true, false},
                 {1.0f, true, true, true, true}};
    for (const auto& c : cases) {
        pie->setRatio(c.ratio);
        // The window is redrawn into its backing store before the pixels are sampled.
        window.display();
        EXPECT_EQ(dark(oneOClock[0], oneOClock[1]), c.one) << c.ratio;
        EXPECT_EQ(dark(fourOClock[0], fourOClock[1]), c.four) << c.ratio;
        EXPECT_EQ(dark(sevenOClock[0], sevenOClock[1]), c.seven) << c.ratio;
        EXPECT_EQ(dark(elevenOClock[0], elevenOClock[1]), c.eleven) << c.ratio;
    }
}

// ---- Titles of represented files.

using RepresentedFileTest = AppKitTest;

// The last path component comes first, then an em dash and its folder. A trailing slash is
// ignored, a path without a slash is used as is, and "/" stays "/". representedFilename keeps the
// string exactly as given.
TEST_F(RepresentedFileTest, TheNameComesFirstThenItsFolder)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {{"/home/me/data.csv * Merge Data 3 X 4", "data.csv * Merge Data 3 X 4 \u2014 /home/me"},
                 {"Merge Tool * Merge Data 0 X 0", "Merge Tool * Merge Data 0 X 0"},
                 {"/letter.syb", "letter.syb \u2014 /"},
                 {"/home/me/folder/", "folder \u2014 /home/me"},
                 {"/", "/"}};
    for (const auto& c : cases) {
        Window window(makeRect(0, 0, 100, 100));
        window.setTitleWithRepresentedFilename(c.path);
        EXPECT_EQ(window.title(), c.title);
        EXPECT_EQ(window.representedFilename(), c.path);
    }
}
