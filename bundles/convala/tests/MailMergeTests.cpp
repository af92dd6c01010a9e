// Mail merge through the bundle's filters: data loaded from files, strings
// and pasteboards into the merge panel, and templates merged with it.

#include "ConvalaWordProcessorFixture.h"
#include "MergeReaderDouble.h"

#include "app/MergeDataSource.h"
#include "app/PanelMergeData.h"
#include "core/Archiver.h"
#include "core/Coder.h"
#include "core/Unarchiver.h"
#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/StringTable.h"
#include "appkit/Clock.h"
#include "appkit/PrintOperation.h"
#include "graphics/PrintInfo.h"
#include "app/ApplicationDelegate.h"
#include "document/Page.h"
#include "items/HyperPlacedItem.h"
#include "items/ItemBox.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "document/CanvasView.h"
#include "text/DocumentView.h"
#include "text/TextSelection.h"
#include "text/TextWordSpecial.h"
#include "app/MergeDataTable.h"
#include "appkit/CellMatrix.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/RunLoop.h"
#include "panels/PanelMergeDataNib.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// Converts UTF-8 test text into the documents' one-byte NeXTSTEP set, lossily, so expectations
// such as "Zoë Müller" compare byte for byte with what the table stores.
std::string ns(const char* utf8) { return kit::fromUTF8Lossy(kit::Encoding::NeXTSTEP, utf8).bytes; }

// The temporary files the merge panel made ("merge" then six characters).
int mergeTemporaries()
{
    // Counts entries in the temporary directory whose names are "merge" plus six characters, 11 in
    // all; the tests expect zero after every load, so any such file left behind fails them.
    int count = 0;
    if (DIR* folder = opendir(kit::FileManager::temporaryDirectory().c_str())) {
        while (dirent* entry = readdir(folder))
            count += std::string(entry->d_name).starts_with("merge") && std::string(entry->d_name).size() == 11;
        closedir(folder);
    }
    return count;
}

} // namespace

// Fixture that loads the program's string table from the fixtures' resources, installs the
// merge-reader double in the delegate's format registry and keeps the delegate's merge panel for
// the tests.
class MailMergeTest : public ConvalaWordProcessorTest {
protected:
    // The environment is set and the string table reset before the base SetUp, so the delegate
    // made there reads its alert texts from the fixture's resources.
    void SetUp() override
    {
        // The program's string table: the alerts are checked by their texts.
        if (const char* given = std::getenv("SCRIVLY_RESOURCES"))
            savedResources_ = given;
        setenv("SCRIVLY_RESOURCES", SCRIVLY_FIXTURES_DIR "/../../../../resources", 1);
        kit::StringTable::resetApplicationTable();
        ConvalaWordProcessorTest::SetUp();
        // Replaces the registry's merge reader with the double; this can only run after the base
        // SetUp, which makes delegate_.
        useMergeReader(delegate_->formatRegistry(), readMergeMarkupDouble);
        panel_ = delegate_->mergePanel(true);
        // Proves the resources were found: otherwise every alert message compared below would be
        // the missing-key marker on both sides.
        ASSERT_NE(delegate_->valueForStringKey("ConversionProblem"), kit::StringTable::MissingStringKey);
    }
    // The base fixture is torn down first, then the environment put back, then the table reset
    // again so the next test reads its strings under the restored setting.
    void TearDown() override
    {
        ConvalaWordProcessorTest::TearDown();
        // The resources the run was given come back.
        if (savedResources_)
            setenv("SCRIVLY_RESOURCES", savedResources_->c_str(), 1);
        else
            unsetenv("SCRIVLY_RESOURCES");
        kit::StringTable::resetApplicationTable();
    }

    std::string cell(int row, int column) const
    {
        const std::string* text = panel_->data().cellAtRow(row, column);
        return text ? *text : "<none>";
    }

    // Writes the bytes into the test's folder and returns the full path; a failed write is
    // reported but the test goes on.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string file = path(name);
        EXPECT_TRUE(kit::FileManager::writeFileAtomically(file, bytes));
        return file;
    }

    // A saved one-page template: each line of text a paragraph, each «x» a
    // merge token named x.
    ScrivlyDocument* makeTemplate(const std::string& text, const std::string& name = "letter.syb")
    {
        ScrivlyDocument* document = newDocument();
        typeText(*document, "");
        TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
        for (std::size_t i = 0; i < text.size();) {
            // Matches the two UTF-8 bytes of «; the token's own text is stored with the documents'
            // one-byte guillemets around the name, which linesOf turns back into «» on output.
            if (text.compare(i, 2, "\xC2\xAB") == 0) {
                const std::size_t close = text.find("\xC2\xBB", i);
                TextParagraph* paragraph = flow->currentParagraph();
                TextWord* token = paragraph->addSpecialWord(TextWordMergeToken);
                token->setText(("\xAB" + text.substr(i + 2, close - i - 2) + "\xBB").c_str());
                // Skips past the two bytes of » so the next byte read follows the token.
                i = close + 2;
                continue;
            }
            // A newline becomes byte 13, which starts a new paragraph; "A\nB" thus gives two
            // paragraphs, as linesOf later reports.
            flow->currentParagraph()->addByte(text[i] == '\n' ? 13 : static_cast<unsigned char>(text[i]));
            ++i;
        }
        // The flow is recomputed and laid out before saving so pages exist; the page-two test
        // counts two pages right after this.
        flow->recomputeAll();
        flow->completeLayout();
        const std::string file = path(name);
        // Saved, then named and marked unedited, so the template looks like a saved file with no
        // pending changes; the test that checks the file's bytes and time depends on this.
        EXPECT_TRUE(document->saveFile(file, false));
        document->setFilename(file);
        document->setEdited(false);
        return document;
    }

    // The paragraphs of the document's main text, tokens shown as «name»
    // and line breaks as "|".
    static std::vector<std::string> linesOf(ScrivlyDocument& document)
    {
        std::vector<std::string> lines;
        TextFlow* flow = document.mainTextItemForPage(document.pageList().pageAt(0))->flow();
        for (const auto& paragraph : flow->paragraphList()) {
            std::string line;
            for (int i = 0; i < paragraph->wordCount(); ++i) {
                const TextWord* word = paragraph->wordAtIndex(i);
                std::string piece;
                if (word->isSpecial() && word->wordType() == TextWordLineBreak)
                    piece = "|";
                else if (word->isSpecial() && word->wordType() == TextWordPageBreak)
                    piece = "<page>";
                else if (word->isSpecial() && word->wordType() == TextWordMergeToken)
                    piece = "<" + std::string(word->text()) + ">";
                else if (!word->isSpecial())
                    piece.assign(word->text(), std::size_t(word->textLength()));
                // Empty pieces, including special words of other types, are skipped so they add no
                // stray blank.
                if (piece.empty())
                    continue;
                if (!line.empty() && piece != "|" && line.back() != '|')
                    line += ' ';
                line += piece;
            }
            // Converted back from the NeXTSTEP set so expectations can be written in UTF-8, as
            // "Dear Zoë Müller,".
            lines.push_back(kit::toUTF8(kit::Encoding::NeXTSTEP, line));
        }
        return lines;
    }

    // The variable's value before the test, or nothing if it was unset, so TearDown can unset it
    // rather than leave it empty.
    std::optional<std::string> savedResources_;
    // The delegate's merge panel, fetched in SetUp and used by every test.
    PanelMergeData* panel_ = nullptr;
};

// Each case loads one file through the panel, which shows the result, then checks the table's
// size, its cells, that nothing lies past its edges and how many alerts the load raised.
TEST_F(MailMergeTest, FilesAsOtherProgramsWriteThemLoadIntoTheTable)
{
    std::string wide;
    // 10,001 fields, F0 to F10000, one more than the 10,000 columns the case expects the table to
    // keep.
    for (int i = 0; i < 10001; ++i)
        wide += (i ? "," : "") + std::string("F") + std::to_string(i);
    struct Case {
        const char* what;
        std::string bytes;
        int rowMax, columnMax;
        std::vector<std::vector<std::string>> cells; // rows from 0
        bool lostAlert;
    } cases[] = {
        {"CRLF CSV with a byte-order mark and a line break in a field",
         "\xEF\xBB\xBFName,City\r\n\"Zo\xC3\xAB M\xC3\xBCller\",\"Paris\r\nFrance\"\r\nBob,Lyon\r\n", 3, 2,
         {{"Name", "City"}, {ns("Zoë Müller"), "Paris\nFrance"}, {"Bob", "Lyon"}}, false},
        {"semicolon CSV in Windows-1252", "Name;City\r\nRen\xE9;N\xEEmes\r\n", 2, 2,
         {{"Name", "City"}, {ns("René"), ns("Nîmes")}}, false},
        {"ragged rows: short rows empty, extra fields dropped", "A,B,C\n1\n1,2,3,4\n", 3, 3,
         {{"A", "B", "C"}, {"1", "", ""}, {"1", "2", "3"}}, true},
        {"a header only", "First Name,Last Name\n", 1, 2, {{"First Name", "Last Name"}}, false},
        {"10,001 fields", wide + "\n", 1, 10000, {{"F0", "F1"}}, true},
    };
    for (const Case& c : cases) {
        const std::size_t alertsBefore = alerts_->shown().size();
        // Every case writes the same data.csv, so each load replaces the previous case's file.
        panel_->loadDataFromFile(writeFile("data.csv", c.bytes), true);
        // rowMax counts the header row: the first case's header and two records give 3.
        EXPECT_EQ(panel_->rowMax(), c.rowMax) << c.what;
        EXPECT_EQ(panel_->columnMax(), c.columnMax) << c.what;
        for (std::size_t r = 0; r < c.cells.size(); ++r)
            for (std::size_t k = 0; k < c.cells[r].size(); ++k)
                EXPECT_EQ(cell(int(r), int(k)), c.cells[r][k]) << c.what << " " << r << "," << k;
        // Nothing outside the table.
        EXPECT_EQ(panel_->data().cellAtRow(c.rowMax + 1, 0), nullptr) << c.what;
        EXPECT_EQ(panel_->data().cellAtRow(0, c.columnMax), nullptr) << c.what;
        // Only the ragged and the over-wide cases lose data, and each of them raises exactly one
        // alert.
        EXPECT_EQ(alerts_->shown().size() - alertsBefore, c.lostAlert ? 1u : 0u) << c.what;
    }
    // No merge temporary is left after all five loads.
    EXPECT_EQ(mergeTemporaries(), 0);
}

// Loads from a string, an RTF file and two pasteboards, checking the table, the sorted token names
// and the title each time.
TEST_F(MailMergeTest, EveryRouteLoadsAndPublishesTheFieldNames)
{
    // A string, then the title names the source and the table's size.
    panel_->setLoadFromName("names.txt");
    // Tab-separated: header and three records, so rowMax 4 and the title reads "3 X 3" for records
    // by columns.
    panel_->loadDataFromString("Name\tCity\tAge\nZo\xC3\xAB\tParis\t30\nAl\tRome\t9\nEd\tOslo\t41\n", true);
    EXPECT_EQ(panel_->rowMax(), 4);
    // The published field names come back sorted: Age, City, Name.
    EXPECT_EQ(delegate_->mergeTokens(), (std::vector<std::string>{"Age", "City", "Name"}));
    EXPECT_EQ(panel_->windowTitle(), "names.txt * Merge Data 3 X 3");

    // RTF with an escaped é and a Unicode euro (which the documents' set
    // lacks: "?", reported once).
    const std::size_t alertsBefore = alerts_->shown().size();
    panel_->loadDataFromFile(
        writeFile("data.rtf", "{\\rtf1\\ansi Name,Price\\par Ren\\'e9,\\u8364? 5\\par}"), true);
    EXPECT_EQ(panel_->rowMax(), 2);
    EXPECT_EQ(cell(1, 0), ns("René"));
    EXPECT_EQ(cell(1, 1), "? 5");
    EXPECT_EQ(alerts_->shown().size(), alertsBefore + 1);

    // The pasteboard's string.
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    // A pasteboard of its own, so the test does not touch the general pasteboard.
    pboard.declareTypes({kit::StringPboardType}, nullptr);
    pboard.setString("Who;Where\nMe;Here\n", kit::StringPboardType);
    panel_->loadDataFromPasteboard(pboard, true);
    EXPECT_EQ(panel_->rowMax(), 2);
    EXPECT_EQ(cell(1, 1), "Here");
    EXPECT_EQ(delegate_->mergeTokens(), (std::vector<std::string>{"Where", "Who"}));
    // A pasteboard load is titled "<pasteboard>"; one record of two fields gives "1 X 2".
    EXPECT_EQ(panel_->windowTitle(), "<pasteboard> * Merge Data 1 X 2");

    // A pasteboard with neither type changes nothing and says nothing.
    kit::Pasteboard& other = kit::Pasteboard::pasteboardWithUniqueName();
    // Only TIFF is declared, so the load finds no string to read.
    other.declareTypes({kit::TIFFPboardType}, nullptr);
    const std::size_t alertsNow = alerts_->shown().size();
    panel_->loadDataFromPasteboard(other, true);
    EXPECT_EQ(panel_->rowMax(), 2);
    EXPECT_EQ(cell(1, 1), "Here");
    EXPECT_EQ(alerts_->shown().size(), alertsNow);
    // Both pasteboards are released so their names don't outlive the test.
    pboard.releaseGlobally();
    other.releaseGlobally();
    EXPECT_EQ(mergeTemporaries(), 0);
}

// Every case starts from a loaded two-row table, then a load that must fail: one alert with the
// expected message, the old table gone, no tokens and no temporary file.
TEST_F(MailMergeTest, FailedLoadsShowOneAlertAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::function<void()> load;
        std::string message;
    } cases[] = {
        {"no reader", [&] {
             // With no reader registered the load reports ConversionProblemMsg.
             useMergeReader(delegate_->formatRegistry(), nullptr);
             panel_->loadDataFromFile(writeFile("a.csv", "A\n1\n"), false);
         }, "ConversionProblemMsg"},
        {"a reader that fails", [&] {
             // A reader that returns false is reported as ConversionDispatchMsg, the same as one
             // that throws below.
             useMergeReader(delegate_->formatRegistry(),
                            [](MergeDataTarget&, const std::string&, bool*) { return false; });
             panel_->loadDataFromFile(writeFile("a.csv", "A\n1\n"), false);
         }, "ConversionDispatchMsg"},
        {"a reader that throws", [&] {
             useMergeReader(delegate_->formatRegistry(), [](MergeDataTarget&, const std::string&, bool*) -> bool {
                 throw kit::Exception("X", "damaged");
             });
             panel_->loadDataFromFile(writeFile("a.csv", "A\n1\n"), false);
         }, "ConversionDispatchMsg"},
        {"a missing file", [&] { panel_->loadDataFromFile(path("none.csv"), false); }, "ConversionProblemMsg"},
        {"an RTF file with no text", [&] { panel_->loadDataFromFile(writeFile("e.rtf", ""), false); },
         "ConversionProblemMsg"},
        {"a file over 256 MB", [&] {
             const std::string file = path("huge.csv");
             // ftruncate makes the file one byte over the panel's size limit without writing its
             // contents; the load is refused with MergeDataTooLarge.
             const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t(PanelMergeData::MaxDataFileSize) + 1), 0);
             ::close(fd);
             panel_->loadDataFromFile(file, false);
         }, "MergeDataTooLarge"},
    };
    for (const Case& c : cases) {
        // The double is put back each round, because earlier cases replaced or removed the reader.
        useMergeReader(delegate_->formatRegistry(), readMergeMarkupDouble);
        // This table must be gone after the failed load, which the rowMax and token checks below
        // prove.
        panel_->loadDataFromString("A,B\n1,2\n", false);
        ASSERT_EQ(panel_->rowMax(), 2);
        const std::size_t before = alerts_->shown().size();
        c.load();
        EXPECT_EQ(alerts_->shown().size(), before + 1) << c.what;
        // Reads the last alert only when one was shown, so a missing alert fails the count check
        // above and does not read past an empty list.
        if (alerts_->shown().size() > before) {
            EXPECT_EQ(alerts_->shown().back().message, delegate_->valueForStringKey(c.message)) << c.what;
        }
        // Nothing of the failed load is merged.
        EXPECT_LT(panel_->rowMax(), 2) << c.what;
        EXPECT_TRUE(delegate_->mergeTokens().empty()) << c.what;
        EXPECT_EQ(mergeTemporaries(), 0) << c.what;
    }
}

// Three records give three copies, one page each; the IF paragraph drops out where its test fails
// and a line break inside a value becomes a line-break word.
TEST_F(MailMergeTest, ThreeRecordsGiveThreeCopiesOnTheirOwnPages)
{
    ScrivlyDocument* letter =
        makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB,\n\xC2\xAB" "IF City == Paris\xC2\xBB" "Bonjour!\xC2\xAB" "ENDIF\xC2\xBB\n"
                     "From \xC2\xAB" "City\xC2\xBB");
    // Bob's quoted city holds a newline, which shows as "Lyon|France" in the copy.
    panel_->loadDataFromString("Name,City\n\"Zo\xC3\xAB M\xC3\xBCller\",Paris\nBob,\"Lyon\nFrance\"\nAl,Paris\n", false);
    ASSERT_EQ(panel_->rowMax(), 4);
    panel_->_setTemplate(letter);
    // Merges into a new document; the third argument set to true elsewhere sends the copies to a
    // PostScript file instead.
    LayoutDocument* merged = panel_->makeNewDocument(nullptr, false, false);
    ASSERT_NE(merged, nullptr);
    auto* copy = dynamic_cast<ScrivlyDocument*>(merged);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, letter);
    // One page per record: a page break after each copy but the last.
    EXPECT_EQ(copy->pageList().pages().size(), 3u);
    const std::vector<std::string> lines = linesOf(*copy);
    const std::vector<std::string> expected = {
        "Dear Zoë Müller,", "Bonjour!", "From Paris <page>",
        // The IF's paragraph, left without words, goes.
        "Dear Bob,", "From Lyon|France <page>",
        "Dear Al,", "Bonjour!", "From Paris",
    };
    EXPECT_EQ(lines, expected);
    // The template is as it was, under its own name.
    EXPECT_EQ(letter->filename(), path("letter.syb"));
    // The template keeps its three paragraphs and all four tokens: Name, IF, ENDIF and City.
    EXPECT_EQ(linesOf(*letter).size(), 3u);
    EXPECT_EQ(letter->wordsOfType(TextWordMergeToken).size(), 4u);
}

// One set of four records, one template per case; each case lists the merged paragraphs expected
// and the alert key if the merge must stop.
TEST_F(MailMergeTest, ControlTokensSteerEachCopy)
{
    // Bob's City is empty and Cy's Age is "9", which the cases below use for the emptiness test
    // and the byte comparison.
    const char* data = "Name,City,Age\nAnn,Paris,30\nBob,,41\nCy,New York,9\nDi,Oslo,50\n";
    struct Case {
        const char* what;
        std::string letter; // «x» a token named x
        std::vector<std::string> lines;
        const char* alert; // the message key, or nil
    } cases[] = {
        {"NEXTREC takes the next record within the copy", "«Name» «NEXTREC» «Name»",
         {"Ann Bob <page>", "Cy Di"}, nullptr},
        {"out of data, tokens go and text stays", "«Name» «NEXTREC» «NEXTREC» «NEXTREC» «NEXTREC» «Name» end",
         {"Ann end"}, nullptr},
        {"IF of four parts compares bytes", "«IF Age > 35»old «ENDIF»«Name»",
         {"Ann <page>", "old Bob <page>", "old Cy <page>", "old Di"}, nullptr},
        {"IF of three parts tests emptiness", "«IF City ==»nocity «ENDIF»«Name»",
         {"Ann <page>", "nocity Bob <page>", "Cy <page>", "Di"}, nullptr},
        {"a paragraph of only ENDIF stays", "«IF City == Paris»\nParis!\n«ENDIF»\n«Name»",
         {"Paris!", "", "Ann <page>", "", "Bob <page>", "", "Cy <page>", "", "Di"}, nullptr},
        {"a missing field and an empty cell leave nothing", "«Nope»«City»«Name»",
         {"Paris Ann <page>", "Bob <page>", "New York Cy <page>", "Oslo Di"}, nullptr},
        {"nested IFs: the first ENDIF closes", "«IF City == Paris»A «IF Age == 30»B «ENDIF»C «ENDIF»",
         {"A B C <page>", "C <page>", "C <page>", "C"}, nullptr},
        {"values with spaces", "«IF City == New York»NY «ENDIF»«Name»",
         {"Ann <page>", "Bob <page>", "NY Cy <page>", "Di"}, nullptr},
        {"a bogus IF stops after the copy", "«IF Name»x «ENDIF»«Name»", {"x Ann"}, "BogusIFToken"},
        {"an unclosed IF stops after the copy", "«IF City == Paris»x «Name»", {"x Ann"}, "NoENDIFToken"},
    };
    // Loaded once, unshown; every case merges the same four records.
    panel_->loadDataFromString(data, false);
    ASSERT_EQ(panel_->rowMax(), 5);
    int n = 0;
    for (const Case& c : cases) {
        // Each case saves its template under its own name, t0.syb, t1.syb and so on.
        ScrivlyDocument* document = makeTemplate(c.letter, "t" + std::to_string(n++) + ".syb");
        // Clears the stop flag before each run so no case depends on how the one before it ended.
        panel_->setAbortMerge(false);
        panel_->_setTemplate(document);
        const std::size_t alertsBefore = alerts_->shown().size();
        auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
        ASSERT_NE(merged, nullptr) << c.what;
        EXPECT_EQ(linesOf(*merged), c.lines) << c.what;
        if (c.alert) {
            ASSERT_EQ(alerts_->shown().size(), alertsBefore + 1) << c.what;
            EXPECT_EQ(alerts_->shown().back().message, delegate_->valueForStringKey(c.alert)) << c.what;
        } else {
            // Cases with no alert key must raise none at all.
            EXPECT_EQ(alerts_->shown().size(), alertsBefore) << c.what;
        }
    }
}

TEST_F(MailMergeTest, AHiddenLoadIsWhatTheMergeReads)
{
    // The template is made before the loads so both loads precede the merge.
    ScrivlyDocument* letter = makeTemplate("«Name»");
    panel_->loadDataFromString("Name\nShown\n", true);
    // Hidden, as the remote road loads: the merge reads it all the same.
    panel_->loadDataFromString("Name\nOne\nTwo\nThree\n", false);
    panel_->_setTemplate(letter);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(linesOf(*merged), (std::vector<std::string>{"One <page>", "Two <page>", "Three"}));

    // A hidden load that gave no record: no merge.
    panel_->loadDataFromString("Name\n", false);
    // A header with no records gives no document at all.
    EXPECT_EQ(panel_->makeNewDocument(nullptr, false, false), nullptr);
}

TEST_F(MailMergeTest, AStopLeftFromARunBeforeStopsNothing)
{
    panel_->loadDataFromString("Name\nA\nB\n", false);
    ScrivlyDocument* letter = makeTemplate("«Name»");
    // The document count before the merge, to show the copy is registered and then removed on
    // close.
    const std::size_t documents = delegate_->documents().size();

    // Mended: a stop left from a run before made the next run make
    // nothing. (A stop during the first record is the window's test.)
    panel_->_setTemplate(letter);
    // Set as a previous run could have left it; this run must still make both copies.
    panel_->setAbortMerge(true);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(linesOf(*merged), (std::vector<std::string>{"A <page>", "B"}));
    EXPECT_EQ(delegate_->documents().size(), documents + 1);
    // Marked unedited so closing it asks nothing.
    merged->setEdited(false);
    merged->close(nullptr);
    EXPECT_EQ(delegate_->documents().size(), documents);
}

// Mended: a merge saved the template first and read its copies from the
// file, writing the user's template (and its unsaved changes) behind their
// back. The copies now come from the template as it stands: its file keeps
// its bytes and its time, changes not saved yet reach every copy and stay
// unsaved in the template, and an untitled template merges as well.
TEST_F(MailMergeTest, AMergeTakesTheTemplateAsItStandsAndNeverWritesIt)
{
    panel_->loadDataFromString("Name\nA\nB\n", false);
    ScrivlyDocument* letter = makeTemplate("«Name»");
    const std::string file = letter->filename();
    // The file's bytes before any merge, compared again at the end.
    const std::optional<std::string> before = kit::FileManager::contentsAtPath(file);
    ASSERT_TRUE(before);
    // A time the file could not get by being written again now.
    const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
    // Typed after saving, so " dear" exists only in memory.
    typeText(*letter, " dear");
    letter->setEdited(true);
    ScrivlyDocument* untitled = newDocument();
    typeText(*untitled, "x");
    untitled->setEdited(true);
    // The untitled case must really have no file name.
    ASSERT_FALSE(untitled->named());

    struct Case {
        const char* name;
        ScrivlyDocument* document;
        const char* unsaved; // typed and not saved: in each of the two copies
    };
    const Case cases[] = {
        {"edited since saved", letter, "dear"},
        {"untitled", untitled, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The template's paragraphs before merging, to show the merge leaves them alone.
        const std::vector<std::string> shown = linesOf(*c.document);
        const std::string name = c.document->filename();
        panel_->_setTemplate(c.document);
        auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
        ASSERT_NE(merged, nullptr);
        EXPECT_NE(merged, c.document);
        // The copy is a new, unnamed document, not a template.
        EXPECT_FALSE(merged->named());
        EXPECT_FALSE(merged->isTemplate());
        const std::vector<std::string> lines = linesOf(*merged);
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find(c.unsaved), std::string::npos) << line;
        EXPECT_EQ(c.document->filename(), name);
        EXPECT_TRUE(c.document->isEdited());
        EXPECT_EQ(linesOf(*c.document), shown);
        merged->setEdited(false);
        merged->close(nullptr);
    }
    EXPECT_TRUE(alerts_->shown().empty());
    // Same bytes as before the merges, and the modification time below is still the one set
    // earlier.
    EXPECT_EQ(kit::FileManager::contentsAtPath(file), before);
    const std::optional<kit::FileAttributes> after = kit::FileManager::fileAttributesAtPath(file);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->modificationDate, 1000000000.0);
}

TEST_F(MailMergeTest, AGraphicOfPageTwoShowsOnPagesTwoFourAndSix)
{
    // Pages are mapped by position, whatever number the first page has.
    for (const int firstPage : {1, 5}) {
        SCOPED_TRACE(firstPage);
        const std::string name = "letter" + std::to_string(firstPage) + ".syb";
        // A separate file per round so the second round does not open over the first.
        ScrivlyDocument* letter = makeTemplate("«Name»", name);
        letter->pageList().setFirstPageNum(firstPage);
        ASSERT_EQ(letter->pageList().firstPageNum(), firstPage);
        // A second page, with a box on it.
        TextFlow* flow = letter->mainTextItemForPage(letter->pageList().pageAt(0))->flow();
        // A page break and a new paragraph holding "z" at the end of the text push the text onto a
        // second page.
        flow->lastParagraph()->setInsertToEnd();
        flow->lastParagraph()->addSpecialWord(TextWordPageBreak);
        flow->lastParagraph()->addByte(13);
        flow->currentParagraph()->addByte('z');
        flow->recomputeAll();
        flow->completeLayout();
        ASSERT_EQ(letter->pageList().pages().size(), 2u);
        // A 50 by 50 box placed on the template's second page, whose pointer is kept to find it
        // again.
        auto box = std::make_shared<ItemBox>();
        box->setFrame({100, 100, 50, 50}, false);
        Item* boxItem = box.get();
        letter->pageList().pageAt(1)->addItems(box);
        // Saved again so the file holds both pages and the box.
        ASSERT_TRUE(letter->saveFile(letter->filename(), false));
        letter->setEdited(false);

        panel_->loadDataFromString("Name\nA\nB\nC\n", false);
        panel_->_setTemplate(letter);
        auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
        ASSERT_NE(merged, nullptr);
        ASSERT_EQ(merged->pageList().pages().size(), 6u);
        auto pagesShowing = [](const ScrivlyDocument& document) {
            std::vector<int> shown;
            int proxies = 0;
            for (const auto& item : document.masters().masterItems())
                if (auto* proxy = dynamic_cast<HyperPlacedItem*>(item.get())) {
                    ++proxies;
                    for (int page = 1; page <= int(document.pageList().pages().size()); ++page)
                        if (proxy->canAppearOnPageNumber(page, DocumentPages::PagesLayer))
                            shown.push_back(page);
                }
            EXPECT_EQ(proxies, 1);
            return shown;
        };
        // Template page two repeats every two pages: 2, 4 and 6 of six.
        EXPECT_EQ(pagesShowing(*merged), (std::vector<int>{2, 4, 6}));
        // The template keeps its box on its page.
        const auto& kept = letter->pageList().pageAt(1)->pageItems();
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& item) { return item.get() == boxItem; }));

        // Saved and read back, the stand-in keeps its pages.
        const std::string file = path("merged" + std::to_string(firstPage) + ".syb");
        ASSERT_TRUE(merged->saveFile(file, false));
        auto* reread = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(file, false));
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(pagesShowing(*reread), (std::vector<int>{2, 4, 6}));
    }
}

// A value 5000 bytes longer than one word may hold still reaches the copy whole, every x kept,
// with " end" after it.
TEST_F(MailMergeTest, AnOverlongValueIsSplitIntoWords)
{
    const std::string value(TextWord::MaxWordLength + 5000, 'x');
    panel_->loadDataFromString("Name\n" + value + "\n", false);
    ASSERT_EQ(panel_->rowMax(), 2);
    ScrivlyDocument* letter = makeTemplate("«Name» end");
    panel_->_setTemplate(letter);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    const std::vector<std::string> lines = linesOf(*merged);
    ASSERT_EQ(lines.size(), 1u);
    // Counting x's ignores the blanks linesOf puts between the pieces the value was split into.
    EXPECT_EQ(std::size_t(std::count(lines[0].begin(), lines[0].end(), 'x')), value.size());
    EXPECT_TRUE(lines[0].ends_with(" end"));
}

TEST(HyperPlacedItem, FlagsGrowToThePageAndAuditListsThem)
{
    HyperPlacedItem proxy;
    proxy.initFromItem(std::make_shared<ItemBox>());
    proxy.setCanAppear(true, 0);
    proxy.setCanAppear(true, -3);
    // Pages 0 and -3 were refused, so the highest page is still 0.
    EXPECT_EQ(proxy.maxPage(), 0);
    proxy.setCanAppear(true, 2);
    proxy.setCanAppear(true, 5);
    proxy.setCanAppear(false, 5);
    // Clearing page 5 keeps 5 as the highest page; only page 2 stays shown.
    EXPECT_EQ(proxy.maxPage(), 5);
    for (int page = 0; page <= 6; ++page)
        EXPECT_EQ(proxy.canAppearOnPageNumber(page, 1), page == 2) << page;

    // audit: the highest page, then each page shown.
    testing::internal::CaptureStdout();
    // The audit is printed to stdout, captured here to check its text.
    proxy.audit(0);
    const std::string audit = testing::internal::GetCapturedStdout();
    // The highest page, 5, ends a line, followed by a tab-indented line for page 2, the only page
    // shown.
    EXPECT_NE(audit.find(", 5\n\tHPI pg 2\n"), std::string::npos) << audit;
    EXPECT_EQ(audit.find("pg 5"), std::string::npos) << audit;
}

// A thousand records make a thousand pages; the paragraphs of every copy but the last stay packed,
// and archiving them packed or unpacked gives the same bytes.
TEST_F(MailMergeTest, AThousandRecordsMergeIntoAThousandCopies)
{
    std::string csv = "Name,Number\n";
    for (int i = 1; i <= 1000; ++i)
        csv += "Person " + std::to_string(i) + "," + std::to_string(i * 7) + "\n";
    panel_->loadDataFromFile(writeFile("people.csv", csv), false);
    // 1000 records plus the header row.
    ASSERT_EQ(panel_->rowMax(), 1001);
    ScrivlyDocument* letter = makeTemplate("To «Name»: «Number»");
    panel_->_setTemplate(letter);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    // The copies before the last keep their words packed, and are written
    // exactly as when every word is made again.
    TextFlow* flow = merged->mainTextItemForPage(merged->pageList().pageAt(0))->flow();
    int packed = 0;
    for (const auto& paragraph : flow->paragraphList())
        packed += paragraph->wordsPacked() ? 1 : 0;
    EXPECT_EQ(packed, 999);
    // Archived while 999 paragraphs are still packed.
    const std::string stored = kit::Archiver::archivedDataWithRootObject(flow);
    // Reading every word for the lines leaves no paragraph packed, as the next loop checks, so the
    // second archive below is of unpacked words.
    const std::vector<std::string> lines = linesOf(*merged);
    for (const auto& paragraph : flow->paragraphList())
        EXPECT_FALSE(paragraph->wordsPacked());
    // Packed and unpacked words must archive to identical bytes.
    EXPECT_EQ(kit::Archiver::archivedDataWithRootObject(flow), stored);
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[0], "To Person 1: 7 <page>");
    EXPECT_EQ(lines[499], "To Person 500: 3500 <page>");
    EXPECT_EQ(lines[999], "To Person 1000: 7000");
    EXPECT_EQ(merged->pageList().pages().size(), 1000u);
}

// The bundle's own interchange reader, end to end: the file as a
// spreadsheet writes it, filtered, read into the table and merged.
TEST_F(MailMergeTest, TheBundlesReaderReadsWhatTheFilterWrites)
{
    Convala::registerFormats(delegate_->formatRegistry());
    const Format* merge = delegate_->formatRegistry().formatNamed(MergeDataFormat);
    // The merge format must be registered with an open function, or the loads below would not use
    // this reader.
    ASSERT_TRUE(merge && merge->open);
    const std::string file = writeFile(
        "people.csv", "\xEF\xBB\xBFName,City,Note\r\n\"Zo\xC3\xAB M\xC3\xBCller\",Paris,\"two\r\nlines\"\r\n"
                      "Bob,Lyon,ends in a blank \r\nAl,Rome,x,extra\r\n");
    const std::size_t alertsBefore = alerts_->shown().size();
    panel_->loadDataFromFile(file, false);
    EXPECT_EQ(panel_->rowMax(), 4);
    EXPECT_EQ(panel_->columnMax(), 3);
    EXPECT_EQ(cell(1, 0), ns("Zoë Müller"));
    EXPECT_EQ(cell(1, 2), "two\nlines");
    // The trailing blank is kept in the cell; linesOf drops it later because it joins words.
    EXPECT_EQ(cell(2, 2), "ends in a blank ");
    // The last row's fourth field is dropped; "x" is its third column.
    EXPECT_EQ(cell(3, 2), "x");
    // The extra field of the last row is reported, once.
    EXPECT_EQ(alerts_->shown().size(), alertsBefore + 1);
    EXPECT_EQ(delegate_->mergeTokens(), (std::vector<std::string>{"City", "Name", "Note"}));

    // A character the documents' set lacks: "?", reported once.
    panel_->loadDataFromString("Price\n\xE2\x82\xAC 5\n", false);
    EXPECT_EQ(cell(1, 0), "? 5");
    EXPECT_EQ(alerts_->shown().size(), alertsBefore + 2);

    // The file is loaded again because the string load above replaced its table.
    panel_->loadDataFromFile(file, false);
    ScrivlyDocument* letter = makeTemplate("«Name» «Note»");
    panel_->_setTemplate(letter);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    // "two\r\nlines" merges as a line break; the kept trailing blank leaves no trace in linesOf's
    // output.
    EXPECT_EQ(linesOf(*merged), (std::vector<std::string>{"Zoë Müller two|lines <page>", "Bob ends in a blank <page>",
                                                          "Al x"}));
    EXPECT_EQ(mergeTemporaries(), 0);
}

// Merging to a file runs the print panel once for all copies and writes one PostScript file of
// three pages, checked further with Ghostscript where it exists.
TEST_F(MailMergeTest, MergingToAFileWritesOnePostScriptDocumentAfterOnePanel)
{
    const std::string out = path("merged.ps");
    int panels = 0;
    // Stands in for the print panel: counts each run, sets the output path and accepts.
    kit::PrintOperation::setPanelRunner([&](kit::PrintOperation& operation) {
        ++panels;
        operation.printInfo().setSavePath(out);
        return true;
    });
    panel_->loadDataFromString("Name,City\nZo\xC3\xAB,Paris\nBob,Lyon\nAl,Paris\n", false);
    ScrivlyDocument* letter = makeTemplate("Dear «Name»\n«IF City == Paris»Bonjour«ENDIF»");
    panel_->_setTemplate(letter);
    LayoutDocument* merged = panel_->makeNewDocument(nullptr, false, true);
    // Cleared right after the merge, before any assertion can end the test, so no later test
    // inherits this runner.
    kit::PrintOperation::setPanelRunner(nullptr);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(panel_->lastPrintSuccessful());
    EXPECT_EQ(panels, 1);
    const std::optional<std::string> ps = kit::FileManager::contentsAtPath(out);
    ASSERT_TRUE(ps);
    // The PostScript's page count, one per record.
    EXPECT_NE(ps->find("%%Pages: 3\n"), std::string::npos);

    // Ghostscript reads the pages' text back, where it is installed.
    if (std::system("command -v gs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Ghostscript";
    const std::string text = path("merged.txt");
    // Ghostscript's text device writes the pages' text to a file read back below.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=" + text + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string read = kit::FileManager::contentsAtPath(text).value_or("");
    const std::size_t zoe = read.find("Zo"), bob = read.find("Bob"), al = read.find("Al");
    ASSERT_NE(zoe, std::string::npos) << read;
    ASSERT_NE(bob, std::string::npos) << read;
    ASSERT_NE(al, std::string::npos) << read;
    // The copies come out in record order: Zoë, then Bob, then Al.
    EXPECT_LT(zoe, bob);
    EXPECT_LT(bob, al);
    std::size_t bonjours = 0;
    for (std::size_t at = read.find("Bonjour"); at != std::string::npos; at = read.find("Bonjour", at + 1))
        ++bonjours;
    // Only Zoë and Al are in Paris, so "Bonjour" appears twice.
    EXPECT_EQ(bonjours, 2u) << read;
}

namespace {

// Writes a stand-in's stored form with a highest page of its choosing.
class ForgedProxy : public kit::Object {
public:
    ForgedProxy(int maxPage, int flags) : maxPage_(maxPage), flags_(flags) {}
    std::string className() const override { return "HyperPlacedItem"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // A null object, the value 1, then the highest page given.
        coder.encodeValuesOfObjCTypes("@ii", nullptr, 1, maxPage_);
        const std::vector<char> flags(std::size_t(flags_), 1);
        // The flags array is written only when there is at least one flag; each flag is 1.
        if (flags_ > 0)
            coder.encodeArrayOfObjCType("c", flags.size(), flags.data());
    }

private:
    int maxPage_;
    int flags_;
};

} // namespace

// Reading must fail when the stored highest page is negative or lies beyond the stored flags, and
// succeed when the flags cover it.
TEST(HyperPlacedItem, AStoredHighestPageMustBeThereToRead)
{
    Item::initialize();
    struct Case {
        int maxPage, flags;
        bool reads;
    } cases[] = {{3, 3, true}, {0, 0, true}, {-1, 0, false}, {1000000, 2, false}};
    for (const Case& c : cases) {
        const ForgedProxy forged(c.maxPage, c.flags);
        const std::string data = kit::Archiver::archivedDataWithRootObject(&forged);
        std::unique_ptr<HyperPlacedItem> read;
        bool threw = false;
        try {
            read = kit::Unarchiver::unarchiveObjectWithData<HyperPlacedItem>(data);
        } catch (const kit::Exception&) {
            threw = true;
        }
        // A case counts as read only when nothing was thrown and an object came back.
        EXPECT_EQ(!threw && read, c.reads) << c.maxPage;
        if (read) {
            EXPECT_EQ(read->maxPage(), c.maxPage);
            // Every stored flag is 1, so page 3 shows; page 0 never does.
            EXPECT_EQ(read->canAppearOnPageNumber(c.maxPage, 1), c.maxPage > 0);
        }
    }
}

// A saved word-processor document is read as comma-separated data from its text; the load leaves
// an open document open, opens and closes a closed one, and a broken file gives one alert naming
// it.
TEST_F(MailMergeTest, AWordProcessorDocumentIsDataThroughItsText)
{
    ScrivlyDocument* data = newDocument();
    typeText(*data, "");
    TextFlow* flow = data->mainTextItemForPage(data->pageList().pageAt(0))->flow();
    // Each newline becomes byte 13, so each line is its own paragraph and so one table row.
    for (const char c : ns("Name,City\nZoë,Paris\nBob,Lyon"))
        flow->currentParagraph()->addByte(c == '\n' ? 13 : static_cast<unsigned char>(c));
    flow->recomputeAll();
    const std::string file = path("data.syb");
    ASSERT_TRUE(data->saveFile(file, false));
    data->setFilename(file);
    data->setEdited(false);

    // Open already: it stays open.
    const std::size_t documents = delegate_->documents().size();
    panel_->loadDataFromFile(file, false);
    EXPECT_EQ(panel_->rowMax(), 3);
    EXPECT_EQ(cell(1, 0), ns("Zoë"));
    EXPECT_EQ(cell(2, 1), "Lyon");
    // Already open: the load uses it and no document is added or closed.
    EXPECT_EQ(delegate_->documents().size(), documents);

    // Closed: opened for the data and closed again.
    data->close(nullptr);
    const std::size_t closedCount = delegate_->documents().size();
    panel_->loadDataFromFile(file, false);
    EXPECT_EQ(panel_->rowMax(), 3);
    // The document count is the same after the load, so the document opened to read it was closed
    // again.
    EXPECT_EQ(delegate_->documents().size(), closedCount);

    // A file that does not open as a document is told, once, by the
    // opening.
    const std::size_t alertsBefore = alerts_->shown().size();
    panel_->loadDataFromFile(writeFile("broken.syb", "not a document"), false);
    // The broken file leaves no table behind.
    EXPECT_LT(panel_->rowMax(), 2);
    ASSERT_EQ(alerts_->shown().size(), alertsBefore + 1);
    // The alert comes from opening the document and names the file.
    EXPECT_NE(alerts_->shown().back().message.find("broken.syb"), std::string::npos);
    EXPECT_EQ(delegate_->documents().size(), closedCount);
}

// A bold style set on the token carries over to the value's first word in the copy.
TEST_F(MailMergeTest, AValueTakesItsTokensStyle)
{
    ScrivlyDocument* letter = makeTemplate("Dear «Name» here");
    // The same font object is compared by pointer at the end.
    kit::Font* bold = kit::Font::fontWithName("Times-Bold", 14);
    for (TextWord* token : letter->wordsOfType(TextWordMergeToken)) {
        auto style = std::make_unique<StyleChar>();
        style->setFont(bold);
        // The style is added at index 0 of each token in the template.
        token->addCharStyle(std::move(style), 0);
    }
    // Saved again so the styled tokens are part of the template's file.
    ASSERT_TRUE(letter->saveFile(letter->filename(), false));
    letter->setEdited(false);
    panel_->loadDataFromString("Name\nAnn Lee\n", false);
    panel_->_setTemplate(letter);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    TextParagraph* paragraph = merged->mainTextItemForPage(merged->pageList().pageAt(0))->flow()->paragraphAtIndex(0);
    ASSERT_NE(paragraph, nullptr);
    std::vector<std::string> words;
    const TextWord* ann = nullptr;
    for (int i = 0; i < paragraph->wordCount(); ++i) {
        const TextWord* word = paragraph->wordAtIndex(i);
        words.emplace_back(word->text(), std::size_t(word->textLength()));
        if (words.back() == "Ann")
            ann = word;
    }
    // Prints the paragraph's words if "Ann" is not found among them.
    ASSERT_NE(ann, nullptr) << ::testing::PrintToString(words);
    ASSERT_NE(ann->styleAt(0), nullptr);
    EXPECT_EQ(ann->styleAt(0)->font(), bold);
}

// ---- The panel's window, built by its interface file.

class MergeWindowTest : public MailMergeTest {
protected:
    void SetUp() override
    {
        // Registered before the base SetUp so the panel made there gets its window; without it
        // panel() stays null.
        PanelMergeDataNib::initialize();
        MailMergeTest::SetUp();
        ASSERT_NE(panel_->panel(), nullptr);
    }

    // A click on a control of the panel, queued for the next step of the
    // merge's session.
    void queueClick(kit::View& control)
    {
        // The control's centre in window coordinates, where the mouse events are placed.
        const kit::Rect r = control.convertRectToView(control.bounds(), nullptr);
        const kit::Point at{kit::midX(r), kit::midY(r)};
        kit::Application& app = kit::Application::sharedApplication();
        const int window = panel_->panel()->windowNumber();
        // Down and up are posted, not sent, so the click takes effect only when a loop next reads
        // events, such as the merge's session.
        app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, at, 0, kit::Clock::now(), window), false);
        app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseUp, at, 0, kit::Clock::now(), window), false);
    }

    // The template chosen in the browser, as a click would.
    void chooseTemplate(LayoutDocument* document)
    {
        // The list is refilled first so the row of a newly made document exists; if the document
        // is not listed, no row is selected.
        panel_->updateMergePanelBrowser();
        const auto& list = panel_->docList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == document)
                panel_->docBrowser()->selectRow(int(i), 0);
        // Acts on the browser's selection as a click in it would.
        panel_->pickInBrowser(panel_->docBrowser());
    }

    // Runs `look` once, at the first step of the merge's session.
    void atFirstStep(std::function<void()> look)
    {
        // The action runs the caller's function once and does not reschedule itself.
        watcher_.setAction("look:", [look](kit::Object*) -> kit::Object* {
            look();
            return nullptr;
        });
        // Scheduled only in the modal panel mode, so it fires once the merge's modal session runs
        // its loop, not in the test's own loop.
        watcher_.performSelector("look:", nullptr, 0.0, {kit::ModalPanelRunLoopMode});
    }
    // "Dear «Name»" and the records of as many readers, loaded unshown.
    ScrivlyDocument* letterToReaders(int records)
    {
        // One template, "Dear «Name»", with Reader0, Reader1 and so on as records.
        ScrivlyDocument* letter = makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB");
        std::string data = "Name\n";
        for (int i = 0; i < records; ++i)
            data += "Reader" + std::to_string(i) + "\n";
        panel_->loadDataFromString(data, false);
        return letter;
    }
    // Every step of the session, each asking for the next.
    void atEveryStep(std::function<void()> look)
    {
        // Schedules itself again from within each run, so every session step runs it once more.
        watcher_.setAction("look:", [this, look](kit::Object*) -> kit::Object* {
            look();
            watcher_.performSelector("look:", nullptr, 0.0, {kit::ModalPanelRunLoopMode});
            return nullptr;
        });
        watcher_.performSelector("look:", nullptr, 0.0, {kit::ModalPanelRunLoopMode});
    }
    void TearDown() override
    {
        // Drops any request still scheduled on the watcher, such as the one atEveryStep leaves,
        // before the fixture goes.
        kit::Receiver::cancelPreviousPerformRequestsWithTarget(&watcher_);
        MailMergeTest::TearDown();
    }

    // The rows of the documents' list in its first column, empty if that column has no matrix.
    std::vector<std::string> browserRows() const
    {
        std::vector<std::string> rows;
        if (kit::CellMatrix* column = panel_->docBrowser()->matrixInColumn(0))
            for (int r = 0; r < column->numberOfRows(); ++r)
                rows.push_back(column->cellAtRow(r, 0)->stringValue());
        return rows;
    }

private:
    // A receiver whose setAction is made public so the fixture can bind actions to selectors.
    class Watcher : public kit::Receiver {
    public:
        std::string className() const override { return "Watcher"; }
        using kit::Receiver::setAction;
    } watcher_;
};

// A file load fills the table, sets the window title to path plus size and the panel title to file
// name, size and folder; loading only field names returns the no-data pane.
TEST_F(MergeWindowTest, ALoadedFileFillsTheTableAndTheTitleAndNoRecordsShowTheNoDataPane)
{
    // With nothing loaded the title counts 0 records by 0 columns.
    EXPECT_EQ(panel_->panel()->title(), "Merge Tool * Merge Data 0 X 0");
    EXPECT_EQ(panel_->dataSwapView()->currentSwapPanel(), panel_->noDataSwapView());

    const std::string file = writeFile("people.csv", "Name,City,Age,Zip\r\n\"Zo\xC3\xAB M\xC3\xBCller\",Paris,30,75001\r\n"
                                                     "Bob,Lyon,41,69001\r\nAl,Nice,25,06000\r\n");
    panel_->loadDataFromFile(file, true);
    ASSERT_NE(panel_->matrix(), nullptr);
    EXPECT_EQ(panel_->matrix()->numberOfRows(), 4);
    EXPECT_EQ(panel_->matrix()->numberOfColumns(), 4);
    EXPECT_EQ(panel_->matrix()->textAt(0, 3), "Zip");
    EXPECT_EQ(panel_->matrix()->textAt(1, 0), ns("Zo\xC3\xAB M\xC3\xBCller"));
    // "06000" stays text, leading zero kept.
    EXPECT_EQ(panel_->matrix()->textAt(3, 3), "06000");
    // The table shows a row beyond the three records, and it is empty.
    EXPECT_EQ(panel_->matrix()->textAt(4, 0), "");
    EXPECT_EQ(panel_->dataSwapView()->currentSwapPanel(), panel_->tableSwapView());
    EXPECT_EQ(panel_->windowTitle(), file + " * Merge Data 3 X 4");
    EXPECT_EQ(panel_->panel()->representedFilename(), file + " * Merge Data 3 X 4");
    // The panel's title shows only the file's name, then a dash and its folder.
    EXPECT_EQ(panel_->panel()->title(), "people.csv * Merge Data 3 X 4 \u2014 " + kit::FileManager::stringByDeletingLastPathComponent(file));
    EXPECT_EQ(delegate_->mergeTokens(), (std::vector<std::string>{"Age", "City", "Name", "Zip"}));

    // Field names only: the no-data pane comes back, and the table's pane
    // has its content again.
    panel_->loadDataFromString("Name,City\n", true);
    EXPECT_EQ(panel_->dataSwapView()->currentSwapPanel(), panel_->noDataSwapView());
    EXPECT_NE(panel_->tableSwapView()->contentView(), nullptr);
    EXPECT_EQ(panel_->panel()->title(), "Merge Tool * Merge Data 0 X 2");
}

// The merge and print buttons are enabled only with records loaded and a template chosen; the
// chosen template stays chosen through a rename, the paste button follows the general pasteboard
// and a closed document leaves the list.
TEST_F(MergeWindowTest, TheMergeButtonsNeedARecordAndAChosenTemplate)
{
    ScrivlyDocument* letter = makeTemplate("\xC2\xAB" "Name\xC2\xBB");
    ScrivlyDocument* other = makeTemplate("x", "other.syb");
    panel_->updateMergePanelBrowser();
    EXPECT_EQ(browserRows(), (std::vector<std::string>{"letter.syb", "other.syb"}));

    struct Case {
        const char* what;
        const char* data; // nil: none loaded
        LayoutDocument* chosen;
        bool enabled;
    } cases[] = {
        {"no data, no template", nullptr, nullptr, false},
        {"a template without data", nullptr, letter, false},
        {"records without a template", "Name\nA\n", nullptr, false},
        {"records and a template", "Name\nA\n", letter, true},
        {"field names only", "Name\n", letter, false},
    };
    for (const Case& c : cases) {
        // A null case loads "", which leaves no records.
        panel_->loadDataFromString(c.data ? c.data : "", true);
        // Reloaded so no row is selected when a case has no template to choose.
        panel_->docBrowser()->loadColumnZero();
        if (c.chosen)
            chooseTemplate(c.chosen);
        else
            panel_->updateMergePanelButtons();
        EXPECT_EQ(panel_->newDocButton()->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(panel_->printerButton()->isEnabled(), c.enabled) << c.what;
        // The chosen document's offset is 0 when letter is chosen, -1 when nothing is.
        EXPECT_EQ(panel_->theDocumentOffset(), c.enabled ? 0 : -1) << c.what;
    }

    // The chosen template stays chosen while the list is refilled, under
    // another name too (the merge renames it while it opens its copy).
    panel_->loadDataFromString("Name\nA\n", true);
    chooseTemplate(other);
    const std::string name = other->filename();
    // The chosen template is renamed for one refill of the list and then named back; it must still
    // be chosen, at offset 1.
    other->setFilename("Temporary");
    panel_->updateMergePanelBrowser();
    other->setFilename(name);
    panel_->updateMergePanelBrowser();
    EXPECT_EQ(panel_->theDocumentOffset(), 1);

    // The paste button follows the general pasteboard after each event.
    panel_->makeKeyAndOrderFront(nullptr);
    kit::Pasteboard& general = kit::Pasteboard::generalPasteboard();
    general.declareTypes({kit::StringPboardType}, nullptr);
    general.setString("Name\nA\n", kit::StringPboardType);
    // The panel is updated as after an event; the paste button is checked after each update.
    panel_->panel()->update();
    EXPECT_TRUE(panel_->pasteButton()->isEnabled());
    // A type the panel can't read disables the paste button.
    general.declareTypes({"private type"}, nullptr);
    panel_->panel()->update();
    EXPECT_FALSE(panel_->pasteButton()->isEnabled());

    // A document that closes leaves the list.
    other->setEdited(false);
    // Unedited so it closes without asking; the list then holds letter.syb alone.
    other->close(nullptr);
    EXPECT_EQ(browserRows(), (std::vector<std::string>{"letter.syb"}));
}

// One click on the merge button, queued either before the run or from within its first step; the
// first stops before any copy, the second after the first, and both leave the window as before.
TEST_F(MergeWindowTest, StopMergeEndsTheRunAfterTheRecordBeingMade)
{
    // Clicked before the first record is made: nothing is kept. Clicked
    // while the first one is made: that copy stays, and no other is made.
    struct Case {
        const char* what;
        bool clickDuringFirstRecord;
        bool kept;
    } cases[] = {{"before the first record", false, false}, {"during the first record", true, true}};
    // Three records and a template, loaded shown.
    ScrivlyDocument* letter = makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB");
    panel_->loadDataFromString("Name\nAnn\nBob\nCy\n", true);
    for (const Case& c : cases) {
        chooseTemplate(letter);
        ASSERT_TRUE(panel_->newDocButton()->isEnabled()) << c.what;
        const std::size_t documents = delegate_->documents().size();
        // The pane holding the controls before the run, which must be back at the end.
        kit::Window* controls = panel_->swapView()->currentSwapPanel();
        // Defaults are chosen so an unrun first step fails every check: empty title, buttons
        // enabled, ratio -1, no pane and no modal window.
        struct Seen {
            std::string title;
            bool printerEnabled = true;
            bool pasteEnabled = true;
            float ratio = -1;
            kit::Window* pane = nullptr;
            kit::Window* modal = nullptr;
        } seen;
        // The session's first step looks at the window and, in the second
        // case, clicks "Stop Merge".
        atFirstStep([&] {
            seen = {panel_->newDocButton()->title(), panel_->printerButton()->isEnabled(),
                    panel_->pasteButton()->isEnabled(), panel_->pieChart()->ratio(),
                    panel_->swapView()->currentSwapPanel(), kit::Application::sharedApplication().modalWindow()};
            if (c.clickDuringFirstRecord)
                queueClick(*panel_->newDocButton());
        });
        if (!c.clickDuringFirstRecord)
            queueClick(*panel_->newDocButton());
        // Runs the merge at once, inside its modal session, and returns when the run ends.
        panel_->_sendDocument(nullptr);

        EXPECT_EQ(seen.title, "Stop Merge") << c.what;
        EXPECT_FALSE(seen.printerEnabled) << c.what;
        EXPECT_FALSE(seen.pasteEnabled) << c.what;
        // The pie counts the table's four rows: halfway into the first record it reads 0.5 / 4,
        // and 1 / 4 = 0.25 once one copy is done.
        EXPECT_FLOAT_EQ(seen.ratio, 0.5f / 4) << c.what;
        // The progress shows in the place of the documents' list.
        EXPECT_NE(seen.pane, nullptr) << c.what;
        // During the run the progress pane replaces the controls.
        EXPECT_NE(seen.pane, controls) << c.what;
        EXPECT_EQ(seen.modal, panel_->panel()) << c.what;
        if (c.kept) {
            ASSERT_EQ(delegate_->documents().size(), documents + 1) << c.what;
            auto* copy = dynamic_cast<ScrivlyDocument*>(panel_->cloneDocument());
            ASSERT_NE(copy, nullptr);
            // No page break after the last copy made: no empty page.
            EXPECT_EQ(linesOf(*copy), (std::vector<std::string>{"Dear Ann"})) << c.what;
            EXPECT_EQ(copy->pageList().pages().size(), 1u) << c.what;
            EXPECT_FLOAT_EQ(panel_->pieChart()->ratio(), 0.25f) << c.what;
            copy->setEdited(false);
            copy->close(nullptr);
        } else {
            EXPECT_EQ(delegate_->documents().size(), documents) << c.what;
            EXPECT_EQ(panel_->cloneDocument(), nullptr) << c.what;
        }
        // The window is itself again.
        EXPECT_EQ(panel_->newDocButton()->title(), "Merge to New") << c.what;
        // The button's title and action are restored, so the next click starts a merge again.
        EXPECT_EQ(panel_->newDocButton()->action(), "sendDocument:") << c.what;
        EXPECT_TRUE(panel_->printerButton()->isEnabled()) << c.what;
        EXPECT_TRUE(panel_->fileButton()->isEnabled()) << c.what;
        EXPECT_EQ(panel_->swapView()->currentSwapPanel(), controls) << c.what;
        EXPECT_FALSE(panel_->merging()) << c.what;
        EXPECT_EQ(panel_->session(), 0) << c.what;
        EXPECT_EQ(kit::Application::sharedApplication().modalWindow(), nullptr) << c.what;
        // The template is untouched.
        EXPECT_EQ(linesOf(*letter), (std::vector<std::string>{"Dear <\xC2\xAB" "Name\xC2\xBB>"})) << c.what;
    }
}

// The panel starts hidden and the slow-merge limit is set to 0, so any run counts as slow at once
// and shows its panel.
TEST_F(MergeWindowTest, AMergeWithoutDisplayThatTakesLongShowsItsProgressAndStops)
{
    // As the remote interface merges: the panel is not on the screen. A run
    // still going after the time allowed shows the panel with its progress
    // and "Stop Merge", which ends it; the panel then leaves the screen again.
    ScrivlyDocument* letter = makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB");
    panel_->loadDataFromString("Name\nAnn\nBob\nCy\n", false);
    panel_->_setTemplate(letter);
    panel_->panel()->orderOut(nullptr);
    // Zero seconds: the panel shows at the run's first step.
    panel_->setSlowMergeSeconds(0);
    struct Seen {
        bool visible = false;
        std::string title, name;
        float ratio = -1;
        kit::Window* modal = nullptr;
    } seen;
    atFirstStep([&] {
        seen = {panel_->panel()->isVisible(), panel_->newDocButton()->title(),
                panel_->docnameForProgress()->stringValue(), panel_->pieChart()->ratio(),
                kit::Application::sharedApplication().modalWindow()};
        queueClick(*panel_->newDocButton());
    });
    LayoutDocument* merged = panel_->makeNewDocument(nullptr, false, false);

    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.title, "Stop Merge");
    // The progress shows the template's file name.
    EXPECT_EQ(seen.name, letter->filename());
    // The hidden run shows its pie at 0 when it first appears.
    EXPECT_FLOAT_EQ(seen.ratio, 0.0f);
    EXPECT_EQ(seen.modal, panel_->panel());
    // Stopped during the first record: that copy stays, no other is made.
    auto* copy = dynamic_cast<ScrivlyDocument*>(merged);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(linesOf(*copy), (std::vector<std::string>{"Dear Ann"}));
    // The panel leaves the screen again when the run ends.
    EXPECT_FALSE(panel_->panel()->isVisible());
    EXPECT_EQ(panel_->newDocButton()->title(), "Merge to New");
    EXPECT_EQ(panel_->session(), 0);
    EXPECT_EQ(kit::Application::sharedApplication().modalWindow(), nullptr);
    copy->setEdited(false);
    copy->close(nullptr);

    // A quick run shows nothing.
    panel_->setSlowMergeSeconds(PanelMergeData::SlowMergeSeconds);
    bool looked = false;
    atFirstStep([&] { looked = true; });
    merged = panel_->makeNewDocument(nullptr, false, false);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(linesOf(*dynamic_cast<ScrivlyDocument*>(merged)),
              (std::vector<std::string>{"Dear Ann <page>", "Dear Bob <page>", "Dear Cy"}));
    EXPECT_FALSE(looked);
    EXPECT_FALSE(panel_->panel()->isVisible());
}

// The progress is drawn as the pie grows by what it can show, not once a
// record: a drawing and a flush of the window per record cost more than
// the record. Both runs, with display and one that shows its progress
// late, end with the pie whole and every record made.
TEST_F(MergeWindowTest, TheProgressIsDrawnAsThePieGrowsNotOnceARecord)
{
    // 600 records: a flush per record would give 600, and the test allows fewer than 300.
    constexpr int records = 600;
    ScrivlyDocument* letter = letterToReaders(records);
    struct Case {
        const char* what;
        bool display;
    } const cases[] = {{"with display", true}, {"shown late", false}};
    for (const Case& c : cases) {
        panel_->_setTemplate(letter);
        // The limit is set to 0 so the hidden case shows its panel at once, then put back after
        // the run.
        panel_->setSlowMergeSeconds(0);
        const int flushes = panel_->panel()->flushCount();
        LayoutDocument* merged = panel_->makeNewDocument(nullptr, c.display, false);
        panel_->setSlowMergeSeconds(PanelMergeData::SlowMergeSeconds);
        ASSERT_NE(merged, nullptr) << c.what;
        // Every record makes its page.
        EXPECT_EQ(merged->pageList().numPages(), records) << c.what;
        // The pie ends whole in both cases.
        EXPECT_FLOAT_EQ(panel_->pieChart()->ratio(), 1.0f) << c.what;
        EXPECT_LT(panel_->panel()->flushCount() - flushes, records / 2) << c.what;
        merged->setEdited(false);
        merged->close(nullptr);
    }
}

// A shown merge lets its session run (Stop Merge, the windows) as often as
// a user can tell, not once a record: a step a record cost more than the
// record, and grew the longer merges' cost a record.
TEST_F(MergeWindowTest, AShownMergeLetsItsSessionRunAsOftenAsAUserCanTellNotOnceARecord)
{
    // 600 records, counting how often the session's step runs against the time the run took.
    constexpr int records = 600;
    ScrivlyDocument* letter = letterToReaders(records);
    panel_->_setTemplate(letter);
    panel_->setSlowMergeSeconds(0);
    int steps = 0;
    // Counts every session step for the whole run.
    atEveryStep([&] { ++steps; });
    const double started = kit::Clock::now();
    LayoutDocument* merged = panel_->makeNewDocument(nullptr, false, false);
    const double seconds = kit::Clock::now() - started;
    panel_->setSlowMergeSeconds(PanelMergeData::SlowMergeSeconds);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->pageList().numPages(), records);
    EXPECT_GE(steps, 1);
    // One at the start and one each time the step's interval has passed.
    EXPECT_LE(steps, 2 + int(seconds / PanelMergeData::SessionStepSeconds)) << seconds << " s";
    EXPECT_LT(steps, records / 2);
    merged->setEdited(false);
    merged->close(nullptr);
}

// The button only requests the merge; it runs once the current event is over, and a second request
// replaces the first, giving one copy.
TEST_F(MergeWindowTest, TheButtonStartsTheMergeOnceItsEventIsOver)
{
    ScrivlyDocument* letter = makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB");
    panel_->loadDataFromString("Name\nAnn\nBob\n", true);
    chooseTemplate(letter);
    const std::size_t documents = delegate_->documents().size();
    kit::Window* controls = panel_->swapView()->currentSwapPanel();
    ASSERT_NE(controls, nullptr);
    // Twice: the second request replaces the first.
    panel_->sendDocument(panel_->newDocButton());
    panel_->sendDocument(panel_->newDocButton());
    // Nothing is made during the button's own call.
    EXPECT_EQ(delegate_->documents().size(), documents);
    // The run loop runs for one second, in which the queued merge runs.
    kit::RunLoop::currentRunLoop().runUntilDate(kit::Date{kit::Clock::now() + 1});
    ASSERT_EQ(delegate_->documents().size(), documents + 1);
    auto* copy = dynamic_cast<ScrivlyDocument*>(panel_->cloneDocument());
    ASSERT_NE(copy, nullptr);
    // Two records, two pages.
    EXPECT_EQ(copy->pageList().pages().size(), 2u);
    EXPECT_FLOAT_EQ(panel_->pieChart()->ratio(), 1.0f);
    // The new document joined the browser's list; the template stays
    // chosen, and the controls are back.
    EXPECT_EQ(browserRows().size(), 2u);
    EXPECT_EQ(panel_->theDocumentOffset(), 0);
    EXPECT_TRUE(panel_->newDocButton()->isEnabled());
    EXPECT_TRUE(panel_->printerButton()->isEnabled());
    EXPECT_EQ(panel_->swapView()->currentSwapPanel(), controls);
}

// A table of 10,001 rows by 8 columns draws only the cells in view, at the top and after scrolling
// to the end, and maps the last visible point to the last row.
TEST_F(MergeWindowTest, TheTableDrawsOnlyTheCellsInView)
{
    std::string csv = "F0,F1,F2,F3,F4,F5,F6,F7\n";
    for (int r = 0; r < 10000; ++r)
        for (int c = 0; c < 8; ++c)
            csv += "r" + std::to_string(r) + "c" + std::to_string(c) + (c == 7 ? "\n" : ",");
    panel_->loadDataFromString(csv, true);
    MergeDataTable* table = panel_->matrix();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numberOfRows(), 10001);
    EXPECT_EQ(table->textAt(10000, 7), "r9999c7");
    // Each column is one fixed cell width wide: 8 of them.
    EXPECT_FLOAT_EQ(kit::width(table->frame()), 8 * MergeDataTable::CellWidth);
    EXPECT_EQ(table->font(), kit::Font::fontWithName("Helvetica", 12));

    const kit::Rect visible = table->visibleRect();
    // Visible rows and columns, each plus 2 for cells cut at both edges, bound the cells drawn.
    const int inView = (int(kit::height(visible) / MergeDataTable::CellHeight) + 2) *
                       (int(kit::width(visible) / MergeDataTable::CellWidth) + 2);
    panel_->panel()->display();
    EXPECT_GT(table->cellsDrawn(), 0);
    EXPECT_LE(table->cellsDrawn(), inView);
    // Scrolled to the end: still only what is in view.
    kit::ScrollView* scroll = panel_->dataTableView();
    // Scrolled so the visible rect ends at the table's end.
    scroll->scrollClipView(scroll->contentView(), {0, kit::height(table->frame()) - kit::height(visible)});
    panel_->panel()->display();
    EXPECT_GT(table->cellsDrawn(), 0);
    EXPECT_LE(table->cellsDrawn(), inView);
    int row = -1, column = -1;
    // A point just inside the visible rect's left edge and largest y falls in the last row, 10000,
    // and the first column.
    EXPECT_TRUE(table->getRow(&row, &column, {kit::minX(table->visibleRect()) + 1, kit::maxY(table->visibleRect()) - 1}));
    EXPECT_EQ(row, 10000);
    EXPECT_EQ(column, 0);
}

// The Document menu's Mail Merge… item runs on the delegate and shows the same panel the registry
// gives; with the interface file's builder removed, a new delegate can't enable it but still makes
// a windowless panel that loads data.
TEST_F(MergeWindowTest, DocumentMailMergeShowsTheDelegatesOwnPanel)
{
    auto menu = delegate_->makeMainMenu();
    kit::MenuItem* mailMerge = nullptr;
    // Searches the Document submenu for the item whose action is runMergeData:.
    for (kit::MenuItem* top : menu->itemArray())
        if (top->submenu() && top->title() == "Document")
            for (kit::MenuItem* item : top->submenu()->itemArray())
                if (item->action() == "runMergeData:")
                    mailMerge = item;
    ASSERT_NE(mailMerge, nullptr);
    EXPECT_EQ(mailMerge->title(), "Mail Merge\u2026");
    EXPECT_TRUE(delegate_->validateMenuItem(mailMerge));
    EXPECT_FALSE(panel_->panel()->isVisible());

    ScrivlyDocument* letter = makeTemplate("x");
    EXPECT_TRUE(delegate_->performSelector("runMergeData:", mailMerge) != nullptr);
    EXPECT_TRUE(panel_->panel()->isVisible());
    // The registry's panel is the one the remote interface drives; the list
    // shows the documents open now.
    EXPECT_EQ(delegate_->panel("mergePanel", false), panel_);
    EXPECT_EQ(delegate_->mergePanel(false), panel_);
    // The list holds the one document open, by its last path component.
    EXPECT_EQ(browserRows(), (std::vector<std::string>{kit::FileManager::lastPathComponent(letter->filename())}));

    // Without the interface file's builder the command cannot run (and the
    // panel, once made, still works without a window).
    kit::NibLoader::unregisterNib(PanelMergeData::InterfaceFile);
    auto fresh = std::make_unique<Scrivly>();
    EXPECT_FALSE(fresh->validateMenuItem(mailMerge));
    // Made without its window, yet still able to load.
    PanelMergeData* windowless = fresh->mergePanel(true);
    ASSERT_NE(windowless, nullptr);
    EXPECT_EQ(windowless->panel(), nullptr);
    windowless->loadDataFromString("Name\nA\n", true);
    EXPECT_EQ(windowless->rowMax(), 2);
    // Puts the builder back for later tests.
    PanelMergeDataNib::initialize();
}

// Paste Data and Load File… load into the shown table; a Load File… with no file chosen changes
// nothing, and one with a file loads it with a single-choice open panel.
TEST_F(MergeWindowTest, PasteDataAndLoadFileLoadIntoTheTableShown)
{
    const std::string file = writeFile("club.csv", "Name;City\r\nAnn;Oslo\r\nBo;Rome\r\n");
    kit::Pasteboard& general = kit::Pasteboard::generalPasteboard();
    general.declareTypes({kit::StringPboardType}, nullptr);
    // The paste case reads one record of two tab-separated fields, giving "1 X 2".
    general.setString("Name\tAge\nCy\t30\n", kit::StringPboardType);
    struct Case {
        const char* what;
        const char* action;
        bool chooseFile;
        std::string title;
        std::string cell;
    } cases[] = {
        {"Paste Data", "paste:", false, "<pasteboard> * Merge Data 1 X 2", "Cy"},
        {"Load File… cancelled: nothing changes", "loadFromFile:", false, "<pasteboard> * Merge Data 1 X 2", "Cy"},
        {"Load File… of one file", "loadFromFile:", true, file + " * Merge Data 2 X 2", "Ann"},
    };
    for (const Case& c : cases) {
        if (c.chooseFile)
            panels_->pushAnswer({.code = kit::FileHandlingPanelOKButton, .paths = {file}, .whileRunning = {}});
        // Sends the action as the button or menu would.
        panel_->performSelector(c.action, nullptr);
        EXPECT_EQ(panel_->windowTitle(), c.title) << c.what;
        ASSERT_NE(panel_->matrix(), nullptr) << c.what;
        EXPECT_EQ(panel_->matrix()->textAt(1, 0), c.cell) << c.what;
    }
    // The open panel chose one file.
    ASSERT_EQ(panels_->shown().size(), 2u);
    EXPECT_FALSE(panels_->shown().back().allowsMultipleSelection);
    EXPECT_EQ(panels_->shown().back().className, "NSOpenPanel");
}

// Something thrown out of the run (not a record that failed, which the run
// handles) reaches the caller with the copy made so far and the template
// both usable: the copy's notices and page rectangles are no longer held,
// the window's session is over, and the template merges again.
TEST_F(MergeWindowTest, AnExceptionOutOfTheRunLeavesTheCopyAndTheTemplateUsable)
{
    ScrivlyDocument* letter = makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB");
    panel_->loadDataFromString("Name\nAnn\nBob\nCy\n", true);
    chooseTemplate(letter);
    const std::size_t documents = delegate_->documents().size();
    // The first step of the session asks for another; that one throws,
    // once the first copy is made.
    class Thrower : public kit::Receiver {
    public:
        std::string className() const override { return "Thrower"; }
        using kit::Receiver::setAction;
    } thrower;
    int calls = 0;
    // The first call only schedules a second one; the second call throws.
    thrower.setAction("fail:", [&](kit::Object*) -> kit::Object* {
        if (++calls == 1) {
            thrower.performSelector("fail:", nullptr, 0.0, {kit::ModalPanelRunLoopMode});
            return nullptr;
        }
        throw std::runtime_error("injected");
    });
    thrower.performSelector("fail:", nullptr, 0.0, {kit::ModalPanelRunLoopMode});
    // A step every record, so that the second comes once the first copy is made.
    panel_->setSessionStepSeconds(0);
    EXPECT_THROW(panel_->_sendDocument(nullptr), std::runtime_error);
    // Put back after the throw, which EXPECT_THROW caught.
    panel_->setSessionStepSeconds(PanelMergeData::SessionStepSeconds);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(panel_->session(), 0);
    EXPECT_EQ(kit::Application::sharedApplication().modalWindow(), nullptr);
    EXPECT_EQ(panel_->newDocButton()->title(), "Merge to New");

    ASSERT_EQ(delegate_->documents().size(), documents + 1);
    auto* copy = dynamic_cast<ScrivlyDocument*>(panel_->cloneDocument());
    ASSERT_NE(copy, nullptr);
    // The copy's notifications are on again.
    EXPECT_FALSE(copy->display().isNotifyDisabled());
    // A page added now is laid out and shown at once.
    ASSERT_TRUE(copy->pageList().addPages(1, int(copy->pageList().pages().size())));
    EXPECT_EQ(copy->canvas().numDisplayedPages(), int(copy->pageList().pages().size()));
    EXPECT_GT(kit::height(copy->canvas().pageRectAt(copy->canvas().numDisplayedPages() - 1)), 0);
    copy->setEdited(false);
    copy->close(nullptr);

    // The template's notifications are on too, and its text is unchanged.
    EXPECT_FALSE(letter->display().isNotifyDisabled());
    EXPECT_EQ(linesOf(*letter), (std::vector<std::string>{"Dear <\xC2\xAB" "Name\xC2\xBB>"}));
    panel_->_setTemplate(letter);
    auto* again = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(again, nullptr);
    // A second merge of the same template gives all three pages.
    EXPECT_EQ(again->pageList().pages().size(), 3u);
    EXPECT_FALSE(again->display().isNotifyDisabled());
    again->setEdited(false);
    again->close(nullptr);
}

// A token typed in at the caret sits where the user put it, with no blank
// added, and the merge puts the value exactly in its place: the text, and
// the letters on the page.
TEST_F(MailMergeTest, ATokenAndItsValueTakeExactlyTheirPlaceInTheText)
{
    ScrivlyDocument* letter = newDocument();
    ASSERT_NE(letter, nullptr);
    typeText(*letter, "");
    DocumentView* view = letter->display().mainView();
    ASSERT_NE(view, nullptr);
    view->endEditingIfNeeded();
    // An Escape key press, as the test requires, leaves the view editing so typed keys go into the
    // text.
    ASSERT_TRUE(letter->keyDown(key(u"\x1b"), dynamic_cast<CanvasView*>(view)));
    ASSERT_TRUE(view->isEditing());
    auto typeKeys = [&](const std::u16string& keys) {
        for (char16_t c : keys)
            ASSERT_TRUE(letter->keyDown(key(std::u16string(1, c)), dynamic_cast<CanvasView*>(view)));
    };
    TextItem* column = letter->mainTextItemForPage(letter->pageList().pageAt(0));
    TextFlow* flow = column->flow();
    // Lays out, selects all and writes plain text, converted to UTF-8; tokens write as «Name».
    auto plainText = [](ScrivlyDocument& document) {
        TextItem* main = document.mainTextItemForPage(document.pageList().pageAt(0));
        TextFlow* text = main->flow();
        text->completeLayout();
        std::string plain;
        text->selectAll(main, nullptr);
        EXPECT_TRUE(text->textSelection() && text->textSelection()->writeTextToStream(plain, TextSelection::ExportPlain));
        return kit::toUTF8(kit::Encoding::NeXTSTEP, plain);
    };
    typeKeys(u"Dear ");
    ASSERT_NE(column->insertMergeTokenNamed("Name", view), nullptr);
    // A carriage return starts the second paragraph.
    typeKeys(u",\rSee you, ");
    ASSERT_NE(column->insertMergeTokenNamed("Name", view), nullptr);
    typeKeys(u".");
    EXPECT_EQ(plainText(*letter), "Dear \xC2\xAB" "Name\xC2\xBB,\nSee you, \xC2\xAB" "Name\xC2\xBB.");
    // On the page the comma follows the token with no gap; a word after a
    // blank typed after a token has one, as after any word.
    TextParagraph* first = flow->paragraphAtIndex(0);
    ASSERT_NE(first, nullptr);
    ASSERT_GE(first->wordCount(), 3);
    const TextWord* token = first->wordAtIndex(1);
    const TextWord* comma = first->wordAtIndex(2);
    ASSERT_EQ(token->wordType(), TextWordMergeToken);
    ASSERT_EQ(std::string(comma->text(), std::size_t(comma->textLength())), ",");
    // The comma's x origin equals the token's end exactly: no gap between them.
    EXPECT_FLOAT_EQ(comma->xOriginForPiece(0), token->xOriginForPiece(0) + token->xWidthForPiece(0));
    const TextWord* dear = first->wordAtIndex(0);
    // The token starts after "Dear" ends, the gap the typed blank gives.
    EXPECT_GT(token->xOriginForPiece(0), dear->xOriginForPiece(0) + dear->xWidthForPiece(0));
    ASSERT_TRUE(letter->saveFile(path("letter.syb"), false));
    // The document is told it was saved, under the name it was saved to.
    letter->documentDidSave(letter->filename());

    // Quoted so "Anna Berg" is one value holding a blank.
    panel_->loadDataFromString("Name\n\"Anna Berg\"\n", false);
    ASSERT_EQ(panel_->rowMax(), 2);
    panel_->_setTemplate(letter);
    auto* copy = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(plainText(*copy), "Dear Anna Berg,\nSee you, Anna Berg.");
}
