// Printing a document from its page view: the whole document, a range or a
// list of pages, into a PostScript file that Ghostscript renders or to a
// private CUPS server; the paper check, the page set-up PostScript, crop
// marks, the scale read back from the print panel, and failures that are
// reported as failures.

#include "EditingTestSupport.h"

#include "appkit/Box.h"
#include "appkit/Button.h"
#include "appkit/Panel.h"
#include "appkit/PopUpButton.h"
#include "appkit/PrintOperation.h"
#include "appkit/PrintPanel.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "core/Bundle.h"
#include "appkit/Clock.h"
#include "core/Color.h"
#include "core/Exception.h"
#include "document/DocumentPanels.h"
#include "foundation/Border.h"
#include "graphics/PostScriptContext.h"
#include "graphics/PrintInfo.h"
#include "graphics/tests/WysiwygSupport.h"
#include "items/ItemBox.h"
#include "platform/appkit/tests/PrivateCups.h"
#include "view/PagePrinting.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Where page n's marker box stands on its page (page coordinates, from the
// top left): one box per page, moved right by the page number.
kit::Rect markerOf(int n) { return kit::makeRect(float(20 + 60 * (n - 1)), 400, 40, 40); }

// Dark pixels in the rectangle of the image (72 dpi, rows from the top).
int inkIn(const QImage& image, const kit::Rect& r)
{
    int dark = 0;
    for (int y = std::max(0, int(r.origin.y)); y < std::min(image.height(), int(kit::maxY(r))); ++y)
        for (int x = std::max(0, int(r.origin.x)); x < std::min(image.width(), int(kit::maxX(r))); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// The print accessory as printing asks it: the options a user chose, and
// how often a print installed it in the panel.
class TestAccessory : public PrintAccessoryOptions {
public:
    int cropMarks() const override { return marks; }
    int bleed() const override { return bleeds; }
    int emulsionDown() const override { return 0; }
    void displayView(kit::Object*) override { ++displayed; }
    int marks = 0;
    int bleeds = 0;
    int displayed = 0;
};

class AccessoryRegistry : public DocumentPanels {
public:
    explicit AccessoryRegistry(TestAccessory& accessory) : accessory_(accessory) {}
    PrintAccessoryOptions* printAccessory(bool create) override { return create ? &accessory_ : nullptr; }

private:
    TestAccessory& accessory_;
};

class PrintTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        DocumentPanels::setShared(&registry_);
        DocumentPrinter::askAboutPageSize = 1;
        kit::PrintOperation::setPanelRunner(nullptr);
        // A document as a window has it: ready for edits to count.
        document_->setup();
        document_->pageList().setPaperSize(kit::makeSize(612, 792));
        document_->settings().setPageScale(1.0f);
        for (int n = 1; n <= 3; ++n)
            addMarker(pages_[std::size_t(n - 1)], n);
        out_ = folder_ + "/printed.ps";
    }
    void TearDown() override
    {
        kit::PrintOperation::setPanelRunner(nullptr);
        DocumentPrinter::askAboutPageSize = 1;
        DocumentPanels::setShared(nullptr);
        EditingTest::TearDown();
    }

    static void addMarker(Page* page, int n)
    {
        auto box = std::make_shared<ItemBox>();
        box->setFrame(markerOf(n), false);
        box->setHasFill(true);
        box->setFillColor(kit::Color::blackColor());
        page->addItems(box, false);
    }

    // Pages up to the count, each with its marker.
    void growTo(int count)
    {
        while (document_->pageList().numPages() < count) {
            auto page = std::make_unique<Page>();
            page->setSize(kit::makeSize(612, 792));
            Page* added = document_->pageList().addPage(std::move(page));
            pages_.push_back(added);
            addMarker(added, document_->pageList().numPages());
        }
        document_->pageList().calcPageRectsFor(1);
    }

    kit::PrintInfo& settings()
    {
        if (!document_->settings().printSettings())
            document_->settings().setPrintSettings(std::make_shared<kit::PrintInfo>());
        return *document_->settings().printSettings();
    }
    void printToFile() { settings().setSavePath(out_); }

    // The print list of the pages panel, printed with a panel as sender.
    void printList(const std::vector<int>& numbers)
    {
        view_->printing().printer().initializePrintList(int(numbers.size()));
        for (int n : numbers)
            view_->printing().printer().addPageToPrintList(n);
        kit::Panel pagesPanel(kit::makeRect(0, 0, 100, 100));
        view_->printing().printDocument(&pagesPanel);
    }

    // The printed file's pages as Ghostscript renders them (72 dpi).
    std::vector<QImage> render(const std::string& path, int expectedPages)
    {
        std::vector<QImage> images;
        const std::string gs = wysiwyg::findProgram("gs");
        if (gs.empty()) {
            ADD_FAILURE() << "Ghostscript (gs) is not installed";
            return images;
        }
        const std::string command = "'" + gs + "' -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r72 -sOutputFile='" +
                                    folder_ + "/p%d.png' '" + path + "' > '" + folder_ + "/gs.log' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << printtest::readFile(folder_ + "/gs.log");
        for (int n = 1;; ++n) {
            const std::string png = folder_ + "/p" + std::to_string(n) + ".png";
            if (!fs::exists(png))
                break;
            images.emplace_back(QString::fromStdString(png));
            fs::remove(png);
        }
        EXPECT_EQ(int(images.size()), expectedPages);
        return images;
    }

    // Which page's marker the image shows (0: none, -1: more than one).
    static int markerShown(const QImage& image, float dx = 0, float dy = 0)
    {
        int found = 0;
        for (int n = 1; n <= 9; ++n) {
            const kit::Rect inside = kit::insetRect(kit::offsetRect(markerOf(n), dx, dy), 4, 4);
            if (inkIn(image, inside) > 0)
                found = found ? -1 : n;
        }
        return found;
    }

    // Runs the work while the print panel is up (from a timer of the panel's
    // modal loop), then presses the button.
    void whileThePanelRuns(std::function<void(kit::PrintPanel&)> work, bool print = true)
    {
        kit::PrintPanel::install();
        auto timer = kit::Timer::timerWithTimeInterval(0.2, [work, print](kit::Timer&) {
            kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
            work(panel);
            (print ? panel.printButton() : panel.cancelButton())->performClick();
        }, false);
        kit::RunLoop::currentRunLoop().addTimer(timer, kit::ModalPanelRunLoopMode);
    }

    std::string out_;
    TestAccessory accessory_;
    AccessoryRegistry registry_{accessory_};
};

TEST_F(PrintTest, ThreePagesToAFileRenderedByGhostscript)
{
    printToFile();
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_TRUE(alerts_->shown().empty());

    const std::string ps = printtest::readFile(out_);
    EXPECT_NE(ps.find("%%Pages: 3\n"), std::string::npos);
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(ps.find("%%Page: " + std::to_string(n) + " " + std::to_string(n) + "\n"), std::string::npos) << n;
    EXPECT_EQ(countOf(ps, "%%BeginPageSetup"), 3u);
    EXPECT_EQ(countOf(ps, "%% BEGIN Layvane page setup\n"), 3u);
    EXPECT_EQ(countOf(ps, "%% BEGIN Layvane page cleanup\n"), 3u);
    EXPECT_EQ(countOf(ps, "/QK_startmatrix matrix currentmatrix def"), 3u);
    // The prologue resource, before the prologue ends, defines what the
    // pages use.
    const auto setbleed = ps.find("/setbleed");
    ASSERT_NE(setbleed, std::string::npos);
    EXPECT_LT(setbleed, ps.find("%%EndProlog"));
    EXPECT_EQ(ps.find("LAYVANE_MISSING_FILE_ERROR\n"), std::string::npos) << "no resource is missing";

    const std::vector<QImage> pages = render(out_, 3);
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(markerShown(pages[i]), int(i + 1)) << "printed page " << i + 1;
    // The display layout is back.
    EXPECT_EQ(document_->canvas().numDisplayedPages(), 3);
}

// Each printed page shows what lies on it and nothing of the others: a
// bordered paragraph running from page 1's column into page 2's draws its
// border on both, page 3 holds only its box, and page 4 nothing at all.
TEST_F(PrintTest, EachPrintedPageShowsWhatLiesOnItOnly)
{
    auto empty = std::make_unique<Page>();
    empty->setSize(kit::makeSize(612, 792));
    document_->pageList().addPage(std::move(empty));
    document_->pageList().calcPageRectsFor(1);
    type(flow_, "a\n");
    for (int i = 0; i < 120; ++i)
        type(flow_, "word ");
    type(flow_, "\nlast");
    ASSERT_EQ(flow_->paragraphCount(), 3);
    TextParagraph* bordered = flow_->paragraphAtIndex(1);
    ASSERT_NE(bordered->paragraphStyle(), flow_->paragraphAtIndex(0)->paragraphStyle());
    bordered->paragraphStyle()->setIndentLeft(20);
    Border* border = bordered->paragraphStyle()->makeBorder();
    border->setLeftStyle(1);
    border->setLeftWidth(2);
    border->setLeftOffset(6);
    flow_->recomputeAll();
    ASSERT_EQ(bordered->firstItem(), first_);
    ASSERT_EQ(bordered->lastItem(), second_);

    printToFile();
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_NE(printtest::readFile(out_).find("%%Pages: 4\n"), std::string::npos);
    const std::vector<QImage> pages = render(out_, 4);
    ASSERT_EQ(pages.size(), 4u);
    // The border's line stands 6 points left of the indented text, at page
    // x 86, the column's left edge being at 72.
    const auto line = [](float top, float bottom) { return kit::makeRect(85, top, 3, bottom - top); };
    EXPECT_EQ(inkIn(pages[0], line(73, 81)), 0) << "beside the first paragraph";
    EXPECT_GT(inkIn(pages[0], line(130, 170)), 0) << "the paragraph's start on page 1";
    EXPECT_GT(inkIn(pages[1], line(73, 81)), 0) << "the paragraph's end on page 2";
    EXPECT_GT(inkIn(pages[1], kit::makeRect(92, 72, 280, 40)), 0) << "the text on page 2";
    EXPECT_EQ(markerShown(pages[2]), 3);
    EXPECT_EQ(inkIn(pages[2], kit::makeRect(60, 60, 330, 130)), 0) << "page 3 has no text";
    EXPECT_EQ(inkIn(pages[3], kit::makeRect(0, 0, 612, 792)), 0) << "page 4 is empty";
}

TEST_F(PrintTest, APageListPrintsItsPagesInItsOrder)
{
    growTo(9);
    printToFile();
    struct Case {
        std::vector<int> list;
        std::vector<int> printed; // the markers of the printed pages, in order
    } cases[] = {
        {{2}, {2}},
        {{5, 2, 9}, {5, 2, 9}},
        // Numbers no page has (a page deleted since) print nothing.
        {{2, 12, 0, -4, 3}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list));
        printList(c.list);
        ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
        const std::string ps = printtest::readFile(out_);
        EXPECT_NE(ps.find("%%Pages: " + std::to_string(c.printed.size()) + "\n"), std::string::npos);
        const std::vector<QImage> pages = render(out_, int(c.printed.size()));
        for (std::size_t i = 0; i < pages.size() && i < c.printed.size(); ++i)
            EXPECT_EQ(markerShown(pages[i]), c.printed[i]) << "printed page " << i + 1;
    }

    // The print operation is told the list's range from the first page.
    view_->printing().printer().initializePrintList(3);
    for (int n : {5, 2, 9})
        view_->printing().printer().addPageToPrintList(n);
    int first = 0, last = 0;
    EXPECT_TRUE(view_->printing().printer().knowsPagesFirst(first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);

    // A print from the menu afterwards prints the whole document.
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_EQ(view_->printing().printer().printListCount(), 0);
    EXPECT_NE(printtest::readFile(out_).find("%%Pages: 9\n"), std::string::npos);
}

TEST_F(PrintTest, ThePrintListGrowsFromAnyCapacity)
{
    for (int capacity : {0, 1, 2}) {
        view_->printing().printer().initializePrintList(capacity);
        for (int n : {3, 0, 1, 2, 3, 1})
            view_->printing().printer().addPageToPrintList(n);
        EXPECT_EQ(view_->printing().printer().printList(), (std::vector<int>{3, 1, 2, 3, 1})) << capacity;
    }
    view_->printing().printer().freePrintListIfPossible();
    EXPECT_EQ(view_->printing().printer().printListCount(), 0);
    // Without a list the document's pages are asked for by number.
    document_->pageList().setFirstPageNum(5);
    document_->pageList().calcPageRectsFor(1);
    int first = 0, last = 0;
    EXPECT_TRUE(view_->printing().printer().knowsPagesFirst(first, last));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(view_->printing().printer().rectForPage(6), document_->canvas().pageRectAt(1));
    EXPECT_TRUE(kit::isEmptyRect(view_->printing().printer().rectForPage(4)));
    EXPECT_TRUE(kit::isEmptyRect(view_->printing().printer().rectForPage(8)));
}

TEST_F(PrintTest, ThePaperCheckAsksWhenTheScaledPageDoesNotFit)
{
    printToFile();
    struct Case {
        const char* what;
        kit::Size paper;
        float scale;
        std::vector<int> answers; // the alert's answers, one per print
        int alerts;               // alerts shown over the prints
        std::vector<bool> printed;
    } cases[] = {
        {"fits", {612, 1008}, 1.0f, {}, 0, {true}},
        {"fits when scaled", {595, 842}, 0.5f, {}, 0, {true}},
        {"print anyway asks again", {595, 842}, 1.0f, {kit::AlertDefaultReturn, kit::AlertDefaultReturn}, 2,
         {true, true}},
        {"cancel", {595, 842}, 1.0f, {kit::AlertAlternateReturn}, 1, {false}},
        {"OK Forever asks no more", {595, 842}, 1.0f, {kit::AlertOtherReturn}, 1, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentPrinter::askAboutPageSize = 1;
        alerts_->reset();
        for (int a : c.answers)
            alerts_->pushAnswer(a);
        document_->pageList().setPaperSize(c.paper);
        document_->settings().setPageScale(c.scale);
        for (bool expected : c.printed) {
            fs::remove(out_);
            view_->printing().printDocument(nullptr);
            EXPECT_EQ(view_->printing().printer().lastPrintSuccessful(), expected);
            EXPECT_EQ(fs::exists(out_), expected);
        }
        ASSERT_EQ(int(alerts_->shown().size()), c.alerts);
        for (const auto& shown : alerts_->shown()) {
            EXPECT_EQ(shown.title, delegate_->valueForStringKey("Print"));
            EXPECT_EQ(shown.message, delegate_->valueForStringKey("PaperTooSmall"));
            EXPECT_EQ(shown.defaultButton, delegate_->valueForStringKey("Print Anyway"));
            EXPECT_EQ(shown.alternateButton, delegate_->valueForStringKey("Cancel"));
            EXPECT_EQ(shown.otherButton, delegate_->valueForStringKey("OK Forever"));
        }
    }
    EXPECT_EQ(DocumentPrinter::askAboutPageSize, 0);
}

TEST_F(PrintTest, PageSetUpScalesAboutThePageCentreOnTheMiddleOfThePaper)
{
    printToFile();
    document_->pageList().setPaperSize(kit::makeSize(612, 1008));
    document_->settings().setPageScale(0.5f);
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    const std::string ps = printtest::readFile(out_);
    EXPECT_NE(ps.find("%% BEGIN Layvane page setup\n 306 396 translate\n 0.5 0.5 scale\n -306 -396 translate\n"
                      " gsave\n  0 -108 translate\n  /QK_startmatrix matrix currentmatrix def\n grestore\n"
                      " false setbleed\n%% END Layvane page setup\n"),
              std::string::npos)
        << ps.substr(ps.find("%%BeginPageSetup"), 600);
    EXPECT_NE(ps.find("%% BEGIN Layvane page cleanup\ngsave\n initclip %% guarantee that crops aren't clipped\n"
                      " QK_startmatrix setmatrix %% crops in right place\n 0 108 translate\n"),
              std::string::npos);

    // The page is centred on the paper (108 points above and below) and
    // drawn at half its size about its centre: a marker's corner at
    // (x, y) from the page's top left lands at 153 + x / 2, 108 + 198 + y / 2.
    const std::vector<QImage> pages = render(out_, 3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].width(), 612);
    EXPECT_EQ(pages[0].height(), 1008);
    for (int n = 1; n <= 3; ++n) {
        const kit::Rect m = markerOf(n);
        const kit::Rect expected = kit::makeRect(153 + m.origin.x / 2, 306 + m.origin.y / 2, 20, 20);
        EXPECT_EQ(inkIn(pages[std::size_t(n - 1)], kit::insetRect(expected, 2, 2)), 16 * 16) << n;
        // Nothing where the unscaled marker would be.
        EXPECT_EQ(inkIn(pages[std::size_t(n - 1)], kit::insetRect(kit::offsetRect(m, 0, 108), 2, 2)), 0) << n;
    }

    accessory_.bleeds = 1;
    view_->printing().printDocument(nullptr);
    EXPECT_NE(printtest::readFile(out_).find(" true setbleed\n"), std::string::npos);

    // Printed again at full size on paper of the page's size: every page
    // says so, none keeps the last print's set-up.
    accessory_.bleeds = 0;
    document_->pageList().setPaperSize(kit::makeSize(612, 792));
    document_->settings().setPageScale(1.0f);
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    const std::string again = printtest::readFile(out_);
    EXPECT_EQ(countOf(again, "%% BEGIN Layvane page setup\n 306 396 translate\n 1 1 scale\n -306 -396 translate\n"
                             " gsave\n  0 0 translate\n  /QK_startmatrix matrix currentmatrix def\n grestore\n"
                             " false setbleed\n%% END Layvane page setup\n"),
              3u)
        << again.substr(again.find("%%BeginPageSetup"), 600);
    EXPECT_EQ(countOf(again, " QK_startmatrix setmatrix %% crops in right place\n 0 0 translate\n"), 3u);
}

TEST_F(PrintTest, CropMarksLieOutsideThePagesTrimBox)
{
    printToFile();
    // Room around the page: 90 points each side, 108 above and below.
    document_->pageList().setPaperSize(kit::makeSize(792, 1008));
    const kit::Rect trim = kit::makeRect(90, 108, 612, 792); // from the sheet's top left
    for (bool marks : {false, true}) {
        SCOPED_TRACE(marks ? "with crop marks" : "without");
        accessory_.marks = marks ? 1 : 0;
        view_->printing().printDocument(nullptr);
        ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
        const std::vector<QImage> pages = render(out_, 3);
        ASSERT_EQ(pages.size(), 3u);
        const QImage& page = pages[0];
        // Each corner: marks along both edges, beyond the trim box.
        for (float x : {kit::minX(trim), kit::maxX(trim)})
            for (float y : {kit::minY(trim), kit::maxY(trim)}) {
                const float out = x == kit::minX(trim) ? -1 : 1, down = y == kit::minY(trim) ? -1 : 1;
                const kit::Rect horizontal = kit::makeRect(out < 0 ? x - 30 : x + 2, y - 2, 28, 4);
                const kit::Rect vertical = kit::makeRect(x - 2, down < 0 ? y - 30 : y + 2, 4, 28);
                EXPECT_EQ(inkIn(page, horizontal) > 0, marks) << x << " " << y;
                EXPECT_EQ(inkIn(page, vertical) > 0, marks) << x << " " << y;
            }
        // Nothing of them inside the trim box: there only the marker shows.
        EXPECT_EQ(inkIn(page, kit::makeRect(trim.origin.x, trim.origin.y, 612, 300)), 0);
        EXPECT_EQ(markerShown(page, trim.origin.x, trim.origin.y), 1);
    }
}

// Bleed: what crosses the page's edge prints 9 points past it, inside the
// gap the crop marks keep from the corners; without bleed the edge cuts it.
TEST_F(PrintTest, ABleedingPagePrintsNinePointsPastItsEdge)
{
    printToFile();
    document_->pageList().setPaperSize(kit::makeSize(792, 1008));
    const kit::Rect trim = kit::makeRect(90, 108, 612, 792); // from the sheet's top left
    // From 30 points left of page 1's edge to 40 points inside it.
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(-30, 200, 70, 40), false);
    box->setHasFill(true);
    box->setFillColor(kit::Color::blackColor());
    pages_[0]->addItems(box, false);
    accessory_.marks = 1;
    const float top = trim.origin.y + 202, tall = 36;
    for (int bleeds : {0, 1}) {
        SCOPED_TRACE(bleeds ? "with bleed" : "without");
        accessory_.bleeds = bleeds;
        view_->printing().printDocument(nullptr);
        ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
        EXPECT_NE(printtest::readFile(out_).find(bleeds ? " true setbleed\n" : " false setbleed\n"),
                  std::string::npos);
        const std::vector<QImage> pages = render(out_, 3);
        ASSERT_EQ(pages.size(), 3u);
        const QImage& page = pages[0];
        EXPECT_EQ(inkIn(page, kit::makeRect(trim.origin.x + 1, top, 38, tall)), 38 * int(tall));
        // The 9 points past the edge.
        const int past = inkIn(page, kit::makeRect(trim.origin.x - 8, top, 7, tall));
        EXPECT_EQ(past, bleeds ? 7 * int(tall) : 0);
        // Nothing further out.
        EXPECT_EQ(inkIn(page, kit::makeRect(trim.origin.x - 28, top, 18, tall)), 0);
        // The crop marks at the top left corner stay clear of the page.
        EXPECT_GT(inkIn(page, kit::makeRect(trim.origin.x - 26, trim.origin.y - 1, 16, 3)), 0);
        EXPECT_GT(inkIn(page, kit::makeRect(trim.origin.x - 1, trim.origin.y - 26, 3, 16)), 0);
        EXPECT_EQ(inkIn(page, kit::makeRect(trim.origin.x - 8, trim.origin.y - 8, 7, 7)), 0);
        // The other pages have nothing that crosses their edges.
        EXPECT_EQ(inkIn(pages[1], kit::makeRect(trim.origin.x - 9, top, 9, tall)), 0);
    }
    // EPS of a page (copying) never bleeds.
    EXPECT_FALSE(PagePrinting::printingBleeds());
}

// Every print that shows the panel shows the accessory in it; a print
// without panels leaves it.
TEST_F(PrintTest, EveryPrintThatShowsThePanelInstallsTheAccessory)
{
    printToFile();
    whileThePanelRuns([](kit::PrintPanel&) {});
    view_->printing().printDocument(nullptr);
    EXPECT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_EQ(accessory_.displayed, 1);
    whileThePanelRuns([](kit::PrintPanel&) {}, false);
    view_->printing().printDocument(nullptr);
    EXPECT_EQ(accessory_.displayed, 2);
    whileThePanelRuns([](kit::PrintPanel&) {});
    printList({2});
    EXPECT_EQ(accessory_.displayed, 3);
    view_->printing().printer().setSuppressPrintPanel(true);
    view_->printing().printDocument(nullptr);
    EXPECT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_EQ(accessory_.displayed, 3);
    view_->printing().printer().setSuppressPrintPanel(false);
}

TEST_F(PrintTest, TheScaleChosenInThePanelIsStoredInTheDocument)
{
    printToFile();
    struct Case {
        const char* typed;
        float scale;
        bool edited;
    } cases[] = {
        {"100", 1.0f, false},
        {"50", 0.5f, true},
        {"50", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        document_->setEdited(false);
        whileThePanelRuns([&](kit::PrintPanel& panel) { panel.scaleField()->setStringValue(c.typed); });
        view_->printing().printDocument(nullptr);
        EXPECT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
        EXPECT_FLOAT_EQ(document_->settings().pageScale(), c.scale);
        EXPECT_EQ(document_->isEdited(), c.edited);
    }
    // A scale that is not a finite positive number is refused (the panel
    // beeps and stays), then the panel is cancelled: nothing prints, nothing
    // is said, the document keeps its scale.
    for (const char* typed : {"0", "-50", "nan", "inf", "1e400", "abc", ""}) {
        SCOPED_TRACE(typed);
        fs::remove(out_);
        alerts_->reset();
        document_->setEdited(false);
        bool refused = false;
        whileThePanelRuns(
            [&](kit::PrintPanel& panel) {
                panel.scaleField()->setStringValue(typed);
                panel.printButton()->performClick();
                refused = alerts_->beeps() == 1;
            },
            false);
        view_->printing().printDocument(nullptr);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(view_->printing().printer().lastPrintSuccessful());
        EXPECT_TRUE(alerts_->shown().empty());
        EXPECT_FALSE(fs::exists(out_));
        EXPECT_FLOAT_EQ(document_->settings().pageScale(), 0.5f);
        EXPECT_FALSE(document_->isEdited());
    }
}

TEST_F(PrintTest, APageListPrintThroughThePanelLocksTheRangeFields)
{
    printToFile();
    kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
    const std::string title = panel.pagesBox()->title();
    bool editable = true, allEnabled = true;
    std::string shownTitle;
    whileThePanelRuns([&](kit::PrintPanel& p) {
        editable = p.fromField()->isEditable() || p.toField()->isEditable();
        allEnabled = p.allPagesSwitch()->isEnabled();
        shownTitle = p.pagesBox()->title();
    });
    printList({3});
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_FALSE(editable);
    EXPECT_FALSE(allEnabled);
    EXPECT_EQ(shownTitle, delegate_->valueForStringKey("SelectedPagesOnly"));
    // Put back afterwards.
    EXPECT_TRUE(panel.fromField()->isEditable());
    EXPECT_TRUE(panel.toField()->isEditable());
    EXPECT_TRUE(panel.allPagesSwitch()->isEnabled());
    EXPECT_EQ(panel.pagesBox()->title(), title);
    const std::vector<QImage> pages = render(out_, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(markerShown(pages[0]), 3);

    // A range chosen in the panel prints from the menu.
    whileThePanelRuns([](kit::PrintPanel& p) {
        p.allPagesSwitch()->setState(0);
        p.fromField()->setStringValue("2");
        p.toField()->setStringValue("3");
    });
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    const std::vector<QImage> range = render(out_, 2);
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(markerShown(range[0]), 2);
    EXPECT_EQ(markerShown(range[1]), 3);
}

TEST_F(PrintTest, FailuresAreReportedAndLeaveNothingUnderTheName)
{
    // Collapsed pages show how the display layout comes back on every way out.
    pages_[1]->setCollapsed(true);
    pages_[2]->setCollapsed(true);
    document_->pageList().calcPageRectsFor(1);
    ASSERT_EQ(document_->canvas().numDisplayedPages(), 2);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool alert;
    } cases[] = {
        {"a folder that is not there", [this] { settings().setSavePath(folder_ + "/no/such/folder/out.ps"); }, true},
        {"a printer that is not there",
         [this] {
             setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(printtest::freePort())).c_str(), 1);
             settings().setPrinterName("NoSuchPrinter");
             settings().setJobDisposition(kit::PrintSpoolJob);
         },
         true},
        {"the panel cancelled",
         [this] {
             printToFile();
             whileThePanelRuns([](kit::PrintPanel&) {}, false);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_->reset();
        fs::remove(out_);
        c.arrange();
        view_->printing().printDocument(nullptr);
        unsetenv("CUPS_SERVER");
        EXPECT_FALSE(view_->printing().printer().lastPrintSuccessful());
        EXPECT_EQ(view_->printing().printer().lastPrintError().empty(), !c.alert);
        ASSERT_EQ(alerts_->shown().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts_->shown()[0].title, delegate_->valueForStringKey("Print"));
            EXPECT_NE(alerts_->shown()[0].message.find(view_->printing().printer().lastPrintError()),
                      std::string::npos);
        }
        EXPECT_FALSE(fs::exists(out_));
        EXPECT_FALSE(fs::exists(folder_ + "/no"));
        EXPECT_EQ(document_->canvas().numDisplayedPages(), 2);
    }

    // An exception out of the print (here from its panel) leaves the pages
    // in their display layout too.
    printToFile();
    kit::PrintOperation::setPanelRunner([](kit::PrintOperation&) -> bool {
        throw kit::Exception("PanelBroke", "the panel could not be shown");
    });
    EXPECT_THROW(view_->printing().printDocument(nullptr), kit::Exception);
    kit::PrintOperation::setPanelRunner(nullptr);
    EXPECT_FALSE(view_->printing().printer().lastPrintSuccessful());
    EXPECT_EQ(document_->canvas().numDisplayedPages(), 2);

    // Printing without panels (mail merge) learns the outcome without an alert.
    alerts_->reset();
    settings().setSavePath(folder_ + "/no/such/folder/out.ps");
    view_->printing().printer().setSuppressPrintPanel(true);
    view_->printing().printDocument(nullptr);
    EXPECT_FALSE(view_->printing().printer().lastPrintSuccessful());
    EXPECT_TRUE(alerts_->shown().empty());
    printToFile();
    view_->printing().printDocument(nullptr);
    EXPECT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_EQ(document_->canvas().numDisplayedPages(), 2);
}

TEST_F(PrintTest, AMissingResourceWritesItsErrorLineAndPrintingGoesOn)
{
    kit::PostScriptContext ps;
    ps.beginDocument({});
    kit::DrawContext::Scope scope(ps);
    EXPECT_EQ(view_->printing().sendPrintFile("no-such-resource"), nullptr);
    EXPECT_EQ(view_->printing().sendPrintFile("preprint"), view_);
    ps.beginPage("1", 1, kit::makeRect(0, 0, 612, 792));
    ps.endPage();
    ps.endDocument();
    const std::string& out = ps.output();
    EXPECT_NE(out.find("(no-such-resource) LAYVANE_MISSING_FILE_ERROR\n"), std::string::npos);
    const std::string preprint =
        printtest::readFile(kit::Bundle::pathForResource("preprint", "ps"));
    ASSERT_FALSE(preprint.empty());
    EXPECT_NE(out.find(preprint), std::string::npos) << "sent unchanged";
}

TEST_F(PrintTest, PrintingClearsThePlateAndSeparatesNothing)
{
    printToFile();
    view_->printing().printDocument(nullptr);
    EXPECT_TRUE(view_->printing().printer().lastPrintSuccessful());
    EXPECT_EQ(view_->printing().printer().colorPlate(), "");
    EXPECT_EQ(view_->printing().printer().plateCode(), 0);
    EXPECT_FALSE(view_->printing().printer().isSeparating());
    EXPECT_FALSE(view_->printing().printer().isPreviewing());
}

// The document printer prints a document no view shows: given what the
// page view gives it (the accessory, the zoom, the title), it writes what
// the view's Print command writes, but for the date.
TEST_F(PrintTest, ADocumentPrinterWithoutAViewPrintsWhatThePageViewPrints)
{
    const auto withoutDate = [](std::string ps) {
        const std::size_t at = ps.find("%%CreationDate:");
        if (at != std::string::npos)
            ps.erase(at, ps.find('\n', at) - at);
        return ps;
    };
    struct Case {
        const char* what;
        std::vector<int> list;
        int marks;
        int bleeds;
        float zoom;
    };
    const Case cases[] = {
        {"the whole document", {}, 0, 0, 1.0f},
        {"a list of pages", {3, 1}, 0, 0, 1.0f},
        {"crop marks and bleed", {}, 1, 1, 1.0f},
        {"at another zoom", {2}, 1, 0, 2.0f},
    };
    printToFile();
    view_->printing().printer().setSuppressPrintPanel(true);
    for (const Case& c : cases) {
        accessory_.marks = c.marks;
        accessory_.bleeds = c.bleeds;
        view_->setZoom(c.zoom);
        if (c.list.empty())
            view_->printing().printDocument(nullptr);
        else
            printList(c.list);
        ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful())
            << c.what << ": " << view_->printing().printer().lastPrintError();
        const std::string byView = printtest::readFile(out_);
        ASSERT_NE(byView.find("%%Pages: " + std::to_string(c.list.empty() ? 3 : c.list.size()) + "\n"),
                  std::string::npos)
            << c.what;

        document_->display().detachView(view_);
        ASSERT_TRUE(document_->display().views().empty());
        DocumentPrinter printer(document_.get());
        printer.setAccessory(&accessory_);
        printer.setZoom(c.zoom);
        printer.setWindowTitle(view_->windowTitle());
        printer.setSuppressPrintPanel(true);
        printer.initializePrintList(int(c.list.size()));
        for (int n : c.list)
            printer.addPageToPrintList(n);
        printer.printDocument(!c.list.empty());
        document_->display().addView(view_);
        ASSERT_TRUE(printer.lastPrintSuccessful()) << c.what << ": " << printer.lastPrintError();
        EXPECT_EQ(withoutDate(printtest::readFile(out_)), withoutDate(byView)) << c.what;
    }
    view_->printing().printer().setSuppressPrintPanel(false);
}

// The print panel in a real window on an X display, used through the X
// server (xdotool): the user types a scale into it and presses Return.
// ctest runs it under Xvfb; without a display it is skipped.
// SCRIVLY_LIVE_WINDOW_DUMP keeps the panel's picture (xwd) for a person.
class LiveWindowPrint : public PrintTest {
protected:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!std::getenv("DISPLAY") || (platform && std::string(platform) != "xcb"))
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";
        xdotool_ = wysiwyg::findProgram("xdotool");
        xwd_ = wysiwyg::findProgram("xwd");
        if (xdotool_.empty() || xwd_.empty())
            GTEST_SKIP() << "needs xdotool and xwd";
        PrintTest::SetUp();
        kit::Clock::useRealClock();
        setUp_ = true;
    }
    void TearDown() override
    {
        if (setUp_)
            PrintTest::TearDown();
    }
    std::string xdotool_, xwd_;
    bool setUp_ = false;
};

TEST_F(LiveWindowPrint, ThePrintPanelTakesWhatIsTypedIntoIt)
{
    printToFile();
    kit::PrintPanel::install();
    kit::PrintPanel& panel = *kit::PrintPanel::sharedPrintPanel();
    // The scale field and the Print button in X coordinates (rows down).
    const kit::Rect field = panel.scaleField()->convertRectToView(panel.scaleField()->bounds(), nullptr);
    const float contentHeight = panel.contentRect().size.height;
    const int fieldX = int(kit::midX(field)), fieldY = int(contentHeight - kit::midY(field));
    const std::string dump = folder_ + "/panel.xwd", done = folder_ + "/done";
    const std::string x = "'" + xdotool_ + "' ";
    const std::string script =
        "id=$(" + x + "search --sync --name '^Print$' | head -1) && " + x + "windowfocus --sync $id && sleep 0.5 && " +
        x + "mousemove --window $id " + std::to_string(fieldX) + " " + std::to_string(fieldY) + " click 1 && " + x +
        "key --delay 40 End BackSpace BackSpace BackSpace && " + x + "type --delay 40 50 && sleep 0.3 && '" + xwd_ +
        "' -silent -id $id -out '" + dump + "' && " + x + "key Return";
    ASSERT_EQ(std::system(("(" + script + "; echo $? > '" + done + "') > '" + folder_ + "/xdotool.log' 2>&1 &").c_str()),
              0);
    // Should the X server never answer, the panel is cancelled.
    auto giveUp = kit::Timer::timerWithTimeInterval(30.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); },
                                                    false);
    kit::RunLoop::currentRunLoop().addTimer(giveUp, kit::ModalPanelRunLoopMode);
    view_->printing().printDocument(nullptr);
    giveUp->invalidate();
    for (int i = 0; i < 100 && !fs::exists(done); ++i)
        usleep(50000);
    EXPECT_EQ(printtest::readFile(done), "0\n") << printtest::readFile(folder_ + "/xdotool.log");
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_FLOAT_EQ(document_->settings().pageScale(), 0.5f);
    EXPECT_TRUE(document_->isEdited());
    EXPECT_NE(printtest::readFile(out_).find(" 0.5 0.5 scale\n"), std::string::npos);
    // The X server showed the panel: a picture of its size.
    ASSERT_TRUE(fs::exists(dump));
    EXPECT_GT(fs::file_size(dump), std::uintmax_t(360 * 270 * 3));
    if (const char* keep = std::getenv("SCRIVLY_LIVE_WINDOW_DUMP")) {
        EXPECT_EQ(std::system(("cp '" + dump + "' '" + std::string(keep) + "-print-panel.xwd'").c_str()), 0);
    }
}

// The private CUPS server as a part of a printing test.
struct CupsServer : public printtest::PrivateCups {
    void TestBody() override {}
    using PrivateCups::SetUp;
    using PrivateCups::TearDown;
    using PrivateCups::output;
    using PrivateCups::root;
};

class PrintThroughCups : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        cups_.SetUp(); // skips the test, saying why, when the server cannot start
    }
    void TearDown() override
    {
        cups_.TearDown();
        PrintTest::TearDown();
    }
    CupsServer cups_;
};

TEST_F(PrintThroughCups, TheDocumentArrivesAsThePostScriptWeWrote)
{
    settings().setPrinterName("ScrivlyTest");
    settings().setJobDisposition(kit::PrintSpoolJob);
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    EXPECT_TRUE(alerts_->shown().empty());

    // The same document written to a file, for comparison: only the
    // creation date may differ.
    printToFile();
    view_->printing().printDocument(nullptr);
    ASSERT_TRUE(view_->printing().printer().lastPrintSuccessful()) << view_->printing().printer().lastPrintError();
    const std::string wrote = printtest::readFile(out_);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string received;
    while (std::chrono::steady_clock::now() < deadline) {
        received = printtest::readFile(cups_.output);
        if (received.find("%%EOF\n") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto withoutDate = [](std::string s) {
        const auto at = s.find("%%CreationDate:");
        if (at != std::string::npos)
            s.erase(at, s.find('\n', at) - at);
        return s;
    };
    EXPECT_EQ(withoutDate(received), withoutDate(wrote))
        << printtest::readFile(cups_.root / "log/error_log").substr(0, 4000);
    EXPECT_NE(received.find("%%Pages: 3\n"), std::string::npos);
}

} // namespace
