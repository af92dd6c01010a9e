/*
 * Turns the current run loop once: readable sources, then due timers.
 */
#include "appkit/RunLoop.h"

void turnRunLoopOnce()
{
    kit::RunLoop& loop = kit::RunLoop::currentRunLoop();
    loop.serviceInputSources(kit::DefaultRunLoopMode);
    loop.fireDueTimers(kit::DefaultRunLoopMode);
}
