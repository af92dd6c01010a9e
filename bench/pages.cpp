// Page-list conversions and the canvas search in a long document with many
// collapsed runs; the pages navigator over the laid-out benchmark document,
// offscreen at 1280 x 1024.

#include "PageWindow.h"

#include "appkit/ClipView.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "panels/PanelPages.h"
#include "panels/PanelPagesAdd.h"
#include "view/PageNavigation.h"

#include <benchmark/benchmark.h>

namespace {

// 1,000 pages in a column, with 50 runs of two collapsed pages spread out.
LayoutDocument& longDocument()
{
    // The lambda runs once, on the first call, and the document is never deleted, so both
    // benchmarks that call longDocument share one page list and one layout for the whole run.
    static LayoutDocument* document = [] {
        auto* d = new LayoutDocument();
        d->pageList().setPageSize(kit::makeSize(612, 792));
        d->pageList().setTileMode(2);
        // Page-rect calculation stays off from here until enableCalcPages, so the 1,000 pages are
        // added and collapsed first and the rects come from the single calcPageRectsFor call at
        // the end.
        d->pageList().disableCalcPages();
        d->pageList().addPages(1000, 0);
        for (int run = 0; run < 50; ++run) {
            // Run r collapses pages r*20+5 and r*20+6: run 0 gives 5 and 6 and run 49 gives 985
            // and 986, so the 100 collapsed pages sit in pairs 20 apart down the whole column.
            d->pageList().pageAt(run * 20 + 5)->setCollapsed(true);
            d->pageList().pageAt(run * 20 + 6)->setCollapsed(true);
        }
        d->pageList().enableCalcPages();
        d->pageList().calcPageRectsFor(1);
        return d;
    }();
    return *document;
}

void BM_PageConversions(benchmark::State& state)
{
    LayoutDocument& d = longDocument();
    int i = 0;
    for (auto _ : state) {
        // 389 and 1000 share no factor, so i visits all 1,000 pages before repeating (389, 778,
        // 167, 556, …), landing before, inside and after collapsed runs.
        i = (i + 389) % 1000;
        // One displayed index feeds three of the conversions, and the page number i+1 and the page
        // itself feed the other two; these five calls are the five items counted for each
        // iteration.
        const int displayed = d.canvas().displayedIndexOfIndex(i);
        benchmark::DoNotOptimize(d.canvas().indexOfDisplayedIndex(displayed));
        benchmark::DoNotOptimize(d.canvas().numberOfDisplayedIndex(displayed));
        benchmark::DoNotOptimize(d.canvas().displayedIndexOfNumber(i + 1));
        benchmark::DoNotOptimize(d.canvas().displayedIndexOfPage(d.pageList().pageAt(i)));
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_PageConversions);

void BM_PagesInRect(benchmark::State& state)
{
    LayoutDocument& d = longDocument();
    const float height = d.canvas().canvasSize().height;
    float y = 0;
    for (auto _ : state) {
        // y advances by 7919 and wraps by subtracting the canvas height once, so the rectangles
        // land at scattered heights; with y at height - 100, for example, the next y is 7819.
        y = y + 7919.0f > height ? y + 7919.0f - height : y + 7919.0f;
        // The argument chooses the flag passed to pagesInRect: Arg(0) passes false and Arg(1)
        // true, over the same sequence of rectangles.
        benchmark::DoNotOptimize(d.canvas().pagesInRect(kit::makeRect(0, y, 1000, 1200), state.range(0) != 0, 1));
    }
}
BENCHMARK(BM_PagesInRect)->Arg(0)->Arg(1);

// The navigator over the laid-out document in a page window, both 1280
// wide; the alerts answered by their default button.
struct Navigator {
    // Members initialise in declaration order, and doc is declared before window, so doc is bound
    // before window is built from it.
    Navigator() : doc(laidOut()), window(doc)
    {
        // The handler is installed before anything below runs, so no alert raised during set-up or
        // a later load waits for input.
        kit::setAlertHandler(std::make_shared<kit::ScriptedAlertHandler>());
        window.window->setContentSize(kit::makeSize(1280, 1024));
        PanelPages::initialize();
        PanelPagesAdd::initialize();
        panel = dynamic_cast<PanelPages*>(doc.delegate->panel("pagesPanel", true));
        // About 400 pages (the fonts decide how many).
        if (!panel || doc.document->pageList().numPages() < 300) {
            // A null panel or fewer than 300 pages aborts the whole program, so no navigator
            // benchmark times a document far from the size it expects.
            std::fprintf(stderr, "Navigator: no navigator, or %d pages, not about 400\n",
                         doc.document->pageList().numPages());
            std::abort();
        }
        panel->setContentSize(kit::makeSize(1280, 190));
    }
    // The document outlives the window (both static): it must not keep
    // the window's view.
    ~Navigator() { doc.document->display().removeView(window.view); }
    // Copying is deleted because a copy's destructor would call removeView on the same view a
    // second time.
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;
    // As View > Pages… opens it.
    void open()
    {
        // Each call loads the panel again before bringing it forward and drawing it, so every
        // timed open includes the load.
        panel->load();
        panel->orderFront(nullptr);
        panel->display();
    }
    LaidOutDocument& doc;
    PageWindow window;
    PanelPages* panel = nullptr;
};

Navigator& navigator()
{
    // Built by whichever navigator benchmark runs first and then shared by all of them; its
    // destructor runs at program exit.
    static Navigator n;
    return n;
}

void BM_NavigatorFirstOpen(benchmark::State& state)
{
    Navigator& n = navigator();
    for (auto _ : state) {
        // Hiding the panel is untimed, so each measured iteration is the load, ordering front and
        // drawing of a hidden panel.
        state.PauseTiming();
        n.panel->orderOut(nullptr);
        state.ResumeTiming();
        n.open();
    }
    state.counters["thumbnails"] = double(n.panel->imageCount());
    state.counters["pages"] = double(n.doc.document->pageList().numPages());
}
BENCHMARK(BM_NavigatorFirstOpen)->Unit(benchmark::kMillisecond);

void BM_NavigatorScrollStep(benchmark::State& state)
{
    Navigator& n = navigator();
    n.open();
    ThumbView* thumbs = n.panel->thumbView();
    // A step is one cell plus its spacing, so each iteration scrolls by one thumbnail; end is the
    // farthest x the visible rect can reach.
    const float step = thumbs->cellSize().width + thumbs->intercellSpacing().width;
    const float end = thumbs->frame().size.width - thumbs->visibleRect().size.width;
    float x = 0;
    for (auto _ : state) {
        // Past the end x returns to 0: with a step of 100 and an end of 250, x goes 100, 200, 0,
        // 100, …
        x = x + step > end ? 0 : x + step;
        thumbs->scrollPoint(kit::makePoint(x, 0));
        n.panel->display();
    }
}
BENCHMARK(BM_NavigatorScrollStep)->Unit(benchmark::kMillisecond);

void BM_NavigatorRebuildAfterAddedPage(benchmark::State& state)
{
    Navigator& n = navigator();
    n.open();
    LayoutDocument& d = *n.doc.document;
    for (auto _ : state) {
        state.PauseTiming();
        // Adding a page at index 200 is untimed with notification held off; the timed part is the
        // panel's rebuild on notifyDocumentDidChangeSize and its draw.
        d.display().disableNotify();
        d.pageList().addPages(1, 200);
        d.display().reenableNotify();
        state.ResumeTiming();
        n.panel->notifyDocumentDidChangeSize();
        n.panel->display();
        state.PauseTiming();
        // The added page is deleted the same way, untimed, so every iteration starts from the same
        // page count.
        d.display().disableNotify();
        (void)d.pageList().deletePages(1, 200);
        d.display().reenableNotify();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NavigatorRebuildAfterAddedPage)->Unit(benchmark::kMillisecond);

void BM_NavigatorUndoRecordRecache(benchmark::State& state)
{
    Navigator& n = navigator();
    n.open();
    // With nothing selected the index is negative and page 0 is used.
    Page* page = n.doc.document->pageList().pageAt(n.panel->getSelectedIndex() < 0 ? 0 : n.panel->getSelectedIndex());
    // One record is built before the loop and its address is sent on every iteration, so it must
    // stay alive until the loop ends.
    Undo record({}, page, Undo::Moved);
    for (auto _ : state) {
        n.doc.document->clients().tell({.notice = DocumentNotice::UndoRecorded, .record = &record});
        n.panel->display();
    }
}
BENCHMARK(BM_NavigatorUndoRecordRecache)->Unit(benchmark::kMillisecond);

// 100 pages from page 150 deleted with their record and the rebuild, then
// the record undone. The count shown after the runs is the count before
// them: an undo that leaves pages behind shows here. A few runs only.
void BM_NavigatorDelete100Pages(benchmark::State& state)
{
    Navigator& n = navigator();
    n.open();
    LayoutDocument& d = *n.doc.document;
    const bool undoing = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing every cell first makes cells 150 to 249 of row 0 the only ones on when
        // deletePages runs.
        n.panel->thumbView()->deselectAllCells();
        for (int k = 150; k < 250; ++k)
            n.panel->thumbView()->cellAtRow(0, k)->setState(kit::OnState);
        // Arg(1) times the undo and its draw with the delete untimed; Arg(0) times the delete and
        // its draw with the undo untimed. Either way the pages come back before the next run.
        if (undoing) {
            n.panel->deletePages(nullptr);
            state.ResumeTiming();
            d.undoInfo()->undo();
            n.panel->display();
        } else {
            state.ResumeTiming();
            n.panel->deletePages(nullptr);
            n.panel->display();
            state.PauseTiming();
            d.undoInfo()->undo();
            state.ResumeTiming();
        }
    }
    state.counters["pages"] = double(d.pageList().numPages());
}
BENCHMARK(BM_NavigatorDelete100Pages)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The last page, the 400th or so.
void BM_GotoLastPageDrawn(benchmark::State& state)
{
    Navigator& n = navigator();
    PageView* view = n.window.view;
    // last is the number of the final page: with the first number 1 and 400 pages it is 400.
    const int last = n.doc.document->pageList().firstPageNum() + n.doc.document->pageList().numPages() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Going back to page 1 and drawing it is untimed, so each timed goto crosses the whole
        // document from its start.
        view->showPageNumber(1);
        n.window.window->display();
        state.ResumeTiming();
        view->navigation().gotoPage(last);
        n.window.window->display();
    }
}
BENCHMARK(BM_GotoLastPageDrawn)->Unit(benchmark::kMillisecond);

} // namespace
