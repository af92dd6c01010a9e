/*
 * Carries out the two delete keys at a paragraph's caret. cursorEdit picks deleteBackward or
 * deleteForward, which work on the caret word (currentWord and its insert point). Inside a plain
 * word they delete one letter. At a special word they remove it and rejoin the plain words on
 * either side. At a paragraph's edge they join it with its neighbour through join, or drop an
 * empty paragraph from the flow. Table cells are never crossed, and backward deletion removes the
 * autonumber word only with a paragraph that holds nothing else. The redraw flag goes false for
 * edits that stay inside the paragraph's words.
 */
#include "text/TextParagraph.h"

#include "core/Alert.h"
#include "text/TableParagraph.h"
#include "text/TextFlow.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

namespace {
// Null counts as neither plain nor autonumber, so tests on a missing neighbour word simply fail.
bool isPlain(const TextWord* word) { return word && !word->isSpecial(); }
bool isAutonumber(const TextWord* word) { return word && word->isSpecialType(TextWordAutonumber); }
// A table cell is never joined to its neighbour nor removed by a delete key:
// its row would lose a cell.
bool isCell(const TextParagraph* paragraph) { return dynamic_cast<const TableParagraph*>(paragraph) != nullptr; }
// A cell on either side is enough to refuse a join or removal between the two paragraphs.
bool crossesCell(const TextParagraph* a, const TextParagraph* b) { return isCell(a) || isCell(b); }
} // namespace

// Redraw starts true and the result starts as this; any other key leaves both so. A null
// forceRedraw is written through a local. The answer is this paragraph, the previous one after a
// backward join, or nil, which the deletes give when this paragraph left the flow and at several
// refusals.
TextParagraph* TextParagraph::cursorEdit(std::uint16_t key, bool* forceRedraw)
{
    bool ignored = true;
    bool* redraw = forceRedraw ? forceRedraw : &ignored;
    *redraw = true;
    TextParagraph* result = this;
    if (key == DeleteBackwardKey)
        deleteBackward(redraw, &result);
    else if (key == DeleteForwardKey)
        deleteForward(redraw, &result);
    return result;
}

TextParagraph* TextParagraph::removeLoneAutonumberParagraph()
{
    // With no previous paragraph there is nowhere to put the caret, so it beeps; previous == this
    // is treated the same.
    TextParagraph* previous = flow_ ? flow_->previousParagraph(this) : nullptr;
    if (!previous || previous == this) {
        kit::beep();
        return nullptr;
    }
    // The index is taken while the paragraph is still in the flow, so renumbering starts where it
    // stood.
    const int formerIndex = index();
    removeWord(firstWord());
    previous->setInsertToEnd();
    TextFlow* flow = flow_;
    flow->setCurrentParagraph(previous, false);
    // Held in gone until the function returns, so this paragraph lives through the renumbering
    // below.
    std::unique_ptr<TextParagraph> gone = flow->removeParagraph(this);
    flow->recomputeAutonumberingFrom(formerIndex);
    return nullptr;
}

void TextParagraph::deleteBackward(bool* redraw, TextParagraph** result)
{
    // With no caret word and some words, the caret only moves to the first word's start. An empty
    // paragraph is dropped and the caret goes to the previous one's end, unless a cell stands on
    // either side.
    if (!currentWord()) {
        if (!ownWords().empty()) {
            setCurrentWord(firstWord());
            currentWord()->setInsertToStart();
        } else {
            TextParagraph* previous = flow_ ? flow_->previousParagraph(this) : nullptr;
            if (previous && previous != this && crossesCell(previous, this)) {
                kit::beep();
            } else if (previous && previous != this) {
                previous->setInsertToEnd();
                TextFlow* flow = flow_;
                flow->setCurrentParagraph(previous, false);
                std::unique_ptr<TextParagraph> gone = flow->removeParagraph(this);
            }
            *result = nullptr;
            return;
        }
    }
    TextWord* w = currentWord();
    const int ip = w->insertPoint();
    const bool firstParagraph = !flow_ || flow_->firstParagraph() == this;
    // Backspace just after the autonumber word: the first paragraph beeps. One with more words
    // beeps and puts the caret before the number. One holding only the number goes.
    auto autonumberBefore = [&](TextWord* number) {
        if (firstParagraph) {
            kit::beep();
        } else if (wordCount() > 1) {
            kit::beep();
            setCurrentWord(number);
            number->setInsertToStart();
        } else {
            *result = removeLoneAutonumberParagraph();
        }
    };

    // Caret past a word's start: a plain word loses one letter and a special word is removed
    // whole.
    if (ip > 0) {
        *redraw = false;
        if (isPlain(w)) {
            w->deleteLeft();
        } else if (isAutonumber(w)) {
            if (!firstParagraph)
                *redraw = true;
            autonumberBefore(w);
        } else {
            const int at = indexOfWord(w);
            const int type = w->wordType();
            removeWord(w);
            if (at == 0) {
                *redraw = true;
                setCurrentWord(firstWord());
                if (currentWord())
                    currentWord()->setInsertToStart();
            } else {
                TextWord* before = wordAtIndex(at - 1);
                setCurrentWord(before);
                before->setInsertToEnd();
                TextWord* after = wordAtIndex(at);
                // Removing a tab or break between two plain words rejoins them with the caret at
                // the seam: "ab", tab, "cd" gives "abcd" with the caret at 2.
                if (isPlain(before) && isPlain(after) &&
                    (type == TextWordTab || type == TextWordLineBreak || type == TextWordPageBreak)) {
                    const int join = before->length();
                    before->append(after);
                    before->setInsertPoint(join);
                }
            }
        }
        return;
    }

    // Caret at a word's start. The first word (or one not found, -1) joins this paragraph onto the
    // previous one, unless that is the flow's first paragraph or a cell stands on either side.
    const int at = indexOfWord(w);
    if (at <= 0) {
        if (firstParagraph) {
            kit::beep();
            *result = nullptr;
            return;
        }
        TextParagraph* previous = flow_->previousParagraph(this);
        if (crossesCell(previous, this)) {
            kit::beep();
            return;
        }
        flow_->setCurrentParagraph(previous, false);
        previous->setInsertToEnd();
        previous->join(this);
        *result = previous;
        return;
    }
    TextWord* v = wordAtIndex(at - 1);
    // With a plain word before: a plain caret word's letters are appended to it, with the caret at
    // the seam. An empty word before a special caret word is removed. Otherwise the caret only
    // moves to its end.
    if (isPlain(v)) {
        *redraw = false;
        if (isPlain(w)) {
            const int join = v->length();
            v->append(w);
            setCurrentWord(v);
            v->setInsertPoint(join);
        } else if (v->length() == 0) {
            removeWord(v);
        } else {
            setCurrentWord(v);
            v->setInsertToEnd();
        }
        return;
    }
    if (isAutonumber(v)) {
        autonumberBefore(v);
        return;
    }
    // A special word before is removed only when it allows it. The caret word then merges with the
    // plain word now before it, or the caret goes to that word's end when it has letters.
    if (!v->canDelete())
        return;
    removeWord(v);
    const int wAt = indexOfWord(w);
    TextWord* u = wAt > 0 ? wordAtIndex(wAt - 1) : nullptr;
    if (isPlain(w) && isPlain(u)) {
        const int join = u->length();
        u->append(w);
        setCurrentWord(u);
        u->setInsertPoint(join);
    } else if (u && u->length() > 0 && (!isPlain(w) || !isPlain(u))) {
        setCurrentWord(u);
        u->setInsertToEnd();
    }
}

void TextParagraph::deleteForward(bool* redraw, TextParagraph** result)
{
    if (!currentWord()) {
        if (!ownWords().empty()) {
            setCurrentWord(firstWord());
            currentWord()->setInsertToEnd();
        } else {
            TextParagraph* next = flow_ ? flow_->nextParagraph(this) : nullptr;
            if (next && next != this && crossesCell(this, next)) {
                kit::beep();
            } else if (next && next != this) {
                TextFlow* flow = flow_;
                flow->setCurrentParagraph(next, false);
                next->setCurrentWord(next->firstWord());
                if (next->currentWord())
                    next->currentWord()->setInsertToStart();
                std::unique_ptr<TextParagraph> gone = flow->removeParagraph(this);
            }
            *result = nullptr;
            return;
        }
    }
    TextWord* w = currentWord();
    const int ip = w->insertPoint();
    TextParagraph* next = flow_ ? flow_->nextParagraph(this) : nullptr;
    if (next == this)
        next = nullptr;

    // Caret before a word's last letter, or in an empty word: a plain word loses the letter after
    // the caret, and an empty or special word is removed.
    if (ip < w->length() || w->length() == 0) {
        *redraw = false;
        if (isPlain(w) && w->length() > 0) {
            w->deleteRight();
            return;
        }
        const int at = indexOfWord(w);
        const bool wasLast = at == wordCount() - 1;
        // Only an empty last word reaches here with the caret at its length. The result stays this
        // when a cell follows and is nil at the flow's end.
        if (wasLast && ip >= w->length() && (!next || crossesCell(this, next))) {
            // The end of the flow (or of a table cell): nothing follows the
            // caret to delete.
            kit::beep();
            *result = next ? this : nullptr;
            return;
        }
        if (!w->canDelete())
            return;
        removeWord(w);
        // The word that took the removed one's index gets the caret at its start. With none, the
        // next paragraph joins on.
        if (TextWord* now = wordAtIndex(at)) {
            setCurrentWord(now);
            now->setInsertToStart();
        } else if (wasLast && next) {
            *redraw = true;
            join(next);
        } else if (wasLast) {
            kit::beep();
            *result = nullptr;
        }
        return;
    }

    // Caret at a word's end: with no next word the next paragraph joins on, except across a cell;
    // at the flow's end it beeps.
    TextWord* n = nextWord(w);
    if (!n) {
        if (next && crossesCell(this, next)) {
            kit::beep();
        } else if (next) {
            join(next);
        } else {
            kit::beep();
            *result = nullptr;
        }
        return;
    }
    *redraw = false;
    // A plain next word's letters go onto the caret word, and the caret stays where it was, now at
    // the seam.
    if (isPlain(n)) {
        const int join = w->length();
        w->append(n);
        w->setInsertPoint(join);
        return;
    }
    // A special next word is removed. The plain word after it then merges onto the caret word, or
    // the caret goes to that word's start.
    removeWord(n);
    TextWord* m = nextWord(w);
    if (isPlain(w) && isPlain(m)) {
        const int join = w->length();
        w->append(m);
        setCurrentWord(w);
        w->setInsertPoint(join);
    } else if (m && (!isPlain(w) || !isPlain(m))) {
        setCurrentWord(m);
        m->setInsertToStart();
    }
}
