/*
 * Checks that words and special words come back intact from the archiver and unarchiver, that
 * damaged units are refused and older stored forms still read, and that a read context can turn
 * date tokens into fixed ones. roundTrip writes a root object and decodes it whole, while
 * readUnits from the support header writes units by hand and reads them into an existing word
 * under a chosen file version, then checks that every unit was used. Value classes, and the helper
 * class below, are registered before any decoding, because the unarchiver builds objects by class
 * name. The same unclaimed vector is passed to every trip in a test and holds whatever the decode
 * hands back with no owner.
 */
#include "TextTestSupport.h"

#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "core/Values.h"

#include <cstring>
#include <functional>

namespace {

// Archives word as the root and decodes a T from the bytes; objects the decode leaves without an
// owner are moved into the caller's unclaimed vector.
template <class T>
std::unique_ptr<T> roundTrip(const T& word, std::vector<std::unique_ptr<kit::Object>>& unclaimed)
{
    const std::string data = kit::Archiver::archivedDataWithRootObject(&word);
    return kit::Unarchiver::unarchiveObjectWithData<T>(data, unclaimed);
}

// Points at a word's style before the word itself: the style can be written
// there only if the walk that notes written objects saw the word write it.
class StyleBeforeWord : public kit::Object {
public:
    // Not owned: it is written only as a conditional object, so it comes back only if something
    // else in the archive writes that same style outright.
    const StyleChar* style = nullptr;
    std::unique_ptr<TextWord> word;

    std::string className() const override { return "TextTestStyleBeforeWord"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // The conditional link is written before the word, and initWithCoder reads in the same
        // order, so the two methods must change together.
        coder.encodeConditionalObject(style);
        coder.encodeObject(word.get());
    }
    kit::Object* initWithCoder(kit::Coder& coder) override
    {
        // A conditional object that was never written decodes as null, and dynamic_cast keeps null
        // as null.
        style = dynamic_cast<StyleChar*>(coder.decodeObject());
        word = coder.decodeOwnedObject<TextWord>();
        return this;
    }
};

} // namespace

TEST_F(TextTest, AWordsStylesAreWrittenWhereverTheyAreMetFirst)
{
    kit::registerValueClasses();
    // The name must match className() so that the unarchiver can build this helper while decoding.
    kit::registerClass<StyleBeforeWord>("TextTestStyleBeforeWord");
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    for (bool styled : {true, false}) {
        SCOPED_TRACE(styled);
        StyleBeforeWord holder;
        holder.word = std::make_unique<TextWord>("styled");
        auto style = std::make_unique<StyleChar>();
        style->setFont(fixtureFont(20));
        // A style no word holds is written nowhere, so the link to it is nil.
        std::unique_ptr<StyleChar> loose;
        if (styled) {
            holder.word->addCharStyle(std::move(style), 2);
            // After the word takes ownership, styleAt(2) returns the style it now holds, so the
            // link and the word's run refer to one object.
            holder.style = holder.word->styleAt(2);
        } else {
            loose = std::move(style);
            holder.style = loose.get();
        }
        ASSERT_NE(holder.style, nullptr);
        // In the unstyled pass the style stays owned by loose and is never written, so the link is
        // expected back as null.
        auto back = roundTrip(holder, unclaimed);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->word, nullptr);
        EXPECT_STREQ(back->word->text(), "styled");
        if (styled) {
            ASSERT_NE(back->style, nullptr);
            // Pointer equality shows that the link and the word's run were decoded into one
            // object, not two copies.
            EXPECT_EQ(back->style, back->word->styleAt(2));
            // fontWithName gives the same pointer for the same name and size, so the font read
            // back can be compared with a fresh lookup.
            EXPECT_EQ(back->style->font(), fixtureFont(20));
        } else {
            EXPECT_EQ(back->style, nullptr);
            EXPECT_FALSE(back->word->hasStyles());
        }
    }
}

// Runs at 2 and at 6: "styled" has six letters, so slot 6 is the one at the end, and it must
// survive the trip as well.
TEST_F(TextTest, EveryWordKindSurvivesTheStoredForm)
{
    kit::registerValueClasses();
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    TextWord plain("styled");
    auto big = std::make_unique<StyleChar>();
    big->setFont(fixtureFont(20));
    plain.addCharStyle(std::move(big), 2);
    plain.addCharStyle(std::make_unique<StyleChar>(), 6);
    auto back = roundTrip(plain, unclaimed);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->text(), "styled");
    // The trip does not carry a hyphen count, so it reads back as -1, the value before layout asks
    // for one.
    EXPECT_EQ(back->hyphenCount(), -1);
    ASSERT_NE(back->styleAt(2), nullptr);
    EXPECT_EQ(back->styleAt(2)->font(), fixtureFont(20));
    EXPECT_NE(back->styleAt(6), nullptr);
    EXPECT_EQ(back->styleAt(0), nullptr);
    EXPECT_FALSE(roundTrip(TextWord("bare"), unclaimed)->hasStyles());

    // Every field is set on every type, but only the fields a type keeps are checked: tab fields
    // for TextWordTab, the format string for 1, 3, 6 and 7, and the serial number and vertical
    // scale for 102.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 101, 102, 103, 104, 201, 202, 203, 204}) {
        TextWordSpecial word(type);
        word.setTab(3, 72, '.');
        word.setFormatString(std::string("%Y"));
        word.setItemSerialNumber(17);
        word.setScale(0.5f, 2.0f);
        auto copy = roundTrip(word, unclaimed);
        ASSERT_NE(copy, nullptr) << type;
        EXPECT_EQ(copy->wordType(), type);
        EXPECT_EQ(copy->length(), word.length()) << type;
        if (type == TextWordTab) {
            EXPECT_EQ(copy->tabType(), 3);
            EXPECT_EQ(copy->tabLeader(), '.');
        }
        if (type == 1 || type == 3 || type == 6 || type == 7) {
            EXPECT_EQ(copy->formatString(), std::optional<std::string>("%Y")) << type;
        }
        if (type == 102) {
            EXPECT_EQ(copy->itemSerialNumber(), std::optional<int>(17));
            EXPECT_FLOAT_EQ(copy->scaleY(), 2.0f);
        }
    }
}

// Each case begins with two shorts, the length and the style count, followed by length+1 letter
// bytes; each damages one of these so that reading must throw a kit::Exception.
TEST_F(TextTest, DamagedStoredWordsAreRefused)
{
    const struct {
        const char* what;
        std::function<void(kit::Archiver&)> write;
    } cases[] = {
        {"negative length", [](kit::Archiver& out) { out.encodeValuesOfObjCTypes("ss", short(-4), short(0)); }},
        {"length past the bytes",
         [](kit::Archiver& out) {
             // The length claims 30000 letters, but only three bytes follow.
             out.encodeValuesOfObjCTypes("ss", short(30000), short(0));
             const char few[3] = "ab";
             out.encodeArrayOfObjCType("c", 3, few);
         }},
        {"more styles than slots",
         [](kit::Archiver& out) {
             // Nine styles are claimed for a word of length 2, which has only slots 0 to 2.
             out.encodeValuesOfObjCTypes("ss", short(2), short(9));
             const char letters[3] = "ab";
             out.encodeArrayOfObjCType("c", 3, letters);
             out.encodeObject(nullptr);
         }},
        {"style slot out of range",
         [](kit::Archiver& out) {
             out.encodeValuesOfObjCTypes("ss", short(2), short(1));
             const char letters[3] = "ab";
             out.encodeArrayOfObjCType("c", 3, letters);
             out.encodeObject(nullptr);
             // One style is claimed, at slot 3, which lies past slot 2, the last one a two-letter
             // word has.
             out.encodeValuesOfObjCTypes("s", short(3));
             out.encodeObject(nullptr);
         }},
    };
    for (const auto& c : cases) {
        TextWord word;
        EXPECT_THROW(readUnits(kit::OpenFileVersionCurrent, c.write, word), kit::Exception) << c.what;
    }
    // The same 2.24 layout as the good form read in OlderStoredFormsAreRead, but with one short
    // set to 20000 and a single piece record; it must be refused too.
    TextWord old;
    EXPECT_THROW(readUnits(
                     2.24f,
                     [](kit::Archiver& out) {
                         out.encodeValuesOfObjCTypes("*sssssfs", "abc", short(3), short(0), short(1), short(20000),
                                                     short(0), 2.0f, short(0));
                         out.encodeRect(kit::makeRect(0, 0, 1, 1));
                         out.encodeValuesOfObjCTypes("ffi", 0.0f, 0.0f, -1);
                     },
                     old),
                 kit::Exception);
}

// A word made for reading and a word that held other letters, styles and
// pieces before read the same stored units into the same word.
TEST_F(TextTest, AStoredWordReadsAlikeIntoANewWordAndAUsedOne)
{
    kit::registerValueClasses();
    const struct {
        const char* what;
        // Stored letters include their final byte, so the written length is size-1 and the written
        // array is the full size.
        std::string letters; // as stored, with their terminator
    } cases[] = {
        {"empty", std::string(1, '\0')},
        {"short", std::string("word ") + '\0'},
        {"fills the word's own room", std::string(10, 'a') + '\0'},
        {"one past it", std::string(11, 'b') + '\0'},
        {"long", std::string(70, 'c') + '\0'},
        {"a NUL inside ends it", std::string("ab\0cd", 5) + '\0'},
        {"a stored terminator that is not NUL", std::string("abc") + 'x'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Captures c by reference and is used three times: through Units, into used, and into the
        // second fresh word below.
        const auto write = [&](kit::Archiver& out) {
            const auto length = short(c.letters.size() - 1);
            out.encodeValuesOfObjCTypes("ss", length, short(0));
            out.encodeArrayOfObjCType("c", c.letters.size(), c.letters.data());
            out.encodeObject(nullptr);
        };
        kit::Archiver whole;
        // The same units as a whole object, read by the decoder into a word
        // it makes.
        struct Units : kit::Object {
            std::function<void(kit::Archiver&)> write;
            std::string className() const override { return "TextWord"; }
            void encodeWithCoder(kit::Coder& coder) const override { write(static_cast<kit::Archiver&>(coder)); }
        } units;
        units.write = write;
        whole.encodeObject(&units);
        kit::Unarchiver in(whole.data());
        in.setOpenFileVersion(kit::OpenFileVersionCurrent);
        std::unique_ptr<TextWord> fresh = in.decodeOwnedObject<TextWord>();
        ASSERT_NE(fresh, nullptr);

        // Letters longer than any case, a style run and an insert point: reading must clear all
        // three, as the checks on both words show.
        TextWord used("a much longer word than most");
        used.addCharStyle(std::make_unique<StyleChar>(), 3);
        used.setInsertPoint(5);
        readUnits(kit::OpenFileVersionCurrent, write, used);

        // The letters end at the first NUL among the stored length.
        const std::size_t expected = ::strnlen(c.letters.data(), c.letters.size() - 1);
        for (const TextWord* word : {static_cast<const TextWord*>(fresh.get()), static_cast<const TextWord*>(&used)}) {
            EXPECT_EQ(std::size_t(word->length()), expected);
            EXPECT_EQ(std::string(word->text()), c.letters.substr(0, expected));
            // maxlength is the stored size plus one, which is length+2, even when a NUL cuts the
            // text short: "ab\0cd" keeps maxlength 7 with length 2.
            EXPECT_EQ(word->maxlength(), short(c.letters.size() + 1));
            EXPECT_FALSE(word->hasStyles());
            EXPECT_EQ(word->insertPoint(), 0);
            EXPECT_EQ(word->numWordPieces(), 1);
            EXPECT_EQ(word->hyphenCount(), -1);
            // Widths stay 0 in every slot until the word is measured in a paragraph.
            for (int i = 0; i < word->maxlength(); ++i) {
                EXPECT_EQ(word->widthOfCharAtIdx(i), 0.0f) << i;
                EXPECT_EQ(word->screenWidthOfCharAtIdx(i), 0.0f) << i;
            }
        }
        // Measured in a paragraph, both give the same advances.
        TextWord* a = paragraph_->addWord(std::move(fresh));
        a->computeWithStyle(nullptr);
        auto copy = std::make_unique<TextWord>();
        // A third read into a word made with make_unique gives a reader that did not go through
        // the decoder for the comparison.
        readUnits(kit::OpenFileVersionCurrent, write, *copy);
        TextWord* b = paragraph_->addWord(std::move(copy));
        b->computeWithStyle(nullptr);
        for (int i = 0; i < a->length(); ++i)
            EXPECT_EQ(a->widthOfCharAtIdx(i), b->widthOfCharAtIdx(i)) << i;
        EXPECT_EQ(a->xWidthForPiece(0), b->xWidthForPiece(0));
    }
}

// The 2.24 form: the letters as a string, five shorts, a float, a short, then per piece a rect
// followed by two floats and an int, then a nil object, four widths and one hyphen short.
TEST_F(TextTest, OlderStoredFormsAreRead)
{
    TextWord word;
    readUnits(
        2.24f,
        [](kit::Archiver& out) {
            out.encodeValuesOfObjCTypes("*sssssfs", "word", short(4), short(2), short(2), short(1), short(3), 2.0f,
                                        short(0));
            out.encodeRect(kit::makeRect(1, 2, 18, 10));
            out.encodeValuesOfObjCTypes("ffi", 0.0f, 12.0f, 1);
            out.encodeRect(kit::makeRect(5, 14, 12, 10));
            out.encodeValuesOfObjCTypes("ffi", 12.0f, 12.0f, -1);
            out.encodeObject(nullptr);
            const float widths[4] = {6, 6, 6, 6};
            out.encodeArrayOfObjCType("f", 4, widths);
            const short hyphens[1] = {2};
            out.encodeArrayOfObjCType("s", 1, hyphens);
        },
        word);
    EXPECT_STREQ(word.text(), "word");
    // The fifth short, 3, becomes the language id; two piece records give two pieces, and the
    // second piece starts at offset 2.
    EXPECT_EQ(word.langId(), 3);
    EXPECT_EQ(word.numWordPieces(), 2);
    EXPECT_EQ(word.firstOffsetForPiece(1), 2);
    // The stored hyphen array does not set the count; it stays -1.
    EXPECT_EQ(word.hyphenCount(), -1);

    // A tab word of 2.555: tab type and leader in one int.
    TextWordSpecial tab;
    readUnits(
        2.555f,
        [](kit::Archiver& out) {
            out.encodeValuesOfObjCTypes("sss", short(0), short(0), short(0));
            const char letters[1] = "";
            out.encodeArrayOfObjCType("c", 1, letters);
            out.encodeObject(nullptr);
            out.encodeValuesOfObjCTypes("i", int(TextWordTab));
            // The leader sits above bit 16 and the type below, so ('.' << 16) | 2 reads back as
            // type 2 with leader '.'.
            out.encodeValuesOfObjCTypes("i", int(('.' << 16) | 2));
        },
        tab);
    EXPECT_EQ(tab.wordType(), TextWordTab);
    EXPECT_EQ(tab.tabType(), 2);
    EXPECT_EQ(tab.tabLeader(), '.');
}

TEST_F(TextTest, TemplateDateTokensBecomeFixed)
{
    kit::registerValueClasses();
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    TextWordSpecial date(TextWordDate);
    date.setFormatString(std::string("%Y"));
    kit::Archiver out;
    out.encodeRootObject(&date);
    kit::Unarchiver in(out.data());
    // With this flag set in the reader's context, a date word is read as a fixed date.
    in.readContext<TokenArchiving>().convertToFixedTokens = true;
    auto back = in.decodeOwnedObject<TextWordSpecial>();
    // Takes the objects the decode left unowned, as roundTrip does through its argument.
    unclaimed = in.releaseUnclaimed();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->wordType(), TextWordFixedDate);
    // Four letters, the width of a year written by %Y.
    EXPECT_EQ(back->textLength(), 4);
    // Writing the date word marks the writer's context as holding tokens that update.
    EXPECT_TRUE(out.readContext<TokenArchiving>().hasUpdatingTokens);
}
