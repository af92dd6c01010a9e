// The benchmark routes' word check: a document's words, held in the
// documents' character set, against the UTF-8 text it was made from.

#include "../../bench/route/RouteChecks.h"

#include "core/Encoding.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <gtest/gtest.h>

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

    // A word that really differs is still found.
    paragraph->addWord(std::make_unique<TextWord>("extra"));
    const route::WordComparison more = route::compareWords(route::wordsOf(text), route::wordsOf(flow));
    EXPECT_FALSE(more.same);
    EXPECT_EQ(more.verdict, "the document has more words than the text, from \"extra\" on");
}

} // namespace
