// Sequences the page-view sequence found failing, shrunk to their shortest
// form, each kept as a test of its own: they failed before their mending
// and pass since.

#include "PageViewSequence.h"
#include "SequenceSandbox.h"

#include "appkit/FilePanelHandler.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Bytes = std::initializer_list<int>;

class PageViewSequenceFinding : public SequenceSandbox<::testing::Test> {
protected:
    PageViewSequenceFinding() : SequenceSandbox("view-finding") {}

    // The steps as the failure report gives them: an operation and its
    // eight argument bytes each.
    void expectHolds(bool wordProcessor, std::initializer_list<Bytes> steps)
    {
        viewsequence::Sequence sequence;
        sequence.wordProcessor = wordProcessor;
        for (const Bytes& bytes : steps) {
            viewsequence::Step step;
            auto b = bytes.begin();
            step.op = std::uint8_t(*b++);
            for (int i = 0; i < 8 && b != bytes.end(); ++i)
                step.arg[i] = std::uint8_t(*b++);
            sequence.steps.push_back(step);
        }
        const viewsequence::Result result = viewsequence::run(sequence, folder_);
        EXPECT_FALSE(result.failed()) << viewsequence::report(sequence, result);
    }

};

// A page break adds a page; Undo of everything takes it out and the layout
// adds one again while the undo runs: no record of it cuts the redo tail,
// and Redo puts the first page back in its place in the chain.
TEST_F(PageViewSequenceFinding, AnAutomaticPageAddedWhileAnUndoRuns)
{
    expectHolds(true, {{32, 64, 162, 209, 160, 80, 78, 87, 87}});
}

// A footer marker in the text: the document opened again lays out as saved.
TEST_F(PageViewSequenceFinding, AFooterMarkerInTheTextReopens)
{
    expectHolds(true, {{33, 246, 206, 237, 59, 169, 231, 133, 189}});
    expectHolds(true, {{33, 161, 93, 249, 188, 207, 97, 143, 251}});
}

// Clone pushes its record: Undo of everything takes the copy away.
TEST_F(PageViewSequenceFinding, CloneIsUndone)
{
    expectHolds(false, {{3, 120, 9, 232, 217, 95, 147, 213, 199}, {24, 111, 114, 203, 161, 55, 140, 65, 186}});
    expectHolds(false, {{7, 1, 144, 33, 126, 136, 206, 32, 62}, {24, 3, 28, 233, 101, 218, 145, 184, 191}});
}

// A picture on a page the text added; the text shrinks; Undo of everything
// takes the picture off (the page, empty now, stays for the record that
// added it) and then the page; Redo of everything gives both back.
TEST_F(PageViewSequenceFinding, APageLeftEmptyByAnUndoStaysForTheRecordsThatNeedIt)
{
    expectHolds(true, {{32, 192, 108, 103, 105, 169, 237, 40, 220},
                       {1, 169, 126, 55, 49, 87, 236, 208, 38},
                       {31, 12, 16, 206, 170, 74, 149, 41, 173}});
}

// A picture on a page the text takes away again: the records of the
// picture neither select it nor make its page active when undone.
TEST_F(PageViewSequenceFinding, RecordsOfAnItemWhosePageWentTouchNothingThatIsGone)
{
    expectHolds(true, {{32, 86, 202, 116, 66, 207, 110, 250, 13},
                       {1, 69, 152, 76, 141, 133, 18, 229, 245},
                       {9, 177, 214, 245, 145, 40, 157, 255, 205},
                       {20, 100, 211, 150, 105, 179, 120, 143, 220},
                       {30, 107, 176, 192, 170, 80, 7, 207, 174}});
}

// Unlock of an unlocked column, Unlock All and a turn of the word
// processor's main text, a margin dragged below the text, a knob of a
// picture dragged with Shift: each undone and redone gives back the
// document.
TEST_F(PageViewSequenceFinding, SmallSequencesOfUnlockMarginsAndKnobs)
{
    expectHolds(false, {{3, 235, 53, 151, 171, 15, 237, 125, 84}, {15, 246, 159, 84, 222, 66, 56, 14, 197}});
    expectHolds(true, {{15, 159, 7, 250, 54, 159, 2, 38, 24}, {10, 93, 244, 80, 104, 244, 100, 9, 124}});
    expectHolds(true, {{4, 209, 225, 254, 198, 248, 140, 190, 60}});
    expectHolds(true, {{1, 118, 246, 196, 233, 66, 135, 131, 16}, {9, 38, 42, 152, 96, 97, 193, 216, 181}});
}

// A group holding a column of a chain: its links stay whole.
TEST_F(PageViewSequenceFinding, AGroupHoldingAChainedColumn)
{
    expectHolds(false, {{1, 168, 132, 146, 60, 12, 163, 132, 8},
                        {5, 229, 50, 200, 140, 23, 37, 168, 109},
                        {12, 224, 203, 183, 22, 238, 42, 118, 221}});
}

// A page break undone, a box drawn on the page it left, Returns that move
// the text on: Undo of everything chains page 1's column on to page 2's
// again, as a fresh document given the same text has it.
TEST_F(PageViewSequenceFinding, TheColumnChainAfterAnUndonePageBreakAndABoxOnPageTwo)
{
    expectHolds(true, {{32, 40, 167, 222, 117, 76, 133, 255, 154},
                       {34, 190, 48, 141, 211, 250, 127, 73, 59},
                       {0, 155, 17, 227, 181, 61, 78, 240, 97},
                       {30, 83, 152, 25, 90, 71, 208, 147, 190}});
}

// A group of a box and the page's column, dragged by a corner knob; undone
// and redone, saved and opened: the text lays out as it was saved.
TEST_F(PageViewSequenceFinding, AKnobDragOfAGroupHoldingAColumnReopens)
{
    expectHolds(false, {{0, 222, 191, 24, 228, 176, 29, 60, 5},
                        {5, 215, 59, 38, 54, 80, 159, 104, 96},
                        {12, 130, 233, 185, 213, 170, 249, 133, 32},
                        {9, 136, 112, 8, 65, 230, 90, 101, 221}});
}

// A page break adds a page; Returns over it take the page with the caret
// away; a footer for even pages put in at the caret then: the document made
// again from the text edits holds the footer too.
TEST_F(PageViewSequenceFinding, AFooterPutInAfterReturnsTookTheCaretsPageAway)
{
    expectHolds(true, {{32, 225, 193, 38, 134, 33, 168, 233, 157},
                       {30, 182, 238, 160, 65, 197, 192, 99, 90},
                       {24, 69, 159, 248, 167, 17, 27, 110, 41},
                       {33, 155, 126, 112, 97, 109, 193, 142, 129}});
}

// Two page breaks add pages, both undone: the layout adds a page again for
// each, the second undo moving the first such page up a place, and a clone
// makes their records part of the stack. Redo of everything puts that page
// back where Undo took it out, so page 1's column goes on to it again, not
// to a page further on.
TEST_F(PageViewSequenceFinding, RedoPutsAPageBackWhereItsUndoTookItOut)
{
    expectHolds(true, {{1, 0, 20, 20, 1, 0, 0, 0, 0},
                       {16, 223, 187, 10, 208, 194, 140, 136, 152},
                       {32, 108, 21, 150, 140, 101, 246, 76, 133},
                       {30, 16, 201, 180, 128, 101, 33, 208, 209},
                       {32, 57, 52, 84, 42, 97, 64, 236, 213},
                       {34, 169, 184, 39, 48, 22, 186, 127, 128},
                       {24, 160, 97, 84, 105, 105, 156, 250, 132}});
}

// Replace All leaves a record on the undo stack: Undo of everything takes
// the replacement back, also of words typed before it, and the first
// document is made again without it.
TEST_F(PageViewSequenceFinding, UndoOfEverythingTakesAReplaceAllBack)
{
    expectHolds(true, {{40, 4, 227, 150, 109, 240, 62, 96, 203}});
    expectHolds(true, {{29, 15, 176, 172, 211, 151, 246, 154, 210}, {40, 253, 101, 135, 103, 15, 241, 54, 54}});
}

// A footer put in at the caret, then Replace All in the paragraph that
// holds the footer's marker: Undo of the Replace All leaves the footer's
// master item, put in before it.
TEST_F(PageViewSequenceFinding, UndoOfAReplaceAllKeepsAFooterPutInBeforeIt)
{
    expectHolds(true, {{33, 151, 61, 95, 136, 222, 136, 57, 235}, {40, 29, 231, 160, 67, 32, 43, 43, 29}});
}

// A page break, a footer in the paragraph after it, and a Replace All over
// both paragraphs: Undo of everything leaves the footer, which the text
// edits put in too.
TEST_F(PageViewSequenceFinding, AReplaceAllOverSeveralParagraphsUndoneKeepsTheFooterAmongThem)
{
    expectHolds(true, {{32, 129, 225, 211, 146, 161, 75, 67, 114},
                       {33, 209, 41, 207, 219, 99, 1, 71, 197},
                       {40, 56, 149, 5, 82, 192, 109, 112, 59}});
}

// A named paragraph style made and applied through the styles list to a
// paragraph Backspaces joined, Send to Back (which ends the text editing),
// then words typed over a selection of that paragraph: the words take the
// style's look whether or not the editing ended between.
TEST_F(PageViewSequenceFinding, TypingInAParagraphOfANamedStyleLaysOutAsInAFreshDocument)
{
    expectHolds(false, {{41, 96, 123, 224, 169, 93, 108, 66, 236},
                        {31, 77, 86, 65, 12, 204, 209, 128, 17},
                        {41, 211, 35, 13, 156, 189, 160, 91, 169},
                        {16, 121, 36, 236, 164, 59, 243, 169, 198},
                        {29, 91, 174, 55, 80, 150, 238, 140, 78}});
}

// A style applied in the third paragraph, then words typed at a click in
// the first: they take the first paragraph's look, and Undo of the style
// leaves them as a document that never had it.
TEST_F(PageViewSequenceFinding, WordsTypedAfterAClickElsewhereTakeTheLookThere)
{
    expectHolds(true, {{41, 19, 112, 21, 112, 113, 206, 101, 52},
                       {41, 194, 131, 219, 16, 250, 177, 100, 52},
                       {29, 60, 151, 16, 152, 133, 229, 239, 233}});
}

// Pages deleted, then the paper changed in Page Layout: Undo brings the
// pages back at the document's new page size.
TEST_F(PageViewSequenceFinding, PagesBroughtBackAfterAPaperChangeTakeTheNewSize)
{
    expectHolds(false, {{38, 105, 184, 131, 42, 114, 239, 76, 95}, {43, 103, 150, 8, 25, 98, 147, 108, 216}});
    expectHolds(false, {{38, 79, 102, 189, 219, 5, 217, 61, 41}, {43, 216, 73, 14, 110, 181, 83, 72, 164}});
}

// A style applied in the second paragraph, the editing ended, then Returns
// typed over a selection of the third: the new paragraphs look like the
// text they replaced.
TEST_F(PageViewSequenceFinding, ReturnsTypedOverASelectionTakeTheLookOfTheReplacedText)
{
    expectHolds(true, {{41, 223, 111, 34, 255, 3, 115, 120, 159},
                       {41, 19, 84, 128, 103, 28, 81, 143, 36},
                       {12, 53, 198, 213, 91, 72, 56, 185, 25},
                       {30, 197, 238, 206, 185, 3, 42, 63, 239}});
}

// Words typed, replaced by a Replace All, and a second Replace All of the
// same words that finds none: Undo of everything gives the typed words back,
// and the second Replace All, which changed nothing, is not made again.
TEST_F(PageViewSequenceFinding, AReplaceAllThatFoundNothingIsNotMadeAgain)
{
    expectHolds(true, {{29, 5, 189, 58, 104, 17, 73, 168, 42},
                       {40, 19, 131, 139, 137, 54, 78, 98, 180},
                       {40, 128, 129, 224, 111, 162, 144, 162, 234}});
}

// The left indent stepped in the inspector at a caret in the second
// paragraph, a click on another page's column, then stepped again over a
// selection from the first paragraph to the third: the step starts from the
// paragraph the selection ends in, as after a drag, so a fresh document
// given the same edits lays out the same.
TEST_F(PageViewSequenceFinding, AnIndentSteppedOverASelectionStartsFromWhereTheSelectionEnds)
{
    expectHolds(false, {{42, 196, 242, 31, 173, 77, 103, 222, 180},
                        {2, 4, 37, 20, 171, 121, 228, 72, 228},
                        {42, 188, 152, 219, 155, 145, 169, 190, 83}});
}

} // namespace

// A margin guide dragged (the marquee pressed on it), a header inserted and
// Page Layout's header margin +0.5: the header frame follows its guides to
// the fraction of a point, so Undo of the drag (which fits the frames
// again) leaves it as a document given only the header and the margin has
// it.
TEST_F(PageViewSequenceFinding, MasterFramesFollowTheirGuidesToTheFraction)
{
    expectHolds(true, {{4, 0, 30, 5, 60, 3}, {33}, {49, 0, 0, 0, 0, 0, 0, 4}});
}

// A small picture and the text column rotated 45 degrees together, then a
// large picture whose runaround leaves the last paragraph no room: the
// words no line took stand nowhere, not where an earlier layout put them,
// so the document opened again lays out as saved.
TEST_F(PageViewSequenceFinding, WordsThatRunaroundLeavesNoRoomKeepNoEarlierPlace)
{
    expectHolds(false, {{1, 0, 20, 20, 1}, {5}, {10, 4}, {1, 0, 30, 30, 0}});
}
