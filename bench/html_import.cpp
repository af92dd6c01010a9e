// Reading HTML: the scanner alone with a counting handler for every tag of
// the HTML vocabulary, and whole pages opened into a new document with
// their layout, at growing sizes to show that the time grows with the page
// and no faster; once with paragraphs, once with text in SPANs only (one
// paragraph: a SPAN is no block).

#include "LaidOutDocument.h"

#include "bundles/convala/html/HTMLImportMethods.h"
#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"
#include "bundles/convala/markup/HTMLMarkupElement.h"
#include "bundles/convala/markup/HTMLMarkupStream.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A page of about `bytes` bytes: UTF-8 with accents, bold, italic, links,
// references, a script and a style block; paragraphs in P, or SPANs.
std::string makePage(std::size_t bytes, bool paragraphs)
{
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Banc d'essai</title>"
                       "<style>p { margin: 1em } .x > b { color: red }</style>"
                       "<script>var a = 1; if (a < 2) { a = \"</b>\"; }</script></head><body>";
    const char* open = paragraphs ? "<p>" : "<span>";
    const char* close = paragraphs ? "</p>\n" : "</span>\n";
    for (int n = 0; page.size() < bytes; ++n) {
        page += open;
        page += "Le caf\xC3\xA9 de la r\xC3\xA9gion est <b>tr\xC3\xA8s</b> bon, <i>d\xC3\xA9j\xC3\xA0</i> servi &amp; "
                "appr\xC3\xA9" "ci\xC3\xA9 &eacute;t&eacute; comme hiver. Voir <a href=\"page" +
                std::to_string(n) + ".html\">la suite</a> &mdash; 5 &lt; 6 &copy; na&iuml;ve.";
        page += close;
    }
    page += "</body></html>";
    return page;
}

class Counter : public kit::Object {
public:
    std::string className() const override { return "BenchHTMLCounter"; }
    kit::Object* count(HTMLMarkupElement* element)
    {
        ++elements;
        bytes += long(element->parameterValue().size());
        return this;
    }
    long elements = 0;
    long bytes = 0;
};

void BM_ScanHTML(benchmark::State& state)
{
    const auto page = std::make_shared<const std::string>(makePage(8 << 20, true));
    ZynDispatchTable table;
    Counter counter;
    const ZynSelector selector = ZynHandler::addMethod("benchCount:", &Counter::count);
    for (const char* const* list :
         {HTMLImportMethods::documentHTMLKeywordList, HTMLImportMethods::graphicHTMLKeywordList,
          HTMLImportMethods::tableSetupHTMLKeywordList, HTMLImportMethods::unsupportedHTMLKeywordList,
          HTMLImportMethods::tableHTMLKeywordList, HTMLImportMethods::textHTMLKeywordList,
          HTMLImportMethods::paragraphHTMLKeywordList, HTMLImportMethods::autonumberHTMLKeywordList,
          HTMLImportMethods::paragraphStyleHTMLKeywordList, HTMLImportMethods::rulerHTMLKeywordList,
          HTMLImportMethods::charStyleHTMLKeywordList})
        for (const char* const* word = list; *word; ++word)
            table.registerObject(&counter, selector, *word);
    ZynHTMLMarkupDispatcher dispatcher(&table);
    for (auto _ : state) {
        HTMLMarkupStream stream(page);
        ZynDispatchRun run;
        dispatcher.dispatch(&stream, run);
        if (run.lostData())
            state.SkipWithError("the page lost data");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page->size()));
    state.counters["elements"] = double(counter.elements) / double(state.iterations());
}
BENCHMARK(BM_ScanHTML)->Unit(benchmark::kMillisecond);

// Opens the page into a new document as a file is opened, and lays it out.
int open(benchmark::State& state, const std::string& page)
{
    state.PauseTiming();
    BenchDocument target("bench-html-import");
    target.makeDocument();
    target.document->selection().setActiveTextItem(target.first);
    state.ResumeTiming();
    bool lost = false;
    if (!LayoutDocumentIOMethods::dispatchHTMLStream(*target.document, std::make_shared<const std::string>(page),
                                                     &lost, ZynImportOptions{true, nullptr}, std::nullopt) ||
        lost) {
        state.SkipWithError("the page was not read whole");
        return 0;
    }
    target.text->completeLayout();
    state.PauseTiming();
    const int pages = target.document->pageList().numPages();
    target.document.reset();
    state.ResumeTiming();
    return pages;
}

void openPages(benchmark::State& state, bool paragraphs)
{
    static const bool installed = [] {
        RTFImportMethods::install();
        HTMLImportMethods::install();
        return true;
    }();
    (void)installed;
    const std::string page = makePage(std::size_t(state.range(0)) << 20, paragraphs);
    int pages = 0;
    for (auto _ : state)
        pages = open(state, page);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["pages"] = double(pages);
    state.SetComplexityN(state.range(0));
}

void BM_OpenHTMLPage(benchmark::State& state) { openPages(state, true); }
BENCHMARK(BM_OpenHTMLPage)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_OpenHTMLOneParagraph(benchmark::State& state) { openPages(state, false); }
BENCHMARK(BM_OpenHTMLOneParagraph)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
