// A paragraph that keeps its words packed gives them back exactly as they
// were: every field the layout, the drawing and the stored form read.

#include "HigherLayers.h"
#include "TextTestSupport.h"

#include "ColumnChainSupport.h"

#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "foundation/StyleInfo.h"
#include "text/TextFinder.h"
#include "text/ReplacedParagraphs.h"
#include "text/TextWordPass.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Everything a reader can ask of each word of the paragraph, floats as bits.
std::string wordsOf(const TextParagraph& paragraph)
{
    std::ostringstream out;
    out << "caret " << paragraph.indexOfWord(paragraph.currentWord()) << "\n";
    for (const auto& owned : paragraph.wordList()) {
        const TextWord& w = *owned;
        out << w.className() << " '" << w.text() << "' " << w.length() << '/' << w.maxlength() << " at "
            << w.insertPoint() << " lang " << w.langId() << " plain " << w.isPlainWord() << " selected "
            << w.isSelected() << " own " << (w.paragraph() == &paragraph) << " derived "
            << w.charWidthArray().readsFontAdvances() << " descent " << bits(w.descent()) << " space "
            << bits(w.spaceWidth()) << '/' << bits(w.screenSpaceWidth()) << " hyphens " << w.hyphenCount() << ':';
        for (int h = 0; h < w.hyphenCount(); ++h)
            out << ' ' << w.hyphenAt(h);
        out << " pieces " << w.numWordPieces() << ':';
        for (int p = 0; p < w.numWordPieces(); ++p) {
            const WordPiece& piece = w.piece(p);
            out << " [" << bits(piece.x) << ' ' << bits(piece.y) << ' ' << bits(piece.width) << ' '
                << bits(piece.height) << ' ' << bits(piece.lineStart) << ' ' << bits(piece.lineHeight) << ' '
                << bits(piece.screenX) << ' ' << bits(piece.screenWidth) << ' ' << piece.lastChar << ']';
        }
        out << " advances:";
        for (int i = 0; i < w.maxlength(); ++i)
            out << ' ' << bits(w.widthOfCharAtIdx(i)) << '/' << bits(w.screenWidthOfCharAtIdx(i));
        out << "\n";
    }
    return out.str();
}

class PackedWordsTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        document_ = plainLayoutDocument();
        columns_.clear();
    }

    void TearDown() override
    {
        // The columns leave their flow as they go: the flow must outlive them.
        document_.reset();
        flow_.reset();
        TextTest::TearDown();
    }

    // The text typed into a chain of columns of the width given, measured
    // as a read measures it, and laid out; the caret left at the start of
    // the first paragraph.
    void layOut(const char* text, float width, float height = 400)
    {
        appendColumnChain(*document_, *flow_, columns_, 3, width, height);
        typeInto(*flow_, text);
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            flow_->paragraphAtIndex(p)->recomputeAllWords();
        flow_->setCurrentParagraph(flow_->firstParagraph());
        flow_->firstParagraph()->setInsertToStart();
        flow_->recomputeAll();
    }

    std::string everyWord() const
    {
        std::string all;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            all += wordsOf(*flow_->paragraphAtIndex(p)) + "--\n";
        return all;
    }

    std::unique_ptr<LayoutDocument> document_;
    std::vector<TextItem*> columns_;
};

TEST_F(PackedWordsTest, EveryWordComesBackAsItWas)
{
    struct Case {
        const char* name;
        const char* text;
        float width;
        float height = 400;
        // The paragraph holds words with hyphen points, and words longer
        // than a word keeps inside itself.
        bool pointsAndLongWords = false;
    };
    // More words and letters than a pack keeps on the stack: its scratch
    // room moves to the heap and grows while the words are written.
    std::string manyWords;
    for (int n = 0; n < 700; ++n)
        manyWords += n % 3 == 0 ? "wonderful-day " : n % 3 == 1 ? "counterrevolutionaries " : "words ";
    manyWords += "\nend";
    const Case cases[] = {
        {"one line", "a few short words\nend", 600},
        // Lengths on both sides of every edge of the inside form and of a
        // block of letters, with and without hyphen points.
        {"every length",
         "a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh iiiiiiiii 1234567890 12345678901 123456789012 "
         "1234567890123 12345678901234 123456789012345 twenty-three-letter-word x\nend",
         300, 400, true},
        {"one long paragraph", manyWords.c_str(), 600, 2000, true},
        {"many lines", "words that run over several lines of a narrow column and on\nend", 60},
        // Longer than a word keeps inside itself: its letters are a block.
        {"long words", "internationalisation counterrevolutionaries and x\nend", 200},
        {"numbers and punctuation", "1,234.5 (quoted) -- dashes; semi: colon!\nend", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        layOut(c.text, c.width, c.height);
        // The caret's paragraph is the second: the first may pack.
        flow_->setCurrentParagraph(flow_->lastParagraph());
        TextParagraph* first = flow_->firstParagraph();
        first->setCurrentWord(first->wordAtIndex(1));
        if (c.pointsAndLongWords) {
            // The points a line end would ask for.
            for (const auto& w : first->wordList())
                w->setHyphens();
        }
        const std::string before = everyWord();
        const std::string stored = kit::Archiver::archivedDataWithRootObject(flow_.get());
        const int count = first->wordCount();
        if (c.pointsAndLongWords) {
            bool points = false, longWords = false;
            for (const auto& w : first->wordList()) {
                points = points || w->hyphenCount() > 0;
                longWords = longWords || w->maxlength() > 16;
            }
            EXPECT_TRUE(points);
            EXPECT_TRUE(longWords);
        }

        ASSERT_TRUE(first->packWords());
        EXPECT_TRUE(first->wordsPacked());
        EXPECT_TRUE(first->heldWords().empty());
        // Counting the words does not make them again.
        EXPECT_EQ(first->wordCount(), count);
        EXPECT_TRUE(first->wordsPacked());
        EXPECT_EQ(everyWord(), before);
        EXPECT_FALSE(first->wordsPacked());

        ASSERT_TRUE(first->packWords());
        EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(flow_.get()), stored);
        // Written as they are, the words stay packed.
        EXPECT_TRUE(first->wordsPacked());
        EXPECT_TRUE(flow_->isSettled());
    }
}

TEST_F(PackedWordsTest, WordsOfAnotherFormStayAsTheyAre)
{
    layOut("plain words here\nmore\nlast", 600);
    flow_->setCurrentParagraph(flow_->lastParagraph());
    TextParagraph* first = flow_->firstParagraph();
    TextParagraph* second = flow_->paragraphAtIndex(1);

    // A word with letters of another look keeps its style entries.
    auto style = std::make_unique<StyleChar>();
    style->setFont(fixtureFont(14));
    first->wordAtIndex(1)->addCharStyle(std::move(style), 1);
    // A selected word is drawn as one.
    second->wordAtIndex(0)->setSelected(true);
    // A tab is laid out by its column's stops: not kept whole.
    TextParagraph* third = flow_->lastParagraph();
    third->setInsertToEnd();
    (void)third->addSpecialWord(TextWordTab);
    flow_->recomputeUnsettled(nullptr, false);
    const std::string before = everyWord();
    TextWord* kept = first->wordAtIndex(0);

    EXPECT_FALSE(first->packWords());
    EXPECT_FALSE(second->packWords());
    EXPECT_FALSE(third->packWords());
    EXPECT_FALSE(first->wordsPacked());
    EXPECT_EQ(first->wordAtIndex(0), kept);
    EXPECT_EQ(everyWord(), before);
}

TEST_F(PackedWordsTest, BreaksAmongTheWordsComeBackAsTheVeryWords)
{
    layOut("words before\nend", 600);
    TextParagraph* first = flow_->firstParagraph();
    // A line break and more words, then a page break and a Return, as a
    // merge ends each copy.
    flow_->setCurrentParagraph(first);
    first->setInsertToEnd();
    TextWord* lineBreak = first->addSpecialWord(TextWordLineBreak);
    typeInto(*flow_, "the breaks");
    first->setInsertToEnd();
    TextWord* pageBreak = first->addSpecialWord(TextWordPageBreak);
    first->addByte(13);
    ASSERT_TRUE(lineBreak && pageBreak);
    ASSERT_EQ(first->lastWord(), pageBreak);
    first->recomputeAllWords();
    flow_->setCurrentParagraph(flow_->lastParagraph());
    flow_->recomputeUnsettled(nullptr, false);
    // The caret's word is the page break, as a merge leaves it.
    first->setCurrentWord(pageBreak);
    // The word the page break ended still reads its advances from its font.
    EXPECT_TRUE(first->wordAtIndex(first->indexOfWord(pageBreak) - 1)->charWidthArray().readsFontAdvances());
    const std::string before = everyWord();
    const std::string stored = kit::Archiver::archivedDataWithRootObject(flow_.get());
    const int count = first->wordCount();

    ASSERT_TRUE(first->packWords()) << before;
    EXPECT_TRUE(first->heldWords().empty());
    EXPECT_EQ(first->wordCount(), count);
    // Written while packed, as it was written unpacked, the caret's
    // reference to the page break included; the words stay packed.
    EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(flow_.get()), stored);
    EXPECT_TRUE(first->wordsPacked());
    EXPECT_EQ(everyWord(), before);
    EXPECT_FALSE(first->wordsPacked());
    EXPECT_EQ(first->wordAtIndex(first->indexOfWord(lineBreak)), lineBreak);
    EXPECT_EQ(first->currentWord(), pageBreak);
    EXPECT_EQ(pageBreak->paragraph(), first);

    // Packed again, and freed packed with its flow: the breaks go with it.
    ASSERT_TRUE(first->packWords());
    EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(flow_.get()), stored);
}

// The short form a record keeps of a paragraph of plain words reads back
// as the stored form does, packed or not, its caret and format included;
// a paragraph of any other word has none, and a damaged form raises.
TEST_F(PackedWordsTest, APlainParagraphsShortFormReadsBackAsItsStoredForm)
{
    layOut("plain words of the first paragraph\n\nthe caret is in here\npacked words here\nstyled word\ntab\nend",
           600);
    TextParagraph* formatted = flow_->firstParagraph();
    formatted->paragraphStyle()->setFont(fixtureFont(14));
    formatted->paragraphStyle()->setLeading(3.5f);
    TextParagraph* caret = flow_->paragraphAtIndex(2);
    caret->setCurrentWord(caret->wordAtIndex(2));
    TextParagraph* styled = flow_->paragraphAtIndex(4);
    auto style = std::make_unique<StyleChar>();
    style->setFont(fixtureFont(14));
    styled->wordAtIndex(1)->addCharStyle(std::move(style), 1);
    TextParagraph* tab = flow_->paragraphAtIndex(5);
    tab->setInsertToEnd();
    (void)tab->addSpecialWord(TextWordTab);
    flow_->setCurrentParagraph(flow_->lastParagraph());
    flow_->recomputeUnsettled(nullptr, false);
    ASSERT_TRUE(flow_->paragraphAtIndex(3)->packWords());

    auto storedForm = [](const TextParagraph& paragraph) {
        kit::Unarchiver decoder(kit::Archiver::archivedDataWithRootObject(&paragraph));
        std::unique_ptr<TextParagraph> read = decoder.decodeOwnedObject<TextParagraph>();
        StyleInfo::resolveStyleReferences(read->paragraphStyle(), nullptr);
        return kit::Archiver::archivedDataWithRootObject(read.get()) + wordsOf(*read);
    };
    for (int p = 0; p < flow_->paragraphCount(); ++p) {
        TextParagraph* paragraph = flow_->paragraphAtIndex(p);
        const bool packed = paragraph->wordsPacked();
        std::string form = "before";
        const bool plain = paragraph->appendPlainForm(form);
        EXPECT_EQ(paragraph->wordsPacked(), packed) << p;
        if (paragraph == styled || paragraph == tab) {
            EXPECT_FALSE(plain) << p;
            EXPECT_EQ(form, "before");
            continue;
        }
        ASSERT_TRUE(plain) << p;
        const std::string_view bytes = std::string_view(form).substr(6);
        std::unique_ptr<TextParagraph> back = TextParagraph::fromPlainForm(bytes, nullptr);
        EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(back.get()) + wordsOf(*back), storedForm(*paragraph))
            << p;
        // Every form cut short, or with more after it, raises.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_THROW(TextParagraph::fromPlainForm(bytes.substr(0, cut), nullptr), kit::Exception) << p << ' ' << cut;
        EXPECT_THROW(TextParagraph::fromPlainForm(std::string(bytes) + "x", nullptr), kit::Exception) << p;
    }
}

TEST_F(PackedWordsTest, EditsInAPackedParagraphGoAsInOneNeverPacked)
{
    const char* text = "the quick brown fox jumps over the lazy dog and runs\nsecond paragraph\nthird";
    // Two flows of the same text, one of them with its words packed; then
    // the same edits in each.
    layOut(text, 90);
    auto packedFlow = std::move(flow_);
    auto packedDocument = std::move(document_);
    columns_.clear();
    flow_ = std::make_unique<TextFlow>();
    flow_->firstParagraph()->paragraphStyle()->setFont(font_);
    auto typing = std::make_unique<StyleChar>();
    typing->setFont(font_);
    flow_->setCharStyle(std::move(typing));
    document_ = plainLayoutDocument();
    layOut(text, 90);

    packedFlow->setCurrentParagraph(packedFlow->lastParagraph());
    flow_->setCurrentParagraph(flow_->lastParagraph());
    EXPECT_EQ(packedFlow->packSettledWords(0, packedFlow->paragraphCount()), 3);
    EXPECT_TRUE(packedFlow->firstParagraph()->wordsPacked());
    EXPECT_TRUE(packedFlow->paragraphAtIndex(1)->wordsPacked());
    // The caret's paragraph is worked on: it keeps its words.
    EXPECT_FALSE(packedFlow->lastParagraph()->wordsPacked());

    for (TextFlow* flow : {packedFlow.get(), flow_.get()}) {
        TextParagraph* first = flow->firstParagraph();
        flow->setCurrentParagraph(first);
        first->setCurrentWord(first->wordAtIndex(2));
        first->currentWord()->setInsertPoint(2);
        typeInto(*flow, "XY ");
        TextParagraph* second = flow->paragraphAtIndex(1);
        flow->setCurrentParagraph(second);
        second->setInsertToEnd();
        typeInto(*flow, " added\n");
        flow->recomputeUnsettled(nullptr, false);
    }
    const std::string edited = everyWord();
    std::swap(flow_, packedFlow);
    EXPECT_EQ(everyWord(), edited);
    EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(flow_.get()),
              kit::Archiver::archivedDataWithRootObject(packedFlow.get()));
    std::swap(flow_, packedFlow);

    // The columns leave their flow as they go.
    packedDocument.reset();
    packedFlow.reset();
}

TEST_F(PackedWordsTest, OnlySettledParagraphsPack)
{
    layOut("one\ntwo\nthree\nfour", 600);
    flow_->setCurrentParagraph(flow_->lastParagraph());
    flow_->paragraphAtIndex(2)->setDirty(true);
    // Up to the one waiting for layout, and no further than asked.
    EXPECT_EQ(flow_->packSettledWords(0, 1), 1);
    EXPECT_TRUE(flow_->firstParagraph()->wordsPacked());
    EXPECT_FALSE(flow_->paragraphAtIndex(1)->wordsPacked());
    EXPECT_EQ(flow_->packSettledWords(1, 4), 2);
    EXPECT_TRUE(flow_->paragraphAtIndex(1)->wordsPacked());
    EXPECT_FALSE(flow_->paragraphAtIndex(2)->wordsPacked());
    EXPECT_FALSE(flow_->lastParagraph()->wordsPacked());
}

TEST_F(PackedWordsTest, APassOverTheWordsLeavesThemPackedAsItFoundThem)
{
    layOut("the quick brown fox jumps over the lazy dog\nsecond paragraph of words\nthird one\nfourth\nlast", 90);
    TextParagraph* caret = flow_->lastParagraph();
    flow_->setCurrentParagraph(caret);
    const std::string before = everyWord();
    const std::string stored = kit::Archiver::archivedDataWithRootObject(flow_.get());
    ASSERT_EQ(flow_->packSettledWords(0, flow_->paragraphCount()), 5);
    auto packedCount = [this] {
        int packed = 0;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            packed += flow_->paragraphAtIndex(p)->wordsPacked() ? 1 : 0;
        return packed;
    };
    ASSERT_EQ(packedCount(), 4);
    // Asking which words hold styles needs no word: packed words hold none.
    EXPECT_EQ(flow_->firstParagraph()->lastStyledWordAtOrBefore(3), -1);
    EXPECT_EQ(packedCount(), 4);

    std::string read;
    {
        TextWordPass pass(*flow_);
        for (TextParagraph* paragraph : pass) {
            const TextWord* held = paragraph->wordAtIndex(0);
            {
                // A pass inside it on the same flow packs only what it
                // unpacked itself: the word the outer one holds stays.
                TextWordPass inner(*flow_);
                if (TextParagraph* other = inner.paragraph(flow_->paragraphCount() - 2); other != paragraph)
                    (void)other->wordList();
                inner.packAgain();
                for (const auto& word : paragraph->wordList())
                    read += std::string(word->text(), std::size_t(word->textLength())) + ' ';
            }
            // What the inner one left waits for this one.
            EXPECT_FALSE(paragraph->wordsPacked());
            EXPECT_EQ(held->paragraph(), paragraph);
        }
        EXPECT_EQ(packedCount(), 0);
        // What waits for layout, and what goes, is not packed again.
        flow_->paragraphAtIndex(2)->setDirty(true);
        flow_->removeParagraph(flow_->paragraphAtIndex(3)).reset();
    }
    EXPECT_NE(read.find("quick brown"), std::string::npos);
    EXPECT_TRUE(flow_->firstParagraph()->wordsPacked());
    EXPECT_TRUE(flow_->paragraphAtIndex(1)->wordsPacked());
    EXPECT_FALSE(flow_->paragraphAtIndex(2)->wordsPacked());
    EXPECT_FALSE(caret->wordsPacked());

    // Packed again at once, the words come back as they were.
    flow_->paragraphAtIndex(2)->setDirty(false);
    ASSERT_TRUE(flow_->paragraphAtIndex(2)->packWords());
    {
        TextWordPass pass(*flow_);
        (void)pass.paragraph(0)->wordList();
        (void)pass.paragraph(2)->wordList();
        pass.packAgain();
        EXPECT_TRUE(flow_->firstParagraph()->wordsPacked());
        EXPECT_TRUE(flow_->paragraphAtIndex(2)->wordsPacked());
    }
}

TEST_F(PackedWordsTest, AnEditsLayoutPacksAgainWhatItLaidOutAwayFromTheCaret)
{
    std::string text;
    for (int p = 0; p < 40; ++p)
        text += "paragraph " + std::to_string(p) + " of a few words\n";
    text += "end";
    layOut(text.c_str(), 300, 2000);
    const int count = flow_->paragraphCount();
    auto packed = [this] {
        std::vector<int> out;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            if (flow_->paragraphAtIndex(p)->wordsPacked())
                out.push_back(p);
        return out;
    };
    struct Case {
        const char* name;
        int at;
        const char* keys;
        // Paragraphs left unpacked: the caret's and its neighbours.
        std::vector<int> unpacked;
    };
    const Case cases[] = {
        {"a Return mid-document moves every paragraph after it", 20, "\n", {20, 21, 22}},
    };
    for (const Case& c : cases) {
        TextParagraph* paragraph = flow_->paragraphAtIndex(c.at);
        flow_->setCurrentParagraph(paragraph);
        (void)flow_->packSettledWords(0, flow_->paragraphCount());
        ASSERT_EQ(int(packed().size()), flow_->paragraphCount() - 1) << c.name;
        paragraph->setInsertToEnd();
        typeInto(*flow_, c.keys);
        flow_->completeLayout();
        std::vector<int> expected;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            if (std::find(c.unpacked.begin(), c.unpacked.end(), p) == c.unpacked.end())
                expected.push_back(p);
        EXPECT_EQ(packed(), expected) << c.name;
    }
    EXPECT_EQ(flow_->paragraphCount(), count + 1);
    // The words packed again read back as laid out.
    const TextWord* word = flow_->paragraphAtIndex(30)->wordAtIndex(1);
    EXPECT_EQ(std::string(word->text(), std::size_t(word->textLength())), "29");
}

// Every letter's text and the look it is drawn in: the style in force at
// it, by what it sets.
std::string lettersAndLooks(const TextFlow& flow)
{
    std::ostringstream out;
    for (int p = 0; p < flow.paragraphCount(); ++p) {
        const TextParagraph& paragraph = *flow.paragraphAtIndex(p);
        const StyleChar* last = nullptr;
        for (int w = 0; w < paragraph.wordCount(); ++w) {
            const TextWord& word = *paragraph.wordAtIndex(w);
            out << word.wordType() << '\'' << std::string(word.text(), std::size_t(word.textLength())) << '\'';
            for (int l = 0; l < word.textLength(); ++l) {
                textPoint at{p, w, l};
                const StyleChar* style = flow.styleCharAt(&at);
                if (style && (!last || !last->isEqual(*style)))
                    out << '<' << l << ' ' << style->font() << ' ' << style->special() << ' ' << bits(style->tracking())
                        << '>';
                last = style;
            }
            out << ' ';
        }
        out << "\n";
    }
    return out.str();
}

// A long document read packed, its words changed in most paragraphs by
// Replace All: what the replacement has passed packs again as it goes, and
// its record gives back every letter and every look before and after.
TEST_F(PackedWordsTest, ReplaceAllPacksWhatItChangesAndItsRecordGivesEveryLetterAndLookBack)
{
    // More changed words than Replace All lets wait for layout.
    std::string text;
    for (int p = 0; p < 800; ++p) {
        text += "the cat and " + std::to_string(p);
        for (int w = 0; w < 44; ++w)
            text += w % 11 == 5 ? " cat" : " word";
        text += p % 5 == 4 ? " scatter\n" : "\n";
    }
    text += "end";
    layOut(text.c_str(), 400, 1e6f);
    // Words of another look: a larger cat in every tenth paragraph, and in
    // every twentieth the rest larger from the middle of a cat on.
    auto larger = std::make_unique<StyleChar>();
    larger->setFont(fixtureFont(14));
    for (int p = 0; p < flow_->paragraphCount() - 1; p += 10) {
        TextParagraph* paragraph = flow_->paragraphAtIndex(p);
        const textPoint from{p, 1, 0}, to{p, 1, 3};
        flow_->addCharStyle(larger->copy(), &to);
        textPoint end = to;
        flow_->addCharStyle(flow_->styleCharAt(&end)->copy(), &to);
        flow_->addCharStyle(larger->copy(), &from);
        if (p % 20 == 0) {
            const textPoint inside{p, 9, 1};
            flow_->addCharStyle(larger->copy(), &inside);
        }
        paragraph->recomputeAllWords();
        paragraph->setDirty(true);
    }
    flow_->completeLayout();
    flow_->setCurrentParagraph(flow_->lastParagraph());
    (void)flow_->packSettledWords(0, flow_->paragraphCount());
    auto packed = [this] {
        int count = 0;
        for (const auto& paragraph : flow_->paragraphList())
            count += paragraph->wordsPacked() ? 1 : 0;
        return count;
    };
    // Those with words of another look keep them unpacked.
    ASSERT_EQ(packed(), flow_->paragraphCount() - 80 - 1);
    const std::string before = lettersAndLooks(*flow_);
    const std::string storedBefore = kit::Archiver::archivedDataWithRootObject(flow_.get());

    TextFinder::ReplaceAll done;
    {
        TextWordPass pass(*flow_);
        done = TextFinder(*flow_).replaceAll(pass, "cat", "cats", false, nullptr, nullptr);
        // Laid out and packed on the way, well before the end.
        EXPECT_TRUE(flow_->paragraphAtIndex(3)->wordsPacked());
        flow_->completeLayout();
        pass.packAgain();
    }
    // Five a paragraph, and the one in every fifth's last word.
    ASSERT_EQ(done.replaced, 800 * 5 + 160);
    ASSERT_NE(done.record, nullptr);
    EXPECT_TRUE(flow_->isSettled());
    // The changed words are set as the text around them, and pack again
    // as they did: all but the caret's paragraph, the last changed, and its
    // neighbours.
    std::vector<int> unpacked;
    for (int p = 0; p < flow_->paragraphCount(); ++p)
        if (!flow_->paragraphAtIndex(p)->wordsPacked() && p % 10 != 0)
            unpacked.push_back(p);
    EXPECT_EQ(flow_->currentParagraph(), flow_->paragraphAtIndex(799));
    EXPECT_EQ(unpacked, (std::vector<int>{798, 799}));
    const std::string after = lettersAndLooks(*flow_);
    std::string words;
    for (const auto& paragraph : flow_->paragraphList()) {
        std::string line;
        for (const auto& word : paragraph->wordList())
            if (!word->isSpecial())
                line.append(line.empty() ? "" : " ").append(word->text(), std::size_t(word->textLength()));
        words += line + '\n';
    }
    std::string expected = text + "\n";
    for (std::size_t at = 0; (at = expected.find("cat", at)) != std::string::npos; at += 4)
        expected.insert(at + 3, "s");
    EXPECT_EQ(words, expected);

    // Words of the paragraphs of ordinary look left made.
    auto unpackedWords = [this] {
        std::size_t words = 0;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            if (!flow_->paragraphAtIndex(p)->wordsPacked() && p % 10 != 0)
                words += std::size_t(flow_->paragraphAtIndex(p)->wordCount());
        return words;
    };
    // The record's check leaves the words packed; Undo and Redo lay out
    // and pack what they put back as they go: none holds every changed
    // paragraph's words made at once.
    const int packedAfter = packed();
    EXPECT_TRUE(done.record->isValid());
    EXPECT_EQ(packed(), packedAfter);
    // Undo and Redo, each twice over.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(done.record->restore(flow_->document()), 0);
        EXPECT_LT(unpackedWords(), EditWaitingWords);
        flow_->completeLayout();
        EXPECT_EQ(lettersAndLooks(*flow_), before);
        if (round == 0) {
            EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(flow_.get()), storedBefore);
        }
        ASSERT_EQ(done.record->restore(flow_->document()), 0);
        EXPECT_LT(unpackedWords(), EditWaitingWords);
        flow_->completeLayout();
        EXPECT_EQ(lettersAndLooks(*flow_), after);
    }
}

TEST_F(PackedWordsTest, AFlowGoneBeforeItsPassEndsIsLeftAlone)
{
    layOut("one two three\nfour five\nsix", 600);
    flow_->setCurrentParagraph(flow_->lastParagraph());
    ASSERT_EQ(flow_->packSettledWords(0, flow_->paragraphCount()), 3);
    auto pass = std::make_unique<TextWordPass>(*flow_);
    (void)pass->paragraph(0)->wordList();
    document_.reset();
    flow_.reset();
    EXPECT_EQ(pass->paragraph(1), nullptr);
    pass->moveOn();
    pass.reset();
}

} // namespace
