// The text a reader of the file sees, no more and no less: hidden text and
// deleted revisions left out (and the user told), inserted revisions kept,
// an annotation's words reported, automatic note numbers kept as text at
// the reference and at the note's start, and optional hyphens invisible.
// - word_revisions_notes.rtf: by hand, as the commercial word processor
//   writes RTF (runs in {\rtlch ... \insrsid} groups, a revision table,
//   deleted and inserted runs, hidden text, an annotation, footnotes with
//   automatic and custom marks, an optional hyphen, a deleted paragraph).

#include "ImportTestSupport.h"

#include "core/FileManager.h"

#include <fstream>
#include <sstream>

using namespace convala_test;

namespace {

class RTFImportShownText : public ImportTest {
protected:
    // Reads the RTF into a new document; the text and the lost-data flag.
    std::pair<std::string, bool> read(const std::string& rtf)
    {
        // Each read starts a new document, so the text of one case never carries into the next.
        fresh();
        // The flag starts false, so a true result can only come from the import.
        bool lost = false;
        EXPECT_TRUE(import(rtf, &lost));
        return {text(), lost};
    }
};

// One case for expectShown. "what" names the case in the failure trace, "body" is the RTF placed
// inside document(), and "text" and "lost" are the shown text and lost-data flag the read must
// give.
struct ShownCase {
    const char* what;
    std::string body;
    std::string text;
    bool lost;
};

// Wraps a body in a Windows-1252 RTF with a single font. The header's words come before the first
// "\pard\plain", so document-wide words such as "\ftnstart3" apply to the body. For example,
// "x\par" becomes "{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times;}}\pard\plain x\par}".
std::string document(const std::string& body, const std::string& header = "")
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}}" + header + "\\pard\\plain " + body +
           "}";
}

void expectShown(RTFImportShownText& test, const std::vector<ShownCase>& cases,
                 const std::function<std::pair<std::string, bool>(const std::string&)>& read, const std::string& header)
{
    (void)test;
    for (const ShownCase& c : cases) {
        // A failure names the case, and the streamed body shows its RTF.
        SCOPED_TRACE(c.what);
        const auto [text, lost] = read(document(c.body, header));
        EXPECT_EQ(text, c.text) << c.body;
        EXPECT_EQ(lost, c.lost) << c.body;
    }
}

TEST_F(RTFImportShownText, HiddenTextAndDeletedRevisionsAreLeftOutAndReported)
{
    // The lost flag is true in each case where something written is left out. It is false only for
    // the case with inserted revisions alone and for the empty annotation, where nothing is
    // dropped.
    const std::vector<ShownCase> cases = {
        {"hidden text in a group", "a {\\v secret words }b\\par", "a b\n", true},
        {"hidden text ended by \\v0", "a \\v secret \\v0 b\\par", "a b\n", true},
        {"hidden text ended by \\plain", "a \\v secret \\plain b\\par", "a b\n", true},
        {"hidden text ended by the paragraph's group", "{\\v secret}a\\par", "a\n", true},
        {"a hidden Unicode character and its fallback", "a{\\v \\u233?}b\\par", "ab\n", true},
        {"LibreOffice's deleted and inserted revisions",
         "Keep this {\\deleted\\revauthdel1\\revdttmdel666961920 removed words }{\\loch and }"
         "{\\revised\\revauth1\\revdttm666961920 added words}{\\loch  here.}\\par",
         "Keep this and added words here.\n", true},
        {"Word's deleted and inserted revisions",
         "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 Keep }{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
         "\\deleted\\revauthdel1\\revdttmdel1\\insrsid2 gone }{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
         "\\revised\\revauth1\\revdttm1\\insrsid2 new}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 \\par }",
         "Keep new\n", true},
        {"a deleted paragraph end joins the paragraphs", "one{\\deleted\\par}two\\par", "onetwo\n", true},
        {"\\deleted0 ends the deletion", "a \\deleted x \\deleted0 b\\par", "a b\n", true},
        {"a note of deleted text goes with it",
         "a{\\deleted{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} Gone note.}}b\\par", "ab\n", true},
        {"inserted revisions alone are the text", "a {\\revised\\revauth1 b} c\\par", "a b c\n", false},
        {"an annotation's words",
         "a{\\*\\atnid X}{\\*\\atnauthor Y}\\chatn{\\*\\annotation{\\*\\atnref 1}\\pard\\plain comment words}b\\par",
         "ab\n", true},
        {"an empty annotation", "a{\\*\\annotation{\\*\\atnref 1}}b\\par", "ab\n", false},
    };
    // The lambda lets expectShown call the fixture's protected read.
    expectShown(*this, cases, [this](const std::string& rtf) { return read(rtf); }, "");
}

TEST_F(RTFImportShownText, HiddenTextEndsWhereItsGroupEndsInAnyFlow)
{
    // The hidden words of a header stay out of it, and the main text after
    // the header's group is shown.
    fresh();
    bool lost = false;
    ASSERT_TRUE(import(document("{\\header head{\\v hidden} line\\par}{\\v x}body\\par"), &lost, true));
    EXPECT_TRUE(lost);
    // No "x" appears anywhere in the text: not in the header's line nor in "body". So the hidden
    // "x" after the header's group stays hidden.
    EXPECT_EQ(text().find("x"), std::string::npos);
    EXPECT_NE(text().find("body"), std::string::npos);
    const std::vector<TextWordSpecial*>& headers = document_->masters().headers();
    ASSERT_FALSE(headers.empty());
    // The first header's text lives in the TextItem its special word refers to, so its flow is
    // checked apart from the main text.
    auto* column = dynamic_cast<TextItem*>(headers.front()->objectReference());
    ASSERT_TRUE(column);
    // "head{\v hidden} line" leaves "head" and " line", so the hidden run drops out without taking
    // the space after it.
    EXPECT_EQ(textOf(column->flow()), "head line\n");
}

TEST_F(RTFImportShownText, AutomaticNoteNumbersStayAtTheReferenceAndTheNote)
{
    // A note's text becomes a paragraph after the paragraph that refers to it. It begins with the
    // note's number or custom mark and a space.
    const std::vector<ShownCase> cases = {
        {"two notes in one paragraph",
         "apple,{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} Red.\\par} and pear{\\super\\chftn}"
         "{\\*\\footnote\\pard\\plain {\\super\\chftn} Green.\\par}.\\par",
         "apple,1 and pear2.\n1 Red.\n2 Green.\n", true},
        {"a custom mark stays as written and takes no number",
         "a{\\super *}{\\*\\footnote\\pard\\plain {\\super *} Star.\\par} b{\\super\\chftn}"
         "{\\*\\footnote\\pard\\plain {\\super\\chftn} One.\\par}\\par",
         "a* b1\n* Star.\n1 One.\n", true},
        {"notes in later paragraphs count on",
         "x{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} N1.\\par}\\par "
         "y{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} N2.\\par}\\par",
         "x1\n1 N1.\ny2\n2 N2.\n", true},
        {"a note whose reference has no number takes the next",
         "z{\\*\\footnote\\pard\\plain \\chftn  Only.\\par}\\par", "z\n1 Only.\n", true},
    };
    expectShown(*this, cases, [this](const std::string& rtf) { return read(rtf); }, "");
}

TEST_F(RTFImportShownText, NoteNumbersFollowTheDocumentsStartAndFormat)
{
    const std::string note = "a{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} N.\\par}"
                             "b{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} M.\\par}\\par";
    // Each header word sets the numbering. "\ftnstart3" counts 3, 4. "\ftnnrlc" gives lowercase
    // Roman. "\ftnstart2\ftnnauc" gives the 2nd and 3rd capitals, B and C. With "\ftnnalc\ftnnar",
    // the later word "\ftnnar" decides and the notes count 1, 2.
    const std::pair<std::string, std::string> cases[] = {
        {"\\ftnstart3", "a3b4\n3 N.\n4 M.\n"},
        {"\\ftnnrlc", "aibii\ni N.\nii M.\n"},
        {"\\ftnstart2\\ftnnauc", "aBbC\nB N.\nC M.\n"},
        {"\\ftnnalc\\ftnnar", "a1b2\n1 N.\n2 M.\n"},
    };
    for (const auto& [header, expected] : cases) {
        SCOPED_TRACE(header);
        EXPECT_EQ(read(document(note, header)).first, expected);
    }
}

// An endnote ("\ftnalt") counts in the endnotes' own sequence, from
// "\aftnstart" in its format ("\aftnnrlc", ...), at its reference and in
// the note; the footnotes around it count on without it.
TEST_F(RTFImportShownText, EndnotesCountApartFromFootnotes)
{
    // As LibreOffice writes them: the mark and the note in one group, the
    // note's words after a tab.
    const auto lo = [](const char* kind, const char* words) {
        // "kind" is empty for a footnote or "\ftnalt" for an endnote, placed right after
        // "\footnote". The same holds for the word builder below.
        return std::string("{{\\super \\loch \\chftn{\\*\\footnote") + kind +
               " \\chftn\\pard\\plain \\s26\\fs20{\\loch\\tab " + words + "}}}}";
    };
    // As the commercial word processor writes them.
    const auto word = [](const char* kind, const char* words) {
        return std::string("{\\cs16\\super \\chftn {\\footnote") + kind +
               " \\pard\\plain \\s15\\fs20 {\\cs16\\super \\chftn } " + words + "}}";
    };
    struct Numbering {
        const char* header;
        const char* text; // the reference's paragraph
        const char* marks; // the notes' numbers, in the order they were read
    };
    // In the second row, footnotes start at 4 and run 4, 5, 6 around the endnotes. The endnotes
    // start at 3 in capitals, so they read C, D.
    const Numbering numberings[] = {
        {"\\ftnnar\\aftnnrlc", "Note here1 and2 endi moreii then3 done.", "1 2 i ii 3"},
        {"\\ftnstart4\\ftnnar\\aenddoc\\aftnstart3\\aftnnauc", "Note here4 and5 endC moreD then6 done.",
         "4 5 C D 6"},
        // A section's own words, as LibreOffice adds them.
        {"\\sectd\\sftnnar\\saftnnruc", "Note here1 and2 endI moreII then3 done.", "1 2 I II 3"},
    };
    // The unary plus turns each capture-less lambda into a plain function pointer. This gives both
    // pairs one type, as the braced list needs.
    for (const auto& [writer, note] : {std::pair{"LibreOffice", +lo}, std::pair{"the word processor", +word}}) {
        SCOPED_TRACE(writer);
        // Three footnotes and two endnotes, in the order foot, foot, end, end, foot, all in one
        // paragraph.
        const std::string body = "Note here" + note("", "First foot.") + " and" + note("", "Second foot.") + " end" +
                                 note("\\ftnalt", "First end.") + " more" + note("\\ftnalt", "Second end.") +
                                 " then" + note("", "Third foot.") + " done.\\par ";
        for (const Numbering& n : numberings) {
            SCOPED_TRACE(n.header);
            // The local string is in scope from its own declarator on, so the member must be
            // called as this->read.
            const std::string read = this->read(document(body, n.header)).first;
            std::vector<std::string> lines;
            std::istringstream in(read);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            // The reference's paragraph plus one paragraph for each of the five notes.
            ASSERT_EQ(lines.size(), 6u) << read;
            EXPECT_EQ(lines[0], n.text);
            std::string marks;
            for (std::size_t l = 1; l < lines.size(); ++l)
                marks += (l > 1 ? " " : "") + lines[l].substr(0, lines[l].find_first_of(" <"));
            EXPECT_EQ(marks, n.marks) << read;
        }
    }
}

TEST_F(RTFImportShownText, NoteNumbersAreNotDoubledBySavingAndReadingAgain)
{
    fresh();
    ASSERT_TRUE(import(document("apple,{\\super\\chftn}{\\*\\footnote\\pard\\plain {\\super\\chftn} Red.\\par}"
                                " and pear.\\par"),
                       nullptr, true));
    const std::string first = text();
    ASSERT_EQ(first.substr(0, 26), "apple,1 and pear.\n1 Red.\n") << first;
    // The saved RTF is read into a new document. Equal text means a number saved with the note is
    // not given a second automatic number beside it, which would show as "apple,11".
    const std::string saved = exportRTF();
    fresh();
    ASSERT_TRUE(import(saved, nullptr, true));
    EXPECT_EQ(text(), first);
}

TEST_F(RTFImportShownText, AnOptionalHyphenIsNoLetter)
{
    // "\-" vanishes from the text, while "\_" is shown as a plain '-'.
    const std::vector<ShownCase> cases = {
        {"in the middle of words", "hyphen\\-ation and co\\-op\\par", "hyphenation and coop\n", false},
        {"a non-breaking hyphen stays", "well\\_known\\par", "well-known\n", false},
    };
    expectShown(*this, cases, [this](const std::string& rtf) { return read(rtf); }, "");
    // One word, hyphenated where the language allows.
    read(document("hyphen\\-ation\\par"));
    // The optional hyphen does not split "hyphenation" into two words.
    EXPECT_EQ(flow_->paragraphAtIndex(0)->wordCount(), 1);
}

// Opens the RTF file as the program opens it.
class RTFShownTextFiles : public RTFImportShownText {
protected:
    // Opens the file into the fixture's document. Any error text is reported with the path, and
    // the result says whether the file was read.
    bool open(const std::string& path, bool* lost)
    {
        std::string error;
        const bool read = RTFImportMethods::openRTFFile(*document_, path, lost, &error);
        EXPECT_TRUE(read) << path << ": " << error;
        return read;
    }
    // A scratch folder of the test's own, LibreOffice's profile in it.
    std::string scratch()
    {
        // A fresh, unique path is made and created for each call.
        const std::string folder = kit::FileManager::uniqueTemporaryPath("convala-shown");
        kit::FileManager::createDirectoryAtPath(folder);
        return folder;
    }
    // Runs LibreOffice headless inside the folder, with HOME and its user profile pointed into
    // that folder, and discards its output. It returns the folder on exit status 0, or an empty
    // string, which callers test with empty().
    static std::string soffice(const std::string& folder, const std::string& to, const std::string& source)
    {
        int status = 0;
        runProgram("cd '" + folder + "' && HOME='" + folder + "' soffice --headless -env:UserInstallation=file://" +
                       folder + "/profile --convert-to " + to + " --outdir '" + folder + "' '" + source +
                       "' >/dev/null 2>&1",
                   &status);
        return status == 0 ? folder : std::string();
    }
};

TEST_F(RTFShownTextFiles, TheCommercialWordProcessorsRevisionsAndNotesOpenAsItsAuthorMeant)
{
    bool lost = false;
    // The fixture folder comes from SCRIVLY_FIXTURES_DIR.
    ASSERT_TRUE(open(std::string(SCRIVLY_FIXTURES_DIR) + "/word_revisions_notes.rtf", &lost));
    EXPECT_TRUE(lost);
    // Deleted words are gone and the note marks stay in the text. The notes follow their paragraph
    // in reference order: 1, 2, then the custom "*".
    EXPECT_EQ(text(), "The plan was approved by the board. Its budget is in the appendix.\n"
                      "Apples,1 pears2 and plums*.\n"
                      "1 Red ones.\n"
                      "2 Green ones.\n"
                      "* Any kind.\n"
                      "The end.\n");
}

TEST_F(RTFShownTextFiles, LibreOfficesTrackedDeletionIsLeftOut)
{
    // The test is skipped where no soffice program is found.
    if (!haveProgram("soffice"))
        GTEST_SKIP() << "needs LibreOffice";
    const std::string folder = scratch();
    const std::string source = folder + "/tracked.fodt";
    // A flat OpenDocument text holding one tracked deletion, "d1", whose removed words sit in the
    // tracked-changes table. It also holds one insertion, "i1", around "added words".
    std::ofstream(source, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
           "<text:tracked-changes text:track-changes=\"true\">"
           "<text:changed-region text:id=\"d1\"><text:deletion><office:change-info><dc:creator>A</dc:creator>"
           "<dc:date>2024-01-01T00:00:00</dc:date></office:change-info><text:p>removed words </text:p>"
           "</text:deletion></text:changed-region>"
           "<text:changed-region text:id=\"i1\"><text:insertion><office:change-info><dc:creator>A</dc:creator>"
           "<dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion></text:changed-region>"
           "</text:tracked-changes>"
           "<text:p>Keep this <text:change text:change-id=\"d1\"/>and <text:change-start text:change-id=\"i1\"/>"
           "added words<text:change-end text:change-id=\"i1\"/> here.</text:p>"
           "</office:text></office:body></office:document>";
    ASSERT_FALSE(soffice(folder, "rtf", source).empty());
    // LibreOffice names its output after the source, so tracked.fodt becomes tracked.rtf in the
    // same folder.
    const std::optional<std::string> rtf = kit::FileManager::contentsAtPath(folder + "/tracked.rtf");
    ASSERT_TRUE(rtf) << "LibreOffice wrote no RTF";
    // The deletion is in the file, marked as one.
    ASSERT_NE(rtf->find("\\deleted"), std::string::npos);
    ASSERT_NE(rtf->find("removed words"), std::string::npos);
    bool lost = false;
    ASSERT_TRUE(open(folder + "/tracked.rtf", &lost));
    EXPECT_TRUE(lost);
    // Only the first paragraph is compared: the kept words, with the inserted ones and without the
    // deleted ones.
    EXPECT_EQ(text().substr(0, text().find('\n')), "Keep this and added words here.");
}

} // namespace
