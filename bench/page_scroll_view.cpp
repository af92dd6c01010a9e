/*
 * The benchmarks share one offscreen window whose scroll view shows the laid-out benchmark
 * document, built once on first use. The benchmarks scroll it, redraw its rulers, zoom it and drag
 * a tab in it. Each one first sets the zoom and the page it needs. Those that change the zoom, the
 * units or the ruler's tab panel put them back afterwards, because the next benchmark finds the
 * frame as the last one left it. The thumbnail benchmark builds its own small window.
 */
#include "LaidOutDocument.h"

#include "appkit/Application.h"
#include "appkit/Window.h"
#include "appkit/PopUpButton.h"
#include "foundation/UnitsInfo.h"
#include "view/PageScrollView.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"
#include "view/RulerViewInset.h"
#include "view/TabRulerPanel.h"
#include "view/ThumbView.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The document window's frame at work, offscreen at 1280 × 1024 with both
// rulers and the info bar: a 40-point scroll step on page n of the laid-out
// benchmark document (and the rulers' share of it), a full ruler by zoom and
// unit, a zoom from the popup, and 20 thumbnails.

namespace {

// The window owns the scroll view once it is set as its content view. scroll and view are pointers
// into that tree, and the document is not owned.
struct Frame {
    explicit Frame(LayoutDocument* document)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        kit::Application::sharedApplication();
        PageScrollView::initialize();
        const kit::Rect content = kit::makeRect(0, 0, 1280, 1024);
        window = std::make_unique<kit::Window>(content);
        auto owned = std::make_unique<PageScrollView>(content);
        scroll = owned.get();
        view = scroll->pageView();
        document->pageList().calcPageRectsFor(1);
        view->setFrameSize(document->canvas().canvasSize());
        view->setDocument(document);
        window->setContentView(std::move(owned));
        document->display().addView(view);
        // The rulers are toggled on from the state they start in, which gives the both-ruler
        // layout these benchmarks time.
        scroll->toggleRulers(nullptr);
        scroll->showInfoBar(true);
        this->document = document;
    }
    // The destructor's body runs before the window member is destroyed, so the view is taken out
    // of the document's display list while it still exists.
    ~Frame() { document->display().removeView(view); }

    void showPage(int index)
    {
        view->scrollPoint(document->pageList().pageAt(index)->pageRect().origin);
        window->display();
    }

    std::unique_ptr<kit::Window> window;
    PageScrollView* scroll = nullptr;
    PageView* view = nullptr;
    LayoutDocument* document = nullptr;
};

Frame& frame()
{
    // The frame is a function-local static, so every benchmark here shares one window, and its
    // state carries from one benchmark to the next.
    static Frame f(laidOut().document.get());
    return f;
}

void BM_ScrollStepWithRulers(benchmark::State& state)
{
    Frame& f = frame();
    // The range is 1-based and is clamped to the last page but one. Argument 1 shows page 0; with
    // 300 pages, 400 shows page 298.
    const int page = std::min(int(state.range(0)) - 1, f.document->pageList().numPages() - 2);
    f.view->navigation().zoomTo(1.0f);
    f.showPage(page);
    const kit::Point origin = f.view->visibleRect().origin;
    float d = 40;
    for (auto _ : state) {
        f.view->scrollPoint(kit::makePoint(origin.x + d, origin.y));
        f.window->displayIfNeeded();
        // d alternates between 40 and 0, so iterations step 40 points right of the page origin and
        // back again. Every timed step is a real scroll of the same size.
        d = d > 0 ? 0 : 40;
    }
    state.counters["pages"] = f.document->pageList().numPages();
}
BENCHMARK(BM_ScrollStepWithRulers)->Arg(1)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The rulers' share of a scroll step: both redrawn after a step.
void BM_RulersOfAScrollStep(benchmark::State& state)
{
    Frame& f = frame();
    f.view->navigation().zoomTo(1.0f);
    f.showPage(std::min(int(state.range(0)) - 1, f.document->pageList().numPages() - 2));
    RulerViewInset* h = f.scroll->horizontalRuler();
    RulerViewInset* v = f.scroll->verticalRuler();
    for (auto _ : state) {
        h->display();
        v->display();
    }
}
BENCHMARK(BM_RulersOfAScrollStep)->Arg(1)->Arg(400)->Unit(benchmark::kMillisecond);

// A full horizontal ruler, its tick layout recalculated: zoom in per cent,
// unit kind.
void BM_FullRuler(benchmark::State& state)
{
    Frame& f = frame();
    // The units kind comes from the second argument, and the zoom in per cent from the first: 3
    // zooms by 4 kinds make 12 runs.
    f.document->unitsInfo()->setUnits(int(state.range(1)));
    f.view->navigation().zoomTo(float(state.range(0)) / 100.0f);
    f.showPage(std::min(199, f.document->pageList().numPages() - 1));
    RulerViewInset* h = f.scroll->horizontalRuler();
    for (auto _ : state) {
        // Marking the ruler dirty before each display makes every iteration recompute its ticks,
        // not just repaint them.
        h->setDirty(true);
        h->display();
    }
    f.view->navigation().zoomTo(1.0f);
    // Zoom 1 and units kind 2 are the state the other benchmarks expect.
    f.document->unitsInfo()->setUnits(2);
}
BENCHMARK(BM_FullRuler)
    ->ArgsProduct({{10, 100, 1600}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

void BM_ZoomFromPopup(benchmark::State& state)
{
    Frame& f = frame();
    f.view->navigation().zoomTo(1.0f);
    f.showPage(std::min(199, f.document->pageList().numPages() - 1));
    kit::PopUpButton* popup = f.scroll->zoomPopup();
    if (!popup) {
        // The scroll view made here has no popup of its own: one as the
        // window's.
        auto made = std::make_unique<kit::PopUpButton>(kit::makeRect(0, 0, 60, 16));
        for (const char* title : {"100%", "200%"})
            made->addItemWithTitle(title);
        f.scroll->setZoomPopup(std::move(made));
        popup = f.scroll->zoomPopup();
    }
    int which = 0;
    // Indices are looked up by title, so the loop does not depend on where the two entries sit in
    // the popup.
    const int in = popup->indexOfItemWithTitle("200%");
    const int out = popup->indexOfItemWithTitle("100%");
    for (auto _ : state) {
        popup->chooseItemAtIndex(which ? out : in);
        f.window->displayIfNeeded();
        which = !which;
    }
    f.view->navigation().zoomTo(1.0f);
}
BENCHMARK(BM_ZoomFromPopup)->Unit(benchmark::kMillisecond);

// A window that also acts as the ThumbWindow the thumbnails ask for: it hands back the shared
// document and no number field.
class ThumbWindowForBench : public kit::Window, public ThumbWindow {
public:
    explicit ThumbWindowForBench(LayoutDocument* document)
        : kit::Window(kit::makeRect(0, 0, 1100, 120)), document_(document)
    {
    }
    kit::TextField* numberField() const override { return nullptr; }
    LayoutDocument* document() const override { return document_; }

private:
    LayoutDocument* document_;
};

void BM_TwentyThumbnails(benchmark::State& state)
{
    LayoutDocument* document = laidOut().document.get();
    ThumbWindowForBench window(document);
    auto owned = std::make_unique<ThumbView>(kit::makeRect(0, 0, 1100, 100));
    auto* matrix = static_cast<ThumbView*>(window.contentView()->addSubview(std::move(owned)));
    matrix->initWithImage(nullptr);
    // Nineteen columns are added to the first one, giving 20 cells. Each cell is tagged 0 to 19.
    for (int i = 1; i < 20; ++i)
        matrix->addColumn();
    for (int i = 0; i < 20; ++i)
        matrix->cellAtRow(0, i)->setTag(i);
    for (auto _ : state) {
        matrix->setNeedsDisplay(true);
        window.displayIfNeeded();
    }
}
BENCHMARK(BM_TwentyThumbnails)->Unit(benchmark::kMillisecond);

// A tab-drag step in the window's embedded tab ruler at page 200: one
// pointer event, the window's image put back, the marker and the hairline
// drawn, the window flushed. 60 steps a press.
class BenchTabs : public kit::Receiver, public TabRulerPanel {
public:
    BenchTabs()
    {
        // The first field is the position (addTab puts its position first) and the second is the
        // type.
        tabs_ = {{72, 0, 0}, {144, 1, 0}, {216, 2, 0}};
        indents_ = {{0, 4, 0}, {400, 5, 0}, {0, 6, 0}, {0, 7, 0}, {468, 8, 0}};
    }
    std::string className() const override { return "PanelTabs"; }
    TabRecord* tabs() override { return tabs_.data(); }
    int numTabs() const override { return int(tabs_.size()); }
    TabRecord* indents() override { return indents_.data(); }
    int numIndents() const override { return int(indents_.size()); }
    void addTab(int type, float at) override { tabs_.push_back({at, short(type), 0}); }
    // The record is erased by its offset from data(). The fresh data() is returned because erasing
    // moves the records after it. Any pointer from tabs() holds only until the next addTab or
    // removeTab.
    TabRecord* removeTab(TabRecord* r) override
    {
        tabs_.erase(tabs_.begin() + (r - tabs_.data()));
        return tabs_.data();
    }
    void updateTabType(int) override {}
    void setPosition(float) override {}
    void apply(RulerViewInset*, bool, bool) override {}
    bool disableApply() const override { return false; }
    void rulerWillFree(RulerViewInset*) override {}
    void setEmbeddedRuler(RulerViewInset*) override {}
    bool isStyleEditor(const RulerViewInset*) const override { return true; }
    std::vector<TabRecord> tabs_, indents_;
};

void BM_TabDragStep(benchmark::State& state)
{
    Frame& f = frame();
    f.view->navigation().zoomTo(1.0f);
    f.showPage(std::min(199, f.document->pageList().numPages() - 1));
    BenchTabs panel;
    RulerViewInset* ruler = f.scroll->horizontalRuler();
    ruler->setTabPanel(&panel);
    // Tiling and a full display after attaching the panel make the first timed press start from a
    // drawn window.
    f.scroll->tile();
    f.window->display();
    kit::Application& app = kit::Application::sharedApplication();
    constexpr int steps = 60;
    const DocumentPages& pages = f.document->pageList();
    // Drag positions are page-relative, offset by the x origin of page 200 (or the last page).
    const float pageX = pages.pageAt(std::min(199, pages.numPages() - 1))->pageRect().origin.x;
    for (auto _ : state) {
        state.PauseTiming();
        // Stops on the page shown, where the drag draws.
        const float start = pageX + 144.0f;
        // Fifty-nine drags, one point apart, and then a release at start + 60 are queued while
        // timing is paused.
        for (int i = 1; i <= steps; ++i) {
            // Ruler coordinates become window coordinates, which the events carry. A y of 5 keeps
            // the pointer in the ruler.
            const kit::Point at = ruler->convertPointToView(kit::makePoint(start + float(i), 5), nullptr);
            app.postEvent(kit::Event::mouseEventWithType(i == steps ? kit::EventType::LeftMouseUp
                                                                    : kit::EventType::LeftMouseDragged,
                                                         at, 0, kit::Clock::now(), f.window->windowNumber()),
                          false);
        }
        // The tabs are reset every iteration, since the previous press moved the one at pageX +
        // 144, where this press lands.
        panel.tabs_ = {{pageX + 72, 0, 0}, {pageX + 144, 1, 0}, {pageX + 216, 2, 0}};
        const kit::Point down = ruler->convertPointToView(kit::makePoint(start, 5), nullptr);
        state.ResumeTiming();
        // Only this mouseDown is timed, with the queued events already posted.
        ruler->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, down, 0, kit::Clock::now(),
                                                        f.window->windowNumber()));
    }
    // This reports one sixtieth of an iteration's time: a 120 ms iteration gives 2 ms a step.
    state.counters["per_step_ms"] = benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The ruler was given the address of a local panel, so it is detached before the panel goes
    // out of scope. The embedded tab ruler is also turned off for the benchmarks that use the
    // frame next.
    ruler->setTabPanel(nullptr);
    ruler->setEmbeddedTabRuler(false);
}
BENCHMARK(BM_TabDragStep)->Unit(benchmark::kMillisecond);

} // namespace
