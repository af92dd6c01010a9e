// Superscript and subscript as other programs write them: RTF's "\super",
// "\sub" and "\nosupersub" (with "\super0" and "\sub0") and a page's SUP
// and SUB raise and lower text by half its font's ascent, as the
// Superscript and Subscript commands do, and "\up" and "\dn" keep their own
// offsets. The RTF this program writes of raised and lowered text reads
// back the same here and in pandoc (LibreOffice: tests/world).

#include "HTMLImportTestSupport.h"

#include "graphics/Font.h"

using namespace convala_test;

namespace {

std::string rtfDocument(const std::string& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\\f0\\fs24 " + body + "}";
}

class RaisedLoweredText : public HTMLImportTest {
protected:
    // The flow's letters, a raised one after "^" and a lowered one after
    // "_", words apart by a space, paragraphs apart by "\n".
    std::string marked() const
    {
        std::string out;
        for (int p = 0; p < flow_->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow_->paragraphAtIndex(p);
            bool first = true;
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                if (word->isSpecial() || word->length() == 0)
                    continue;
                if (!first)
                    out += ' ';
                first = false;
                for (int l = 0; l < word->length(); ++l) {
                    textPoint point{};
                    setTextPoint(&point, p, w, l);
                    const StyleChar* style = flow_->styleCharAt(&point);
                    if (style && style->vertical() > 0)
                        out += '^';
                    else if (style && style->vertical() < 0)
                        out += '_';
                    out += *word->charAtIndex(l);
                }
            }
            if (p + 1 < flow_->paragraphCount())
                out += '\n';
        }
        return out;
    }

    // The offset of the first letter `c` in the flow.
    float offsetOf(char c) const
    {
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            for (int w = 0; w < flow_->paragraphAtIndex(p)->wordCount(); ++w) {
                const TextWord* word = flow_->paragraphAtIndex(p)->wordAtIndex(w);
                for (int l = 0; !word->isSpecial() && l < word->length(); ++l)
                    if (*word->charAtIndex(l) == c) {
                        textPoint point{};
                        setTextPoint(&point, p, w, l);
                        return flow_->styleCharAt(&point)->vertical();
                    }
            }
        ADD_FAILURE() << "no letter " << c;
        return 0;
    }

    std::string readRTF(const std::string& body)
    {
        fresh();
        bool lost = true;
        EXPECT_TRUE(import(rtfDocument(body), &lost));
        EXPECT_FALSE(lost);
        return marked();
    }
};

TEST_F(RaisedLoweredText, RTFsSuperscriptAndSubscriptAsEachWriterWritesThem)
{
    const std::pair<const char*, const char*> cases[] = {
        // pandoc and the commercial word processor: a group each.
        {"10{\\super 6} and H{\\sub 2}O\\par", "10^6 and H_2O\n"},
        // LibreOffice: a run of its own, the word after a font word.
        {"{\\loch 10}{\\loch\\super\\loch 6}{\\loch  and H}{\\loch\\sub\\loch 2}{\\loch O}\\par",
         "10^6 and H_2O\n"},
        {"x\\super 2\\nosupersub  y\\sub 3\\nosupersub\\par", "x^2 y_3\n"},
        {"a\\super b\\super0 c\\sub d\\sub0 e\\par", "a^bc_de\n"},
        // "\super0" ends raised text only, "\sub0" lowered text only.
        {"a\\super b\\sub0 c\\par", "a^b^c\n"},
        {"\\super a\\plain b\\par", "^ab\n"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(readRTF(body), expected);
    }
}

TEST_F(RaisedLoweredText, RaisedByHalfTheFontsAscentAsTheCommandsDo)
{
    readRTF("x{\\super 6}{\\sub 2}{\\fs40 y{\\super 7}}{\\up6 u}{\\dn4 d}\\par");
    kit::Font* times12 = kit::Font::fontWithName("Times-Roman", 12);
    kit::Font* times20 = kit::Font::fontWithName("Times-Roman", 20);
    ASSERT_TRUE(times12 && times20);
    EXPECT_FLOAT_EQ(offsetOf('6'), 0.5f * times12->ascent());
    EXPECT_FLOAT_EQ(offsetOf('2'), -0.5f * times12->ascent());
    EXPECT_FLOAT_EQ(offsetOf('7'), 0.5f * times20->ascent());
    // Exact offsets in half points.
    EXPECT_FLOAT_EQ(offsetOf('u'), 3.0f);
    EXPECT_FLOAT_EQ(offsetOf('d'), -2.0f);
}

TEST_F(RaisedLoweredText, APagesSupAndSub)
{
    bool lost = true;
    ASSERT_TRUE(LayoutDocumentIOMethods::dispatchHTMLStream(
        *document_,
        std::make_shared<const std::string>("<html><body><p>10<sup>6</sup> and H<sub>2</sub>O, "
                                            "<SUP class=\"x\">th</SUP>e end</p></body></html>"),
        &lost, ZynImportOptions{false, nullptr}, std::nullopt));
    EXPECT_FALSE(lost);
    EXPECT_NE(marked().find("10^6 and H_2O, ^t^he end"), std::string::npos) << marked();
    EXPECT_GT(offsetOf('6'), 0.0f);
    EXPECT_FLOAT_EQ(offsetOf('2'), -offsetOf('6'));
}

// Written as RTF by this program: read here again, and by pandoc, raised
// and lowered where they were, and what follows them on the line.
TEST_F(RaisedLoweredText, WrittenAsRTFTheyReadBackHereAndInPandoc)
{
    const std::string written =
        readRTF("10{\\super 6} H{\\sub 2}O x{\\up6 y}{\\dn4 z}w a{\\sub b}{\\super c}d CO{\\sub 2}\\par Next\\par");
    ASSERT_EQ(written, "10^6 H_2O x^y_zw a_b^cd CO_2\nNext\n");
    const float six = offsetOf('6'), two = offsetOf('2');
    const std::string rtf = exportRTF();
    fresh();
    bool lost = true;
    ASSERT_TRUE(import(rtf, &lost));
    EXPECT_FALSE(lost);
    EXPECT_EQ(marked(), written) << rtf;
    EXPECT_FLOAT_EQ(offsetOf('6'), six);
    EXPECT_FLOAT_EQ(offsetOf('2'), two);
    EXPECT_FLOAT_EQ(offsetOf('y'), 3.0f);
    EXPECT_FLOAT_EQ(offsetOf('z'), -2.0f);
    if (!haveProgram("pandoc"))
        GTEST_SKIP() << "needs pandoc (tools/deps installs it)";
    const std::string path = writeTemporary(rtf, "convala-raised.rtf");
    int status = -1;
    // Markdown marks raised text "^...^" and lowered "~...~".
    const std::string markdown =
        runProgram("pandoc -f rtf -t markdown --wrap=none '" + path + "' 2>/dev/null", &status);
    std::remove(path.c_str());
    ASSERT_EQ(status, 0);
    EXPECT_EQ(markdown, "10^6^ H~2~O x^y^~z~w a~b~^c^d CO~2~\n\nNext\n");
}

} // namespace
