// Pages of several columns opened from RTF: a page break ("\page", a
// paragraph's "\pagebb") and a section that begins a page ("\sbkpage", the
// default) start a new page, not the next column; "\sbkcol" starts the next
// column and "\sbknone" nothing. The pages as their writer lays them out.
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
