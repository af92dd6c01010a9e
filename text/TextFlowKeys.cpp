/*
 * Turns key events into caret moves and edits on a text flow. processKeyEvent drops Command keys
 * and released auto-repeats, translates the event through the services' key map, and either sends
 * a bound editing action to the application's target or passes the key code to processKey.
 * processKey sorts the code into line breaks, deletions, transposition, movement and typed
 * characters. Movement goes through getNewTextPoint, which maps each movement key to a target word
 * and letter. Typing may go on into runTypingBurst, which takes queued plain keys straight from
 * the event queue. The static up/down flag and anchor, and the released-repeat record, are shared
 * by every flow and carry state from one key to the next.
 */
#include "text/TextFlow.h"

#include "appkit/Application.h"
#include "appkit/Cursor.h"
#include "appkit/Event.h"
#include "core/Alert.h"
#include "core/EventState.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "text/DocumentView.h"
#include "text/TextColumn.h"
#include "text/TextDocument.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <algorithm>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

// Set at the end of each processKey that gets past its early returns; while false, the next Up or
// Down takes the caret's current x as its anchor instead of the remembered one.
bool TextFlow::lastKeyWasUpDown_ = false;
// The x that a run of Up/Down keys aims for, so the caret keeps targeting the same x even after
// passing lines whose text ends left of it.
float TextFlow::anchorUpDownLocation_ = 0;

namespace {
// Text key codes.
constexpr std::uint16_t EditingActionCode = 0x0F7A;
// Typed as is; in a burst, Tab with Alternate held becomes AlternateTabCode.
constexpr std::uint16_t TabCode = 9;
constexpr std::uint16_t AlternateTabCode = 11;
constexpr std::uint16_t EnterVariantKey = 0xF7EB;
constexpr std::uint16_t TransposeKey = 0xF7E9;
constexpr std::uint16_t UpKey = 0xF700, DownKey = 0xF701, LeftKey = 0xF702, RightKey = 0xF703;
constexpr std::uint16_t HomeKey = 0xF729, EndKey = 0xF72B, PageUpKey = 0xF72C, PageDownKey = 0xF72D;
constexpr std::uint16_t WordLeftKey = 0xF7E0, WordRightKey = 0xF7E1;
constexpr std::uint16_t ParagraphBackKey = 0xF7E2, ParagraphForwardKey = 0xF7E3;
constexpr std::uint16_t ColumnStartKey = 0xF7E4, FlowStartKey = 0xF7E5, ColumnEndKey = 0xF7E6, FlowEndKey = 0xF7E7;
constexpr std::uint16_t ParagraphStartKey = 0xF7EC, ParagraphEndKey = 0xF7ED;
// The Symbol font's characters arrive as 0x100 plus their code.
constexpr std::uint16_t SymbolBase = 0x100;
// Upper end of the Symbol range accepted by isTypedKey; typeCode subtracts SymbolBase, so
// 0x101..0x1FF become bytes 1..0xFF.
constexpr std::uint16_t SymbolLast = 0x1FF;

// Keys and the mouse's buttons: what a typing burst must not type past.
constexpr unsigned BurstInputMask = kit::KeyDownMask | kit::KeyUpMask | kit::LeftMouseDownMask | kit::LeftMouseUpMask |
                                    kit::RightMouseDownMask | kit::RightMouseUpMask | kit::LeftMouseDraggedMask |
                                    kit::RightMouseDraggedMask;

// Special word codes given to addSpecialWord: the first for Alternate-Return or display text, the
// second for EnterVariantKey in a plain paragraph.
constexpr int LineBreakWord = 202;
constexpr int PageBreakWord = 203;

// True for the listed keys plus the contiguous range WordLeftKey..FlowEndKey (0xF7E0..0xF7E7),
// which covers the word, paragraph back/forward, column and flow keys.
bool isMovementKey(std::uint16_t code)
{
    switch (code) {
    case UpKey: case DownKey: case LeftKey: case RightKey: case HomeKey: case EndKey: case PageUpKey:
    case PageDownKey: case ParagraphStartKey: case ParagraphEndKey:
        return true;
    default:
        return code >= WordLeftKey && code <= FlowEndKey;
    }
}

// Decides which end of the flow counts as already reached in processKey, and which end
// getNewTextPoint clamps to when it finds no target.
bool isBackwardKey(std::uint16_t code)
{
    switch (code) {
    case UpKey: case LeftKey: case HomeKey: case PageUpKey: case WordLeftKey: case ParagraphBackKey:
    case ColumnStartKey: case FlowStartKey: case ParagraphStartKey:
        return true;
    default:
        return false;
    }
}

unsigned currentFlags() { return kit::currentEventModifierFlags(); }

// May return null; dropReleasedRepeats checks for that.
const kit::Event* currentEvent() { return kit::Application::sharedApplication().currentEvent(); }

// A key that was auto-repeating and has been released: its repeats queued
// before the release are dropped, and nothing else is.
struct ReleasedRepeat {
    // Compared exactly with a later event's characters.
    std::u16string characters;
    // Serial of the queued key up; repeats with a smaller serial were generated before the
    // release. Starting at 0, it matches no event until set.
    std::uint64_t beforeSerial = 0;
};
ReleasedRepeat& releasedRepeat()
{
    // Function-local static: one record for the whole program, replaced by each new release.
    static ReleasedRepeat state;
    return state;
}

bool isReleasedRepeat(const kit::Event& e)
{
    const ReleasedRepeat& r = releasedRepeat();
    // All four conditions must hold, so a fresh press of the same key, or a repeat queued after
    // the key up, is still typed.
    return e.type() == kit::EventType::KeyDown && e.isARepeat() && e.serial() < r.beforeSerial
        && e.characters() == r.characters;
}

std::optional<kit::Event> peekKeyEvent(unsigned mask)
{
    // With a distant-past date the call polls and returns at once; the final false leaves the
    // event in the queue, where dequeueKeyEvent, passing true, takes it.
    return kit::Application::sharedApplication().nextEventMatchingMask(mask, kit::Date::distantPast(),
                                                                       kit::EventTrackingRunLoopMode, false);
}

// Removes the key event the burst has just peeked; the burst has already returned if a mouse event
// is in front.
void dequeueKeyEvent()
{
    (void)kit::Application::sharedApplication().nextEventMatchingMask(
        kit::KeyDownMask | kit::KeyUpMask, kit::Date::distantPast(), kit::EventTrackingRunLoopMode, true);
}

std::uint16_t firstKey(const kit::Event& e)
{
    return KeyBindings::firstKeyInString(e.characters());
}
} // namespace

// Tab codes, 32..0xFF and the Symbol range; e.g. 'A' (65) is typed, while 0x100 itself is not,
// since the test is strictly greater.
bool TextFlow::isTypedKey(std::uint16_t code)
{
    return code == TabCode || code == AlternateTabCode || (code >= 32 && code <= 0xFF)
        || (code > SymbolBase && code <= SymbolLast);
}

void TextFlow::dropReleasedRepeats()
{
    // Called for the key being handled: when it is an auto-repeat and a key
    // up is already queued, the repeats of the same key queued before that
    // key up were typed after the user let go.
    const kit::Event* e = currentEvent();
    if (!e || e->type() != kit::EventType::KeyDown || !e->isARepeat())
        return;
    // Only key ups are peeked; whichever one is first sets the cutoff for repeats of this key's
    // characters.
    std::optional<kit::Event> up = peekKeyEvent(kit::KeyUpMask);
    if (!up)
        return;
    // Replaces any earlier record.
    releasedRepeat() = {e->characters(), up->serial()};
}

kit::Object* TextFlow::processKeyEvent(const kit::Event& event, DocumentView* view, TextColumn* column)
{
    // Command combinations are not handled here: they beep and return no object.
    if (event.modifierFlags() & kit::CommandKeyMask) {
        kit::beep();
        return nullptr;
    }
    if (isReleasedRepeat(event))
        return nullptr;
    std::string action;
    const Services* keys = services();
    // Without services the event's first character is used raw; with them, convertKeyEvent may
    // return EditingActionCode and fill action with the action's name.
    const std::uint16_t code = keys ? keys->convertKeyEvent(event, &action) : firstKey(event);
    if (code != EditingActionCode)
        return columnObject(processKey(code, view, column));
    kit::Application& app = kit::Application::sharedApplication();
    // The action goes to whatever target the application finds, and that target's result is
    // returned unchanged.
    if (kit::Receiver* target = app.targetForAction(action))
        return target->performSelector(action, nullptr);
    return nullptr;
}

// A Symbol-range code sets the typing font to Symbol at the current font's size (12 when there is
// none), marks the style single-symbol and adds the low byte: 0x141 adds 0x41. If no Symbol font
// is found the font stays, but single-symbol is still set.
void TextFlow::typeCode(std::uint16_t code, bool ignoreFence)
{
    if (code > SymbolBase) {
        const float size = font() ? font()->pointSize() : 12.0f;
        if (kit::Font* symbol = kit::Font::fontWithName("Symbol", size))
            setCurrentFont(symbol);
        setSingleSymbol(true);
        code = std::uint16_t(code - SymbolBase);
    }
    // Requires currentParagraph_ to be set.
    currentParagraph_->addByte(static_cast<unsigned char>(code), true, ignoreFence);
    markDocumentEdited();
}

// Returns the edited column while it exists and is connected; otherwise the column holding the
// caret, found by item() from firstTextItem_, or firstTextItem_ itself, which may be null.
TextColumn* TextFlow::columnAfterEdit(const kit::WeakLink<TextColumn>& column)
{
    if (TextColumn* alive = column.get(); alive && !alive->isDisconnected())
        return alive;
    textPoint caret{};
    getCurrentTextPoint(&caret);
    TextColumn* holder = item(firstTextItem_, &caret);
    return holder ? holder : firstTextItem_;
}

// Returns true when the caller must redraw in full, because laying out changed a paragraph other
// than the current one; returns false when it stopped at a non-key, a mapped key or a key it does
// not type. lastCode receives each typed code.
bool TextFlow::runTypingBurst(DocumentView* view, const kit::WeakLink<TextColumn>& edited, std::uint16_t* lastCode)
{
    for (;;) {
        // The burst ends at the first queued input that is not a key: a key
        // typed after a click belongs where the click puts the caret.
        std::optional<kit::Event> next = peekKeyEvent(BurstInputMask);
        // An empty queue or a mouse event in front ends the burst and leaves that event queued.
        if (!next || (next->type() != kit::EventType::KeyDown && next->type() != kit::EventType::KeyUp))
            return false;
        // Key ups and released repeats are removed and skipped, so they never reach the normal
        // dispatch.
        if (next->type() == kit::EventType::KeyUp || isReleasedRepeat(*next)) {
            dequeueKeyEvent();
            continue;
        }
        std::uint16_t code = firstKey(*next);
        // A key the user's key map binds is left for the key translation.
        std::uint16_t mapped = code;
        std::string action;
        if (const Services* keys = services(); keys && keys->findKeymappingForEvent(*next, &mapped, &action))
            return false;
        const unsigned flags = next->modifierFlags();
        // Only no modifiers or Shift alone count as plain: Shift+'a' is typed, Control+'a' ends
        // the burst and stays queued.
        const bool plainFlags = flags == 0 || flags == kit::ShiftKeyMask;
        // Excludes 0x7F and everything from SymbolBase up, so Symbol codes end a burst.
        const bool printable = code >= 32 && code < SymbolBase && code != 0x7F;
        // Tab passes whatever modifiers are held; any other key must be plain and printable.
        if (code != TabCode && !(plainFlags && printable))
            return false;
        dequeueKeyEvent();
        if (code == TabCode && (flags & kit::AlternateKeyMask))
            code = AlternateTabCode;
        // Taken before the edit, so the redraw receives the caret's rectangle from before the
        // character went in.
        kit::Rect cursor = view ? view->textCursorRect() : kit::Rect{};
        typeCode(code, true);
        *lastCode = code;
        dropReleasedRepeats();
        // A layout that changed another paragraph ends the burst; the caller then redraws in full.
        if (currentParagraph_->recompute(true) != currentParagraph_)
            return true;
        TextColumn* column = columnAfterEdit(edited);
        _redrawCurrentParagraphInItem(column, view, nullptr, &cursor);
        if (view) {
            textPoint caret{};
            getCurrentTextPoint(&caret);
            view->moveCursorToTextPoint(&caret, column, false);
        }
    }
}

// What is typed after a key took the selection away keeps the look of the
// text it replaced, not of wherever the caret was before the selection.
void TextFlow::deleteSelectionByKey(TextColumn* column, bool recompute)
{
    // The style is read and copied before the delete, which removes the text it belongs to.
    textPoint first = textSelection_->start();
    const StyleChar* at = styleCharAt(&first);
    // A single-symbol style is not carried on; retakeTypingStyle is used instead.
    std::unique_ptr<StyleChar> replaced = at && !at->isSingleSymbol() ? at->copy() : nullptr;
    textSelection_->deleteFromItem(column, recompute, true);
    if (replaced && currentParagraph_)
        takeTypingStyle(currentParagraph_, replaced.get());
    else
        retakeTypingStyle();
}

// Returns the column the caret ends in, through _finishModifyingInView. Order: record the old
// point, classify the key, finish pending layout for movement, defer layout while editing, apply
// the key, then mark the document edited, recompute, set the Up/Down flag and finish.
TextColumn* TextFlow::processKey(std::uint16_t code, DocumentView* view, TextColumn* column)
{
    kit::Cursor::setHiddenUntilMouseMoves(true);
    if (column)
        column->setNeedsRedrawing(true);
    // A layout may take the column's page away (an emptied page at the end).
    const kit::WeakLink<TextColumn> edited(column);
    // Both points are handed to _finishModifyingInView when the key is done.
    textPoint oldPoint{}, newPoint{};
    if (textSelection_)
        oldPoint = textSelection_->start();
    else
        getCurrentTextPoint(&oldPoint);
    bool forceRedraw = true, modified = false, moved = false;
    // Differs from code only after a typing burst has typed later keys.
    std::uint16_t handled = code;
    // Only a key that would take the selection away asks whether it may
    // (a header's marker in it asks the user): moving the caret deletes
    // nothing.
    const bool deletes = code == 10 || code == 13 || code == EnterVariantKey || isTypedKey(code) ||
                         code == TextParagraph::DeleteForwardKey || code == TextParagraph::DeleteBackwardKey;
    // Blocked keys change nothing but still reach the finishing steps.
    const bool blocked = deletes && textSelection_ && !textSelection_->canDelete();
    // Every type but display text is ordinary column text, 0 (a column
    // made without a type) as well as 1.
    const bool display = column && column->textType() == TextColumn::DisplayText;

    // Returns before anything changes, so lastKeyWasUpDown_ keeps its value.
    if (!currentParagraph_) {
        kit::beep();
        return column;
    }
    // Movement may take the caret anywhere: what an earlier key left for
    // later is laid out first. An edit lays out the text it changes and
    // what follows it on screen; the rest waits (drawing lays out what it
    // shows, idle time the rest).
    if (isMovementKey(code)) {
        completeLayout();
        column = columnAfterEdit(edited);
    }
    // While this lives, layOut stops past the paragraph after the edited one and leaves the rest
    // waiting.
    DeferLayout defer(*this);
    if (code == 10 || code == 13 || code == EnterVariantKey) {
        if (!blocked) {
            if (textSelection_)
                deleteSelectionByKey(column, false);
            // Alternate held, or display text, adds a line break inside the paragraph instead of a
            // new paragraph.
            if ((currentFlags() & kit::AlternateKeyMask) || display) {
                currentParagraph_->addSpecialWord(LineBreakWord);
            } else {
                // A table cell takes no page break: Enter ends its line.
                if (code == EnterVariantKey && typeid(*currentParagraph_) == typeid(TextParagraph))
                    currentParagraph_->addSpecialWord(PageBreakWord);
                currentParagraph_->addByte(10);
                currentParagraph_->recompute();
            }
            modified = true;
        }
    } else if (code == TextParagraph::DeleteForwardKey || code == TextParagraph::DeleteBackwardKey) {
        if (!blocked) {
            modified = true;
            if (textSelection_) {
                deleteSelectionByKey(column, true);
            } else {
                kit::Rect cursor = view ? view->textCursorRect() : kit::Rect{};
                // cursorEdit may clear forceRedraw, allowing the redraw to cover only the current
                // paragraph.
                currentParagraph_->cursorEdit(code, &forceRedraw);
                markDocumentEdited();
                if (!forceRedraw) {
                    TextParagraph* laid = currentParagraph_->recompute(true);
                    column = columnAfterEdit(edited);
                    // On this path only the paragraph is redrawn; clearing modified skips the
                    // trailing recompute, and the document is already marked edited.
                    if (laid == currentParagraph_ && !display) {
                        _redrawCurrentParagraphInItem(column, view, nullptr, &cursor);
                        modified = false;
                    } else {
                        forceRedraw = true;
                    }
                }
            }
        }
    } else if (code == TransposeKey) {
        // A selection makes transposing beep; modified is set only when transposeCurrent returns a
        // word.
        if (textSelection_)
            kit::beep();
        else if (TextWord* word = currentWord())
            modified = word->transposeCurrent() != nullptr;
    } else if (isMovementKey(code)) {
        const bool shift = currentFlags() & kit::ShiftKeyMask;
        // currPoint_ is refreshed here because getNewTextPoint reads it for Up and Down.
        getCurrentTextPoint(&currPoint_);
        newPoint = currPoint_;
        textPoint end{};
        // A key toward an end the caret already sits at beeps and returns before anything changes.
        if (isBackwardKey(code) ? EqualTextPoints(&currPoint_, firstTextPoint(&end))
                                : EqualTextPoints(&currPoint_, lastTextPoint(&end))) {
            kit::beep();
            return column;
        }
        if (!textSelection_ || shift) {
            getNewTextPoint(&newPoint, code, column);
            if (!shift) {
                forceRedraw = false;
            } else {
                // atParagraphEnd holds only when the new point landed on the last point of another
                // paragraph while moving forward.
                bool atParagraphEnd = false;
                if (newPoint.paragraph != currPoint_.paragraph)
                    if (const TextParagraph* p = paragraphAtIndex(newPoint.paragraph))
                        atParagraphEnd = p->isLastPoint(&newPoint);
                // Extending keeps the existing selection's anchor, or starts from the caret.
                const textPoint anchor = textSelection_ ? *textSelection_->anchorPoint() : currPoint_;
                if (TextPointCmp(&newPoint, &currPoint_) < 0)
                    atParagraphEnd = false;
                // The end type follows the selection's granularity: word keys keep a word
                // selection, paragraph keys keep a paragraph selection; otherwise character, or
                // paragraph at a paragraph's end.
                const int type = textSelection_ ? textSelection_->selectionEndType() : SelectionNone;
                int endAs = atParagraphEnd ? SelectionPara : SelectionChar;
                if ((code == WordLeftKey || code == WordRightKey) && type == SelectionWord)
                    endAs = atParagraphEnd ? SelectionPara : SelectionWord;
                else if ((code == ParagraphBackKey || code == ParagraphForwardKey) && type == SelectionPara)
                    endAs = SelectionPara;
                selectBetween(&anchor, &newPoint, endAs);
            }
        } else {
            // Without Shift a selection collapses: Left to its start, Right to its end, other keys
            // move from the caret.
            if (code == LeftKey)
                newPoint = textSelection_->start();
            else if (code == RightKey)
                newPoint = textSelection_->end();
            else
                getNewTextPoint(&newPoint, code, column);
            removeSelection();
        }
        // moved keeps the end of processKey from overwriting newPoint.
        setCurrentPoint(&newPoint);
        moved = true;
    } else if (isTypedKey(code)) {
        if (!blocked) {
            kit::Rect cursor = view ? view->textCursorRect() : kit::Rect{};
            bool ignoreFence = true;
            if (textSelection_) {
                // Typing over a word selection respects the fence; over any other selection it
                // ignores it.
                ignoreFence = textSelection_->selectionEndType() != SelectionWord;
                deleteSelectionByKey(column, false);
            } else {
                // With no selection, forceRedraw is cleared so the paragraph-only redraw and the
                // burst can run.
                forceRedraw = false;
            }
            typeCode(code, ignoreFence);
            TextParagraph* laid = currentParagraph_->recompute(true);
            column = columnAfterEdit(edited);
            // The fast path needs layout to stay within this paragraph, ordinary text and no
            // selection deleted.
            if (laid == currentParagraph_ && !display && !forceRedraw) {
                _redrawCurrentParagraphInItem(column, view, nullptr, &cursor);
                if (view) {
                    textPoint caret{};
                    getCurrentTextPoint(&caret);
                    view->moveCursorToTextPoint(&caret, column, false);
                }
                dropReleasedRepeats();
                forceRedraw = runTypingBurst(view, edited, &handled);
            } else {
                forceRedraw = true;
            }
        }
    }

    // Runs for every key path, including ones that changed nothing.
    dropReleasedRepeats();
    if (modified) {
        markDocumentEdited();
        if (currentParagraph_)
            currentParagraph_->recompute();
    }
    if (!moved)
        getCurrentTextPoint(&newPoint);
    // After a burst, handled is a typed code, so the flag is cleared.
    lastKeyWasUpDown_ = handled == UpKey || handled == DownKey;
    return _finishModifyingInView(view, columnAfterEdit(edited), &oldPoint, &newPoint, forceRedraw);
}

// Maps a movement key to a target word and letter, makes that word its paragraph's current word
// and writes tp. Without a target it beeps, clamps tp to the flow's first or last point and
// returns null. Up and Down read currPoint_ and the static anchor.
textPoint* TextFlow::getNewTextPoint(textPoint* tp, std::uint16_t key, TextColumn* column)
{
    TextWord* w = currentWord();
    if (!tp || !currentParagraph_ || !w) {
        kit::beep();
        return nullptr;
    }
    const int ip = w->insertPoint();
    TextWord* target = nullptr;
    int letter = 0;
    // Leaves target null when the column's start paragraph index has no paragraph.
    auto columnStart = [&](const TextColumn* c) {
        if (const TextParagraph* p = paragraphAtIndex(c->startParagraph())) {
            target = p->wordAtIndex(c->startWordOffset());
            letter = c->startLetter();
        }
    };
    // The end of the flow: the last word of the last paragraph, at its length.
    auto lastOfLast = [&] {
        if (const TextParagraph* p = lastParagraph())
            if ((target = p->lastWord()))
                letter = target->length();
    };
    // Hits the caret's line at x, one point below the top of the caret's first rectangle; rects
    // has at least one element, so rects[0] exists even when the word reports no pieces.
    auto lineEnd = [&](float x) {
        std::vector<kit::Rect> rects(std::size_t(std::max<int>(w->numWordPieces(), 1)));
        w->getSelectionRects(rects.data(), ip, ip);
        int at = 0;
        bool dead = false;
        target = currentParagraph_->hitWordAtPoint(&at, column, {x, rects[0].origin.y + 1.0f}, &dead);
        letter = at;
    };

    switch (key) {
    case LeftKey:
        if (ip > 0) {
            target = w;
            // A special word is stepped over whole: Left from inside it lands at letter 0.
            letter = w->isSpecial() ? 0 : ip - 1;
        } else {
            // previousWord also supplies the letter.
            target = previousWord(w, &letter);
        }
        break;
    case RightKey:
        if (ip < w->length()) {
            target = w;
            letter = w->isSpecial() ? w->length() : ip + 1;
        } else {
            // Invisible words are skipped; letter 0 puts the caret at the found word's start.
            for (target = nextWord(w); target && !target->isVisible(); target = nextWord(target)) {
            }
            letter = 0;
        }
        break;
    case UpKey:
    case DownKey: {
        TextColumn* holder = nullptr;
        const kit::Point xy = getXYFromTextPoint(&currPoint_, column, &holder);
        // Taken only on the first Up/Down of a run.
        if (!lastKeyWasUpDown_)
            anchorUpDownLocation_ = xy.x;
        textPoint at = *tp;
        arrowUpDown(&at, {anchorUpDownLocation_, xy.y}, key);
        if (const TextParagraph* p = paragraphAtIndex(at.paragraph)) {
            target = p->wordAtIndex(at.word);
            letter = at.letter;
        }
        break;
    }
    case HomeKey:
        // Home aims at x 0 and End at the column's frame width, both on the caret's line.
        if (column)
            lineEnd(0);
        break;
    case EndKey:
        if (column)
            lineEnd(column->frame().size.width);
        break;
    case PageUpKey:
        if (column) {
            const TextColumn* from = column;
            // Page Up inside a column goes to that column's start; already at its start, it goes
            // to the previous column's start.
            if (EqualTextPoints(tp, &column->startPoint()) && column->prevColumn())
                from = column->prevColumn();
            columnStart(from);
        }
        break;
    case PageDownKey:
        // On the last column, Page Down goes to the end of the flow.
        if (column && column->nextColumn())
            columnStart(column->nextColumn());
        else
            lastOfLast();
        break;
    case WordLeftKey:
        // letter stays 0, so word moves land at a word's start; Word Left inside a word goes to
        // its own start.
        target = ip > 0 ? w : previousWord(w);
        while (target && (!target->isVisible() || target->length() == 0))
            target = previousWord(target);
        break;
    case WordRightKey:
        for (target = nextWord(w); target && (!target->isVisible() || target->length() == 0);
             target = nextWord(target)) {
        }
        break;
    case ParagraphBackKey: {
        // At a paragraph's very start, go to the previous paragraph's start; otherwise to this
        // paragraph's start.
        const TextParagraph* p = tp->word == 0 && tp->letter == 0 ? previousParagraph(currentParagraph_)
                                                                  : currentParagraph_;
        target = p ? p->firstWord() : nullptr;
        break;
    }
    case ParagraphForwardKey: {
        const TextParagraph* p = nextParagraph(currentParagraph_);
        target = p ? p->firstWord() : nullptr;
        break;
    }
    case ColumnStartKey:
        if (column)
            columnStart(column);
        break;
    case ColumnEndKey:
        if (column) {
            const TextParagraph* p = paragraphAtIndex(column->endParagraph());
            // An end word offset of -1 is taken as the column ending before paragraph p, so the
            // target is the previous paragraph's last word.
            if (p && column->endWordOffset() == -1) {
                p = previousParagraph(p);
                target = p ? p->lastWord() : nullptr;
            } else if (p) {
                target = p->wordAtIndex(column->endWordOffset());
            }
            if (target)
                letter = column->endLetter() == -1 ? target->length() : column->endLetter();
        }
        break;
    case FlowStartKey:
        target = firstParagraph() ? firstParagraph()->firstWord() : nullptr;
        break;
    case FlowEndKey:
        lastOfLast();
        break;
    case ParagraphStartKey:
        target = currentParagraph_->firstWord();
        break;
    case ParagraphEndKey:
        if ((target = currentParagraph_->lastWord()))
            letter = target->length();
        break;
    default:
        break;
    }

    // The target must belong to a paragraph of this flow; otherwise the beep-and-clamp path runs.
    TextParagraph* paragraph = target ? target->paragraph() : nullptr;
    const int p = indexOfParagraph(paragraph);
    if (!target || p < 0) {
        kit::beep();
        if (isBackwardKey(key))
            firstTextPoint(tp);
        else
            lastTextPoint(tp);
        return nullptr;
    }
    // Only a different word is made current; staying in w leaves its paragraph as it is.
    if (target != w)
        paragraph->setCurrentWord(target);
    return setTextPoint(tp, p, paragraph->indexOfWord(target), letter);
}
