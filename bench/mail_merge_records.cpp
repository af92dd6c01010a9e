// Mail merge as a user runs it, at 1,000, 10,000 and 100,000 records: the
// data file a spreadsheet wrote, loaded through the merge panel as the
// user's data source, then merged into a new document with a one-line
// letter "Dear «Name» of «City»", as the remote interface runs it (no
// display: a run that takes long shows its progress all the same) and as
// the panel's button runs it (display). Each run checks that it loaded every record and that the new
// document holds a page per record, the last one greeting the last
// reader. Ten times the records should take about ten times as long.
//
// One size a fresh process, for its time and peak memory:
//   /usr/bin/time -v bench_mail_merge_records --benchmark_filter='records:100000/display:1'

#include "bundles/convala/markup/Convala.h"

#include "app/PanelMergeData.h"
#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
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
#include <string>

namespace {

struct Setting {
    std::string folder;
    std::unique_ptr<Scrivly> delegate;
    Setting()
    {
        folder = kit::FileManager::uniqueTemporaryPath("bench-mail-merge-records");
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

std::string readerName(int i) { return "Reader" + std::to_string(i); }

// The records as a spreadsheet writes them: "Reader<i>" of a city each.
std::string dataFile(int records)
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

// The letter, saved: "Dear «Name» of «City»".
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
    const std::string path = dataFile(records);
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
