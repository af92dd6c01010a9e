// The insert-merge panel opened offscreen over a document whose data has N
// field names: the panel's interface file, the list gathered and sorted,
// the browser filled and the panel shown, as Format > Insert > Merge Token...
// does it the first time, in a fresh delegate each run. Each run checks the
// rows shown. Twice the names should take about twice the time.

#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Browser.h"
#include "appkit/CellMatrix.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "panels/PanelInsertMerge.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/PageView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct Setting {
    std::string folder;
    Setting()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        folder = kit::FileManager::uniqueTemporaryPath("bench-insert-merge");
        kit::FileManager::createDirectoryAtPath(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        kit::UserDefaults::resetStandardUserDefaults();
        kit::Application::sharedApplication();
        Scrivly::initialize();
        TextWord::initialize();
        TextSelection::initialize();
        PanelInsertMerge::initialize();
    }
    ~Setting() { kit::FileManager::removeFileAtPath(folder); }
};

Setting& setting()
{
    static Setting s;
    return s;
}

// Field names as a spreadsheet's first row gives them: in no order.
std::vector<std::string> fieldNames(int count)
{
    std::vector<std::string> names;
    names.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Field%05d", i);
        names.emplace_back(name);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

void BM_OpenInsertMergePanel(benchmark::State& state)
{
    (void)setting();
    const int count = int(state.range(0));
    const std::vector<std::string> names = fieldNames(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto delegate = std::make_unique<Scrivly>();
        delegate->setMergeTokens(names);
        auto* document = dynamic_cast<ScrivlyDocument*>(delegate->new_(false));
        if (!document) {
            state.SkipWithError("no document");
            return;
        }
        delegate->setMainPageView(dynamic_cast<PageView*>(document->display().mainView()));
        state.ResumeTiming();

        auto* panel = dynamic_cast<PanelInsertMerge*>(delegate->tokenPanel(true));

        state.PauseTiming();
        const kit::CellMatrix* rows = panel ? panel->controls().browser->matrixInColumn(0) : nullptr;
        if (!rows || rows->numberOfRows() != count || !panel->isVisible()) {
            state.SkipWithError("the panel does not list every field name");
            return;
        }
        delegate.reset();
        state.ResumeTiming();
    }
    state.counters["names"] = count;
}
BENCHMARK(BM_OpenInsertMergePanel)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
