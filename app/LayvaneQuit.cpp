// Protecting open documents: saves on a timer, crash copies when the
// process receives a fatal signal, the question about unsaved documents
// before quitting, and the documents of a device being unmounted.

#include "app/Layvane.h"

#include "appkit/Event.h"
#include "appkit/FontPanel.h"
#include "appkit/RunLoop.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "foundation/Preferences.h"
#include "text/DocumentView.h"
#include "view/PageView.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Where the crash save stands. A signal from outside (a logout's SIGTERM)
// only asks the run loop for it; a crash saves from its handler; the first
// to save holds it, and a crash during a save aborts.
enum StopState : int { Running, Asked, LoopSaving, HandlerSaving };
std::atomic<int> stopState{Running};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers test and set it");

// How long a crash save may take before the process gives up: code that
// crashed may hold a lock the save needs.
constexpr unsigned CrashSaveSeconds = 30;
// How long the run loop has to come back for the copies a signal from
// outside asked for before the watchdog writes them from its handler.
constexpr unsigned LoopAnswerSeconds = 5;

// Fatal signals by name, in the order they are installed. A desktop's
// logout, and a kill, end a program that does not answer with SIGTERM.
constexpr int FatalSignals[] = {SIGHUP, SIGINT, SIGILL, SIGBUS, SIGSEGV, SIGABRT, SIGFPE, SIGTERM};

// The signals that come from outside the process: a logout sends SIGTERM
// more than once, and a user repeats a kill. None of them may cut the
// crash copies short.
bool fromOutside(int number) { return number == SIGHUP || number == SIGINT || number == SIGTERM; }

// Address space set aside at start-up for the crash save: a crash often
// comes when the address space has run out, and the copies need some to be
// written. Never touched, so it costs no memory; unmapped (which a handler
// may do, unlike a free) when the crash save begins, for the heap to use.
constexpr std::size_t CrashReserveBytes = 64u << 20;
void* crashReserve = nullptr;

void releaseCrashReserve()
{
    if (crashReserve)
        ::munmap(crashReserve, CrashReserveBytes);
    crashReserve = nullptr;
}

// The handler's end of the wake-up: a byte here brings the run loop to the
// crash save. Made again in a forked child, which must not wake its parent.
int stopPipe[2] = {-1, -1};
pid_t stopPipeOwner = 0;
int stopSource = 0;
pid_t mainThread = 0;

pid_t currentThread() { return pid_t(::syscall(SYS_gettid)); }

void writeError(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

// "Unexpected signal: %d\n" without the stream functions, which a handler
// may not call.
void writeUnexpectedSignal(int number)
{
    char line[48] = "Unexpected signal: ";
    std::size_t length = std::strlen(line);
    char digits[12];
    int count = 0;
    unsigned value = unsigned(number < 0 ? -number : number);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    if (number < 0)
        line[length++] = '-';
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    (void)!::write(STDERR_FILENO, line, length);
}

// Writes the copies and ends the process; the alarm bounds it.
[[noreturn]] void saveCrashCopiesAndExit()
{
    releaseCrashReserve();
    if (auto* delegate = dynamic_cast<Layvane*>(Main))
        delegate->terminateCheck(true);
    ::_exit(1);
}

// The run loop's step for a signal from outside.
void stopAskedOnRunLoop()
{
    char bytes[16];
    while (::read(stopPipe[0], bytes, sizeof bytes) > 0)
        ;
    int asked = Asked;
    if (!stopState.compare_exchange_strong(asked, LoopSaving))
        return;
    ::alarm(CrashSaveSeconds);
    saveCrashCopiesAndExit();
}

// The watchdog: a crash save that takes too long ends the process; a run
// loop that did not come back for the copies has them written from here,
// on the program's thread, touching nothing a crash's save would not.
void watchdogFired(int)
{
    if (stopState.load() == Asked) {
        if (mainThread != 0 && currentThread() != mainThread) {
            (void)::syscall(SYS_tgkill, ::getpid(), mainThread, SIGALRM);
            return;
        }
        int asked = Asked;
        if (stopState.compare_exchange_strong(asked, HandlerSaving)) {
            ::alarm(CrashSaveSeconds);
            saveCrashCopiesAndExit();
        }
    }
    writeError("Cannot save document!\n");
    ::_exit(1);
}

void makeStopPipe()
{
    if (stopPipeOwner == ::getpid())
        return;
    if (stopSource != 0)
        kit::RunLoop::currentRunLoop().removeInputSource(stopSource);
    stopSource = 0;
    for (int& fd : stopPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        stopPipe[0] = stopPipe[1] = -1;
        return;
    }
    stopPipeOwner = ::getpid();
    // Every mode: a logout may come while an alert or a tracking loop runs.
    stopSource = kit::RunLoop::currentRunLoop().addInputSource(
        stopPipe[0], &stopAskedOnRunLoop,
        {kit::DefaultRunLoopMode, kit::EventTrackingRunLoopMode, kit::ModalPanelRunLoopMode});
}

} // namespace

double Layvane::firstAutoSaveDelay(int interval) { return interval > 0 ? interval * 60.0 : 300.0; }

// The interval is in minutes for every save, not only the first one (a
// factor of 6 would save every tenth of the interval).
double Layvane::laterAutoSaveDelay(int interval) { return interval > 0 ? interval * 60.0 : 30.0; }

void Layvane::scheduleAutoSave(double delay)
{
    kit::Receiver::cancelPreviousPerformRequestsWithTarget(this, "autoSaveAll:", nullptr);
    performSelector("autoSaveAll:", nullptr, delay);
}

void Layvane::autoSaveAll(kit::Object* sender)
{
    const int interval = preferences()->autoSaveInterval();
    if (interval > 0) {
        const std::vector<LayoutDocument*> list = documents();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const auto now = documents();
            if (std::find(now.begin(), now.end(), *it) == now.end())
                continue;
            if ((*it)->isEdited() && (*it)->named())
                (*it)->save(sender);
        }
    }
    scheduleAutoSave(laterAutoSaveDelay(interval));
}

int Layvane::hasEditedDocument(const std::vector<LayoutDocument*>& documents)
{
    return int(std::count_if(documents.begin(), documents.end(), [](LayoutDocument* d) { return d->isEdited(); }));
}

bool Layvane::terminateCheck(bool crash)
{
    const int edited = hasEditedDocument(documents());
    if (!crash && mainPageView_)
        mainPageView()->endEditingIfNeeded();
    if (edited == 0)
        return true;
    if (crash) {
        const Document::CrashRoute route =
            stopState.load() == HandlerSaving ? Document::CrashRoute::Handler : Document::CrashRoute::RunLoop;
        const std::vector<LayoutDocument*> list = documents();
        // A copy that fails (for memory, most likely) keeps none of the
        // others from being written.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->isEdited()) {
                try {
                    (*it)->crashAs(this, route);
                } catch (...) {
                    writeError("canceled.\n");
                }
            }
        return false;
    }
    const int answer = kit::runAlertPanel(valueForStringKey("Quit"),
                                          valueForStringKey(edited == 1 ? "DirtyDoc" : "DirtyDocs"),
                                          valueForStringKey("Review"), valueForStringKey("QAnyway"),
                                          valueForStringKey("Cancel"), {edited});
    if (answer == kit::AlertAlternateReturn)
        return true;
    if (answer == kit::AlertOtherReturn)
        return false;
    // Review: closes from the last opened; each edited one asks.
    while (!documents_.empty()) {
        const size_t before = documents_.size();
        LayoutDocument* last = documents_.back().get();
        if (last->close(this))
            return false; // refused
        // A close that did not shorten the list leaves documents nobody
        // was asked about: the program must not quit over them.
        if (documents_.size() >= before)
            return false;
    }
    return true;
}

int Layvane::visiblePanelsMask()
{
    int mask = preferences()->visibleMask() & 0x01;
    if (!preferences()->rememberVisiblePanels())
        return mask;
    auto visible = [](kit::Object* panel) {
        auto* window = dynamic_cast<kit::Window*>(panel);
        return window && window->isVisible();
    };
    if (visible(graphicStylesPanel(false)))
        mask |= 0x80;
    if (visible(paragraphStylesPanel(false)))
        mask |= 0x08;
    if (visible(pagesPanel(false)))
        mask |= 0x10;
    if (visible(outlet("inspectorPanel")))
        mask |= 0x04;
    if (kit::FontPanel* fonts = kit::FontPanel::sharedFontPanel(false); fonts && fonts->isVisible())
        mask |= 0x02;
    return mask;
}

bool Layvane::applicationShouldTerminate()
{
    const bool may = terminateCheck(false);
    if (!may)
        return false;
    // Once, when the review lets the program end.
    appWillTerminate(this);
    preferences()->setVisibleMask(visiblePanelsMask());
    // Without this every preference changed in the run is lost.
    preferences()->storeDefaults();
    return true;
}

bool Layvane::appPowerOff()
{
    // The desktop asks for no more time: the session manager waits for the
    // answer.
    return applicationShouldTerminate();
}

void Layvane::appUnmounting(const std::string& devicePathAsked)
{
    std::string device = devicePathAsked;
    while (device.size() > 1 && device.back() == '/')
        device.pop_back();
    if (device.empty())
        return;
    // Whole path components: "/media/usb" holds "/media/usb/a.lvb", not
    // "/media/usb2/a.lvb".
    auto onDevice = [&](const LayoutDocument* document) {
        const std::string& name = document->filename();
        if (!document->named() || name.compare(0, device.size(), device) != 0)
            return false;
        return device == "/" || name.size() == device.size() || name[device.size()] == '/';
    };
    std::vector<LayoutDocument*> list = documents();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (onDevice(*it) && (*it)->isEdited())
            (*it)->save(*it);
    list = documents();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const auto now = documents();
        if (std::find(now.begin(), now.end(), *it) != now.end() && onDevice(*it))
            (*it)->close(nullptr);
    }
}

void Layvane::installSignalHandlers()
{
    if (!crashReserve) {
        crashReserve = ::mmap(nullptr, CrashReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (crashReserve == MAP_FAILED)
            crashReserve = nullptr;
    }
    mainThread = currentThread();
    makeStopPipe();
    // The handler runs on a stack of its own, so that a stack overflow can
    // still save; large, since it saves whole documents.
    static void* stack = nullptr;
    constexpr size_t StackSize = 8u << 20;
    if (!stack) {
        stack = ::mmap(nullptr, StackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack == MAP_FAILED) {
            stack = nullptr;
        } else {
            stack_t alternate{};
            alternate.ss_sp = stack;
            alternate.ss_size = StackSize;
            ::sigaltstack(&alternate, nullptr);
        }
    }
    struct sigaction action {};
    action.sa_handler = &Layvane::segfault_cleanup;
    // While the handler runs, the signals from outside wait (and go with
    // the process); a crash inside the crash save still reaches it, which
    // aborts. The program goes on after a signal from outside: what it
    // interrupted restarts.
    sigemptyset(&action.sa_mask);
    for (int number : FatalSignals)
        if (fromOutside(number))
            sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_ONSTACK | SA_NODEFER | SA_RESTART;
    for (int number : FatalSignals)
        ::sigaction(number, &action, nullptr);
    // The watchdog fires inside a save that runs in a handler too.
    struct sigaction watchdog {};
    watchdog.sa_handler = &watchdogFired;
    sigemptyset(&watchdog.sa_mask);
    watchdog.sa_flags = SA_ONSTACK | SA_NODEFER | SA_RESTART;
    ::sigaction(SIGALRM, &watchdog, nullptr);
}

void Layvane::segfault_cleanup(int number)
{
    if (number == SIGINT)
        return;
    writeUnexpectedSignal(number);
    if (fromOutside(number)) {
        // The run loop saves, as a step of its own, once what this
        // interrupted (a drawing holding the display's lock, an allocation
        // holding the heap's) has finished. Later signals find it asked.
        int running = Running;
        if (stopState.compare_exchange_strong(running, Asked)) {
            ::alarm(LoopAnswerSeconds);
            const char byte = 1;
            if (stopPipe[1] < 0 || ::write(stopPipe[1], &byte, 1) != 1)
                ::raise(SIGALRM);
        }
        return;
    }
    // A crash: the code it interrupted will not go on, so the copies are
    // written from here, touching no window and giving nothing back to
    // the heap, bounded first.
    ::alarm(CrashSaveSeconds);
    int state = stopState.load();
    while (state == Running || state == Asked)
        if (stopState.compare_exchange_weak(state, HandlerSaving))
            saveCrashCopiesAndExit();
    writeError("Cannot save document!\n");
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}
