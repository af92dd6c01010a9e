/*
 * Runs the event loop of one mouse gesture. track takes each event of the mask in the tracking
 * run-loop mode and hands it first to watch, which starts periodic events when the mouse exits and
 * stops them when it comes back or the button goes up, and then to the step. The loop ends on the
 * mouse-up, on a stop() from a step, or when no event comes. The builder methods set the options
 * before run. stopPeriodic, called when track ends and from the destructor, stops only the
 * periodic events this loop started.
 */
#include "appkit/TrackingLoop.h"

#include "appkit/Application.h"

namespace kit {

// This still runs when a step's exception leaves track before its own stopPeriodic.
TrackingLoop::~TrackingLoop() { stopPeriodic(); }

TrackingLoop& TrackingLoop::autoscroll(double delay, double period)
{
    autoscroll_ = true;
    delay_ = delay;
    period_ = period;
    return *this;
}

TrackingLoop& TrackingLoop::discardOnReentry(unsigned mask)
{
    reentryDiscardMask_ = mask;
    return *this;
}

TrackingLoop& TrackingLoop::stepOnMouseUp()
{
    stepOnMouseUp_ = true;
    return *this;
}

void TrackingLoop::run(const Step& step)
{
    track(Application::sharedApplication().nextEventMatchingMask(mask_, Date::distantFuture(),
                                                                 EventTrackingRunLoopMode, true),
          step);
}

void TrackingLoop::run(const Event& first, const Step& step) { track(first, step); }

void TrackingLoop::track(std::optional<Event> event, const Step& step)
{
    Application& app = Application::sharedApplication();
    // Both are reset so the same loop can run again, and lastEvent reports this run only.
    stopped_ = false;
    last_.reset();
    while (event) {
        last_ = event;
        // watch sees each event before the step, so periodic events are already on or off when the
        // step handles it.
        watch(*event);
        const bool up = event->type() == EventType::LeftMouseUp;
        // Without stepOnMouseUp, the mouse-up ends the loop unseen by the step, though it is still
        // kept in last_.
        if (up && !stepOnMouseUp_)
            break;
        step(*event);
        // stopped_ is checked after the step, so a stop() from the step takes no further event.
        if (up || stopped_)
            break;
        event = app.nextEventMatchingMask(mask_, Date::distantFuture(), EventTrackingRunLoopMode, true);
    }
    stopPeriodic();
}

void TrackingLoop::watch(const Event& event)
{
    if (!autoscroll_)
        return;
    switch (event.type()) {
    case EventType::MouseExited:
        // Periodic events someone else started are theirs to stop.
        if (!periodic_)
            periodic_ = Application::sharedApplication().startPeriodicEvents(delay_, period_);
        break;
    case EventType::MouseEntered:
        stopPeriodic();
        // Clicks and periodic events that piled up outside are stale now.
        if (reentryDiscardMask_)
            Application::sharedApplication().discardEventsMatchingMask(reentryDiscardMask_, &event);
        break;
    case EventType::LeftMouseUp:
        stopPeriodic();
        break;
    default:
        break;
    }
}

void TrackingLoop::stopPeriodic()
{
    // This is a no-op unless this loop started them, so the destructor's call after track's own
    // call does nothing.
    if (!periodic_)
        return;
    periodic_ = false;
    Application::sharedApplication().stopPeriodicEvents();
}

} // namespace kit
