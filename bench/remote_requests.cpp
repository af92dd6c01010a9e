// The remote interface as another program meets it: a server process
// serving a word processor (offscreen) and this process as its client.
// Trivial requests (the round trip), text by appendString: requests, by one
// pasteAsciiStream: and by addByte: into an empty document.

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
    auto connection = kit::Connection::serviceConnectionWithName(Client::DefaultName);
    if (!connection)
        std::_Exit(1);
    delegate->serveRemoteObject(std::make_unique<ScrivlyAPI>(), std::move(connection));
    kit::RunLoop& loop = kit::RunLoop::currentRunLoop();
    for (;;) {
        loop.serviceInputSources(kit::DefaultRunLoopMode);
        loop.fireDueTimers(kit::DefaultRunLoopMode);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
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
}
BENCHMARK(BM_TrivialRequest)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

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
        if (c->call(flow, "paragraphCount").value.asInt() < 1000)
            state.SkipWithError("the text did not arrive");
        closeDocument(*c, document);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendString100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
        closeDocument(*c, document);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteAscii100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    closeDocument(*c, document);
}
BENCHMARK(BM_AddByte)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
