// The flow's finder on its own, without a panel or a view: where a scan
// goes, where it stops, where a search goes on from, and Replace All's
// count and record.

#include "TextSelectionTestSupport.h"

#include "text/TextFinder.h"
#include "text/ReplacedParagraphs.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Paragraphs = std::vector<std::vector<std::string>>;

// Overload of the header's samePoint that compares two points on all three fields: paragraph, word
// and letter.
bool samePoint(const textPoint& a, const textPoint& b)
{
    return a.paragraph == b.paragraph && a.word == b.word && a.letter == b.letter;
}

// Formats a point as {paragraph,word,letter}, e.g. {0,1,2}, so that a failed expectation shows the
// point it got.
std::string show(const textPoint& p)
{
    return "{" + std::to_string(p.paragraph) + "," + std::to_string(p.word) + "," + std::to_string(p.letter) + "}";
}

// Letters index within a word and each range ends one past its last letter: in "catcat", a start
// at {0,0,1} skips the hit at letter 0 and finds {0,0,3} to {0,0,6}. A hit that starts at the stop
// point is still found; a stop before it ends the scan with nothing, even with wrap on.
TEST_F(SelectionTest, TheFinderScansWordByWordWrappingOnlyWhenAsked)
{
    // The empty optional for cases that expect no hit.
    const std::optional<TextFindRange> none;
    struct Case {
        const char* name;
        Paragraphs text;
        std::string search;
        textPoint start;
        int direction;
        bool wrap;
        // Left empty for no stop point; the scan then gets a null pointer.
        std::optional<textPoint> stop;
        std::optional<TextFindRange> found;
    };
    const Case cases[] = {
        {"after the start letter of the first word", {{"catcat"}}, "cat", {0, 0, 1}, 1, false, {},
         TextFindRange{{0, 0, 3}, {0, 0, 6}}},
        {"no wrap past the end", {{"cat", "dog"}}, "cat", {0, 1, 0}, 1, false, {}, none},
        {"wrap past the end", {{"cat", "dog"}}, "cat", {0, 1, 0}, 1, true, {}, TextFindRange{{0, 0, 0}, {0, 0, 3}}},
        {"no wrap back past the start", {{"dog", "cat"}}, "cat", {0, 0, 2}, -1, false, {}, none},
        {"wrap back past the start", {{"dog", "cat"}}, "cat", {0, 0, 2}, -1, true, {},
         TextFindRange{{0, 1, 0}, {0, 1, 3}}},
        {"backward from a letter", {{"catcat"}}, "cat", {0, 0, 2}, -1, false, {}, TextFindRange{{0, 0, 0}, {0, 0, 3}}},
        {"stop point tested, then the end", {{"a", "b"}, {"cat"}}, "cat", {0, 0, 0}, 1, true, textPoint{0, 1, 0},
         none},
        {"stop point after the hit", {{"a", "b"}, {"cat"}}, "cat", {0, 0, 0}, 1, true, textPoint{1, 0, 0},
         TextFindRange{{1, 0, 0}, {1, 0, 3}}},
        {"two words", {{"a", "big", "cat"}}, "big cat", {0, 0, 0}, 1, false, {}, TextFindRange{{0, 1, 0}, {0, 2, 3}}},
        {"words never join across paragraphs", {{"big"}, {"cat"}}, "big cat", {0, 0, 0}, 1, true, {}, none},
    };
    // Each case refills the flow, so no case sees another's text or selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.text);
        TextFindOptions options;
        options.direction = c.direction;
        options.wrap = c.wrap;
        const std::optional<TextFindRange> found =
            TextFinder(*flow_).scan(c.search, options, c.start, c.stop ? &*c.stop : nullptr);
        // Asserted first, so c.found is only dereferenced below when both sides hold a hit.
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (!found)
            continue;
        EXPECT_TRUE(samePoint(found->start, c.found->start)) << show(found->start);
        EXPECT_TRUE(samePoint(found->end, c.found->end)) << show(found->end);
        // A scan selects nothing.
        EXPECT_TRUE(!flow_->textSelection() || flow_->textSelection()->isEmpty());
    }
}

// Forward, a search goes on from the selection's end, or from the next word's letter 0 for whole
// words. Backward, it goes one letter back, or to letter -1 of the word or paragraph before, e.g.
// from {1,0,0} to {0,2,-1}, the last word of "one two three".
TEST_F(SelectionTest, ASearchGoesOnFromTheSelectionOrTheCaret)
{
    struct Case {
        const char* name;
        // A case with equal ends sets a caret instead of a selection.
        textPoint from, to; // from == to: a caret
        int direction;
        bool wholeWord;
        textPoint start;
    };
    const Case cases[] = {
        {"forward from the selection's end", {0, 1, 0}, {0, 1, 2}, 1, false, {0, 1, 2}},
        {"whole words go on at the next word", {0, 1, 0}, {0, 1, 2}, 1, true, {0, 2, 0}},
        {"backward from the letter before", {0, 1, 2}, {0, 1, 3}, -1, false, {0, 1, 1}},
        {"backward from the word before", {0, 1, 0}, {0, 1, 3}, -1, false, {0, 0, -1}},
        {"backward from the paragraph before", {1, 0, 0}, {1, 0, 4}, -1, false, {0, 2, -1}},
        {"the caret", {1, 0, 2}, {1, 0, 2}, 1, false, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill({{"one", "two", "three"}, {"four"}});
        // Clears the previous case's selection before this case sets its own.
        flow_->removeSelection();
        if (samePoint(c.from, c.to))
            caretAt(c.from);
        else
            select(c.from, c.to);
        TextFindOptions options;
        options.direction = c.direction;
        options.wholeWord = c.wholeWord;
        const std::optional<textPoint> start = TextFinder(*flow_).searchStart(options);
        // Asserted so that the dereference below only runs when the search has a start.
        ASSERT_TRUE(start.has_value());
        EXPECT_TRUE(samePoint(*start, c.start)) << show(*start);
    }
}

// A searchable text is non-empty and not all spaces. It has no control byte except tab and line
// feed, and it holds at most MaxTextBytes bytes. The limit itself is accepted and one more byte is
// refused.
TEST_F(SelectionTest, TheTextsAFindTakes)
{
    EXPECT_TRUE(TextFinder::isSearchableText("a b"));
    EXPECT_TRUE(TextFinder::isSearchableText("tab\tand\nline"));
    EXPECT_FALSE(TextFinder::isSearchableText(""));
    EXPECT_FALSE(TextFinder::isSearchableText("  "));
    EXPECT_FALSE(TextFinder::isSearchableText("a\x01"));
    EXPECT_FALSE(TextFinder::isSearchableText("a\x7F"));
    EXPECT_TRUE(TextFinder::isSearchableText(std::string(TextFinder::MaxTextBytes, 'x')));
    EXPECT_FALSE(TextFinder::isSearchableText(std::string(TextFinder::MaxTextBytes + 1, 'x')));
    // An empty replacement deletes: acceptable, not searchable.
    EXPECT_TRUE(TextFinder::isAcceptableText(""));
    // Case folding does not hide a difference in length, so "cat" and "cats" differ.
    EXPECT_TRUE(TextFinder::equalIgnoringCase("Cat", "cAT"));
    EXPECT_FALSE(TextFinder::equalIgnoringCase("cat", "cats"));
    // Only A to Z fold.
    EXPECT_FALSE(TextFinder::equalIgnoringCase("\xE9", "\xC9"));
}

} // namespace
