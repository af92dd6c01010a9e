// The panels at work on a document window offscreen at 1280 × 1024: the
// Graphics pane, and the first opening of the inspector window (its
// interface file, the inspectors the delegate makes, the pane for the
// selection, the window drawn) in a fresh application delegate each run.

#include "TextBenchSetting.h"

#include "app/PanelHost.h"
#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/ColorWell.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphic.h"
#include "items/ItemBox.h"
#include "panels/GraphicsInspector.h"
#include "panels/ZynInspectorPanel.h"
#include "view/PageView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// ---- The Graphics pane: showing a new selection of 1 to 10,000 boxes
// (every other one filled another colour, so the fill is mixed), a colour,
// a width and OK with rotation and scale on all of them with their one
// undo record and the redraw, and undo and redo of each.

namespace {

struct GraphicsPaneSetting : PanelHost {
    GraphicsPaneSetting() : base("scrivly-bench-panels")
    {
        // The last argument 0 keeps a value already set; the variable is in place before
        // sharedApplication is first called below.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        kit::Application::sharedApplication();
        GraphicsInspector::initialize();
        UndoInfo::setCapacity(-1);
        document = std::make_unique<LayoutDocument>(base.delegate.get());
        document->pageList().setPageSize(kit::makeSize(612, 792));
        document->pageList().setFirstPageNum(1);
        // The master page is set before the one page is added, and the page size before both.
        document->pageList().setMasterPage(std::make_unique<Page>());
        document->pageList().addPages(1, 0);
        const kit::Rect content = kit::makeRect(0, 0, 1280, 1024);
        window = std::make_unique<kit::Window>(content);
        auto scroll = std::make_unique<kit::ScrollView>(content);
        // The view starts with an empty frame and takes the canvas size after the rects are
        // calculated; view keeps a plain pointer because ownership passes to the scroll view and
        // then to the window.
        auto owned = std::make_unique<PageView>(kit::makeRect(0, 0, 0, 0));
        view = owned.get();
        document->pageList().calcPageRectsFor(1);
        view->setFrameSize(document->canvas().canvasSize());
        view->setDocument(document.get());
        scroll->setDocumentView(std::move(owned));
        window->setContentView(std::move(scroll));
        // The view is added to the document's display here and removed in the destructor before
        // the document is destroyed.
        document->display().addView(view);
        inspector = std::make_unique<GraphicsInspector>();
        inspector->setPanelHost(this);
        // The host is set before init, so the inspector can reach the document and view through
        // the overrides below from its first call.
        inspector->init(nullptr);
    }
    ~GraphicsPaneSetting() override
    {
        // The inspector goes first and the view is removed next; the members are then destroyed in
        // reverse order, window before document and base last.
        inspector.reset();
        document->display().removeView(view);
    }

    LayoutDocument* mainDocument() const override { return document.get(); }
    PageView* mainPageView() const override { return view; }
    StyleInfo* styleInfo() const override { return nullptr; }
    bool prefersEmbeddedTabRulers() const override { return false; }

    // count boxes on the page, selected; the ones before go.
    std::vector<Item*> boxes(int count)
    {
        // The selection is cleared before the old items are removed, and the undo history emptied,
        // so each benchmark starts with no records: BM_GraphicsPaneUndoRedo expects exactly one
        // after its single change.
        document->selection().setSelection({}, view);
        Page* page = document->pageList().pageAt(0);
        std::vector<Item*> old;
        for (const auto& item : page->pageItems())
            old.push_back(item.get());
        page->removeItems(old);
        document->undoInfo()->empty();
        std::vector<Item*> made;
        for (int i = 0; i < count; ++i) {
            auto box = std::make_shared<ItemBox>();
            // Boxes of 5 by 5 go in rows of 100, 5.9 apart across and 6.2 down: box 250 sits at x
            // 10 + 50 * 5.9 = 305, y 10 + 2 * 6.2 = 22.4. Rows repeat only after 125 of them,
            // 12,500 boxes, above the 10,000 used.
            box->setFrame(kit::makeRect(10 + float(i % 100) * 5.9f, 10 + float(i / 100 % 125) * 6.2f, 5, 5), false);
            box->setHasFill(true);
            // Odd boxes red and even ones white, so any selection of two or more has a mixed fill,
            // which BM_GraphicsPaneShowsSelection checks.
            box->setFillColor(i % 2 ? kit::Color::redColor() : kit::Color::whiteColor());
            box->setHasLine(true);
            box->setLineWidth(0.5f);
            // The page takes the shared pointer; made keeps plain pointers to the same boxes for
            // the selection and the benchmarks.
            made.push_back(box.get());
            page->addItems(std::move(box), false);
        }
        document->selection().setSelection(made, view);
        // The window is drawn with the new boxes here, outside any timing.
        window->display();
        return made;
    }

    TextBenchSetting base;
    std::unique_ptr<LayoutDocument> document;
    std::unique_ptr<kit::Window> window;
    PageView* view = nullptr;
    std::unique_ptr<GraphicsInspector> inspector;
};

GraphicsPaneSetting& pane()
{
    // One setting serves every Graphics pane benchmark; each replaces the page's boxes through
    // boxes() before it starts.
    static GraphicsPaneSetting setting;
    return setting;
}

void BM_GraphicsPaneShowsSelection(benchmark::State& state)
{
    GraphicsPaneSetting& s = pane();
    const std::vector<Item*> items = s.boxes(int(state.range(0)));
    // The same items in reverse order, so each iteration passes a different list than the last.
    const std::vector<Item*> other(items.rbegin(), items.rend());
    bool flip = false;
    for (auto _ : state) {
        // A new selection each time: the list and the list backwards in turn.
        benchmark::DoNotOptimize(s.inspector->inspectSelection(flip ? &other : &items));
        flip = !flip;
    }
    // The forward list is shown once more after the loop, so the check below reads the differences
    // of a known selection.
    s.inspector->inspectSelection(&items);
    // A single box cannot have a mixed fill, so only selections of two or more are checked.
    if (items.size() > 1 && (s.inspector->differences() & GraphicsInspector::FillColorDiffers) == 0)
        state.SkipWithError("the fill colours did not show as mixed");
    state.SetItemsProcessed(state.iterations() * std::int64_t(items.size()));
}
BENCHMARK(BM_GraphicsPaneShowsSelection)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One change on every selected item, its one record pushed and the window
// drawn again; then undo and redo of it, drawn, in turn.
enum class Change { FillColor, Width, OkRotationScale };

// Each value alternates with the parity of i, so successive calls enter different values; the
// window is drawn after every change, and the result is true in every case.
bool changeOnce(GraphicsPaneSetting& s, Change change, int i)
{
    GraphicsInspector& g = *s.inspector;
    switch (change) {
    case Change::FillColor:
        // The colour is put in the well and the change action called with the well as sender, the
        // same path a click in the well takes.
        g.fillColor()->setColor(i % 2 ? kit::Color::redColor() : kit::Color::blackColor());
        g.changeFillColor(g.fillColor());
        break;
    case Change::Width:
        g.widthField()->setStringValue(i % 2 ? "2" : "3");
        g.changeLineWidth(g.widthField());
        break;
    case Change::OkRotationScale:
        // The width field is emptied before OK, so OK meets a blank width alongside the rotation
        // and scale; this is the one change whose effect on frames BM_GraphicsPaneUndoRedo checks.
        g.widthField()->setStringValue("");
        g.rotationField()->setStringValue(i % 2 ? "10" : "20");
        g.scaleField()->setStringValue("150");
        g.ok(nullptr);
        break;
    }
    s.window->display();
    return true;
}

void BM_GraphicsPaneChange(benchmark::State& state, Change change)
{
    GraphicsPaneSetting& s = pane();
    const std::vector<Item*> items = s.boxes(int(state.range(0)));
    s.inspector->inspectSelection(&items);
    UndoInfo* undo = s.document->undoInfo();
    int i = 0;
    for (auto _ : state) {
        // The count is read afresh each iteration, so the check tests for exactly one new record
        // from this change alone.
        const int before = undo->undoCount();
        changeOnce(s, change, i++);
        // Timing pauses before the check and the undo, so only the change and its draw are
        // measured.
        state.PauseTiming();
        if (undo->undoCount() != before + 1) {
            state.SkipWithError("the change did not leave one undo record");
            // The loop stops here with timing paused, after marking the run as failed.
            break;
        }
        // Back to the items as they were, so each change starts alike.
        undo->undo();
        // The undo is drawn untimed, so the next timed draw starts from the window as it was.
        s.window->display();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(items.size()));
}
// Each capture registers one benchmark per change, named by its second argument, run at 100, 1,000
// and 10,000 boxes.
BENCHMARK_CAPTURE(BM_GraphicsPaneChange, FillColor, Change::FillColor)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsPaneChange, Width, Change::Width)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsPaneChange, OkRotationScale, Change::OkRotationScale)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GraphicsPaneUndoRedo(benchmark::State& state, Change change)
{
    GraphicsPaneSetting& s = pane();
    const std::vector<Item*> items = s.boxes(int(state.range(0)));
    s.inspector->inspectSelection(&items);
    UndoInfo* undo = s.document->undoInfo();
    // The first box's frame before the change; only the rotation and scale change is expected to
    // move it.
    const kit::Rect original = items.front()->frame();
    // The single change runs once before the loop, untimed, and must leave the only record, since
    // boxes() emptied the history.
    changeOnce(s, change, 0);
    if (undo->undoCount() != 1) {
        state.SkipWithError("the change did not leave one undo record");
        return;
    }
    const kit::Rect changed = items.front()->frame();
    bool undone = false;
    for (auto _ : state) {
        // Iterations alternate undo, redo, undo, …, starting with undo; after an odd number of
        // them the items are left undone.
        const bool done = undone ? undo->redo() : undo->undo();
        s.window->display();
        if (!done) {
            state.SkipWithError("nothing to undo or redo");
            break;
        }
        undone = !undone;
    }
    // original differing from changed shows the change moved the box; the final frame must match
    // the side undone names: original after an odd count of iterations, changed after an even one.
    if (change == Change::OkRotationScale &&
        (original == changed || items.front()->frame() != (undone ? original : changed)))
        state.SkipWithError("undo and redo did not move the items between the two states");
    state.SetItemsProcessed(state.iterations() * std::int64_t(items.size()));
}
BENCHMARK_CAPTURE(BM_GraphicsPaneUndoRedo, FillColor, Change::FillColor)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsPaneUndoRedo, Width, Change::Width)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicsPaneUndoRedo, OkRotationScale, Change::OkRotationScale)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// ---- End of the Graphics pane.

// ---- The inspector window's first opening.

namespace {

// The static lambda runs once per process, setting the environment and initialising the
// application and panels before any benchmark makes a delegate.
void setUpInspectorProcess()
{
    static const bool done = [] {
        const std::string folder = kit::FileManager::uniqueTemporaryPath("bench-panels");
        kit::FileManager::createDirectoryAtPath(folder);
        // Both variables point at a new temporary folder made for this process.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        // The platform is forced to offscreen only when unset, and the screen size set only when
        // not already given.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QPA_OFFSCREEN_SCREEN", "1280x1024", 0);
        kit::Application::sharedApplication();
        Scrivly::initialize();
        ZynInspectorPanel::initialize();
        return true;
    }();
    (void)done;
}

void BM_InspectorFirstOpening(benchmark::State& state)
{
    setUpInspectorProcess();
    kit::Application& application = kit::Application::sharedApplication();
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed set-up: a new delegate becomes the application's delegate and makes a document,
        // so the timed part is only inspect: and the window's draw.
        auto delegate = std::make_unique<Scrivly>();
        application.setDelegate(delegate.get());
        LayoutDocument* document = delegate->new_(false);
        state.ResumeTiming();

        delegate->performSelector("inspect:", nullptr);
        // The cast gives null when the outlet is missing or not a window; the check below then
        // fails the run.
        auto* window = dynamic_cast<kit::Window*>(delegate->outlet("inspectorPanel"));
        if (window)
            window->displayIfNeeded();

        state.PauseTiming();
        // Checked after timing pauses, so the check costs nothing in the measurement.
        if (!window || !window->isVisible())
            state.SkipWithError("no inspector window");
        // Teardown order: the document is marked unedited and closed while its delegate still
        // exists, the application's delegate cleared before the delegate is destroyed, then the
        // application reset, so the next iteration opens the inspector for the first time again.
        if (document) {
            document->setEdited(false);
            document->close(nullptr);
        }
        application.setDelegate(nullptr);
        delegate.reset();
        application.resetForTesting();
        state.ResumeTiming();
    }
}
// A fixed 20 iterations, each building and tearing down a whole delegate.
BENCHMARK(BM_InspectorFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// ---- The links panel ---------------------------------------------------
// Opening the panel on a document of N linked pictures, listing them, a
// re-sort, and choosing the rows of a selection of all of them. The
// listing's calls to the file system are counted (files looked at or
// opened while the rows are made): it should make none.

#include "app/ScrivlyDocument.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "core/Bundle.h"
#include "core/UserDefaults.h"
#include "document/Page.h"
#include "items/PlacedItem.h"
#include "panels/LinksInspector.h"
#include "panels/LinksPanel.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/PageView.h"

#include <atomic>
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace links_bench {

// Incremented by every wrapper below from any thread; the benchmarks read it before and after the
// work they count.
std::atomic<long> fileSystemCalls{0};

} // namespace links_bench

// The file-system entry points a row could reach (stat in all its forms,
// open, access), counted and passed on.
extern "C" {
// Each wrapper has the C library function's own name and C linkage, so calls in the process reach
// it; it counts the call, looks up the next definition with dlsym(RTLD_NEXT) once into a
// function-local static, and forwards the arguments and the result unchanged.
#define LINKS_BENCH_PASS(name, ret, params, args)                                                                      \
    ret name params                                                                                                   \
    {                                                                                                                 \
        ++links_bench::fileSystemCalls;                                                                               \
        static auto real = reinterpret_cast<ret(*) params>(dlsym(RTLD_NEXT, #name));                                   \
        return real args;                                                                                             \
    }
// The plain, 64-bit, at and statx forms of stat and access all pass through here; the open family
// below has its own macro because it takes a variable argument, read and passed on as the mode.
LINKS_BENCH_PASS(stat, int, (const char* p, struct stat* s), (p, s))
LINKS_BENCH_PASS(lstat, int, (const char* p, struct stat* s), (p, s))
LINKS_BENCH_PASS(stat64, int, (const char* p, struct stat64* s), (p, s))
LINKS_BENCH_PASS(lstat64, int, (const char* p, struct stat64* s), (p, s))
LINKS_BENCH_PASS(fstatat, int, (int d, const char* p, struct stat* s, int f), (d, p, s, f))
LINKS_BENCH_PASS(fstatat64, int, (int d, const char* p, struct stat64* s, int f), (d, p, s, f))
LINKS_BENCH_PASS(statx, int, (int d, const char* p, int f, unsigned m, struct statx* s), (d, p, f, m, s))
LINKS_BENCH_PASS(access, int, (const char* p, int m), (p, m))
#undef LINKS_BENCH_PASS
#define LINKS_BENCH_OPEN(name, params, args)                                                                          \
    int name(params, int f, ...)                                                                                      \
    {                                                                                                                 \
        ++links_bench::fileSystemCalls;                                                                               \
        va_list list;                                                                                                 \
        va_start(list, f);                                                                                            \
        const auto m = static_cast<mode_t>(va_arg(list, unsigned));                                                   \
        va_end(list);                                                                                                 \
        static auto real = reinterpret_cast<int (*)(params, int, ...)>(dlsym(RTLD_NEXT, #name));                       \
        return real(args, f, m);                                                                                      \
    }
#define LINKS_BENCH_COMMA ,
LINKS_BENCH_OPEN(open, const char* p, p)
LINKS_BENCH_OPEN(open64, const char* p, p)
LINKS_BENCH_OPEN(openat, int d LINKS_BENCH_COMMA const char* p, d LINKS_BENCH_COMMA p)
LINKS_BENCH_OPEN(openat64, int d LINKS_BENCH_COMMA const char* p, d LINKS_BENCH_COMMA p)
#undef LINKS_BENCH_OPEN
#undef LINKS_BENCH_COMMA
}

namespace links_bench {

// Holds the temporary folder, the picture copied into it and the one delegate shared by every
// links benchmark.
struct Setting {
    std::string folder;
    std::string picture;
    std::unique_ptr<Scrivly> delegate;
    Setting()
    {
        folder = kit::FileManager::uniqueTemporaryPath("bench-links");
        kit::FileManager::createDirectoryAtPath(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QPA_OFFSCREEN_SCREEN", "1280x1024", 0);
        // The user defaults are reset after XDG_CONFIG_HOME points at the new folder.
        kit::UserDefaults::resetStandardUserDefaults();
        Scrivly::initialize();
        TextWord::initialize();
        TextSelection::initialize();
        LinksPanel::initialize();
        delegate = std::make_unique<Scrivly>();
        picture = folder + "/picture.tiff";
        // If the resource cannot be read, the picture is written empty.
        const std::string bytes =
            kit::FileManager::contentsAtPath(kit::Bundle::pathForResource("Linked", "tiff")).value_or("");
        kit::FileManager::writeFileAtomically(picture, bytes);
    }
};

Setting& setting()
{
    // Built once, on the first call, by whichever links benchmark runs first.
    static Setting s;
    return s;
}

// A document of n linked pictures, 100 a page; made once for each n and
// kept as the main document.
struct Pictures {
    ScrivlyDocument* document = nullptr;
    std::vector<Item*> items;
};

Pictures& documentWith(int n)
{
    // Keyed by n: each size of document is built once, on its first request, and reused by every
    // later benchmark with that n.
    static std::map<int, Pictures> made;
    Pictures& pictures = made[n];
    if (!pictures.document) {
        pictures.document = dynamic_cast<ScrivlyDocument*>(setting().delegate->new_(false));
        // One page per 100 pictures, rounded up: 100 gives 1 page, 1,000 gives 10 and 10,000 gives
        // 100.
        const int pages = (n + 99) / 100;
        DocumentPages& list = pictures.document->pageList();
        // Only the pages beyond those the new document already has are added, at its end.
        list.addPages(pages - list.numPages(), list.numPages());
        // Panel notification is off while the pictures are placed and back on once all are in.
        pictures.document->links().linksInfo().setNotifyDocumentPanel(false);
        for (int i = 0; i < n; ++i) {
            // Every item is read from the same file; a null result ends the loop, leaving fewer
            // items than n.
            std::shared_ptr<PlacedItem> copy = PlacedItem::initWithContentsOfFile(setting().picture, true);
            if (!copy)
                break;
            // A 10 by 10 grid 40 apart on each page: picture 123 goes to page 1 at x 120, y 80.
            copy->setFrameOrigin({float(i % 10) * 40, float((i / 10) % 10) * 40});
            pictures.document->pageList().pageAt(i / 100)->addItems(copy, false);
            pictures.items.push_back(copy.get());
        }
        pictures.document->links().linksInfo().setNotifyDocumentPanel(true);
    }
    return pictures;
}

// The document becomes the main one, in the panel the delegate made.
LinksInspector* inspectorOn(Pictures& pictures)
{
    // Making the document's main view the delegate's main page view is what puts this document in
    // the panel the delegate returns.
    setting().delegate->setMainPageView(dynamic_cast<PageView*>(pictures.document->display().mainView()));
    auto* panel = dynamic_cast<LinksPanel*>(setting().delegate->linksPanel(true));
    return panel ? panel->inspector() : nullptr;
}

// setOutlet keeps the last object the nib connects and accepts every outlet name.
struct Owner : kit::Receiver, kit::NibOwner {
    kit::Object* made = nullptr;
    std::string className() const override { return "LinksBenchOwner"; }
    bool setOutlet(const std::string&, kit::Object* object) override
    {
        made = object;
        return true;
    }
};

// The panel built from its file, given the document and shown: every row
// listed and the selection chosen.
void BM_LinksPanelOpen(benchmark::State& state)
{
    Pictures& pictures = documentWith(int(state.range(0)));
    inspectorOn(pictures);
    for (auto _ : state) {
        // A fresh owner and object list each iteration; the objects the nib made are freed
        // untimed, after the panel has listed its rows.
        Owner owner;
        std::vector<std::unique_ptr<kit::Object>> objects;
        kit::NibLoader::loadNibFile("LinksPanel.nib", &owner, &objects);
        auto* panel = dynamic_cast<LinksPanel*>(owner.made);
        panel->setPanelHost(setting().delegate.get());
        panel->orderFront(nullptr);
        panel->inspect(static_cast<kit::Object*>(nullptr));
        benchmark::DoNotOptimize(panel->inspector()->matrix()->numberOfRows());
        state.PauseTiming();
        objects.clear();
        state.ResumeTiming();
    }
    // Gives Complexity() the n it fits the timings against.
    state.SetComplexityN(state.range(0));
}

void BM_LinksList(benchmark::State& state)
{
    Pictures& pictures = documentWith(int(state.range(0)));
    LinksInspector* inspector = inspectorOn(pictures);
    long calls = 0;
    for (auto _ : state) {
        // Only the calls made during each listing are added up; the counter averages them per
        // listing.
        const long before = fileSystemCalls;
        inspector->fillMatrix();
        calls += fileSystemCalls - before;
    }
    state.counters["fs_calls_per_list"] = double(calls) / double(state.iterations());
    // The count is live: one look at a file is seen.
    const long before = fileSystemCalls;
    (void)kit::FileManager::fileExistsAtPath(setting().picture);
    // A nonzero count here shows the wrappers are in the call path, so a zero per listing means
    // the listing made no calls.
    state.counters["fs_calls_seen_by_a_check"] = double(fileSystemCalls - before);
    state.counters["rows"] = inspector->matrix()->numberOfRows();
    state.SetComplexityN(state.range(0));
}

void BM_LinksResort(benchmark::State& state)
{
    Pictures& pictures = documentWith(int(state.range(0)));
    LinksInspector* inspector = inspectorOn(pictures);
    inspector->fillMatrix();
    int order = 0;
    for (auto _ : state) {
        // order starts at 0 and then swaps between the two sorts, so each iteration re-sorts rows
        // already in the other order.
        order = order == LinksInspector::SortByName ? LinksInspector::SortByStatus : LinksInspector::SortByName;
        inspector->sortPopup()->selectItemAtIndex(order);
        inspector->sort(inspector->sortPopup());
    }
    state.SetComplexityN(state.range(0));
}

void BM_LinksSelectRows(benchmark::State& state)
{
    Pictures& pictures = documentWith(int(state.range(0)));
    LinksInspector* inspector = inspectorOn(pictures);
    inspector->fillMatrix();
    for (auto _ : state) {
        // Every picture is selected each iteration, so the chosen rows should equal the rows
        // listed.
        inspector->inspectSelection(&pictures.items);
        benchmark::DoNotOptimize(inspector->selectedRows().size());
    }
    state.counters["chosen"] = double(inspector->selectedRows().size());
    state.SetComplexityN(state.range(0));
}

// Complexity() fits each benchmark's times across 100, 1,000 and 10,000 pictures.
BENCHMARK(BM_LinksPanelOpen)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LinksList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LinksResort)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LinksSelectRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace links_bench
// ---- End of the links panel ---------------------------------------------
