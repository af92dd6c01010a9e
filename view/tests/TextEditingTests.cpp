/*
 * Exercises text editing in document columns through the EditingTest fixture: opening and closing
 * editing, text commands such as cut, delete and Undelete, inserted headers, footers, page numbers
 * and dates, and the redraw, refocus and scroll work that follows an edit. Each test fills a flow
 * with the fixture's setFont and type helpers, either flow_ with its columns first_ and second_ or
 * a fresh column from addColumn. It then drives TextItem and TextFlow methods against view_.
 * Checks cover the flow's text, the selection, the pasteboards, the undo list, the masters, the
 * alert stub's counts and the draws the view records. Commands that need an open editor come after
 * beginEditing, and loops that reuse the view close editing with endEditingIfNeeded before the
 * next case.
 */
#include "EditingTestSupport.h"

#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"

#include "core/Pasteboard.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "foundation/Paint.h"
#include "foundation/ZYNTime.h"
#include "graphics/RecordingContext.h"
#include "view/PageItemCommands.h"
#include "view/TimeDateTokenController.h"

#include <algorithm>
#include <ctime>
#include <functional>

namespace {

// Looks for the item by pointer identity among the items the page owns, so it tells whether
// removal really took the column off its page; a page holding nothing gives false.
bool onPage(const Page* page, const Item* item)
{
    for (const auto& held : page->pageItems())
        if (held.get() == item)
            return true;
    return false;
}

// ---- Opening and closing editing.

TEST_F(EditingTest, ClosingAnEmptiedHeadlineRemovesItWithUndoType2)
{
    // Only a DisplayText column left with no text is removed when editing closes; the same column
    // with a typed headline stays, and so does an empty column of type 1.
    const struct {
        int textType;
        const char* typed;
        bool removed;
    } cases[] = {
        {TextItem::DisplayText, "", true},
        {TextItem::DisplayText, "Headline", false},
        // An emptied ordinary column stays.
        {1, "", false},
    };
    for (const auto& c : cases) {
        // A new column on page index 2 for each case, so one case's removal or undo state can't
        // reach the next.
        TextItem* column = addColumn(2, kit::makeRect(100, 400, 200, 40));
        column->setTextType(c.textType);
        setFont(column->flow());
        type(column->flow(), c.typed);
        // Counted before editing opens, so after closing the count is one higher exactly when the
        // removal left an undo record, and unchanged otherwise.
        const int undos = document_->undoInfo()->count();
        column->beginEditing(nullptr, view_);
        ASSERT_TRUE(column->isEditing());
        EXPECT_EQ(column->editPageView(), view_);
        EXPECT_EQ(document_->selection().activeTextItem(), column);
        // Closing is the step that removes an emptied headline; opening it alone removed nothing.
        view_->endEditingIfNeeded();
        EXPECT_FALSE(view_->isEditing());
        EXPECT_EQ(onPage(pages_[2], column), !c.removed) << c.textType << c.typed;
        ASSERT_EQ(document_->undoInfo()->count(), undos + (c.removed ? 1 : 0));
        if (!c.removed)
            continue;
        // The newest record describes the removal: ItemsRemoved, holding just this column and the
        // page it came from.
        Undo* record = document_->undoInfo()->currentRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->undoType(), Undo::ItemsRemoved);
        EXPECT_EQ(record->items(), std::vector<Item*>{column});
        EXPECT_EQ(record->page(), pages_[2]);
        // Undo brings the headline back; the record now describes an addition.
        ASSERT_TRUE(document_->undoInfo()->undo());
        EXPECT_TRUE(onPage(pages_[2], column));
        EXPECT_EQ(record->undoType(), Undo::ItemsAdded);
        // Redo takes the column off again, so the same record has served removal, re-adding and
        // removal in turn.
        ASSERT_TRUE(document_->undoInfo()->redo());
        EXPECT_FALSE(onPage(pages_[2], column));
    }
}

TEST_F(EditingTest, EditingMovesBetweenColumnsOfOneFlowWithoutClosing)
{
    type(flow_, "alpha");
    first_->beginEditing(nullptr, view_);
    // Opening the second column of the same flow while the first edits hands editing over instead
    // of closing the flow.
    second_->beginEditing(nullptr, view_);
    // The flow stays open: its first column handed editing over.
    EXPECT_FALSE(first_->isEditing());
    EXPECT_TRUE(second_->isEditing());
    EXPECT_EQ(document_->selection().activeTextItem(), second_);
    EXPECT_EQ(document_->selection().selected(), std::vector<Item*>{second_});
    EXPECT_TRUE(view_->caret().isTextCursorShown());
    // Closing hides the caret and clears the active text item as well as ending editing in the
    // column.
    view_->endEditingIfNeeded();
    EXPECT_FALSE(second_->isEditing());
    EXPECT_FALSE(view_->caret().isTextCursorShown());
    EXPECT_EQ(document_->selection().activeTextItem(), nullptr);
}

// ---- Text commands.

TEST_F(EditingTest, CommandsOutsideEditingBeepOrDoNothing)
{
    type(flow_, "some text");
    // Tag 0 and the title "12" give setMenuFontSize a size it could read, so its beep comes only
    // from editing being closed.
    MenuItemSender sender(0, "12");
    using Command = void (TextItem::*)(kit::Object*, DocumentView*);
    struct Case {
        const char* name;
        Command command;
        bool beeps;
    };
    // Each command is called with no column editing. The ones marked as beeping must sound exactly
    // one alert, and subscript, selectAll and jumpToSelection must stay silent.
    const std::vector<Case> cases = {
        {"cut", &TextItem::cut, true},
        {"copy", &TextItem::copy, true},
        {"delete", &TextItem::delete_, true},
        {"undelete", &TextItem::undelete, true},
        {"pageBreak", &TextItem::insertPageBreak, true},
        {"changeFont", &TextItem::changeFont, true},
        {"fontSize", &TextItem::setMenuFontSize, true},
        {"indent", &TextItem::indentLeftIn, true},
        {"subscript", &TextItem::subscript, false},
        {"selectAll", &TextItem::selectAll, false},
        {"jump", &TextItem::jumpToSelection, false},
    };
    TextItem* column = first_;
    for (const Case& c : cases) {
        const int before = alerts_->beeps();
        // std::invoke calls the member function pointer on the column with the sender and the
        // view, so one loop covers every command.
        std::invoke(c.command, column, &sender, view_);
        EXPECT_EQ(alerts_->beeps() - before, c.beeps ? 1 : 0) << c.name;
    }
    // The text is unchanged and no selection exists, so none of the commands acted on the flow.
    EXPECT_EQ(text(flow_), "some text");
    EXPECT_EQ(flow_->textSelection(), nullptr);
}

TEST_F(EditingTest, SelectAllSelectsTheFlowAndRefreshesTheColumn)
{
    type(flow_, "one two\nthree");
    first_->beginEditing(nullptr, view_);
    // Cleared after editing opens, so only the updates caused by selectAll remain to be checked.
    view_->itemUpdates.clear();
    first_->selectAll(nullptr, view_);
    TextSelection* selection = flow_->textSelection();
    ASSERT_NE(selection, nullptr);
    textPoint start{}, end{};
    flow_->firstTextPoint(&start);
    flow_->lastTextPoint(&end);
    // The selection must run from the flow's first text point to its last, across both paragraphs.
    EXPECT_TRUE(EqualTextPoints(selection->startPoint(), &start));
    EXPECT_TRUE(EqualTextPoints(selection->endPoint(), &end));
    ASSERT_FALSE(view_->itemUpdates.empty());
    // The last batch of item updates names only first_, the column being edited.
    EXPECT_EQ(view_->itemUpdates.back(), std::vector<kit::Object*>{first_});
}

TEST_F(EditingTest, DeletedTextComesBackWithUndelete)
{
    type(flow_, "keep gone keep");
    first_->beginEditing(nullptr, view_);
    // Word 1 of the first paragraph, letters 0 to 4: "gone".
    const textPoint a{0, 1, 0}, b{0, 1, 4};
    ASSERT_TRUE(flow_->selectBetween(&a, &b, false));
    first_->delete_(nullptr, view_);
    // Deleting leaves no selection behind.
    EXPECT_EQ(flow_->textSelection(), nullptr);
    EXPECT_EQ(text(flow_), "keep keep");
    // The kill pasteboard has it; the general pasteboard does not.
    first_->undelete(nullptr, view_);
    EXPECT_EQ(text(flow_), "keep gone keep");
}

// Mended: Undelete over a selection deleted the selection without keeping
// it, then pasted what had been deleted before: Select All and Undelete
// left a document of one word, with no way back to the others. What it
// replaces is kept in its turn, and the next Undelete gives it back; the
// Undo key, which is Undelete while text is edited, does the same.
TEST_F(EditingTest, UndeleteOverASelectionKeepsWhatItReplacesForTheNextUndelete)
{
    const struct Case {
        const char* name;
        bool byUndoKey;
        bool wholeText;            // else the word "gamma"
        const char* afterUndelete; // the text with "beta" pasted over the selection
        const char* afterNext;     // the next Undelete: the replaced text back at the caret
    } cases[] = {
        {"the whole text, Undelete", false, true, "beta", "betaalpha gamma delta\nsecond line"},
        {"the whole text, the Undo key", true, true, "beta", "betaalpha gamma delta\nsecond line"},
        {"a word, Undelete", false, false, "alpha beta delta\nsecond line", "alpha betagamma delta\nsecond line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text is typed for every case; the last steps of the loop empty the flow so each
        // case starts alike.
        type(flow_, "alpha beta gamma delta\nsecond line");
        first_->beginEditing(nullptr, view_);
        // "beta" deleted: kept for Undelete.
        const textPoint a{0, 1, 0}, b{0, 1, 4};
        ASSERT_TRUE(flow_->selectBetween(&a, &b, false));
        first_->delete_(nullptr, view_);
        ASSERT_EQ(text(flow_), "alpha gamma delta\nsecond line");
        if (c.wholeText) {
            first_->selectAll(nullptr, view_);
        } else {
            // Finds the index of the word whose letters are exactly "gamma" by comparing each
            // word's text and length in turn.
            int gamma = 0;
            const TextParagraph* first = flow_->paragraphAtIndex(0);
            while (gamma < first->wordCount() &&
                   std::string(first->wordAtIndex(gamma)->text(), std::size_t(first->wordAtIndex(gamma)->length())) !=
                       "gamma")
                ++gamma;
            // Letters 0 to 5 of that word, the whole of "gamma".
            const textPoint g{0, gamma, 0}, h{0, gamma, 5};
            ASSERT_TRUE(flow_->selectBetween(&g, &h, false));
        }
        ASSERT_NE(flow_->textSelection(), nullptr);
        // Either route, the view's undo command or TextItem::undelete, must give the same texts,
        // so the cases share one expected result per selection.
        const auto undelete = [&] {
            if (c.byUndoKey)
                view_->itemCommands().undo(nullptr);
            else
                first_->undelete(nullptr, view_);
        };
        // The first Undelete pastes "beta" over the selection; when the whole text was selected,
        // just "beta" is left.
        undelete();
        EXPECT_EQ(text(flow_), c.afterUndelete);
        EXPECT_EQ(flow_->textSelection(), nullptr);
        // The second Undelete puts the replaced text back at the caret after "beta", e.g. "beta"
        // followed by "alpha gamma delta\nsecond line".
        undelete();
        EXPECT_EQ(text(flow_), c.afterNext);
        view_->endEditingIfNeeded();
        first_->beginEditing(nullptr, view_);
        first_->selectAll(nullptr, view_);
        // Select All and delete empty the flow so the next case's typing starts from nothing.
        first_->delete_(nullptr, view_);
        ASSERT_EQ(text(flow_), "");
    }
}

TEST_F(EditingTest, CutGoesToTheGeneralPasteboardNotToUndelete)
{
    type(flow_, "alpha beta");
    first_->beginEditing(nullptr, view_);
    // The kill pasteboard is filled with "zeta" first, so Undelete after the cut shows whether cut
    // wrote there: "zeta beta" proves it did not.
    kit::Pasteboard& kill = kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL);
    kill.declareTypes({kit::StringPboardType}, nullptr);
    kill.setString("zeta", kit::StringPboardType);
    const textPoint a{0, 0, 0}, b{0, 0, 5};
    ASSERT_TRUE(flow_->selectBetween(&a, &b, false));
    // Letters 0 to 5 of word 0, "alpha", go to the general pasteboard, leaving "beta".
    first_->cut(nullptr, view_);
    EXPECT_EQ(text(flow_), "beta");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().stringForType(kit::StringPboardType), "alpha");
    // Caret at the flow's very start, so Undelete inserts in front of "beta".
    caretAt(0, 0, 0);
    first_->undelete(nullptr, view_);
    EXPECT_EQ(text(flow_), "zeta beta");
}

TEST_F(EditingTest, KillingAtAParagraphsEndJoinsTheNextParagraph)
{
    // The two key codes are used as given; each case names the text left in the flow and the text
    // that reaches the general pasteboard.
    const struct {
        std::uint16_t key;
        textPoint caret;
        const char* left;
        const char* killed;
    } cases[] = {
        // To the end of the paragraph from inside it.
        {0xF7ED, {0, 0, 2}, "ab\nthree", "cd ef"},
        // At the paragraph's last point the break goes: the next one joins.
        {0xF7ED, {0, 1, 2}, "abcd efthree", "\n"},
        {0xF72B, {0, 1, 2}, "abcd efthree", "\n"},
    };
    for (const auto& c : cases) {
        // A fresh flow each time.
        TextItem* column = addColumn(2, kit::makeRect(72, 300, 300, 200));
        TextFlow* flow = column->flow();
        setFont(flow);
        type(flow, "abcd ef\nthree");
        column->beginEditing(nullptr, view_);
        flow->setCurrentPoint(&c.caret);
        // Caret at word 0, letter 2 ("ab|cd") kills "cd ef" to the paragraph's end; at word 1,
        // letter 2, the end of "ef", only the break goes and "three" joins the first paragraph.
        column->_killTo(nullptr, view_, c.key);
        EXPECT_EQ(text(flow), c.left) << c.key << " " << c.caret.word;
        EXPECT_EQ(kit::Pasteboard::generalPasteboard().stringForType(kit::StringPboardType), c.killed);
        // Closed each round so the next fresh column can open editing.
        view_->endEditingIfNeeded();
    }
}

TEST_F(EditingTest, PageBreakReplacesTheSelectionAndStartsAParagraph)
{
    type(flow_, "one two three");
    first_->beginEditing(nullptr, view_);
    // Word 1, letters 0 to 3: "two".
    const textPoint a{0, 1, 0}, b{0, 1, 3};
    ASSERT_TRUE(flow_->selectBetween(&a, &b, false));
    // The selected word is replaced by a page-break word that ends paragraph 0; what followed
    // starts paragraph 1, where the caret goes.
    first_->insertPageBreak(nullptr, view_);
    ASSERT_EQ(flow_->paragraphCount(), 2);
    const TextParagraph* broken = flow_->paragraphAtIndex(0);
    ASSERT_NE(broken->lastWord(), nullptr);
    EXPECT_TRUE(broken->lastWord()->isSpecialType(TextWordPageBreak));
    EXPECT_EQ(flow_->currentParagraph(), flow_->paragraphAtIndex(1));
    // "two" is gone and "three" now sits in its own paragraph.
    EXPECT_EQ(text(flow_), "one\nthree");
}

TEST_F(EditingTest, MenuFontSizeReadsTheTitle)
{
    type(flow_, "sized");
    first_->beginEditing(nullptr, view_);
    const textPoint a{0, 0, 0}, b{0, 0, 5};
    const struct {
        const char* title;
        float size;
    } cases[] = {{"12", 12}, {"Other...", 12}, {"0", 12}, {"18.5", 18.5f}};
    for (const auto& c : cases) {
        // The same word "sized" is selected again before each title is applied.
        ASSERT_TRUE(flow_->selectBetween(&a, &b, false));
        MenuItemSender sender(0, c.title);
        first_->setMenuFontSize(&sender, view_);
        // The size is read at letter 1, inside the styled word.
        textPoint at{0, 0, 1};
        const StyleChar* style = flow_->styleCharAt(&at);
        ASSERT_NE(style, nullptr);
        ASSERT_NE(style->font(), nullptr);
        EXPECT_FLOAT_EQ(style->font()->pointSize(), c.size) << c.title;
    }
}

// ---- Text variables, headers and footers.

TEST_F(EditingTest, AHeaderMarkerGoesBeforeTheWordTheCaretIsIn)
{
    type(flow_, "lead middle");
    first_->beginEditing(nullptr, view_);
    // Caret in word 1 at letter 3, inside "middle".
    caretAt(0, 1, 3);
    // Tag 3 becomes the header column's master flags, and the title is the menu item's text.
    MenuItemSender sender(3, "Header");
    TextWordSpecial* marker = first_->insertHeader(&sender, view_);
    ASSERT_NE(marker, nullptr);
    const TextParagraph* paragraph = flow_->paragraphAtIndex(0);
    // The marker goes in front of the word the caret is in, so "middle" moves from index 1 to 2.
    ASSERT_EQ(paragraph->indexOfWord(marker), 1);
    const TextWord* word = paragraph->wordAtIndex(2);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(std::string(word->text(), std::size_t(word->length())), "middle");
    // The caret stays where it was in that word.
    textPoint caret{};
    flow_->getCurrentTextPoint(&caret);
    EXPECT_EQ(caret.word, 2);
    EXPECT_EQ(caret.letter, 3);

    // The marker refers to the header's column: text type 1, framed at the masters' header frame,
    // pointing back at its marker, with the sender's tag as its flags, and listed among headers
    // and master items.
    auto* frame = dynamic_cast<TextItem*>(marker->objectReference());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->textType(), 1);
    EXPECT_TRUE(kit::equalRects(frame->frame(), document_->masters().headerFrame()));
    EXPECT_EQ(frame->myMaster(), marker);
    EXPECT_EQ(frame->masterFlags(), 3);
    EXPECT_EQ(document_->masters().headers(), std::vector<TextWordSpecial*>{marker});
    EXPECT_TRUE(std::any_of(document_->masters().masterItems().begin(), document_->masters().masterItems().end(),
                            [&](const auto& item) { return item.get() == frame; }));
}

// Keys typed over a selection that stops just before a header's marker leave
// the marker in the text, without asking whether the header goes: it stays
// listed, with its column among the master items. One the selection holds
// goes with its column, once the user has said so.
TEST_F(EditingTest, KeysOverASelectionBesideAHeaderMarkerKeepTheHeader)
{
    const struct {
        const char* title;
        textPoint from, to;
        bool kept;
    } cases[] = {
        {"ends before the marker", {0, 1, 0}, {2, 0, 0}, true},
        {"holds the marker", {0, 1, 0}, {2, 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TextItem* column = nullptr;
        // The fixture types the text and puts a header marker at paragraph 2, word 0, letter 3;
        // the check below shows it lands as word 0 of paragraph 2.
        TextWordSpecial* marker = typedWithHeader("one two three\nsecond para\nThird.", {2, 0, 3}, column);
        ASSERT_NE(marker, nullptr);
        TextFlow* flow = column->flow();
        ASSERT_EQ(flow->paragraphAtIndex(2)->indexOfWord(marker), 0);
        auto* frame = dynamic_cast<TextItem*>(marker->objectReference());
        ASSERT_NE(frame, nullptr);
        // The first case's selection ends at paragraph 2, word 0, letter 0, just before the
        // marker; the second ends at word 1 and so holds it.
        flow->drawAndSetSelectionType(SelectionChar, &c.from, &c.to, false, view_, 0);
        // Counted before the key, so the difference shows whether a question was shown about the
        // header.
        const std::size_t asked = alerts_->shown().size();
        const std::u16string key(1, u'\r');
        // A Return key sent through the view's keyDown, the way a typed key arrives.
        view_->keyDown(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                    window_->windowNumber(), key, key, false));
        // Compared by address alone: a marker that went is gone.
        bool inText = false;
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList())
                inText = inText || word.get() == marker;
        EXPECT_EQ(inText, c.kept);
        EXPECT_EQ(alerts_->shown().size() - asked, c.kept ? 0u : 1u);
        const auto& masters = document_->masters();
        if (c.kept) {
            EXPECT_EQ(masters.headers(), std::vector<TextWordSpecial*>{marker});
            EXPECT_TRUE(std::any_of(masters.masterItems().begin(), masters.masterItems().end(),
                                    [&](const auto& item) { return item.get() == frame; }));
            // Page 3's header is still this column, so the kept marker still works as a header.
            EXPECT_EQ(masters.headerItemForPageNumber(3), frame);
        } else {
            EXPECT_TRUE(masters.headers().empty());
            EXPECT_TRUE(masters.masterItems().empty());
        }
        view_->endEditingIfNeeded();
        // A kept header is removed here so the next case starts with no headers; a header that
        // went needs nothing.
        if (c.kept)
            document_->masters().removeHeader(marker);
    }
}

// Text deleted up to just before a header's marker comes back with Undelete
// word for word as it went, and no second marker comes with it, so the
// document keeps one header. Copied and pasted, the same.
TEST_F(EditingTest, UndeleteOfTextThatStoppedBeforeAHeaderMarkerBringsNoSecondHeader)
{
    // Each word's letters, a special word as its type.
    const auto words = [](const TextFlow* flow) {
        // Special words appear as "#" plus their type, so comparing two lists also compares where
        // the markers stand.
        std::vector<std::string> out;
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList())
                out.push_back(word->isSpecial() ? "#" + std::to_string(word->wordType())
                                                : std::string(word->text(), std::size_t(word->length())));
        return out;
    };
    // The same selection is handled once by delete then Undelete and once by copy then paste.
    for (const bool undelete : {true, false}) {
        SCOPED_TRACE(undelete ? "undelete" : "copy and paste");
        TextItem* column = nullptr;
        // Placed at word 2 of paragraph 0, so the words run "one", "two", the marker, "three".
        TextWordSpecial* marker = typedWithHeader("one two three", {0, 2, 0}, column);
        ASSERT_NE(marker, nullptr);
        TextFlow* flow = column->flow();
        ASSERT_EQ(flow->paragraphAtIndex(0)->indexOfWord(marker), 2);
        // "two " up to the marker.
        const textPoint from{0, 1, 0}, to{0, 2, 0};
        // Taken before the delete so Undelete can be held to giving back exactly the words that
        // went.
        const std::vector<std::string> before = words(flow);
        ASSERT_TRUE(flow->selectBetween(&from, &to, false));
        if (undelete) {
            column->delete_(nullptr, view_);
            EXPECT_EQ(text(flow), "one three");
            column->undelete(nullptr, view_);
        } else {
            column->copy(nullptr, view_);
            // Word 3, letter 5 is the end of "three", past the marker, where the copied text is
            // pasted.
            const textPoint end{0, 3, 5};
            flow->setCurrentPoint(&end);
            ASSERT_TRUE(column->paste(view_));
        }
        // Counts header markers over every word of every paragraph; exactly one must remain.
        int markers = 0;
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList())
                markers += word->isSpecialType(TextWordHeaderMarker) ? 1 : 0;
        EXPECT_EQ(markers, 1);
        EXPECT_EQ(document_->masters().headers(), std::vector<TextWordSpecial*>{marker});
        if (undelete) {
            // Only the Undelete route has to restore the word list as it was; pasting adds words.
            EXPECT_EQ(words(flow), before);
        }
        view_->endEditingIfNeeded();
        // The header is removed so the next round starts with none.
        document_->masters().removeHeader(marker);
    }
}

TEST_F(EditingTest, TheSendersTagPlacesAFooterOnOddEvenOrAllPagesAndNeverOnNone)
{
    const struct {
        int tag;
        bool shown[3];
    } cases[] = {{2, {true, false, true}}, {1, {false, true, false}}, {3, {true, true, true}},
                 // A tag that names no pages: every page, never none.
                 {0, {true, true, true}}, {7, {true, true, true}}};
    for (const auto& c : cases) {
        TextItem* column = addColumn(0, kit::makeRect(72, 300, 300, 100));
        TextFlow* flow = column->flow();
        setFont(flow);
        type(flow, "text");
        column->beginEditing(nullptr, view_);
        MenuItemSender sender(c.tag, "Footer");
        TextWordSpecial* marker = column->insertFooter(&sender, view_);
        ASSERT_NE(marker, nullptr);
        Item* frame = dynamic_cast<Item*>(marker->objectReference());
        ASSERT_NE(frame, nullptr);
        // A tag from 1 to 3 becomes the flags unchanged; anything else, such as 0 or 7, becomes 3.
        EXPECT_EQ(frame->masterFlags(), c.tag >= 1 && c.tag <= 3 ? c.tag : 3);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(document_->masters().footerItemForPageNumber(n) == frame, c.shown[n - 1])
                << c.tag << " page " << n;
        view_->endEditingIfNeeded();
        // Removed so the next case's footer is the only one.
        document_->masters().removeFooter(marker);
    }
}

// Page tokens take their text when their paragraph is drawn.
TEST_F(EditingTest, APageNumberWordShowsItsPageOrAQuestionMarkOnTheMaster)
{
    const struct {
        // The page number is drawn one-based: index 0 shows "1" and index 2 shows "3", while the
        // master page shows "?".
        int page; // -1: the master page
        const char* shown;
    } cases[] = {{-1, "?"}, {0, "1"}, {2, "3"}};
    for (const auto& c : cases) {
        // A negative page puts the column on the master page.
        TextItem* column = c.page < 0
                               ? addColumn(0, kit::makeRect(72, 300, 300, 100), document_->pageList().masterPage())
                               : addColumn(c.page, kit::makeRect(72, 300, 300, 100));
        setFont(column->flow());
        type(column->flow(), "Page ");
        column->beginEditing(nullptr, view_);
        // Inserts a page-number token at the caret, after "Page ".
        TextWordSpecial* word = column->_insertTextVariable(TextWordPageNumber, view_);
        ASSERT_NE(word, nullptr);
        // Drawn as printing draws it: the page's own columns, or the master's.
        kit::RecordingContext context;
        // Drawing the column on a recording context over a 612 by 792 rect is what gives the token
        // its text.
        column->drawSelf(view_->paint(context, kit::makeRect(0, 0, 612, 792)), kit::makeRect(0, 0, 612, 792));
        EXPECT_EQ(std::string(word->text(), std::size_t(word->length())), c.shown) << c.page;
        view_->endEditingIfNeeded();
    }
}

TEST_F(EditingTest, APageNumberReplacesTheSelectionWhichUndeleteBringsBack)
{
    type(flow_, "page xx here");
    first_->beginEditing(nullptr, view_);
    // Word 1, letters 0 to 2: "xx".
    const textPoint a{0, 1, 0}, b{0, 1, 2};
    ASSERT_TRUE(flow_->selectBetween(&a, &b, false));
    TextWordSpecial* word = first_->_insertTextVariable(TextWordPageNumber, view_);
    ASSERT_NE(word, nullptr);
    // The token replaces "xx" and adds no letters to the text yet, so "page here" is left.
    EXPECT_EQ(text(flow_), "page here");
    EXPECT_EQ(flow_->textSelection(), nullptr);
    first_->undelete(nullptr, view_);
    // Only checks that "xx" is back somewhere in the text.
    EXPECT_NE(text(flow_).find("xx"), std::string::npos) << text(flow_);
}

TEST_F(EditingTest, DatesGoInAsFixedTextOrAsAnUpdatingToken)
{
    type(flow_, "on ");
    first_->beginEditing(nullptr, view_);
    caretAt(0, 1, 0);
    int asked = -1;
    int answer = TimeDateTokenController::Cancelled;
    // Stands in for the panel: records which kind it was opened for, sets the format "[%Y]" and
    // returns the chosen answer without showing anything.
    TimeDateTokenController::runner() = [&](TimeDateTokenController& panel) {
        asked = panel.type();
        panel.setFormat("[%Y]");
        return answer;
    };
    // A cancelled panel changes nothing.
    first_->insertDate(nullptr, view_);
    EXPECT_EQ(asked, TimeDateTokenController::Date);
    EXPECT_EQ(text(flow_), "on");

    // An updating answer puts in a TextWordTime token that keeps the panel's format string.
    answer = TimeDateTokenController::InsertUpdating;
    first_->insertTime(nullptr, view_);
    EXPECT_EQ(asked, TimeDateTokenController::Time);
    const TextParagraph* paragraph = flow_->paragraphAtIndex(0);
    const TextWord* token = nullptr;
    for (const auto& word : paragraph->wordList())
        if (word->isSpecialType(TextWordTime))
            token = word.get();
    ASSERT_NE(token, nullptr);
    ASSERT_TRUE(static_cast<const TextWordSpecial*>(token)->formatString());
    EXPECT_EQ(*static_cast<const TextWordSpecial*>(token)->formatString(), "[%Y]");

    answer = TimeDateTokenController::InsertFixed;
    // A fixed answer puts the date in as ordinary text formatted now, so it is matched against
    // ZYNStrfTime applied to the local time.
    first_->insertDate(nullptr, view_);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_NE(text(flow_).find(ZYNStrfTime("[%Y]", local)), std::string::npos) << text(flow_);
    // Plain text, no token.
    for (const auto& word : paragraph->wordList())
        EXPECT_FALSE(word->isSpecialType(TextWordDate));
    // Reset so later code gets the default panel runner.
    TimeDateTokenController::runner() = nullptr;
}

// ---- After an edit: redraw, refocus, scroll.

TEST_F(EditingTest, TheCurrentParagraphsChangedBandIsRedrawn)
{
    type(flow_, "one\ntwo\nthree");
    first_->beginEditing(nullptr, view_);
    caretAt(1, 0, 3);
    TextParagraph* paragraph = flow_->currentParagraph();
    // Adds 's' to "two" and recomputes the dirty paragraph, as a typed key would, so its dirty
    // band and first dirty column are set.
    paragraph->addByte('s');
    paragraph->setDirty(true);
    paragraph->recompute(true);
    ASSERT_EQ(paragraph->firstDirtyItem(), first_);
    // Cleared so only the draw from the redraw call is counted.
    view_->draws.clear();
    kit::Rect cursor = view_->textCursorRect();
    // One draw is expected, limited to first_, covering paragraphs 0 to 2.
    flow_->_redrawCurrentParagraphInItem(first_, view_, nullptr, &cursor);
    ASSERT_EQ(view_->draws.size(), 1u);
    const TextDraw& draw = view_->draws[0];
    EXPECT_EQ(draw.from, first_);
    EXPECT_EQ(draw.to, first_);
    EXPECT_EQ(draw.fromParagraph, 0);
    EXPECT_EQ(draw.toParagraph, 2);
    // The band from the first to the last dirty y in the column, across
    // the width the column draws in, on the canvas, grown by a point
    // sideways and by the type size (the ink's reach past tight lines) up
    // and down.
    kit::Point origin = first_->frame().origin;
    first_->convertToView(&origin);
    kit::Rect drawn{};
    first_->getUpdateBounds(&drawn, view_);
    // x is the column's view origin plus the update bounds' offset from the frame origin, width is
    // the update bounds' width, and y runs from the first to the last dirty y.
    kit::Rect band = kit::makeRect(origin.x + drawn.origin.x - first_->frame().origin.x,
                                   origin.y + paragraph->firstDirtyY(), drawn.size.width,
                                   paragraph->lastDirtyY() - paragraph->firstDirtyY());
    band = kit::insetRect(kit::unionRect(band, cursor), -1, -font_->pointSize());
    EXPECT_TRUE(kit::equalRects(draw.rect, band)) << kit::stringFromRect(draw.rect) << " " << kit::stringFromRect(band);

    // A master column is redrawn whole, wherever it shows.
    view_->draws.clear();
    // Flags 3 make first_ a master column just for this call; the draw then carries an empty rect
    // and paragraphs 0 to -1.
    first_->setMasterFlags(3);
    flow_->_redrawCurrentParagraphInItem(first_, view_, nullptr, &cursor);
    first_->setMasterFlags(0);
    ASSERT_EQ(view_->draws.size(), 1u);
    EXPECT_TRUE(kit::isEmptyRect(view_->draws[0].rect));
    EXPECT_EQ(view_->draws[0].fromParagraph, 0);
    EXPECT_EQ(view_->draws[0].toParagraph, -1);
}

// A column made without a text type (0) is ordinary column text as much as
// type 1: a typed key that keeps the layout in its paragraph redraws that
// paragraph's band, not the column and every later one.
TEST_F(EditingTest, ATypedKeyRedrawsOnlyItsParagraphInAnyOrdinaryColumn)
{
    type(flow_, "one\ntwo\nthree");
    // Types 0 and 1 must behave alike.
    for (int textType : {0, 1}) {
        SCOPED_TRACE(textType);
        first_->setTextType(textType);
        second_->setTextType(textType);
        first_->beginEditing(nullptr, view_);
        caretAt(1, 0, 3);
        view_->draws.clear();
        // 's' at the end of "two" must give one draw that uses a rect and stays within first_ for
        // paragraphs 0 to 2.
        flow_->processKey('s', view_, first_);
        ASSERT_EQ(view_->draws.size(), 1u);
        const TextDraw& draw = view_->draws[0];
        EXPECT_TRUE(draw.useRect);
        EXPECT_EQ(draw.from, first_);
        EXPECT_EQ(draw.to, first_);
        EXPECT_EQ(draw.fromParagraph, 0);
        EXPECT_EQ(draw.toParagraph, 2);
        // Backspace takes the letter away along the same road.
        view_->draws.clear();
        // Removing the 's' restores the text, so the second text type starts from the same flow.
        flow_->processKey(TextParagraph::DeleteBackwardKey, view_, first_);
        ASSERT_EQ(view_->draws.size(), 1u);
        EXPECT_TRUE(view_->draws[0].useRect);
        EXPECT_EQ(view_->draws[0].toParagraph, 2);
        EXPECT_EQ(text(flow_), "one\ntwo\nthree");
    }
}

TEST_F(EditingTest, ACaretInTheNextColumnRefocusesOnItsPage)
{
    // Enough lines to run into the second column (100 points high).
    std::string many;
    // Twenty lines are enough that the last paragraph starts in second_, checked just below.
    for (int i = 0; i < 20; ++i)
        many += "line\n";
    type(flow_, many + "last");
    ASSERT_EQ(flow_->lastParagraph()->firstItem(), second_);
    // Page 0 is made active so a move to page 1 shows the refocus happened.
    document_->pageList().setActivePage(pages_[0]);
    first_->beginEditing(nullptr, view_);
    textPoint before{};
    flow_->getCurrentTextPoint(&before);
    textPoint after{};
    flow_->lastTextPoint(&after);
    flow_->setCurrentPoint(&after);
    // With the caret moved to the flow's end, finishing the edit returns the column the caret is
    // now in, and textItemOf turns the result into that TextItem.
    TextItem* target = textItemOf(flow_->_finishModifyingInView(view_, first_, &before, &after, false));
    EXPECT_EQ(target, second_);
    EXPECT_EQ(document_->pageList().activePage(), pages_[1]);
    EXPECT_TRUE(second_->isEditing());
    EXPECT_FALSE(first_->isEditing());
    EXPECT_EQ(document_->selection().activeTextItem(), second_);
    ASSERT_TRUE(view_->caret().isTextCursorShown());
    // The caret rect must fall inside page 1's rect after the refocus.
    EXPECT_TRUE(kit::containsRect(pages_[1]->pageRect(), view_->textCursorRect()))
        << kit::stringFromRect(pages_[1]->pageRect()) << " " << kit::stringFromRect(view_->textCursorRect());
}

TEST_F(EditingTest, TheCaretIsScrolledIntoView)
{
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "line\n";
    type(flow_, many + "last");
    second_->beginEditing(nullptr, view_);
    textPoint end{};
    flow_->lastTextPoint(&end);
    flow_->setCurrentPoint(&end);
    // Back to the canvas's top left, far from the caret on the second page.
    view_->scrollPoint(kit::makePoint(0, 0));
    const kit::Rect before = view_->visibleRect();
    ASSERT_FALSE(kit::isEmptyRect(before));
    // The caret rect in column coordinates, moved by the column's origin in view coordinates.
    kit::Rect caret = PageCaret::caretRectInColumn(&end, second_, nullptr);
    kit::Point origin = second_->frame().origin;
    second_->convertToView(&origin);
    caret = kit::offsetRect(caret, origin.x, origin.y);
    // Given a small nonzero width so containment depends on where the caret is.
    caret.size.width = 0.01f;
    ASSERT_GT(caret.size.height, 0);
    ASSERT_FALSE(kit::containsRect(before, caret));
    // Scrolls until the caret rect lies inside the visible rect.
    flow_->scrollCurrentWordToVisible(second_, view_);
    const kit::Rect after = view_->visibleRect();
    EXPECT_TRUE(kit::containsRect(after, caret)) << kit::stringFromRect(after) << " " << kit::stringFromRect(caret);
    // Already in view: nothing moves.
    flow_->scrollCurrentWordToVisible(second_, view_);
    EXPECT_TRUE(kit::equalRects(view_->visibleRect(), after));
}

TEST_F(EditingTest, AHeadlineEditReportsItsSizeInTheInfoBar)
{
    // A headline 120 by 30 points on page 0.
    TextItem* headline = addColumn(0, kit::makeRect(100, 500, 120, 30));
    headline->setTextType(TextItem::DisplayText);
    setFont(headline->flow());
    type(headline->flow(), "Head");
    headline->beginEditing(nullptr, view_);
    textPoint caret{};
    headline->flow()->getCurrentTextPoint(&caret);
    // Before and after points are the same caret; finishing the edit writes the headline's size
    // into the info bar.
    headline->flow()->_finishModifyingInView(view_, headline, &caret, &caret, false);
    // In the document's unit.
    kit::Size size = headline->frame().size;
    // The frame size is converted to the document's unit and truncated for that unit before it is
    // compared with the wField and hField fields.
    document_->unitsInfo()->convertSizeToUnits(&size);
    const int kind = document_->unitsInfo()->units();
    EXPECT_EQ(infoBar_->text("wField"), TruncateUnits(size.width, kind));
    EXPECT_EQ(infoBar_->text("hField"), TruncateUnits(size.height, kind));
}

} // namespace
