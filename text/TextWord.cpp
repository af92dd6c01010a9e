/*
 * Keeps one word of text: a letter buffer with a terminator and spare entries, widths and screen
 * widths per letter, optional style slots per letter plus one at length_ for the text after the
 * word, a caret, a language, and hyphen points whose count of -1 means not yet found. Creation and
 * setText go through storeText, which checks the length, copies, zero-fills and, when preferences
 * ask for smart punctuation, rewrites quotes, double hyphens and f-i or f-l pairs; finishSetText
 * then hyphenates and, for a word in a paragraph, measures. Edits such as addByte, addString,
 * deleteFrom, breakAt and append move letters, style slots and widths together and drop the hyphen
 * points. While the flow's import gate is on, hyphenation and measuring wait.
 */
#include "text/TextWord.h"

#include "core/CharClass.h"
#include "core/Exception.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/WordBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// A document holds a word for every few letters: a word of up to twelve
// letters is one allocation of 128 bytes in a 64-bit build (malloc adds 8),
// or as much room in a block of words.
static_assert(sizeof(void*) != 8 || sizeof(TextWord) <= 120, "a short word no longer fits its allocation");

namespace {

// Null preferences mean no smart punctuation.
bool smartPunctuationOn(const Preferences* p) { return p && p->smartPunctuation(); }

// Null preferences give language 0.
short languageOf(const Preferences* p) { return p ? static_cast<short>(p->languageId()) : 0; }

// The straight and both curly double quotes count alike.
bool isDoubleQuote(unsigned char c) { return c == TextLeftDoubleQuote || c == '"' || c == TextRightDoubleQuote; }

} // namespace

// False for a word with no paragraph or a paragraph with no flow.
bool TextWord::importGate() const
{
    const TextFlow* flow = paragraph_ ? paragraph_->flow() : nullptr;
    return flow && flow->importGate();
}

// Cuts text into MaxWordLength chunks, the last shorter; empty text still yields one empty string,
// so callers always get at least one word.
std::vector<std::string> TextWord::splitIntoWordTexts(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size(); at += MaxWordLength)
        out.push_back(text.substr(at, MaxWordLength));
    if (out.empty())
        out.emplace_back();
    return out;
}

// ---- Creation.

TextWord::TextWord() { initWithText("", nullptr); }

TextWord::TextWord(const char* text, kit::Font* font, const Preferences* preferences)
{
    initWithText(text, font, preferences);
}

// Leaves the members at their defaults and does no hyphenation; wordForText and wordOfLetters
// store their letters themselves.
TextWord::TextWord(HyphensLater) {}

// The stored word carries its language.
TextWord::TextWord(kit::ForDecodingTag) : TextWord(HyphensLater{}) {}

TextWord::~TextWord() = default;

// Resets to one word piece and unknown hyphen points, takes the language from preferences, stores
// the text with smart punctuation when asked, then finishSetText hyphenates and measures when
// allowed.
TextWord* TextWord::initWithText(const char* text, kit::Font* font, const Preferences* preferences)
{
    (void)font;
    keepWholeWidths();
    wordPieceInfo_.assign(1, WordPiece{});
    numWordPieces_ = 1;
    hyphenCount_ = -1;
    langId_ = languageOf(preferences);
    storeText(text ? text : "", text ? std::strlen(text) : 0, preferences);
    finishSetText();
    return this;
}

std::unique_ptr<TextWord> TextWord::newWordOfSameClass() const { return std::make_unique<TextWord>(); }

// paragraph_ is set before setText, so the copy is hyphenated and measured in that paragraph's
// context, though it is not inserted into the paragraph.
std::unique_ptr<TextWord> TextWord::copy() const
{
    std::unique_ptr<TextWord> word = newWordOfSameClass();
    word->langId_ = langId_;
    word->paragraph_ = paragraph_;
    word->setText(text());
    word->wordPieceInfo_ = wordPieceInfo_;
    word->numWordPieces_ = numWordPieces_;
    word->wholeMeasured_ = wholeMeasured_;
    return word;
}

// ---- Buffers.

void TextWord::allocateBuffers(int capacity)
{
    // Style slots are emptied and resized to the new capacity.
    maxlength_ = static_cast<short>(capacity);
    letters_.reserve(capacity, 0);
    // The points went with the letters.
    if (hyphenCount_ > 0)
        hyphenCount_ = -1;
    if (hasStyles()) {
        styleSlots().clear();
        styleSlots().resize(std::size_t(capacity));
    }
}

void TextWord::growCapacityBy(int n)
{
    if (n <= 0)
        return;
    // Capacity is capped at WholeWord; maxlength_ 14 grown by 4 becomes 18.
    const int capacity = std::min<int>(maxlength_ + n, WholeWord);
    // Every entry after the terminator is zero; the hyphen points lie
    // before it.
    letters_.reserve(capacity, std::min<int>(length_ + 1, maxlength_));
    if (hasStyles())
        styleSlots().resize(std::size_t(capacity));
    maxlength_ = static_cast<short>(capacity);
}

void TextWord::ensureCapacity(int entries)
{
    if (maxlength_ < entries)
        growCapacityBy(entries - maxlength_);
}

// ---- Text.

void TextWord::setText(const char* s)
{
    // Nothing is empty text: the length and the characters agree.
    if (!s)
        s = "";
    // Preferences come from the word's document, so a word outside any document gets no smart
    // punctuation.
    storeText(s, std::strlen(s), placedPreferences());
    finishSetText();
}

// Measuring runs only for a word placed in a paragraph.
void TextWord::finishSetText()
{
    if (importGate()) {
        // The points wait for the layout, as the measuring waits for the
        // import's end: never the old text's points.
        invalidateHyphens();
        return;
    }
    setHyphens();
    if (paragraph_)
        computeWithStyle(nullptr);
}

// Stores the text, with smart punctuation when asked, but neither hyphenates nor measures.
std::unique_ptr<TextWord> TextWord::wordForText(std::string_view text, const Preferences* preferences)
{
    std::unique_ptr<TextWord> word(new TextWord(HyphensLater{}));
    word->langId_ = languageOf(preferences);
    // As a C string: the characters up to the first NUL.
    word->storeText(text.data(), text.substr(0, text.find('\0')).size(), preferences);
    return word;
}

// Copies raw bytes with no smart punctuation and no hyphenation; more than MaxWordLength letters
// raises RangeException.
std::unique_ptr<TextWord> TextWord::wordOfLetters(std::string_view letters, short langId, WordBlocks* blocks)
{
    const std::size_t n = letters.size();
    if (n > std::size_t(MaxWordLength))
        kit::Exception::raise(kit::RangeException, "a word of " + std::to_string(n) + " characters is too long");
    std::unique_ptr<TextWord> word =
        blocks ? madeInBlock(*blocks) : std::unique_ptr<TextWord>(new TextWord(HyphensLater{}));
    word->langId_ = langId;
    // The two spare entries setText leaves. A new word's letters are zero
    // as far as they reach: only a longer word needs buffers made.
    const int capacity = int(n) + 2;
    // Example: five letters need capacity 7; a buffer already holding 7 entries is reused as is.
    if (word->letters_.capacity() >= capacity)
        word->maxlength_ = static_cast<short>(capacity);
    else
        word->allocateBuffers(capacity);
    std::memcpy(word->textBuffer(), letters.data(), n);
    word->length_ = word->insertPoint_ = static_cast<short>(n);
    // A word of no letters has its points (none) at once, as a new empty
    // word has.
    if (n == 0)
        word->hyphenCount_ = 0;
    return word;
}

// Walks document, services, preferences, giving null at the first missing link.
const Preferences* TextWord::placedPreferences() const
{
    TextDocument* document = flowDocument();
    Services* services = document ? document->services() : nullptr;
    return services ? services->preferences() : nullptr;
}

// Checks the length, makes room for n letters plus two spare entries, copies unless the source is
// this word's own buffer, zero-fills past the end, then applies smart punctuation.
void TextWord::storeText(const char* s, std::size_t n, const Preferences* preferences)
{
    if (n > std::size_t(MaxWordLength))
        kit::Exception::raise(kit::RangeException, "a word of " + std::to_string(n) + " characters is too long");
    // own is true for a source in this word's own buffer, as with setText(text()), which needs no
    // copy; maxlength_ 0 means no buffer exists yet.
    const bool own = maxlength_ > 0 && s == text();
    if (maxlength_ == 0)
        allocateBuffers(int(n) + 2);
    else
        ensureCapacity(int(n) + 2);
    unsigned char* t = textBuffer();
    if (!own)
        std::memcpy(t, s, n);
    // A shorter text leaves no widths of the old one after its end.
    if (int(n) < length_) {
        letters_.clearWidths(int(n) + 1, maxlength_);
        letters_.clearScreenWidths(int(n) + 1, maxlength_);
    }
    length_ = static_cast<short>(n);
    // The zero fill keeps a terminator at n and no old letters after it.
    std::fill(t + n, t + maxlength_, 0);

    if (length_ > 0 && smartPunctuationOn(preferences)) {
        const bool ligatures = paragraph_ && paragraph_->ligatures();
        // Moves the letters from at + 1 through the terminator one place left, with their style
        // slots, then clears the stale byte left behind.
        auto removeAt = [&](int at) {
            std::memmove(t + at, t + at + 1, std::size_t(length_ - at));
            if (hasStyles())
                std::move(styleSlots().begin() + at + 1, styleSlots().begin() + length_ + 1, styleSlots().begin() + at);
            --length_;
            t[length_ + 1] = 0;
        };
        for (int i = 0; i < length_; ++i) {
            const unsigned char c = t[i];
            // A final period after any double quote moves inside it: quote then period becomes
            // period then closing quote.
            if (c == '.' && i == length_ - 1 && i > 0 && isDoubleQuote(t[i - 1])) {
                t[i - 1] = '.';
                t[i] = TextRightDoubleQuote;
            } else if (c == TextApostrophe) {
                if (i == 0)
                    t[i] = TextLeftSingleQuote;
            } else if (c == '"') {
                if (i == 0) {
                    t[i] = TextLeftDoubleQuote;
                } else if (i == length_ - 1) {
                    t[i] = TextRightDoubleQuote;
                } else if (i == length_ - 2) {
                    const unsigned char last = t[i + 1];
                    if (last == '.') {
                        t[i] = '.';
                        t[i + 1] = TextRightDoubleQuote;
                    } else if (kit::isPunct(last)) {
                        t[i] = TextRightDoubleQuote;
                    }
                } else if (kit::isPunct(t[i - 1]) && !kit::isPunct(t[i + 1])) {
                    t[i] = TextLeftDoubleQuote;
                }
            } else if (c == '-' && i > 0 && t[i - 1] == '-') {
                t[i - 1] = TextEmDash;
                removeAt(i--);
            } else if ((c == 'i' || c == 'l') && i > 0 && t[i - 1] == 'f' && ligatures) {
                t[i - 1] = c == 'i' ? TextFiLigature : TextFlLigature;
                removeAt(i--);
            }
        }
    }
    if (insertPoint_ > length_)
        insertPoint_ = length_;
}

// Index length_ gives a single space standing for the gap after the word; anything outside 0 to
// length_ gives null.
const char* TextWord::charAtIndex(int index) const
{
    if (index == length_)
        return " ";
    if (index < 0 || index > length_)
        return nullptr;
    return text() + index;
}

// Example: offset 20 in a five-letter word gives 5; -1 gives 0.
void TextWord::setInsertPoint(int offset) { insertPoint_ = static_cast<short>(std::clamp<int>(offset, 0, length_)); }

// Setting the same language keeps the current hyphen points.
void TextWord::setLangId(short id)
{
    if (id == langId_)
        return;
    langId_ = id;
    // The points of the new language are found when the layout asks.
    invalidateHyphens();
}

// -1 means not yet found; 0 means known to be none, as wordOfLetters sets for an empty word.
void TextWord::invalidateHyphens() { hyphenCount_ = -1; }

// ---- Styles.

StyleChar* TextWord::styleAt(int offset) const
{
    // Null when the word holds no styles or offset lies outside the slots.
    if (!hasStyles() || offset < 0 || offset >= int(styleSlots().size()))
        return nullptr;
    return styleSlots()[std::size_t(offset)].get();
}

void TextWord::dropStyleEntry(int offset)
{
    if (!hasStyles() || offset < 0 || offset >= int(styleSlots().size()))
        return;
    auto& styles = styleSlots();
    styles[std::size_t(offset)].reset();
    // The paragraph's index of the words that hold styles passes over a
    // word that no longer does.
    if (std::none_of(styles.begin(), styles.end(), [](const auto& slot) { return slot != nullptr; }))
        wordPieceInfo_.dropStyles();
}

// A word of capacity 0 still gets one slot; the backward search defaults to index 0 when the word
// isn't found, so the paragraph then rechecks from its start.
std::vector<std::unique_ptr<StyleChar>>& TextWord::createStylesIfNeeded()
{
    if (!hasStyles()) {
        styleSlots().resize(std::size_t(std::max<int>(maxlength_, 1)));
        // The paragraph's index of the words that hold styles must see it:
        // from this word on (looked for from the end, where words are added),
        // so that styling word after word of a long paragraph stays linear.
        if (paragraph_) {
            const auto& words = paragraph_->wordList();
            int at = 0;
            for (int i = int(words.size()) - 1; i >= 0; --i)
                if (words[std::size_t(i)].get() == this) {
                    at = i;
                    break;
                }
            paragraph_->noteWordsChangedFrom(at);
        }
    }
    return styleSlots();
}

// Offset length_ is allowed: that slot holds the style for the text after the word. A style
// already there is replaced and freed.
void TextWord::addCharStyle(std::unique_ptr<StyleChar> style, int offset)
{
    if (offset < 0 || offset > length_)
        return;
    createStylesIfNeeded()[std::size_t(offset)] = std::move(style);
}

// Searches from the slot at length_ down to 0 and returns the latest entry.
StyleChar* TextWord::lastStyle() const
{
    if (!hasStyles())
        return nullptr;
    for (int i = length_; i >= 0; --i)
        if (styleSlots()[std::size_t(i)])
            return styleSlots()[std::size_t(i)].get();
    return nullptr;
}

void TextWord::stripTrailingStyle()
{
    if (hasStyles())
        styleSlots()[std::size_t(length_)].reset();
}

// Null outside a paragraph, and the paragraph's own style when there is no flow or the flow can't
// place the word; symbol styles are stepped back over at most 64 times, stopping when styleCharAt
// didn't move the point earlier.
StyleChar* TextWord::styleInForce(int letter, bool* metSymbol) const
{
    if (metSymbol)
        *metSymbol = false;
    if (!paragraph_)
        return nullptr;
    TextFlow* flow = paragraph_->flow();
    if (!flow)
        return paragraph_->charStyle();
    textPoint point = flow->pointOfWord(this);
    if (point.paragraph < 0)
        return paragraph_->charStyle();
    point.letter = letter;
    StyleChar* style = flow->styleCharAt(&point);
    // A symbol character keeps its own font: the style before it counts.
    for (int guard = 0; style && style->isSingleSymbol() && guard < 64; ++guard) {
        if (metSymbol)
            *metSymbol = true;
        const textPoint before = point;
        --point.letter;
        style = flow->styleCharAt(&point);
        if (point.paragraph == before.paragraph && point.word == before.word && point.letter >= before.letter)
            break;
    }
    return style;
}

// Nothing is stored unless a symbol was met or the previous style differs from typing; then typing
// goes at at and a copy of previous marks where the old look resumes. Example: one typed letter at
// 2 puts typing at slot 2 and previous at slot 3 if free; four inserted letters at 2 put previous
// at slot 6 only when 6 < length_.
void TextWord::applyTypingStyle(int at, const StyleChar* typing, const StyleChar* previous, bool metSymbol,
                                int count)
{
    if (!typing)
        return;
    if (!metSymbol && !(previous && previous->differencesFromStyle(typing) != 0))
        return;
    auto& styles = createStylesIfNeeded();
    styles[std::size_t(at)] = typing->copy();
    // A typed letter hands the style back at the next letter; inserted text
    // hands it back after its last letter, when a letter follows there.
    const std::size_t after = std::size_t(at) + std::size_t(std::max(count, 1));
    const std::size_t limit = count > 0 ? std::size_t(length_) : styles.size();
    if (previous && after < limit && !styles[after])
        styles[after] = previous->copy();
}

// ---- Editing.

void TextWord::addByte(unsigned char c, bool recompute)
{
    if (length_ >= MaxWordLength)
        kit::Exception::raise(kit::RangeException, "the word is as long as a word may be");
    const StyleChar* typing = nullptr;
    StyleChar* previous = nullptr;
    bool metSymbol = false;
    if (recompute) {
        TextFlow* flow = paragraph_ ? paragraph_->flow() : nullptr;
        typing = flow ? flow->charStyle() : nullptr;
        previous = styleInForce(insertPoint_ - 1, &metSymbol);
    }
    // Growth keeps two spare entries: maxlength_ 7 with 5 letters grows by max(min(7, 4), 1) = 4
    // to 11.
    if (maxlength_ <= length_ + 2)
        growCapacityBy(std::max<int>(std::min<int>(maxlength_, 4), length_ + 3 - maxlength_));
    unsigned char* t = textBuffer();
    const int ip = insertPoint_;
    if (smartPunctuationOn(placedPreferences())) {
        // A period typed at the end after a quote goes in front of it, and the quote becomes a
        // closing one.
        if (c == '.' && ip >= length_ && ip > 0 && isDoubleQuote(t[ip - 1])) {
            t[ip - 1] = '.';
            c = TextRightDoubleQuote;
        } else if (c == TextApostrophe && ip == 0) {
            c = TextLeftSingleQuote;
        } else if (c == '"') {
            if (ip == 0 || (ip == 1 && kit::isPunct(t[1])))
                c = TextLeftDoubleQuote;
            else if (ip >= length_)
                c = TextRightDoubleQuote;
        } else if (c == '-' && ip > 0 && t[ip - 1] == '-') {
            t[ip - 1] = TextEmDash;
            invalidateHyphens();
            computeWithStyle(nullptr);
            return;
        } else if ((c == 'i' || c == 'l') && ip > 0 && t[ip - 1] == 'f' && paragraph_ && paragraph_->ligatures()) {
            t[ip - 1] = c == 'i' ? TextFiLigature : TextFlLigature;
            invalidateHyphens();
            computeWithStyle(nullptr);
            return;
        }
    }
    const std::size_t at = std::size_t(ip);
    const std::size_t tail = std::size_t(length_ - ip);
    // tail + 1 bytes move the terminator too; the style slots move up through the slot at length_.
    std::memmove(t + at + 1, t + at, tail + 1);
    if (hasStyles())
        std::move_backward(styleSlots().begin() + std::ptrdiff_t(at), styleSlots().begin() + length_ + 1,
                           styleSlots().begin() + length_ + 2);
    // Widths shift with the letters only for a plain insert outside an import; a recomputed insert
    // remeasures at the end.
    if (!recompute && !importGate()) {
        letters_.moveWidths(int(at) + 1, int(at), int(tail));
        letters_.moveScreenWidths(int(at) + 1, int(at), int(tail));
    }
    ++length_;
    t[at] = c;
    // The new letter starts without an entry, inside the run before it, until applyTypingStyle
    // decides.
    if (hasStyles())
        styleSlots()[at].reset();
    if (recompute)
        applyTypingStyle(ip, typing, previous, metSymbol);
    ++insertPoint_;
    // Hyphen points wait until the line layout asks for them.
    invalidateHyphens();
    if (!recompute)
        return;
    // A word without styles of its own is set in the style in force before
    // it, wherever the caret was: the one just looked up.
    computeWithStyle(hasStyles() ? nullptr : previous);
}

// Inserts at the caret like addByte but without smart punctuation, and stops after dropping the
// hyphen points, without remeasuring.
void TextWord::addString(const char* s, bool worryAboutStyle)
{
    const StyleChar* typing = nullptr;
    const StyleChar* previous = nullptr;
    bool metSymbol = false;
    if (worryAboutStyle) {
        TextFlow* flow = paragraph_ ? paragraph_->flow() : nullptr;
        typing = flow ? flow->charStyle() : nullptr;
        previous = styleInForce(insertPoint_ - 1, &metSymbol);
    }
    const std::size_t n = s ? std::strlen(s) : 0;
    // An empty string still clears the caret's slot and may apply the typing style, marking where
    // typing will continue.
    if (n == 0) {
        if (hasStyles())
            styleSlots()[std::size_t(insertPoint_)].reset();
        if (worryAboutStyle)
            applyTypingStyle(insertPoint_, typing, previous, metSymbol);
        return;
    }
    if (std::size_t(length_) + n > std::size_t(MaxWordLength))
        kit::Exception::raise(kit::RangeException, "the text does not fit in one word");
    // Example: 5 letters, 4 to add and maxlength_ 10 give 10 <= 10, so room for 12 entries is
    // made.
    if (maxlength_ <= length_ + int(n) + 1)
        ensureCapacity(length_ + int(n) + 3);
    const std::size_t at = std::size_t(insertPoint_);
    const std::size_t tail = std::size_t(length_) - at;
    unsigned char* t = textBuffer();
    std::memmove(t + at + n, t + at, tail + 1);
    std::memcpy(t + at, s, n);
    if (hasStyles()) {
        auto& styles = styleSlots();
        std::move_backward(styles.begin() + std::ptrdiff_t(at), styles.begin() + length_ + 1,
                           styles.begin() + length_ + 1 + std::ptrdiff_t(n));
        for (std::size_t i = at; i < at + n; ++i)
            styles[i].reset();
    }
    length_ = static_cast<short>(length_ + int(n));
    if (worryAboutStyle)
        applyTypingStyle(int(at), typing, previous, metSymbol, int(n));
    insertPoint_ = static_cast<short>(insertPoint_ + int(n));
    invalidateHyphens();
}

void TextWord::deleteFrom(int a, int b)
{
    // Both ends are inclusive; an end at or past the last character deletes
    // to the end of the word, and the terminator always stays.
    a = std::max(a, 0);
    b = std::min(b, length_ - 1);
    // One letter per pass. Example: deleteFrom(1, 99) on "hello" clamps b to 4 and leaves "h".
    for (int count = b - a + 1; count > 0 && a < length_; --count) {
        unsigned char* t = textBuffer();
        const std::size_t at = std::size_t(a);
        if (hasStyles()) {
            auto& styles = styleSlots();
            // A run starting at the deleted letter moves to the next letter unless that starts its
            // own, so the run goes on.
            if (styles[at] && !styles[at + 1])
                styles[at + 1] = std::move(styles[at]);
            styles[at].reset();
            std::move(styles.begin() + a + 1, styles.begin() + length_ + 1, styles.begin() + a);
            styles[std::size_t(length_)].reset();
        }
        const std::size_t tail = std::size_t(length_) - at; // includes the NUL
        std::memmove(t + at, t + at + 1, tail);
        letters_.moveWidths(int(at), int(at) + 1, int(tail - 1));
        letters_.moveScreenWidths(int(at), int(at) + 1, int(tail - 1));
        --length_;
        t[length_] = 0;
        letters_.clearWidths(length_, length_ + 1);
        letters_.clearScreenWidths(length_, length_ + 1);
    }
    // The caret lands where the deletion began.
    insertPoint_ = static_cast<short>(std::min<int>(a, length_));
    invalidateHyphens();
    computeWithStyle(nullptr);
}

// With the caret at 0 a message goes to stderr and nothing changes; a ligature on the left turns
// back into a plain f, so backspace removes only its second letter.
void TextWord::deleteLeft()
{
    if (insertPoint_ == 0) {
        std::fputs("TextWord: shouldn't be here; deleteLeft:0\n", stderr);
        return;
    }
    unsigned char& before = textBuffer()[insertPoint_ - 1];
    if (paragraph_ && paragraph_->ligatures() && (before == TextFiLigature || before == TextFlLigature)) {
        before = 'f';
        setHyphens();
        computeWithStyle(nullptr);
        return;
    }
    deleteFrom(insertPoint_ - 1, insertPoint_ - 1);
}

// A ligature on the right becomes its second letter, so forward delete removes only the f.
void TextWord::deleteRight()
{
    if (insertPoint_ >= length_) {
        std::fputs("TextWord: shouldn't be here; deleteRight:MAX\n", stderr);
        return;
    }
    unsigned char& at = textBuffer()[insertPoint_];
    if (paragraph_ && paragraph_->ligatures() && (at == TextFiLigature || at == TextFlLigature)) {
        at = at == TextFiLigature ? 'i' : 'l';
        setHyphens();
        computeWithStyle(nullptr);
        return;
    }
    deleteFrom(insertPoint_, insertPoint_);
}

// Swaps the letters on either side of the caret; null when the caret sits at either end.
TextWord* TextWord::transposeCurrent()
{
    if (insertPoint_ <= 0 || insertPoint_ >= length_)
        return nullptr;
    std::swap(textBuffer()[insertPoint_ - 1], textBuffer()[insertPoint_]);
    setHyphens();
    computeWithStyle(nullptr);
    return this;
}

void TextWord::stripTrailingSpaces()
{
    const int oldLength = length_;
    // Example: "ab  " becomes "ab", zeroing the freed letters and widths.
    while (length_ > 0 && letters()[length_ - 1] == ' ') {
        --length_;
        letters_.setLetter(length_, 0);
        letters_.clearWidths(length_, length_ + 1);
        letters_.clearScreenWidths(length_, length_ + 1);
    }
    if (insertPoint_ > length_)
        insertPoint_ = length_;
    if (length_ == oldLength || !hasStyles())
        return;
    // Left past the new end, a style entry would be read by no one. The last
    // one on a stripped space now stands at the end, in force over the gap
    // where typing goes on; the one at the old end was for the text after
    // the word, and goes to the next word unless that has its own.
    auto& slots = styleSlots();
    std::unique_ptr<StyleChar> onSpace;
    for (int i = length_; i < oldLength; ++i)
        if (slots[std::size_t(i)])
            onSpace = std::move(slots[std::size_t(i)]);
    std::unique_ptr<StyleChar> atEnd = std::move(slots[std::size_t(oldLength)]);
    if (atEnd && paragraph_) {
        // With a next word, the end entry either moves to it or is dropped; only the last word of
        // a paragraph keeps it at its own end.
        if (TextWord* next = paragraph_->wordAtIndex(paragraph_->indexOfWord(this) + 1)) {
            if (!next->styleAt(0)) {
                next->addCharStyle(std::move(atEnd), 0);
                next->computeWithStyle(nullptr);
            }
            atEnd.reset();
        }
    }
    slots[std::size_t(length_)] = atEnd ? std::move(atEnd) : std::move(onSpace);
}

// Without ligatures, each ligature in the range splits into f plus its letter through addByte and
// b grows by one; with them, the scan joins the first f-i or f-l pair, deletes the second letter,
// shrinks b and restarts until none is left.
void TextWord::adjustLigaturesFrom(int a, int b)
{
    b = std::min(b, int(length_));
    a = std::max(a, 0);
    if (!paragraph_ || !paragraph_->ligatures()) {
        for (int i = a; i < b - 1 && i < length_; ++i) {
            unsigned char c = letters()[i];
            if (c != TextFiLigature && c != TextFlLigature)
                continue;
            textBuffer()[i] = 'f';
            insertPoint_ = static_cast<short>(i + 1);
            addByte(c == TextFiLigature ? 'i' : 'l', true);
            ++b;
        }
        return;
    }
    for (bool again = true; again;) {
        again = false;
        for (int i = a; i <= b - 2 && i + 1 < length_; ++i) {
            const unsigned char* t = letters();
            const unsigned char next = t[i + 1];
            if (t[i] == 'f' && (next == 'i' || next == 'l')) {
                textBuffer()[i] = next == 'i' ? TextFiLigature : TextFlLigature;
                deleteFrom(i + 1, i + 1);
                --b;
                again = true;
                break;
            }
        }
    }
}

// Mode 1 uppercases; mode 2 lowercases; mode 3 uppercases letter 0, or letter 1 after leading
// punctuation, and lowercases the rest.
void TextWord::convertCase(int mode, int a, int b)
{
    if (length_ == 0)
        return;
    a = std::max(a, 0);
    b = std::min(b, int(length_));
    const bool ligatures = paragraph_ && paragraph_->ligatures();
    for (int i = a; i < b && i < length_; ++i) {
        unsigned char& c = textBuffer()[i];
        bool upper = mode == 1;
        if (mode == 3)
            upper = i == 0 || (i == 1 && kit::isPunct(textBuffer()[0]));
        // Uppercasing a ligature splits it into F plus its second letter and starts over with b
        // one larger: mode 3 on the fi ligature followed by "le" gives "File".
        if (upper && ligatures && (c == TextFiLigature || c == TextFlLigature) && (mode == 1 || mode == 3)) {
            const unsigned char second = c == TextFiLigature ? 'i' : 'l';
            c = 'F';
            insertPoint_ = static_cast<short>(i + 1);
            addByte(mode == 1 ? static_cast<unsigned char>(second - 'a' + 'A') : second, true);
            convertCase(mode, a, b + 1);
            return;
        }
        if (c >= 'a' && c <= 'z' && upper)
            c = static_cast<unsigned char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z' && !upper && mode != 1)
            c = static_cast<unsigned char>(c - 'A' + 'a');
    }
    // Lowercasing may rejoin f-i and f-l pairs; mode 3 leaves letter 0 out of that scan.
    if (mode == 2)
        adjustLigaturesFrom(a, b);
    else if (mode == 3)
        adjustLigaturesFrom(std::max(a, 1), b);
    computeWithStyle(nullptr);
}

// Moves letters k onward into a new word added after this one and returns it; null outside a
// paragraph. Example: "helloworld" at 5 leaves "hello" and adds "world".
TextWord* TextWord::breakAt(int k, bool recompute)
{
    if (!paragraph_)
        return nullptr;
    k = std::clamp<int>(k, 0, length_);
    std::unique_ptr<TextWord> word = newWordOfSameClass();
    word->langId_ = langId_;
    word->paragraph_ = paragraph_;
    {
        const std::string rest(text() + k, std::size_t(length_ - k));
        // Measured below, once its styles are in place.
        TextParagraph* keep = word->paragraph_;
        // With paragraph_ cleared, setText hyphenates but doesn't measure.
        word->paragraph_ = nullptr;
        word->setText(rest.c_str());
        word->paragraph_ = keep;
    }
    std::vector<std::unique_ptr<StyleChar>>* theirs = hasStyles() ? &word->createStylesIfNeeded() : nullptr;
    // The new word joins the paragraph before this one gives up its end:
    // memory that runs out on the way leaves the text whole.
    TextWord* added = paragraph_->addWord(std::move(word), this);
    // Style slots k through length_, the trailing one included, move to 0 through length_ - k of
    // the new word.
    if (theirs)
        for (int i = k; i <= length_; ++i)
            (*theirs)[std::size_t(i - k)] = std::move(styleSlots()[std::size_t(i)]);
    if (k < length_) {
        textBuffer()[k] = 0;
        length_ = static_cast<short>(k);
        letters_.clearWidths(k, maxlength_);
        letters_.clearScreenWidths(k, maxlength_);
        if (insertPoint_ > length_)
            insertPoint_ = length_;
        // Clearing paragraph_ again lets setText redo the hyphen points for the shorter text
        // without measuring; storeText sees its own buffer and copies nothing.
        TextParagraph* keep = paragraph_;
        paragraph_ = nullptr;
        setText(text());
        paragraph_ = keep;
    }
    if (recompute) {
        computeWithStyle(nullptr);
        added->computeWithStyle(nullptr);
    }
    return added;
}

// Joins other's letters and style slots onto this word and removes other from its paragraph.
// Example: "foo" and "bar" give "foobar", with other's slot 0 now at 3.
void TextWord::append(TextWord* other)
{
    if (!other || other == this)
        return;
    // An empty word of another class is only removed; special words are never joined, and a total
    // over MaxWordLength raises RangeException.
    if (typeid(*other) != typeid(*this) && other->textLength() == 0) {
        if (other->paragraph_)
            other->paragraph_->removeWord(other);
        return;
    }
    if (isSpecial() || other->isSpecial())
        return;
    const int total = length_ + other->length_;
    if (total > MaxWordLength)
        kit::Exception::raise(kit::RangeException, "the joined word would be too long");
    ensureCapacity(std::max<int>(total, other->length_) + 2);
    if (other->hasStyles())
        createStylesIfNeeded();
    // length_ + 1 bytes carry the terminator along.
    std::memcpy(textBuffer() + length_, other->letters(), std::size_t(other->length_) + 1);
    if (other->hasStyles())
        for (int i = 0; i <= other->length_; ++i)
            styleSlots()[std::size_t(length_ + i)] = std::move(other->styleSlots()[std::size_t(i)]);
    length_ = static_cast<short>(total);
    if (other->paragraph_)
        other->paragraph_->removeWord(other); // other is gone from here on
    setHyphens();
    computeWithStyle(nullptr);
    if (paragraph_)
        paragraph_->setDirty(true);
}

// ---- Widths.

void TextWord::setWidthOfChar(float w, int i)
{
    // An invalid index is ignored.
    if (validIndex(i))
        widthBuffer()[i] = w;
}

void TextWord::setScreenWidthOfChar(float w, int i)
{
    if (validIndex(i))
        letters_.setScreenWidth(i, w);
}

// ---- Export.

int strcpyAndFix(std::string& destination, const char* source)
{
    int gained = 0;
    for (const char* p = source; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == TextFiLigature || c == TextFlLigature) {
            destination += c == TextFiLigature ? "fi" : "fl";
            ++gained;
        } else {
            destination += *p;
        }
    }
    return gained;
}

bool TextWord::writeTextToStream(std::string& stream, int type) const
{
    // Only plain export writes; every type returns true.
    if (type == TextExportPlain)
        strcpyAndFix(stream, text());
    return true;
}

// Ends are inclusive; a start outside the word becomes 0, and an end past the word or before the
// start becomes the last letter. Example: "hello" with 2, 3 gives "ll"; with 3, 1 gives "lo".
bool TextWord::writeTextToStream(std::string& stream, int type, int start, int end) const
{
    if (type != TextExportPlain && type != TextExportPlainRange)
        return true;
    if (length_ == 0)
        return true;
    if (start >= length_ || start < 0)
        start = 0;
    if (end >= length_ || end < start)
        end = length_ - 1;
    const std::string part(text() + start, std::size_t(end - start + 1));
    strcpyAndFix(stream, part.c_str());
    return true;
}

// Prints the text and, for each word piece, its break letter, line values and box to stdout.
void TextWord::_printWordPieces() const
{
    std::printf("TextWord: (%d)[%s] \n", int(length_), text());
    for (int i = 0; i < numWordPieces_; ++i) {
        const WordPiece& p = wordPieceInfo_[std::size_t(i)];
        std::printf("piece(%d) bk: %d, \n\tlineStart: %.2f, lineHeight: %.2f, sW: %.2f,\n\t bbox (%.2f,%.2f) "
                    "(%.2f,%.2f)\n",
                    i, p.lastChar, double(p.lineStart), double(p.lineHeight), double(p.screenWidth), double(p.x),
                    double(p.y), double(p.width), double(p.height));
    }
}
