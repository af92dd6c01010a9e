// The word processor's stored form: a document saved and read back, and
// archives of the older forms (2.4 to 2.6), made here by a small writer that
// lays the record out as those versions did, read into the current model.

#include "WordProcessorFixture.h"

#include "app/ScrivlyDocument.h"
#include "appkit/Window.h"
#include "core/Archiver.h"
#include "core/Coder.h"
#include "core/FileManager.h"
#include "document/DocumentFiles.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "foundation/StyleInfo.h"
#include "foundation/UnitsInfo.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <cstdlib>

namespace {

// A text column as files from 2.26 up to 2.51 store it (no name yet): the
// item's units, the box's, the column's; no flow of its own.
struct OlderFrame : kit::Object {
    // The only part of this record a test sets; every encode after it writes a fixed value.
    kit::Rect frame{};
    // The class name the archiver stores for this record in place of the test type's own.
    std::string className() const override { return "TextItem"; }
    // The coder reads fields back in the order and types they are written here, so adding,
    // dropping or retyping one call shifts every field after it.
    void encodeWithCoder(kit::Coder& coder) const override
    {
        coder.encodeRect(frame);
        // Aggregate initialisation sets only the first of the sixteen bytes to 1; the other
        // fifteen are zero.
        char flags[16] = {1}; // shown
        // One value of type array-of-sixteen-chars, passed by address, so all sixteen flag bytes
        // go out together.
        coder.encodeValueOfObjCType("[16c]", &flags);
        coder.encodeObject(nullptr); // graphic style
        coder.encodePoint(kit::makePoint(4, 6));
        float components[4] = {0.5f, 0, 0, 0};
        // Three values for the three parts of the type string: one char, the four-float array
        // (passed as a pointer) and a trailing float.
        coder.encodeValuesOfObjCTypes("c[4f]f", char(0), components, 1.0f);
        coder.encodeValuesOfObjCTypes("s", short(0)); // no runaround
        coder.encodeValuesOfObjCTypes("i", 0);         // serial number
        coder.encodeValuesOfObjCTypes("s", short(0)); // box flags
        coder.encodeValuesOfObjCTypes("ii", 1, 1);     // text type, column series
        for (int i = 0; i < 4; ++i)                    // flow, next, previous, master
            coder.encodeObject(nullptr);
        // Eleven values for "iiiiiiiiffc": eight ints, then two floats and a char, each literal
        // typed to match its letter.
        coder.encodeValuesOfObjCTypes("iiiiiiiiffc", 0, 0, 0, 0, 0, 0, 1, 1, 0.0f, 0.0f, char(0));
    }
};

// The older record, written from a live document's parts.
struct OlderRecord : kit::Object {
    // Must be set before encoding: encodeWithCoder reads its page size, paper size and master
    // guides with no null check.
    const ScrivlyDocument* source = nullptr;
    // Written first and gates the optional blocks: below 2.6 the old header block, from 2.21 the
    // table pair, from 2.5 columns and gutter, from 2.51 window frame and zoom, from 2.52 an extra
    // array, from 2.6 tab spacing and numbering.
    float version = 2.4f;
    // Written only from version 2.5; the count and gutter test feeds values here that cannot be
    // laid out.
    int columns = 2;
    float gutter = 24.0f;
    // Written only from 2.51, so among the tests' records only the 2.6 one carries it.
    kit::Rect windowFrame = kit::makeRect(100, 100, 500, 400);
    float zoom = 1.5f;
    // Before 2.6: the old header frames (master items) and their flags.
    const OlderFrame* header = nullptr;
    const OlderFrame* secondHeader = nullptr;
    // At 2.6 and above, true writes two numbering levels and false writes a count of zero with no
    // levels.
    bool writeNumbering = true;

    std::string className() const override { return "ScrivlyDocument"; }

    // Collects the address of each element through &*, so it works for lists of raw or smart
    // pointers alike; the pointers borrow from the source document, which must outlive the encode.
    template <class List>
    static std::vector<const kit::Object*> objects(const List& list)
    {
        std::vector<const kit::Object*> out;
        for (const auto& element : list)
            out.push_back(&*element);
        return out;
    }

    void encodeWithCoder(kit::Coder& coder) const override
    {
        coder.encodeValueOfObjCType("f", &version);
        const kit::Object* print = nullptr;
        // Units and style sheet have older forms of their own, tested with
        // them; a file without them keeps the new document's.
        const kit::Object* units = nullptr;
        const kit::Object* styles = nullptr;
        // Two shorts, a float, two chars and three object references, the print info, units and
        // style sheet all written as nil.
        coder.encodeValuesOfObjCTypes("ssfcc@@@", short(1), short(0), 1.0f, char(0), char(0), print, units, styles);
        coder.encodeSize(source->pageList().pageSize());
        coder.encodeSize(source->pageList().paperSize());
        // The master guides are the live document's own objects, so the left margin set on the
        // source document (60 in the 2.4 test) is what comes back from the record.
        coder.encodeArray(objects(source->masters().masterGuides()));
        // Items and pages have older forms of their own: only old header
        // frames here; set-up makes the main text anew.
        std::vector<const kit::Object*> masters;
        // Header first, then second header, skipping nulls, so the masters array holds zero, one
        // or two frames in that order.
        for (const kit::Object* frame : {static_cast<const kit::Object*>(header), static_cast<const kit::Object*>(secondHeader)})
            if (frame)
                masters.push_back(frame);
        coder.encodeArray(masters);
        coder.encodeArray({});
        // Only the 2.4 and 2.5 records in these tests take this branch.
        if (version < 2.6f) {
            const char hasHeader = header ? 1 : 0;
            const char hasSecond = secondHeader ? 1 : 0;
            // Six chars: the second-header flag leads and the header flag is fifth; the same
            // frames from the masters array are then encoded again, each after a nil.
            coder.encodeValuesOfObjCTypes("cccccc", hasSecond, char(0), char(0), char(0), hasHeader, char(0));
            const kit::Object* none = nullptr;
            coder.encodeObject(none);
            coder.encodeObject(header);
            coder.encodeObject(none);
            coder.encodeObject(secondHeader);
        }
        coder.encodeObject(nullptr); // the main column, with the items
        // Every record these tests write is 2.4 or later, so this pair is always present.
        if (version >= 2.21f) {
            const kit::Object* table = nullptr;
            coder.encodeValuesOfObjCTypes("@i", table, 1);
        }
        // A 2.4 record omits this block, and the reader then falls back to one column with a
        // gutter of 18, as the 2.4 test checks.
        if (version >= 2.5f)
            coder.encodeValuesOfObjCTypes("if", columns, gutter);
        if (version >= 2.51f) {
            coder.encodeRect(windowFrame);
            const kit::Object* flow = nullptr;
            // The zoom, a nil flow and three zero ints; the 2.6 test reads the zoom back as the
            // stored 1.5.
            coder.encodeValuesOfObjCTypes("f@iii", zoom, flow, 0, 0, 0);
        }
        if (version >= 2.52f)
            coder.encodeArray({});
        if (version >= 2.6f) {
            // Read back as the default tab spacing of 48; a 2.4 record lacks it and reads as 36.
            coder.encodeValuesOfObjCTypes("f", 48.0f);
            const int count = writeNumbering ? 2 : 0;
            coder.encodeValuesOfObjCTypes("i", count);
            // Levels are numbered from 1, and each writes its own number in the short after the
            // strings, which the 2.6 test reads back as that level's start (level 2 starts at 2).
            for (int level = 1; level <= count; ++level) {
                const std::optional<std::string> prefix = "(";
                const std::optional<std::string> suffix = ")";
                // The two "*" letters are C strings, given here as optional strings for the prefix
                // and suffix.
                coder.encodeValuesOfObjCTypes("**sscc", prefix, suffix, short(level), short(0), char(0), char(0));
            }
            // Three empty arrays close the 2.6 form of the record.
            coder.encodeArray({});
            coder.encodeArray({});
            coder.encodeArray({});
        }
    }
};

// Archives the record as the root object and returns the archive's bytes.
std::string writeOlder(const OlderRecord& record) { return kit::Archiver::archivedDataWithRootObject(&record); }

// Returns null when the bytes do not read, or read as some other kind of LayoutDocument, which
// read then frees.
std::unique_ptr<ScrivlyDocument> readBack(const std::string& bytes)
{
    std::unique_ptr<LayoutDocument> read = readDocumentData(bytes, false);
    auto* words = dynamic_cast<ScrivlyDocument*>(read.get());
    if (!words)
        return nullptr;
    // Ownership is released only after the cast has succeeded, and before it is handed to the new
    // pointer, so the document is never owned twice or leaked.
    read.release();
    return std::unique_ptr<ScrivlyDocument>(words);
}

} // namespace

class WordProcessorArchiveTest : public WordProcessorTest {
protected:
    // Where a test writes the older archives it makes for the document fuzz
    // target's corpus (unset: nowhere).
    void keepAsSeed(const std::string& name, const std::string& bytes)
    {
        // When the variable is unset or empty, nothing is written and the tests behave the same.
        const char* folder = std::getenv("SCRIVLY_WRITE_SEEDS");
        // The stored file is one zero byte followed by the archive bytes; the write's result is
        // ignored.
        if (folder && *folder)
            // The target's first byte chooses a plain file.
            kit::FileManager::writeFileAtomically(std::string(folder) + "/" + name, std::string(1, '\0') + bytes);
    }
};

TEST_F(WordProcessorArchiveTest, ADocumentSavedAndReadBackEqualsItself)
{
    ScrivlyDocument* document = newDocument();
    typeText(*document, "Three columns hold this text.");
    ASSERT_TRUE(document->resetDocumentColumnCount(3, 12));
    document->setLocationAt(ScrivlyDocument::LeftMarginSlot, 90);
    // Moves the master text items onto the new margin before writing, so the stored main text's
    // frame starts at the 90 checked after reading.
    document->resizeMasterTextItems();
    const std::string bytes = writeDocumentData(*document).value_or("");
    ASSERT_FALSE(bytes.empty());
    keepAsSeed("wordprocessor-3.0", bytes);

    std::unique_ptr<ScrivlyDocument> read = readBack(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->columnCount(), 3);
    EXPECT_FLOAT_EQ(read->columnGutterWidth(), 12);
    EXPECT_EQ(read->masterColumns().size(), 3u);
    // Every guide slot, margins included, must come back at the position it was saved with.
    for (int slot = 0; slot < ScrivlyDocument::GuideSlotCount; ++slot)
        EXPECT_FLOAT_EQ(read->locationAt(slot), document->locationAt(slot)) << slot;
    // The read guides report to the read document's own masters object, not to the source
    // document.
    EXPECT_EQ(read->guideAt(0)->delegate(), static_cast<GuideDelegate*>(&read->masters()));
    EXPECT_EQ(read->masters().masterGuides().size(), 8u);
    EXPECT_EQ(textOf(*read), textOf(*document));
    ASSERT_NE(read->mainTextItemForPage(read->pageList().pageAt(0)), nullptr);
    EXPECT_EQ(read->mainTextItemForPage(read->pageList().pageAt(0))->frame().origin.x, 90);
    // Written again, the very same bytes.
    EXPECT_EQ(writeDocumentData(*read).value_or(""), bytes);
}

// A paragraph holding a header or footer marker is read before its flow
// (the marker's frame leads there): its words are measured all the same,
// and the document lays out as it was saved.
TEST_F(WordProcessorArchiveTest, AParagraphWithAMarkerIsMeasuredWhenReadBack)
{
    // Cast to int so that both enumerators in the braced list have one type.
    for (const int type : {int(TextWordHeaderMarker), int(TextWordFooterMarker)}) {
        SCOPED_TRACE(type);
        ScrivlyDocument* document = newDocument();
        typeText(*document, "Some words before\rand a paragraph after");
        TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
        const textPoint at{0, 1, 2};
        flow->setCurrentPoint(&at);
        auto* marker = dynamic_cast<TextWordSpecial*>(flow->currentParagraph()->addSpecialWord(type));
        ASSERT_NE(marker, nullptr);
        auto frame = std::make_shared<TextItem>();
        frame->setFrame(DocumentMasters::defaultFooterFrame(), false);
        marker->setObjectReference(std::shared_ptr<kit::Object>(frame));
        if (type == TextWordHeaderMarker)
            document->masters().addHeader(marker);
        else
            document->masters().addFooter(marker);
        frame->setMyMaster(marker);
        frame->setMasterFlags(3);
        // Laid out fully before saving, so the word widths and paragraph positions compared after
        // reading are final values.
        flow->recomputeAll();
        flow->completeLayout();

        std::unique_ptr<ScrivlyDocument> read = readBack(writeDocumentData(*document).value_or(""));
        ASSERT_NE(read, nullptr);
        TextFlow* again = read->mainTextItemForPage(read->pageList().pageAt(0))->flow();
        ASSERT_EQ(again->paragraphCount(), flow->paragraphCount());
        const TextParagraph* was = flow->paragraphAtIndex(0);
        const TextParagraph* now = again->paragraphAtIndex(0);
        ASSERT_EQ(now->wordCount(), was->wordCount());
        // Each word's first piece must come back with the width and height it was saved with,
        // marker or not.
        for (int w = 0; w < was->wordCount(); ++w) {
            EXPECT_FLOAT_EQ(now->wordAtIndex(w)->xWidthForPiece(0), was->wordAtIndex(w)->xWidthForPiece(0)) << w;
            EXPECT_FLOAT_EQ(now->wordAtIndex(w)->piece(0).height, was->wordAtIndex(w)->piece(0).height) << w;
        }
        // A positive width shows the words were really measured, not two unmeasured zeros that
        // happen to match.
        EXPECT_GT(now->wordAtIndex(0)->xWidthForPiece(0), 0.0f);
        // The read flow is laid out before comparing, so the first paragraph's top and bottom and
        // the second's top are positions from a complete layout.
        again->completeLayout();
        EXPECT_EQ(now->firstY(), was->firstY());
        EXPECT_EQ(now->lastY(), was->lastY());
        EXPECT_EQ(again->paragraphAtIndex(1)->firstY(), flow->paragraphAtIndex(1)->firstY());
    }
}

// A header or footer stored placed on no page and with no font (as Insert
// once made them) is read back on every page and in the body font: its text
// would otherwise never be seen, edited or printed again.
TEST_F(WordProcessorArchiveTest, AHeaderOrFooterStoredOnNoPageAndWithoutAFontIsReadBackShown)
{
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "header" : "footer");
        ScrivlyDocument* document = newDocument();
        typeText(*document, "Some words");
        TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
        auto* marker = dynamic_cast<TextWordSpecial*>(
            flow->currentParagraph()->addSpecialWord(header ? TextWordHeaderMarker : TextWordFooterMarker));
        ASSERT_NE(marker, nullptr);
        auto frame = std::make_shared<TextItem>();
        frame->setFrame(header ? DocumentMasters::defaultHeaderFrame() : DocumentMasters::defaultFooterFrame(), false);
        marker->setObjectReference(std::shared_ptr<kit::Object>(frame));
        if (header)
            document->masters().addHeader(marker);
        else
            document->masters().addFooter(marker);
        frame->setMyMaster(marker);
        // Stored as 0; the read-back column is expected to carry 3, the value the marker test
        // above stores.
        frame->setMasterFlags(0);
        // Typed with no font anywhere in the column's text.
        TextFlow* text = frame->flow();
        // A bare character style and a null font on every paragraph style leave the column's text
        // with no font at any level.
        text->setCharStyle(std::make_unique<StyleChar>());
        for (const auto& paragraph : text->paragraphList())
            paragraph->paragraphStyle()->setFont(nullptr);
        for (char c : std::string("Head"))
            text->currentParagraph()->addByte(static_cast<unsigned char>(c));
        flow->recomputeAll();
        flow->completeLayout();

        // Read as the program reads it, with its preferences' body font.
        std::unique_ptr<LayoutDocument> read =
            readDocumentData(writeDocumentData(*document).value_or(""), false, delegate_.get());
        ASSERT_NE(dynamic_cast<ScrivlyDocument*>(read.get()), nullptr);
        ASSERT_NE(delegate_->preferences()->bodyFont(), nullptr);
        const std::vector<TextWordSpecial*>& markers = header ? read->masters().headers() : read->masters().footers();
        ASSERT_EQ(markers.size(), 1u);
        const auto* column = dynamic_cast<TextItem*>(markers[0]->heldItem().get());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->masterFlags(), 3);
        // The read column is the one chosen for page 1, so the header or footer shows on a page.
        EXPECT_EQ(header ? read->masters().headerItemForPageNumber(1) : read->masters().footerItemForPageNumber(1),
                  column);
        const TextParagraph* paragraph = column->flow()->paragraphAtIndex(0);
        ASSERT_NE(paragraph, nullptr);
        EXPECT_NE(paragraph->font(), nullptr);
        const TextWord* word = paragraph->wordAtIndex(0);
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(std::string(word->text(), std::size_t(word->length())), "Head");
        // A positive width shows "Head" was measured in the font it was given, not left
        // unmeasured.
        EXPECT_GT(word->xWidthForPiece(0), 0.0f);
    }
}

TEST_F(WordProcessorArchiveTest, StoredCountsAndGuttersThatCannotBeLaidOutArePutRight)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 18));
    struct Case {
        int count;
        float gutter;
        int readCount;
        float readGutter;
    };
    // Worked cases: a count of 0 or -7 reads as 1 column, 99 as 24, and a gutter of -5 as 0, while
    // a valid gutter of 18 is kept unchanged.
    const Case cases[] = {{0, 18, 1, 18}, {-7, 18, 1, 18}, {99, 18, 24, 18}, {2, -5, 2, 0}};
    for (const Case& c : cases) {
        OlderRecord record;
        record.source = document;
        // Version 2.6 is needed so the columns block is written at all; the source's own two
        // columns at 18 are not what the record stores.
        record.version = 2.6f;
        record.columns = c.count;
        record.gutter = c.gutter;
        std::unique_ptr<ScrivlyDocument> read = readBack(writeOlder(record));
        ASSERT_NE(read, nullptr) << c.count;
        EXPECT_EQ(read->columnCount(), c.readCount) << c.count;
        EXPECT_FLOAT_EQ(read->columnGutterWidth(), c.readGutter) << c.count;
        // The master columns follow the corrected count, not the stored one.
        EXPECT_EQ(int(read->masterColumns().size()), c.readCount) << c.count;
    }
}

TEST_F(WordProcessorArchiveTest, AVersion24ArchiveReadsIntoTheCurrentModel)
{
    ScrivlyDocument* document = newDocument();
    document->setLocationAt(ScrivlyDocument::LeftMarginSlot, 60);
    OlderRecord record;
    record.source = document;
    record.version = 2.4f;
    const std::string bytes = writeOlder(record);
    keepAsSeed("wordprocessor-2.4", bytes);
    std::unique_ptr<ScrivlyDocument> read = readBack(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->columnCount(), 1);
    EXPECT_FLOAT_EQ(read->columnGutterWidth(), 18);
    EXPECT_FLOAT_EQ(read->settings().defaultTabSpacing(), 36);
    // The main text is named "MainText" and is reachable through the document's links under that
    // name.
    EXPECT_EQ(read->links().findItemNamed(std::string("MainText")),
              read->mainTextItemForPage(read->pageList().pageAt(0)));
    TextItem* main = read->mainTextItemForPage(read->pageList().pageAt(0));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->name());
    EXPECT_EQ(*main->name(), "MainText");
    // The stored guides, and the main text between them.
    EXPECT_FLOAT_EQ(read->leftMargin(), 60);
    EXPECT_FLOAT_EQ(main->frame().origin.x, 60);
    // Saved again, it is of the current form.
    std::unique_ptr<ScrivlyDocument> again = readBack(writeDocumentData(*read).value_or(""));
    // Written in the current form and read again, the margin taken from the 2.4 record survives.
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->leftMargin(), 60);
}

TEST_F(WordProcessorArchiveTest, Version25HeadersBecomeMarkersAtTheStartOfTheMainText)
{
    ScrivlyDocument* document = newDocument();
    OlderFrame header, secondHeader;
    header.frame = kit::makeRect(72, 36, 468, 30);
    secondHeader.frame = kit::makeRect(72, 40, 468, 30);
    OlderRecord record;
    record.source = document;
    record.version = 2.5f;
    record.header = &header;
    record.secondHeader = &secondHeader;
    const std::string bytes = writeOlder(record);
    keepAsSeed("wordprocessor-2.5-headers", bytes);
    std::unique_ptr<ScrivlyDocument> read = readBack(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->columnCount(), 2);
    // The record's defaults, two columns and a gutter of 24, are written from 2.5, so this record
    // stores them.
    EXPECT_FLOAT_EQ(read->columnGutterWidth(), 24);
    ASSERT_EQ(read->masters().headers().size(), 2u);
    const auto* first = dynamic_cast<TextItem*>(read->masters().headers()[0]->heldItem().get());
    const auto* second = dynamic_cast<TextItem*>(read->masters().headers()[1]->heldItem().get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first stored header reads back with flags 1 and the second with 2, each held by its own
    // marker.
    EXPECT_EQ(first->masterFlags(), 1);
    EXPECT_EQ(second->masterFlags(), 2);
    EXPECT_EQ(first->myMaster(), read->masters().headers()[0]);
    // The markers stand at the start of the main text, before its words.
    TextFlow* flow = read->mainTextItemForPage(read->pageList().pageAt(0))->flow();
    TextParagraph* paragraph = flow->paragraphAtIndex(0);
    int markers = 0;
    // Counts only the special words at the very start of the first paragraph, stopping at the
    // first ordinary word.
    for (int i = 0; i < paragraph->wordCount() && paragraph->wordAtIndex(i)->isSpecial(); ++i)
        ++markers;
    EXPECT_EQ(markers, 2);
    EXPECT_NE(read->masters().headerItemForPageNumber(1), nullptr);
    EXPECT_NE(read->masters().headerItemForPageNumber(2), nullptr);
}

TEST_F(WordProcessorArchiveTest, Version26WindowFrameComesBackOnTheScreen)
{
    ScrivlyDocument* document = newDocument();
    OlderRecord record;
    record.source = document;
    record.version = 2.6f;
    // Far off any screen and wider than it: x -40000, y 90000, width 50000, height 300.
    record.windowFrame = kit::makeRect(-40000, 90000, 50000, 300);
    const std::string bytes = writeOlder(record);
    keepAsSeed("wordprocessor-2.6", bytes);
    std::unique_ptr<ScrivlyDocument> read = readBack(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->settings().paragraphNumberingCount(), 2);
    ASSERT_NE(read->settings().paragraphNumberingLevel(2), nullptr);
    // Level 2's start is the level number the record wrote, and its prefix is the "(" it wrote.
    EXPECT_EQ(read->settings().paragraphNumberingLevel(2)->start, 2);
    EXPECT_EQ(read->settings().paragraphNumberingLevel(2)->prefix.value_or(""), "(");
    EXPECT_FLOAT_EQ(read->settings().defaultTabSpacing(), 48);
    EXPECT_FLOAT_EQ(read->display().storedZoom(), 1.5f);
    const kit::Rect screenNow = kit::Window::mainScreenFrame();
    const kit::Rect stored = read->display().storedWindowFrame();
    EXPECT_GE(stored.origin.x, screenNow.origin.x);
    EXPECT_GE(stored.origin.y, screenNow.origin.y);
    EXPECT_LE(stored.origin.x + stored.size.width, screenNow.origin.x + screenNow.size.width);
    EXPECT_LE(stored.origin.y + stored.size.height, screenNow.origin.y + screenNow.size.height);
    // Clamping moves and narrows the frame but keeps its height of 300.
    EXPECT_FLOAT_EQ(stored.size.height, 300);

    const kit::Rect screen = kit::makeRect(0, 0, 1280, 1024);
    // Traced on a 1280 by 1024 screen: x -40000 moves to 0, width 50000 shrinks to 1280, and y
    // 90000 comes down to 1024 - 300 = 724 so the 300-high frame fits.
    const kit::Rect clamped = ScrivlyDocument::clampFrameToScreen(record.windowFrame, screen);
    EXPECT_FLOAT_EQ(clamped.origin.x, 0);
    EXPECT_FLOAT_EQ(clamped.size.width, 1280);
    EXPECT_FLOAT_EQ(clamped.origin.y, 1024 - 300);
    EXPECT_FLOAT_EQ(clamped.size.height, 300);
    const kit::Rect inside = kit::makeRect(10, 20, 300, 200);
    // A frame already inside the screen is returned with its origin and width unchanged.
    const kit::Rect same = ScrivlyDocument::clampFrameToScreen(inside, screen);
    EXPECT_EQ(same.origin.x, 10);
    EXPECT_EQ(same.size.width, 300);
}

TEST_F(WordProcessorArchiveTest, AnArchiveWithoutItsVersionIsReadAsCurrent)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_TRUE(document->resetDocumentColumnCount(2, 10));
    const std::string bytes = writeDocumentData(*document).value_or("");
    // The package's preset version does not apply to an archive of the
    // current form.
    std::unique_ptr<LayoutDocument> read = readDocumentData(bytes, true);
    // Read with the preset-version flag set, the current-form archive still keeps its two columns
    // and gutter of 10.
    auto* words = dynamic_cast<ScrivlyDocument*>(read.get());
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->columnCount(), 2);
    EXPECT_FLOAT_EQ(words->columnGutterWidth(), 10);
}
