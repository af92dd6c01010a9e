/*
 * Implements a paragraph as an ordered list of owned words, with its own paragraph style, the
 * columns it runs through, and the caret's current word. Words are kept in one of two forms: a
 * packed form made by packWords, or a word list rebuilt by unpackWords, and the flow is told of
 * each switch. The word methods read the list through ownWords(). Insertions and removals keep a
 * lazily filled index of styled words valid through noteWordsChangedFrom, while setDirty clears
 * laid-out lines and asks the flow to lay out again from this paragraph. Text points are
 * (paragraph, word, letter) triples, stepped forwards and backwards with wrap-around at the flow's
 * ends, and autonumbering adds a special word at the front when the style's level is non-zero.
 */
#include "text/TextParagraph.h"

#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/PackedWords.h"
#include "text/TextColumn.h"
#include "text/TextFlow.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cstdio>
#include <functional>

TextParagraph::PrepareForAddByteHook& TextParagraph::prepareForAddByteHook()
{
    // One hook shared by all paragraphs, created on first use.
    static PrepareForAddByteHook hook;
    return hook;
}

TextParagraph::TextParagraph()
    : paragraphStyle_(std::make_unique<StyleParagraph>())
{
    paragraphStyle_->setLeading(111110.0f); // automatic leading
}

TextParagraph::TextParagraph(kit::ForDecodingTag)
    : paragraphStyle_(std::make_unique<StyleParagraph>(kit::ForDecoding))
{
    paragraphStyle_->setLeading(111110.0f); // automatic leading
}

TextParagraph::~TextParagraph()
{
    // The words let go of the paragraph before any is freed: none may reach
    // it, or a sibling already freed, from its destructor.
    if (passNoted_ && flow_)
        flow_->forgetUnpacked(*this);
    currentWord_ = nullptr;
    // Moving the list out empties wordList_ before any word is freed; the words are freed when
    // this local vector ends, each with its paragraph already cleared.
    std::vector<std::unique_ptr<TextWord>> words = std::move(wordList_);
    wordList_.clear();
    for (const auto& word : words)
        word->setParagraph(nullptr);
}

bool TextParagraph::packWords()
{
    // An already packed paragraph returns true at once; a failed pack keeps the word list and
    // returns false.
    if (packed_)
        return true;
    packed_ = PackedWords::pack(wordList_, *this, currentWord_);
    if (!packed_)
        return false;
    // The packed form was given the current word, and unpackWords hands it back. The lookup cache
    // and styled-word index restart from word 0, and the flow is flagged as holding packed words.
    currentWord_ = nullptr;
    lastFoundWord_ = 0;
    noteWordsChangedFrom(0);
    if (flow_)
        flow_->packsWords_ = true;
    return true;
}

// Valid only while packed_ is set.
int TextParagraph::packedWordCount() const { return int(packed_->wordCount()); }

// Precondition: packed_ is set. The method is const so readers can unpack on demand, which means
// the members it sets are mutable. The flow is told how many words came back.
void TextParagraph::unpackWords() const
{
    std::vector<std::unique_ptr<TextWord>> words;
    TextWord* caret = packed_->unpack(words, const_cast<TextParagraph&>(*this));
    wordList_ = std::move(words);
    currentWord_ = caret;
    packed_.reset();
    if (flow_)
        flow_->noteUnpacked(const_cast<TextParagraph&>(*this), wordList_.size());
}

void TextParagraph::audit(int x) const
{
    (void)x;
    std::printf("\t\tTextPara %p has %d words at %6.0f, %6.0f\n", static_cast<const void*>(this), wordCount(),
                double(box_.origin.x), double(box_.origin.y));
}

void TextParagraph::setParagraphStyle(std::unique_ptr<StyleParagraph> style)
{
    // A null style is ignored and the current style is kept. A new style clears the laid-out lines
    // but does not mark the paragraph dirty.
    if (style) {
        paragraphStyle_ = std::move(style);
        laidLines_.clear();
    }
}

StyleChar* TextParagraph::charStyle() const { return paragraphStyle_->charStyle(); }

kit::Font* TextParagraph::font() const { return paragraphStyle_->font(); }

bool TextParagraph::ligatures() const { return paragraphStyle_->ligatures(); }

short TextParagraph::autonumberLevel() const { return paragraphStyle_->autonumberLevel(); }

// ---- Columns.

void TextParagraph::setFirstItem(TextColumn* item)
{
    // Setting the same column again does nothing, so the paragraph is not dirtied again; a new
    // column becomes the first, last and current column.
    if (item == firstItem_)
        return;
    firstItem_ = lastItem_ = currentItem_ = item;
    setDirty(true);
}

void TextParagraph::forgetItem(const TextColumn* item)
{
    // Clears each of the six column fields that points at item, so none keeps pointing at a column
    // that is gone.
    for (TextColumn** field : {&currentItem_, &firstItem_, &lastItem_, &prevParaLastItem_, &firstDirtyItem_,
                             &lastDirtyItem_})
        if (*field == item)
            *field = nullptr;
}

void TextParagraph::forgetItems(std::span<const TextColumn* const> sorted)
{
    // sorted must be in std::less pointer order, as binary_search needs.
    for (TextColumn** field : {&currentItem_, &firstItem_, &lastItem_, &prevParaLastItem_, &firstDirtyItem_,
                             &lastDirtyItem_})
        if (*field && std::binary_search(sorted.begin(), sorted.end(), *field, std::less<>()))
            *field = nullptr;
}

float TextParagraph::lastY() const
{
    // A paragraph ending in a hard page break runs to the bottom of its last column, so it reports
    // that column's height instead of its own box height.
    if (endsWithHardPage_ && lastItem_)
        return lastItem_->frame().size.height;
    return box_.size.height;
}

float TextParagraph::lastEffectiveY() const { return lastY(); }

float TextParagraph::lowestAvailableY() const
{
    const TextParagraph* previous = flow_ ? flow_->previousParagraph(this) : nullptr;
    // The first paragraph, or one with no flow, starts at 0.
    return previous && previous != this ? previous->lastEffectiveY() : 0.0f;
}

// ---- Dirty marking.

void TextParagraph::setDirty(bool flag)
{
    // Clearing the flag only resets dirty_. Setting it also resets ordinal_ to -1, drops the
    // laid-out lines and asks the flow to lay out again from this paragraph's index.
    dirty_ = flag;
    if (flag) {
        ordinal_ = -1;
        laidLines_.clear();
        if (flow_)
            flow_->noteLayoutNeededFrom(flow_->indexOfParagraph(this));
    }
}

void TextParagraph::setDirtyIfParagraphStyle(const StyleParagraph* style)
{
    // Only a clean paragraph holding that exact style object is dirtied, so each such paragraph is
    // marked once.
    if (!dirty_ && paragraphStyle_.get() == style)
        setDirty(true);
}

// ---- Words.

int TextParagraph::indexOfWord(const TextWord* word) const
{
    // A word that belongs to another paragraph gives -1 without a search.
    if (!word || word->paragraph() != this)
        return -1;
    const auto& list = ownWords();
    // The last found index and the one after it are tried first, so walking word by word takes
    // constant time. Example: lastFoundWord_ is 4 and word 5 is found here; otherwise a full scan
    // caches the hit.
    for (std::size_t i = lastFoundWord_; i < list.size() && i <= lastFoundWord_ + 1; ++i)
        if (list[i].get() == word)
            return int(lastFoundWord_ = i);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == word)
            return int(lastFoundWord_ = i);
    return -1;
}


TextWord* TextParagraph::nextWord(const TextWord* word) const
{
    // A word not in this paragraph gives null.
    const int at = indexOfWord(word);
    return at < 0 ? nullptr : wordAtIndex(at + 1);
}

TextWord* TextParagraph::previousWord(const TextWord* word) const
{
    const int at = indexOfWord(word);
    return at < 0 ? nullptr : wordAtIndex(at - 1);
}

bool TextParagraph::isEmpty() const
{
    // No words, or a single non-special word of length 0, counts as empty; any second word makes
    // the paragraph non-empty.
    const auto& list = ownWords();
    if (list.empty())
        return true;
    if (list.size() > 1)
        return false;
    const TextWord* only = list.front().get();
    return !only->isSpecial() && only->length() == 0;
}

TextWord* TextParagraph::addWord(std::unique_ptr<TextWord> word, const TextWord* after)
{
    if (!word)
        return nullptr;
    // A null after, or one not in this paragraph, appends at the end.
    const int at = after ? indexOfWord(after) : -1;
    return insertWord(std::move(word), at >= 0 ? at + 1 : wordCount());
}

TextWord* TextParagraph::insertWord(std::unique_ptr<TextWord> word, int index)
{
    if (!word)
        return nullptr;
    // Out-of-range indexes are clamped, so -1 inserts first and a large index appends.
    index = std::clamp(index, 0, wordCount());
    TextWord* added = word.get();
    auto& list = ownWords();
    list.insert(list.begin() + index, std::move(word));
    noteWordsChangedFrom(index);
    added->insertInParagraph(this);
    added->setParagraph(this);
    return added;
}

void TextParagraph::insertWords(std::vector<std::unique_ptr<TextWord>> words, int index)
{
    // Null entries are dropped first, so the index range below covers only real inserted words.
    std::erase(words, nullptr);
    index = std::clamp(index, 0, wordCount());
    auto& list = ownWords();
    list.insert(list.begin() + index, std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
    noteWordsChangedFrom(index);
    for (std::size_t k = std::size_t(index); k < std::size_t(index) + words.size(); ++k) {
        list[k]->insertInParagraph(this);
        list[k]->setParagraph(this);
    }
}

std::unique_ptr<TextWord> TextParagraph::removeWord(const TextWord* word)
{
    const int at = indexOfWord(word);
    if (at < 0)
        return nullptr;
    TextWord* w = ownWords()[std::size_t(at)].get();
    TextWord* next = wordAtIndex(at + 1);
    // The style in force after the word keeps applying to the next word.
    if (w->hasStyles() && next && !next->styleAt(0)) {
        auto& styles = w->createStylesIfNeeded();
        for (int i = std::min<int>(w->textLength(), int(styles.size()) - 1); i >= 0; --i)
            if (styles[std::size_t(i)]) {
                next->addCharStyle(std::move(styles[std::size_t(i)]), 0);
                break;
            }
    }
    // The caret goes to the start of the next word, else to the end of the previous word, else to
    // no word.
    if (currentWord() == w) {
        if (next) {
            setCurrentWord(next);
            next->setInsertToStart();
        } else if (TextWord* previous = wordAtIndex(at - 1)) {
            setCurrentWord(previous);
            previous->setInsertToEnd();
        } else {
            setCurrentWord(nullptr);
        }
    }
    // The word leaves the document before its paragraph is cleared; the caller owns the returned
    // word.
    w->removeFromDocument(flow_ ? flow_->document() : nullptr);
    w->setParagraph(nullptr);
    auto& list = ownWords();
    std::unique_ptr<TextWord> removed = std::move(list[std::size_t(at)]);
    list.erase(list.begin() + at);
    noteWordsChangedFrom(at);
    return removed;
}

int TextParagraph::lastStyledWordAtOrBefore(int index) const
{
    // Packed words hold no styles: asked of a long document's every
    // paragraph, this must not make them.
    if (index < 0 || packed_)
        return -1;
    const auto& list = ownWords();
    const std::size_t through = std::min(std::size_t(index) + 1, list.size());
    // styledScanned_ marks how far the list has been scanned, and styledWords_ holds the styled
    // indexes found, in ascending order. Each call scans only new words up to index. Example:
    // styled words at 2 and 7 give 2 for index 5 and -1 for index 1.
    for (; styledScanned_ < through; ++styledScanned_)
        if (list[styledScanned_]->hasStyles())
            styledWords_.push_back(int(styledScanned_));
    const auto after = std::upper_bound(styledWords_.begin(), styledWords_.end(), index);
    return after == styledWords_.begin() ? -1 : *(after - 1);
}

void TextParagraph::noteWordsChangedFrom(int index) const
{
    // A negative index counts as 0. A change past the scanned part needs nothing; otherwise
    // entries at or after from are dropped and scanning restarts there.
    const std::size_t from = std::size_t(std::max(index, 0));
    if (from >= styledScanned_)
        return;
    styledScanned_ = from;
    styledWords_.erase(std::lower_bound(styledWords_.begin(), styledWords_.end(), int(from)), styledWords_.end());
}

void TextParagraph::recomputeAllWords()
{
    // Each word starts from the style the one before it ended in, so no word
    // looks back through the paragraph for it.
    TextWord::computeAllWithStyle(ownWords(), charStyle());
    // Recomputed words invalidate the laid-out lines.
    laidLines_.clear();
}

void TextParagraph::trimWordList() { ownWords().shrink_to_fit(); }

// ---- Caret.

void TextParagraph::setInsertToStart()
{
    // Unlike setInsertToEnd, this also makes the paragraph the flow's current one.
    if (flow_)
        flow_->setCurrentParagraph(this, true);
    setCurrentWord(firstWord());
    if (currentWord())
        currentWord()->setInsertToStart();
}

void TextParagraph::setInsertToEnd()
{
    setCurrentWord(lastWord());
    if (currentWord())
        currentWord()->setInsertToEnd();
}

std::unique_ptr<TextWord> TextParagraph::newPlainWord() const
{
    // An empty word in the paragraph's font, bound to this paragraph but not yet in its word list.
    auto word = std::make_unique<TextWord>("", font(), flow_ ? flow_->preferences() : nullptr);
    word->setParagraph(const_cast<TextParagraph*>(this));
    return word;
}

TextWord* TextParagraph::createCurrentWord()
{
    // Appends an empty word at the end, puts the caret at its start and computes it with a null
    // style before it becomes current.
    TextWord* word = insertWord(newPlainWord(), wordCount());
    word->setInsertToStart();
    word->computeWithStyle(nullptr);
    setCurrentWord(word);
    return word;
}

// ---- Text points.

int TextParagraph::index() const { return flow_ ? flow_->indexOfParagraph(this) : 0; }

textPoint* TextParagraph::getCurrentTextPoint(textPoint* tp) const
{
    // No current word, or one not found in the list, gives word 0, letter 0.
    const int w = currentWord() ? indexOfWord(currentWord()) : -1;
    return setTextPoint(tp, index(), std::max(w, 0), w >= 0 ? currentWord()->insertPoint() : 0);
}

textPoint* TextParagraph::firstTextPoint(textPoint* tp) const { return setTextPoint(tp, index(), 0, 0); }

textPoint* TextParagraph::lastTextPoint(textPoint* tp) const
{
    const TextWord* last = lastWord();
    // With no words this gives word -1, letter 0.
    return setTextPoint(tp, index(), wordCount() - 1, last ? last->length() : 0);
}

bool TextParagraph::isLastPoint(const textPoint* tp) const
{
    if (!tp)
        return false;
    const auto& list = ownWords();
    // An empty paragraph is always at its last point; otherwise the point must be on the last
    // word, at or past its length.
    if (list.empty())
        return true;
    return tp->word == int(list.size()) - 1 && tp->letter >= list.back()->length();
}

textPoint* TextParagraph::nextTextPoint(textPoint* tp) const
{
    if (!tp)
        return tp;
    const TextWord* word = wordAtIndex(tp->word);
    // Example: on a 3-letter word, letter 2 becomes 3, and letter 3 moves on to letter 0 of the
    // next word.
    if (word && tp->letter < word->length()) {
        ++tp->letter;
        return tp;
    }
    tp->letter = 0;
    if (tp->word + 1 < wordCount()) {
        ++tp->word;
        return tp;
    }
    // Past the last word the point goes to word 0 of the next paragraph, wrapping to paragraph 0
    // after the flow's last one.
    tp->word = 0;
    const int paragraphs = flow_ ? flow_->paragraphCount() : 1;
    tp->paragraph = tp->paragraph + 1 < paragraphs ? tp->paragraph + 1 : 0;
    return tp;
}

textPoint* TextParagraph::prevTextPoint(textPoint* tp) const
{
    if (!tp)
        return tp;
    // Before letter 0 the point goes to the end of the previous word, or from word 0 to the
    // previous paragraph, wrapping from paragraph 0 to the last.
    if (tp->letter > 0) {
        --tp->letter;
        return tp;
    }
    if (tp->word > 0) {
        --tp->word;
    } else {
        const int paragraphs = flow_ ? flow_->paragraphCount() : 1;
        tp->paragraph = tp->paragraph > 0 ? tp->paragraph - 1 : paragraphs - 1;
        tp->word = wordCount() - 1;
    }
    const TextWord* word = wordAtIndex(tp->word);
    tp->letter = word ? word->length() : 0;
    return tp;
}

bool TextParagraph::isCurrentAtLogicalFirstPoint() const
{
    const int w = currentWord() ? indexOfWord(currentWord()) : 0;
    const int l = currentWord() ? currentWord()->insertPoint() : 0;
    // True at word 0, letter 0. Otherwise, true when every word before the caret is invisible or
    // empty, counting the current word if the caret is past its start. Example: letter 0 of word
    // 2, after an empty word 0 and an invisible word 1, gives true.
    if (w <= 0 && l == 0)
        return true;
    for (int i = l > 0 ? w : w - 1; i >= 0; --i) {
        const TextWord* word = ownWords()[std::size_t(i)].get();
        if (word->isVisible() && word->length() > 0)
            return false;
    }
    return true;
}

// ---- Autonumbering.

TextWordSpecial* TextParagraph::autonumberWord()
{
    // Level 0 gives null and creates nothing. Otherwise an existing autonumber word anywhere in
    // the list is returned, or a new one is inserted first with its insert point at its end.
    if (autonumberLevel() == 0)
        return nullptr;
    for (const auto& word : ownWords())
        if (word->isSpecialType(TextWordAutonumber))
            return static_cast<TextWordSpecial*>(word.get());
    auto word = std::make_unique<TextWordSpecial>(TextWordAutonumber);
    word->setInsertToEnd();
    return static_cast<TextWordSpecial*>(insertWord(std::move(word), 0));
}

void TextParagraph::setAutonumberLevel(short level)
{
    if (autonumberLevel() == level)
        return;
    // The word is removed while the old level still lets autonumberWord find it, and it is freed
    // when the returned owner is discarded. The new level is stored next, and a non-zero level
    // gets its word created if it is missing.
    if (level == 0)
        if (TextWordSpecial* word = autonumberWord())
            removeWord(word);
    paragraphStyle_->setAutonumberLevel(level);
    autonumberWord();
}

void TextParagraph::resolveInDocument(TextDocument* document)
{
    // Each word resolves itself in the document.
    for (const auto& word : ownWords())
        word->resolveInDocument(document);
}
