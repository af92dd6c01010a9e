#include "TextTestSupport.h"

#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "spelling/hyph.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// A short word keeps its letters inside itself and a long one in a block of
// its own: every edit that moves a word from one to the other, or works on
// either, must keep the letters, widths, styles and hyphen points it had.

namespace {

std::string bytes(const TextWord* word) { return std::string(word->text(), std::size_t(word->textLength())); }

std::string letters(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += char('a' + i % 26);
    return out;
}

std::vector<short> hyphensOf(const TextWord* word)
{
    std::vector<short> points;
    for (int h = 0; h < word->hyphenCount(); ++h)
        points.push_back(static_cast<short>(word->hyphenAt(h)));
    return points;
}

// The letters, a NUL after them, zero in every entry after that up to
// maxlength, and each letter measured 6 points wide in the fixture font.
void expectWord(const TextWord* word, const std::string& text, int maxlength)
{
    EXPECT_EQ(bytes(word), text);
    EXPECT_EQ(word->textLength(), int(text.size()));
    EXPECT_EQ(word->maxlength(), maxlength);
    EXPECT_EQ(word->text()[text.size()], '\0');
    for (int i = word->textLength() + 1; i < word->maxlength(); ++i) {
        EXPECT_EQ(word->text()[i], '\0') << "entry " << i;
        EXPECT_EQ(word->widthOfCharAtIdx(i), 0.0f) << "entry " << i;
        EXPECT_EQ(word->screenWidthOfCharAtIdx(i), 0.0f) << "entry " << i;
    }
    for (int i = 0; i < word->textLength(); ++i) {
        EXPECT_FLOAT_EQ(word->widthOfCharAtIdx(i), 6.0f) << "letter " << i;
        EXPECT_FLOAT_EQ(word->screenWidthOfCharAtIdx(i), 6.0f) << "letter " << i;
    }
    if (!text.empty()) {
        EXPECT_FLOAT_EQ(word->xWidthForPiece(0), 6.0f * float(text.size()));
    }
}

} // namespace

TEST_F(TextTest, WordStorageKeepsEveryValueAcrossItsEdits)
{
    setSmartPunctuation(false);
    struct Case {
        const char* what;
        std::function<TextWord*()> make;
        std::string text;
        int maxlength;
    };
    const Case cases[] = {
        {"typed past the room inside the word",
         [&] {
             TextWord* word = addWord("abcdefghi");
             word->setInsertToEnd();
             for (char c = 'j'; c <= 'p'; ++c)
                 word->addByte(static_cast<unsigned char>(c), true);
             return word;
         },
         "abcdefghijklmnop", 19}, // grown by four whenever the room ran out
        {"typed into a short word",
         [&] {
             TextWord* word = addWord("ab");
             word->setInsertPoint(1);
             word->addByte('x', true);
             return word;
         },
         "axb", 8},
        {"a long text, then a short one",
         [&] {
             TextWord* word = addWord(letters(40).c_str());
             word->setText("ab");
             return word;
         },
         "ab", 42}, // the room never shrinks
        {"inserted past the room",
         [&] {
             TextWord* word = addWord("abc");
             word->setInsertPoint(1);
             word->addString("0123456789", false);
             word->computeWithStyle(nullptr);
             return word;
         },
         "a0123456789bc", 16},
        {"deleted inside a long word",
         [&] {
             TextWord* word = addWord(letters(20).c_str());
             word->deleteFrom(3, 15);
             return word;
         },
         "abcqrst", 22},
        {"deleted to the end",
         [&] {
             TextWord* word = addWord(letters(20).c_str());
             word->deleteFrom(5, 100);
             return word;
         },
         "abcde", 22},
        {"broken in a long word",
         [&] {
             TextWord* word = addWord(letters(20).c_str());
             return word->breakAt(4);
         },
         letters(20).substr(4), 18},
        {"the part before the break",
         [&] {
             TextWord* word = addWord(letters(20).c_str());
             word->breakAt(4);
             return word;
         },
         "abcd", 22},
        {"broken at its end",
         [&] {
             TextWord* word = addWord("abcdef");
             return word->breakAt(6);
         },
         "", 2},
        {"joined past the room",
         [&] {
             TextWord* word = addWord("abcdefg");
             word->append(addWord("hijklmn"));
             return word;
         },
         "abcdefghijklmn", 16},
        {"a copy of a long word, typed into",
         [&] {
             TextWord* word = addWord(letters(30).c_str());
             TextWord* copy = paragraph_->addWord(word->copy());
             copy->setInsertToEnd();
             copy->addByte('!', false);
             copy->deleteFrom(30, 30);
             return copy;
         },
         letters(30), 36},
        {"the longest word",
         [&] {
             TextWord* word = addWord(std::string(TextWord::MaxWordLength, 'm').c_str());
             EXPECT_THROW(word->addByte('m', true), kit::Exception);
             return word;
         },
         std::string(TextWord::MaxWordLength, 'm'), TextWord::MaxWordLength + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextWord* word = c.make();
        ASSERT_NE(word, nullptr);
        expectWord(word, c.text, c.maxlength);
    }
}

TEST_F(TextTest, ACopyHasLettersOfItsOwn)
{
    setSmartPunctuation(false);
    for (int length : {3, 10, 11, 12, 13, 40}) {
        SCOPED_TRACE(length);
        TextWord* word = addWord(letters(length).c_str());
        std::unique_ptr<TextWord> copy = word->copy();
        copy->setInsertPoint(0);
        copy->addByte('Z', false);
        EXPECT_EQ(bytes(word), letters(length));
        EXPECT_EQ(bytes(copy.get()), "Z" + letters(length));
        word->setText("q");
        EXPECT_EQ(bytes(copy.get()), "Z" + letters(length));
    }
}

TEST_F(TextTest, StylesAndHyphenPointsFollowTheLettersOutOfTheWord)
{
    setSmartPunctuation(false);
    // Styles move with their letters when the room grows.
    TextWord* styled = addWord("abcdefg");
    auto big = std::make_unique<StyleChar>();
    big->setFont(fixtureFont(20));
    styled->addCharStyle(std::move(big), 3);
    styled->setInsertToEnd();
    styled->addString(letters(30).c_str(), false);
    ASSERT_NE(styled->styleAt(3), nullptr);
    EXPECT_EQ(styled->styleAt(3)->font(), fixtureFont(20));
    EXPECT_EQ(styled->styleAt(4), nullptr);
    EXPECT_EQ(int(styled->theStyles()->size()), int(styled->maxlength()));

    if (InitHyph(0) != 0)
        GTEST_SKIP() << "no English hyphenation tables: " << HyphLastError();
    for (const char* text : {"basket", "wonderful-day", "responsibility"}) {
        SCOPED_TRACE(text);
        TextWord* word = addWord(text);
        word->setHyphens();
        const std::vector<short> points = hyphensOf(word);
        EXPECT_FALSE(points.empty());
        word->growCapacityBy(40);
        EXPECT_EQ(hyphensOf(word), points);
        EXPECT_EQ(bytes(word), text);
        word->setLangId(short(word->langId() + 1));
        EXPECT_TRUE(hyphensOf(word).empty());
    }
}

// A long word keeps its hyphen points in its block in the least room their
// offsets need: the points stay as they were when the block grows past that.
TEST_F(TextTest, HyphenPointsOfLongWordsSurviveTheirBlockGrowing)
{
    setSmartPunctuation(false);
    if (InitHyph(0) != 0)
        GTEST_SKIP() << "no English hyphenation tables: " << HyphLastError();
    struct Case {
        std::string text;
        std::vector<short> points; // after each dash
        int growBy;
    };
    const Case cases[] = {
        {letters(30) + "-" + letters(20), {31}, 10},
        {letters(100) + "-" + letters(140), {101}, 100},       // past a byte's offsets
        {letters(100) + "-" + letters(169) + "-" + letters(20), {101, 271}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        TextWord* word = addWord(c.text.c_str());
        word->setHyphens();
        EXPECT_EQ(hyphensOf(word), c.points);
        word->growCapacityBy(c.growBy);
        EXPECT_EQ(hyphensOf(word), c.points);
        EXPECT_EQ(bytes(word), c.text);
    }
}

// A word's later pieces and its style slots share one block: either going
// leaves the other as it was, and a copy of the pieces never takes the slots.
TEST_F(TextTest, PiecesAndStyleSlotsOutliveEachOther)
{
    WordPieceList list;
    list.styles().resize(4);
    list.styles()[2] = std::make_unique<StyleChar>();
    list.resize(3);
    list[2].x = 7;
    list.resize(1);
    ASSERT_TRUE(list.hasStyles());
    EXPECT_NE(list.styles()[2], nullptr);
    EXPECT_EQ(list.size(), 1u);

    list.resize(2);
    list[1].x = 5;
    WordPieceList copy(list);
    EXPECT_FALSE(copy.hasStyles());
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].x, 5);
    copy.styles().resize(1);
    copy.styles()[0] = std::make_unique<StyleChar>();
    copy = WordPieceList();
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_TRUE(copy.hasStyles());

    list.dropStyles();
    EXPECT_FALSE(list.hasStyles());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].x, 5);

    // The same through a word: cut by the layout, made whole, copied.
    setSmartPunctuation(false);
    TextWord* word = addWord("abcdefgh");
    auto big = std::make_unique<StyleChar>();
    big->setFont(fixtureFont(20));
    word->addCharStyle(std::move(big), 5);
    word->hyphenateAt(4);
    ASSERT_EQ(word->numWordPieces(), 2);
    ASSERT_NE(word->styleAt(5), nullptr);
    EXPECT_EQ(word->firstOffsetForPiece(1), 4);
    std::unique_ptr<TextWord> copied = word->copy();
    EXPECT_EQ(copied->numWordPieces(), 2);
    EXPECT_FALSE(copied->hasStyles());
    word->emptyWordPieces();
    EXPECT_EQ(word->numWordPieces(), 1);
    ASSERT_NE(word->styleAt(5), nullptr);
    EXPECT_EQ(word->styleAt(5)->font(), fixtureFont(20));
    EXPECT_EQ(copied->firstOffsetForPiece(1), 4);
}

TEST_F(TextTest, WordsOfEveryLengthSurviveTheStoredForm)
{
    setSmartPunctuation(false);
    struct Case {
        std::string text;
        std::vector<int> styled; // slots with a style
    };
    const Case cases[] = {
        {"", {0}},
        {"a", {}},
        {letters(10), {0, 10}},
        {letters(11), {4}},
        {letters(12), {}},
        {letters(13), {6}},
        {letters(300), {0, 150, 300}},
    };
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        TextWord word(c.text.c_str());
        for (int slot : c.styled) {
            auto style = std::make_unique<StyleChar>();
            style->setFont(font_);
            word.addCharStyle(std::move(style), slot);
        }
        const std::string data = kit::Archiver::archivedDataWithRootObject(&word);
        std::unique_ptr<TextWord> back = kit::Unarchiver::unarchiveObjectWithData<TextWord>(data, unclaimed);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->hyphenCount(), -1);
        for (int slot = 0; slot <= int(c.text.size()); ++slot) {
            const bool expected = std::find(c.styled.begin(), c.styled.end(), slot) != c.styled.end();
            EXPECT_EQ(back->styleAt(slot) != nullptr, expected) << "slot " << slot;
        }
        TextWord* read = paragraph_->addWord(std::move(back));
        read->computeWithStyle(nullptr);
        expectWord(read, c.text, int(c.text.size()) + 2);
    }
}

// Screen advances are kept in the least room that gives each value back
// exactly: whole pixels as bytes, anything else as floats. Every value must
// come back bit for bit through the edits that move letters, in a word whose
// letters are inside it and in one with a block.
TEST_F(TextTest, ScreenWidthsComeBackExactlyInEitherForm)
{
    setSmartPunctuation(false);
    auto bitsOf = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const float values[] = {0.0f, 6.0f, 255.0f, 256.0f, 6.5f, 0.001f, -0.0f, -3.0f, 1e9f};
    for (int length : {6, 20}) {
        for (float value : values) {
            SCOPED_TRACE(std::to_string(length) + " letters, " + std::to_string(value));
            TextWord* word = addWord(letters(length).c_str());
            word->setScreenWidthOfChar(value, 2);
            auto expectAt = [&](int at, const std::string& text) {
                EXPECT_EQ(bytes(word), text);
                EXPECT_EQ(bitsOf(word->screenWidthOfCharAtIdx(at)), bitsOf(value));
                EXPECT_EQ(bitsOf(word->screenWidthArray()[at]), bitsOf(value));
                for (int i = 0; i < word->textLength(); ++i) {
                    EXPECT_FLOAT_EQ(word->widthOfCharAtIdx(i), 6.0f) << "letter " << i;
                    if (i != at) {
                        EXPECT_FLOAT_EQ(word->screenWidthOfCharAtIdx(i), 6.0f) << "letter " << i;
                    }
                }
                for (int i = word->textLength() + 1; i < word->maxlength(); ++i)
                    EXPECT_EQ(bitsOf(word->screenWidthOfCharAtIdx(i)), 0u) << "entry " << i;
            };
            expectAt(2, letters(length));
            word->growCapacityBy(40);
            expectAt(2, letters(length));
            word->setInsertPoint(0);
            word->addByte('Z', false);
            word->setWidthOfChar(6.0f, 0);
            word->setScreenWidthOfChar(6.0f, 0);
            expectAt(3, "Z" + letters(length));
            word->deleteFrom(0, 0);
            // Deleting measures the word again: the set value is gone, and
            // every letter has its font's advance.
            for (int i = 0; i < word->textLength(); ++i)
                EXPECT_FLOAT_EQ(word->screenWidthOfCharAtIdx(i), 6.0f) << "letter " << i;
        }
    }
}

// Tracked text has screen advances that are not whole pixels: measured,
// cut by the layout and made whole again, the pieces add up as the letters do.
TEST_F(TextTest, TrackedScreenWidthsAddUpAcrossPieces)
{
    setSmartPunctuation(false);
    for (float tracking : {0.25f, -0.5f, 2.0f}) {
        SCOPED_TRACE(tracking);
        TextWord* word = addWord("abcdefgh");
        auto tracked = std::make_unique<StyleChar>();
        tracked->setFont(font_);
        tracked->setTracking(tracking);
        word->addCharStyle(std::move(tracked), 0);
        word->computeWithStyle(nullptr);
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(word->screenWidthOfCharAtIdx(i), 6.0f + tracking) << "letter " << i;
        EXPECT_FLOAT_EQ(word->screenWidthForPiece(0), 8 * (6.0f + tracking));
        word->hyphenateAt(3);
        ASSERT_EQ(word->numWordPieces(), 2);
        EXPECT_FLOAT_EQ(word->screenWidthForPiece(0), 3 * (6.0f + tracking));
        EXPECT_FLOAT_EQ(word->screenWidthForPiece(1), 5 * (6.0f + tracking));
        word->emptyWordPieces();
        EXPECT_FLOAT_EQ(word->screenWidthForPiece(0), 8 * (6.0f + tracking));
    }
}

// A short word keeps its hyphen points in half a byte each: every offset it
// can hold comes back at every index, a reserve clears the points it does
// not keep, and a block made for more letters takes every point along.
TEST_F(TextTest, HyphenPointsOfShortWordsKeepEveryOffset)
{
    WordLetters letters;
    const int n = letters.capacity();
    auto fill = [&](int shift) {
        for (int i = 0; i < n; ++i)
            letters.setHyphen(i, (i + shift) % n);
    };
    for (int shift = 0; shift < n; ++shift) {
        SCOPED_TRACE(shift);
        fill(shift);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(letters.hyphen(i), (i + shift) % n) << "point " << i;
    }
    fill(n - 1);
    letters.reserve(n, 5);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(letters.hyphen(i), i < 5 ? (i + n - 1) % n : 0) << "point " << i;
    fill(3);
    letters.reserve(3 * n, n);
    ASSERT_FALSE(letters.isInline());
    for (int i = 0; i < 3 * n; ++i)
        EXPECT_EQ(letters.hyphen(i), i < n ? (i + 3) % n : 0) << "point " << i;
}

// A long word whose advances are read from its font keeps its first few
// hyphen points beside the block of its letters, and moves them into the
// block when a later point is set: every point and every letter must come
// back whatever the count of points, through the block growing and through
// a reserve that clears what it does not keep.
TEST_F(TextTest, HyphenPointsOfLongWordsKeepEveryOffsetWhereverTheyAreKept)
{
    const int n = 20;
    for (int points : {0, 1, 8, 9, n}) {
        SCOPED_TRACE(std::to_string(points) + " points");
        WordLetters letters;
        letters.reserve(n, 0);
        ASSERT_FALSE(letters.isInline());
        ASSERT_TRUE(letters.keepsNoAdvances());
        const std::string word = "Hyphenation points!";
        std::copy(word.begin(), word.end(), letters.text());
        auto point = [&](int i) { return i < points ? (i * 7 + 3) % n : 0; };
        for (int i = 0; i < points; ++i)
            letters.setHyphen(i, point(i));
        auto expectAll = [&](int entries, int kept) {
            ASSERT_EQ(letters.capacity(), entries);
            for (int i = 0; i < entries; ++i) {
                EXPECT_EQ(letters.hyphen(i), i < kept ? point(i) : 0) << "point " << i;
                EXPECT_EQ(letters.text()[i], i < kept && i < int(word.size()) ? word[std::size_t(i)] : '\0')
                    << "letter " << i;
            }
        };
        expectAll(n, n);
        letters.reserve(n + 10, n);
        expectAll(n + 10, n);
        letters.reserve(n + 10, 5);
        expectAll(n + 10, 5);
        letters.reserve(WordLetters::DerivedCapacity + 1, 5);
        ASSERT_FALSE(letters.keepsNoAdvances());
        expectAll(WordLetters::DerivedCapacity + 1, 5);
    }
}

// A word cut by the layout takes back its measured widths when it is whole
// again: cut and joined piece by piece, copied while cut, and measured
// while cut (the measure then spans the whole word).
TEST_F(TextTest, AWordMadeWholeTakesBackItsMeasuredWidths)
{
    setSmartPunctuation(false);
    TextWord* word = addWord("abcdefgh");
    ASSERT_FLOAT_EQ(word->xWidthForPiece(0), 48);
    word->hyphenateAt(3);
    word->hyphenateAt(6);
    ASSERT_EQ(word->numWordPieces(), 3);
    EXPECT_FLOAT_EQ(word->xWidthForPiece(0), 18);
    word->removeLastWordPiece();
    word->removeLastWordPiece();
    ASSERT_EQ(word->numWordPieces(), 1);
    EXPECT_FLOAT_EQ(word->xWidthForPiece(0), 48);
    EXPECT_FLOAT_EQ(word->screenWidthForPiece(0), 48);

    word->hyphenateAt(5);
    std::unique_ptr<TextWord> copied = word->copy();
    copied->emptyWordPieces();
    EXPECT_FLOAT_EQ(copied->xWidthForPiece(0), 48);
    EXPECT_FLOAT_EQ(copied->screenWidthForPiece(0), 48);

    word->computeWithStyle(nullptr);
    ASSERT_EQ(word->numWordPieces(), 2);
    word->removeLastWordPiece();
    EXPECT_FLOAT_EQ(word->xWidthForPiece(0), 48);
    EXPECT_FLOAT_EQ(word->screenWidthForPiece(0), 48);
    word->hyphenateAt(2);
    word->emptyWordPieces();
    EXPECT_FLOAT_EQ(word->xWidthForPiece(0), 48);
}

// A word measured with nothing but its font's metrics reads its advances
// from the font instead of keeping them, inside the word when short, beside
// its letters in a block when long; a word with a style entry of the same
// font keeps them as floats, as does a word too long to read them. Edited the
// same way, measured again or not, the two must give back the same advances
// bit for bit, in every entry: the edits that do not measure keep what the
// word was measured with, moved as the letters move.
TEST_F(TextTest, AWordReadingItsFontsAdvancesGivesWhatAWordKeepingThemGives)
{
    setSmartPunctuation(false);
    auto bitsOf = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    kit::Font* times = kit::Font::fontWithName("Times-Roman", 11.5f);
    kit::Font* courier = kit::Font::fontWithName("Courier", 10);
    ASSERT_NE(times, nullptr);
    ASSERT_NE(courier, nullptr);
    ASSERT_LT(times->kern('A', 'V'), 0.0f);
    struct Edit {
        const char* what;
        std::function<void(TextWord*)> apply;
    };
    const Edit edits[] = {
        {"none", [](TextWord*) {}},
        {"typed without measuring",
         [](TextWord* w) {
             w->setInsertPoint(2);
             w->addByte('x', false);
         }},
        {"inserted without measuring",
         [](TextWord* w) {
             w->setInsertPoint(1);
             w->addString("Vy", false);
         }},
        {"typed and measured",
         [](TextWord* w) {
             w->setInsertPoint(1);
             w->addByte('W', true);
         }},
        {"letters deleted", [](TextWord* w) { w->deleteFrom(1, 2); }},
        {"trailing spaces stripped", [](TextWord* w) { w->stripTrailingSpaces(); }},
        {"broken without measuring", [](TextWord* w) { w->breakAt(3, false); }},
        {"a letter's advance set", [](TextWord* w) { w->setWidthOfChar(9.5f, 1); }},
        {"a screen advance set", [](TextWord* w) { w->setScreenWidthOfChar(2.5f, 0); }},
        {"grown past the room inside", [](TextWord* w) { w->growCapacityBy(20); }},
        {"grown past the room of advances read from the font",
         [](TextWord* w) { w->growCapacityBy(WordLetters::DerivedCapacity); }},
        {"grown, typed into and measured",
         [](TextWord* w) {
             w->growCapacityBy(WordLetters::DerivedCapacity);
             w->setInsertPoint(3);
             w->addByte('A', true);
         }},
        {"transposed",
         [](TextWord* w) {
             w->setInsertPoint(1);
             w->transposeCurrent();
         }},
        {"case changed", [](TextWord* w) { w->convertCase(1, 0, 3); }},
    };
    for (kit::Font* font : {times, courier}) {
        // A text of its own: the style entries of the words before would be
        // in force otherwise.
        flow_ = std::make_unique<TextFlow>();
        paragraph_ = flow_->firstParagraph();
        paragraph_->paragraphStyle()->setFont(font);
        auto style = std::make_unique<StyleChar>();
        style->setFont(font);
        flow_->setCharStyle(std::move(style));
        // Short, long, and longer than a word reading its font's advances
        // may be.
        const std::string tooLong = "AV" + std::string(std::size_t(WordLetters::DerivedCapacity), 'y') + "TA";
        for (const std::string& text : {std::string("AVATAR "), std::string("WAVE,"), std::string("Ty. "),
                                        std::string("LTAVyTAV"), std::string("AVATARWAVELTAVyTAV "),
                                        std::string("Ty.WAVELTAVyTAVATAR,"), tooLong}) {
            for (const Edit& edit : edits) {
                SCOPED_TRACE(font->fontName() + " \"" + text + "\" " + edit.what);
                TextWord* derived = addWord(text.c_str());
                TextWord* kept = addWord(text.c_str());
                auto own = std::make_unique<StyleChar>();
                own->setFont(font);
                kept->addCharStyle(std::move(own), 0);
                kept->computeWithStyle(nullptr);
                ASSERT_TRUE(kept->hasStyles());
                // Measured with its font alone, a word keeps no advances.
                EXPECT_EQ(derived->charWidthArray().readsFontAdvances(), text != tooLong);
                EXPECT_FALSE(kept->charWidthArray().readsFontAdvances());
                edit.apply(derived);
                edit.apply(kept);
                ASSERT_EQ(bytes(derived), bytes(kept));
                ASSERT_EQ(derived->maxlength(), kept->maxlength());
                for (int i = 0; i < kept->maxlength(); ++i) {
                    EXPECT_EQ(bitsOf(derived->widthOfCharAtIdx(i)), bitsOf(kept->widthOfCharAtIdx(i))) << i;
                    EXPECT_EQ(bitsOf(derived->charWidthArray()[i]), bitsOf(kept->charWidthArray()[i])) << i;
                    EXPECT_EQ(bitsOf(derived->screenWidthOfCharAtIdx(i)), bitsOf(kept->screenWidthOfCharAtIdx(i)))
                        << i;
                    EXPECT_EQ(bitsOf(derived->screenWidthArray()[i]), bitsOf(kept->screenWidthArray()[i])) << i;
                }
                EXPECT_EQ(derived->xWidthForPiece(0), kept->xWidthForPiece(0));
                EXPECT_EQ(derived->screenWidthForPiece(0), kept->screenWidthForPiece(0));
            }
        }
    }
}

// Words of one read lie side by side in shared blocks, and each finds its
// block again from its own place when it goes: more words than the first
// small blocks and several whole blocks hold, freed in no particular order,
// some while the read still fills its block and the rest after it.
TEST_F(TextTest, WordsMadeInBlocksGoBackToTheirBlocksInAnyOrder)
{
    std::vector<std::pair<std::unique_ptr<TextWord>, std::string>> words;
    std::mt19937 random(72);
    {
        WordBlocks blocks;
        for (int i = 0; i < 3000; ++i) {
            std::string text = "w" + std::to_string(i) + letters(i % 13);
            words.emplace_back(TextWord::wordOfLetters(text, 0, &blocks), text);
        }
        std::shuffle(words.begin(), words.end(), random);
        words.resize(words.size() / 2);
    }
    std::shuffle(words.begin(), words.end(), random);
    for (const auto& [word, text] : words)
        EXPECT_EQ(bytes(word.get()), text);
    words.clear();
}

// A read of a word or two (a merge reads its letter again for every record
// and keeps each copy's words) keeps a first block with no room over: the
// third word of a read starts a block of its own, and the blocks grow from
// there as before.
TEST_F(TextTest, AShortReadsFirstBlockHoldsTwoWords)
{
    WordBlocks blocks;
    std::vector<WordBlocks::Room> rooms;
    for (int i = 0; i < 7; ++i)
        rooms.push_back(blocks.take());
    std::vector<unsigned> places;
    for (const WordBlocks::Room& room : rooms)
        places.push_back(room.place);
    EXPECT_EQ(places, (std::vector<unsigned>{0, 1, 0, 1, 2, 3, 0}));
    // Side by side within a block.
    EXPECT_EQ(static_cast<unsigned char*>(rooms[1].at) - static_cast<unsigned char*>(rooms[0].at),
              static_cast<unsigned char*>(rooms[3].at) - static_cast<unsigned char*>(rooms[2].at));
    for (const WordBlocks::Room& room : rooms)
        WordBlocks::giveBack(room.at, room.place);
}

// Told how many words come, the blocks take them in as few blocks as can
// hold them, side by side, where a read that does not know starts small;
// the rooms go back as any others do.
TEST_F(TextTest, BlocksForAKnownCountOfWordsHoldThemSideBySide)
{
    // The blocks each room lies in, and the most rooms one held.
    auto take = [](WordBlocks& blocks, std::size_t count, std::size_t* most) {
        std::vector<WordBlocks::Room> rooms;
        std::size_t used = 0;
        *most = 0;
        for (std::size_t i = 0; i < count; ++i) {
            rooms.push_back(blocks.take());
            if (rooms.back().place == 0) {
                ++used;
            } else {
                EXPECT_EQ(rooms.back().place, rooms[i - 1].place + 1);
            }
            *most = std::max<std::size_t>(*most, rooms.back().place + 1);
        }
        for (const WordBlocks::Room& room : rooms)
            WordBlocks::giveBack(room.at, room.place);
        return used;
    };
    std::size_t most = 0;
    {
        WordBlocks unknown;
        EXPECT_GT(take(unknown, 60, &most), 1u);
    }
    for (const std::size_t count : {std::size_t(2), std::size_t(60), std::size_t(400), std::size_t(1500)}) {
        SCOPED_TRACE(count);
        WordBlocks known(count);
        const std::size_t used = take(known, count, &most);
        EXPECT_EQ(used, (count + most - 1) / most);
        if (count <= 400) {
            EXPECT_EQ(used, 1u);
        }
    }
}
