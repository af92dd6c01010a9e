// Pages of several columns opened from RTF: a page break ("\page", a
// paragraph's "\pagebb") and a section that begins a page ("\sbkpage", the
// default) start a new page, not the next column; "\sbkcol" and "\column"
// start the next column and "\sbknone" nothing; sections of other columns
// than the first's are told lost. The pages as their writer lays them out.
// - word_columns_breaks.rtf: by hand, as the commercial word processor
//   writes two-column pages with "\page" and sections that begin a page, a
//   column, or nothing.
// - sources/columns.fodt: two columns with a page break, converted by
//   LibreOffice in the test where it is installed, and its pages counted in
//   the PDF LibreOffice makes of it.

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/tests/ExportTestSupport.h"

#include "core/FileManager.h"
#include "foundation/ColumnStart.h"
#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextWord.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class RTFColumnBreaks : public ConvalaWordProcessorTest {
protected:
    ScrivlyDocument* open(const std::string& file) { return dynamic_cast<ScrivlyDocument*>(delegate_->openFile(file, true)); }

    static TextFlow* mainFlow(ScrivlyDocument& document)
    {
        TextItem* column = document.mainTextItemForPage(document.pageList().pageAt(0));
        return column ? column->flow() : nullptr;
    }

    static int pages(ScrivlyDocument& document)
    {
        if (TextFlow* flow = mainFlow(document))
            flow->completeLayout();
        return document.pageList().numPages();
    }

    // The paragraph whose first word is `first`: its column start, and the
    // page and left edge of the column it begins in.
    struct Start {
        short columnStart = -1;
        int page = -1;
        float left = -1;
    };
    static Start startOf(ScrivlyDocument& document, const std::string& first)
    {
        Start start;
        TextFlow* flow = mainFlow(document);
        for (int p = 0; flow && p < flow->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow->paragraphAtIndex(p);
            const TextWord* word = paragraph->firstWord();
            std::string letters;
            for (int l = 0; word && l < int(word->length()); ++l)
                letters += *word->charAtIndex(l);
            if (letters != first)
                continue;
            start.columnStart = paragraph->paragraphStyle()->columnStart();
            if (const TextColumn* column = paragraph->firstItem()) {
                for (int i = 0; i < document.pageList().numPages(); ++i)
                    if (document.pageList().pageAt(i) == column->page())
                        start.page = i;
                start.left = column->frame().origin.x;
            }
            return start;
        }
        return start;
    }
};

TEST_F(RTFColumnBreaks, PageAndSectionBreaksBeginAPageWhateverTheColumns)
{
    ScrivlyDocument* document = open(std::string(SCRIVLY_FIXTURES_DIR) + "/word_columns_breaks.rtf");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->columnCount(), 2);
    // As the writer lays it out, and LibreOffice: three pages, the column
    // section's text in the third page's second column.
    EXPECT_EQ(pages(*document), 3);
    const Start first = startOf(*document, "First");
    const Start second = startOf(*document, "Second");
    const Start third = startOf(*document, "Third");
    const Start next = startOf(*document, "Next");
    const Start straight = startOf(*document, "Straight");
    EXPECT_EQ(first.page, 0);
    EXPECT_EQ(second.columnStart, StyleColumnStartNextPage);
    EXPECT_EQ(second.page, 1);
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(third.columnStart, StyleColumnStartNextPage);
    EXPECT_EQ(third.page, 2);
    EXPECT_EQ(third.left, first.left);
    EXPECT_EQ(next.columnStart, StyleColumnStartNextColumn);
    EXPECT_EQ(next.page, 2);
    EXPECT_GT(next.left, third.left);
    EXPECT_EQ(straight.columnStart, 0);
    EXPECT_EQ(straight.page, 2);
}

TEST_F(RTFColumnBreaks, PageBreaksSurviveSavingAsRTFAndOpeningAgain)
{
    ScrivlyDocument* document = open(std::string(SCRIVLY_FIXTURES_DIR) + "/word_columns_breaks.rtf");
    ASSERT_NE(document, nullptr);
    const int before = pages(*document);
    const std::string saved = path("saved.rtf");
    document->setFileFormat(ScrivlyDocumentSaveMethods::RTFFormat);
    ASSERT_EQ(ScrivlyDocumentSaveMethods::saveForeignFile(*document, saved, true),
              ScrivlyDocumentSaveMethods::Written);
    ScrivlyDocument* back = open(saved);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pages(*back), before);
    EXPECT_EQ(startOf(*back, "Second").columnStart, StyleColumnStartNextPage);
}

// "\column" ends its column: what follows begins the next one on the same
// page, as the commercial word processor writes it inside a paragraph and
// as LibreOffice writes it before one.
TEST_F(RTFColumnBreaks, AColumnBreakBeginsTheNextColumn)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\\paperw12240\\paperh15840"
                             "\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\cols2\\colsx720 ";
    const std::pair<const char*, std::string> files[] = {
        {"word.rtf", head + "\\pard\\plain\\f0\\fs24 Left words.\\column Right words.\\par Below right.\\par}"},
        {"libreoffice.rtf", head + "\\pard\\plain \\f0\\fs24{\\loch Left words.}\\par \\column\\pard\\plain "
                                   "\\f0\\fs24{\\loch Right words.}\\par \\pard\\plain \\f0\\fs24{\\loch Below right.}"
                                   "\\par }"},
    };
    for (const auto& [name, rtf] : files) {
        SCOPED_TRACE(name);
        std::ofstream(path(name), std::ios::binary) << rtf;
        const std::size_t alerts = alerts_->shown().size();
        ScrivlyDocument* document = open(path(name));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(alerts_->shown().size(), alerts);
        EXPECT_EQ(document->columnCount(), 2);
        EXPECT_EQ(pages(*document), 1);
        const Start left = startOf(*document, "Left");
        const Start right = startOf(*document, "Right");
        const Start below = startOf(*document, "Below");
        EXPECT_EQ(left.page, 0);
        EXPECT_EQ(right.columnStart, StyleColumnStartNextColumn);
        EXPECT_EQ(right.page, 0);
        EXPECT_GT(right.left, left.left);
        EXPECT_EQ(below.columnStart, 0);
        EXPECT_EQ(below.left, right.left);
    }
}

// The pages have one count of columns. A file whose sections differ (as
// LibreOffice writes a section of two columns and one of three among
// pages of one) keeps its first section's, and the user is told that the
// others were not kept; sections that agree lose nothing.
TEST_F(RTFColumnBreaks, SectionsOfOtherColumnsKeepTheFirstsAndTellTheUser)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\\paperh16838\\paperw11906"
                             "\\margl1134\\margr1134\\margt1440\\margb1134";
    const auto section = [](const char* words, const char* text) {
        return std::string("\\sect\\sectd\\sbknone") + words + "\\pard\\plain \\f0\\fs24{\\loch " + text +
               "}\\par ";
    };
    const struct {
        const char* name;
        std::string rtf;
        int columns;
        bool told;
    } files[] = {
        {"one_two_three_one.rtf",
         head + "\\sectd\\sbknone\\pard\\plain \\f0\\fs24{\\loch One column first.}\\par " +
             section("\\cols2\\colsx340", "Two columns.") + section("\\cols3\\colsx340", "Three columns.") +
             section("", "One again.") + "}",
         1, true},
        {"two_then_one.rtf",
         head + "\\sectd\\cols2\\colsx720\\pard\\plain \\f0\\fs24 Two first.\\par " + section("", "One after.") + "}",
         2, true},
        {"two_and_two.rtf",
         head + "\\sectd\\cols2\\colsx720\\pard\\plain \\f0\\fs24 Two first.\\par " +
             section("\\cols2\\colsx720", "Two after.") + "}",
         2, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::ofstream(path(f.name), std::ios::binary) << f.rtf;
        const std::size_t alerts = alerts_->shown().size();
        ScrivlyDocument* document = open(path(f.name));
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->columnCount(), f.columns);
        EXPECT_EQ(alerts_->shown().size(), alerts + (f.told ? 1 : 0));
    }
}

TEST_F(RTFColumnBreaks, LibreOfficesTwoColumnPagesWithAPageBreakOpenInItsPageCount)
{
    if (!convala_test::haveProgram("soffice") || !convala_test::haveProgram("pdfinfo"))
        GTEST_SKIP() << "needs LibreOffice and pdfinfo";
    const std::string source = std::string(SCRIVLY_FIXTURES_DIR) + "/sources/columns.fodt";
    for (const char* to : {"rtf", "pdf"}) {
        int status = 0;
        convala_test::runProgram("cd '" + path("") + "' && HOME='" + path("") +
                                     "' soffice --headless -env:UserInstallation=file://" + path("profile") +
                                     " --convert-to " + to + " --outdir '" + path("") + "' '" + source +
                                     "' >/dev/null 2>&1",
                                 &status);
        ASSERT_EQ(status, 0) << to;
    }
    int status = 0;
    const std::string info = convala_test::runProgram("pdfinfo '" + path("columns.pdf") + "'", &status);
    ASSERT_EQ(status, 0);
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    const int theirs = std::atoi(info.c_str() + at + 6);
    ScrivlyDocument* document = open(path("columns.rtf"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->columnCount(), 2);
    EXPECT_EQ(pages(*document), theirs);
}

} // namespace
