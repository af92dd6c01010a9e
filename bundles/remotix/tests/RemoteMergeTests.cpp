// Mail merge from another program: a data file of two records, and records
// handed over as a pasteboard's contents, into a template it holds.

#include "RemoteTesting.h"

#include "app/MergeDataSource.h"
#include "app/PanelMergeData.h"
#include "bundles/convala/tests/MergeReaderDouble.h"
#include "appkit/PrintOperation.h"
#include "core/Pasteboard.h"
#include "text/TextWordSpecial.h"

#include <algorithm>

// The letter is a saved, unedited template with the text "Dear " followed by a merge token for the
// field Name. It is the main document, so activeDocument answers it.
class RemoteMergeTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // The interchange reader of the data is another piece's; its
        // stand-in follows the reader's rules.
        useMergeReader(delegate_->formatRegistry(), readMergeMarkupDouble);
        letter_ = newDocument();
        typeText(*letter_, "Dear ");
        TextFlow* flow = letter_->mainTextItemForPage(letter_->pageList().pageAt(0))->flow();
        TextWord* token = flow->currentParagraph()->addSpecialWord(TextWordMergeToken);
        token->setText("\xAB" "Name\xBB");
        flow->recomputeAll();
        flow->completeLayout();
        ASSERT_TRUE(letter_->saveFile(path("letter.syb"), false));
        letter_->setFilename(path("letter.syb"));
        // The filename is set and the mark cleared after the save, so merges start from an
        // unchanged template that has a file.
        letter_->setEdited(false);
        delegate_->setMainDocument(letter_);
    }
    void TearDown() override
    {
        RemoteTest::TearDown();
    }

    // The names the merged copies greet, in order.
    std::vector<std::string> greeted(const std::function<bool(LayoutDocument*)>& pick) const
    {
        std::vector<std::string> names;
        // Every document except the template is scanned, and the word after each plain "Dear" is
        // taken. The check i + 1 < wordCount ensures that a next word exists, so a merged "Dear
        // Ann" gives "Ann".
        for (LayoutDocument* d : delegate_->documents())
            if (d != letter_ && pick(d))
                for (TextFlow* flow : d->flows())
                    for (const auto& p : flow->paragraphList())
                        for (int i = 0; i + 1 < p->wordCount(); ++i)
                            if (const TextWord* w = p->wordAtIndex(i);
                                w && !w->isSpecial() && std::string(w->text(), w->length()) == "Dear")
                                if (const TextWord* n = p->wordAtIndex(i + 1))
                                    names.emplace_back(n->text(), n->length());
        return names;
    }

    ScrivlyDocument* letter_ = nullptr;
};

TEST_F(RemoteMergeTest, RecordsFromAFileOrAPasteboardMergeIntoTheTemplate)
{
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path("data.csv"), "Name\nAnn\nBob\n"));
    // The clipboard gets known text first, so the end of the test can tell whether the pasteboard
    // merge replaced it.
    kit::Pasteboard::generalPasteboard().declareTypes({kit::StringPboardType}, nullptr);
    kit::Pasteboard::generalPasteboard().setString("the user's clipboard", kit::StringPboardType);
    withClient([&](Client& c) {
        const Handle letter = c.call(root(), "activeDocument").value.asHandle();
        const Value fromFile =
            c.call(root(), "mergeDocument:dataFile:toPrinter:display:", {letter, path("data.csv"), false, true}).value;
        ASSERT_TRUE(fromFile.isHandle());
        EXPECT_NE(fromFile.asHandle(), letter);
        // A template proxy that left the tables still names its document.
        c.call(root(), "freeResources");
        const Handle again = letter;
        const Value fromPasteboard = c.call(root(), "mergeDocument:pasteboardNamed:toPrinter:display:",
                                            {again, "Name,Town\nCid,Rome\nDee,Oslo\n", false, false}).value;
        EXPECT_TRUE(fromPasteboard.isHandle());
        // An empty data-file path must answer an error.
        EXPECT_NE(errorOf(c, root(), "mergeDocument:dataFile:toPrinter:display:", {again, "", false, false}), "");
    });
    std::vector<std::string> names = greeted([](LayoutDocument*) { return true; });
    // The names are sorted because the order of documents across the two merges is not checked.
    // Two records from the file and two from the pasteboard give four names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee"}));
    // The user's clipboard is as it was.
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().stringForType(kit::StringPboardType).value_or(""),
              "the user's clipboard");
}

TEST_F(RemoteMergeTest, AMergeToThePrinterPrintsEveryRecordWhereTheTemplatePrintedWithoutAPanel)
{
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path("three.csv"), "Name\nAnn\nBob\nCid\n"));
    const std::string out = path("merged.ps");
    int panels = 0;
    // The person at the screen sends the template's print to a file; the
    // merge has no one to ask.
    kit::PrintOperation::setPanelRunner([&](kit::PrintOperation& operation) {
        ++panels;
        operation.printInfo().setSavePath(out);
        return true;
    });
    withClient([&](Client& c) {
        const Handle letter = c.call(root(), "activeDocument").value.asHandle();
        c.call(letter, "printWithPrintPanel:", {true});
        // The user took the template's print away; the merge's goes there.
        ASSERT_TRUE(kit::FileManager::removeFileAtPath(out));
        const Value merged =
            c.call(root(), "mergeDocument:dataFile:toPrinter:display:", {letter, path("three.csv"), true, false}).value;
        EXPECT_TRUE(merged.isHandle());
    });
    kit::PrintOperation::setPanelRunner(nullptr);
    // A count of 1 means only the template's print ran the panel, and the merge printed without
    // it.
    EXPECT_EQ(panels, 1);
    PanelMergeData* panel = delegate_->mergePanel(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->lastPrintSuccessful());
    // The user's own merges show the panel again.
    EXPECT_FALSE(panel->printPanelSuppressed());
    const std::optional<std::string> ps = kit::FileManager::contentsAtPath(out);
    ASSERT_TRUE(ps);
    // Three records give three pages.
    EXPECT_NE(ps->find("%%Pages: 3\n"), std::string::npos);

    // Ghostscript's txtwrite device turns the PostScript into text to check what was printed.
    // Without gs the remaining checks are skipped.
    if (std::system("command -v gs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Ghostscript";
    const std::string text = path("merged.txt");
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=" + text + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string read = kit::FileManager::contentsAtPath(text).value_or("");
    std::vector<std::size_t> at;
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        at.push_back(read.find(name));
        ASSERT_NE(at.back(), std::string::npos) << name << " in " << read;
    }
    // Ascending positions mean the records printed in the order of the file, and one "Dear" per
    // record means no extra page was printed.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << read;
    std::size_t dears = 0;
    for (std::size_t d = read.find("Dear"); d != std::string::npos; d = read.find("Dear", d + 1))
        ++dears;
    EXPECT_EQ(dears, 3u) << read;
}

TEST_F(RemoteMergeTest, AMergeToThePrinterNeverReplacesAFile)
{
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path("two.csv"), "Name\nAnn\nBob\n"));
    const std::string out = path("printed.ps");
    kit::PrintOperation::setPanelRunner([&](kit::PrintOperation& operation) {
        operation.printInfo().setSavePath(out);
        return true;
    });
    const std::size_t documents = delegate_->documents().size();
    std::string printed;
    withClient([&](Client& c) {
        const Handle letter = c.call(root(), "activeDocument").value.asHandle();
        c.call(letter, "printWithPrintPanel:", {true});
        // The contents are saved, so the test can show that neither printing merge overwrote the
        // file.
        printed = kit::FileManager::contentsAtPath(out).value_or("");
        // Where the template printed there is a file of the user's: both
        // kinds of merge answer an error, and neither prints nor merges.
        const std::pair<std::string, std::string> merges[] = {
            {"mergeDocument:dataFile:toPrinter:display:", path("two.csv")},
            {"mergeDocument:pasteboardNamed:toPrinter:display:", "Name\nCid\n"}};
        // Each merge's error message must name the path of the existing file.
        for (const auto& [selector, data] : merges)
            EXPECT_NE(errorOf(c, root(), selector, {letter, data, true, false}).find(out), std::string::npos)
                << selector;
        // Into a new document nothing is printed: the file does not matter.
        EXPECT_TRUE(c.call(root(), "mergeDocument:dataFile:toPrinter:display:", {letter, path("two.csv"), false, false})
                        .value.isHandle());
    });
    kit::PrintOperation::setPanelRunner(nullptr);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(kit::FileManager::contentsAtPath(out).value_or(""), printed);
    // Only the merge that does not print adds a document, which shows that the refused merges made
    // none.
    EXPECT_EQ(delegate_->documents().size(), documents + 1);
}
