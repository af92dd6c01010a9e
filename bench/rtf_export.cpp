// Writing RTF: the 400-page benchmark document whole, and its first n
// paragraphs, to show that the time grows with the text and no faster.

#include "LaidOutDocument.h"

#include "bundles/convala/rtf/RTFExportMethods.h"

#include "foundation/ZMemoryStream.h"

#include <benchmark/benchmark.h>

namespace {

// The document's text, unmeasured: the writer reads words and styles only.
LaidOutDocument& document()
{
    // Built on first use and kept for the process's life, so both benchmarks share one document
    // and its construction falls outside their timed loops; the flag keeps the active text item
    // from being set again.
    static LaidOutDocument doc;
    static bool ready = false;
    if (!ready) {
        doc.document->selection().setActiveTextItem(doc.first);
        ready = true;
    }
    return doc;
}

void BM_WriteRTFDocument(benchmark::State& state)
{
    LaidOutDocument& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new stream and run each iteration, so every write starts empty and bytes holds the
        // size of one whole write.
        ZMemoryStream stream;
        RTFExportRun run(stream);
        RTFExportMethods::writeRTF(*doc.document, run);
        bytes = stream.data()->size();
        benchmark::DoNotOptimize(stream.data()->data());
    }
    // Every iteration writes the same text, so the last size times the iteration count gives the
    // total written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["rtf_bytes"] = static_cast<double>(bytes);
    state.counters["pages_at_layout"] = static_cast<double>(doc.document->pageList().numPages());
}
BENCHMARK(BM_WriteRTFDocument)->Unit(benchmark::kMillisecond);

void BM_WriteRTFParagraphs(benchmark::State& state)
{
    LaidOutDocument& doc = document();
    // Capped at the text's paragraph count: the range runs 64, 256, 1024, 4096, and any value
    // above the count writes the whole text.
    const int count = std::min(static_cast<int>(state.range(0)), doc.text->paragraphCount());
    std::size_t bytes = 0;
    for (auto _ : state) {
        ZMemoryStream stream;
        RTFExportRun run(stream);
        // Built from the text's first paragraph onward, inside the timed loop, however few
        // paragraphs are then written.
        run.context().buildListsFromParagraphs(doc.text->firstParagraph());
        const TextParagraph* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            const TextParagraph& paragraph = *doc.text->paragraphAtIndex(i);
            // The first flag is true only for the first paragraph, the second for every paragraph
            // but the last one written.
            RTFExportMethods::writeRTF(paragraph, previous, 0, 0, paragraph.wordCount() - 1, TextWord::WholeWord,
                                       i == 0, i + 1 < count, run);
            previous = &paragraph;
        }
        bytes = stream.data()->size();
        benchmark::DoNotOptimize(stream.data()->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // The capped count, so a complexity fit sees the paragraphs actually written.
    state.SetComplexityN(count);
}
BENCHMARK(BM_WriteRTFParagraphs)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN)->Unit(
    benchmark::kMillisecond);

} // namespace
