/*
 * Drives the bundle's markup import with one probe handler in place of a format's handlers, and
 * checks what the import driver keeps. While an import runs, the document reads as read-only and
 * dispatching; afterwards those flags and the global dispatch table are as they were, even when a
 * handler throws. A nested import and an import with no reader read nothing, and foreign data is
 * chosen by its pasteboard type. The fixture hooks the RTF reader's registration step so that each
 * import registers the probe for four keywords, and TearDown removes the hook. The remaining tests
 * cover which document's text receives the import, how named styles merge into the style sheet,
 * and the item walks run before an export.
 */
#include "ExportTestSupport.h"

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/LayvaneIOMethods.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"
#include "bundles/convala/markup/ZynImportRun.h"
#include "bundles/convala/markup/ZynMarkupElement.h"

#include "core/Exception.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "foundation/StyleInfo.h"
#include "graphics/BitmapImageRep.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"
#include "view/PageView.h"

#include <functional>
#include <stdexcept>

using namespace convala_test;

namespace {

// A handler standing for a format's handlers: it notes what it receives
// and the state the import is in, and does what the test asks.
class Probe : public kit::Object {
public:
    std::string className() const override { return "ImportProbe"; }

    // Called for each dispatched element; a null element gets the probe back and records nothing.
    // Text runs are appended to text, and other elements except terminators add their keyword to
    // words, so "{\\b Hi} there" gives text "Hi there". Each call overwrites the state snapshot,
    // so the fields hold what the last element saw.
    kit::Object* probe(ZynMarkupElement* element)
    {
        if (!element)
            return this;
        // Null when the element's run is not an import run; the snapshot is then skipped, but
        // onElement is still called with a null run.
        auto* run = dynamic_cast<ZynImportRun*>(element->dispatchRun());
        if (element->isTextRun())
            text += element->textValue();
        else if (!element->isTerminator())
            words.push_back(element->text());
        if (run) {
            sawDocument = &run->document();
            sawReadOnly = run->document().isReadOnly();
            sawDispatching = run->document().textServices().isDispatching();
            sawThreshold = run->dispatchThreshold();
        }
        // Runs after the element is recorded, so a test hook that throws here still leaves this
        // element's text noted.
        if (onElement)
            onElement(*element, run);
        return this;
    }
    static ZynSelector selector() { return ZynHandler::addMethod("importProbe:", &Probe::probe); }

    std::string text;
    std::vector<std::string> words;
    LayoutDocument* sawDocument = nullptr;
    bool sawReadOnly = false;
    bool sawDispatching = false;
    long sawThreshold = 0;
    // Per-test hook for acting mid-import: throwing, registering more keywords or setting the
    // lost-data flag.
    std::function<void(ZynMarkupElement&, ZynImportRun*)> onElement;
};

class ImportDriver : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Every import calls this once with its run and table, so registrations_ counts the
        // imports that reached registration and registeredFor_ names the document the run writes
        // into.
        LayoutDocumentIOMethods::rtfReader().registerWithMarkupDispatcher = [this](ZynImportRun& run,
                                                                                   ZynDispatchTable& table) {
            ++registrations_;
            registeredFor_ = &run.document();
            for (const char* word : {"rtf", "zyntext", "b", "par"})
                table.registerObject(&probe_, Probe::selector(), word);
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive the test.
        LayoutDocumentIOMethods::rtfReader() = {};
        ExportTest::TearDown();
    }

    // Every keyword's stack as deep as before any import.
    static bool tableIsEmpty()
    {
        // The table is shared by every import, so a registration left behind here would be seen by
        // later tests.
        const ZynDispatchTable& table = *LayvaneIOMethods::markupDispatchTable();
        for (const std::string& keyword : table.keywords())
            if (table.actorForKeyword(keyword))
                return false;
        return true;
    }

    Probe probe_;
    int registrations_ = 0;
    LayoutDocument* registeredFor_ = nullptr;
};

TEST_F(ImportDriver, AnImportRunsReadOnlyAndLeavesTheDocumentAndTheTableAsTheyWere)
{
    // During the import the document reads as read-only in both rounds; afterwards it must be back
    // to the value set here.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        probe_ = Probe();
        document_->setReadOnly(readOnly);
        // Starts true, so the later check proves that the import wrote false.
        bool lost = true;
        ASSERT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 {\\b Hi} there\\par}"),
                                                               &lost));
        EXPECT_EQ(probe_.text, "Hi there");
        EXPECT_EQ(probe_.words, (std::vector<std::string>{"rtf", "b", "par"}));
        EXPECT_EQ(probe_.sawDocument, document_.get());
        EXPECT_TRUE(probe_.sawReadOnly);
        EXPECT_TRUE(probe_.sawDispatching);
        EXPECT_EQ(probe_.sawThreshold, 8192);
        EXPECT_FALSE(lost);
        EXPECT_EQ(document_->isReadOnly(), readOnly);
        EXPECT_FALSE(document_->textServices().isDispatching());
        EXPECT_TRUE(tableIsEmpty());
    }
    // Plain text is read as RTF.
    probe_ = Probe();
    // With no lost pointer passed; the braces of plain text arrive literally in the text run.
    ASSERT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("plain {text}")));
    EXPECT_EQ(probe_.text, "plain {text}");
}

TEST_F(ImportDriver, AHandlersExceptionLeavesNothingRegisteredAndTheFlagsAsTheyWere)
{
    // One failure of the platform's exception type and one standard exception; both must unwind
    // the import the same way.
    const struct {
        const char* what;
        std::function<void()> raise;
    } failures[] = {
        {"the platform's exception", [] { kit::Exception::raise("ImportFailed", "a handler gave up"); }},
        {"another exception", [] { throw std::runtime_error("out of something"); }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        document_->setReadOnly(false);
        // Reset every round, so the checks below see only what the failed import left.
        StyleParagraph::setForceParagraphStyleDefinitions(false);
        ZynDispatchTable& table = *LayvaneIOMethods::markupDispatchTable();
        probe_.onElement = [&](ZynMarkupElement& element, ZynImportRun*) {
            // Handlers register for a group and set the class-wide switch,
            // as the style-sheet reader does, before the data gives out.
            if (element.text() == "b") {
                // A registration made by a handler mid-import, beyond the hook's four, which the
                // clean-up must also undo.
                table.registerObject(&probe_, Probe::selector(), "s");
                StyleParagraph::setForceParagraphStyleDefinitions(true);
                failure.raise();
            }
        };
        // Unlike a closed document, these failures reach the caller.
        EXPECT_ANY_THROW(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 {\\b x}}")));
        EXPECT_FALSE(document_->isReadOnly());
        EXPECT_FALSE(document_->textServices().isDispatching());
        EXPECT_FALSE(StyleParagraph::forceParagraphStyleDefinitions());
        EXPECT_TRUE(tableIsEmpty());
        // The next import runs as the first did.
        probe_.onElement = nullptr;
        probe_.text.clear();
        // A dispatching flag left set would make this fail, since an import that starts while
        // another runs reads nothing.
        ASSERT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 again}")));
        EXPECT_EQ(probe_.text, "again");
    }
}

TEST_F(ImportDriver, TheDocumentClosedDuringAnImportAnswersNoQuietly)
{
    probe_.onElement = [](ZynMarkupElement& element, ZynImportRun*) {
        if (element.isTextRun())
            kit::Exception::raise(LayoutDocumentIOMethods::ClosedDuringImport, LayoutDocumentIOMethods::ClosedDuringImport);
    };
    auto folder = kit::FileWrapper::initDirectoryWithFileWrappers({});
    folder->addRegularFileWithContents("{\\rtf1 text}", "TXT.rtf");
    // This exception is swallowed: the call answers false instead of throwing, and the state is
    // restored as for any failure.
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchMarkup(*document_, kit::RTFDPboardType,
                                                         folder->serializedRepresentation(), nullptr));
    EXPECT_FALSE(document_->textServices().isDispatching());
    EXPECT_FALSE(document_->isReadOnly());
    EXPECT_TRUE(tableIsEmpty());
}

TEST_F(ImportDriver, ForeignDataByItsPasteboardType)
{
    auto folder = kit::FileWrapper::initDirectoryWithFileWrappers({});
    // The folder entry named TXT.rtf is the one read; the case without it answers false.
    folder->addRegularFileWithContents("{\\rtf1 from the folder}", "TXT.rtf");
    const std::string rtfd = folder->serializedRepresentation();
    auto withoutMain = kit::FileWrapper::initDirectoryWithFileWrappers({});
    withoutMain->addRegularFileWithContents("x", "picture.tiff");
    const struct {
        const char* type;
        std::string data;
        bool answer;
        const char* read;
    } cases[] = {
        {kit::RTFDPboardType, rtfd, true, "from the folder"},
        {kit::RTFDPboardType, withoutMain->serializedRepresentation(), false, ""},
        {kit::RTFDPboardType, "damaged", false, ""},
        // Types with no reader here read nothing and say so.
        {"ZYN HTML pasteboard type", "<p>x</p>", false, ""},
        {"ZYN ICF pasteboard type", "x.icf", false, ""},
        // Types the driver does not import from contents: nothing to do.
        {"ascii", "text", true, ""},
        {kit::RTFPboardType, "{\\rtf1 x}", true, ""},
    };
    for (const auto& c : cases) {
        // The trace shows the type and the first 12 bytes of the data.
        SCOPED_TRACE(std::string(c.type) + " " + c.data.substr(0, 12));
        probe_.text.clear();
        // Answers and text must both match. Plain ASCII and the RTF type answer true with no text
        // read, so this call does not import their contents.
        EXPECT_EQ(LayoutDocumentIOMethods::dispatchMarkup(*document_, c.type, c.data, nullptr), c.answer);
        EXPECT_EQ(probe_.text, c.read);
    }
    // The flag of content the import could not take comes back.
    probe_.onElement = [](ZynMarkupElement& element, ZynImportRun* run) {
        // The run can be null, and the flag is only set through an import run's context.
        if (element.isTextRun() && run)
            run->context().setLostDataDuringImport(true);
    };
    bool lost = false;
    EXPECT_TRUE(LayoutDocumentIOMethods::dispatchMarkup(*document_, kit::RTFDPboardType, rtfd, &lost));
    EXPECT_TRUE(lost);
}

TEST_F(ImportDriver, NothingIsReadWithoutAReaderOrWhileAnotherImportRuns)
{
    // No stream at all: false, and the reader is never reached.
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::nullopt));
    probe_.onElement = [this](ZynMarkupElement& element, ZynImportRun*) {
        if (element.text() == "b") {
            // Runs while the outer import is dispatching, so it must answer false and neither
            // register nor read.
            EXPECT_FALSE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 nested}")));
        }
    };
    EXPECT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 {\\b outer}}")));
    EXPECT_EQ(probe_.text, "outer");
    // Only the outer import reached registration.
    EXPECT_EQ(registrations_, 1);
    // With the reader cleared, RTF imports answer false; so does this HTML stream.
    LayoutDocumentIOMethods::rtfReader() = {};
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 x}")));
    EXPECT_FALSE(LayoutDocumentIOMethods::dispatchHTMLStream(*document_, std::string("<p>x</p>")));
}

TEST_F(ImportDriver, TheReceivingDocumentEditsItsOwnMainText)
{
    // Another document is the main one; the import goes into this one.
    LayoutDocument other(delegate_.get());
    delegate_->setMainDocument(&other);
    // Cleared first, so the check below shows the import chose the column.
    document_->selection().setActiveTextItem(nullptr);
    ASSERT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 x}")));
    // The run was built for the document passed in, not the delegate's main document.
    EXPECT_EQ(registeredFor_, document_.get());
    EXPECT_EQ(document_->selection().activeTextItem(), column_);
    EXPECT_EQ(other.selection().activeTextItem(), nullptr);
    delegate_->setMainDocument(nullptr);
}

// Through the document's own view: the main text begins editing there,
// unless the view is editing a column already, which then keeps it.
TEST_F(ImportDriver, TheDocumentsViewEditsTheMainTextUnlessItEditsAnotherColumn)
{
    // The view is added to the document's display so the import can find it and start editing
    // there.
    PageView view;
    view.setDocument(document_.get());
    document_->display().addView(&view);
    document_->selection().setActiveTextItem(nullptr);
    ASSERT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 x}")));
    EXPECT_TRUE(column_->isEditing());
    EXPECT_EQ(column_->editPageView(), &view);
    EXPECT_EQ(document_->selection().activeTextItem(), column_);
    // Ends editing before the second half, so the column does not stay active into it.
    view.endEditingIfNeeded();

    auto other = std::make_shared<TextItem>();
    ASSERT_NE(other->initFlow(), nullptr);
    other->setFrame(kit::makeRect(72, 600, 200, 100), false);
    document_->pageList().pageAt(0)->addItems(other, false);
    // The view now edits a column that is not the main text; the import must leave that edit in
    // place.
    view.beginEditingItem(other.get());
    ASSERT_TRUE(other->isEditing());
    ASSERT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 y}")));
    EXPECT_EQ(document_->selection().activeTextItem(), other.get());
    EXPECT_TRUE(other->isEditing());
    EXPECT_FALSE(column_->isEditing());
    view.endEditingIfNeeded();
    document_->display().removeView(&view);
}

TEST_F(ImportDriver, EveryImportedNamedStyleJoinsTheStyleSheet)
{
    StyleInfo* sheet = document_->styleInfo();
    // The sheet already holds a style named "Body"; the rename's result is discarded.
    auto* existing = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    (void)sheet->renameStyle(existing, std::string("Body"), sheet->paragraphStyles());
    const std::size_t before = sheet->paragraphStyles()->size();

    RTFContext context;
    auto named = [&](const char* name, int number) {
        auto style = std::make_unique<StyleParagraphNamed>();
        style->setStyleName(std::string(name));
        StyleParagraphNamed* raw = style.get();
        // The context takes ownership and numbers the style, so styleAtIndex(1) below is the
        // imported Body.
        context.adoptStyle(std::move(style), number);
        return raw;
    };
    named("Body", 1);
    StyleParagraphNamed* heading = named("Heading", 2);
    StyleParagraphNamed* sub = named("Subheading", 3);
    sub->setBasedOnStyle(heading);
    sub->setNextParagraphStyle(context.styleAtIndex(1));
    // With N paragraph styles already in the sheet and three imported, Body matches by name and is
    // skipped, so N+2 styles remain. The Subheading added is a new object whose links point to the
    // sheet's Heading and Body, not to the imported ones.
    LayoutDocumentIOMethods::_integrateImportedStyleList(*document_, context);

    // The last style is taken too; a name the sheet has is not taken twice.
    ASSERT_EQ(sheet->paragraphStyles()->size(), before + 2);
    auto* added = dynamic_cast<StyleParagraphNamed*>(
        sheet->styleWithName(std::string("Subheading"), sheet->paragraphStyles()));
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, sub);
    // Its based-on and next styles are the sheet's own of those names.
    EXPECT_EQ(added->basedOnStyle(), sheet->styleWithName(std::string("Heading"), sheet->paragraphStyles()));
    EXPECT_EQ(added->nextParagraphStyle(), existing);
}

TEST_F(ImportDriver, EveryItemOfEveryPageIsVisitedMastersFirst)
{
    // After this the document has three pages, as checked at the end.
    document_->pageList().addPages(2, 1);
    std::vector<Item*> boxes;
    for (int i = 0; i < 5; ++i) {
        auto box = std::make_shared<ItemBox>();
        boxes.push_back(box.get());
        document_->pageList().pageAt(0)->addItems(std::move(box), false);
    }
    std::vector<Item*> visited;
    LayoutDocumentIOMethods::walkItemsForObject(*document_, [&](Item* item) { visited.push_back(item); });
    // The expected order comes from the document's own lists: every master item, then each page's
    // items in page order.
    std::vector<Item*> expected;
    for (const auto& item : document_->masters().masterItems())
        expected.push_back(item.get());
    for (const auto& page : document_->pageList().pages())
        for (const auto& item : page->pageItems())
            expected.push_back(item.get());
    EXPECT_EQ(visited, expected);
    // The five boxes plus at least one item the first page already held.
    EXPECT_GE(document_->pageList().pageAt(0)->pageItems().size(), 6u);
    EXPECT_EQ(document_->pageList().numPages(), 3);
}

TEST_F(ImportDriver, BeforeAnExportEveryFlowAndPictureIsListedOnce)
{
    // Done before a placed item is built from a stream.
    PlacedItem::initialize();
    kit::BitmapImageRep rep(2, 2, kit::BitmapImageRep::ColorModel::RGB, false);
    // A 2×2 RGB bitmap serialized as TIFF becomes the placed picture.
    std::shared_ptr<PlacedItem> picture = PlacedItem::initFromStream(rep.TIFFRepresentation());
    ASSERT_TRUE(picture);
    picture->setHasFill(true);
    // A green fill, so that building the lists must give that colour a number in the context's
    // table.
    picture->setFillColor(kit::Color::colorWithDeviceRed(0, 1, 0));
    document_->pageList().pageAt(0)->addItems(picture, false);
    document_->pageList().addPages(1, 1);
    RTFContext context;
    std::vector<TextFlow*> flows;
    // Fills the flow list and the context's picture and colour lists in one pass over the
    // document.
    LayoutDocumentIOMethods::buildMarkupLists(*document_, context, flows);
    // The one flow the master column and its copies on both pages share.
    EXPECT_EQ(flows, (std::vector<TextFlow*>{flow_}));
    // Listed once, although the page it sits on is now one of two.
    EXPECT_EQ(context.placedGraphicList(), (std::vector<kit::Object*>{picture.get()}));
    EXPECT_NE(context.colorNumberFor(kit::Color::colorWithDeviceRed(0, 1, 0)), RTFContext::NotFound);
}

} // namespace
