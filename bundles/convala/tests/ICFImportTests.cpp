// Interchange files read into a word-processor document: text, paragraph
// ends and special words, character and paragraph formats, named styles,
// and what the reader leaves out.

#include "ImportTestSupport.h"

#include "bundles/convala/icf/ICFImportMethods.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"

#include <fstream>
#include <sys/stat.h>

using namespace convala_test;

namespace {

// <CODE opens a token; | is US, ^ is RS.
std::string icf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '<')
            out += "\x1B\x1D";
        else if (c == '|')
            out += '\x1F';
        else if (c == '^')
            out += '\x1E';
        else
            out += c;
    }
    return out;
}

const std::string FontTable = icf("<FDT2|3|00|0|Helvetica|00|1|Times-Roman|00|^");

class ICFImport : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        ICFImportMethods::install();
    }
    void TearDown() override
    {
        LayoutDocumentIOMethods::icfReader() = {};
        ImportTest::TearDown();
    }

    bool read(const std::string& bytes, bool* lost = nullptr, bool opening = false)
    {
        ICFDataSource source(bytes);
        bool lostData = false;
        const bool done =
            LayoutDocumentIOMethods::dispatchICFSource(*document_, source, &lostData, ZynImportOptions{opening, nullptr});
        if (lost)
            *lost = lostData;
        return done;
    }

    const StyleChar* styleOfWord(int paragraph, int word)
    {
        textPoint point{};
        setTextPoint(&point, paragraph, word, 0);
        return flow_->styleCharAt(&point);
    }
    const StyleParagraph* paragraphStyle(int index) { return flow_->paragraphAtIndex(index)->paragraphStyle(); }
};

TEST_F(ICFImport, TextParagraphsAndSpecialWords)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        bool lost;
    } const cases[] = {
        {"words", icf("Hello world"), "Hello world", false},
        {"paragraph ends", icf("one<HNL^two<HNL^"), "one\ntwo\n", false},
        {"an HNL with 1 adds nothing", icf("a<HNL1|^b"), "ab", false},
        {"tab", icf("a<TAB^b"), "a <tab>b", false},
        {"a TAB with 1 adds nothing", icf("a<TAB1|^b"), "ab", false},
        {"line break", icf("a<NLN^b"), "a <line>b", false},
        {"page break ends the paragraph", icf("a<HNP^b"), "a <break>\nb", false},
        {"hyphens and the no-break space", icf("a<HHC^b<NBR^c"), "a-b\x80" "c", false},
        {"page numbers", icf("p <PPN^ of <PLN^"), "p <page#> of <8>", false},
        {"characters", icf("caf<UCS82^ <XCS9999|CA|^_x"), "caf\xDD \x80x", false},
        // Raw control bytes are no text.
        {"controls", std::string("a\x00" "b\rc\nd", 8), "abcd", false},
        {"unconvertible character", icf("a<UCSB0^b"), "a_b", true},
        {"cross-reference text", icf("<XRF0|x|y|seen|^"), "seen", false},
        // A container's terminator adds nothing again.
        {"HNL as a container", icf("a<HNL<BBT^^b"), "a\nb", false},
        // A comment's text is skipped, even one inside another container.
        {"comment", icf("a <CMT<BBT^hidden^b"), "a b", false},
        {"comment in a style", icf("<SYT|Body|2|<CMT<HNL^x^<SEP^^after"), "after", false},
        {"merge field", icf("Dear <ITRName|^"), "Dear <6>", false},
        {"unsupported code", icf("a<FNT1|^b"), "ab", true},
        {"unknown code passed over", icf("a<ZZZ1|^b"), "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(read(c.bytes, &lost));
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(lost, c.lost);
    }
}

TEST_F(ICFImport, MergeFieldsAndDatesKeepTheirText)
{
    ASSERT_TRUE(read(icf("<ITRName|^ <DTF34|32|31|00|^")));
    const TextParagraph* paragraph = flow_->paragraphAtIndex(0);
    const TextWordSpecial* merge = nullptr;
    const TextWordSpecial* date = nullptr;
    for (int w = 0; w < paragraph->wordCount(); ++w)
        if (auto* special = dynamic_cast<const TextWordSpecial*>(paragraph->wordAtIndex(w))) {
            if (special->wordType() == TextWordMergeToken)
                merge = special;
            if (special->wordType() == TextWordDate)
                date = special;
        }
    ASSERT_NE(merge, nullptr);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(std::string(merge->text()), "\xABName\xBB");
    EXPECT_EQ(date->formatString(), "%Y%m%D");
}

TEST_F(ICFImport, CharacterFormats)
{
    ASSERT_TRUE(read(FontTable + icf("<SPF0|0|10|1|240|Times|^a <BBT^b<EBT^ <ITO^c<ITF^ "
                                     "<SUM0|2|^<BUL^d<EUL^ <SPS^e<EPS^ <BCL0|255|0|0|^f<ECL^ "
                                     "<SPF0|0|10|0|480|^g")));
    EXPECT_EQ(text(), "a b c d e f g");
    EXPECT_EQ(styleOfWord(0, 0)->font()->familyName(), "Times");
    EXPECT_FLOAT_EQ(styleOfWord(0, 0)->font()->pointSize(), 12.0f);
    EXPECT_FALSE(styleOfWord(0, 0)->isBoldface());
    EXPECT_TRUE(styleOfWord(0, 1)->isBoldface());
    EXPECT_FALSE(styleOfWord(0, 2)->isBoldface());
    EXPECT_TRUE(styleOfWord(0, 2)->isItalic());
    EXPECT_TRUE(styleOfWord(0, 3)->isUnderline());
    EXPECT_FALSE(styleOfWord(0, 4)->isUnderline());
    EXPECT_FLOAT_EQ(styleOfWord(0, 4)->vertical(), 3.0f);
    float r = 0, g = 0, b = 0;
    styleOfWord(0, 5)->color()->getRed(r, g, b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(styleOfWord(0, 6)->font()->pointSize(), 24.0f);
    EXPECT_EQ(styleOfWord(0, 6)->font()->familyName(), "Helvetica");
}

TEST_F(ICFImport, ACharacterContainerGivesItsFormatBack)
{
    ASSERT_TRUE(read(icf("a <BBT<HNL1|^b^ c")));
    EXPECT_EQ(text(), "a b c");
    EXPECT_FALSE(styleOfWord(0, 0)->isBoldface());
    EXPECT_TRUE(styleOfWord(0, 1)->isBoldface());
    EXPECT_FALSE(styleOfWord(0, 2)->isBoldface());
}

TEST_F(ICFImport, ParagraphFormats)
{
    ASSERT_TRUE(read(icf("<BCA^<SBF240|1|^<SAF120|1|^centred<HNL^<BRJ^<CTX^x<ECT^<HNL^<ERJ^left")));
    EXPECT_EQ(text(), "centred\nx\nleft");
    EXPECT_EQ(paragraphStyle(0)->alignment(), 2);
    EXPECT_FLOAT_EQ(paragraphStyle(0)->spaceBefore(), 12.0f);
    EXPECT_FLOAT_EQ(paragraphStyle(0)->spaceAfter(), 6.0f);
    EXPECT_EQ(paragraphStyle(1)->alignment(), 2);
    EXPECT_EQ(flow_->paragraphStyle()->alignment(), 0);
}

TEST_F(ICFImport, NamedStylesAreDefinedAndUsed)
{
    bool lost = true;
    StyleInfo* sheet = document_->styleInfo();
    const StyleSheetEntry* noStyleBefore = sheet->styleWithName(std::string("No Style"), sheet->paragraphStyles());
    const std::size_t stylesBefore = sheet->paragraphStyles()->size();
    ASSERT_TRUE(read(FontTable + icf("<SYTNo Style|0|<BRA^<SEP^^"
                                     "<SYTBody|2|<BBT^<BCA^<SEP^^"
                                     "<SYTLoop|3|<SBOLoop|3|^<SEP^^"
                                     "<STYBody|2|^styled<HNL^"),
                     &lost, true));
    EXPECT_EQ(text(), "styled\n");
    auto* body = dynamic_cast<StyleParagraphNamed*>(sheet->styleWithName(std::string("Body"), sheet->paragraphStyles()));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->charStyle()->isBoldface());
    EXPECT_EQ(body->alignment(), 2);
    // The unnamed first slot never becomes a style of the document.
    EXPECT_EQ(sheet->styleWithName(std::string("No Style"), sheet->paragraphStyles()), noStyleBefore);
    EXPECT_EQ(sheet->paragraphStyles()->size(), stylesBefore + 2); // Body and Loop
    // A style based on itself is refused, and that is told.
    auto* loop = dynamic_cast<StyleParagraphNamed*>(sheet->styleWithName(std::string("Loop"), sheet->paragraphStyles()));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->basedOnStyle(), nullptr);
    EXPECT_TRUE(lost);
    EXPECT_EQ(paragraphStyle(0)->basedOnStyle(), body);
}

// A definition opened inside another ends the first; an SYT with nothing
// inside opens none, so the text after it is read.
TEST_F(ICFImport, StyleDefinitionsEndWhereTheyShould)
{
    ASSERT_TRUE(read(icf("<SYTA|2|^kept <SYTB|3|<SYTC|4|<BBT^^^after")));
    EXPECT_EQ(text(), "kept after");
    EXPECT_FALSE(styleOfWord(0, 1)->isBoldface());
}

TEST_F(ICFImport, OpensAFileAndLeavesItWhereItIs)
{
    char folder[] = "/tmp/icfopenXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/letter.icf";
    std::ofstream(path, std::ios::binary) << icf("Dear reader<HNL^");
    bool lost = true;
    std::string error;
    ASSERT_TRUE(ICFImportMethods::openICFFile(*document_, path, &lost, &error)) << error;
    EXPECT_EQ(text(), "Dear reader\n");
    EXPECT_FALSE(lost);
    struct stat info{};
    EXPECT_EQ(stat(path.c_str(), &info), 0); // the user's file is still there

    const std::string fifo = std::string(folder) + "/pipe.icf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ICFImportMethods::openICFFile(*document_, fifo, &lost, &error));
    EXPECT_FALSE(error.empty());
    std::remove(fifo.c_str());
    std::remove(path.c_str());
    rmdir(folder);
}

// Pasting through the interchange pasteboard type: the value names the file.
TEST_F(ICFImport, ThePasteboardValueNamesTheFile)
{
    char folder[] = "/tmp/icfpasteXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/clip.icf";
    std::ofstream(path, std::ios::binary) << icf("pasted");
    bool lost = true;
    EXPECT_TRUE(LayoutDocumentIOMethods::dispatchMarkup(*document_, "ZYN ICF pasteboard type", path, &lost));
    EXPECT_EQ(text(), "pasted");
    struct stat info{};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(ICFImport, PaperMarginsAndPageNumbersWhileOpening)
{
    // A4 in twips, with the lines and tenths the writer also puts in.
    const std::string setup = icf("<PGW82|11906|^<SFL0|0|70|0|16838|0|^<STP0|7|1800|^<SBP3|720|^"
                                  "<POR1|^<SPN0|0|5|0|4|^x");
    ASSERT_TRUE(read(setup, nullptr, true));
    EXPECT_NEAR(document_->pageSize().width, 595.3f, 0.01f);
    EXPECT_NEAR(document_->pageSize().height, 841.9f, 0.01f);
    const kit::Rect main = RTFLayoutPageSetup::mainMasterColumn(*document_)->frame();
    EXPECT_FLOAT_EQ(main.origin.y, 90.0f);
    EXPECT_NEAR(main.origin.y + main.size.height, 841.9f - 36.0f, 0.01f);
    EXPECT_EQ(document_->printInfo().orientation, 1);
    EXPECT_EQ(document_->firstPageNum(), 5);
    EXPECT_EQ(document_->pageNumberFormat(), 1); // type 4 is roman
    EXPECT_EQ(text(), "x");

    // Pasted, the same codes leave the pages alone.
    fresh();
    const kit::Size before = document_->pageSize();
    const kit::Rect mainBefore = RTFLayoutPageSetup::mainMasterColumn(*document_)->frame();
    ASSERT_TRUE(read(setup));
    EXPECT_EQ(document_->pageSize().width, before.width);
    EXPECT_EQ(document_->pageSize().height, before.height);
    EXPECT_EQ(RTFLayoutPageSetup::mainMasterColumn(*document_)->frame().origin.y, mainBefore.origin.y);
    EXPECT_EQ(document_->firstPageNum(), 1);
}

TEST_F(ICFImport, HeadersAndFootersFillFramesOfTheirOwn)
{
    bool lost = false;
    ASSERT_TRUE(read(icf("<HF200|0|10|10|0|1|^Head <PPN^<HNL^<HFX2|10|240|0|^"
                         "<HF1^Foot<HF2^nested<HFX^<HFX^<HFX^Body"),
                     &lost, true));
    std::vector<TextItem*> headers, footers;
    for (TextWordSpecial* marker : document_->headers())
        if (auto* column = dynamic_cast<TextItem*>(marker->objectReference()))
            headers.push_back(column);
    for (TextWordSpecial* marker : document_->footers())
        if (auto* column = dynamic_cast<TextItem*>(marker->objectReference()))
            footers.push_back(column);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(textOf(headers[0]->flow()), "Head <page#>\n");
    EXPECT_EQ(headers[0]->masterFlags(), 1);
    ASSERT_EQ(footers.size(), 1u);
    // The frame opened inside the footer is skipped with its text.
    EXPECT_EQ(textOf(footers[0]->flow()), "Foot");
    EXPECT_EQ(footers[0]->masterFlags(), 3);
    EXPECT_TRUE(lost);
    // An HFX without a frame does nothing; the body goes on in the main text.
    EXPECT_EQ(document_->activeTextItem(), column_);
    const std::string main = text();
    EXPECT_EQ(main.substr(main.size() - 4), "Body") << main;
}

TEST_F(ICFImport, HostileInputEndsWithAConsistentDocument)
{
    const std::string inputs[] = {
        icf("<SYT"),
        icf("<SYT|5|<SPF^"),
        icf("<FDT99999|3|00|0|Times|^text"),
        icf("<FDT2|0|^<FDT-1|3|^"),
        icf("<SPF0|0|nan|1|inf|^<SPF0|0|99999999999999999999|^<SPF|^x"),
        icf("<LNH^<LPI0|0|^<LPI0|-5|^<SAF1e308|^<SBF|^<RSP0|nan|^"),
        icf("<KER1|^<BCL0|300|^<SUM^<SPS99999999|^y"),
        icf("<STY|99|^<SBO|-1|^<STYx|2|^z"),
        icf("<PGN1|^number<HNL^next"),
        icf("<ITR^<DTF^<XRF^<AFR^<HEXzz^<UCS^"),
        icf("<STP^<SBP^<PGW^<SFL^<HTM^<HM ^<FBM^<FM ^<POR^<SPN^<PNT^<PGWnan|inf|^<SFL0|0|1e300|^"),
        icf("<HF1^<HF1^<HF1^<HF1^<HF1^<HF1^deep<HFX^<HFX^"),
        std::string(200, '\x1E') + icf("<CMT") + std::string(100, '\x1E') + "w",
    };
    for (const std::string& bytes : inputs) {
        fresh();
        bool lost = false;
        EXPECT_TRUE(read(bytes, &lost, true));
        EXPECT_GE(flow_->paragraphCount(), 1);
    }
    // A number's text without its end marker ends with its paragraph.
    fresh();
    ASSERT_TRUE(read(icf("<PGN1|^1.<HNL^next")));
    EXPECT_EQ(text(), "\nnext");
}

} // namespace
