/*
 * Keeps the flow's paragraphs in order and owns them, and lets callers move between paragraphs,
 * words, text points and columns. Each paragraph caches its own position in flowIndex_, and
 * indexValidBelow_ marks how far those cached positions can be trusted; inserting, removing and
 * replacing paragraphs adjust it, and indexOfParagraph renumbers the rest only when a lookup needs
 * it. Removing a paragraph also clears every reference the flow keeps to it (keepRunStart_,
 * currentParagraph_, inspectedParagraph_, the unpacked list) before detaching it. Marking
 * paragraphs dirty, forgetting columns and style fix-ups are passed on to each paragraph in turn.
 */
#include "text/TextFlow.h"

#include "appkit/RunLoop.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraphNamed.h"
#include "text/TableDefinition.h"
#include "text/TextColumn.h"
#include "text/TextDocument.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

// A new flow always holds one empty paragraph, which becomes the current one without being
// inspected, and the flow's paragraph style takes that paragraph's font.
TextFlow::TextFlow()
    : paragraphStyle_(std::make_unique<StyleParagraph>())
{
    TextParagraph* first = addParagraph(std::make_unique<TextParagraph>());
    paragraphStyle_->setFont(first->font());
    setCurrentParagraph(first, false);
}

// Delegates first so the first paragraph exists before setFirstTextItem hands it the column.
TextFlow::TextFlow(TextColumn* item)
    : TextFlow()
{
    setFirstTextItem(item);
}

TextFlow::~TextFlow()
{
    // Passes still open leave the paragraphs alone: they go with the flow.
    for (TextParagraph* paragraph : wordPasses_.unpacked)
        if (paragraph)
            paragraph->passNoted_ = false;
    wordPasses_.unpacked.clear();
    // When an idle layout is still set, it is invalidated as the flow goes.
    if (idleLayout_)
        idleLayout_->invalidate();
}

// A null table is ignored and answers nullptr. Otherwise the flow takes ownership, and the
// returned pointer stays valid while the table remains in tables_.
TableDefinition* TextFlow::addTable(std::unique_ptr<TableDefinition> table)
{
    if (!table)
        return nullptr;
    tables_.push_back(std::move(table));
    return tables_.back().get();
}

void TextFlow::audit(int x) const
{
    // Prints the paragraph count, then has each paragraph audit itself with the same x.
    std::printf("\t\tTextFlow has %d paras\n", paragraphCount());
    for (const auto& paragraph : paragraphList_)
        paragraph->audit(x);
}

// ---- Paragraphs.

TextParagraph* TextFlow::addParagraph(std::unique_ptr<TextParagraph> paragraph)
{
    // Appending is inserting at index paragraphCount().
    return insertParagraph(std::move(paragraph), paragraphCount());
}

TextParagraph* TextFlow::insertParagraph(std::unique_ptr<TextParagraph> paragraph, int index)
{
    if (!paragraph)
        return nullptr;
    // An index out of range appends instead of failing.
    if (index < 0 || index > paragraphCount())
        index = paragraphCount();
    paragraph->setFlow(this);
    TextParagraph* added = paragraph.get();
    paragraphList_.insert(paragraphList_.begin() + index, std::move(paragraph));
    // Only an insertion with paragraphs after it notes a change; appending at the end does not.
    if (std::size_t(index) + 1 < paragraphList_.size())
        noteChangedFrom(std::size_t(index));
    // Every paragraph after it changed places.
    noteLayoutNeededFrom(index);
    noteLayoutNeededFrom(paragraphCount() - 1);
    // When the trusted prefix ended exactly at the insertion point it grows by one. For example,
    // three paragraphs all numbered (indexValidBelow_ 3) plus one appended at 3 gives
    // indexValidBelow_ 4.
    added->flowIndex_ = std::size_t(index);
    if (indexValidBelow_ == std::size_t(index))
        indexValidBelow_ = std::size_t(index) + 1;
    return added;
}

void TextFlow::insertParagraphs(std::vector<std::unique_ptr<TextParagraph>> paragraphs, int index)
{
    // Null entries are dropped; if none are left, the flow is not touched.
    std::erase(paragraphs, nullptr);
    if (paragraphs.empty())
        return;
    if (index < 0 || index > paragraphCount())
        index = paragraphCount();
    const std::size_t at = std::size_t(index), count = paragraphs.size();
    for (const auto& paragraph : paragraphs)
        paragraph->setFlow(this);
    paragraphList_.insert(paragraphList_.begin() + index, std::make_move_iterator(paragraphs.begin()),
                          std::make_move_iterator(paragraphs.end()));
    if (at + count < paragraphList_.size())
        noteChangedFrom(at);
    // Only the inserted block is numbered here; paragraphs after it keep their old cached indexes.
    for (std::size_t k = 0; k < count; ++k)
        paragraphList_[at + k]->flowIndex_ = at + k;
    if (indexValidBelow_ == at)
        indexValidBelow_ = at + count;
}

std::unique_ptr<TextParagraph> TextFlow::removeParagraph(const TextParagraph* paragraph)
{
    // A paragraph that is null or not in this flow answers nullptr and changes nothing. Otherwise
    // ownership goes back to the caller.
    const int at = indexOfParagraph(paragraph);
    if (at < 0)
        return nullptr;
    std::unique_ptr<TextParagraph> removed = std::move(paragraphList_[std::size_t(at)]);
    paragraphList_.erase(paragraphList_.begin() + at);
    noteChangedFrom(std::size_t(at));
    // The paragraphs after it changed places: their layout is unsettled. A
    // new last paragraph ends the text in its column.
    noteLayoutNeededFrom(at);
    noteLayoutNeededFrom(paragraphCount() - 1);
    if (at == paragraphCount() && at > 0)
        paragraphAtIndex(at - 1)->setDirty(true);
    if (keepRunStart_ == removed.get())
        keepRunStart_ = nullptr;
    // The caret moves to the paragraph that took the removed one's place, or to the new last
    // paragraph. For example, removing index 4 of 5 gives min(4, 3) = 3.
    if (currentParagraph_ == removed.get())
        currentParagraph_ = paragraphAtIndex(std::min(at, paragraphCount() - 1));
    if (inspectedParagraph_ == removed.get())
        inspectedParagraph_ = nullptr;
    // The paragraph leaves the unpacked list while it still points to this flow, and only then is
    // detached.
    forgetUnpacked(*removed);
    removed->setFlow(nullptr);
    return removed;
}

// Puts paragraphs in place of count paragraphs at index and answers the ones taken out, in order.
// With index 2, count 3 and one new paragraph, same is 1: slot 2 is exchanged and slots 3 and 4
// are erased into taken. With count 2 and four new ones, slots 2 and 3 are exchanged and the other
// two are inserted at 4.
std::vector<std::unique_ptr<TextParagraph>> TextFlow::replaceParagraphs(
    int index, int count, std::vector<std::unique_ptr<TextParagraph>> paragraphs)
{
    std::erase(paragraphs, nullptr);
    if (index < 0 || index > paragraphCount())
        index = paragraphCount();
    // Count is cut to what exists: with 10 paragraphs, index 8 and count 5, it becomes 2. A
    // negative count becomes 0, which makes this a pure insertion.
    count = std::clamp(count, 0, paragraphCount() - index);
    const std::size_t at = std::size_t(index), in = paragraphs.size(), out = std::size_t(count);
    const std::size_t same = std::min(in, out);
    for (const auto& paragraph : paragraphs)
        paragraph->setFlow(this);
    std::vector<std::unique_ptr<TextParagraph>> taken;
    taken.reserve(out);
    for (std::size_t k = 0; k < same; ++k)
        taken.push_back(std::exchange(paragraphList_[at + k], std::move(paragraphs[k])));
    const auto end = paragraphList_.begin() + std::ptrdiff_t(at + same);
    if (out > in) {
        taken.insert(taken.end(), std::make_move_iterator(end), std::make_move_iterator(end + std::ptrdiff_t(out - in)));
        paragraphList_.erase(end, end + std::ptrdiff_t(out - in));
    } else if (in > out) {
        paragraphList_.insert(end, std::make_move_iterator(paragraphs.begin() + std::ptrdiff_t(same)),
                              std::make_move_iterator(paragraphs.end()));
    }
    // Only the inserted paragraphs get their index here.
    for (std::size_t k = 0; k < in; ++k)
        paragraphList_[at + k]->flowIndex_ = at + k;
    noteLayoutNeededFrom(index);
    if (in != out) {
        // Those after them moved: numbered again when next asked for.
        if (indexValidBelow_ >= at)
            indexValidBelow_ = at + in;
        noteLayoutNeededFrom(paragraphCount() - 1);
        // A new last paragraph ends the text in its column.
        if (at + in == paragraphList_.size() && at + in > 0 && out > in)
            paragraphList_[at + in - 1]->setDirty(true);
    }
    // Each removed paragraph is cleared from the flow's references just as removeParagraph clears
    // one.
    for (std::size_t k = 0; k < taken.size(); ++k) {
        TextParagraph* gone = taken[k].get();
        if (keepRunStart_ == gone)
            keepRunStart_ = nullptr;
        if (inspectedParagraph_ == gone)
            inspectedParagraph_ = nullptr;
        // The caret goes on to the paragraph after those put in, as it
        // does from one removed.
        if (currentParagraph_ == gone)
            currentParagraph_ = paragraphAtIndex(std::min(int(at + in), paragraphCount() - 1));
        forgetUnpacked(*gone);
        gone->setFlow(nullptr);
    }
    return taken;
}

// Null or foreign paragraphs answer -1. Although const, the method refreshes the cached numbering.
int TextFlow::indexOfParagraph(const TextParagraph* paragraph) const
{
    if (!paragraph || paragraph->flow() != this)
        return -1;
    const std::size_t cached = paragraph->flowIndex_;
    // A cached index is trusted only below indexValidBelow_, and only if that slot really holds
    // the paragraph.
    if (cached < indexValidBelow_ && cached < paragraphList_.size() && paragraphList_[cached].get() == paragraph)
        return int(cached);
    // Renumber what moved; one pass pays for every later lookup.
    for (std::size_t i = indexValidBelow_; i < paragraphList_.size(); ++i)
        paragraphList_[i]->flowIndex_ = i;
    indexValidBelow_ = paragraphList_.size();
    // After renumbering the tail, the cache is checked once more; a paragraph that is still not
    // found answers -1.
    const std::size_t at = paragraph->flowIndex_;
    if (at < paragraphList_.size() && paragraphList_[at].get() == paragraph)
        return int(at);
    return -1;
}


TextParagraph* TextFlow::nextParagraph(const TextParagraph* paragraph) const
{
    const int at = indexOfParagraph(paragraph);
    // A null or foreign paragraph gives the first paragraph, not nothing.
    return at < 0 ? firstParagraph() : paragraphAtIndex(at + 1);
}

TextParagraph* TextFlow::previousParagraph(const TextParagraph* paragraph) const
{
    const int at = indexOfParagraph(paragraph);
    // Like nextParagraph, a null or foreign paragraph gives the first paragraph.
    return at < 0 ? firstParagraph() : paragraphAtIndex(at - 1);
}

void TextFlow::setCurrentParagraph(TextParagraph* paragraph, bool update)
{
    // A null paragraph, or one from another flow, leaves the current paragraph unchanged. With
    // update, the paragraph is also inspected.
    if (!paragraph || indexOfParagraph(paragraph) < 0)
        return;
    currentParagraph_ = paragraph;
    if (update)
        inspectParagraph(paragraph);
}

// ---- Words.

TextWord* TextFlow::currentWord() const { return currentParagraph_ ? currentParagraph_->currentWord() : nullptr; }

TextWord* TextFlow::nextWord(const TextWord* word) const
{
    // With no word, the walk starts at the first word of the flow.
    if (!word) {
        const TextParagraph* first = firstParagraph();
        return first ? first->firstWord() : nullptr;
    }
    const TextParagraph* paragraph = word->paragraph();
    if (!paragraph)
        return nullptr;
    if (TextWord* next = paragraph->nextWord(word))
        return next;
    const int at = indexOfParagraph(paragraph);
    const TextParagraph* following = at < 0 ? nullptr : paragraphAtIndex(at + 1);
    // Only the next paragraph is tried. If it has no first word the answer is nullptr, so an empty
    // paragraph is not skipped over.
    return following ? following->firstWord() : nullptr;
}

TextWord* TextFlow::previousWord(const TextWord* word) const
{
    // A null word gives the first word of the flow here too, not the last.
    if (!word) {
        const TextParagraph* first = firstParagraph();
        return first ? first->firstWord() : nullptr;
    }
    const TextParagraph* paragraph = word->paragraph();
    if (!paragraph)
        return nullptr;
    if (TextWord* previous = paragraph->previousWord(word))
        return previous;
    const int at = indexOfParagraph(paragraph);
    const TextParagraph* before = at < 0 ? nullptr : paragraphAtIndex(at - 1);
    return before ? before->lastWord() : nullptr;
}

TextWord* TextFlow::previousWord(const TextWord* word, int* endChar) const
{
    // Invisible words are passed over. endChar gets the length of the word found, so the point
    // sits after its last letter, or 0 when there is none.
    for (TextWord* w = word ? previousWord(word) : nullptr; w; w = previousWord(w))
        if (w->isVisible()) {
            if (endChar)
                *endChar = w->length();
            return w;
        }
    if (endChar)
        *endChar = 0;
    return nullptr;
}

TextWord* TextFlow::addSpecialWord(int type)
{
    // Words are added only in the current paragraph; without one, nothing is added.
    return currentParagraph_ ? currentParagraph_->addSpecialWord(type) : nullptr;
}

TextWord* TextFlow::addGraphic(InlineImage::Source source, bool makeSymLink, std::string* error)
{
    // Without a current paragraph the caller gets an error text instead of a graphic.
    if (!currentParagraph_) {
        if (error)
            *error = "there is no caret";
        return nullptr;
    }
    return currentParagraph_->addGraphic(std::move(source), makeSymLink, error);
}

// ---- Points.

textPoint* TextFlow::firstTextPoint(textPoint* tp) const { return setTextPoint(tp, 0, 0, 0); }

textPoint* TextFlow::lastTextPoint(textPoint* tp) const
{
    const TextParagraph* last = lastParagraph();
    if (!last)
        return setTextPoint(tp, 0, 0, 0);
    const TextWord* word = last->lastWord();
    // An empty last paragraph gives word 0 and letter 0. For example, three paragraphs whose last
    // has 5 words, the last of length 4, give (2, 4, 4).
    return setTextPoint(tp, paragraphCount() - 1, word ? last->wordCount() - 1 : 0, word ? word->length() : 0);
}

textPoint* TextFlow::getCurrentTextPoint(textPoint* tp) const
{
    if (!currentParagraph_)
        return setTextPoint(tp, 0, 0, 0);
    return currentParagraph_->getCurrentTextPoint(tp);
}

void TextFlow::setCurrentPoint(const textPoint* tp)
{
    if (!tp)
        return;
    // A paragraph index out of range puts the caret at the end of the last paragraph. A word index
    // out of range puts it at the end of the named paragraph.
    TextParagraph* paragraph = paragraphAtIndex(tp->paragraph);
    if (!paragraph) {
        paragraph = lastParagraph();
        if (!paragraph)
            return;
        setCurrentParagraph(paragraph, false);
        paragraph->setInsertToEnd();
        return;
    }
    setCurrentParagraph(paragraph, false);
    if (TextWord* word = paragraph->wordAtIndex(tp->word)) {
        paragraph->setCurrentWord(word);
        word->setInsertPoint(tp->letter);
    } else {
        paragraph->setInsertToEnd();
    }
}

textPoint* TextFlow::nextPoint(textPoint* tp) const
{
    if (!tp)
        return tp;
    const TextParagraph* paragraph = paragraphAtIndex(tp->paragraph);
    const TextWord* word = paragraph ? paragraph->wordAtIndex(tp->word) : nullptr;
    // The letter may reach the word's length, the place after its last letter, before the point
    // moves on. For a word of length 3, letters 0 to 3 come first, then letter 0 of the next word.
    if (word && tp->letter < word->length()) {
        ++tp->letter;
        return tp;
    }
    return nextWholeWord(tp);
}

textPoint* TextFlow::nextWholeWord(textPoint* tp) const
{
    if (!tp)
        return tp;
    const TextParagraph* paragraph = paragraphAtIndex(tp->paragraph);
    tp->letter = 0;
    if (paragraph && tp->word + 1 < paragraph->wordCount()) {
        ++tp->word;
        return tp;
    }
    tp->word = 0;
    // After the last word of the last paragraph the point wraps to (0, 0, 0).
    tp->paragraph = tp->paragraph + 1 < paragraphCount() ? tp->paragraph + 1 : 0;
    return tp;
}

// Changes tp to where the style in effect was found. A negative letter steps back to the whole
// previous word, and a negative word steps back to the whole previous paragraph. For example, at
// (1, 4, 2) with a style only at letter 0 of word 4, the search tries 2, 1 and 0 and leaves tp at
// (1, 4, 0).
StyleChar* TextFlow::styleCharAt(textPoint* tp) const
{
    if (tp->letter < 0 && tp->word != 0) {
        --tp->word;
        tp->letter = TextWord::WholeWord;
    }
    if (tp->word < 0) {
        --tp->paragraph;
        tp->word = TextWord::WholeWord;
        tp->letter = TextWord::WholeWord;
    }
    const TextParagraph* paragraph = paragraphAtIndex(tp->paragraph);
    // A paragraph index out of range gives the first paragraph's character style.
    if (!paragraph) {
        const TextParagraph* first = firstParagraph();
        return first ? first->charStyle() : nullptr;
    }
    const auto& words = paragraph->wordList();
    if (tp->word >= int(words.size())) {
        // A word index past the end is clamped to the last word, taken whole.
        tp->word = int(words.size()) - 1;
        tp->letter = TextWord::WholeWord;
    }
    // Only the words that hold style entries are looked at.
    for (int w = paragraph->lastStyledWordAtOrBefore(tp->word); w >= 0;
         w = paragraph->lastStyledWordAtOrBefore(w - 1)) {
        const TextWord* word = words[std::size_t(w)].get();
        if (!word->hasStyles())
            continue;
        int letter = w == tp->word ? tp->letter : TextWord::WholeWord;
        if (letter == TextWord::WholeWord || letter > word->textLength())
            letter = word->textLength();
        for (int i = letter; i >= 0; --i)
            if (StyleChar* style = word->styleAt(i)) {
                tp->word = w;
                tp->letter = i;
                return style;
            }
    }
    // With no style entry at or before the point, the paragraph's own character style applies.
    return paragraph->charStyle();
}

void TextFlow::addCharStyle(std::unique_ptr<StyleChar> style, const textPoint* tp)
{
    const TextParagraph* paragraph = tp ? paragraphAtIndex(tp->paragraph) : nullptr;
    // A point that names no word drops the style.
    if (TextWord* word = paragraph ? paragraph->wordAtIndex(tp->word) : nullptr)
        word->addCharStyle(std::move(style), tp->letter);
}

textPoint TextFlow::pointOfWord(const TextWord* word) const
{
    const TextParagraph* paragraph = word ? word->paragraph() : nullptr;
    const int p = indexOfParagraph(paragraph);
    // A word outside this flow gives (-1, -1, 0).
    if (p < 0)
        return {-1, -1, 0};
    return {p, paragraph->indexOfWord(word), 0};
}

// ---- Columns.

void TextFlow::setFirstTextItem(TextColumn* item)
{
    // The column starts at (0, 0, 0), and the first paragraph starts at y 0 in it.
    firstTextItem_ = item;
    if (item)
        item->setStartPointVals(0, 0, 0);
    // Nil too: the first paragraph must not keep a column that went away.
    if (TextParagraph* first = firstParagraph()) {
        first->setFirstItem(item);
        first->setFirstY(0.0f);
    }
}

TextColumn* TextFlow::item(TextColumn* column, const textPoint* tp) const
{
    const TextParagraph* paragraph = tp ? paragraphAtIndex(tp->paragraph) : nullptr;
    if (!paragraph)
        return column;
    // A paragraph inside one column needs no search. A point past its words gets the given column.
    if (paragraph->firstItem() == paragraph->lastItem())
        return paragraph->firstItem();
    if (!paragraph->wordAtIndex(tp->word))
        return column;
    TextColumn* at = paragraph->firstItem();
    // Walks the paragraph's columns until one ends at or after the point; the paragraph's last
    // column is taken when none does.
    while (at && at != paragraph->lastItem() && TextPointCmp(tp, &at->endPoint()) > 0)
        at = at->nextColumn();
    return at;
}

namespace {
// Until the line layout measures borders, a paragraph's border is its box,
// from its first to its last y.
kit::Rect borderOf(const TextParagraph& paragraph)
{
    // The border's height runs from the box's top down to lastY.
    const kit::Rect& box = paragraph.box();
    return {{box.origin.x, box.origin.y}, {box.size.width, paragraph.lastY() - box.origin.y}};
}
} // namespace

kit::Point TextFlow::getXYFromTextPoint(const textPoint* tp, TextColumn* column, TextColumn** resultItem) const
{
    column = item(column, tp);
    if (resultItem)
        *resultItem = column;
    const TextParagraph* paragraph = tp ? paragraphAtIndex(tp->paragraph) : nullptr;
    if (!paragraph)
        return {0, 0};
    if (const TextWord* word = paragraph->wordAtIndex(tp->word)) {
        kit::Rect rects[64]{};
        // The point is the origin of the selection rectangle at that letter. A word of more than
        // 64 pieces, or one with no rectangle, gives (0, 0).
        if (word->numWordPieces() <= 64 && word->getSelectionRects(rects, tp->letter, tp->letter) > 0)
            return rects[0].origin;
        return {0, 0};
    }
    // A point past the paragraph's words sits at the bottom right of its border.
    const kit::Rect border = borderOf(*paragraph);
    return {border.origin.x + border.size.width, border.origin.y + border.size.height};
}

TextParagraph* TextFlow::hitParagraphAtLoc(kit::Point point, TextColumn* column, bool exact) const
{
    if (!column)
        return nullptr;
    const textPoint& start = column->startPoint();
    if (start.paragraph < 0 || start.word < 0)
        return nullptr;
    // The column's paragraphs run from its start paragraph up to the next column's start
    // paragraph, and include that paragraph when the next column starts inside it. For example, a
    // next start of (7, 0, 0) gives end 7, and (7, 2, 0) gives end 8. A limit outside 1 to count-1
    // keeps the whole flow.
    int end = paragraphCount();
    if (const TextColumn* next = column->nextColumn()) {
        const textPoint& nextStart = next->startPoint();
        int limit = nextStart.paragraph;
        if (nextStart.word >= 1 || nextStart.letter >= 1)
            ++limit;
        if (limit >= 1 && limit < paragraphCount())
            end = limit;
    }
    for (int i = start.paragraph; i < end; ++i)
        if (kit::pointInRect(point, borderOf(*paragraphList_[std::size_t(i)])))
            return paragraphList_[std::size_t(i)].get();
    if (exact)
        return nullptr;
    // When no border holds the point, the nearest paragraph is found instead. before is the last
    // paragraph the point lies below, or right of within its height. after is the first paragraph
    // it lies above, or left of within its height, and finding it stops the scan.
    TextParagraph* before = nullptr;
    TextParagraph* after = nullptr;
    float beforeX = 20000.0f, afterX = 20000.0f, beforeY = 20000.0f, afterY = 20000.0f;
    bool spans = false;
    for (int i = start.paragraph; i < end && !after; ++i) {
        TextParagraph* paragraph = paragraphList_[std::size_t(i)].get();
        const kit::Rect r = borderOf(*paragraph);
        const float top = r.origin.y, bottom = r.origin.y + r.size.height;
        const float left = r.origin.x, right = r.origin.x + r.size.width;
        if (point.y >= top && point.y <= bottom) {
            spans = true;
            if (point.x > right) {
                before = paragraph;
                beforeX = point.x - right;
            } else if (point.x < left) {
                after = paragraph;
                afterX = left - point.x;
            }
        }
        if (point.y > bottom) {
            before = paragraph;
            beforeY = point.y - bottom;
        } else if (point.y < top) {
            after = paragraph;
            afterY = top - point.y;
        }
    }
    // With nothing after the point, the paragraph before it is the answer, which is nullptr when
    // there is none.
    if (!after)
        return before;
    // If the point lay within some paragraph's height, horizontal distances decide; otherwise
    // vertical ones do.
    if (spans)
        return afterX < beforeX ? after : before;
    return afterY < beforeY ? after : before;
}

// With no first column, the flow has no document and therefore no services or preferences.
TextDocument* TextFlow::document() const { return firstTextItem_ ? firstTextItem_->textDocument() : nullptr; }

Services* TextFlow::services() const
{
    TextDocument* doc = document();
    return doc ? doc->services() : nullptr;
}

Preferences* TextFlow::preferences() const
{
    Services* given = services();
    return given ? given->preferences() : nullptr;
}

// ---- Selection and typing style.

void TextFlow::setTextSelection(std::unique_ptr<TextSelection> selection)
{
    // The selection is told which flow it belongs to; null just clears it.
    textSelection_ = std::move(selection);
    if (textSelection_)
        textSelection_->setFlow(this);
}

bool TextFlow::removeSelection()
{
    // Answers whether the selection's start and end lay in different columns. This is worked out
    // before the selection is dropped, since afterwards it can no longer be known.
    bool split = false;
    if (textSelection_) {
        TextColumn* from = item(firstTextItem_, &textSelection_->start());
        TextColumn* to = item(firstTextItem_, &textSelection_->end());
        split = (from || to) && from != to;
    }
    textSelection_.reset();
    _updateObjectLinkInspector();
    return split;
}

StyleChar* TextFlow::charStyle() const { return paragraphStyle_->charStyle(); }

void TextFlow::setCharStyle(std::unique_ptr<StyleChar> style)
{
    // A null style leaves the typing style as it is.
    if (style)
        paragraphStyle_->setCharStyle(style.get());
}

// ---- Dirty marking.

void TextFlow::dirtyFromParagraph(const TextParagraph* paragraph)
{
    // Marks from the paragraph through the last one; a paragraph not in this flow marks nothing.
    const int from = indexOfParagraph(paragraph);
    if (from >= 0)
        dirtyFrom(from, paragraphCount() - 1);
}

void TextFlow::dirtyFrom(int from, int to)
{
    // The range is clamped to the flow, and from past to marks nothing.
    from = std::max(from, 0);
    to = std::min(to, paragraphCount() - 1);
    for (int i = from; i <= to; ++i)
        paragraphList_[std::size_t(i)]->setDirty(true);
}

void TextFlow::dirtyInItem(const TextColumn* column)
{
    if (!column)
        return;
    // Only paragraphs that begin or end in the column are marked; one that only passes through it
    // is not.
    for (const auto& paragraph : paragraphList_)
        if (paragraph->firstItem() == column || paragraph->lastItem() == column)
            paragraph->setDirty(true);
}

void TextFlow::forgetItem(const TextColumn* column)
{
    if (!column)
        return;
    // The flow's first column is cleared as well as each paragraph's reference to it.
    if (firstTextItem_ == column)
        firstTextItem_ = nullptr;
    for (const auto& paragraph : paragraphList_)
        paragraph->forgetItem(column);
}

void TextFlow::forgetItems(std::span<const TextColumn* const> columns)
{
    // Sorted once so that the first column and every paragraph can look columns up by binary
    // search; std::less<> gives pointers a total order.
    std::vector<const TextColumn*> sorted(columns.begin(), columns.end());
    std::sort(sorted.begin(), sorted.end(), std::less<>());
    if (std::binary_search(sorted.begin(), sorted.end(), firstTextItem_, std::less<>()))
        firstTextItem_ = nullptr;
    for (const auto& paragraph : paragraphList_)
        paragraph->forgetItems(sorted);
}

void TextFlow::resolveInDocument(TextDocument* document)
{
    // Each paragraph resolves its own references against the document.
    for (const auto& paragraph : paragraphList_)
        paragraph->resolveInDocument(document);
}

void TextFlow::walkParagraphsForObject(const std::function<void(TextParagraph*)>& performSelector) const
{
    // An empty callable does nothing; otherwise each paragraph is passed to it in order.
    if (!performSelector)
        return;
    for (const auto& paragraph : paragraphList_)
        performSelector(paragraph.get());
}

void TextFlow::convertStyleAttributes(const StyleParagraph* newBase)
{
    for (const auto& paragraph : paragraphList_)
        paragraph->convertStyleAttributes(newBase);
}

void TextFlow::removeStyleReference(const StyleParagraph* style)
{
    // The flow's own paragraph style is cleaned too, not only the paragraphs' styles.
    if (!style)
        return;
    for (const auto& paragraph : paragraphList_)
        paragraph->removeStyleReference(style);
    // Text typed later would be based on it.
    if (paragraphStyle_)
        paragraphStyle_->removeStyleReference(style);
}

void TextFlow::dirtyParagraphsWithStyle(const StyleParagraph* style)
{
    for (const auto& paragraph : paragraphList_)
        paragraph->setDirtyIfParagraphStyle(style);
}

// Answers the first based-on or next style that known rejects, checking based-on before next. Each
// paragraph's style is checked in order, then the flow's own style; nullptr means every style is
// known.
const StyleParagraph* TextFlow::firstStyleReference(const std::function<bool(const StyleParagraph*)>& known) const
{
    auto stale = [&known](const StyleParagraph* style) -> const StyleParagraph* {
        if (!style)
            return nullptr;
        if (const StyleParagraph* based = style->basedOnStyle(); based && !known(based))
            return based;
        if (const StyleParagraph* next = style->nextParagraphStyle(); next && !known(next))
            return next;
        return nullptr;
    };
    for (const auto& paragraph : paragraphList_)
        if (const StyleParagraph* found = stale(paragraph->paragraphStyle()))
            return found;
    return stale(paragraphStyle_.get());
}
