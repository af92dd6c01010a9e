// RTF read as its writers meant it, written by hand after RTF's own rules
// in the ways other programs write it: "\plain" takes the size and font
// back to the defaults, pictures wherever they stand are reported when
// left out, footnotes are paragraphs of their own, a PAGE field is the page
// number, a section break begins a page, binary data in a skipped group is
// skipped by its count, "\upr" gives its Unicode half, and a word too long
// for a word is split rather than the whole file refused. Plain text too:
// UTF-16 by its mark, control characters between words, long words.

#include "ImportTestSupport.h"

#include "foundation/ColumnStart.h"

#include "core/Encoding.h"
#include "document/ZynDocumentContents.h"

#include <fstream>

using namespace convala_test;

namespace {

class RTFImportAsWritten : public ImportTest {
protected:
    const StyleChar* styleOfWord(int paragraph, int word)
    {
        textPoint point{};
        setTextPoint(&point, paragraph, word, 0);
        return flow_->styleCharAt(&point);
    }
    // -1 for a paragraph that is not there.
    short columnStart(int index)
    {
        const TextParagraph* paragraph = flow_->paragraphAtIndex(index);
        return paragraph ? paragraph->paragraphStyle()->columnStart() : -1;
    }
    int pages()
    {
        flow_->completeLayout();
        return document_->pageList().numPages();
    }
    // Plain text as a file of it is opened.
    bool importPlain(const std::string& bytes, bool* lost)
    {
        const std::optional<std::string> rtf = ZYNAsciiToRTFStream(bytes);
        return rtf && import(*rtf, lost, true);
    }
    std::string writeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
};

const std::string Fonts = "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}";

// Mended: "\plain" kept the size (and font) of the run before it, so the
// body after a 16-point heading stayed at 16 points.
TEST_F(RTFImportAsWritten, PlainGoesBackToTheDefaultFontAtTwelvePoints)
{
    struct Case {
        const char* what;
        std::string rtf;
        const char* family; // of the body's first word
    } const cases[] = {
        {"the commercial writer's heading, then the body",
         "{\\rtf1\\ansi\\deff0" + Fonts + "\\pard\\plain \\f1\\fs32\\b Heading\\par\\pard\\plain Body text\\par}",
         "Times"},
        {"LibreOffice's paragraphs: a style number and \\plain, nothing of size",
         "{\\rtf1\\ansi\\deff1" + Fonts +
             "\\pard\\plain \\s1\\rtlch\\af9\\afs32\\ab \\ltrch\\hich\\af6\\loch\\ql\\keepn\\f0\\fs32\\b{\\loch\nHeading}\n"
             "\\par \\pard\\plain \\s87\\loch\\ql\\widctlpar\\sb180\\sa180\\ltrpar{\\loch\nBody text}\n\\par }",
         "Helvetica"},
        {"no default font: the family stays",
         "{\\rtf1\\ansi" + Fonts + "\\pard\\f1\\fs40\\i Heading\\par\\pard\\plain Body text\\par}", "Helvetica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_TRUE(import(c.rtf, nullptr, true));
        EXPECT_EQ(text(), "Heading\nBody text\n");
        EXPECT_GE(styleOfWord(0, 0)->pointSize(), 16.0f);
        EXPECT_TRUE(styleOfWord(0, 0)->isBoldface() || styleOfWord(0, 0)->isItalic());
        const StyleChar* body = styleOfWord(1, 0);
        EXPECT_FLOAT_EQ(body->pointSize(), 12.0f);
        EXPECT_EQ(body->font()->familyName(), c.family);
        EXPECT_FALSE(body->isBoldface());
        EXPECT_FALSE(body->isItalic());
        // What is typed after it too.
        EXPECT_FLOAT_EQ(flow_->charStyle()->pointSize(), 12.0f);
    }
    // A page of such paragraphs lays out as the writer's twelve points do:
    // the body does not double the pages.
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "\\pard\\plain \\f1\\fs32\\b Heading\\par\\pard\\plain Body of the section\\par";
    fresh();
    ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts + body + "}", nullptr, true));
    for (int p = 1; p < 80; p += 2)
        EXPECT_FLOAT_EQ(styleOfWord(p, 0)->pointSize(), 12.0f) << p;
}

// Mended: a picture inside "{\*\shppict ...}", "{\nonshppict ...}" or a
// shape was skipped with the group, and nobody was told.
TEST_F(RTFImportAsWritten, APictureLeftOutIsReportedWhereverItStands)
{
    const std::string png = "\\pngblip\\picw8\\pich8 89504e470d0a1a0a";
    struct Case {
        const char* what;
        std::string body;
        bool lost;
    } const cases[] = {
        {"LibreOffice's and the commercial writer's picture",
         "a{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv }}}" + png + "}}{\\nonshppict{\\pict\\wmetafile8 "
         "0100}}b\\par",
         true},
        {"only the old readers' copy", "a{\\nonshppict{\\pict\\wmetafile8 0100}}b\\par", true},
        {"a floating shape's picture",
         "a{\\shp{\\*\\shpinst\\shpleft0\\shpright100{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict" + png +
             "}}}}}b\\par",
         true},
        {"binary picture data", "a{\\*\\shppict{\\pict\\pngblip\\bin4 }}{}}}b\\par", true},
        {"a list bullet's picture stands for nothing the text lacks",
         "{\\*\\listtable{\\list{\\*\\listpicture{\\pict" + png + "}}{\\listlevel{\\leveltext \\'01\\'b7;}}}}a{}b\\par",
         false},
        {"skipped groups that hold no picture", "{\\*\\generator Writer}a{\\*\\picprop{\\sp{\\sn x}}}b\\par", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts + c.body + "}", &lost));
        EXPECT_EQ(text(), "ab\n");
        EXPECT_EQ(lost, c.lost);
    }
}

// Mended: a footnote's text was glued to the word before it ("Body with a
// noteFootnote words.").
TEST_F(RTFImportAsWritten, AFootnoteIsAParagraphOfItsOwnAfterTheOneThatRefersToIt)
{
    struct Case {
        const char* what;
        std::string body;
        const char* text;
    } const cases[] = {
        {"pandoc's",
         "{\\pard \\ql \\f0 \\sa180 Body with a note{\\super\\chftn}{\\*\\footnote\\chftn\\~\\plain\\pard {\\pard \\ql "
         "\\f0 \\sa180 \\li0 \\fi0 Footnote words.\\par}\n} and more words.\\par}\n"
         "{\\pard \\ql \\f0 \\sa180 Next paragraph.\\par}",
         "Body with a note1 and more words.\n1\x80" "Footnote words.\nNext paragraph.\n"},
        {"LibreOffice's",
         "\\pard\\plain \\s87\\loch\\ql{\\loch\nBody with a note}{{\\super \\loch \\chftn{\\*\\footnote \\chftn\\pard"
         "\\plain \\s96\\loch\\ql\\sb0\\sa200{\n }{\\loch\nFootnote words.}\n}}\n}{\\loch\n and more words.}\n"
         "\\par \\pard\\plain Next paragraph.\\par",
         "Body with a note1 and more words.\n1 Footnote words.\nNext paragraph.\n"},
        {"the commercial writer's, two in a paragraph and one of two paragraphs",
         "\\pard\\plain First{\\cs15\\super \\chftn {\\footnote \\pard\\plain {\\cs15\\super \\chftn } One.}} and "
         "second{\\cs15\\super \\chftn {\\footnote \\pard\\plain {\\cs15\\super \\chftn } Two a.\\par\\pard Two b.}}."
         "\\par\\pard Last{\\footnote Three.}\\par",
         "First1 and second2.\n1 One.\n2 Two a.\nTwo b.\nLast\nThree.\n"},
        {"in the last paragraph, without its end", "\\pard Only{\\footnote Note.} text", "Only text\nNote."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = false;
        ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts + c.body + "}", &lost, true));
        EXPECT_EQ(text(), c.text);
        // A footnote is not kept as one: the user is told.
        EXPECT_TRUE(lost);
    }
    // The note's format is its own; the text after it goes on in its own.
    fresh();
    ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts +
                       "\\pard\\qc\\f1\\fs28 Body{\\footnote\\pard\\plain\\fs16 Small note.} more\\par After\\par}"));
    EXPECT_EQ(text(), "Body more\nSmall note.\nAfter\n");
    EXPECT_FLOAT_EQ(styleOfWord(0, 1)->pointSize(), 14.0f);
    EXPECT_FLOAT_EQ(styleOfWord(1, 0)->pointSize(), 8.0f);
    EXPECT_FLOAT_EQ(styleOfWord(2, 0)->pointSize(), 14.0f);
    EXPECT_EQ(flow_->paragraphAtIndex(2)->paragraphStyle()->alignment(), 2);
}

// Mended: a PAGE field kept the number the writer showed, the same on
// every page.
TEST_F(RTFImportAsWritten, APageFieldIsThePageNumberAndOtherFieldsKeepTheirResult)
{
    struct Case {
        const char* what;
        std::string body;
        const char* text;
        bool lost;
    } const cases[] = {
        {"LibreOffice's", "Page {\\field{\\*\\fldinst  PAGE }{\\fldrslt 2}} of it\\par", "Page <page#> of it\n",
         false},
        {"another field that names a page", "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}} pages\\par", "9 pages\n",
         true},
        {"the commercial writer's, its instruction in pieces",
         "Page {\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1  PAGE   \\\\* MERGEFORMAT }}"
         "{\\fldrslt {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\lang1024\\noproof\\insrsid1 7}}}{\\insrsid1  of it}\\par",
         "Page <page#> of it\n", false},
        {"an unmarked instruction", "{\\field{\\fldinst page}{\\fldrslt 3}}\\par", "<page#>\n", false},
        {"a link keeps its text, its address lost",
         "{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt {\\ul link}}} after\\par", "link after\n", true},
        {"a result's format ends with it", "{\\field{\\*\\fldinst DATE}{\\fldrslt \\b 1 May}} after\\par",
         "1 May after\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts + c.body + "}", &lost));
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(lost, c.lost);
        EXPECT_FALSE(flow_->charStyle()->isBoldface());
    }
    // In a footer, as the commercial writer and LibreOffice put it.
    fresh();
    bool lost = true;
    ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts +
                           "{\\footer \\pard\\plain\\qc Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}Body\\par}",
                       &lost, true));
    EXPECT_FALSE(lost);
    ASSERT_EQ(document_->masters().footers().size(), 1u);
    auto* footer = dynamic_cast<TextItem*>(document_->masters().footers()[0]->objectReference());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(textOf(footer->flow()), "Page <page#>\n");
}

// Mended: "\sect" began no page, and an empty last paragraph that carried
// "\pagebb" over from the paragraph before made a blank page.
TEST_F(RTFImportAsWritten, ASectionBreakBeginsAPageUnlessTheSectionSaysOtherwise)
{
    constexpr short Page = StyleColumnStartNextPage, Column = StyleColumnStartNextColumn;
    struct Case {
        const char* what;
        std::string body;
        short start;
    } const cases[] = {
        {"the commercial writer's next-page section",
         "\\pard\\plain One\\par\\sect }\\sectd \\sbkpage\\linex0\\endnhere\\sectlinegrid360 \\pard\\plain Two\\par",
         Page},
        {"a section with no break word begins a page", "\\pard One\\sect\\sectd\\pard Two\\par", Page},
        {"LibreOffice's", "\\pard One\n\\par \\sect\\sectd\\sftnnar\\pgndec\\sbkpage\\headery1134\\pard\\plain Two\\par",
         Page},
        {"a continuous section", "\\pard One\\par\\sect\\sectd\\sbknone\\pard Two\\par", 0},
        {"continuous, said before the break", "\\sectd\\sbknone\\pard One\\par\\sect\\pard Two\\par", 0},
        {"a new column is the next column", "\\pard One\\par\\sect\\sectd\\sbkcol\\pard Two\\par", Column},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts + c.body + "}", nullptr, true));
        EXPECT_EQ(text(), "One\nTwo\n");
        EXPECT_EQ(columnStart(0), 0);
        EXPECT_EQ(columnStart(1), c.start);
        EXPECT_EQ(columnStart(2), 0);
        EXPECT_EQ(pages(), c.start != 0 ? 2 : 1);
    }
    // A last section break makes no page; nor does the empty paragraph after
    // the last paragraph end when it carries a page break before it.
    const char* const ends[] = {
        "\\pard One\\par\\sect}",
        "\\pard\\pagebb One\\par}",
        "\\pard One\n\\par \\pard\\plain \\s0\\pagebb}",
    };
    for (const char* end : ends) {
        SCOPED_TRACE(end);
        fresh();
        ASSERT_TRUE(import("{\\rtf1\\ansi\\deff0" + Fonts + end, nullptr, true));
        EXPECT_EQ(columnStart(flow_->paragraphCount() - 1), 0);
        EXPECT_EQ(pages(), 1);
    }
}

// Mended: binary data in a group the reader skips ended the text there.
TEST_F(RTFImportAsWritten, BinaryDataIsSkippedByItsCountWhereverItStands)
{
    const std::string binary = std::string("}}{\\\\\0\xFF{", 8);
    const std::string cases[] = {
        "a{\\*\\blipuid\\bin8 " + binary + "}b\\par",
        "a{\\*\\shppict{\\pict\\pngblip\\bin8 " + binary + "}}b\\par",
        "a{\\*\\objdata\\bin8 " + binary + "{\\nested}}b\\par",
        "a{\\*\\unknownword x\\bin8 " + binary + "}b\\par",
        "a{\\*\\bkmkstart x}{\\*\\datafield\\bin8 " + binary + "}b\\par",
        "a{\\pict\\bin8 " + binary + "}b\\par",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        fresh();
        ASSERT_TRUE(import("{\\rtf1\\ansi " + body + " c\\par}"));
        EXPECT_EQ(text(), "ab\nc\n");
    }
}

// Mended: a text file named ".rtf" that holds no RTF was read as
// Windows-1252, its accents turned into two letters each.
TEST_F(RTFImportAsWritten, AFileNamedRTFThatHoldsNoRTFIsReadByItsContent)
{
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"utf8.rtf", "Caf\xC3\xA9 cr\xC3\xA8me\nna\xC3\xAFve\n"},
        {"utf16.rtf", std::string("\xFF\xFE" "C\0a\0f\0\xE9\0 \0c\0r\0\xE8\0m\0e\0\n\0n\0a\0\xEF\0v\0e\0\n\0", 36)},
        {"latin1.rtf", "Caf\xE9 cr\xE8me\nna\xEFve\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        fresh();
        bool lost = true;
        std::string error;
        ASSERT_TRUE(RTFImportMethods::openRTFFile(*document_, writeFile(f.name, f.bytes), &lost, &error)) << error;
        EXPECT_EQ(kit::toUTF8(kit::Encoding::NeXTSTEP, text()), "Caf\xC3\xA9 cr\xC3\xA8me\nna\xC3\xAFve\n");
        EXPECT_FALSE(lost);
    }
    // RTF after UTF-8's byte-order mark is RTF.
    fresh();
    ASSERT_TRUE(import("\xEF\xBB\xBF{\\rtf1\\ansi caf\\'e9\\par}"));
    EXPECT_EQ(text(), "caf\xDD\n");
}

// Mended: one word longer than a word may be (a line of base64) made the
// whole file refuse to open.
TEST_F(RTFImportAsWritten, AWordTooLongForAWordIsSplitAndTheRestOpens)
{
    const std::size_t limit = std::size_t(TextWord::MaxWordLength);
    const std::string longWord(40000, 'Q');
    struct Case {
        const char* what;
        std::string data;
        bool plain;
        bool atLimit = false;
    } const cases[] = {
        {"plain text", "start " + longWord + " end\nnext line\n", true},
        {"plain text, the word at the very limit", "start " + std::string(limit, 'Q') + " end\nnext line\n", true,
         true},
        {"RTF", "{\\rtf1\\ansi start " + longWord + " end\\par next line\\par}", false},
        {"RTF, the word made of escapes and runs", [&] {
             std::string rtf = "{\\rtf1\\ansi start ";
             for (int i = 0; i < 8000; ++i)
                 rtf += "QQ\\'51QQ";
             return rtf + " end\\par next line\\par}";
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = false;
        ASSERT_TRUE(c.plain ? importPlain(c.data, &lost) : import(c.data, &lost, true));
        const bool atLimit = c.atLimit;
        EXPECT_EQ(lost, !atLimit);
        const TextParagraph* first = flow_->paragraphAtIndex(0);
        ASSERT_NE(first, nullptr);
        std::string letters;
        std::size_t longest = 0;
        for (int w = 0; w < first->wordCount(); ++w) {
            const TextWord* word = first->wordAtIndex(w);
            longest = std::max(longest, std::size_t(word->length()));
            for (int l = 0; l < int(word->length()); ++l)
                letters += *word->charAtIndex(l);
        }
        EXPECT_LE(longest, limit);
        // Every letter arrived, in order.
        EXPECT_EQ(letters, "start" + std::string(atLimit ? limit : 40000, 'Q') + "end");
        EXPECT_EQ(textOf(flow_).substr(textOf(flow_).size() - 11), "\nnext line\n");
    }
}

// Mended: UTF-16 with its byte-order mark was read as Windows-1252, and
// NUL, form feed and vertical tab were left out, joining the words around
// them.
TEST_F(RTFImportAsWritten, PlainTextInUTF16AndTheControlCharactersBetweenWords)
{
    auto utf16 = [](const std::u16string& text, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t unit : text) {
            const char low = char(unit & 0xFF), high = char(unit >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
        bool lost;
    } const cases[] = {
        {"UTF-16, little end first", utf16(u"Caf\u00e9 \u00fcber\r\nnext\r\n", true), "Caf\xDD \xF6" "ber\nnext\n",
         false},
        {"UTF-16, big end first", utf16(u"Caf\u00e9 \u00fcber\nnext", false), "Caf\xDD \xF6" "ber\nnext", false},
        {"UTF-16 with a character the set lacks", utf16(u"a \u0416 b \U0001F600 c", true), "a  b  c", true},
        {"UTF-16 cut off in a character", utf16(u"ab", true) + "c", "ab", true},
        {"NUL and vertical tab stand between words", std::string("one\0two\vthree\n", 14), "one two three\n",
         false},
        {"a form feed breaks the page", "page one\n\fpage two\n", "page one\n<break>\npage two\n", false},
        {"a form feed in a line", "one\ftwo\n", "one <break>\ntwo\n", false},
        {"a form feed right before a line end", "one\f\ntwo\r\n\f\r\nthree", "one <break>\ntwo\n<break>\nthree",
         false},
        // Mended: a line after a form feed that held only characters past
        // ASCII lost its end, and ran into the next line.
        {"UTF-8, a form feed and then a line past ASCII", "one\f\xC3\xA9\xC3\xBC\ntwo",
         "one <break>\n\xDD\xF6\ntwo", false},
        {"UTF-16, a form feed and then a line past ASCII", utf16(u"one\f\u00e9\r\ntwo\r\n", true),
         "one <break>\n\xDD\ntwo\n", false},
        {"UTF-16, a form feed and then a line of what the set lacks", utf16(u"one\f\U0001F600\u0416\ntwo", false),
         "one <break>\n\ntwo", true},
        {"UTF-16, a form feed and then a line of half a pair", utf16(u"one\f\xD83D\ntwo\n", true),
         "one <break>\n\ntwo\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(importPlain(c.bytes, &lost));
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(lost, c.lost);
    }
    // The page break begins a page.
    fresh();
    ASSERT_TRUE(importPlain("page one\n\fpage two\n", nullptr));
    EXPECT_EQ(pages(), 2);
}

} // namespace
