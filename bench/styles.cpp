// The paragraph styles list over a 400-page document of 10,000 paragraphs
// with 500 named styles: opening the list, a step of the caret or of the
// arrows, New, Duplicate and Delete, typing with the list on screen, and the
// editor's Save and Apply of a style every paragraph uses. Each benchmark
// checks that it did what it says; a wrong set-up stops.

#include "BenchText.h"
#include "LaidOutDocument.h"

#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "core/Alert.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "panels/PanelStyles.h"
#include "panels/PanelStylesEditor.h"
#include "panels/PanelTabs.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail(const std::string& why)
{
    std::fprintf(stderr, "styles: %s\n", why.c_str());
    std::abort();
}

// 10,000 paragraphs of 20 words through the copies of an automatic master
// column, edited in a page view; 500 named styles, every paragraph based on
// the first; the list made by the registry as the menu makes it.
struct StylesDocument : BenchDocument {
    StylesDocument() : BenchDocument("bench-styles")
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        alerts = std::make_shared<kit::ScriptedAlertHandler>();
        kit::setAlertHandler(alerts);
        PanelTabs::initialize();
        PanelStyles::initialize();
        makeDocument();
        StyleInfo* sheet = document->styleInfo();
        for (int i = 0; i < Styles; ++i)
            if (!sheet->addNewStyleInStyles(sheet->stylesForType(0)))
                fail("no style " + std::to_string(i));
        for (const auto& entry : *sheet->stylesForType(0))
            if (auto* named = dynamic_cast<StyleParagraphNamed*>(entry.get()); named && !body)
                body = named;
        if (!fillParagraphs(Paragraphs, 300, body))
            fail(std::to_string(text->paragraphCount()) + " paragraphs on " +
                 std::to_string(document->pageList().numPages()) + " pages");

        view = editingView();
        if (!view)
            fail("the text is not edited");
        delegate->performSelector("runParaStyles:", delegate.get());
        panel = dynamic_cast<PanelStyles*>(delegate->paragraphStylesPanel(false));
        if (!panel || !panel->isVisible() || !panel->styleMatrix())
            fail("the list is not on screen");
        editor = dynamic_cast<PanelStylesEditor*>(panel->editPanel());
        if (!editor)
            fail("the list has no editor");
        // New and Duplicate open no modal editor here.
        panel->setEditPanel(nullptr);
        if (panel->styleMatrix()->numberOfRows() != Styles + 1)
            fail(std::to_string(panel->styleMatrix()->numberOfRows()) + " rows listed");
    }
    ~StylesDocument() { kit::setAlertHandler(nullptr); }

    int rows() const { return panel->styleMatrix()->numberOfRows(); }

    static constexpr int Paragraphs = 10000;
    static constexpr int Styles = 500;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts;
    StyleParagraphNamed* body = nullptr;
    std::unique_ptr<PageView> view;
    PanelStyles* panel = nullptr;
    PanelStylesEditor* editor = nullptr;
};

StylesDocument& stylesDocument()
{
    static StylesDocument doc;
    return doc;
}

kit::Event key(const StylesDocument& doc, char16_t character, int window)
{
    (void)doc;
    const std::u16string keys(1, character);
    return kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(), window, keys, keys,
                                        false);
}

// The list closed and opened again from the menu while text is edited: it
// shows every style and the caret's row.
void BM_OpenPanel(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    for (auto _ : state) {
        doc.panel->orderOut(nullptr);
        doc.delegate->performSelector("runParaStyles:", doc.delegate.get());
        doc.panel->inspect();
    }
    if (!doc.panel->isVisible() || doc.rows() != StylesDocument::Styles + 1 ||
        doc.panel->currentStyle() != static_cast<kit::Object*>(doc.body))
        fail("the list does not show the caret's style");
}
BENCHMARK(BM_OpenPanel)->Unit(benchmark::kMillisecond);

// The caret stepping between two paragraphs of different styles: the list
// follows through the text engine; its cells are kept.
void BM_InspectStep(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    TextFlow* flow = doc.text;
    flow->selectBetween(nullptr, nullptr, SelectionChar);
    const StyleList* list = doc.document->styleInfo()->stylesForType(0);
    auto* other = dynamic_cast<StyleParagraphNamed*>((*list)[300].get());
    flow->paragraphAtIndex(6000)->paragraphStyle()->setBasedOnStyle(other);
    const std::vector<kit::Cell*> cells = doc.panel->styleMatrix()->cells();
    const textPoint points[] = {{6000, 1, 1}, {2000, 1, 1}};
    int i = 0;
    for (auto _ : state) {
        flow->setCurrentPoint(&points[i]);
        flow->updateFontPanel(doc.first);
        i ^= 1;
    }
    flow->setCurrentPoint(&points[0]);
    flow->updateFontPanel(doc.first);
    if (doc.panel->styleMatrix()->selectedRow() != 300)
        fail("the list did not follow the caret");
    if (doc.panel->styleMatrix()->cells() != cells)
        fail("the list's cells were made again");
    flow->paragraphAtIndex(6000)->paragraphStyle()->setBasedOnStyle(doc.body);
}
BENCHMARK(BM_InspectStep)->Unit(benchmark::kMicrosecond);

// The down and up arrows in the key list; its cells are kept.
void BM_ArrowStep(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    doc.panel->selectCellAtRow(250, 0);
    const std::vector<kit::Cell*> cells = doc.panel->styleMatrix()->cells();
    const kit::Event keys[] = {key(doc, kit::DownArrowFunctionKey, doc.panel->windowNumber()),
                               key(doc, kit::UpArrowFunctionKey, doc.panel->windowNumber())};
    int i = 0;
    for (auto _ : state) {
        doc.panel->keyDown(keys[i]);
        i ^= 1;
    }
    const int row = doc.panel->styleMatrix()->selectedRow();
    if (row != 250 && row != 251)
        fail("the arrows did not step");
    if (doc.panel->styleMatrix()->cells() != cells)
        fail("the list's cells were made again");
}
BENCHMARK(BM_ArrowStep)->Unit(benchmark::kMicrosecond);

// New or Duplicate (argument 0 or 1), timed; the style made is deleted
// again, timed apart.
void BM_NewOrDuplicate(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    const bool duplicate = state.range(0) != 0;
    for (auto _ : state) {
        doc.panel->selectCellAtRow(1, 0);
        doc.panel->performSelector(duplicate ? "duplicate:" : "new:", doc.panel);
        state.PauseTiming();
        if (doc.rows() != StylesDocument::Styles + 2)
            fail("no style was added");
        doc.panel->performSelector("delete:", doc.panel);
        if (doc.rows() != StylesDocument::Styles + 1)
            fail("the style was not deleted");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewOrDuplicate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Delete(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    for (auto _ : state) {
        state.PauseTiming();
        doc.panel->selectCellAtRow(1, 0);
        doc.panel->performSelector("duplicate:", doc.panel);
        if (doc.rows() != StylesDocument::Styles + 2)
            fail("no style to delete");
        state.ResumeTiming();
        doc.panel->performSelector("delete:", doc.panel);
    }
    if (doc.rows() != StylesDocument::Styles + 1)
        fail("the style was not deleted");
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond);

// A letter typed and taken back in the middle of the text, the list on
// screen (bench_text_typing measures the same without it).
void BM_TypingWithTheListShown(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    TextFlow* flow = doc.text;
    flow->selectBetween(nullptr, nullptr, SelectionChar);
    const textPoint at{5000, 3, 2};
    flow->setCurrentPoint(&at);
    flow->updateFontPanel(doc.first);
    const std::string before = std::string(flow->paragraphAtIndex(5000)->wordAtIndex(3)->text(),
                                           std::size_t(flow->paragraphAtIndex(5000)->wordAtIndex(3)->length()));
    int typed = 0;
    for (auto _ : state) {
        doc.view->keyDown(key(doc, u'x', doc.view->window() ? doc.view->window()->windowNumber() : 0));
        doc.view->keyDown(key(doc, 0x7F, doc.view->window() ? doc.view->window()->windowNumber() : 0));
        ++typed;
    }
    const TextWord* word = flow->paragraphAtIndex(5000)->wordAtIndex(3);
    if (!doc.panel->isVisible() || std::string(word->text(), std::size_t(word->length())) != before)
        fail("the typing did not come back to the text it began with");
    state.counters["keys"] = double(2 * typed);
}
BENCHMARK(BM_TypingWithTheListShown)->Unit(benchmark::kMicrosecond);

// The editor's Apply on the style of every paragraph: its alignment flips
// between centred and right, laid out again over all pages.
void BM_SaveAndApplyEveryParagraph(benchmark::State& state)
{
    StylesDocument& doc = stylesDocument();
    PanelStylesEditor* editor = doc.editor;
    int alignment = 2;
    for (auto _ : state) {
        editor->inspectStyle(doc.body);
        if (kit::Control* box = editor->control("isAlignmentDefined"))
            box->setIntValue(1);
        editor->alignmentMatrix()->selectCellWithTag(alignment);
        editor->_saveAndApply(nullptr, false);
        if (doc.text->paragraphAtIndex(StylesDocument::Paragraphs - 1)->paragraphStyle()->alignment() != alignment)
            fail("the last paragraph did not take the style's alignment");
        alignment = alignment == 2 ? 1 : 2;
    }
}
BENCHMARK(BM_SaveAndApplyEveryParagraph)->Unit(benchmark::kMillisecond);

} // namespace
