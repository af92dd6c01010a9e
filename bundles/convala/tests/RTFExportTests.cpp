/*
 * Tests of RTF export. Each test builds a document through the fixture's helpers (setWords,
 * addSpecial, charStyle, font), exports it to a string, and looks for exact control words in the
 * result, so a change to spacing or control-word order breaks them. body() drops the page set-up
 * so tests can look at the text alone. SelectionRTF writes just a selection through its own
 * RTFExportRun over a memory stream. Some tests also run the output through unrtf or pandoc, and
 * skip that part when the tool is not installed.
 */
#include "ExportTestSupport.h"

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"

#include "core/Color.h"
#include "foundation/StyleInfo.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "text/TableRow.h"

#include <algorithm>

using namespace convala_test;

namespace {

// Counts matches that do not overlap, because each search resumes at the end of the last match:
// "aaaa" searched for "aa" gives 2, not 3.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// What follows the document's page set-up: the text.
std::string body(const std::string& rtf)
{
    // Skips the "\footery" control word and its number: for "...\footery720 \pard..." the result
    // starts at the space before "\pard". A string with no "\footery" in it, such as a selection's
    // or a layout document's, comes back whole.
    const std::size_t at = rtf.find("\\footery");
    return at == std::string::npos ? rtf : rtf.substr(rtf.find_first_not_of("-0123456789", at + 8));
}

// Uses the fixture as it stands: a word-processor document, whose export includes the page set-up.
class RTFExport : public ExportTest {};

class LayoutRTFExport : public ExportTest {
protected:
    // With this off, the expected output below has no page set-up, only the font and colour tables
    // and one paragraph format.
    bool wordProcessor() const override { return false; }
};

TEST_F(LayoutRTFExport, AnEmptyDocumentWritesTheFrameAndTheTablesItNeeds)
{
    setWords(0, {});
    // An empty paragraph still writes a font table and a colour table of black alone, so the
    // body's \f0 and \cf0 refer to entries that exist.
    EXPECT_EQ(exportRTF(), "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\zynspaces{\\fonttbl \\f0\\fswiss Arial;}\n"
                           "{\\colortbl \\red0\\green0\\blue0;}\n"
                           "\\pard \\ql \\nowidctlpar \\fi0\\li0\\ri0 \\sb0 \\sa0 \\sl300 \\f0\\fs24\\b0 \\i0 \\cf0 }\n");
}

TEST_F(LayoutRTFExport, TheLayoutDocumentWritesItsActiveTextOnly)
{
    setWords(0, {{"shown"}});
    // With no active text item, nothing of the flow is written.
    document_->selection().setActiveTextItem(nullptr);
    EXPECT_EQ(exportRTF().find("shown"), std::string::npos);
}

TEST_F(RTFExport, WordsAndFormatsAsTheReaderExpectsThem)
{
    const StyleChar* boldTen = charStyle(font("Helvetica-Bold", 10), StyleBoldFlag);
    setWords(0, {{"a{b}"}, {"caf\xDD"}, {"bold", boldTen}});
    // "a{b}" needs its braces escaped, and the byte 0xDD must come out as a hex escape, never as
    // raw 8-bit text.
    const std::string rtf = exportRTF();
    // The face by the name other programs know it by (the shipped export map).
    EXPECT_NE(rtf.find("{\\fonttbl \\f0\\fswiss Arial;}"), std::string::npos) << rtf;
    // The font's characteristics, then the type style's own switch.
    EXPECT_NE(rtf.find("a\\{b\\} caf\\'e9 \\f0\\fs20\\b \\i0 \\b bold"), std::string::npos) << rtf;
    // The document's own character set is never declared or written raw.
    EXPECT_EQ(rtf.find("nextcset"), std::string::npos);
    // Every byte of the output is below 0x80; any other character goes out as an escape.
    EXPECT_TRUE(std::none_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

TEST_F(RTFExport, AParagraphFormattedLikeTheOneBeforeIsNotFormattedAgain)
{
    setWords(0, {{"one"}});
    setWords(1, {{"two"}});
    TextParagraph* third = setWords(2, {{"three"}});
    // Alignment 2 is written as \qc. That differs from the paragraph before, so this paragraph
    // gets a \pard of its own.
    third->paragraphStyle()->setAlignment(2);
    const std::string text = body(exportRTF());
    // The first in full, the second not at all, the third (centred) in full;
    // the last paragraph of the flow has no break after it.
    EXPECT_EQ(count(text, "\\pard"), 2u) << text;
    // "two" follows "one\par" with no \pard, because its format matches the one before. The
    // centred third paragraph starts over with \pard.
    EXPECT_NE(text.find("one\\par\ntwo\\par\n\\pard \\qc "), std::string::npos) << text;
    // "three}\n" is exactly 7 characters: the flow's last paragraph ends with the document's
    // closing brace, not \par.
    EXPECT_EQ(text.substr(text.size() - 7), "three}\n");
}

TEST_F(RTFExport, OffsetsTrackingUnderlinesAndSwitchesAreWrittenAsTheyChange)
{
    // Each style is kept in styles_, so the pointers handed to the words stay valid through the
    // export.
    auto styled = [this](float vertical, float tracking, unsigned short special) {
        auto style = std::make_unique<StyleChar>();
        style->setFont(helvetica_);
        style->setVertical(vertical);
        style->setTracking(tracking);
        style->setSpecial(special);
        styles_.push_back(std::move(style));
        return styles_.back().get();
    };
    setWords(0, {{"low", styled(-3, 0, 0)},
                 {"wide", styled(0, 1.5f, StyleUnderlineFlag)},
                 {"twice", styled(0, 1.5f, StyleDoubleUnderlineFlag | StyleSmallCapsFlag)},
                 {"words", styled(0, 1.5f, StyleWordUnderlineFlag | StyleStrikeoutFlag)},
                 {"plain", styled(0, 0, 0)}});
    const std::string text = body(exportRTF());
    // Lowered text is also subscript, and ends as such, for readers that
    // know only that.
    EXPECT_NE(text.find("\\sub\\dn6 low"), std::string::npos) << text;
    // Tracking of 1.5 points is written in quarter-points as \expnd6. The offset is back to 0
    // here, so subscript and both offsets are switched off before the underline starts.
    EXPECT_NE(text.find("\\expnd6 \\sub0\\nosupersub\\up0\\dn0 \\ul wide"), std::string::npos) << text;
    EXPECT_NE(text.find("\\scaps \\uldb twice"), std::string::npos) << text;
    EXPECT_NE(text.find("\\scaps0 \\strike \\ulw words"), std::string::npos) << text;
    // Back to no tracking and no special flags: each setting left on by the words before is
    // switched off by its own control word.
    EXPECT_NE(text.find("\\expnd0 \\strike0 \\ulnone plain"), std::string::npos) << text;
}

TEST_F(RTFExport, ColoursAreNumberedFromTheFirstEntry)
{
    // Red 1.0 becomes 255 in the colour table, and it follows black at entry 0.
    const StyleChar* red = charStyle(helvetica_, 0, kit::Color::colorWithDeviceRed(1, 0, 0));
    setWords(0, {{"black"}, {"red", red}});
    const std::string rtf = exportRTF();
    EXPECT_NE(rtf.find("{\\colortbl \\red0\\green0\\blue0;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    // The red word refers to entry 1, the second one in the table.
    EXPECT_NE(rtf.find("black \\gray300\\fc1\\cf1 red"), std::string::npos) << rtf;
}

TEST_F(RTFExport, TheStyleSheetWritesWhatEachNamedStyleDefines)
{
    StyleInfo* sheet = document_->styleInfo();
    // The cast is taken as given: the new entry of the paragraph styles is used as a named
    // paragraph style.
    auto* heading = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    ASSERT_NE(heading, nullptr);
    (void)sheet->renameStyle(heading, std::string("Head}ing; 1"), sheet->paragraphStyles());
    // The defined flags are cleared first, so the entry writes only what is set while the force
    // switch is on.
    heading->setDefinedFlags(0);
    // The switch is static, so it is turned off again before the test goes on, or every later
    // style change would count as a definition.
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    heading->setAlignment(2);
    // Times-Bold at 18 points gives \froman Times New Roman, \fs36 (half-points) and \b in the
    // entry.
    heading->setFont(font("Times-Bold", 18));
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    // The paragraph based on the style names it with \s1. Entry 0 is the sheet's own "No Style".
    setWords(0, {{"Title"}})->setBasedOnStyle(heading);
    const std::string rtf = exportRTF();
    // The entry: its number, what it defines (alignment, font and size),
    // its escaped name without the semicolon; the paragraph names it.
    EXPECT_NE(rtf.find("{\\stylesheet {\\s0\\sbasedon222 No Style;}{\\s1\\qc \\f0\\fs36\\b \\i0  Head\\}ing 1;}}\n"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\pard\\s1 \\qc "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\fonttbl \\f0\\froman Times New Roman;}"), std::string::npos) << rtf;
}

TEST_F(RTFExport, LineSpacingIsWrittenAsOtherReadersTakeIt)
{
    const struct {
        float leading, spacing;
        const char* word;
    } cases[] = {
        // Automatic single spacing: at least the font's natural height, not
        // the reader-specific 1000 (which others take as 50 points).
        {111110.0f, 1.0f, "\\sl300 "},
        {111116.0f, 1.0f, "\\sl420 "},
        // Automatic lines a multiple of the font's single line apart: RTF's
        // multiple, 240 a line.
        {111110.0f, 2.0f, "\\sl480\\slmult1 "},
        {18.0f, 1.0f, "\\sl-360 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Each case starts from a fresh paragraph and changes its base character style, so no case
        // depends on the case before it.
        StyleChar* base = setWords(0, {{"x"}})->paragraphStyle()->charStyle();
        base->setLeading(c.leading);
        // A spacing of 2 is written as RTF's multiple, 2 x 240 = 480 with \slmult1. An ordinary
        // leading of 18 points is exact spacing: 18 x 20 = 360 twips, written negative as \sl-360.
        base->setLineSpacing(c.spacing);
        const std::string rtf = exportRTF();
        EXPECT_NE(rtf.find(c.word), std::string::npos) << rtf;
        // No case writes \sl1000, the value the comment above says other readers take as 50
        // points.
        EXPECT_EQ(rtf.find("\\sl1000"), std::string::npos);
    }
}

TEST_F(RTFExport, TabsWithTheirKindsAndLeaders)
{
    TextParagraph* p = setWords(0, {{"Name"}});
    addSpecial(0, TextWordTab);
    p->addWord(std::make_unique<TextWord>("page"));
    // Positions are in points and come out in twips (72 x 20 = 1440). Kinds 1, 2 and 3 give \tqc,
    // \tqr and \tqdec; '.', '-' and '_' give \tldot, \tlhyph and \tlul. Each kind and leader is
    // written before its \tx.
    const StyleTabStop tabs[] = {{72, 0, 0}, {144, 1, '.'}, {216, 2, '-'}, {288, 3, '_'}};
    p->paragraphStyle()->setTabs(tabs, 4);
    const std::string rtf = exportRTF();
    EXPECT_NE(rtf.find("\\tx1440\\tqc\\tldot\\tx2880\\tqr\\tlhyph\\tx4320\\tqdec\\tlul\\tx5760"), std::string::npos)
        << rtf;
    // The tab word is written as \tab, and a space follows it as it follows a word.
    EXPECT_NE(rtf.find("Name\\tab page"), std::string::npos) << rtf;
}

TEST_F(RTFExport, ABulletAndATabStandWhereTheFirstLineBegan)
{
    TextParagraph* p = setWords(0, {{"item"}});
    StyleParagraph* style = p->paragraphStyle();
    // A left indent of 36 points is \li720. The first line is pulled back by the bullet's own
    // width, so the bullet hangs in the indent.
    style->setIndents(36, 0, 0);
    style->makeBullet("\xB7", nullptr, 0, 0, kit::Color::blackColor());
    const float width = style->bulletWidth();
    const std::string rtf = exportRTF();
    // The first-line indent is the negative bullet width in twips, worked out by the exporter's
    // own twips().
    EXPECT_NE(rtf.find("\\fi" + std::to_string(RTFExportMethods::twips(-width)) + "\\li720\\ri0 "), std::string::npos)
        << rtf;
    // A tab stop at the left indent lets the text after the bullet's tab line up with the lines
    // below.
    EXPECT_NE(rtf.find("\\tx720"), std::string::npos) << rtf;
    // The bullet (NeXTSTEP's bullet, Windows-1252's 0x95) and a tab, then
    // the text.
    const std::size_t bullet = rtf.find("\\'95\\tab ");
    ASSERT_NE(bullet, std::string::npos) << rtf;
    EXPECT_GT(rtf.find("item"), bullet);
    // The style itself is left as it was.
    EXPECT_EQ(style->indentDeltaFirst(), 0.0f);
    EXPECT_TRUE(style->tabs().empty());
}

TEST_F(RTFExport, SpecialWordsAsTheirWordsOrTheirText)
{
    setWords(0, {{"Page"}});
    addSpecial(0, TextWordPageNumber);
    paragraph(0)->addWord(std::make_unique<TextWord>("of"));
    // Last page number, fixed date and merge token are written as the text given to them here. The
    // page number becomes the field word \chpgn.
    addSpecial(0, TextWordLastPageNumber, "12");
    addSpecial(0, TextWordFixedDate, "1 May 1994");
    addSpecial(0, TextWordMergeToken, "<<Name>>");
    addSpecial(0, TextWordLineBreak);
    addSpecial(0, TextWordPageBreak);
    paragraph(0)->addWord(std::make_unique<TextWord>("end"));
    const std::string text = body(exportRTF());
    // A token stands between words as a word does: a space follows it. A
    // break stands by itself, with no space beside it.
    EXPECT_NE(text.find("Page \\chpgn  of 12 1 May 1994 <<Name>>\\line\n\\page\nend"), std::string::npos) << text;
}

TEST_F(RTFExport, TheWordProcessorWritesItsPageSetUp)
{
    setWords(0, {{"x"}});
    const std::string rtf = exportRTF();
    EXPECT_NE(rtf.find("\\zynunits"), std::string::npos);
    // The default page is 12240 x 15840 twips (8.5 x 11 inches), with 1-inch margins (1440) and
    // header and footer at 720.
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\deftab720"
                       "\\pgnstart1\\widowctrl \n\\sectd \\pgnstarts1\\pgndec \\headery720\\footery720"),
              std::string::npos)
        << rtf;

    // The set-up is taken from the document and edited as a copy, then written by itself to check
    // what each field becomes.
    RTFPageSetup setup = RTFExportMethods::pageSetupOf(*document_);
    setup.landscape = true;
    setup.pageNumberFormat = 3;
    setup.firstPageNum = 5;
    ZMemoryStream stream;
    RTFExportRun run(stream);
    RTFExportMethods::writeRTFDocumentInfo(setup, run);
    // A first page of 5 is written both as \pgnstart5 and in the section as \pgnstarts5. Number
    // format 3 comes out as \pgnlcltr, and landscape adds \landscape.
    EXPECT_NE(stream.data()->find("\\pgnstart5\\landscape \\widowctrl \n\\sectd \\pgnstarts5\\pgnlcltr "),
              std::string::npos)
        << *stream.data();
}

TEST_F(RTFExport, TextRunsAndNamesOfAnyLengthAreWrittenWhole)
{
    const std::string run(5000, 'x');
    setWords(0, {{run}, {"end"}});
    const std::string rtf = exportRTF();
    // A run of 5000 letters is written unbroken, followed by the space before "end".
    EXPECT_NE(rtf.find(run + " end"), std::string::npos);

    StyleInfo* sheet = document_->styleInfo();
    auto* named = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    const std::string name(5000, 'n');
    (void)sheet->renameStyle(named, name, sheet->paragraphStyles());
    paragraph(0)->setBasedOnStyle(named);
    // A style name of 5000 letters is also written whole, just before its closing ";}".
    EXPECT_NE(exportRTF().find(" " + name + ";}"), std::string::npos);
}

TEST_F(RTFExport, AHeaderGroupLeavesTheFormattingInForceAsItWas)
{
    // The header's own text is plain; the text around the marker is bold,
    // then plain again after it.
    auto header = std::make_shared<TextItem>();
    // The header gets a flow of its own, with its own paragraph and words.
    ASSERT_NE(header->initFlow(), nullptr);
    header->flow()->firstParagraph()->paragraphStyle()->setFont(helvetica_);
    header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Running"));
    const StyleChar* bold = charStyle(font("Helvetica-Bold", 12), StyleBoldFlag);
    const StyleChar* plain = charStyle(helvetica_);
    setWords(0, {{"before", bold}});
    TextWordSpecial* marker = addSpecial(0, TextWordHeaderMarker);
    // The marker keeps the header through a shared pointer, and the export writes the header's
    // text as a group where the marker stands.
    marker->setObjectReference(std::static_pointer_cast<kit::Object>(header));
    // "after" takes a copy of the plain style from its first character, so bold stops at the
    // marker.
    paragraph(0)->addWord(std::make_unique<TextWord>("after"))->addCharStyle(plain->copy(), 0);
    const std::string text = body(exportRTF());
    EXPECT_NE(text.find("{\\header \\sectd \\pard \\plain \\pard"), std::string::npos) << text;
    // The text after the group is plain: the reader has bold in force
    // again after the group's brace, so it is switched off.
    const std::size_t end = text.find("Running}\n");
    ASSERT_NE(end, std::string::npos) << text;
    // The group's closing brace restores bold, so \b0 must come between the header's end and
    // "after".
    const std::size_t off = text.find("\\b0 ", end);
    EXPECT_LT(off, text.find("after", end)) << text;
}

TEST_F(RTFExport, AMarkerInItsOwnHeadersTextIsNotWrittenAgain)
{
    auto header = std::make_shared<TextItem>();
    ASSERT_NE(header->initFlow(), nullptr);
    header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Running"));
    auto inside = std::make_unique<TextWordSpecial>(TextWordHeaderMarker);
    // This marker in the header's own text points back to the header, through a raw pointer.
    inside->setObjectReference(header.get());
    header->flow()->firstParagraph()->addWord(std::move(inside));
    setWords(0, {{"text"}});
    addSpecial(0, TextWordHeaderMarker)->setObjectReference(std::static_pointer_cast<kit::Object>(header));
    const std::string rtf = exportRTF();
    // The header group is written once: the marker inside it does not write the header again.
    EXPECT_EQ(count(rtf, "{\\header"), 1u) << rtf;
}

} // namespace

namespace {

class SelectionRTF : public ExportTest {
protected:
    // Selects from one text point to the other in flow_, going by the tests as paragraph, word and
    // letter, and writes only that selection with no document frame.
    std::string selectionRTF(textPoint from, textPoint to, int type = SelectionChar)
    {
        TextSelection selection;
        selection.selectBetween(&from, &to, flow_, type, false);
        ZMemoryStream stream;
        RTFExportRun run(stream);
        RTFExportMethods::writeRTF(selection, run);
        return *stream.data();
    }
};

TEST_F(SelectionRTF, TheSelectedTextFromItsFirstLetterToItsLast)
{
    const StyleChar* bold = charStyle(font("Helvetica-Bold", 12), StyleBoldFlag);
    setWords(0, {{"first", bold}, {"word"}});
    setWords(1, {{"second"}, {"line"}});
    setWords(2, {{"third"}});
    // From letter 2 of "first" in paragraph 0 to letter 2 of "line" in paragraph 1: "rst word",
    // then a break, then "second li".
    const std::string rtf = selectionRTF({0, 0, 2}, {1, 1, 2});
    // The style in force where the selection starts, though its word began
    // before; the paragraph break between the two, none after the last.
    EXPECT_NE(rtf.find("\\b rst word\\par\n"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("second li}\n"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("third"), std::string::npos);
    // A selection writes no page set-up.
    EXPECT_EQ(rtf.find("\\paperw"), std::string::npos) << "a selection has no page set-up";
    if (!haveProgram("unrtf") || !haveProgram("pandoc"))
        GTEST_SKIP() << "needs unrtf and pandoc (tools/deps installs them)";
    // unrtf reads the same text back, and pandoc sees the bold as Strong.
    EXPECT_EQ(unrtfText(rtf), "rst word\nsecond li");
    EXPECT_NE(pandocNative(rtf).find("Strong"), std::string::npos);
}

TEST_F(SelectionRTF, AWordsEndInTheMiddleOfTheSelectionKeepsItsSpace)
{
    setWords(0, {{"alpha"}, {"beta"}, {"gamma"}});
    // From inside the first word to the end of the second: the space
    // between them stays.
    const std::string rtf = selectionRTF({0, 0, 3}, {0, 1, 4});
    EXPECT_NE(rtf.find(" ha beta}"), std::string::npos) << rtf;
}

} // namespace

namespace {

// A face of that name (and family), with metrics enough to set text in.
kit::Font* registeredFace(const std::string& folder, const std::string& name)
{
    // The font metrics declare just a space and an "x", 600 units wide each, which is enough to
    // set the test's single "x".
    std::string afm = "StartFontMetrics 4.1\nFontName " + name + "\nFullName Odd\nFamilyName Odd\nWeight Medium\n"
                      "ItalicAngle 0\nIsFixedPitch true\nFontBBox 0 -200 600 800\nEncodingScheme AdobeStandardEncoding\n"
                      "Ascender 750\nDescender -200\nStartCharMetrics 2\nC 32 ; WX 600 ; N space ; B 0 0 0 0 ;\n"
                      "C 120 ; WX 600 ; N x ; B 0 0 600 500 ;\nEndCharMetrics\nEndFontMetrics\n";
    // The file is named by a hash of the face name, so long names and names with backslashes or
    // braces still give a usable path.
    const std::string path = folder + "/face" + std::to_string(std::hash<std::string>{}(name)) + ".afm";
    std::ofstream(path) << afm;
    const std::string error = kit::Font::registerFontFromAFM(path);
    // An empty error string is success. The message shows only the first 40 letters of a long
    // name.
    EXPECT_EQ(error, "") << name.substr(0, 40);
    // The face is then looked up by the name it was registered under, at 12 points.
    return kit::Font::fontWithName(name, 12);
}

TEST_F(RTFExport, FontNamesAreEscapedAndWrittenWhole)
{
    const struct {
        std::string name;
        std::string entry;
    } cases[] = {
        {"Brace}Semi;Back\\slash", "\\fnil Brace\\}SemiBack\\\\slash;"},
        {std::string(5000, 'N'), "\\fnil " + std::string(5000, 'N') + ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        kit::Font* face = registeredFace(folder_, c.name);
        ASSERT_NE(face, nullptr);
        setWords(0, {{"x", charStyle(face)}});
        const std::string rtf = exportRTF();
        // The registered face is entry \f1, after the base font's \f0. An unknown face's family is
        // \fnil. Braces and backslashes are escaped and the semicolon dropped.
        EXPECT_NE(rtf.find("\\f1" + c.entry + "}\n"), std::string::npos) << rtf.substr(0, 300);
    }
}

TEST(RTFExportFamilies, FontsGoByTheirFamily)
{
    const struct {
        const char* font;
        const char* family;
    } cases[] = {
        {"Helvetica-Bold", "swiss"},   {"Times-Italic", "roman"},
        {"Courier", "modern"},         {"Symbol", "tech"},
        {"Palatino-Roman", "roman"},   {"Bookman-Demi", "roman"},
        {"NewCenturySchlbk-Italic", "roman"}, {"AvantGarde-Book", "swiss"},
        {"Helvetica-Narrow-Bold", "swiss"},   {"ZapfChancery-MediumItalic", "script"},
        {"ZapfDingbats", "tech"},      {nullptr, "nil"},
    };
    // A null font gives the family "nil".
    for (const auto& c : cases)
        EXPECT_STREQ(RTFExportMethods::rtfFamilyOf(c.font ? kit::Font::fontWithName(c.font, 12) : nullptr), c.family)
            << (c.font ? c.font : "none");
}

} // namespace

namespace {

TEST_F(RTFExport, StyleSheetEntriesNameTheirBaseAndNextStyles)
{
    StyleInfo* sheet = document_->styleInfo();
    auto named = [&](const char* name) {
        auto* style = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        (void)sheet->renameStyle(style, std::string(name), sheet->paragraphStyles());
        // Each style starts with no defined bits, so only what is set while the force switch is on
        // is written.
        style->setDefinedFlags(0);
        return style;
    };
    StyleParagraphNamed* body = named("Body");
    StyleParagraphNamed* quote = named("Quote");
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    quote->setBasedOnStyle(body);
    quote->setNextParagraphStyle(body);
    // Indents of 36 points give \li720\ri720, and a first-line indent of 0 is written as \fi0.
    quote->setIndents(36, 36, 0);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    // Without the defined bits nothing but the name is written.
    body->setNextParagraphStyle(quote);
    setWords(0, {{"x"}});

    const std::string rtf = exportRTF();
    // Quote's entry names Body as both its next and its based-on style, by Body's number, 1.
    EXPECT_NE(rtf.find("{\\s1 Body;}{\\s2\\snext1\\sbasedon1\\fi0\\li720\\ri720  Quote;}}\n"), std::string::npos) << rtf;

    // The style sheet's own form: one entry a line.
    ZMemoryStream stream;
    RTFExportRun run(stream);
    // The run's markup lists are filled first, as the full export does, so the sheet can be
    // written through the run by itself.
    LayoutDocumentIOMethods::buildMarkupLists(*document_, run.context(), run.flowList);
    RTFExportMethods::writeRTF(*sheet, run);
    // Written alone, the sheet puts each entry on a line of its own, with the closing brace on its
    // own line.
    EXPECT_EQ(*stream.data(), "{\\stylesheet {\\s0\\sbasedon222 No Style;}{\\s1 Body;}\n"
                              "{\\s2\\snext1\\sbasedon1\\fi0\\li720\\ri720  Quote;}\n}\n");
}

} // namespace

namespace {

TEST_F(RTFExport, AParagraphWrittenInFullSwitchesOffWhatTheOneBeforeLeftOn)
{
    auto styled = [this](unsigned short special, float vertical) {
        auto style = std::make_unique<StyleChar>();
        style->setFont(helvetica_);
        style->setSpecial(special);
        style->setVertical(vertical);
        styles_.push_back(std::move(style));
        return styles_.back().get();
    };
    // An offset of 4 points plus underline and strike-through are left on at the end of the first
    // paragraph.
    setWords(0, {{"plain"}, {"marked", styled(StyleUnderlineFlag | StyleStrikeoutFlag, 4)}});
    setWords(1, {{"next"}})->paragraphStyle()->setAlignment(2);
    const std::string text = body(exportRTF());
    // The centred second paragraph begins with \pard \qc, so it is written in full.
    const std::size_t next = text.find("\\pard \\qc ");
    ASSERT_NE(next, std::string::npos) << text;
    const std::string second = text.substr(next);
    // Each setting the first paragraph left on must be switched off before "next"; \pard alone
    // does not reset character formats.
    for (const char* off : {"\\ulnone ", "\\strike0 ", "\\up0\\dn0 "})
        EXPECT_LT(second.find(off), second.find("next")) << off << "\n" << text;
    if (!haveProgram("pandoc"))
        GTEST_SKIP() << "needs pandoc (tools/deps installs it)";
    const std::string native = pandocNative(exportRTF());
    // pandoc must not read "next" as underlined.
    EXPECT_EQ(native.find("Underline [ Str \"next\""), std::string::npos) << native;
}

TEST_F(RTFExport, AStyleOnlyTheStyleSheetUsesHasItsFontNumbered)
{
    StyleInfo* sheet = document_->styleInfo();
    auto* code = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    (void)sheet->renameStyle(code, std::string("Code"), sheet->paragraphStyles());
    code->setDefinedFlags(0);
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    // Courier at 10 points gives \fmodern Courier New and \fs20. Used only by this style, it still
    // takes \f0, and Arial moves to \f1.
    code->setFont(font("Courier", 10));
    // The style's blue is entry 0 of the colour table, so the entry writes \cf0.
    code->setColor(kit::Color::colorWithDeviceRed(0, 0, 1));
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    setWords(0, {{"text"}});
    const std::string rtf = exportRTF();
    EXPECT_NE(rtf.find("{\\fonttbl \\f0\\fmodern Courier New;\\f1\\fswiss Arial;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\s1\\f0\\fs20\\b0 \\i0 \\cf0  Code;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\colortbl \\red0\\green0\\blue255;"), std::string::npos) << rtf;
}

TEST_F(SelectionRTF, ParagraphsFormattedAlikeStillTakeTheirOwnCharacterFormat)
{
    const StyleChar* bold = charStyle(font("Helvetica-Bold", 12), StyleBoldFlag);
    setWords(0, {{"one"}, {"loud", bold}});
    setWords(1, {{"quiet"}});
    // From the start of "one" to the end of "quiet". The two paragraphs share a format, so no
    // \pard comes between them.
    const std::string rtf = selectionRTF({0, 0, 0}, {1, 0, 5});
    const std::size_t second = rtf.find("\\par\n");
    ASSERT_NE(second, std::string::npos) << rtf;
    // Bold left on by "loud" must be switched off after the break and before "quiet".
    EXPECT_LT(rtf.find("\\b0 ", second), rtf.find("quiet")) << rtf;
}

// A table's cells are paragraphs of the flow: each is written in order with
// its own text, also a cell without a paragraph format of its own.
TEST_F(RTFExport, TableCellsAreWrittenInOrder)
{
    setWords(0, {{"before"}});
    auto owned = std::make_unique<TableDefinition>();
    // Two columns, each given by its left and right margins.
    owned->setMargins({{10.0f, 90.0f}, {110.0f, 190.0f}});
    TableDefinition* table = flow_->addTable(std::move(owned));
    for (int r = 0; r < 2; ++r) {
        TableRow* row = table->addRow();
        row->setColumnCount(2);
        for (int c = 0; c < 2; ++c) {
            auto cell = std::make_unique<TableParagraph>(table, r, c);
            if (r == 0)
                cell->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
            const std::string text = "r" + std::to_string(r) + "c" + std::to_string(c);
            cell->addWord(std::make_unique<TextWord>())->setText(text.c_str());
            flow_->addParagraph(std::move(cell));
        }
    }
    flow_->addParagraph(std::make_unique<TextParagraph>())->addWord(std::make_unique<TextWord>("after"));
    const std::string rtf = exportRTF();
    std::size_t at = 0;
    // Each search starts where the last match was found, so the cells must come in row order.
    for (const char* text : {"before\\par\n", "r0c0\\par\n", "r0c1\\par\n", "r1c0\\par\n", "r1c1\\par\n", "after}"}) {
        at = rtf.find(text, at);
        ASSERT_NE(at, std::string::npos) << text << " in\n" << rtf;
    }
    // Five breaks: after "before" and after each of the four cells. The last paragraph, "after",
    // ends with the closing brace instead.
    EXPECT_EQ(count(rtf, "\\par\n"), 5u) << rtf;
}

} // namespace
