// File > Print straight after an edit, before the idle layout has laid out
// the rest of the text: the print has every page the text fills and every
// word on them.

#include "WordProcessorFixture.h"

#include "appkit/PrintOperation.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <string>

namespace {

int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

TEST_F(WordProcessorTest, APrintRightAfterAnEditThatAddsAPageHasEveryPageAndWord)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    // Paragraphs of one line each, every one with a word of its own, until
    // the text fills its first page and a little of a second.
    std::string text;
    constexpr int Paragraphs = 70;
    for (int i = 0; i < Paragraphs; ++i)
        text += "line t" + std::to_string(i) + "q of text\n";
    typeText(*document, text);
    const int pagesBefore = document->pageList().numPages();
    ASSERT_GE(pagesBefore, 2);
    TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
    auto* view = dynamic_cast<PageView*>(document->display().mainView());
    ASSERT_NE(view, nullptr);

    // The caret at the start of the text, and empty lines typed there
    // through the page view's keys until the last text needs a page more;
    // nothing idle runs in between.
    textPoint caret{0, 0, 0};
    flow->setCurrentPoint(&caret);
    view->beginEditingItem(flow->item(caret));
    const int lastOnPage =
        flow->paragraphAtIndex(Paragraphs - 1)->lastItem()
            ? document->pageList().indexOfPage(flow->paragraphAtIndex(Paragraphs - 1)->lastItem()->page())
            : -1;
    ASSERT_EQ(lastOnPage, pagesBefore - 1);
    const std::u16string newline(1, u'\r');
    for (int i = 0; i < Paragraphs; ++i)
        view->keyDown(key(newline));
    ASSERT_TRUE(flow->hasPendingLayout()) << "the edit left text for the idle layout";

    const std::string out = path("printed.ps");
    kit::PrintOperation::setPanelRunner([out](kit::PrintOperation& op) {
        op.printInfo().setSavePath(out);
        return true;
    });
    view->printing().printDocument(nullptr);
    kit::PrintOperation::setPanelRunner(nullptr);
    ASSERT_TRUE(view->printing().printer().lastPrintSuccessful()) << view->printing().printer().lastPrintError();

    flow->completeLayout();
    const int pages = document->pageList().numPages();
    ASSERT_GT(pages, pagesBefore) << "the empty lines pushed the text onto a page more";
    const std::string ps = kit::FileManager::regularFileContentsAtPath(out).value_or("");
    EXPECT_EQ(countOf(ps, "\n%%Page: "), pages);
    EXPECT_NE(ps.find("%%Pages: " + std::to_string(pages) + "\n"), std::string::npos);
    for (int i = 0; i < Paragraphs; ++i) {
        const std::string word = "t" + std::to_string(i) + "q";
        EXPECT_EQ(countOf(ps, word), 1) << word;
    }
    document->setEdited(false);
    delegate_->removeDocument(document);
}
