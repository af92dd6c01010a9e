// Interchange files read into a word-processor document: text, paragraph
// ends and special words, character and paragraph formats, named styles,
// and what the reader leaves out.

#include "ImportTestSupport.h"

#include "bundles/convala/icf/ICFImportMethods.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include "document/Page.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/ZynDocumentContents.h"
#include "foundation/Border.h"
#include "foundation/StyleInfo.h"
#include "items/PlacedItem.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/Image.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "foundation/StyleParagraphNamed.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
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

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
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

    // The picture of the text's first in-line graphic; null without one.
    const Item* firstGraphic() const
    {
        for (const auto& paragraph : flow_->paragraphList())
            for (int w = 0; w < paragraph->wordCount(); ++w)
                if (auto* special = dynamic_cast<const TextWordSpecial*>(paragraph->wordAtIndex(w));
                    special && special->wordType() == TextWordGraphic)
                    return special->heldItem().get();
        return nullptr;
    }
    std::vector<const PlacedItem*> placedItems() const
    {
        std::vector<const PlacedItem*> placed;
        for (Item* item : document_->pageList().pageAt(0)->items())
            if (auto* each = dynamic_cast<const PlacedItem*>(item))
                placed.push_back(each);
        return placed;
    }
    // The resources' stand-in for a picture that could not be had, by its
    // pixels.
    static bool isPlaceholder(const Item* item)
    {
        const auto* placed = dynamic_cast<const PlacedItem*>(item);
        const std::unique_ptr<kit::Image> mystery = kit::Image::imageNamed(MysteryPictureName);
        if (!placed || !placed->sourceImage() || !mystery)
            return false;
        return pixelsOf(*placed->sourceImage()) == pixelsOf(*mystery);
    }
    static std::string pixelsOf(const kit::Image& image)
    {
        const auto* bitmap = dynamic_cast<const kit::BitmapImageRep*>(image.bestRepresentationForDevice());
        if (!bitmap)
            return {};
        return std::to_string(bitmap->pixelsWide()) + "x" + std::to_string(bitmap->pixelsHigh()) + ":" +
               std::string(reinterpret_cast<const char*>(bitmap->bitmapData()),
                           bitmap->bytesPerRow() * std::size_t(bitmap->pixelsHigh()));
    }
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
        // An embedded picture that is no picture gives the placeholder.
        {"embedded picture", icf("a<PCT0|4D4D002A|^b"), "a  <graphic> b", true},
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

// A font given by its size alone (three arguments, the size in 120ths of a
// point) is a size change and no loss; a font number that is no number, or
// no size, is.
TEST_F(ICFImport, AFontGivenByItsSizeAloneIsNoLoss)
{
    struct Case {
        const char* code;
        float size;
        const char* family;
        bool lost;
    } const cases[] = {
        {"<SPF0|0|2880|^", 24.0f, "Helvetica", false},
        {"<SPF0|0|1200|1|^", 10.0f, "Times", false},
        {"<SPF0|0|10|1|240|Times|^", 12.0f, "Times", false},
        {"<SPF0|0|10|x|360|^", 18.0f, "Helvetica", true},
        {"<SPF0|0|0|0|0||^", 12.0f, "Helvetica", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fresh();
        bool lost = false;
        ASSERT_TRUE(read(FontTable + icf(c.code) + "x", &lost));
        EXPECT_FLOAT_EQ(styleOfWord(0, 0)->font()->pointSize(), c.size);
        EXPECT_EQ(styleOfWord(0, 0)->font()->familyName(), c.family);
        EXPECT_EQ(lost, c.lost);
    }
}

// A font change keeps the style's other flags.
TEST_F(ICFImport, AFontChangeKeepsUnderlineAndStrikeout)
{
    ASSERT_TRUE(read(FontTable + icf("<SUM0|2|^<BUL^<BSO^<BBT^<SPF0|0|10|1|240|^x")));
    const StyleChar* style = styleOfWord(0, 0);
    EXPECT_EQ(style->font()->familyName(), "Times");
    EXPECT_TRUE(style->isUnderline());
    EXPECT_TRUE(style->isStrikeout());
    EXPECT_TRUE(style->isBoldface());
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

TEST_F(ICFImport, LineHeights)
{
    // Times-Roman at 12 points: LNH 240 adds nothing above its natural
    // height, 400 adds the difference; LPI 6 is LNH 240; 0 is automatic.
    struct Case {
        const char* code;
        bool extra;
    } const cases[] = {{"<LNH240|^", false}, {"<LNH400|^", true}, {"<LPI0|6|^", false}, {"<LNH0|^", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fresh();
        ASSERT_TRUE(read(FontTable + icf("<SPF0|0|10|1|240|^") + icf(c.code) + "x"));
        const float leading = paragraphStyle(0)->charStyle()->leading();
        if (c.extra)
            EXPECT_GT(leading, StyleAutoLeading);
        else
            EXPECT_FLOAT_EQ(leading, StyleAutoLeading);
    }
}

// A column section before the text is the page's: a paste leaves the page
// alone without a word, as it leaves the margins (a file the program saved,
// placed in a text, starts with one). After text, or opened into a document
// without page columns, it is read as paragraphs and is lost.
TEST_F(ICFImport, APageColumnSectionIsNoLossWhereAPasteLeavesThePageAlone)
{
    const std::string section = "<CDS00|2|10|40|0|45|75|0|1440|5760|0|6480|10800|0|^";
    struct Case {
        std::string bytes;
        bool opening;
        bool lost;
    } const cases[] = {
        {section + "text", false, false},
        {"text<HNL^" + section + "more", false, true},
        {section + "text", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        fresh();
        bool lost = false;
        ASSERT_TRUE(read(icf(c.bytes), &lost, c.opening));
        EXPECT_EQ(lost, c.lost);
        EXPECT_NE(text().find("text"), std::string::npos);
    }
}

// Spacing in half lines (a fraction allowed) after a height that sets
// single spacing; hyphenation on and off, for the paragraph it starts and
// the ones after.
TEST_F(ICFImport, RelativeSpacingAndHyphenation)
{
    ASSERT_TRUE(read(icf("<LNH0|^<RSP0|3|^<BHP^a<HNL^<LNH0|^<RSP0|2.3|^b<HNL^<LNH0|^<EHP^c")));
    EXPECT_EQ(text(), "a\nb\nc");
    EXPECT_FLOAT_EQ(paragraphStyle(0)->charStyle()->lineSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(paragraphStyle(0)->charStyle()->leading(), StyleAutoLeading);
    EXPECT_TRUE(paragraphStyle(0)->hyphenate());
    EXPECT_FLOAT_EQ(paragraphStyle(1)->charStyle()->lineSpacing(), 1.15f);
    EXPECT_TRUE(paragraphStyle(1)->hyphenate());
    EXPECT_FLOAT_EQ(paragraphStyle(2)->charStyle()->lineSpacing(), 1.0f);
    EXPECT_FALSE(paragraphStyle(2)->hyphenate());
}

TEST_F(ICFImport, ParagraphBordersAndShading)
{
    ASSERT_TRUE(read(icf("<PBC1111|0|4|4|4|4|^<SHD1|20|00|^boxed<HNL^<PBC^<SHD1|0|00|^plain")));
    const Border* boxed = paragraphStyle(0)->border();
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->topStyle(), 1);
    EXPECT_EQ(boxed->rightStyle(), 1);
    EXPECT_FLOAT_EQ(boxed->topWidth(), Border::defaultWidthForStyle(1));
    float r = 0, g = 0, b = 0;
    boxed->leftColor()->getRed(r, g, b);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_TRUE(boxed->hasFillColor());
    // PBC with no sides keeps the shading and clears the sides; SHD 0
    // removes the shading.
    const Border* plain = paragraphStyle(1)->border();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->topStyle(), 0);
    EXPECT_EQ(plain->leftStyle(), 0);
    EXPECT_FALSE(plain->hasFillColor());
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

// A converter's interchange output is removed once read; the user's own
// interchange file never is.
TEST_F(ICFImport, OnlyAConvertersTemporaryOutputIsRemoved)
{
    std::string written;
    kit::Pasteboard::registerConverter(kit::typeForFileExtension("qzx"), ZynICFPboardType,
                                       [&written](const std::string& data) -> std::optional<std::string> {
                                           written = kit::FileManager::uniqueTemporaryPath("converted") + ".icf";
                                           std::ofstream(written, std::ios::binary) << data;
                                           return written;
                                       });
    char folder[] = "/tmp/icfconvertXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string foreign = std::string(folder) + "/letter.qzx";
    std::ofstream(foreign, std::ios::binary) << "Converted words";
    std::unique_ptr<ZynDocumentContents> converted = ZynDocumentContents::readDocumentFrom(foreign, ZynICFPboardType);
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->interchangeFileIsTemporary());
    bool lost = true;
    std::string error;
    ASSERT_TRUE(ICFImportMethods::openInterchangeContents(*document_, *converted, &lost, &error)) << error;
    EXPECT_EQ(text(), "Converted words");
    struct stat info{};
    EXPECT_NE(stat(written.c_str(), &info), 0); // the converter's output is gone
    EXPECT_EQ(stat(foreign.c_str(), &info), 0); // the file the user opened is not

    fresh();
    const std::string own = std::string(folder) + "/own.icf";
    std::ofstream(own, std::ios::binary) << icf("Mine");
    std::unique_ptr<ZynDocumentContents> mine = ZynDocumentContents::initICF(own);
    EXPECT_FALSE(mine->interchangeFileIsTemporary());
    ASSERT_TRUE(ICFImportMethods::openInterchangeContents(*document_, *mine, &lost, &error)) << error;
    EXPECT_EQ(text(), "Mine");
    EXPECT_EQ(stat(own.c_str(), &info), 0);
    std::remove(own.c_str());
    std::remove(foreign.c_str());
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
    EXPECT_NEAR(document_->pageList().pageSize().width, 595.3f, 0.01f);
    EXPECT_NEAR(document_->pageList().pageSize().height, 841.9f, 0.01f);
    const kit::Rect main = RTFLayoutPageSetup::mainMasterColumn(*document_)->frame();
    EXPECT_FLOAT_EQ(main.origin.y, 90.0f);
    EXPECT_NEAR(main.origin.y + main.size.height, 841.9f - 36.0f, 0.01f);
    EXPECT_EQ(document_->settings().printInfo().orientation, 1);
    EXPECT_EQ(document_->pageList().firstPageNum(), 5);
    EXPECT_EQ(document_->pageList().pageNumberFormat(), 1); // type 4 is roman
    EXPECT_EQ(text(), "x");

    // Pasted, the same codes leave the pages alone.
    fresh();
    const kit::Size before = document_->pageList().pageSize();
    const kit::Rect mainBefore = RTFLayoutPageSetup::mainMasterColumn(*document_)->frame();
    ASSERT_TRUE(read(setup));
    EXPECT_EQ(document_->pageList().pageSize().width, before.width);
    EXPECT_EQ(document_->pageList().pageSize().height, before.height);
    EXPECT_EQ(RTFLayoutPageSetup::mainMasterColumn(*document_)->frame().origin.y, mainBefore.origin.y);
    EXPECT_EQ(document_->pageList().firstPageNum(), 1);
}

TEST_F(ICFImport, HeadersAndFootersFillFramesOfTheirOwn)
{
    bool lost = false;
    ASSERT_TRUE(read(icf("<HF200|0|10|10|0|1|^Head <PPN^<HNL^<HFX2|10|240|0|^"
                         "<HF1^Foot<HF2^nested<HFX^<HFX^<HFX^Body"),
                     &lost, true));
    std::vector<TextItem*> headers, footers;
    for (TextWordSpecial* marker : document_->masters().headers())
        if (auto* column = dynamic_cast<TextItem*>(marker->objectReference()))
            headers.push_back(column);
    for (TextWordSpecial* marker : document_->masters().footers())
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
    EXPECT_EQ(document_->selection().activeTextItem(), column_);
    const std::string main = text();
    EXPECT_EQ(main.substr(main.size() - 4), "Body") << main;
}

// NTB: 32 bitmap bytes, 20 kind pairs, 40 leaders, the count, positions.
std::string tabRuler(const std::vector<std::pair<int, char>>& stops)
{
    std::string args;
    for (int i = 0; i < 32; ++i)
        args += "0|";
    for (int i = 0; i < 20; ++i) {
        std::string pair;
        for (int k = 0; k < 2; ++k) {
            const std::size_t at = std::size_t(i * 2 + k);
            pair += at < stops.size() ? stops[at].second : '0';
        }
        args += pair + "|";
    }
    for (int i = 0; i < 40; ++i)
        args += "00|";
    args += std::to_string(stops.size()) + "|";
    for (const auto& [twips, kind] : stops)
        args += std::to_string(twips) + "|";
    return icf("<NTB" + args + "^");
}

TEST_F(ICFImport, RulersSetIndentsTabsAndMargins)
{
    // The first RSM of an opened file sets the margins (1 and 7.5 inches).
    ASSERT_TRUE(read(icf("<RSM0|0|10|75|1440|10800|^") + tabRuler({{4320, '2'}, {2160, '0'}}) +
                         icf("<IPS0|0|2160|1440|1440|^first<HNL^<LRT0|5|^second<HNL^"),
                     nullptr, true));
    EXPECT_EQ(text(), "first\nsecond\n");
    const kit::Rect main = RTFLayoutPageSetup::mainMasterColumn(*document_)->frame();
    EXPECT_FLOAT_EQ(main.origin.x, 72.0f);
    EXPECT_FLOAT_EQ(main.origin.x + main.size.width, 540.0f);
    const StyleParagraph* first = paragraphStyle(0);
    EXPECT_FLOAT_EQ(first->indentLeft(), 36.0f);
    EXPECT_FLOAT_EQ(first->indentDeltaFirst(), -36.0f);
    EXPECT_FLOAT_EQ(first->indentRight(), 0.0f);
    // The stops come sorted, with their kinds.
    ASSERT_EQ(first->numTabs(), 2);
    // Positions from the page's edge (108 and 216) are the text's from the
    // left margin, as its indents are, so that every column takes them.
    EXPECT_FALSE(first->absoluteTabs());
    EXPECT_FLOAT_EQ(first->tabs()[0].location, 36.0f);
    EXPECT_EQ(first->tabs()[0].type, 0);
    EXPECT_FLOAT_EQ(first->tabs()[1].location, 144.0f);
    EXPECT_EQ(first->tabs()[1].type, 2);
    // The first paragraph's indents end with it: the second's LRT grows
    // the running margin's indent, none.
    EXPECT_FLOAT_EQ(paragraphStyle(1)->indentLeft(), 36.0f);
    EXPECT_FLOAT_EQ(paragraphStyle(1)->indentRight(), -36.0f);

    // Pasted, an RSM is a running offset for the indents, not the margins.
    fresh();
    const kit::Rect before = RTFLayoutPageSetup::mainMasterColumn(*document_)->frame();
    ASSERT_TRUE(read(icf("<RSM0|0|0|0|2880|10080|^x")));
    EXPECT_EQ(RTFLayoutPageSetup::mainMasterColumn(*document_)->frame().origin.x, before.origin.x);
    EXPECT_FLOAT_EQ(paragraphStyle(0)->indentLeft(), 144.0f - before.origin.x);
}

TEST_F(ICFImport, NumbersAndBullets)
{
    // Two levels: "1." and "(a)"; then a bullet paragraph, a numbered one,
    // and a plain one.
    ASSERT_TRUE(read(icf("<PND2|1||0|0|.|0|1|(|3|0|)|1|^"
                         "<PND1|1|\xB7|6|0||0|^<PGN1|^\xB7 <EPN^bullet<HNL^"
                         "<PGN1|^1. <EPN^numbered<HNL^plain"),
                     nullptr, true));
    EXPECT_EQ(document_->settings().paragraphNumberingCount(), 2);
    EXPECT_EQ(document_->settings().paragraphNumberingLevel(1)->suffix, ".");
    EXPECT_EQ(document_->settings().paragraphNumberingLevel(2)->prefix, "(");
    ASSERT_NE(paragraphStyle(0)->bullet(), nullptr);
    EXPECT_EQ(paragraphStyle(0)->bullet()->text, "\xB7");
    EXPECT_EQ(flow_->paragraphAtIndex(1)->autonumberLevel(), 1);
    EXPECT_EQ(paragraphStyle(2)->bullet(), nullptr);
    // The numbers as written are not text: the document makes its own.
    const std::string body = text();
    EXPECT_EQ(body.find("1."), std::string::npos) << body;
    EXPECT_NE(body.find("bullet\n"), std::string::npos) << body;

    // The paragraph after a bulleted one has none of its own.
    fresh();
    ASSERT_TRUE(read(icf("<PND1|1|-|6|0||0|^<PGN1|^- <EPN^item<HNL^plain<HNL^more")));
    ASSERT_NE(paragraphStyle(0)->bullet(), nullptr);
    EXPECT_EQ(paragraphStyle(1)->bullet(), nullptr);
    EXPECT_EQ(paragraphStyle(2)->bullet(), nullptr);

    // A bullet inside a style definition is the style's.
    fresh();
    ASSERT_TRUE(read(icf("<SYTListed|2|<PND1|1|-|6|0||0|^<SEP^^<STYListed|2|^item"), nullptr, true));
    StyleInfo* sheet = document_->styleInfo();
    auto* listed = dynamic_cast<StyleParagraphNamed*>(sheet->styleWithName(std::string("Listed"), sheet->paragraphStyles()));
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(listed->bullet(), nullptr);
    EXPECT_EQ(listed->bullet()->text, "-");
    EXPECT_EQ(paragraphStyle(0)->bullet(), nullptr);
    EXPECT_EQ(text(), "item");

    // Pasted, a numbering table leaves the document's alone.
    fresh();
    ASSERT_TRUE(read(icf("<PND1|1||0|0|.|0|^x")));
    EXPECT_EQ(document_->settings().paragraphNumberingCount(), 0);
}

// A bullet's first line begins at the bullet; the text after it begins
// where its gap ends. Files of other writers put the gap's tab inside the
// number text, after it, or nowhere; this program's writer gives the gap in
// twips.
TEST_F(ICFImport, ABulletStandsInItsGapBeforeTheText)
{
    struct Case {
        const char* name;
        const char* paragraph;
        float left, first, offset;
        const char* text;
    };
    const Case cases[] = {
        // Hanging out of the left indent: the text goes to the left indent.
        {"gap inside", "<IPS10|5|^<PND1|1|-|6|0||0|^<PGN1|^-<TAB^<EPN^item", 72, 0, 36, "item"},
        // The gap as a tab of the text: as before, the bullet at the first
        // line's start and the tab word after it.
        {"gap after", "<IPS10|5|^<PND1|1|-|6|0||0|^<PGN1|^-<EPN^<TAB^item", 72, -36, 0, "<tab>item"},
        {"no gap", "<IPS10|5|^<PND1|1|-|6|0||0|^<PGN1|^- <EPN^item", 72, -36, 0, "item"},
        // A first line that does not hang has no place to go to.
        {"not hanging", "<IPS10|11|^<PND1|1|-|6|0||0|^<PGN1|^-<TAB^<EPN^item", 72, 7.2f, 0, "item"},
        // The gap given: only the first tab of the number text counts.
        {"gap given", "<IPS10|5|^<PND1|1|-|6|0||0|^<PGN1|^-<TAB180|^<TAB^<EPN^item", 72, -27, 9, "item"},
        {"tab after EPN", "<IPS10|5|^<PND1|1|-|6|0||0|^<PGN1|^-<EPN^item<TAB^x", 72, -36, 0, "item <tab>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(read(icf(std::string(c.paragraph) + "<HNL^plain")));
        const StyleParagraph* style = paragraphStyle(0);
        ASSERT_NE(style->bullet(), nullptr);
        EXPECT_EQ(style->bulletText(), "-");
        EXPECT_NEAR(style->indentLeft(), c.left, 0.01f);
        EXPECT_NEAR(style->indentDeltaFirst(), c.first, 0.01f);
        EXPECT_NEAR(style->bulletOffset().x, c.offset, 0.01f);
        EXPECT_FLOAT_EQ(style->bulletOffset().y, 0.0f);
        EXPECT_EQ(text(), std::string(c.text) + "\nplain");
        // The next paragraph starts plain.
        EXPECT_EQ(paragraphStyle(1)->bullet(), nullptr);
        EXPECT_FLOAT_EQ(paragraphStyle(1)->indentDeltaFirst(), 0.0f);
    }

    // A tab in the number text of a numbered paragraph, or of a bullet in a
    // style definition, moves nothing.
    fresh();
    ASSERT_TRUE(read(icf("<PND1|1||0|0|.|0|^<IPS10|5|^<PGN1|^1.<TAB^<EPN^numbered"), nullptr, true));
    EXPECT_EQ(paragraphStyle(0)->bullet(), nullptr);
    EXPECT_NEAR(paragraphStyle(0)->indentDeltaFirst(), -36.0f, 0.01f);
    EXPECT_EQ(flow_->paragraphAtIndex(0)->autonumberLevel(), 1);
    EXPECT_EQ(text().find("1."), std::string::npos) << text();
}

TEST_F(ICFImport, PicturesComeInLineFromRegularFilesOnly)
{
    const char* resources = std::getenv("SCRIVLY_RESOURCES");
    ASSERT_NE(resources, nullptr);
    const std::string picture = std::string(resources) + "/Anchor.tiff";
    bool lost = true;
    ASSERT_TRUE(read(icf("a <PDS0|0|0|0|960|480|0|0|^<IGR" + picture + "|^ b"), &lost));
    EXPECT_EQ(text(), "a  <graphic>  b"); // both blanks as typed
    EXPECT_FALSE(lost);
    const TextParagraph* paragraph = flow_->paragraphAtIndex(0);
    const TextWordSpecial* graphic = nullptr;
    for (int w = 0; w < paragraph->wordCount(); ++w)
        if (auto* special = dynamic_cast<const TextWordSpecial*>(paragraph->wordAtIndex(w));
            special && special->wordType() == TextWordGraphic)
            graphic = special;
    ASSERT_NE(graphic, nullptr);
    ASSERT_NE(graphic->heldItem(), nullptr);
    EXPECT_FLOAT_EQ(graphic->heldItem()->frame().size.width, 48.0f);
    EXPECT_FLOAT_EQ(graphic->heldItem()->frame().size.height, 24.0f);

    // On the page: its frame from the APO (twips), runaround on.
    fresh();
    lost = true;
    ASSERT_TRUE(read(icf("text<APO02|1|0|0|2|1|1440|720|2880|4320|20|40|60|80|0000|0|^<IGR" + picture + "|^"), &lost));
    EXPECT_FALSE(lost);
    EXPECT_EQ(text(), "text");
    const PlacedItem* placed = nullptr;
    for (Item* item : document_->pageList().pageAt(0)->items())
        if (auto* each = dynamic_cast<const PlacedItem*>(item))
            placed = each;
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->frame().origin.x, 144.0f);
    EXPECT_FLOAT_EQ(placed->frame().origin.y, 216.0f);
    EXPECT_FLOAT_EQ(placed->frame().size.width, 72.0f);
    EXPECT_FLOAT_EQ(placed->frame().size.height, 36.0f);
    EXPECT_TRUE(placed->hasRunaround());

    char folder[] = "/tmp/icfpictureXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/pipe.tiff";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string refused[] = {fifo, std::string(folder) + "/missing.tiff", folder, "Q:\\PICS\\A.TIF", ""};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        fresh();
        lost = false;
        ASSERT_TRUE(read(icf("x<IGR" + path + "|^y"), &lost));
        EXPECT_TRUE(lost);
        EXPECT_EQ(text(), "x  <graphic> y");
        EXPECT_TRUE(isPlaceholder(firstGraphic()));
    }
    std::remove(fifo.c_str());
    rmdir(folder);
}

// A picture the program cannot read is asked of the filter services, with
// the converter the PDS names and the path.
TEST_F(ICFImport, APictureOnlyAConverterReadsComesFromTheFilterServices)
{
    const char* resources = std::getenv("SCRIVLY_RESOURCES");
    ASSERT_NE(resources, nullptr);
    std::ifstream in(std::string(resources) + "/Anchor.tiff", std::ios::binary);
    const std::string tiff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(tiff.empty());
    std::string asked;
    kit::Pasteboard::registerConverter("ZYN MSG pasteboard type", "ZYN Image pasteboard type",
                                       [&asked, tiff](const std::string& message) -> std::optional<std::string> {
                                           asked = message;
                                           if (message.find("drawing.wmf") == std::string::npos)
                                               return std::nullopt;
                                           return tiff;
                                       });
    char folder[] = "/tmp/icffilterXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string drawing = std::string(folder) + "/drawing.wmf";
    std::ofstream(drawing, std::ios::binary) << "not a picture the program reads";
    bool lost = true;
    ASSERT_TRUE(read(icf("a<PDS699|0|0|0|0|0|0|0|^<IGR" + drawing + "|^b"), &lost));
    EXPECT_EQ(asked, "699:" + drawing);
    EXPECT_FALSE(lost);
    EXPECT_NE(text().find("<graphic>"), std::string::npos) << text();
    // What no converter answers is told.
    fresh();
    lost = false;
    ASSERT_TRUE(read(icf("a<IGR" + std::string(folder) + "/other.wmf|^b"), &lost));
    EXPECT_TRUE(lost);
    EXPECT_EQ(text(), "a  <graphic> b");
    EXPECT_TRUE(isPlaceholder(firstGraphic()));
    std::remove(drawing.c_str());
    rmdir(folder);
}

// Pictures our own writer embeds: "PCT" holds the file's bytes as
// hexadecimal digits, in-line after a "PDS", on the page between "APO" and
// "APF". One that is missing or bad leaves the placeholder and is told.
TEST_F(ICFImport, EmbeddedPicturesComeInLineOrOnThePage)
{
    const char* resources = std::getenv("SCRIVLY_RESOURCES");
    ASSERT_NE(resources, nullptr);
    std::ifstream in(std::string(resources) + "/Anchor.tiff", std::ios::binary);
    const std::string tiff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(tiff.empty());
    std::string hex;
    for (const char c : tiff) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    const std::string placedAPO = "<APO02|1|4|4|2|0|1440|720|2880|4320|0|0|0|0|0000|0|||0|0|0|0|^";
    const std::string placedPDS = "<PDS0|1|2880|4320|1440|720|^";
    struct Case {
        const char* name;
        std::string bytes;
        bool inlined;     // else on the page
        bool placeholder; // else the embedded picture
        float width, height;
        bool lost;
    } const cases[] = {
        {"in-line at its display size", icf("a<PDS0|0|0|0|960|480|320|160|^<PCT" + hex + "^b"), true, false, 48, 24,
         false},
        {"upper-case digits", icf("a<PDS0|0|0|0|960|480|320|160|^<PCT" + upper(hex) + "^b"), true, false, 48, 24,
         false},
        {"on the page", icf("a" + placedAPO + placedPDS + "<PCT" + hex + "^<APF^b"), false, false, 72, 36, false},
        {"on the page, its stream left out", icf("a" + placedAPO + placedPDS + "<APF^b"), false, true, 72, 36, true},
        {"an odd count of digits", icf("a<PCT" + hex.substr(1) + "^b"), true, true, 0, 0, true},
        {"no digit", icf("a<PCT" + hex.substr(0, 8) + "zz" + hex.substr(10) + "^b"), true, true, 0, 0, true},
        {"bytes of no picture", icf("a<PCT00ff00ff^b"), true, true, 0, 0, true},
        {"an empty stream", icf("a<PCT^b"), true, true, 0, 0, true},
        // An in-line picture announced and never given, then another.
        {"one stream of two left out", icf("a<PDS0|0|0|0|960|480|^<PDS0|0|0|0|960|480|^<PCT" + hex + "^b"), true,
         false, 48, 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(read(c.bytes, &lost));
        EXPECT_EQ(lost, c.lost);
        const std::vector<const PlacedItem*> placed = placedItems();
        const Item* picture = c.inlined ? firstGraphic() : (placed.empty() ? nullptr : placed.front());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(placed.size(), c.inlined ? 0u : 1u);
        EXPECT_EQ(isPlaceholder(picture), c.placeholder);
        if (c.width > 0) {
            EXPECT_FLOAT_EQ(picture->frame().size.width, c.width);
            EXPECT_FLOAT_EQ(picture->frame().size.height, c.height);
        }
        if (!c.inlined) {
            EXPECT_FLOAT_EQ(picture->frame().origin.x, 144.0f);
            EXPECT_FLOAT_EQ(picture->frame().origin.y, 216.0f);
            EXPECT_EQ(text(), "ab");
        }
    }
}

// Files of filter 7 size a placed graphic whose APO gives no size by the
// PDS's second size; others by its display size.
TEST_F(ICFImport, AnAPOOfNoSizeTakesTheSecondSizeInFilter7Files)
{
    const char* resources = std::getenv("SCRIVLY_RESOURCES");
    ASSERT_NE(resources, nullptr);
    const std::string picture = std::string(resources) + "/Anchor.tiff";
    struct Case {
        const char* name;
        std::string document;
        std::string size; // APO arguments 7 and 8
        float width, height;
    } const cases[] = {
        {"filter 7, no size", "<DID7|^", "0|0|", 96, 48},
        {"filter 7, a size", "<DID7|^", "1440|720|", 48, 24},
        {"another filter, no size", "<DID3|^", "0|0|", 48, 24},
        {"no filter named, no size", "", "0|0|", 48, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        bool lost = true;
        ASSERT_TRUE(read(icf(c.document + "x<APO02|1|0|0|2|0|" + c.size + "2880|4320|0|0|0|0|0000|0|^" +
                             "<PDS0|1|0|0|960|480|1920|960|^<IGR" + picture + "|^"),
                         &lost, true));
        EXPECT_FALSE(lost);
        const std::vector<const PlacedItem*> placed = placedItems();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_FLOAT_EQ(placed.front()->frame().size.width, c.width);
        EXPECT_FLOAT_EQ(placed.front()->frame().size.height, c.height);
    }
}

TEST_F(ICFImport, TablesMakeCellsOfTheirRows)
{
    // Two columns (1 to 3 and 3 to 5 inches), one row, two cells.
    bool lost = true;
    ASSERT_TRUE(read(icf("before<HNL^<CDS8|2|10|30|0|30|50|0|1440|4320|0|4320|7200|0|^"
                         "<BRO2|0|0|1111|0|^<BCO1|1|1|0|0|0|0|^left<BCO2|1|1|0|2|0|0|^right<ECM^after"),
                     &lost, true));
    EXPECT_FALSE(lost);
    ASSERT_EQ(flow_->paragraphCount(), 4);
    EXPECT_EQ(text(), "before\nleft\nright\nafter");
    auto* first = dynamic_cast<const TableParagraph*>(flow_->paragraphAtIndex(1));
    auto* second = dynamic_cast<const TableParagraph*>(flow_->paragraphAtIndex(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->column(), 0);
    EXPECT_EQ(second->column(), 1);
    EXPECT_EQ(second->row(), 0);
    EXPECT_EQ(second->horizontalAlignment(), 2);
    // The row's border code of each cell's column.
    ASSERT_NE(first->paragraphStyle()->border(), nullptr);
    EXPECT_EQ(first->paragraphStyle()->border()->topStyle(), 1);
    EXPECT_EQ(first->paragraphStyle()->border()->rightStyle(), 1);
    EXPECT_TRUE(second->paragraphStyle()->border() == nullptr || second->paragraphStyle()->border()->topStyle() == 0);
    EXPECT_EQ(dynamic_cast<const TableParagraph*>(flow_->paragraphAtIndex(3)), nullptr);
    ASSERT_EQ(flow_->tables().size(), 1u);
    EXPECT_EQ(flow_->tables()[0]->rowCount(), 1);

    // A column section in the text, a cell before any row and a column past
    // the table are read as paragraphs, and told.
    const std::string lossy[] = {
        icf("x<HNL^<CDS0|2|10|30|0|30|50|0|^a<BCO1|^b<ECM^"),
        icf("<CDS8|1|10|30|0|^<BCO1|^a<BCO1|^b"),
        icf("<CDS8|1|10|30|0|^<BRO1|0|0|0|^<BCO5|^a<BCO0|^b"),
    };
    for (const std::string& bytes : lossy) {
        fresh();
        lost = false;
        ASSERT_TRUE(read(bytes, &lost));
        EXPECT_TRUE(lost);
        EXPECT_NE(text().find('b'), std::string::npos);
    }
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
        icf("<CDS8|99999|^<CDS8|2|1|^<BRO^<BCO^<CDS8|1|10|30|0|^<BRO1|0|999999999|ffff|^<BCO1|2|3|4|5|6|7|^x<ECM^<ECM^"
            "<CDS8|1|10|30|0|^<BRO1|0|0|0|^<BCO1|^<HNL^<HNP^<BCO1|^<CDS8|1|10|30|0|^<BRO1|0|0|0|^<BCO1|^y"),
        icf("<PND999999|1|^<PND2|^<PND1|1|") + std::string(5000, 'b') + icf("|6|^<PGN1|^x<PGN99|^<PGN^"),
        icf("<ITR^<DTF^<XRF^<AFR^<HEXzz^<UCS^"),
        icf("<STP^<SBP^<PGW^<SFL^<HTM^<HM ^<FBM^<FM ^<POR^<SPN^<PNT^<PGWnan|inf|^<SFL0|0|1e300|^"),
        icf("<HF1^<HF1^<HF1^<HF1^<HF1^<HF1^deep<HFX^<HFX^"),
        icf("<NTB1|^<IPS^<IPS1|2|3|^<RSM^<RSM0|0|1e300|-1e300|^<STM^<ETM^<LMR^<SPI^<LRT0|nan|^")
            + tabRuler({{2000000000, '9'}}) + std::string(icf("<NTB") + std::string(92, '\x1F') + icf("99999|1|^")),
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
