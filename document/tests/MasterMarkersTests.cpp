/*
 * Tests how a LayoutDocument keeps its header, footer and footnote markers, its edited flag, its
 * default header and footer frames, its window-title labels, what emptying and set-up do, and the
 * order of its audit printout. The MarkerOrderTest fixture gives each marker a place in a
 * two-paragraph flow. The tests expect headers and footers to sort by paragraph and then word and
 * to drop repeats. Footnotes keep the order they were added. emptyDocument clears the contents,
 * and a later setup builds them again.
 */
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// A flow of paragraphs, each of a few plain words, to place markers in.
class MarkerOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only paragraphs 0 and 1 exist, so markerAt must be given a paragraph index of 0 or 1.
        for (int i = 0; i < 2; ++i)
            flow_.addParagraph(std::make_unique<TextParagraph>());
        document_.setup();
    }

    // A marker put at the word index of the paragraph (paragraph 0 is the
    // flow's first).
    TextWordSpecial* markerAt(int paragraph, int word, int type = TextWordHeaderMarker)
    {
        TextParagraph* p = flow_.paragraphAtIndex(paragraph);
        // Pads the paragraph with filler words until the index is reachable. For example,
        // markerAt(1, 7) on an empty paragraph first adds seven fillers at indices 0 to 6, then
        // inserts the marker at 7.
        while (p->wordCount() < word)
            p->addWord(std::make_unique<TextWordSpecial>(TextWordFootnoteMarker));
        // The cast relies on insertWord returning the word it was just given.
        return static_cast<TextWordSpecial*>(p->insertWord(std::make_unique<TextWordSpecial>(type), word));
    }

    TextFlow flow_;
    LayoutDocument document_;
};

TEST_F(MarkerOrderTest, HeadersAndFootersKeepTextOrder)
{
    // Two in one paragraph, added last word first.
    TextWordSpecial* seventh = markerAt(1, 7);
    // Inserting at index 3 pushes the earlier marker from 7 to 8, so it still comes after this
    // one.
    TextWordSpecial* third = markerAt(1, 3);
    document_.masters().addHeader(seventh);
    document_.masters().addHeader(third);
    // Although third was added last, it is listed first, because the list follows text position
    // rather than the order of the calls.
    EXPECT_EQ(document_.masters().headers(), (std::vector<TextWordSpecial*>{third, seventh}));

    // An earlier paragraph goes first whatever its word index; a repeat is
    // not listed twice.
    TextWordSpecial* early = markerAt(0, 9);
    document_.masters().addHeader(early);
    // third is already listed, so adding it again must leave three entries.
    document_.masters().addHeader(third);
    EXPECT_EQ(document_.masters().headers(), (std::vector<TextWordSpecial*>{early, third, seventh}));

    // Footers keep a list of their own in the same order.
    TextWordSpecial* footer = markerAt(0, 2, TextWordFooterMarker);
    // A marker of header type is accepted as a footer; the footer list is checked on its own,
    // apart from the headers.
    document_.masters().addFooter(seventh);
    document_.masters().addFooter(footer);
    EXPECT_EQ(document_.masters().footers(), (std::vector<TextWordSpecial*>{footer, seventh}));

    // Removing a marker must keep the remaining ones in their text order.
    document_.masters().removeHeader(third);
    EXPECT_EQ(document_.masters().headers(), (std::vector<TextWordSpecial*>{early, seventh}));
    document_.masters().removeFooter(footer);
    EXPECT_EQ(document_.masters().footers(), (std::vector<TextWordSpecial*>{seventh}));
}

TEST_F(MarkerOrderTest, AddingAHeaderMarksTheDocumentEdited)
{
    ASSERT_FALSE(document_.isEdited());
    document_.masters().addHeader(markerAt(0, 0));
    EXPECT_TRUE(document_.isEdited());
    // Clearing the flag lets the footer addition prove on its own that it marks the document
    // edited.
    document_.setEdited(false);
    document_.masters().addFooter(markerAt(0, 1, TextWordFooterMarker));
    EXPECT_TRUE(document_.isEdited());
}

TEST_F(MarkerOrderTest, FootnotesKeepTheOrderAddedWithoutEditedMark)
{
    TextWordSpecial* late = markerAt(1, 4, TextWordFootnoteMarker);
    TextWordSpecial* early = markerAt(0, 0, TextWordFootnoteMarker);
    document_.masters().addFootnote(late);
    document_.masters().addFootnote(early);
    // The repeat is ignored, and late stays ahead of early even though early comes first in the
    // text.
    document_.masters().addFootnote(late);
    EXPECT_EQ(document_.masters().footnotes(), (std::vector<TextWordSpecial*>{late, early}));
    EXPECT_FALSE(document_.isEdited());
    document_.masters().removeFootnote(late);
    EXPECT_EQ(document_.masters().footnotes(), (std::vector<TextWordSpecial*>{early}));
}

} // namespace

namespace {

TEST(LayoutDocumentFrames, HeadersOfANewDocumentHaveTheirBandAndSurviveReading)
{
    LayoutDocument document;
    document.setup();
    // A freshly set-up document starts with the default header and footer frames.
    EXPECT_EQ(document.masters().headerFrame(), DocumentMasters::defaultHeaderFrame());
    EXPECT_EQ(document.masters().footerFrame(), DocumentMasters::defaultFooterFrame());
    // The columns a header and a footer bring, as a document read back
    // resolves its master items: none of them is dropped for having no size.
    document.masters().addMasterItem(TextItem::newHeaderOrFooterTextItem_(document.masters().headerFrame()));
    document.masters().addMasterItem(TextItem::newHeaderOrFooterTextItem_(document.masters().footerFrame()));
    // A second set-up must keep both master items made from the frames.
    document.setup();
    EXPECT_EQ(document.masters().masterItems().size(), 2u);
}

TEST(LayoutDocumentTitles, FileNameFormatAndViewNumber)
{
    LayoutDocument document;
    document.setFilename("/home/a/Letter.lvb");
    // For the native format, the title is the filename followed by the document kind and its
    // extension.
    EXPECT_EQ(document.display().labelViewInWindowTitle(0, false), "/home/a/Letter.lvb * Layvane Document (lvb)");
    document.setTemplate(true);
    // Marking the document as a template changes the kind shown to the template kind.
    EXPECT_EQ(document.display().labelViewInWindowTitle(0, false), "/home/a/Letter.lvb * Layvane Template (lvt)");
    document.setFileFormat("RTF");
    // With another file format, the format name replaces the kind. With the flag false, the index
    // is shown as given, so 2 becomes "View 2".
    EXPECT_EQ(document.display().labelViewInWindowTitle(2, false), "/home/a/Letter.lvb * RTF * View 2");
    // With the flag true, the index is shown one higher: 0 becomes "View 1" and 1 becomes "View
    // 2".
    EXPECT_EQ(document.display().labelViewInWindowTitle(0, true), "/home/a/Letter.lvb * RTF * View 1");
    EXPECT_EQ(document.display().labelViewInWindowTitle(1, true), "/home/a/Letter.lvb * RTF * View 2");
}

TEST_F(MarkerOrderTest, EmptyingDropsTheContentsAndSetupMakesThemAgain)
{
    document_.setFilename("old.lvb");
    document_.setFileFormat("RTF");
    // Fills every part of the document that emptyDocument is expected to clear: files, pages, a
    // collapsed page, the active page, the selection, a named link, markers, a master item and a
    // master guide.
    document_.pageList().setPageSize(kit::makeSize(500, 700));
    document_.pageList().addPages(3, 0);
    document_.pageList().pageAt(2)->setCollapsed(true);
    document_.pageList().calcPageRectsFor(1);
    document_.pageList().setActivePage(document_.pageList().pageAt(1));
    auto box = std::make_unique<ItemBox>();
    box->setFrame(kit::makeRect(0, 0, 10, 10), false);
    Item* onPage = box.get();
    document_.pageList().pageAt(0)->addItems(std::move(box));
    document_.selection().setSelection({onPage}, nullptr);
    document_.links().addNamedItem(onPage);
    document_.masters().addHeader(markerAt(0, 0));
    document_.masters().addFootnote(markerAt(0, 1, TextWordFootnoteMarker));
    auto master = std::make_unique<ItemBox>();
    master->setFrame(kit::makeRect(0, 0, 5, 5), false);
    document_.masters().addMasterItem(std::move(master));
    document_.masters().addMasterGuide(std::make_unique<Guide>(12.0f, Guide::Horizontal));

    document_.emptyDocument();
    EXPECT_EQ(document_.filename(), "");
    EXPECT_EQ(document_.fileFormat(), "");
    // After emptying, the page number format reads -1; after set-up it reads 0.
    EXPECT_EQ(document_.pageList().pageNumberFormat(), -1);
    EXPECT_TRUE(document_.pageList().pages().empty());
    EXPECT_EQ(document_.pageList().masterPage(), nullptr);
    EXPECT_TRUE(document_.masters().masterItems().empty());
    EXPECT_TRUE(document_.masters().masterGuides().empty());
    EXPECT_TRUE(document_.canvas().collapsedPages().empty());
    EXPECT_TRUE(document_.canvas().displayedPages().empty());
    EXPECT_TRUE(document_.selection().selected().empty());
    EXPECT_TRUE(document_.masters().headers().empty());
    EXPECT_TRUE(document_.masters().footnotes().empty());
    EXPECT_EQ(document_.pageList().activePage(), nullptr);
    EXPECT_EQ(document_.links().findItemNamed(std::string("x")), nullptr);
    // Settings survive emptying.
    EXPECT_EQ(document_.settings().paragraphNumberingCount(), 8);

    // Set-up fills the document again, keeping the settings.
    document_.setup();
    // Set-up builds a single page at the 500 by 700 size set before emptying, so the page size is
    // kept.
    ASSERT_EQ(document_.pageList().pages().size(), 1u);
    EXPECT_EQ(document_.pageList().pageAt(0)->size(), kit::makeSize(500, 700));
    ASSERT_NE(document_.pageList().masterPage(), nullptr);
    EXPECT_EQ(document_.pageList().pageNumberFormat(), 0);
    EXPECT_EQ(document_.canvas().numDisplayedPages(), 1);
}

} // namespace

namespace {

TEST(LayoutDocumentAudit, ListsLinksMastersAndPagesInOrder)
{
    LayoutDocument document;
    document.setup();
    document.setFilename("Report.lvb");
    auto box = std::make_unique<ItemBox>();
    box->setFrame(kit::makeRect(1, 2, 3, 4), false);
    Item* linked = box.get();
    document.pageList().pageAt(0)->addItems(std::move(box));
    document.links().assignSerialNumberToObjectLinkItem(linked);
    auto master = std::make_unique<ItemBox>();
    master->setFrame(kit::makeRect(5, 6, 7, 8), false);
    document.masters().addMasterItem(std::move(master));

    // audit writes to stdout, which is captured here so its text can be checked.
    testing::internal::CaptureStdout();
    document.audit(0);
    const std::string out = testing::internal::GetCapturedStdout();
    char serial[128];
    // The expected link line is built at run time, because the serial numbers and the item's
    // address differ from run to run; the same address fills both %p fields.
    std::snprintf(serial, sizeof serial, "Object links: last serial = %d, count = 1\n\tSerial %d, item %p(%p)\n\n",
                  document.links().lastItemSerialNumber(), *linked->itemSerialNumber(), static_cast<void*>(linked),
                  static_cast<void*>(linked));
    // rfind at position 0 checks that the report begins with this heading.
    EXPECT_EQ(out.rfind("Object audit for Report.lvb\n\n", 0), 0u) << out;
    const auto links = out.find(serial);
    const auto masters = out.find("Begin master page items\n");
    // Each item is found by its frame origin, printed with six decimal places.
    const auto masterItem = out.find("at (5.000000, 6.000000)");
    const auto mastersEnd = out.find("End master page items\n\nBegin page items\n");
    const auto pageItem = out.find("at (1.000000, 2.000000)");
    const auto end = out.find("End page items\n\n");
    ASSERT_NE(links, std::string::npos) << out;
    // The chain of comparisons requires the sections in this order: links, master items, the end
    // of the masters and start of the page items, the page item, then the end.
    EXPECT_LT(links, masters);
    EXPECT_LT(masters, masterItem);
    EXPECT_LT(masterItem, mastersEnd);
    EXPECT_LT(mastersEnd, pageItem);
    EXPECT_LT(pageItem, end);
    EXPECT_NE(end, std::string::npos);
}

} // namespace
