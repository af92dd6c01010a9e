// The paragraph inspector over a 400-page document of 10,000 paragraphs:
// the panels following the caret, a change written into every selected
// paragraph with the re-layout, and the first build of the pane. Each
// benchmark checks that it did what it says; a wrong set-up stops.

#include "BenchText.h"
#include "LaidOutDocument.h"
#include "TypingWindow.h"

#include "app/Scrivly.h"
#include "foundation/Preferences.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "panels/PanelTabs.h"
#include "panels/ParagraphInspector.h"
#include "panels/ZynInspectorPanel.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

#include "appkit/CellMatrix.h"
#include "appkit/Control.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

void fail(const std::string& why)
{
    std::fprintf(stderr, "paragraph_panels: %s\n", why.c_str());
    std::abort();
}

// 10,000 paragraphs of 20 words in Times 12 through the copies of an
// automatic master column, edited in a page view; the inspector made as at
// launch and hidden. Styles: a sheet of up to 500 named paragraph styles,
// the paragraphs based on them in turn.
struct PanelDocument : BenchDocument {
    PanelDocument() : BenchDocument("bench-paragraph-panels")
    {
        ParagraphInspector::initialize();
        makeDocument();
        StyleInfo* sheet = document->styleInfo();
        for (int i = 0; i < MaxStyles; ++i)
            if (!sheet->addNewStyleInStyles(sheet->stylesForType(0)))
                fail("no style " + std::to_string(i));
        pasteParagraphs();

        view = editingView();
        if (!view)
            fail("the text is not edited");
        inspector = std::make_unique<ParagraphInspector>();
        inspector->setPanelHost(delegate.get());
        inspector->init(nullptr);
        if (delegate->paragraphInspectorPanel() != inspector.get() || inspector->isVisible())
            fail("the inspector is not the delegate's, hidden");
    }

    // The view goes before the document that shows through it: the document
    // must not reach it while it closes.
    ~PanelDocument()
    {
        view->endEditingIfNeeded();
        document->display().detachView(view.get());
        delegate->setMainPageView(nullptr);
        delegate->setMainDocument(nullptr);
    }

    // The paragraphs pasted as plain text into the first column, as a user
    // pastes them (each a copy of the paragraph style in force), and laid
    // out. Each of 20 words; the set-up stops unless every paragraph
    // arrived justified in Times 12 and they fill at least 300 pages.
    void pasteParagraphs()
    {
        static const char* const words[] = {"the", "measuring", "of", "paragraphs", "through", "columns", "and", "pages"};
        std::string plain;
        for (int p = 0; p < Paragraphs; ++p) {
            if (p > 0)
                plain += '\n';
            for (int w = 0; w < 20; ++w) {
                if (w > 0)
                    plain += ' ';
                plain += words[(p + w) % 8];
            }
        }
        TextSelection::initialize();
        textPoint start{0, 0, 0};
        TextSelection::selectionFromPlainText(plain)->insertInFlow(text, &start, true);
        text->recomputeAll();
        if (text->paragraphCount() != Paragraphs || document->pageList().numPages() < 300 || !text->isSettled())
            fail(std::to_string(text->paragraphCount()) + " paragraphs on " +
                 std::to_string(document->pageList().numPages()) + " pages");
        for (int p = 0; p < Paragraphs; ++p) {
            const TextParagraph* paragraph = text->paragraphAtIndex(p);
            const StyleParagraph* style = paragraph->paragraphStyle();
            if (paragraph->wordCount() < 20 || style->alignment() != 3 || style->font() != font ||
                (p > 0 && style == text->paragraphAtIndex(p - 1)->paragraphStyle()))
                fail("paragraph " + std::to_string(p) + " is not 20 words justified in Times 12 in a style of its own");
        }
    }

    // Paragraph i based on one of the first `styles` named styles.
    void baseOnStyles(int styles)
    {
        const StyleList* list = document->styleInfo()->stylesForType(0);
        std::vector<StyleParagraph*> named;
        for (const auto& entry : *list)
            if (auto* s = dynamic_cast<StyleParagraphNamed*>(entry.get()); s && int(named.size()) < styles)
                named.push_back(s);
        if (int(named.size()) != styles)
            fail(std::to_string(named.size()) + " named styles, not " + std::to_string(styles));
        for (int p = 0; p < 4; ++p)
            text->paragraphAtIndex(p * 2000)->paragraphStyle()->setBasedOnStyle(named[std::size_t((p * 7) % styles)]);
    }

    void select(int count)
    {
        textPoint from{0, 0, 0};
        textPoint to{};
        text->paragraphAtIndex(count - 1)->lastTextPoint(&to);
        text->selectBetween(&from, &to, SelectionChar);
        TextSelection* selection = text->textSelection();
        if (!selection || selection->start().paragraph != 0 || selection->end().paragraph != count - 1)
            fail("the selection is not the first " + std::to_string(count) + " paragraphs");
    }

    static constexpr int Paragraphs = 10000;
    static constexpr int MaxStyles = 500;
    std::unique_ptr<PageView> view;
    std::unique_ptr<ParagraphInspector> inspector;
};

PanelDocument& panelDocument()
{
    // The heap as the program's process sets it up before any document:
    // on 4 KB pages a document this size misses the address cache on most
    // reads, which the program does not.
    static const bool prepared = (Scrivly::prepareProcess(), true);
    (void)prepared;
    static PanelDocument doc;
    return doc;
}

// The caret moving inside one paragraph, the panels following.
void BM_CaretWithinParagraph(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    TextFlow* flow = doc.text;
    flow->selectBetween(nullptr, nullptr, SelectionChar);
    const textPoint points[] = {{5000, 2, 1}, {5000, 9, 3}};
    int i = 0;
    for (auto _ : state) {
        flow->setCurrentPoint(&points[i]);
        flow->updateFontPanel(doc.first);
        i ^= 1;
    }
    if (flow->currentParagraph() != flow->paragraphAtIndex(5000))
        fail("the caret left its paragraph");
}
BENCHMARK(BM_CaretWithinParagraph)->Unit(benchmark::kMicrosecond);

// The caret moving between paragraphs far apart with named styles of their
// own: the inspector loads each, with 50 or 500 styles in the sheet.
void BM_CaretIntoAnotherParagraph(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    TextFlow* flow = doc.text;
    flow->selectBetween(nullptr, nullptr, SelectionChar);
    doc.baseOnStyles(int(state.range(0)));
    const textPoint points[] = {{0, 1, 1}, {2000, 1, 1}, {4000, 1, 1}, {6000, 1, 1}};
    int i = 0;
    for (auto _ : state) {
        flow->setCurrentPoint(&points[i]);
        flow->updateFontPanel(doc.first);
        i = (i + 1) & 3;
    }
    // What was shown is the named style of the paragraph at the caret.
    const StyleParagraph* shown = doc.inspector->currentNamedStyle();
    if (!shown || shown != flow->currentParagraph()->paragraphStyle()->basedOnStyle())
        fail("the inspector does not show the caret's named style");
}
BENCHMARK(BM_CaretIntoAnotherParagraph)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// What a change must leave: every selected paragraph holds what was
// written (`holds` answers why not, or nothing), the paragraph after the
// selection is as it was, and the whole flow is laid out again.
template <typename Value>
void checkChange(PanelDocument& doc, int count, const std::function<std::string(const TextParagraph*)>& holds,
                 const std::function<Value(const TextParagraph*)>& valueOf, const std::optional<Value>& afterBefore)
{
    for (int p = 0; p < count; ++p)
        if (const std::string why = holds(doc.text->paragraphAtIndex(p)); !why.empty())
            fail("paragraph " + std::to_string(p) + " " + why);
    if (afterBefore && valueOf(doc.text->paragraphAtIndex(count)) != *afterBefore)
        fail("the paragraph after the selection changed");
    if (!doc.text->isSettled())
        fail("the layout is not complete");
}

// The value of the paragraph after the first `count`, when there is one.
template <typename Value>
std::optional<Value> afterSelection(PanelDocument& doc, int count, const std::function<Value(const TextParagraph*)>& valueOf)
{
    if (count >= doc.text->paragraphCount())
        return std::nullopt;
    return valueOf(doc.text->paragraphAtIndex(count));
}

// Alignment written into the first 1,000 or all 10,000 paragraphs, laid out.
void BM_AlignmentOfSelection(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    const int count = int(state.range(0));
    doc.select(count);
    const std::function<int(const TextParagraph*)> alignment = [](const TextParagraph* p) {
        return p->paragraphStyle()->alignment();
    };
    const std::optional<int> after = afterSelection(doc, count, alignment);
    int tag = 3;
    for (auto _ : state) {
        tag = tag == 3 ? 0 : 3;
        doc.inspector->alignmentMatrix()->selectCellWithTag(tag);
        doc.inspector->changeAlignment(nullptr);
    }
    checkChange<int>(
        doc, count,
        [&](const TextParagraph* p) { return alignment(p) == tag ? "" : "did not take the alignment"; },
        alignment, after);
}
BENCHMARK(BM_AlignmentOfSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Tracking: every word of the selection measured anew, then laid out.
void BM_TrackingOfSelection(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    const int count = int(state.range(0));
    doc.select(count);
    const std::function<float(const TextParagraph*)> tracking = [](const TextParagraph* p) {
        return p->paragraphStyle()->tracking();
    };
    const std::optional<float> after = afterSelection(doc, count, tracking);
    int value = 0;
    for (auto _ : state) {
        value = value == 0 ? 1 : 0;
        doc.inspector->control("tracking")->setIntValue(value);
        doc.inspector->changeTracking(nullptr);
    }
    checkChange<float>(
        doc, count,
        [&](const TextParagraph* p) { return tracking(p) == float(value) ? "" : "did not take the tracking"; },
        tracking, after);
}
BENCHMARK(BM_TrackingOfSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A relative space step: every paragraph from its own value.
void BM_SpaceStepOfSelection(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    const int count = int(state.range(0));
    doc.select(count);
    const std::function<float(const TextParagraph*)> spaceBefore = [](const TextParagraph* p) {
        return p->paragraphStyle()->spaceBefore();
    };
    std::vector<float> before;
    for (int p = 0; p < count; ++p)
        before.push_back(spaceBefore(doc.text->paragraphAtIndex(p)));
    const std::optional<float> after = afterSelection(doc, count, spaceBefore);
    const float step = doc.delegate->preferences()->flagsIncrement(IncrementAboveBelow);
    if (step == 0.0f)
        fail("the space step is 0");
    int sign = -1, steps = 0;
    for (auto _ : state) {
        sign = -sign;
        doc.inspector->step(6, sign, nullptr);
        steps += sign;
    }
    // Up and down in turn: each paragraph ends where its steps add up to.
    checkChange<float>(
        doc, count,
        [&](const TextParagraph* p) {
            const float expected = before[std::size_t(doc.text->indexOfParagraph(p))] + step * float(steps);
            return std::fabs(spaceBefore(p) - expected) <= 0.001f ? "" : "did not take the space step";
        },
        spaceBefore, after);
}
BENCHMARK(BM_SpaceStepOfSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The tabs panel's apply: the working stops written into every selected
// paragraph, laid out.
void BM_TabsApplyToSelection(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    const int count = int(state.range(0));
    doc.select(count);
    PanelTabs tabs;
    tabs.setPanelHost(doc.delegate.get());
    tabs.init(nullptr);
    tabs.updateFromParagraph(doc.text->paragraphAtIndex(0));
    const std::function<std::size_t(const TextParagraph*)> stops = [](const TextParagraph* p) {
        return p->paragraphStyle()->tabs().size();
    };
    const std::optional<std::size_t> after = afterSelection(doc, count, stops);
    float at = 72;
    for (auto _ : state) {
        at = at == 72 ? 108 : 72;
        // One stop, moved in place as the ruler does.
        while (tabs.numTabs() > 0)
            tabs.removeTab(tabs.tabs());
        tabs.addTab(0, at); // adds and applies
    }
    checkChange<std::size_t>(
        doc, count,
        [&](const TextParagraph* p) {
            const auto& held = p->paragraphStyle()->tabs();
            return held.size() == 1 && held.front().location == at ? "" : "did not take the stop";
        },
        stops, after);
    doc.text->selectBetween(nullptr, nullptr, SelectionChar);
    PanelTabs::resetWorkingState();
}
BENCHMARK(BM_TabsApplyToSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first build of the pane from its interface file.
void BM_FirstSwapIn(benchmark::State& state)
{
    PanelDocument& doc = panelDocument();
    for (auto _ : state) {
        ParagraphInspector fresh;
        fresh.setPanelHost(doc.delegate.get());
        fresh.init(nullptr);
        if (!fresh.inspectorView())
            fail("no pane was built");
        benchmark::DoNotOptimize(fresh.inspectSelection(nullptr));
        doc.delegate->setParagraphInspector(doc.inspector.get());
    }
}
BENCHMARK(BM_FirstSwapIn)->Unit(benchmark::kMillisecond);

// Typing with the inspector window up on the Paragraph pane, as
// text_typing's one-key benchmark types into the same document: the pane
// follows the caret through each key. The panels serve the first delegate
// made in a process, so this runs in a process of its own
// (--benchmark_filter=WithTheParagraphPane).
void BM_TypeOneKeyWithTheParagraphPaneShown(benchmark::State& state)
{
    TypingWindow typing(int(state.range(0)));
    if (Main != typing.doc.delegate.get()) {
        state.SkipWithError("another document's delegate serves the panels: run this benchmark alone");
        return;
    }
    ZynInspectorPanel::initialize();
    ParagraphInspector::initialize();
    // Windows > Inspector…: the window comes up on its first pane.
    typing.doc.delegate->performSelector("inspect:", nullptr);
    auto* window = dynamic_cast<ZynInspectorPanel*>(typing.doc.delegate->inspectorPanel());
    if (!window)
        fail("no inspector window");
    auto* inspector = dynamic_cast<ParagraphInspector*>(typing.doc.delegate->paragraphInspectorPanel());
    if (!inspector || !inspector->paragraphPanelIsVisible() || !window->isVisible())
        fail(std::string("the Paragraph pane is not shown: ") + (inspector ? "" : "no inspector ") +
             (inspector && !inspector->paragraphPanelIsVisible() ? "hidden pane " : "") +
             (window->isVisible() ? "" : "hidden window"));
    // The pane shows the caret's paragraph.
    const std::string shown = inspector->control("tracking")->stringValue();
    if (shown.empty() || std::fabs(inspector->control("tracking")->floatValue() -
                                   typing.flow->currentParagraph()->paragraphStyle()->tracking()) > 0.01f)
        fail("the pane does not show the caret's paragraph: tracking \"" + shown + "\"");
    typeOneKeyAtATime(typing, state);
    if (!inspector->paragraphPanelIsVisible() || inspector->control("tracking")->stringValue() != shown)
        fail("the Paragraph pane went away while typing");
}
BENCHMARK(BM_TypeOneKeyWithTheParagraphPaneShown)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
