// Mail merge as the program runs it: a data file of N records of 8 fields
// written as a spreadsheet writes it, loaded through the dbfile filter and
// the bundle's interchange reader, and a one-line template with two field
// tokens merged into a new document of N pages. Each benchmark checks what
// it made (rows, pages). Twice the records should take about twice the time.
// The panel has its window (offscreen): a load can be shown in its table.

#include "bundles/convala/markup/Convala.h"

#include "app/MergeDataTable.h"
#include "app/PanelMergeData.h"
#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "appkit/PrintOperation.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "panels/PanelMergeDataNib.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

struct Setting {
    std::string folder;
    std::unique_ptr<Scrivly> delegate;
    Setting()
    {
        folder = kit::FileManager::uniqueTemporaryPath("bench-mail-merge");
        kit::FileManager::createDirectoryAtPath(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        kit::UserDefaults::resetStandardUserDefaults();
        Scrivly::initialize();
        TextWord::initialize();
        TextSelection::initialize();
        PanelMergeDataNib::initialize();
        delegate = std::make_unique<Scrivly>();
        Convala::installHooks();
        Convala::registerFormats(delegate->formatRegistry());
    }
};

Setting& setting()
{
    static Setting s;
    return s;
}

std::string dataFile(int records)
{
    const std::string path = setting().folder + "/data" + std::to_string(records) + ".csv";
    if (kit::FileManager::fileExistsAtPath(path))
        return path;
    std::string csv = "Name,City,Street,Zip,Phone,Mail,Company,Note\r\n";
    for (int i = 0; i < records; ++i)
        csv += "Zo\xC3\xAB M\xC3\xBCller " + std::to_string(i) + ",Paris,\"1, Rue de la Paix\",75002,+33 1 23 45 67," +
               "zoe" + std::to_string(i) + "@example.org,ACME,\"a note\"\r\n";
    kit::FileManager::writeFileAtomically(path, csv);
    return path;
}

// A saved one-line template: "Dear «Name» of «City»".
ScrivlyDocument* letter()
{
    static ScrivlyDocument* made = nullptr;
    if (made)
        return made;
    made = dynamic_cast<ScrivlyDocument*>(setting().delegate->new_(false));
    TextFlow* flow = made->mainTextItemForPage(made->pageList().pageAt(0))->flow();
    TextParagraph* paragraph = flow->currentParagraph();
    for (const char* c = "Dear "; *c; ++c)
        paragraph->addByte(static_cast<unsigned char>(*c));
    paragraph->addSpecialWord(TextWordMergeToken)->setText("\xABName\xBB");
    for (const char* c = " of "; *c; ++c)
        paragraph->addByte(static_cast<unsigned char>(*c));
    paragraph->addSpecialWord(TextWordMergeToken)->setText("\xAB" "City\xBB");
    flow->recomputeAll();
    flow->completeLayout();
    const std::string path = setting().folder + "/letter.syb";
    made->saveFile(path, false);
    made->setFilename(path);
    made->setEdited(false);
    return made;
}

void BM_LoadData(benchmark::State& state)
{
    const int records = int(state.range(0));
    const std::string path = dataFile(records);
    PanelMergeData* panel = setting().delegate->mergePanel(true);
    for (auto _ : state)
        panel->loadDataFromFile(path, false);
    if (panel->rowMax() != records + 1 || panel->columnMax() != 8)
        state.SkipWithError("the data did not load whole");
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_LoadData)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// As the user sees it: the load, the table made and the window drawn.
void BM_LoadDataAndShowTable(benchmark::State& state)
{
    const int records = int(state.range(0));
    const std::string path = dataFile(records);
    PanelMergeData* panel = setting().delegate->mergePanel(true);
    if (!panel->panel()) {
        state.SkipWithError("the panel has no window");
        return;
    }
    for (auto _ : state) {
        panel->loadDataFromFile(path, true);
        panel->panel()->display();
    }
    const MergeDataTable* table = panel->matrix();
    if (!table || table->numberOfRows() != records + 1 || table->numberOfColumns() != 8 || table->cellsDrawn() == 0)
        state.SkipWithError("the table does not show the data");
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_LoadDataAndShowTable)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MergeIntoNewDocument(benchmark::State& state)
{
    const int records = int(state.range(0));
    PanelMergeData* panel = setting().delegate->mergePanel(true);
    panel->loadDataFromFile(dataFile(records), false);
    panel->_setTemplate(letter());
    for (auto _ : state) {
        LayoutDocument* merged = panel->makeNewDocument(nullptr, false, false);
        state.PauseTiming();
        if (!merged || int(merged->pageList().pages().size()) != records) {
            state.SkipWithError("the merge did not make a page per record");
            break;
        }
        merged->setEdited(false);
        merged->close(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_MergeIntoNewDocument)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The merge printed to a PostScript file, the print panel answered once by
// a runner that names the file, as a person at the screen would.
void BM_MergeToPostScriptFile(benchmark::State& state)
{
    const int records = int(state.range(0));
    PanelMergeData* panel = setting().delegate->mergePanel(true);
    panel->loadDataFromFile(dataFile(records), false);
    panel->_setTemplate(letter());
    const std::string out = setting().folder + "/merged" + std::to_string(records) + ".ps";
    kit::PrintOperation::setPanelRunner([&](kit::PrintOperation& operation) {
        operation.printInfo().setSavePath(out);
        return true;
    });
    const std::string pages = "%%Pages: " + std::to_string(records) + "\n";
    for (auto _ : state) {
        LayoutDocument* merged = panel->makeNewDocument(nullptr, false, true);
        state.PauseTiming();
        const std::optional<std::string> ps = kit::FileManager::contentsAtPath(out);
        if (!merged || !panel->lastPrintSuccessful() || !ps || ps->find(pages) == std::string::npos) {
            state.SkipWithError("the merge did not print a page per record into one file");
            break;
        }
        merged->setEdited(false);
        merged->close(nullptr);
        kit::FileManager::removeFileAtPath(out);
        state.ResumeTiming();
    }
    kit::PrintOperation::setPanelRunner(nullptr);
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_MergeToPostScriptFile)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Load and merge together at 1,000 to 100,000 records, as the remote
// interface runs it (no display: a run that takes long shows its progress all
// the same) and as the panel's button runs it (display), checking every record
// loaded and a page per record, the last greeting the last reader. Ten times
// the records should take about ten times as long. One size a fresh process,
// for its time and peak memory:
//   /usr/bin/time -v bench_mail_merge --benchmark_filter='records:100000/display:1'
std::string readerName(int i) { return "Reader" + std::to_string(i); }

// The records as a spreadsheet writes them: "Reader<i>" of a city each.
std::string recordsFile(int records)
{
    const std::string path = setting().folder + "/records" + std::to_string(records) + ".csv";
    if (kit::FileManager::fileExistsAtPath(path))
        return path;
    std::string csv = "Name,City\r\n";
    for (int i = 0; i < records; ++i)
        csv += readerName(i) + ",Paris\r\n";
    kit::FileManager::writeFileAtomically(path, csv);
    return path;
}

// Whether the last page's text greets the last reader.
bool lastPageGreets(LayoutDocument& merged, const std::string& name)
{
    TextItem* column = merged.mainTextItemForPage(merged.pageList().pageAt(merged.pageList().numPages() - 1));
    TextFlow* flow = column ? column->flow() : nullptr;
    if (!flow || flow->paragraphCount() == 0)
        return false;
    // The last copy's line is among the flow's last paragraphs.
    for (int p = flow->paragraphCount() - 1; p >= 0 && p >= flow->paragraphCount() - 3; --p) {
        const TextParagraph* paragraph = flow->paragraphAtIndex(p);
        for (int w = 0; w < paragraph->wordCount(); ++w) {
            const TextWord* word = paragraph->wordAtIndex(w);
            if (std::string(word->text(), std::size_t(word->length())) == name)
                return textItemOf(paragraph->firstItem()) == column;
        }
    }
    return false;
}

// Display 0: as the remote interface merges; 1: as the panel's "Merge to
// New" button merges, the progress and the new document on the screen.
void BM_LoadAndMergeRecords(benchmark::State& state)
{
    const int records = int(state.range(0));
    const bool display = state.range(1) != 0;
    const std::string path = recordsFile(records);
    ScrivlyDocument* template_ = letter();
    PanelMergeData* panel = setting().delegate->mergePanel(true);
    for (auto _ : state) {
        panel->loadDataFromFile(path, false);
        panel->_setTemplate(template_);
        LayoutDocument* merged = panel->makeNewDocument(nullptr, display, false);
        state.PauseTiming();
        if (panel->rowMax() != records + 1) {
            state.SkipWithError("the data did not load every record");
            break;
        }
        if (!merged || merged->pageList().numPages() != records || !lastPageGreets(*merged, readerName(records - 1))) {
            state.SkipWithError("the merge did not make a page per record");
            break;
        }
        merged->setEdited(false);
        merged->close(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_LoadAndMergeRecords)
    ->ArgsProduct({{1000, 10000, 30000, 100000}, {0, 1}})
    ->ArgNames({"records", "display"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
