// The benchmark routes' word check: a document's words, held in the
// documents' character set, against the UTF-8 text it was made from.

#include "../../bench/route/RouteChecks.h"

#include "core/Encoding.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

TEST(RouteChecks, WordsWithLettersOutsideASCIIMatchTheirUTF8Text)
{
    TextWord::initialize();
    const std::string text = "Le café déjà prêt\nStraße und Größe naïve\n";
    TextFlow flow;
    TextParagraph* paragraph = flow.firstParagraph();
    // The words as an import leaves them: bytes of the documents' set.
    for (const std::string& word : route::wordsOf(text)) {
        const std::optional<std::string> bytes = kit::fromUTF8(kit::Encoding::NeXTSTEP, word);
        ASSERT_TRUE(bytes) << word;
        paragraph->addWord(std::make_unique<TextWord>(bytes->c_str()));
    }
    const route::WordComparison same = route::compareWords(route::wordsOf(text), route::wordsOf(flow));
    EXPECT_TRUE(same.same) << same.verdict;
    EXPECT_EQ(same.found, 8u);
    const route::WordComparison joined = route::compareWords(route::joinedWordsOf(text), route::joinedWordsOf(flow));
    EXPECT_TRUE(joined.same) << joined.verdict;
    EXPECT_EQ(joined.found, 8u);

    // A word that really differs is still found.
    paragraph->addWord(std::make_unique<TextWord>("extra"));
    const route::WordComparison more = route::compareWords(route::wordsOf(text), route::wordsOf(flow));
    EXPECT_FALSE(more.same);
    EXPECT_EQ(more.verdict, "the document has more words than the text, from \"extra\" on");
    const route::WordComparison moreJoined =
        route::compareWords(route::joinedWordsOf(text), route::joinedWordsOf(flow));
    EXPECT_FALSE(moreJoined.same);
    EXPECT_EQ(moreJoined.found, 9u);
}

// The joined form the checks of a long text keep answers as the list of
// words does: the same verdict for each kind of difference, the same counts,
// and Replace All's words made the same way.
TEST(RouteChecks, JoinedWordsGiveTheVerdictsOfTheListOfWords)
{
    struct Case {
        const char* expected;
        const char* found;
        const char* verdict;
    };
    const Case cases[] = {
        {"one two  three\n", " one\ttwo three", "every word arrived, in order"},
        {"one two three", "one twin three", "word 2 is \"twin\", not \"two\""},
        {"one two three", "one tw three", "word 2 is \"tw\", not \"two\""},
        {"one two three", "one two threes", "word 3 is \"threes\", not \"three\""},
        {"one two three", "one two", "the document ends after word 2, before \"three\""},
        {"one two", "one two three four", "the document has more words than the text, from \"three\" on"},
        {"", "alone", "the document has more words than the text, from \"alone\" on"},
        {"alone", "", "the document ends after word 0, before \"alone\""},
        {"", " \n", "every word arrived, in order"},
    };
    TextWord::initialize();
    const std::string path = ::testing::TempDir() + "route-checks-text.txt";
    for (const Case& c : cases) {
        const route::WordComparison list = route::compareWords(route::wordsOf(c.expected), route::wordsOf(c.found));
        // The flow against the file, through their digests.
        {
            std::ofstream(path, std::ios::binary) << c.expected;
            TextFlow flow;
            for (const std::string& word : route::wordsOf(c.found))
                flow.firstParagraph()->addWord(std::make_unique<TextWord>(word.c_str()));
            const route::WordComparison digested = route::compareWordsWithFile(path, flow);
            EXPECT_EQ(digested.verdict, c.verdict) << c.expected << " / " << c.found;
            EXPECT_EQ(digested.same, list.same) << c.expected << " / " << c.found;
            EXPECT_EQ(digested.expected, list.expected) << c.expected;
            EXPECT_EQ(digested.found, list.found) << c.found;
        }
        const route::WordComparison joined =
            route::compareWords(route::joinedWordsOf(c.expected), route::joinedWordsOf(c.found));
        EXPECT_EQ(list.verdict, c.verdict) << c.expected << " / " << c.found;
        EXPECT_EQ(joined.verdict, c.verdict) << c.expected << " / " << c.found;
        EXPECT_EQ(joined.same, list.same) << c.expected << " / " << c.found;
        EXPECT_EQ(joined.expected, list.expected) << c.expected;
        EXPECT_EQ(joined.found, list.found) << c.found;
    }

    // Every occurrence in every word, and none across two words.
    const std::string text = "nation international nationnation ion nat\nion";
    std::string listed;
    for (const std::string& word : route::replaced(route::wordsOf(text), "nation", "nations"))
        listed += word + "\n";
    const route::Words joined = route::replaced(route::joinedWordsOf(text), "nation", "nations");
    EXPECT_EQ(joined.joined, listed);
    EXPECT_EQ(joined.count, 6u);
    EXPECT_EQ(route::replaced(route::joinedWordsOf(text), "t\ni", "X").joined, route::joinedWordsOf(text).joined);

    // The file's words replaced as they are read, against a flow that holds
    // the replaced words, then one that holds the words as they were.
    std::ofstream(path, std::ios::binary) << text;
    TextFlow flow;
    for (const std::string& word : route::replaced(route::wordsOf(text), "nation", "nations"))
        flow.firstParagraph()->addWord(std::make_unique<TextWord>(word.c_str()));
    const route::WordComparison replacedFile = route::compareWordsWithFile(path, flow, "nation", "nations");
    EXPECT_TRUE(replacedFile.same) << replacedFile.verdict;
    EXPECT_EQ(replacedFile.found, 6u);
    EXPECT_EQ(route::compareWordsWithFile(path, flow).verdict, "word 1 is \"nations\", not \"nation\"");
}

} // namespace
