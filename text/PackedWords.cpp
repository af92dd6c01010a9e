#include "text/PackedWords.h"

#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/WordBlocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace {

// Bit for bit: a packed word must read back exactly as it was.
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Nothing stands in the entries past the word's own: they read back as 0.
bool zero(const unsigned char* from, std::size_t count)
{
    static constexpr unsigned char zeros[512] = {};
    return count <= sizeof zeros && std::memcmp(from, zeros, count) == 0;
}

// The piece stands on another line than the one before it (none: the first).
bool startsLine(const WordPiece& piece, const WordPiece* previous)
{
    return !previous || !same(piece.y, previous->y) || !same(piece.lineStart, previous->lineStart) ||
           !same(piece.lineHeight, previous->lineHeight);
}

constexpr unsigned char WholeMeasured = 1;
constexpr unsigned char ReadsAdvances = 2;
// Length, spare entries, caret, flags, measured letters, hyphen count + 1.
constexpr std::size_t WordHeader = 6;

} // namespace

bool PackedWords::hyphensZeroFrom(const WordLetters& letters, int from)
{
    if (letters.onHeap_)
        return from >= WordLetters::HeapHyphens ||
               zero(letters.heap_.hyphens + from, std::size_t(WordLetters::HeapHyphens - from));
    // Two points a byte, the even one in the low half.
    const unsigned char* pairs = letters.inline_.hyphens;
    if (from % 2 != 0) {
        if ((pairs[from / 2] & 0xF0) != 0)
            return false;
        ++from;
    }
    return zero(pairs + from / 2, std::size_t(WordLetters::InlineCapacity - from) / 2);
}

std::unique_ptr<PackedWords> PackedWords::pack(WordList& words, const TextParagraph& paragraph,
                                               const TextWord* current)
{
    if (words.empty() || words.size() >= std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    auto packed = std::make_unique<PackedWords>();
    std::size_t bytes = 0;
    std::uint32_t lines = 0;
    const WordPiece* previous = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TextWord& w = *words[i];
        if (typeid(w) != typeid(TextWord) || w.paragraph_ != &paragraph || !w.plain_ || w.selected_)
            return nullptr;
        const WordPiece& piece = w.wordPieceInfo_.first_;
        if (w.numWordPieces_ != 1 || w.wordPieceInfo_.more_ || piece.lastChar != -1)
            return nullptr;
        const WordLetters& l = w.letters_;
        if (!l.keepsNoAdvances() || l.screenFloats_)
            return nullptr;
        const int length = w.length_;
        const int max = w.maxlength_;
        if (length < 0 || length > 255 || max < length || max - length > 255 || w.insertPoint_ < 0 ||
            w.insertPoint_ > 255)
            return nullptr;
        const int capacity = l.capacity();
        if (l.onHeap_ ? !l.heap_.lettersOnly || l.heap_.hyphensInBlock || capacity != max ||
                            max <= WordLetters::InlineCapacity
                      : max > WordLetters::InlineCapacity)
            return nullptr;
        const int hyphenRoom = l.onHeap_ ? WordLetters::HeapHyphens : WordLetters::InlineCapacity;
        if (w.hyphenCount_ < -1 || w.hyphenCount_ > hyphenRoom || !hyphensZeroFrom(l, std::max<int>(w.hyphenCount_, 0)))
            return nullptr;
        if (!zero(l.text() + length, std::size_t(capacity - length)))
            return nullptr;
        if (l.measuredCount() > 255)
            return nullptr;
        if (const kit::LetterAdvances* a = l.fontAdvances()) {
            if (packed->advances_ && packed->advances_ != a)
                return nullptr;
            packed->advances_ = a;
        }
        if (i == 0) {
            packed->descent_ = w.descent_;
            packed->spaceWidth_ = w.spaceWidth_;
            packed->screenSpaceWidth_ = w.screenSpaceWidth_;
            packed->height_ = piece.height;
            packed->langId_ = w.langId_;
        } else if (!same(w.descent_, packed->descent_) || !same(w.spaceWidth_, packed->spaceWidth_) ||
                   !same(w.screenSpaceWidth_, packed->screenSpaceWidth_) || !same(piece.height, packed->height_) ||
                   w.langId_ != packed->langId_) {
            return nullptr;
        }
        if (startsLine(piece, previous))
            ++lines;
        previous = &piece;
        bytes += WordHeader + std::size_t(std::max<int>(w.hyphenCount_, 0)) + std::size_t(length);
    }

    packed->count_ = std::uint32_t(words.size());
    packed->bytes_ = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    packed->places_ = std::make_unique_for_overwrite<float[]>(std::size_t(packed->count_) * 4);
    packed->lines_ = std::make_unique_for_overwrite<Line[]>(lines);
    packed->lineCount_ = lines;
    unsigned char* b = packed->bytes_.get();
    float* place = packed->places_.get();
    Line* line = nullptr;
    previous = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TextWord& w = *words[i];
        const WordLetters& l = w.letters_;
        const int hyphens = w.hyphenCount_;
        b[0] = static_cast<unsigned char>(w.length_);
        b[1] = static_cast<unsigned char>(w.maxlength_ - w.length_);
        b[2] = static_cast<unsigned char>(w.insertPoint_);
        b[3] = static_cast<unsigned char>((w.wholeMeasured_ ? WholeMeasured : 0) |
                                          (l.fontAdvances() ? ReadsAdvances : 0));
        b[4] = static_cast<unsigned char>(l.measuredCount());
        b[5] = static_cast<unsigned char>(hyphens + 1);
        b += WordHeader;
        for (int h = 0; h < hyphens; ++h)
            *b++ = static_cast<unsigned char>(l.hyphen(h));
        std::memcpy(b, l.text(), std::size_t(w.length_));
        b += w.length_;
        const WordPiece& piece = w.wordPieceInfo_.first_;
        place[0] = piece.x;
        place[1] = piece.screenX;
        place[2] = piece.width;
        place[3] = piece.screenWidth;
        place += 4;
        if (startsLine(piece, previous)) {
            line = line ? line + 1 : packed->lines_.get();
            *line = Line{0, piece.y, piece.lineStart, piece.lineHeight};
        }
        ++line->words;
        previous = &piece;
        if (words[i].get() == current)
            packed->current_ = std::int32_t(i);
    }
    WordList().swap(words);
    return packed;
}

TextWord* PackedWords::unpack(WordList& words, TextParagraph& paragraph) const
{
    words.reserve(count_);
    WordBlocks blocks(count_);
    const unsigned char* b = bytes_.get();
    const float* place = places_.get();
    const Line* line = lines_.get();
    std::uint32_t leftOnLine = lineCount_ ? line->words : 0;
    TextWord* caret = nullptr;
    for (std::uint32_t i = 0; i < count_; ++i) {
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
        if (--leftOnLine == 0 && i + 1 < count_)
            leftOnLine = (++line)->words;
        place += 4;
        b += WordHeader + std::size_t(std::max(hyphens, 0)) + std::size_t(length);
        if (std::int32_t(i) == current_)
            caret = w.get();
        words.push_back(std::move(w));
    }
    return caret;
}
