// A document of as many pages as an archive once could not nest: a text of
// page breaks opened, saved in the program's own form and opened again. Its
// one flow runs through a column on every page, each naming the next; the
// chain nested one level a page in the archive, and 100,000 of them could
// not be saved.

#include "ConvalaWordProcessorFixture.h"

#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

namespace {

using PageChainSave = ConvalaWordProcessorTest;

// The columns from the first page's on, following each one's next.
int chainLength(const LayoutDocument& document)
{
    Page* first = document.pageList().pageAt(0);
    int length = 0;
    for (const TextItem* column = first ? document.mainTextItemForPage(first) : nullptr; column;
         column = column->nextColumn())
        ++length;
    return length;
}

TEST_F(PageChainSave, AHundredThousandPagesAreSavedAndOpenAgain)
{
    constexpr int breaks = 100000;
    std::string text;
    for (int i = 0; i < breaks; ++i)
        text += "page " + std::to_string(i + 1) + "\f";
    text += "last";
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path("feeds.txt"), text));
    LayoutDocument* document = delegate_->openFile(path("feeds.txt"), false);
    ASSERT_NE(document, nullptr);
    const int pages = document->pageList().numPages();
    ASSERT_GT(pages, breaks);
    ASSERT_EQ(chainLength(*document), pages);

    alerts_->reset();
    ASSERT_TRUE(document->saveFile(path("feeds.syb"), false));
    EXPECT_TRUE(alerts_->shown().empty());
    LayoutDocument* opened = delegate_->openFile(path("feeds.syb"), false);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->pageList().numPages(), pages);
    EXPECT_EQ(chainLength(*opened), pages);
    EXPECT_EQ(textOf(*opened), textOf(*document));
}

} // namespace
