// Mail merge from another program: a data file of two records, and records
// handed over as a pasteboard's contents, into a template it holds.

#include "RemoteTesting.h"

#include "app/MergeDataSource.h"
#include "bundles/convala/tests/MergeReaderDouble.h"
#include "core/Pasteboard.h"
#include "text/TextWordSpecial.h"

#include <algorithm>

class RemoteMergeTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // The interchange reader of the data is another piece's; its
        // stand-in follows the reader's rules.
        savedHook_ = dispatchDBMarkupHook();
        dispatchDBMarkupHook() = readMergeMarkupDouble;
        letter_ = newDocument();
        typeText(*letter_, "Dear ");
        TextFlow* flow = letter_->mainTextItemForPage(letter_->pageAt(0))->flow();
        TextWord* token = flow->currentParagraph()->addSpecialWord(TextWordMergeToken);
        token->setText("\xAB" "Name\xBB");
        flow->recomputeAll();
        flow->completeLayout();
        ASSERT_TRUE(letter_->saveFile(path("letter.syb"), false));
        letter_->setFilename(path("letter.syb"));
        letter_->setEdited(false);
        delegate_->setMainDocument(letter_);
    }
    void TearDown() override
    {
        dispatchDBMarkupHook() = savedHook_;
        RemoteTest::TearDown();
    }

    // The names the merged copies greet, in order.
    std::vector<std::string> greeted(const std::function<bool(LayoutDocument*)>& pick) const
    {
        std::vector<std::string> names;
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

    DispatchDBMarkupHook savedHook_;
    ScrivlyDocument* letter_ = nullptr;
};

TEST_F(RemoteMergeTest, RecordsFromAFileOrAPasteboardMergeIntoTheTemplate)
{
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path("data.csv"), "Name\nAnn\nBob\n"));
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
        EXPECT_NE(errorOf(c, root(), "mergeDocument:dataFile:toPrinter:display:", {again, "", false, false}), "");
    });
    std::vector<std::string> names = greeted([](LayoutDocument*) { return true; });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee"}));
    // The user's clipboard is as it was.
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().stringForType(kit::StringPboardType).value_or(""),
              "the user's clipboard");
}
