// Word-processor documents saved with Save To in the interchange format (and
// in RTF, where the page's columns are the point) and opened again as a
// user opens them come back on the pages they had: as many pages, each
// paragraph starting in the page and column it started in (page and column
// breaks, whether words or paragraph formats), the page's columns where
// they stood, each paragraph's lines, and as many words split across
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
#include "foundation/ColumnStart.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/TableParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr const char* ICFType = "Quorlen Interchange Format (icf)";
constexpr const char* RTFType = "Rich Text Format (rtf)";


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

    // Save To the format, then File > Open of the file written.
    ScrivlyDocument* savedAndOpened(ScrivlyDocument& document, const std::string& name, const char* type = ICFType)
    {
        ScrivlyDocument::saveToTypeSource() = [type] { return std::string(type); };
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
                         int atLeastSplit = 0, const char* type = ICFType)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(document, nullptr);
        const Pages before = pagesOf(*document);
        ASSERT_GE(before.pages, atLeastPages);
        ASSERT_GE(before.splitWords, atLeastSplit);
        const std::size_t alerts = alerts_->shown().size();
        back_ = savedAndOpened(*document, name + (type == RTFType ? ".rtf" : ".icf"), type);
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

// Where a line's words and tabs stand: the page, the column (its left
// edge), the line (its baseline) and the word's place in the column; for
// a tab, the place its stop took it to. The paragraphs are a line each.
struct Placed {
    int page;
    int column;
    float y, x, tabEnd;
    std::string word;
    // A tab's kind and where its stop stands in the column.
    int kind = -1;
    float stop = 0;
};

std::vector<Placed> placesOf(ScrivlyDocument& document, TextFlow& flow)
{
    std::vector<Placed> places;
    flow.completeLayout();
    for (const auto& paragraph : flow.paragraphList())
    {
        const TextItem* item = textItemOf(paragraph->firstItem());
        const Page* page = item ? item->page() : nullptr;
        int index = -1;
        for (int i = 0; page && i < document.pageList().numPages(); ++i)
            if (document.pageList().pageAt(i) == page)
                index = i;
        for (int w = 0; w < paragraph->wordCount(); ++w) {
            const TextWord* word = paragraph->wordAtIndex(w);
            const bool tab = word->wordType() == TextWordTab;
            if (!tab && (word->isSpecial() || word->length() == 0))
                continue;
            for (int k = 0; k < word->numWordPieces(); ++k) {
                const float x = word->xOriginForPiece(k);
                places.push_back({index, item ? int(std::lround(item->frame().origin.x)) : -1,
                                  word->yOriginForPiece(k), x, tab ? x + word->xWidthForPiece(k) : x,
                                  tab ? std::string("<tab>") : std::string(word->text(), std::size_t(word->length()))});
                if (tab) {
                    places.back().kind = static_cast<const TextWordSpecial*>(word)->tabType();
                    places.back().stop = static_cast<const TextWordSpecial*>(word)->tabLocation();
                }
            }
        }
    }
    return places;
}

// Left, centred, right and decimal stops (and a tab to the column's right
// edge) in every column of two and of three: saved and opened again, each
// line of each column where it stood, each tab ending where it ended.
TEST_F(ICFPagesRoundTrip, TabsKeepTheirPlacesInEveryColumn)
{
    struct Case {
        const char* name;
        int columns;
        // The stops from the left margin, in twips: left, centre, right,
        // decimal.
        int stops[4];
    } const cases[] = {
        {"two columns", 2, {720, 1800, 2880, 3960}},
        {"three columns", 3, {400, 1000, 1800, 2500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times-Roman;}}\n";
        for (int i = 0; i < 40 * (c.columns + 1); ++i)
            rtf += "\\pard\\tx" + std::to_string(c.stops[0]) + "\\tqc\\tx" + std::to_string(c.stops[1]) + "\\tqr\\tx" +
                   std::to_string(c.stops[2]) + "\\tqdec\\tx" + std::to_string(c.stops[3]) +
                   "\\plain\\f0\\fs20 a\\tab left\\tab mid\\tab right\\tab " + std::to_string(i) + ".25\\par\n";
        rtf += "}";
        ScrivlyDocument* document = opened(std::string("tabs") + std::to_string(c.columns) + ".rtf", rtf);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->resetDocumentColumnCount(c.columns, 18.0f));
        TextFlow* flow = mainFlow(*document);
        ASSERT_NE(flow, nullptr);
        // A tab to the column's right edge ends each line's text.
        for (const auto& paragraph : flow->paragraphList()) {
            auto* edge = dynamic_cast<TextWordSpecial*>(paragraph->addSpecialWord(TextWordTab));
            ASSERT_NE(edge, nullptr);
            edge->setTab(8, 0, 0);
            paragraph->addWord(std::make_unique<TextWord>("end"));
            paragraph->recomputeAllWords();
            paragraph->setDirty(true);
        }
        flow->recomputeAll();
        const std::vector<Placed> before = placesOf(*document, *flow);
        std::set<int> columnsUsed;
        for (const Placed& p : before)
            columnsUsed.insert(p.column);
        ASSERT_EQ(int(columnsUsed.size()), c.columns) << "the text does not reach every column";
        const std::string name = std::string("tabs") + std::to_string(c.columns);
        expectSamePages(document, name);
        ASSERT_NE(back_, nullptr);
        // The file tells each right tab's stop from the page's edge: from
        // its column's edge, in twips (the fourth argument).
        std::vector<long> written, expected;
        const std::optional<std::string> icf = kit::FileManager::contentsAtPath(path(name + ".icf"));
        ASSERT_TRUE(icf);
        for (std::size_t at = icf->find("\x1B\x1D" "AFR"); at != std::string::npos;
             at = icf->find("\x1B\x1D" "AFR", at + 1)) {
            const std::size_t end = icf->find('\x1E', at);
            std::vector<std::string> arguments(1);
            for (std::size_t i = at + 5; i < end && i < icf->size(); ++i)
                if ((*icf)[i] == '\x1F')
                    arguments.emplace_back();
                else
                    arguments.back() += (*icf)[i];
            ASSERT_GE(arguments.size(), 4u);
            written.push_back(std::atol(arguments[3].c_str()));
        }
        for (const Placed& p : before)
            if (p.kind == 2 || p.kind == 8)
                expected.push_back(long(std::trunc(20.0f * (float(p.column) + p.stop))));
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            ASSERT_NEAR(written[i], expected[i], 20) << "right tab " << i;
        TextFlow* backFlow = mainFlow(*back_);
        ASSERT_NE(backFlow, nullptr);
        const std::vector<Placed> after = placesOf(*back_, *backFlow);
        ASSERT_EQ(after.size(), before.size());
        int wrong = 0;
        for (std::size_t i = 0; i < before.size() && wrong < 8; ++i) {
            const Placed &b = before[i], &a = after[i];
            const bool same = a.word == b.word && a.page == b.page && a.column == b.column &&
                              std::fabs(a.y - b.y) < 0.05f && std::fabs(a.x - b.x) < 0.05f &&
                              std::fabs(a.tabEnd - b.tabEnd) < 0.05f;
            if (!same)
                ++wrong;
            EXPECT_TRUE(same) << "\"" << b.word << "\" on page " << b.page << ", column at " << b.column << ", line "
                              << b.y << ": x " << b.x << " ends " << b.tabEnd << "; back as \"" << a.word
                              << "\" on page " << a.page << ", column at " << a.column << ", line " << a.y << ": x "
                              << a.x << " ends " << a.tabEnd;
        }
        document->setEdited(false);
        document->close(nullptr);
        back_->setEdited(false);
        back_->close(nullptr);
        back_ = nullptr;
    }
}

// Column breaks: a page break typed at the end of a paragraph (in a page of
// several columns it ends the column) and a paragraph whose format begins
// the next column (as a column break of another program's file opens), and
// a paragraph that begins the next page, in pages of two columns and of
// one: saved To the interchange format and opened again, on the same
// pages, the typed break as it was. The format has no column break: the
// file carries a page break after the program's own code for one, which a
// reader that does not know the code passes over, seeing the page break.
TEST_F(ICFPagesRoundTrip, ColumnBreaksComeBackAsColumnBreaks)
{
    for (int columns : {2, 1}) {
        const std::string name = "breaks" + std::to_string(columns);
        SCOPED_TRACE(name);
        ScrivlyDocument* document = opened(name + ".rtf", proseRTF(5, ""));
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->resetDocumentColumnCount(columns, 24.0f));
        TextFlow* flow = mainFlow(*document);
        ASSERT_GE(flow->paragraphCount(), 15);
        const int typedBreak = 1, columnStart = 11, pageStart = 7;
        ASSERT_NE(flow->paragraphAtIndex(typedBreak)->addSpecialWord(TextWordPageBreak), nullptr);
        flow->paragraphAtIndex(columnStart)->paragraphStyle()->setColumnStart(StyleColumnStartNextColumn);
        flow->paragraphAtIndex(pageStart)->paragraphStyle()->setColumnStart(StyleColumnStartNextPage);
        restyle(*document, 1.0f);
        // The typed break ends its column: the paragraph after it begins the
        // next one.
        const Pages before = pagesOf(*document);
        ASSERT_GT(before.starts.size(), std::size_t(typedBreak + 1));
        const auto& [firstWord, page, left] = before.starts[typedBreak + 1];
        EXPECT_TRUE(columns == 1 ? page == 1 : page == 0 && left > 72) << firstWord << " " << page << " " << left;
        expectSamePages(document, name, 2);
        ASSERT_NE(back_, nullptr);
        TextFlow* backFlow = mainFlow(*back_);
        ASSERT_NE(backFlow, nullptr);
        EXPECT_TRUE(backFlow->paragraphAtIndex(typedBreak)->lastWord()->isSpecialType(TextWordPageBreak));
        // Each column break is the program's code right before a page break;
        // the page break before a paragraph of a new page has none.
        const std::string icf = kit::FileManager::contentsAtPath(path(name + ".icf")).value_or("");
        const std::string marked = "\x1B\x1D" "HNC\x1E\x1B\x1D" "HNP\x1E";
        std::size_t count = 0;
        for (std::size_t at = icf.find(marked); at != std::string::npos; at = icf.find(marked, at + 1))
            ++count;
        EXPECT_EQ(count, columns == 1 ? 1u : 2u);
        std::size_t breaks = 0;
        for (std::size_t at = icf.find("\x1B\x1D" "HNP"); at != std::string::npos; at = icf.find("\x1B\x1D" "HNP", at + 1))
            ++breaks;
        EXPECT_EQ(breaks, 3u);
    }
}

// Two columns with a wide gutter, narrower margins than the page's usual
// and a page break: saved To RTF, which carries the page's columns ("\cols",
// "\colsx") and the margins of the whole page, not the first column's
// edges, and opened again, on the same pages in the same columns.
TEST_F(ICFPagesRoundTrip, ColumnsAndMarginsComeBackFromTheirRTF)
{
    ScrivlyDocument* document = opened("columns.rtf", proseRTF(6, ""));
    ASSERT_NE(document, nullptr);
    document->setRightMargin(document->pageList().pageSize().width - 54.0f);
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 36.0f));
    TextFlow* flow = mainFlow(*document);
    ASSERT_GE(flow->paragraphCount(), 18);
    TextParagraph* broken = flow->paragraphAtIndex(12);
    broken->paragraphStyle()->setColumnStart(StyleColumnStartNextPage);
    broken->setDirty(true);
    flow->recomputeAll();
    expectSamePages(document, "columns", 2, 0, RTFType);
    ASSERT_NE(back_, nullptr);
    EXPECT_NEAR(back_->rightMargin(), document->rightMargin(), 0.05f);
    EXPECT_NEAR(back_->columnGutterWidth(), 36.0f, 0.05f);
    const std::string rtf = kit::FileManager::contentsAtPath(path("columns.rtf")).value_or("");
    EXPECT_NE(rtf.find("\\margr1080"), std::string::npos);
    EXPECT_NE(rtf.find("\\cols2\\colsx720"), std::string::npos);
}

// LibreOffice reads the program's RTF of two columns with column breaks (a
// typed page break, which ends its column there, and a paragraph that
// begins the next column) and a page break as two columns, the one break and
// the other, on as many pages as here.
TEST_F(ICFPagesRoundTrip, LibreOfficeReadsTheColumnsAndBreaksOfTheProgramsRTF)
{
    if (std::system("command -v soffice >/dev/null 2>&1") != 0 || std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs LibreOffice and pdfinfo (tools/deps installs them)";
    ScrivlyDocument* document = opened("breaks.rtf", proseRTF(2, ""));
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 24.0f));
    TextFlow* flow = mainFlow(*document);
    ASSERT_GE(flow->paragraphCount(), 6);
    ASSERT_NE(flow->paragraphAtIndex(0)->addSpecialWord(TextWordPageBreak), nullptr);
    flow->paragraphAtIndex(2)->paragraphStyle()->setColumnStart(StyleColumnStartNextColumn);
    flow->paragraphAtIndex(4)->paragraphStyle()->setColumnStart(StyleColumnStartNextPage);
    restyle(*document, 1.0f);
    const Pages ours = pagesOf(*document);
    ASSERT_GE(ours.pages, 2);
    ScrivlyDocument::saveToTypeSource() = [] { return std::string(RTFType); };
    document->setSaveFlag(Document::SaveModeSaveTo);
    ASSERT_TRUE(document->saveFile(path("ours.rtf"), false));
    document->setSaveFlag(Document::SaveModeSave);
    const std::string rtf = kit::FileManager::contentsAtPath(path("ours.rtf")).value_or("");
    std::size_t columnBreaks = 0;
    for (std::size_t at = rtf.find("\\column "); at != std::string::npos; at = rtf.find("\\column ", at + 1))
        ++columnBreaks;
    EXPECT_EQ(columnBreaks, 2u) << rtf;
    // The typed break is no page break; the paragraph of a new page has one
    // before it ("\\pagebb").
    EXPECT_EQ(rtf.find("\\page\n"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\pagebb"), std::string::npos) << rtf;
    const std::string profile = "file://" + path("profile");
    for (const char* to : {"fodt", "pdf"}) {
        const std::string command = "cd " + path("") + " && HOME=" + path("") + " soffice -env:UserInstallation=" +
                                    profile + " --headless --convert-to " + to + " --outdir " + path("out") + " " +
                                    path("ours.rtf") + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << to;
    }
    const std::string fodt = kit::FileManager::contentsAtPath(path("out/ours.fodt")).value_or("");
    EXPECT_NE(fodt.find("fo:column-count=\"2\""), std::string::npos);
    EXPECT_NE(fodt.find("fo:break-before=\"column\""), std::string::npos);
    EXPECT_NE(fodt.find("fo:break-before=\"page\""), std::string::npos);
    FILE* info = popen(("pdfinfo " + path("out/ours.pdf")).c_str(), "r");
    ASSERT_NE(info, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, info)) > 0;)
        text.append(buffer, n);
    pclose(info);
    const std::size_t at = text.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::atoi(text.c_str() + at + 6), ours.pages);
}

} // namespace
