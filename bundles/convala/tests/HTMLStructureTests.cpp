// How a page's structure arrives: headings, paragraphs, DIV and the other
// blocks, BR, lists with their numbers, table rows with their cells, the
// lines and spaces of PRE, links with their addresses, and what a page's
// head, title and text boxes hold left out. Pages as pandoc and LibreOffice
// write them (kept as fixtures, and made again where the programs are
// installed) and pages Debian ships.
//
// Fixtures, made from fixtures/sources/html_structure.md (two headings,
// emphasis, a link, a bulleted and an ordered list, a table, a code block):
// - pandoc_structure.html: pandoc 2.17.1.1,
//   "pandoc -s --metadata title=Notes -o pandoc_structure.html html_structure.md";
// - libreoffice_structure.html: "pandoc -o html_structure.odt html_structure.md",
//   then LibreOffice 7.4.7.2, "soffice --headless --convert-to html html_structure.odt".

#include "HTMLImportTestSupport.h"

#include "bundles/convala/html/HTMLImportMethods.h"

#include "core/Encoding.h"
#include "core/FileManager.h"
#include "text/TypedSpaces.h"

#include <fstream>
#include <regex>

using namespace convala_test;

namespace {

std::string fixture(const char* name) { return std::string(SCRIVLY_FIXTURES_DIR) + "/" + name; }

class HTMLStructure : public HTMLImportTest {
protected:
    bool read(const std::string& page, bool opening = true, bool* lost = nullptr)
    {
        bool lostData = false;
        const bool done = LayoutDocumentIOMethods::dispatchHTMLStream(
            *document_, std::make_shared<const std::string>(page), &lostData, ZynImportOptions{opening, nullptr},
            std::nullopt);
        if (lost)
            *lost = lostData;
        return done;
    }

    // Each paragraph's text in UTF-8: a space between two words (an empty
    // word is a space of its own), a tab as "\t", a line break as "\n", a
    // merge token as its text and a space, as a word stands, but where a
    // word follows it without a blank.
    std::vector<std::string> paragraphs() const
    {
        std::vector<std::string> out;
        for (int p = 0; p < flow_->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow_->paragraphAtIndex(p);
            std::string text;
            bool spaceOwed = false;
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                if (word->isSpecial()) {
                    const int type = static_cast<const TextWordSpecial*>(word)->wordType();
                    if (type == TextWordTab || type == TextWordLineBreak) {
                        text += type == TextWordTab ? '\t' : '\n';
                        spaceOwed = false;
                        continue;
                    }
                    if (spaceOwed)
                        text += ' ';
                    text += type == TextWordMergeToken ? std::string(word->text()) : "<" + std::to_string(type) + ">";
                    spaceOwed = !typedspaces::gluedToNext(word, paragraph->wordAtIndex(w + 1));
                    continue;
                }
                if (spaceOwed)
                    text += ' ';
                text.append(word->text(), std::size_t(word->length()));
                spaceOwed = true;
            }
            out.push_back(kit::toUTF8(kit::Encoding::NeXTSTEP, text));
        }
        return out;
    }

    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> paragraphs;
    };
    // Each page opened into a new document gives those paragraphs.
    void expectParagraphs(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fresh();
            ASSERT_TRUE(read(c.page));
            EXPECT_EQ(join(paragraphs()), join(c.paragraphs));
        }
    }

    static std::string join(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const std::string& line : lines)
            out += line + "|";
        return out;
    }
};

// The bullet, as the documents' set has it.
const std::string Bullet = "\xE2\x80\xA2";

TEST_F(HTMLStructure, BlocksEndParagraphsWithoutEmptyOnes)
{
    expectParagraphs({
        {"headings and paragraphs", "<h1>Title</h1>\n<p>One two.</p>\n\n<p>Three</p><h6>End</h6>",
         {"Title", "One two.", "Three", "End"}},
        {"nested blocks make one break", "<div><div><p>a</p></div></div>\n<section><div>b</div></section>",
         {"a", "b"}},
        {"text around a block", "a<div>b</div>c", {"a", "b", "c"}},
        {"a line break ends the paragraph, two leave an empty one", "a<br>b<br/><br>c", {"a", "b", "", "c"}},
        {"a line break before a block's end adds nothing", "<p>a<br></p><p>b</p>", {"a", "b"}},
        {"a page's last blocks leave no empty paragraph", "<p>a</p>\n<div></div>\n", {"a"}},
        {"blockquote, address, list of terms",
         "<blockquote>q</blockquote><address>ad</address><dl><dt>term<dd>meaning</dl><hr>after",
         {"q", "ad", "term", "meaning", "after"}},
        {"inline tags keep the words' spaces", "<p><b>bold</b> <i>it</i> and <span>x</span>y</p>",
         {"bold it and xy"}},
    });
}

TEST_F(HTMLStructure, ListItemsKeepTheirNumbersAndBullets)
{
    expectParagraphs({
        {"bulleted", "<ul><li>One<li>Two</ul>after", {Bullet + " One", Bullet + " Two", "after"}},
        {"ordered from a start", "<ol start=\"3\" type=\"1\">\n<li>three</li>\n<li>four</li>\n</ol>",
         {"3. three", "4. four"}},
        {"letters and roman numerals", "<ol type=a><li>x<li>y</ol><ol type=I start=4><li>z</ol>",
         {"a. x", "b. y", "IV. z"}},
        {"an item's own value", "<ol><li value=10>x<li>y</ol>", {"10. x", "11. y"}},
        {"a paragraph inside an item", "<ul>\n\t<li><p style=\"margin: 0\">apple</p>\n\t<li><p>pear</p>\n</ul>",
         {Bullet + " apple", Bullet + " pear"}},
        {"nested lists stand a tab in", "<ol><li>a<ul><li>b</li></ul></li><li>c</li></ol>",
         {"1. a", "\t" + Bullet + " b", "2. c"}},
        {"an item without text", "<ol><li></li><li>x</li></ol>", {"1.", "2. x"}},
        {"an item outside a list", "<li>x", {Bullet + " x"}},
        {"reversed counts down from its item count", "<ol reversed><li>a<li>b<li>c</ol>", {"3. a", "2. b", "1. c"}},
        {"reversed from its start", "<OL REVERSED START=10><LI>a<LI>b</OL>", {"10. a", "9. b"}},
        {"reversed counts its own items only",
         "<ol reversed><li>a<ol><li>x<li>y</ol><!-- <li>no --><li>b</ol><ol><li>c</ol>",
         {"2. a", "\t1. x", "\t2. y", "1. b", "1. c"}},
        {"reversed past an item's own value", "<ol reversed type=i><li value=5>a<li>b</ol>", {"v. a", "iv. b"}},
        {"reversed down through zero", "<ol reversed start=1><li>a<li>b<li>c</ol>", {"1. a", "0. b", "-1. c"}},
    });
}

// Lists nested past the deepest indent a line has room for keep their
// items at that indent, and the user is told that the nesting was not
// kept; a page's memory stays in proportion to its text.
TEST_F(HTMLStructure, DeepListsStopAtTheDeepestIndentAndSaySo)
{
    const struct {
        const char* name;
        int depth;
        bool lost;
    } cases[] = {
        {"as deep as the indent goes", int(HTMLImportState::MaxListIndent) + 1, false},
        {"one level deeper", int(HTMLImportState::MaxListIndent) + 2, true},
        {"deeper than lists are followed", int(HTMLImportState::MaxNesting) * 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page;
        std::vector<std::string> expected;
        for (int level = 0; level < c.depth; ++level) {
            page += "<ul><li>item" + std::to_string(level);
            const std::size_t tabs = std::min<std::size_t>(std::size_t(level), HTMLImportState::MaxListIndent);
            expected.push_back(std::string(tabs, '\t') + Bullet + " item" + std::to_string(level));
        }
        for (int level = 0; level < c.depth; ++level)
            page += "</ul>";
        page += "<p>after</p>";
        expected.push_back("after");
        fresh();
        bool lost = false;
        ASSERT_TRUE(read(page, true, &lost));
        EXPECT_EQ(join(paragraphs()), join(expected));
        EXPECT_EQ(lost, c.lost);
    }
}

TEST_F(HTMLStructure, TableRowsAreParagraphsWithTabsBetweenCells)
{
    expectParagraphs({
        {"header and rows", "<p>before</p><table><tr><th>A</th><th>B</th></tr><tr><td>c</td><td>d</td></tr></table>after",
         {"before", "A\tB", "c\td", "after"}},
        // A cell's last block goes on with the row; blocks between its
        // texts end paragraphs, as in a table that lays out a whole page.
        {"cells holding a paragraph each", "<table><tr><td><p>a</p></td>\n<td><p>b</p>\n</td></tr></table>",
         {"a\tb"}},
        {"a cell holding two paragraphs", "<table><tr><td><p>a</p><p>b</p></td><td>c</td></tr></table>",
         {"a", "b\tc"}},
        {"a page laid out in a table",
         "<table><tr><td><ul><li>Home<li>News</ul></td><td><h1>Title</h1><p>Text.</p></td></tr></table>",
         {Bullet + " Home", Bullet + " News\tTitle", "Text."}},
        {"a nested table", "<table><tr><td>a<table><tr><td>b<td>c</table></td><td>d</td></tr></table>",
         {"a", "b\tc\td"}},
        {"an empty cell keeps its place", "<table><tr><td></td><td>x</td><td><br></td></tr></table>", {"\tx\t"}},
        {"end tags left out", "<table><tr><td>a<td>b<tr><td>c<td>d</table>", {"a\tb", "c\td"}},
        {"a row ending in an empty cell", "<table><tr><td>x<td></tr><tr><td>y</table>", {"x\t", "y"}},
        {"a line break in a cell", "<table><tr><td>a<br>b</td><td>c</td></tr></table>", {"a", "b\tc"}},
        {"a caption", "<table><caption>Cap</caption><tr><td>x</td></tr></table>", {"Cap", "x"}},
    });
}

TEST_F(HTMLStructure, PreformattedTextKeepsItsLinesAndSpaces)
{
    expectParagraphs({
        {"lines, blank lines and indents", "<pre>\nint main() {\n    return  0;\n\n}\n</pre>after",
         {"int main() {", "    return  0;", "", "}", "after"}},
        {"tabs and CR LF line ends", "<pre>a\tb\r\n\tc\r\nd</pre>", {"a\tb", "\tc", "d"}},
        {"markup inside still acts", "<pre><b>x</b>  &lt;y&gt;\n<span>z</span></pre>", {"x  <y>", "z"}},
        {"white space collapses again after it", "<pre>a  b</pre><p>c    d</p>", {"a  b", "c d"}},
    });
}

TEST_F(HTMLStructure, TheHeadTitleAndTextBoxesDoNotShow)
{
    expectParagraphs({
        {"a whole page", "<html><head><title>The title</title><meta charset=utf-8></head><body>Text</body></html>",
         {"Text"}},
        {"a title with markup in it", "<title>a <b>b</b> &amp; c</title><p>Body", {"Body"}},
        {"a head without its end tag", "<head><title>T</title><link rel=x>\n<p>Body", {"Body"}},
        {"a text box", "<p>Name: <textarea name=x>typed <b>here</b></textarea> end", {"Name: end"}},
        {"what the head's NOSCRIPT holds", "<head><noscript>enable scripts</noscript></head>Body", {"Body"}},
        // As HTML has it: text in the head ends it, and shows.
        {"text in the head", "<head><title>T</title>Stray<p>Body", {"Stray", "Body"}},
    });
}

TEST_F(HTMLStructure, ALinkShowsItsAddressAndKeepsItsText)
{
    const struct {
        const char* name;
        std::string page;
        std::string paragraph;
    } cases[] = {
        {"an address", "See <a href=\"https://example.org/a?b=1&amp;c=2\" title=\"The site\">the site</a> now",
         "See \xC2\xABhttps://example.org/a?b=1&c=2\xC2\xBB the site now"},
        {"spaces around the equals sign", "<a class=x href = 'page.html'>w</a>", "\xC2\xABpage.html\xC2\xBB w"},
        {"an anchor without an address", "<a name=top></a><a id=x>Heading</a>", "Heading"},
        {"an address inside the page", "<a href=\"#sec\">Section</a> <a href=\"#cb1-1\" aria-hidden=\"true\"></a>x",
         "Section x"},
        {"an empty address", "<a href=\"\">w</a>", "w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(read(c.page));
        ASSERT_EQ(paragraphs().size(), 1u);
        EXPECT_EQ(paragraphs()[0], c.paragraph);
    }
}

TEST_F(HTMLStructure, PastedBlocksEndAtTheirText)
{
    // Into the middle of a paragraph: the first block starts a paragraph of
    // its own and the last one leaves the rest of the line after it.
    ASSERT_TRUE(read("front back", false));
    textPoint middle{};
    setTextPoint(&middle, 0, 1, 0);
    flow_->setCurrentPoint(&middle);
    ASSERT_TRUE(read("<p>one</p><p>two</p>", false));
    EXPECT_EQ(join(paragraphs()), join({"front", "one", "twoback"}));
    // At the start of an empty paragraph no empty one comes first.
    fresh();
    ASSERT_TRUE(read("<h1>x</h1>", false));
    EXPECT_EQ(join(paragraphs()), join({"x"}));
}

// The pages pandoc and LibreOffice write from the same text: every word
// and paragraph as the writer meant.
const std::vector<std::string> StructureParagraphs = {
    "Notes of the day",
    "A first paragraph with emphasis, strong words and a \xC2\xABhttps://example.org/a?b=1&c=2\xC2\xBB link to the "
    "site in it.",
    "Lists and a table",
    Bullet + " first bullet",
    Bullet + " second bullet",
    "3. third numbered",
    "4. fourth numbered",
    "Name\tValue",
    "alpha\tone",
    "beta\ttwo",
    "int main(void) {",
    "    return  0;",
    "}",
    "Closing words, d\xC3\xA9j\xC3\xA0 vu.",
};

std::vector<std::string> pandocParagraphs()
{
    std::vector<std::string> expected = {"Notes"}; // the title block pandoc writes
    expected.insert(expected.end(), StructureParagraphs.begin(), StructureParagraphs.end());
    return expected;
}

std::vector<std::string> libreOfficeParagraphs()
{
    std::vector<std::string> expected = StructureParagraphs;
    expected.push_back("1"); // the page number of the footer
    return expected;
}

TEST_F(HTMLStructure, PagesPandocAndLibreOfficeWroteOpenAsTheyMeant)
{
    for (const auto& [name, expected] :
         {std::pair{"pandoc_structure.html", pandocParagraphs()}, {"libreoffice_structure.html", libreOfficeParagraphs()}}) {
        SCOPED_TRACE(name);
        fresh();
        bool lost = true;
        ASSERT_TRUE(read(readFile(fixture(name)), true, &lost));
        EXPECT_FALSE(lost);
        EXPECT_EQ(join(paragraphs()), join(expected));
    }
}

TEST_F(HTMLStructure, PagesPandocAndLibreOfficeWriteNowOpenAsTheyMeant)
{
    if (!haveProgram("pandoc"))
        GTEST_SKIP() << "needs pandoc (tools/deps installs it)";
    const std::string source = std::string(SCRIVLY_FIXTURES_DIR) + "/sources/html_structure.md";
    int status = 0;
    runProgram("cd '" + folder_ + "' && pandoc -s --metadata title=Notes -o pandoc.html '" + source +
                   "' && pandoc -o structure.odt '" + source + "'",
               &status);
    ASSERT_EQ(status, 0);
    std::vector<std::pair<std::string, std::vector<std::string>>> pages = {{"pandoc.html", pandocParagraphs()}};
    if (haveProgram("soffice")) {
        runProgram("cd '" + folder_ + "' && HOME='" + folder_ + "' soffice --headless -env:UserInstallation=file://" +
                       folder_ + "/profile --convert-to html structure.odt >/dev/null 2>&1",
                   &status);
        if (kit::FileManager::fileExistsAtPath(folder_ + "/structure.html"))
            pages.emplace_back("structure.html", libreOfficeParagraphs());
        else
            ADD_FAILURE() << "LibreOffice wrote no page";
    }
    std::vector<std::pair<std::string, std::string>> read_;
    for (const auto& [name, expected] : pages)
        read_.emplace_back(name, readFile(folder_ + "/" + name));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].first);
        fresh();
        ASSERT_TRUE(read(read_[i].second));
        EXPECT_EQ(join(paragraphs()), join(pages[i].second));
    }
}

// A page Debian ships (libffi's manual, as Texinfo writes HTML): the lines of
// its example program arrive one paragraph each, indents and blank lines
// kept, and its navigation links show their addresses.
TEST_F(HTMLStructure, ADebianManualPageKeepsItsExampleLines)
{
    const std::string path = "/usr/share/doc/libffi8/html/Simple-Example.html";
    if (!kit::FileManager::fileExistsAtPath(path))
        GTEST_SKIP() << "needs libffi's manual (libffi-dev)";
    const std::string page = readFile(path);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(page, match, std::regex("<pre class=\"example\">([^<]*)</pre>")));
    std::string example = match[1];
    for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        example = std::regex_replace(example, std::regex(entity), character);
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < example.size();) {
        const std::size_t end = std::min(example.find('\n', from), example.size());
        lines.push_back(example.substr(from, end - from));
        from = end + 1;
    }
    ASSERT_GT(lines.size(), 30u);
    ASSERT_TRUE(read(page));
    const std::vector<std::string> got = paragraphs();
    const auto first = std::find(got.begin(), got.end(), lines.front());
    ASSERT_NE(first, got.end()) << join(got);
    ASSERT_GE(std::size_t(got.end() - first), lines.size());
    EXPECT_EQ(join(std::vector<std::string>(first, first + std::ptrdiff_t(lines.size()))), join(lines));
    // The navigation line: its links' addresses, and nothing of the title.
    EXPECT_EQ(got.front().rfind("Next: \xC2\xABTypes.html\xC2\xBB Types,", 0), 0u) << got.front();
}

} // namespace
