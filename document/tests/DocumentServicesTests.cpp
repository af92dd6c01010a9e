// The services the lower layers ask of a layout document are adapters it
// owns: everything that holds one finds the same document again, weak
// references to them expire with it, and a subclass's answers still reach
// whoever asks through them.

#include "core/Values.h"
#include "core/WeakLink.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class DocumentServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kit::registerValueClasses();
        Item::initialize();
        TextFlow::initialize();
    }

    // A page with one text column.
    static TextItem* addColumn(LayoutDocument& document)
    {
        document.pageList().setPageSize(kit::makeSize(612, 792));
        document.pageList().setFirstPageNum(1);
        EXPECT_TRUE(document.pageList().addPages(1, 0));
        auto column = std::make_shared<TextItem>();
        column->setFrame(kit::makeRect(72, 72, 468, 648), false);
        TextItem* made = column.get();
        document.pageList().pageAt(0)->addItems(std::move(column));
        return made;
    }
};

// Whatever a flow, a page, a view or the style sheet holds of the document
// leads back to it, and to no other document.
TEST_F(DocumentServicesTest, EveryHolderFindsItsOwnDocumentAgain)
{
    LayoutDocument document;
    LayoutDocument other;
    TextItem* column = addColumn(document);
    TextItem* otherColumn = addColumn(other);
    ASSERT_NE(column->flow(), nullptr);
    ASSERT_NE(otherColumn->flow(), nullptr);

    TextDocument* text = document.textDocument();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text, other.textDocument());
    EXPECT_EQ(DocumentTextServices::documentOf(text), &document);
    EXPECT_EQ(DocumentTextServices::documentOf(other.textDocument()), &other);
    EXPECT_EQ(DocumentTextServices::documentOf(nullptr), nullptr);

    EXPECT_EQ(document.pageList().pageAt(0)->textDocument(), text);
    EXPECT_EQ(column->textDocument(), text);
    EXPECT_EQ(column->flow()->document(), text);
    EXPECT_EQ(otherColumn->flow()->document(), other.textDocument());
    EXPECT_EQ(document.styleInfo()->document(), document.styleSheetDocument());
    EXPECT_EQ(text->itemDocument(), document.itemDocument());
    EXPECT_EQ(text->services(), document.services());
    EXPECT_EQ(text->styleInfo(), document.styleInfo());
}

// Views, panels and merges hold the document weakly, markers its text
// services: both read nil once the document is gone, not before.
TEST_F(DocumentServicesTest, WeakReferencesLastAsLongAsTheDocument)
{
    auto document = std::make_unique<LayoutDocument>();
    const kit::WeakLink<LayoutDocument> whole(document.get());
    const kit::WeakLink<TextDocument> text(document->textDocument());
    EXPECT_EQ(whole.get(), document.get());
    EXPECT_EQ(text.get(), document->textDocument());
    document.reset();
    EXPECT_EQ(whole.get(), nullptr);
    EXPECT_EQ(text.get(), nullptr);
}

// A picture resolved in the document through its text (as an in-line
// graphic's is) without a page of its own goes to the master page.
TEST_F(DocumentServicesTest, APictureResolvedThroughTheTextGoesToTheMasterPage)
{
    LayoutDocument document;
    addColumn(document);
    Page* master = document.pageList().setMasterPage(std::make_unique<Page>());
    ASSERT_NE(master, nullptr);
    auto picture = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
    ASSERT_EQ(picture->page(), nullptr);
    picture->resolveInDocument(document.textDocument());
    EXPECT_EQ(picture->page(), master);
}

// A document class of its own answers in its own way whether it is asked
// directly or through the adapters.
class AnsweringDocument : public LayoutDocument {
public:
    void notifyDocumentDidChangeSize() override { ++sizeChanges; }
    StyleParagraph* currentParagraphStyle() const override { return current; }
    void removeStyleReference(const StyleParagraph* style) override { removed = style; }
    int sizeChanges = 0;
    StyleParagraph* current = nullptr;
    const StyleParagraph* removed = nullptr;
};

TEST_F(DocumentServicesTest, ASubclassAnswersThroughTheAdapters)
{
    AnsweringDocument document;
    StyleParagraph style;
    document.current = &style;
    document.textDocument()->notifyDocumentDidChangeSize();
    EXPECT_EQ(document.sizeChanges, 1);
    EXPECT_EQ(document.styleSheetDocument()->currentParagraphStyle(), &style);
    document.styleSheetDocument()->removeStyleReference(&style);
    EXPECT_EQ(document.removed, &style);
}

} // namespace
