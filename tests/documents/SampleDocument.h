/*
 * Builds whole LayoutDocuments in code so that each test starts from the same content. make sets
 * the page list, a master page and one automatic-flow master column, then calls setup so the first
 * page gets its column. It then fills that column's flow with words drawn by a fixed-seed
 * generator, so the same arguments give the same text on every run. With extras it adds a header
 * and a footer marker word through addMarker, then a two-by-two table, guides and a box with a
 * named style. Every flow is measured last and the edited mark is cleared; firstColumnOn is how
 * make and the tests reach a page's text column.
 */
#pragma once

// Documents made in code for the tests, benchmarks and fuzz seeds of the
// document file: pages whose automatic master column copies carry one flow
// of paragraphs in Times 12 (a chain of columns over every page), a named
// paragraph style the text is based on, a named graphic style on a box,
// master and page guides, a header and a footer, and a table.

#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "text/TableRow.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <memory>
#include <random>
#include <string>

namespace sample {

// Returns the first TextItem in the page's item order, skipping other kinds of item such as the
// box make adds, and returns null when the page holds no text item.
inline TextItem* firstColumnOn(const Page* page)
{
    for (const auto& item : page->pageItems())
        if (auto* column = dynamic_cast<TextItem*>(item.get()))
            return column;
    return nullptr;
}

// A marker word at the start of the paragraph, holding a new header or
// footer frame with a line of text.
inline TextWordSpecial* addMarker(LayoutDocument& document, TextParagraph* paragraph, int type, const char* text,
                                  kit::Font* font)
{
    // insertWord at index 0 puts the marker before every word already there. make adds the header
    // marker first and then the footer one, so the footer marker ends up first in the paragraph.
    // The cast takes the returned word to be the marker just inserted.
    auto* marker = static_cast<TextWordSpecial*>(paragraph->insertWord(std::make_unique<TextWordSpecial>(type), 0));
    const bool header = type == TextWordHeaderMarker;
    // The new frame is built from the document's current header or footer frame, so those must be
    // set before this is called; make sets them right after creating the document.
    std::shared_ptr<TextItem> frame = TextItem::newHeaderOrFooterTextItem_(header ? document.masters().headerFrame()
                                                                                  : document.masters().footerFrame());
    // The raw pointer is taken now because frame is moved into the marker's object reference below
    // and is empty after that.
    TextItem* raw = frame.get();
    raw->flow()->firstParagraph()->paragraphStyle()->setFont(font);
    raw->flow()->firstParagraph()->addWord(std::make_unique<TextWord>(text, font));
    marker->setObjectReference(std::shared_ptr<kit::Object>(std::move(frame)));
    if (header)
        document.masters().addHeader(marker);
    else
        document.masters().addFooter(marker);
    // The frame points back at its marker as the marker points at the frame; the round-trip tests
    // check that a read keeps this link in both directions.
    raw->setMyMaster(marker);
    raw->setMasterFlags(3);
    return marker;
}

// words: how many words of running text (0: a few paragraphs), in Times
// of the size. The pages are laid out: the layout adds pages as the text
// grows.
inline std::unique_ptr<LayoutDocument> make(Services* services, int words = 0, bool extras = true,
                                            float size = 12)
{
    kit::Font* font = kit::Font::fontWithName("Times-Roman", size);
    auto document = std::make_unique<LayoutDocument>(services);
    document->pageList().setPageSize(kit::makeSize(612, 792));
    document->pageList().setFirstPageNum(1);
    document->pageList().setMasterPage(std::make_unique<Page>());
    document->masters().setHeaderFrame(DocumentMasters::defaultHeaderFrame());
    document->masters().setFooterFrame(DocumentMasters::defaultFooterFrame());
    auto master = std::make_unique<TextItem>();
    // The frame leaves 72 points on every side of the 612 by 792 page: 72 + 468 = 540 = 612 − 72
    // across, and 72 + 648 = 720 = 792 − 72 down.
    master->setFrame(kit::makeRect(72, 72, 468, 648), false);
    master->setTextType(1);
    master->setAutoFlowText(true);
    master->setMasterFlags(3);
    document->masters().addMasterItem(std::move(master));
    document->pageList().addPages(1, 0);
    // setup must run before the flow is reached, because the next step takes the flow from the
    // first page's column and so relies on page 0 holding a text column by then.
    document->setup();

    TextFlow* flow = firstColumnOn(document->pageList().pageAt(0))->flow();
    StyleInfo* sheet = document->styleInfo();
    auto body = std::make_unique<StyleParagraphNamed>();
    body->setStyleName(std::string("Body"));
    body->setFont(font);
    body->setAlignment(3);
    sheet->addStyle(std::move(body), sheet->paragraphStyles());
    // body has been moved into the sheet, so the style is found again by its name; the
    // dynamic_cast yields null if what is stored under that name is no StyleParagraph.
    auto* bodyStyle =
        dynamic_cast<StyleParagraph*>(sheet->styleWithName(std::string("Body"), sheet->paragraphStyles()));
    flow->firstParagraph()->paragraphStyle()->setFont(font);
    flow->firstParagraph()->paragraphStyle()->setBasedOnStyle(bodyStyle);
    auto typing = std::make_unique<StyleChar>();
    typing->setFont(font);
    flow->setCharStyle(std::move(typing));

    const char* vocabulary[] = {"the", "measuring", "of", "paragraphs", "through", "columns", "and", "pages",
                                "justified", "hyphenation", "typesetting", "a", "word", "processor",
                                "international", "responsibility", "in", "layout", "with", "breaking"};
    // The standard fixes std::mt19937's sequence, so with this seed the same words argument gives
    // the same paragraphs on every run and platform.
    std::mt19937 random(12345);
    // words 0 means 600 words.
    const int total = words > 0 ? words : 600;
    int written = 0;
    document->textServices().setDispatching(true);
    while (written < total) {
        // Each paragraph gets 20 to 200 words, since random() % 181 ranges over 0 to 180. The last
        // paragraph is not trimmed, so total is a lower bound: asking for 60 words and drawing 150
        // gives one paragraph of 150 words.
        const int count = 20 + int(random() % 181);
        TextParagraph* paragraph = flow->currentParagraph();
        for (int i = 0; i < count; ++i)
            paragraph->addWord(std::make_unique<TextWord>(vocabulary[random() % 20]));
        written += count;
        // A break only follows when more text is due, so no empty paragraph is left at the end;
        // the next pass fills whatever flow->currentParagraph() returns after the break.
        if (written < total)
            flow->currentParagraph()->breakAtPoint(paragraph->wordCount() - 1, false);
        paragraph->setCurrentWord(paragraph->lastWord());
    }
    document->textServices().setDispatching(false);

    if (extras) {
        addMarker(*document, flow->firstParagraph(), TextWordHeaderMarker, "Header", font);
        addMarker(*document, flow->firstParagraph(), TextWordFooterMarker, "Footer", font);
        // A table of two rows and two columns after the first paragraph.
        auto owned = std::make_unique<TableDefinition>();
        // One pair per table column; each row below is given the same count of columns, two.
        owned->setMargins({{0.0f, 200.0f}, {220.0f, 460.0f}});
        TableDefinition* table = flow->addTable(std::move(owned));
        // Cells go in at paragraph positions 1 to 4 in row order (row 0 column 0, row 0 column 1,
        // row 1 column 0, row 1 column 1), so they follow the first paragraph and push the rest of
        // the text back.
        int at = 1;
        for (int r = 0; r < 2; ++r) {
            TableRow* row = table->addRow();
            row->setColumnCount(2);
            for (int c = 0; c < 2; ++c) {
                auto cell = std::make_unique<TableParagraph>(table, r, c);
                cell->paragraphStyle()->setFont(font);
                cell->addWord(std::make_unique<TextWord>(("cell" + std::to_string(r) + std::to_string(c)).c_str()));
                flow->insertParagraph(std::move(cell), at++);
            }
        }
        // One master guide and one page guide; the round-trip test expects exactly one of each
        // after a read.
        document->masters().addMasterGuide(std::make_unique<Guide>(72.0f, Guide::Vertical));
        document->pageList().pageAt(0)->addGuide(std::make_unique<Guide>(144.0f, Guide::Horizontal));
        auto frame = std::make_unique<StyleGraphicNamed>();
        frame->setStyleName(std::string("Frame"));
        sheet->addStyle(std::move(frame), sheet->graphicStyles());
        auto box = std::make_unique<ItemBox>();
        box->setFrame(kit::makeRect(300, 700, 100, 50), false);
        // frame has been moved into the sheet, so the style is looked up by name again before the
        // box takes it.
        box->setGraphicStyle(
            dynamic_cast<StyleGraphic*>(sheet->styleWithName(std::string("Frame"), sheet->graphicStyles())));
        document->pageList().pageAt(0)->addItems(std::move(box));
    }
    // Words and then the flow are recomputed only once all the text, markers and table cells are
    // in; every other flow the document lists gets the same treatment, so none of its text is left
    // unmeasured.
    for (const auto& paragraph : flow->paragraphList())
        paragraph->recomputeAllWords();
    flow->recomputeAll();
    for (TextFlow* other : document->flows())
        if (other != flow) {
            for (const auto& paragraph : other->paragraphList())
                paragraph->recomputeAllWords();
            other->recomputeAll();
        }
    // Building marked the document edited. Clearing the mark lets tests treat any later edit as
    // the only change, which the save and close tests depend on.
    document->setEdited(false);
    return document;
}

} // namespace sample
