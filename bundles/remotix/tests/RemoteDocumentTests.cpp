// Documents, flows, paragraphs, styles and selections driven through the
// client library on documents made in code.

#include "RemoteTesting.h"

#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"
#include "core/Encoding.h"
#include "foundation/StyleInfo.h"
#include "panels/PanelInterfaceFiles.h"
#include "text/TableDefinition.h"

namespace {

// Joins a paragraph's word texts with single spaces, skipping null, special and empty words, so
// words one and two give "one two" however they were spaced.
std::string paragraphText(const TextParagraph& p)
{
    std::string line;
    for (int i = 0; i < p.wordCount(); ++i)
        if (const TextWord* w = p.wordAtIndex(i); w && !w->isSpecial() && w->length()) {
            if (!line.empty())
                line += ' ';
            // Copies exactly length() bytes from text(), without relying on a terminator.
            line.append(w->text(), std::size_t(w->length()));
        }
    return line;
}

} // namespace

// Each test starts with a fresh main document whose main flow holds the typed words "one two".
class RemoteDocumentTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        delegate_->setMainDocument(document_);
        typeText(*document_, "one two");
    }
    // The flow of the main text item on the first page, read directly from the document to check
    // what the client changed.
    TextFlow* mainFlow() const { return document_->mainTextItemForPage(document_->pageList().pageAt(0))->flow(); }
    ScrivlyDocument* document_ = nullptr;
};

TEST_F(RemoteDocumentTest, AClientTypesStylesAndSavesADocument)
{
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
        ASSERT_EQ(flow.kind, 2);
        EXPECT_EQ(c.call(doc, "currentFlow").value.asInt(), 0);
        // Text lands at the flow's own end, each line end a paragraph.
        c.call(flow, "appendString:", {" three\nfour\r\nfive"});
        EXPECT_EQ(c.call(flow, "paragraphCount").value.asInt(), 3);
        // Paragraph 2, word 0, offset 4 is just after "five", so the byte below gives "five!".
        c.call(flow, "setInsertPoint:::", {2, 0, 4});
        // The character goes as its integer code.
        c.call(flow, "addByte:", {int('!')});
        const Handle style = c.call(doc, "createStyleNamed:", {"Remote"}).value.asHandle();
        // A name the sheet holds answers that style and adds none.
        const int styles = int(c.call(doc, "styleCount").value.asInt());
        EXPECT_EQ(c.call(doc, "createStyleNamed:", {"Remote"}).value.asHandle(), style);
        EXPECT_EQ(c.call(doc, "styleCount").value.asInt(), styles);
        // Index equal to the count, one past the end, and -1 both answer the string
        // "BogusStyleIndex" instead of nil or an error.
        EXPECT_EQ(c.call(doc, "styleAtIndex:", {styles}).value.asString(), "BogusStyleIndex");
        EXPECT_EQ(c.call(doc, "styleAtIndex:", {-1}).value.asString(), "BogusStyleIndex");
        c.call(style, "setAlignment:", {2});
        const Handle para = c.call(flow, "paragraphAtIndex:", {1}).value.asHandle();
        // The same paragraph index answers the same proxy handle each time.
        EXPECT_EQ(c.call(flow, "paragraphAtIndex:", {1}).value.asHandle(), para);
        EXPECT_TRUE(c.call(flow, "paragraphAtIndex:", {3}).value.isNil());
        EXPECT_EQ(c.call(flow, "styleOfParagraph:", {1}).value.asString(), "FreeForm");
        // Index 9 is out of range yet answers "FreeForm", the same as an unstyled paragraph.
        EXPECT_EQ(c.call(flow, "styleOfParagraph:", {9}).value.asString(), "FreeForm");
        EXPECT_FALSE(c.call(para, "isNameStyled").value.asBool());
        c.call(para, "setStylePara:", {style});
        EXPECT_EQ(c.call(para, "styleName").value.asString(), "Remote");
        EXPECT_EQ(c.call(flow, "styleOfParagraph:", {1}).value.asString(), "Remote");
        // A name the sheet does not hold changes nothing.
        c.call(para, "setStyleName:", {"Nowhere"});
        EXPECT_EQ(c.call(para, "styleName").value.asString(), "Remote");
        EXPECT_TRUE(c.call(doc, "saveToFile:", {path("out.syb")}).value.asBool());
    });
    ASSERT_EQ(mainFlow()->paragraphCount(), 3);
    EXPECT_EQ(paragraphText(*mainFlow()->paragraphAtIndex(0)), "one two three");
    EXPECT_EQ(paragraphText(*mainFlow()->paragraphAtIndex(1)), "four");
    EXPECT_EQ(paragraphText(*mainFlow()->paragraphAtIndex(2)), "five!");
    // Alignment 2 was set on the style before it was applied, and reaches paragraph 1 through
    // setStylePara.
    EXPECT_EQ(mainFlow()->paragraphAtIndex(1)->paragraphStyle()->alignment(), 2);
    EXPECT_TRUE(mainFlow()->isSettled());
    // The saved file reads back with its text and style.
    LayoutDocument* back = delegate_->openFile(path("out.syb"), false);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->flows().size(), document_->flows().size());
    TextFlow* read = nullptr;
    // The three-paragraph flow is picked by its content, not by its position in flows().
    for (TextFlow* f : back->flows())
        if (f->paragraphCount() == 3)
            read = f;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(paragraphText(*read->paragraphAtIndex(2)), "five!");
    EXPECT_EQ(read->paragraphAtIndex(1)->paragraphStyle()->alignment(), 2);
}

TEST_F(RemoteDocumentTest, EdgeCasesOfTheDocumentProtocols)
{
    // Recorded before the client runs so the count can be shown unchanged afterwards.
    const int levels = document_->settings().paragraphNumberingCount();
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        // Numbering: level 3 keeps the count of levels; the getter fills its
        // out-parameters; 33 is refused.
        c.call(doc, "setParagraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:",
               {3, 2, 7, "(", ")", true});
        // The argument values are placeholders; the five out values come back in the order of the
        // selector after the level: style, start number, prefix, suffix, attach.
        const auto got = c.call(doc, "paragraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:",
                                {3, 0, 0, "", "", false});
        ASSERT_EQ(got.out.size(), 5u);
        EXPECT_EQ(got.out[0].asInt(), 2);
        EXPECT_EQ(got.out[1].asInt(), 7);
        EXPECT_EQ(got.out[2].asString(), "(");
        EXPECT_EQ(got.out[3].asString(), ")");
        EXPECT_TRUE(got.out[4].asBool());
        EXPECT_NE(errorOf(c, doc, "setParagraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:",
                          {33, 0, 1, nullptr, nullptr, false}),
                  "");
        // Focus 3 answers nil and leaves the number at -1.
        EXPECT_TRUE(c.call(doc, "focusOnFlow:", {3}).value.isNil());
        EXPECT_EQ(c.call(doc, "currentFlow").value.asInt(), -1);
        EXPECT_TRUE(c.call(doc, "getSelection").value.isNil());
        // With no focused flow the font answers an empty name and size 0.
        const auto font = c.call(doc, "getFontAndSize:", {0.0});
        EXPECT_EQ(font.value.asString(), "");
        EXPECT_EQ(font.out.at(0).asDouble(), 0.0);
        // Margins round trip; margins outside the page are refused.
        c.call(doc, "setMarginsLeft:right:top:bottom:", {50.0, 60.0, 70.0, 80.0});
        const auto margins = c.call(doc, "getMarginsLeft:right:top:bottom:", {0.0, 0.0, 0.0, 0.0});
        ASSERT_EQ(margins.out.size(), 4u);
        EXPECT_FLOAT_EQ(float(margins.out[0].asDouble()), 50);
        EXPECT_FLOAT_EQ(float(margins.out[1].asDouble()), 60);
        EXPECT_FLOAT_EQ(float(margins.out[2].asDouble()), 70);
        EXPECT_FLOAT_EQ(float(margins.out[3].asDouble()), 80);
        EXPECT_NE(errorOf(c, doc, "setMarginsLeft:right:top:bottom:", {-1.0, 0.0, 0.0, 0.0}), "");
        EXPECT_NE(errorOf(c, doc, "setMarginsLeft:right:top:bottom:", {400.0, 400.0, 0.0, 0.0}), "");
        // Page numbers and columns.
        EXPECT_EQ(c.call(doc, "pagesInDocument").value.asInt(), 1);
        // Zero columns are refused; two with a gap of 12 then round-trip through the getter.
        EXPECT_NE(errorOf(c, doc, "setNumberOfColumns:withGap:", {0, 10.0}), "");
        c.call(doc, "setNumberOfColumns:withGap:", {2, 12.0});
        // The column count is the answer and the gap comes back as the single out value.
        const auto columns = c.call(doc, "numberOfColumnsWithGap:", {0.0});
        EXPECT_EQ(columns.value.asInt(), 2);
        EXPECT_FLOAT_EQ(float(columns.out.at(0).asDouble()), 12);
        // An unknown font is refused rather than set as none.
        c.call(doc, "mainFlowRemote");
        EXPECT_NE(errorOf(c, doc, "setFont:size:", {"NoSuchFont-Bold", 12.0}), "");
        // A size of 0 is refused even with a font name given.
        EXPECT_NE(errorOf(c, doc, "setFont:size:", {"Times-Roman", 0.0}), "");
        // The save-to operations leave the format for later saves.
        c.call(doc, "saveToRTF:", {path("out.rtf")});
    });
    EXPECT_EQ(document_->fileFormat(), "Rich Text Format (rtf)");
    // The level count stays; the level set holds the values given.
    EXPECT_EQ(document_->settings().paragraphNumberingCount(), levels);
    ASSERT_GT(document_->settings().paragraphNumbering().size(), 3u);
    // The prefix is optional, so an unset one reads as an empty string here.
    EXPECT_EQ(document_->settings().paragraphNumbering()[3].start, 7);
    EXPECT_EQ(document_->settings().paragraphNumbering()[3].prefix.value_or(""), "(");
}

TEST_F(RemoteDocumentTest, SelectionsRoundTripAndACaretIsAnEmptySelection)
{
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
        // Caret at paragraph 0, word 1, offset 1.
        c.call(flow, "setInsertPoint:::", {0, 1, 1});
        const Handle sel = c.call(doc, "getSelection").value.asHandle();
        ASSERT_EQ(sel.kind, 5);
        // Asking again answers the same selection proxy while the focus stays.
        EXPECT_EQ(c.call(doc, "getSelection").value.asHandle(), sel);
        // A caret alone: an empty selection where it stands.
        EXPECT_TRUE(c.call(sel, "isEmpty").value.asBool());
        // Six placeholders come back as the two points, three numbers each; out[1] is the caret's
        // word, 1.
        auto got = c.call(sel, "getSelectionFrom:::to:::", {0, 0, 0, 0, 0, 0});
        ASSERT_EQ(got.out.size(), 6u);
        EXPECT_EQ(got.out[1].asInt(), 1);
        // From word 0 offset 1 to word 1 offset 2 covers text, so the selection is no longer
        // empty.
        c.call(sel, "setSelectionFrom:::to:::", {0, 0, 1, 0, 1, 2});
        got = c.call(sel, "getSelectionFrom:::to:::", {0, 0, 0, 0, 0, 0});
        const std::vector<int> want{0, 0, 1, 0, 1, 2};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(got.out[i].asInt(), want[i]) << i;
        EXPECT_FALSE(c.call(sel, "isEmpty").value.asBool());
        // Points outside the flow are refused and change nothing.
        EXPECT_NE(errorOf(c, sel, "setSelectionFrom:::to:::", {0, 0, 0, 5, 0, 0}), "");
        EXPECT_NE(errorOf(c, flow, "setInsertPoint:::", {0, 9, 0}), "");
        EXPECT_NE(errorOf(c, flow, "setInsertPoint:::", {0, 0, 99}), "");
        got = c.call(sel, "getSelectionFrom:::to:::", {0, 0, 0, 0, 0, 0});
        // The end offset is still 2, so the refused calls above left the selection as it was.
        EXPECT_EQ(got.out[5].asInt(), 2);
        // A new focus makes a new selection proxy; the old one is gone.
        c.call(doc, "focusOnFlow:", {0});
        const Handle fresh = c.call(doc, "getSelection").value.asHandle();
        EXPECT_NE(fresh, sel);
        // The old handle now answers an error.
        EXPECT_NE(errorOf(c, sel, "isEmpty"), "");
    });
}

TEST_F(RemoteDocumentTest, ACentredTableSpansItsColumnsInsideTheText)
{
    // 400 points of text from 72.
    document_->leftMarginGuide()->setLocation(72);
    // Margins at 72 and 472 leave 400 points of text width.
    document_->rightMarginGuide()->setLocation(472);
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
        // Justification 2, 2 rows, 3 columns of 100 points each.
        const List table =
            c.call(flow, "addTableWithJustification:rows:cols:cellWidth:", {2, 2, 3, 100.0}).value.asList();
        // The answer is the row count, the column count, then one left and right pair per column:
        // 2 + 3 = 5 items.
        ASSERT_EQ(table.size(), 5u);
        EXPECT_EQ(table[0].asInt(), 2);
        EXPECT_EQ(table[1].asInt(), 3);
        // 300 points of columns centred in 400 leave 50 on each side, so the first column starts
        // at 72 + 50 = 122, then 222, 322 and 422.
        const double want[3][2] = {{122, 222}, {222, 322}, {322, 422}};
        for (int col = 0; col < 3; ++col) {
            EXPECT_DOUBLE_EQ(table[size_t(2 + col)].asList().at(0).asDouble(), want[col][0]);
            EXPECT_DOUBLE_EQ(table[size_t(2 + col)].asList().at(1).asDouble(), want[col][1]);
        }
        // Bounds: no columns, too many cells, no width.
        for (std::vector<Value> bad : {std::vector<Value>{0, 1, 0, 10.0}, {0, 101, 100, 10.0}, {0, 1, 1, 0.0},
                                       {0, -1, 1, 10.0}, {0, 1, 32768, 1.0}})
            EXPECT_NE(errorOf(c, flow, "addTableWithJustification:rows:cols:cellWidth:", bad), "");
    });
    ASSERT_EQ(mainFlow()->tables().size(), 1u);
    EXPECT_EQ(mainFlow()->tables()[0]->rowCount(), 2);
}

TEST_F(RemoteDocumentTest, StyleChangesRestoreTheForcedDefinitionsSwitch)
{
    // Runs once with the switch off and once on; each time the client's style edits must leave it
    // as it was.
    for (bool before : {false, true}) {
        StyleParagraph::setForceParagraphStyleDefinitions(before);
        withClient([&](Client& c) {
            const Handle doc = c.call(root(), "activeDocument").value.asHandle();
            const Handle style = c.call(doc, "createStyleNamed:", {"Switch"}).value.asHandle();
            c.call(style, "setAlignment:", {1});
            EXPECT_EQ(c.call(style, "alignment").value.asInt(), 1);
            // A refused change leaves the switch too.
            EXPECT_NE(errorOf(c, style, "setFont:size:", {"NoSuchFont", 12.0}), "");
            c.call(style, "setIndents:::", {10.0, 20.0, 5.0});
            EXPECT_DOUBLE_EQ(c.call(style, "indentRight").value.asDouble(), 20.0);
            // Only the length of the border list is checked.
            const List border = c.call(style, "makeBorder").value.asList();
            EXPECT_EQ(border.size(), 4u);
            // A tab is sent as a list of three values.
            c.call(style, "addTab:", {List{36.0, 0, 0}});
            EXPECT_EQ(c.call(style, "numTabs").value.asInt(), 1);
        });
        EXPECT_EQ(StyleParagraph::forceParagraphStyleDefinitions(), before);
    }
    // Turned off again so later tests start with the switch off.
    StyleParagraph::setForceParagraphStyleDefinitions(false);
}

TEST_F(RemoteDocumentTest, PastedPlainTextAndRTFLandAtTheCaret)
{
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "activeDocument").value.asHandle();
        const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
        // Moves the caret to the flow's end so both pastes land after "one two".
        c.call(doc, "endOfCurrentFlow");
        // Plain text goes as raw UTF-8 bytes; its braces stay literal text.
        c.call(doc, "pasteAsciiStream:", {kit::remote::Bytes{" caf\xC3\xA9 {x}"}});
        // In the RTF stream the braces are group syntax, so only "end" reaches the text.
        c.call(doc, "pasteRTFStream:", {kit::remote::Bytes{"{\\rtf1\\ansi  end}"}});
        (void)flow;
    });
    // documentTextFromWire turns the UTF-8 word into the document's own form; the doubled space
    // before "end" collapses because words are joined with one space.
    EXPECT_EQ(paragraphText(*mainFlow()->paragraphAtIndex(0)), "one two " + documentTextFromWire("caf\xC3\xA9") + " {x} end");
}

// Every character of the documents' set (every printable ASCII character
// among them) that a client sends, appended or pasted as plain text, comes
// back to it as that very character; one the set lacks that has a plain
// equivalent comes back as that.
TEST_F(RemoteDocumentTest, EveryCharacterAClientSendsComesBackAsItCame)
{
    std::vector<std::string> words;
    // Each byte from 0x21 to 0xFF is mapped through the NeXTSTEP encoding; bytes with no mapping,
    // control characters and DEL are skipped.
    for (int code = 0x21; code < 0x100; ++code) {
        const std::optional<char32_t> ch = kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(code));
        if (!ch || *ch < 0x20 || *ch == 0x7F)
            continue;
        // Each character sits between two x's, so every sent word holds exactly one character
        // under test.
        std::string word = "x";
        kit::appendUTF8(word, *ch);
        words.push_back(word + "x");
    }
    std::string text;
    for (const std::string& word : words)
        text += " " + word;
    const struct {
        const char* sent;
        const char* back;
    } equivalents[] = {{"\xE2\x80\x90v", "-v"}, {"\xE2\x88\x92" "1", "-1"}, {"\xE2\x80\x92", "\xE2\x80\x93"}};
    for (const auto& e : equivalents)
        text += std::string(" ") + e.sent;
    for (const char* route : {"appendString:", "pasteAsciiStream:"}) {
        SCOPED_TRACE(route);
        // A fresh document per route, so the second route does not read the first route's words.
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        delegate_->setMainDocument(document_);
        typeText(*document_, "one two");
        std::vector<std::string> back;
        withClient([&](Client& c) {
            const Handle doc = c.call(root(), "activeDocument").value.asHandle();
            const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
            c.call(doc, "endOfCurrentFlow");
            if (std::string(route) == "appendString:")
                c.call(flow, route, {text});
            else
                c.call(doc, route, {kit::remote::Bytes{text}});
            const Handle paragraph = c.call(flow, "paragraphAtIndex:", {0}).value.asHandle();
            const int count = int(c.call(paragraph, "wordCount").value.asInt());
            for (int i = 0; i < count; ++i) {
                // The first item of a word's list is its text; empty texts are left out of the
                // comparison.
                const List word = c.call(paragraph, "wordAtIndex:", {i}).value.asList();
                if (!word.empty() && !word[0].asString().empty())
                    back.push_back(word[0].asString());
            }
        });
        // Expected back: the typed words, then each sent word in order, then each equivalent.
        std::vector<std::string> expected = {"one", "two"};
        expected.insert(expected.end(), words.begin(), words.end());
        for (const auto& e : equivalents)
            expected.push_back(e.back);
        EXPECT_EQ(back, expected);
    }
}

TEST_F(RemoteDocumentTest, AttributesHeadersAndFindActOnTheProxysOwnDocument)
{
    registerPanelInterfaceFiles();
    ScrivlyDocument* other = newDocument();
    ASSERT_NE(other, nullptr);
    typeText(*other, "nothing here");
    // The other document becomes main, so index 0 answers the fixture's document and the calls
    // must act on it, not on the main one.
    delegate_->setMainDocument(other);
    withClient([&](Client& c) {
        const Handle doc = c.call(root(), "documentAtIndex:", {0}).value.asHandle();
        const Handle flow = c.call(doc, "mainFlowRemote").value.asHandle();
        const Handle para = c.call(flow, "paragraphAtIndex:", {0}).value.asHandle();
        // Underline twice: the second finds the bit set and changes nothing.
        c.call(doc, "getSelection");
        const Handle sel = c.call(doc, "getSelection").value.asHandle();
        // Word 0 from offset 0 to offset 3 selects all of "one".
        c.call(sel, "setSelectionFrom:::to:::", {0, 0, 0, 0, 0, 3});
        EXPECT_FALSE(c.call(para, "wordHasAttribute:", {0, 16}).value.asBool());
        c.call(doc, "setUnderline:", {true});
        EXPECT_TRUE(c.call(para, "wordHasAttribute:", {0, 16}).value.asBool());
        c.call(doc, "setUnderline:", {true});
        EXPECT_TRUE(c.call(para, "wordHasAttribute:", {0, 16}).value.asBool());
        // Word 1, "two", lies outside the selection and keeps the bit clear.
        EXPECT_FALSE(c.call(para, "wordHasAttribute:", {1, 16}).value.asBool());
        const List word = c.call(para, "wordAtIndex:", {0}).value.asList();
        ASSERT_EQ(word.size(), 3u);
        EXPECT_EQ(word[0].asString(), "one");
        // The third item of the word's list carries the attribute bits that wordHasAttribute:
        // tests.
        EXPECT_EQ(word[2].asInt() & 16, 16);
        EXPECT_TRUE(c.call(para, "wordAtIndex:", {-1}).value.isNil());
        // A named header is found by its name; a name nobody has is nil.
        c.call(flow, "setInsertPoint:::", {0, 1, 3});
        c.call(doc, "insertEvenHeaderNamed:", {"Left header"});
        const Value header = c.call(doc, "findFlowNamed:", {"Left header"}).value;
        EXPECT_TRUE(header.isHandle());
        EXPECT_NE(header.asHandle(), flow);
        EXPECT_TRUE(c.call(doc, "findFlowNamed:", {"Nobody"}).value.isNil());
        // Find searches this document, though another is main.
        const int found = int(c.call(doc, "findString:direction:fromStart:wholeWord:select:",
                                     {"two", 1, true, false, true}).value.asInt());
        EXPECT_NE(found, 0);
        // A paste that cannot land is an error, not silence.
        c.call(doc, "focusOnFlow:", {-1});
        EXPECT_NE(errorOf(c, doc, "pasteRTFStream:", {kit::remote::Bytes{"{\\rtf1 x}"}}), "");
    });
    // None of the calls changed which document is main.
    EXPECT_EQ(delegate_->mainDocument(), other);
}
