#include "text/PackedWords.h"

#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "text/WordBlocks.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace {

// Bit for bit: a packed word must read back exactly as it was.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The zero checks read eight entries at a time, entry i in byte i.
static_assert(std::endian::native == std::endian::little, "entries are read in little-endian order");

std::uint64_t load8(const unsigned char* at)
{
    std::uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The bytes of a load from byte `from` on.
std::uint64_t bytesFrom(int from)
{
    return from >= 8 ? 0 : from <= 0 ? ~std::uint64_t(0) : ~std::uint64_t(0) << (8 * from);
}

bool zero(const unsigned char* from, std::size_t count)
{
    std::uint64_t any = 0;
    for (; count >= 8; count -= 8, from += 8)
        any |= load8(from);
    for (; count > 0; --count)
        any |= *from++;
    return any == 0;
}

constexpr unsigned char WholeMeasured = 1;
constexpr unsigned char ReadsAdvances = 2;
constexpr std::size_t WordHeader = PackedWords::WordHeaderBytes;
// The most one packed word takes: no more points than the inside form
// holds, and a length that fits its byte.
constexpr std::size_t MostWordBytes = WordHeader + WordLetters::InlineCapacity + 255;

// Room a pack writes into before it knows how much it needs: on the stack
// for a paragraph of ordinary length, so that packing one allocates nothing
// beyond what it keeps.
template <std::size_t OnStack>
class ScratchRoom {
public:
    explicit ScratchRoom(std::size_t size) { make(size); }
    unsigned char* at() const { return at_; }
    std::size_t size() const { return size_; }
    // At least `size` bytes, the first `used` kept.
    void grow(std::size_t used, std::size_t size)
    {
        std::unique_ptr<unsigned char[]> old = std::move(heap_);
        unsigned char* from = at_;
        make(std::max(size, size_ * 2));
        std::memcpy(at_, from, used);
    }

private:
    void make(std::size_t size)
    {
        if (size <= OnStack) {
            at_ = stack_;
            size_ = OnStack;
            return;
        }
        heap_ = std::make_unique_for_overwrite<unsigned char[]>(size);
        at_ = heap_.get();
        size_ = size;
    }
    alignas(16) unsigned char stack_[OnStack];
    std::unique_ptr<unsigned char[]> heap_;
    unsigned char* at_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace

bool PackedWords::heapRestZero(const WordLetters& l, int length, int hyphens)
{
    static_assert(WordLetters::HeapHyphens == 8, "a block of letters keeps eight points beside it");
    return (load8(l.heap_.hyphens) & bytesFrom(hyphens)) == 0 &&
           zero(l.heapText() + length, std::size_t(l.heap_.capacity - length));
}

bool PackedWords::keepsWhole(const TextWord& word, const TextParagraph& paragraph)
{
    if (typeid(word) != typeid(TextWordSpecial) || word.paragraph_ != &paragraph || word.selected_)
        return false;
    const int type = word.wordType();
    return type == TextWordLineBreak || type == TextWordPageBreak;
}

PackedWords::~PackedWords()
{
    // As a paragraph lets its words go: none reaches it from its destructor.
    for (Kept& kept : kept_)
        if (kept.word)
            kept.word->paragraph_ = nullptr;
}

std::unique_ptr<PackedWords> PackedWords::pack(WordList& words, const TextParagraph& paragraph,
                                               const TextWord* current)
{
    const std::size_t count = words.size();
    if (count == 0 || count >= std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    const std::unique_ptr<TextWord>* const items = words.data();
    // What every packed word must share with the first.
    std::size_t firstPlain = 0;
    while (firstPlain < count && typeid(*items[firstPlain]) != typeid(TextWord))
        ++firstPlain;
    if (firstPlain == count)
        return nullptr;
    const TextWord& first = *items[firstPlain];
    const float descent = first.descent_, spaceWidth = first.spaceWidth_,
                screenSpaceWidth = first.screenSpaceWidth_, height = first.wordPieceInfo_.first_.height;
    const short langId = first.langId_;
    const kit::LetterAdvances* advances = nullptr;

    // One pass: every word is looked at and written at once, into scratch
    // room, and the room kept is made only once all of them fit.
    ScratchRoom<16384> placesAndLines(count * (PlaceBytes + sizeof(Line)));
    float* place = reinterpret_cast<float*>(placesAndLines.at());
    Line* const lines = reinterpret_cast<Line*>(placesAndLines.at() + count * PlaceBytes);
    std::uint32_t lineCount = 0;
    // The first word packed is `first`: a line entry starts at it, as its
    // y cannot be the complement of its own.
    std::uint32_t y = ~std::bit_cast<std::uint32_t>(first.wordPieceInfo_.first_.y);
    std::uint64_t box = 0;
    ScratchRoom<8192> letters(count * 16 + MostWordBytes);
    unsigned char* out = letters.at();
    unsigned char* outEnd = out + letters.size();
    std::int32_t caret = -1;
    // The loop keeps no count of its own: the places written say how many
    // words were packed, and the words kept whole are found again after it
    // (a count or list carried through it cost every word of a read).
    const float* const places = place;
    const std::unique_ptr<TextWord>* const end = items + count;
    for (const std::unique_ptr<TextWord>* item = items; item != end; ++item) {
        const TextWord& w = **item;
        if (typeid(w) != typeid(TextWord)) [[unlikely]] {
            if (!keepsWhole(w, paragraph))
                return nullptr;
            if (&w == current)
                caret = std::int32_t(item - items);
            continue;
        }
        if (w.paragraph_ != &paragraph || !w.plain_ || w.selected_)
            return nullptr;
        const WordPiece& piece = w.wordPieceInfo_.first_;
        if (w.numWordPieces_ != 1 || w.wordPieceInfo_.more_ || piece.lastChar != -1)
            return nullptr;
        if (!same(w.descent_, descent) || !same(w.spaceWidth_, spaceWidth) ||
            !same(w.screenSpaceWidth_, screenSpaceWidth) || !same(piece.height, height) || w.langId_ != langId)
            return nullptr;
        const int length = w.length_;
        const int max = w.maxlength_;
        const int insert = w.insertPoint_;
        const int hyphenCount = w.hyphenCount_;
        if (unsigned(length) > 255 || max < length || max - length > 255 || unsigned(insert) > 255 ||
            hyphenCount < -1)
            return nullptr;
        const int hyphens = std::max(hyphenCount, 0);
        const WordLetters& l = w.letters_;
        if (l.screenFloats_)
            return nullptr;
        const kit::LetterAdvances* a;
        unsigned measured;
        if (!l.onHeap_) {
            // Fourteen letters in two loads that overlap; fourteen points,
            // two a byte, the even one in the low half. They are read again
            // from the word where they are written: kept in registers
            // through the loop they went to the stack and back.
            static_assert(WordLetters::InlineCapacity == 14, "the inside form holds fourteen entries");
            if (max > WordLetters::InlineCapacity || hyphens > WordLetters::InlineCapacity)
                return nullptr;
            const std::uint64_t low = load8(l.inline_.text);
            const std::uint64_t high = load8(l.inline_.text + 6);
            std::uint64_t points = 0;
            std::memcpy(&points, l.inline_.hyphens, sizeof l.inline_.hyphens);
            if (((low & bytesFrom(length)) | (high & bytesFrom(length - 6))) != 0 ||
                (hyphens < WordLetters::InlineCapacity && (points >> (4 * hyphens)) != 0))
                return nullptr;
            a = l.inline_.advances;
            measured = l.inline_.measured;
        } else {
            if (!l.heap_.lettersOnly || l.heap_.hyphensInBlock || l.heap_.capacity != max ||
                max <= WordLetters::InlineCapacity || hyphens > WordLetters::HeapHyphens ||
                l.heap_.measured > 255 || !heapRestZero(l, length, hyphens))
                return nullptr;
            a = l.heap_.advances;
            measured = l.heap_.measured;
        }
        if (a != advances && a) {
            if (advances)
                return nullptr;
            advances = a;
        }
        const std::uint32_t wordY = std::bit_cast<std::uint32_t>(piece.y);
        std::uint64_t wordBox;
        static_assert(offsetof(WordPiece, lineHeight) == offsetof(WordPiece, lineStart) + sizeof(float),
                      "a piece's line box is two floats side by side");
        std::memcpy(&wordBox, &piece.lineStart, sizeof wordBox);
        // A line's entry counts its words once the next one starts.
        if (wordY != y || wordBox != box) {
            Line& line = lines[lineCount++];
            line.words = std::uint32_t((place - places) / 4);
            std::memcpy(&line.y, &wordY, sizeof line.y);
            std::memcpy(&line.lineStart, &wordBox, sizeof wordBox);
            y = wordY;
            box = wordBox;
        }
        place[0] = piece.x;
        place[1] = piece.screenX;
        place[2] = piece.width;
        place[3] = piece.screenWidth;
        place += 4;
        if (&w == current) [[unlikely]]
            caret = std::int32_t(item - items);
        const bool wholeMeasured = w.wholeMeasured_;

        if (std::size_t(outEnd - out) < MostWordBytes) {
            const std::size_t used = std::size_t(out - letters.at());
            letters.grow(used, used + MostWordBytes);
            out = letters.at() + used;
            outEnd = letters.at() + letters.size();
        }
        unsigned char* b = out;
        b[0] = static_cast<unsigned char>(length);
        b[1] = static_cast<unsigned char>(max - length);
        b[2] = static_cast<unsigned char>(insert);
        b[3] = static_cast<unsigned char>((wholeMeasured ? WholeMeasured : 0) | (a ? ReadsAdvances : 0));
        b[4] = static_cast<unsigned char>(measured);
        b[5] = static_cast<unsigned char>(hyphenCount + 1);
        b += WordHeader;
        if (!l.onHeap_) {
            for (int h = 0; h < hyphens; ++h)
                b[h] = static_cast<unsigned char>((l.inline_.hyphens[h / 2] >> (4 * (h & 1))) & 0x0F);
            b += hyphens;
            std::memcpy(b, l.inline_.text, 8);
            std::memcpy(b + 6, l.inline_.text + 6, 8);
        } else {
            std::memcpy(b, l.heap_.hyphens, sizeof l.heap_.hyphens);
            b += hyphens;
            std::memcpy(b, l.heapText(), std::size_t(length));
        }
        out = b + length;
    }
    const auto n = std::uint32_t((place - places) / 4);
    const std::size_t used = std::size_t(out - letters.at());
    for (std::uint32_t k = 0; k < lineCount; ++k)
        lines[k].words = (k + 1 < lineCount ? lines[k + 1].words : n) - lines[k].words;

    auto packed = std::make_unique<PackedWords>();
    packed->room_ = std::make_unique_for_overwrite<unsigned char[]>(n * PlaceBytes + lineCount * sizeof(Line) + used);
    unsigned char* to = packed->room_.get();
    std::memcpy(to, placesAndLines.at(), n * PlaceBytes);
    std::memcpy(to + n * PlaceBytes, lines, lineCount * sizeof(Line));
    std::memcpy(to + n * PlaceBytes + lineCount * sizeof(Line), letters.at(), used);
    packed->advances_ = advances;
    packed->descent_ = descent;
    packed->spaceWidth_ = spaceWidth;
    packed->screenSpaceWidth_ = screenSpaceWidth;
    packed->height_ = height;
    packed->langId_ = langId;
    packed->count_ = std::uint32_t(count);
    packed->current_ = caret;
    packed->lineCount_ = lineCount;
    packed->plainCount_ = n;
    if (n < count) {
        packed->kept_.reserve(count - n);
        for (std::size_t i = 0; i < count; ++i)
            if (typeid(*words[i]) != typeid(TextWord))
                packed->kept_.push_back(Kept{std::uint32_t(i), std::move(words[i])});
        // The release below sees only the words packed.
        std::erase(words, nullptr);
    }
    release(words);
    return packed;
}

namespace {
template <class... Fields>
constexpr bool ownNothing = (std::is_trivially_destructible_v<Fields> && ...);
} // namespace

void PackedWords::release(WordList& words) noexcept
{
    // The words go without their destructors: all a plain word owns is its
    // room and its block of letters, freed below, for pack takes none with
    // more pieces or style slots. The shapes name every field of a word and
    // of its two storage members in their order, so that one added differs
    // in size until it is named here; every field named owns nothing.
    struct PiecesShape {
        decltype(WordPieceList::more_) more;
        decltype(WordPieceList::first_) first;
    };
    struct LettersShape {
        union {
            WordLetters::Inline inlineForm;
            WordLetters::Heap heapForm;
        };
        decltype(WordLetters::onHeap_) onHeap;
        decltype(WordLetters::screenFloats_) screenFloats;
    };
    struct WordShape {
        virtual ~WordShape() = default;
        decltype(TextWord::paragraph_) paragraph;
        [[no_unique_address]] WordPieceList pieces;
        decltype(TextWord::descent_) descent, spaceWidth, screenSpaceWidth;
        [[no_unique_address]] WordLetters letters;
        bool selected : 1, plain : 1, wholeMeasured : 1, inBlock : 1;
        unsigned short placeInBlock : WordBlocks::PlaceBits;
        decltype(TextWord::length_) length, maxlength, insertPoint, langId, hyphenCount, numWordPieces;
    };
    static_assert(sizeof(PiecesShape) == sizeof(WordPieceList) && sizeof(LettersShape) == sizeof(WordLetters) &&
                      sizeof(WordShape) == sizeof(TextWord),
                  "a field was added to a word: name it in PackedWords::release and free what it owns there");
    static_assert(ownNothing<decltype(WordPieceList::first_), WordLetters::Inline, WordLetters::Heap,
                             decltype(WordLetters::onHeap_), decltype(WordLetters::screenFloats_),
                             decltype(TextWord::paragraph_), decltype(TextWord::descent_),
                             decltype(TextWord::spaceWidth_), decltype(TextWord::screenSpaceWidth_),
                             decltype(TextWord::length_), decltype(TextWord::maxlength_),
                             decltype(TextWord::insertPoint_), decltype(TextWord::langId_),
                             decltype(TextWord::hyphenCount_), decltype(TextWord::numWordPieces_)>,
                  "a plain word's field owns memory that its release would not free");
    for (std::unique_ptr<TextWord>& owned : words) {
        TextWord* w = owned.release();
        // Pack saw each word a TextWord itself, with one piece and no style
        // entries, its letters inside it or in a block of letters: that
        // block is all it holds beyond its own room, and its destructor
        // would do nothing else.
        WordLetters& l = w->letters_;
        if (l.onHeap_) {
            delete[] l.heap_.block;
            l.onHeap_ = false;
        }
        if (w->inBlock_)
            WordBlocks::giveBack(w, w->placeInBlock_);
        else
            ::operator delete(static_cast<void*>(w));
    }
    WordList().swap(words);
}

TextWord* PackedWords::unpack(WordList& words, TextParagraph& paragraph) const
{
    words.reserve(count_);
    WordBlocks blocks(plainCount_);
    const unsigned char* b = bytes();
    const float* place = places();
    const Line* line = lines();
    std::uint32_t leftOnLine = lineCount_ ? line->words : 0;
    TextWord* caret = nullptr;
    auto kept = kept_.begin();
    std::uint32_t n = 0;
    // A word that cannot be made leaves the breaks kept where they were.
    struct GiveBack {
        const PackedWords& packed;
        WordList& words;
        bool done = false;
        ~GiveBack()
        {
            if (!done)
                packed.lendBack(words);
        }
    } giveBack{*this, words};
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (kept != kept_.end() && kept->index == i) {
            if (std::int32_t(i) == current_)
                caret = kept->word.get();
            words.push_back(std::move(kept->word));
            ++kept;
            continue;
        }
        std::unique_ptr<TextWord> w = TextWord::madeInBlock(blocks);
        const int length = b[0];
        const int max = length + b[1];
        const int hyphens = int(b[5]) - 1;
        WordLetters& l = w->letters_;
        if (max > WordLetters::InlineCapacity)
            l.rebuildLettersOnly(max, 0);
        for (int h = 0; h < hyphens; ++h)
            l.setHyphen(h, b[WordHeader + std::size_t(h)]);
        std::memcpy(l.onHeap_ ? l.heapText() : l.inline_.text, b + WordHeader + std::size_t(std::max(hyphens, 0)),
                    std::size_t(length));
        l.setFontAdvances(b[3] & ReadsAdvances ? advances_ : nullptr, b[4]);
        w->paragraph_ = &paragraph;
        w->length_ = static_cast<short>(length);
        w->maxlength_ = static_cast<short>(max);
        w->insertPoint_ = b[2];
        w->hyphenCount_ = static_cast<short>(hyphens);
        w->langId_ = langId_;
        w->wholeMeasured_ = (b[3] & WholeMeasured) != 0;
        w->descent_ = descent_;
        w->spaceWidth_ = spaceWidth_;
        w->screenSpaceWidth_ = screenSpaceWidth_;
        WordPiece& piece = w->wordPieceInfo_.first_;
        piece.x = place[0];
        piece.screenX = place[1];
        piece.width = place[2];
        piece.screenWidth = place[3];
        piece.height = height_;
        piece.y = line->y;
        piece.lineStart = line->lineStart;
        piece.lineHeight = line->lineHeight;
        if (--leftOnLine == 0 && n + 1 < plainCount_)
            leftOnLine = (++line)->words;
        ++n;
        place += 4;
        b += WordHeader + std::size_t(std::max(hyphens, 0)) + std::size_t(length);
        if (std::int32_t(i) == current_)
            caret = w.get();
        words.push_back(std::move(w));
    }
    giveBack.done = true;
    return caret;
}

const TextWord* PackedWords::keptCaret() const
{
    for (const Kept& kept : kept_)
        if (std::int32_t(kept.index) == current_)
            return kept.word.get();
    return nullptr;
}

void PackedWords::lendBack(WordList& words) const noexcept
{
    for (Kept& kept : kept_)
        if (!kept.word && kept.index < words.size())
            kept.word = std::move(words[kept.index]);
}
