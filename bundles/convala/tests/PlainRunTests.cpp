// Plain text read in bulk: a run of pieces and spaces leaves the paragraph
// as adding each piece and each space one after the other leaves it,
// whatever word holds the caret and whether an import runs or not.

#include "ImportTestSupport.h"

#include <string_view>

using namespace convala_test;

namespace {

class PlainRun : public ImportTest {
protected:
    enum class Caret { AtEndOfPlainWord, InsideWord, AtEndOfStyledWord, AfterTab, InEmptyParagraph };

    // The paragraph emptied, then set up with the caret as asked.
    TextParagraph* start(Caret caret)
    {
        TextParagraph* p = paragraph(0);
        while (p->wordCount() > 0)
            (void)p->removeWord(p->firstWord());
        auto plain = [p](const char* text) {
            TextWord* word = p->addWord(std::make_unique<TextWord>(text));
            p->setCurrentWord(word);
            word->setInsertToEnd();
            return word;
        };
        switch (caret) {
        case Caret::AtEndOfPlainWord:
            plain("ab");
            break;
        case Caret::InsideWord:
            plain("abcd")->setInsertPoint(2);
            break;
        case Caret::AtEndOfStyledWord: {
            TextWord* word = plain("ab");
            auto style = flow_->charStyle()->copy();
            style->setFont(times_);
            word->addCharStyle(std::move(style), 1);
            break;
        }
        case Caret::AfterTab: {
            plain("ab");
            TextWord* tab = p->addWord(std::make_unique<TextWordSpecial>(TextWordTab));
            p->setCurrentWord(tab);
            tab->setInsertToEnd();
            break;
        }
        case Caret::InEmptyParagraph:
            plain("");
            break;
        }
        return p;
    }

    // Each piece by addString and each space by addByte, as a run was read
    // before it went in whole.
    static void oneByOne(TextParagraph& p, std::string_view text)
    {
        std::size_t from = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != ' ')
                continue;
            if (i > from)
                p.addString(std::string(text.substr(from, i - from)).c_str(), false);
            if (i < text.size())
                p.addByte(32, false, true);
            from = i + 1;
        }
    }

    // Everything a word shows of itself: its letters, where the caret is,
    // its styles, its hyphen points and language, and its measures.
    static std::string state(const TextParagraph& p)
    {
        std::string out;
        for (int w = 0; w < p.wordCount(); ++w) {
            const TextWord* word = p.wordAtIndex(w);
            out += "[";
            if (word->isSpecial())
                out += "<special " + std::to_string(word->wordType()) + ">";
            else
                out += "'" + std::string(word->text(), std::size_t(word->textLength())) + "'";
            if (word == p.currentWord())
                out += " caret " + std::to_string(word->insertPoint());
            for (int i = 0; i <= word->textLength(); ++i)
                if (word->styleAt(i))
                    out += " style@" + std::to_string(i);
            out += " hyphens " + std::to_string(word->hyphenCount()) + " lang " + std::to_string(word->langId());
            out += " width " + std::to_string(word->xWidthForPiece(0)) + " space " +
                   std::to_string(word->spaceWidth());
            for (int i = 0; i < word->textLength(); ++i)
                out += " " + std::to_string(word->widthOfCharAtIdx(i));
            if (word->paragraph() != &p)
                out += " (not the paragraph's)";
            out += "]";
        }
        return out + (p.dirty() ? " dirty" : " clean");
    }
};

TEST_F(PlainRun, MakesTheWordsThatEachPieceAndSpaceMakeOneByOne)
{
    using namespace std::string_literals;
    const std::string texts[] = {
        "one two three",
        "word",
        " leading",
        "trailing ",
        "two  spaces   and three",
        " ",
        "   ",
        // A NUL ends the piece it is in, as it ends a C string.
        "be\0fore after"s,
        "\0lone next"s,
        // A NUL in a piece after words made in one step.
        "one two th\0ree four"s,
        "a b c d e f g h i j k l",
        // Twelve letters and more: up to and past what a word keeps inside
        // itself.
        "abcdefghij abcdefghijkl abcdefghijklm abcdefghijklmnopqrstuvwxyz x",
    };
    const Caret carets[] = {Caret::AtEndOfPlainWord, Caret::InsideWord, Caret::AtEndOfStyledWord, Caret::AfterTab,
                            Caret::InEmptyParagraph};
    for (const bool importing : {true, false})
        for (const Caret caret : carets)
            for (const std::string& text : texts) {
                SCOPED_TRACE("'" + text + "' caret " + std::to_string(int(caret)) + (importing ? " importing" : ""));
                document_->textServices().setDispatching(importing);
                TextParagraph* p = start(caret);
                p->setDirty(false);
                oneByOne(*p, text);
                const std::string expected = state(*p);
                p = start(caret);
                p->setDirty(false);
                p->addPlainRun(text);
                EXPECT_EQ(state(*p), expected);
                document_->textServices().setDispatching(false);
            }
}

// While an import runs, the words a run makes come many to a block that
// the import holds only while it runs: each word stays whole after it, is
// edited and goes on its own, and the next import has blocks of its own.
TEST_F(PlainRun, WordsMadeInAnImportsBlocksOutliveTheImport)
{
    DocumentTextServices& services = document_->textServices();
    EXPECT_EQ(services.importWordBlocks(), nullptr);
    auto lettersOf = [](const TextParagraph& p) {
        std::string out;
        for (int w = 0; w < p.wordCount(); ++w)
            out += std::string(p.wordAtIndex(w)->text(), std::size_t(p.wordAtIndex(w)->textLength())) + "|";
        return out;
    };
    std::string run, expected = "ab|";
    // More words than a read's first block holds.
    for (int i = 0; i < 40; ++i) {
        run += (i == 0 ? "" : " ") + std::string("w") + std::to_string(i);
        expected += "w" + std::to_string(i) + "|";
    }
    for (int import = 0; import < 2; ++import) {
        SCOPED_TRACE(import);
        services.setDispatching(true);
        WordBlocks* blocks = services.importWordBlocks();
        ASSERT_NE(blocks, nullptr);
        EXPECT_EQ(services.importWordBlocks(), blocks);
        TextParagraph* p = start(Caret::AtEndOfPlainWord);
        p->addPlainRun(" " + run);
        services.setDispatching(false);
        EXPECT_EQ(services.importWordBlocks(), nullptr);
        ASSERT_EQ(lettersOf(*p), expected);

        // Every other word goes, from the last; a word left grows past the
        // room inside it.
        for (int w = p->wordCount() - 1; w > 1; w -= 2)
            (void)p->removeWord(p->wordAtIndex(w));
        TextWord* grown = p->wordAtIndex(1);
        grown->setInsertPoint(2);
        for (char c = 'a'; c <= 'p'; ++c)
            grown->addByte(static_cast<unsigned char>(c), true);
        std::string left = "ab|w0abcdefghijklmnop|";
        for (int i = 2; i < 40; i += 2)
            left += "w" + std::to_string(i) + "|";
        EXPECT_EQ(lettersOf(*p), left);
    }
}

// Through the reader: the pieces between a run's first space and a tab or
// the space that ends it go in whole; every word arrives, empty ones (two
// spaces) included.
TEST_F(PlainRun, ReadTextArrivesWordForWord)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi one two  three\\tab four  five six\\par}", "one two  three <tab>four  five six\n"},
        {"{\\rtf1\\ansi a {\\b b} c d e\\par}", "a b c d e\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        fresh();
        ASSERT_TRUE(import(c.rtf));
        EXPECT_EQ(textOf(flow_), c.text);
    }
}

} // namespace
