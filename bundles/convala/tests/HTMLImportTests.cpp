// HTML pages read into a word-processor document: the character tags,
// paragraphs, links, text runs and the driver's order and clean-up.

#include "HTMLImportTestSupport.h"

#include "bundles/convala/html/HTMLImportMethods.h"
#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/ZynHandler.h"

#include "core/Exception.h"
#include "core/FileWrapper.h"
#include "document/ZynDocumentContents.h"
#include "graphics/Font.h"
#include "text/TableDefinition.h"
#include "text/TableRow.h"
#include "text/TableParagraph.h"

#include <stdexcept>

using namespace convala_test;

namespace {

class HTMLImport : public HTMLImportTest {
protected:
    bool importHTML(const std::string& page, bool* lost = nullptr, bool opening = false,
                    std::optional<std::string> charset = std::nullopt)
    {
        bool lostData = false;
        const bool read = LayoutDocumentIOMethods::dispatchHTMLStream(
            *document_, std::make_shared<const std::string>(page), &lostData, ZynImportOptions{opening, nullptr},
            charset);
        if (lost)
            *lost = lostData;
        return read;
    }

    // The words with their formats: "w[b]" bold, "[i]" italic, "[u]"
    // underlined, "[c]" Courier, "[t]" Times; a token as its text; a line
    // break "<line>"; paragraphs end with "\n".
    std::string words() const
    {
        std::string out;
        for (int p = 0; p < flow_->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow_->paragraphAtIndex(p);
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                if (w > 0)
                    out += ' ';
                if (word->isSpecial()) {
                    const auto* special = static_cast<const TextWordSpecial*>(word);
                    if (special->wordType() == TextWordMergeToken)
                        out += word->text();
                    else if (special->wordType() == TextWordLineBreak)
                        out += "<line>";
                    else if (special->wordType() == TextWordTab)
                        out += "<tab>";
                    else
                        out += "<" + std::to_string(special->wordType()) + ">";
                    continue;
                }
                if (word->length() == 0)
                    continue;
                out += word->text();
                textPoint point{};
                setTextPoint(&point, p, w, 0);
                const StyleChar* style = flow_->styleCharAt(&point);
                std::string marks;
                if (style && style->isBoldface())
                    marks += 'b';
                if (style && style->isItalic())
                    marks += 'i';
                if (style && style->isUnderline())
                    marks += 'u';
                if (style && style->font() && style->font()->familyName() == "Courier")
                    marks += 'c';
                if (style && style->font() && style->font()->familyName() == "Times")
                    marks += 't';
                if (!marks.empty())
                    out += "[" + marks + "]";
            }
            if (p + 1 < flow_->paragraphCount())
                out += '\n';
        }
        // Words left empty at the caret leave a lone space.
        std::string tidy;
        for (char c : out)
            if (!(c == ' ' && (tidy.empty() || tidy.back() == ' ' || tidy.back() == '\n')))
                tidy += c;
        while (!tidy.empty() && tidy.back() == ' ')
            tidy.pop_back();
        for (std::size_t at = tidy.find(" \n"); at != std::string::npos; at = tidy.find(" \n"))
            tidy.erase(at, 1);
        return tidy;
    }
};

std::string nx(const char* utf8) { return kit::fromUTF8(kit::Encoding::NeXTSTEP, utf8).value_or("?"); }

TEST_F(HTMLImport, TagsAndTextAsTheReaderTakesThem)
{
    const struct {
        const char* name;
        std::string page;
        std::string words;
        bool lost;
    } cases[] = {
        // Mended: a heading is a paragraph of its own.
        {"a heading is its own paragraph", "a<h2>Title</h2>b", "a\nTitle\nb", false},
        // Mended: a page's picture was left out without a word to the user.
        {"a picture is reported, the interchange code leaves nothing", "<IMG src=x.png><IGR c:\\x.tif>a", "a", true},
        {"the interchange picture code leaves nothing and no report", "<IGR c:\\x.tif>a", "a", false},
        {"unsupported codes are reported", "<FNT 1>a", "a", true},
        // Mended: list items and line breaks end paragraphs.
        {"items and line breaks end paragraphs", "<ul><li>One<li>Two</ul>a<br>b",
         nx("•") + " One\n" + nx("•") + " Two\na\nb", false},
        {"bold", "a <b>b</b> c", "a b[b] c", false},
        {"strong", "<strong>s</strong>", "s[b]", false},
        {"an end tag alone turns bold off", "<b>x</b></b> y", "x[b] y", false},
        {"parameters are ignored", "<b class=x>y</b>", "y[b]", false},
        {"italic family", "<i>a</i> <em>b</em> <cite>c</cite> <var>d</var> e", "a[i] b[i] c[i] d[i] e", false},
        // Mended: each end tag gives back what its start replaced.
        {"nested monospace", "<code>a <tt>b</tt> c</code> d", "a[c] b[c] c[c] d", false},
        {"a first monospace end does nothing", "</tt>x", "x", false},
        // Mended: paragraph tags end a paragraph once, and make no empty one.
        {"paragraph tags break", "<p>a</p><p>b</p>", "a\nb", false},
        // Mended: the token shows the address alone, unquoted.
        {"link", "<a href=x.html>w</a> z", "\xABx.html\xBB w[u] z", false},
        {"quoted link", "<a href=\"x.html\">w</a>", "\xABx.html\xBB w[u]", false},
        {"spaced equals", "<a href = \"x.html\">w</a>", "\xABx.html\xBB w[u]", false},
        {"an anchor without an address adds nothing", "<a name=top>w</a>", "w", false},
        {"a link without parameters does nothing", "<a>w</a>", "w", false},
        // Mended: the title is the page's name, not its text.
        {"the title is left out", "<title>T</title><p>b", "b", false},
        // Mended: a line end in a run is a space.
        {"line end", "a\nb", "a b", false},
        {"entities", "caf&eacute; &amp; cr&egrave;me", nx("café & crème"), false},
        {"a letter the set lacks", "5 &euro;", "5", true},
        {"scripts and style sheets are dropped", "<style>p{x:1}</style><script>var a;</script>t", "t", false},
        {"comment", "a<!-- b -->c", "ac", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        bool lost = false;
        ASSERT_TRUE(importHTML(c.page, &lost));
        EXPECT_EQ(words(), c.words);
        EXPECT_EQ(lost, c.lost);
    }
}

// The interchange codes HTML accepts as tags act as in the interchange
// format; the others are skipped.
TEST_F(HTMLImport, InterchangeCodesAsTags)
{
    const struct {
        const char* name;
        std::string page;
        std::string words;
        int alignment;
        bool lost;
    } cases[] = {
        {"centred", "<BCA>x", "x", 2, false},
        {"centred in small letters", "<bca>x", "x", 2, false},
        {"right and justified", "<BRA><BRJ>x", "x", 3, false},
        {"codes HTML does not take are skipped", "a <SPF 1> <BBT> b<HNL>c <STY 1>", "a bc", 0, false},
        {"a tab", "a <TAB> b", "a <tab> b", 0, false},
        {"a line break", "a<NLN>b", "a <line> b", 0, false},
        {"a hard hyphen", "a<HHC>b", "a-b", 0, false},
        {"a comment's text is read", "<CMT> hidden <EPN> shown", "hidden shown", 0, false},
        {"unsupported codes are reported", "<FTN>a<DIM>", "a", 0, true},
        {"the merge-token code does nothing", "<ITR name>a", "a", 0, false},
        // As in the interchange format: nothing done, and told.
        {"a missing argument does nothing", "<AFR>a", "a", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        bool lost = false;
        ASSERT_TRUE(importHTML(c.page, &lost));
        EXPECT_EQ(words(), c.words);
        EXPECT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->alignment(), c.alignment);
        EXPECT_EQ(lost, c.lost);
    }
}

TEST_F(HTMLImport, LineHeightFromTheXHeight)
{
    ASSERT_TRUE(importHTML("<LNH 400>x"));
    const StyleParagraph* style = flow_->paragraphAtIndex(0)->paragraphStyle();
    ASSERT_NE(style->font(), nullptr);
    EXPECT_FLOAT_EQ(style->charStyle()->leading(), StyleAutoLeading + 20.0f - style->font()->xHeight());
    // A font change at the paragraph's start keeps the rule with the new
    // font: Courier's x-height.
    fresh();
    ASSERT_TRUE(importHTML("<LNH 400><tt>x"));
    const StyleParagraph* mono = flow_->paragraphAtIndex(0)->paragraphStyle();
    ASSERT_EQ(mono->font()->familyName(), "Courier");
    EXPECT_FLOAT_EQ(mono->charStyle()->leading(), StyleAutoLeading + 20.0f - flow_->font()->xHeight());
}

TEST_F(HTMLImport, ALinksAddressIsCutAtTheTokensLimit)
{
    bool lost = false;
    ASSERT_TRUE(importHTML("<a href=" + std::string(400, 'x') + ">w</a>", &lost));
    EXPECT_EQ(words(), "\xAB" + std::string(HTMLImportMethods::MaxTokenText, 'x') + "\xBB w[u]");
    EXPECT_TRUE(lost);
}

TEST_F(HTMLImport, AParagraphTagInATableCellBreaksTheLine)
{
    // Mended: P pasted into a cell gives a line break there, as the
    // paragraph break does in a cell, and the cell stays one paragraph.
    auto owned = std::make_unique<TableDefinition>();
    owned->setMargins({{10.0f, 90.0f}});
    TableDefinition* table = flow_->addTable(std::move(owned));
    table->addRow()->setColumnCount(1);
    auto made = std::make_unique<TableParagraph>(table, 0, 0);
    made->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
    TextWord* word = made->addWord(std::make_unique<TextWord>());
    TextParagraph* cell = flow_->addParagraph(std::move(made));
    cell->setCurrentWord(word);
    flow_->setCurrentParagraph(cell, false);
    const int paragraphs = flow_->paragraphCount();
    ASSERT_TRUE(importHTML("a<p>b"));
    EXPECT_EQ(flow_->paragraphCount(), paragraphs);
    EXPECT_EQ(flow_->currentParagraph(), cell);
    EXPECT_EQ(words(), "\na <line> b");
}

TEST_F(HTMLImport, MonospaceTagsNestBoundedly)
{
    // Deeper than the bound: the extra tags are ignored, and the end tags
    // still give back the body font.
    std::string page;
    for (int i = 0; i < 70; ++i)
        page += "<tt>";
    page += "a";
    for (int i = 0; i < 70; ++i)
        page += "</tt>";
    ASSERT_TRUE(importHTML(page + " b"));
    EXPECT_EQ(words(), "a[c] b");
}

TEST_F(HTMLImport, AnOpenedPageIsLaidOutAsItIsRead)
{
    std::vector<std::string> shown;
    RTFImportMethods::statusHook() = [&shown](LayoutDocument&, const std::string& status) { shown.push_back(status); };
    std::string page;
    while (page.size() < 40000)
        page += "<p>Some words of a long page, read a paragraph at a time.</p>\n";
    ASSERT_TRUE(importHTML(page, nullptr, true));
    // Every 8,192 bytes of the page, how far the reading is.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_LE(shown.size(), 5u);
    EXPECT_EQ(shown.front().back(), '%');
    EXPECT_LT(std::stoi(shown.front()), std::stoi(shown.back()));
}

TEST_F(HTMLImport, ParagraphsLaidOutWhileAPageIsReadAreMeasuredFirst)
{
    // Mended: the paragraphs laid out every 8,192 bytes had words not yet
    // measured, settled on one line each and stayed so.
    std::string paragraph = "<p>";
    for (int i = 0; i < 120; ++i)
        paragraph += "word" + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    paragraph += "</p>\n";
    std::string page;
    while (page.size() < 40000)
        page += paragraph;
    // Where each paragraph's lines fall, and on how many pages: a paste
    // lays out only at its end.
    const auto shape = [this] {
        flow_->completeLayout();
        std::vector<std::pair<float, float>> ys;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            ys.emplace_back(flow_->paragraphAtIndex(p)->firstY(), flow_->paragraphAtIndex(p)->lastY());
        return std::make_pair(document_->pageList().numPages(), ys);
    };
    ASSERT_TRUE(importHTML(page, nullptr, false));
    const auto pasted = shape();
    ASSERT_GT(pasted.first, 5) << "6,000 words make pages";
    fresh();
    ASSERT_TRUE(importHTML(page, nullptr, true));
    const auto opened = shape();
    EXPECT_EQ(opened.first, pasted.first);
    EXPECT_EQ(opened.second, pasted.second);
}

TEST_F(HTMLImport, NothingOfAnImportIsLeftForTheNext)
{
    // Mended: the font a monospace tag replaced belongs to its import.
    ASSERT_TRUE(importHTML("<tt>a"));
    fresh();
    flow_->firstParagraph()->paragraphStyle()->setFont(times_);
    flow_->paragraphStyle()->setFont(times_);
    ASSERT_TRUE(importHTML("</tt>b"));
    EXPECT_EQ(words(), "b[t]");
}

TEST_F(HTMLImport, LineHeightRuleUsesTheXHeight)
{
    kit::Font* font = kit::Font::fontWithName("Helvetica", 20);
    ASSERT_NE(font, nullptr);
    ASSERT_GT(font->xHeight(), 0.0f);
    ASSERT_LT(font->xHeight(), font->naturalHeight());
    // 20 points of line height: the excess over the x-height, not over the
    // natural height.
    EXPECT_FLOAT_EQ(HTMLImportMethods::leadingForLineHeight(400, font), StyleAutoLeading + 20.0f - font->xHeight());
    EXPECT_FLOAT_EQ(HTMLImportMethods::leadingForLineHeight(0, font), StyleAutoLeading);
    EXPECT_FLOAT_EQ(HTMLImportMethods::leadingForLineHeight(40, font), StyleAutoLeading);
}

TEST_F(HTMLImport, PastedHTMLIsUTF8)
{
    bool lost = false;
    ASSERT_TRUE(importHTML("<html><meta charset=iso-8859-1><b>Hi</b> \xC3\xA9 \xE2\x82\xAC</html>", &lost, false,
                           std::string("UTF-8")));
    EXPECT_EQ(words(), "Hi[b] " + nx("é"));
    EXPECT_TRUE(lost);
}

TEST_F(HTMLImport, AnExceptionInAHandlerLeavesNoRegistrationAndTheDocumentWritable)
{
    struct Thrower : kit::Object {
        std::string className() const override { return "Thrower"; }
        void fail(kit::Object*) { throw std::runtime_error("handler failed"); }
    };
    static Thrower thrower;
    ZynDispatchTable& table = *LayvaneIOMethods::markupDispatchTable();
    const ZynDispatchTable::Depths before = table.depths();
    auto original = LayoutDocumentIOMethods::htmlReader().registerWithHTMLMarkupDispatcher;
    LayoutDocumentIOMethods::htmlReader().registerWithHTMLMarkupDispatcher =
        [original](ZynImportRun& run, ZynDispatchTable& t, HTMLMarkupStream& stream) {
            original(run, t, stream);
            t.registerObject(&thrower, ZynHandler::addMethod("fail:", &Thrower::fail), "FAIL");
        };
    EXPECT_THROW(importHTML("<b>a<fail>b"), std::runtime_error);
    for (const char* keyword : {"B", "zyntext", "P", "A", "FAIL", "HTML", "FNT", "BCA", "NTB"})
        EXPECT_EQ(table.depths().depthOf(keyword), before.depthOf(keyword)) << keyword;
    EXPECT_FALSE(document_->isReadOnly());
    EXPECT_FALSE(document_->textServices().isDispatching());
    // And the next import runs.
    LayoutDocumentIOMethods::htmlReader().registerWithHTMLMarkupDispatcher = original;
    EXPECT_TRUE(importHTML("c"));
}

TEST_F(HTMLImport, ContentsOfTheWebPageTypeAreReadWithoutALostDataFlag)
{
    auto contents = ZynDocumentContents::initType(ZynHTMLPboardType);
    contents->addFile("TXT.rtf", "<p>Hello <b>there</b>");
    const std::optional<std::string> data = contents->serializedRepresentation();
    ASSERT_TRUE(data);
    EXPECT_TRUE(LayoutDocumentIOMethods::dispatchMarkup(*document_, ZynHTMLPboardType, *data, nullptr));
    EXPECT_EQ(words(), "Hello there[b]");
    // Without a page in the folder nothing is read.
    auto empty = ZynDocumentContents::initType(ZynHTMLPboardType);
    empty->addFile("other", "x");
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchMarkup(*document_, ZynHTMLPboardType,
                                                         empty->serializedRepresentation().value_or(""), nullptr));
}

TEST_F(HTMLImport, APageBeingOpenedIsTakenFromItsFolderAndReadOnce)
{
    auto contents = ZynDocumentContents::initType(ZynHTMLPboardType);
    contents->addFile("TXT.rtf", "<p>Hello <b>there</b>");
    ASSERT_NE(contents->fileWrapper(), nullptr);
    bool lost = true;
    EXPECT_TRUE(LayoutDocumentIOMethods::dispatchHTMLContents(*document_, *contents->fileWrapper(), &lost));
    EXPECT_EQ(words(), "Hello there[b]");
    EXPECT_FALSE(lost);
    // The read took the page's bytes rather than a copy of them.
    EXPECT_EQ(contents->dataForFilename("TXT.rtf").value_or("?"), "");
    // A folder without a page, and a file that is no folder, read nothing.
    auto empty = ZynDocumentContents::initType(ZynHTMLPboardType);
    empty->addFile("other", "x");
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchHTMLContents(*document_, *empty->fileWrapper(), nullptr));
    auto rtf = ZynDocumentContents::initRTF("{\\rtf1 x}");
    ASSERT_NE(rtf->fileWrapper(), nullptr);
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchHTMLContents(*document_, *rtf->fileWrapper(), nullptr));
}

} // namespace

TEST_F(HTMLImport, AReferenceTooLongForAnyCharacterIsLeftOutAndThePageOpens)
{
    // Mended: the number's hundred thousand digits refused the whole page.
    bool lost = false;
    ASSERT_TRUE(importHTML("before &#" + std::string(100000, '7') + "; after &#x" + std::string(100000, 'F') +
                               " end",
                           &lost, true));
    EXPECT_EQ(words(), "before after end");
    EXPECT_TRUE(lost);
}
