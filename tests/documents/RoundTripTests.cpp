// The stored form of a whole document: what is written reads back equal
// and writes the same bytes again.

#include "DocumentTestSupport.h"

#include "core/Archiver.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "foundation/StyleInfo.h"
#include "items/TextItem.h"
#include "text/TableParagraph.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sys/wait.h>

namespace {

using RoundTrip = DocumentFileTest;

TEST_F(RoundTrip, ADocumentReadsBackEqualAndWritesTheSameBytes)
{
    // Three pages and more of one chain, a master column, a header and a
    // footer, a table, named styles, guides, a box.
    std::unique_ptr<LayoutDocument> made = makeDocument(1200);
    ASSERT_GE(made->pageList().numPages(), 3);
    made->pageList().setPageNumberFormat(2);
    made->settings().setDefaultTabSpacing(18.0f);
    const std::string first = bytesOf(*made);
    ASSERT_FALSE(first.empty());

    std::unique_ptr<LayoutDocument> read = readDocumentData(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pageList().numPages(), made->pageList().numPages());
    EXPECT_EQ(read->pageList().pageSize(), made->pageList().pageSize());
    EXPECT_EQ(read->pageList().pageNumberFormat(), 2);
    EXPECT_EQ(read->settings().defaultTabSpacing(), 18.0f);
    EXPECT_EQ(read->masters().masterItems().size(), made->masters().masterItems().size());
    EXPECT_EQ(read->masters().masterGuides().size(), 1u);
    EXPECT_EQ(read->pageList().pageAt(0)->guides().size(), 1u);
    ASSERT_EQ(read->masters().headers().size(), 1u);
    ASSERT_EQ(read->masters().footers().size(), 1u);
    EXPECT_EQ(read->styleInfo()->paragraphStyles()->size(), made->styleInfo()->paragraphStyles()->size());
    EXPECT_NE(read->styleInfo()->styleWithName(std::string("Frame"), read->styleInfo()->graphicStyles()), nullptr);
    EXPECT_TRUE(read->selection().selected().empty());

    // One flow runs through the columns of every page, linked both ways.
    TextFlow* flow = sample::firstColumnOn(read->pageList().pageAt(0))->flow();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->paragraphCount(), sample::firstColumnOn(made->pageList().pageAt(0))->flow()->paragraphCount());
    for (int i = 0; i < read->pageList().numPages(); ++i) {
        TextItem* column = sample::firstColumnOn(read->pageList().pageAt(i));
        ASSERT_NE(column, nullptr) << i;
        EXPECT_EQ(column->flow(), flow) << i;
        EXPECT_EQ(column->prevColumn(), i ? sample::firstColumnOn(read->pageList().pageAt(i - 1)) : nullptr) << i;
    }
    for (const auto& paragraph : flow->paragraphList())
        EXPECT_EQ(paragraph->flow(), flow);
    EXPECT_TRUE(std::any_of(flow->paragraphList().begin(), flow->paragraphList().end(),
                            [](const auto& p) { return dynamic_cast<const TableParagraph*>(p.get()); }));
    // The markers' frames are master items shared with their markers.
    TextWordSpecial* header = read->masters().headers().front();
    EXPECT_EQ(header->paragraph(), flow->firstParagraph());
    EXPECT_TRUE(std::any_of(read->masters().masterItems().begin(), read->masters().masterItems().end(),
                            [&](const auto& item) { return item.get() == header->objectReference(); }));

    EXPECT_TRUE(bytesOf(*read) == first);
}

// Other programs and the files already written rely on the stored form's
// bytes: a varied document's save, handed to its file in pieces as it is
// made, holds the bytes of its archive made whole in memory, and those are
// the bytes this program wrote before (the fixture; SCRIVLY_WRITE_FIXTURES
// writes it anew).
TEST_F(RoundTrip, ASaveWritesTheStoredFormByteForByteAsItAlwaysWas)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(1200);
    const std::string inMemory = bytesOf(*made);
    ASSERT_FALSE(inMemory.empty());
    ASSERT_TRUE(made->saveFile(path("varied.lvb"), false));
    const std::string saved = fileBytes(path("varied.lvb"));
    EXPECT_TRUE(saved == inMemory);
    const std::string fixture = std::string(SCRIVLY_DOCUMENT_FIXTURES_DIR) + "/varied.lvb";
    if (std::getenv("SCRIVLY_WRITE_FIXTURES")) {
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(fixture, saved));
    }
    EXPECT_TRUE(saved == fileBytes(fixture)) << saved.size() << " bytes, the fixture " << fileBytes(fixture).size();
}

// What a read leaves unclaimed stays with the document, but no list of it
// names a word or anything else the document's text owns: an edit may free
// those, and a document's lists of words would hold a pointer a word.
TEST_F(RoundTrip, WhatAReadKeepsNamesNothingTheTextOwns)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(1200);
    std::unique_ptr<LayoutDocument> read = readDocumentData(bytesOf(*made));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(textOf(*read), textOf(*made));
    std::set<const kit::Object*> kept, words;
    for (const auto& object : read->file().keptFromReading())
        kept.insert(object.get());
    for (TextFlow* flow : read->flows())
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList())
                words.insert(word.get());
    ASSERT_GT(words.size(), 1000u);
    int wordsNamed = 0, othersNamed = 0, lists = 0;
    for (const auto& object : read->file().keptFromReading())
        if (const auto* list = dynamic_cast<const kit::Array*>(object.get())) {
            ++lists;
            for (const kit::Object* element : list->objects()) {
                wordsNamed += int(words.count(element));
                othersNamed += int(!kept.count(element) && !list->ownsObject(element));
            }
        }
    // The read keeps lists (the paragraphs' stored ones): there was
    // something to sift.
    EXPECT_GT(lists, 0);
    EXPECT_EQ(wordsNamed, 0);
    EXPECT_EQ(othersNamed, 0);
}

TEST_F(RoundTrip, AFlowReachedThroughItsHeaderMarkerKeepsItsColumnAndParagraphs)
{
    // One page: the flow is first met through the marker's paragraph while
    // the header frame (a master item) is read, before its only column.
    std::unique_ptr<LayoutDocument> made = makeDocument(60);
    ASSERT_EQ(made->pageList().numPages(), 1);
    std::unique_ptr<LayoutDocument> read = readDocumentData(bytesOf(*made));
    ASSERT_NE(read, nullptr);
    TextItem* column = sample::firstColumnOn(read->pageList().pageAt(0));
    ASSERT_NE(column, nullptr);
    ASSERT_NE(column->flow(), nullptr);
    EXPECT_EQ(column->flow()->firstTextItem(), column);
    for (const auto& paragraph : column->flow()->paragraphList())
        EXPECT_EQ(paragraph->flow(), column->flow());
    // The automatic master column carries no text of its own.
    for (const auto& item : read->masters().masterItems()) {
        if (auto* master = dynamic_cast<TextItem*>(item.get()); master && master->autoFlowMaster()) {
            EXPECT_EQ(master->flow(), nullptr);
        }
    }
    EXPECT_EQ(read->flows().size(), 3u); // the text, the header's, the footer's
}

// The only column of the text with the header marker is deleted, as the
// page view deletes it (an undo record keeps it): the marker stays listed
// and its frame names it, written and read back so.
TEST_F(RoundTrip, AHeaderWhoseTextAnUndoRecordHoldsKeepsItsMarker)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(60);
    ASSERT_EQ(made->pageList().numPages(), 1);
    TextItem* column = sample::firstColumnOn(made->pageList().pageAt(0));
    ASSERT_NE(column, nullptr);
    std::vector<std::shared_ptr<Item>> held = made->pageList().pageAt(0)->removeItems({column});
    ASSERT_EQ(held.size(), 1u);
    column->removeFromTextFlow();
    ASSERT_EQ(made->masters().headers().size(), 1u);

    std::unique_ptr<LayoutDocument> read = readDocumentData(bytesOf(*made));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->masters().headers().size(), 1u);
    TextWordSpecial* header = read->masters().headers().front();
    const auto frame = std::find_if(read->masters().masterItems().begin(), read->masters().masterItems().end(),
                                    [&](const auto& item) { return item.get() == header->objectReference(); });
    ASSERT_NE(frame, read->masters().masterItems().end());
    EXPECT_EQ(static_cast<TextItem*>(frame->get())->myMaster(), header);
}

} // namespace

namespace {

int runRewrite(const std::string& arguments)
{
    const int status = std::system((std::string(SCRIVLY_DOCREWRITE) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RoundTrip, TheRewriteToolWritesADocumentFileAgainByteForByte)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(600);
    ASSERT_TRUE(made->saveFile(path("in.lvb"), false));
    EXPECT_EQ(runRewrite(path("in.lvb") + " " + path("out.lvb")), 0);
    EXPECT_TRUE(fileBytes(path("out.lvb")) == fileBytes(path("in.lvb")));
    // A package is written as a plain file.
    kit::FileManager::createDirectoryAtPath(path("old.lvb"));
    kit::FileManager::copyPath(path("in.lvb"), path("old.lvb/LayvaneDoc.lvb"));
    EXPECT_EQ(runRewrite(path("old.lvb") + " " + path("plain.lvb")), 0);
    EXPECT_TRUE(fileBytes(path("plain.lvb")) == fileBytes(path("in.lvb")));

    kit::FileManager::writeFileAtomically(path("bad.lvb"), "not a document");
    EXPECT_EQ(runRewrite(path("bad.lvb") + " " + path("never.lvb")), 1);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path("never.lvb")));
    EXPECT_EQ(runRewrite(path("in.lvb")), 2);
}

} // namespace
