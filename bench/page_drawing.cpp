/*
 * Two benchmarks with their own setup. The first draws one page of the shared laid-out document
 * into an offscreen raster at a zoom given in per cent. It sets up guides and a selected column on
 * that page and sets the global zoom status for the run. The second builds a one-page document of
 * 100 boxes and 50 guides and times a single snap call per iteration, with an offset that creeps
 * along.
 */
#include "LaidOutDocument.h"

#include "document/Guide.h"
#include "foundation/CMGeometry.h"
#include "foundation/Paint.h"
#include "graphics/RasterContext.h"
#include "items/ItemBox.h"

#include <benchmark/benchmark.h>

// A page of the laid-out benchmark document drawn on the screen with its
// decorations (shadow, guides, knobs of a selected column), and a drag of
// many items snapping to many guides.

namespace {

void BM_DrawPageOnScreen(benchmark::State& state)
{
    LaidOutDocument& doc = laidOut();
    // A function-local static runs this lambda only on the first call, so the page rects and the
    // shown guides are set up once and shared by the 100 and 200 runs.
    static const bool arranged = [&] {
        doc.document->pageList().calcPageRectsFor(1);
        doc.document->setShowGuides(true);
        return true;
    }();
    (void)arranged;
    const float zoom = float(state.range(0)) / 100.0f;
    Page* page = doc.document->pageList().pageAt(doc.document->pageList().numPages() / 2);
    // Guides are added only to a page that has none, so the 200 run reuses the guides of the 100
    // run instead of doubling them.
    if (page->guides().empty())
        for (int i = 1; i <= 10; ++i) {
            page->addGuide(std::make_unique<Guide>(72.0f * float(i), Guide::Horizontal));
            page->addGuide(std::make_unique<Guide>(54.0f * float(i), Guide::Vertical));
        }
    Item* column = page->pageItems().front().get();
    column->select();
    doc.document->pageList().setActivePage(page);
    const kit::Rect rect = page->pageRect();
    // The raster is the page at the zoom plus 8 pixels: a 612-point-wide page at 200 gives 1232
    // pixels.
    kit::RasterContext raster(int(std::ceil(rect.size.width * zoom)) + 8, int(std::ceil(rect.size.height * zoom)) + 8);
    CMZoomStatus = zoom;
    for (auto _ : state) {
        raster.gsave();
        // The negative y scale flips page coordinates into the raster. The last translate puts the
        // page origin at the raster's origin.
        raster.translate(0, float(raster.height()));
        raster.scale(zoom, -zoom);
        raster.translate(-rect.origin.x, -rect.origin.y);
        const kit::Rect area = kit::insetRect(rect, -4, -4);
        benchmark::DoNotOptimize(page->drawSelfInView(Paint::into(raster, zoom, area), area));
        raster.grestore();
    }
    column->deselect();
    // CMZoomStatus is global, so it is put back to 1 for whatever runs next.
    CMZoomStatus = 1.0f;
}
BENCHMARK(BM_DrawPageOnScreen)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// 100 selected boxes dragged over a page with 50 guides: the snap of one
// mouse event, with the knob markers filled.
void BM_SnapDraggedItemsToGuides(benchmark::State& state)
{
    LayoutDocument document;
    document.pageList().setPageSize(kit::makeSize(612, 792));
    document.pageList().setMasterPage(std::make_unique<Page>());
    document.pageList().addPages(1, 0);
    Page* page = document.pageList().pageAt(0);
    std::vector<Item*> items;
    for (int i = 0; i < 100; ++i) {
        auto box = std::make_shared<ItemBox>();
        // Ten columns by ten rows of 40 × 50 boxes: i = 57 lies at x 20 + 7·55 = 405, y 20 + 5·70
        // = 370.
        box->setFrame(kit::makeRect(20.0f + float(i % 10) * 55.0f, 20.0f + float(i / 10) * 70.0f, 40, 50), false);
        items.push_back(box.get());
        page->addItems(box);
    }
    for (int i = 0; i < 25; ++i) {
        page->addGuide(std::make_unique<Guide>(13.0f + 31.0f * float(i), Guide::Horizontal));
        page->addGuide(std::make_unique<Guide>(11.0f + 24.0f * float(i), Guide::Vertical));
    }
    CMZoomStatus = 1.0f;
    KnobMarkerList markers;
    float step = 0.0f;
    for (auto _ : state) {
        // The step runs 0, 0.7, … up to 30.1 (just past 30) and then wraps to 0. The offset is
        // rebuilt each time because it is passed by pointer.
        step = step > 30.0f ? 0.0f : step + 0.7f;
        kit::Point offset{step, step * 0.5f};
        benchmark::DoNotOptimize(page->snapItemsToGuides(items, &offset, &markers));
        benchmark::DoNotOptimize(markers.count);
    }
}
BENCHMARK(BM_SnapDraggedItemsToGuides)->Unit(benchmark::kMicrosecond);

} // namespace
