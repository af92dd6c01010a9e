#pragma once

// Memory that runs out: an allocation refused (std::bad_alloc) or a
// container asked to grow past what it can hold (std::length_error). A
// command that meets it ends as one that failed; the program goes on.

#include <exception>
#include <functional>
#include <new>
#include <stdexcept>

namespace kit {

inline bool isMemoryShortage(const std::exception& failure)
{
    return dynamic_cast<const std::bad_alloc*>(&failure) || dynamic_cast<const std::length_error*>(&failure);
}

// Runs the step; false when memory ran out on the way. Any other failure
// goes on to the caller.
template <class Step>
bool ranWithinMemory(Step&& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& failure) {
        if (!isMemoryShortage(failure))
            throw;
    }
    return false;
}

// Putting things back once memory has run out needs memory of its own: a
// block set aside at start-up is given back to the system while the step
// runs, and set aside again after it (when memory allows; else before the
// next step). False when memory ran out all the same.
bool ranWithReserve(const std::function<void()>& step);

// Sets the reserve aside again when a shortage left it spent: the event
// loop asks before each event, once the failed command has given back
// what it held, so that the next shortage finds the room there.
void restoreReserve();

// While one lives, a refused allocation does not throw: the program's
// new-handler gives the reserve back and the allocation is asked again.
// Around calls into code that cannot carry an exception out (Qt's: many of
// its functions are noexcept, and none undoes what it began), after a check
// that there is room for them; only a shortage larger than the reserve
// still throws. The reserve is set aside again when the last one ends.
class NoThrowCalls {
public:
    NoThrowCalls();
    ~NoThrowCalls();
    NoThrowCalls(const NoThrowCalls&) = delete;
    NoThrowCalls& operator=(const NoThrowCalls&) = delete;

private:
    std::new_handler previous_ = nullptr;
};

// The step inside NoThrowCalls; what it answers.
template <class Step>
decltype(auto) withoutThrowing(Step&& step)
{
    const NoThrowCalls calls;
    return step();
}

} // namespace kit
