// What a placed picture reads from its file besides the picture: the name
// from the EPS title, the custom colour names, the line ends of PostScript
// written with carriage returns; and what it makes of damaged files.

#include "ItemTestSupport.h"
#include "PictureTestSupport.h"

#include "core/Alert.h"
#include "core/FileManager.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/RecordingContext.h"
#include "items/PlacedItem.h"
#include "text/TextWordSpecial.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using pictures::TempDir;

// The bytes in a buffer of exactly their size, so that a read past the end
// is caught (kept until the end of the test program).
std::string_view exact(const std::string& s)
{
    // Owns every copy for the rest of the program, so each view returned stays valid after the
    // call; nothing is freed, and an empty input gives a zero-length buffer and view.
    static std::vector<std::unique_ptr<char[]>> kept;
    // The copy gets no terminating zero byte, so a reader that goes on past s.size() leaves the
    // buffer instead of meeting a terminator.
    kept.push_back(std::make_unique<char[]>(s.size()));
    std::copy(s.begin(), s.end(), kept.back().get());
    return std::string_view(kept.back().get(), s.size());
}

TEST(EPSTitle, NamesAPictureHeldInTheDocument)
{
    // 600 bytes joined to "%!PS" push the first line end past the 514 bytes named in the cases, so
    // the Title on the following line is never reached.
    const std::string longLine(600, 'x');
    // The NUL case gives its length, 25, explicitly, because a std::string built from the literal
    // alone would stop at the zero byte; with it, the bytes after the NUL are present and must
    // still be ignored. The two long titles mark the bound: 1023 bytes are named, 1024 are not.
    const struct {
        std::string data;
        std::optional<std::string> name;
    } cases[] = {
        {"%!PS-Adobe-3.0 EPSF-3.0\n%%Title: chart.ps - Page 1\n", "chart.ps.eps"},
        {"%!PS\n%%Title: (Disk:Art/logo.eps)\n", "logo.eps"},
        {"%!PS\n%%Title: (plan)\n", "plan.eps"},
        // Never a path, and a NUL byte ends the title.
        {"%!PS\n%%Title: Art/chart.ps - Page 1\n", "chart.ps.eps"},
        {"%!PS\n%%Title: Art/ - Page 1\n", std::nullopt},
        {std::string("%!PS\n%%Title: (a/b)\0 - c\n", 25), "b.eps"},
        {"%!PS\n%%Title: report\n", "report.eps"},
        {"%!PS\n%%Title: a.b\n", "a.b"},
        {"%!PS\n%%Title: \n", std::nullopt},
        {"%!PS\n%%Title: ()\n", std::nullopt},
        // Carriage return and line feed end one line, not two.
        {"%!PS\r\n%%Creator: me\r\n%%Title: crlf\r\n", "crlf.eps"},
        {"%!PS\r%%Title: mac\r", "mac.eps"},
        // A title cut off by the end of the data is not trusted.
        {"%!PS\n%%Title: cut", std::nullopt},
        {"%!PS\n%%Title:", std::nullopt},
        {"%!PS %%Title: no line end", std::nullopt},
        // Over 514 bytes without a line end among them: no comments to read.
        {"%!PS" + longLine + "\n%%Title: late\n", std::nullopt},
        {"%!PS\n%%Title: " + std::string(1024, 'y') + "\n", std::nullopt},
        {"%!PS\n%%Title: " + std::string(1023, 'y') + "\n", std::string(1023, 'y') + ".eps"},
        {"", std::nullopt},
    };
    // The failure message shows at most the first 60 bytes of the data, enough to tell the cases
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ(PlacedItem::getEPSFilename(exact(c.data)), c.name) << c.data.substr(0, 60);
}

// Pictures made from bytes rather than from a file are named from their EPS title when there is
// one, otherwise with a name starting "Image" and the extension of their kind.
TEST(EPSTitle, PicturesHeldInTheDocumentAreNamedByKindOrTitle)
{
    // Must run before initFromStream in each test that builds items.
    setUpItemClasses();
    auto fromEPS = PlacedItem::initFromStream(pictures::ourEPS("chart.ps - Page 1"));
    ASSERT_TRUE(fromEPS);
    // rfind with a start position of 0 can only match at index 0, so comparing the result with 0
    // tests for a prefix; anything after "chart.ps" is allowed.
    EXPECT_EQ(fromEPS->filename()->rfind("chart.ps", 0), 0u) << *fromEPS->filename();
    EXPECT_EQ(kit::FileManager::pathExtension(*fromEPS->filename()), "eps");
    kit::BitmapImageRep rep(4, 4, kit::BitmapImageRep::ColorModel::RGB, false);
    auto fromTIFF = PlacedItem::initFromStream(rep.TIFFRepresentation());
    ASSERT_TRUE(fromTIFF);
    EXPECT_EQ(fromTIFF->filename()->rfind("Image", 0), 0u);
    EXPECT_EQ(kit::FileManager::pathExtension(*fromTIFF->filename()), "tiff");
    // An empty title falls back to the "Image" name, just as the TIFF does.
    auto untitled = PlacedItem::initFromStream(pictures::ourEPS(""));
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->filename()->rfind("Image", 0), 0u);
    // Held in the document: no link, the data's size, no directory.
    EXPECT_FALSE(fromEPS->isLinked());
    // filesize is the byte count of the data given, narrowed to int32_t.
    EXPECT_EQ(fromEPS->filesize(), std::int32_t(pictures::ourEPS("chart.ps - Page 1").size()));
    EXPECT_EQ(fromEPS->filename()->find('/'), std::string::npos);
}

// The table expects: only a %%CMYKCustomColor line and the %%+ lines after it give names; a line
// gives only its first parenthesised name; a line whose name has no parentheses gives nothing but
// does not end the run; a parenthesis left open at a line end still names up to that end; a name
// cut off by the end of the data, with no line end, is dropped.
TEST(EPSCustomColors, NamesOfCustomColourLinesJoinTheItemsOwnDocument)
{
    const struct {
        std::string comments;
        std::vector<std::string> names;
    } cases[] = {
        {"%%CMYKCustomColor: 0 0 0 1 (Spot Black)\n%%+ 0 1 1 0 (Spot Red)\n", {"Spot Black", "Spot Red"}},
        {"%%Creator: x\n%%+ 0 0 0 1 (Not A Colour)\n", {}},
        {"%%CMYKCustomColor: 0 0 0 1 (A) 1 1 1 1 (B)\n", {"A"}},
        {"%%CMYKCustomColor: 0 0 0 1 NoParenthesis\n%%+ 1 0 0 0 (After)\n", {"After"}},
        {"%%CMYKCustomColor: 0 0 0 1 (Open\n", {"Open"}},
        {"%%CMYKCustomColor: 0 0 0 1 (Cut)", {}},
    };
    for (const auto& c : cases) {
        // Every case follows the same two header lines, so only the comments differ.
        const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n" + c.comments;
        EXPECT_EQ(PlacedItem::customColorNames(exact(eps)), c.names) << c.comments;
    }

    // Second half: rendering the item records its custom colours in the document whose page holds
    // it.
    setUpItemClasses();
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                            "%%CMYKCustomColor: 0 0 0 1 (Spot Black)\n%%+ 0 1 1 0 (Spot Red)\n%%EndComments\n";
    // Two documents, so the test can show that the names reach only the item's own.
    LayoutDocument mine, other;
    mine.setup();
    other.setup();
    auto item = PlacedItem::initFromStream(eps);
    ASSERT_TRUE(item);
    mine.pageList().pageAt(0)->addItems(item);
    kit::RecordingContext paper;
    PlacedPaint paint{paper};
    // Rendered with screen off; the names are checked only after this kind of render.
    paint.screen = false;
    item->renderInView(paint, kit::makeRect(0, 0, 612, 792), false);
    // Rendered twice, yet each name is expected only once in the list.
    item->renderInView(paint, kit::makeRect(0, 0, 612, 792), false);
    EXPECT_EQ(mine.customColors(), (std::vector<std::string>{"Spot Black", "Spot Red"}));
    EXPECT_TRUE(other.customColors().empty());
}

// The table expects: %%Baseline's second value comes out negated unless flip is set, while
// %%Translation's comes out negated either way; a Translation wins over a later Baseline; reading
// stops at the first value that is not a number, so "7 x 1 1" gives 7 then zeros; NaN, infinities
// and magnitudes such as 1e30 or -1e38 read as 0 while 1e-3 is kept; comments after %%EndComments
// are ignored.
TEST(EPSOffset, BaselineAndTranslationComments)
{
    setUpItemClasses();
    const struct {
        std::string comments;
        bool flip;
        float x, y, width, fourth;
    } cases[] = {
        {"%%Baseline: 0 12 0 0\n", false, 0, -12, 0, 0},
        {"%%Baseline: 0 12 0 0\n", true, 0, 12, 0, 0},
        {"%%Translation: 3 4 40 5\n", true, 3, -4, 40, 5},
        {"%%Translation: 3 4 40 5\n%%Baseline: 9 9 9 9\n", false, 3, -4, 40, 5},
        {"%%Baseline:\n", false, 0, 0, 0, 0},
        {"%%Baseline: 7 x 1 1\n", false, 7, 0, 0, 0},
        // Values that would break the line read as nothing.
        {"%%Baseline: nan inf 1e30 2\n", false, 0, 0, 0, 2},
        {"%%Translation: -1e38 1e-3 -inf 4\n", false, 0, -1e-3f, 0, 4},
        {"%%EndComments\n%%Baseline: 1 2 3 4\n", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto item = PlacedItem::initFromStream("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n" + c.comments +
                                               "%%EndComments\n");
        ASSERT_TRUE(item);
        // Starting at -1 shows that each output was written, since every expected value differs
        // from -1.
        float x = -1, y = -1, w = -1, f = -1;
        TextWordSpecial::getEPSOffset(item->bestRepresentationForDevice(), c.flip, &x, &y, &w, &f);
        EXPECT_FLOAT_EQ(x, c.x) << c.comments;
        EXPECT_FLOAT_EQ(y, c.y) << c.comments;
        EXPECT_FLOAT_EQ(w, c.width) << c.comments;
        EXPECT_FLOAT_EQ(f, c.fourth) << c.comments;
    }
    // A bitmap has no such comments; the four outputs are expected to add up to zero.
    kit::BitmapImageRep rep(4, 4, kit::BitmapImageRep::ColorModel::RGB, false);
    auto bitmap = PlacedItem::initFromStream(rep.TIFFRepresentation());
    float x = -1, y = -1, w = -1, f = -1;
    TextWordSpecial::getEPSOffset(bitmap->bestRepresentationForDevice(), false, &x, &y, &w, &f);
    EXPECT_EQ(x + y + w + f, 0.0f);
}

// Fixture that swaps the alert handler for a scripted one, given answers with pushAnswer and read
// back with shown and beeps; TearDown puts back the handler that was set before, and dir_ holds
// the files written.
class LineEndings : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpItemClasses();
        alerts_ = std::make_shared<kit::ScriptedAlertHandler>();
        previous_ = kit::setAlertHandler(alerts_);
    }
    void TearDown() override { kit::setAlertHandler(previous_); }

    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::shared_ptr<kit::AlertHandler> previous_;
    TempDir dir_;
};

// An EPS file written with carriage returns, one CR LF and a CR at its end.
const std::string kMacEPS = "%!PS-Adobe-3.0 EPSF-3.0\r%%BoundingBox: 0 0 20 10\r\n%%EndComments\r"
                            "0 0 1 setrgbcolor 0 0 20 10 rectfill\r";
// What kMacEPS becomes when converted: each lone CR and the one CR LF alike end up as a single LF.
const std::string kUnixEPS = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n%%EndComments\n"
                             "0 0 1 setrgbcolor 0 0 20 10 rectfill\n";

// The three answers: the default one converts the file in place and keeps the old bytes as path +
// ".orig"; the alternate one places the picture and leaves the file untouched; the other one
// cancels and makes no item.
TEST_F(LineEndings, TheUserChoosesToConvertContinueOrCancel)
{
    const struct {
        int answer;
        bool placed;
        std::string fileAfter;
        bool original;
    } cases[] = {
        {kit::AlertDefaultReturn, true, kUnixEPS, true},
        {kit::AlertAlternateReturn, true, kMacEPS, false},
        {kit::AlertOtherReturn, false, kMacEPS, false},
    };
    for (const auto& c : cases) {
        // The answer is part of the file name, so each case starts from a fresh file.
        const std::string path = dir_.file("mac" + std::to_string(c.answer) + ".eps");
        pictures::writeFile(path, kMacEPS);
        // Cleared before each case, so exactly one question and one beep are counted for this
        // call.
        alerts_->reset();
        alerts_->pushAnswer(c.answer);
        // Starts non-empty, so an empty error afterwards shows that cancelling wrote it.
        std::string error = "unset";
        auto item = PlacedItem::initWithContentsOfFile(path, true, &error);
        ASSERT_EQ(alerts_->shown().size(), 1u);
        EXPECT_EQ(alerts_->shown()[0].title, "Import");
        EXPECT_EQ(alerts_->beeps(), 1);
        EXPECT_EQ(bool(item), c.placed) << c.answer;
        if (!item) {
            EXPECT_EQ(error, ""); // cancelled: nothing more to tell
        }
        EXPECT_EQ(pictures::readFile(path), c.fileAfter);
        EXPECT_EQ(kit::FileManager::fileExistsAtPath(path + ".orig"), c.original);
        if (c.original) {
            EXPECT_EQ(pictures::readFile(path + ".orig"), kMacEPS);
        }
        // Only after conversion does the item hold the rewritten bytes.
        if (item && c.answer == kit::AlertDefaultReturn) { // the picture holds the converted file
            EXPECT_EQ(item->sourceImage()->data(), kUnixEPS);
        }
    }
}

// No question for a file with only LF ends, for one whose CR comes after the filler, or for one
// whose CRs come before "%!PS"; each time checkLineEndings returns true and the file is left as it
// was.
TEST_F(LineEndings, OnlyPostScriptWithCarriageReturnsNearItsStartIsAskedAbout)
{
    // 1100 filler bytes put the only CR LF beyond the stretch near the start that is examined.
    const std::string late = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n%%EndComments\n" +
                             std::string(1100, '%') + "\r\n";
    for (const std::string& data : {kUnixEPS, late, std::string("\r\r%!PS")}) {
        const std::string path = dir_.file("plain.eps");
        pictures::writeFile(path, data);
        alerts_->reset();
        EXPECT_TRUE(PlacedItem::checkLineEndings(path, nullptr));
        EXPECT_TRUE(alerts_->shown().empty());
        EXPECT_EQ(pictures::readFile(path), data);
    }
    // Files shorter than the window are read as far as they go.
    const std::string shortFile = dir_.file("short.eps");
    // Three bytes, "%!" and a CR: still asked about, though shorter than the window.
    pictures::writeFile(shortFile, "%!\r");
    alerts_->reset();
    // The alternate answer leaves the file as it is.
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    EXPECT_TRUE(PlacedItem::checkLineEndings(shortFile, nullptr));
    EXPECT_EQ(alerts_->shown().size(), 1u);
}

TEST_F(LineEndings, AFailedConversionLeavesTheFileWhereItWas)
{
    // The converted file cannot be written whole (the process may write no
    // file larger than a few bytes): the user's file must stay under its
    // own name, unchanged.
    const std::string path = dir_.file("big.eps");
    const std::string data = kMacEPS + std::string(4000, '%') + "\r";
    pictures::writeFile(path, data);
    // The file size limit is set in a child process, so the test process itself can still write
    // files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write beyond the limit fail with an error instead of ending the
        // process with the signal.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 100 bytes, while the converted file is over 4000, so it cannot
        // be written whole.
        struct rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto handler = std::make_shared<kit::ScriptedAlertHandler>();
        handler->pushAnswer(kit::AlertDefaultReturn);
        kit::setAlertHandler(handler);
        const bool placed = PlacedItem::checkLineEndings(path, nullptr);
        // The second alert, after the question, must carry the message "ConvertError", and
        // checkLineEndings must have returned false.
        const bool toldWhy = handler->shown().size() == 2 && handler->shown()[1].message == "ConvertError";
        // _exit leaves the child without running the test framework's exit handling; status 0
        // means both checks held.
        _exit(!placed && toldWhy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Back in the parent, the file must still hold its original bytes under its own name.
    EXPECT_EQ(pictures::readFile(path), data);
}

// Each damaged input must be refused with an error naming the reason, both when given as bytes and
// when read from a file.
TEST(DamagedPictures, AreRefusedWithAReasonAndMakeNoItem)
{
    setUpItemClasses();
    TempDir dir;
    // Builds an EPS whose header carries the given box line, or none, between the version line and
    // %%EndComments.
    auto withBox = [](const std::string& box) {
        return "%!PS-Adobe-3.0 EPSF-3.0\n" + box + "%%EndComments\n0 0 moveto\n";
    };
    // A little-endian TIFF directory of 20000 x 20000 pixels: 400 megapixels.
    std::string huge = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Appends the low byte first: 20000, which is 0x4E20, is written as 0x20 then 0x4E.
    auto put16 = [&](std::uint32_t v) { huge += char(v & 0xFF), huge += char(v >> 8 & 0xFF); };
    // The low 16 bits go first, so a 32-bit value also comes out little-endian.
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const std::uint32_t entries[][4] = {{256, 4, 1, 20000}, {257, 4, 1, 20000}, {258, 3, 1, 8}, {262, 3, 1, 1},
                                        {273, 4, 1, 8},     {277, 3, 1, 1},     {278, 4, 1, 20000}, {279, 4, 1, 1}};
    // The count written first, 8, matches the eight rows of entries.
    put16(8);
    for (const auto& e : entries)
        put16(e[0]), put16(e[1]), put32(e[2]), put32(e[3]);
    // Four zero bytes close the directory.
    put32(0);
    // A well-formed 64 x 64 TIFF; its first half makes the truncated case.
    kit::BitmapImageRep rep(64, 64, kit::BitmapImageRep::ColorModel::RGB, false);
    const std::string good = rep.TIFFRepresentation();
    const struct {
        const char* what;
        std::string data;
        const char* reason;
    } cases[] = {
        {"no box", withBox(""), "BoundingBox"},
        {"zero box", withBox("%%BoundingBox: 10 10 10 40\n"), "empty"},
        {"negative box", withBox("%%BoundingBox: 50 50 10 10\n"), "empty"},
        {"huge box", withBox("%%BoundingBox: 0 0 1000000 1000000\n"), "too large"},
        {"truncated TIFF", good.substr(0, good.size() / 2), "TIFF"},
        {"over the pixel budget", huge, "million pixels"},
        {"not a picture", "GIF89a......", "not a TIFF or EPS"},
        {"empty", "", "not a TIFF or EPS"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The expected reason is a substring of the error, checked the same way for the bytes and
        // for the file.
        EXPECT_FALSE(PlacedItem::initFromStream(c.data, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // One path, rewritten for each case.
        const std::string path = dir.file("damaged");
        pictures::writeFile(path, c.data);
        error.clear();
        EXPECT_FALSE(PlacedItem::initWithContentsOfFile(path, true, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // A path with nothing there and a path naming a folder are refused too, each with some error
    // text.
    EXPECT_FALSE(PlacedItem::initWithContentsOfFile(dir.file("nothing here"), true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PlacedItem::initWithContentsOfFile(dir.path().string(), true, &error)); // a folder
    EXPECT_FALSE(error.empty());
}

} // namespace
