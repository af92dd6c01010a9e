// Undo of a Replace All gives back the columns and the page count the text
// had before it, and Undo of everything then Redo of everything gives back
// the last state, also after changes that keep no undo record (a paragraph
// format, a runaround turned off in the Graphics pane).

#include "PageViewSequence.h"
#include "PageViewSession.h"
#include "SequenceSandbox.h"

#include "text/tests/LayoutInvariant.h"

#include "document/DocumentMasters.h"
#include "document/LayoutDocument.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "items/Item.h"
#include "panels/GraphicsInspector.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "view/PageItemCommands.h"
#include "view/PageView.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class ReplaceAllUndoLayout : public SequenceSandbox<::testing::Test> {
protected:
    ReplaceAllUndoLayout() : SequenceSandbox("replace-undo") {}
};

// The page count and the paragraphs each column of the main text holds.
std::string columnsOf(viewsequence::Session& s)
{
    std::ostringstream out;
    out << "pages " << s.document().pageList().numPages() << "\n";
    for (const auto& column : layoutcheck::recordLayout(*s.mainFlow()).columns)
        out << "  column " << column.start.paragraph << "." << column.start.word << " to " << column.end.paragraph
            << "." << column.end.word << "\n";
    return out.str();
}

void setText(viewsequence::Session& s, const std::string& all)
{
    TextFlow* flow = s.mainFlow();
    for (char c : all)
        flow->currentParagraph()->addByte(static_cast<unsigned char>(c == '\r' ? '\n' : c));
    flow->recomputeAll();
    s.completeLayout();
}

// Paragraphs "Paragraph N alpha gamma words", every fifth one longer.
std::string numberedText(int paragraphs)
{
    std::string all;
    for (int i = 0; i < paragraphs; ++i) {
        all += "Paragraph " + std::to_string(i) + " alpha gamma words";
        for (int k = 0; k < i % 5; ++k)
            all += " more gamma here";
        all += "\r";
    }
    return all;
}

bool replaceAll(viewsequence::Session& s, const std::string& find, const std::string& by, textPoint caret)
{
    viewsequence::TextEdit replace;
    replace.kind = viewsequence::TextEdit::ReplaceAll;
    replace.find = find;
    replace.replacement = by;
    replace.from = replace.to = caret;
    const bool done = s.edit(replace);
    s.completeLayout();
    return done;
}

void undo(viewsequence::Session& s)
{
    s.endEditing();
    s.view().itemCommands().undo(nullptr);
    s.endEditing();
    s.completeLayout();
}

void undoAll(viewsequence::Session& s)
{
    UndoInfo* stack = s.document().undoInfo();
    for (int i = 0; i < 100 && stack->undoCount() > 0; ++i)
        undo(s);
}

void redoAll(viewsequence::Session& s)
{
    UndoInfo* stack = s.document().undoInfo();
    for (int i = 0; i < 100 && stack->redoCount() > 0; ++i) {
        s.endEditing();
        s.view().itemCommands().redo(nullptr);
        s.endEditing();
        s.completeLayout();
    }
}

void setRunaround(viewsequence::Session& s, Item* item, bool on)
{
    s.endEditing();
    s.document().selection().setSelection({item}, &s.view());
    s.graphicsPane().setRunaround(on, 10, 10, 10, 10, 0);
    s.document().selection().setSelection({}, &s.view());
    s.completeLayout();
}

// Pages added first (or none), one or two Replace Alls with the caret at a
// paragraph: Undo of each gives back the columns before it, Undo of
// everything the first text's, Redo of everything the last.
TEST_F(ReplaceAllUndoLayout, UndoGivesBackTheColumnsAndPagesBeforeEachReplaceAll)
{
    viewsequence::initializeProcess();
    struct Case {
        int addAt, addCount;
        const char* find;
        const char* by;
        int caret;
        bool twice;
    };
    const Case cases[] = {
        {-1, 0, "alpha", "ALPHA", 17, false},
        {0, 1, "alpha", "ALPHA", 17, false},
        {1, 2, "alpha", "ALPHA", 17, false},
        {-1, 0, "gamma", "gamma gamma", 17, true},
        {-1, 0, "gamma", "gamma gamma gamma", 3, true},
        {-1, 0, "gamma", "G", 3, false},
        {0, 2, "gamma", "gamma gamma gamma", 30, false},
        {2, 1, "gamma", "", 30, false},
        {0, 1, "eta", "beta beta beta beta", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " by \"" + c.by + "\", pages added " + std::to_string(c.addCount));
        viewsequence::Session s(true, folder_);
        setText(s, numberedText(50));
        const std::string first = columnsOf(s);
        if (c.addCount > 0) {
            s.document().undoInfo()->execute(UndoPage::adding(c.addCount, c.addAt));
            s.completeLayout();
        }
        const std::string added = columnsOf(s);
        ASSERT_TRUE(replaceAll(s, c.find, c.by, textPoint{c.caret, 0, 0}));
        const std::string once = columnsOf(s);
        if (c.twice) {
            ASSERT_TRUE(replaceAll(s, c.find, c.by, textPoint{c.caret, 0, 0}));
            const std::string twice = columnsOf(s);
            undo(s);
            EXPECT_EQ(once, columnsOf(s)) << "after\n" << twice;
            redoAll(s);
            EXPECT_EQ(twice, columnsOf(s));
        }
        const std::string last = columnsOf(s);
        undoAll(s);
        EXPECT_EQ(first, columnsOf(s)) << "pages added\n" << added << "last\n" << last;
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "");
        redoAll(s);
        EXPECT_EQ(last, columnsOf(s));
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "");
    }
}

// Replace All, then a paragraph format changed over paragraphs it touched
// (no record of its own): Undo of the Replace All gives back the words and
// keeps the format, as a document that only had the format lays it out.
TEST_F(ReplaceAllUndoLayout, UndoKeepsAParagraphFormatChangedSince)
{
    viewsequence::initializeProcess();
    std::string all;
    for (int i = 0; i < 50; ++i)
        all += "Paragraph " + std::to_string(i) + " alpha gamma words\r";
    viewsequence::TextEdit format;
    format.kind = viewsequence::TextEdit::ParagraphFormat;
    format.tag = 1; // space before
    format.from = textPoint{10, 0, 0};
    format.to = textPoint{30, 0, 0};
    std::string expected;
    {
        viewsequence::Session fresh(true, folder_);
        setText(fresh, all);
        ASSERT_TRUE(fresh.edit(format));
        fresh.endEditing();
        fresh.completeLayout();
        expected = columnsOf(fresh);
    }
    viewsequence::Session s(true, folder_);
    setText(s, all);
    const std::string plain = columnsOf(s);
    ASSERT_TRUE(replaceAll(s, "alpha", "ALPHA", textPoint{17, 0, 0}));
    ASSERT_TRUE(s.edit(format));
    s.endEditing();
    s.completeLayout();
    const std::string formatted = columnsOf(s);
    ASSERT_NE(plain, expected) << "the format must show in the columns";
    undo(s);
    EXPECT_EQ(expected, columnsOf(s)) << "before the undo\n" << formatted;
    EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "");
    redoAll(s);
    EXPECT_EQ(formatted, columnsOf(s));
}

// A header whose frame pushes the text aside, a Replace All, then the
// header's runaround turned off in the Graphics pane: the text of every
// page lays out as if from scratch at once, and Undo of everything then
// Redo of everything gives back those columns and that page count.
TEST_F(ReplaceAllUndoLayout, AHeadersRunaroundTurnedOffLaysOutThePagesAndSurvivesUndoAndRedo)
{
    viewsequence::initializeProcess();
    for (int paragraphs : {40, 44, 68}) {
        SCOPED_TRACE(std::to_string(paragraphs) + " paragraphs");
        viewsequence::Session s(true, folder_);
        std::string all;
        for (int i = 0; i < paragraphs; ++i)
            all += "Paragraph " + std::to_string(i) + " beta zeta words and some more words to fill it\r";
        setText(s, all);
        viewsequence::TextEdit header;
        header.kind = viewsequence::TextEdit::Header;
        header.tag = 3;
        header.from = header.to = textPoint{5, 0, 0};
        ASSERT_TRUE(s.edit(header));
        s.endEditing();
        s.completeLayout();
        Item* frame = nullptr;
        for (const auto& item : s.document().masters().masterItems())
            if (item->frame().size.height < 100)
                frame = item.get();
        ASSERT_NE(frame, nullptr);
        // Tall enough to push the text of the first page aside.
        frame->setFrame(kit::makeRect(72, 36, 300, 300), false);
        setRunaround(s, frame, true);
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "") << "runaround on";
        ASSERT_TRUE(replaceAll(s, "eta", "beta beta beta beta", textPoint{4, 0, 0}));
        const std::string replaced = columnsOf(s);
        setRunaround(s, frame, false);
        const std::string top = columnsOf(s);
        EXPECT_NE(replaced, top) << "the runaround must have pushed the text aside";
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "") << "runaround off";
        undoAll(s);
        redoAll(s);
        EXPECT_EQ(top, columnsOf(s));
    }
}

// Margins changed, a named style applied over three paragraphs, a Replace
// All that lengthens the text, then the page box's runaround turned off in
// the Graphics pane (margins and runaround keep no record): every state
// lays out as from scratch, and Undo of everything then Redo of everything
// gives back the columns and the page count of the top.
TEST_F(ReplaceAllUndoLayout, MarginsAStyleAndAPageBoxsRunaroundSurviveUndoAndRedoOfEverything)
{
    viewsequence::initializeProcess();
    struct Case {
        int margin;
        int styleFrom;
        int caret;
        const char* by;
    };
    const Case cases[] = {
        {0, 12, 16, "gamma gamma gamma"},
        {2, 3, 30, "gamma gamma"},
        {9, 20, 5, "gamma gamma gamma gamma"},
        {11, 0, 40, "x gamma y"},
        {3, 60, 61, "gamma gamma gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("margin choice " + std::to_string(c.margin) + ", style from paragraph " +
                     std::to_string(c.styleFrom) + ", \"gamma\" by \"" + c.by + "\"");
        viewsequence::Session s(true, folder_);
        setText(s, numberedText(90));
        ASSERT_TRUE(s.margins(c.margin));
        s.completeLayout();
        viewsequence::TextEdit style;
        style.kind = viewsequence::TextEdit::NewStyle;
        ASSERT_TRUE(s.edit(style));
        style.kind = viewsequence::TextEdit::ApplyStyle;
        style.find = "New Style";
        style.from = textPoint{c.styleFrom, 0, 0};
        style.to = textPoint{c.styleFrom + 2, 1, 0};
        ASSERT_TRUE(s.edit(style));
        s.endEditing();
        s.completeLayout();
        ASSERT_TRUE(replaceAll(s, "gamma", c.by, textPoint{c.caret, 0, 0}));
        viewsequence::TextEdit runaround;
        runaround.kind = viewsequence::TextEdit::Runaround;
        runaround.which = 0;
        runaround.flag = false;
        ASSERT_TRUE(s.edit(runaround));
        s.completeLayout();
        const std::string top = columnsOf(s);
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "") << "the top";
        undoAll(s);
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "") << "after Undo of everything";
        redoAll(s);
        EXPECT_EQ(top, columnsOf(s));
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*s.mainFlow()), "") << "after Redo of everything";
    }
}

} // namespace
