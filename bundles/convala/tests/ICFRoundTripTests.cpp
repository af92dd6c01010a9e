// Documents written in the interchange format and read back by the
// program's own reader: the model that comes back, compared feature by
// feature with the one written.
//
// What the format cannot carry, one line each:
// - a character that none of the writer's four code pages has comes back as
//   "_"; one a page has only as a plain-ASCII look-alike comes back as that;
// - a border side's colour travels as three bits (pure red comes back half red);
// - line heights come back as automatic leading with the space that makes
//   the same height;
// - a date's day element comes back as "%D";
// - a paragraph after one of its own named style comes back with the space
//   laid out above it (its space between) as its space before;
// - a bullet comes back in the paragraph's font and colour, on its baseline.

#include "ICFExportTestSupport.h"

#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/ZynImportRun.h"

#include "document/ZynDocumentContents.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>

using namespace convala_test;

namespace {

// Where a bullet and its paragraph's first letter are drawn: the bullet
// its offset to the left of the letter, never left of the column.
struct BulletPlace {
    // letter is the x origin of the first word that holds letters, or -1 when the paragraph has
    // none; bullet is letter less the bullet offset, clamped at 0. For example, letter 90 with
    // offset 9 gives 81, and letter 5 with offset 9 gives 0.
    float letter, bullet;
};

// Extends the export fixture. Each test builds the fixture's document, writes it with exportICF,
// reads the file into a fresh document held in read_, then compares readColumn_'s flow with the
// fixture's flow_. SetUp and TearDown bracket the hooks and readers that reading needs.
class ICFRoundTrip : public ICFExport {
protected:
    void SetUp() override
    {
        // The base goes first, so delegate_ exists before its format registry is used two lines
        // down.
        ICFExport::SetUp();
        // The current RTF write hook is kept before Convala installs its hooks, so that TearDown
        // can put it back.
        selection_ = TextSelection::writeRTFHook();
        Convala::installHooks();
        Convala::registerFormats(delegate_->formatRegistry());
        PlacedItem::initialize();
    }
    void TearDown() override
    {
        // Everything set up for reading is undone here, and read_ is released before the base
        // tears down, because the read document was made with the base's delegate_.
        TextSelection::writeRTFHook() = selection_;
        LayoutDocumentIOMethods::rtfReader() = {};
        LayoutDocumentIOMethods::icfReader() = {};
        TextParagraph::prepareForAddByteHook() = {};
        kit::Pasteboard::removeAllConverters();
        read_.reset();
        ICFExport::TearDown();
    }

    // The fixture's document written to a file and read into a new one,
    // which lays out on the same pages.
    LayoutDocument& writeAndRead()
    {
        // The file lives in the fixture's folder_ under one fixed name, so a second call in one
        // test overwrites it.
        const std::string file = folder_ + "/round.icf";
        EXPECT_TRUE(kit::FileManager::writeFileAtomically(file, exportICF()));
        // readFile replaces any earlier read_ and fills lost_.
        LayoutDocument& read = readFile(file);
        // pagesOf lays out both flows, so any later measurement sees fresh layout. A failed
        // comparison is an EXPECT: the test goes on to check the words and formats.
        if (readColumn_ && readColumn_->flow()) {
            EXPECT_EQ(pagesOf(*readColumn_->flow()), pagesOf(*flow_));
        }
        return read;
    }

    // What a user sees of a flow's pages: how many, the page each
    // paragraph that holds words starts on, the words split across lines.
    // (The words themselves are each test's to compare.)
    struct Pages {
        // numPages of the document that holds the flow's first text item; it stays 0 when that
        // item, its page or its document is missing.
        int pages = 0;
        // One entry for each paragraph with letters: the index of the page its first item is on,
        // or -1 when that page is not in the page list.
        std::vector<int> starts;
        // Counts words laid out in more than one piece, such as a hyphenated word split across
        // lines, over all paragraphs, including those with no letters.
        int splitWords = 0;
        // The defaulted comparison checks all three members, so EXPECT_EQ in writeAndRead fails on
        // any difference.
        bool operator==(const Pages&) const = default;
    };
    // GoogleTest prints a Pages through this when a comparison fails, for example "2 pages, 3
    // split words, paragraphs start on pages 0 0 1".
    friend void PrintTo(const Pages& pages, std::ostream* out)
    {
        *out << pages.pages << " pages, " << pages.splitWords << " split words, paragraphs start on pages";
        for (int page : pages.starts)
            *out << " " << page;
    }
    static Pages pagesOf(TextFlow& flow)
    {
        // The layout comes first, so pages and word pieces reflect the current styles and not an
        // earlier layout.
        layOut(flow);
        Pages pages;
        const TextItem* first = textItemOf(flow.firstTextItem());
        const Page* firstPage = first ? first->page() : nullptr;
        // The document is reached through the first text item's page. When any link in that chain
        // is missing, the Pages stays empty.
        LayoutDocument* document = firstPage ? firstPage->document() : nullptr;
        if (!document)
            return pages;
        pages.pages = document->pageList().numPages();
        for (const auto& paragraph : flow.paragraphList()) {
            // The first lettered word is found before the split words are counted, so a paragraph
            // made only of special words still adds its split words but no start.
            const TextWord* word = firstLetters(*paragraph);
            for (int i = 0; i < paragraph->wordCount(); ++i)
                pages.splitWords += paragraph->wordAtIndex(i)->numWordPieces() > 1 ? 1 : 0;
            if (!word)
                continue;
            const Page* page = paragraph->firstItem() ? paragraph->firstItem()->page() : nullptr;
            int index = -1;
            // A linear search for the page's index; when there is no page, index stays -1.
            for (int i = 0; page && i < document->pageList().numPages(); ++i)
                if (document->pageList().pageAt(i) == page)
                    index = i;
            pages.starts.push_back(index);
        }
        return pages;
    }

    // An interchange file opened into a new document of one page.
    LayoutDocument& readFile(const std::string& file)
    {
        // Replaces any earlier read document, which destroys it, and builds a new one on the
        // fixture's delegate.
        read_ = std::make_unique<LayoutDocument>(delegate_.get());
        // The page and the paper are both 612 by 792 points.
        read_->pageList().setPageSize(kit::makeSize(612, 792));
        read_->pageList().setPaperSize(kit::makeSize(612, 792));
        read_->pageList().setMasterPage(std::make_unique<Page>());
        auto master = std::make_unique<TextItem>();
        // A frame at 72,72, 468 wide and 648 high, leaves 72 points on every side of the 612 by
        // 792 page: 612 − 72 − 72 = 468 and 792 − 72 − 72 = 648.
        master->setFrame(kit::makeRect(72, 72, 468, 648), false);
        master->setTextType(1);
        master->setAutoFlowText(true);
        master->setMasterFlags(3);
        master->setName(std::string("MainText"));
        read_->masters().addMasterItem(std::move(master));
        // Adding the one page instantiates the master items on it; the loop below takes the first
        // text item found there as the read column.
        read_->pageList().addPages(1, 0);
        for (const auto& item : read_->pageList().pageAt(0)->pageItems())
            if (auto* column = dynamic_cast<TextItem*>(item.get()); column && !readColumn_)
                readColumn_ = column;
        // The column is made active before the markup is dispatched, and the tests then read the
        // imported text from readColumn_'s flow.
        read_->selection().setActiveTextItem(readColumn_);
        // lost_ is cleared on each read, so the value that tests check comes only from this
        // dispatch.
        lost_ = false;
        EXPECT_TRUE(LayoutDocumentIOMethods::dispatchMarkup(*read_, ZynICFPboardType, file, &lost_, true));
        return *read_;
    }

    // Gives one string per paragraph, even an empty one, so the vector's size equals the paragraph
    // count. Special words such as tabs, dates and breaks, and empty words, are left out. Each
    // remaining word is joined with a single space.
    static std::vector<std::string> paragraphTexts(const TextFlow& flow)
    {
        std::vector<std::string> texts;
        for (const auto& paragraph : flow.paragraphList()) {
            std::string line;
            for (int i = 0; i < paragraph->wordCount(); ++i)
                if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial() && word->length()) {
                    if (!line.empty())
                        line += ' ';
                    line.append(word->text(), std::size_t(word->length()));
                }
            texts.push_back(line);
        }
        return texts;
    }

    // A picture's size and pixels, to compare.
    static std::string pixelsOf(const std::string& tiff)
    {
        // When the data does not decode, or the image has no bitmap representation, the result is
        // an empty string.
        const std::unique_ptr<kit::Image> image = kit::Image::imageWithData(tiff);
        return image ? pixelsOf(*image) : std::string();
    }
    static std::string pixelsOf(const PlacedItem& item)
    {
        // A placed item without a source image also gives an empty string.
        return item.sourceImage() ? pixelsOf(*item.sourceImage()) : std::string();
    }
    static std::string pixelsOf(const kit::Image& image)
    {
        const auto* bitmap = dynamic_cast<const kit::BitmapImageRep*>(image.bestRepresentationForDevice());
        if (!bitmap)
            return {};
        // Width and height, then the raw rows including any padding: bytesPerRow times pixelsHigh
        // bytes. A 2 by 2 picture with 8 bytes per row gives "2x2:" followed by 16 bytes.
        return std::to_string(bitmap->pixelsWide()) + "x" + std::to_string(bitmap->pixelsHigh()) + ":" +
               std::string(reinterpret_cast<const char*>(bitmap->bitmapData()),
                           bitmap->bytesPerRow() * std::size_t(bitmap->pixelsHigh()));
    }

    // Each paragraph's first letter and bullet as laid out.
    static std::vector<BulletPlace> bulletPlaces(TextFlow& flow)
    {
        // Each paragraph gets one entry, even one with no letters, which gets letter -1, so
        // indexes match paragraph indexes.
        layOut(flow);
        std::vector<BulletPlace> places;
        for (const auto& paragraph : flow.paragraphList()) {
            const TextWord* first = firstLetters(*paragraph);
            const float x = first ? first->xOriginForPiece(0) : -1.0f;
            const StyleParagraph* style = paragraph->paragraphStyle();
            // The offset counts only when the style has a bullet; a plain paragraph's bullet
            // equals its letter.
            const float offset = style && style->bullet() ? style->bulletOffset().x : 0.0f;
            places.push_back({x, std::max(0.0f, x - offset)});
        }
        return places;
    }

    // Each paragraph's first baseline as laid out, in its column.
    static std::vector<float> baselines(TextFlow& flow)
    {
        // Only paragraphs with letters add an entry, so the result can be shorter than the
        // paragraph count. Tests assert the size first.
        layOut(flow);
        std::vector<float> lines;
        for (const auto& paragraph : flow.paragraphList())
            if (const TextWord* first = firstLetters(*paragraph))
                lines.push_back(first->yOriginForPiece(0));
        return lines;
    }

    static void layOut(TextFlow& flow)
    {
        // Every paragraph's words are recomputed and marked dirty, so recomputeAll has every
        // paragraph to lay out again.
        for (const auto& paragraph : flow.paragraphList()) {
            paragraph->recomputeAllWords();
            paragraph->setDirty(true);
        }
        flow.recomputeAll();
    }

    // Returns the first word that is not special and not empty, or null. The helpers above all use
    // it as a paragraph's first letter.
    static const TextWord* firstLetters(const TextParagraph& paragraph)
    {
        for (int i = 0; i < paragraph.wordCount(); ++i)
            if (const TextWord* word = paragraph.wordAtIndex(i); word && !word->isSpecial() && word->length())
                return word;
        return nullptr;
    }

    // Owns the document read back. readColumn_ points into its first page, and both are replaced
    // by the next readFile.
    std::unique_ptr<LayoutDocument> read_;
    // Set only when still null, to the first text item on the read document's first page.
    TextItem* readColumn_ = nullptr;
    // Filled by dispatchMarkup through its pointer; the picture and table tests expect it false.
    bool lost_ = false;

private:
    // The RTF write hook in force before SetUp, restored by TearDown.
    TextSelection::WriteRTFHook selection_;
};

TEST_F(ICFRoundTrip, TextComesBackParagraphByParagraph)
{
    setWords(0, {{"First"}, {"paragraph"}});
    // The second paragraph holds a byte above 0x7F, so the code-page mapping is exercised as well
    // as plain ASCII.
    setWords(1, {{"Second"}, {"caf\xDD"}});
    setWords(2, {{"Third"}});
    LayoutDocument& read = writeAndRead();
    ASSERT_NE(readColumn_, nullptr);
    ASSERT_NE(readColumn_->flow(), nullptr);
    // Only the words are compared here. writeAndRead has already compared the pages.
    EXPECT_EQ(paragraphTexts(*readColumn_->flow()), paragraphTexts(*flow_));
    (void)read;
}

} // namespace

namespace {

// Returns the first word, in paragraph then word order, whose text equals the given text. Special
// words are skipped, and null comes back when nothing matches.
const TextWord* wordNamed(const TextFlow& flow, const std::string& text)
{
    for (const auto& paragraph : flow.paragraphList())
        for (int i = 0; i < paragraph->wordCount(); ++i)
            if (const TextWord* word = paragraph->wordAtIndex(i);
                word && !word->isSpecial() && std::string(word->text(), std::size_t(word->length())) == text)
                return word;
    return nullptr;
}

// The character style in force at the word's first letter.
const StyleChar* styleOf(const TextWord& word)
{
    // A word with its own style at its first letter wins.
    if (word.hasStyles())
        if (const StyleChar* style = word.styleAt(0))
            return style;
    const TextParagraph* paragraph = word.paragraph();
    // Otherwise the earlier words of the paragraph are scanned backwards, each from its end, for
    // the nearest style change, since a style stays in force until the next one. Without a
    // paragraph, i starts at -1 and nothing is scanned.
    for (int i = paragraph ? paragraph->indexOfWord(&word) - 1 : -1; i >= 0; --i) {
        const TextWord* before = paragraph->wordAtIndex(i);
        for (int k = before->textLength(); k >= 0 && before->hasStyles(); --k)
            if (const StyleChar* style = before->styleAt(k))
                return style;
    }
    // With no style change before the word, the paragraph's own character style applies; with no
    // paragraph, the result is null.
    return paragraph ? paragraph->charStyle() : nullptr;
}

TEST_F(ICFRoundTrip, CharacterFormatsComeBack)
{
    // color null means no colour is set on the written style.
    struct Case {
        const char* word;
        const char* font;
        float size;
        unsigned short special;
        float tracking, vertical;
        kit::ColorRef color;
    };
    const std::vector<Case> cases = {
        {"bold", "Helvetica-Bold", 14, StyleBoldFlag, 0, 0, nullptr},
        {"italic", "Helvetica-Oblique", 12, StyleItalicFlag, 0, 0, nullptr},
        {"under", "Helvetica", 12, StyleUnderlineFlag, 0, 0, nullptr},
        {"double", "Helvetica", 12, StyleDoubleUnderlineFlag, 0, 0, nullptr},
        {"wordline", "Helvetica", 12, StyleWordUnderlineFlag, 0, 0, nullptr},
        {"struck", "Helvetica", 12, StyleStrikeoutFlag | StyleSmallCapsFlag, 0, 0, nullptr},
        {"shaded", "Helvetica", 12, StyleOutlineFlag | StyleShadowFlag | StyleRedlineFlag, 0, 0, nullptr},
        {"spread", "Times-Roman", 18, 0, 1.5f, 0, nullptr},
        {"raised", "Helvetica", 12, 0, 0, 3.0f, nullptr},
        {"lowered", "Helvetica", 12, 0, 0, -2.5f, nullptr},
        {"coloured", "Helvetica", 12, 0, 0, 0, kit::Color::colorWithDeviceRed(0.2f, 0.6f, 1.0f)},
    };
    std::vector<Word> words;
    for (const Case& c : cases) {
        // The fixture's styles_ owns each style, because the word keeps only the raw pointer taken
        // from styles_.back().
        auto style = std::make_unique<StyleChar>();
        style->setFont(font(c.font, c.size));
        style->setSpecial(c.special);
        style->setTracking(c.tracking);
        style->setVertical(c.vertical);
        if (c.color)
            style->setColor(c.color);
        styles_.push_back(std::move(style));
        words.push_back({c.word, styles_.back().get()});
    }
    setWords(0, words);
    writeAndRead();
    const TextFlow& flow = *readColumn_->flow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const TextWord* word = wordNamed(flow, c.word);
        ASSERT_NE(word, nullptr);
        const StyleChar* style = styleOf(*word);
        ASSERT_NE(style, nullptr);
        ASSERT_NE(style->font(), nullptr);
        // Sizes are compared rounded to whole points.
        EXPECT_EQ(std::lround(style->font()->pointSize()), std::lround(c.size));
        // Only these flags are compared; any other bits of special are ignored on both sides.
        constexpr unsigned short compared = StyleBoldFlag | StyleItalicFlag | StyleUnderlineFlag |
                                            StyleDoubleUnderlineFlag | StyleWordUnderlineFlag | StyleStrikeoutFlag |
                                            StyleSmallCapsFlag | StyleOutlineFlag | StyleShadowFlag | StyleRedlineFlag;
        EXPECT_EQ(style->special() & compared, c.special & compared);
        EXPECT_NEAR(style->tracking(), c.tracking, 0.05);
        EXPECT_NEAR(style->vertical(), c.vertical, 0.05);
        // All six channels start at 0, so a missing colour reads as black on both sides. A word
        // written without a colour passes only if it comes back black or with no colour.
        float r = 0, g = 0, b = 0, wr = 0, wg = 0, wb = 0;
        if (style->color())
            style->color()->getRed(r, g, b);
        if (c.color)
            c.color->getRed(wr, wg, wb);
        // The tolerance is one step of an 8-bit channel.
        EXPECT_NEAR(r, wr, 1.0 / 255);
        EXPECT_NEAR(g, wg, 1.0 / 255);
        EXPECT_NEAR(b, wb, 1.0 / 255);
    }
}

TEST_F(ICFRoundTrip, ParagraphFormatsComeBack)
{
    setWords(0, {{"centred"}});
    // The values 2, 3 and 1 are compared back as plain numbers; the words only label the
    // paragraphs.
    paragraph(0)->paragraphStyle()->setAlignment(2);
    setWords(1, {{"spaced"}});
    paragraph(1)->paragraphStyle()->setSpaceBefore(12.0f);
    paragraph(1)->paragraphStyle()->setSpaceAfter(6.0f);
    paragraph(1)->paragraphStyle()->setAlignment(3);
    setWords(2, {{"right"}});
    paragraph(2)->paragraphStyle()->setAlignment(1);
    setWords(3, {{"kept"}});
    paragraph(3)->paragraphStyle()->setWidowControl(-1);
    // Paragraph 3 has automatic leading with double line spacing, and paragraph 4 a fixed leading
    // of 20. Both come back as automatic leading, as the lambda below allows.
    paragraph(3)->paragraphStyle()->setLeading(StyleAutoLeading);
    paragraph(3)->paragraphStyle()->setLineSpacing(2.0f);
    setWords(4, {{"fixed"}});
    paragraph(4)->paragraphStyle()->setWidowControl(-2);
    paragraph(4)->paragraphStyle()->setLeading(20.0f);
    writeAndRead();
    const TextFlow& flow = *readColumn_->flow();
    ASSERT_EQ(flow.paragraphCount(), 5);
    auto style = [&](int i) { return flow.paragraphAtIndex(i)->paragraphStyle(); };
    EXPECT_EQ(style(0)->alignment(), 2);
    EXPECT_EQ(style(1)->alignment(), 3);
    EXPECT_EQ(style(2)->alignment(), 1);
    EXPECT_NEAR(style(1)->spaceBefore(), 12.0f, 0.05f);
    EXPECT_NEAR(style(1)->spaceAfter(), 6.0f, 0.05f);
    EXPECT_EQ(style(3)->widowControl(), -1);
    EXPECT_EQ(style(4)->widowControl(), -2);
    // The lines keep their height: double spacing, and a fixed leading,
    // come back as automatic leading with the space above the font's
    // natural height that makes the same height.
    const double natural = helvetica_->naturalHeight();
    // A leading above StyleAutoLeadingThreshold is automatic, with leading − StyleAutoLeading as
    // extra space: the height is natural × lineSpacing + extra. Otherwise the height is leading ×
    // lineSpacing. If natural were 14, fixed 20 comes back as spacing 1 with extra 6, and 1 × 14 +
    // 6 = 20.
    auto height = [&](const StyleChar* c) {
        return c->leading() > StyleAutoLeadingThreshold
                   ? natural * c->lineSpacing() + (double(c->leading()) - double(StyleAutoLeading))
                   : double(c->leading()) * c->lineSpacing();
    };
    ASSERT_NE(style(3)->charStyle(), nullptr);
    ASSERT_NE(style(4)->charStyle(), nullptr);
    EXPECT_NEAR(height(style(3)->charStyle()), natural * 2.0, 0.05);
    EXPECT_NEAR(height(style(4)->charStyle()), 20.0, 0.05);
}

TEST_F(ICFRoundTrip, NamedStylesComeBackWithTheirBases)
{
    StyleParagraphNamed* quote = named("Quote");
    StyleParagraphNamed* body = named("Body");
    // The named styles are edited between switching forced style definitions on and off again.
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    body->setSpaceAfter(6.0f);
    quote->setBasedOnStyle(body);
    quote->setAlignment(2);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    // setWords returns what takes the base here: each paragraph is based on a named style, not
    // given a copy of its values.
    setWords(0, {{"quoted"}})->setBasedOnStyle(quote);
    setWords(1, {{"body"}})->setBasedOnStyle(body);
    LayoutDocument& read = writeAndRead();
    const StyleList& list = *read.styleInfo()->paragraphStyles();
    const StyleParagraph* readQuote = nullptr;
    const StyleParagraph* readBody = nullptr;
    // The read document's list is searched by name; when a name appears twice, the later entry
    // wins.
    for (const auto& entry : list) {
        const auto* style = dynamic_cast<const StyleParagraph*>(entry.get());
        if (style && style->styleName() == std::optional<std::string>("Quote"))
            readQuote = style;
        if (style && style->styleName() == std::optional<std::string>("Body"))
            readBody = style;
    }
    ASSERT_NE(readQuote, nullptr);
    ASSERT_NE(readBody, nullptr);
    // Pointer identity: the read Quote must be based on the very Body object in the read list, not
    // on another copy.
    EXPECT_EQ(readQuote->basedOnStyle(), readBody);
    const TextFlow& flow = *readColumn_->flow();
    ASSERT_EQ(flow.paragraphCount(), 2);
    EXPECT_EQ(flow.paragraphAtIndex(0)->paragraphStyle()->basedOnStyle(), readQuote);
    EXPECT_EQ(flow.paragraphAtIndex(1)->paragraphStyle()->basedOnStyle(), readBody);
}

TEST_F(ICFRoundTrip, TokensAndBreaksComeBack)
{
    setWords(0, {{"Dated"}});
    // The date format uses "%d". The reader's day element comes back as "%D", which is checked
    // below.
    addSpecial(0, TextWordDate)->setFormatString(std::string("%d.%m.%Y"));
    addSpecial(0, TextWordMergeToken, "\xABName\xBB");
    addSpecial(0, TextWordPageNumber);
    addSpecial(0, TextWordLineBreak);
    // A plain word after the line break, to show that the break does not split the paragraph.
    paragraph(0)->addWord(std::make_unique<TextWord>("broken"));
    // The page break is the last word of paragraph 0.
    addSpecial(0, TextWordPageBreak);
    setWords(1, {{"next"}});
    writeAndRead();
    std::vector<int> types;
    std::optional<std::string> format;
    std::string merge;
    // All paragraphs are scanned; for dates and merge tokens, the last one found supplies the
    // format and the text.
    for (const auto& paragraph : readColumn_->flow()->paragraphList())
        for (int i = 0; i < paragraph->wordCount(); ++i)
            if (const auto* special = dynamic_cast<const TextWordSpecial*>(paragraph->wordAtIndex(i))) {
                types.push_back(special->wordType());
                if (special->wordType() == TextWordDate)
                    format = special->formatString();
                if (special->wordType() == TextWordMergeToken)
                    merge.assign(special->text(), std::size_t(special->textLength()));
            }
    auto has = [&](int type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    EXPECT_TRUE(has(TextWordDate));
    EXPECT_TRUE(has(TextWordMergeToken));
    EXPECT_TRUE(has(TextWordPageNumber));
    EXPECT_TRUE(has(TextWordLineBreak));
    // The reader's day element is "%D".
    EXPECT_EQ(format, std::optional<std::string>("%D.%m.%Y"));
    EXPECT_EQ(merge, "\xABName\xBB");
    // paragraphTexts skips the special words, so the date, the token, the number and the line
    // break leave just the two plain words.
    EXPECT_EQ(paragraphTexts(*readColumn_->flow()).front(), "Dated broken");
    // The page break ends its paragraph for the reader: no empty one after.
    EXPECT_EQ(paragraphTexts(*readColumn_->flow()), (std::vector<std::string>{"Dated broken", "next"}));
}

// Long justified paragraphs hyphenated at one and a half lines, one of
// them starting a new page by its format: they come back on the same pages
// with the same words split (writeAndRead compares), spacing and
// hyphenation as they were, the break as the page break that ends the
// paragraph before.
TEST_F(ICFRoundTrip, SpacingHyphenationAndPageBreakFormatsKeepTheirPages)
{
    // Long words with little chance to break, so that justified lines at 1.5 spacing over 12
    // paragraphs run onto more than one page and split words.
    const std::string text = "Typesetting international correspondence demands extraordinary responsibility "
                             "because justified paragraphs without hyphenation leave conspicuous rivers between "
                             "characteristically unbreakable multisyllabic expressions and institutionalised "
                             "terminology throughout administrative documentation";
    std::vector<Word> words;
    // Splits on single spaces. On the last word, find returns npos, min turns it into text.size(),
    // and at then passes the end. For example, "ab cd" gives "ab" (0 to 2) and then "cd" (3 to 5).
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        words.push_back({text.substr(at, end - at)});
        at = end + 1;
    }
    // Paragraph 0's style is set before setWords makes the others as its copies, so all 12 carry
    // the justification, the hyphenation and the 1.5 spacing that are checked on the read side.
    StyleParagraph* first = paragraph(0)->paragraphStyle();
    first->setAlignment(3);
    first->setHyphenate(true);
    first->setLineSpacing(1.5f);
    // The sixth paragraph (index 5) gets the column-start format.
    constexpr int Count = 12, Break = 5;
    for (int i = 0; i < Count; ++i)
        setWords(i, words);
    // Only the Break paragraph gets this column start; the others keep the value copied from
    // paragraph 0.
    paragraph(Break)->paragraphStyle()->setColumnStart(3);
    // The preconditions make the check meaningful: at least two pages, some split words, one start
    // for each of the 12 paragraphs, and Break starting on a later page than the paragraph before
    // it.
    const Pages before = pagesOf(*flow_);
    ASSERT_GE(before.pages, 2);
    ASSERT_GT(before.splitWords, 0);
    ASSERT_EQ(before.starts.size(), std::size_t(Count));
    ASSERT_GT(before.starts[Break], before.starts[Break - 1]);
    writeAndRead();
    const TextFlow& read = *readColumn_->flow();
    ASSERT_EQ(read.paragraphCount(), Count);
    for (int i = 0; i < Count; ++i) {
        const StyleParagraph* style = read.paragraphAtIndex(i)->paragraphStyle();
        EXPECT_FLOAT_EQ(style->lineSpacing(), 1.5f) << i;
        EXPECT_TRUE(style->hyphenate()) << i;
    }
    const TextParagraph* broken = read.paragraphAtIndex(Break - 1);
    // On the read side the column start becomes a page-break word at the end of the paragraph
    // before Break.
    EXPECT_TRUE(broken->lastWord()->isSpecialType(TextWordPageBreak));
}

} // namespace

namespace {

TEST_F(ICFRoundTrip, EveryCharacterComesBackOrItsStandIn)
{
    // Every byte of the documents' set from the first printable one on, in
    // one word (the space excepted).
    std::string all;
    // From 0x21 to 0xFF is 223 bytes in one word; the space is left out, since it would split the
    // word.
    for (int c = 0x21; c < 256; ++c)
        all += char(c);
    setWords(0, {{all}});
    writeAndRead();
    const std::vector<std::string> texts = paragraphTexts(*readColumn_->flow());
    ASSERT_EQ(texts.size(), 1u);
    const std::string& back = texts.front();
    // An equal length means every byte came back as exactly one byte.
    ASSERT_EQ(back.size(), all.size());
    std::string lost;
    // lost collects each byte that came back as anything else, whether "_" or a look-alike.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (back[i] != all[i])
            lost += all[i];
    // What does not survive comes back as "_" (the writer's stand-in).
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto c = static_cast<unsigned char>(all[i]);
        if (back[i] == all[i])
            continue;
        // Only bytes from 0x80 up may change, and only to "_" or to a byte below 0x80.
        EXPECT_GE(c, 0x80u) << i;
        EXPECT_TRUE(back[i] == '_' || static_cast<unsigned char>(back[i]) < 0x80u) << int(c);
    }
    // The two codes of no character.
    EXPECT_EQ(lost, "\xFE\xFF");
    // Stored in the GoogleTest report under this name.
    RecordProperty("CharactersNotCarried", int(lost.size()));
}

TEST_F(ICFRoundTrip, TabStopsComeBack)
{
    setWords(0, {{"a"}});
    // The second stop has a "." leader; only the second and third members, type and leader, are
    // checked below.
    StyleTabStop stops[] = {{72.0f, 0, 0}, {144.0f, 1, '.'}, {216.5f, 2, 0}, {288.0f, 3, 0}};
    paragraph(0)->paragraphStyle()->setTabs(stops, 4);
    // A tab word in the text, between "a" and "b", so the stops are used as well as defined.
    addSpecial(0, TextWordTab)->setTab(0, 72.0f, 0);
    paragraph(0)->addWord(std::make_unique<TextWord>("b"));
    writeAndRead();
    const StyleParagraph* style = readColumn_->flow()->firstParagraph()->paragraphStyle();
    ASSERT_EQ(style->numTabs(), 4);
    // Kinds and leaders; where the stops stand is the reader's to settle
    // (the page positions are written, see the fixed fragments).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(style->tabs()[std::size_t(i)].type, stops[i].type) << i;
        EXPECT_EQ(style->tabs()[std::size_t(i)].leader, stops[i].leader) << i;
    }
}

TEST_F(ICFRoundTrip, PageSetUpComesBack)
{
    document_->pageList().setPageNumberFormat(3);
    document_->pageList().setFirstPageNum(4);
    // The print info is copied, changed and set back whole.
    DocumentSettings::PrintInfo info = document_->settings().printInfo();
    info.orientation = 1;
    document_->settings().setPrintInfo(info);
    LayoutDocument& read = writeAndRead();
    EXPECT_EQ(read.pageList().pageNumberFormat(), 3);
    EXPECT_EQ(read.pageList().firstPageNum(), 4);
    EXPECT_EQ(read.settings().printInfo().orientation, 1);
    // readFile already gives the read document 612 by 792 paper, so these checks hold only if the
    // reader keeps that size.
    EXPECT_NEAR(read.pageList().paperSize().width, 612.0f, 0.05f);
    EXPECT_NEAR(read.pageList().paperSize().height, 792.0f, 0.05f);
    // Both margin sets are computed by one function from each document's own page setup, so any
    // convention it uses applies equally to both.
    const RTFPageSetup written = RTFExportMethods::pageSetupOf(*document_);
    const RTFPageSetup back = RTFExportMethods::pageSetupOf(read);
    EXPECT_NEAR(back.leftMargin, written.leftMargin, 0.05f);
    EXPECT_NEAR(back.rightMargin, written.rightMargin, 0.05f);
    EXPECT_NEAR(back.topMargin, written.topMargin, 0.05f);
    EXPECT_NEAR(back.bottomMargin, written.bottomMargin, 0.05f);
}

TEST_F(ICFRoundTrip, HeadersComeBackOnTheirPages)
{
    // All pages, even pages, odd pages.
    const std::vector<std::pair<std::string, int>> headers = {{"Every", 3}, {"Even", 1}, {"Odd", 2}};
    setWords(0, {{"text"}});
    // Each header is its own text item, 468 wide and 24 high at 72,36, which puts it above the
    // 72-point top margin. The flags come from the list above.
    for (const auto& [text, flags] : headers) {
        auto header = std::make_shared<TextItem>();
        ASSERT_NE(header->initFlow(), nullptr);
        header->setFrame(kit::makeRect(72, 36, 468, 24), false);
        header->setMasterFlags(flags);
        header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>(text.c_str()));
        // headers_ keeps each header alive; the marker holds only an object reference to it.
        headers_.push_back(header);
        // A header marker in the body paragraph ties each header to the text.
        addSpecial(0, TextWordHeaderMarker)->setObjectReference(std::static_pointer_cast<kit::Object>(header));
    }
    writeAndRead();
    for (const auto& [text, flags] : headers) {
        const TextItem* frame = nullptr;
        // Each header is found in the read document by its text alone; when two flows match, the
        // last one wins.
        for (TextFlow* flow : read_->flows())
            if (paragraphTexts(*flow) == std::vector<std::string>{text})
                frame = textItemOf(flow->firstTextItem());
        ASSERT_NE(frame, nullptr) << text;
        EXPECT_EQ(frame->masterFlags(), flags) << text;
    }
    // The markers carry no letters, so the body comes back as its one word.
    EXPECT_EQ(paragraphTexts(*readColumn_->flow()).front(), "text");
}

TEST_F(ICFRoundTrip, IndentsComeBack)
{
    setWords(0, {{"indented"}});
    // The arguments are the left indent, the right indent and the first line's delta, in the order
    // the checks below read them.
    paragraph(0)->paragraphStyle()->setIndents(36.0f, 18.0f, -18.0f);
    writeAndRead();
    const StyleParagraph* style = readColumn_->flow()->firstParagraph()->paragraphStyle();
    EXPECT_NEAR(style->indentLeft(), 36.0f, 0.05f);
    EXPECT_NEAR(style->indentRight(), 18.0f, 0.05f);
    EXPECT_NEAR(style->indentDeltaFirst(), -18.0f, 0.05f);
}

// Spacing, indents and bullets are the paragraph's own: the plain
// paragraphs after a spaced, indented or bulleted one come back plain.
TEST_F(ICFRoundTrip, SpacingAndIndentsStayWithTheirParagraph)
{
    // Every paragraph is made (as a copy of the first) before any is set.
    setWords(0, {{"indented"}});
    // All four paragraphs exist before any style changes, so no copy carries paragraph 0's or
    // paragraph 2's settings.
    setWords(1, {{"plain"}});
    setWords(2, {{"bulleted"}});
    setWords(3, {{"after"}});
    paragraph(0)->paragraphStyle()->setIndents(36.0f, 18.0f, -18.0f);
    paragraph(0)->paragraphStyle()->setSpaceBefore(12.0f);
    paragraph(0)->paragraphStyle()->setSpaceAfter(6.0f);
    // The 9 is the bullet's offset: the test below passes its offsets in this position.
    paragraph(2)->paragraphStyle()->makeBullet("*", helvetica_, 9.0f, 0.0f, nullptr);
    paragraph(2)->paragraphStyle()->setIndents(18.0f, 0.0f, 0.0f);
    writeAndRead();
    const TextFlow& flow = *readColumn_->flow();
    ASSERT_EQ(paragraphTexts(flow), (std::vector<std::string>{"indented", "plain", "bulleted", "after"}));
    struct Expected {
        float left, right, first, before, after;
        bool bullet;
    };
    const Expected expected[] = {
        {36, 18, -18, 12, 6, false}, {0, 0, 0, 0, 0, false}, {18, 0, 0, 0, 0, true}, {0, 0, 0, 0, 0, false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(paragraphTexts(flow)[std::size_t(i)]);
        const StyleParagraph* style = flow.paragraphAtIndex(i)->paragraphStyle();
        EXPECT_NEAR(style->indentLeft(), expected[i].left, 0.05f);
        EXPECT_NEAR(style->indentRight(), expected[i].right, 0.05f);
        EXPECT_NEAR(style->indentDeltaFirst(), expected[i].first, 0.05f);
        EXPECT_NEAR(style->spaceBefore(), expected[i].before, 0.05f);
        EXPECT_NEAR(style->spaceAfter(), expected[i].after, 0.05f);
        // A paragraph counts as bulleted only with both a bullet object and non-empty bullet text.
        EXPECT_EQ(style->bullet() != nullptr && !style->bulletText().empty(), expected[i].bullet);
    }
}

TEST_F(ICFRoundTrip, ABulletComesBack)
{
    setWords(0, {{"bulleted"}});
    paragraph(0)->paragraphStyle()->makeBullet("-", helvetica_, 9.0f, 0.0f, nullptr);
    paragraph(0)->paragraphStyle()->setIndents(18.0f, 0.0f, 0.0f);
    // A plain paragraph after the bulleted one must keep its own text and come back as its own
    // paragraph.
    setWords(1, {{"plain"}});
    writeAndRead();
    const TextFlow& flow = *readColumn_->flow();
    ASSERT_EQ(flow.paragraphCount(), 2);
    EXPECT_EQ(flow.paragraphAtIndex(0)->paragraphStyle()->bulletText(), "-");
    EXPECT_EQ(paragraphTexts(flow), (std::vector<std::string>{"bulleted", "plain"}));
}

TEST_F(ICFRoundTrip, ABulletAndItsFirstLetterKeepTheirPlaces)
{
    struct Case {
        float left, first, offset;
    };
    // Hanging at the left indent, hanging further, indented beyond it, and
    // hanging out to the column's edge.
    const Case cases[] = {{18, 0, 9}, {36, -18, 9}, {36, 18, 12}, {9, 0, 9}};
    const int n = int(std::size(cases));
    // Every paragraph is made (as a copy of the first) before any is set.
    for (int i = 0; i < n; ++i)
        setWords(i, {{"Bulleted"}, {"text"}});
    setWords(n, {{"plain"}});
    for (int i = 0; i < n; ++i) {
        paragraph(i)->paragraphStyle()->makeBullet("*", helvetica_, cases[i].offset, 0.0f, nullptr);
        paragraph(i)->paragraphStyle()->setIndents(cases[i].left, 0.0f, cases[i].first);
    }
    // Measured on the fixture's flow before writing; the values are in the column's coordinates,
    // like the read ones.
    const std::vector<BulletPlace> written = bulletPlaces(*flow_);
    writeAndRead();
    TextFlow& flow = *readColumn_->flow();
    ASSERT_EQ(flow.paragraphCount(), n + 1);
    const std::vector<BulletPlace> read = bulletPlaces(flow);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const StyleParagraph* style = flow.paragraphAtIndex(i)->paragraphStyle();
        ASSERT_NE(style->bullet(), nullptr);
        EXPECT_EQ(style->bulletText(), "*");
        EXPECT_NEAR(style->indentLeft(), cases[i].left, 0.05f);
        EXPECT_NEAR(style->indentDeltaFirst(), cases[i].first, 0.05f);
        EXPECT_NEAR(read[std::size_t(i)].letter, written[std::size_t(i)].letter, 0.05f);
        EXPECT_NEAR(read[std::size_t(i)].bullet, written[std::size_t(i)].bullet, 0.05f);
        // The bullet is drawn clear of the text it leads.
        EXPECT_LT(read[std::size_t(i)].bullet + helvetica_->widthOfString("*"), read[std::size_t(i)].letter + 0.05f);
    }
    // The plain paragraph after the bulleted ones must come back with no bullet, and with its
    // letter in place.
    EXPECT_EQ(flow.paragraphAtIndex(n)->paragraphStyle()->bullet(), nullptr);
    EXPECT_NEAR(read[std::size_t(n)].letter, written[std::size_t(n)].letter, 0.05f);
    EXPECT_EQ(paragraphTexts(flow).back(), "plain");
}

// Paragraphs of one named style are parted by its space between, the others
// by the larger of the space after the one and before the next: the lines
// keep their places.
TEST_F(ICFRoundTrip, ParagraphsKeepTheirLinesWithSpaceBeforeAfterAndBetween)
{
    StyleParagraphNamed* body = named("Body");
    StyleParagraphNamed* quote = named("Quote");
    struct Case {
        StyleParagraphNamed* base;
        float before, after, between;
    };
    // Each case is base style, space before, after and between. The notes say which space sets the
    // gap above each line.
    const Case cases[] = {
        {body, 12, 6, 0},    // the first of its style: its space before
        {body, 12, 6, 0},    // two of one style: nothing between them
        {body, 12, 6, 4},    // a third: its space between
        {quote, 3, 6, 0},    // another style: the larger of 6 after and 3 before
        {quote, 10, 20, 2},  // its space between, not its space before
        {nullptr, 5, 0, 0},  // no style: 20 after the quote
        {nullptr, 8, 0, 30}, // no style: its space before, never between
        {body, 0, 0, 9},     // a style after none: no space
        {body, 0, 0, 0},
    };
    const int n = int(std::size(cases));
    // Each paragraph reads "Line i", so every one has letters and gives a baseline.
    for (int i = 0; i < n; ++i)
        setWords(i, {{"Line"}, {std::to_string(i)}});
    for (int i = 0; i < n; ++i) {
        TextParagraph* p = paragraph(i);
        // Only paragraphs with a base style are based on one; the others keep their copied style,
        // with no base.
        if (cases[i].base)
            p->setBasedOnStyle(cases[i].base);
        p->paragraphStyle()->setSpaceBefore(cases[i].before);
        p->paragraphStyle()->setSpaceAfter(cases[i].after);
        p->paragraphStyle()->setSpaceBetween(cases[i].between);
    }
    const std::vector<float> written = baselines(*flow_);
    ASSERT_EQ(written.size(), std::size_t(n));
    writeAndRead();
    TextFlow& flow = *readColumn_->flow();
    ASSERT_EQ(flow.paragraphCount(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_NE(flow.paragraphAtIndex(i)->paragraphStyle()->basedOnStyle() == nullptr, cases[i].base != nullptr) << i;
    const std::vector<float> read = baselines(flow);
    ASSERT_EQ(read.size(), std::size_t(n));
    // Baselines are compared to 0.05 points: the gaps above the lines must add up to the same
    // places.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(read[std::size_t(i)], written[std::size_t(i)], 0.05f) << "line " << i;
}

TEST_F(ICFRoundTrip, TablesComeBack)
{
    setWords(0, {{"before"}});
    auto owned = std::make_unique<TableDefinition>();
    // One pair per column, from the left edge to the right edge: column 0 spans 72 to 216, column
    // 1 spans 216 to 360.
    owned->setMargins({{72.0f, 216.0f}, {216.0f, 360.0f}});
    TableDefinition* table = flow_->addTable(std::move(owned));
    TableRow* row = table->addRow();
    row->setColumnCount(2);
    for (int c = 0; c < 2; ++c) {
        auto cell = std::make_unique<TableParagraph>(table, 0, c);
        // Each cell gets its own copy of paragraph 0's style, so the border made next stays on the
        // cell.
        cell->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
        cell->paragraphStyle()->makeBorder()->setTopStyle(1);
        // addWord returns the added word, which is given its text "c0" or "c1".
        cell->addWord(std::make_unique<TextWord>())->setText(("c" + std::to_string(c)).c_str());
        flow_->addParagraph(std::move(cell));
    }
    writeAndRead();
    std::vector<std::string> cells;
    for (const auto& paragraph : readColumn_->flow()->paragraphList())
        if (const auto* cell = dynamic_cast<const TableParagraph*>(paragraph.get())) {
            // Each cell is recorded as "row,column", so both the order and the positions are
            // compared.
            cells.push_back(std::to_string(cell->row()) + "," + std::to_string(cell->column()));
            ASSERT_NE(cell->table(), nullptr);
            // Only the second column's margins are checked, from each read cell's own table.
            ASSERT_NE(cell->table()->marginAt(1), nullptr);
            EXPECT_NEAR(cell->table()->marginAt(1)->first, 216.0f, 0.05f);
            EXPECT_NEAR(cell->table()->marginAt(1)->second, 360.0f, 0.05f);
        }
    EXPECT_EQ(cells, (std::vector<std::string>{"0,0", "0,1"}));
    // The reader gives a table that ends the text an empty paragraph after it.
    std::vector<std::string> texts = paragraphTexts(*readColumn_->flow());
    // The one trailing empty paragraph that the reader adds is dropped before the texts are
    // compared.
    if (texts.size() == 4 && texts.back().empty())
        texts.pop_back();
    EXPECT_EQ(texts, (std::vector<std::string>{"before", "c0", "c1"}));
}

// Pictures travel embedded: a placed one keeps its frame, an in-line one
// its size, and both their pixels.
TEST_F(ICFRoundTrip, PicturesComeBackInLineAndPlaced)
{
    setWords(0, {{"Pictured"}});
    const std::string path = folder_ + "/picture.tiff";
    // The picture is written to a file first, because both pictures are made from a file path.
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, tinyTIFF()));
    std::shared_ptr<PlacedItem> placed = PlacedItem::initWithContentsOfFile(path, false);
    ASSERT_NE(placed, nullptr);
    placed->setFrame(kit::makeRect(36, 700, 144, 72));
    document_->pageList().pageAt(0)->addItems(placed, false);
    std::unique_ptr<TextWordSpecial> inlined =
        TextWordSpecial::initFromSourceFileName(InlineImage::Source::path(path), false);
    ASSERT_NE(inlined, nullptr);
    // The in-line picture is sized to 30 by 15, which is checked on the read side.
    inlined->forwardToImage([](Item& item) { item.sizeTo(30, 15, false); });
    paragraph(0)->addWord(std::move(inlined));
    // The file is gone by the time the copy is read: only the embedded
    // bytes can bring the pictures back.
    const std::string written = exportICF();
    std::remove(path.c_str());
    const std::string file = folder_ + "/pictures.icf";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, written));

    LayoutDocument& read = readFile(file);
    EXPECT_FALSE(lost_);
    // The expected pixels come from decoding the same TIFF bytes directly.
    const std::string pixels = pixelsOf(tinyTIFF());
    std::vector<const PlacedItem*> onPage;
    // Only PlacedItems on the first page are collected; the in-line picture must not appear there,
    // so exactly one is expected.
    for (Item* item : read.pageList().pageAt(0)->items())
        if (auto* each = dynamic_cast<const PlacedItem*>(item))
            onPage.push_back(each);
    ASSERT_EQ(onPage.size(), 1u);
    EXPECT_NEAR(onPage[0]->frame().origin.x, 36.0f, 0.05f);
    EXPECT_NEAR(onPage[0]->frame().origin.y, 700.0f, 0.05f);
    EXPECT_NEAR(onPage[0]->frame().size.width, 144.0f, 0.05f);
    EXPECT_NEAR(onPage[0]->frame().size.height, 72.0f, 0.05f);
    EXPECT_EQ(pixelsOf(*onPage[0]), pixels);

    const PlacedItem* graphic = nullptr;
    // The last graphic word in the flow supplies the in-line picture, through the item it holds.
    for (const auto& each : readColumn_->flow()->paragraphList())
        for (int w = 0; w < each->wordCount(); ++w)
            if (auto* special = dynamic_cast<const TextWordSpecial*>(each->wordAtIndex(w));
                special && special->wordType() == TextWordGraphic)
                graphic = dynamic_cast<const PlacedItem*>(special->heldItem().get());
    ASSERT_NE(graphic, nullptr);
    EXPECT_NEAR(graphic->frame().size.width, 30.0f, 0.05f);
    EXPECT_NEAR(graphic->frame().size.height, 15.0f, 0.05f);
    EXPECT_EQ(pixelsOf(*graphic), pixels);
    EXPECT_EQ(paragraphTexts(*readColumn_->flow()).front(), "Pictured");
}

// Cells keep their spans, their black border sides and their shading; a
// white fill is no shading.
TEST_F(ICFRoundTrip, CellBordersAndShadingComeBack)
{
    struct Cell {
        int row, column, columnSpan, rowSpan;
        short top, left, bottom, right;
        // The gray level of the fill, where 1 is white, and it maps to shading as (1 − white) ×
        // 100: 1.0 gives 0, 0.75 gives 25 and 0.0 gives 100.
        float white; // < 0: no fill
    };
    const Cell cells[] = {
        {0, 0, 2, 1, 1, 1, 1, 0, 1.0f}, // shading 0
        {0, 1, 1, 1, 0, 0, 0, 0, -1},   // covered by the span
        {0, 2, 1, 2, 2, 0, 2, 1, 0.0f}, // shading 100, two rows high
        {1, 0, 1, 1, 0, 3, 0, 3, 0.75f}, // shading 25
        {1, 1, 1, 1, 1, 1, 1, 1, -1},
        {1, 2, 1, 1, 0, 0, 0, 0, -1},
    };
    setWords(0, {{"before"}});
    auto owned = std::make_unique<TableDefinition>();
    // Three columns of 144 points each, from 72 to 504.
    owned->setMargins({{72.0f, 216.0f}, {216.0f, 360.0f}, {360.0f, 504.0f}});
    TableDefinition* table = flow_->addTable(std::move(owned));
    const kit::ColorRef black = kit::Color::colorWithDeviceRed(0, 0, 0, 1);
    for (int r = 0; r < 2; ++r)
        table->addRow()->setColumnCount(3);
    for (const Cell& c : cells) {
        auto cell = std::make_unique<TableParagraph>(table, c.row, c.column);
        cell->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
        cell->setColumnSpan(c.columnSpan);
        cell->setRowSpan(c.rowSpan);
        // A border is made only for a cell with some side or a fill, so plain cells carry none.
        if (c.top || c.left || c.bottom || c.right || c.white >= 0) {
            Border* border = cell->paragraphStyle()->makeBorder();
            // The commas join two calls into one statement; every side is set, including sides
            // whose style is 0.
            border->setTopStyle(c.top), border->setLeftStyle(c.left);
            border->setBottomStyle(c.bottom), border->setRightStyle(c.right);
            border->setTopColor(black), border->setLeftColor(black);
            border->setBottomColor(black), border->setRightColor(black);
            if (c.white >= 0)
                border->setFillColor(kit::Color::colorWithGray(c.white));
        }
        cell->addWord(std::make_unique<TextWord>())
            ->setText(("r" + std::to_string(c.row) + "c" + std::to_string(c.column)).c_str());
        flow_->addParagraph(std::move(cell));
    }
    writeAndRead();
    EXPECT_FALSE(lost_);
    std::vector<const TableParagraph*> read;
    for (const auto& paragraph : readColumn_->flow()->paragraphList())
        if (const auto* cell = dynamic_cast<const TableParagraph*>(paragraph.get()))
            read.push_back(cell);
    ASSERT_EQ(read.size(), std::size(cells));
    for (std::size_t i = 0; i < read.size(); ++i) {
        const Cell& c = cells[i];
        const TableParagraph& back = *read[i];
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        EXPECT_EQ(back.row(), c.row);
        EXPECT_EQ(back.column(), c.column);
        EXPECT_EQ(back.columnSpan(), c.columnSpan);
        EXPECT_EQ(back.rowSpan(), c.rowSpan);
        const Border* border = back.paragraphStyle() ? back.paragraphStyle()->border() : nullptr;
        const short sides[] = {c.top, c.left, c.bottom, c.right};
        const bool lined = std::any_of(std::begin(sides), std::end(sides), [](short side) { return side != 0; });
        // A white fill (1.0) does not count as shading, so the first cell expects no fill.
        const bool shaded = c.white >= 0 && c.white < 1.0f;
        // A cell with no sides and no shading may come back either with no border or with an empty
        // one.
        if (!lined && !shaded) {
            EXPECT_TRUE(!border || (border->topStyle() == 0 && border->leftStyle() == 0 && border->bottomStyle() == 0 &&
                                    border->rightStyle() == 0 && !border->hasFillColor()));
            continue;
        }
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->topStyle(), c.top);
        EXPECT_EQ(border->leftStyle(), c.left);
        EXPECT_EQ(border->bottomStyle(), c.bottom);
        EXPECT_EQ(border->rightStyle(), c.right);
        const std::pair<short, const kit::ColorRef*> coloured[] = {{c.top, &border->topColor()},
                                                                   {c.left, &border->leftColor()},
                                                                   {c.bottom, &border->bottomColor()},
                                                                   {c.right, &border->rightColor()}};
        // Only sides that are drawn have their colour checked: black, within one 8-bit step.
        for (const auto& [style, colour] : coloured)
            if (style != 0) {
                ASSERT_TRUE(*colour);
                EXPECT_NEAR((*colour)->whiteComponent(), 0.0f, 1.0f / 255);
            }
        EXPECT_EQ(border->hasFillColor(), shaded);
        if (shaded && border->hasFillColor()) {
            // The fill's gray must come back within 0.01, so 0.75 stays 25 shading.
            EXPECT_NEAR(border->fillColor()->whiteComponent(), c.white, 0.01f);
        }
    }
}

// The cells of a table lined above and below, rows of their cells' height
// and one of a height of its own, and the paragraph after the table: each
// first letter stays where it was laid out.
TEST_F(ICFRoundTrip, TableCellsAndTheParagraphAfterKeepTheirPlaces)
{
    setWords(0, {{"before"}});
    auto owned = std::make_unique<TableDefinition>();
    // Two columns, 72 to 272 and 292 to 492, with 20 points between them.
    owned->setMargins({{72.0f, 272.0f}, {292.0f, 492.0f}});
    TableDefinition* table = flow_->addTable(std::move(owned));
    const kit::ColorRef black = kit::Color::colorWithDeviceRed(0, 0, 0, 1);
    // One height per row: 0 makes the row take its cells' height, and 30 gives the last row a
    // height of its own.
    const float heights[] = {0, 0, 30}; // 0: the cells' height
    for (int r = 0; r < int(std::size(heights)); ++r) {
        TableRow* row = table->addRow();
        row->setColumnCount(2);
        // Auto height is on only for rows given no height of their own.
        row->setIsAutoHeight(heights[r] == 0 ? 1 : 0);
        row->setHeight(heights[r]);
        // The room above the row for its cells' top borders, as readers
        // make it.
        row->setThickestTopBorder(Border::defaultWidthForStyle(1));
        for (int c = 0; c < 2; ++c) {
            auto cell = std::make_unique<TableParagraph>(table, r, c);
            cell->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
            // Indents place each cell in its column. In a column 468 wide starting at 72, as
            // readFile's is, cell 0 keeps 0 on the left and 268 on the right, which leaves 200
            // points, 72 to 272; cell 1 keeps 220 and 48, which gives 292 to 492.
            cell->paragraphStyle()->setIndents(c == 0 ? 0.0f : 220.0f, c == 0 ? 268.0f : 48.0f, 0);
            Border* border = cell->paragraphStyle()->makeBorder();
            border->setTopStyle(1), border->setBottomStyle(1);
            border->setTopColor(black), border->setBottomColor(black);
            cell->addWord(std::make_unique<TextWord>())->setText(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str());
            flow_->addParagraph(std::move(cell));
        }
    }
    flow_->addParagraph(std::make_unique<TextParagraph>())->addWord(std::make_unique<TextWord>("after"));
    // The paragraph after the table gets a copy of paragraph 0's style rather than keeping its
    // default one.
    flow_->lastParagraph()->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
    // Measured before writing, on the fixture's flow: 8 entries, for "before", the six cells and
    // "after".
    const std::vector<float> lines = baselines(*flow_);
    const std::vector<BulletPlace> places = bulletPlaces(*flow_);
    writeAndRead();
    EXPECT_FALSE(lost_);
    TextFlow& flow = *readColumn_->flow();
    std::vector<std::string> texts = paragraphTexts(flow);
    // The reader may add paragraphs after the text, so only at least as many are required, and
    // "after" must come at the same index.
    ASSERT_GE(texts.size(), lines.size());
    EXPECT_EQ(texts[lines.size() - 1], "after");
    const std::vector<float> readLines = baselines(flow);
    const std::vector<BulletPlace> readPlaces = bulletPlaces(flow);
    // The counts must match, so the reader adds no paragraph with letters.
    ASSERT_EQ(readLines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_NEAR(readLines[i], lines[i], 0.05f);
        // Each cell's first letter must keep its horizontal place too, so the cells stay in their
        // columns.
        EXPECT_NEAR(readPlaces[i].letter, places[i].letter, 0.05f);
    }
}

} // namespace
