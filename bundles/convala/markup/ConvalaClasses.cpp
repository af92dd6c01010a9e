/*
 * Makes the bundle's markup classes known in one call, through each class's own initialize: the
 * actor, the dispatch table, then the markup, HTML and interchange-format dispatchers.
 */
#include "bundles/convala/markup/ConvalaClasses.h"

#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"

#include "bundles/convala/markup/ZynActor.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynMarkupDispatcher.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

void ConvalaClasses::initialize()
{
    ZynActor::initialize();
    ZynDispatchTable::initialize();
    ZynMarkupDispatcher::initialize();
    ZynHTMLMarkupDispatcher::initialize();
    ZynICFMarkupDispatcher::initialize();
}
