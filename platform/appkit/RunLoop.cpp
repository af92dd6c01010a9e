/*
 * Keeps the event thread's timers, delayed messages and watched descriptors. fireDueTimers fires
 * what is due in a mode in order of fire time, and limitDateForMode tells the application's wait
 * how long it may last. Delayed messages are one-shot timers whose target and receiver argument
 * are held through weak cells, so forgetTarget can invalidate them when a receiver goes. Input
 * sources are polled without blocking by serviceInputSources and rearmed with the window screen
 * after each pass. Running the loop is the application's event fetch, and ModeScope sets the
 * current mode for a stretch of code.
 */
#include "appkit/RunLoop.h"

#include "appkit/Application.h"
#include "appkit/InputSource.h"
#include "appkit/WindowScreen.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace kit {

namespace {
// As the platform does, a repeating timer waits at least a tenth of a millisecond.
constexpr double kMinimumInterval = 0.0001;

// Negative, infinite or NaN intervals become 0, so such a timer is due at once; repeating timers
// are raised to kMinimumInterval only when they step forward in fire().
double sanitizedInterval(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return 0;
    return seconds;
}
} // namespace

// A delayed message. The target is held through its weak cell, so the request outlives the
// receiver and only checks, when its timer fires, whether the cell still points at a receiver.
struct RunLoop::PerformRequest {
    std::shared_ptr<Receiver*> target;
    std::string selector;
    Object* argument = nullptr;
    // Set when the argument is a receiver: its disappearance drops the message.
    std::shared_ptr<Receiver*> argumentCell;
    // The one-shot timer that delivers it; removeInvalid drops the request as soon as this timer
    // is invalid, fired or cancelled.
    std::shared_ptr<Timer> timer;
};

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(double seconds, Receiver* target,
                                                             const std::string& selector, Object* userInfo,
                                                             bool repeats)
{
    std::shared_ptr<Timer> t(new Timer);
    t->interval_ = sanitizedInterval(seconds);
    t->repeats_ = repeats;
    // Weak, so a target gone by firing time is not messaged: fire() invalidates the timer instead.
    t->target_ = WeakRef<Receiver>(target);
    t->hasTarget_ = true;
    t->selector_ = selector;
    t->userInfo_ = userInfo;
    // Due one interval from now: scheduled at 100.0 with 0.5, it is due at 100.5.
    t->fireTime_ = Clock::now() + t->interval_;
    RunLoop::currentRunLoop().addTimer(t, DefaultRunLoopMode);
    return t;
}

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(double seconds, Callback callback, bool repeats)
{
    auto t = timerWithTimeInterval(seconds, std::move(callback), repeats);
    RunLoop::currentRunLoop().addTimer(t, DefaultRunLoopMode);
    return t;
}

// Makes a timer without scheduling it; it can fire from the loop only after addTimer puts it in a
// mode.
std::shared_ptr<Timer> Timer::timerWithTimeInterval(double seconds, Callback callback, bool repeats)
{
    std::shared_ptr<Timer> t(new Timer);
    t->interval_ = sanitizedInterval(seconds);
    t->repeats_ = repeats;
    t->callback_ = std::move(callback);
    t->fireTime_ = Clock::now() + t->interval_;
    return t;
}

void Timer::invalidate()
{
    valid_ = false;
}

// A NaN date is ignored and the previous fire time kept; a date already past makes the timer due
// on the next pass.
void Timer::setFireDate(Date date)
{
    if (!std::isnan(date.time))
        fireTime_ = date.time;
}

// Does nothing for an invalid timer or when called again from its own callback. The next fire time
// is set before the callback runs, so a callback calling setFireDate or invalidate has the last
// word.
void Timer::fire()
{
    if (!valid_ || firing_)
        return;
    if (repeats_) {
        // Interval 1, due at 10, fired at 13.5: 11 is past, so the next firing is at 14.5 rather
        // than three late ones.
        double step = std::max(interval_, kMinimumInterval);
        fireTime_ += step;
        // Missed firings are skipped, not caught up.
        if (fireTime_ <= Clock::now())
            fireTime_ = Clock::now() + step;
    } else {
        // A one-shot timer is invalid before its callback runs, so removeInvalid drops it once
        // firing_ clears.
        valid_ = false;
    }
    // Keep the timer alive while its callback may drop the last reference.
    auto self = shared_from_this();
    firing_ = true;
    // Clears firing_ on every exit, including the return for a lost target and an exception from
    // the callback.
    struct Reset {
        Timer* t;
        ~Reset() { t->firing_ = false; }
    } reset{this};
    if (hasTarget_) {
        Receiver* target = target_.get();
        // A lost target ends the timer for good, repeating or not.
        if (!target) {
            valid_ = false;
            return;
        }
        target->performSelector(selector_, userInfo_);
    } else if (callback_) {
        callback_(*this);
    }
}

namespace {
// The thread that made the loop: the program's one event thread.
std::thread::id loopThread;
} // namespace

// The thread that first asks for the loop becomes loopThread, which forgetTarget checks against.
RunLoop& RunLoop::currentRunLoop()
{
    // Never destroyed: receivers destroyed during exit still unregister here.
    static auto* loop = [] {
        loopThread = std::this_thread::get_id();
        return new RunLoop;
    }();
    return *loop;
}

// Invalid timers are refused. A timer already listed only gains the mode, so one added under
// several modes keeps a single entry and fires once per due time.
void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, const std::string& mode)
{
    if (!timer || !timer->valid_)
        return;
    timer->modes_.insert(mode);
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end())
        timers_.push_back(timer);
    // A timer added from inside the screen's wait (a Qt signal, such as a
    // choice in a pop-up list) would otherwise wait for the next event.
    detail::WindowScreen::wakeUp();
}

// A timer still inside fire() stays listed even when invalid and goes on a later pass; perform
// requests go as soon as their timer is invalid.
void RunLoop::removeInvalid()
{
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const std::shared_ptr<Timer>& t) { return !t->valid_ && !t->firing_; }),
                  timers_.end());
    performs_.erase(std::remove_if(performs_.begin(), performs_.end(),
                                   [](const std::shared_ptr<PerformRequest>& r) { return !r->timer->valid_; }),
                    performs_.end());
}

// Fires from a copy of the due timers, so callbacks may add or remove timers without disturbing
// the walk, and answers how many fired. The stable sort fires earlier times first and equal times
// in the order added: due at 5.2 and 5.0, the 5.0 one goes first.
int RunLoop::fireDueTimers(const std::string& mode)
{
    removeInvalid();
    double now = Clock::now();
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& t : timers_)
        if (t->valid_ && !t->firing_ && t->modes_.count(mode) && t->fireTime_ <= now)
            due.push_back(t);
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->fireTime_ < b->fireTime_; });
    int fired = 0;
    for (const auto& t : due) {
        // An earlier timer may have invalidated or rescheduled this one.
        if (!t->valid_ || t->firing_ || t->fireTime_ > Clock::now())
            continue;
        t->fire();
        ++fired;
    }
    removeInvalid();
    return fired;
}

// Infinity when no valid timer is in the mode; a timer inside its callback is not counted.
double RunLoop::limitDateForMode(const std::string& mode) const
{
    double limit = std::numeric_limits<double>::infinity();
    for (const auto& t : timers_)
        if (t->valid_ && !t->firing_ && t->modes_.count(mode))
            limit = std::min(limit, t->fireTime_);
    return limit;
}

// True when an event came before beforeDate; unlike runUntilDate, the event is not sent from here.
bool RunLoop::runMode(const std::string& mode, Date beforeDate)
{
    return Application::sharedApplication().nextEventMatchingMask(AnyEventMask, beforeDate, mode, false).has_value();
}

void RunLoop::runUntilDate(Date date)
{
    Application& app = Application::sharedApplication();
    // Stops at the date, or as soon as no event arrives before it.
    while (Clock::now() < date.time) {
        std::optional<Event> e = app.nextEventMatchingMask(AnyEventMask, date, DefaultRunLoopMode, true);
        if (!e)
            break;
        app.sendEvent(*e);
    }
}

// A null target is ignored; an empty mode list means the default mode.
void RunLoop::addPerformRequest(Receiver* target, const std::string& selector, Object* argument, double delay,
                                const std::vector<std::string>& modes)
{
    if (!target)
        return;
    auto request = std::make_shared<PerformRequest>();
    request->target = target->weakCell();
    request->selector = selector;
    request->argument = argument;
    if (auto* r = dynamic_cast<Receiver*>(argument))
        request->argumentCell = r->weakCell();
    // The callback holds only a weak pointer, so the timer does not keep the request alive and a
    // request erased from performs_ never delivers.
    std::weak_ptr<PerformRequest> weak = request;
    request->timer = Timer::timerWithTimeInterval(
        delay,
        [weak](Timer&) {
            auto r = weak.lock();
            if (!r)
                return;
            Receiver* t = *r->target;
            if (!t)
                return;
            // A receiver argument that has gone drops the message rather than sending a destroyed
            // object.
            if (r->argumentCell && !*r->argumentCell)
                return;
            t->performSelector(r->selector, r->argument);
        },
        false);
    performs_.push_back(request);
    for (const auto& mode : modes.empty() ? std::vector<std::string>{DefaultRunLoopMode} : modes)
        addTimer(request->timer, mode);
}

// With no selector, every request for the target is cancelled; otherwise only those whose selector
// and argument pointer both match. Targets are matched by their weak cells.
void RunLoop::cancelPerformRequests(Receiver* target, const std::string* selector, Object* argument)
{
    if (!target)
        return;
    auto cell = target->weakCell();
    for (const auto& r : performs_) {
        if (r->target != cell)
            continue;
        if (selector && (r->selector != *selector || r->argument != argument))
            continue;
        r->timer->invalidate();
    }
    removeInvalid();
}

// Counts requests whose timer is still valid and whose target still lives.
size_t RunLoop::pendingPerformRequestCount() const
{
    return static_cast<size_t>(std::count_if(performs_.begin(), performs_.end(),
                                             [](const auto& r) { return r->timer->valid_ && *r->target; }));
}

// Invalidates requests aimed at the receiver whose cell this is, or carrying it as argument, and
// selector timers whose weak target has cleared.
void RunLoop::forgetTarget(const std::shared_ptr<Receiver*>& cell)
{
    // A receiver that ends on another thread (a second program's client in a
    // test) never was the loop's target, and the loop's lists are not its to
    // walk while the loop runs.
    if (std::this_thread::get_id() != loopThread)
        return;
    for (const auto& r : performs_)
        if (r->target == cell || r->argumentCell == cell)
            r->timer->invalidate();
    for (const auto& t : timers_)
        if (t->hasTarget_ && t->target_.isNull() == false && !t->target_.get())
            t->invalidate();
}

// Answers 0 for a negative descriptor or an empty handler, else the new source's id. The handler
// sits in a shared_ptr so a running handler survives its source's removal.
int RunLoop::addInputSource(int fd, std::function<void()> handler, const std::vector<std::string>& modes)
{
    if (fd < 0 || !handler)
        return 0;
    InputSource source;
    source.id = nextSourceId_++;
    source.fd = fd;
    source.handler = std::make_shared<std::function<void()>>(std::move(handler));
    for (const auto& m : modes.empty() ? std::vector<std::string>{DefaultRunLoopMode} : modes)
        source.modes.insert(m);
    // The screen's wait ends when the descriptor becomes readable.
    source.watch = detail::WindowScreen::watchDescriptor(fd);
    sources_.push_back(std::move(source));
    return sources_.back().id;
}

// An unknown id does nothing.
void RunLoop::removeInputSource(int id)
{
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
        if (it->id != id)
            continue;
        detail::WindowScreen::unwatchDescriptor(it->watch);
        sources_.erase(it);
        return;
    }
}

// Polls this mode's sources with a zero timeout, so it never blocks. Hang-up, error and invalid
// descriptors run the handler too, so it can see the end of its input.
int RunLoop::serviceInputSources(const std::string& mode)
{
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& s : sources_) {
        if (!s.modes.count(mode))
            continue;
        fds.push_back(pollfd{s.fd, POLLIN, 0});
        ids.push_back(s.id);
    }
    if (fds.empty())
        return 0;
    // Nothing ready, or poll failed: each source polled is rearmed so the screen's wait wakes on
    // it again.
    if (::poll(fds.data(), fds.size(), 0) <= 0) {
        for (int id : ids)
            for (const auto& s : sources_)
                if (s.id == id)
                    detail::WindowScreen::rearmDescriptor(s.watch);
        return 0;
    }
    int ran = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        // A handler may have removed this source (or others).
        auto it = std::find_if(sources_.begin(), sources_.end(), [&](const InputSource& s) { return s.id == ids[i]; });
        if (it == sources_.end())
            continue;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            // Copied so the handler lives on while it removes its own source.
            std::shared_ptr<std::function<void()>> handler = it->handler;
            (*handler)();
            ++ran;
        }
        // Looked up again: the handler may have erased entries and so invalidated the iterator.
        it = std::find_if(sources_.begin(), sources_.end(), [&](const InputSource& s) { return s.id == ids[i]; });
        if (it != sources_.end())
            detail::WindowScreen::rearmDescriptor(it->watch);
    }
    return ran;
}

// These free functions reach the current loop for callers that work through detail.
int detail::addInputSource(int fd, std::function<void()> handler, const std::vector<std::string>& modes)
{
    return RunLoop::currentRunLoop().addInputSource(fd, std::move(handler), modes);
}

void detail::removeInputSource(int id)
{
    RunLoop::currentRunLoop().removeInputSource(id);
}

std::shared_ptr<Timer> detail::addRepeatingTimer(double seconds, std::function<void()> callback,
                                                 const std::vector<std::string>& modes)
{
    // Wraps the argument-less callback as a repeating timer.
    auto timer = Timer::timerWithTimeInterval(seconds, [callback = std::move(callback)](Timer&) { callback(); }, true);
    for (const auto& mode : modes.empty() ? std::vector<std::string>{DefaultRunLoopMode} : modes)
        RunLoop::currentRunLoop().addTimer(timer, mode);
    return timer;
}

void detail::invalidateTimer(const std::shared_ptr<Timer>& timer)
{
    if (timer)
        timer->invalidate();
}

double detail::clockNow()
{
    return Clock::now();
}

// Invalidates every timer and drops all perform requests; a timer in the middle of firing stays
// listed until a later removeInvalid.
void RunLoop::reset()
{
    for (const auto& t : timers_)
        t->invalidate();
    removeInvalid();
    performs_.clear();
}

// Sets the loop's mode for the scope's life and restores the previous one on destruction, so
// nested scopes unwind in order.
RunLoop::ModeScope::ModeScope(RunLoop& loop, const std::string& mode) : loop_(loop), previous_(loop.currentMode_)
{
    loop_.currentMode_ = mode;
}

RunLoop::ModeScope::~ModeScope()
{
    loop_.currentMode_ = previous_;
}

} // namespace kit
