// What a web page holds that the document cannot keep as it stands: a word
// longer than a word may be is split where that limit falls and the rest of
// the page opens; a picture is left out, its "alt" text in its place. The
// user is told of both.

#include "HTMLImportTestSupport.h"

using namespace convala_test;

namespace {

class HTMLLeftOut : public HTMLImportTest {
protected:
    bool importHTML(const std::string& page, bool* lost)
    {
        return LayoutDocumentIOMethods::dispatchHTMLStream(*document_, std::make_shared<const std::string>(page),
                                                           lost, ZynImportOptions{true, nullptr}, std::nullopt);
    }

    // The lengths of the paragraph's plain words that hold letters.
    std::vector<int> wordLengths(int paragraph) const
    {
        std::vector<int> lengths;
        const TextParagraph* p = flow_->paragraphAtIndex(paragraph);
        for (int w = 0; p && w < p->wordCount(); ++w)
            if (const TextWord* word = p->wordAtIndex(w); !word->isSpecial() && word->length() > 0)
                lengths.push_back(int(word->length()));
        return lengths;
    }
};

// Mended: a word of 32,768 letters or more, or 100,000 "&amp;" in a row,
// refused the whole page.
TEST_F(HTMLLeftOut, AWordTooLongForAWordIsSplitAndTheRestOpens)
{
    const int limit = TextWord::MaxWordLength;
    std::string ampersands;
    for (int i = 0; i < 100000; ++i)
        ampersands += "&amp;";
    const struct {
        const char* what;
        std::string word;
        std::vector<int> lengths;
        bool lost;
    } cases[] = {
        {"a word of the most letters a word holds", std::string(std::size_t(limit), 'x'), {limit}, false},
        {"a word of 32,768 letters", std::string(32768, 'x'), {limit, 32768 - limit}, true},
        {"a word three times too long", std::string(std::size_t(3 * limit + 5), 'y'), {limit, limit, limit, 5}, true},
        {"100,000 ampersands", ampersands, {limit, limit, limit, 100000 - 3 * limit}, true},
        {"a long word in two runs", std::string(20000, 'a') + "<b>" + std::string(20000, 'b') + "</b>",
         {limit, 40000 - limit}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(importHTML("<html><body><p>before " + c.word + " after</p><p>next</p></body></html>", &lost));
        EXPECT_EQ(lost, c.lost);
        std::vector<int> expected{6};
        expected.insert(expected.end(), c.lengths.begin(), c.lengths.end());
        expected.push_back(5);
        EXPECT_EQ(wordLengths(0), expected);
        EXPECT_NE(text().find("\nnext"), std::string::npos);
    }
}

// Mended: pictures were left out of a page without a word to the user.
TEST_F(HTMLLeftOut, APictureLeftOutIsReportedAndItsAltTextStays)
{
    const struct {
        const char* what;
        const char* body;
        const char* text;
        bool lost;
    } cases[] = {
        {"no picture", "<p>see the screen</p>", "see the screen", false},
        {"a picture without alt text", "<p>see <img src=\"shot.png\"> the screen</p>", "see the screen", true},
        {"a picture with empty alt text", "<p>see <img src=shot.png alt=\"\"> the screen</p>", "see the screen",
         true},
        {"alt text between words", "<p>see <img src=\"shot.png\" alt=\"the login  screen\"> here</p>",
         "see the login screen here", true},
        {"a picture closed in its own tag, as XHTML writes it",
         "<p>see <img src=\"shot.png\" alt=\"the screen\" /> here</p>", "see the screen here", true},
        {"alt text against a word", "<p>see<img alt=\"[shot]\">here</p>", "see[shot]here", true},
        {"alt text with a reference", "<p><img alt='caf&eacute; &amp; more' src=x.png></p>", "caf\xDD & more",
         true},
        {"a picture in a link", "<p><a href=\"x.png\"><img src=\"x.png\" alt=\"Logo\"></a> text</p>",
         "<6> Logo text", true},
        {"an end tag is no picture", "<p>see</img> the screen</p>", "see the screen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(importHTML(std::string("<html><body>") + c.body + "</body></html>", &lost));
        EXPECT_EQ(lost, c.lost);
        std::string words = text();
        while (!words.empty() && (words.back() == '\n' || words.back() == ' '))
            words.pop_back();
        while (!words.empty() && (words.front() == '\n' || words.front() == ' '))
            words.erase(0, 1);
        EXPECT_EQ(words, c.text);
    }
}

} // namespace
