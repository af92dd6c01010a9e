// Files other programs write in the test, opened here as a user opens them.
//
// Characters: the text LibreOffice writes as RTF and as a web page, pandoc
// as RTF and as a web page, groff as plain text, and RTF in the commonest
// writer's style (its quotes as "\rquote" and the like), leaves by File >
// Save To text and RTF and by Edit > Copy as it came: a backtick stays a
// backtick, a typographic apostrophe stays one, a plain one stays plain; a
// character the documents' set lacks that has a plain equivalent (groff's
// hyphen U+2010, the minus sign, the figure dash) is that, with no alert.
//
// Lines: paragraphs LibreOffice spaces 1.15, 1.5 and 2 lines apart, and its
// "Text Body" paragraphs, print here within a point of where LibreOffice
// prints the same RTF (both read off the PDF with pdftotext -bbox); the
// program's own RTF of them, opened again, prints the very same lines. A
// header in a file without "\margt" leaves the body at RTF's default top
// margin, as LibreOffice puts it.

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "bundles/convala/tests/ExportTestSupport.h"

#include "bundles/convala/rtf/RTFPlainTextFilter.h"

#include "appkit/PrintOperation.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

using namespace convala_test;

namespace {

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A line of a printed page: its top as pdftotext -bbox has it, its words.
struct Line {
    double top = 0;
    std::vector<std::string> words;
};

// The lines of a PDF's first page, top to bottom.
std::vector<Line> linesOfPDF(const std::string& pdf)
{
    int status = 0;
    const std::string xml = runProgram("pdftotext -f 1 -l 1 -bbox '" + pdf + "' - 2>/dev/null", &status);
    std::vector<Line> lines;
    const std::regex word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it) {
        const double top = std::stod((*it)[1]);
        if (lines.empty() || std::fabs(lines.back().top - top) > 0.5)
            lines.push_back(Line{top, {}});
        lines.back().words.push_back((*it)[2]);
    }
    return lines;
}

// The line that begins with the word, and the one after it.
std::pair<const Line*, const Line*> lineAndNext(const std::vector<Line>& lines, const std::string& first)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].words.empty() && lines[i].words.front() == first)
            return {&lines[i], i + 1 < lines.size() ? &lines[i + 1] : nullptr};
    return {nullptr, nullptr};
}

class OtherProgramsCharactersAndLines : public ConvalaWordProcessorTest {
protected:
    void TearDown() override
    {
        kit::PrintOperation::setPanelRunner(nullptr);
        ConvalaWordProcessorTest::TearDown();
    }

    void write(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path(name), bytes)) << name;
    }

    // soffice converts the files in the folder to the format.
    bool office(const std::string& to, const std::vector<std::string>& names)
    {
        std::string files;
        for (const std::string& name : names)
            files += " '" + path(name) + "'";
        int status = 0;
        runProgram("cd '" + path("") + "' && HOME='" + path("") + "' soffice --headless -env:UserInstallation=file://" +
                       path("profile") + " --convert-to " + to + " --outdir '" + path("") + "'" + files +
                       " >/dev/null 2>&1",
                   &status);
        return status == 0;
    }

    ScrivlyDocument* opened(const std::string& name)
    {
        return dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path(name), true));
    }

    // File > Print to a file, made a PDF by Ghostscript, as pdftotext reads
    // the lines of its first page.
    std::vector<Line> printedLines(ScrivlyDocument& document, const std::string& name)
    {
        auto* view = dynamic_cast<PageView*>(document.display().mainView());
        if (!view)
            return {};
        const std::string ps = path(name + ".ps");
        kit::PrintOperation::setPanelRunner([ps](kit::PrintOperation& op) {
            op.printInfo().setSavePath(ps);
            return true;
        });
        view->printing().printDocument(nullptr);
        kit::PrintOperation::setPanelRunner(nullptr);
        int status = 0;
        runProgram("ps2pdf '" + ps + "' '" + path(name + ".pdf") + "' >/dev/null 2>&1", &status);
        return status == 0 ? linesOfPDF(path(name + ".pdf")) : std::vector<Line>{};
    }

    // The words of the document as it leaves by Save To text and RTF and by
    // Edit > Copy's plain text.
    std::map<std::string, std::vector<std::string>> leaving(ScrivlyDocument& document, const std::string& name)
    {
        std::map<std::string, std::vector<std::string>> routes;
        routes["Save To text"] = wordsOf(savedTo(document, ScrivlyDocumentSaveMethods::ASCIIFormat, name + ".txt"));
        routes["Save To RTF"] = wordsOf(
            RTFPlainTextFilter::plainTextOfRTF(savedTo(document, ScrivlyDocumentSaveMethods::RTFFormat, name + ".out.rtf")));
        TextFlow* flow = document.mainTextItemForPage(document.pageList().pageAt(0))->flow();
        const TextParagraph* last = flow->paragraphAtIndex(flow->paragraphCount() - 1);
        textPoint begin{0, 0, 0},
            end{flow->paragraphCount() - 1, last->wordCount() - 1, last->wordAtIndex(last->wordCount() - 1)->length()};
        kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
        auto selection = std::make_unique<TextSelection>();
        selection->selectBetween(&begin, &end, flow, SelectionChar, false);
        selection->copyToPasteboard(pboard);
        routes["Copy"] = wordsOf(pboard.stringForType(kit::StringPboardType).value_or(""));
        pboard.releaseGlobally();
        return routes;
    }
};

const std::string Sentence = "Run `ls -l` and ``quoted'' don\u2019t \u2018x\u2019 \u201Cy\u201D \u2010v \u22121 \u20122";
// As it leaves: the characters the set has, as they came; the hyphen and
// the minus sign as the hyphen, the figure dash as the en dash.
const std::string Left = "Run `ls -l` and ``quoted'' don\u2019t \u2018x\u2019 \u201Cy\u201D -v -1 \u20132";

TEST_F(OtherProgramsCharactersAndLines, CharactersOtherProgramsWriteLeaveAsTheyCame)
{
    if (!haveProgram("soffice") || !haveProgram("pandoc") || !haveProgram("groff"))
        GTEST_SKIP() << "needs soffice, pandoc and groff (tools/deps installs them)";
    write("office.fodt",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
          "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text><text:p>" +
              Sentence + "</text:p></office:text></office:body></office:document>\n");
    ASSERT_TRUE(office("rtf", {"office.fodt"}));
    ASSERT_TRUE(office("html", {"office.fodt"}));
    write("source.html", "<html><head><meta charset=\"utf-8\"></head><body><p>" + Sentence + "</p></body></html>\n");
    int status = 0;
    write("pandoc.rtf", runProgram("pandoc -s -f html -t rtf '" + path("source.html") + "'", &status));
    ASSERT_EQ(status, 0);
    write("pandoc.html", runProgram("pandoc -s -f html -t html '" + path("source.html") + "'", &status));
    ASSERT_EQ(status, 0);
    // groff writes U+2010 for each hyphen, U+2212 for "\-", U+2019 for "\(cq".
    write("groff.txt", runProgram("printf 'Use ls -v and \\\\-w and don\\\\(cqt.\\n' | groff -Tutf8 2>/dev/null", &status));
    ASSERT_EQ(status, 0);
    // The commonest writer's RTF names its quotes.
    write("named.rtf", "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs24 "
                       "Run `ls -l` and ``quoted'' don\\rquote t \\lquote x\\rquote  \\ldblquote y\\rdblquote  "
                       "\\u8208\\'2dv \\u8722\\'2d1 \\u8210\\'2d2\\par}");

    const struct {
        const char* file;
        std::string expected;
    } cases[] = {
        {"office.rtf", Left},
        {"office.html", Left},
        {"pandoc.rtf", Left},
        {"pandoc.html", Left},
        {"named.rtf", Left},
        {"groff.txt", "Use ls -v and -w and don\u2019t."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t alerts = alerts_->shown().size();
        ScrivlyDocument* document = opened(c.file);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(alerts_->shown().size(), alerts) << "nothing was lost";
        for (const auto& [route, words] : leaving(*document, c.file))
            EXPECT_EQ(words, wordsOf(c.expected)) << route;
    }
}

// Paragraphs of 1.15, 1.5 and 2 lines' spacing, and Text Body paragraphs
// (1.15 lines and 7 points after), in the URW serif both programs have.
std::string spacedParagraphs()
{
    std::string words[3];
    for (int i = 0; i < 36; ++i)
        for (int k = 0; k < 3; ++k)
            words[k] += std::string(" ") + char('a' + k) + char('a' + k) + char('a' + k) + char('a' + k);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:font-face-decls><style:font-face style:name=\"Nimbus Roman\" svg:font-family=\"'Nimbus Roman'\"/>"
           "</office:font-face-decls><office:styles>"
           "<style:default-style style:family=\"paragraph\"><style:text-properties style:font-name=\"Nimbus Roman\" "
           "fo:font-size=\"12pt\"/></style:default-style>"
           "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
           "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" style:family=\"paragraph\" "
           "style:parent-style-name=\"Standard\"><style:paragraph-properties fo:margin-top=\"0cm\" "
           "fo:margin-bottom=\"0.247cm\" fo:line-height=\"115%\"/></style:style></office:styles>"
           "<office:automatic-styles>"
           "<style:style style:name=\"P115\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
           "<style:paragraph-properties fo:line-height=\"115%\"/></style:style>"
           "<style:style style:name=\"P150\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
           "<style:paragraph-properties fo:line-height=\"150%\"/></style:style>"
           "<style:style style:name=\"P200\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
           "<style:paragraph-properties fo:line-height=\"200%\"/></style:style>"
           "</office:automatic-styles><office:body><office:text>"
           "<text:p text:style-name=\"P115\">onefifteen" + words[0] + "</text:p>"
           "<text:p text:style-name=\"P150\">onehalf" + words[1] + "</text:p>"
           "<text:p text:style-name=\"P200\">double" + words[2] + "</text:p>"
           "<text:p text:style-name=\"Text_20_body\">bodyone dddd</text:p>"
           "<text:p text:style-name=\"Text_20_body\">bodytwo eeee</text:p>"
           "<text:p text:style-name=\"Text_20_body\">bodythree ffff</text:p>"
           "</office:text></office:body></office:document>\n";
}

TEST_F(OtherProgramsCharactersAndLines, LineAndParagraphSpacingPrintAsLibreOfficePrintsThem)
{
    if (!haveProgram("soffice") || !haveProgram("pdftotext") || !haveProgram("ps2pdf"))
        GTEST_SKIP() << "needs soffice, pdftotext and ps2pdf (tools/deps installs them)";
    write("spaced.fodt", spacedParagraphs());
    ASSERT_TRUE(office("rtf", {"spaced.fodt"}));
    // A header, and no "\margt": RTF's default top margin of an inch.
    write("header.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Nimbus Roman;}}"
                        "{\\header\\pard\\plain\\f0\\fs24 Heading line\\par}\\pard\\plain\\f0\\fs24 Bodyfirst words\\par}");
    ASSERT_TRUE(office("pdf", {"spaced.rtf", "header.rtf"}));
    const std::vector<Line> theirs = linesOfPDF(path("spaced.pdf"));

    ScrivlyDocument* document = opened("spaced.rtf");
    ASSERT_NE(document, nullptr);
    const std::vector<Line> ours = printedLines(*document, "ours");
    ASSERT_FALSE(ours.empty());

    // Within each paragraph, the first line to the second; between the Text
    // Body paragraphs, one to the next.
    for (const char* first : {"onefifteen", "onehalf", "double", "bodyone", "bodytwo"}) {
        SCOPED_TRACE(first);
        const auto [a, aNext] = lineAndNext(theirs, first);
        const auto [b, bNext] = lineAndNext(ours, first);
        ASSERT_TRUE(a && aNext && b && bNext);
        EXPECT_NEAR(bNext->top - b->top, aNext->top - a->top, 1.0);
    }

    // The program's own RTF of it prints the very same lines.
    savedTo(*document, ScrivlyDocumentSaveMethods::RTFFormat, "again.rtf");
    ScrivlyDocument* again = opened("again.rtf");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pageList().numPages(), document->pageList().numPages());
    const std::vector<Line> back = printedLines(*again, "again");
    ASSERT_EQ(back.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(back[i].top, ours[i].top, 0.01) << i;
        EXPECT_EQ(back[i].words, ours[i].words) << i;
    }

    // The body under a header, where the file gives no top margin: its
    // column begins where LibreOffice's first line of it does.
    ScrivlyDocument* headed = opened("header.rtf");
    ASSERT_NE(headed, nullptr);
    const std::vector<Line> theirHeaded = linesOfPDF(path("header.pdf"));
    const Line* theirBody = lineAndNext(theirHeaded, "Bodyfirst").first;
    ASSERT_TRUE(theirBody);
    const TextItem* body = headed->mainTextItemForPage(headed->pageList().pageAt(0));
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->frame().origin.y, theirBody->top, 1.0);
}

} // namespace
