// The interchange-format dispatcher over any bytes, with every code of the
// format read by a handler that checks what it is handed: introducers and
// terminators pair up innermost first, text runs are never empty, and every
// argument lies inside the element's argument string.

#include "FuzzInput.h"

#include "bundles/convala/icf/ICFVocabulary.h"
#include "bundles/convala/markup/ICFMarkupElement.h"
#include "bundles/convala/markup/ZynDispatchRun.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include "core/Object.h"

#include <string>
#include <vector>

namespace {

// A handler registered for every code of the format; it keeps a stack of the introducer texts
// still open across calls.
class Checker : public kit::Object {
public:
    std::string className() const override { return "ICFFuzzChecker"; }

    void check(ZynMarkupElement* base)
    {
        auto* element = dynamic_cast<ICFMarkupElement*>(base);
        if (!element)
            fuzz::fail("an element that is not the format's");
        if (element->isTextRun() && element->textValue().empty())
            fuzz::fail("an empty text run");
        const std::string& value = element->parameterValue();
        // Each argument is a view into the parameter value and must lie within its bytes: with a
        // 10-byte value at v, an argument of 3 bytes at v + 8 ends at v + 11 and fails.
        for (std::string_view argument : element->parameters())
            if (argument.data() < value.data() || argument.data() + argument.size() > value.data() + value.size())
                fuzz::fail("an argument outside the argument string");
        // One byte past MaxParameterBytes is still allowed, and text runs are exempt from the
        // bound.
        if (value.size() > ZynICFMarkupDispatcher::MaxParameterBytes + 1 && !element->isTextRun())
            fuzz::fail("arguments past the bound");
        // Arguments 1 to 3 are parsed as integer, hex and real number; the results are dropped.
        element->intParameter(1);
        element->hexParameter(2);
        element->realParameter(3);
        // A terminator must match the innermost open introducer: with A then B open, a terminator
        // for A fails because B is on top.
        if (element->isIntroducer()) {
            open.push_back(element->text());
            if (open.size() > ZynICFMarkupDispatcher::MaxOpenContainers)
                fuzz::fail("containers deeper than the bound");
        } else if (element->isTerminator()) {
            if (open.empty() || open.back() != element->text())
                fuzz::fail("a terminator that closes no introducer");
            open.pop_back();
        }
    }

    std::vector<std::string> open;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZynDispatchTable table;
    Checker checker;
    // One selector serves every code, and "EOD" is registered in addition to the vocabulary's
    // codes.
    const ZynSelector selector = ZynHandler::addMethod("checkICF:", &Checker::check);
    for (const ICFGroupEntry& entry : icfVocabulary())
        for (std::string_view code : entry.codes)
            table.registerObject(&checker, selector, code);
    table.registerObject(&checker, selector, "EOD");
    ZynICFMarkupDispatcher dispatcher(&table);
    ICFDataSource source(std::string(reinterpret_cast<const char*>(data), size));
    ZynDispatchRun run;
    // The dispatcher returns itself when it runs with a table.
    if (dispatcher.dispatch(source, run) != &dispatcher)
        fuzz::fail("a dispatcher with a table read nothing");
    // Containers nobody reads count as open too, but announce nothing.
    if (checker.open.size() > run.unclosedGroups())
        fuzz::fail("unclosed containers miscounted");
    return 0;
}
