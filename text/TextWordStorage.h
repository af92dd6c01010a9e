#pragma once

// Where a word keeps what it has per letter and per line. A document holds
// hundreds of thousands of words, nearly all short and on one line: what
// such a word needs lives inside the word, so that making one costs a single
// allocation (the word's own) and its letters lie beside its fields.

#include "graphics/Font.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

// One line's share of a word.
struct WordPiece {
    float x = 0;          // printer x origin
    float y = 0;          // baseline y
    float width = 0;      // printer width
    float height = 0;     // height of the piece's text
    float lineStart = 0;  // top of the line box
    float lineHeight = 0; // height of that line
    float screenX = 0;
    float screenWidth = 0;
    int lastChar = -1;    // offset of the last character; -1 runs to the end
};

class StyleChar;

// A word's pieces, never fewer than one, and its style slots. The first
// piece lives in the word itself: nearly every word lies on one line, and
// moving text walks every word, so its position is kept where the word's own
// fields already are. The other pieces (made when the layout first cuts the
// word) and the style slots (one a letter, in a word whose letters change
// style) share one block: few words have either, and a word without them
// keeps a single pointer for both.
class WordPieceList {
public:
    using StyleSlots = std::vector<std::unique_ptr<StyleChar>>;

    WordPieceList() = default;
    ~WordPieceList();
    // The pieces and the whole widths are copied; each list keeps its own
    // style slots.
    WordPieceList(const WordPieceList& other);
    WordPieceList& operator=(const WordPieceList& other);

    std::size_t size() const { return 1 + (more_ ? more_->pieces.size() : 0); }
    WordPiece& operator[](std::size_t i) { return i == 0 ? first_ : more_->pieces[i - 1]; }
    const WordPiece& operator[](std::size_t i) const { return i == 0 ? first_ : more_->pieces[i - 1]; }
    // Sizes below one keep the first piece.
    void resize(std::size_t n);
    void assign(std::size_t n, const WordPiece& piece);

    // The whole word's widths, kept here only while they differ from the
    // first piece's (the word is cut, or its first piece was resized).
    bool hasWhole() const { return more_ && more_->hasWhole; }
    float wholeWidth() const { return more_->wholeWidth; }
    float wholeScreenWidth() const { return more_->wholeScreenWidth; }
    void setWhole(float width, float screenWidth);
    void dropWhole();

    // Empty while the word has none.
    bool hasStyles() const { return more_ && !more_->styles.empty(); }
    const StyleSlots* styles() const { return more_ ? &more_->styles : nullptr; }
    StyleSlots& styles();
    void dropStyles();

private:
    friend class PackedWords;
    struct More {
        std::vector<WordPiece> pieces; // after the first
        StyleSlots styles;
        float wholeWidth = -1;
        float wholeScreenWidth = -1;
        bool hasWhole = false;
        ~More();
    };
    More& more();
    // Frees the block once it holds neither.
    void releaseIfEmpty();

    // The pointer first: the piece's floats end the list, and a word's own
    // fields can follow them without a gap.
    std::unique_ptr<More> more_;
    WordPiece first_{};
};

// The advance of letter i of a word measured with nothing but a font's
// metrics, as the measuring computes it: the letter's advance with the
// kerning of the pair it begins (`count` letters measured). A pair without
// kerning adds 0, which leaves the advance as it is.
inline float derivedAdvance(const kit::LetterAdvances& a, const unsigned char* text, int count, std::ptrdiff_t i)
{
    const unsigned char c = text[i];
    float width = a.printer[c];
    if (i + 1 < count) {
        if (const float* row = a.kerning[c]) {
            float pair = row[text[i + 1]] * a.pointSize;
            if (a.kernInPixels)
                pair = std::round(pair);
            width += pair;
        }
    }
    return width;
}

// Read access to one of a word's advance arrays, whichever form it is kept
// in: floats, whole pixels in bytes, or derived from the letters and the
// font they were measured with.
class WidthArray {
public:
    WidthArray(const float* floats) : floats_(floats) {}
    explicit WidthArray(const unsigned char* pixels) : pixels_(pixels) {}
    // `count` letters measured with `advances` (none: every entry is 0).
    WidthArray(const kit::LetterAdvances* advances, const unsigned char* text, int count, bool screen)
        : advances_(advances), text_(text), count_(count), screen_(screen)
    {
    }
    // The advances are read from a font's table, not kept.
    bool readsFontAdvances() const { return !floats_ && !pixels_ && advances_; }
    float operator[](std::ptrdiff_t i) const
    {
        if (floats_)
            return floats_[i];
        if (pixels_)
            return float(pixels_[i]);
        if (!advances_ || i >= count_)
            return 0.0f;
        return screen_ ? advances_->screen[text_[i]] : derivedAdvance(*advances_, text_, count_, i);
    }

private:
    const float* floats_ = nullptr;
    const unsigned char* pixels_ = nullptr;
    const kit::LetterAdvances* advances_ = nullptr;
    const unsigned char* text_ = nullptr;
    int count_ = 0;
    bool screen_ = false;
};

// The per-letter arrays of a word: its letters (bytes of the documents' set),
// the printer and the screen advance of each, and its hyphen points (never
// more than its letters). All four have room for capacity() entries.
//
// A word of up to DerivedCapacity entries keeps its letters and hyphen points
// only (inside the word up to InlineCapacity entries, else in a block of its
// letters, the first points beside it): its advances are either all 0 (not
// measured) or those the font it was measured with gives its letters, read
// through a pointer to that font's advances. A longer word, and any word
// whose advances are anything else (tracked, condensed, styled letters, a tab
// or picture, or changed without being measured again), keeps the four
// arrays together in one block of its own, the advances as floats.
//
// In a block, screen advances are whole pixels unless the text is tracked or
// a tab or a picture sets its own: while every one is a whole number of
// pixels up to 255 they are kept as bytes, and the first that is not turns
// them into floats for the block's life.
class WordLetters {
public:
    // Words of up to twelve letters with the two entries setText leaves
    // spare: as many as fit in the room the block's fields take anyway.
    static constexpr int InlineCapacity = 14;
    // The most entries of a word that reads its advances from its font:
    // nearly every word of a text, and little enough for the measuring and
    // the drawing to hold its advances on the stack.
    static constexpr int DerivedCapacity = 64;

    WordLetters() : inline_{} {}
    ~WordLetters();
    WordLetters(const WordLetters&) = delete;
    WordLetters& operator=(const WordLetters&) = delete;

    int capacity() const { return onHeap_ ? heap_.capacity : InlineCapacity; }
    bool isInline() const { return !onHeap_; }
    // The advances are read from a font (or all 0), not kept.
    bool keepsNoAdvances() const { return !onHeap_ || heap_.lettersOnly; }
    // True while the screen advances are kept as whole pixels.
    bool screenInPixels() const { return !screenFloats_; }
    // Room for at least `entries` entries in every array: inside while they
    // fit, else a block of exactly that many. The first `keep` entries of
    // every array keep their values; all the others are zero afterwards.
    void reserve(int entries, int keep);

    // The letters to change: the advances are kept as floats from here on
    // when they were derived from the letters.
    unsigned char* text()
    {
        if (keepsNoAdvances() && fontAdvances())
            keepAdvances();
        return onHeap_ ? heapText() : inline_.text;
    }
    const unsigned char* text() const { return onHeap_ ? heapText() : inline_.text; }
    // Letter i becomes c. Past the letters measured no advance reads it:
    // advances read from a font stay so.
    void setLetter(int i, unsigned char c)
    {
        if (keepsNoAdvances() && fontAdvances() && i < measuredCount())
            keepAdvances();
        (onHeap_ ? heapText() : inline_.text)[i] = c;
    }
    float width(std::ptrdiff_t i) const
    {
        if (!keepsNoAdvances())
            return heapWidths()[i];
        const kit::LetterAdvances* a = fontAdvances();
        const int measured = measuredCount();
        return a && i < measured ? derivedAdvance(*a, text(), measured, i) : 0.0f;
    }
    WidthArray widths() const
    {
        return keepsNoAdvances() ? WidthArray(fontAdvances(), text(), measuredCount(), false)
                                 : WidthArray(heapWidths());
    }
    // Entries [from, to) of the advances in one array: the block's, else
    // written into `into` (room for DerivedCapacity entries is enough).
    const float* widthsFrom(int from, int to, float* into) const
    {
        if (!keepsNoAdvances())
            return heapWidths() + from;
        // The drawing reads every letter here: the form is looked at once.
        const kit::LetterAdvances* a = fontAdvances();
        const int measured = a ? measuredCount() : 0;
        const unsigned char* t = text();
        int i = from;
        for (; i < to && i < measured; ++i)
            into[i - from] = derivedAdvance(*a, t, measured, i);
        for (; i < to; ++i)
            into[i - from] = 0.0f;
        return into;
    }
    // The advances to change, as floats from here on.
    float* widthsToChange()
    {
        if (keepsNoAdvances())
            keepAdvances();
        return heapWidths();
    }
    WidthArray screenWidths() const
    {
        if (keepsNoAdvances())
            return WidthArray(fontAdvances(), text(), measuredCount(), true);
        return screenFloats_ ? WidthArray(heapScreenFloats()) : WidthArray(heapScreenPixels());
    }
    float screenWidth(std::ptrdiff_t i) const
    {
        if (keepsNoAdvances()) {
            const kit::LetterAdvances* a = fontAdvances();
            return a && i < measuredCount() ? a->screen[text()[i]] : 0.0f;
        }
        return screenFloats_ ? heapScreenFloats()[i] : float(heapScreenPixels()[i]);
    }
    // Answers true when the value moved the arrays (into a block, or as
    // floats): pointers taken from widths and text before are stale then.
    bool setScreenWidth(int i, float width)
    {
        bool moved = false;
        if (keepsNoAdvances()) {
            keepAdvances();
            moved = true;
        }
        if (!screenFloats_ && isPixel(width)) {
            heapScreenPixels()[i] = static_cast<unsigned char>(width);
            return moved;
        }
        if (!screenFloats_) {
            rebuild(capacity(), capacity(), true);
            moved = true;
        }
        heapScreenFloats()[i] = width;
        return moved;
    }
    // The first `count` letters were measured with nothing but these
    // advances, and every other entry of both advance arrays is 0: a word
    // that keeps its advances gives them up (inside the word when it fits).
    // False (nothing changed) for a word of more than DerivedCapacity
    // entries.
    bool deriveFrom(const kit::LetterAdvances& advances, int count)
    {
        if (!keepsNoAdvances() && !leaveBlock(count))
            return false;
        setFontAdvances(&advances, count);
        return true;
    }
    // Entries [from, to) of the advances become zero.
    void clearWidths(int from, int to);
    void clearScreenWidths(int from, int to);
    // `count` advances from `from` to `to`, as memmove moves them.
    void moveWidths(int to, int from, int count);
    void moveScreenWidths(int to, int from, int count);
    // True when entries [from, to) of both advance arrays are 0.
    bool widthsZeroFrom(int from, int to) const
    {
        if (keepsNoAdvances())
            return !fontAdvances() || from >= measuredCount() || from >= to;
        return blockZeroFrom(from, to);
    }
    // Hyphen point i, an offset into the letters; i below capacity().
    int hyphen(int i) const
    {
        if (!onHeap_)
            return (inline_.hyphens[i / 2] >> (i % 2 * 4)) & 0x0F;
        if (heap_.lettersOnly && !heap_.hyphensInBlock)
            return i < HeapHyphens ? heap_.hyphens[i] : 0;
        return heapHyphenBytes() ? heapHyphenArea()[i] : reinterpret_cast<const short*>(heapHyphenArea())[i];
    }
    // The offset is below capacity(), as every offset into the letters is.
    // A point past the first HeapHyphens of a block of letters only moves
    // the letters: pointers taken from text() before are stale then.
    void setHyphen(int i, int offset)
    {
        if (!onHeap_) {
            unsigned char& pair = inline_.hyphens[i / 2];
            const int shift = i % 2 * 4;
            pair = static_cast<unsigned char>((pair & ~(0x0F << shift)) | ((offset & 0x0F) << shift));
            return;
        }
        if (heap_.lettersOnly && !heap_.hyphensInBlock) {
            if (i < HeapHyphens) {
                heap_.hyphens[i] = static_cast<unsigned char>(offset);
                return;
            }
            if (offset == 0)
                return;
            rebuildLettersOnly(capacity(), capacity(), true);
        }
        if (heapHyphenBytes())
            heapHyphenArea()[i] = static_cast<unsigned char>(offset);
        else
            reinterpret_cast<short*>(heapHyphenArea())[i] = static_cast<short>(offset);
    }

private:
    friend class PackedWords;
    // A byte holds it and gives the same float back (not -0, not NaN).
    static bool isPixel(float v) { return v >= 0.0f && v <= 255.0f && float(int(v)) == v && !std::signbit(v); }

    struct Inline {
        // Null while not measured: every advance is 0.
        const kit::LetterAdvances* advances;
        unsigned char text[InlineCapacity];
        // Offsets below InlineCapacity: half a byte holds each (point i in
        // the low half of byte i / 2 when i is even).
        unsigned char hyphens[(InlineCapacity + 1) / 2];
        // The letters the advances were measured for; after them every
        // advance is 0.
        unsigned char measured;
    };
    static_assert(InlineCapacity <= 16, "an inline hyphen point is half a byte");
    static_assert(InlineCapacity < 256, "the measured letters are counted in a byte");
    // A block holds, capacity entries each: the widths; the screen widths
    // when they are floats; the hyphen points (bytes while every offset fits
    // one, shorts beyond); the screen widths when they are pixels; the
    // letters. Every array stays aligned for its type. A block of letters
    // only holds the letters, and the hyphen points (bytes) after them only
    // when there are more than HeapHyphens of them; it reads the advances as
    // the inside form does. A long word has few points, and the block of a
    // word of up to 24 entries then takes malloc's smallest chunk.
    static constexpr int HeapHyphens = 8;
    struct Heap {
        unsigned char* block;
        // Letters only: null while not measured.
        const kit::LetterAdvances* advances;
        int capacity;
        // Letters only: the letters the advances were measured for.
        unsigned short measured;
        bool lettersOnly;
        // Letters only: the points follow the letters in the block; else
        // the first HeapHyphens are here, and every later one is 0.
        bool hyphensInBlock;
        unsigned char hyphens[HeapHyphens];
    };
    static_assert(sizeof(Heap) <= sizeof(Inline), "a block takes no more room than the inside form");
    static_assert(sizeof(Inline) <= sizeof(Heap), "the inside form takes no more room than a block's fields");
    static_assert(DerivedCapacity <= 256, "a block of letters only keeps its hyphen points in bytes");

    const kit::LetterAdvances* fontAdvances() const { return onHeap_ ? heap_.advances : inline_.advances; }
    int measuredCount() const { return onHeap_ ? heap_.measured : inline_.measured; }
    // Only while keepsNoAdvances().
    void setFontAdvances(const kit::LetterAdvances* advances, int count)
    {
        if (onHeap_) {
            heap_.advances = advances;
            heap_.measured = static_cast<unsigned short>(count);
        } else {
            inline_.advances = advances;
            inline_.measured = static_cast<unsigned char>(count);
        }
    }
    // A block of no more than DerivedCapacity entries gives its advances up:
    // its letters and hyphen points go back inside, or into a block of
    // letters only; false for a larger one.
    bool leaveBlock(int count);
    // A block of letters only, of `entries` entries, with the first `keep`
    // letters and hyphen points and the advances read as they were; the
    // points in the block when asked or when more than HeapHyphens are kept.
    void rebuildLettersOnly(int entries, int keep, bool hyphensInBlock = false);
    bool blockZeroFrom(int from, int to) const;
    // The inside form's advances, whatever they are, go into a block of its
    // capacity as floats.
    void keepAdvances();
    // Before a change to entries from `from` on: advances read from the font
    // are kept in a block first. False when the change reaches none of them
    // (they all read as zero there) and nothing needs doing.
    bool storedForChangeFrom(int from);
    // A new block of `entries` entries, screen widths as floats or pixels,
    // with the first `keep` entries of every array.
    void rebuild(int entries, int keep, bool floats);
    std::size_t n() const { return std::size_t(heap_.capacity); }
    float* heapWidths() const { return reinterpret_cast<float*>(heap_.block); }
    float* heapScreenFloats() const { return heapWidths() + n(); }
    static constexpr int ByteHyphensUpTo = 256;
    static std::size_t hyphenSize(int capacity) { return capacity <= ByteHyphensUpTo ? 1 : sizeof(short); }
    static std::size_t blockSize(int capacity, bool floats)
    {
        const std::size_t c = std::size_t(capacity);
        return c * (sizeof(float) + (floats ? sizeof(float) : 1) + hyphenSize(capacity) + 1);
    }
    bool heapHyphenBytes() const { return heap_.capacity <= ByteHyphensUpTo; }
    unsigned char* heapHyphenArea() const
    {
        if (heap_.lettersOnly)
            return heap_.block + n();
        return reinterpret_cast<unsigned char*>(heapWidths() + (screenFloats_ ? 2 : 1) * n());
    }
    unsigned char* heapScreenPixels() const { return heapHyphenArea() + n() * hyphenSize(heap_.capacity); }
    unsigned char* heapText() const
    {
        if (heap_.lettersOnly)
            return heap_.block;
        return heapScreenPixels() + (screenFloats_ ? 0 : n());
    }

    // The block takes the room of the arrays it replaces.
    union {
        Inline inline_;
        Heap heap_;
    };
    // Last: a word's own small fields can take the room after them.
    bool onHeap_ = false;
    // Only in a block.
    bool screenFloats_ = false;
};
