// Writing the interchange format: the 400-page benchmark document whole, the
// first n paragraphs of a longer one (the time grows with the text and no
// faster), and the picture streams of placed pictures.

#include "LaidOutDocument.h"

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/markup/ICFMemoryStream.h"

#include "core/FileManager.h"
#include "document/Page.h"
#include "graphics/BitmapImageRep.h"
#include "items/PlacedItem.h"
#include "document/ZynDocumentContents.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The benchmark document is built on the first call and shared by every benchmark here, including
// any state an earlier benchmark left in it.
LaidOutDocument& document()
{
    static LaidOutDocument doc;
    static bool ready = false;
    if (!ready) {
        // The active text item is set only on the first call.
        doc.document->selection().setActiveTextItem(doc.first);
        ready = true;
    }
    return doc;
}

void BM_WriteICFDocument(benchmark::State& state)
{
    LaidOutDocument& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh stream and run in each iteration keep output from piling up, so bytes is the
        // size of one whole write.
        ICFMemoryStream stream;
        ICFExportRun run(stream, *doc.document);
        ICFExportMethods::writeICF(*doc.document, run);
        bytes = stream.data()->size();
        benchmark::DoNotOptimize(stream.data()->data());
    }
    // This assumes that every iteration writes the same number of bytes as the last one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["icf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteICFDocument)->Unit(benchmark::kMillisecond);

// A document of as many paragraphs as the longest run writes (4,096 of 20
// words each), laid out.
struct ManyParagraphs : BenchDocument {
    // This matches the largest count BM_WriteICFParagraphs runs, so paragraphAtIndex stays in
    // range.
    static constexpr int Paragraphs = 4096;
    ManyParagraphs() : BenchDocument("bench-icf-paragraphs")
    {
        makeDocument();
        // If the text cannot be filled, the process prints the paragraph and page counts and
        // aborts, so no benchmark runs on a short text.
        if (!fillParagraphs(Paragraphs, 100)) {
            std::fprintf(stderr, "icf_export: %d paragraphs on %d pages\n", text->paragraphCount(),
                         document->pageList().numPages());
            std::abort();
        }
        document->selection().setActiveTextItem(first);
    }
};

// The document is built once, on first use, because filling and laying out 4,096 paragraphs would
// swamp any single measurement.
ManyParagraphs& manyParagraphs()
{
    static ManyParagraphs doc;
    return doc;
}

void BM_WriteICFParagraphs(benchmark::State& state)
{
    ManyParagraphs& doc = manyParagraphs();
    const int count = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        ICFMemoryStream stream;
        ICFExportRun run(stream, *doc.document);
        // Lists are built from the whole flow even when only count paragraphs are written, and
        // that step is inside the timed region.
        run.context().buildListsFromParagraphs(doc.text->firstParagraph());
        for (int i = 0; i < count; ++i)
            ICFExportMethods::writeICF(*doc.text->paragraphAtIndex(i), run);
        bytes = stream.data()->size();
        benchmark::DoNotOptimize(stream.data()->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // With Complexity(oN), the times at the four counts are fitted to a line in count.
    state.SetComplexityN(count);
    state.counters["icf_bytes"] = static_cast<double>(bytes);
}
// RangeMultiplier 4 gives counts of 64, 256, 1,024 and 4,096.
BENCHMARK(BM_WriteICFParagraphs)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN)->Unit(
    benchmark::kMillisecond);

// Save To... in the interchange format: written, handed through the filter
// registry and saved to the file.
void BM_SaveICFFile(benchmark::State& state)
{
    LaidOutDocument& doc = document();
    ICFExportMethods::registerServices();
    // The .icf suffix is appended to a unique temporary path, and the file is removed after the
    // loop.
    const std::string path = kit::FileManager::uniqueTemporaryPath("bench-save") + ".icf";
    int status = 0;
    for (auto _ : state) {
        // The format is set again before each save, and afterwards the document's active contents
        // are cleared, so every iteration starts from the same state.
        doc.document->setFileFormat(ICFExportMethods::ICFFileFormat);
        status = ScrivlyDocumentSaveMethods::saveForeignFile(*doc.document, path, true);
        doc.document->file().setActiveDocumentContents(nullptr);
    }
    // Only the last save's status is reported, and it is not checked.
    state.counters["status"] = status;
    kit::FileManager::removeFileAtPath(path);
}
BENCHMARK(BM_SaveICFFile)->Unit(benchmark::kMillisecond);

// The picture stream of a 1 MB picture file, as the filter services make it
// for every placed picture.
void BM_PictureStream(benchmark::State& state)
{
    const std::string path = kit::FileManager::uniqueTemporaryPath("bench-picture");
    // The file is 1 << 20 = 1,048,576 bytes, all of one repeated byte value.
    kit::FileManager::writeFileAtomically(path, std::string(1 << 20, '\x5A'));
    // The message is 502, a space, then the file's path, as pictureStreamForMessage is handed it.
    const std::string message = "502 " + path;
    for (auto _ : state) {
        std::optional<std::string> hex = ICFExportMethods::pictureStreamForMessage(message);
        benchmark::DoNotOptimize(hex);
    }
    // The throughput counts the input file's size per iteration, not the length of the hex output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
    kit::FileManager::removeFileAtPath(path);
}
BENCHMARK(BM_PictureStream)->Unit(benchmark::kMillisecond);

// Twenty placed pictures of about 1 MB each (uncompressed TIFF) on a page,
// their picture streams made and embedded.
void BM_PlacedPictures(benchmark::State& state)
{
    LaidOutDocument& doc = document();
    ICFExportMethods::registerServices();
    PlacedItem::initialize();
    // If each of the three RGB samples takes one byte, the pixels come to 600 × 580 × 3 =
    // 1,044,000 bytes, about 1 MB per file.
    kit::BitmapImageRep rep(600, 580, kit::BitmapImageRep::ColorModel::RGB, false);
    const std::string tiff = rep.TIFFRepresentation(kit::TIFFCompression::None);
    // A standalone page, not one of the document's, holds the pictures, so only they are written.
    Page page;
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(kit::FileManager::uniqueTemporaryPath("bench-placed") + ".tiff");
        kit::FileManager::writeFileAtomically(paths.back(), tiff);
        // A file that yields no PlacedItem is left off the page.
        if (std::shared_ptr<PlacedItem> item = PlacedItem::initWithContentsOfFile(paths.back(), false))
            page.addItems(item, false);
    }
    for (auto _ : state) {
        ICFMemoryStream stream;
        ICFExportRun run(stream, *doc.document);
        ICFExportMethods::writeICFPlacedGraphicInfo(page, run);
        benchmark::DoNotOptimize(stream.data()->data());
    }
    // The throughput counts 20 files of tiff.size() bytes each per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 20 * static_cast<int64_t>(tiff.size()));
    // The temporary TIFF files are removed once timing ends.
    for (const std::string& path : paths)
        kit::FileManager::removeFileAtPath(path);
}
BENCHMARK(BM_PlacedPictures)->Unit(benchmark::kMillisecond);

} // namespace
