#pragma once

#include "PageWindow.h"

#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "core/EventState.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// Typing into the benchmark flow as a user does: a page view in an offscreen
// window shows the page being edited; each key goes through the queue and the
// flow's key handling, which lays the paragraph out and redraws it, and the
// window is brought up to date and flushed before the next key is sent.

struct TypingWindow {
    explicit TypingWindow(int pageNumber) : doc(laidOut()), page(doc)
    {
        app = page.app;
        view = page.view;
        document = doc.document.get();
        flow = doc.text;
        kit::setCurrentEventModifierFlags(0);

        // The caret in the middle of the second paragraph that starts on the page.
        const std::vector<TextItem*> shown = doc.shownColumns();
        column = shown[std::size_t(std::clamp(pageNumber, 1, int(shown.size())) - 1)];
        const int p = std::min(std::max(column->startPoint().paragraph, 0) + 1, flow->paragraphCount() - 1);
        TextParagraph* paragraph = flow->paragraphAtIndex(p);
        textPoint caret{p, paragraph->wordCount() / 2, 0};
        flow->setCurrentPoint(&caret);
        column = textItemOf(flow->item(column, &caret));
        view->navigation().showPage(column->page());
        view->beginEditingItem(column);
        page.window->display();
    }

    ~TypingWindow()
    {
        view->endEditingIfNeeded();
        document->display().detachView(view);
        doc.delegate->setMainPageView(nullptr);
        doc.delegate->setMainDocument(nullptr);
        page.window.reset();
        app->resetForTesting();
    }

    static kit::Event keyEvent(char16_t c)
    {
        const std::u16string chars(1, c);
        return kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(), 0, chars, chars,
                                            false);
    }

    // The next queued key taken as the main loop takes it, handled by the
    // flow, and the window brought up to date.
    void handleNextKey()
    {
        std::optional<kit::Event> event = app->nextEventMatchingMask(kit::KeyDownMask, kit::Date::distantPast(),
                                                                     kit::EventTrackingRunLoopMode, true);
        if (event) {
            TextItem* active = document->selection().activeTextItem();
            flow->processKeyEvent(*event, view, column = active ? active : column);
        }
        page.window->displayIfNeeded();
        page.window->flushWindowIfNeeded();
    }

    void press(char16_t c)
    {
        app->postEvent(keyEvent(c), false);
        handleNextKey();
    }

    LaidOutDocument& doc;
    PageWindow page;
    kit::Application* app = nullptr;
    LayoutDocument* document = nullptr;
    TextFlow* flow = nullptr;
    PageView* view = nullptr;
    TextItem* column = nullptr;
};

constexpr char16_t TypingBackspace = 0x7F;
inline const std::u16string TypedKeys = u"the keys of a typist ";

// One key at a time: the words of TypedKeys typed and then taken away again
// with Backspace, so that the paragraph comes back to where it started.
// Each key is timed alone; besides the mean the counters show the median,
// the 99th percentile and the slowest key.
inline void typeOneKeyAtATime(TypingWindow& typing, benchmark::State& state)
{
    std::vector<double> times;
    std::size_t step = 0;
    const std::size_t cycle = 2 * TypedKeys.size();
    for (auto _ : state) {
        const std::size_t k = step++ % cycle;
        const char16_t c = k < TypedKeys.size() ? TypedKeys[k] : TypingBackspace;
        const auto start = std::chrono::steady_clock::now();
        typing.press(c);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Take away what an unfinished cycle left.
    for (std::size_t k = step % cycle; k != 0 && k < cycle; ++k)
        typing.press(k < TypedKeys.size() ? TypedKeys[k] : TypingBackspace);
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        state.counters["max_ms"] = times.back();
    }
}
