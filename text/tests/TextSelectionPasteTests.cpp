/*
 * Tests pasting into a flow's column: which pasteboard type is read (the internal archive, RTF,
 * HTML or plain text), where pasted words and paragraphs land around the caret, and that a refused
 * or failed paste deletes nothing and alerts the user. Each case fills the fixture flow, either
 * copies a range to the test's own pasteboard or declares types and data on it directly, places a
 * caret or selection, calls paste and compares dump(), which joins paragraphs with "|" and words
 * with spaces. Tests that register formats or converters clear them again, because the registry
 * and the converters outlive a single case.
 */
#include "TextSelectionTestSupport.h"

#include "appkit/Application.h"
#include "appkit/SystemClipboard.h"
#include "core/Encoding.h"
#include "core/Pasteboard.h"
#include "foundation/FormatRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Gives every test a pasteboard with a unique name, released again in TearDown, so data copied in
// one test cannot reach another through a shared pasteboard.
class PasteTest : public SelectionTest {
protected:
    void SetUp() override
    {
        SelectionTest::SetUp();
        pboard_ = &kit::Pasteboard::pasteboardWithUniqueName();
    }
    void TearDown() override
    {
        pboard_->releaseGlobally();
        SelectionTest::TearDown();
    }

    // Copies the range of the flow to the test's pasteboard.
    void copy(textPoint a, textPoint b, int type = SelectionChar, TextFlow* flow = nullptr)
    {
        // The selection is removed after the copy so that the next fill, caretAt or select starts
        // with no selection; a null flow means the fixture's flow.
        select(a, b, type, flow)->copyToPasteboard(*pboard_);
        (flow ? flow : flow_.get())->removeSelection();
    }

    // Null until SetUp has run.
    kit::Pasteboard* pboard_ = nullptr;
};

} // namespace

TEST_F(PasteTest, AWordPastedIntoAWordSplitsUnlessAFenceJoinsIt)
{
    // The caret sits at offset 2 of the target word. A plain pasted word splits it with spaces on
    // both sides ("ab XY cd"). A "(" that starts the pasted word joins it to "ab" on the left, and
    // a "." or ")" after the split joins it to the right part, so "(Y" into "ab)d" gives "ab(Y)d"
    // with no space at all.
    const struct {
        const char* pasted;
        const char* target;
        const char* after;
    } cases[] = {
        {"XY", "abcd", "ab XY cd"},
        {"(Y", "abcd", "ab(Y cd"},
        {"XY", "ab.d", "ab XY.d"},
        {"(Y", "ab)d", "ab(Y)d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        fill({{c.pasted}});
        // Offsets 0 to 2 by word cover the whole two-letter word.
        copy({0, 0, 0}, {0, 0, 2}, SelectionWord);
        fill({{c.target}});
        caretAt({0, 0, 2});
        // The second argument is false here; the link cases below show that true refuses plain
        // text and markup. The result is true only when something was pasted.
        ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
        EXPECT_EQ(dump(), c.after);
    }
}

TEST_F(PasteTest, WholeParagraphsGoBeforeTheCaretParagraph)
{
    fill({{"one", "two"}, {"three"}, {"after"}});
    // Alignment 2 is set on the first copied paragraph to check that its paragraph style travels
    // with the paste.
    flow_->firstParagraph()->paragraphStyle()->setAlignment(2);
    copy({0, 0, 0}, {1, 0, 5}, SelectionPara);
    fill({{"keep", "these"}, {"words"}});
    // The flow is trimmed to the two paragraphs just filled, so no paragraph of the earlier text
    // is left after them.
    while (flow_->paragraphCount() > 2)
        (void)flow_->removeParagraph(flow_->lastParagraph());
    // Cleared first so that the isEdited check below can only pass if the paste itself marked the
    // document.
    document_->setEdited(false);
    caretAt({1, 0, 0});
    ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(dump(), "keep these|one two|three|words");
    // Without a page view the pasted style is kept.
    EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->alignment(), 2);
    // The paste is an edit like every other.
    EXPECT_TRUE(document_->isEdited());
}

TEST_F(PasteTest, TextOfSeveralParagraphsSplitsTheCaretParagraph)
{
    fill({{"abc", "def"}, {"ghi", "jkl"}});
    // Copies from the "e" of "def" to after "gh", which is text of two paragraphs: "ef" and "gh".
    copy({0, 1, 1}, {1, 0, 2});
    fill({{"1234", "5678"}});
    while (flow_->paragraphCount() > 1)
        (void)flow_->removeParagraph(flow_->lastParagraph());
    caretAt({0, 0, 2});
    ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
    // Pasting at offset 2 of "1234" closes the first paragraph after "12ef"; "gh" then starts a
    // new paragraph and joins the rest of the split word, giving "gh34 5678".
    EXPECT_EQ(dump(), "12ef|gh34 5678");
    textPoint caret;
    flow_->getCurrentTextPoint(&caret);
    // The caret ends after the last pasted letter: paragraph 1, offset 2 of "gh34".
    EXPECT_EQ(caret.paragraph, 1);
    EXPECT_EQ(flow_->currentWord()->insertPoint(), 2);
}

TEST_F(PasteTest, InternalTextIsPreferredOverPlainText)
{
    fill({{"styled"}});
    select({0, 0, 0}, {0, 0, 6})->modifyFontAttribute(StyleBoldFlag, true, nullptr);
    copy({0, 0, 0}, {0, 0, 6});
    // copyToPasteboard declares the internal archive type ahead of any other type, so this is the
    // type the paste should read.
    ASSERT_EQ(pboard_->types().front(), LayvanePboardTypeTEXT);
    // An empty word leaves a paragraph to paste into.
    fill({{""}});
    caretAt({0, 0, 0});
    ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(dump(), "styled");
    const StyleChar* style = flow_->firstParagraph()->firstWord()->styleAt(0);
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->isBoldface());
}

TEST_F(PasteTest, ADamagedArchiveDeletesNothing)
{
    // None of these four byte strings is a readable archive of a selection.
    const std::vector<std::string> damaged = {"", "SCRVTS", "SCRVTS\x01\x05garbage", std::string("\0\0\0", 3)};
    for (const std::string& data : damaged) {
        fill({{"keep", "this"}});
        select({0, 0, 1}, {0, 1, 2});
        // Plain text is offered as well; the expectations show that a damaged archive declared
        // first makes the paste fail instead of falling back to the text.
        pboard_->declareTypes({LayvanePboardTypeTEXT, kit::StringPboardType}, nullptr);
        pboard_->setData(data, LayvanePboardTypeTEXT);
        pboard_->setString("plain", kit::StringPboardType);
        // Reset so that the beep and alert counts below belong to this case only.
        alerts_->reset();
        EXPECT_FALSE(column_->paste(*pboard_, false, nullptr));
        EXPECT_EQ(dump(), "keep this");
        // The selection survives, which shows the paste stopped before its deletion step.
        ASSERT_NE(flow_->textSelection(), nullptr);
        EXPECT_EQ(alerts_->beeps(), 1);
        ASSERT_EQ(alerts_->shown().size(), 1u);
        EXPECT_EQ(alerts_->shown()[0].title, delegate_->valueForStringKey("Paste Error"));
    }
}

TEST_F(PasteTest, TextThatDoesNotFitACellIsRefusedBeforeDeleting)
{
    fill({{"one"}, {"two"}});
    copy({0, 0, 0}, {1, 0, 3});
    // The target paragraph has a local type derived from TextParagraph; the expectations show that
    // text of two paragraphs is refused there.
    struct Cell : TextParagraph {};
    fill({{"plain"}});
    while (flow_->paragraphCount() > 1)
        (void)flow_->removeParagraph(flow_->lastParagraph());
    TextParagraph* cell = flow_->addParagraph(std::make_unique<Cell>());
    cell->addWord(std::make_unique<TextWord>())->setText("cell");
    select({1, 0, 1}, {1, 0, 3});
    // Nothing is deleted: the "el" selected in "cell" stays, as dump() shows.
    EXPECT_FALSE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(dump(), "plain|cell");
    EXPECT_EQ(alerts_->beeps(), 1);
}

TEST_F(PasteTest, PlainTextRowsAndLinks)
{
    // With link true, plain text is not pasted: paste returns false and the flow is unchanged. A
    // newline in the string starts a new paragraph, and strings that look like HTML are pasted as
    // text while no reader is registered.
    const struct {
        const char* string;
        bool link;
        const char* after;
        bool pasted;
    } cases[] = {
        {"new words", false, "anew words", true},
        {"two\nlines", false, "atwo|lines", true},
        // Without the import bundle HTML is pasted as its text.
        {"<html>", false, "a<html>", true},
        {"<HTM", false, "a<HTM", true},
        {"linked", true, "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.string);
        fill({{"a"}});
        while (flow_->paragraphCount() > 1)
            (void)flow_->removeParagraph(flow_->lastParagraph());
        caretAt({0, 0, 1});
        pboard_->declareTypes({kit::StringPboardType}, nullptr);
        pboard_->setString(c.string, kit::StringPboardType);
        EXPECT_EQ(column_->paste(*pboard_, c.link, nullptr), c.pasted);
        EXPECT_EQ(dump(), c.after);
    }
}

// Without the RTF reader the text is converted here, once, character by
// character: what the documents' set lacks is left out, and the user is
// told as the reader tells it.
TEST_F(PasteTest, PlainTextTheSetLacksIsLeftOutAndTold)
{
    // The first case keeps all its characters and shows no alert. In the second, one character the
    // documents' set lacks is dropped and the rest, including the other non-ASCII character, is
    // kept. In the third the only character is dropped, leaving just "a". Each drop raises exactly
    // one alert.
    const struct {
        const char* string;
        const char* after; // UTF-8
        bool told;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve", "acaf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve", false},
        {"5\xE2\x82\xAC or \xC2\xA3" "5", "a5 or \xC2\xA3" "5", true},
        {"\xE2\x82\xAC", "a", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.string);
        fill({{"a"}});
        while (flow_->paragraphCount() > 1)
            (void)flow_->removeParagraph(flow_->lastParagraph());
        caretAt({0, 0, 1});
        alerts_->reset();
        pboard_->declareTypes({kit::StringPboardType}, nullptr);
        pboard_->setString(c.string, kit::StringPboardType);
        column_->paste(*pboard_, false, nullptr);
        // dump() yields text in the documents' set, so it is converted back to UTF-8 before
        // comparing.
        EXPECT_EQ(kit::toUTF8(kit::Encoding::NeXTSTEP, dump()), c.after);
        ASSERT_EQ(alerts_->shown().size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(alerts_->shown()[0].title, delegate_->valueForStringKey("ImportProblem"));
            // What failed is the paste, not a file.
            EXPECT_EQ(alerts_->shown()[0].message, delegate_->valueForStringKey("PasteDataLoss"));
        }
    }
}

namespace {

using PasteReader = std::function<bool(const std::string& data)>;

// Stand-ins for the import bundle's readers of pasted HTML, RTF and plain
// text, as rows of the delegate's formats in the bundle's order.
void useReaders(FormatRegistry& formats, PasteReader html, PasteReader rtf, PasteReader text)
{
    // Turns a plain reader of bytes into a Format row for one pasteboard type; missing data counts
    // as a failed read and never reaches the reader.
    const auto row = [&](const char* name, const char* type, PasteReader read) {
        Format format;
        format.name = name;
        format.pboardTypes = {type};
        // The reader is captured by copy, so the Format keeps it after this row call returns.
        format.read = [read](FormatTarget&, const std::string&, const std::shared_ptr<const std::string>& data, bool*) {
            return data && read(*data);
        };
        formats.addFormat(std::move(format));
    };
    // Rows are added in the order RTF, HTML, plain text.
    row("RTF", kit::RTFPboardType, std::move(rtf));
    row("HTML", kit::HTMLPboardType, std::move(html));
    row("Plain text", kit::StringPboardType, std::move(text));
}

} // namespace

TEST_F(PasteTest, HTMLIsSniffedOnlyAtTheVeryStart)
{
    std::vector<std::string> seen;
    // The readers log what reached them; the text reader fails any string that contains "fails".
    useReaders(
        delegate_->formatRegistry(),
        [&](const std::string& data) {
            seen.push_back("html:" + data);
            return true;
        },
        [&](const std::string&) {
            seen.push_back("rtf");
            return true;
        },
        [&](const std::string& data) {
            seen.push_back("text");
            return data.find("fails") == std::string::npos;
        });
    // Only a string that begins with "<html", in either case, goes to the HTML reader, and it is
    // handed whole. A leading space or the truncated "<HTM" sends the string to the text reader,
    // and the RTF reader is never called for a plain string.
    for (const char* string : {"<html><b>x</b>", "<HTML>", " <html>", "<HTM", "this fails"}) {
        fill({{"keep"}});
        // The selection "ke" is deleted before a reader runs, so the failing last case shows
        // whether a failed import restores it.
        select({0, 0, 0}, {0, 0, 2});
        pboard_->declareTypes({kit::StringPboardType}, nullptr);
        pboard_->setString(string, kit::StringPboardType);
        column_->paste(*pboard_, false, nullptr);
    }
    // The readers hold a reference to the local vector "seen"; the registry is cleared before the
    // test ends so they cannot outlive it.
    delegate_->formatRegistry() = FormatRegistry();
    EXPECT_EQ(seen, (std::vector<std::string>{"html:<html><b>x</b>", "html:<HTML>", "text", "text", "text"}));
    // The failed import put the deleted letters back and said so.
    EXPECT_EQ(dump(), "keep");
    // The last alert is the one from "this fails".
    EXPECT_EQ(alerts_->shown().back().title, delegate_->valueForStringKey("ImportProblem"));
}

// What a browser copies: the page's markup, read by the HTML reader; RTF
// stays first, and the page's markup comes before its plain text.
TEST_F(PasteTest, AWebPageOnThePasteboardGoesToTheHTMLReader)
{
    std::vector<std::string> seen;
    // Registers readers only for the cases with a reader. The RTF one records "rtf" only if the
    // bytes start with "{\rtf1 x", since rfind at position 0 is a prefix test.
    const auto hooks = [&] {
        useReaders(
            delegate_->formatRegistry(),
            [&](const std::string& data) {
                seen.push_back("html:" + data);
                return true;
            },
            [&](const std::string& data) {
                seen.push_back(data.rfind("{\\rtf1 x", 0) == 0 ? "rtf" : "?");
                return true;
            },
            [&](const std::string&) {
                seen.push_back("text");
                return true;
            });
    };
    // The declared order does not decide which reader runs. "markup and its text" declares the
    // string type first, yet HTML is read; "RTF first" declares HTML first, yet RTF is read. With
    // link true, markup is not pasted and no reader runs. Without readers the string type pastes
    // as text, and markup alone fails.
    const struct {
        const char* name;
        std::vector<std::string> types;
        bool link;
        bool withReader;
        std::vector<std::string> seen;
        bool pasted;
    } cases[] = {
        {"markup alone", {kit::HTMLPboardType}, false, true, {"html:<p>page</p>"}, true},
        {"markup and its text", {kit::StringPboardType, kit::HTMLPboardType}, false, true, {"html:<p>page</p>"}, true},
        {"RTF first", {kit::HTMLPboardType, kit::RTFPboardType}, false, true, {"rtf"}, true},
        {"no link to markup", {kit::HTMLPboardType}, true, true, {}, false},
        // Without the import bundle the page's text is what pastes.
        {"no reader: its text", {kit::HTMLPboardType, kit::StringPboardType}, false, false, {}, true},
        {"no reader, no text", {kit::HTMLPboardType}, false, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        if (c.withReader)
            hooks();
        fill({{"a"}});
        caretAt({0, 0, 1});
        alerts_->reset();
        pboard_->declareTypes(c.types, nullptr);
        // Data is set for all three types in every case; the list declared above decides which
        // types the case offers.
        pboard_->setData("<p>page</p>", kit::HTMLPboardType);
        pboard_->setString("page", kit::StringPboardType);
        pboard_->setData("{\\rtf1 x}", kit::RTFPboardType);
        EXPECT_EQ(column_->paste(*pboard_, c.link, nullptr), c.pasted);
        EXPECT_EQ(seen, c.seen);
        if (!c.pasted) {
            // Every failed case beeps exactly once.
            EXPECT_EQ(alerts_->beeps(), 1);
        }
        if (!c.withReader && c.pasted) {
            EXPECT_EQ(dump(), "apage");
        }
        // Cleared each case so that the readers registered by hooks do not pile up across cases.
        delegate_->formatRegistry() = FormatRegistry();
    }
}

// A reader is handed the bytes the pasteboard holds, not a copy of them:
// a large paste is held once while it is read.
TEST_F(PasteTest, AReaderIsHandedThePasteboardsOwnBytes)
{
    const struct {
        const char* type;
        const char* data;
    } cases[] = {
        {kit::RTFPboardType, "{\\rtf1 x}"},
        {kit::HTMLPboardType, "<p>page</p>"},
        {kit::StringPboardType, "plain words"},
        {kit::StringPboardType, "<html>a page as text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        std::shared_ptr<const std::string> handed;
        // The same capturing reader is registered for all three types, so "handed" records
        // whichever one the paste chose.
        for (const char* type : {kit::RTFPboardType, kit::HTMLPboardType, kit::StringPboardType}) {
            Format format;
            format.name = type;
            format.pboardTypes = {type};
            format.read = [&handed](FormatTarget&, const std::string&, const std::shared_ptr<const std::string>& data,
                                    bool*) {
                handed = data;
                return true;
            };
            delegate_->formatRegistry().addFormat(std::move(format));
        }
        fill({{"a"}});
        caretAt({0, 0, 1});
        pboard_->declareTypes({c.type}, nullptr);
        pboard_->setData(c.data, c.type);
        EXPECT_TRUE(column_->paste(*pboard_, false, nullptr));
        ASSERT_NE(handed, nullptr);
        EXPECT_EQ(*handed, c.data);
        // Pointer equality shows the reader got the pasteboard's own shared bytes, even for the
        // last case, whose string goes to a reader because of its "<html" start.
        EXPECT_EQ(handed.get(), pboard_->sharedDataForType(c.type).get());
        delegate_->formatRegistry() = FormatRegistry();
    }
}

// Data a reader takes as the pasteboard holds it is converted to nothing
// else; data only a converter makes pastable is converted, once.
TEST_F(PasteTest, OnlyAPasteThatNeedsAConverterRunsOne)
{
    fill({{"copied"}});
    copy({0, 0, 0}, {0, 0, 6});
    // The copy above declared the internal archive, so the optional holds a value.
    const std::string archived = pboard_->dataForType(LayvanePboardTypeTEXT).value();
    int fromRTF = 0;
    int fromSource = 0;
    // Registers a converter from RTF to another type; its counter must stay 0, because RTF is
    // already read as the pasteboard holds it.
    kit::Pasteboard::registerConverter(kit::RTFPboardType, "test converted RTF", [&fromRTF](const std::string& data) {
        ++fromRTF;
        return std::optional<std::string>(data);
    });
    // Registers a converter from a type no reader knows to the internal archive type; it is the
    // only way data declared as "test source" can be pasted, and it must run once.
    kit::Pasteboard::registerConverter("test source", LayvanePboardTypeTEXT, [&fromSource](const std::string& data) {
        ++fromSource;
        return std::optional<std::string>(data);
    });
    std::string read;
    Format rtf;
    rtf.name = "RTF";
    rtf.pboardTypes = {kit::RTFPboardType};
    rtf.read = [&read](FormatTarget&, const std::string&, const std::shared_ptr<const std::string>& data, bool*) {
        read = *data;
        return true;
    };
    delegate_->formatRegistry().addFormat(std::move(rtf));

    fill({{"a"}});
    caretAt({0, 0, 1});
    pboard_->declareTypes({kit::RTFPboardType}, nullptr);
    pboard_->setData("{\\rtf1 x}", kit::RTFPboardType);
    EXPECT_TRUE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(read, "{\\rtf1 x}");
    EXPECT_EQ(fromRTF, 0);

    fill({{""}});
    caretAt({0, 0, 0});
    pboard_->declareTypes({"test source"}, nullptr);
    // The archived copy of "copied" is offered only under the converter's source type.
    pboard_->setData(archived, "test source");
    EXPECT_TRUE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(dump(), "copied");
    EXPECT_EQ(fromSource, 1);

    // Converters are registered on the class, not on this pasteboard, so they are removed before
    // later tests run.
    kit::Pasteboard::removeAllConverters();
    delegate_->formatRegistry() = FormatRegistry();
}

TEST_F(PasteTest, APictureOrUnknownDataIsSkippedWithoutDeleting)
{
    fill({{"keep"}});
    select({0, 0, 0}, {0, 0, 4});
    // Neither a TIFF nor a PostScript type has a text reader.
    pboard_->declareTypes({kit::TIFFPboardType, kit::PostScriptPboardType}, nullptr);
    pboard_->setData("II*\0", kit::TIFFPboardType);
    pboard_->setData("%!PS", kit::PostScriptPboardType);
    // Refused outright: the selected "keep" is not deleted and the user gets one beep.
    EXPECT_FALSE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(dump(), "keep");
    EXPECT_EQ(alerts_->beeps(), 1);
}

TEST_F(PasteTest, ACopyInOneDocumentPastesIntoAnother)
{
    fill({{"from", "first"}, {"document"}});
    // Copies from the start of "first" to the end of "document", which spans both paragraphs.
    copy({0, 1, 0}, {1, 0, 8});

    LayoutDocument other(delegate_.get());
    // The other document shares the delegate but has its own page and a column whose flow is
    // filled separately.
    other.setup();
    Page* page = other.pageList().addPage(std::make_unique<Page>());
    TextItem column;
    column.setPage(page);
    TextFlow& flow = *column.flow();
    fill(flow, {{"into", "second"}});
    // The caret is at offset 6, the end of "second".
    const textPoint caret{0, 1, 6};
    flow.setCurrentPoint(&caret);
    ASSERT_TRUE(column.paste(*pboard_, false, nullptr));
    // "first" joins the caret word with no space, and "document" becomes a paragraph of its own.
    EXPECT_EQ(dump(flow), "into secondfirst|document");
    EXPECT_TRUE(other.isEdited());
    // The source is untouched.
    EXPECT_EQ(dump(), "from first|document");
}

TEST_F(PasteTest, PlainTextTravelsThroughTheSystemClipboard)
{
    // The final 0 leaves a platform that is already set in the environment unchanged; the
    // offscreen platform lets the clipboard work without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The application object is created before the system clipboard is installed.
    kit::Application::sharedApplication();
    kit::SystemClipboard::install();
    // The test text is held in the documents' set, converted from UTF-8; value() assumes each
    // conversion succeeds.
    const std::string cafe = kit::fromUTF8(kit::Encoding::NeXTSTEP, "caf\xC3\xA9").value();
    const std::string deja = kit::fromUTF8(kit::Encoding::NeXTSTEP, "d\xC3\xA9j\xC3\xA0").value();
    fill({{cafe, "au", "lait"}});
    kit::Pasteboard& general = kit::Pasteboard::generalPasteboard();
    // Copying to the general pasteboard, unlike the test's own pasteboard, reaches the system
    // clipboard once it is installed.
    select({0, 0, 0}, {0, 1, 2})->copyToPasteboard(general);
    flow_->removeSelection();
    // Another program reads plain text, converted to Unicode on the way.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The first two words, "caf\xC3\xA9" and the first two letters of "au", arrive as UTF-8 after
    // conversion from the documents' set.
    EXPECT_EQ(mime->text().toStdString(), "caf\xC3\xA9 au");

    // Another program copies plain text; it is pasted at the caret.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("d\xC3\xA9j\xC3\xA0 vu"));
    fill({{"x"}});
    caretAt({0, 0, 1});
    // The one-argument paste is expected here to read the text another program put on the system
    // clipboard.
    ASSERT_TRUE(column_->paste(nullptr));
    EXPECT_EQ(dump(), "x" + deja + " vu");
    // Uninstalled so that later tests use the in-process pasteboards again.
    kit::SystemClipboard::uninstall();
}

TEST_F(PasteTest, InsertingWholeParagraphsMarksTheDocumentEdited)
{
    fill({{"one"}, {"two"}});
    // A paragraph selection of "one" copies the whole paragraph, not just its word.
    copy({0, 0, 0}, {0, 0, 3}, SelectionPara);
    fill({{"x"}, {"y"}});
    document_->setEdited(false);
    caretAt({1, 0, 0});
    // Builds the selection straight from the archived bytes and inserts it without going through
    // paste, so the edited mark must come from insertInFlow itself.
    std::unique_ptr<TextSelection> pasted = TextSelection::selectionFromData(
        pboard_->dataForType(LayvanePboardTypeTEXT).value(), pboard_, document_->textDocument());
    pasted->insertInFlow(flow_.get(), nullptr, true);
    // With the caret at the start of "y", the whole paragraph "one" goes in before it.
    EXPECT_EQ(dump(), "x|one|y");
    EXPECT_TRUE(document_->isEdited());
}

namespace {

// Every word of the flow is measured: in the fixture font a letter is 6
// points wide, and the word's pieces share its width.
void expectEveryWordMeasured(const TextFlow& flow)
{
    // Skips special words and empty words, which the 6-points-a-letter rule does not cover.
    for (const auto& paragraph : flow.paragraphList())
        for (const auto& word : paragraph->wordList()) {
            if (word->isSpecial() || word->length() == 0)
                continue;
            float width = 0;
            // A word split into pieces is summed, so "w599", with 4 letters, must total 24 points
            // however it is split.
            for (int piece = 0; piece < word->numWordPieces(); ++piece)
                width += word->xWidthForPiece(piece);
            EXPECT_FLOAT_EQ(width, 6.0f * float(word->length())) << word->text();
        }
}

std::string numberedLines(int count, const char* after)
{
    std::string text;
    // numberedLines(3, "x") gives "0x\n1x\n2x", with no newline after the last line.
    for (int i = 0; i < count; ++i)
        text += (i ? "\n" : "") + std::to_string(i) + after;
    return text;
}

} // namespace

// Pasted text goes in whole, in order, measured, whatever the mix of words,
// lines, empty lines and carriage returns, and wherever the caret is.
TEST_F(PasteTest, PlainTextOfManyWordsAndLinesArrivesWordForWord)
{
    std::string manyWords, wordsDumped;
    // Both strings are the same 600 words, "w0" to "w599" joined by single spaces.
    for (int i = 0; i < 600; ++i) {
        manyWords += (i ? " w" : "w") + std::to_string(i);
        wordsDumped += (i ? " w" : "w") + std::to_string(i);
    }
    std::string linesDumped;
    // The dump of 400 lines "0x" to "399x" joined by "|".
    for (int i = 0; i < 400; ++i)
        linesDumped += (i ? "|" : "") + std::to_string(i) + "x";
    // A double space is kept ("four  five"), an empty line becomes an empty paragraph ("||"),
    // "\r\n" ends a line like "\n", and a trailing line break leaves an empty last paragraph. At
    // offset 0 the last pasted line joins the caret word: "399xabcd".
    const struct {
        std::string pasted;
        textPoint caret; // in "abcd"
        std::string after;
    } cases[] = {
        {"one two\nthree\n\nfour  five", {0, 0, 2}, "abone two|three||four  fivecd"},
        {"x\r\ny\r\n", {0, 0, 4}, "abcdx|y|"},
        {numberedLines(400, "x"), {0, 0, 0}, linesDumped + "abcd"},
        {numberedLines(400, "x") + "\n", {0, 0, 4}, "abcd" + linesDumped + "|"},
        {manyWords, {0, 0, 2}, "ab" + wordsDumped + "cd"},
    };
    for (const auto& c : cases) {
        // Only the first 30 characters are traced, to keep failure messages short.
        SCOPED_TRACE(c.pasted.substr(0, 30));
        fill({{"abcd"}});
        while (flow_->paragraphCount() > 1)
            (void)flow_->removeParagraph(flow_->lastParagraph());
        caretAt(c.caret);
        pboard_->declareTypes({kit::StringPboardType}, nullptr);
        pboard_->setString(c.pasted, kit::StringPboardType);
        ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
        EXPECT_EQ(dump(), c.after);
        // Checks that every word the paste created was measured, not only the first and last.
        expectEveryWordMeasured(*flow_);
    }
}

// Whole paragraphs copied and pasted back at a paragraph's start, many at a
// time, keep their order and their words.
TEST_F(PasteTest, ManyWholeParagraphsGoInBeforeTheCaretParagraphInOrder)
{
    std::vector<std::vector<std::string>> paragraphs;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Paragraph i holds "pi" and "w", so the expected dump lists "p0 w|" through "p299 w|".
        paragraphs.push_back({"p" + std::to_string(i), "w"});
        expected += "p" + std::to_string(i) + " w|";
    }
    // An extra paragraph ensures the copy ends before the end of its flow.
    paragraphs.push_back({"not", "copied"}); // the copy does not run to the end of its flow
    fill(paragraphs);
    // The copy ends after the single letter of "w" in paragraph 299.
    copy({0, 0, 0}, {299, 1, 1}, SelectionPara);
    fill({{"keep"}, {"last"}});
    while (flow_->paragraphCount() > 2)
        (void)flow_->removeParagraph(flow_->lastParagraph());
    caretAt({1, 0, 0});
    ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
    // All 300 paragraphs go in, in order, before "last", which holds the caret.
    EXPECT_EQ(dump(), "keep|" + expected + "last");
    expectEveryWordMeasured(*flow_);
}

TEST_F(PasteTest, ACutPastedBackWhereItWasGivesTheTextBack)
{
    const struct {
        std::vector<std::vector<std::string>> text;
        textPoint from, to;
        // A cut leaves an empty word where its range began or ended: cutting from the start of
        // "two" to the end of "three" leaves "one" and an empty word, dumped as "one ".
        const char* cut; // the text left, words joined by spaces
    } cases[] = {
        {{{"one", "two", "three"}}, {0, 1, 0}, {0, 2, 5}, "one "},
        {{{"one", "two", "three", "four"}}, {0, 1, 0}, {0, 2, 5}, "one  four"},
        {{{"one", "two", "three"}}, {0, 0, 0}, {0, 1, 3}, " three"},
        {{{"one", "two", "three"}}, {0, 1, 1}, {0, 2, 2}, "one tree"},
        {{{"one", "two"}, {"three", "four"}}, {0, 1, 0}, {1, 0, 5}, "one  four"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        fill(c.text);
        const std::string before = dump();
        // What the cut command does: copy, delete without undo, paste back.
        select(c.from, c.to)->copyToPasteboard(*pboard_);
        // The arguments follow the cut command: the column is passed and the deletion is made
        // without undo.
        flow_->textSelection()->deleteFromItem(column_.get(), true, false);
        EXPECT_EQ(dump(), c.cut);
        ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
        // Pasting at the caret left by the cut must restore exactly the text that was there
        // before.
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(PasteTest, WordsPastedAfterAStyleAtAWordsEndAreMeasuredSafely)
{
    // The style in force at the caret is stored at the end of the caret
    // word; the first pasted word, styled itself, is appended over it, and
    // the middle word is measured after that.
    auto style = [](float size, const textPoint& at, TextFlow& flow) {
        auto s = std::make_unique<StyleChar>();
        s->setFont(fixtureFont(size));
        flow.addCharStyle(std::move(s), &at);
    };
    fill({{"xx", "yy", "zz"}});
    // A 14-point style at the start of the copied text goes along with it.
    style(14, {0, 0, 0}, *flow_);
    copy({0, 0, 0}, {0, 2, 2});
    fill({{"aaaa"}});
    // A 20-point style at the end of "aaaa" is the style in force at the caret.
    style(20, {0, 0, 4}, *flow_);
    caretAt({0, 0, 4});
    ASSERT_TRUE(column_->paste(*pboard_, false, nullptr));
    EXPECT_EQ(dump(), "aaaaxx yy zz");
    // In the pasted style: 2 letters at 14 points.
    EXPECT_FLOAT_EQ(flow_->paragraphAtIndex(0)->wordAtIndex(1)->xWidthForPiece(0), 16.8f);
}
