/*
 * Handles a press of the mouse button in a text flow and turns the press, plus any drag that
 * follows, into a caret or a selection by character, word or paragraph. The highlight is repainted
 * in every view of the document as it changes. mouseHandle builds one SelectionDrag per press:
 * begin finds the paragraph, word and letter under the pointer, then either keeps the old
 * selection for extending or clears it. A tracking loop then feeds each event to step, which
 * follows the pointer across the flow's columns and reselects; clickWithoutDrag covers a
 * multi-click that never moved, and end places the caret. Between steps the drag works through the
 * flow's currPoint_ (the anchor) and endPoint_ (the moving end).
 */
#include "text/TextFlow.h"

#include "appkit/Application.h"
#include "appkit/Event.h"
#include "appkit/SystemClipboard.h"
#include "appkit/TrackingLoop.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/CharClass.h"
#include "core/Encoding.h"
#include "foundation/CMGeometry.h"
#include "text/DocumentView.h"
#include "text/TextColumn.h"
#include "text/TextDocument.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <vector>

namespace {
// Shift or Alternate extends the selection.
constexpr unsigned ExtendMask = 0xA0000;
// Mouse down, mouse up and periodic events dropped when the mouse comes back.
constexpr unsigned ReenteredDiscardMask = 0x10006;
// Mouse up, dragged, entered, exited and periodic: what tracking waits for.
constexpr unsigned TrackingMask = 0x10344;
constexpr double AutoscrollDelay = 0.1;
constexpr double AutoscrollPeriod = 0.1;

// The page view as a platform view, once it is one; until then event
// locations are already in its coordinates.
kit::View* platformView(DocumentView* view) { return dynamic_cast<kit::View*>(view); }

// Null when the view is not a platform view, so callers skip window flushing and the mouse-moved
// setting.
kit::Window* windowOf(DocumentView* view)
{
    kit::View* v = platformView(view);
    return v ? v->window() : nullptr;
}

// A platform view converts the window location into its own coordinates, with null as the source
// view.
kit::Point locationInView(DocumentView* view, const kit::Event& event)
{
    kit::View* v = platformView(view);
    return v ? v->convertPointFromView(event.locationInWindow(), nullptr) : event.locationInWindow();
}

// Scrolls only when the location, taken into the superview's coordinates, lies outside that
// superview's bounds; a view with no superview never autoscrolls.
void autoscrollIfOutside(DocumentView* view, const kit::Event& event, kit::Point location)
{
    kit::View* v = platformView(view);
    kit::View* clip = v ? v->superview() : nullptr;
    if (clip && !kit::pointInRect(v->convertPointToView(location, clip), clip->bounds()))
        v->autoscroll(event);
}

// Where a column sits in the view, and how to take view points into it.
struct ColumnPlace {
    // The column's frame origin, converted into view coordinates.
    kit::Point origin{};
    bool transformed = false;
    // Identity until a transformed column puts the inverse of its matrix here.
    float inverse[4] = {1, 0, 0, 1};

    // A null column keeps a zero origin and no transform, so pointIn returns locations unchanged.
    explicit ColumnPlace(const TextColumn* column)
    {
        if (!column)
            return;
        origin = column->frame().origin;
        column->convertToView(&origin);
        transformed = column->isTransformed();
        if (transformed) {
            float matrix[4];
            column->getMatrix(matrix);
            invertMatrix(matrix, inverse);
        }
    }

    // Subtracts the origin first, then applies the inverse matrix about zero: for example, origin
    // (100, 50) and location (130, 70) give (30, 20) in an untransformed column.
    kit::Point pointIn(kit::Point location) const
    {
        kit::Point p{location.x - origin.x, location.y - origin.y};
        if (transformed) {
            const kit::Point zero{0, 0};
            applyMatrixToPoint(&p, &zero, inverse);
        }
        return p;
    }
};

// Strict order of text points: true only when a comes before b.
bool before(const textPoint& a, const textPoint& b) { return TextPointCmp(&a, &b) < 0; }
bool same(const textPoint& a, const textPoint& b) { return EqualTextPoints(&a, &b); }

// A column's end point as a point of the text: -1 for the word means the
// end of the paragraph before, -1 for the letter the end of the word before.
textPoint columnEnd(const TextFlow& flow, const TextColumn* column)
{
    textPoint end = column->endPoint();
    // Example: an end of {3, -1, x} becomes the last text point of paragraph 2, provided paragraph
    // 2 exists.
    if (end.word == -1) {
        if (const TextParagraph* p = flow.paragraphAtIndex(end.paragraph - 1))
            return *p->lastTextPoint(&end);
    } else if (end.letter == -1) {
        // Example: {2, 5, -1} becomes {2, 4, length of word 4}; if that word is missing, the
        // letter is set to 0 instead.
        const TextParagraph* p = flow.paragraphAtIndex(end.paragraph);
        const TextWord* w = p ? p->wordAtIndex(end.word - 1) : nullptr;
        if (w)
            return {end.paragraph, end.word - 1, w->length()};
        end.letter = 0;
    }
    return end;
}
// A column the text has not reached (one left empty at the chain's end)
// stands for the end of the text before it: a press there means after the
// last letter, as a press below the last line does. False for a column
// holding text.
bool textEndBeforeColumn(const TextFlow& flow, const TextColumn* column, textPoint* point)
{
    // A start paragraph of 0 or more means the column holds text.
    if (!column || column->startPoint().paragraph >= 0)
        return false;
    int steps = 0;
    // The backward walk stops after 100000 columns even if the chain of previous columns never
    // reaches null.
    for (const TextColumn* before = column->prevColumn(); before && steps < 100000;
         before = before->prevColumn(), ++steps)
        if (before->startPoint().paragraph >= 0) {
            *point = columnEnd(flow, before);
            // True only when the computed end lies in an existing paragraph.
            return flow.paragraphAtIndex(point->paragraph) != nullptr;
        }
    // No earlier column holds text, so the first point of the text stands in for its end.
    flow.firstTextPoint(point);
    return flow.paragraphAtIndex(point->paragraph) != nullptr;
}

// Selected text becomes the desktop's primary selection, as in every
// program of the desktop.
void offerAsPrimarySelection(TextSelection* selection)
{
    // Nothing is offered for a missing selection or for empty plain text; the text is converted to
    // UTF-8 from the encoding named NeXTSTEP.
    if (!selection)
        return;
    std::string text;
    selection->writeTextToStream(text, TextSelection::ExportPlain);
    if (!text.empty())
        kit::SystemClipboard::setPrimarySelectionText(kit::toUTF8(kit::Encoding::NeXTSTEP, text));
}
} // namespace

// ---- Selecting.

bool TextFlow::selectBetween(const textPoint* a, const textPoint* b, bool endWithParaBreak)
{
    // Equal points without a paragraph break make an empty selection: it is removed and the result
    // is false. Otherwise a selection is created on demand and its own result is returned.
    if (EqualTextPoints(a, b) && !endWithParaBreak) {
        removeSelection();
        return false;
    }
    if (!textSelection_)
        setTextSelection(std::make_unique<TextSelection>());
    return textSelection_->selectBetween(a, b, this, endWithParaBreak);
}

bool TextFlow::selectBetween(const textPoint* a, const textPoint* b, int endAs)
{
    // Only the paragraph type draws its tail by default.
    return selectBetween(a, b, endAs, endAs == SelectionPara);
}

bool TextFlow::selectBetween(const textPoint* a, const textPoint* b, int endAs, bool drawTail)
{
    // Equal points still keep a selection for the paragraph and both tail types; any other type
    // clears it.
    if (EqualTextPoints(a, b) && endAs != SelectionPara && endAs != SelectionCharTail
        && endAs != SelectionWordTail) {
        removeSelection();
        return false;
    }
    if (!textSelection_)
        setTextSelection(std::make_unique<TextSelection>());
    return textSelection_->selectBetween(a, b, this, endAs, drawTail);
}

void TextFlow::showSelectionChange(DocumentView* view, const std::function<void()>& change)
{
    // The given view comes first, then each other view of the document once; null views are
    // skipped.
    std::vector<DocumentView*> views;
    if (view)
        views.push_back(view);
    if (TextDocument* doc = document())
        for (DocumentView* other : doc->views())
            if (other && other != view)
                views.push_back(other);
    // Each view repaints at once what the highlight covered before the
    // change and covers after it; its window shows the result.
    std::vector<kit::Rect> before;
    // Areas are measured before change runs, because afterwards the old highlight can no longer be
    // measured.
    for (DocumentView* v : views)
        before.push_back(v->textSelectionArea(this));
    change();
    for (std::size_t i = 0; i < views.size(); ++i) {
        const kit::Rect after = views[i]->textSelectionArea(this);
        // An empty rect is left out of the union, so only real highlight area is repainted.
        const kit::Rect area = kit::isEmptyRect(before[i]) ? after
                               : kit::isEmptyRect(after)   ? before[i]
                                                           : kit::unionRect(before[i], after);
        // Flushing is held off while the view redraws, so the window shows the new highlight in a
        // single flush.
        kit::Window* window = windowOf(views[i]);
        if (window)
            window->disableFlushWindow();
        views[i]->redisplayTextSelection(area);
        if (window) {
            window->enableFlushWindow();
            window->flushWindow();
        }
    }
}

// fromPoint is not used; every call goes through showSelectionChange.
void TextFlow::drawAndSetSelectionType(int type, const textPoint* a, const textPoint* b, bool drawTail,
                                       DocumentView* view, int fromPoint)
{
    (void)fromPoint;
    showSelectionChange(view, [&] { selectBetween(a, b, type, drawTail); });
}

void TextFlow::removeSelectionInViews(DocumentView* view)
{
    // With no selection there is nothing to repaint or remove.
    if (textSelection_)
        showSelectionChange(view, [&] { removeSelection(); });
}

TextColumn* TextFlow::selectAll(TextColumn* column, DocumentView* view)
{
    // The caret is read before selecting, so _finishModifyingInView receives the caret from before
    // the select-all.
    textPoint caret{}, first{}, last{};
    getCurrentTextPoint(&caret);
    firstTextPoint(&first);
    lastTextPoint(&last);
    // Selects from the first to the last point of the text with the paragraph type and a drawn
    // tail.
    selectBetween(&first, &last, SelectionPara, true);
    offerAsPrimarySelection(textSelection_.get());
    return _finishModifyingInView(view, column, &first, &caret, true);
}

// Sets begin and end to the run around p inside p's word, after clamping p to its paragraph's last
// point. Null arguments or a missing paragraph change nothing; a missing or empty word leaves
// begin and end both at p.
void TextFlow::wordExtendFor(textPoint* p, textPoint* begin, textPoint* end) const
{
    if (!p || !begin || !end)
        return;
    const TextParagraph* paragraph = paragraphAtIndex(p->paragraph);
    if (!paragraph)
        return;
    paragraph->lastTextPoint(end);
    if (before(*end, *p))
        *p = *end;
    *begin = *p;
    *end = *p;
    const TextWord* word = paragraph->wordAtIndex(p->word);
    if (!word)
        return;
    // A double click takes a run of letters and digits, a run of blanks, or
    // one other character.
    const char* text = word->text();
    const int length = word->textLength();
    if (length <= 0)
        return;
    // Clamps into the word: -1 becomes 0, and a letter at or past the end picks the last
    // character.
    int at = std::min(std::max(p->letter, 0), length - 1);
    auto kind = [&](int i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (kit::isAlnum(c) || c == '\'' || c == 0xAE || c == 0xAF)
            return 1;
        return kit::isSpace(c) ? 2 : 0;
    };
    const int k = kind(at);
    // Example: in the word "it's," pressed at letter 1, kind 1 spreads over letters 0 to 3, so
    // begin is 0 and end is 4. A press on the comma (kind 0) takes only that character, 4 to 5.
    int from = at, to = at + 1;
    if (k != 0) {
        while (from > 0 && kind(from - 1) == k)
            --from;
        while (to < length && kind(to) == k)
            ++to;
    }
    begin->letter = from;
    end->letter = to;
}

// ---- Tracking.

// One press of the button in the text: the point pressed, the selection it
// extends, and the selection by character, word or paragraph that follows
// the drag into the flow's other columns.
class TextFlow::SelectionDrag {
public:
    // place_ starts as the identity placing of a null column; begin sets the real one.
    SelectionDrag(TextFlow& flow, DocumentView* view, TextColumn* column)
        : flow_(flow), view_(view), column_(column), place_(nullptr)
    {
    }

    // The press: false when it lands on no word and nothing is tracked.
    bool begin(const kit::Event& event);
    // Handles each event the tracking loop delivers after the press.
    void step(const kit::Event& e);
    // After the button went up (or nothing was tracked).
    void end();
    // A click without a drag in word or paragraph mode.
    void clickWithoutDrag();

private:
    void keepOldSelection();
    // In a column the text has not reached: the paragraph, word and letter
    // of the text's end before it; nil for a column with text. Not dead
    // space: a drag there selects no paragraph break, as a click does not.
    TextParagraph* textEndIn(TextColumn* column, TextWord** word, int* letter, bool* dead) const;
    void press(TextParagraph* hit, TextWord* word, int letter);
    void follow(const kit::Event& e);
    bool differs(const textPoint& a, const textPoint& b, int type) const;
    void selectWords(TextParagraph* p, TextWord* w, bool back, bool dead, bool exact);
    void selectParagraphs(TextParagraph* p, bool back);
    void selectCharacters(bool dead);

    TextFlow& flow_;
    DocumentView* view_;
    TextColumn* column_;
    ColumnPlace place_;
    // Null without a platform view; then nothing is flushed and mouse-moved events are left alone.
    kit::Window* window_ = nullptr;
    // Last pointer location in view coordinates; periodic events reuse it.
    kit::Point location_{};
    // location_ taken into the current column's coordinates.
    kit::Point point_{};
    // The window's mouse-moved setting before the press, which end restores.
    bool acceptedMoves_ = false;

    // True only when an extend press found an existing selection.
    bool extending_ = false;
    // Copies of the old selection, meaningful only while extending_ is true.
    int oldType_ = SelectionNone;
    textPoint oldStart_{}, oldEnd_{}, oldAnchor_{};
    bool wordMode_ = false;
    bool paragraphMode_ = false;
    // 1, 2 or 3 for character, word or paragraph mode, passed on to hitWordAtPoint.
    int clicks_ = 1;
    // True until the first tracked event has been handled.
    bool onMouseDown_ = true;
    // Records whether a drag already drew a word or paragraph selection, so clickWithoutDrag does
    // not draw it again.
    bool wordDrawn_ = false, paragraphDrawn_ = false;
};

bool TextFlow::SelectionDrag::begin(const kit::Event& event)
{
    flow_.lastKeyWasUpDown_ = false;
    // The click may land anywhere in the text: what a key left for later is
    // laid out first.
    flow_.completeLayout();
    if (view_)
        view_->eraseTextCursor();
    window_ = windowOf(view_);
    if (window_)
        window_->flushWindow();
    place_ = ColumnPlace(column_);
    location_ = locationInView(view_, event);
    point_ = place_.pointIn(location_);
    const bool extend = event.modifierFlags() & ExtendMask;
    TextParagraph* hit = flow_.hitParagraphAtLoc(point_, column_, false);
    // The old setting is saved before mouse-moved events are turned on, so end can restore it.
    acceptedMoves_ = window_ && window_->acceptsMouseMovedEvents();
    if (window_)
        window_->setAcceptsMouseMovedEvents(true);
    // The caret becomes the anchor; a non-extending press replaces it with the pressed point.
    flow_.getCurrentTextPoint(&flow_.currPoint_);

    if (extend)
        keepOldSelection();
    const int clickCount = event.clickCount();
    // Extending an old word selection stays in word mode even on a single click; paragraph mode
    // works the same way.
    wordMode_ = clickCount == 2 || oldType_ == SelectionWord || oldType_ == SelectionWordTail;
    paragraphMode_ = !wordMode_ && (oldType_ == SelectionPara || clickCount == 3);
    // A multi-click while extending looks up no hit: word stays null, begin returns false, and
    // nothing is tracked.
    const bool skipTracking = extending_ && clickCount > 1;
    if (skipTracking)
        wordMode_ = paragraphMode_ = false;
    clicks_ = wordMode_ ? 2 : paragraphMode_ ? 3 : 1;

    int letter = 0;
    bool dead = false, exact = false;
    TextWord* word = nullptr;
    // A press outside every paragraph falls back to the end of the text before an empty column.
    if (!skipTracking && !hit)
        hit = textEndIn(column_, &word, &letter, &dead);
    // Only a non-extending press changes the current paragraph.
    if (!skipTracking && hit) {
        if (!extend)
            flow_.setCurrentParagraph(hit, false);
        if (!word)
            word = hit->hitWordAtPoint(&letter, column_, point_, &dead, &exact, clicks_);
    }
    if (!word)
        return false;
    if (!extend)
        press(hit, word, letter);
    else {
        // hit is not null here, because word is only ever set after hit was found.
        const textPoint hitPoint{flow_.indexOfParagraph(hit), hit->indexOfWord(word), letter};
        // With a selection, the anchor returns to the old anchor; without one, the caret stays the
        // anchor.
        if (flow_.textSelection_)
            flow_.currPoint_ = oldAnchor_;
        flow_.endPoint_ = hitPoint;
        // In character mode with nothing selected, the selection from caret to press is drawn at
        // once; dead space at or after the caret gives it the tail type.
        if (!wordMode_ && !paragraphMode_ && !flow_.textSelection_) {
            const bool tail = dead && !before(flow_.endPoint_, flow_.currPoint_);
            flow_.drawAndSetSelectionType(tail ? SelectionCharTail : SelectionChar, &flow_.currPoint_,
                                          &flow_.endPoint_, tail, view_, 1);
        }
    }
    return true;
}

TextParagraph* TextFlow::SelectionDrag::textEndIn(TextColumn* column, TextWord** word, int* letter,
                                                  bool* dead) const
{
    textPoint end{};
    if (!textEndBeforeColumn(flow_, column, &end))
        return nullptr;
    TextParagraph* paragraph = flow_.paragraphAtIndex(end.paragraph);
    TextWord* at = paragraph ? paragraph->wordAtIndex(end.word) : nullptr;
    if (!at)
        return nullptr;
    *word = at;
    *letter = end.letter;
    *dead = false;
    return paragraph;
}

// The selection a press with Shift or Alternate extends.
void TextFlow::SelectionDrag::keepOldSelection()
{
    TextSelection* selection = flow_.textSelection_.get();
    if (!selection)
        return;
    // An extend press with nothing selected leaves extending_ false, so the drag runs from the
    // caret.
    extending_ = true;
    oldType_ = selection->selectionEndType();
    oldStart_ = selection->start();
    oldEnd_ = selection->end();
    oldAnchor_ = *selection->anchorPoint();
}

// A press that does not extend: the old selection goes, the caret is here.
void TextFlow::SelectionDrag::press(TextParagraph* hit, TextWord* word, int letter)
{
    const textPoint hitPoint{flow_.indexOfParagraph(hit), hit->indexOfWord(word), letter};
    // The removal is shown in every view before the caret moves.
    if (flow_.textSelection_)
        flow_.showSelectionChange(view_, [&] { flow_.removeSelection(); });
    // Anchor and moving end both start at the pressed point.
    flow_.currPoint_ = hitPoint;
    flow_.endPoint_ = hitPoint;
}

// From the mouse down to the first mouse up; periodic events scroll while
// the mouse is outside.
void TextFlow::SelectionDrag::step(const kit::Event& e)
{
    const kit::EventType type = e.type();
    // Entered and exited events only clear onMouseDown_; periodic events follow at the last
    // location, which keeps autoscroll going.
    const bool track = type != kit::EventType::MouseExited && type != kit::EventType::MouseEntered;
    if (track && type != kit::EventType::Periodic)
        location_ = locationInView(view_, e);
    if (track)
        follow(e);
    onMouseDown_ = false;
}

void TextFlow::SelectionDrag::follow(const kit::Event& e)
{
    autoscrollIfOutside(view_, e, location_);
    TextColumn* other = view_ ? view_->hitColumnAt(location_) : nullptr;
    // Dragging into another column of the same flow switches to it, and points are taken into that
    // column from then on; columns of other flows are ignored.
    if (other && other != column_ && other->flow() == &flow_) {
        column_ = other;
        place_ = ColumnPlace(column_);
    }
    point_ = place_.pointIn(location_);
    TextParagraph* p = flow_.hitParagraphAtLoc(point_, column_, false);
    TextWord* w = nullptr;
    int l = 0;
    bool d = false, x = false;
    // A point in no paragraph maps to the text end before an empty column; a paragraph without
    // words leaves w null, and the step does nothing.
    if (!p)
        p = textEndIn(column_, &w, &l, &d);
    else if (p->wordCount() > 0)
        w = p->hitWordAtPoint(&l, column_, point_, &d, &x, clicks_);
    // In character mode an empty word is skipped, so the selection keeps its last state.
    if (!w || !(wordMode_ || paragraphMode_ || w->length() > 0))
        return;
    flow_.endPoint_ = {flow_.indexOfParagraph(p), p->indexOfWord(w), l};
    // back is true when the pointer lies before the anchor, or before the old start when
    // extending.
    const bool back = before(flow_.endPoint_, extending_ ? oldStart_ : flow_.currPoint_);
    if (wordMode_)
        selectWords(p, w, back, d, x);
    else if (paragraphMode_)
        selectParagraphs(p, back);
    else
        selectCharacters(d);
}

bool TextFlow::SelectionDrag::differs(const textPoint& a, const textPoint& b, int type) const
{
    const TextSelection* sel = flow_.textSelection_.get();
    return !sel || !same(sel->start(), a) || !same(sel->end(), b) || sel->selectionEndType() != type;
}

void TextFlow::SelectionDrag::selectWords(TextParagraph* p, TextWord* w, bool back, bool dead, bool exact)
{
    textPoint& currPoint = flow_.currPoint_;
    textPoint& endPoint = flow_.endPoint_;
    textPoint dragBegin = endPoint, dragEnd = endPoint;
    // An exact hit or an empty word takes the whole run around the point. A point at letter 0
    // reaches back to the previous text point, and any other letter reaches forward to the next
    // one, never past the point itself.
    if (exact || w->length() == 0) {
        flow_.wordExtendFor(&endPoint, &dragBegin, &dragEnd);
    } else if (!dead && endPoint.word == 0) {
        // the point itself
    } else if (endPoint.letter == 0) {
        p->prevTextPoint(&dragBegin);
        if (!before(dragBegin, endPoint))
            dragBegin = endPoint;
    } else {
        p->nextTextPoint(&dragEnd);
        if (before(dragEnd, endPoint))
            dragEnd = endPoint;
    }
    textPoint anchorBegin = dragBegin, anchorEnd = dragEnd;
    // Once the drag leaves the anchor, the anchor side becomes the run around the anchor. While
    // still at the anchor, a plain hit spreads anchor and end over the dragged range, ordered by
    // whether the point is at the start of a word.
    if (!same(currPoint, endPoint)) {
        textPoint anchor = currPoint;
        flow_.wordExtendFor(&anchor, &anchorBegin, &anchorEnd);
    } else if (!exact && !dead) {
        if (endPoint.letter == 0) {
            currPoint = dragEnd;
            endPoint = dragBegin;
        } else {
            currPoint = dragBegin;
            endPoint = dragEnd;
        }
    }
    // A backward drag starts at the pointer and keeps the anchor side's end; a forward drag keeps
    // its start. Extending uses the old selection's edges instead.
    const textPoint from = back ? dragBegin : (extending_ ? oldStart_ : anchorBegin);
    const textPoint to = back ? (extending_ ? oldEnd_ : anchorEnd) : dragEnd;
    // The tail type is kept only when dragging back while extending an old word-tail selection.
    const bool tail = back && extending_ && oldType_ == SelectionWordTail;
    const int t = tail ? SelectionWordTail : SelectionWord;
    // Redrawing only on a change stops repeated events from repainting an unchanged highlight.
    if (differs(from, to, t)) {
        flow_.drawAndSetSelectionType(t, &from, &to, tail, view_, 2);
        wordDrawn_ = flow_.textSelection_ != nullptr;
    }
}

void TextFlow::SelectionDrag::selectParagraphs(TextParagraph* p, bool back)
{
    const textPoint& currPoint = flow_.currPoint_;
    textPoint from{}, to{};
    const TextParagraph* down = flow_.paragraphAtIndex(currPoint.paragraph);
    if (back) {
        p->firstTextPoint(&from);
        // Example: with the anchor in paragraph 5 and the pointer in paragraph 2, the selection
        // runs from the start of 2 to the end of 5.
        to = extending_ ? oldEnd_ : (down ? *down->lastTextPoint(&to) : flow_.endPoint_);
    } else {
        from = extending_ ? oldStart_ : (down ? *down->firstTextPoint(&from) : currPoint);
        p->lastTextPoint(&to);
    }
    const TextSelection* sel = flow_.textSelection_.get();
    if (!sel || !same(sel->start(), from) || !same(sel->end(), to)) {
        flow_.drawAndSetSelectionType(SelectionPara, &from, &to, true, view_, 3);
        paragraphDrawn_ = flow_.textSelection_ != nullptr;
    }
}

void TextFlow::SelectionDrag::selectCharacters(bool dead)
{
    const textPoint& currPoint = flow_.currPoint_;
    textPoint& endPoint = flow_.endPoint_;
    const textPoint& start = column_->startPoint();
    const textPoint end = columnEnd(flow_, column_);
    // The moving end is clamped between the current column's start and its end.
    if (start.paragraph >= 0 && before(endPoint, start))
        endPoint = start;
    else if (end.paragraph >= 0 && before(end, endPoint))
        endPoint = end;
    // Above the column's top (negative y) while dragging back, the end snaps to the column's
    // start.
    if (point_.y < 0 && start.paragraph >= 0 && before(endPoint, currPoint))
        endPoint = start;
    // Only an old character selection is extended from its edges; after word or paragraph
    // selections the caret anchor is used.
    const bool charExtend = extending_ && (oldType_ == SelectionChar || oldType_ == SelectionCharTail);
    const bool backward = before(endPoint, charExtend ? oldStart_ : currPoint);
    const textPoint from = backward ? endPoint : (charExtend ? oldStart_ : currPoint);
    const textPoint to = backward ? (charExtend ? oldEnd_ : currPoint) : endPoint;
    const bool atAnchor = same(endPoint, currPoint);
    // The tail comes from extending an old tail selection backward or at the anchor, or from a
    // forward drag into dead space. A point at the anchor on its paragraph's last point keeps an
    // existing tail. On the first event, dead space at the anchor never gets one.
    bool tail = ((backward || atAnchor) && extending_ && oldType_ == SelectionCharTail) || (!backward && dead);
    const TextParagraph* ep = flow_.paragraphAtIndex(endPoint.paragraph);
    if (atAnchor && ep && ep->isLastPoint(&endPoint) && flow_.textSelection_ &&
        flow_.textSelection_->selectionEndType() == SelectionCharTail)
        tail = true;
    if (atAnchor && dead && onMouseDown_)
        tail = false;
    const int t = tail ? SelectionCharTail : SelectionChar;
    if (differs(from, to, t))
        flow_.drawAndSetSelectionType(t, &from, &to, tail, view_, 4);
}

void TextFlow::SelectionDrag::clickWithoutDrag()
{
    const textPoint& currPoint = flow_.currPoint_;
    const textPoint& endPoint = flow_.endPoint_;
    // Acts only when the moving end never left the anchor.
    if (!same(endPoint, currPoint))
        return;
    // In word mode the run around the point is selected; when extending, it joins the old
    // selection on whichever side the press lies.
    if (wordMode_ && !wordDrawn_) {
        textPoint at = endPoint, b{}, en{};
        flow_.wordExtendFor(&at, &b, &en);
        textPoint from = b, to = en;
        if (extending_ && before(endPoint, oldStart_))
            to = oldEnd_;
        else if (extending_)
            from = oldStart_;
        flow_.drawAndSetSelectionType(SelectionWord, &from, &to, false, view_, 5);
    } else if (paragraphMode_ && !paragraphDrawn_) {
        if (const TextParagraph* p = flow_.paragraphAtIndex(currPoint.paragraph)) {
            textPoint from{}, to{};
            p->firstTextPoint(&from);
            p->lastTextPoint(&to);
            // The old selection is joined only when the clicked paragraph differs from the
            // paragraph of the old start or the old end.
            if (extending_) {
                if (before(from, oldStart_) && from.paragraph != oldStart_.paragraph)
                    to = oldEnd_;
                else if (before(oldStart_, from) && oldEnd_.paragraph != from.paragraph)
                    from = oldStart_;
            }
            flow_.drawAndSetSelectionType(SelectionPara, &from, &to, true, view_, 6);
        }
    }
    if (window_)
        window_->flushWindow();
}

void TextFlow::SelectionDrag::end()
{
    // Runs after tracking and also when begin returned false, so the mouse-moved setting is always
    // restored.
    if (window_)
        window_->setAcceptsMouseMovedEvents(acceptedMoves_);
    // The final moving end becomes the flow's current point and is passed to the font panel.
    flow_.setCurrentPoint(&flow_.endPoint_);
    flow_.updateFontPanelFromPoint(&flow_.endPoint_, column_);
    // With no selection, the text cursor is drawn at that point in the view.
    if (!flow_.textSelection_ && view_)
        view_->moveCursorToTextPoint(&flow_.endPoint_, flow_.item(column_, &flow_.endPoint_), false);
    offerAsPrimarySelection(flow_.textSelection_.get());
}

void TextFlow::mouseHandle(const kit::Event& event, DocumentView* view, TextColumn* column)
{
    SelectionDrag drag(*this, view, column);
    // When begin returns false, tracking and clickWithoutDrag are skipped, but end still runs.
    if (drag.begin(event)) {
        // Each event matching the tracking mask goes to step until the loop ends.
        kit::TrackingLoop(TrackingMask)
            .autoscroll(AutoscrollDelay, AutoscrollPeriod)
            .discardOnReentry(ReenteredDiscardMask)
            .run(event, [&](const kit::Event& e) { drag.step(e); });
        drag.clickWithoutDrag();
    }
    drag.end();
}
