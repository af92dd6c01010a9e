#pragma once

// Where a word keeps what it has per letter and per line. A document holds
// hundreds of thousands of words, nearly all short and on one line: what
// such a word needs lives inside the word, so that making one costs a single
// allocation (the word's own) and its letters lie beside its fields.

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

// Read access to one of a word's advance arrays, whichever form it is kept
// in: floats, or whole pixels in bytes.
class WidthArray {
public:
    WidthArray(const float* floats) : floats_(floats) {}
    explicit WidthArray(const unsigned char* pixels) : pixels_(pixels) {}
    float operator[](std::ptrdiff_t i) const { return floats_ ? floats_[i] : float(pixels_[i]); }

private:
    const float* floats_ = nullptr;
    const unsigned char* pixels_ = nullptr;
};

// The per-letter arrays of a word: its letters (bytes of the documents' set),
// the printer and the screen advance of each, and its hyphen points (never
// more than its letters). All four have room for capacity() entries. Up to
// InlineCapacity entries are kept inside the word; a longer word keeps the
// four arrays together in one block of its own.
//
// Screen advances are whole pixels unless the text is tracked or a tab or a
// picture sets its own: while every one is a whole number of pixels up to
// 255 they are kept as bytes, and the first that is not turns them into
// floats (in a block, whatever the word's length) for the word's life.
class WordLetters {
public:
    // Words of up to ten letters with the two entries setText leaves spare:
    // with them the word fills the allocation it takes anyway.
    static constexpr int InlineCapacity = 12;

    WordLetters() : inline_{} {}
    ~WordLetters();
    WordLetters(const WordLetters&) = delete;
    WordLetters& operator=(const WordLetters&) = delete;

    int capacity() const { return onHeap_ ? heap_.capacity : InlineCapacity; }
    bool isInline() const { return !onHeap_; }
    // True while the screen advances are kept as whole pixels.
    bool screenInPixels() const { return !screenFloats_; }
    // Room for at least `entries` entries in every array: inside while they
    // fit, else a block of exactly that many. The first `keep` entries of
    // every array keep their values; all the others are zero afterwards.
    void reserve(int entries, int keep);

    unsigned char* text() { return onHeap_ ? heapText() : inline_.text; }
    const unsigned char* text() const { return onHeap_ ? heapText() : inline_.text; }
    float* widths() { return onHeap_ ? heapWidths() : inline_.widths; }
    const float* widths() const { return onHeap_ ? heapWidths() : inline_.widths; }
    WidthArray screenWidths() const
    {
        return screenFloats_ ? WidthArray(heapScreenFloats()) : WidthArray(screenPixels());
    }
    float screenWidth(int i) const
    {
        return screenFloats_ ? heapScreenFloats()[i] : float(screenPixels()[i]);
    }
    // Answers true when the value moved the arrays (they became floats):
    // pointers taken from widths() and text() before are stale then.
    bool setScreenWidth(int i, float width)
    {
        if (!screenFloats_ && isPixel(width)) {
            screenPixels()[i] = static_cast<unsigned char>(width);
            return false;
        }
        const bool moved = !screenFloats_;
        if (moved)
            rebuild(capacity(), capacity(), true);
        heapScreenFloats()[i] = width;
        return moved;
    }
    // Entries [from, to) of the screen advances become zero.
    void clearScreenWidths(int from, int to);
    // `count` screen advances from `from` to `to`, as memmove moves them.
    void moveScreenWidths(int to, int from, int count);
    // Hyphen point i, an offset into the letters; i below capacity().
    int hyphen(int i) const
    {
        if (!onHeap_)
            return (inline_.hyphens[i / 2] >> (i % 2 * 4)) & 0x0F;
        return heapHyphenBytes() ? heapHyphenArea()[i] : reinterpret_cast<const short*>(heapHyphenArea())[i];
    }
    // The offset is below capacity(), as every offset into the letters is.
    void setHyphen(int i, int offset)
    {
        if (!onHeap_) {
            unsigned char& pair = inline_.hyphens[i / 2];
            const int shift = i % 2 * 4;
            pair = static_cast<unsigned char>((pair & ~(0x0F << shift)) | ((offset & 0x0F) << shift));
        } else if (heapHyphenBytes())
            heapHyphenArea()[i] = static_cast<unsigned char>(offset);
        else
            reinterpret_cast<short*>(heapHyphenArea())[i] = static_cast<short>(offset);
    }

private:
    // A byte holds it and gives the same float back (not -0, not NaN).
    static bool isPixel(float v) { return v >= 0.0f && v <= 255.0f && float(int(v)) == v && !std::signbit(v); }

    struct Inline {
        float widths[InlineCapacity];
        unsigned char screenPixels[InlineCapacity];
        unsigned char text[InlineCapacity];
        // Offsets below InlineCapacity: half a byte holds each (point i in
        // the low half of byte i / 2 when i is even).
        unsigned char hyphens[(InlineCapacity + 1) / 2];
    };
    static_assert(InlineCapacity <= 16, "an inline hyphen point is half a byte");
    // A block holds, capacity entries each: the widths; the screen widths
    // when they are floats; the hyphen points (bytes while every offset fits
    // one, shorts beyond); the screen widths when they are pixels; the
    // letters. Every array stays aligned for its type.
    struct Heap {
        int capacity;
        unsigned char* block;
    };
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
        return reinterpret_cast<unsigned char*>(heapWidths() + (screenFloats_ ? 2 : 1) * n());
    }
    unsigned char* heapScreenPixels() const { return heapHyphenArea() + n() * hyphenSize(heap_.capacity); }
    unsigned char* heapText() const { return heapScreenPixels() + (screenFloats_ ? 0 : n()); }
    unsigned char* screenPixels() { return onHeap_ ? heapScreenPixels() : inline_.screenPixels; }
    const unsigned char* screenPixels() const { return onHeap_ ? heapScreenPixels() : inline_.screenPixels; }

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
