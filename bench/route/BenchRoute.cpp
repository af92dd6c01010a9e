// One user route a run, in a fresh process, through the program's own
// entry points: the program's start-up (the import bundle, the class
// set-up, the main interface file and the launch, in an offscreen window),
// then the File menu's items as a user chooses them, the panels answered by
// a script, and File > Quit at the end. Each run prints what it measured and what it checked to
// standard error, and ends with status 1 when a check fails, 2 when the
// route could not run at all.
//
//   bench_route make-text WORDS OUT.txt      the benchmark text (paragraphs
//                                            of 20 to 200 words, a line each)
//     [--vocabulary WORDLIST]                or prose-like text drawn from the
//                                            list's plain words (one a line)
//   bench_route open FILE                    File > Open, up to the window shown
//   bench_route save FILE [OUT]              File > Open, then File > Save over
//                                            FILE, or Save To OUT (OUT.syb in
//                                            the program's form, OUT.rtf,
//                                            OUT.icf)
//   bench_route print FILE OUT.ps            File > Open, then Print to a file
//   bench_route text-to-ps FILE.txt OUT.ps   File > Open, every paragraph
//                                            justified and hyphenated, then
//                                            Print; checked against FILE.txt
//   bench_route rtf-read FILE.rtf            the file read into a document
//                                            without a window (no page drawn)
//   bench_route make-merge N LETTER DATA     a letter "Dear «Name» of «City»"
//     [--styled]                             saved by the program, and a data
//                                            file of N records; or a letter
//                                            of three paragraphs, its «Name»
//                                            bold, an IF block in the second,
//                                            and the records of two cities
//   bench_route merge LETTER DATA            the program serving the remote
//     [OUT.syb|OUT.ps]                       interface (its preference on);
//                                            another program's client opens
//                                            LETTER and merges DATA into a
//                                            new document, then saved to
//                                            OUT.syb or printed to OUT.ps
//                                            when given; checked: every word
//                                            of every record in order, each
//                                            record on a page of its own
//   bench_route client-merge PID LETTER      another program only: the
//     DATA OUT.txt                           running program PID (with its
//                                            windows) opens LETTER and merges
//                                            DATA without display; its own
//                                            processor time while it served
//                                            the merge, and every word of
//                                            every record, read back from the
//                                            copies saved as text to OUT.txt
//   bench_route type FILE                    File > Open, the caret in the
//                                            second paragraph of page 1; keys
//                                            that add a line (each followed by
//                                            the Backspace that takes it away)
//                                            through the application's event
//                                            route with their redraw, and the
//                                            idle layout each leaves; then
//                                            Returns that split the paragraph
//                                            (each followed by the Backspace
//                                            that joins it again), the same
//   bench_route replace-all FILE WORD        File > Open, then the Find panel's
//                                            Replace All of WORD by WORD + "s"
//                                            (a word the text lacks: a search
//                                            through every word); checked: as
//                                            many occurrences replaced as the
//                                            text held; with --undo, Edit >
//                                            Undo and Edit > Redo after it,
//                                            every word checked after each
//                                            against --text (as it was, and
//                                            with the word replaced); with
//                                            --write PREFIX, the document saved,
//                                            saved as RTF and printed at each
//                                            step (PREFIX-read.syb, -replaced,
//                                            -undo, -redo; .rtf, .ps); with
//                                            --packing, how many paragraphs
//                                            keep their words packed after
//                                            the open, after a Return typed
//                                            mid-document, after the Replace
//                                            All and after each of Undo and
//                                            Redo
//   bench_route check-all FILE               File > Open, then the Spelling
//                                            panel's Check All over the text
//   bench_route paste FILE.txt|FILE.rtf      File > New, the file's text put
//                                            on the general pasteboard as
//                                            another program's copy (RTF for
//                                            a file named .rtf), Edit >
//                                            Paste at the caret, and the idle
//                                            layout it leaves
//
// Options: --text SOURCE.txt (every word of SOURCE arrived, in order),
// --pages N (at least N pages), --exact-pages N (N pages, no more),
// --hyphenated (words split across lines exist), --split-words N (N words
// split across lines, as a document had before a round trip), --justify and --hyphenate (the user's preferences for new text),
// --restyle (the opened text justified and hyphenated before a save or a
// print), --defaults FOLDER (the user's defaults kept there from run to run,
// rather than a first launch's each run), --repeat N (the route again N times in the same process; for
// type, the keys that add a line: 20 by default).

#include "RouteChecks.h"

#include "../BenchText.h"

#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Clock.h"
#include "appkit/Event.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/PrintOperation.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "client/RemoteClient.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/DocumentPrinter.h"
#include "document/LayoutDocument.h"
#include "foundation/Preferences.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "foundation/StyleChar.h"
#include "items/TextItem.h"
#include "panels/PanelFind.h"
#include "panels/PanelSpellCheck.h"
#include "panels/PanelTabs.h"
#include "text/TextFlow.h"
#include "text/TextWordPass.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextWordSpecial.h"
#include "view/PageNavigation.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processMain = Clock::now();

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The processor time the process has had, in ms: on a loaded machine it
// says what a route cost where the wall clock says mostly what else ran.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

struct Options {
    std::string route;
    std::vector<std::string> files;
    std::string text;
    std::string vocabulary;
    std::string defaults;
    int pages = 0;
    int exactPages = 0;
    int splitWords = -1;
    int repeat = 0;
    bool hyphenated = false;
    bool justify = false;
    bool hyphenate = false;
    bool restyle = false;
    bool styled = false;
    bool undo = false;
    bool packing = false;
    // Where Replace All's document is written at each step (PREFIX-STEP.syb,
    // .rtf and .ps), for comparing builds.
    std::string write;
    // What a Replace All made of the text (checked against --text).
    std::string replacedFrom, replacedTo;
};

int usage()
{
    std::fputs("usage: bench_route make-text WORDS OUT.txt [--vocabulary WORDLIST]\n"
               "       bench_route open FILE | save FILE [OUT] | print FILE OUT.ps | text-to-ps FILE.txt OUT.ps |\n"
               "                   rtf-read FILE.rtf | type FILE | paste FILE.txt|FILE.rtf [OUT.rtf|OUT.syb|OUT.ps] |\n"
               "                   replace-all FILE WORD [--undo] [--packing] [--write PREFIX] | check-all FILE\n"
               "                   [--text SOURCE.txt] [--pages N] [--exact-pages N]\n"
               "                   [--hyphenated] [--split-words N] [--justify] [--hyphenate] [--restyle] [--repeat N]\n"
               "                   [--defaults FOLDER]\n"
               "       bench_route make-merge N LETTER.syb DATA.csv [--styled] |\n"
               "                   merge LETTER.syb DATA.csv [OUT.syb|OUT.ps] |\n"
               "                   client-merge PID LETTER.syb DATA.csv OUT.txt\n",
               stderr);
    return 2;
}

std::optional<Options> parse(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    Options options;
    options.route = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--text" || arg == "--vocabulary" || arg == "--defaults" || arg == "--write") {
            auto v = value();
            if (!v)
                return std::nullopt;
            (arg == "--text"         ? options.text
             : arg == "--vocabulary" ? options.vocabulary
             : arg == "--defaults"   ? options.defaults
                                     : options.write) = *v;
        } else if (arg == "--pages" || arg == "--repeat") {
            auto v = value();
            if (!v)
                return std::nullopt;
            (arg == "--pages" ? options.pages : options.repeat) = std::atoi(v->c_str());
        } else if (arg == "--exact-pages" || arg == "--split-words") {
            auto v = value();
            if (!v)
                return std::nullopt;
            (arg == "--exact-pages" ? options.exactPages : options.splitWords) = std::atoi(v->c_str());
        } else if (arg == "--hyphenated") {
            options.hyphenated = true;
        } else if (arg == "--justify") {
            options.justify = true;
        } else if (arg == "--hyphenate") {
            options.hyphenate = true;
        } else if (arg == "--styled") {
            options.styled = true;
        } else if (arg == "--undo") {
            options.undo = true;
        } else if (arg == "--packing") {
            options.packing = true;
        } else if (arg == "--restyle") {
            options.justify = options.hyphenate = options.restyle = true;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            return std::nullopt;
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.route == "text-to-ps") {
        // Plain text printed as a typesetter sets it.
        options.justify = options.hyphenate = options.restyle = true;
        if (options.text.empty() && !options.files.empty())
            options.text = options.files.front();
    }
    return options;
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    const char* here = std::getenv("PWD");
    return std::string(here ? here : ".") + "/" + path;
}

// ---- The program.

struct Program {
    kit::Application* application = nullptr;
    Scrivly* delegate = nullptr;
    std::vector<std::unique_ptr<kit::Object>> made;
    std::shared_ptr<kit::ScriptedFilePanelHandler> panels = std::make_shared<kit::ScriptedFilePanelHandler>();

    // As the program starts (without handing files to another program, and
    // without serving its launch connection), with the user's defaults in a
    // folder of their own: a new one (the program's first launch) or the
    // one named, kept from run to run as a returning user's are.
    bool start(const Options& options)
    {
        const std::string folder = kit::FileManager::uniqueTemporaryPath("bench-route");
        kit::FileManager::createDirectoryAtPath(folder, true, 0700);
        if (!options.defaults.empty())
            kit::FileManager::createDirectoryAtPath(options.defaults, true, 0700);
        setenv("XDG_CONFIG_HOME", options.defaults.empty() ? folder.c_str() : options.defaults.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Scrivly::prepareProcess();
        PanelTabs::initialize();
        application = &kit::Application::sharedApplication();
        (void)Scrivly::loadImportExportBundle();
        Scrivly::initialize();
        if (!kit::NibLoader::loadNibFile("Scrivly.nib", application, &made))
            return false;
        delegate = dynamic_cast<Scrivly*>(application->delegate());
        if (!delegate)
            return false;
        Preferences* preferences = delegate->preferences();
        // No untitled document at the launch: the route opens the one it
        // measures.
        preferences->setVisibleMask(preferences->visibleMask() & ~0x01);
        if (options.justify)
            preferences->setParagraphAlignment(3);
        if (options.hyphenate)
            preferences->setNewHyphenate(true);
        // Served at the end of the launch, as the user's switch has it.
        if (options.route == "merge")
            preferences->setAPIEnabled(true);
        kit::setFilePanelHandler(panels);
        delegate->setCommandLineArguments({"Scrivly"});
        delegate->applicationWillFinishLaunching();
        delegate->appDidInit(application, false);
        return true;
    }

    // The File menu's item with the action, chosen as a user chooses it.
    bool choose(const std::string& action)
    {
        kit::Menu* menu = application->mainMenu();
        kit::MenuItem* item = menu ? find(*menu, action) : nullptr;
        if (!item) {
            std::fprintf(stderr, "bench_route: no menu item sends %s\n", action.c_str());
            return false;
        }
        if (kit::Menu* owner = item->menu())
            owner->update();
        if (!item->menu()->performActionForItem(item)) {
            std::fprintf(stderr, "bench_route: the menu item for %s is disabled\n", action.c_str());
            return false;
        }
        return true;
    }

    static kit::MenuItem* find(kit::Menu& menu, const std::string& action)
    {
        for (kit::MenuItem* item : menu.itemArray()) {
            if (item->action() == action)
                return item;
            if (kit::Menu* sub = item->submenu())
                if (kit::MenuItem* found = find(*sub, action))
                    return found;
        }
        return nullptr;
    }

    // File > Open answered with the path, up to the window shown.
    LayoutDocument* open(const std::string& path)
    {
        panels->pushAnswer({1, {path}, nullptr});
        if (!choose("open:"))
            return nullptr;
        application->updateWindows();
        return delegate->mainDocument();
    }

    // Edit > Paste, with the windows brought up to date after it as the
    // main loop does: what a user waits for before the idle layout.
    [[gnu::noinline]] bool paste()
    {
        if (!choose("paste:"))
            return false;
        application->updateWindows();
        return true;
    }

    // The file read into a document without showing it.
    LayoutDocument* read(const std::string& path) { return delegate->openFile(path, false); }

    void close(LayoutDocument* document)
    {
        document->setEdited(false);
        document->close(nullptr);
        application->updateWindows();
    }

    // File > Quit (the document's changes let go, as a user answering the
    // quit check would), then what the program does once its loop stops.
    bool quit(LayoutDocument* document)
    {
        document->setEdited(false);
        if (!choose("terminate:"))
            return false;
        Scrivly::endAfterQuit(std::move(made));
        return true;
    }

    // File > Save over the document's own file; or Save To, the
    // accessory's pop-up set to the program's own form or to RTF by the
    // path's extension.
    bool save(LayoutDocument& document, const std::string& path)
    {
        if (path.empty())
            return choose("save:");
        const std::string extension = kit::FileManager::pathExtension(path);
        panels->pushAnswer({1, {path}, nullptr});
        if (kit::PopUpButton* popup = delegate->saveToAccessoryPopup()) {
            popup->selectItemWithTitle(extension == "rtf"   ? "Rich Text Format (rtf)"
                                       : extension == "icf" ? "Quorlen Interchange Format (icf)"
                                                            : document.documentPboardType());
            delegate->setSaveToType(popup);
        }
        return choose("saveTo:");
    }

    // A key as the main loop takes it: queued, taken from the queue, sent
    // to the key window's first responder, and the windows brought up to
    // date (redrawn and shown).
    void press(char16_t c)
    {
        const std::u16string chars(1, c);
        application->postEvent(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(), 0,
                                                            chars, chars, false),
                               false);
        if (std::optional<kit::Event> event = application->nextEventMatchingMask(
                kit::KeyDownMask, kit::Date::distantPast(), kit::EventTrackingRunLoopMode, true))
            application->sendEvent(*event);
        application->updateWindows();
    }

    // What the main loop does while no event waits: the run loop's timers
    // (the idle layout, a slice a turn) until the flow has nothing left to
    // lay out; then the windows brought up to date. Answers whether the
    // layout came to its end.
    bool settle(TextFlow& flow)
    {
        kit::RunLoop& loop = kit::RunLoop::currentRunLoop();
        for (int turns = 0; flow.hasPendingLayout() && turns < 1000000; ++turns)
            if (loop.fireDueTimers(kit::DefaultRunLoopMode) == 0)
                break;
        application->updateWindows();
        return !flow.hasPendingLayout();
    }

    // File > Print, the panel answered with the file.
    bool print(const std::string& path)
    {
        kit::PrintOperation::setPanelRunner([path](kit::PrintOperation& op) {
            op.printInfo().setSavePath(path);
            return true;
        });
        if (!choose("printDocument:"))
            return false;
        PageView* view = delegate->mainPageView();
        if (!view || !view->printing().printer().lastPrintSuccessful()) {
            std::fprintf(stderr, "bench_route: the print failed: %s\n",
                         view ? view->printing().printer().lastPrintError().c_str() : "no page view");
            return false;
        }
        return true;
    }
};

// ---- Reporting.

struct Report {
    bool failed = false;

    void figure(const std::string& name, double value, const char* unit)
    {
        std::fprintf(stderr, "bench_route: %s %.1f %s\n", name.c_str(), value, unit);
    }
    void check(bool ok, const std::string& what)
    {
        std::fprintf(stderr, "bench_route: check %s: %s\n", ok ? "ok" : "FAILED", what.c_str());
        failed = failed || !ok;
    }
};

std::string readFile(const std::string& path)
{
    return kit::FileManager::regularFileContentsAtPath(path).value_or("");
}

// What the document was made from and what its layout claims.
void checkDocument(LayoutDocument& document, const Options& options, Report& report)
{
    TextFlow* flow = route::mainFlow(document);
    if (!flow) {
        report.check(false, "the document has no text flow");
        return;
    }
    // Whatever reads the whole layout completes it first, as printing does.
    flow->completeLayout();
    const int pages = document.pageList().numPages();
    if (options.pages > 0)
        report.check(pages >= options.pages,
                     std::to_string(pages) + " pages (at least " + std::to_string(options.pages) + " asked)");
    else
        report.figure("pages", pages, "");
    if (options.exactPages > 0)
        report.check(pages == options.exactPages,
                     std::to_string(pages) + " pages (" + std::to_string(options.exactPages) + " asked)");
    if (!options.text.empty()) {
        const route::WordComparison words =
            route::compareWordsWithFile(options.text, *flow, options.replacedFrom, options.replacedTo);
        report.check(words.same, std::to_string(words.found) + " words of " + std::to_string(words.expected) +
                                     ": " + words.verdict);
    }
    auto countStyles = [&](bool asked, const char* what, auto has) {
        if (!asked)
            return;
        int set = 0;
        for (const auto& paragraph : flow->paragraphList())
            set += has(*paragraph->paragraphStyle()) ? 1 : 0;
        report.check(set == flow->paragraphCount(), std::to_string(set) + " of " +
                                                        std::to_string(flow->paragraphCount()) + " paragraphs " + what);
    };
    countStyles(options.justify, "justified", [](const StyleParagraph& s) { return s.alignment() == 3; });
    countStyles(options.hyphenate, "with hyphenation on", [](const StyleParagraph& s) { return s.hyphenate(); });
    const int split = route::splitWords(*flow);
    if (options.hyphenated)
        report.check(split > 0, std::to_string(split) + " words split across lines (hyphenation asked for)");
    else
        report.figure("split_words", split, "");
    if (options.splitWords >= 0)
        report.check(split == options.splitWords, std::to_string(split) + " words split across lines (" +
                                                      std::to_string(options.splitWords) + " asked)");
}

int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

void checkPostScript(const std::string& path, int pages, Report& report)
{
    // Read in pieces: a long document's print is hundreds of MB, which the
    // check must not add to the process's peak memory.
    std::ifstream in(path, std::ios::binary);
    const std::string mark = "\n%%Page: ";
    std::string piece(std::size_t(1) << 20, '\0');
    std::string carried;
    std::size_t bytes = 0;
    int shown = 0;
    bool postScript = false;
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        const std::size_t got = std::size_t(in.gcount());
        if (got == 0)
            break;
        if (bytes == 0)
            postScript = got >= 4 && piece.compare(0, 4, "%!PS") == 0;
        bytes += got;
        // A mark may straddle two pieces: the end of the last one goes first.
        std::string text = carried + piece.substr(0, got);
        shown += countOf(text, mark);
        carried = text.size() >= mark.size() - 1 ? text.substr(text.size() - (mark.size() - 1)) : text;
    }
    report.check(postScript && shown == pages, path + ": " + std::to_string(bytes) + " bytes, " +
                                                   std::to_string(shown) + " pages of " + std::to_string(pages));
}

// Every paragraph justified and hyphenated, laid out again: what the
// paragraph inspector's alignment and hyphenation do to a selection of the
// whole text (the program has no other way to set them on opened text).
void justifyAndHyphenate(LayoutDocument& document)
{
    TextFlow* flow = route::mainFlow(document);
    if (!flow)
        return;
    for (const auto& paragraph : flow->paragraphList()) {
        paragraph->paragraphStyle()->setAlignment(3);
        paragraph->paragraphStyle()->setHyphenate(true);
    }
    flow->recomputeAll();
}

// ---- The routes.

// Typing on page 1 of the opened document: the caret in the middle of its
// second paragraph, as a click there puts it; the line filled with letters
// until one more wraps; then keys that each add a line, each followed by
// the Backspace that takes the line away, each timed with its redraw, and
// the idle layout each leaves timed apart. The letters are taken away
// again at the end: the document's words are those it was opened with.
void typeKeys(Program& program, LayoutDocument& document, const Options& options, Report& report)
{
    constexpr char16_t Backspace = 0x7F;
    TextFlow* flow = route::mainFlow(document);
    PageView* view = program.delegate->mainPageView();
    if (!flow || !view || flow->paragraphCount() < 2) {
        report.check(false, "a page view and a text of two paragraphs or more to type in");
        return;
    }
    report.check(program.settle(*flow), "the opened document's layout came to its end");
    TextParagraph* paragraph = flow->paragraphAtIndex(1);
    textPoint caret{1, paragraph->wordCount() / 2, 0};
    flow->setCurrentPoint(&caret);
    TextItem* column = textItemOf(flow->item(caret));
    if (!column || !column->page()) {
        report.check(false, "the second paragraph is in a column on a page");
        return;
    }
    view->navigation().showPage(column->page());
    view->beginEditingItem(column);
    program.application->updateWindows();
    const int pages = document.pageList().numPages();

    auto height = [&] { return paragraph->lastY() - paragraph->firstY(); };
    const float lines = height();
    int filled = 0;
    while (height() == lines && filled < 400) {
        program.press(u'm');
        program.settle(*flow);
        ++filled;
    }
    program.press(Backspace);
    program.settle(*flow);
    report.check(filled < 400 && height() == lines,
                 std::to_string(filled - 1) + " letters fill the caret's line, one more adds a line");

    const int keys = options.repeat > 0 ? options.repeat : 20;
    bool settled = true;
    // The key, timed with its redraw, then the idle layout it leaves; then
    // the Backspace that undoes it, timed the same way. Answers how many
    // keys did what made(): checked right after each key.
    auto timeKeys = [&](char16_t key, const std::string& name, const std::string& undo, auto made) {
        int did = 0;
        for (int k = 0; k < keys; ++k) {
            auto start = Clock::now();
            program.press(key);
            report.figure("type_" + name + "_ms", msBetween(start, Clock::now()), "ms");
            did += made() ? 1 : 0;
            start = Clock::now();
            settled = program.settle(*flow) && settled;
            report.figure("type_" + name + "_idle_ms", msBetween(start, Clock::now()), "ms");
            start = Clock::now();
            program.press(Backspace);
            report.figure("type_" + undo + "_ms", msBetween(start, Clock::now()), "ms");
            start = Clock::now();
            settled = program.settle(*flow) && settled;
            report.figure("type_" + undo + "_idle_ms", msBetween(start, Clock::now()), "ms");
        }
        return did;
    };
    const int added = timeKeys(u'm', "line_key", "backspace", [&] { return height() > lines; });
    report.check(added == keys, std::to_string(added) + " of " + std::to_string(keys) + " keys added a line");
    // Return at the same place splits the paragraph, every paragraph after
    // it taking a new place in the list; Backspace joins the two again.
    constexpr char16_t Return = 13;
    const int paragraphs = flow->paragraphCount();
    const int split =
        timeKeys(Return, "return", "join", [&] { return flow->paragraphCount() == paragraphs + 1; });
    report.check(split == keys && flow->paragraphCount() == paragraphs,
                 std::to_string(split) + " of " + std::to_string(keys) + " Returns split the paragraph, " +
                     std::to_string(flow->paragraphCount()) + " paragraphs after the Backspaces, " +
                     std::to_string(paragraphs) + " before");
    report.check(settled, "the idle layout after every key came to its end");
    // The caret after the letters typed, wherever the joins left it.
    textPoint typed{1, caret.word, filled - 1};
    flow->setCurrentPoint(&typed);
    for (int k = 1; k < filled; ++k)
        program.press(Backspace);
    program.settle(*flow);
    report.check(document.pageList().numPages() == pages, std::to_string(document.pageList().numPages()) +
                                                              " pages after typing, " + std::to_string(pages) +
                                                              " before");
}

// Edit > Paste of the text as another program copies it (a string on the
// general pasteboard, or RTF for a file named .rtf) at the caret of a new
// document, timed with its redraw, and the idle layout it leaves timed
// apart.
LayoutDocument* pasteText(Program& program, const std::string& path, Report& report)
{
    const std::optional<std::string> text = kit::FileManager::regularFileContentsAtPath(path);
    if (!text || text->empty() || !program.choose("new:"))
        return nullptr;
    program.application->updateWindows();
    LayoutDocument* document = program.delegate->mainDocument();
    PageView* view = program.delegate->mainPageView();
    TextFlow* flow = document ? route::mainFlow(*document) : nullptr;
    TextItem* column = flow ? textItemOf(flow->firstTextItem()) : nullptr;
    if (!view || !column)
        return nullptr;
    view->beginEditingItem(column);
    kit::Pasteboard& pboard = kit::Pasteboard::generalPasteboard();
    if (kit::FileManager::pathExtension(path) == "rtf") {
        pboard.declareTypes({kit::RTFPboardType}, nullptr);
        pboard.setData(*text, kit::RTFPboardType);
    } else {
        pboard.declareTypes({kit::StringPboardType}, nullptr);
        pboard.setString(*text, kit::StringPboardType);
    }
    auto start = Clock::now();
    const double processor = processorMs();
    if (!program.paste())
        return nullptr;
    report.figure("paste_ms", msBetween(start, Clock::now()), "ms");
    start = Clock::now();
    report.check(program.settle(*flow), "the idle layout after the paste came to its end");
    report.figure("paste_idle_ms", msBetween(start, Clock::now()), "ms");
    report.figure("paste_processor_ms", processorMs() - processor, "ms");
    return document;
}

// ---- The remote mail merge.

// The city of record i: the plain letter's records all live in Paris, the
// styled letter's in Paris and Lyon by turns (its IF block tells them apart).
std::string cityOf(int record, bool styled) { return !styled || record % 2 == 0 ? "Paris" : "Lyon"; }

// The letter, saved in the program's form, and the records: "Reader<i>" of
// a city each.
int makeMerge(const Options& options)
{
    if (options.files.size() != 3)
        return usage();
    const int records = std::atoi(options.files[0].c_str());
    if (records < 1)
        return usage();
    Program program;
    if (!program.start(options))
        return 2;
    auto* letter = dynamic_cast<ScrivlyDocument*>(program.delegate->new_(false));
    TextFlow* flow = letter ? route::mainFlow(*letter) : nullptr;
    if (!flow)
        return 2;
    auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            flow->currentParagraph()->addByte(static_cast<unsigned char>(*c));
    };
    auto token = [&](const std::string& name) {
        return flow->currentParagraph()->addSpecialWord(TextWordMergeToken)->setText(("\xAB" + name + "\xBB").c_str());
    };
    type("Dear ");
    TextWord* name = flow->currentParagraph()->addSpecialWord(TextWordMergeToken);
    name->setText("\xABName\xBB");
    type(" of ");
    token("City");
    if (options.styled) {
        auto bold = std::make_unique<StyleChar>();
        bold->setFont(kit::Font::fontWithName("Times-Bold", 14));
        name->addCharStyle(std::move(bold), 0);
        type(",\r");
        token("IF City == Paris");
        type("You live in the capital.");
        token("ENDIF");
        type("\rYours.");
    }
    flow->recomputeAll();
    flow->completeLayout();
    if (!letter->saveFile(absolute(options.files[1]), false))
        return 2;
    std::string csv = "Name,City\r\n";
    for (int i = 0; i < records; ++i)
        csv += "Reader" + std::to_string(i) + "," + cityOf(i, options.styled) + "\r\n";
    program.close(letter);
    return kit::FileManager::writeFileAtomically(absolute(options.files[2]), csv) ? 0 : 2;
}

// The words the letter makes for record i, in order.
std::vector<std::string> wordsOfRecord(int record, bool styled)
{
    const std::string city = cityOf(record, styled);
    std::vector<std::string> words{"Dear", "Reader" + std::to_string(record), "of", styled ? city + "," : city};
    if (styled) {
        if (city == "Paris")
            words.insert(words.end(), {"You", "live", "in", "the", "capital."});
        words.emplace_back("Yours.");
    }
    return words;
}

// Every word of every record, in order and nothing more; read a paragraph
// at a time, so that the check adds nothing to the process's peak memory.
// Answers how many records came whole, before the first that did not.
int recordsInOrder(const TextFlow& flow, int records, bool styled, std::string* firstWrong)
{
    int record = 0;
    std::size_t next = 0;
    std::vector<std::string> expected = wordsOfRecord(0, styled);
    bool wrong = false;
    for (const TextParagraph* paragraph : TextWordPass(flow)) {
        for (const auto& word : paragraph->wordList()) {
            if (word->isSpecial() || wrong)
                continue;
            const std::string text(word->text(), std::size_t(word->textLength()));
            if (text.empty())
                continue;
            if (record >= records || text != expected[next]) {
                wrong = true;
                *firstWrong = "\"" + text + "\" where " +
                              (record >= records ? std::string("the text ends") : "\"" + expected[next] + "\"") +
                              " belongs";
                continue;
            }
            if (++next == expected.size()) {
                next = 0;
                if (++record < records)
                    expected = wordsOfRecord(record, styled);
            }
        }
    }
    return record;
}

// Another program's requests, from a thread of this process through the
// client library, while the program's loop serves them here.
int mergeRoute(const Options& options, Program& program, Report& report)
{
    if (options.files.size() != 2 && options.files.size() != 3)
        return usage();
    const std::string letterPath = absolute(options.files[0]);
    const std::string data = absolute(options.files[1]);
    const std::string output = options.files.size() == 3 ? absolute(options.files[2]) : std::string();
    const bool printed = kit::FileManager::pathExtension(output) == "ps";
    std::atomic<bool> done{false};
    std::string failure;
    double openMs = 0, mergeMs = 0;
    rusage before{}, after{};
    long long pages = 0;
    const auto asked = Clock::now();
    std::thread other([&] {
        using kit::remote::Client;
        try {
            std::unique_ptr<Client> client = Client::connect();
            if (!client) {
                failure = "no remote interface to connect to";
            } else {
                auto start = Clock::now();
                const kit::remote::Value letter =
                    client->call(Client::Root, "openFromFile:isVisible:", {letterPath, false}).value;
                openMs = msBetween(start, Clock::now());
                // The program serves the request while this thread waits for
                // its answer: the process's processor time between the two
                // is the merge's.
                getrusage(RUSAGE_SELF, &before);
                start = Clock::now();
                const kit::remote::Value merged =
                    client
                        ->call(Client::Root, "mergeDocument:dataFile:toPrinter:display:", {letter, data, false, false})
                        .value;
                mergeMs = msBetween(start, Clock::now());
                getrusage(RUSAGE_SELF, &after);
                if (!letter.isHandle() || !merged.isHandle())
                    failure = "the letter did not open or the merge made no document";
                else
                    pages = client->call(merged.asHandle(), "pagesInDocument").value.asInt();
            }
        } catch (const kit::Exception& e) {
            failure = e.name() + ": " + e.reason();
        }
        done = true;
    });
    // The program's own loop, asleep until the client's bytes wake it.
    kit::RunLoop& loop = kit::RunLoop::currentRunLoop();
    while (!done)
        loop.runUntilDate(kit::Date::dateWithTimeIntervalSinceNow(0.05));
    other.join();
    if (!failure.empty()) {
        std::fprintf(stderr, "bench_route: %s\n", failure.c_str());
        return 2;
    }
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    const double userMs = ms(after.ru_utime) - ms(before.ru_utime);
    const double systemMs = ms(after.ru_stime) - ms(before.ru_stime);
    const std::string source = readFile(data);
    const int records = countOf(source, "\n") - 1;
    const bool styled = source.find(",Lyon\r\n") != std::string::npos;
    report.figure("open_letter_ms", openMs, "ms");
    report.figure("merge_request_ms", mergeMs, "ms");
    report.figure("merge_user_ms", userMs, "ms");
    report.figure("merge_system_ms", systemMs, "ms");
    report.figure("merge_faults", double(after.ru_minflt - before.ru_minflt), "");
    if (records > 0)
        report.figure("merge_processor_us_a_record", (userMs + systemMs) * 1000.0 / records, "us");
    report.figure("remote_route_ms", msBetween(asked, Clock::now()), "ms");
    report.figure("main_to_done_ms", msBetween(processMain, Clock::now()), "ms");
    const Clock::time_point checks = Clock::now();
    report.figure("resident_MiB", route::residentMiB(), "MiB");
    report.figure("peak_MiB", route::peakResidentMiB(), "MiB");

    LayoutDocument* merged = nullptr;
    for (LayoutDocument* d : program.delegate->documents())
        if (d && d->filename() != letterPath)
            merged = d;
    // What the merge made, kept for comparing: saved, or printed (the print
    // panel answered with the file).
    if (merged && !output.empty()) {
        bool written = false;
        if (printed) {
            kit::PrintOperation::setPanelRunner([output](kit::PrintOperation& op) {
                op.printInfo().setSavePath(output);
                return true;
            });
            DocumentPrinter printer(merged);
            printer.printDocument(false);
            written = printer.lastPrintSuccessful();
        } else {
            written = merged->saveFile(output, false);
        }
        if (!written) {
            std::fprintf(stderr, "bench_route: the merged document was not written to %s\n", output.c_str());
            return 2;
        }
    }
    std::string firstWrong;
    TextFlow* flow = merged ? route::mainFlow(*merged) : nullptr;
    const int whole = flow ? recordsInOrder(*flow, records, styled, &firstWrong) : 0;
    report.check(records > 0 && whole == records && firstWrong.empty(),
                 "every word of " + std::to_string(whole) + " of " + std::to_string(records) + " records in order" +
                     (firstWrong.empty() ? std::string() : ", then " + firstWrong));
    report.check(merged && pages == records && merged->pageList().numPages() == records,
                 std::to_string(pages) + " pages for " + std::to_string(records) + " records");
    if (printed)
        checkPostScript(output, records, report);
    report.figure("checks_ms", msBetween(checks, Clock::now()), "ms");
    return report.failed ? 1 : 0;
}

// The program itself (its windows, its panels, a user's launch) serving
// another program: this process is only the client. The processor time is
// the program's own, read from the system while the merge is served; the
// merged copies come back as text and every word of every record is
// checked against the data.
long long processorTicks(long pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    // After the name: state is field 3, utime 14 and stime 15.
    std::vector<long long> fields;
    const char* at = stat.c_str() + end + 1;
    char* next = nullptr;
    for (int field = 3; field <= 15; ++field) {
        while (*at == ' ')
            ++at;
        if (field == 3) {
            ++at;
            continue;
        }
        fields.push_back(std::strtoll(at, &next, 10));
        if (next == at)
            return -1;
        at = next;
    }
    return fields[10] + fields[11];
}

int clientMerge(const Options& options)
{
    if (options.files.size() != 4)
        return usage();
    const long pid = std::atol(options.files[0].c_str());
    const std::string letterPath = absolute(options.files[1]);
    const std::string data = absolute(options.files[2]);
    const std::string textOut = absolute(options.files[3]);
    Report report;
    using kit::remote::Client;
    std::unique_ptr<Client> client;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!(client = Client::connect()) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!client) {
        std::fputs("bench_route: the program serves no remote interface\n", stderr);
        return 2;
    }
    client->setReplyTimeout(3600);
    long long pages = 0;
    double mergeMs = 0;
    long long ticks = 0;
    try {
        // Opened as a user opens it, in a window.
        const kit::remote::Value letter =
            client->call(Client::Root, "openFromFile:isVisible:", {letterPath, true}).value;
        const long long before = processorTicks(pid);
        const auto start = Clock::now();
        const kit::remote::Value merged =
            client->call(Client::Root, "mergeDocument:dataFile:toPrinter:display:", {letter, data, false, false})
                .value;
        mergeMs = msBetween(start, Clock::now());
        ticks = processorTicks(pid) - before;
        if (before < 0 || !letter.isHandle() || !merged.isHandle()) {
            std::fputs("bench_route: the letter did not open or the merge made no document\n", stderr);
            return 2;
        }
        pages = client->call(merged.asHandle(), "pagesInDocument").value.asInt();
        if (!client->call(merged.asHandle(), "saveToASCII:", {textOut}).value.asBool()) {
            std::fputs("bench_route: the merged document was not written as text\n", stderr);
            return 2;
        }
    } catch (const kit::Exception& e) {
        std::fprintf(stderr, "bench_route: %s: %s\n", e.name().c_str(), e.reason().c_str());
        return 2;
    }
    const std::string source = readFile(data);
    const int records = countOf(source, "\n") - 1;
    const bool styled = source.find(",Lyon\r\n") != std::string::npos;
    const double processorMs = double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    report.figure("merge_request_ms", mergeMs, "ms");
    report.figure("merge_processor_ms", processorMs, "ms");
    if (records > 0)
        report.figure("merge_processor_us_a_record", processorMs * 1000.0 / records, "us");
    // The text's words, in order, against every record's.
    const std::string text = readFile(textOut);
    int record = 0;
    std::size_t next = 0;
    std::vector<std::string> expected = wordsOfRecord(0, styled);
    std::string firstWrong;
    for (std::size_t at = 0; at < text.size() && firstWrong.empty();) {
        const std::size_t start = text.find_first_not_of(" \t\r\n\f", at);
        if (start == std::string::npos)
            break;
        const std::size_t end = std::min(text.find_first_of(" \t\r\n\f", start), text.size());
        const std::string word = text.substr(start, end - start);
        at = end;
        if (record >= records || word != expected[next]) {
            firstWrong = "\"" + word + "\" where " +
                         (record >= records ? std::string("the text ends") : "\"" + expected[next] + "\"") +
                         " belongs";
        } else if (++next == expected.size()) {
            next = 0;
            if (++record < records)
                expected = wordsOfRecord(record, styled);
        }
    }
    report.check(records > 0 && record == records && firstWrong.empty(),
                 "every word of " + std::to_string(record) + " of " + std::to_string(records) + " records in order" +
                     (firstWrong.empty() ? std::string() : ", then " + firstWrong));
    report.check(pages == records, std::to_string(pages) + " pages for " + std::to_string(records) + " records");
    return report.failed ? 1 : 0;
}

// A pass over every word from a panel, on the opened document's text: the
// Find panel's Replace All (the word by the word and "s"), or the Spelling
// panel's Check All; timed, with the memory it leaves.
bool panelPass(Program& program, LayoutDocument& document, const std::string& route, const std::string& word,
               Report& report)
{
    PageView* view = program.delegate->mainPageView();
    TextFlow* flow = route::mainFlow(document);
    TextItem* column = flow ? textItemOf(flow->firstTextItem()) : nullptr;
    if (!view || !column) {
        std::fputs("bench_route: no view or no column of the text\n", stderr);
        return false;
    }
    view->beginEditingItem(column);
    document.selection().setSelection({column}, view);
    auto alerts = std::make_shared<kit::ScriptedAlertHandler>();
    kit::setAlertHandler(alerts);
    const bool replacing = route == "replace-all";
    PanelFind::initialize();
    PanelSpellCheck::initialize();
    const auto start = Clock::now();
    if (replacing) {
        auto* panel = dynamic_cast<PanelFind*>(program.delegate->panel("findPanel", true));
        if (!panel || !panel->findField() || !panel->replaceField()) {
            std::fputs("bench_route: no Find panel\n", stderr);
            return false;
        }
        panel->findField()->setStringValue(word);
        panel->replaceField()->setStringValue(word + "s");
        panel->performSelector("replaceAll:", nullptr);
    } else {
        auto* panel = dynamic_cast<PanelSpellCheck*>(program.delegate->panel("spellPanel", true));
        if (!panel) {
            std::fputs("bench_route: no Spelling panel\n", stderr);
            return false;
        }
        panel->performSelector("findAll:", nullptr);
        report.check(panel->lastCheckCounts().flowsChecked == 1,
                     std::to_string(panel->lastCheckCounts().wordsChecked) + " distinct words checked");
    }
    program.application->updateWindows();
    report.figure(route + "_ms", msBetween(start, Clock::now()), "ms");
    report.check(program.settle(*flow), "the idle layout after the pass came to its end");
    kit::setAlertHandler(nullptr);
    return true;
}

int makeText(const Options& options)
{
    if (options.files.size() != 2)
        return usage();
    const int words = std::atoi(options.files[0].c_str());
    std::string text;
    if (options.vocabulary.empty()) {
        text = benchtext::plainText(words);
    } else {
        // Letters only: the yardstick reads its input as bytes of ASCII.
        std::ifstream list(options.vocabulary);
        std::vector<std::string> vocabulary;
        for (std::string word; std::getline(list, word);)
            if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                }))
                vocabulary.push_back(word);
        if (vocabulary.size() < 1000) {
            std::fprintf(stderr, "bench_route: %s holds too few plain words\n", options.vocabulary.c_str());
            return 2;
        }
        text = benchtext::proseText(words, std::move(vocabulary));
    }
    std::ofstream out(options.files[1], std::ios::binary);
    out << text;
    return out.good() ? 0 : 2;
}

int run(const Options& options)
{
    const std::string& r = options.route;
    Program program;
    Report report;
    // As a user starts it: the start itself is part of what the route costs.
    auto startProgram = [&] {
        if (!program.start(options)) {
            std::fputs("bench_route: the program did not start\n", stderr);
            return false;
        }
        report.figure("start_ms", msBetween(processMain, Clock::now()), "ms");
        return true;
    };
    if (r == "merge")
        return startProgram() ? mergeRoute(options, program, report) : 2;
    const std::size_t wanted =
        r == "open" || r == "rtf-read" || r == "type" || r == "paste" || r == "check-all" ? 1 : 2;
    const std::size_t given = options.files.size();
    if (given != wanted && !(r == "save" && given == 1) && !(r == "paste" && given == 2))
        return usage();
    const std::string input = absolute(options.files[0]);
    const std::string output = given == 2 ? absolute(options.files[1]) : std::string();

    if (!startProgram())
        return 2;

    // The end of a route that edits its document: the checks, timed apart,
    // then File > Quit.
    auto checkAndQuit = [&](LayoutDocument& document) {
        report.figure("main_to_done_ms", msBetween(processMain, Clock::now()), "ms");
        const Clock::time_point done = Clock::now();
        checkDocument(document, options, report);
        report.figure("checks_ms", msBetween(done, Clock::now()), "ms");
        if (!program.quit(&document))
            return 2;
        return report.failed ? 1 : 0;
    };
    if (r == "type") {
        auto start = Clock::now();
        LayoutDocument* document = program.open(input);
        if (!document) {
            std::fprintf(stderr, "bench_route: %s did not open\n", input.c_str());
            return 2;
        }
        report.figure("open_ms", msBetween(start, Clock::now()), "ms");
        typeKeys(program, *document, options, report);
        return checkAndQuit(*document);
    }

    if (r == "check-all") {
        LayoutDocument* document = program.open(input);
        if (!document) {
            std::fprintf(stderr, "bench_route: %s did not open\n", input.c_str());
            return 2;
        }
        if (!panelPass(program, *document, r, std::string(), report))
            return 2;
        report.figure("peak_MiB", route::peakResidentMiB(), "MiB");
        return checkAndQuit(*document);
    }

    if (r == "replace-all") {
        LayoutDocument* document = program.open(input);
        TextFlow* flow = document ? route::mainFlow(*document) : nullptr;
        if (!flow) {
            std::fprintf(stderr, "bench_route: %s did not open\n", input.c_str());
            return 2;
        }
        const std::string& word = options.files[1];
        const std::string by = word + "s";
        // How many paragraphs keep their words packed, at each step.
        auto packed = [&](const char* when) {
            if (!options.packing)
                return;
            int count = 0;
            for (const auto& paragraph : flow->paragraphList())
                count += paragraph->wordsPacked() ? 1 : 0;
            report.figure(std::string("packed_") + when, count, "paragraphs");
        };
        // The document as it stands, in each form, for comparing builds.
        auto written = [&](const char* step) {
            if (options.write.empty())
                return true;
            const std::string prefix = absolute(options.write) + "-" + step;
            if (program.save(*document, prefix + ".syb") && program.save(*document, prefix + ".rtf") &&
                program.print(prefix + ".ps"))
                return true;
            std::fprintf(stderr, "bench_route: the document was not written to %s.*\n", prefix.c_str());
            return false;
        };
        packed("after_read");
        if (!written("read"))
            return 2;
        if (options.packing) {
            // One Return typed mid-document, and the idle layout after it.
            textPoint caret{flow->paragraphCount() / 2, 0, 0};
            flow->setCurrentPoint(&caret);
            TextItem* column = textItemOf(flow->item(caret));
            PageView* view = program.delegate->mainPageView();
            if (!column || !view) {
                report.check(false, "the middle paragraph is in a column of a page view");
                return 2;
            }
            view->navigation().showPage(column->page());
            view->beginEditingItem(column);
            program.application->updateWindows();
            program.press(13);
            program.settle(*flow);
            packed("after_return");
        }
        // Every occurrence becomes one of the replacement, which holds the
        // word: as many of it after as of the word before.
        const long before = route::occurrences(*flow, word);
        if (!panelPass(program, *document, r, word, report))
            return 2;
        report.figure("peak_MiB", route::peakResidentMiB(), "MiB");
        packed("after_replace_all");
        if (!written("replaced"))
            return 2;
        const Clock::time_point checks = Clock::now();
        const long after = route::occurrences(*flow, by);
        report.check(after == before, std::to_string(before) + " occurrences of \"" + word + "\" replaced (" +
                                          std::to_string(after) + " of \"" + by + "\" after)");
        double checksMs = msBetween(checks, Clock::now());
        if (options.undo) {
            // Edit > Undo gives back the text as it was, Edit > Redo the
            // text replaced, every word.
            // Compared as digests of the words, taken a piece at a time: a
            // copy of the words would be most of the peak measured here.
            auto step = [&](const char* action, const char* name, const std::string& from, const std::string& to) {
                const Clock::time_point start = Clock::now();
                if (!program.choose(action))
                    return false;
                program.application->updateWindows();
                report.figure(std::string(name) + "_ms", msBetween(start, Clock::now()), "ms");
                report.figure(std::string("peak_after_") + name + "_MiB", route::peakResidentMiB(), "MiB");
                packed(std::string("after_").append(name).c_str());
                if (!written(name))
                    return false;
                const Clock::time_point checked = Clock::now();
                if (!options.text.empty()) {
                    const route::WordComparison words = route::compareWordsWithFile(options.text, *flow, from, to);
                    report.check(words.same, std::string("after ") + name + ", " + std::to_string(words.found) +
                                                 " words of " + std::to_string(words.expected) + ": " +
                                                 words.verdict);
                }
                checksMs += msBetween(checked, Clock::now());
                return true;
            };
            if (!step("undo:", "undo", {}, {}) || !step("redo:", "redo", word, by))
                return 2;
        }
        Options replacedOptions = options;
        replacedOptions.replacedFrom = word;
        replacedOptions.replacedTo = by;
        report.figure("main_to_done_ms", msBetween(processMain, Clock::now()), "ms");
        const Clock::time_point done = Clock::now();
        checkDocument(*document, replacedOptions, report);
        report.figure("checks_ms", msBetween(done, Clock::now()) + checksMs, "ms");
        if (!program.quit(document))
            return 2;
        return report.failed ? 1 : 0;
    }

    if (r == "paste") {
        auto start = Clock::now();
        LayoutDocument* document = pasteText(program, input, report);
        if (!document) {
            std::fprintf(stderr, "bench_route: %s was not pasted\n", input.c_str());
            return 2;
        }
        report.figure("paste_first_ms", msBetween(start, Clock::now()), "ms");
        report.figure("peak_MiB", route::peakResidentMiB(), "MiB");
        // What the paste made, kept for comparing: printed, or saved (Save
        // To) in the form the file's extension names.
        const bool printed = kit::FileManager::pathExtension(output) == "ps";
        if (!output.empty() && !(printed ? program.print(output) : program.save(*document, output))) {
            std::fprintf(stderr, "bench_route: the pasted document was not written to %s\n", output.c_str());
            return 2;
        }
        return checkAndQuit(*document);
    }

    const bool reading = r == "rtf-read";
    const bool opening = r == "open" || reading;
    auto openOnce = [&]() { return reading ? program.read(input) : program.open(input); };
    LayoutDocument* document = nullptr;
    auto step = [&]() -> bool {
        if (opening)
            return true;
        if (r == "save") {
            // Every save writes the file anew, as the first did.
            if (!output.empty())
                kit::FileManager::removeFileAtPath(output);
            return program.save(*document, output);
        }
        return program.print(output);
    };

    // The first time, then the repeats; with each time, the pages of
    // memory the system handed the process meanwhile.
    long faults = route::memoryFaults();
    auto faultsSince = [&]() {
        const long now = route::memoryFaults();
        const long made = now - faults;
        faults = now;
        return double(made);
    };
    auto start = Clock::now();
    double processor = processorMs();
    document = openOnce();
    double first = msBetween(start, Clock::now());
    if (opening)
        report.figure(r + "_first_processor_ms", processorMs() - processor, "ms");
    if (!document) {
        std::fprintf(stderr, "bench_route: %s did not open\n", input.c_str());
        return 2;
    }
    if (!opening) {
        report.figure("open_ms", first, "ms");
        report.figure("open_faults", faultsSince(), "");
        if (options.restyle) {
            start = Clock::now();
            justifyAndHyphenate(*document);
            report.figure("restyle_ms", msBetween(start, Clock::now()), "ms");
        }
        faultsSince();
        start = Clock::now();
        if (!step())
            return 2;
        first = msBetween(start, Clock::now());
    }
    report.figure(r + "_first_ms", first, "ms");
    report.figure(r + "_first_faults", faultsSince(), "");
    report.figure("main_to_done_ms", msBetween(processMain, Clock::now()), "ms");
    // What follows (repeats and checks) is no part of the route: timed, so
    // that the whole process can be compared with it taken out.
    const Clock::time_point done = Clock::now();
    for (int i = 0; i < options.repeat; ++i) {
        if (opening) {
            program.close(document);
            faultsSince();
            start = Clock::now();
            document = openOnce();
        } else {
            start = Clock::now();
            if (!step())
                return 2;
        }
        const double ms = msBetween(start, Clock::now());
        if (!document)
            return 2;
        report.figure(r + "_repeat_ms", ms, "ms");
        report.figure(r + "_repeat_faults", faultsSince(), "");
    }
    report.figure("peak_MiB", route::peakResidentMiB(), "MiB");

    checkDocument(*document, options, report);
    if (r == "print" || r == "text-to-ps")
        checkPostScript(output, document->pageList().numPages(), report);
    if (r == "save") {
        const std::string written = output.empty() ? input : output;
        // Save To leaves the document as it was; Save makes it unedited.
        report.check(kit::FileManager::fileExistsAtPath(written) && (!output.empty() || !document->isEdited()),
                     written + " written");
    }
    report.figure("checks_ms", msBetween(done, Clock::now()), "ms");
    // The program ends as a user ends it: File > Quit, timed until it
    // returns (the process's exit after it is in the whole run's time).
    const Clock::time_point quitting = Clock::now();
    if (!program.quit(document))
        return 2;
    report.figure("quit_ms", msBetween(quitting, Clock::now()), "ms");
    return report.failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return usage();
    if (options->route == "make-text")
        return makeText(*options);
    if (options->route == "make-merge")
        return makeMerge(*options);
    if (options->route == "client-merge")
        return clientMerge(*options);
    if (options->route != "open" && options->route != "save" && options->route != "print" &&
        options->route != "text-to-ps" && options->route != "rtf-read" && options->route != "type" &&
        options->route != "merge" && options->route != "paste" && options->route != "replace-all" &&
        options->route != "check-all")
        return usage();
    return run(*options);
}
