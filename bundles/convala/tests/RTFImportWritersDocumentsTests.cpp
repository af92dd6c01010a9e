// Whole documents as other programs write them, kept as fixtures (their
// sources in fixtures/sources): headings, footnotes, lists, a table, a
// picture, a header or footer with the page number and two sections open
// with every word, each paragraph in its size, the second section on a new
// page, and the lost-data flag for what was left out.
// - libreoffice_sections_notes.rtf: LibreOffice 7.4.7.2,
//   "soffice --headless --convert-to rtf sections_notes.fodt";
// - pandoc_notes.rtf: pandoc 2.17.1.1, "pandoc -s -t rtf notes.md";
// - word_sections_notes.rtf: by hand, as the commercial word processor
//   writes RTF (runs in {\rtlch ... \insrsid} groups, a style sheet, a
//   footer with a PAGE field, a footnote, a picture in \shppict and
//   \nonshppict, "\sect" then "\sbkpage");
// - textedit_long_line.rtf: by hand, as the macOS text editor writes RTF,
//   with a pasted line of base64 longer than a word may be.

#include "WritersDocumentSupport.h"

using namespace convala_test;

namespace {

class RTFImportWritersDocuments : public WritersDocumentTest {
protected:
    bool open(const char* name, bool* lost) { return openFile(std::string(SCRIVLY_FIXTURES_DIR) + "/" + name, lost); }
};

TEST_F(RTFImportWritersDocuments, LibreOfficesAndPandocsDocumentsOpenAsWritten)
{
    const std::pair<const char*, WrittenDocument> documents[] = {
        {"libreoffice_sections_notes.rtf", libreOfficeSectionsAndNotes()},
        {"pandoc_notes.rtf", pandocNotes()},
    };
    for (const auto& [name, expected] : documents) {
        SCOPED_TRACE(name);
        fresh();
        bool lost = false;
        ASSERT_TRUE(open(name, &lost));
        expectAsWritten(expected, lost);
    }
}

TEST_F(RTFImportWritersDocuments, TheCommercialWordProcessorsDocumentOpensAsWritten)
{
    bool lost = false;
    ASSERT_TRUE(open("word_sections_notes.rtf", &lost));
    expectAsWritten({{{"First heading", 16},
                      {"Body with a note1 and more words.", 12},
                      {"Footnote words here.", 10},
                      {"Picture here after picture.", 12},
                      {"Second section", 16, true},
                      {"Closing words.", 12}},
                     2,
                     true,
                     true},
                    lost);
    // The note is its own paragraph, right after the one that refers to it,
    // and begins with its number.
    EXPECT_EQ(paragraphText(2), "1 Footnote words here.");
}

TEST_F(RTFImportWritersDocuments, TheMacTextEditorsDocumentWithALineLongerThanAWordOpens)
{
    bool lost = false;
    ASSERT_TRUE(open("textedit_long_line.rtf", &lost));
    // The line is split where a word must end: the user is told.
    EXPECT_TRUE(lost);
    ASSERT_EQ(flow_->paragraphCount(), 4);
    EXPECT_EQ(paragraphText(0), "The key");
    EXPECT_EQ(paragraphText(1), "It follows on one line, caf\xC3\xA9 \xE2\x80\x94 as pasted:");
    EXPECT_EQ(paragraphText(3), "Done.");
    const TextParagraph* line = flow_->paragraphAtIndex(2);
    std::size_t letters = 0;
    for (int w = 0; w < line->wordCount(); ++w) {
        EXPECT_LE(line->wordAtIndex(w)->length(), TextWord::MaxWordLength);
        letters += std::size_t(line->wordAtIndex(w)->length());
    }
    EXPECT_EQ(letters, 33000u);
    EXPECT_EQ(line->wordCount(), 2);
}

} // namespace
