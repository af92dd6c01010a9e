// Word-processor documents saved with Save To in the interchange format and
// opened again as a user opens them come back on the pages they had: as
// many pages, each paragraph starting in the page and column it started in
// (page breaks, whether words or paragraph formats), the page's columns
// where they stood, each paragraph's lines, and as many words split across
// lines. The documents: prose justified and
// hyphenated at one and a half lines, the same in two columns, LibreOffice's
// page breaks (its RTF, as committed and as LibreOffice writes it where it
// is installed), a page break after a table, and a header of the program's
// own.

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "bundles/convala/tests/HyphenationProse.h"

#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/TableParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr const char* ICFType = "Quorlen Interchange Format (icf)";


// What a user sees of a document's pages.
struct Pages {
    int pages = 0;
    int columns = 0;
    // Where the page's columns stand: left and right edges.
    std::vector<std::pair<float, float>> edges;
    // Each paragraph that holds words: its first word, and the page and
    // the column (its left edge) its first line stands in.
    std::vector<std::tuple<std::string, int, int>> starts;
    int splitWords = 0;
    int words = 0;
    // Each paragraph's lines: how many there are.
    std::vector<int> lines;
};

class ICFPagesRoundTrip : public ConvalaWordProcessorTest {
protected:
    void TearDown() override
    {
        ScrivlyDocument::saveToTypeSource() = nullptr;
        kit::Pasteboard::removeAllConverters();
        ConvalaWordProcessorTest::TearDown();
    }

    static TextFlow* mainFlow(ScrivlyDocument& document)
    {
        TextItem* column = document.mainTextItemForPage(document.pageList().pageAt(0));
        return column ? column->flow() : nullptr;
    }

    // A file opened as a user opens it: shown, and what it lost told.
    ScrivlyDocument* opened(const std::string& name, const std::string& bytes)
    {
        const std::string file = path(name);
        if (!kit::FileManager::writeFileAtomically(file, bytes))
            return nullptr;
        return dynamic_cast<ScrivlyDocument*>(delegate_->openFile(file, true));
    }

    // RTF of the prose, a paragraph each, repeated.
    static std::string proseRTF(int times, const std::string& format)
    {
        std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times-Roman;}}\n";
        for (int i = 0; i < times; ++i)
            for (const char* paragraph : convala_test::HyphenationProse)
                out += "\\pard" + format + "\\plain\\f0\\fs24 " + paragraph + "\\par\n";
        return out + "}";
    }

    // Every paragraph justified and hyphenated at the spacing, laid out
    // again, as the paragraph inspector does to the whole text.
    static void restyle(ScrivlyDocument& document, float spacing)
    {
        TextFlow* flow = mainFlow(document);
        for (const auto& paragraph : flow->paragraphList()) {
            StyleParagraph* style = paragraph->paragraphStyle();
            style->setAlignment(3);
            style->setHyphenate(true);
            style->setLineSpacing(spacing);
            paragraph->recomputeAllWords();
            paragraph->setDirty(true);
        }
        flow->recomputeAll();
    }

    static Pages pagesOf(ScrivlyDocument& document)
    {
        Pages pages;
        TextFlow* flow = mainFlow(document);
        if (!flow)
            return pages;
        flow->completeLayout();
        pages.pages = document.pageList().numPages();
        pages.columns = document.columnCount();
        for (const TextItem* column : document.masterColumns())
            pages.edges.emplace_back(column->frame().origin.x, column->frame().origin.x + column->frame().size.width);
        for (const auto& paragraph : flow->paragraphList()) {
            std::string first;
            int lines = 0;
            float lineY = -1;
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                if (word->isSpecial() || word->length() == 0)
                    continue;
                ++pages.words;
                if (word->numWordPieces() > 1)
                    ++pages.splitWords;
                for (int k = 0; k < word->numWordPieces(); ++k)
                    if (const float y = word->yOriginForPiece(k); y != lineY) {
                        ++lines;
                        lineY = y;
                    }
                if (first.empty())
                    first.assign(word->text(), std::size_t(word->length()));
            }
            if (first.empty())
                continue;
            pages.lines.push_back(lines);
            const TextItem* item = textItemOf(paragraph->firstItem());
            const Page* page = item ? item->page() : nullptr;
            int index = -1;
            for (int i = 0; page && i < document.pageList().numPages(); ++i)
                if (document.pageList().pageAt(i) == page)
                    index = i;
            pages.starts.emplace_back(first, index, item ? int(std::lround(item->frame().origin.x)) : -1);
        }
        return pages;
    }

    // Save To the interchange format, then File > Open of the file written.
    ScrivlyDocument* savedAndOpened(ScrivlyDocument& document, const std::string& name)
    {
        ScrivlyDocument::saveToTypeSource() = [] { return std::string(ICFType); };
        document.setSaveFlag(Document::SaveModeSaveTo);
        const std::string file = path(name);
        const bool saved = document.saveFile(file, false);
        document.setSaveFlag(Document::SaveModeSave);
        if (!saved)
            return nullptr;
        return dynamic_cast<ScrivlyDocument*>(delegate_->openFile(file, true));
    }

    // The document saved and opened again: the same pages, and nothing
    // said to be lost either way.
    void expectSamePages(ScrivlyDocument* document, const std::string& name, int atLeastPages = 1,
                         int atLeastSplit = 0)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(document, nullptr);
        const Pages before = pagesOf(*document);
        ASSERT_GE(before.pages, atLeastPages);
        ASSERT_GE(before.splitWords, atLeastSplit);
        const std::size_t alerts = alerts_->shown().size();
        back_ = savedAndOpened(*document, name + ".icf");
        ASSERT_NE(back_, nullptr);
        const Pages after = pagesOf(*back_);
        EXPECT_EQ(after.pages, before.pages);
        EXPECT_EQ(after.columns, before.columns);
        ASSERT_EQ(after.edges.size(), before.edges.size());
        for (std::size_t i = 0; i < before.edges.size(); ++i) {
            EXPECT_NEAR(after.edges[i].first, before.edges[i].first, 0.1f) << "column " << i;
            EXPECT_NEAR(after.edges[i].second, before.edges[i].second, 0.1f) << "column " << i;
        }
        EXPECT_EQ(after.starts, before.starts);
        EXPECT_EQ(after.words, before.words);
        EXPECT_EQ(after.splitWords, before.splitWords);
        EXPECT_EQ(after.lines, before.lines);
        EXPECT_EQ(alerts_->shown().size(), alerts)
            << (alerts_->shown().size() > alerts ? alerts_->shown().back().message : std::string());
    }

    // The document opened again.
    ScrivlyDocument* back_ = nullptr;
};

TEST_F(ICFPagesRoundTrip, HyphenatedProseAtOneAndAHalfLines)
{
    ScrivlyDocument* document = opened("prose.rtf", proseRTF(6, ""));
    ASSERT_NE(document, nullptr);
    restyle(*document, 1.5f);
    expectSamePages(document, "prose", 2, 10);
    // The spacing stays relative to each line's font, and hyphenation on.
    ASSERT_NE(back_, nullptr);
    const StyleParagraph* style = mainFlow(*back_)->firstParagraph()->paragraphStyle();
    EXPECT_FLOAT_EQ(style->lineSpacing(), 1.5f);
    EXPECT_EQ(style->absoluteLeading(), StyleAutoLeading);
    EXPECT_TRUE(style->hyphenate());
}

TEST_F(ICFPagesRoundTrip, TwoColumns)
{
    ScrivlyDocument* document = opened("columns.rtf", proseRTF(8, ""));
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 30.0f));
    restyle(*document, 1.0f);
    expectSamePages(document, "columns", 2, 10);
}

// LibreOffice writes its page breaks as paragraph formats (\pagebb), the
// page's columns as \cols, one and a half lines as \sl360\slmult1. Its
// RTF as made once and kept (libreoffice_pages.rtf: "soffice --headless
// --convert-to rtf pages.fodt", LibreOffice 7.4.7.2: text, a header, a
// footer, a page break; libreoffice_columns.rtf: the same of columns.fodt:
// justified, hyphenated paragraphs at 150% in two columns, one of them
// breaking the page), and as LibreOffice writes it now where it is
// installed.
TEST_F(ICFPagesRoundTrip, LibreOfficePageBreaksAndColumns)
{
    const std::string fixtures = SCRIVLY_FIXTURES_DIR;
    struct Case {
        const char* name;
        int pages, columns;
    } const cases[] = {{"libreoffice_pages", 2, 1}, {"libreoffice_columns", 1, 2}};
    for (const Case& c : cases) {
        const std::optional<std::string> rtf = kit::FileManager::contentsAtPath(fixtures + "/" + c.name + ".rtf");
        ASSERT_TRUE(rtf) << c.name;
        expectSamePages(opened(std::string(c.name) + ".rtf", *rtf), c.name, c.pages);
        ASSERT_NE(back_, nullptr);
        EXPECT_EQ(back_->columnCount(), c.columns) << c.name;
    }
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no LibreOffice: its RTF is the kept one only";
    const std::string profile = "file://" + path("profile");
    for (const char* source : {"pages", "columns"}) {
        const std::string command = "cd " + path("") + " && soffice -env:UserInstallation=" + profile +
                                    " --headless --convert-to rtf --outdir " + path("") + " " + fixtures +
                                    "/sources/" + source + ".fodt >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << source;
        const std::optional<std::string> rtf = kit::FileManager::contentsAtPath(path(std::string(source) + ".rtf"));
        ASSERT_TRUE(rtf) << source;
        expectSamePages(opened(std::string("now_") + source + ".rtf", *rtf), std::string("now ") + source);
    }
}

TEST_F(ICFPagesRoundTrip, PageBreaksAfterATableAndBetweenParagraphs)
{
    // A break as a word ending a paragraph, a break as the format of the
    // paragraph after a table, and one of a paragraph after a plain one.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times-Roman;}}\n"
                            "\\pard\\plain\\f0\\fs24 Opening words\\page\n"
                            "\\pard\\plain\\f0\\fs24 Second page\\par\n"
                            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\plain\\f0\\fs24 Cell\\cell Other\\cell\\row\n"
                            "\\pard\\pagebb\\plain\\f0\\fs24 Third page\\par\n"
                            "\\pard\\plain\\f0\\fs24 Still third\\par\n"
                            "\\pard\\pagebb\\plain\\f0\\fs24 Fourth page\\par\n"
                            "\\pard\\plain\\f0\\fs24 Last words\\par}";
    ScrivlyDocument* document = opened("breaks.rtf", rtf);
    ASSERT_NE(document, nullptr);
    expectSamePages(document, "breaks", 4);
}

// A column section in the format's own terms (flags 0: columns, not a
// table; positions in tenths of an inch, then in twips): before any text of
// an opened file it gives the page its columns; after text it is read as
// paragraphs, and the loss is told.
TEST_F(ICFPagesRoundTrip, AColumnSectionBeforeTheTextGivesThePageItsColumns)
{
    auto icf = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '<' ? std::string("\x1B\x1D") : c == '|' ? std::string("\x1F") : c == '^' ? std::string("\x1E")
                                                                                                    : std::string(1, c);
        return out;
    };
    // Three columns of 144 points between margins of 72 and 540, gutters of
    // 18 points.
    const std::string section = "<CDS00|3|10|30|0|32|52|0|55|75|0|1440|4320|0|4680|7560|0|7920|10800|0|^";
    struct Case {
        const char* name;
        std::string bytes;
        int columns;
        bool told;
    } const cases[] = {
        {"first", icf(section + "Column text"), 3, false},
        {"after text", icf("Some text<HNL^" + section + "more"), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t alerts = alerts_->shown().size();
        ScrivlyDocument* document = opened(std::string(c.name) + ".icf", c.bytes);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->columnCount(), c.columns);
        if (c.columns > 1) {
            EXPECT_NEAR(document->columnGutterWidth(), 18.0f, 0.01f);
        }
        EXPECT_EQ(alerts_->shown().size(), alerts + (c.told ? 1 : 0));
    }
}

// Headers as the program makes them: one from a file's header, and a
// footer made with Format > Footer and typed into, whose runs have no font
// of their own. Saved and opened again, nothing is said lost.
TEST_F(ICFPagesRoundTrip, HeadersOfTheProgramsOwn)
{
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times-Roman;}}"
                            "{\\header\\pard\\plain\\f0\\fs20 Running head\\par}"
                            "\\pard\\plain\\f0\\fs24 Body text\\par}";
    ScrivlyDocument* document = opened("header.rtf", rtf);
    ASSERT_NE(document, nullptr);
    TextItem* main = document->mainTextItemForPage(document->pageList().pageAt(0));
    TextWordSpecial* marker = main->insertFooter(nullptr, nullptr);
    ASSERT_NE(marker, nullptr);
    auto* footer = dynamic_cast<TextItem*>(marker->objectReference());
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(footer->flow(), nullptr);
    for (char c : std::string("Typed footer"))
        footer->flow()->processKey(std::uint16_t(c), nullptr, footer);
    expectSamePages(document, "header");
    ASSERT_NE(back_, nullptr);
    EXPECT_NE(textOf(*back_).find("Running head"), std::string::npos) << textOf(*back_);
    EXPECT_NE(textOf(*back_).find("Typed footer"), std::string::npos) << textOf(*back_);
}

} // namespace
