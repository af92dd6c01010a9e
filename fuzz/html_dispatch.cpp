// The HTML reader's scanner over any bytes, with a counting handler
// registered for every tag of the HTML vocabulary. However the read ends,
// the table is left as it was, and no element stands for nothing read.

#include "FuzzInput.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"

#include "bundles/convala/html/HTMLImportMethods.h"
#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"
#include "bundles/convala/markup/HTMLMarkupElement.h"
#include "bundles/convala/markup/HTMLMarkupStream.h"

#include "foundation/StyleChar.h"

#include <string>
#include <vector>

namespace {

class TagCounter : public kit::Object {
public:
    std::string className() const override { return "FuzzTagCounter"; }
    kit::Object* count(HTMLMarkupElement* element)
    {
        if (!element)
            return this;
        ++elements;
        // Reading the parameters must stay within what the tag holds.
        for (const std::string& parameter : element->parameters())
            if (parameter.empty() || parameter.size() > ZynHTMLMarkupDispatcher::MaxParameterLength)
                fuzz::fail("an empty or oversized parameter");
        if (element->isTextRun() && element->parameterValue().empty())
            fuzz::fail("an empty text run");
        return this;
    }
    static ZynSelector selector() { return ZynHandler::addMethod("countTags:", &TagCounter::count); }
    long elements = 0;
};

struct Setting {
    ZynDispatchTable table;
    TagCounter counter;
    ZynHTMLMarkupDispatcher dispatcher{&table};
    std::vector<std::string> words;
    Setting()
    {
        for (const char* const* list :
             {HTMLImportMethods::documentHTMLKeywordList, HTMLImportMethods::graphicHTMLKeywordList,
              HTMLImportMethods::tableSetupHTMLKeywordList, HTMLImportMethods::unsupportedHTMLKeywordList,
              HTMLImportMethods::tableHTMLKeywordList, HTMLImportMethods::textHTMLKeywordList,
              HTMLImportMethods::paragraphHTMLKeywordList, HTMLImportMethods::autonumberHTMLKeywordList,
              HTMLImportMethods::paragraphStyleHTMLKeywordList, HTMLImportMethods::rulerHTMLKeywordList,
              HTMLImportMethods::charStyleHTMLKeywordList})
            for (const char* const* word = list; *word; ++word) {
                table.registerObject(&counter, TagCounter::selector(), *word);
                words.emplace_back(*word);
            }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting s;
    const ZynDispatchTable::Depths before = s.table.depths();
    s.counter.elements = 0;
    HTMLMarkupStream stream(std::string(reinterpret_cast<const char*>(data), size));
    // The first byte's low bit: pasted (UTF-8 known) rather than opened.
    if (size > 0 && (data[0] & 1))
        stream.setKnownCharset(std::string("UTF-8"));
    ZynDispatchRun run;
    s.dispatcher.dispatch(&stream, run);
    for (const std::string& word : s.words)
        if (s.table.depths().depthOf(word) != before.depthOf(word))
            fuzz::fail("a registration outlived the read");
    // Every element stands for at least one byte read (UTF-16 pages two).
    if (static_cast<std::size_t>(s.counter.elements) > size)
        fuzz::fail("more elements than bytes");
    return 0;
}
