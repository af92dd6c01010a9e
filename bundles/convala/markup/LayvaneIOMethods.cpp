/*
 * Each accessor makes its object on the first call, in a function-local static, and hands out a
 * raw pointer that stays valid until the program ends. C++ runs that first construction once, even
 * when threads race. The three dispatchers are each built over the table that markupDispatchTable
 * returns, so all of them share one keyword table.
 */
#include "bundles/convala/markup/LayvaneIOMethods.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"

#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynMarkupDispatcher.h"

#include <memory>

RTFContext* LayvaneIOMethods::rtfContext()
{
    static const std::unique_ptr<RTFContext> context = std::make_unique<RTFContext>();
    return context.get();
}

ZynDispatchTable* LayvaneIOMethods::markupDispatchTable()
{
    static const std::unique_ptr<ZynDispatchTable> table = std::make_unique<ZynDispatchTable>();
    return table.get();
}

ZynMarkupDispatcher* LayvaneIOMethods::markupDispatcher()
{
    // Calling markupDispatchTable here builds the table first if nobody has yet, so this
    // dispatcher and the others get the same object.
    static const std::unique_ptr<ZynMarkupDispatcher> dispatcher =
        std::make_unique<ZynMarkupDispatcher>(markupDispatchTable());
    return dispatcher.get();
}

ZynHTMLMarkupDispatcher* LayvaneIOMethods::htmlMarkupDispatcher()
{
    static const std::unique_ptr<ZynHTMLMarkupDispatcher> dispatcher =
        std::make_unique<ZynHTMLMarkupDispatcher>(markupDispatchTable());
    return dispatcher.get();
}

ZynICFMarkupDispatcher* LayvaneIOMethods::icfMarkupDispatcher()
{
    static const std::unique_ptr<ZynICFMarkupDispatcher> dispatcher =
        std::make_unique<ZynICFMarkupDispatcher>(markupDispatchTable());
    return dispatcher.get();
}
