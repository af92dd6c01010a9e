// Documents LibreOffice and pandoc write in the test (from flat ODT files
// and Markdown made here), opened as a user opens them: superscript and
// subscript raised and lowered, accents written apart from their letters
// composed, endnotes numbered apart from footnotes, a column break starting
// the next column, sections of other columns than the first's told lost,
// and the body below a header where the file puts it. Skipped where the
// programs are missing (tools/deps installs them).

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/tests/ExportTestSupport.h"

#include "core/Encoding.h"
#include "core/FileManager.h"
#include "document/Page.h"
#include "foundation/ColumnStart.h"
#include "text/TextFlow.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <cstdlib>
#include <fstream>
#include <vector>

using convala_test::haveProgram;
using convala_test::runProgram;

namespace {

// Builds flat ODT and Markdown sources in the test's folder, has LibreOffice and pandoc convert
// them to RTF, HTML or back to flat ODT, then opens the results through the app delegate and
// checks what the main text holds. flatODT wraps automatic styles, a master page and a body in the
// namespace attributes, and three builders fill it for notes, sections and a column break. The
// fixture runs the converters inside the folder, opens a file while counting alerts, and renders
// each main-text paragraph as a string with "^" before raised and "_" before lowered characters.
// The tests compare those strings with holds and print them with joined. SetUp skips every test
// when soffice or pandoc is missing.
const char* const Namespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\"";

// A flat ODT document of the automatic styles, the page's master and the
// body given.
std::string flatODT(const std::string& styles, const std::string& master, const std::string& body)
{
    // The page layout is passed inside office:automatic-styles along with the text styles, and the
    // master page names it by style:page-layout-name.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ") + Namespaces +
           ">\n<office:automatic-styles>" + styles + "</office:automatic-styles>\n<office:master-styles>" + master +
           "</office:master-styles>\n<office:body><office:text>\n" + body + "</office:text></office:body>"
           "</office:document>\n";
}

// Raised and lowered text, accents apart from their letters, two footnotes
// and two endnotes, under a header on pages whose top margin is an inch.
std::string notesDocument()
{
    // "super 58%" and "sub 58%" set both the offset and the size. A top margin of 2.54cm is one
    // inch, so the test below expects the header at 72 points.
    const std::string styles =
        "<style:style style:name=\"Sup\" style:family=\"text\"><style:text-properties "
        "style:text-position=\"super 58%\"/></style:style>"
        "<style:style style:name=\"Sub\" style:family=\"text\"><style:text-properties "
        "style:text-position=\"sub 58%\"/></style:style>"
        "<style:page-layout style:name=\"Page\"><style:page-layout-properties fo:page-width=\"21cm\" "
        "fo:page-height=\"29.7cm\" fo:margin-top=\"2.54cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" "
        "fo:margin-right=\"2cm\"/><style:header-style/></style:page-layout>";
    // A header on the master page gives the converted RTF a header and a section top margin of its
    // own for the body.
    const std::string master = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\">"
                               "<style:header><text:p>Kopfzeile oben</text:p></style:header></style:master-page>";
    // kind is "footnote" or "endnote"; citation is the mark written in the text, here 1 and 2 for
    // footnotes and i and ii for endnotes.
    const auto note = [](const char* id, const char* kind, const char* citation, const char* words) {
        return std::string("<text:note text:id=\"") + id + "\" text:note-class=\"" + kind +
               "\"><text:note-citation>" + citation + "</text:note-citation><text:note-body><text:p>" + words +
               "</text:p></text:note-body></text:note>";
    };
    // The second paragraph writes each accent as a combining mark after its base letter (U+0301,
    // U+0308, U+030A, U+0303), which Composed expects as single precomposed letters once the file
    // is opened.
    const std::string body =
        "<text:p>Ten to the 10<text:span text:style-name=\"Sup\">6</text:span> and H<text:span "
        "text:style-name=\"Sub\">2</text:span>O water.</text:p>\n"
        "<text:p>Cafe\u0301 nai\u0308ve A\u030Angstro\u0308m u\u0308ber man\u0303ana.</text:p>\n"
        "<text:p>Note here" +
        note("n1", "footnote", "1", "First foot.") + " and" + note("n2", "footnote", "2", "Second foot.") + " end" +
        note("n3", "endnote", "i", "First end.") + " more" + note("n4", "endnote", "ii", "Second end.") +
        " done.</text:p>\n";
    return flatODT(styles, master, body);
}

// Sections of two and three columns between text of one.
std::string sectionsDocument()
{
    // Only the sections carry columns; the page layout has none, so the two and three columns
    // differ from the page's one.
    const std::string styles =
        "<style:style style:name=\"Two\" style:family=\"section\"><style:section-properties><style:columns "
        "fo:column-count=\"2\" fo:column-gap=\"0.6cm\"/></style:section-properties></style:style>"
        "<style:style style:name=\"Three\" style:family=\"section\"><style:section-properties><style:columns "
        "fo:column-count=\"3\" fo:column-gap=\"0.6cm\"/></style:section-properties></style:style>"
        "<style:page-layout style:name=\"Page\"><style:page-layout-properties fo:page-width=\"21cm\" "
        "fo:page-height=\"29.7cm\"/></style:page-layout>";
    const std::string master = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\"/>";
    // Both sections lie between one-column paragraphs, so opening must keep all four paragraphs
    // while telling that the sections' columns are lost.
    const std::string body = "<text:p>One column first.</text:p>\n"
                             "<text:section text:style-name=\"Two\" text:name=\"S2\"><text:p>Two columns here."
                             "</text:p></text:section>\n"
                             "<text:section text:style-name=\"Three\" text:name=\"S3\"><text:p>Three columns here."
                             "</text:p></text:section>\n"
                             "<text:p>One column again.</text:p>\n";
    return flatODT(styles, master, body);
}

// Pages of two columns, the second paragraph after a column break.
std::string columnBreakDocument()
{
    // Here the two columns belong to the page layout itself, and "Next" breaks to the next column
    // before its paragraph.
    const std::string styles =
        "<style:style style:name=\"Next\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:break-before=\"column\"/></style:style>"
        "<style:page-layout style:name=\"Page\"><style:page-layout-properties fo:page-width=\"21cm\" "
        "fo:page-height=\"29.7cm\"><style:columns fo:column-count=\"2\" fo:column-gap=\"0.6cm\"/>"
        "</style:page-layout-properties></style:page-layout>";
    const std::string master = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\"/>";
    // The third paragraph has no break, so it should follow the second in the right column.
    const std::string body = "<text:p>Left column words.</text:p>\n"
                             "<text:p text:style-name=\"Next\">Right column words.</text:p>\n"
                             "<text:p>Below on the right.</text:p>\n";
    return flatODT(styles, master, body);
}

// Uses pandoc Markdown: ^6^ raises, ~2~ lowers, and [^1] cites a footnote defined below. There are
// no endnotes, so the pandoc test checks footnotes only.
const char* const NotesMarkdown = "Ten to the 10^6^ and H~2~O water.\n\n"
                                  "Cafe\u0301 nai\u0308ve A\u030Angstro\u0308m u\u0308ber man\u0303ana.\n\n"
                                  "Note here[^1] and[^2] done.\n\n"
                                  "[^1]: First foot.\n\n[^2]: Second foot.\n";

// The precomposed form of the notes document's second paragraph, as paragraphs() must print it.
const char* const Composed = "Caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m \u00FCber ma\u00F1ana.";

class OtherWritersMeaning : public ConvalaWordProcessorTest {
protected:
    // The base SetUp runs first so the fixture is ready. GTEST_SKIP here skips the test body as
    // well.
    void SetUp() override
    {
        ConvalaWordProcessorTest::SetUp();
        if (!haveProgram("soffice") || !haveProgram("pandoc"))
            GTEST_SKIP() << "needs soffice (LibreOffice) and pandoc: tools/deps installs them";
    }

    void write(const std::string& name, const std::string& contents)
    {
        // Binary mode writes the bytes unchanged, with no newline translation.
        std::ofstream(path(name), std::ios::binary) << contents;
    }

    // LibreOffice's conversion of the files in the test's folder.
    void libreOffice(const std::string& to, const std::string& files)
    {
        int status = -1;
        // files goes unquoted after --convert-to, so one call can convert several space-separated
        // names, as the column test does. HOME and the user profile both sit inside the folder.
        runProgram("cd '" + folder_ + "' && HOME='" + folder_ + "/home' soffice --headless --norestore "
                   "-env:UserInstallation=file://" + folder_ + "/profile --convert-to " + to + " " + files +
                       " >/dev/null 2>&1",
                   &status);
        // An ASSERT in a void helper returns only from the helper, so the calling test carries on
        // after a failed conversion, though the failure is recorded.
        ASSERT_EQ(status, 0) << "LibreOffice failed to write " << to;
    }

    void pandoc(const std::string& to, const std::string& out)
    {
        int status = -1;
        // pandoc always reads notes.md from the folder. -s makes a standalone document, and 2>&1
        // folds its messages into the captured output.
        runProgram("cd '" + folder_ + "' && pandoc -s -f markdown -t " + to + " --metadata title=Notes -o '" + out +
                       "' notes.md 2>&1",
                   &status);
        ASSERT_EQ(status, 0) << "pandoc failed to write " << to;
    }

    // The file opened in a window; whether an alert told of something lost.
    ScrivlyDocument* open(const std::string& name, bool* told = nullptr)
    {
        // Counts alerts before opening, so told becomes true only when this open adds at least
        // one.
        const std::size_t alerts = alerts_->shown().size();
        // The cast yields null when the opened document is not a ScrivlyDocument, and the tests
        // assert against that.
        auto* document = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path(name), true));
        if (told)
            *told = alerts_->shown().size() > alerts;
        return document;
    }

    static TextItem* mainColumn(ScrivlyDocument& document)
    {
        return document.mainTextItemForPage(document.pageList().pageAt(0));
    }

    // The main text's paragraphs in UTF-8, words apart by a space, a raised
    // letter after "^" and a lowered one after "_".
    static std::vector<std::string> paragraphs(ScrivlyDocument& document)
    {
        std::vector<std::string> out;
        const TextFlow& flow = *mainColumn(document)->flow();
        // Pushes one string per paragraph, empty ones included, so an index into the result is
        // also a paragraph index.
        for (int p = 0; p < flow.paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow.paragraphAtIndex(p);
            std::string line;
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                // Special words and empty words add nothing and no separating space.
                if (word->isSpecial() || word->length() == 0)
                    continue;
                if (!line.empty())
                    line += ' ';
                for (int l = 0; l < word->length(); ++l) {
                    // Each character's style is looked up by its paragraph, word and letter, so
                    // marks attach per character. A raised "ii" prints as "^i^i" and "10" followed
                    // by a raised "6" prints as "10^6".
                    textPoint point{};
                    setTextPoint(&point, p, w, l);
                    const StyleChar* style = flow.styleCharAt(&point);
                    if (style && style->vertical() > 0)
                        line += '^';
                    else if (style && style->vertical() < 0)
                        line += '_';
                    // Converts one stored char at a time from the NeXTSTEP encoding, so a
                    // precomposed letter such as é must be stored as a single char to print as
                    // Composed.
                    line += kit::toUTF8(kit::Encoding::NeXTSTEP, std::string(1, *word->charAtIndex(l)));
                }
            }
            // A no-break space (after a note's mark) parts words too.
            for (std::size_t at; (at = line.find("\u00A0")) != std::string::npos;)
                line.replace(at, 2, " ");
            out.push_back(line);
        }
        return out;
    }

    static std::string joined(const std::vector<std::string>& lines)
    {
        // Brackets each paragraph so that leading or trailing spaces show in failure messages.
        std::string s;
        for (const std::string& line : lines)
            s += "[" + line + "]\n";
        return s;
    }

    // Whether the line is among the paragraphs.
    static bool holds(const std::vector<std::string>& lines, const std::string& line)
    {
        // Matches a whole paragraph exactly, not a substring.
        for (const std::string& each : lines)
            if (each == line)
                return true;
        return false;
    }

    // The paragraph that begins with the words.
    static const TextParagraph* paragraphStarting(ScrivlyDocument& document, const std::string& words)
    {
        const TextFlow& flow = *mainColumn(document)->flow();
        const std::vector<std::string> lines = paragraphs(document);
        // rfind(words, 0) == 0 is a prefix test, and p maps straight to the flow's paragraph
        // index.
        for (std::size_t p = 0; p < lines.size(); ++p)
            if (lines[p].rfind(words, 0) == 0)
                return flow.paragraphAtIndex(int(p));
        return nullptr;
    }
};

TEST_F(OtherWritersMeaning, LibreOfficesRTFAndPageReadAsWritten)
{
    write("notes.fodt", notesDocument());
    // Converts the same flat ODT both ways, and both results must read alike.
    libreOffice("rtf", "notes.fodt");
    libreOffice("html", "notes.fodt");
    for (const char* name : {"notes.rtf", "notes.html"}) {
        SCOPED_TRACE(name);
        ScrivlyDocument* document = open(name);
        ASSERT_NE(document, nullptr);
        const std::vector<std::string> lines = paragraphs(*document);
        EXPECT_TRUE(holds(lines, "Ten to the 10^6 and H_2O water.")) << joined(lines);
        EXPECT_TRUE(holds(lines, Composed)) << joined(lines);
    }
    // Footnotes count 1, 2 and endnotes i, ii, as LibreOffice shows them.
    ScrivlyDocument* document = open("notes.rtf");
    ASSERT_NE(document, nullptr);
    const std::vector<std::string> lines = paragraphs(*document);
    // Footnote marks 1 and 2 and endnote marks i and ii, each raised. The second endnote's two
    // raised letters print as "^i^i".
    EXPECT_TRUE(holds(lines, "Note here^1 and^2 end^i more^i^i done.")) << joined(lines);
    // Each note begins with its number, raised as its reference is.
    for (const char* note : {"^1 First foot.", "^2 Second foot.", "^i First end.", "^i^i Second end."})
        EXPECT_TRUE(holds(lines, note)) << note << " in\n" << joined(lines);

    // The header begins at the inch ("\margt1440"), the body below it where
    // the section says ("\margtsxn"), as LibreOffice lays the page out.
    const std::string rtf = kit::FileManager::contentsAtPath(path("notes.rtf")).value_or(std::string());
    // Takes the first \margtsxn after the first \sectd, the body's top margin in twips.
    const std::size_t section = rtf.find("\\margtsxn", rtf.find("\\sectd"));
    ASSERT_NE(section, std::string::npos);
    // Adding 9 skips the control word "\margtsxn" to its number, and dividing by 20 turns twips
    // into points. For example, \margtsxn1800 gives 90 points.
    const float body = float(std::atoi(rtf.c_str() + section + 9)) / 20.0f;
    // The body must start below the one-inch header position.
    EXPECT_GT(body, 72.0f);
    EXPECT_FLOAT_EQ(mainColumn(*document)->frame().origin.y, body);
    ASSERT_EQ(document->masters().headers().size(), 1u);
    auto* header = dynamic_cast<TextItem*>(document->masters().headers()[0]->objectReference());
    ASSERT_NE(header, nullptr);
    // 72 points is the one-inch \margt that places the header.
    EXPECT_FLOAT_EQ(header->frame().origin.y, 72.0f);
    // The header's bottom must not run past the body's top.
    EXPECT_LE(header->frame().origin.y + header->frame().size.height, body);
}

TEST_F(OtherWritersMeaning, PandocsRTFAndPageReadAsWritten)
{
    write("notes.md", NotesMarkdown);
    pandoc("rtf", "notes.rtf");
    pandoc("html", "notes.html");
    for (const char* name : {"notes.rtf", "notes.html"}) {
        SCOPED_TRACE(name);
        ScrivlyDocument* document = open(name);
        ASSERT_NE(document, nullptr);
        const std::vector<std::string> lines = paragraphs(*document);
        EXPECT_TRUE(holds(lines, "Ten to the 10^6 and H_2O water.")) << joined(lines);
        EXPECT_TRUE(holds(lines, Composed)) << joined(lines);
    }
    // Reopens only the RTF for the footnote check, since the HTML was already checked above.
    ScrivlyDocument* document = open("notes.rtf");
    ASSERT_NE(document, nullptr);
    // paragraphs is called a second time only to build the failure message.
    EXPECT_TRUE(holds(paragraphs(*document), "Note here^1 and^2 done.")) << joined(paragraphs(*document));
}

TEST_F(OtherWritersMeaning, LibreOfficesColumnBreakAndSectionsOfOtherColumns)
{
    write("sections.fodt", sectionsDocument());
    write("columnbreak.fodt", columnBreakDocument());
    // One soffice run converts both files into the folder.
    libreOffice("rtf", "sections.fodt columnbreak.fodt");
    {
        SCOPED_TRACE("a column break");
        // told starts true, so the expectation passes only if open resets it; open assigns told
        // whenever it is given one.
        bool told = true;
        ScrivlyDocument* document = open("columnbreak.rtf", &told);
        ASSERT_NE(document, nullptr);
        EXPECT_FALSE(told);
        EXPECT_EQ(document->columnCount(), 2);
        // Finishes layout before page counts and item frames are read.
        mainColumn(*document)->flow()->completeLayout();
        EXPECT_EQ(document->pageList().numPages(), 1);
        const TextParagraph* left = paragraphStarting(*document, "Left column words.");
        const TextParagraph* right = paragraphStarting(*document, "Right column words.");
        const TextParagraph* below = paragraphStarting(*document, "Below on the right.");
        ASSERT_TRUE(left && right && below) << joined(paragraphs(*document));
        EXPECT_EQ(right->paragraphStyle()->columnStart(), StyleColumnStartNextColumn);
        ASSERT_TRUE(left->firstItem() && right->firstItem() && below->firstItem());
        // Same page, with its item further right, puts the broken paragraph in the second column.
        EXPECT_EQ(right->firstItem()->page(), left->firstItem()->page());
        EXPECT_GT(right->firstItem()->frame().origin.x, left->firstItem()->frame().origin.x);
        // The paragraph after the break shares the right column's text item.
        EXPECT_EQ(below->firstItem(), right->firstItem());
    }
    {
        SCOPED_TRACE("sections of two and three columns among one");
        // told starts false, so passing needs open to report an alert.
        bool told = false;
        ScrivlyDocument* document = open("sections.rtf", &told);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(told);
        // The document keeps one column; the sections' columns are dropped with an alert while
        // their text stays.
        EXPECT_EQ(document->columnCount(), 1);
        const std::vector<std::string> lines = paragraphs(*document);
        for (const char* line : {"One column first.", "Two columns here.", "Three columns here.", "One column again."})
            EXPECT_TRUE(holds(lines, line)) << line << " in\n" << joined(lines);
    }
}

// Raised and lowered text written by this program, read by LibreOffice.
TEST_F(OtherWritersMeaning, RaisedAndLoweredTextThisProgramWritesReadsInLibreOffice)
{
    write("notes.md", NotesMarkdown);
    pandoc("rtf", "pandoc.rtf");
    ScrivlyDocument* document = open("pandoc.rtf");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(holds(paragraphs(*document), "Ten to the 10^6 and H_2O water."));
    // The RTF format is set before saveForeignFile, which must report Written.
    document->setFileFormat(ScrivlyDocumentSaveMethods::RTFFormat);
    ASSERT_EQ(ScrivlyDocumentSaveMethods::saveForeignFile(*document, path("ours.rtf"), true),
              ScrivlyDocumentSaveMethods::Written);
    // LibreOffice reads this program's RTF back as flat ODT for the spans to be inspected.
    libreOffice("fodt", "ours.rtf");
    const std::string fodt = kit::FileManager::contentsAtPath(path("ours.fodt")).value_or(std::string());
    ASSERT_FALSE(fodt.empty());
    // The "6" in a span raised, the "2" in one lowered, "O water." in
    // neither.
    auto position = [&](const std::string& text) {
        // Finds the text as the whole content of an element, so ">2<" does not match a longer run
        // holding "2".
        const std::size_t at = fodt.find(">" + text + "<");
        if (at == std::string::npos)
            return std::string("none");
        // Takes the nearest text:style-name before the text, then that style's definition, and
        // reads text-position only inside it. For example, a style with "super 58%" yields "super
        // 58%".
        const std::size_t name = fodt.rfind("text:style-name=\"", at);
        // 17 is the length of text:style-name=" and 21 below is the length of
        // style:text-position=".
        const std::string style = fodt.substr(name + 17, fodt.find('"', name + 17) - name - 17);
        const std::size_t def = fodt.find("style:name=\"" + style + "\"");
        const std::size_t end = fodt.find("</style:style>", def);
        const std::size_t pos = fodt.find("style:text-position=\"", def);
        // "level" covers a style that is not found and one without a text-position before its
        // closing tag.
        if (def == std::string::npos || pos == std::string::npos || pos > end)
            return std::string("level");
        return fodt.substr(pos + 21, fodt.find('"', pos + 21) - pos - 21);
    };
    const std::string six = position("6"), two = position("2");
    // Raised accepts any position not starting with "-" or "0", such as "super 58%" or "33% 58%".
    // Lowered accepts a negative offset or one starting with "sub".
    EXPECT_TRUE(six != "none" && six != "level" && six[0] != '-' && six[0] != '0') << six;
    EXPECT_TRUE(two != "none" && two != "level" && (two[0] == '-' || two.rfind("sub", 0) == 0)) << two;
    // The text after the lowered "2" must sit in a span whose style gives no text-position.
    EXPECT_EQ(position("O water."), "level");
}

} // namespace
