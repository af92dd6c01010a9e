// The root of the stored form read from units written by hand: values that
// cannot be right, counts, the class of every object kept, the version
// question, older forms; and the coders of the document's helpers.

#include "DocumentTestSupport.h"

#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "document/Guide.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "foundation/StyleInfo.h"
#include "foundation/UnitsInfo.h"
#include "items/ItemBox.h"
#include "text/TextFlow.h"

#include <cmath>
#include <limits>

namespace {

// A quiet NaN serves as a page side, zoom, scale, frame origin and version that reading must
// refuse or replace, and as the x origin OldUnits writes.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The root of a document of the current form, every unit set by the test.
class StoredRoot : public kit::Object {
public:
    // The archive names the document's class, so reading builds a LayoutDocument from the units
    // below rather than an object of this class.
    std::string className() const override { return "LayoutDocument"; }
    // Writes the units in the order the current form is read, so each test changes one field and
    // leaves every other unit valid. The type strings give one letter per value, in order: s
    // short, f float, c char, i int, * C string.
    void encodeWithCoder(kit::Coder& coder) const override
    {
        coder.encodeValueOfObjCType("f", &version);
        // Of these eight values, the third is the page scale, the seventh the zoom and the eighth
        // the tab spacing; the rest stay fixed for every test.
        coder.encodeValuesOfObjCTypes("ssfcciff", short(1), short(0), pageScale, char(0), char(0), 1, zoom, tab);
        coder.encodeSize(pageSize);
        // The second size is always 612 by 792, so only the first size is varied by the page-size
        // test.
        coder.encodeSize(kit::makeSize(612, 792));
        coder.encodeRect(frame);
        // All nine slots are null unless a test sets one, and a root with every slot null reads,
        // as the good root of the first test shows.
        for (const kit::Object* object : objects)
            coder.encodeObject(object);
        coder.encodeObject(serials);
        // The count is followed by exactly levelsWritten levels. The counts test sets the two
        // apart to check that a count the data does not back is refused.
        coder.encodeValuesOfObjCTypes("i", numberingCount);
        for (int i = 0; i < levelsWritten; ++i)
            coder.encodeValuesOfObjCTypes("**sscc", "(", ")", short(1), short(0), char(0), char(0));
        // Written in full, as a flow that some other unit also wrote.
        coder.encodeObject(activeFlow);
        // Three zero ints close the form after the flow.
        coder.encodeValuesOfObjCTypes("iii", 0, 0, 0);
    }
    // 3.0 is read without a question; the version test shows that 3.01 already asks.
    float version = 3.0f;
    kit::Size pageSize = kit::makeSize(612, 792);
    float pageScale = 1.0f;
    float zoom = 1.0f;
    float tab = 36.0f;
    // A finite frame of nonzero size, which the settings test expects back unchanged unless its
    // row replaces it.
    kit::Rect frame = kit::makeRect(10, 20, 500, 600);
    // Units, styles, masters, master guides, pages, headers, footers,
    // footnotes, named items.
    const kit::Object* objects[9] = {};
    const kit::Object* serials = nullptr;
    int numberingCount = 0;
    int levelsWritten = 0;
    const kit::Object* activeFlow = nullptr;
};

class StoredForm : public DocumentFileTest {
protected:
    // Archives the root and reads the bytes as a document file with the fixture's delegate; a null
    // result means the file was refused.
    std::unique_ptr<LayoutDocument> read(const kit::Object& root)
    {
        return readDocumentData(kit::Archiver::archivedDataWithRootObject(&root), false, delegate_.get());
    }
};

TEST_F(StoredForm, APageSizeThatCannotBeRightRefusesTheFile)
{
    // Zero, negative, infinite and NaN sides are all refused.
    const float bad[] = {NaN, 0.0f, -612.0f, std::numeric_limits<float>::infinity()};
    // Each bad value is tried as the width and then as the height, on a fresh root, so only one
    // unit is wrong per read.
    for (float width : bad) {
        StoredRoot root;
        root.pageSize = kit::makeSize(width, 792);
        EXPECT_EQ(read(root), nullptr) << width;
        root.pageSize = kit::makeSize(612, width);
        EXPECT_EQ(read(root), nullptr) << width;
    }
    StoredRoot good;
    std::unique_ptr<LayoutDocument> document = read(good);
    ASSERT_NE(document, nullptr);
    // The good root's first size, 612 by 792, comes back as the page size.
    EXPECT_EQ(document->pageList().pageSize(), kit::makeSize(612, 792));
    EXPECT_EQ(document->pageList().numPages(), 1); // set-up made the page the file lacked
}

TEST_F(StoredForm, SettingsThatCannotBeRightFallBackToTheirDefaults)
{
    struct Case {
        float zoom, tab, scale;
        kit::Rect frame;
        float readZoom, readTab, readScale;
        kit::Rect readFrame;
    };
    const kit::Rect frame = kit::makeRect(10, 20, 500, 600);
    // Each row gives the zoom, tab, scale and frame to write and what should be read back. Row one
    // keeps valid values. Rows two and three show that a zoom of 0.05 and a zoom of 17 both fall
    // back to 1, so an accepted zoom lies strictly between them. A tab of -1, NaN or 0 becomes 36,
    // and a scale of NaN, -2 or 0 becomes 1. A frame with a NaN origin or an infinite width
    // becomes the empty rect.
    const Case cases[] = {
        {2.0f, 18.0f, 0.5f, frame, 2.0f, 18.0f, 0.5f, frame},
        {0.05f, -1.0f, NaN, kit::makeRect(NaN, 0, 1, 1), 1.0f, 36.0f, 1.0f, {}},
        {17.0f, NaN, -2.0f, kit::makeRect(0, 0, std::numeric_limits<float>::infinity(), 1), 1.0f, 36.0f, 1.0f, {}},
        {NaN, 0.0f, 0.0f, frame, 1.0f, 36.0f, 1.0f, frame},
    };
    // Row four keeps its valid frame beside a NaN zoom, so each unit falls back on its own.
    for (const Case& c : cases) {
        StoredRoot root;
        root.zoom = c.zoom;
        root.tab = c.tab;
        root.pageScale = c.scale;
        root.frame = c.frame;
        std::unique_ptr<LayoutDocument> document = read(root);
        ASSERT_NE(document, nullptr) << c.zoom;
        EXPECT_EQ(document->display().storedZoom(), c.readZoom) << c.zoom;
        EXPECT_EQ(document->settings().defaultTabSpacing(), c.readTab) << c.zoom;
        EXPECT_EQ(document->settings().pageScale(), c.readScale) << c.zoom;
        EXPECT_EQ(document->display().storedWindowFrame(), c.readFrame) << c.zoom;
    }
}

TEST_F(StoredForm, CountsAreCheckedBeforeAnythingIsMadeFromThem)
{
    struct Case {
        int count;
        int written;
        bool reads;
    };
    // A count of -1 is refused. A count of a billion with one level written is refused. A count of
    // 3 with two levels is refused, because the data runs out. Counts that match what was written,
    // 2 and 0, read.
    const Case cases[] = {{-1, 0, false}, {1000000000, 1, false}, {3, 2, false}, {2, 2, true}, {0, 0, true}};
    for (const Case& c : cases) {
        StoredRoot root;
        root.numberingCount = c.count;
        root.levelsWritten = c.written;
        std::unique_ptr<LayoutDocument> document = read(root);
        EXPECT_EQ(document != nullptr, c.reads) << c.count;
        // Only the 2-level row is read back in detail; level 2 exists with a count of 2, so levels
        // are looked up from 1.
        if (document && c.count == 2) {
            EXPECT_EQ(document->settings().paragraphNumberingCount(), 2);
            ASSERT_NE(document->settings().paragraphNumberingLevel(2), nullptr);
            EXPECT_EQ(document->settings().paragraphNumberingLevel(2)->prefix, "(");
        }
    }
}

TEST_F(StoredForm, EveryObjectKeptIsOfTheClassItsPlaceHolds)
{
    Page page;
    PageSet run;
    ItemBox box;
    Guide guide;
    TextWordSpecial footer(TextWordFooterMarker);
    kit::String text;
    text.setValue("not a number");
    // Each list holds a single object, so any refusal comes from the class of that one element.
    kit::Array pages, runs, boxes, guides, items, footers;
    pages.addObject(&page);
    runs.addObject(&run);
    boxes.addObject(&box);
    guides.addObject(&guide);
    footers.addObject(&footer);
    kit::Dictionary wrongSerials;
    // The serial table maps an item to its number; here the value is a string, which the last case
    // expects to be refused.
    wrongSerials.setObject(&box, &text);
    struct Case {
        const char* what;
        int slot; // -1: the serial numbers
        const kit::Object* object;
    };
    // Each case puts one object of the wrong class in one slot and leaves the rest null, so the
    // refusal comes from that slot alone. A run of pages (a PageSet) is refused among the pages,
    // and a footer marker is refused among the headers but accepted as a footer below.
    const Case cases[] = {
        {"a page as the units", 0, &page},
        {"an array as the style sheet", 1, &pages},
        {"a guide among the master items", 2, &guides},
        {"a box among the master guides", 3, &boxes},
        {"a box among the pages", 4, &boxes},
        {"a collapsed run among the pages", 4, &runs},
        {"a footer among the headers", 5, &footers},
        {"a page as the footers", 6, &page},
        {"a text as a serial number", -1, &wrongSerials},
    };
    for (const Case& c : cases) {
        StoredRoot root;
        // A slot of -1 selects the serial numbers instead of the object array.
        if (c.slot >= 0)
            root.objects[c.slot] = c.object;
        else
            root.serials = c.object;
        EXPECT_EQ(read(root), nullptr) << c.what;
    }
    // The same lists with what they should hold read.
    StoredRoot root;
    // Slots 3, 4 and 6 now hold lists of the classes they accept: guides, pages and footers.
    root.objects[3] = &guides;
    root.objects[4] = &pages;
    root.objects[6] = &footers;
    std::unique_ptr<LayoutDocument> document = read(root);
    ASSERT_NE(document, nullptr);
    // The one guide and one footer written come back, which shows the lists were kept, not just
    // not refused.
    EXPECT_EQ(document->masters().masterGuides().size(), 1u);
    EXPECT_EQ(document->masters().footers().size(), 1u);
}

TEST_F(StoredForm, TheActiveFlowIsKeptOnlyWhenItIsOneOfTheDocumentsOwn)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(60, false);
    TextFlow* own = sample::firstColumnOn(made->pageList().pageAt(0))->flow();
    // Makes a flow of the document's own first column active, so the round trip must find it again
    // among the read document's columns.
    made->selection().setActiveTextFlow(own);
    std::unique_ptr<LayoutDocument> document = readDocumentData(bytesOf(*made));
    ASSERT_NE(document, nullptr);
    // The flow read back is compared with the new document's own first-column flow, not with the
    // pointer that was written.
    EXPECT_EQ(document->selection().activeTextFlow(), sample::firstColumnOn(document->pageList().pageAt(0))->flow());

    // A flow that none of the document's columns shows, or no flow at all.
    TextFlow stranger;
    Page page;
    // A flow that no column shows, and a Page that is no flow at all; both leave the active flow
    // null, yet the document still reads.
    for (const kit::Object* object : std::initializer_list<const kit::Object*>{&stranger, &page}) {
        StoredRoot root;
        root.activeFlow = object;
        std::unique_ptr<LayoutDocument> read = this->read(root);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->selection().activeTextFlow(), nullptr);
    }
}

TEST_F(StoredForm, ANewerVersionAsksBeforeItIsRead)
{
    struct Case {
        float version;
        int answer;
        bool asks;
        bool reads;
    };
    // Version 3.0 reads without asking. 3.01 asks and reads with the default answer but is refused
    // with the alternate answer. A NaN version is refused without a question.
    const Case cases[] = {{3.0f, kit::AlertDefaultReturn, false, true},
                          {3.01f, kit::AlertDefaultReturn, true, true},
                          {3.01f, kit::AlertAlternateReturn, true, false},
                          {NaN, kit::AlertDefaultReturn, false, false}};
    for (const Case& c : cases) {
        // The alerts are cleared and one answer is queued per case, so shown().front() and the
        // beep count belong to this case alone.
        alerts_->reset();
        alerts_->pushAnswer(c.answer);
        StoredRoot root;
        root.version = c.version;
        EXPECT_EQ(read(root) != nullptr, c.reads) << c.version << " " << c.answer;
        EXPECT_EQ(alerted("BadDocNewVersion"), c.asks) << c.version;
        if (c.asks) {
            EXPECT_EQ(alerts_->shown().front().title, text("BadDoc"));
            EXPECT_EQ(alerts_->shown().front().defaultButton, text("OpenAnyway"));
            // Asking about a newer version beeps once.
            EXPECT_EQ(alerts_->beeps(), 1);
        }
    }
}

TEST_F(StoredForm, WithoutAViewTheZoomAndFrameItWasShownWithAreWrittenBack)
{
    const kit::Rect preferred = kit::makeRect(30, 40, 420, 500);
    // The preferred frame is set before the document is made, so the document can take it up.
    delegate_->preferences()->setWindowFrame(preferred);
    std::unique_ptr<LayoutDocument> made = makeDocument(60, false);
    std::unique_ptr<LayoutDocument> document = readDocumentData(bytesOf(*made));
    ASSERT_NE(document, nullptr);
    // A document written without a view stores zoom 1 and the preferred frame, and reading gives
    // them back.
    EXPECT_EQ(document->display().storedZoom(), 1.0f);
    EXPECT_EQ(document->display().storedWindowFrame(), preferred);

    StoredRoot root;
    root.zoom = 1.5f;
    // A stored zoom of 1.5 and the root's frame survive a read, a write with no view and a second
    // read.
    std::unique_ptr<LayoutDocument> zoomed = read(root);
    ASSERT_NE(zoomed, nullptr);
    std::unique_ptr<LayoutDocument> again = readDocumentData(bytesOf(*zoomed));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->display().storedZoom(), 1.5f);
    EXPECT_EQ(again->display().storedWindowFrame(), root.frame);
}

TEST_F(StoredForm, ItemsNamedForObjectLinksKeepTheirSerialNumbers)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(60);
    Item* box = nullptr;
    // There is no break, so the last box on page 0 that is not a text item is the one linked.
    for (const auto& item : made->pageList().pageAt(0)->pageItems())
        if (dynamic_cast<ItemBox*>(item.get()) && !dynamic_cast<TextItem*>(item.get()))
            box = item.get();
    ASSERT_NE(box, nullptr);
    // A serial is assigned first, because itemSerialNumber is dereferenced on the next line.
    made->links().assignSerialNumberToObjectLinkItem(box);
    const int serial = *box->itemSerialNumber();
    std::unique_ptr<LayoutDocument> document = readDocumentData(bytesOf(*made));
    ASSERT_NE(document, nullptr);
    // The link key is built as "1 1 " followed by the serial, and must find the read item on the
    // read document's first page.
    Item* linked = document->links().linkedItemAt("1 1 " + std::to_string(serial));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->itemSerialNumber(), serial);
    EXPECT_EQ(linked->page(), document->pageList().pageAt(0));
    // The document's last serial number is carried across as well, so later assignments continue
    // from the same value.
    EXPECT_EQ(document->links().lastItemSerialNumber(), made->links().lastItemSerialNumber());
}

// ---- Older forms.

// Units of an older unit set: four one-value shorts and the origin.
class OldUnits : public kit::Object {
public:
    std::string className() const override { return "UnitsInfo"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // Four shorts in order: the units kind, then 1, 3 and 5. The units test reads the fourth
        // back as the vertical ruler sides.
        for (short value : {units, short(1), short(3), short(5)})
            coder.encodeValueOfObjCType("s", &value);
        coder.encodePoint(origin);
    }
    short units = 0;
    // The NaN x origin must read as 0, and y reads back as -7, so the stored origin comes back
    // negated.
    kit::Point origin{NaN, 7.0f};
};

// The root as files below 3.0 store it, for the version written.
class OldRoot : public kit::Object {
public:
    std::string className() const override { return "LayoutDocument"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        coder.encodeValueOfObjCType("f", &version);
        // The older test expects these back as the first page number, 5, and the page number
        // format, 1.
        const short first = 5, format = 1;
        coder.encodeValueOfObjCType("s", &first);
        coder.encodeValueOfObjCType("s", &format);
        coder.encodeSize(kit::makeSize(595, 842));
        coder.encodeSize(kit::makeSize(595, 842));
        const float scale = 0.75f;
        coder.encodeValueOfObjCType("f", &scale);
        // From 2.0 the two modes are two shorts. Below that, they share one char.
        if (version >= 2.0f) {
            coder.encodeValuesOfObjCTypes("ss", short(2), short(1));
        } else {
            // 2 | (1 << 2) is 6, which must read as tile mode 2 and sided mode 1, the same as the
            // two shorts give.
            const char modes = 2 | (1 << 2);
            coder.encodeValueOfObjCType("c", &modes);
        }
        // Three objects, of which only the middle one, the units, is set.
        coder.encodeValuesOfObjCTypes("@@@", nullptr, &units, nullptr);
        coder.encodeObject(&empty); // masters or pages
        coder.encodeObject(&empty);
        // Below 2.2 the form ends after two shorts and two floats, so every later unit takes its
        // default.
        if (version < 2.2f) {
            coder.encodeValuesOfObjCTypes("ss", short(1), short(1));
            const float locations[2] = {10, 20};
            coder.encodeArrayOfObjCType("f", 2, locations);
            return;
        }
        coder.encodeObject(&guides);
        if (version >= 2.21f)
            coder.encodeValuesOfObjCTypes("@i", &serials, 42);
        if (version >= 2.52f) {
            coder.encodeRect(kit::makeRect(5, 6, 300, 400));
            // 2.52 adds a rect and a zoom of 2.0, which the older test reads back as the stored
            // zoom.
            coder.encodeValuesOfObjCTypes("f@iii", 2.0f, nullptr, 0, 0, 0);
            coder.encodeObject(&empty);
        }
        if (version >= 2.6f) {
            // 2.6 adds a tab of 24, a numbering count of 1, and one level with no prefix, "." and
            // a start of 3.
            coder.encodeValuesOfObjCTypes("f", 24.0f);
            coder.encodeValuesOfObjCTypes("i", 1);
            coder.encodeValuesOfObjCTypes("**sscc", nullptr, ".", short(3), short(0), char(4), char(1));
            coder.encodeObject(&empty);
            coder.encodeObject(&empty);
            coder.encodeObject(&empty);
        }
    }
    float version = 2.6f;
    OldUnits units;
    kit::Array empty;
    kit::Array guides;
    kit::Dictionary serials;
};

TEST_F(StoredForm, OlderFormsReadEachTheirOwnUnits)
{
    struct Case {
        float version;
        float tab;
        float zoom;
        int numbering; // levels read, -1: the default table
        int serial;
    };
    // Each row gives the default or the stored tab, zoom, numbering and last serial that its
    // version should read, matching the version tests in OldRoot.
    const Case cases[] = {
        {1.5f, 36.0f, 1.0f, -1, 1},  {2.1f, 36.0f, 1.0f, -1, 1},  {2.2f, 36.0f, 1.0f, -1, 1},
        {2.21f, 36.0f, 1.0f, -1, 42}, {2.52f, 36.0f, 2.0f, -1, 42}, {2.6f, 24.0f, 2.0f, 1, 42},
    };
    for (const Case& c : cases) {
        OldRoot root;
        root.version = c.version;
        std::unique_ptr<LayoutDocument> document = readDocumentData(kit::Archiver::archivedDataWithRootObject(&root));
        ASSERT_NE(document, nullptr) << c.version;
        EXPECT_EQ(document->pageList().firstPageNum(), 5) << c.version;
        EXPECT_EQ(document->pageList().pageNumberFormat(), 1) << c.version;
        EXPECT_EQ(document->pageList().pageSize(), kit::makeSize(595, 842)) << c.version;
        EXPECT_EQ(document->settings().pageScale(), 0.75f) << c.version;
        EXPECT_EQ(document->pageList().tileMode(), 2) << c.version;
        EXPECT_EQ(document->pageList().sidedMode(), 1) << c.version;
        EXPECT_EQ(document->settings().defaultTabSpacing(), c.tab) << c.version;
        EXPECT_EQ(document->display().storedZoom(), c.zoom) << c.version;
        EXPECT_EQ(document->links().lastItemSerialNumber(), c.serial) << c.version;
        // A row of -1 expects the default numbering table of 8 levels.
        EXPECT_EQ(document->settings().paragraphNumberingCount(), c.numbering < 0 ? 8 : c.numbering) << c.version;
        if (c.numbering == 1) {
            EXPECT_EQ(document->settings().paragraphNumberingLevel(1)->prefix, std::nullopt);
            EXPECT_EQ(document->settings().paragraphNumberingLevel(1)->start, 3);
        }
        // The old units, their origin that was not a number now 0.
        EXPECT_EQ(document->unitsInfo()->units(), 0) << c.version;
        // Float comparison treats -0.0 and 0.0 as equal, so either sign of the replaced NaN
        // passes.
        EXPECT_EQ(document->unitsInfo()->horizontalUnitsOrigin(), -0.0f) << c.version;
        EXPECT_EQ(document->unitsInfo()->verticalUnitsOrigin(), -7.0f) << c.version;
    }
}

// ---- The helpers' own stored forms.

TEST_F(StoredForm, UnitsKeepTheirKindSidesAndOriginAndRefuseAKindThereIsNone)
{
    UnitsInfo units(nullptr);
    units.setUnits(3);
    units.setUnitsOriginMask(2);
    units.setRulerHorizSides(1);
    units.setRulerVertSides(8);
    units.setUnitsOrigin(kit::makePoint(12, 34));
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    // A round trip of a fully set units object; any claimed objects left over land in unclaimed.
    auto back = kit::Unarchiver::unarchiveObjectWithData<UnitsInfo>(kit::Archiver::archivedDataWithRootObject(&units),
                                                                    unclaimed);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->units(), 3);
    EXPECT_EQ(back->unitsOriginMask(), 2);
    EXPECT_EQ(back->rulerHorizSides(), 1);
    EXPECT_EQ(back->rulerVertSides(), 8);
    // An origin of 12 reads back as -12, the same negation the older form shows.
    EXPECT_EQ(back->horizontalUnitsOrigin(), -12.0f);

    OldUnits old;
    old.units = 9;
    kit::Unarchiver in(kit::Archiver::archivedDataWithRootObject(&old));
    // The version is set before decoding, since it selects the four-short form written by
    // OldUnits.
    in.setOpenFileVersion(2.5f);
    std::unique_ptr<UnitsInfo> read = in.decodeOwnedObject<UnitsInfo>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->units(), 2); // a kind outside 0 to 3 is inches
    // The fourth short, 5, becomes the vertical ruler sides.
    EXPECT_EQ(read->rulerVertSides(), 5);
}

TEST_F(StoredForm, AStyleSheetKeepsItsListsHeadedByTheirRoots)
{
    std::unique_ptr<LayoutDocument> made = makeDocument(60);
    StyleInfo* sheet = made->styleInfo();
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    auto back = kit::Unarchiver::unarchiveObjectWithData<StyleInfo>(kit::Archiver::archivedDataWithRootObject(sheet),
                                                                    unclaimed);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->paragraphStyles()->size(), sheet->paragraphStyles()->size());
    // The first paragraph style after the round trip is the unnamed root of the list.
    EXPECT_FALSE(back->paragraphStyles()->front()->isNamedStyle());
    EXPECT_NE(back->styleWithName(std::string("Body"), back->paragraphStyles()), nullptr);
    EXPECT_NE(back->styleWithName(std::string("Frame"), back->graphicStyles()), nullptr);

    // A list without its root gets one; a list of the wrong styles is refused.
    class Sheet : public kit::Object {
    public:
        std::string className() const override { return "StyleInfo"; }
        void encodeWithCoder(kit::Coder& coder) const override
        {
            coder.encodeObject(paragraphs);
            coder.encodeObject(graphics);
        }
        const kit::Object* paragraphs = nullptr;
        const kit::Object* graphics = nullptr;
    };
    // A paragraph list of one named style without a root, and no graphic list at all.
    StyleParagraphNamed named;
    named.setStyleName(std::string("Alone"));
    kit::Array rootless;
    rootless.addObject(&named);
    Sheet stored;
    stored.paragraphs = &rootless;
    auto repaired = kit::Unarchiver::unarchiveObjectWithData<StyleInfo>(
        kit::Archiver::archivedDataWithRootObject(&stored), unclaimed);
    ASSERT_NE(repaired, nullptr);
    // Two entries: a root added in front of "Alone".
    ASSERT_EQ(repaired->paragraphStyles()->size(), 2u);
    EXPECT_FALSE(repaired->paragraphStyles()->front()->isNamedStyle());
    // The missing graphic list comes back holding one style.
    EXPECT_EQ(repaired->graphicStyles()->size(), 1u);

    stored.paragraphs = nullptr;
    // Named paragraph styles placed in the graphic list throw instead of being repaired.
    stored.graphics = &rootless;
    EXPECT_THROW(kit::Unarchiver::unarchiveObjectWithData<StyleInfo>(
                     kit::Archiver::archivedDataWithRootObject(&stored), unclaimed),
                 kit::Exception);
}

TEST_F(StoredForm, TheLinksListReadsEachVersionsFlagAndRefusesAStrangeDocument)
{
    class StoredLinks : public kit::Object {
    public:
        std::string className() const override { return "LinksInfo"; }
        void encodeWithCoder(kit::Coder& coder) const override
        {
            // Three forms, chosen by version, each ending in a different flag unit: a char of 0, a
            // short of 2, or a char of 6.
            if (version >= 3.0f) {
                coder.encodeObject(document);
                coder.encodeObject(&list);
                coder.encodeValuesOfObjCTypes("c", char(0));
            } else if (version >= 2.0f) {
                coder.encodeValuesOfObjCTypes("@@", document, &list);
                coder.encodeValuesOfObjCTypes("s", short(2));
            } else {
                coder.encodeValuesOfObjCTypes("@@c", document, &list, char(6));
            }
        }
        float version = 3.0f;
        const kit::Object* document = nullptr;
        kit::Array list;
    };
    for (float version : {3.0f, 2.5f, 1.5f}) {
        StoredLinks links;
        links.version = version;
        kit::Unarchiver in(kit::Archiver::archivedDataWithRootObject(&links));
        // The version must be set before decoding, because it decides which of the three forms is
        // read.
        in.setOpenFileVersion(version);
        std::unique_ptr<LinksInfo> read = in.decodeOwnedObject<LinksInfo>();
        ASSERT_NE(read, nullptr) << version;
        // Every form reads with document-panel notification off and an empty list.
        EXPECT_FALSE(read->doesNotifyDocumentPanel()) << version;
        EXPECT_EQ(read->count(), 0u);
    }
    StoredLinks strange;
    Page page;
    // A null document reads, but a Page in the document's place throws.
    strange.document = &page;
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    EXPECT_THROW(kit::Unarchiver::unarchiveObjectWithData<LinksInfo>(
                     kit::Archiver::archivedDataWithRootObject(&strange), unclaimed),
                 kit::Exception);
}

TEST_F(StoredForm, TheBaseDocumentPartReadsEveryVersionsNameAndMarks)
{
    class BaseDocument : public Document {
    public:
        std::string className() const override { return "Document"; }
    };
    // Registered under "Document" so the unarchiver can build this class from the archived name.
    kit::registerClass<BaseDocument>("Document");
    BaseDocument document;
    document.setFilename("/docs/Letter.syb");
    document.setFileFormat("RTF");
    document.setTemplate(true);
    std::vector<std::unique_ptr<kit::Object>> unclaimed;
    auto back = kit::Unarchiver::unarchiveObjectWithData<Document>(kit::Archiver::archivedDataWithRootObject(&document),
                                                                   unclaimed);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->filename(), "/docs/Letter.syb");
    EXPECT_EQ(back->fileFormat(), "RTF");
    // A round trip with a filename reads back as named.
    EXPECT_TRUE(back->named());
    EXPECT_TRUE(back->isTemplate());

    class OldBase : public kit::Object {
    public:
        std::string className() const override { return "Document"; }
        void encodeWithCoder(kit::Coder& coder) const override
        {
            if (version >= 2.0f) {
                // From 2.0, a path and three shorts; the check below reads them as a template that
                // is neither edited nor read-only.
                coder.encodeValuesOfObjCTypes("*", "/old/a.lvb");
                coder.encodeValuesOfObjCTypes("sss", short(1), short(0), short(1));
            } else {
                // Below 2.0, a path and one char of 1 | 4 | 8, which is 13; it reads as a template
                // that is edited and read-only.
                coder.encodeValuesOfObjCTypes("*c", "/older/b.lvb", char(1 | 4 | 8));
            }
        }
        float version = 2.5f;
    };
    for (float version : {2.5f, 1.5f}) {
        OldBase old;
        old.version = version;
        kit::Unarchiver in(kit::Archiver::archivedDataWithRootObject(&old));
        in.setOpenFileVersion(version);
        std::unique_ptr<Document> read = in.decodeOwnedObject<Document>();
        ASSERT_NE(read, nullptr) << version;
        // Neither old form counts as named, though each stores a path.
        EXPECT_FALSE(read->named()) << version;
        EXPECT_TRUE(read->isTemplate()) << version;
        EXPECT_EQ(read->isEdited(), version < 2.0f);
        EXPECT_EQ(read->isReadOnly(), version < 2.0f);
    }
}

} // namespace
