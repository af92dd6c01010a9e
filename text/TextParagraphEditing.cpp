#include "text/TextParagraph.h"

#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cstring>

void TextParagraph::prepareForAddByte(char c)
{
    if (const PrepareForAddByteHook& hook = prepareForAddByteHook()) {
        hook(*this, c);
        return;
    }
    if (!currentWord())
        createCurrentWord();
    TextWord* special = currentWord();
    if (!special->isSpecial())
        return;
    const bool returnKey = c == 13 || c == 10;
    const int at = indexOfWord(special);
    if (special->insertPoint() != 0 && !(special->isSpecialType(TextWordPageBreak) && !returnKey)) {
        TextWord* next = wordAtIndex(at + 1);
        if (!next || next->isSpecial()) {
            // Measured now: a Return may leave it as it is.
            next = insertWord(newPlainWord(), at >= 0 ? at + 1 : wordCount());
            next->computeWithStyle(nullptr);
        }
        setCurrentWord(next);
        next->setInsertToStart();
        return;
    }
    TextWord* previous = at > 0 ? wordAtIndex(at - 1) : nullptr;
    if (!previous || previous->isSpecial()) {
        // Measured now: a Return may leave it as it is.
        previous = insertWord(newPlainWord(), std::max(at, 0));
        previous->computeWithStyle(nullptr);
    }
    setCurrentWord(previous);
    previous->setInsertToEnd();
}

void TextParagraph::addByte(unsigned char c, bool recomputeWord, bool ignoreFence)
{
    if (c == 9 || c == 11) {
        TextWord* tab = addSpecialWord(TextWordTab);
        if (c == 11)
            static_cast<TextWordSpecial*>(tab)->setTab(8, 0.0f, 0);
        return;
    }
    prepareForAddByte(static_cast<char>(c));
    TextWord* word = currentWord();
    if (c == 10 || c == 13) {
        if (word->insertPoint() < word->length())
            word->breakAt(word->insertPoint());
        breakAtPoint(indexOfWord(word), true);
        if (wordCount() >= 2 && currentWord() == lastWord() && currentWord()->length() == 0)
            removeWord(currentWord());
    } else if (c == 32) {
        // The space carries the typing style over the break; a word as long
        // as a word may be has no room for it, and ends where it stands.
        if ((recomputeWord || word->hasStyles()) && word->length() < TextWord::MaxWordLength)
            word->addByte(c, recomputeWord);
        TextWord* next = nullptr;
        if (word->insertPoint() < word->length())
            next = word->breakAt(word->insertPoint(), recomputeWord);
        const bool made = !next;
        if (made)
            next = insertWord(newPlainWord(), indexOfWord(word) + 1);
        setCurrentWord(next);
        next->setInsertToStart();
        word->stripTrailingSpaces();
        // A word left empty takes its measures (its word space) from the
        // text before it, as every empty word does; so does the new word,
        // from the word as it now ends.
        if (recomputeWord && word->length() == 0)
            word->computeWithStyle(nullptr);
        if (made)
            next->computeWithStyle(nullptr);
    } else {
        word->addByte(c, recomputeWord);
        // A character typed over a selected word ends the word, unless what
        // follows it is a paste fence (closing punctuation) that belongs to it.
        if (!ignoreFence) {
            TextWord* typed = currentWord();
            const int at = typed->insertPoint();
            if (at < typed->length() && !TextSelection::isCharAPasteFence(SelectionWordTail, typed->text()[at]))
                if (typed->breakAt(at, recomputeWord)) {
                    setCurrentWord(typed);
                    typed->setInsertPoint(at);
                }
        }
    }
    setDirty(true);
}

void TextParagraph::addString(const char* s, bool worryAboutStyle)
{
    if (!s)
        return;
    prepareForAddByte(s[0]);
    currentWord()->addString(s, worryAboutStyle);
}

void TextParagraph::addPlainRun(std::string_view text)
{
    // The measuring a new word would take waits for the import's end.
    const bool gated = flow_ && flow_->importGate();
    TextDocument* const document = gated ? flow_->document() : nullptr;
    WordBlocks* const blocks = document ? document->importWordBlocks() : nullptr;
    short langId = 0;
    if (gated)
        if (Services* services = flow_->services(); Preferences* p = services ? services->preferences() : nullptr)
            langId = static_cast<short>(p->languageId());
    auto addPiece = [this](std::string_view piece) {
        if (!piece.empty())
            addString(std::string(piece).c_str(), false);
    };
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t end = std::min(text.find(' '), size);
    addPiece(text.substr(0, end));
    if (end >= size)
        return;
    // A NUL is rare: only a run that holds one asks of each piece.
    const bool anyNul = std::memchr(bytes, 0, size) != nullptr;
    std::vector<std::unique_ptr<TextWord>>& words = ownWords();
    if (gated) {
        // Every space makes a word: room for them all at once, and a
        // paragraph read in one run keeps no more room than its words take.
        const std::size_t need = words.size() + std::size_t(std::count(bytes + end, bytes + size, ' '));
        if (need > words.capacity())
            words.reserve(std::max(need, 2 * words.capacity()));
    }
    // insertWord at the end, for a plain word just made.
    auto append = [this, &words](std::unique_ptr<TextWord> word) {
        const int at = int(words.size());
        TextWord* added = word.get();
        words.push_back(std::move(word));
        noteWordsChangedFrom(at);
        added->TextWord::insertInParagraph(this);
        currentWord_ = added;
    };
    bool made = false;
    // The caret ends the word the last step appended: plain, unstyled, no
    // space in its letters.
    bool steady = false;
    // text[end] is a space; the piece after it runs to the next one.
    while (end < size) {
        const std::size_t start = end + 1;
        const void* space = std::memchr(bytes + start, ' ', size - start);
        end = space ? std::size_t(static_cast<const char*>(space) - bytes) : size;
        const std::string_view piece(bytes + start, end - start);
        const bool nul = anyNul && piece.find('\0') != std::string_view::npos;
        if (!gated || nul || piece.size() > std::size_t(TextWord::MaxWordLength)) {
            steady = false;
            addByte(32, false, true);
            addPiece(piece);
            continue;
        }
        if (steady) {
            append(TextWord::wordOfLetters(piece, langId, blocks));
            continue;
        }
        // Whichever prepareForAddByte runs, it leaves a plain word as it is.
        TextWord* word = currentWord();
        if (word && !word->isSpecial() && !word->hasStyles() && word->insertPoint() == word->length()) {
            const bool last = !words.empty() && words.back().get() == word;
            if (last)
                append(TextWord::wordOfLetters(piece, langId, blocks));
            else
                setCurrentWord(insertWord(TextWord::wordOfLetters(piece, langId, blocks), indexOfWord(word) + 1));
            steady = last;
            if (const int n = word->textLength(); n > 0 && word->text()[n - 1] == ' ')
                word->stripTrailingSpaces();
            made = true;
        } else {
            steady = false;
            addByte(32, false, true);
            addPiece(piece);
        }
    }
    if (made)
        setDirty(true);
}

TextWord* TextParagraph::addSpecialWord(int type)
{
    TextWord* word = processSpecialWord(type);
    setDirty(true);
    return word;
}

TextWord* TextParagraph::addGraphic(InlineImage::Source source, bool makeSymLink, std::string* error)
{
    TextWord* word = processSpecialWord(TextWordGraphic, std::move(source), makeSymLink, error);
    if (word)
        setDirty(true);
    return word;
}

TextWord* TextParagraph::processSpecialWord(int type, InlineImage::Source source, bool makeSymLink,
                                            std::string* error)
{
    if (type != TextWordGraphic)
        return processSpecialWord(type);
    if (!source.services && flow_)
        source.services = flow_->services();
    std::unique_ptr<TextWordSpecial> graphic =
        TextWordSpecial::initFromSourceFileName(std::move(source), makeSymLink, error);
    if (!graphic)
        return nullptr;
    TextWordSpecial* word = graphic.get();
    insertSpecialWord(std::move(graphic));
    // A picture typed in joins the graphic links of the flow's document.
    if (flow_)
        if (TextDocument* document = flow_->document())
            word->resolveInDocument(document);
    return word;
}

TextWord* TextParagraph::processSpecialWord(int type)
{
    return insertSpecialWord(std::make_unique<TextWordSpecial>(type, flow_ ? flow_->preferences() : nullptr));
}

TextWord* TextParagraph::insertSpecialWord(std::unique_ptr<TextWordSpecial> owned)
{
    const int type = owned->wordType();
    TextWordSpecial* special = owned.get();
    special->setParagraph(this);
    special->setInsertToEnd();
    if (!currentWord()) {
        createCurrentWord();
        insertWord(std::move(owned), 0);
        special->computeWithStyle(nullptr);
        return special;
    }
    const bool endsWord = type == TextWordLineBreak || type == TextWordPageBreak || type == TextWordGraphic ||
                          type == TextWordTab;
    if (endsWord && !currentWord()->isSpecial() && currentWord()->insertPoint() > 0)
        addByte(32, true, true);
    TextWord* word = currentWord();
    const int i = indexOfWord(word);
    const int p = word->insertPoint();
    if (p > 0 && p < word->length() && !word->isSpecial()) {
        TextWord* tail = word->breakAt(p);
        insertWord(std::move(owned), i + 1);
        if (tail) {
            setCurrentWord(tail);
            tail->setInsertToStart();
        }
        special->computeWithStyle(nullptr);
        return special;
    }
    if (p > 0) {
        insertWord(std::move(owned), i + 1);
        special->setInsertToEnd();
        setCurrentWord(special);
    } else if (flow_ && flow_->isDispatching()) {
        insertWord(std::move(owned), i + 1);
        setCurrentWord(special);
    } else {
        insertWord(std::move(owned), i);
    }
    special->computeWithStyle(nullptr);
    return special;
}

TextParagraph* TextParagraph::breakAtPoint(int index, bool carryStyle)
{
    return breakAtPoint(index, carryStyle, std::make_unique<TextParagraph>());
}

TextParagraph* TextParagraph::breakAtPoint(int i, bool carryStyle, std::unique_ptr<TextParagraph> owned)
{
    if (!owned || !flow_)
        return nullptr;
    TextParagraph* n = owned.get();
    const StyleParagraph* style =
        flow_->isDispatching() ? flow_->paragraphStyle() : paragraphStyle_.get();
    n->setFlow(flow_);
    n->setFirstItem(currentItem_);
    const int here = index();
    auto& list = ownWords();
    auto& moved = n->ownWords();
    // Room first: memory running out half way would leave words in both.
    if (const std::size_t from = std::size_t(std::max(i, 0)) + 1; list.size() > from)
        moved.reserve(moved.size() + list.size() - from);
    if (i == -1) {
        flow_->insertParagraph(std::move(owned), here);
        i = 0;
    } else {
        flow_->insertParagraph(std::move(owned), here + 1);
    }

    // The style to carry: the typing style when the split is at the caret.
    const TextWord* at = wordAtIndex(i);
    StyleChar* carried = nullptr;
    const bool atCaret = (!currentWord() && i == 0 && at && at->insertPoint() == 0) ||
                         (currentWord() && i == indexOfWord(currentWord()) && at &&
                          at->insertPoint() == currentWord()->insertPoint());
    if (atCaret) {
        carried = flow_->charStyle();
    } else {
        textPoint tp{here, i, at ? at->insertPoint() : 0};
        carried = flow_->styleCharAt(&tp);
    }
    std::unique_ptr<StyleChar> carriedCopy;
    try {
        carriedCopy = carried ? carried->copy() : nullptr;
    } catch (...) {
        // The new paragraph goes before it takes a word: left empty in the
        // flow, it would stand between the text and the rest of its line.
        flow_->removeParagraph(n).reset();
        throw;
    }

    if (currentWord() && indexOfWord(currentWord()) > i)
        setCurrentWord(nullptr);
    for (std::size_t k = std::size_t(i) + 1; k < list.size(); ++k) {
        list[k]->setParagraph(n);
        moved.push_back(std::move(list[k]));
    }
    list.resize(std::min(list.size(), std::size_t(i) + 1));
    noteWordsChangedFrom(i + 1);
    n->noteWordsChangedFrom(0);

    n->setParagraphStyle(style->copy());
    StyleParagraph* nextStyle = style->nextParagraphStyle();
    if (style->basedOnStyle() && nextStyle && nextStyle != style)
        n->paragraphStyle()->setBasedOnStyle(nextStyle);

    setInsertToEnd();
    setDirty(true);

    // The autonumber word first, so that the caret lands after it.
    if (n->isNumbered())
        n->autonumberWord();
    TextWord* first = n->wordAtIndex(n->isNumbered() ? 1 : 0);
    if (!first)
        first = n->createCurrentWord();
    n->setCurrentWord(first);
    first->setInsertToStart();

    if (carryStyle && carriedCopy && !n->paragraphStyle()->isBasedOnNamedStyle() &&
        carriedCopy->differencesFromStyle(n->charStyle()) != 0) {
        n->charStyle()->takeCharStyleValuesFrom(carriedCopy.get());
        if (flow_->charStyle() != carried && flow_->charStyle())
            flow_->charStyle()->takeCharStyleValuesFrom(carriedCopy.get());
    }
    n->recomputeAllWords();
    if (n->isNumbered()) {
        autonumberWord();
        flow_->recomputeAutonumberingFrom(here);
    }
    n->setDirty(true);
    flow_->setCurrentParagraph(n, false);
    return n;
}

void TextParagraph::join(TextParagraph* p, bool recompute)
{
    if (!p || p == this || !flow_ || p->flow() != flow_)
        return;
    if (isEmpty() && !p->ownWords().empty() && firstWord() && firstWord()->length() == 0)
        removeWord(firstWord());
    const bool pNumbered = p->isNumbered();
    if (pNumbered)
        for (int k = p->wordCount() - 1; k >= 0; --k)
            if (p->ownWords()[std::size_t(k)]->isSpecialType(TextWordAutonumber))
                p->removeWord(p->ownWords()[std::size_t(k)].get());
    // Only the page break goes: words an import put after it stay.
    for (int k = wordCount() - 1; k >= 0; --k)
        if (ownWords()[std::size_t(k)]->isSpecialType(TextWordPageBreak)) {
            removeWord(ownWords()[std::size_t(k)].get());
            endsWithHardPage_ = false;
            break;
        }
    if (TextWord* last = lastWord())
        last->stripTrailingStyle();
    const bool pEmpty = p->isEmpty();
    TextWord* pFirst = p->firstWord();
    auto& list = ownWords();
    auto& joined = p->ownWords();
    for (auto& word : joined) {
        word->setParagraph(this);
        list.push_back(std::move(word));
    }
    joined.clear();
    p->noteWordsChangedFrom(0);
    p->setCurrentWord(nullptr);
    if (pEmpty && wordCount() >= 2 && pFirst && pFirst->length() == 0) {
        list.back()->setParagraph(nullptr);
        list.pop_back();
        noteWordsChangedFrom(wordCount());
        setCurrentWord(lastWord());
        currentWord()->setInsertToEnd();
    } else if (pFirst) {
        setCurrentWord(pFirst);
        pFirst->setInsertToStart();
    }
    if (flow_->currentParagraph() == p)
        flow_->setCurrentParagraph(this, false);
    const int here = index();
    std::unique_ptr<TextParagraph> gone = flow_->removeParagraph(p);
    recomputeAllWords();
    if (pNumbered || isNumbered())
        flow_->recomputeAutonumberingFrom(here);
    if (recompute)
        this->recompute();
    else
        setDirty(true);
}

std::unique_ptr<TextWord> TextParagraph::releaseWord(const TextWord* word)
{
    const int at = indexOfWord(word);
    if (at < 0)
        return nullptr;
    if (currentWord() == word)
        setCurrentWord(nullptr);
    auto& list = ownWords();
    std::unique_ptr<TextWord> released = std::move(list[std::size_t(at)]);
    list.erase(list.begin() + at);
    noteWordsChangedFrom(at);
    released->setParagraph(nullptr);
    return released;
}

std::vector<std::unique_ptr<TextWord>> TextParagraph::releaseWords(std::span<TextWord* const> words)
{
    // The slots are emptied first and the list closed up once: taking many
    // words one by one would move the rest of the list for each.
    std::vector<std::unique_ptr<TextWord>> released(words.size());
    int firstTaken = wordCount();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const int at = indexOfWord(words[i]);
        if (at < 0)
            continue;
        firstTaken = std::min(firstTaken, at);
        if (currentWord() == words[i])
            setCurrentWord(nullptr);
        released[i] = std::move(ownWords()[std::size_t(at)]);
        released[i]->setParagraph(nullptr);
    }
    if (firstTaken < wordCount()) {
        std::erase(ownWords(), nullptr);
        noteWordsChangedFrom(firstTaken);
    }
    return released;
}
