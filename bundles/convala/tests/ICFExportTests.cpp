/*
 * Exercises ICFExportMethods token by token and as whole documents. Most tests make a fresh Writer
 * over the fixture's document, set context state such as the current character style or the
 * registered fonts and styles, call one writer method, and compare readable() output with the
 * exact expected tokens. Numbers are checked by tracing them back to twips (points × 20) and
 * tenths (points / 7.2, truncated). ICFPictures adds the pasteboard services the picture writer
 * uses to get a picture's stream, and clears them after each test. A final vocabulary test writes
 * buildEveryFeature's document and checks that every code it finds is a known one.
 */
#include "ICFExportTestSupport.h"

#include "bundles/convala/icf/ICFVocabulary.h"

#include <set>
#include <unistd.h>

using namespace convala_test;

namespace {

// ---- Fixed fragments, byte for byte.

struct Fragment {
    // The label that is printed when the comparison fails.
    const char* what;
    std::function<void(ICFExportRun&)> write;
    std::string expected;
};

// Each fragment runs on a new Writer, so fonts and styles added in one fragment don't appear in
// the next.
TEST_F(ICFExport, EachWriterWritesItsTokensAsTheVocabularyLaysThemOut)
{
    kit::Font* helvetica = helvetica_;
    kit::Font* times = times_;
    kit::Font* ten5 = font("Helvetica", 10.5f);
    const std::vector<Fragment> fragments = {
        {"a font table with an empty slot",
         [&](ICFExportRun& run) {
             // The fonts are given slots 0 and 2, with slot 1 left empty. The table still counts
             // three slots and writes an empty entry for slot 1.
             run.context().addFont(helvetica, 0);
             run.context().addFont(times, 2);
             ICFExportMethods::writeICFFontTable(run);
         },
         "<FDT2|3|00|0|" + exported("Helvetica") + "|00|2|" + exported("Times-Roman") + "|00|>"},
        {"no fonts, no table", [&](ICFExportRun& run) { ICFExportMethods::writeICFFontTable(run); }, ""},
        {"the No Style entry alone",
         [&](ICFExportRun& run) {
             // A paragraph style added to the context still yields only the fixed No Style entry.
             run.context().addStyle(paragraph(0)->paragraphStyle(), 1);
             ICFExportMethods::writeICFStylesheet(run);
         },
         "<SYTNo Style|0|<SEP>>"},
        {"an empty style list", [&](ICFExportRun& run) { ICFExportMethods::writeICFStylesheet(run); }, ""},
        {"12 points: pitch 10, 240 twips",
         [&](ICFExportRun& run) {
             // 12 points × 20 gives the 240 twips in the expected string.
             run.context().addFont(helvetica, 0);
             // The 10.5-point case needs no addFont call and still writes slot 0.
             ICFExportMethods::writeICFCharacteristics(helvetica, run);
         },
         "<SPF0|0|10|0|240|" + exported("Helvetica") + "|><EBT><ITF>"},
        {"10.5 points: pitch 11, 210 twips",
         [&](ICFExportRun& run) { ICFExportMethods::writeICFCharacteristics(ten5, run); },
         "<SPF0|0|11|0|210|" + exported("Helvetica") + "|><EBT><ITF>"},
        {"red", [&](ICFExportRun& run) {
             // A full red component is written as 255.
             ICFExportMethods::_writeICFTextColor(kit::Color::colorWithDeviceRed(1, 0, 0), run);
         },
         "<BCL09|255|0|0|>"},
        {"mid grey", [&](ICFExportRun& run) {
             // A component of 0.5 is written as 127, so the scaling truncates 127.5 rather than
             // rounding it.
             ICFExportMethods::_writeICFTextColor(kit::Color::colorWithDeviceRed(0.5f, 0.5f, 0.5f), run);
         },
         "<BCL07|127|127|127|>"},
        {"device black", [&](ICFExportRun& run) {
             // Black given as CMYK is written as the ECL token, not as a colour triple.
             ICFExportMethods::_writeICFTextColor(kit::Color::colorWithDeviceCyan(0, 0, 0, 1), run);
         },
         "<ECL>"},
        {"a date as %d.%m.%Y (the four-digit year as the reader reads it)",
         [&](ICFExportRun& run) {
             TextWordSpecial word(TextWordDate);
             word.setFormatString(std::string("%d.%m.%Y"));
             // The expected string has five bytes followed by 25 zero entries, which makes 30
             // entries, the same fixed length at which the next case is cut.
             ICFExportMethods::writeICFSpecial(word, run);
         },
         "<DTF31|2e|32|2e|34|" + repeat("00|", 25) + ">"},
        {"a date format cut after 30 entries",
         [&](ICFExportRun& run) {
             TextWordSpecial word(TextWordTime);
             word.setFormatString(std::string(40, 'x'));
             ICFExportMethods::writeICFSpecial(word, run);
         },
         "<DTF" + repeat("78|", 30) + ">"},
        {"a time without a format", [&](ICFExportRun& run) {
             TextWordSpecial word(TextWordTime);
             // A word with no format string at all writes nothing.
             word.setFormatString(std::nullopt);
             ICFExportMethods::writeICFSpecial(word, run);
         },
         ""},
        {"page tokens and breaks", [&](ICFExportRun& run) {
             // Seven word types produce only five tokens, so some of these types write nothing.
             for (int type : {TextWordPageNumber, TextWordLastPageNumber, TextWordLineBreak, TextWordPageBreak,
                              TextWordParagraphEnd, TextWordFootnoteMarker, TextWordEndOfFlow}) {
                 TextWordSpecial word(type);
                 ICFExportMethods::writeICFSpecial(word, run);
             }
         },
         "<PPN><PLN><NLN><HNP><HNL>"},
        {"a merge token", [&](ICFExportRun& run) {
             TextWordSpecial word(TextWordMergeToken);
             word.setText("\xABName\xBB");
             ICFExportMethods::writeICFSpecial(word, run);
             TextWordSpecial shortWord(TextWordMergeToken);
             // When nothing lies between the two bracket bytes, nothing is written: only the first
             // word's ITR appears.
             shortWord.setText("\xAB\xBB");
             ICFExportMethods::writeICFSpecial(shortWord, run);
         },
         "<ITRName|>"},
        {"a shading of white, black and a quarter grey, then borders",
         [&](ICFExportRun& run) {
             for (float white : {1.0f, 0.0f, 0.75f}) {
                 Border border;
                 border.setFillColor(kit::Color::colorWithGray(white));
                 // Each shading is written as 100 minus the white level as a percentage: white 1.0
                 // gives 0, black 0.0 gives 100, and 0.75 gives 25. A PBC token follows each one.
                 ICFExportMethods::writeICF(border, run);
             }
             Border top;
             top.setTopStyle(1);
             ICFExportMethods::writeICF(top, run);
             Border left;
             left.setLeftStyle(1);
             left.setLeftColor(kit::Color::colorWithDeviceRed(1, 0, 0));
             // The left border's red shows up as 09, the same value that BCL writes for red.
             ICFExportMethods::writeICF(left, run);
         },
         "<SHD1|0|00|><PBC><SHD1|100|00|><PBC><SHD1|25|00|><PBC><PBC1000|0|00|00|00|00|><PBC 100|0|00|09|00|00|>"},
    };
    for (const Fragment& fragment : fragments) {
        Writer writer(*document_);
        // The fragment writes straight into the run, without a document walk, so only its own
        // tokens appear.
        fragment.write(writer.run);
        EXPECT_EQ(writer.text(), fragment.expected) << fragment.what;
    }
}

TEST_F(ICFExport, CharacterDifferencesAreWrittenAgainstTheFormatLastWritten)
{
    struct Case {
        // Tracking and vertical offset are given in points; the expected values are in twips.
        float tracking, vertical;
        const char* expected;
    } cases[] = {
        {0.5f, 0, "<KER1|10|>"},
        {-1.0f, 0, "<KER0|20|>"},
        {0, -3.0f, "<SBS60|>"},
        {0, 2.0f, "<SPS40|>"},
        // Out of reach: held within the integers.
        {-1e30f, 0, "<KER0|2147483647|>"},
        {0, -1e30f, "<SBS2147483647|>"},
    };
    for (const Case& c : cases) {
        Writer writer(*document_);
        std::unique_ptr<StyleChar> plain = tracked(0);
        // The diff is measured against the style held by the context, so the context starts each
        // case at zero tracking and zero offset.
        writer.run.context().setCharStyle(plain.get());
        std::unique_ptr<StyleChar> changed = tracked(c.tracking, c.vertical);
        ICFExportMethods::writeICFStyleDiffs(changed.get(), writer.run);
        EXPECT_EQ(writer.text(), c.expected) << c.tracking << " " << c.vertical;
    }
    // Back to none: the ends of tracking and offset.
    Writer writer(*document_);
    std::unique_ptr<StyleChar> moved = tracked(2.0f, 3.0f);
    writer.run.context().setCharStyle(moved.get());
    std::unique_ptr<StyleChar> plain = tracked(0);
    // Going from 2 and 3 points back to zero writes only the end tokens, one for tracking and one
    // for each offset direction, with no amounts.
    ICFExportMethods::writeICFStyleDiffs(plain.get(), writer.run);
    EXPECT_EQ(writer.text(), "<EKR><EBS><EPS>");
}

TEST_F(ICFExport, EachUnderlineKindIsSwitchedUnderAModeOfItsOwnKind)
{
    std::unique_ptr<StyleChar> none = tracked(0);
    std::unique_ptr<StyleChar> doubled = tracked(0);
    doubled->setDoubleUnderline(true);
    std::unique_ptr<StyleChar> single = tracked(0);
    single->setUnderline(true);
    std::unique_ptr<StyleChar> word = tracked(0);
    word->setWordUnderline(true);
    word->setBoldface(true);
    Writer writer(*document_);
    // writeICFSpecialStyleDiffs compares against the context's style. The test moves the context
    // on itself after each call, so every diff starts from the style just written.
    writer.run.context().setCharStyle(none.get());
    ICFExportMethods::writeICFSpecialStyleDiffs(doubled.get(), writer.run);
    writer.run.context().setCharStyle(doubled.get());
    // Double to single: the single kind on, the double kind off, each
    // under its own mode, so that the new underline stays on.
    ICFExportMethods::writeICFSpecialStyleDiffs(single.get(), writer.run);
    writer.run.context().setCharStyle(single.get());
    // Single to word underline with bold: BBT turns bold on, then the single kind is ended under
    // its mode and the word kind is started under mode 0.
    ICFExportMethods::writeICFSpecialStyleDiffs(word.get(), writer.run);
    EXPECT_EQ(writer.text(), "<SUM0|3|><BUL0|2|>"
                             "<SUM0|2|><BUL0|1|><SUM0|3|><EUL>"
                             "<BBT><SUM0|2|><EUL><SUM0|0|><BUL1|1|>");
}

TEST_F(ICFExport, TabStopsInTheRulerAndInTheFixedPlaces)
{
    struct Case {
        std::vector<StyleTabStop> stops;
        bool absolute;
        std::string rul;
        // The bit numbers are in tenths of a point from the page edge. Positions past 255 aren't
        // marked.
        std::vector<int> bits; // the bitmap entries marked
        std::string ntbEnd;
    };
    const std::vector<Case> cases = {
        // Positions from the left margin (72) in the ruler, from the page
        // edge in the fixed places.
        {{{300.0f, 0, 0}}, false, "<RUL 0|1|6000|L|>", {51}, "1|7440|>"},
        // Past 255 tenths: listed, not in the bitmap.
        {{{1800.0f, 2, '.'}}, false, "<RUL 0|1|36000|R|.|>", {}, "1|37440|>"},
        {{{36.0f, 1, 0}, {72.0f, 3, 0}}, true, "<RUL 1|2|720|1440|C|D|>", {5, 10}, "2|720|1440|>"},
    };
    for (const Case& c : cases) {
        StyleParagraph style;
        style.setTabs(c.stops.data(), int(c.stops.size()));
        style.setAbsoluteTabs(c.absolute);
        Writer writer(*document_);
        ICFExportMethods::writeICFTabs(style, writer.run);
        const std::string text = writer.text();
        // An rfind starting at position 0 succeeds only if the text begins with the ruler token.
        ASSERT_EQ(text.rfind(c.rul, 0), 0u) << text;
        const std::size_t ntb = text.find("<NTB");
        ASSERT_NE(ntb, std::string::npos) << text;
        unsigned bytes[32] = {};
        for (int bit : c.bits)
            bytes[bit / 8] |= 0x80u >> (bit % 8);
        std::string bitmap;
        for (unsigned byte : bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            bitmap += std::string(hex) + "|";
        }
        // The map starts right after the four characters "<NTB".
        EXPECT_EQ(text.substr(ntb + 4, bitmap.size()), bitmap) << text;
        EXPECT_EQ(text.substr(text.size() - c.ntbEnd.size()), c.ntbEnd) << text;
    }
}

TEST_F(ICFExport, FortyFiveStopsAreAllInTheRulerAndTheFirstFortyInTheFixedPlaces)
{
    std::vector<StyleTabStop> stops;
    for (int i = 0; i < 45; ++i)
        stops.push_back({float(10 * (i + 1)), short(i % 2 ? 2 : 0), 0});
    StyleParagraph style;
    style.setTabs(stops.data(), int(stops.size()));
    Writer writer(*document_);
    ICFExportMethods::writeICFTabs(style, writer.run);
    const std::string text = writer.text();
    // The first stop is 10 × 20 = 200 twips and the last is 450 × 20 = 9000, so all 45 stops reach
    // the ruler.
    EXPECT_NE(text.find("<RUL 0|45|200|"), std::string::npos) << text;
    EXPECT_NE(text.find("|9000|L|R|"), std::string::npos) << text;
    // The places: 20 kind pairs, 40 leaders, the count 40, and 40 positions
    // ending with the 40th stop's (400 + 72 points).
    EXPECT_NE(text.find(repeat("02|", 20) + repeat("00|", 40) + "40|1640|"), std::string::npos) << text;
    // The 40th stop is at 400 points; adding 72 gives 472 × 20 = 9440 twips, so stops 41 to 45 are
    // left out of the fixed places.
    EXPECT_EQ(text.substr(text.size() - 6), "9440|>") << text;
}

TEST_F(ICFExport, WidowControlIsWrittenOnlyWhenItChanges)
{
    // A single Writer is used for all the settings, so each one is compared with the previous
    // setting held in the context.
    Writer writer(*document_);
    // The repeated 3 and the repeated 0 must each produce only one token.
    for (short widow : {3, 3, 0, 0, 2, -1, -2}) {
        StyleParagraph style;
        style.setWidowControl(widow);
        ICFExportMethods::writeICFCharacteristics(style, writer.run);
    }
    const std::string text = writer.text();
    std::string widows;
    for (const char* code : {"<WOY>", "<WON>", "<KEP>", "<KWN>"})
        for (std::size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1))
            widows += code;
    EXPECT_EQ(count(text, "<WOY>"), 1u) << text;
    EXPECT_EQ(count(text, "<WON>"), 1u) << text;
    EXPECT_LT(text.find("<WOY>"), text.find("<WON>")) << text;
    EXPECT_LT(text.find("<WON>"), text.find("<KEP>")) << text;
    EXPECT_LT(text.find("<KEP>"), text.find("<KWN>")) << text;
}

TEST_F(ICFExport, NoFontWritesNothingAndAHugeSizeNoPitch)
{
    Writer writer(*document_);
    // No font at all: nothing to say (a run shown in its paragraph's font),
    // not a font of size 0 that a reader takes for lost.
    ICFExportMethods::writeICFCharacteristics(nullptr, writer.run);
    EXPECT_TRUE(writer.stream.data()->empty()) << writer.text();
    // At 144 points the size is 2880 twips and the pitch is written as 0.
    ICFExportMethods::writeICFCharacteristics(font("Helvetica", 144), writer.run);
    const std::string text = writer.text();
    EXPECT_EQ(text.find("<SPF0|0|0|0|2880|"), 0u) << text;
    // Numbers out of reach stay within the integers.
    EXPECT_EQ(ICFExportMethods::twips(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(ICFExportMethods::twips(std::numeric_limits<float>::infinity()), 0);
    // The finite overflow is capped at 200000000, not at the int maximum that toInt gives for a
    // double.
    EXPECT_EQ(ICFExportMethods::twips(1e30f), 200000000);
    EXPECT_EQ(ICFExportMethods::toInt(1e300), std::numeric_limits<int>::max());
    // Tenths are points / 7.2, truncated: 72 gives 10, and 36.5 gives 5.07, so 5.
    EXPECT_EQ(ICFExportMethods::tenths(72.0f), 10);
    EXPECT_EQ(ICFExportMethods::tenths(36.5f), 5);
    EXPECT_EQ(ICFExportMethods::twips(36.5f), 730);
}

// ---- Paragraphs.

TEST_F(ICFExport, TabWordsAfterARightTabCloseItFirst)
{
    TextParagraph* p = setWords(0, {});
    // Two right tabs, then a left tab, then a kind-1 tab, all at 100 points.
    for (short kind : {2, 2, 0, 1}) {
        TextWordSpecial* tab = addSpecial(0, TextWordTab);
        tab->setTab(kind, 100.0f, 0);
    }
    Writer writer(*document_);
    for (int w = 0; w < p->wordCount(); ++w)
        ICFExportMethods::writeICF(*p->wordAtIndex(w), writer.run);
    // Tab at 72 + 100 points, the word at the margin.
    EXPECT_EQ(writer.text(), "<AFR46|23|10|3440|1440|><EAT><AFR46|23|10|3440|1440|><EAT><TAB><CTB><TAB>");
}

TEST_F(ICFExport, ParagraphsNameTheirStyleOnceAndEndBetweenEachOther)
{
    StyleParagraphNamed* body = named("Body");
    setWords(0, {{"one"}, {"two"}})->setBasedOnStyle(body);
    setWords(1, {{"three"}})->setBasedOnStyle(body);
    setWords(2, {{"four"}});
    // Paragraph 2 gets a copy of the style, with no base, so it is the only one to leave Body.
    paragraph(2)->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
    // Clearing the base is what makes the writer end the Body reference with STF.
    paragraph(2)->paragraphStyle()->setBasedOnStyle(nullptr);
    const std::string text = readable(exportICF());
    // One reference for the two paragraphs alike, "STF" on leaving it; a
    // space between words, "HNL" between paragraphs, none at the end.
    EXPECT_EQ(count(text, "<STYBody|"), 1u) << text;
    EXPECT_NE(text.find("one two"), std::string::npos) << text;
    EXPECT_NE(text.find("<STFBody|"), std::string::npos) << text;
    EXPECT_LT(text.find("three"), text.find("<STFBody|")) << text;
    EXPECT_EQ(count(text, "<HNL>"), 2u) << text;
    // The text ends with the last word, with no paragraph end after it.
    EXPECT_EQ(text.substr(text.size() - 4), "four") << text;
    // Every paragraph carries its full format.
    EXPECT_EQ(count(text, "<ERJ>"), 3u + 1u) << text;
}

// A paragraph whose format starts it in the next column (here on a new
// page): the format has only the page break that ends a paragraph, so the
// paragraph before ends with it, once, also where it ends with a page break
// of its own; the program's own code marks it as a column break.
TEST_F(ICFExport, APageBreakBeforeAParagraphEndsTheOneBefore)
{
    setWords(0, {{"one"}});
    setWords(1, {{"two"}});
    setWords(2, {{"three"}});
    addSpecial(2, TextWordPageBreak);
    setWords(3, {{"four"}});
    // Column start 3 is set on paragraphs 1 and 3. Paragraph 2 already ends with its own page
    // break, so it must not get a second one.
    paragraph(1)->paragraphStyle()->setColumnStart(3);
    paragraph(3)->paragraphStyle()->setColumnStart(3);
    const std::string text = readable(exportICF());
    // The break before paragraph 1 ends paragraph 0 with HNC and then HNP.
    EXPECT_NE(text.find("one<HNC><HNP>"), std::string::npos) << text;
    EXPECT_EQ(count(text, "<HNC>"), 1u) << text;
    EXPECT_NE(text.find("two<HNL>"), std::string::npos) << text;
    EXPECT_NE(text.find("three<HNP>"), std::string::npos) << text;
    EXPECT_EQ(count(text, "<HNP>"), 2u) << text;
    EXPECT_EQ(count(text, "<HNL>"), 1u) << text;
}

TEST_F(ICFExport, AStyleIsWrittenAfterItsBaseAndALoopInNumberOrder)
{
    StyleParagraphNamed* quote = named("Quote");
    StyleParagraphNamed* body = named("Body");
    StyleParagraphNamed* left = named("Left");
    StyleParagraphNamed* right = named("Right");
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    quote->setBasedOnStyle(body);
    left->setBasedOnStyle(right);
    right->setBasedOnStyle(left);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    Writer writer(*document_);
    RTFContext& context = writer.run.context();
    // The base numbered after the style based on it.
    context.addStyle(quote, 1);
    context.addStyle(body, 2);
    // Right and Left are based on each other. Such a loop has no base-first order, so the two
    // styles come out in number order, and each names the other as its base.
    context.addStyle(right, 3);
    context.addStyle(left, 4);
    ICFExportMethods::writeICFStylesheet(writer.run);
    const std::string text = writer.text();
    const std::size_t bodyAt = text.find("<SYTBody|2|");
    const std::size_t quoteAt = text.find("<SYTQuote|1|<SBOBody|2|>");
    ASSERT_NE(bodyAt, std::string::npos) << text;
    ASSERT_NE(quoteAt, std::string::npos) << text;
    EXPECT_LT(bodyAt, quoteAt) << text;
    const std::size_t rightAt = text.find("<SYTRight|3|<SBOLeft|4|>");
    const std::size_t leftAt = text.find("<SYTLeft|4|<SBORight|3|>");
    ASSERT_NE(rightAt, std::string::npos) << text;
    ASSERT_NE(leftAt, std::string::npos) << text;
    EXPECT_LT(rightAt, leftAt) << text;
}

TEST_F(ICFExport, FramingBytesInNamesAndTextBecomeCharacterTokens)
{
    // The name holds an ESC and a 0x1F, two bytes that would otherwise look like framing.
    StyleParagraphNamed* style = named(std::string("Ev\x1Bil\x1F"));
    setWords(0, {{std::string("a\x1E" "b")}, {"caf\xDD"}})->setBasedOnStyle(style);
    const std::string bytes = exportICF();
    const std::string text = readable(bytes);
    EXPECT_NE(text.find("<SYTEv<UCS1B>il<UCS1F>|"), std::string::npos) << text;
    EXPECT_NE(text.find("a<UCS1E>b"), std::string::npos) << text;
    // No raw ESC but those that begin tokens, no byte of 0x80 or above.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0x1B) {
            // At the last index, bytes[i + 1] reads the string's terminating zero, so the check
            // fails rather than reading past the end.
            EXPECT_EQ(bytes[i + 1], 0x1D) << i;
        }
        // No byte at or above 0x80 may appear, so "caf\xDD" has to go out as a token too.
        EXPECT_LT(static_cast<unsigned char>(bytes[i]), 0x80u) << i;
    }
}

TEST_F(ICFExport, HeaderTextStandsBetweenItsMarkersAndLeavesTheFormatAsItWas)
{
    auto header = std::make_shared<TextItem>();
    ASSERT_NE(header->initFlow(), nullptr);
    header->setFrame(kit::makeRect(72, 36, 468, 24), false);
    // The header item gets master flags 2, which in the expected output shows up as HF2's
    // 00|0|10|10|0|1.
    header->setMasterFlags(2);
    header->flow()->firstParagraph()->paragraphStyle()->setFont(times_);
    header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Running"));
    // A marker in its own header's text (a damaged document) is skipped.
    auto inside = std::make_unique<TextWordSpecial>(TextWordHeaderMarker);
    // This marker refers to its own header through a raw pointer; the outer marker below uses a
    // shared pointer.
    inside->setObjectReference(header.get());
    header->flow()->firstParagraph()->addWord(std::move(inside));
    const StyleChar* bold = charStyle(font("Helvetica-Bold", 12), StyleBoldFlag);
    setWords(0, {{"before", bold}});
    addSpecial(0, TextWordHeaderMarker)->setObjectReference(std::static_pointer_cast<kit::Object>(header));
    paragraph(0)->addWord(std::make_unique<TextWord>("after"));
    const std::string text = readable(exportICF());
    EXPECT_EQ(count(text, "<HF2"), 1u) << text;
    const std::size_t hf2 = text.find("<HF200|0|10|10|0|1|>");
    ASSERT_NE(hf2, std::string::npos) << text;
    const std::size_t running = text.find("Running", hf2);
    // 24 points of frame height is 480 twips.
    const std::size_t hfx = text.find("<HFX4|09|480|0|>", hf2);
    ASSERT_NE(running, std::string::npos) << text;
    ASSERT_NE(hfx, std::string::npos) << text;
    EXPECT_LT(running, hfx) << text;
    // Bold was in force before the header and is still after it: the word
    // after the marker changes nothing.
    EXPECT_EQ(text.substr(hfx + 16), "after") << text;
}

// ---- Tables.

TEST_F(ICFExport, TablesWriteTheirSetUpRowsAndCells)
{
    setWords(0, {{"before"}});
    auto owned = std::make_unique<TableDefinition>();
    // Three columns of 72 points each, from 72 to 288 points.
    owned->setMargins({{72.0f, 144.0f}, {144.0f, 216.0f}, {216.0f, 288.0f}});
    TableDefinition* table = flow_->addTable(std::move(owned));
    TableRow* row = table->addRow();
    row->setColumnCount(3);
    for (int c = 0; c < 3; ++c) {
        auto cell = std::make_unique<TableParagraph>(table, 0, c);
        cell->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
        if (c == 1)
            cell->paragraphStyle()->makeBorder()->setTopStyle(1);
        cell->addWord(std::make_unique<TextWord>())->setText(("c" + std::to_string(c)).c_str());
        flow_->addParagraph(std::move(cell));
    }
    const std::string text = readable(exportICF());
    // The cell edges are given first in tenths, 10|20|30|40 (72 / 7.2 and so on), then in twips,
    // 1440 to 5760.
    const std::size_t cds = text.find("<CDS0a|3|10|20|0|20|30|0|30|40|0|1440|2880|0|2880|4320|0|4320|5760|0|>");
    ASSERT_NE(cds, std::string::npos) << text;
    const std::size_t bcm = text.find("<BCM>", cds);
    // One row token carrying the three cells' borders (automatic height).
    const std::size_t bro = text.find("<BRO3|0|0|00|1000|00|0|>", bcm);
    ASSERT_NE(bro, std::string::npos) << text;
    EXPECT_EQ(count(text, "<BRO"), 1u) << text;
    EXPECT_EQ(count(text, "<BCO"), 3u) << text;
    EXPECT_NE(text.find("<BCO2|"), std::string::npos) << text;
    // The text before the table ends with HNL; the cells with HCB; the
    // table ends with the flow.
    EXPECT_LT(text.find("before<HNL>"), cds) << text;
    EXPECT_EQ(count(text, "<HCB>"), 3u) << text;
    EXPECT_EQ(count(text, "<HNL>"), 1u) << text;
    // The flow ends with the last cell, so the table closes with HCB and ECM and no HNL.
    EXPECT_EQ(text.substr(text.size() - 10), "<HCB><ECM>") << text;
}

// ---- The word processor's page set-up.

TEST_F(ICFExport, PageSetUpAndSectionInformation)
{
    // Format 7 is one the writer doesn't know, and it is written as the plain one.
    document_->pageList().setPageNumberFormat(7);
    TextDocument::NumberingLevel level;
    level.prefix = "(";
    level.suffix = ")";
    level.start = 3;
    level.displayType = 2;
    struct Case {
        int levels;
        std::string pnd;
    } cases[] = {{0, ""}, {1, "<PND1|3|(|2|0|)|0|>"}};
    for (const Case& c : cases) {
        // The second level is the one with prefix "(", start 3 and display 2. A count of 0 leaves
        // out PND; a count of 1 writes it.
        document_->settings().setParagraphNumbering({TextDocument::NumberingLevel{}, level}, c.levels);
        Writer writer(*document_);
        ICFExportMethods::writeICFDocumentInfo(*document_, writer.run);
        const std::string text = writer.text();
        // 612 × 792 points gives 12240 × 15840 twips.
        EXPECT_EQ(text.rfind("<PGW85|12240|><RSM0|0|10|75|1440|10800|><SFL0|0|66|54|15840|12960|>"
                             "<STP0|6|1440|><SBP6|1440|><POR0|><WON>",
                             0),
                  0u)
            << text;
        // An unknown page number format is the plain one.
        EXPECT_NE(text.find("<PNT0|0|><SPN0|0|1|0|0|>"), std::string::npos) << text;
        const std::size_t fbm = text.find("<FBM");
        ASSERT_NE(fbm, std::string::npos) << text;
        // PND, when it is written, is the last thing after FBM.
        EXPECT_EQ(text.substr(text.find('>', fbm) + 1), c.pnd) << text;
    }
}

// ---- Faults of the writer's old state.

TEST_F(ICFExport, ADocumentOtherThanTheMainOneWritesItsOwnMargins)
{
    // The main document has 72-point margins; the written one 144.
    auto other = std::make_unique<LayoutDocument>(delegate_.get());
    other->pageList().setPageSize(kit::makeSize(612, 792));
    other->pageList().setPaperSize(kit::makeSize(612, 792));
    other->pageList().setMasterPage(std::make_unique<Page>());
    auto master = std::make_unique<TextItem>();
    // This document's text frame starts at 144 points and is 324 points wide, so its right side
    // lies 612 − 468 = 144 points from the edge.
    master->setFrame(kit::makeRect(144, 72, 324, 648), false);
    master->setTextType(1);
    master->setAutoFlowText(true);
    master->setMasterFlags(3);
    master->setName(std::string("MainText"));
    other->masters().addMasterItem(std::move(master));
    other->pageList().addPages(1, 0);
    StyleParagraph style;
    style.setIndentLeft(36.0f);
    Writer writer(*other);
    // The document written is the other one, not the main one.
    ICFExportMethods::writeICFNonRenewableCharacteristics(style, writer.run);
    TextWordSpecial tab(TextWordTab);
    tab.setTab(2, 100.0f, 0);
    ICFExportMethods::writeICFSpecial(tab, writer.run);
    // 36 + 144 points from the edge; the right side 612 - 468.
    EXPECT_EQ(writer.text(), "<IPS5|5|3600|3600|2880|><AFR46|33|20|4880|2880|>");
    // The main document is still the fixture's, so the margins came from the document written and
    // not from the main document.
    ASSERT_EQ(delegate_->mainDocument(), document_.get());
}

TEST_F(ICFExport, TwoWritesInARowGiveTheSameBytes)
{
    auto header = std::make_shared<TextItem>();
    ASSERT_NE(header->initFlow(), nullptr);
    header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Head"));
    setWords(0, {{"text"}});
    addSpecial(0, TextWordHeaderMarker)->setObjectReference(std::static_pointer_cast<kit::Object>(header));
    const std::string first = exportICF();
    EXPECT_FALSE(first.empty());
    // Writing the same document again gives the same bytes, so the first write, header included,
    // leaves nothing behind that changes the second.
    EXPECT_EQ(exportICF(), first);
}

// ---- Pictures.

class ICFPictures : public ICFExport {
protected:
    void SetUp() override
    {
        ICFExport::SetUp();
        // The picture writer gets streams through pasteboard converters, which must be registered
        // before any picture is written.
        ICFExportMethods::registerServices();
    }
    void TearDown() override
    {
        // Clearing the converters keeps a test's converters from being used by the next test.
        kit::Pasteboard::removeAllConverters();
        ICFExport::TearDown();
    }
};

TEST_F(ICFPictures, APlacedPictureIsWrittenWithItsPositionAndItsStream)
{
    const std::string tiff = tinyTIFF();
    const std::string path = folder_ + "/picture.tiff";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, tiff));
    std::shared_ptr<PlacedItem> item = PlacedItem::initWithContentsOfFile(path, false);
    ASSERT_NE(item, nullptr);
    item->setFrame(kit::makeRect(36, 720, 144, 72));
    item->setHasLine(false);
    item->setHasFill(false);
    Writer writer(*document_);
    Page page;
    page.addItems(item, false);
    ICFExportMethods::writeICFPlacedGraphicInfo(page, writer.run);
    const std::string text = writer.text();
    // On the page (1), the distances at 20 to 23.
    EXPECT_EQ(text.rfind("<APO02|1|4|4|2|0|2880|1440|720|14400|0|0|0|0|0000|0||||0|0|0|0|>"
                         "<PDS0|1|720|14400|2880|1440|><PCT",
                         0),
              0u)
        << text;
    std::string hex;
    for (unsigned char c : tiff) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    // The picture's stream is the file's bytes in lowercase hex, followed directly by APF.
    EXPECT_EQ(text.substr(text.find("<PCT") + 4), hex + "><APF>");
}

TEST_F(ICFPictures, APictureHeldOnlyInTheDocumentGoesThroughATemporaryTIFF)
{
    const std::string tiff = tinyTIFF();
    std::shared_ptr<PlacedItem> item = PlacedItem::initFromStream(tiff);
    ASSERT_NE(item, nullptr);
    item->setFrame(kit::makeRect(0, 0, 10, 10));
    std::string temporary;
    {
        Writer writer(*document_);
        // The item has only the stream in memory, with no file of its own, so pictureFileOf writes
        // a temporary TIFF.
        std::optional<ICFPicture> picture = ICFExportMethods::pictureFileOf(*item, writer.run);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->code, "502");
        EXPECT_TRUE(picture->temporary);
        temporary = picture->path;
        EXPECT_EQ(kit::FileManager::pathExtension(temporary), "tiff");
        EXPECT_TRUE(kit::FileManager::fileExistsAtPath(temporary));
        // The same pixels, uncompressed.
        std::optional<std::string> written = kit::FileManager::contentsAtPath(temporary);
        ASSERT_TRUE(written);
        auto rep = kit::BitmapImageRep::imageRepWithData(*written);
        ASSERT_NE(rep, nullptr);
        auto original = kit::BitmapImageRep::imageRepWithData(tiff);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rep->bitmapData()), rep->bytesPerRow() * 2),
                  std::string(reinterpret_cast<const char*>(original->bitmapData()), original->bytesPerRow() * 2));
        ICFExportMethods::writeICFPicture(*picture, writer.run);
        // Writing a temporary picture deletes its file.
        EXPECT_FALSE(kit::FileManager::fileExistsAtPath(temporary));
        EXPECT_NE(writer.text().find("<PCT4"), std::string::npos);
    }
    // A temporary picture a failed write left listed goes with its run.
    {
        Writer writer(*document_);
        // This picture is never written, so the file is still there until the Writer, and with it
        // the run, goes out of scope.
        std::optional<ICFPicture> picture = ICFExportMethods::pictureFileOf(*item, writer.run);
        ASSERT_TRUE(picture);
        temporary = picture->path;
        EXPECT_TRUE(kit::FileManager::fileExistsAtPath(temporary));
    }
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(temporary));
}

TEST_F(ICFPictures, AnInlinePictureWritesItsSizeAndNaturalSize)
{
    std::unique_ptr<TextWordSpecial> word =
        TextWordSpecial::initFromSourceFileName(InlineImage::Source::data(tinyTIFF()), false);
    ASSERT_NE(word, nullptr);
    auto* item = dynamic_cast<PlacedItem*>(word->graphicItem());
    ASSERT_NE(item, nullptr);
    item->setFrame(kit::makeRect(0, 0, 100, 50));
    // The frame of 100 × 50 points gives the written size of 2000 × 1000 twips.
    word->setScale(0.5f, 0.0f);
    Writer writer(*document_);
    ICFExportMethods::writeICFSpecial(*word, writer.run);
    const std::string text = writer.text();
    EXPECT_EQ(text.rfind("<PDS0|0|0|0|2000|1000|4000|1000|><PCT", 0), 0u) << text;
    EXPECT_EQ(text.find("APO"), std::string::npos) << text;
}

TEST_F(ICFPictures, PicturesOfAPageWhereNoParagraphBeginsAreStillWritten)
{
    // Two pages are added, for three pages in all. Pictures go on pages 1 and 2, where no
    // paragraph begins.
    document_->pageList().addPages(2, 1);
    ASSERT_EQ(document_->pageList().numPages(), 3);
    const std::string path = folder_ + "/picture.tiff";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, tinyTIFF()));
    for (int page : {1, 2}) {
        std::shared_ptr<PlacedItem> item = PlacedItem::initWithContentsOfFile(path, false);
        ASSERT_NE(item, nullptr);
        item->setFrame(kit::makeRect(100, 100 + page, 20, 20));
        document_->pageList().pageAt(page)->addItems(item, false);
    }
    // The whole text stands on the first page.
    setWords(0, {{"text"}});
    const std::string text = readable(exportICF());
    EXPECT_EQ(count(text, "<APO"), 2u) << text;
    // The frames' tops at 101 and 102 points give 2020 and 2040 twips.
    EXPECT_NE(text.find("|2020|"), std::string::npos) << text;
    EXPECT_NE(text.find("|2040|"), std::string::npos) << text;
}

TEST_F(ICFPictures, APictureStreamIsEmbeddedOnlyWhenItIsPlainText)
{
    struct Case {
        const char* what;
        std::optional<std::string> answer;
        bool embedded;
    } cases[] = {
        {"hex digits", std::string("00ff"), true},
        {"a framing byte", std::string("00\x1E"), false},
        {"a byte above ASCII", std::string("\xE9"), false},
        {"no answer", std::nullopt, false},
    };
    const std::string path = folder_ + "/picture.tiff";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, tinyTIFF()));
    for (const Case& c : cases) {
        // Each case registers its own converter, so the answer returned is the one for that case.
        kit::Pasteboard::removeAllConverters();
        kit::Pasteboard::registerConverter(ICFExportMethods::MSGPboardType, ICFExportMethods::ASCIIMSGPboardType,
                                           [&](const std::string& message) {
                                               // The message is the picture's code and its path,
                                               // joined by one space.
                                               EXPECT_EQ(message, "502 " + path);
                                               return c.answer;
                                           });
        Writer writer(*document_);
        ICFExportMethods::writeICFPicture(ICFPicture{path, "502", false}, writer.run);
        // Only an answer made entirely of plain text is embedded, as is. An answer with a framing
        // byte, a high byte or no answer at all writes nothing, not even an empty PCT.
        EXPECT_EQ(writer.text(), c.embedded ? "<PCT" + *c.answer + ">" : "") << c.what;
    }
    // Another message of the same type (an imported graphic's) gets no
    // stream from ours.
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage("502:" + path));
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage("502 " + folder_ + "/absent.tiff"));
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage("502 " + folder_));
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage("502 /dev/zero"));
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage(" 502 " + path));
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage("5020000000000 " + path));
    EXPECT_TRUE(ICFExportMethods::pictureStreamForMessage("502 " + path));
}

} // namespace

namespace {

// Every code the writer writes, in a document of every feature, is a code
// of the format's vocabulary or one of those only this writer writes.
TEST_F(ICFExport, EveryCodeWrittenIsACodeOfTheFormat)
{
    // This test registers the services itself, because it runs on the plain ICFExport fixture; the
    // converters are removed again right after the write.
    PlacedItem::initialize();
    ICFExportMethods::registerServices();
    buildEveryFeature();
    const std::string bytes = exportICF();
    kit::Pasteboard::removeAllConverters();
    const auto writerOnly = icfWriterOnlyCodes();
    std::set<std::string> codes;
    // Each token begins with ESC GS followed by a three-character code. The assertion makes sure
    // all three characters are present.
    for (std::size_t at = bytes.find("\x1B\x1D"); at != std::string::npos; at = bytes.find("\x1B\x1D", at + 2)) {
        ASSERT_LE(at + 5, bytes.size());
        codes.insert(bytes.substr(at + 2, 3));
    }
    for (const std::string& code : codes) {
        const bool known = isICFGroupCode(code) ||
                           std::find(writerOnly.begin(), writerOnly.end(), std::string_view(code)) != writerOnly.end();
        EXPECT_TRUE(known) << code;
    }
    // The document's features all reached the file.
    for (const char* code : {"FDT", "SYT", "SBO", "SEP", "PGW", "PND", "STY", "STF", "SPF", "BBT", "ITO", "BCL", "SUM",
                             "BUL", "BCA", "BRJ", "RUL", "NTB", "KEP", "LNH", "SBF", "SAF", "IPS", "PGN", "EPN", "DTF",
                             "ITR", "PPN", "NLN", "HNP", "TAB", "HF2", "HFX", "CDS", "BCM", "BRO", "BCO", "HCB", "ECM",
                             "PBC", "SHD", "APO", "PDS", "PCT", "APF", "UCS"})
        EXPECT_EQ(codes.count(code), 1u) << code;
}

} // namespace

namespace {

TEST_F(ICFExport, AStretchOfParagraphsBetweenTwoTextPoints)
{
    const StyleChar* bold = charStyle(font("Helvetica-Bold", 12), StyleBoldFlag);
    setWords(0, {{"skipped"}, {"from", bold}, {"here"}});
    setWords(1, {{"whole"}});
    setWords(2, {{"cut"}, {"off"}});
    // The start point is word 1, character 2, of paragraph 0, so writing begins at "om" of "from".
    // The end point is word 0, character 2, of paragraph 2, so writing stops after "cu".
    const textPoint from{0, 1, 2};
    const textPoint to{2, 0, 2};
    Writer writer(*document_);
    for (int p = 0; p <= 2; ++p)
        ICFExportMethods::writeICF(*paragraph(p), from, to, writer.run);
    const std::string text = writer.text();
    // The first paragraph names its format and ends it with "STE"; the
    // letters from the start point, in the format in force there.
    const std::size_t ste = text.find("<STE>");
    ASSERT_NE(ste, std::string::npos) << text;
    EXPECT_EQ(text.find("skipped"), std::string::npos) << text;
    const std::size_t om = text.find("om here<HNL>", ste);
    ASSERT_NE(om, std::string::npos) << text;
    // The bold that is in force at the start point is written before the first letters, after the
    // format's STE.
    EXPECT_NE(text.rfind("<BBT>", om), std::string::npos) << text;
    EXPECT_LT(ste, text.rfind("<BBT>", om)) << text;
    // Paragraphs formatted alike write only what is not renewed; the last
    // ends at the end point, without a paragraph end.
    EXPECT_EQ(count(text, "<STE>"), 1u) << text;
    EXPECT_NE(text.find("whole<HNL>"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "cu") << text;
}

} // namespace

namespace {

TEST_F(ICFExport, LineHeightsAreMeasuredAsTheReaderMeasuresThem)
{
    // The natural height has to be positive, or the automatic cases below would expect a height of
    // zero.
    const float natural = helvetica_->naturalHeight();
    ASSERT_GT(natural, 0.0f);
    // Relative spacing goes out as itself, in half lines, after the height
    // it multiplies.
    struct Case {
        float leading, spacing;
        int twips;
        const char* relative;
    } cases[] = {
        {StyleAutoLeading, 1.0f, 0, nullptr},
        {StyleAutoLeading, 2.0f, 0, "<RSP0|4|>"},
        {StyleAutoLeading, 1.5f, 0, "<RSP0|3|>"},
        {StyleAutoLeading, 1.15f, 0, "<RSP0|2.3|>"},
        // Automatic with 6 points more: from the natural height, not the
        // x-height.
        {StyleAutoLeading + 6.0f, 1.0f, ICFExportMethods::toInt(20.0 * (double(natural) + 6.0)), nullptr},
        {StyleAutoLeading + 6.0f, 1.5f, ICFExportMethods::toInt(20.0 * (double(natural) + 6.0)), "<RSP0|3|>"},
        // A fixed height is fixed: the spacing multiplies it.
        {14.0f, 1.0f, 280, nullptr},
        {14.0f, 1.5f, 420, nullptr},
    };
    for (const Case& c : cases) {
        StyleParagraph style;
        style.setFont(helvetica_);
        style.setLeading(c.leading);
        style.setLineSpacing(c.spacing);
        Writer writer(*document_);
        ICFExportMethods::writeICFCharacteristics(style, writer.run);
        const std::string text = writer.text();
        const std::size_t height = text.find("<LNH" + std::to_string(c.twips) + "|>");
        EXPECT_NE(height, std::string::npos) << c.leading << " " << c.spacing << ": " << text;
        if (c.relative) {
            // The relative spacing must come after the LNH height it multiplies.
            EXPECT_GT(text.find(c.relative), height) << c.leading << " " << c.spacing << ": " << text;
        } else {
            EXPECT_EQ(text.find("<RSP"), std::string::npos) << c.leading << " " << c.spacing << ": " << text;
        }
    }
}

TEST_F(ICFExport, SpacingIndentsAndABulletAreWrittenInEveryParagraph)
{
    StyleParagraph style;
    style.setSpaceBefore(6.0f);
    style.setIndents(18.0f, 0.0f, 0.0f);
    style.makeBullet("-", helvetica_, 9.0f, 0.0f, nullptr);
    Writer writer(*document_);
    ICFExportMethods::writeICFNonRenewableCharacteristics(style, writer.run);
    // The bullet's gap comes off the first line; its tab stands inside the
    // number text, before "EPN".
    EXPECT_EQ(writer.text(), "<SBF120|1|><HNL1|><IPS2|1|1800|1620|1440|><PND1|1|-|6|0||0|><PGN1|>-<TAB180|><EPN>");

    StyleParagraph hanging;
    // A hanging indent of 36 points gives 108 points (2160 twips) for the other lines, and the
    // first line stays at the 72-point margin.
    hanging.setIndents(0.0f, 0.0f, 36.0f);
    Writer second(*document_);
    ICFExportMethods::writeICFNonRenewableCharacteristics(hanging, second.run);
    EXPECT_EQ(second.text(), "<IPS0|5|1440|2160|1440|><TAB1|>");
}

TEST_F(ICFExport, LongTextsAndNamesAreWrittenWhole)
{
    // The name, the word and the merge field are far longer than a typical buffer, and each must
    // appear whole.
    const std::string name(5000, 'n');
    StyleParagraphNamed* style = named(name);
    const std::string field = "\xAB" + std::string(1000, 'f') + "\xBB";
    setWords(0, {{std::string(3000, 'w')}})->setBasedOnStyle(style);
    addSpecial(0, TextWordMergeToken, field);
    const std::string text = readable(exportICF());
    EXPECT_NE(text.find("<SYT" + name + "|"), std::string::npos);
    EXPECT_NE(text.find(std::string(3000, 'w')), std::string::npos);
    EXPECT_NE(text.find("<ITR" + std::string(1000, 'f') + "|>"), std::string::npos);
}

TEST_F(ICFPictures, APictureFileOverTheLimitIsNotEmbedded)
{
    const std::string path = folder_ + "/huge.tiff";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, tinyTIFF()));
    // Sparse: the size without the bytes.
    ASSERT_EQ(::truncate(path.c_str(), off_t(ICFExportMethods::MaxPictureBytes + 1)), 0);
    EXPECT_FALSE(ICFExportMethods::pictureStreamForMessage("502 " + path));
    bool asked = false;
    kit::Pasteboard::removeAllConverters();
    kit::Pasteboard::registerConverter(ICFExportMethods::MSGPboardType, ICFExportMethods::ASCIIMSGPboardType,
                                       [&](const std::string&) {
                                           asked = true;
                                           return std::optional<std::string>("00");
                                       });
    Writer writer(*document_);
    ICFExportMethods::writeICFPicture(ICFPicture{path, "502", false}, writer.run);
    EXPECT_EQ(writer.text(), "");
    // The size is checked before the converter is called, so the converter never runs.
    EXPECT_FALSE(asked);
}

} // namespace

namespace {

TEST_F(ICFPictures, AnEPSPictureWithItsFileGoesOutAsATemporaryTIFF)
{
    const std::string path = folder_ + "/square.eps";
    // The EPS file draws a filled 20 × 10 rectangle.
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(
        path, std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n%%EndComments\n"
                          "0 0 moveto 20 0 lineto 20 10 lineto 0 10 lineto closepath fill\n")));
    std::shared_ptr<PlacedItem> item = PlacedItem::initWithContentsOfFile(path, false);
    ASSERT_NE(item, nullptr);
    Writer writer(*document_);
    std::optional<ICFPicture> picture = ICFExportMethods::pictureFileOf(*item, writer.run);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->code, "502");
    EXPECT_TRUE(picture->temporary);
    // An EPS file isn't passed on as it is; a temporary TIFF at another path takes its place.
    EXPECT_NE(picture->path, path);
    std::optional<std::string> tiff = kit::FileManager::contentsAtPath(picture->path);
    ASSERT_TRUE(tiff);
    auto rep = kit::BitmapImageRep::imageRepWithData(*tiff);
    ASSERT_NE(rep, nullptr);
    EXPECT_GT(rep->pixelsWide(), 0);
    ICFExportMethods::writeICFPicture(*picture, writer.run);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(picture->path));
}

} // namespace

namespace {

TEST_F(ICFExport, AnAutonumberIsWrittenOnlyAtALevel)
{
    struct Case {
        short level;
        std::string expected;
    } cases[] = {{0, ""}, {2, "<PGN2|>1.2<UCS1E>)<EPN>"}};
    for (const Case& c : cases) {
        // setWords with no words leaves paragraph 0 empty, so the autonumber is its only word.
        setWords(0, {});
        paragraph(0)->paragraphStyle()->setAutonumberLevel(c.level);
        // Its text as letters are written, a framing byte as a token.
        TextWordSpecial* number = addSpecial(0, TextWordAutonumber, "1.2\x1E)");
        Writer writer(*document_);
        ICFExportMethods::writeICFSpecial(*number, writer.run);
        EXPECT_EQ(writer.text(), c.expected) << c.level;
    }
}

} // namespace

namespace {

TEST_F(ICFExport, TheStyleSheetWritesItsOwnNamedStyles)
{
    StyleParagraphNamed* heading = named("Heading");
    setWords(0, {{"h"}})->setBasedOnStyle(heading);
    Writer writer(*document_);
    // The markup lists must be built first, so that the context knows the style numbers the style
    // sheet writes.
    LayoutDocumentIOMethods::buildMarkupLists(*document_, writer.run.context(), writer.run.flowList);
    ICFExportMethods::writeICF(*document_->styleInfo(), writer.run);
    const int number = writer.run.context().styleNumberFor(heading);
    ASSERT_NE(number, RTFContext::NotFound);
    EXPECT_EQ(writer.text().rfind("<SYTNo Style|0|<SEP>><SYTHeading|" + std::to_string(number) + "|", 0), 0u)
        << writer.text();
    // Writing the style sheet leaves the run's forced-attributes-only flag cleared.
    EXPECT_FALSE(writer.run.writeForcedAttributesOnly);
}

} // namespace

namespace {

TEST_F(ICFExport, ATableOfOneCellWritesItsTokensInOrder)
{
    setWords(0, {});
    (void)flow_->removeParagraph(flow_->firstParagraph());
    auto owned = std::make_unique<TableDefinition>();
    owned->setMargins({{72.0f, 144.0f}});
    owned->setJustification(1);
    TableDefinition* table = flow_->addTable(std::move(owned));
    TableRow* row = table->addRow();
    row->setColumnCount(1);
    row->setIsAutoHeight(0);
    row->setHeight(36.0f);
    row->setJustification(2);
    auto cell = std::make_unique<TableParagraph>(table, 0, 0);
    cell->setParagraphStyle(std::make_unique<StyleParagraph>());
    cell->setColumnSpan(1);
    cell->setRowSpan(1);
    cell->addWord(std::make_unique<TextWord>("only"));
    TableParagraph* only = cell.get();
    flow_->addParagraph(std::move(cell));
    Writer writer(*document_);
    ICFExportMethods::writeICF(*only, writer.run);
    const std::string text = writer.text();
    // Justification 1 in the flags' high digit; a fixed row of 36 points.
    EXPECT_EQ(text.rfind("<CDS1a|1|10|20|0|1440|2880|0|><BCM><BRO1|3|720|00|2|><BCO1|1|1|0|0|0|0|>", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 14), "only<HCB><ECM>") << text;
}

} // namespace
