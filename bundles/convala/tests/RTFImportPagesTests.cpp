// The word processor's share of an RTF read: headers and footers, margins,
// paper, columns and page numbers, applied while a file is opened.

#include "ImportTestSupport.h"

#include "core/FileWrapper.h"

using namespace convala_test;

namespace {

// Fixture for page set-up: header and footer columns are reached through the markers that the
// masters keep, and the main column through RTFLayoutPageSetup.
class RTFImportPages : public ImportTest {
protected:
    // Collects the TextItem each marker refers to, in the masters' order, and skips markers whose
    // object is not a TextItem.
    std::vector<TextItem*> columns(bool header) const
    {
        std::vector<TextItem*> found;
        for (TextWordSpecial* marker : header ? document_->masters().headers() : document_->masters().footers())
            if (auto* column = dynamic_cast<TextItem*>(marker->objectReference()))
                found.push_back(column);
        return found;
    }
    // The main master column's frame; margins show in its origin and size.
    kit::Rect mainFrame() const { return RTFLayoutPageSetup::mainMasterColumn(*document_)->frame(); }
};

TEST_F(RTFImportPages, HeaderAndFooterGroupsFillColumnsOfTheirOwn)
{
    // The third argument, true, reads the RTF as a file being opened; the paste test, which leaves
    // it out, keeps the pages. \chpgn in a header becomes a page-number mark.
    ASSERT_TRUE(import("{\\rtf1{\\headerl Left \\chpgn\\par}{\\headerr Right\\par}{\\footerf First}Body\\par}", nullptr,
                       true));
    // The markers stand at the main text's caret, before the body.
    const std::string main = text();
    EXPECT_EQ(main.find("<header>"), 0u) << main;
    EXPECT_NE(main.find("<footer>"), std::string::npos) << main;
    EXPECT_EQ(main.substr(main.size() - 5), "Body\n") << main;
    const std::vector<TextItem*> headers = columns(true);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(textOf(headers[0]->flow()), "Left <page#>\n");
    // masterFlags as this test expects them: \headerl gives 1, \headerr 2 and \footerf 3.
    EXPECT_EQ(headers[0]->masterFlags(), 1);
    EXPECT_EQ(textOf(headers[1]->flow()), "Right\n");
    EXPECT_EQ(headers[1]->masterFlags(), 2);
    const std::vector<TextItem*> footers = columns(false);
    ASSERT_EQ(footers.size(), 1u);
    // The footer group has no \par, so its text ends without a newline.
    EXPECT_EQ(textOf(footers[0]->flow()), "First");
    EXPECT_EQ(footers[0]->masterFlags(), 3);
    // The main text goes on in the main column.
    EXPECT_EQ(document_->selection().activeTextItem(), column_);
    // Without "\margt" the body starts at RTF's default top margin, or 2
    // points below sized headers that reach past it.
    EXPECT_FLOAT_EQ(mainFrame().origin.y,
                    std::max(72.0f, document_->masters().headerFrame().origin.y +
                                        document_->masters().headerFrame().size.height + 2));
}

TEST_F(RTFImportPages, AHeaderInsideAHeaderIsSkippedAndTheOuterOneKept)
{
    bool lost = false;
    // The \footer nested in the header is skipped along with its text, and the loss is reported.
    // The two spaces in "Outer  more" are the ones on either side of it.
    ASSERT_TRUE(import("{\\rtf1{\\header Outer {\\footer Inner\\par} more\\par}Body}", &lost, true));
    EXPECT_TRUE(lost);
    const std::vector<TextItem*> headers = columns(true);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(textOf(headers[0]->flow()), "Outer  more\n");
    EXPECT_TRUE(columns(false).empty());
    EXPECT_EQ(document_->selection().activeTextItem(), column_);
    // Only a header marker stands before the body, because the nested footer made no footer.
    EXPECT_EQ(text(), "<header>Body");
}

TEST_F(RTFImportPages, MarginsPaperAndPageNumbersWhileOpening)
{
    // In twips, 11906 by 16838 is 595.3 by 841.9 points. \landscape sets the orientation but
    // leaves the sizes unswapped. The margins 1440/1080/1800/720 make 72/54/90/36, \pgnlcrm gives
    // format 1 and \deftab360 gives 18 points.
    ASSERT_TRUE(import("{\\rtf1\\paperw11906\\paperh16838\\margl1440\\margr1080\\margt1800\\margb720"
                       "\\landscape\\pgnstarts5\\pgnlcrm\\deftab360 x}",
                       nullptr, true));
    EXPECT_NEAR(document_->pageList().pageSize().width, 595.3f, 0.01f);
    EXPECT_NEAR(document_->pageList().pageSize().height, 841.9f, 0.01f);
    for (const auto& page : document_->pageList().pages())
        EXPECT_EQ(page->pageRect().size.width, document_->pageList().pageSize().width);
    const kit::Rect main = mainFrame();
    EXPECT_FLOAT_EQ(main.origin.x, 72.0f);
    EXPECT_NEAR(main.origin.x + main.size.width, 595.3f - 54.0f, 0.01f);
    EXPECT_FLOAT_EQ(main.origin.y, 90.0f);
    EXPECT_NEAR(main.origin.y + main.size.height, 841.9f - 36.0f, 0.01f);
    EXPECT_EQ(document_->settings().printInfo().orientation, 1);
    EXPECT_EQ(document_->pageList().firstPageNum(), 5);
    EXPECT_EQ(document_->pageList().pageNumberFormat(), 1);
    EXPECT_FLOAT_EQ(document_->settings().defaultTabSpacing(), 18.0f);
}

// LibreOffice's pages begin their header at "\margt" and the body at the
// section's "\margtsxn", below the header: the body starts there, not on
// the header. A later section's margins are not the pages'.
TEST_F(RTFImportPages, TheBodyBeginsAtTheSectionsMarginBelowItsHeader)
{
    // \margt1440 puts the header at 72 points, and the section's \margtsxn1723 puts the body at
    // 86.15. The 1134-twip sides are 56.7 points. The second section's \marglsxn2000 and
    // \margtsxn3000 (100 and 150 points) must not move the main column.
    ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\\paperh16838\\paperw11906"
                       "\\margl1134\\margr1134\\margt1440\\margb1134\\sectd\\sbknone\\pgwsxn11906\\pghsxn16838"
                       "\\marglsxn1134\\margrsxn1134\\margtsxn1723\\headery1440\\margbsxn1134"
                       "{\\header\\pard\\plain \\f0\\fs24{\\loch Kopfzeile}\\par }"
                       "\\pard\\plain \\f0\\fs24{\\loch Body words.}\\par "
                       "\\sect\\sectd\\sbknone\\marglsxn2000\\margtsxn3000\\pard\\plain{\\loch After.}\\par }",
                       nullptr, true));
    const kit::Rect main = mainFrame();
    EXPECT_FLOAT_EQ(main.origin.y, 86.15f);
    EXPECT_FLOAT_EQ(main.origin.x, 56.7f);
    EXPECT_NEAR(main.origin.y + main.size.height, 841.9f - 56.7f, 0.01f);
    const std::vector<TextItem*> headers = columns(true);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_FLOAT_EQ(headers[0]->frame().origin.y, 72.0f);
    // The header's bottom must stay at or above where the body begins.
    EXPECT_LE(headers[0]->frame().origin.y + headers[0]->frame().size.height, main.origin.y);
}

TEST_F(RTFImportPages, PastedRTFLeavesThePagesAlone)
{
    const kit::Rect before = mainFrame();
    // Imported as a paste: the paper, margin, first-page and tab words are ignored, so the width
    // stays 612, the first page 1 and tabs 36 points.
    ASSERT_TRUE(import("{\\rtf1\\paperw5000\\margl2880\\pgnstarts9\\deftab100{\\header H}x}"));
    EXPECT_EQ(document_->pageList().pageSize().width, 612.0f);
    EXPECT_EQ(mainFrame().origin.x, before.origin.x);
    EXPECT_EQ(document_->pageList().firstPageNum(), 1);
    EXPECT_FLOAT_EQ(document_->settings().defaultTabSpacing(), 36.0f);
    // Header groups still make headers.
    EXPECT_EQ(columns(true).size(), 1u);
}

TEST_F(RTFImportPages, AbsurdPagesAreClampedAndMarginsKeptInside)
{
    // Each case gives its words and the range the page width must fall in. Every case is absurd,
    // so each must report a loss.
    const struct {
        const char* words;
        float minWidth, maxWidth;
    } cases[] = {
        {"\\paperw0\\paperh0", RTFImportMethods::MinPageSide, RTFImportMethods::MinPageSide},
        {"\\paperw2000000000\\paperh2000000000", RTFImportMethods::MaxPageSide, RTFImportMethods::MaxPageSide},
        {"\\margl10000\\margr10000", 612.0f, 612.0f},
        {"\\margl-5000\\margr-5000\\margt90000\\margb90000", 612.0f, 612.0f},
        // A header or footer taller than the paper its group shrinks.
        {"{\\header A\\par B\\par C\\par D\\par E\\par F\\par G\\par\\paperh100}", 612.0f, 612.0f},
        {"{\\footer A\\par B\\par C\\par D\\par E\\par F\\par G\\par\\paperh100}", 612.0f, 612.0f},
        {"\\paperh1440{\\header A\\par B\\par C\\par D\\par E\\par F\\par G\\par}", 612.0f, 612.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        fresh();
        bool lost = false;
        ASSERT_TRUE(import(std::string("{\\rtf1") + c.words + " x}", &lost, true));
        EXPECT_TRUE(lost);
        const kit::Size page = document_->pageList().pageSize();
        EXPECT_GE(page.width, c.minWidth);
        EXPECT_LE(page.width, c.maxWidth);
        const kit::Rect main = mainFrame();
        // Whatever the words, the main frame must lie inside the page and keep at least
        // MinColumnWidth both wide and high.
        EXPECT_GE(main.origin.x, 0.0f);
        EXPECT_GE(main.origin.y, 0.0f);
        EXPECT_GE(main.size.width, RTFImportMethods::MinColumnWidth);
        EXPECT_GE(main.size.height, RTFImportMethods::MinColumnWidth);
        EXPECT_LE(main.origin.x + main.size.width, page.width);
        EXPECT_LE(main.origin.y + main.size.height, page.height);
        // Header and footer frames must also stay within the page's height.
        for (bool header : {true, false})
            for (TextItem* column : columns(header)) {
                const kit::Rect frame = column->frame();
                EXPECT_GE(frame.origin.y, 0.0f);
                EXPECT_LE(frame.origin.y + frame.size.height, page.height);
            }
    }
}

// A page set-up that reports the columns it is given.
class ColumnProbe : public RTFLayoutPageSetup {
public:
    // Passes the count and gutter to the base set-up, then records them in the test's variables,
    // which must outlive the probe.
    ColumnProbe(LayoutDocument& document, int* count, float* gutter)
        : RTFLayoutPageSetup(document), count_(count), gutter_(gutter)
    {
    }
    void resetDocumentColumnCount(int count, float gutter) override
    {
        RTFLayoutPageSetup::resetDocumentColumnCount(count, gutter);
        *count_ = count;
        *gutter_ = gutter;
    }

private:
    int* count_;
    float* gutter_;
};

TEST_F(RTFImportPages, ColumnsAreCappedAtAMinimumWidth)
{
    int count = 0;
    float gutter = 0;
    // Swaps the global maker for one that builds a ColumnProbe. Restore puts the original back
    // when the test ends, even if an assertion returns early.
    const RTFImportMethods::PageSetupMaker original = RTFImportMethods::pageSetupMaker();
    RTFImportMethods::pageSetupMaker() = [&](LayoutDocument& document) {
        return std::make_unique<ColumnProbe>(document, &count, &gutter);
    };
    const RTFImportMethods::PageSetupMaker keep = RTFImportMethods::pageSetupMaker();
    struct Restore {
        const RTFImportMethods::PageSetupMaker& original;
        ~Restore() { RTFImportMethods::pageSetupMaker() = original; }
    } restore{original};
    // For each import: reset the document, install the probing maker again, clear the recorded
    // values and import as an opening.
    auto probe = [&](const char* words, bool* lost) {
        fresh();
        RTFImportMethods::pageSetupMaker() = keep;
        count = 0;
        gutter = 0;
        EXPECT_TRUE(import(std::string("{\\rtf1") + words + " x}", lost, true));
    };
    // lost starts true, so the first probe must clear it.
    bool lost = true;
    // \colsx720 twips is a 36-point gutter; two columns fit, so nothing is lost.
    probe("\\cols2\\colsx720", &lost);
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(gutter, 36.0f);
    EXPECT_FALSE(lost);
    // 468 points between the margins hold at most 9 columns of 36 points
    // with 18-point gutters.
    probe("\\cols100000", &lost);
    // 9 * 36 + 8 * 18 = 468 exactly; a tenth column would need 36 + 18 more.
    EXPECT_EQ(count, 9);
    EXPECT_TRUE(lost);
    // \colsx20000 is a 1000-point gutter, which leaves no room for three columns. The count stays
    // 3, so the recorded gutter must shrink until three minimum-width columns fit.
    probe("\\cols3\\colsx20000", &lost);
    EXPECT_EQ(count, 3);
    EXPECT_LE(3 * RTFImportMethods::MinColumnWidth + 2 * gutter, 468.0f + 0.01f);
    EXPECT_TRUE(lost);
}

} // namespace
