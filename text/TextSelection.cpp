// The selection model: making a selection, walking its words, the lists it
// builds for copying, membership tests, and its stored form.

#include "text/TextSelection.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "text/TextColumn.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

const char ZYNSmartLeft[10] = {' ', '\x80', '\n', '(', '\t', '[', '\xD0', '"', '\'', 0};
const char ZYNSmartRight[15] = {' ', '\x80', '\n', ')', '\t', ']', '.', ',', ';', ':', '?', '\'', '!', '"', 0};


namespace {

// Raises the archiver's inconsistency exception with the reason after a fixed prefix. It never
// returns, so each check in initWithCoder stops the read right there.
[[noreturn]] void damaged(const std::string& why)
{
    kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "damaged selection: " + why);
}

// Orders text points by paragraph, then word, then letter. For example, {2,0,5} comes before
// {2,1,0}, because the word index decides before the letters are compared.
bool before(const textPoint& a, const textPoint& b)
{
    if (a.paragraph != b.paragraph)
        return a.paragraph < b.paragraph;
    if (a.word != b.word)
        return a.word < b.word;
    return a.letter < b.letter;
}

bool samePoint(const textPoint& a, const textPoint& b)
{
    return a.paragraph == b.paragraph && a.word == b.word && a.letter == b.letter;
}

} // namespace

TextSelection::TextSelection() = default;

// Break words made by _buildWordList point back at real paragraphs; those back pointers are
// cleared before the words go with the selection.
TextSelection::~TextSelection()
{
    for (const auto& word : paraBreakList_)
        word->setParagraph(nullptr);
}

void TextSelection::initialize()
{
    TextFlow::initialize();
    kit::registerClass<TextSelection>("TextSelection");
}

// ---- Class functions.

const char* TextSelection::selType(int type)
{
    // Each of the five known end types has a fixed name, and any other value gives
    // "Bogus_SelType", so the result is never null.
    switch (type) {
    case SelectionNone:
        return "-1";
    case SelectionChar:
        return "CHAR";
    case SelectionPara:
        return "PARA";
    case SelectionWord:
        return "WORD";
    case SelectionCharTail:
        return "CHAR_TAIL";
    case SelectionWordTail:
        return "WORD_TAIL";
    default:
        return "Bogus_SelType";
    }
}

int TextSelection::selTypeWithTail(int type)
{
    // Para, CharTail and WordTail are the ends that carry a paragraph break. isEmpty, placePoints
    // and _buildWordList use this to let two equal points still select something.
    return type == SelectionPara || type == SelectionCharTail || type == SelectionWordTail ? 1 : 0;
}

bool TextSelection::inMainBody(const TextFlow* flow)
{
    // True only when the flow's first text column exists, has a name, and that name is "MainText";
    // a null flow, column or name gives false.
    const TextColumn* first = flow ? flow->firstTextItem() : nullptr;
    return first && first->name() && *first->name() == "MainText";
}

const char* TextSelection::charForIndex(const TextWord* word, unsigned index)
{
    // An empty word yields its text pointer for any index, so a caret in it still points
    // somewhere. An index past a non-empty word's end gives null.
    if (!word)
        return nullptr;
    if (word->length() == 0)
        return word->text();
    if (index < unsigned(word->length()))
        return word->text() + index;
    return nullptr;
}

bool TextSelection::isCharAPasteFence(int endType, char c)
{
    // Both sets end in a zero and strchr matches a zero against that terminator, so a zero
    // character is refused first rather than counting as a fence.
    if (c == 0)
        return false;
    // A CharTail end is checked against the left set; every other end type uses the right set.
    const char* set = endType == SelectionCharTail ? ZYNSmartLeft : ZYNSmartRight;
    return std::strchr(set, c) != nullptr;
}

// ---- Making and clearing.

void TextSelection::dropLists()
{
    // Clearing listsBuilt_ makes the next _buildWordList build the lists again from the current
    // points.
    for (const auto& word : paraBreakList_)
        word->setParagraph(nullptr);
    paraBreakList_.clear();
    wordList_.clear();
    paragraphList_.clear();
    listsBuilt_ = false;
}

void TextSelection::empty()
{
    // Resets to no selection: default points, end type None and every flag off. flow_ keeps
    // whatever it held.
    dropLists();
    textPointsFlipped_ = endOfFlow_ = endWithParaBreak_ = false;
    endType_ = SelectionNone;
    start_ = end_ = textPoint{};
}

bool TextSelection::selectBetween(const textPoint* a, const textPoint* b, TextFlow* flow, bool endWithParaBreak)
{
    if (!a || !b)
        return false;
    empty();
    flow_ = flow;
    setEndWithParaBreak(endWithParaBreak);
    // A break makes the end type Para, which also lets equal points select in placePoints; without
    // one the end is Char.
    endType_ = endWithParaBreak ? SelectionPara : SelectionChar;
    return placePoints(*a, *b, endType_ == SelectionPara);
}

bool TextSelection::selectBetween(const textPoint* a, const textPoint* b, TextFlow* flow, int endAs, bool drawTail)
{
    (void)drawTail;
    if (!a || !b)
        return false;
    empty();
    flow_ = flow;
    // Only a tail type sets the break flag here; otherwise it stays false, as empty() left it.
    if (selTypeWithTail(endAs))
        setEndWithParaBreak(true);
    endType_ = endAs;
    if (flow) {
        textPoint last;
        flow->lastTextPoint(&last);
        // True only when b is exactly the flow's last text point. _buildWordList then drops a
        // trailing break that has no paragraph after it.
        endOfFlow_ = samePoint(*b, last);
    }
    return placePoints(*a, *b, selTypeWithTail(endAs));
}

bool TextSelection::placePoints(const textPoint& a, const textPoint& b, bool equalPointsSelect)
{
    // With equalPointsSelect, equal points are kept and count as a selection: a caret that still
    // takes a paragraph break. Otherwise the points are sorted so start_ never follows end_; the
    // flag records a swap, and equal points return false.
    if (samePoint(a, b) && equalPointsSelect) {
        start_ = a;
        end_ = b;
        return true;
    }
    if (before(b, a)) {
        start_ = b;
        end_ = a;
        textPointsFlipped_ = true;
    } else {
        start_ = a;
        end_ = b;
    }
    return !samePoint(a, b);
}

// ---- Reading.

bool TextSelection::isEmpty() const { return samePoint(start_, end_) && !selTypeWithTail(endType_); }

bool TextSelection::containsTextPoint(const textPoint* point) const
{
    return point && TextPointCmp(&start_, point) <= 0 && TextPointCmp(point, &end_) <= 0;
}

bool TextSelection::containsItem(TextColumn* item) const
{
    if (isEmpty() || !flow_)
        return false;
    // The walk runs along the column chain from the column holding the start point. Meeting item
    // before the end column means the selection reaches it; meeting the end column first means it
    // does not.
    TextColumn* startItem = flow_->item(item, &start_);
    TextColumn* endItem = flow_->item(item, &end_);
    if (!startItem)
        return false;
    // Counting alone would give up on a long chain; past the guard the
    // columns are remembered, so only a chain that comes back on itself
    // stops the walk.
    std::unordered_set<const TextColumn*> seen;
    int steps = 0;
    for (TextColumn* at = startItem; at; at = at->nextColumn()) {
        if (at == item)
            return true;
        if (at == endItem)
            return false;
        // Columns are recorded only once MaxChainSteps is passed, and insert reports false for one
        // already recorded. The first column met twice after that proves a loop.
        if (++steps > MaxChainSteps && !seen.insert(at).second) {
            std::fputs("infinite loop: TextSelection containsItem\n", stderr);
            return false;
        }
    }
    return false;
}

void TextSelection::walkWords(const std::function<bool(TextWord*)>& fn) const
{
    // Equal points give no words unless the end type is Para, where a caret still selects.
    if (!flow_ || (samePoint(start_, end_) && endType_ != SelectionPara))
        return;
    const TextWord* leftOut = wordLeftOut();
    int p = start_.paragraph;
    // A negative start word index is read as the paragraph's first word.
    int w = std::max(start_.word, 0);
    const TextParagraph* paragraph = flow_->paragraphAtIndex(p);
    while (paragraph) {
        if (TextWord* word = paragraph->wordAtIndex(w))
            if (word != leftOut && !fn(word))
                return;
        // Checked after the visit, so the word at the end point is itself visited unless it is the
        // word left out.
        if (end_.paragraph <= p && end_.word <= w)
            return;
        // Past a paragraph's last word the walk moves to the next paragraph's first; a missing
        // paragraph ends it.
        if (++w >= paragraph->wordCount()) {
            w = 0;
            paragraph = flow_->paragraphAtIndex(++p);
        }
    }
}

const TextWord* TextSelection::wordLeftOut() const
{
    // Whole paragraphs go with every word they hold.
    if (!flow_ || end_.letter > 0 || (endType_ == SelectionPara && start_.word == 0 && start_.letter == 0))
        return nullptr;
    const TextParagraph* first = flow_->paragraphAtIndex(start_.paragraph);
    const TextParagraph* last = flow_->paragraphAtIndex(end_.paragraph);
    const TextWord* word = last ? last->wordAtIndex(end_.word) : nullptr;
    // A plain word stays listed with none of its letters: pasted, that
    // empty word keeps the pasted words apart from the text they go before.
    if (!word || !word->isSpecial())
        return nullptr;
    // A special word at the end with none of its letters taken is left out, unless it is also the
    // start word: a selection of that one word keeps it.
    return word != (first ? first->wordAtIndex(start_.word) : nullptr) ? word : nullptr;
}

textPoint TextSelection::listEnd() const
{
    // When the end word is left out, the list ends after the last letter of the word before it.
    // For example, end {4,3,0} becomes {4,2,n}, where n is word 2's length.
    if (end_.word <= 0 || !wordLeftOut())
        return end_;
    const TextParagraph* paragraph = flow_->paragraphAtIndex(end_.paragraph);
    const TextWord* before = paragraph ? paragraph->wordAtIndex(end_.word - 1) : nullptr;
    return {end_.paragraph, end_.word - 1, before ? before->length() : 0};
}

bool TextSelection::containsSpecialWordType(int type) const
{
    bool found = false;
    walkWords([&](TextWord* word) {
        // Returning false at the first match ends walkWords, so found keeps that true value.
        found = word->isSpecialType(type);
        return !found;
    });
    return found;
}

std::vector<TextWord*> TextSelection::embeddedGraphicsList() const
{
    std::vector<TextWord*> graphics;
    walkWords([&](TextWord* word) {
        if (word->isSpecialType(TextWordGraphic))
            graphics.push_back(word);
        return true;
    });
    return graphics;
}

TextWord* TextSelection::countObjectLinks(int* count) const
{
    int n = 0;
    TextWord* last = nullptr;
    walkWords([&](TextWord* word) {
        auto* special = dynamic_cast<TextWordSpecial*>(word);
        // Only specials with a non-zero item serial number count. The walk stops once two are
        // found, so count ends as 0, 1 or 2 and the result is the last one seen.
        if (special && special->itemSerialNumber().value_or(0) != 0) {
            last = word;
            ++n;
        }
        return n < 2;
    });
    if (count)
        *count = n;
    return last;
}

const std::vector<TextWord*>* TextSelection::_buildWordList()
{
    if (isEmpty())
        return nullptr;
    // Built once and cached until dropLists. The flag is set before building, so a flow lacking
    // the start paragraph still leaves an empty list marked built.
    if (listsBuilt_)
        return &wordList_;
    listsBuilt_ = true;
    TextParagraph* paragraph = flow_ ? flow_->paragraphAtIndex(start_.paragraph) : nullptr;
    if (!paragraph)
        return &wordList_;
    // Each break is a new special word owned by paraBreakList_ and pointed at its paragraph;
    // wordList_ holds only its raw pointer.
    auto breakFor = [this](TextParagraph* owner) {
        auto word = std::make_unique<TextWordSpecial>(TextWordParagraphEnd);
        word->setParagraph(owner);
        wordList_.push_back(word.get());
        paraBreakList_.push_back(std::move(word));
    };
    paragraphList_.push_back(paragraph);
    const TextWord* leftOut = wordLeftOut();
    int p = start_.paragraph;
    int w = std::max(start_.word, 0);
    for (;;) {
        const int count = paragraph->wordCount();
        if (w < count && paragraph->wordAtIndex(w) != leftOut)
            wordList_.push_back(paragraph->wordAtIndex(w));
        // A tail end on its paragraph's last word adds that paragraph's break before the end check
        // stops the loop.
        if (w == count - 1 && p == end_.paragraph && w == end_.word && selTypeWithTail(endType_))
            breakFor(paragraph);
        if (end_.paragraph <= p && end_.word <= w)
            break;
        if (++w >= count) {
            // The break between two selected paragraphs is always taken.
            breakFor(paragraph);
            w = 0;
            paragraph = flow_->paragraphAtIndex(++p);
            if (!paragraph)
                break;
            paragraphList_.push_back(paragraph);
        }
    }
    // The flow's last paragraph has no break to copy.
    if (endOfFlow_ && endType_ == SelectionPara && !paraBreakList_.empty() &&
        !wordList_.empty() && wordList_.back() == paraBreakList_.back().get()) {
        // The break is detached as well as removed, as dropLists would do.
        wordList_.pop_back();
        paraBreakList_.back()->setParagraph(nullptr);
        paraBreakList_.pop_back();
    }
    return &wordList_;
}

TextSelection* TextSelection::printSelection(int tag)
{
    // Prints the direction, both points, the end type and flags, and returns this so calls can be
    // chained.
    std::printf("SEL:%d %s, {%d,%d,%d; %d,%d,%d} %s Tail? %s EOF? %s\n", tag, textPointsFlipped_ ? "BWD" : "FWD",
                start_.paragraph, start_.word, start_.letter, end_.paragraph, end_.word, end_.letter,
                selType(endType_), endWithParaBreak_ ? "YES" : "NO", endOfFlow_ ? "YES" : "NO");
    return this;
}

// ---- Stored form.

void TextSelection::encodeWithCoder(kit::Coder& coder) const
{
    // Writing builds the lists it writes; they are the selection's cache.
    const_cast<TextSelection*>(this)->_buildWordList();
    // An empty selection leaves the lists unbuilt, and two nulls stand in their place.
    // initWithCoder reads them back as absent arrays.
    if (listsBuilt_) {
        coder.encodeArray(std::vector<const kit::Object*>(paragraphList_.begin(), paragraphList_.end()));
        coder.encodeArray(std::vector<const kit::Object*>(wordList_.begin(), wordList_.end()));
    } else {
        coder.encodeObject(nullptr);
        coder.encodeObject(nullptr);
    }
    // The end of what the list holds: a copy knows nothing of a word left out.
    const textPoint end = listEnd();
    // The order of writes must match initWithCoder's reads: both arrays, then start, end and the
    // three chars.
    coder.encodeValuesOfObjCTypes("iii", start_.paragraph, start_.word, start_.letter);
    coder.encodeValuesOfObjCTypes("iii", end.paragraph, end.word, end.letter);
    const char type = static_cast<char>(endType_);
    const char flipped = textPointsFlipped_ ? 1 : 0;
    const char eof = endOfFlow_ ? 1 : 0;
    coder.encodeValuesOfObjCTypes("ccc", type, flipped, eof);
}

kit::Object* TextSelection::initWithCoder(kit::Coder& coder)
{
    const std::optional<std::vector<kit::Object*>> paragraphs = coder.decodeArray();
    const std::optional<std::vector<kit::Object*>> words = coder.decodeArray();
    coder.decodeValuesOfObjCTypes("iii", &start_.paragraph, &start_.word, &start_.letter);
    coder.decodeValuesOfObjCTypes("iii", &end_.paragraph, &end_.word, &end_.letter);
    signed char type = 0;
    char flipped = 0, eof = 0;
    coder.decodeValuesOfObjCTypes("ccc", &type, &flipped, &eof);
    // The points are already set from the stream, but the reversed order is refused before the
    // type and flags are taken.
    if (before(end_, start_))
        damaged("its end comes before its start");
    endType_ = type;
    endWithParaBreak_ = selTypeWithTail(endType_) != 0;
    textPointsFlipped_ = flipped != 0;
    endOfFlow_ = eof != 0;

    // No searches of the lists: a selection may hold many words and lines.
    for (kit::Object* object : paragraphs.value_or(std::vector<kit::Object*>{})) {
        if (!dynamic_cast<TextParagraph*>(object))
            damaged("a " + (object ? object->className() : std::string("nil")) + " in its paragraph list");
        // Each stored paragraph is claimed into ownedParagraphs_, and paragraphList_ holds the
        // same pointers unowned.
        ownedParagraphs_.push_back(coder.claim<TextParagraph>(object));
        paragraphList_.push_back(ownedParagraphs_.back().get());
    }
    // The words come in the order of their paragraphs, so a cursor finds
    // each one's paragraph; a set is made only for a list out of that order.
    std::size_t cursor = 0;
    std::unordered_set<const TextParagraph*> listed;
    auto isListed = [&](const TextParagraph* paragraph) {
        // Only the paragraph at the cursor and the one after it are tried, so words in paragraph
        // order cost constant time each. Only a miss builds the set of all listed paragraphs, and
        // only once.
        for (std::size_t k = cursor; k < paragraphList_.size() && k <= cursor + 1; ++k)
            if (paragraphList_[k] == paragraph) {
                cursor = k;
                return true;
            }
        if (listed.empty())
            listed.insert(paragraphList_.begin(), paragraphList_.end());
        return listed.contains(paragraph);
    };
    for (kit::Object* object : words.value_or(std::vector<kit::Object*>{})) {
        auto* word = dynamic_cast<TextWord*>(object);
        if (!word)
            damaged("a " + (object ? object->className() : std::string("nil")) + " in its word list");
        // A word that its listed paragraph actually holds is owned through that paragraph. Any
        // other word is claimed and owned here.
        const bool held = word->paragraph() && isListed(word->paragraph()) &&
                          word->paragraph()->indexOfWord(word) >= 0;
        // A second entry of the same word is refused by its second claim.
        if (!held)
            ownedWords_.push_back(coder.claim<TextWord>(object));
        wordList_.push_back(word);
    }
    // The lists count as built if either array was stored; two nulls leave them to be built from
    // the points.
    listsBuilt_ = paragraphs.has_value() || words.has_value();
    return this;
}
