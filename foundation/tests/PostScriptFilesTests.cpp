/*
 * Exercises the PostScript helpers. countPostScriptPages reads a page count from DSC comments;
 * splitPostScriptFile writes chosen pages as single-page files named by pageFileName; the resource
 * senders push files from the folder named by SCRIVLY_RESOURCES into the current draw context.
 * Inputs are fixtures or temporary files written per test. Each split page file is read back and
 * searched for its rewritten header, trailer and body, and PSSplitResult is checked for its
 * status, the number of pages written and the Quark flag.
 */
#include "foundation/tests/DefaultsFolder.h"

#include "foundation/FileManagerExtensions.h"
#include "foundation/PostScriptFiles.h"
#include "graphics/RecordingContext.h"

#include <cstdlib>

namespace {

std::string fixture(const std::string& name) { return std::string(SCRIVLY_FIXTURES_DIR) + "/" + name; }

// Returns a marker when the page file is missing, so the find() checks on it fail instead of
// matching.
std::string readPage(const std::string& name, int page)
{
    return kit::FileManager::contentsAtPath(pageFileName(name, page)).value_or("<missing>");
}

// Each call gets a new unique path, so a test can write several inputs without clashing. A failed
// write is recorded, but the path is still returned.
std::string writeTemp(const std::string& prefix, const std::string& bytes)
{
    const std::string path = kit::FileManager::uniqueTemporaryPath(prefix);
    EXPECT_TRUE(kit::FileManager::writeFileAtomically(path, bytes));
    return path;
}

// Counts overlapping matches as well, because the search restarts one byte after each hit: "aa" in
// "aaa" gives 2.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(FoundationPostScriptFiles, CountsPagesFromTheComments)
{
    struct Case {
        const char* file;
        int pages;
    };
    // Inputs with no usable count, such as plain text or a file that does not exist, count as one
    // page instead of failing.
    const Case cases[] = {
        {"three-pages.ps", 3}, {"atend.ps", 7}, {"nested.ps", 2},
        {"no-trailer.ps", 2},  {"not-postscript.txt", 1}, {"does-not-exist.ps", 1},
    };
    // Stderr is captured across all the cases, and at least one of them must print "Can't Count
    // Pages in ".
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_EQ(countPostScriptPages(fixture(c.file)), c.pages) << c.file;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't Count Pages in "), std::string::npos);
}

TEST(FoundationPostScriptFiles, CountingSkipsBinaryDataAndNeedsALineEnd)
{
    // Binary bytes that look like a page count must not be read as one.
    const std::string binary = "%!PS\n%%Pages: (atend)\n%%BeginBinary: 14\n\n%%Pages: 40\n\n%%EndBinary\n%%Pages: 5\n";
    // The 14 declared bytes cover exactly the "%%Pages: 40" line and its blank lines, so that
    // count is skipped, and the 5 after %%EndBinary answers the (atend) header.
    EXPECT_EQ(countPostScriptPages(writeTemp("bin", binary)), 5);
    // A 602-byte first line makes the count fall back to 1, even though a valid "%%Pages: 4"
    // follows it.
    EXPECT_EQ(countPostScriptPages(writeTemp("long", "%!" + std::string(600, 'x') + "\n%%Pages: 4\n")), 1);
    // A bare carriage return ends a line, so this file counts 6 pages.
    EXPECT_EQ(countPostScriptPages(writeTemp("cr", "%!PS\r%%Pages: 6\r")), 6);
    // An empty file and an explicit count of 0 both give 1 rather than 0.
    EXPECT_EQ(countPostScriptPages(writeTemp("empty", "")), 1);
    EXPECT_EQ(countPostScriptPages(writeTemp("zero", "%!PS\n%%Pages: 0\n")), 1);
}

TEST(FoundationPostScriptFiles, SplitsTheAskedPagesIntoSinglePageFiles)
{
    const std::string name = "/somewhere/three-split.ps";
    // After the output name come the first page and the number of pages, here pages 2 and 3, then
    // the table size. Page 1's file must not appear.
    ASSERT_EQ(splitPostScriptFile(fixture("three-pages.ps"), name, 2, 2, 10).status, PSSplitDone);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName(name, 1)));
    // Page files go under tempPath() whatever directory the name carries: only its last component
    // is kept, with _p<page>.ps appended.
    EXPECT_EQ(pageFileName(name, 2), tempPath() + "/three-split.ps_p2.ps");
    for (int p : {2, 3}) {
        SCOPED_TRACE(p);
        const std::string page = readPage(name, p);
        EXPECT_EQ(page.rfind("%!PS-Adobe-3.0\n", 0), 0u);
        EXPECT_NE(page.find("%%Pages:1 \n%%BoundingBox"), std::string::npos); // header rewritten in place
        EXPECT_NE(page.find("/setup-def 2 def\n%%EndSetup\n"), std::string::npos);
        EXPECT_NE(page.find("% PAGE " + std::to_string(p) + " here\n"), std::string::npos);
        EXPECT_NE(page.find(" % renumbered to single-page\n /=print /pop load def\n"), std::string::npos);
        // Each output is page 1 of 1 in its own file and holds exactly one showpage.
        EXPECT_NE(page.find("%%Page: 1 1\n"), std::string::npos);
        EXPECT_NE(page.find("\n%%Trailer\n%%Pages: 1\n%%BoundingBox: 10 20 300 400\n"), std::string::npos);
        EXPECT_EQ(occurrences(page, "showpage"), 1u);
    }
    EXPECT_NE(readPage(name, 2).find("(page two) show"), std::string::npos);
    EXPECT_NE(readPage(name, 3).find("(page three) show"), std::string::npos);
    EXPECT_EQ(readPage(name, 3).find("(page two)"), std::string::npos);
}

TEST(FoundationPostScriptFiles, LastPageWithoutTrailerKeepsItsContent)
{
    const std::string name = "no-trailer-split.ps";
    // The last page has no trailer after it, so its content must run to the end of the source
    // without being cut off.
    ASSERT_EQ(splitPostScriptFile(fixture("no-trailer.ps"), name, 1, 2, 10).status, PSSplitDone);
    const std::string last = readPage(name, 2);
    EXPECT_NE(last.find("(last page has no trailer) show\nshowpage\n"), std::string::npos);
    const std::string first = readPage(name, 1);
    EXPECT_NE(first.find("(first) show"), std::string::npos);
    EXPECT_EQ(first.find("(last page"), std::string::npos);
    // The unknown box is announced as coming at the end, and the default follows the trailer.
    EXPECT_NE(first.find("%%BoundingBox: (atend)\n"), std::string::npos);
    EXPECT_NE(first.find("%%Pages: 1\n%%BoundingBox: 0 0 612 792\n"), std::string::npos);
}

TEST(FoundationPostScriptFiles, PagesBeyondThoseFoundAreNotWritten)
{
    const std::string name = "bounded-split.ps";
    // Pages 2 to 6 are asked of a three-page file: pages 2 and 3 are written, and the result is
    // missing pages, not a failure.
    PSSplitResult r = splitPostScriptFile(fixture("three-pages.ps"), name, 2, 5, 10);
    EXPECT_EQ(r.status, PSSplitMissingPages);
    EXPECT_EQ(r.pagesWritten, 2);
    EXPECT_FALSE(r.complete());
    EXPECT_TRUE(kit::FileManager::fileExistsAtPath(pageFileName(name, 3)));
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName(name, 4)));
    // A table with room for one page records only the first.
    const std::string small = "small-table.ps";
    // With room for one page, the first page file must end after its own showpage instead of
    // running on into page two.
    r = splitPostScriptFile(fixture("three-pages.ps"), small, 1, 3, 1);
    EXPECT_EQ(r.status, PSSplitMissingPages);
    EXPECT_EQ(r.pagesWritten, 1);
    EXPECT_NE(readPage(small, 1).find("(page one) show\nshowpage\n"), std::string::npos);
    EXPECT_EQ(readPage(small, 1).find("(page two)"), std::string::npos);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName(small, 2)));
    // Nothing asked, nothing written; page numbers start at 1.
    r = splitPostScriptFile(fixture("three-pages.ps"), "none.ps", 0, 0, 10);
    EXPECT_EQ(r.status, PSSplitDone);
    EXPECT_EQ(r.pagesWritten, 0);
    // Starting at page 0 writes neither page 0 nor page 1, even though page 1 lies inside the span
    // asked for.
    r = splitPostScriptFile(fixture("three-pages.ps"), "page-zero.ps", 0, 2, 10);
    EXPECT_EQ(r.status, PSSplitMissingPages);
    EXPECT_EQ(r.pagesWritten, 0);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName("page-zero.ps", 0)));
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName("page-zero.ps", 1)));
}

TEST(FoundationPostScriptFiles, AnnouncedPagesThatAreMissingAreReported)
{
    // The count a drop reads announces three pages; the file holds two.
    const std::string file = "%!PS\n%%Pages: 3\n%%EndProlog\n%%Page: 1 1\n(a)\n%%Page: 2 2\n(b)\n%%Trailer\n";
    const std::string path = writeTemp("announced", file);
    const std::string name = "announced-split.ps";
    // The count comes from the header's "%%Pages: 3", not from the two %%Page sections actually
    // present.
    const int asked = countPostScriptPages(path);
    ASSERT_EQ(asked, 3);
    const PSSplitResult r = splitPostScriptFile(path, name, 1, asked, 10);
    EXPECT_EQ(r.status, PSSplitMissingPages);
    EXPECT_EQ(r.pagesWritten, 2);
    EXPECT_FALSE(r.fromQuarkXPress);
    // Exactly the first pagesWritten page files exist, so page 3's file must be absent.
    for (int p = 1; p <= asked; ++p)
        EXPECT_EQ(kit::FileManager::fileExistsAtPath(pageFileName(name, p)), p <= r.pagesWritten) << p;
}

TEST(FoundationPostScriptFiles, APageFileThatCannotBeWrittenStopsTheSplit)
{
    // A folder with something in it where page 2's file would go.
    const std::string name = "blocked-split.ps";
    const std::string blocked = pageFileName(name, 2);
    // The file inside makes the directory non-empty, so the page file cannot take its place and
    // writing page 2 fails.
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(blocked));
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(blocked + "/keep", "x"));
    const PSSplitResult r = splitPostScriptFile(fixture("three-pages.ps"), name, 1, 3, 10);
    // A write failure ends the split: page 1 stays on disk, page 3 is not written, and
    // pagesWritten counts only page 1.
    EXPECT_EQ(r.status, PSSplitFailed);
    EXPECT_EQ(r.pagesWritten, 1);
    EXPECT_TRUE(kit::FileManager::fileExistsAtPath(pageFileName(name, 1)));
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName(name, 3)));
}

TEST(FoundationPostScriptFiles, UnreadableOrUnsplittableInputIsAFailure)
{
    testing::internal::CaptureStderr();
    // A source that is missing fails and prints "Can't Split ".
    EXPECT_EQ(splitPostScriptFile(fixture("missing.ps"), "missing.ps", 1, 1, 10).status, PSSplitFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't Split "), std::string::npos);
    // A 702-byte input with no line end at all cannot be split and writes nothing.
    const PSSplitResult noLineEnd =
        splitPostScriptFile(writeTemp("noeol", "%!" + std::string(700, ' ')), "noeol.ps", 1, 1, 10);
    EXPECT_EQ(noLineEnd.status, PSSplitFailed);
    EXPECT_EQ(noLineEnd.pagesWritten, 0);
}

TEST(FoundationPostScriptFiles, NestedDocumentsAreSkipped)
{
    const std::string name = "nested-split.ps";
    // The inner document's %%Pages and %%Page comments stay as body text of outer page 1 instead
    // of starting new pages.
    ASSERT_EQ(splitPostScriptFile(fixture("nested.ps"), name, 1, 2, 10).status, PSSplitDone);
    const std::string first = readPage(name, 1);
    EXPECT_NE(first.find("%%Pages: 3\n%%Page: 1 1\n(inner) show\n%%EndDocument\n(outer one) show\n"),
              std::string::npos);
    EXPECT_NE(readPage(name, 2).find("(outer two) show"), std::string::npos);
}

TEST(FoundationPostScriptFiles, QuarkFilesGetTheShorterHeaderAfterTheirFirstPage)
{
    const std::string name = "quark-split.ps";
    // A Quark source reports its own status in place of PSSplitDone. fromQuarkXPress carries that
    // fact separately, so it survives a missing-pages status.
    const PSSplitResult r = splitPostScriptFile(fixture("quark.ps"), name, 1, 2, 10);
    ASSERT_EQ(r.status, PSSplitQuarkXPress);
    EXPECT_TRUE(r.fromQuarkXPress);
    EXPECT_EQ(r.pagesWritten, 2);
    // Asked for more pages than it has, it is still known as a Quark file.
    const PSSplitResult more = splitPostScriptFile(fixture("quark.ps"), "quark-more.ps", 1, 5, 10);
    EXPECT_EQ(more.status, PSSplitMissingPages);
    EXPECT_TRUE(more.fromQuarkXPress);
    // The /docsetup definition appears only in the first page file, and the later pages get the
    // shorter header.
    EXPECT_NE(readPage(name, 1).find("/docsetup 1 def"), std::string::npos);
    EXPECT_EQ(readPage(name, 2).find("/docsetup 1 def"), std::string::npos);
    EXPECT_NE(readPage(name, 2).find("(q2) show"), std::string::npos);
}

TEST(FoundationPostScriptFiles, LineEndsBecomeLineFeedsButBinaryBytesStay)
{
    // The binary block holds CR, CRLF and a fake "%%Page: 9 9" line of its own, and 17 is its full
    // length.
    const std::string binaryData = std::string("\r\x01\r\n%%Page: 9 9\r\xff", 17);
    std::string file = "%!PS\r%%Pages: 2\r%%EndProlog\r%%Page: 1 1\r(one)\r%%BeginBinary: " +
                       std::to_string(binaryData.size()) + "\r" + binaryData + "\r%%EndBinary\r" +
                       "%%BeginData: 3 Binary Bytes\r\r\r\r\r%%EndData\r%%Page: 2 2\r(two)\r%%Trailer\r";
    const std::string name = "binary-split.ps";
    ASSERT_EQ(splitPostScriptFile(writeTemp("binary", file), name, 1, 2, 10).status, PSSplitDone);
    const std::string first = readPage(name, 1);
    // Bytes inside BeginBinary are copied unchanged while the CRs around the block become LFs. The
    // fake page comment must not produce a page 9 file.
    EXPECT_NE(first.find("(one)\n%%BeginBinary: 17\n" + binaryData + "\n%%EndBinary\n"), std::string::npos);
    // For BeginData, the line end after the header becomes LF, the three data bytes (all CR) are
    // kept, and the line end after them becomes LF.
    EXPECT_NE(first.find("%%BeginData: 3 Binary Bytes\n\r\r\r\n%%EndData\n"), std::string::npos);
    EXPECT_EQ(first.find("(two)"), std::string::npos);
    EXPECT_NE(readPage(name, 2).find("(two)\n"), std::string::npos);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(pageFileName(name, 9)));
}

TEST(FoundationPostScriptFiles, PageCountRewriteKeepsTheLineEnd)
{
    const std::string name = "short-pages.ps";
    // The bare "%%Pages:" has no number and is left alone. Only "%%Pages:7" is rewritten, to
    // "%%Pages:1" with no space added and its LF kept.
    const std::string file = "%!PS\n%%Pages:\n%%Pages:7\n%%EndProlog\n%%Page: 1 1\nx\n%%Trailer\n";
    ASSERT_EQ(splitPostScriptFile(writeTemp("short", file), name, 1, 1, 10).status, PSSplitDone);
    EXPECT_EQ(readPage(name, 1).rfind("%!PS\n%%Pages:\n%%Pages:1\n%%EndProlog\n", 0), 0u);
}

class FoundationPostScriptResources : public ::testing::Test {
protected:
    // Points SCRIVLY_RESOURCES at a new folder holding only dropshadow1.ps, after saving the old
    // value for TearDown.
    void SetUp() override
    {
        folder_ = kit::FileManager::uniqueTemporaryPath("resources");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(folder_ + "/dropshadow1.ps", "% shadow\n/sh 1 def\n"));
        const char* old = std::getenv("SCRIVLY_RESOURCES");
        // An unset variable is saved as empty, so TearDown sets it to an empty string rather than
        // unsetting it.
        saved_ = old ? old : "";
        setenv("SCRIVLY_RESOURCES", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("SCRIVLY_RESOURCES", saved_.c_str(), 1);
        kit::FileManager::removeFileAtPath(folder_);
    }
    std::string folder_, saved_;
};

TEST_F(FoundationPostScriptResources, SendsResourcesUnchangedAndNamesMissingOnes)
{
    kit::RecordingContext context;
    // While the scope lives, the sends below are recorded in context, which is what lastOp reads.
    kit::DrawContext::Scope scope(context);
    EXPECT_TRUE(sendDropShadowDict());
    ASSERT_NE(context.lastOp(), nullptr);
    EXPECT_EQ(context.lastOp()->name, "sendPostScript");
    EXPECT_EQ(context.lastOp()->text, "% shadow\n/sh 1 def\n");
    // dropshadow2.ps is not in the folder: the send returns false but still emits a PostScript
    // line naming the missing file.
    EXPECT_FALSE(sendDropShadowEnd());
    EXPECT_EQ(context.lastOp()->text, "(dropshadow2.ps) LAYVANE_MISSING_FILE_ERROR\n");
}

} // namespace
