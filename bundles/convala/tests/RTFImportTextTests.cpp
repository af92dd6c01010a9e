// RTF's text read into a flow: runs, paragraph and page ends, tabs, named
// characters, fields, code pages and Unicode characters.

#include "ImportTestSupport.h"

using namespace convala_test;

namespace {

using RTFImportText = ImportTest;

struct TextCase {
    const char* rtf;
    const char* text;
    bool lost;
};

TEST_F(RTFImportText, TextArrivesWithItsBreaksSpecialWordsAndCharacters)
{
    const TextCase cases[] = {
        {"{\\rtf1\\ansi Hello world\\par}", "Hello world\n", false},
        {"{\\rtf1 a\\tab b}", "a <tab>b", false},
        {"{\\rtf1 a \\tab b}", "a <tab>b", false},
        {"{\\rtf1 a  \\tab b}", "a  <tab>b", false},
        // Our own files that say every space is typed keep the space.
        {"{\\rtf1\\zynspaces a \\tab b}", "a  <tab>b", false},
        {"{\\rtf1\\zynspaces a\\tab b}", "a <tab>b", false},
        {"{\\rtf1\\zynspaces a\\tab  \\tab b\\line c}", "a <tab> <tab>b <line>c", false},
        {"{\\rtf1 one\\page two}", "one <break>\ntwo", false},
        // The paragraph end right after a page break is the break's own.
        {"{\\rtf1 one\\page\\par two}", "one <break>\ntwo", false},
        {"{\\rtf1 one\\page\\par\\par two}", "one <break>\n\ntwo", false},
        // Mended: after a page break, a paragraph of Unicode escapes alone
        // lost its end to the break.
        {"{\\rtf1\\uc0 one\\page\\u233 \\par two}", "one <break>\n\xDD\ntwo", false},
        {"{\\rtf1\\uc0 one\\page\\u1046 \\par two}", "one <break>\n\ntwo", true},
        {"{\\rtf1\\uc1 one\\page\\u1046?\\par two}", "one <break>\n\ntwo", true},
        {"{\\rtf1 p\\chpgn  d\\chdate  t\\chtime }", "p <page#> d <date> t <time>", false},
        // RTF's named characters in the documents' set.
        {"{\\rtf1 a\\emdash b\\endash c\\bullet d\\~e}", "a\xD0"
                                                          "b\xB1"
                                                          "c\xB7"
                                                          "d\x80"
                                                          "e",
         false},
        // The named quotes are the set's curly ones, the apostrophe too:
        // "\rquote" leaves as U+2019, not as the keyboard's apostrophe.
        {"{\\rtf1 \\ldblquote q\\rdblquote  \\lquote s\\rquote }", "\xAAq\xBA \x60s\xA9", false},
        // ASCII's grave accent is the set's grave accent, not the left quote.
        {"{\\rtf1\\ansi Run `ls`}", "Run \xC1ls\xC1", false},
        // A backslash before a line end ends the paragraph too.
        {"{\\rtf1 a\\\nb}", "a\nb", false},
        // Escaped characters are text.
        {"{\\rtf1 \\{x\\}\\\\}", "{x}\\", false},
        // The information group and unknown destinations add nothing.
        {"{\\rtf1{\\info{\\title Report}{\\author Me}}Body}", "Body", false},
        {"{\\rtf1 a{\\*\\unknown{\\nested x}y}b}", "ab", false},
        // A field's result is its text; its instruction (a link's address) is
        // skipped, with the loss noted.
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt Y}}z}", "Yz", true},
        {"{\\rtf1 {\\field{\\fldinst {HYPERLINK \"x\"}}{\\fldrslt {\\ul Y}}} z}", "Y z", true},
        // A picture's data is no text.
        {"{\\rtf1 a{\\pict\\wmetafile8 0102ab}b}", "ab", true},
        // A footnote's text is a paragraph after the one that refers to it;
        // the loss of the footnote itself is noted.
        {"{\\rtf1 a{\\footnote note}b}", "ab\nnote", true},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.rtf);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(import(c.rtf, &lost));
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(lost, c.lost);
    }
}

TEST_F(RTFImportText, EscapesAreReadInTheDeclaredCodePageAndUnicodeTakesItsFallbackOnlyWhenNeeded)
{
    const TextCase cases[] = {
        // é in Windows-1252, Mac Roman, DOS 437 and 850 and NeXTSTEP: 0xDD in the documents' set.
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", "caf\xDD", false},
        {"{\\rtf1\\mac caf\\'8e}", "caf\xDD", false},
        {"{\\rtf1\\pc caf\\'82}", "caf\xDD", false},
        {"{\\rtf1\\pca caf\\'82}", "caf\xDD", false},
        {"{\\rtf1\\nextcset caf\\'dd}", "caf\xDD", false},
        // The euro is 0x80 in Windows-1252 and has no place in the set.
        {"{\\rtf1\\ansi a\\'80b}", "ab", true},
        // \u with the set holding the character: its fallback is skipped.
        {"{\\rtf1\\uc1 caf\\u233?}", "caf\xDD", false},
        {"{\\rtf1\\uc1 caf\\u233\\'3f!}", "caf\xDD!", false},
        {"{\\rtf1\\uc2 x\\u233ab!}", "x\xDD!", false},
        {"{\\rtf1\\uc0 x\\u233 y}", "x\xDDy", false},
        // The euro is not in the set: it is left out, never its fallback,
        // and the loss is noted.
        {"{\\rtf1\\uc1 \\u8364?5}", "5", true},
        // A character of an unknown code page is lost.
        {"{\\rtf1\\ansi\\ansicpg1251 a\\'e9b}", "ab", true},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.rtf);
        fresh();
        bool lost = !c.lost;
        ASSERT_TRUE(import(c.rtf, &lost));
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(lost, c.lost);
    }
}

// Every word's letter widths and every piece's place, paragraph by
// paragraph.
std::vector<float> measuresOf(const TextFlow& flow)
{
    std::vector<float> out;
    for (const auto& paragraph : flow.paragraphList())
        for (const auto& word : paragraph->wordList()) {
            const WidthArray widths = word->charWidthArray();
            for (int l = 0; l < word->length(); ++l)
                out.push_back(widths[l]);
            for (int p = 0; p < word->numWordPieces(); ++p)
                out.insert(out.end(), {word->piece(p).x, word->piece(p).y, word->xWidthForPiece(p)});
        }
    return out;
}

TEST_F(RTFImportText, PastedTextIsMeasuredAndLaidOutAsFromScratch)
{
    // A paste lays out nothing until its end, where the words its
    // paragraph ends measured need no second measuring, whatever styles
    // the paste brought and whatever styles of those names the document
    // it goes into already has.
    const char* const plain = "{\\rtf1 before\\par after}";
    // The document's own Heading and Quote, unlike the pasted ones.
    const char* const styled = "{\\rtf1{\\fonttbl{\\f0 Times-Roman;}{\\f1 Helvetica;}}"
                               "{\\stylesheet{\\s1\\f1\\fs20 Heading;}{\\s2\\sbasedon1\\f0\\fs14\\i Quote;}}"
                               "\\pard\\s1\\f1\\fs20 before\\par\\pard\\s2\\f0\\fs14\\i after}";
    struct PasteCase {
        const char* into;
        const char* rtf;
    };
    const PasteCase cases[] = {
        {plain, "{\\rtf1\\ansi one two\\par three four five\\par six}"},
        {plain, "{\\rtf1{\\fonttbl{\\f0 Helvetica;}{\\f1 Times-Roman;}}\\f0\\fs24 big {\\f1\\fs40 bigger} words\\par "
                "{\\fs16 small} again\\par last}"},
        {plain, "{\\rtf1{\\fonttbl{\\f0 Helvetica;}{\\f1 Courier;}}{\\stylesheet{\\s1\\f1\\fs36 Heading;}}"
                "\\pard\\s1 a heading\\par\\pard body text\\par\\pard\\s1 another}"},
        {styled, "{\\rtf1{\\fonttbl{\\f0 Helvetica;}{\\f1 Courier;}}{\\stylesheet{\\s1\\f1\\fs36 Heading;}}"
                 "\\pard\\s1\\f1\\fs36 a heading\\par\\pard body text\\par\\pard\\s1\\f1\\fs36 another}"},
        // Styles based on others and naming the next, one of them new to
        // the document; text set apart from its paragraph's style.
        {styled, "{\\rtf1{\\fonttbl{\\f0 Helvetica;}{\\f1 Courier;}{\\f2 Times-Roman;}}"
                 "{\\stylesheet{\\s1\\f1\\fs36\\b Heading;}{\\s2\\sbasedon1\\snext3\\f2\\fs28 Quote;}"
                 "{\\s3\\sbasedon2\\snext3\\f0\\fs18 Note;}}"
                 "\\pard\\s2\\f2\\fs28 quoted {\\f1\\fs48 loud} words\\par\\pard\\s3\\f0\\fs18 a note\\par"
                 "\\pard\\s1\\f1\\fs36\\b end}"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.rtf);
        fresh();
        ASSERT_TRUE(import(c.into));
        textPoint caret{0, 0, 3};
        flow_->setCurrentPoint(&caret);
        ASSERT_TRUE(import(c.rtf));
        flow_->completeLayout();
        const std::vector<float> pasted = measuresOf(*flow_);
        for (const auto& paragraph : flow_->paragraphList())
            paragraph->recomputeAllWords();
        flow_->recomputeAll();
        EXPECT_EQ(pasted, measuresOf(*flow_));
    }
}

TEST_F(RTFImportText, AGroupThatBeginsWithATextWordAddsItsTextOnce)
{
    // The group's end carries its first word again; a paragraph end or a
    // dash must not be added twice.
    ASSERT_TRUE(import("{\\rtf1 a{\\par}b{\\emdash}c{\\tab}d}"));
    EXPECT_EQ(text(), "a\nb\xD0"
                      "c <tab>d");
}

} // namespace
