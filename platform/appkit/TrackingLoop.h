#pragma once

#include "appkit/Event.h"

#include <functional>
#include <optional>

namespace kit {

// The loop of a modal mouse gesture: until the left button goes up it takes
// the events of its mask from the application's queue in the event-tracking
// mode (so that nothing else is dispatched meanwhile) and hands each to the
// gesture's step. With autoscroll on, periodic events run from the moment the
// mouse leaves the tracked view until it comes back or the button goes up, so
// that a step can scroll while the mouse stands still.
class TrackingLoop {
public:
    using Step = std::function<void(const Event&)>;

    explicit TrackingLoop(unsigned mask) : mask_(mask) {}
    TrackingLoop(const TrackingLoop&) = delete;
    TrackingLoop& operator=(const TrackingLoop&) = delete;
    // Periodic events it started stop with it, a step's exception too.
    ~TrackingLoop();

    // Periodic events `delay` seconds after the mouse-exited event, then one
    // every `period`; the mask should hold the entered, exited and periodic
    // events.
    TrackingLoop& autoscroll(double delay, double period);
    // When the mouse comes back, the events of this mask queued before the
    // mouse-entered event go.
    TrackingLoop& discardOnReentry(unsigned mask);
    // The mouse-up is the last step, for gestures that end where the button
    // goes up rather than where the last drag left them.
    TrackingLoop& stepOnMouseUp();

    // Steps from the next queued event on.
    void run(const Step& step);
    // Steps from `first`, the event in hand that began the gesture, on.
    void run(const Event& first, const Step& step);
    // From a step: the loop ends without taking another event.
    void stop() { stopped_ = true; }

    // The event the loop ended on: the mouse-up, or the last event taken
    // before a step stopped it or no event came.
    const std::optional<Event>& lastEvent() const { return last_; }
    bool endedOnMouseUp() const { return last_ && last_->type() == EventType::LeftMouseUp; }

private:
    void track(std::optional<Event> event, const Step& step);
    // Periodic events on and off as the mouse leaves and comes back.
    void watch(const Event& event);
    void stopPeriodic();

    unsigned mask_;
    bool autoscroll_ = false;
    double delay_ = 0;
    double period_ = 0;
    unsigned reentryDiscardMask_ = 0;
    bool stepOnMouseUp_ = false;
    bool periodic_ = false;
    bool stopped_ = false;
    std::optional<Event> last_;
};

} // namespace kit
