#include "TypingWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr char16_t Backspace = TypingBackspace;
const std::u16string& Typed = TypedKeys;

// One key at a time, each timed alone (median, 99th percentile and the
// slowest key besides the mean).
void BM_TypeOneKeyAtATime(benchmark::State& state)
{
    TypingWindow typing(int(state.range(0)));
    typeOneKeyAtATime(typing, state);
}
BENCHMARK(BM_TypeOneKeyAtATime)->Arg(1)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// A key that adds a line to the paragraph (and the Backspace that takes it
// away): the text after it moves in this column and every later one.
void BM_TypeKeyAddingALine(benchmark::State& state)
{
    TypingWindow typing(int(state.range(0)));
    // Fill the caret's line until one more letter wraps: the last key
    // before the wrap is found by typing until the paragraph grows.
    TextParagraph* paragraph = typing.flow->currentParagraph();
    const float height = paragraph->lastY() - paragraph->firstY();
    int typed = 0;
    while (paragraph->lastY() - paragraph->firstY() == height && typed < 400) {
        typing.press(u'm');
        ++typed;
    }
    typing.press(Backspace);
    for (auto _ : state) {
        typing.press(u'm');
        typing.press(Backspace);
    }
    for (int k = 1; k < typed; ++k)
        typing.press(Backspace);
    state.counters["keys"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate,
                                                benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_TypeKeyAddingALine)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

// What a key that adds a line leaves for idle time: the layout of the pages
// out of sight, completed after the key (and after the Backspace that takes
// the line away again). Only the completion is timed.
void BM_IdleLayoutAfterAKeyAddingALine(benchmark::State& state)
{
    TypingWindow typing(int(state.range(0)));
    TextParagraph* paragraph = typing.flow->currentParagraph();
    const float height = paragraph->lastY() - paragraph->firstY();
    int typed = 0;
    while (paragraph->lastY() - paragraph->firstY() == height && typed < 400) {
        typing.press(u'm');
        typing.flow->completeLayout();
        ++typed;
    }
    typing.press(Backspace);
    typing.flow->completeLayout();
    for (auto _ : state) {
        state.PauseTiming();
        typing.press(u'm');
        state.ResumeTiming();
        typing.flow->completeLayout();
        state.PauseTiming();
        typing.press(Backspace);
        state.ResumeTiming();
        typing.flow->completeLayout();
    }
    for (int k = 1; k < typed; ++k)
        typing.press(Backspace);
    typing.flow->completeLayout();
    state.counters["layouts"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate,
                                                   benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_IdleLayoutAfterAKeyAddingALine)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 keys queued before the first is handled: the flow takes them in one
// burst, as far as the layout stays in the paragraph; the time runs until
// the queue is empty and the window up to date. Taking them away again is
// not timed.
void BM_TypeBurstOf100Keys(benchmark::State& state)
{
    TypingWindow typing(int(state.range(0)));
    constexpr int Keys = 100;
    double total = 0;
    int handled = 0;
    for (auto _ : state) {
        for (int k = 0; k < Keys; ++k)
            typing.app->postEvent(TypingWindow::keyEvent(Typed[std::size_t(k) % Typed.size()]), false);
        const auto start = std::chrono::steady_clock::now();
        while (typing.app->queuedEventCount() > 0) {
            typing.handleNextKey();
            ++handled;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        for (int k = 0; k < Keys; ++k)
            typing.press(Backspace);
        state.ResumeTiming();
    }
    if (state.iterations() > 0) {
        state.counters["ms_per_key"] = total / double(state.iterations()) / Keys;
        // How many times the flow was called: the keys a burst did not take.
        state.counters["calls"] = double(handled) / double(state.iterations());
    }
}
BENCHMARK(BM_TypeBurstOf100Keys)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
