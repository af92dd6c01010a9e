// The remote interface as another program meets it: a server process
// serving a word processor (offscreen) and this process as its client.
// Trivial requests (the round trip, and its median and 99th percentile), a
// script of 1,000 mixed requests on a 10-page document, text by appendString:
// requests, by one pasteAsciiStream: (lines, or one word of megabytes) and by
// addByte: into an empty document.
// Each checks that what it timed happened.

#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Connection.h"
#include "appkit/RunLoop.h"
#include "bundles/convala/markup/Convala.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "client/RemoteClient.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using kit::remote::Client;
using kit::remote::Handle;

// The server: a private runtime folder, the program's delegate and the
// interface, served until the process is stopped.
[[noreturn]] void serve(const std::string& folder)
{
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kit::UserDefaults::resetStandardUserDefaults();
    kit::setAlertHandler(std::make_shared<kit::ScriptedAlertHandler>());
    kit::Application::sharedApplication();
    Scrivly::initialize();
    TextWord::initialize();
    TextSelection::initialize();
    auto delegate = std::make_unique<Scrivly>();
    Convala::installHooks();
    Convala::registerFormats(delegate->formatRegistry());
    auto connection = kit::Connection::serviceConnectionWithName(Client::DefaultName);
    if (!connection)
        std::_Exit(1);
    delegate->serveRemoteObject(std::make_unique<ScrivlyAPI>(), std::move(connection));
    // The program's own loop, asleep until a client's bytes or a timer wake
    // it (a loop that polled and slept would add its sleep to every trip).
    kit::RunLoop& loop = kit::RunLoop::currentRunLoop();
    for (;;)
        loop.runUntilDate(kit::Date::dateWithTimeIntervalSinceNow(60));
}

struct Server {
    pid_t pid = -1;
    std::string folder;
    Server()
    {
        folder = kit::FileManager::uniqueTemporaryPath("bench-remote");
        ::mkdir(folder.c_str(), 0700);
        ::mkdir((folder + "/run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        pid = ::fork();
        if (pid == 0)
            serve(folder);
    }
    ~Server()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        kit::FileManager::removeFileAtPath(folder);
    }
    std::unique_ptr<Client> client() const
    {
        for (int i = 0; i < 600; ++i) {
            if (auto c = Client::connect())
                return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
};

Server& server()
{
    static Server s;
    return s;
}

void BM_TrivialRequest(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(c->call(Client::Root, "apiVersionString"));
    if (c->call(Client::Root, "apiVersionString").value.asString().find("Version 2.0") == std::string::npos)
        state.SkipWithError("the version did not come back");
}
BENCHMARK(BM_TrivialRequest)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Every round trip timed on its own: the median and the 99th percentile
// (microseconds) as counters.
void BM_TrivialRequestPercentiles(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    constexpr int kTrips = 20000;
    std::vector<double> micros;
    micros.reserve(kTrips);
    int answered = 0;
    for (auto _ : state) {
        micros.clear();
        answered = 0;
        for (int i = 0; i < kTrips; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const kit::remote::Result r = c->call(Client::Root, "apiVersionString");
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            answered += r.value.asString().find("Version 2.0") != std::string::npos;
        }
    }
    if (answered != kTrips) {
        state.SkipWithError("a round trip answered no version");
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
}
BENCHMARK(BM_TrivialRequestPercentiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A main flow of a new empty document, and the document to close after.
Handle emptyFlow(Client& c, Handle* document)
{
    *document = c.call(Client::Root, "newEmptyDocumentIsVisible:", {false}).value.asHandle();
    return c.call(*document, "mainFlowRemote").value.asHandle();
}

void closeDocument(Client& c, Handle document)
{
    c.call(document, "setEdited:", {false});
    c.call(document, "close");
}

const std::string kLine = [] {
    std::string s;
    while (s.size() < 99)
        s += "word ";
    s.resize(99);
    return s + "\n";
}();

void BM_AppendString100k(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Handle document;
        const Handle flow = emptyFlow(*c, &document);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            c->call(flow, "appendString:", {kLine});
        state.PauseTiming();
        const bool arrived = c->call(flow, "paragraphCount").value.asInt() >= 1000;
        closeDocument(*c, document);
        if (!arrived) {
            state.SkipWithError("the text did not arrive");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendString100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Ten pages of text, pasted into a new document; its flow.
Handle tenPages(Client& c, Handle* document, int* paragraphs)
{
    const Handle flow = emptyFlow(c, document);
    std::string text;
    int lines = 0;
    for (; lines < 210; ++lines)
        text += kLine;
    c.call(*document, "pasteAsciiStream:", {kit::remote::Bytes{text}});
    c.call(*document, "recompute");
    *paragraphs = int(c.call(flow, "paragraphCount").value.asInt());
    return flow;
}

// The script: reads and small edits cycling through ten operations of the
// flow, paragraph and document protocols, each reply checked.
void BM_Script1000Requests(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Handle document;
        int paragraphs = 0;
        const Handle flow = tenPages(*c, &document, &paragraphs);
        pages = int(c->call(document, "pagesInDocument").value.asInt());
        if (pages < 10 || paragraphs < 200) {
            state.SkipWithError("the document is not ten pages");
            break;
        }
        int requests = 0;
        const char* wrong = nullptr;
        Handle paragraph;
        auto expect = [&wrong](bool ok, const char* what) {
            if (!ok && !wrong)
                wrong = what;
        };
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i, ++requests) {
            // One paragraph for each round of ten (not the empty one after
            // the last line end).
            const int index = ((i / 10) * 37) % (paragraphs - 1);
            switch (i % 10) {
            case 0:
                expect(c->call(flow, "paragraphCount").value.asInt() == paragraphs, "paragraphCount");
                break;
            case 1:
                paragraph = c->call(flow, "paragraphAtIndex:", {index}).value.asHandle();
                expect(!(paragraph == Handle{}), "paragraphAtIndex:");
                break;
            case 2:
                expect(c->call(paragraph, "wordCount").value.asInt() >= 1, "wordCount");
                break;
            case 3:
                expect(!c->call(paragraph, "wordAtIndex:", {0}).value.asList().empty(), "wordAtIndex:");
                break;
            case 4:
                expect(!c->call(paragraph, "isEmpty").value.asBool(), "isEmpty");
                break;
            case 5:
                expect(c->call(paragraph, "pageNumber").value.asInt() >= 1, "pageNumber");
                break;
            case 6:
                c->call(flow, "setInsertPoint:::", {index, 0, 0});
                break;
            case 7:
                c->call(flow, "addByte:", {int('x')});
                break;
            case 8:
                expect(c->call(flow, "currentParagraphIndex").value.asInt() == index, "currentParagraphIndex");
                break;
            default:
                expect(c->call(document, "pagesInDocument").value.asInt() >= 10, "pagesInDocument");
                break;
            }
        }
        state.PauseTiming();
        c->call(Client::Root, "freeResources");
        closeDocument(*c, document);
        if (wrong || requests != 1000) {
            state.SkipWithError((std::string("a reply of the script was wrong: ") + (wrong ? wrong : "count")).c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Script1000Requests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PasteAscii100k(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += kLine;
    for (auto _ : state) {
        state.PauseTiming();
        Handle document;
        (void)emptyFlow(*c, &document);
        state.ResumeTiming();
        c->call(document, "pasteAsciiStream:", {kit::remote::Bytes{text}});
        state.PauseTiming();
        const bool arrived =
            c->call(c->call(document, "mainFlowRemote").value.asHandle(), "paragraphCount").value.asInt() >= 1000;
        closeDocument(*c, document);
        if (!arrived) {
            state.SkipWithError("the text did not arrive");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteAscii100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One word of range(0) bytes with no space in it, pasted into an empty
// document: it arrives split at the word limit, in time that grows with
// its length.
void BM_PasteAsciiOneLongWord(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    const std::string text(std::size_t(state.range(0)), 'w');
    for (auto _ : state) {
        state.PauseTiming();
        Handle document;
        const Handle flow = emptyFlow(*c, &document);
        state.ResumeTiming();
        c->call(document, "pasteAsciiStream:", {kit::remote::Bytes{text}});
        state.PauseTiming();
        const Handle paragraph = c->call(flow, "paragraphAtIndex:", {0}).value.asHandle();
        const std::int64_t words = c->call(paragraph, "wordCount").value.asInt();
        closeDocument(*c, document);
        if (words < std::int64_t(text.size() / TextWord::MaxWordLength)) {
            state.SkipWithError("the word did not arrive");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PasteAsciiOneLongWord)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Per character typed, for documents of growing length.
void BM_AddByte(benchmark::State& state)
{
    auto c = server().client();
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    Handle document;
    const Handle flow = emptyFlow(*c, &document);
    std::string before;
    for (int i = 0; i < state.range(0) / 100; ++i)
        before += kLine;
    if (!before.empty())
        c->call(flow, "appendString:", {before});
    for (auto _ : state)
        c->call(flow, "addByte:", {int('a')});
    // Every character typed is in the text (the lines hold no "a").
    const std::string saved = server().folder + "/typed.txt";
    if (!c->call(document, "saveToASCII:", {saved}).value.asBool())
        state.SkipWithError("the text was not saved");
    const std::string text = kit::FileManager::contentsAtPath(saved).value_or("");
    if (std::count(text.begin(), text.end(), 'a') != std::ptrdiff_t(state.iterations()))
        state.SkipWithError("a character typed did not arrive");
    closeDocument(*c, document);
}
BENCHMARK(BM_AddByte)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
