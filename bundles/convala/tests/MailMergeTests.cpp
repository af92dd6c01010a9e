// Mail merge through the bundle's filters: data loaded from files, strings
// and pasteboards into the merge panel, and templates merged with it.

#include "ConvalaWordProcessorFixture.h"
#include "MergeReaderDouble.h"

#include "app/MergeDataSource.h"
#include "app/PanelMergeData.h"
#include "core/Archiver.h"
#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/StringTable.h"
#include "foundation/ApplicationDelegate.h"
#include "document/Page.h"
#include "items/HyperPlacedItem.h"
#include "items/ItemBox.h"
#include "text/TextWordSpecial.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string ns(const char* utf8) { return kit::fromUTF8Lossy(kit::Encoding::NeXTSTEP, utf8).bytes; }

// The temporary files the merge panel made ("merge" then six characters).
int mergeTemporaries()
{
    int count = 0;
    if (DIR* folder = opendir(kit::FileManager::temporaryDirectory().c_str())) {
        while (dirent* entry = readdir(folder))
            count += std::string(entry->d_name).starts_with("merge") && std::string(entry->d_name).size() == 11;
        closedir(folder);
    }
    return count;
}

} // namespace

class MailMergeTest : public ConvalaWordProcessorTest {
protected:
    void SetUp() override
    {
        // The program's string table: the alerts are checked by their texts.
        const std::string source = __FILE__;
        setenv("SCRIVLY_RESOURCES", (source.substr(0, source.rfind("/bundles/")) + "/resources").c_str(), 1);
        kit::StringTable::resetApplicationTable();
        ConvalaWordProcessorTest::SetUp();
        savedHook_ = dispatchDBMarkupHook();
        dispatchDBMarkupHook() = readMergeMarkupDouble;
        panel_ = delegate_->mergePanel(true);
    }
    void TearDown() override
    {
        dispatchDBMarkupHook() = savedHook_;
        ConvalaWordProcessorTest::TearDown();
        unsetenv("SCRIVLY_RESOURCES");
        kit::StringTable::resetApplicationTable();
    }

    std::string cell(int row, int column) const
    {
        const std::string* text = panel_->data().cellAtRow(row, column);
        return text ? *text : "<none>";
    }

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
        TextFlow* flow = document->mainTextItemForPage(document->pageAt(0))->flow();
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, 2, "\xC2\xAB") == 0) {
                const std::size_t close = text.find("\xC2\xBB", i);
                TextParagraph* paragraph = flow->currentParagraph();
                TextWord* token = paragraph->addSpecialWord(TextWordMergeToken);
                token->setText(("\xAB" + text.substr(i + 2, close - i - 2) + "\xBB").c_str());
                i = close + 2;
                continue;
            }
            flow->currentParagraph()->addByte(text[i] == '\n' ? 13 : static_cast<unsigned char>(text[i]));
            ++i;
        }
        flow->recomputeAll();
        flow->completeLayout();
        const std::string file = path(name);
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
        TextFlow* flow = document.mainTextItemForPage(document.pageAt(0))->flow();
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
                if (piece.empty())
                    continue;
                if (!line.empty() && piece != "|" && line.back() != '|')
                    line += ' ';
                line += piece;
            }
            lines.push_back(kit::toUTF8(kit::Encoding::NeXTSTEP, line));
        }
        return lines;
    }

    DispatchDBMarkupHook savedHook_;
    PanelMergeData* panel_ = nullptr;
};

TEST_F(MailMergeTest, FilesAsOtherProgramsWriteThemLoadIntoTheTable)
{
    std::string wide;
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
        panel_->loadDataFromFile(writeFile("data.csv", c.bytes), true);
        EXPECT_EQ(panel_->rowMax(), c.rowMax) << c.what;
        EXPECT_EQ(panel_->columnMax(), c.columnMax) << c.what;
        for (std::size_t r = 0; r < c.cells.size(); ++r)
            for (std::size_t k = 0; k < c.cells[r].size(); ++k)
                EXPECT_EQ(cell(int(r), int(k)), c.cells[r][k]) << c.what << " " << r << "," << k;
        // Nothing outside the table.
        EXPECT_EQ(panel_->data().cellAtRow(c.rowMax + 1, 0), nullptr) << c.what;
        EXPECT_EQ(panel_->data().cellAtRow(0, c.columnMax), nullptr) << c.what;
        EXPECT_EQ(alerts_->shown().size() - alertsBefore, c.lostAlert ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(mergeTemporaries(), 0);
}

TEST_F(MailMergeTest, EveryRouteLoadsAndPublishesTheFieldNames)
{
    // A string, then the title names the source and the table's size.
    panel_->setLoadFromName("names.txt");
    panel_->loadDataFromString("Name\tCity\tAge\nZo\xC3\xAB\tParis\t30\nAl\tRome\t9\nEd\tOslo\t41\n", true);
    EXPECT_EQ(panel_->rowMax(), 4);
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
    pboard.declareTypes({kit::StringPboardType}, nullptr);
    pboard.setString("Who;Where\nMe;Here\n", kit::StringPboardType);
    panel_->loadDataFromPasteboard(pboard, true);
    EXPECT_EQ(panel_->rowMax(), 2);
    EXPECT_EQ(cell(1, 1), "Here");
    EXPECT_EQ(delegate_->mergeTokens(), (std::vector<std::string>{"Where", "Who"}));
    EXPECT_EQ(panel_->windowTitle(), "<pasteboard> * Merge Data 1 X 2");

    // A pasteboard with neither type changes nothing and says nothing.
    kit::Pasteboard& other = kit::Pasteboard::pasteboardWithUniqueName();
    other.declareTypes({kit::TIFFPboardType}, nullptr);
    const std::size_t alertsNow = alerts_->shown().size();
    panel_->loadDataFromPasteboard(other, true);
    EXPECT_EQ(panel_->rowMax(), 2);
    EXPECT_EQ(cell(1, 1), "Here");
    EXPECT_EQ(alerts_->shown().size(), alertsNow);
    pboard.releaseGlobally();
    other.releaseGlobally();
    EXPECT_EQ(mergeTemporaries(), 0);
}

TEST_F(MailMergeTest, FailedLoadsShowOneAlertAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::function<void()> load;
        std::string message;
    } cases[] = {
        {"no reader", [&] {
             dispatchDBMarkupHook() = nullptr;
             panel_->loadDataFromFile(writeFile("a.csv", "A\n1\n"), false);
         }, "ConversionProblemMsg"},
        {"a reader that fails", [&] {
             dispatchDBMarkupHook() = [](MergeDataTarget&, const std::string&, bool*) { return false; };
             panel_->loadDataFromFile(writeFile("a.csv", "A\n1\n"), false);
         }, "ConversionDispatchMsg"},
        {"a reader that throws", [&] {
             dispatchDBMarkupHook() = [](MergeDataTarget&, const std::string&, bool*) -> bool {
                 throw kit::Exception("X", "damaged");
             };
             panel_->loadDataFromFile(writeFile("a.csv", "A\n1\n"), false);
         }, "ConversionDispatchMsg"},
        {"a missing file", [&] { panel_->loadDataFromFile(path("none.csv"), false); }, "ConversionProblemMsg"},
        {"an RTF file with no text", [&] { panel_->loadDataFromFile(writeFile("e.rtf", ""), false); },
         "ConversionProblemMsg"},
        {"a file over 256 MB", [&] {
             const std::string file = path("huge.csv");
             const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t(PanelMergeData::MaxDataFileSize) + 1), 0);
             ::close(fd);
             panel_->loadDataFromFile(file, false);
         }, "MergeDataTooLarge"},
    };
    for (const Case& c : cases) {
        dispatchDBMarkupHook() = readMergeMarkupDouble;
        panel_->loadDataFromString("A,B\n1,2\n", false);
        ASSERT_EQ(panel_->rowMax(), 2);
        const std::size_t before = alerts_->shown().size();
        c.load();
        EXPECT_EQ(alerts_->shown().size(), before + 1) << c.what;
        if (alerts_->shown().size() > before) {
            EXPECT_EQ(alerts_->shown().back().message, Main->valueForStringKey(c.message)) << c.what;
        }
        // Nothing of the failed load is merged.
        EXPECT_LT(panel_->rowMax(), 2) << c.what;
        EXPECT_TRUE(delegate_->mergeTokens().empty()) << c.what;
        EXPECT_EQ(mergeTemporaries(), 0) << c.what;
    }
}

TEST_F(MailMergeTest, ThreeRecordsGiveThreeCopiesOnTheirOwnPages)
{
    ScrivlyDocument* letter =
        makeTemplate("Dear \xC2\xAB" "Name\xC2\xBB,\n\xC2\xAB" "IF City == Paris\xC2\xBB" "Bonjour!\xC2\xAB" "ENDIF\xC2\xBB\n"
                     "From \xC2\xAB" "City\xC2\xBB");
    panel_->loadDataFromString("Name,City\n\"Zo\xC3\xAB M\xC3\xBCller\",Paris\nBob,\"Lyon\nFrance\"\nAl,Paris\n", false);
    ASSERT_EQ(panel_->rowMax(), 4);
    panel_->_setTemplate(letter);
    LayoutDocument* merged = panel_->makeNewDocument(nullptr, false, false);
    ASSERT_NE(merged, nullptr);
    auto* copy = dynamic_cast<ScrivlyDocument*>(merged);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, letter);
    EXPECT_EQ(copy->pages().size(), 3u);
    const std::vector<std::string> lines = linesOf(*copy);
    const std::vector<std::string> expected = {
        "Dear Zoë Müller ,", "Bonjour!", "From Paris <page>",
        // The IF's paragraph, left without words, goes.
        "Dear Bob ,", "From Lyon|France <page>",
        "Dear Al ,", "Bonjour!", "From Paris",
    };
    EXPECT_EQ(lines, expected);
    // The template is as it was, under its own name.
    EXPECT_EQ(letter->filename(), path("letter.syb"));
    EXPECT_EQ(linesOf(*letter).size(), 3u);
    EXPECT_EQ(letter->wordsOfType(TextWordMergeToken).size(), 4u);
}

TEST_F(MailMergeTest, ControlTokensSteerEachCopy)
{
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
    panel_->loadDataFromString(data, false);
    ASSERT_EQ(panel_->rowMax(), 5);
    int n = 0;
    for (const Case& c : cases) {
        ScrivlyDocument* document = makeTemplate(c.letter, "t" + std::to_string(n++) + ".syb");
        panel_->setAbortMerge(false);
        panel_->_setTemplate(document);
        const std::size_t alertsBefore = alerts_->shown().size();
        auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
        ASSERT_NE(merged, nullptr) << c.what;
        EXPECT_EQ(linesOf(*merged), c.lines) << c.what;
        if (c.alert) {
            ASSERT_EQ(alerts_->shown().size(), alertsBefore + 1) << c.what;
            EXPECT_EQ(alerts_->shown().back().message, Main->valueForStringKey(c.alert)) << c.what;
        } else {
            EXPECT_EQ(alerts_->shown().size(), alertsBefore) << c.what;
        }
    }
}

TEST_F(MailMergeTest, AHiddenLoadIsWhatTheMergeReads)
{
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
    EXPECT_EQ(panel_->makeNewDocument(nullptr, false, false), nullptr);
}

TEST_F(MailMergeTest, StoppedCollapsedAndUnsavedTemplatesMakeNothing)
{
    panel_->loadDataFromString("Name\nA\nB\n", false);
    ScrivlyDocument* letter = makeTemplate("«Name»");
    const std::size_t documents = delegate_->documents().size();

    // Stopped before the first record is done: the new document goes.
    panel_->_setTemplate(letter);
    panel_->setAbortMerge(true);
    EXPECT_EQ(panel_->makeNewDocument(nullptr, false, false), nullptr);
    EXPECT_EQ(delegate_->documents().size(), documents);
    panel_->setAbortMerge(false);

    // An unnamed template whose save is cancelled.
    ScrivlyDocument* unsaved = newDocument();
    typeText(*unsaved, "x");
    // The save panel is cancelled.
    panel_->_setTemplate(unsaved);
    EXPECT_EQ(panel_->makeNewDocument(nullptr, false, false), nullptr);
    EXPECT_EQ(letter->filename(), path("letter.syb"));
}

TEST_F(MailMergeTest, AGraphicOfPageTwoShowsOnPagesTwoFourAndSix)
{
    std::string text = "«Name»";
    ScrivlyDocument* letter = makeTemplate(text);
    // A second page, with a box on it.
    TextFlow* flow = letter->mainTextItemForPage(letter->pageAt(0))->flow();
    flow->lastParagraph()->setInsertToEnd();
    flow->lastParagraph()->addSpecialWord(TextWordPageBreak);
    flow->lastParagraph()->addByte(13);
    flow->currentParagraph()->addByte('z');
    flow->recomputeAll();
    flow->completeLayout();
    ASSERT_EQ(letter->pages().size(), 2u);
    auto box = std::make_shared<ItemBox>();
    box->setFrame({100, 100, 50, 50}, false);
    Item* boxItem = box.get();
    letter->pageAt(1)->addItems(box);
    ASSERT_TRUE(letter->saveFile(letter->filename(), false));
    letter->setEdited(false);

    panel_->loadDataFromString("Name\nA\nB\nC\n", false);
    panel_->_setTemplate(letter);
    auto* merged = dynamic_cast<ScrivlyDocument*>(panel_->makeNewDocument(nullptr, false, false));
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->pages().size(), 6u);
    auto pagesShowing = [](const ScrivlyDocument& document) {
        std::vector<int> shown;
        int proxies = 0;
        for (const auto& item : document.masterItems())
            if (auto* proxy = dynamic_cast<HyperPlacedItem*>(item.get())) {
                ++proxies;
                for (int page = 1; page <= int(document.pages().size()); ++page)
                    if (proxy->canAppearOnPageNumber(page, LayoutDocument::PagesLayer))
                        shown.push_back(page);
            }
        EXPECT_EQ(proxies, 1);
        return shown;
    };
    EXPECT_EQ(pagesShowing(*merged), (std::vector<int>{2, 4, 6}));
    // The template keeps its box on its page.
    const auto& kept = letter->pageAt(1)->pageItems();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& item) { return item.get() == boxItem; }));

    // Saved and read back, the stand-in keeps its pages.
    const std::string file = path("merged.syb");
    ASSERT_TRUE(merged->saveFile(file, false));
    auto* reread = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(file, false));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(pagesShowing(*reread), (std::vector<int>{2, 4, 6}));
}

TEST(HyperPlacedItem, FlagsGrowToThePageAndAuditListsThem)
{
    HyperPlacedItem proxy;
    proxy.initFromItem(std::make_shared<ItemBox>());
    proxy.setCanAppear(true, 0);
    proxy.setCanAppear(true, -3);
    EXPECT_EQ(proxy.maxPage(), 0);
    proxy.setCanAppear(true, 2);
    proxy.setCanAppear(true, 5);
    proxy.setCanAppear(false, 5);
    EXPECT_EQ(proxy.maxPage(), 5);
    for (int page = 0; page <= 6; ++page)
        EXPECT_EQ(proxy.canAppearOnPageNumber(page, 1), page == 2) << page;

    // audit: the highest page, then each page shown.
    testing::internal::CaptureStdout();
    proxy.audit(0);
    const std::string audit = testing::internal::GetCapturedStdout();
    EXPECT_NE(audit.find(", 5\n\tHPI pg 2\n"), std::string::npos) << audit;
    EXPECT_EQ(audit.find("pg 5"), std::string::npos) << audit;
}
