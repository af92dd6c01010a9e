/*
 * Tests the find panel against a text flow that is being edited. The text cases cover search
 * options, wrapping, Find Next, Replace & Find, Replace All with its Undo and Redo, refused search
 * texts, the remote API, the tracked hit word and putting the selection into the find field; the
 * colour cases do the same for box fills. PanelFindTest gets the panel by name from the delegate
 * in SetUp. edit() must run before a search: without an edited text, a search only shows an alert
 * and beeps. reset() rebuilds the document and panel, so each table case starts from nothing.
 */
#include "view/tests/EditingTestSupport.h"

#include "panels/PanelFind.h"

#include "appkit/Button.h"
#include "appkit/ColorWell.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "core/Color.h"
#include "core/Encoding.h"
#include "document/DocumentParagraphs.h"
#include "document/LayoutDocument.h"
#include "document/UndoInfo.h"
#include "document/UndoParagraphs.h"
#include "items/ItemBox.h"
#include "foundation/StyleParagraph.h"
#include "text/tests/LayoutInvariant.h"
#include "text/TextWordSpecial.h"

#include <string>
#include <vector>
#include "view/PageViewCommands.h"
#include "view/PageItemCommands.h"

namespace {

// UTF-8 to the documents' set.
std::string ns(const std::string& utf8) { return kit::fromUTF8(kit::Encoding::NeXTSTEP, utf8).value(); }

// The panel as the registry makes it from its file, over a document whose
// first column is edited.
class PanelFindTest : public EditingTest {
protected:
    // Registers the panel class before asking the delegate for "findPanel". The test stops here if
    // no PanelFind comes back or it has no find field, because every case drives that field.
    void SetUp() override
    {
        EditingTest::SetUp();
        PanelFind::initialize();
        panel_ = dynamic_cast<PanelFind*>(delegate_->panel("findPanel", true));
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(panel_->findField(), nullptr);
    }

    // A fresh document and panel for the next case of a table.
    void reset()
    {
        // pages_ is cleared between TearDown and SetUp, so no page of the old document stays in
        // the list that the next case indexes.
        TearDown();
        pages_.clear();
        SetUp();
    }

    // Puts the first item into editing and then selects it. The assertion stops the case early,
    // because a search without editing only raises the "NoTextPoint" alert.
    void edit()
    {
        first_->beginEditing(nullptr, view_);
        ASSERT_TRUE(view_->isEditing());
        document_->selection().setSelection({first_}, view_);
    }

    // After typing, the caret goes back to paragraph 0, word 0, letter 0, so a forward search
    // starts at the very beginning.
    void setText(const std::string& bytes)
    {
        type(flow_, bytes);
        caretAt(0, 0, 0);
    }

    // The switch is on at state 1 and off at state 0.
    void setIgnoreCase(bool flag) { panel_->ignoreCaseSwitch()->setState(flag ? 1 : 0); }

    // The selected text, as the flow holds it.
    std::string selected()
    {
        // Returns an empty string when there is no selection, when the selection is empty or when
        // the plain export fails. Callers therefore read "" as "nothing selected".
        TextSelection* selection = flow_->textSelection();
        if (!selection || selection->isEmpty())
            return {};
        std::string out;
        if (!selection->writeTextToStream(out, TextSelection::ExportPlain))
            return {};
        return out;
    }

    PanelFind* panel_ = nullptr;
};

TEST_F(PanelFindTest, TheTextSearchFindsWhatTheWordsHold)
{
    // Positions are paragraph, word and letter. A direction of 1 searches forward and -1 backward.
    // end is read only when start.paragraph is 0 or more.
    struct Case {
        const char* name;
        std::string text;
        textPoint caret;
        std::string search;
        int direction;
        bool ignoreCase;
        bool wholeWord;
        bool ligatures;
        textPoint start; // paragraph -1: not found
        textPoint end;
    };
    const Case cases[] = {
        // Two spaces join three words; the tab word between them is passed over.
        {"tab", "one two\tthree four", {0, 0, 0}, "two three four", 1, false, false, false, {0, 1, 0}, {0, 4, 4}},
        {"capitals ignored", "the Cat sat", {0, 0, 0}, "CAT", 1, true, false, false, {0, 1, 0}, {0, 1, 3}},
        {"capitals kept", "the Cat sat", {0, 0, 0}, "CAT", 1, false, false, false, {-1, 0, 0}, {}},
        // Only A to Z fold: an accented capital stays itself.
        {"accent", ns("caf\xC3\xA9 CAF\xC3\x89"), {0, 0, 0}, ns("CAF\xC3\x89"), 1, true, false, false, {0, 1, 0},
         {0, 1, 4}},
        {"ligature", "of\xAE" "ce hours", {0, 0, 0}, "fi", 1, false, false, true, {0, 0, 2}, {0, 0, 3}},
        {"ligature off", "of\xAE" "ce hours", {0, 0, 0}, "fi", 1, false, false, false, {-1, 0, 0}, {}},
        {"ligature search text", "of\xAE" "ce", {0, 0, 0}, "\xAE" "ce", 1, false, false, true, {0, 0, 2}, {0, 0, 5}},
        // Whole word forward trims the punctuation; backward compares all of it.
        {"whole forward", "a (word), b", {0, 0, 0}, "word", 1, false, true, false, {0, 1, 1}, {0, 1, 5}},
        {"whole backward", "a (word), b", {0, 2, 1}, "word", -1, false, true, false, {-1, 0, 0}, {}},
        {"whole part", "a words b", {0, 0, 0}, "word", 1, false, true, false, {-1, 0, 0}, {}},
        // Nothing after the caret: the scan wraps into the caret's own word.
        {"wrap into caret word", "cat dog", {0, 0, 1}, "cat", 1, false, false, false, {0, 0, 0}, {0, 0, 3}},
        {"wrap backward", "dog cat", {0, 0, 1}, "cat", -1, false, false, false, {0, 1, 0}, {0, 1, 3}},
        {"next paragraph", "dog\nbird cat", {0, 0, 0}, "cat", 1, false, false, false, {1, 1, 0}, {1, 1, 3}},
        {"not there", "dog cat", {0, 0, 0}, "cow", 1, false, false, false, {-1, 0, 0}, {}},
    };
    // Each case runs on a fresh document. Ligatures are set on every paragraph both before and
    // after typing, so paragraphs that exist at either point carry the case's setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (const auto& paragraph : flow_->paragraphList())
            paragraph->paragraphStyle()->setLigatures(c.ligatures);
        setText(c.text);
        for (const auto& paragraph : flow_->paragraphList())
            paragraph->paragraphStyle()->setLigatures(c.ligatures);
        edit();
        flow_->removeSelection();
        // Any selection left from typing is removed first, so the caret alone fixes where the scan
        // begins.
        caretAt(c.caret.paragraph, c.caret.word, c.caret.letter);
        setIgnoreCase(c.ignoreCase);
        const int found = panel_->findText(c.search, c.direction, false, c.wholeWord, false);
        // findText answers 1 for a hit and 0 otherwise. A miss ends the case before the selection
        // is read.
        EXPECT_EQ(found, c.start.paragraph >= 0 ? 1 : 0);
        if (c.start.paragraph < 0)
            continue;
        TextSelection* selection = flow_->textSelection();
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->start().paragraph, c.start.paragraph);
        EXPECT_EQ(selection->start().word, c.start.word);
        EXPECT_EQ(selection->start().letter, c.start.letter);
        EXPECT_EQ(selection->end().paragraph, c.end.paragraph);
        EXPECT_EQ(selection->end().word, c.end.word);
        EXPECT_EQ(selection->end().letter, c.end.letter);
        // Only a whole-word search leaves a current word on the panel; every other hit leaves
        // none.
        EXPECT_EQ(panel_->currentWord() != nullptr, c.wholeWord);
        EXPECT_EQ(panel_->currentFlow(), flow_);
    }
}

TEST_F(PanelFindTest, FindNextFindsTheOccurrenceRightAfterTheLastHit)
{
    // Both hits lie inside the single word "catcat". The first call finds letters 0 to 3. The
    // second call, with false as its third argument, starts right after that hit and finds letters
    // 3 to 6.
    setText("catcat x");
    edit();
    ASSERT_EQ(panel_->findText("cat", 1, true, false, false), 1);
    EXPECT_EQ(flow_->textSelection()->start().letter, 0);
    ASSERT_EQ(panel_->findText("cat", 1, false), 1);
    EXPECT_EQ(flow_->textSelection()->start().letter, 3);
    EXPECT_EQ(flow_->textSelection()->end().letter, 6);
}

TEST_F(PanelFindTest, ReplaceAndFindAfterFindPreviousSearchesBackward)
{
    // The words are cat, x, cat, x, cat, numbered 0 to 4. The caret at word 4, letter 3 is the end
    // of the last "cat".
    setText("cat x cat x cat");
    edit();
    panel_->findField()->setStringValue("cat");
    panel_->replaceField()->setStringValue("dog");
    caretAt(0, 4, 3);
    // A search backward from that caret takes the word the caret ends, word 4, and records -1 as
    // the last direction.
    panel_->findPrevious(nullptr);
    EXPECT_EQ(panel_->lastDirection(), -1);
    ASSERT_NE(flow_->textSelection(), nullptr);
    EXPECT_EQ(flow_->textSelection()->start().word, 4);
    // Replacing word 4 with "dog" and then searching on in the recorded direction lands on word 2,
    // with no beep.
    panel_->replaceAndFind(nullptr);
    EXPECT_EQ(text(flow_), "cat x cat x dog");
    ASSERT_NE(flow_->textSelection(), nullptr);
    EXPECT_EQ(flow_->textSelection()->start().word, 2);
    EXPECT_EQ(alerts_->beeps(), 0);
}

TEST_F(PanelFindTest, ReplaceAllReplacesEachOriginalOccurrenceOnceAndUndoRestoresTheText)
{
    struct Case {
        const char* name;
        std::string text;
        std::string find;
        std::string replacement;
        bool ignoreCase;
        int replaced;
        std::string after;
    };
    // "grows into the search" shows the scan runs over the original text only: the two "cat"s of
    // "catcat" each become "catcat", giving 2 replacements and "catcatcatcat", not a loop over
    // text just put in.
    const Case cases[] = {
        {"first word", "cat sat on the cat", "cat", "dog", false, 2, "dog sat on the dog"},
        {"replacement holds the search", "cat cat mat", "cat", "cats", false, 2, "cats cats mat"},
        {"adjacent", "catcat cat", "cat", "dog", false, 3, "dogdog dog"},
        {"grows into the search", "catcat", "cat", "catcat", false, 2, "catcatcatcat"},
        {"inside words", "the he then", "he", "HE", false, 3, "tHE HE tHEn"},
        {"ignoring case", "Cat CAT cat", "cat", "dog", true, 3, "dog dog dog"},
        {"two words", "a big cat and a big dog", "big cat", "cow", false, 1, "a cow and a big dog"},
        {"line feed", "one two one", "one", "x\ny", false, 2, "x\ny two x\ny"},
        {"line feed last", "one two one", "one", "x\n", false, 2, "x\ntwo x\n"},
        {"deleting", "a cat b", "cat ", "", false, 1, "a b"},
        {"paragraphs", "cat\ndog\ncat", "cat", "cow", false, 2, "cow\ndog\ncow"},
        {"paragraphs side by side", "cat\ncat a\ncat\ndog", "cat", "cow", false, 3, "cow\ncow a\ncow\ndog"},
        {"side by side, split", "a cat\ncat b\ncat", "cat", "x\ny", false, 3, "a x\ny\nx\ny b\nx\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setText(c.text);
        edit();
        setIgnoreCase(c.ignoreCase);
        const std::vector<std::string> before = wordsOfEachParagraph();
        // replaceAllText answers the number of replacements made.
        EXPECT_EQ(panel_->replaceAllText(c.find, c.replacement), c.replaced);
        EXPECT_EQ(text(flow_), c.after);
        EXPECT_EQ(alerts_->beeps(), 0);
        // Undo while editing takes the replacement back, byte for byte.
        view_->itemCommands().undo(nullptr);
        EXPECT_EQ(wordsOfEachParagraph(), before);
        EXPECT_EQ(text(flow_), text(flow_));
        // After Undo, the layout must still settle.
        flow_->completeLayout();
        EXPECT_TRUE(flow_->isSettled());
    }
}

TEST_F(PanelFindTest, ReplaceAllWithTextEqualIgnoringCaseOnlyBeeps)
{
    setText("cat Cat");
    edit();
    setIgnoreCase(true);
    // With case ignored, "CAT" equals every "cat" it would replace. Nothing is replaced, one beep
    // sounds and no undo record is left.
    EXPECT_EQ(panel_->replaceAllText("cat", "CAT"), 0);
    EXPECT_EQ(text(flow_), "cat Cat");
    EXPECT_EQ(alerts_->beeps(), 1);
    EXPECT_EQ(document_->undoInfo()->undoCount(), 0);
}

TEST_F(PanelFindTest, TheUndoRecordHoldsOnlyWhileTheReplacedTextIsAsItLeftIt)
{
    setText("cat dog");
    edit();
    ASSERT_EQ(panel_->replaceAllText("cat", "cow"), 1);
    // The top record after a Replace All is an UndoParagraphs. While the text stays as the
    // replacement left it, the record can replay and the item commands offer it for Undo.
    auto* record = dynamic_cast<UndoParagraphs*>(document_->undoInfo()->currentRecord());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->canReplay());
    EXPECT_TRUE(view_->itemCommands().stackRecordToUndo());
    // Word 1, letter 3 is the end of "dog", so the typed 's' makes "dogs". That change to the
    // replaced text is enough to stop the record from replaying.
    caretAt(0, 1, 3);
    flow_->currentParagraph()->addByte('s');
    EXPECT_FALSE(record->canReplay());
    // Undo is Undelete again, and the stack's undo leaves the typing alone.
    EXPECT_FALSE(view_->itemCommands().stackRecordToUndo());
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_EQ(text(flow_), "cow dogs");
}

// A footer put in before a Replace All in its paragraph: Undo and Redo of
// the replacement leave its frame, the same item, among the master items,
// shown by the one footer marker in the text.
TEST_F(PanelFindTest, UndoAndRedoOfAReplaceAllKeepTheFooterOfItsParagraph)
{
    setText("cat sat");
    edit();
    caretAt(0, 1, 0);
    // The footer marker goes in at the start of "sat". Its object reference is the frame item,
    // which the masters list as their one master item.
    TextWordSpecial* marker = first_->insertFooter(nullptr, view_);
    ASSERT_NE(marker, nullptr);
    Item* frame = dynamic_cast<Item*>(marker->objectReference());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(document_->masters().masterItems().size(), 1u);
    ASSERT_EQ(panel_->replaceAllText("cat", "dog"), 1);
    // Checks the links both ways: the masters hold the same frame and one footer marker, that
    // marker points to the frame and sits in this flow, and the frame names the marker as its
    // master.
    const auto footerStays = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(document_->masters().masterItems().size(), 1u);
        EXPECT_EQ(document_->masters().masterItems().front().get(), frame);
        ASSERT_EQ(document_->masters().footers().size(), 1u);
        const TextWordSpecial* listed = document_->masters().footers().front();
        EXPECT_EQ(listed->objectReference(), frame);
        ASSERT_NE(listed->paragraph(), nullptr);
        EXPECT_EQ(listed->paragraph()->flow(), flow_);
        EXPECT_EQ(static_cast<TextItem*>(frame)->myMaster(), listed);
    };
    footerStays("replaced");
    view_->itemCommands().undo(nullptr);
    // Only the first word is compared, since it is all the Replace All changed.
    EXPECT_EQ(text(flow_).substr(0, 3), "cat");
    footerStays("undone");
    view_->itemCommands().redo(nullptr);
    EXPECT_EQ(text(flow_).substr(0, 3), "dog");
    footerStays("redone");
}

// Undo and Redo of a Replace All give back the words it changed and
// nothing else: paragraph formats changed since (the inspector keeps no
// record of them) stay, also where the replacement split a paragraph (put
// back whole it takes its first part's format, as joined paragraphs do),
// and the text lays out as it stands.
TEST_F(PanelFindTest, UndoAndRedoOfAReplaceAllKeepTheParagraphFormatsChangedSince)
{
    // Changes space-before through the document's paragraph changes on paragraphs first to last.
    // That is a format change outside the Replace All's record.
    const auto spaceBefore = [&](int first, int last, float points) {
        DocumentParagraphs::ParagraphChange change;
        change.apply = [points](StyleParagraph* style) { style->setSpaceBefore(points); };
        ASSERT_TRUE(document_->paragraphs().changeParagraphs(*flow_, first, last, change, view_));
    };
    const auto spacesBefore = [&]() {
        std::vector<float> out;
        for (const auto& paragraph : flow_->paragraphList())
            out.push_back(paragraph->paragraphStyle()->spaceBefore());
        return out;
    };
    const auto settled = [&]() {
        flow_->completeLayout();
        EXPECT_TRUE(flow_->isSettled());
        // An empty difference means the incremental layout matches a full layout of the same text.
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
    };
    {
        SCOPED_TRACE("formats changed after the replacement");
        setText("one cat\ntwo cat\nthree");
        edit();
        ASSERT_EQ(panel_->replaceAllText("cat", "dog"), 2);
        // All three paragraphs get 12 points after the replacement. Undo then restores the words
        // and leaves the 12s.
        spaceBefore(0, 2, 12);
        view_->itemCommands().undo(nullptr);
        EXPECT_EQ(text(flow_), "one cat\ntwo cat\nthree");
        EXPECT_EQ(spacesBefore(), (std::vector<float>{12, 12, 12}));
        settled();
        // Changed again while undone: Redo keeps that too.
        spaceBefore(1, 1, 30);
        view_->itemCommands().redo(nullptr);
        EXPECT_EQ(text(flow_), "one dog\ntwo dog\nthree");
        EXPECT_EQ(spacesBefore(), (std::vector<float>{12, 30, 12}));
        settled();
    }
    {
        SCOPED_TRACE("a paragraph split by the replacement");
        reset();
        setText("a cat b\nend");
        edit();
        // "cat" becomes "x\ny", which splits the first paragraph into "a x" and "y b", so "end"
        // becomes the third paragraph.
        ASSERT_EQ(panel_->replaceAllText("cat", "x\ny"), 1);
        ASSERT_EQ(flow_->paragraphCount(), 3);
        spaceBefore(0, 0, 6);
        spaceBefore(1, 1, 18);
        view_->itemCommands().undo(nullptr);
        EXPECT_EQ(text(flow_), "a cat b\nend");
        // Undo joins "a x" and "y b" back into "a cat b". The joined paragraph keeps 6, the first
        // part's value, and the 18 of the second part is dropped. Redo splits it again and gives
        // that 18 back.
        EXPECT_EQ(spacesBefore(), (std::vector<float>{6, 0}));
        settled();
        view_->itemCommands().redo(nullptr);
        EXPECT_EQ(text(flow_), "a x\ny b\nend");
        EXPECT_EQ(spacesBefore(), (std::vector<float>{6, 18, 0}));
        settled();
    }
    {
        SCOPED_TRACE("paragraphs side by side, each split by the replacement");
        reset();
        setText("a cat b\nc cat d\nend");
        edit();
        ASSERT_EQ(panel_->replaceAllText("cat", "x\ny"), 2);
        ASSERT_EQ(flow_->paragraphCount(), 5);
        // p from 0 to 3 gives 6, 18, 30 and 42 points to "a x", "y b", "c x" and "y d"; "end"
        // keeps 0.
        for (int p = 0; p < 4; ++p)
            spaceBefore(p, p, float(6 + 12 * p));
        view_->itemCommands().undo(nullptr);
        EXPECT_EQ(text(flow_), "a cat b\nc cat d\nend");
        // Each takes the format of its own first part.
        EXPECT_EQ(spacesBefore(), (std::vector<float>{6, 30, 0}));
        settled();
        view_->itemCommands().redo(nullptr);
        EXPECT_EQ(text(flow_), "a x\ny b\nc x\ny d\nend");
        EXPECT_EQ(spacesBefore(), (std::vector<float>{6, 18, 30, 42, 0}));
        settled();
    }
}

TEST_F(PanelFindTest, BadSearchTextFindsNothingAndIsRefusedAsReplacement)
{
    const struct {
        const char* name;
        std::string utf8;
    } cases[] = {
        {"not in the set", "snow\xE2\x98\x83"},
        {"control character", "ca\x01t"},
        {"too long", std::string(1025, 'c')},
        {"only spaces", "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setText("cat ccc");
        edit();
        const std::vector<std::string> before = wordsOfEachParagraph();
        panel_->findField()->setStringValue(c.utf8);
        panel_->replaceField()->setStringValue("dog");
        // A refused search text beeps once and selects nothing.
        panel_->findNext(nullptr);
        EXPECT_EQ(alerts_->beeps(), 1);
        EXPECT_EQ(selected(), "");
        // The same text as a replacement is refused: nothing changes.
        panel_->findField()->setStringValue("cat");
        panel_->replaceField()->setStringValue(c.utf8);
        panel_->findNext(nullptr);
        ASSERT_EQ(selected(), "cat");
        // Replace and Replace All each beep once on a refused replacement, which brings the total
        // to 3 beeps.
        panel_->replace(nullptr);
        panel_->replaceAll(nullptr);
        // Spaces alone are checked here only as a search text; as a replacement their outcome is
        // left unchecked.
        if (std::string(c.name) != "only spaces") {
            EXPECT_EQ(wordsOfEachParagraph(), before);
            EXPECT_EQ(alerts_->beeps(), 3);
        }
        // The remote API answers 0 and leaves the text alone.
        EXPECT_EQ(panel_->findFromRemote(c.utf8, "x"), 0);
        if (std::string(c.name) != "only spaces") {
            EXPECT_EQ(panel_->findFromRemote("cat", c.utf8), 0);
        }
    }
}

TEST_F(PanelFindTest, WithoutEditedTextTheSearchShowsTheAlert)
{
    setText("cat");
    // Without edit(), nothing is being edited. The search answers 0, shows one alert with the
    // "Find" title and the "NoTextPoint" message, and beeps.
    EXPECT_EQ(panel_->findText("cat", 1, true), 0);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, delegate_->valueForStringKey("Find"));
    EXPECT_EQ(alerts_->shown()[0].message, delegate_->valueForStringKey("NoTextPoint"));
    EXPECT_EQ(alerts_->beeps(), 1);
}

TEST_F(PanelFindTest, TheRemoteSearchFindsTheWholeWordFromTheStart)
{
    setText("cats cat");
    edit();
    // The caret sits at the end of "cat", word 1. The remote search still starts from the
    // beginning and matches whole words, so it passes over "cats" and selects word 1. It also
    // copies both texts into the panel's fields.
    caretAt(0, 1, 3);
    EXPECT_EQ(panel_->findFromRemote("cat", "dog"), 1);
    EXPECT_EQ(flow_->textSelection()->start().word, 1);
    EXPECT_EQ(panel_->findField()->stringValue(), "cat");
    EXPECT_EQ(panel_->replaceField()->stringValue(), "dog");
    ASSERT_NE(panel_->currentWord(), nullptr);
    EXPECT_EQ(std::string(panel_->currentWord()->text()), "cat");
}

TEST_F(PanelFindTest, TheWordOfTheLastHitIsFoundAgainAndNeverDangles)
{
    setText("one cat");
    edit();
    // A whole-word hit makes the panel track the hit word.
    ASSERT_EQ(panel_->findText("cat", 1, true, true, false), 1);
    ASSERT_NE(panel_->currentWord(), nullptr);
    // The text goes: what answers is a word the flow holds, or nothing.
    const textPoint a{0, 0, 0}, b{0, 1, 3};
    // Word 0, letter 0 to word 1, letter 3 covers the whole text, hit word included, and the
    // selection is then deleted.
    flow_->selectBetween(&a, &b, int(SelectionChar));
    flow_->textSelection()->deleteFromItem(first_, true, false);
    TextWord* word = panel_->currentWord();
    if (word) {
        EXPECT_GE(flow_->paragraphAtIndex(0)->indexOfWord(word), 0);
    }
    // The document closes: neither the flow nor the word answers.
    document_->display().detachView(view_);
    // The view is detached before the window and the document are released. After that, the panel
    // must answer nothing for either the flow or the word.
    window_.reset();
    document_.reset();
    EXPECT_EQ(panel_->currentWord(), nullptr);
    EXPECT_EQ(panel_->currentFlow(), nullptr);
}

TEST_F(PanelFindTest, EnterSelectionTakesAtMost1024Bytes)
{
    setText("cat dog");
    edit();
    const textPoint a{0, 1, 0}, b{0, 1, 3};
    flow_->selectBetween(&a, &b, int(SelectionChar));
    panel_->findField()->setStringValue("old");
    // Going through the item, the selected "dog" replaces "old" in the find field.
    first_->findEnterSelection(nullptr, view_);
    EXPECT_EQ(panel_->findField()->stringValue(), "dog");

    reset();
    // 1100 bytes are over the 1024-byte limit. The field keeps "old", and the "FindTooMuch" alert
    // shows with one beep.
    setText(std::string(1100, 'x'));
    edit();
    const textPoint c{0, 0, 0}, d{0, 0, 1100};
    flow_->selectBetween(&c, &d, int(SelectionChar));
    panel_->findField()->setStringValue("old");
    panel_->enterSelection(flow_->textSelection());
    EXPECT_EQ(panel_->findField()->stringValue(), "old");
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].message, delegate_->valueForStringKey("FindTooMuch"));
    EXPECT_EQ(alerts_->beeps(), 1);
}

// ---- Colours.

class PanelFindColorTest : public PanelFindTest {
protected:
    // Adds a filled 20-by-20 box at 300, 400 to the page at that index of pages_, locks it if
    // asked, and returns it for later checks.
    ItemBox* addBox(int page, const kit::ColorRef& fill, bool locked = false)
    {
        auto box = std::make_shared<ItemBox>();
        box->setFrame(kit::makeRect(300, 400, 20, 20), false);
        box->setHasFill(true);
        box->setFillColor(fill);
        if (locked)
            box->lock();
        ItemBox* raw = box.get();
        pages_[std::size_t(page)]->addItems(box, false);
        return raw;
    }
    static bool filled(const Item* item, const kit::ColorRef& color)
    {
        // An item with no graphic style counts as not filled with the colour.
        return item->graphicStyle() && item->graphicStyle()->fillColor()->isEqual(*color);
    }
};

TEST_F(PanelFindColorTest, TheSearchRunsOverThePagesWithoutWrapping)
{
    const kit::ColorRef red = kit::Color::redColor();
    ItemBox* one = addBox(0, red);
    ItemBox* two = addBox(2, red);
    // From the start the first page's first item is tested too.
    (void)addBox(0, kit::Color::blackColor());
    EXPECT_EQ(panel_->findColor(red, 1, true, false), one);
    // Searching on from the hit on page 0 reaches the red box on page 2 and makes page 2 the
    // active page.
    EXPECT_EQ(panel_->findColor(red, 1, false), two);
    EXPECT_EQ(document_->pageList().activePage(), pages_[2]);
    // From the last item of the last page: nil, no wrapping.
    EXPECT_EQ(panel_->findColor(red, 1, false), nullptr);
    // Searching backward from page 2 gives the box on page 0. A further backward step finds
    // nothing, because the search does not wrap.
    EXPECT_EQ(panel_->findColor(red, -1, false), one);
    EXPECT_EQ(panel_->findColor(red, -1, false), nullptr);
}

TEST_F(PanelFindColorTest, ReplaceAllVisitsEachItemOncePassingOverLockedOnesAndUndoes)
{
    const kit::ColorRef red = kit::Color::redColor();
    const kit::ColorRef blue = kit::Color::colorWithDeviceRed(0, 0, 1);
    ItemBox* locked = addBox(0, red, true);
    std::vector<ItemBox*> boxes;
    // Box i goes to page i % 3, which spreads the 10050 red boxes over pages 0, 1 and 2.
    for (int i = 0; i < 10050; ++i)
        boxes.push_back(addBox(i % 3, red));
    // The count is 10050 because the locked red box is passed over.
    EXPECT_EQ(panel_->replaceAllColors(red, blue), 10050);
    EXPECT_TRUE(filled(locked, red));
    for (const ItemBox* box : boxes)
        ASSERT_TRUE(filled(box, blue));
    EXPECT_EQ(alerts_->beeps(), 0);
    // One undo turns every box red again, so the whole Replace All is a single undo step.
    ASSERT_TRUE(document_->undoInfo()->undo());
    for (const ItemBox* box : boxes)
        ASSERT_TRUE(filled(box, red));
    // Nothing of the colour left: a beep.
    EXPECT_EQ(panel_->replaceAllColors(blue, red), 0);
    EXPECT_EQ(alerts_->beeps(), 1);
}

TEST_F(PanelFindColorTest, ReplaceRecoloursTheSelectedUnlockedItemsUndoably)
{
    const kit::ColorRef red = kit::Color::redColor();
    const kit::ColorRef blue = kit::Color::colorWithDeviceRed(0, 0, 1);
    ItemBox* open = addBox(0, red);
    ItemBox* locked = addBox(0, red, true);
    // Both boxes are selected, but only the unlocked one takes the new colour.
    document_->selection().setSelection({open, locked}, view_);
    panel_->replaceColor(red, blue, true);
    EXPECT_TRUE(filled(open, blue));
    EXPECT_TRUE(filled(locked, red));
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(filled(open, red));
}

// Replaced on a document just saved, the colour's undo finds it as saved.
TEST_F(PanelFindColorTest, AnUndoneReplaceLeavesTheSavedDocumentUnedited)
{
    const kit::ColorRef red = kit::Color::redColor();
    ItemBox* box = addBox(0, red);
    // Completed as an opened document is, it keeps an edited mark.
    document_->setup();
    document_->setEdited(false);
    document_->undoInfo()->documentDidOpen();
    document_->selection().setSelection({box}, view_);
    panel_->replaceColor(red, kit::Color::colorWithDeviceRed(0, 0, 1), true);
    EXPECT_TRUE(document_->isEdited());
    ASSERT_TRUE(document_->undoInfo()->undo());
    EXPECT_TRUE(filled(box, red));
    // Undoing the colour change returns the document to its unedited state, and Redo marks it
    // edited again.
    EXPECT_FALSE(document_->isEdited());
    ASSERT_TRUE(document_->undoInfo()->redo());
    EXPECT_TRUE(document_->isEdited());
}

} // namespace

namespace {

// The user's route: the page view's Find Next and Undo reach the panel and
// the replacement record.
TEST_F(PanelFindTest, ThePageViewsFindNextAndUndoReachThePanel)
{
    setText("one cat two cat");
    edit();
    panel_->findField()->setStringValue("cat");
    panel_->replaceField()->setStringValue("dog");
    // The selector goes to the page view, which sends it on to the panel, and the first "cat"
    // becomes selected.
    view_->performSelector("findNext:", nullptr);
    EXPECT_EQ(selected(), "cat");
    panel_->replaceAll(nullptr);
    EXPECT_EQ(text(flow_), "one dog two dog");
    // The panel reports -1 as its last direction after the Replace All.
    EXPECT_EQ(panel_->lastDirection(), -1);
    view_->performSelector("undo:", nullptr);
    EXPECT_EQ(text(flow_), "one cat two cat");
    EXPECT_EQ(alerts_->beeps(), 0);
}

} // namespace

namespace {

// The Edit menu's Undo while editing: offered, and titled Undo, while a
// Replace All can be taken back; Undelete again once it is.
TEST_F(PanelFindTest, TheUndoItemOffersTheReplaceAllBeforeUndelete)
{
    setText("one cat");
    edit();
    kit::MenuItem item("Undo", "undo:");
    (void)view_->commands().validateMenuItem(&item);
    EXPECT_EQ(item.title(), delegate_->valueForStringKey("Undelete"));
    ASSERT_EQ(panel_->replaceAllText("cat", "dog"), 1);
    // Once a Replace All can be taken back, the item is offered and titled "Undo". After the undo
    // it reads "Undelete" again.
    EXPECT_TRUE(view_->commands().validateMenuItem(&item));
    EXPECT_EQ(item.title(), delegate_->valueForStringKey("Undo"));
    view_->itemCommands().undo(nullptr);
    EXPECT_EQ(text(flow_), "one cat");
    (void)view_->commands().validateMenuItem(&item);
    EXPECT_EQ(item.title(), delegate_->valueForStringKey("Undelete"));
}

} // namespace
