// Printing a view: the hooks in order, the document a printer gets (written
// to a file and rendered by Ghostscript, or taken by a private CUPS server),
// and the truth about failures.

#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/Clock.h"
#include "appkit/PopUpButton.h"
#include "appkit/PrintOperation.h"
#include "appkit/PrintPanel.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/FileManager.h"
#include "graphics/DrawContext.h"
#include "graphics/PostScriptContext.h"
#include "AppKitTesting.h"
#include "PrivateCups.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <QImage>
#include <QString>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <optional>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace printtest;

// Counts matches of what in text, overlaps included, because each search resumes one past the last
// match. An empty what matches at every position, giving text.size() + 1.
std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Three pages of a US letter each, stacked in a flipped view; page n has a
// black square whose distance from the top-left corner grows with n.
class ThreePageView : public kit::View {
public:
    // 612 by 2376 points: three 612 by 792 pages stacked vertically.
    ThreePageView() : kit::View(kit::makeRect(0, 0, 612, 3 * 792)) {}
    // The view is flipped, so y grows downward and page 1 is the top band, y 0 to 792.
    bool isFlipped() const override { return true; }

    // Each hook records its name, so the tests can compare the exact order in which the operation
    // calls them.
    bool knowsPagesFirst(int& first, int& last) override
    {
        calls.push_back("knowsPagesFirst");
        first = 1;
        last = 3;
        return true;
    }
    kit::Rect rectForPage(int page) override
    {
        calls.push_back("rectForPage " + std::to_string(page));
        // An empty rectangle is returned outside 1..3; the range test shows such a page prints
        // nothing.
        if (page < 1 || page > 3)
            return {};
        // For example, page 2 covers y 792 to 1584.
        return kit::makeRect(0, float(page - 1) * 792, 612, 792);
    }
    void beginPrologueBBox(const kit::Rect& box, const std::string& date, const std::string& by,
                           const std::string& fonts, const std::string& forWhom, int pages,
                           const std::string& title) override
    {
        calls.push_back("beginPrologueBBox " + std::to_string(pages));
        // The base class is still called, so the normal prologue is written after the record.
        View::beginPrologueBBox(box, date, by, fonts, forWhom, pages, title);
    }
    void endPrologue() override
    {
        calls.push_back("endPrologue");
        // This definition lands inside the prologue; the first test checks that it comes before
        // %%EndProlog.
        kit::DrawContext::current()->sendPostScript("/ThreePageProc {pop} def");
        View::endPrologue();
    }
    void addToPageSetup() override
    {
        calls.push_back("addToPageSetup");
        kit::DrawContext::current()->sendPostScript("% the view's page set-up");
    }
    void drawRect(const kit::Rect& rect) override
    {
        calls.push_back("drawRect");
        // The page is derived from the rectangle's top: a rectangle starting at 792 gives page 2.
        const int page = int(kit::minY(rect) / 792) + 1;
        kit::DrawContext* ctx = kit::DrawContext::current();
        ctx->setgray(0);
        // 100 points down and right per page, 50 points square.
        ctx->rectfill(float(page * 100), kit::minY(rect) + float(page * 100), 50, 50);
    }
    void endPage() override
    {
        calls.push_back("endPage");
        kit::DrawContext::current()->sendPostScript("% the view's page clean-up");
        View::endPage();
    }

    std::vector<std::string> calls;
};

// Builds print settings whose output goes to the given file path.
std::shared_ptr<kit::PrintInfo> toFile(const fs::path& path)
{
    auto info = std::make_shared<kit::PrintInfo>();
    info->setSavePath(path.string());
    return info;
}

TEST(PrintOperation, ThreePagesToAFileInHookOrderRenderedByGhostscript)
{
    TempFolder folder;
    ThreePageView view;
    const fs::path out = folder.path() / "three.ps";
    auto op = kit::PrintOperation::printOperationWithPrinter(view, toFile(out));
    op->setJobTitle("Three pages");
    ASSERT_TRUE(op->runOperation()) << op->lastError();
    EXPECT_EQ(op->pageCount(), 3);

    // The expected order is: the page count first, then the prologue, then for each page its
    // rectangle, set-up, drawing and end.
    EXPECT_EQ(view.calls, (std::vector<std::string>{
                              "knowsPagesFirst", "beginPrologueBBox 3", "endPrologue",
                              "rectForPage 1", "addToPageSetup", "drawRect", "endPage",
                              "rectForPage 2", "addToPageSetup", "drawRect", "endPage",
                              "rectForPage 3", "addToPageSetup", "drawRect", "endPage"}));

    const std::string ps = readFile(out);
    // The document the operation keeps equals the file it wrote.
    EXPECT_EQ(ps, op->postScript());
    EXPECT_NE(ps.find("%%Pages: 3\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Title: Three pages\n"), std::string::npos);
    EXPECT_NE(ps.find("%%BeginFeature: *PageSize Letter\n<</PageSize [612 792]>> setpagedevice"), std::string::npos);
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(ps.find("%%Page: " + std::to_string(n) + " " + std::to_string(n) + "\n"), std::string::npos) << n;
    EXPECT_EQ(countOf(ps, "% the view's page set-up"), 3u);
    EXPECT_EQ(countOf(ps, "% the view's page clean-up"), 3u);
    // The view's set-up text sits in the page set-up section.
    const auto setup = ps.find("%%BeginPageSetup"), added = ps.find("% the view's page set-up"),
               endSetup = ps.find("%%EndPageSetup");
    EXPECT_LT(setup, added);
    EXPECT_LT(added, endSetup);
    EXPECT_LT(ps.find("/ThreePageProc"), ps.find("%%EndProlog"));

    // Ghostscript renders each page to grey PNG at 72 dpi, so one pixel equals one point, named
    // p1.png and onward. Its output goes to gs.log, which is shown if the command fails.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r72 -sOutputFile='" +
                                (folder.path() / "p%d.png").string() + "' '" + out.string() + "' > '" +
                                (folder.path() / "gs.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(folder.path() / "gs.log");
    for (int n = 1; n <= 3; ++n) {
        QImage page(QString::fromStdString((folder.path() / ("p" + std::to_string(n) + ".png")).string()));
        ASSERT_FALSE(page.isNull()) << n;
        EXPECT_EQ(page.width(), 612);
        EXPECT_EQ(page.height(), 792);
        // The square of page n, from the top-left corner (the view is flipped).
        const int at = n * 100 + 25;
        EXPECT_EQ(qGray(page.pixel(at, at)), 0) << n;
        EXPECT_EQ(qGray(page.pixel(at + 100, at + 100)), 255) << n;
        EXPECT_EQ(qGray(page.pixel(at - 100, at - 100)), 255) << n;
    }
    // No fourth page image exists, so exactly three pages were rendered.
    EXPECT_FALSE(fs::exists(folder.path() / "p4.png"));
}

// Range 2..9 is cut to the document's pages 2..3. Reverse order puts page 3 first, labelled 3 with
// ordinal 1.
TEST(PrintOperation, PageRangesReverseOrderAndAnEmptyRectangleEndThePrint)
{
    TempFolder folder;
    ThreePageView view;
    auto info = toFile(folder.path() / "range.ps");
    info->setPageRange(2, 9);
    info->setReversePageOrder(true);
    auto op = kit::PrintOperation::printOperationWithPrinter(view, info);
    ASSERT_TRUE(op->runOperation()) << op->lastError();
    EXPECT_EQ(op->pageCount(), 2);
    const std::string& ps = op->postScript();
    EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
    EXPECT_LT(ps.find("%%Page: 3 1\n"), ps.find("%%Page: 2 2\n"));

    // A range outside the document prints nothing and says so.
    info->setPageRange(5, 6);
    // Pages 5..6 do not exist, so the run fails and leaves an error message.
    EXPECT_FALSE(op->runOperation());
    EXPECT_FALSE(op->lastError().empty());
}

// The paper is 612 by 1008, the page 612 by 792 and the scale 0.5. When the operation scales, the
// page is 306 by 396, centred at ((612-306)/2, (1008-396)/2) = (153, 306). When the view scales
// itself, the page stays full size, giving (0, (1008-792)/2) = (0, 108).
TEST(PrintOperation, ThePageIsCentredOnThePaperAndScaledByWhoeverSaysSo)
{
    // A view that scales its pages itself: the operation leaves the scale alone.
    struct SelfScaling : ThreePageView {
        bool scalesPrintedPages() const override { return true; }
    };
    struct Case {
        const char* what;
        bool selfScaling;
        bool centred;
        std::string translation; // in the page set-up, before the view's; empty: none
        bool operationScales;
    } cases[] = {
        {"centred, scaled by the operation", false, true, "153 306 translate\n", true},
        {"centred, the view scales", true, true, "0 108 translate\n", false},
        {"at the corner", false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreePageView plain;
        SelfScaling scaling;
        ThreePageView& view = c.selfScaling ? scaling : plain;
        TempFolder folder;
        auto info = toFile(folder.path() / "centred.ps");
        info->setPaperSize(kit::makeSize(612, 1008));
        info->setScalingFactor(0.5);
        info->setHorizontallyCentered(c.centred);
        info->setVerticallyCentered(c.centred);
        auto op = kit::PrintOperation::printOperationWithPrinter(view, info);
        op->setShowPanels(false);
        ASSERT_TRUE(op->runOperation()) << op->lastError();
        const std::string& ps = op->postScript();
        const auto setup = ps.find("%%BeginPageSetup"), viewSetup = ps.find("% the view's page set-up");
        ASSERT_NE(setup, std::string::npos);
        // This slice is the first page's set-up text up to the view's own line, where the centring
        // translation must appear.
        const std::string before = ps.substr(setup, viewSetup - setup);
        if (c.translation.empty())
            EXPECT_EQ(before.find("translate"), std::string::npos) << before;
        else
            EXPECT_NE(before.find(c.translation), std::string::npos) << before;
        EXPECT_EQ(ps.find("0.5 0.5 sc\n") != std::string::npos, c.operationScales);
    }
}

// A print to a file larger than what the writer holds at once: its pages
// wait on the disk, and the file and the operation's document are whole,
// every page once and in order.
TEST(PrintOperation, ALongPrintToAFileIsWholeAndInOrder)
{
    // Sixty pages, each carrying one mark line and 800 small fills, so the document grows well
    // past the holding limit set below.
    constexpr int Pages = 60;
    struct ManyPages : kit::View {
        ManyPages() : kit::View(kit::makeRect(0, 0, 612, Pages * 792)) {}
        bool knowsPagesFirst(int& first, int& last) override
        {
            first = 1;
            last = Pages;
            return true;
        }
        kit::Rect rectForPage(int page) override
        {
            return page < 1 || page > Pages ? kit::Rect{} : kit::makeRect(0, float(page - 1) * 792, 612, 792);
        }
        void drawRect(const kit::Rect& rect) override
        {
            const int page = int(kit::minY(rect) / 792) + 1;
            kit::DrawContext* ctx = kit::DrawContext::current();
            ctx->sendPostScript("% page mark " + std::to_string(page) + "\n");
            for (int i = 0; i < 800; ++i)
                ctx->rectfill(float(i % 600), kit::minY(rect) + float(i % 700), 2, 2);
        }
    } view;
    TempFolder folder;
    const fs::path out = folder.path() / "long.ps";
    auto op = kit::PrintOperation::printOperationWithPrinter(view, toFile(out));
    op->setShowPanels(false);
    // Only 256 KB of pages are held in memory. The size check below, over 512 KB, shows pages must
    // have gone to the disk.
    op->setHeldPagesLimit(256 * 1024);
    ASSERT_TRUE(op->runOperation()) << op->lastError();
    const std::string ps = readFile(out);
    // Twice what the writer holds before its pages go on to the disk.
    EXPECT_GT(ps.size(), 512u * 1024);
    EXPECT_EQ(ps, op->postScript());
    // rfind from position 0 tests that the file starts with the header.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Pages: 60\n"), std::string::npos);
    std::size_t at = 0;
    for (int page = 1; page <= Pages; ++page) {
        const std::string mark = "% page mark " + std::to_string(page) + "\n";
        // Each search starts at the previous mark, which proves order; the count proves each mark
        // appears exactly once.
        const std::size_t found = ps.find(mark, at);
        ASSERT_NE(found, std::string::npos) << page;
        EXPECT_EQ(countOf(ps, mark), 1u) << page;
        at = found;
    }
    // "%%Trailer\n", "end\n" and "%%EOF\n" are 10, 4 and 6 characters: the last 20.
    EXPECT_EQ(ps.substr(ps.size() - 20), "%%Trailer\nend\n%%EOF\n");
    // Only the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 1);
}

TEST(PrintOperation, EPSOfARectangleGoesNowhere)
{
    ThreePageView view;
    // An EPS operation of an 80 by 60 rectangle.
    auto op = kit::PrintOperation::EPSOperationWithPrinter(view, kit::makeRect(100, 100, 80, 60));
    ASSERT_TRUE(op->runOperation()) << op->lastError();
    EXPECT_TRUE(op->isEPSOperation());
    const std::string& eps = op->postScript();
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    // The bounding box is given at the origin with the rectangle's size, and there is no showpage.
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 80 60\n"), std::string::npos);
    EXPECT_EQ(eps.find("showpage"), std::string::npos);
}

TEST(PrintOperation, ACancelledPanelPrintsNothing)
{
    TempFolder folder;
    ThreePageView view;
    const fs::path out = folder.path() / "cancelled.ps";
    int shown = 0;
    // The comma expression counts the call and then returns false, which is how the runner reports
    // a cancelled panel.
    kit::PrintOperation::setPanelRunner([&](kit::PrintOperation&) { return ++shown, false; });
    auto op = kit::PrintOperation::printOperationWithPrinter(view, toFile(out));
    EXPECT_FALSE(op->runOperation());
    EXPECT_EQ(shown, 1);
    // A cancel is not an error: no message, no view hooks called, and no file written.
    EXPECT_TRUE(op->lastError().empty());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(fs::exists(out));
    // Without panels the runner is not asked.
    op->setShowPanels(false);
    EXPECT_TRUE(op->runOperation());
    EXPECT_EQ(shown, 1);
    // The runner is static, so it is reset for the tests that follow.
    kit::PrintOperation::setPanelRunner(nullptr);
}

TEST(PrintOperation, AFullDiskFailsThePrintAndLeavesNothingUnderTheName)
{
    TempFolder folder;
    const fs::path out = folder.path() / "full.ps";
    // Held in memory to the end, or sent on to the disk page by page, where
    // the disk is full too.
    const std::size_t whole = std::size_t(32) << 20, pageByPage = 1;
    for (const auto& [existing, held] : {std::pair(false, whole), std::pair(true, whole), std::pair(false, pageByPage),
                                        std::pair(true, pageByPage)}) {
        SCOPED_TRACE(held);
        std::error_code gone;
        fs::remove(out, gone);
        if (existing) {
            std::ofstream(out) << "the old file";
        }
        // The file-size limit is set in a forked child, so it binds only that process.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The disk fills after 1 KB; a write past it fails with EFBIG.
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are both 1024 bytes.
            struct rlimit limit = {1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ThreePageView view;
            auto op = kit::PrintOperation::printOperationWithPrinter(view, toFile(out));
            op->setHeldPagesLimit(held);
            const bool ok = op->runOperation();
            const bool said = op->lastError().find("File too large") != std::string::npos;
            ::_exit(ok ? 0 : said ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "1: failed and said why";
        // An earlier file under the name must still hold its old text; without one, none may
        // appear.
        if (existing)
            EXPECT_EQ(readFile(out), "the old file");
        else
            EXPECT_FALSE(fs::exists(out));
        // No temporary file stays behind either.
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            files += entry.path() != out;
        EXPECT_EQ(files, 0u);
    }
}

TEST_F(PrivateCups, TheQueueReceivesThePostScriptWeWrote)
{
    ThreePageView view;
    auto info = std::make_shared<kit::PrintInfo>();
    info->setPrinterName("ScrivlyTest");
    info->setCopies(2);
    auto op = kit::PrintOperation::printOperationWithPrinter(view, info);
    op->setJobTitle("Through CUPS");
    ASSERT_TRUE(op->runOperation()) << op->lastError();
    ASSERT_GT(op->result().jobId, 0);
    EXPECT_EQ(jobAttribute(op->result().jobId, "job-name"), "Through CUPS");
    EXPECT_EQ(jobAttribute(op->result().jobId, "copies"), "2");

    // The queue writes its output after the job is accepted. The loop polls every 50 ms, for up to
    // 20 s, until the output is as large as the document sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string received;
    while (std::chrono::steady_clock::now() < deadline) {
        received = readFile(output);
        if (received.size() >= op->postScript().size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On a mismatch, the first 4000 characters of the server's error log are shown.
    EXPECT_EQ(received, op->postScript()) << readFile(root / "log/error_log").substr(0, 4000);
}

// A print whose pages went on to a file as they ended reaches the queue
// whole and in order.
TEST_F(PrivateCups, PagesHeldOnTheDiskReachTheQueueWhole)
{
    ThreePageView view;
    auto info = std::make_shared<kit::PrintInfo>();
    info->setPrinterName("ScrivlyTest");
    auto op = kit::PrintOperation::printOperationWithPrinter(view, info);
    op->setShowPanels(false);
    // A limit of 1 sends every page to the disk as it ends.
    op->setHeldPagesLimit(1);
    ASSERT_TRUE(op->runOperation()) << op->lastError();
    const std::string& sent = op->postScript();
    ASSERT_NE(sent.find("%%Page: 3 3\n"), std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string received;
    while (std::chrono::steady_clock::now() < deadline) {
        received = readFile(output);
        if (received.size() >= sent.size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(received, sent) << readFile(root / "log/error_log").substr(0, 4000);
}

TEST_F(PrivateCups, ARefusedJobIsAFailure)
{
    ThreePageView view;
    auto info = std::make_shared<kit::PrintInfo>();
    info->setPrinterName("NoSuchPrinter");
    auto op = kit::PrintOperation::printOperationWithPrinter(view, info);
    EXPECT_FALSE(op->runOperation());
    // The failure message names the printer that was asked for.
    EXPECT_NE(op->lastError().find("NoSuchPrinter"), std::string::npos) << op->lastError();
    EXPECT_FALSE(op->result().ok);

    // The print system's destinations: only ours.
    EXPECT_EQ(kit::PrintJob::destinations(), (std::vector<std::string>{"ScrivlyTest"}));
}

// The print panel offers the print system's destinations, and what the
// user chooses there (a printer, copies) is what the job carries.
TEST_F(PrivateCups, ThePrintPanelSendsTheChosenPrinterAndCopies)
{
    // With overwrite 0, a platform already set in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::Application& app = kit::Application::sharedApplication();
    kit::Clock::useVirtualClock(0.0);
    app.resetForTesting();
    kit::PrintPanel::install();
    std::vector<std::string> offered;
    // The timer is added only in ModalPanelRunLoopMode, so it fires while the print panel runs. It
    // reads the offered printers, picks one, sets 3 copies and presses Print.
    auto timer = kit::Timer::timerWithTimeInterval(0.2, [&](kit::Timer&) {
        kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
        offered = panel.printerPopUp()->itemTitles();
        panel.printerPopUp()->selectItemWithTitle("ScrivlyTest");
        panel.copiesField()->setStringValue("3");
        panel.printButton()->performClick();
    }, false);
    kit::RunLoop::currentRunLoop().addTimer(timer, kit::ModalPanelRunLoopMode);

    ThreePageView view;
    TempFolder folder;
    // The settings say "a file"; the panel's choice sends it to the printer.
    auto op = kit::PrintOperation::printOperationWithPrinter(view, toFile(folder.path() / "not-this.ps"));
    op->setJobTitle("Chosen in the panel");
    const bool printed = op->runOperation();
    // Global state is restored before the ASSERTs, because a failed ASSERT returns early.
    kit::PrintOperation::setPanelRunner(nullptr);
    app.resetForTesting();
    kit::Clock::useRealClock();
    ASSERT_TRUE(printed) << op->lastError();
    // The print system's destinations are offered first, then the save-to-file entry.
    EXPECT_EQ(offered, (std::vector<std::string>{"ScrivlyTest", kit::PrintPanel::SaveToFileTitle}));
    EXPECT_FALSE(fs::exists(folder.path() / "not-this.ps"));
    ASSERT_GT(op->result().jobId, 0);
    EXPECT_EQ(jobAttribute(op->result().jobId, "copies"), "3");
    EXPECT_EQ(op->printInfo().printerName(), "ScrivlyTest");
    // The panel's choice turns the file disposition into a spool job.
    EXPECT_EQ(op->printInfo().jobDisposition(), kit::PrintSpoolJob);
}

// With all pages chosen, the panel's From and To offer the pages the print
// has: a user who then narrows the range starts from the whole of it. A
// range the user chose stays as it was.
TEST(PrintPanel, FromAndToOfferThePagesOfThePrint)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::Application& app = kit::Application::sharedApplication();
    kit::Clock::useVirtualClock(0.0);
    app.resetForTesting();
    kit::PrintPanel::install();
    kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
    ThreePageView view;
    TempFolder folder;
    struct Case {
        const char* name;
        std::optional<std::pair<int, int>> chosen; // none: all pages
        std::pair<std::string, std::string> offered;
    };
    const Case cases[] = {
        {"all pages", std::nullopt, {"1", "3"}},
        {"a range chosen before", std::make_pair(2, 2), {"2", "2"}},
    };
    // Each case cancels the panel from a timer after reading From and To.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::pair<std::string, std::string> offered;
        auto timer = kit::Timer::timerWithTimeInterval(0.2, [&](kit::Timer&) {
            offered = {panel.fromField()->stringValue(), panel.toField()->stringValue()};
            panel.cancelButton()->performClick();
        }, false);
        kit::RunLoop::currentRunLoop().addTimer(timer, kit::ModalPanelRunLoopMode);
        auto info = toFile(folder.path() / "pages.ps");
        if (c.chosen)
            info->setPageRange(c.chosen->first, c.chosen->second);
        auto op = kit::PrintOperation::printOperationWithPrinter(view, info);
        // A cancelled panel makes the run return false.
        EXPECT_FALSE(op->runOperation());
        EXPECT_EQ(offered, c.offered);
        // Cancelled: the settings are as they were.
        EXPECT_EQ(info->allPages(), !c.chosen);
    }
    kit::PrintOperation::setPanelRunner(nullptr);
    app.resetForTesting();
    kit::Clock::useRealClock();
}

// The print panel borrows its accessory view: printing leaves it where it
// is, swapping hands back the one shown before, and nothing of the panel
// ever destroys it (AddressSanitizer would see a freed view used).
TEST(PrintPanel, BorrowsItsAccessoryViewAcrossPrints)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::Application& app = kit::Application::sharedApplication();
    kit::Clock::useVirtualClock(0.0);
    app.resetForTesting();
    kit::PrintPanel::install();
    kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
    // The panel's content height with no accessory, used to check how much each accessory adds.
    const float bare = panel.contentView()->frame().size.height;

    auto accessory = std::make_unique<kit::View>(kit::makeRect(0, 0, 300, 60));
    auto* inside = static_cast<kit::Button*>(
        accessory->addSubview(std::make_unique<kit::Button>(kit::makeRect(4, 4, 80, 22), "Marks", kit::ButtonType::Switch)));
    auto other = std::make_unique<kit::View>(kit::makeRect(0, 0, 300, 30));

    // setAccessoryView returns the view shown before (none yet) and takes a raw pointer without
    // owning it. The content grows by the accessory's 60 points.
    EXPECT_EQ(panel.setAccessoryView(accessory.get()), nullptr);
    EXPECT_EQ(panel.accessoryView(), accessory.get());
    EXPECT_EQ(panel.contentView()->frame().size.height, bare + 60);

    ThreePageView view;
    TempFolder folder;
    // Each print clicks the switch once, so its state goes 1 then 0, which is n % 2.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        bool shown = false;
        auto timer = kit::Timer::timerWithTimeInterval(0.2, [&](kit::Timer&) {
            shown = panel.accessoryView() == accessory.get() && accessory->window() == &panel;
            inside->performClick();
            panel.printButton()->performClick();
        }, false);
        kit::RunLoop::currentRunLoop().addTimer(timer, kit::ModalPanelRunLoopMode);
        auto op = kit::PrintOperation::printOperationWithPrinter(view, toFile(folder.path() / "lent.ps"));
        EXPECT_TRUE(op->runOperation()) << op->lastError();
        EXPECT_TRUE(shown);
        EXPECT_EQ(inside->state(), n % 2);
        EXPECT_EQ(panel.accessoryView(), accessory.get());
    }

    // Another view takes its place; the first is handed back whole.
    EXPECT_EQ(panel.setAccessoryView(other.get()), accessory.get());
    // The view handed back is detached from the panel but keeps its own button.
    EXPECT_EQ(accessory->superview(), nullptr);
    EXPECT_EQ(accessory->window(), nullptr);
    EXPECT_EQ(accessory->subviews().size(), 1u);
    EXPECT_EQ(panel.contentView()->frame().size.height, bare + 30);
    // A view some other tree holds is not taken.
    kit::View holder(kit::makeRect(0, 0, 10, 10));
    kit::View* held = holder.addSubview(std::make_unique<kit::View>(kit::makeRect(0, 0, 5, 5)));
    // A view that is already in another tree is refused. The call returns the current accessory
    // and leaves the held view with its holder.
    EXPECT_EQ(panel.setAccessoryView(held), other.get());
    EXPECT_EQ(panel.accessoryView(), other.get());
    EXPECT_EQ(held->superview(), &holder);

    EXPECT_EQ(panel.setAccessoryView(nullptr), other.get());
    EXPECT_EQ(panel.accessoryView(), nullptr);
    EXPECT_EQ(panel.contentView()->frame().size.height, bare);
    // The views are destroyed only after the panel has let go of them.
    other.reset();
    accessory.reset();
    kit::PrintOperation::setPanelRunner(nullptr);
    app.resetForTesting();
    kit::Clock::useRealClock();
}

TEST(PrintJob, AServerThatIsNotThereIsAFailure)
{
    // A free port has no server on it. CUPS_SERVER points the print library there.
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(freePort())).c_str(), 1);
    auto result = kit::PrintJob::sendToPrinter("%!PS\nshowpage\n", "Anything", 1, "t");
    unsetenv("CUPS_SERVER");
    // Besides unsetting the variable, the CUPS library's chosen server is reset to its default, so
    // later tests do not inherit this address.
    cupsSetServer(nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

} // namespace
