// The application delegate with documents on disk: the document commands,
// the same file under two names, templates, the quit review, autosave on
// the virtual clock, unmounting, the crash save in a child process, the
// panels registry and the menus.

#include "ChildProcess.h"
#include "DocumentTestSupport.h"

#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "core/EventState.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/FontPanel.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "appkit/PopUpButton.h"
#include "appkit/RunLoop.h"
#include "appkit/Window.h"
#include "document/DocumentPanels.h"
#include "text/TextWordSpecial.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class Application : public DocumentFileTest {
protected:
    // A document made in code with one text frame, listed and shown in a
    // window, and the main one.
    LayoutDocument* shownDocument(int words = 0)
    {
        std::unique_ptr<LayoutDocument> document = makeDocument(words, false);
        LayoutDocument* raw = document.get();
        delegate_->addDocument(std::move(document));
        raw->display().newView(nullptr, 1, false);
        return raw;
    }

    void chooseFile(const std::string& file, int code = 1)
    {
        kit::ScriptedFilePanelHandler::Answer answer;
        answer.code = code;
        answer.paths = {file};
        panels_->pushAnswer(answer);
    }

    bool listed(const LayoutDocument* document) const
    {
        const auto list = delegate_->documents();
        return std::find(list.begin(), list.end(), document) != list.end();
    }

    void send(const char* action) { delegate_->performSelector(action, nullptr); }

    // What an edited sample of this many paragraphs reads, made here to
    // compare with what a crashed child saved.
    std::string editedSampleText(int paragraphs, const char* word)
    {
        std::unique_ptr<LayoutDocument> document = makeDocument(paragraphs, false);
        edit(*document, word);
        return textOf(*document);
    }

    // In a child: the letter saved under its name and edited since.
    static std::unique_ptr<LayoutDocument> savedThenEdited(RecordingDelegate& d, const std::string& folder,
                                                           const std::string& named)
    {
        d.preferences()->setLoadSaveDir(folder);
        std::unique_ptr<LayoutDocument> letter = sample::make(&d, 30, false);
        letter->saveFile(named, false);
        edit(*letter, "named-edit");
        return letter;
    }
};

TEST_F(Application, NewSaveAsCloseOpenRevertAndSaveAllThroughTheCommands)
{
    // New: an untitled document in a window of its own, the main one.
    LayoutDocument* fresh = delegate_->new_(false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(delegate_->documents().size(), 1u);
    EXPECT_FALSE(fresh->named());
    EXPECT_EQ(fresh->display().views().size(), 1u);
    EXPECT_EQ(delegate_->mainDocument(), fresh);
    send("close:");
    EXPECT_TRUE(delegate_->documents().empty());

    LayoutDocument* document = shownDocument(40);
    const std::string original = textOf(*document);
    ASSERT_EQ(delegate_->mainDocument(), document);
    const std::string file = path("made.lvb");
    chooseFile(file);
    send("saveAs:");
    ASSERT_TRUE(kit::FileManager::fileExistsAtPath(file));
    EXPECT_EQ(document->filename(), file);
    EXPECT_FALSE(document->isEdited());

    send("close:");
    EXPECT_TRUE(delegate_->documents().empty());
    EXPECT_EQ(delegate_->mainDocument(), nullptr);

    chooseFile(file);
    send("open:");
    ASSERT_EQ(delegate_->documents().size(), 1u);
    LayoutDocument* reopened = delegate_->documents().front();
    EXPECT_EQ(reopened->filename(), file);
    EXPECT_EQ(textOf(*reopened), original);
    EXPECT_EQ(delegate_->mainDocument(), reopened);

    // Revert drops an edit, once the user agrees.
    edit(*reopened, "dropped");
    ASSERT_NE(textOf(*reopened), original);
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    send("revert:");
    ASSERT_EQ(delegate_->documents().size(), 1u);
    EXPECT_EQ(textOf(*delegate_->documents().front()), original);

    // Save All saves every edited document that has a file.
    LayoutDocument* current = delegate_->documents().front();
    edit(*current, "kept");
    const std::string edited = textOf(*current);
    send("saveAll:");
    EXPECT_FALSE(current->isEdited());
    send("close:");
    chooseFile(file);
    send("open:");
    ASSERT_EQ(delegate_->documents().size(), 1u);
    EXPECT_EQ(textOf(*delegate_->documents().front()), edited);
}

TEST_F(Application, OneFileUnderAnyOfItsNamesIsOneDocument)
{
    LayoutDocument* saved = savedDocument(path("real.lvb"));
    delegate_->removeDocument(saved).reset();
    kit::FileManager::createDirectoryAtPath(path("sub"));
    ASSERT_EQ(::symlink(path("real.lvb").c_str(), path("link.lvb").c_str()), 0);
    ASSERT_EQ(::link(path("real.lvb").c_str(), path("hard.lvb").c_str()), 0);

    LayoutDocument* first = delegate_->openFile(path("real.lvb"), false);
    ASSERT_NE(first, nullptr);
    const std::string names[] = {path("link.lvb"), path("sub/../real.lvb"), path("./real.lvb"), path("hard.lvb")};
    for (const std::string& name : names)
        EXPECT_EQ(delegate_->openFile(name, false), first) << name;
    EXPECT_EQ(delegate_->documents().size(), 1u);
    // A relative name from the current folder.
    const std::string here = kit::FileManager::currentDirectoryPath();
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    EXPECT_EQ(delegate_->openFile("link.lvb", false), first);
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(delegate_->documents().size(), 1u);
    EXPECT_EQ(delegate_->openFile("", false), nullptr);
    EXPECT_EQ(delegate_->openFile(path("missing.lvb"), false), nullptr);
    EXPECT_EQ(delegate_->documents().size(), 1u);
}

TEST_F(Application, ATemplateIsReadAfreshForANewDocument)
{
    const std::string file = path("letter.lvt");
    LayoutDocument* made = savedDocument(file, 10);
    made->setTemplate(true);
    ASSERT_TRUE(made->saveFile(file, false));
    delegate_->removeDocument(made).reset();

    // The template open for editing stays what it is.
    chooseFile(file);
    LayoutDocument* editing = delegate_->openTemplate(false);
    ASSERT_NE(editing, nullptr);
    EXPECT_TRUE(editing->isTemplate());
    EXPECT_EQ(editing->filename(), file);

    delegate_->preferences()->setTemplateFile(file);
    LayoutDocument* fresh = delegate_->new_(false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, editing);
    EXPECT_FALSE(fresh->named());
    EXPECT_FALSE(fresh->isTemplate());
    EXPECT_EQ(editing->filename(), file);
    EXPECT_TRUE(editing->isTemplate());
    EXPECT_EQ(textOf(*fresh), textOf(*editing));
    EXPECT_FALSE(fresh->file().convertToFixedTokens());
    EXPECT_FALSE(editing->file().convertToFixedTokens());

    // A template file that does not open gives a generic document.
    delegate_->preferences()->setTemplateFile(path("gone.lvt"));
    alerts_->reset();
    LayoutDocument* generic = delegate_->new_(false);
    ASSERT_NE(generic, nullptr);
    EXPECT_FALSE(generic->named());
    EXPECT_EQ(delegate_->documents().size(), 3u);
}

// A document whose close neither refuses nor leaves the list.
class LingeringDocument : public LayoutDocument {
public:
    using LayoutDocument::LayoutDocument;
    Document* close(kit::Object*) override { return nullptr; }
};

TEST_F(Application, QuitAsksAboutEditedDocumentsAndNeverDropsThemUnasked)
{
    LayoutDocument* document = shownDocument();
    edit(*document);
    struct Case {
        int answer;
        bool quits;
        const char* why;
    };
    const Case cases[] = {
        {kit::AlertOtherReturn, false, "Cancel keeps the program"},
        {kit::AlertAlternateReturn, true, "Quit Anyway"},
    };
    for (const Case& c : cases) {
        alerts_->reset();
        alerts_->pushAnswer(c.answer);
        EXPECT_EQ(delegate_->terminateCheck(false), c.quits) << c.why;
        ASSERT_EQ(alerts_->shown().size(), 1u);
        EXPECT_EQ(alerts_->shown()[0].message, text("DirtyDoc"));
        EXPECT_TRUE(listed(document));
    }

    // Review, and the document's own question is cancelled: no quit.
    alerts_->reset();
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    alerts_->pushAnswer(kit::AlertOtherReturn);
    EXPECT_FALSE(delegate_->terminateCheck(false));
    EXPECT_TRUE(listed(document));

    // Two edited documents: the plural message.
    LayoutDocument* second = shownDocument();
    edit(*second);
    alerts_->reset();
    alerts_->pushAnswer(kit::AlertOtherReturn);
    EXPECT_FALSE(delegate_->terminateCheck(false));
    EXPECT_EQ(alerts_->shown().at(0).message, text("DirtyDocs"));

    // A close that leaves the list as long as before: the edited
    // documents were not all asked about, so no quit.
    auto lingering = std::make_unique<LingeringDocument>(delegate_.get());
    lingering->setEdited(true);
    delegate_->addDocument(std::move(lingering));
    alerts_->reset();
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    EXPECT_FALSE(delegate_->terminateCheck(false));
    EXPECT_TRUE(listed(document));
    EXPECT_TRUE(listed(second));
}

TEST_F(Application, QuitStoresTheVisiblePanelsAndThePreferences)
{
    delegate_->preferences()->setVisibleMask(0x01 | 0x02 | 0x10);
    delegate_->preferences()->setRememberVisiblePanels(false);
    delegate_->preferences()->setAutoSaveInterval(7);
    ASSERT_TRUE(delegate_->applicationShouldTerminate());
    // What is on disk now: a new preferences object reads it.
    kit::UserDefaults::resetStandardUserDefaults();
    auto reread = std::make_unique<RecordingDelegate>();
    EXPECT_EQ(reread->preferences()->visibleMask(), 0x01);
    EXPECT_EQ(reread->preferences()->autoSaveInterval(), 7);
}

TEST_F(Application, AutosaveComesAfterTheIntervalInMinutesAndSkipsUntitledDocuments)
{
    delegate_->preferences()->setAutoSaveInterval(5);
    const std::string file = path("auto.lvb");
    LayoutDocument* named = savedDocument(file);
    LayoutDocument* untitled = shownDocument();
    edit(*named);
    edit(*untitled);
    const double start = kit::Clock::now();
    delegate_->scheduleAutoSave(Layvane::firstAutoSaveDelay(5));
    const std::string before = fileBytes(file);

    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{start + 299});
    EXPECT_TRUE(named->isEdited());
    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{start + 301});
    EXPECT_FALSE(named->isEdited());
    EXPECT_NE(fileBytes(file), before);
    EXPECT_TRUE(untitled->isEdited());

    // The next one a whole interval later, not a tenth of it.
    edit(*named, "again");
    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{start + 331});
    EXPECT_TRUE(named->isEdited());
    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{start + 599});
    EXPECT_TRUE(named->isEdited());
    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{start + 601});
    EXPECT_FALSE(named->isEdited());
    EXPECT_TRUE(untitled->isEdited());
    // One request waits at a time.
    EXPECT_EQ(kit::RunLoop::currentRunLoop().pendingPerformRequestCount(), 1u);

    struct Delay {
        int interval;
        double first, later;
    };
    for (const Delay d : {Delay{0, 300, 30}, Delay{-3, 300, 30}, Delay{2, 120, 120}}) {
        EXPECT_EQ(Layvane::firstAutoSaveDelay(d.interval), d.first) << d.interval;
        EXPECT_EQ(Layvane::laterAutoSaveDelay(d.interval), d.later) << d.interval;
    }
}

TEST_F(Application, UnmountingClosesTheDocumentsOnTheDeviceOnly)
{
    kit::FileManager::createDirectoryAtPath(path("usb"));
    kit::FileManager::createDirectoryAtPath(path("usb2"));
    LayoutDocument* on = savedDocument(path("usb/a.lvb"));
    LayoutDocument* edited = savedDocument(path("usb/b.lvb"));
    LayoutDocument* beside = savedDocument(path("usb2/c.lvb"));
    edit(*edited);
    const std::string before = fileBytes(path("usb/b.lvb"));
    delegate_->appUnmounting(path("usb") + "/");
    EXPECT_FALSE(listed(on));
    EXPECT_FALSE(listed(edited));
    EXPECT_TRUE(listed(beside));
    EXPECT_NE(fileBytes(path("usb/b.lvb")), before);
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(Application, TheDocumentListHoldsADocumentOnce)
{
    LayoutDocument* saved = savedDocument(path("once.lvb"));
    delegate_->addDocument(std::unique_ptr<LayoutDocument>(saved));
    EXPECT_EQ(delegate_->documents().size(), 1u);
    delegate_->removeDocument(saved).reset();
    // The document's own open path lists it; the command does not again.
    LayoutDocument* opened = delegate_->openFile(path("once.lvb"), false);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(delegate_->documents().size(), 1u);
}

// ---- The crash save, in a child process.

struct CrashRun {
    int status = -1;
    std::string errors;
};

// The child works with the delegate that is Main.
// The ASan options under which the program's own handler takes the
// signals, for the life of a test.
class ProgramSignals {
public:
    ProgramSignals()
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        saved_ = asan ? asan : "";
        setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:use_sigaltstack=0", 1);
    }
    ~ProgramSignals()
    {
        if (saved_.empty())
            unsetenv("ASAN_OPTIONS");
        else
            setenv("ASAN_OPTIONS", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

// A child that has not ended within the bound is killed and reported as
// hung (status -2): a crash save that waits on what it interrupted never ends.
CrashRun crashChild(RecordingDelegate& delegate, const std::string& folder,
                    const std::function<void(RecordingDelegate&)>& prepare, const std::function<void()>& crash,
                    std::chrono::seconds bound = std::chrono::seconds(120))
{
    const std::string log = folder + "/stderr.txt";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        prepare(delegate);
        Layvane::installSignalHandlers();
        crash();
        std::_Exit(99);
    }
    CrashRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0)
            ;
        run.status = -2;
    } else {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.errors = kit::FileManager::contentsAtPath(log).value_or("");
    return run;
}

volatile bool stopRecursing = false;

__attribute__((noinline)) int recurse(int depth)
{
    volatile char pad[512];
    pad[0] = char(depth);
    if (stopRecursing)
        return 0;
    return recurse(depth + 1) + pad[0];
}

// What the program's thread does after a signal from outside: it goes back
// to its run loop, which writes the copies and ends the process.
void raiseThenRunLoop(int number)
{
    ::raise(number);
    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{kit::Clock::now() + 60});
}

void raiseAsTheProgramMeetsIt(int number)
{
    if (number == SIGTERM || number == SIGHUP)
        raiseThenRunLoop(number);
    else
        ::raise(number);
}

// A document whose crash copy crashes again.
class CrashingDocument : public LayoutDocument {
public:
    using LayoutDocument::LayoutDocument;
    bool writeToPath(const std::string&) override
    {
        ::raise(SIGSEGV);
        return false;
    }
};

TEST_F(Application, AFatalSignalWritesACrashCopyOfEveryEditedDocument)
{
    // The sanitizer must leave these signals to the program's handler.
    ProgramSignals signals;

    struct Case {
        const char* name;
        int signal;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {"SIGSEGV", SIGSEGV, [] { ::raise(SIGSEGV); }},
        {"SIGBUS", SIGBUS, [] { ::raise(SIGBUS); }},
        // What a logout or a kill sends a program that does not answer.
        {"SIGTERM", SIGTERM, [] { raiseThenRunLoop(SIGTERM); }},
        {"SIGHUP", SIGHUP, [] { raiseThenRunLoop(SIGHUP); }},
        {"recursion", SIGSEGV, [] { (void)recurse(0); }},
    };
    for (const Case& c : cases) {
        const std::string folder = path(c.name);
        kit::FileManager::createDirectoryAtPath(folder);
        const std::string named = folder + "/named.lvb";
        const std::string expectedNamed = editedSampleText(30, "named-edit");
        const std::string expectedUntitled = editedSampleText(20, "untitled-edit");
        const CrashRun run = crashChild(
            *delegate_, folder,
            [&](RecordingDelegate& d) {
                std::unique_ptr<LayoutDocument> a = savedThenEdited(d, folder, named);
                std::unique_ptr<LayoutDocument> b = sample::make(&d, 20, false);
                b->setFilename(text("Untitled") + "-7");
                edit(*b, "untitled-edit");
                d.addDocument(std::move(a));
                d.addDocument(std::move(b));
            },
            c.crash);
        EXPECT_EQ(run.status, 1) << c.name << run.errors;
        EXPECT_NE(run.errors.find("Unexpected signal: " + std::to_string(c.signal)), std::string::npos)
            << c.name << run.errors;
        const std::string namedCopy = folder + "/named_CRASH.lvb";
        LayoutDocument* copy = delegate_->openFile(namedCopy, false);
        ASSERT_NE(copy, nullptr) << c.name << run.errors;
        EXPECT_EQ(textOf(*copy), expectedNamed) << c.name;
        // The untitled one lands in the save folder.
        std::string untitledCopy;
        for (const std::string& name : listing(c.name))
            if (name.find("_CRASH") != std::string::npos && name.find("named") == std::string::npos)
                untitledCopy = folder + "/" + name;
        ASSERT_FALSE(untitledCopy.empty()) << c.name << run.errors;
        LayoutDocument* other = delegate_->openFile(untitledCopy, false);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(textOf(*other), expectedUntitled) << c.name;
    }

    // An interrupt is ignored: the program goes on, quietly.
    const CrashRun interrupted = crashChild(
        *delegate_, path(""), [](RecordingDelegate&) {},
        [] {
            ::raise(SIGINT);
            std::_Exit(42);
        });
    EXPECT_EQ(interrupted.status, 42);
    EXPECT_EQ(interrupted.errors, "");

    // A second signal during the crash save aborts.
    const CrashRun twice = crashChild(
        *delegate_, path(""),
        [&](RecordingDelegate& d) {
            auto a = std::make_unique<CrashingDocument>(&d);
            a->setup();
            a->setFilename(path("twice.lvb"));
            a->setEdited(true);
            d.addDocument(std::move(a));
        },
        [] { ::raise(SIGBUS); });
    EXPECT_EQ(twice.status, 128 + SIGABRT) << twice.errors;
    EXPECT_NE(twice.errors.find("Cannot save document!\n"), std::string::npos) << twice.errors;
}

// A document whose crash copy brings another signal from outside while it
// is written, as a logout or a repeated kill does.
class SignalledDocument : public LayoutDocument {
public:
    SignalledDocument(Services* services, int number) : LayoutDocument(services), number_(number) {}
    bool writeToPath(const std::string& path) override
    {
        ::kill(::getpid(), number_);
        // Another thread that takes it has run the handler before the
        // copy goes on.
        for (int i = 0; i < 2000 && threadsWaiting_ > 0 && takenElsewhere_ == 0; ++i)
            ::usleep(5000);
        return LayoutDocument::writeToPath(path);
    }
    static inline std::atomic<int> threadsWaiting_{0};
    static inline std::atomic<int> takenElsewhere_{0};

private:
    int number_;
};

TEST_F(Application, ASignalFromOutsideDuringTheCrashSaveWaitsForTheCopies)
{
    ProgramSignals signals;

    const struct Case {
        const char* name;
        int first;
        int second;
        // A thread of the program's libraries is there to take the second
        // signal, which the handler's own thread holds back.
        bool otherThread;
    } cases[] = {
        {"term-term", SIGTERM, SIGTERM, false},
        {"hup-term", SIGHUP, SIGTERM, false},
        {"term-int", SIGTERM, SIGINT, false},
        {"segv-hup", SIGSEGV, SIGHUP, false},
        {"term-term-thread", SIGTERM, SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = path(c.name);
        kit::FileManager::createDirectoryAtPath(folder);
        const std::string named = folder + "/named.lvb";
        const std::string expected = editedSampleText(30, "named-edit");
        const CrashRun run = crashChild(
            *delegate_, folder,
            [&](RecordingDelegate& d) {
                d.addDocument(savedThenEdited(d, folder, named));
                // Copies are written from the last document to the first:
                // this one's brings the signal before the letter's.
                auto signalled = std::make_unique<SignalledDocument>(&d, c.second);
                signalled->setup();
                signalled->setFilename(folder + "/signalled.lvb");
                signalled->setEdited(true);
                d.addDocument(std::move(signalled));
                if (c.otherThread) {
                    ++SignalledDocument::threadsWaiting_;
                    std::thread([] {
                        for (;;) {
                            ::pause();
                            ++SignalledDocument::takenElsewhere_;
                        }
                    }).detach();
                }
            },
            [&] { raiseAsTheProgramMeetsIt(c.first); });
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors.find("Cannot save document!"), std::string::npos) << run.errors;
        EXPECT_TRUE(kit::FileManager::fileExistsAtPath(folder + "/signalled_CRASH.lvb")) << run.errors;
        LayoutDocument* copy = delegate_->openFile(folder + "/named_CRASH.lvb", false);
        EXPECT_NE(copy, nullptr) << run.errors;
        if (copy) {
            EXPECT_EQ(textOf(*copy), expected);
        }
        if (c.otherThread) {
            // The other thread took the second and left the save to go on.
            std::size_t taken = 0;
            for (std::size_t at = run.errors.find("Unexpected signal: 15"); at != std::string::npos;
                 at = run.errors.find("Unexpected signal: 15", at + 1))
                ++taken;
            EXPECT_EQ(taken, 2u) << run.errors;
        }
    }
}

// A view that meets a signal while it draws and then finishes its drawing.
class InterruptedView : public kit::View {
public:
    explicit InterruptedView(int number) : kit::View(kit::makeRect(0, 0, 40, 40)), number_(number) {}
    void drawRect(const kit::Rect&) override
    {
        if (const int number = std::exchange(number_, 0)) {
            ::raise(number);
            writeNote("drawn\n");
        }
    }
    static void writeNote(const std::string& note) { (void)!::write(STDERR_FILENO, note.data(), note.size()); }

private:
    int number_;
};

// A document shown in a window that tells what the window is titled when
// its crash copy is written.
class TitledDocument : public LayoutDocument {
public:
    using LayoutDocument::LayoutDocument;
    std::string windowTitle() { return display().mainView()->window()->title(); }
    bool writeToPath(const std::string& path) override
    {
        InterruptedView::writeNote("written as: " + windowTitle() + "\n");
        return LayoutDocument::writeToPath(path);
    }
};

TEST_F(Application, TheCrashSaveNeverRunsInsideWhatTheSignalInterrupted)
{
    ProgramSignals signals;
    const struct Case {
        const char* name;
        int signal;
        // After its drawing the program goes back to its run loop, or is
        // stuck in a step that never comes back.
        bool loopComesBack;
        // Whether the interrupted drawing goes on before the copies.
        bool drawingFinishes;
    } cases[] = {
        {"term-while-drawing", SIGTERM, true, true},
        {"hup-while-drawing", SIGHUP, true, true},
        // The watchdog writes the copies of a loop that never comes back.
        {"term-while-stuck", SIGTERM, false, true},
        // A crash ends what it interrupted; the copies are written without
        // retitling a window (the display's lock may be held).
        {"segv-while-drawing", SIGSEGV, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = path(c.name);
        kit::FileManager::createDirectoryAtPath(folder);
        const std::string named = folder + "/named.lvb";
        const std::string expected = editedSampleText(30, "named-edit");
        kit::Window* window = nullptr;
        const CrashRun run = crashChild(
            *delegate_, folder,
            [&](RecordingDelegate& d) {
                std::unique_ptr<LayoutDocument> letter = savedThenEdited(d, folder, named);
                window = letter->display().newView(nullptr, 1, false)->window();
                d.addDocument(std::move(letter));
                auto titled = std::make_unique<TitledDocument>(&d);
                titled->setup();
                titled->setFilename(folder + "/titled.lvb");
                titled->display().newView(nullptr, 1, false);
                titled->setEdited(true);
                InterruptedView::writeNote("shown as: " + titled->windowTitle() + "\n");
                d.addDocument(std::move(titled));
                window->contentView()->addSubview(std::make_unique<InterruptedView>(c.signal));
            },
            [&] {
                window->display();
                if (c.loopComesBack)
                    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{kit::Clock::now() + 60});
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < until)
                    ;
            });
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors.find("Cannot save document!"), std::string::npos) << run.errors;
        const std::size_t drawn = run.errors.find("drawn\n");
        const std::size_t saving = run.errors.find("Crash saving:");
        ASSERT_NE(saving, std::string::npos) << run.errors;
        if (c.drawingFinishes)
            EXPECT_LT(drawn, saving) << run.errors;
        else
            EXPECT_EQ(drawn, std::string::npos) << run.errors;
        LayoutDocument* copy = delegate_->openFile(folder + "/named_CRASH.lvb", false);
        ASSERT_NE(copy, nullptr) << run.errors;
        EXPECT_EQ(textOf(*copy), expected);
        EXPECT_TRUE(kit::FileManager::fileExistsAtPath(folder + "/titled_CRASH.lvb")) << run.errors;
        if (!c.drawingFinishes) {
            const std::size_t shown = run.errors.find("shown as: ");
            const std::size_t written = run.errors.find("written as: ");
            ASSERT_NE(shown, std::string::npos);
            ASSERT_NE(written, std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.substr(written + 12, run.errors.find('\n', written) - written - 12),
                      run.errors.substr(shown + 10, run.errors.find('\n', shown) - shown - 10))
                << run.errors;
        }
    }
}

// The program draws, allocates and takes keys when a logout's SIGTERM
// comes, at a different moment each time, on the program's thread or on
// another one: the copies are written every time.
TEST_F(Application, ASignalFromOutsideWhileTheProgramWorksWritesTheCopiesEveryTime)
{
    ProgramSignals signals;
    constexpr int Trials = 24;
    int hung = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        SCOPED_TRACE(trial);
        const std::string folder = path("busy-" + std::to_string(trial));
        kit::FileManager::createDirectoryAtPath(folder);
        const std::string named = folder + "/named.lvb";
        LayoutDocument* letter = nullptr;
        const CrashRun run = crashChild(
            *delegate_, folder,
            [&](RecordingDelegate& d) {
                std::unique_ptr<LayoutDocument> document = savedThenEdited(d, folder, named);
                document->display().newView(nullptr, 1, false);
                letter = document.get();
                d.addDocument(std::move(document));
                std::unique_ptr<LayoutDocument> untitled = sample::make(&d, 20, false);
                untitled->setFilename(text("Untitled") + "-4");
                edit(*untitled, "untitled-edit");
                untitled->display().newView(nullptr, 1, false);
                d.addDocument(std::move(untitled));
            },
            [&] {
                const pid_t process = ::getpid();
                const auto program = pid_t(::syscall(SYS_gettid));
                const bool toTheProgramsThread = trial % 2 == 0;
                std::thread([=] {
                    std::this_thread::sleep_for(std::chrono::microseconds(1500 * trial + 500));
                    if (toTheProgramsThread)
                        ::syscall(SYS_tgkill, process, program, SIGTERM);
                    else
                        ::kill(process, SIGTERM);
                }).detach();
                kit::Window* window = letter->display().mainView()->window();
                std::vector<std::unique_ptr<char[]>> blocks;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                for (unsigned step = 0; std::chrono::steady_clock::now() < until; ++step) {
                    window->setViewsNeedDisplay(true);
                    window->display();
                    // Blocks of every size the heap serves from its own lists
                    // and from mappings, made and given back.
                    for (std::size_t size = 64; size <= (std::size_t(1) << 21); size *= 4)
                        blocks.push_back(std::make_unique<char[]>(size + step % 97));
                    if (blocks.size() > 200)
                        blocks.erase(blocks.begin(), blocks.begin() + 100);
                    edit(*letter, "typed");
                    // Back to the run loop between keys, as the program is.
                    (void)kit::RunLoop::currentRunLoop().runMode(kit::DefaultRunLoopMode, kit::Date{kit::Clock::now()});
                }
            },
            std::chrono::seconds(90));
        hung += run.status == -2;
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors.find("Cannot save document!"), std::string::npos) << run.errors;
        LayoutDocument* copy = delegate_->openFile(folder + "/named_CRASH.lvb", false);
        ASSERT_NE(copy, nullptr) << run.errors;
        EXPECT_NE(textOf(*copy).find("named-edit"), std::string::npos);
        bool untitledCopy = false;
        for (const std::string& name : listing("busy-" + std::to_string(trial)))
            untitledCopy |= name.rfind(text("Untitled") + "-4_CRASH", 0) == 0;
        EXPECT_TRUE(untitledCopy) << run.errors;
    }
    EXPECT_EQ(hung, 0);
}

// ---- The panels registry.

// A pages panel as its interface file would make it.
class FakePagesPanel : public kit::Panel, public PagesPanel {
public:
    FakePagesPanel() : kit::Panel(kit::makeRect(0, 0, 100, 100)) {}
    bool isVisible() const override { return kit::Panel::isVisible(); }
    void setActivePage(Page*) override {}
    void notifyDocumentDidChangeSize() override {}
    void redisplayContent() override {}
};

TEST_F(Application, APanelIsMadeOnceFromItsFileAndItsCommandWaitsForIt)
{
    auto menu = delegate_->makeMainMenu();
    kit::MenuItem* pages = nullptr;
    for (kit::MenuItem* top : menu->itemArray())
        if (top->submenu())
            for (kit::MenuItem* item : top->submenu()->itemArray())
                if (item->action() == "runPages:")
                    pages = item;
    ASSERT_NE(pages, nullptr);

    kit::NibLoader::unregisterNib("PanelPages.nib");
    EXPECT_EQ(delegate_->pagesPanel(false), nullptr);
    EXPECT_EQ(delegate_->pagesPanel(true), nullptr);
    EXPECT_FALSE(delegate_->validateMenuItem(pages));

    int loads = 0;
    kit::NibLoader::registerNib("PanelPages.nib", [&loads](kit::NibLoad& load) {
        ++loads;
        FakePagesPanel* panel = load.addTopLevelObject(std::make_unique<FakePagesPanel>());
        return load.connectOutlet("pagesPanel", panel);
    });
    EXPECT_TRUE(delegate_->validateMenuItem(pages));
    EXPECT_EQ(delegate_->pagesPanel(false), nullptr);
    EXPECT_EQ(DocumentPanels::shared().pagesPanel(false), nullptr);
    send("runPages:");
    kit::Object* panel = delegate_->pagesPanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(delegate_->pagesPanel(true), panel);
    send("runPages:");
    EXPECT_EQ(loads, 1);
    // The documents reach the same panel through their registry.
    EXPECT_EQ(DocumentPanels::shared().pagesPanel(false), dynamic_cast<PagesPanel*>(panel));
    auto* window = dynamic_cast<kit::Panel*>(panel);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // Close All Panels leaves the document windows.
    LayoutDocument* document = shownDocument();
    kit::Window* documentWindow = document->display().views().front()->window();
    documentWindow->orderFront(nullptr);
    send("closeAllPanels:");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(documentWindow->isVisible());
    kit::NibLoader::unregisterNib("PanelPages.nib");

    // The word processor has neither graphic styles nor a line editor.
    Scrivly scrivly;
    EXPECT_EQ(scrivly.graphicStylesPanel(true), nullptr);
    EXPECT_EQ(scrivly.lineEditorPanel(true), nullptr);
}

TEST_F(Application, TheFontPanelAndTheSuggestionPanelAndTheMaskTheyLeave)
{
    send("runSuggest:");
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "Warning");
    EXPECT_EQ(alerts_->shown()[0].message, "Suggestion panel cannot be loaded from ZynSuggestionPanel.bundle.");

    send("runFontPanel:");
    kit::FontPanel* fonts = kit::FontPanel::sharedFontPanel(false);
    ASSERT_NE(fonts, nullptr);
    EXPECT_TRUE(fonts->isVisible());
    EXPECT_FALSE(fonts->isFloatingPanel());

    // At quit the panels on screen are remembered when asked for.
    delegate_->preferences()->setVisibleMask(0x01);
    delegate_->preferences()->setRememberVisiblePanels(true);
    ASSERT_TRUE(delegate_->applicationShouldTerminate());
    EXPECT_EQ(delegate_->preferences()->visibleMask(), 0x01 | 0x02);
    fonts->orderOut(nullptr);
    delegate_->preferences()->setVisibleMask(0x02 | 0x04);
    ASSERT_TRUE(delegate_->applicationShouldTerminate());
    EXPECT_EQ(delegate_->preferences()->visibleMask(), 0);
}

TEST_F(Application, TheMenusCarryTheCommandsTagsAndValidation)
{
    auto menu = delegate_->makeMainMenu();
    std::map<std::string, std::vector<int>> tags;
    std::map<std::string, kit::MenuItem*> byAction;
    std::function<void(kit::Menu*)> walk = [&](kit::Menu* m) {
        for (kit::MenuItem* item : m->itemArray()) {
            if (item->submenu()) {
                walk(item->submenu());
                continue;
            }
            tags[item->action()].push_back(item->tag());
            byAction[item->action()] = item;
        }
    };
    walk(menu.get());
    EXPECT_EQ(tags["changeFontAttribute:"], (std::vector<int>{0x10, 0x20, 0x800, 0x100, 0x80}));
    // Line: hairline, thinner, thicker, then widths by their titles.
    EXPECT_EQ(tags["changeLineWidth:"], (std::vector<int>{-3, -1, -2, 0, 0, 0, 0}));
    // Color: black, dark and light grey, white, cyan, magenta, yellow.
    EXPECT_EQ(tags["changeColor:"], (std::vector<int>{1, 3, 2, 0, 4, 5, 6}));
    EXPECT_EQ(tags["undo:"], std::vector<int>{0});
    EXPECT_EQ(tags["redo:"], std::vector<int>{1});
    for (const char* action : {"new:", "open:", "save:", "saveAs:", "close:", "revert:", "terminate:", "zoom:",
                               "fitSelection:", "shrinkWrap:", "printDocument:", "runFontPanel:", "saveAll:"})
        EXPECT_TRUE(byAction.count(action)) << action;
    // Key equivalents are unique.
    std::set<std::string> keys;
    std::function<void(kit::Menu*)> keysOf = [&](kit::Menu* m) {
        for (kit::MenuItem* item : m->itemArray()) {
            if (item->submenu()) {
                keysOf(item->submenu());
            } else if (!item->keyEquivalent().empty()) {
                EXPECT_TRUE(keys.insert(item->keyEquivalent()).second) << item->keyEquivalent();
            }
        }
    };
    keysOf(menu.get());

    // Menu keys go with Command (the Super key): the text's Control keys
    // never choose a menu item, the same letter with Command does.
    auto key = [](char letter, unsigned modifiers) {
        const std::u16string c(1, char16_t(letter));
        return kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, modifiers, 0, 0, c, c, false);
    };
    for (char letter : std::string("abcdefhknprtvy")) {
        const kit::Event control = key(letter, kit::ControlKeyMask);
        for (const auto& [action, item] : byAction)
            EXPECT_FALSE(item->matchesKeyEquivalent(control)) << "Control-" << letter << " " << action;
    }
    EXPECT_TRUE(byAction["save:"]->matchesKeyEquivalent(key('s', kit::CommandKeyMask)));

    EXPECT_FALSE(delegate_->validateMenuItem(byAction["save:"]));
    EXPECT_FALSE(delegate_->validateMenuItem(byAction["revert:"]));
    EXPECT_TRUE(delegate_->validateMenuItem(byAction["new:"]));
    LayoutDocument* document = shownDocument();
    EXPECT_TRUE(delegate_->validateMenuItem(byAction["save:"]));
    EXPECT_FALSE(delegate_->validateMenuItem(byAction["revert:"]));
    ASSERT_TRUE(document->saveFile(path("menu.lvb"), false));
    EXPECT_TRUE(delegate_->validateMenuItem(byAction["revert:"]));

    // The view menu's toggles reach the document's page view.
    auto* view = dynamic_cast<kit::Receiver*>(document->display().mainView());
    ASSERT_NE(view, nullptr);
    for (const char* action : {"toggleRulers:", "toggleInfoBar:", "showGuides:", "snapToGuides:", "snapToRulers:",
                               "showTextRects:", "showGraphics:", "showObjectLinks:", "toggleTextMarkers:"}) {
        EXPECT_TRUE(byAction.count(action)) << action;
        EXPECT_TRUE(view->respondsToSelector(action)) << action;
    }
}

TEST_F(Application, SaveToOffersTheTypesAndTheirExtensions)
{
    struct Case {
        const char* title;
        std::optional<std::string> extension;
    };
    const Case cases[] = {{"Rich Text Format (rtf)", "rtf"}, {"()", std::nullopt}, {"ascii", std::nullopt},
                          {"Scrivly Document (syb)", "syb"}, {") (", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(Scrivly::extensionForPBoardType(c.title), c.extension) << c.title;
    Scrivly scrivly;
    const int count = scrivly.setupSaveToAccessory();
    ASSERT_NE(scrivly.saveToAccessoryPopup(), nullptr);
    EXPECT_EQ(scrivly.saveToAccessoryPopup()->numberOfItems(), count);
    EXPECT_EQ(scrivly.saveToAccessoryPopup()->indexOfSelectedItem(), 0);
}

TEST_F(Application, AMissingMainInterfaceFileIsAFailedStart)
{
    // A session folder of the test's own, private as the connections want
    // it: otherwise they fall back to the user's shared one, where another
    // program running meanwhile would take the launch.
    const std::string runtime = path("runtime");
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(runtime, true, 0700));
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(Scrivly::runMain({"Scrivly"}, "NoSuchInterface.nib"), 1);
}

} // namespace
