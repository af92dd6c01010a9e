/*
 * Hands out one process-wide DispatchDBMarkupHook, built on the first call.
 */
#include "app/MergeDataSource.h"

DispatchDBMarkupHook& dispatchDBMarkupHook()
{
    static DispatchDBMarkupHook hook;
    return hook;
}
