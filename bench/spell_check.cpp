/*
 * Times the spelling panel's Check All and one Guess over the laid-out benchmark text. One
 * SpellWindow, built on first use and shared by both benchmarks, plants generated misspellings
 * through the text, records each distinct trimmed word, starts editing the first shown column in a
 * page view and fetches the panel. Each Check All iteration puts the caret back at the text's
 * start untimed, runs the check, then compares the panel's counts with the planted words and the
 * distinct set, stopping with an error on any mismatch. The guess benchmark reuses the same panel
 * with a fixed word in its bad-word field.
 */
#include "LaidOutDocument.h"
#include "PageWindow.h"

#include "appkit/Application.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "panels/PanelFind.h"
#include "panels/PanelSpellCheck.h"
#include "panels/SpellText.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

// The spelling panel's Check All over the 400-page benchmark document with
// 1,000 distinct misspellings planted through it, in the resources'
// American dictionary, as the panel runs it (a page view in an offscreen
// window edits the first page's column); and one guess.

namespace {

constexpr int Planted = 1000;

// "qzx" and three letters, i's base-26 digits least significant first: 27 gives "qzxbba". Three
// letters allow 17,576 distinct words, enough for all 1,000.
std::string misspelling(int i)
{
    std::string word = "qzx";
    for (int k = 0; k < 3; ++k, i /= 26)
        word += char('a' + i % 26);
    return word;
}

struct SpellWindow {
    SpellWindow() : doc(laidOut()), page(doc)
    {
        app = page.app;
        view = page.view;
        alerts = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts);
        document = doc.document.get();
        flow = doc.text;

        // The misspellings, spread evenly through the words of the text.
        int words = 0;
        for (const auto& paragraph : flow->paragraphList())
            words += paragraph->wordCount();
        // A word is planted at the middle of each stretch of step words: with step 100, at
        // positions 50, 150, 250 and so on.
        const int step = words / Planted;
        int seen = 0, planted = 0;
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList()) {
                // A special word at a planting position is passed over and that plant is lost, so
                // the count check below can fail.
                if (seen++ % step != step / 2 || planted >= Planted || word->isSpecial())
                    continue;
                const std::string old = word->text();
                // The old word's trailing space is kept, so the planted word stays apart from the
                // next.
                word->setText((misspelling(planted++) + (!old.empty() && old.back() == ' ' ? " " : "")).c_str());
            }
        flow->completeLayout();
        if (planted != Planted) {
            std::fprintf(stderr, "spell_check: %d misspellings planted, not %d\n", planted, Planted);
            std::abort();
        }
        // What a check must look at: each distinct word once.
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList()) {
                if (word->isSpecial())
                    continue;
                std::string fixed;
                (void)strcpyAndFix(fixed, word->text());
                // Fixed and trimmed as a check would see it; the set's size is the number of
                // lookups Check All is expected to make.
                if (const std::string trimmed = spelltext::trimPunctuation(fixed); !trimmed.empty())
                    distinct.insert(trimmed);
            }

        pages = int(doc.shownColumns().size());
        if (pages < 300) {
            std::fprintf(stderr, "spell_check: the text fills %d pages, not about 400\n", pages);
            std::abort();
        }
        column = doc.shownColumns().front();
        // Caret at the text's start, first page shown and its column edited and selected, as when
        // a user opens the panel on the document.
        const textPoint start{};
        flow->setCurrentPoint(&start);
        view->navigation().showPage(column->page());
        view->beginEditingItem(column);
        document->selection().setSelection({column}, view);
        PanelFind::initialize();
        PanelSpellCheck::initialize();
        // Created if not yet there; aborts unless it exists and the view is editing.
        panel = dynamic_cast<PanelSpellCheck*>(doc.delegate->panel("spellPanel", true));
        if (!panel || !view->isEditing()) {
            std::fprintf(stderr, "spell_check: no panel, or the text is not edited\n");
            std::abort();
        }
        page.window->display();
    }

    // Ends editing and detaches the view before the delegate's references and the window go, then
    // resets the application and removes the scripted alert handler.
    ~SpellWindow()
    {
        view->endEditingIfNeeded();
        document->display().detachView(view);
        doc.delegate->setMainPageView(nullptr);
        doc.delegate->setMainDocument(nullptr);
        page.window.reset();
        app->resetForTesting();
        kit::setAlertHandler(nullptr);
    }

    LaidOutDocument& doc;
    PageWindow page;
    kit::Application* app = nullptr;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts;
    LayoutDocument* document = nullptr;
    TextFlow* flow = nullptr;
    PageView* view = nullptr;
    TextItem* column = nullptr;
    PanelSpellCheck* panel = nullptr;
    std::set<std::string> distinct;
    int pages = 0;
};

SpellWindow& spellWindow()
{
    static SpellWindow window;
    return window;
}

// Check All, ending as the panel does with the first bad word found in the
// text and guessed.
void BM_CheckAll1000Misspellings(benchmark::State& state)
{
    SpellWindow& w = spellWindow();
    for (auto _ : state) {
        state.PauseTiming();
        w.flow->removeSelection();
        // Untimed, so every Check All starts from the same caret with nothing selected.
        const textPoint start{};
        w.flow->setCurrentPoint(&start);
        state.ResumeTiming();
        w.panel->findAll(nullptr);
        state.PauseTiming();
        const PanelSpellCheck::CheckCounts& counts = w.panel->lastCheckCounts();
        int found = 0;
        // Each planted word must be among the bad words, each distinct word looked up once, and
        // every misspelling guessed.
        for (int i = 0; i < Planted; ++i)
            found += w.panel->badWords().contains(misspelling(i));
        // Each distinct word looked up and guessed at most once, the one
        // language opened once, the one flow once, and no alert.
        if (found != Planted || counts.wordsChecked != int(w.distinct.size()) ||
            counts.wordsGuessed > counts.wordsChecked || counts.wordsGuessed < Planted ||
            counts.dictionariesOpened != 1 || counts.flowsChecked != 1 || !w.alerts->shown().empty()) {
            std::fprintf(stderr, "found %d, checked %d of %zu, guessed %d, opened %d, flows %d, alerts %zu\n", found,
                         counts.wordsChecked, w.distinct.size(), counts.wordsGuessed, counts.dictionariesOpened,
                         counts.flowsChecked, w.alerts->shown().size());
            state.SkipWithError("Check All did not check as claimed");
            break;
        }
        state.counters["bad words"] = double(w.panel->badWords().size());
        state.counters["distinct words"] = double(w.distinct.size());
        state.counters["guessed"] = counts.wordsGuessed;
        state.counters["pages"] = w.pages;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckAll1000Misspellings)->Unit(benchmark::kMillisecond)->Iterations(5);

// One Guess of a misspelling in the main dictionary.
void BM_OneGuess(benchmark::State& state)
{
    SpellWindow& w = spellWindow();
    // Set once; each iteration guesses the same word.
    w.panel->badWordField()->setStringValue("internasional");
    for (auto _ : state) {
        w.panel->guessWord(nullptr);
        if (w.panel->guesses().words().empty() || !w.panel->guesses().contains("international")) {
            state.SkipWithError("the guess did not offer the word");
            break;
        }
    }
}
BENCHMARK(BM_OneGuess)->Unit(benchmark::kMillisecond);

} // namespace
