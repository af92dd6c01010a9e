#pragma once

// The words of a paragraph that a long read has laid out and left behind,
// kept as their letters and the places the layout gave them. A word object
// takes about fifteen times the room of its letters, and a file of millions
// of words would otherwise hold one for each while nobody looks at most of
// them. Only plain words in the form a read leaves them (one piece, no style
// entries, advances read from one font) are kept this way; the paragraph
// makes them again, field for field as they were, as soon as anything asks
// for its words. A line or page break among them is kept whole, as the very
// same word, and goes back to its place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit {
struct LetterAdvances;
}
class TextParagraph;
class TextWord;
class WordLetters;

class PackedWords {
public:
    using WordList = std::vector<std::unique_ptr<TextWord>>;

    // The paragraph's words packed and the list emptied; null, with the list
    // as it was, when any word is not of the kind kept here. `current` is
    // the paragraph's caret word (null or one of the words).
    static std::unique_ptr<PackedWords> pack(WordList& words, const TextParagraph& paragraph,
                                             const TextWord* current);
    // The words made again, in order, into the empty list, each in the
    // paragraph; answers the caret's word (null when there was none).
    // The breaks kept whole move into `words` too: a list made only for a
    // while gives them back with lendBack before it goes.
    TextWord* unpack(WordList& words, TextParagraph& paragraph) const;
    void lendBack(WordList& words) const noexcept;
    // The words kept whole, each at its index in the paragraph.
    struct Kept {
        std::uint32_t index;
        std::unique_ptr<TextWord> word;
    };
    const std::vector<Kept>& keptWords() const { return kept_; }
    // The caret's word when it is one kept whole, else null.
    const TextWord* keptCaret() const;

    PackedWords() = default;
    ~PackedWords();
    PackedWords(const PackedWords&) = delete;
    PackedWords& operator=(const PackedWords&) = delete;

    std::size_t wordCount() const { return count_; }
    // The index of the caret's word; -1 for none.
    std::int32_t caretIndex() const { return current_; }
    // Each word in order without making it again: plain(letters, length)
    // for a packed word (a plain word, of type 0), whole(word) for one kept
    // whole. Not while the kept ones are lent out.
    template <class Plain, class Whole>
    void eachWord(Plain&& plain, Whole&& whole) const;

    // Length, spare entries, caret, flags, measured letters, hyphen count
    // + 1: the bytes before a packed word's points and letters.
    static constexpr std::size_t WordHeaderBytes = 6;

private:
    // True when the letters of a block of letters past `length` and its
    // hyphen points from `hyphens` on are all 0.
    static bool heapRestZero(const WordLetters& letters, int length, int hyphens);
    // The words, every one a plain word that pack took, freed with the list.
    static void release(WordList& words) noexcept;

    // The words of a line share its baseline and its box: one entry for
    // each run of words that share them.
    struct Line {
        std::uint32_t words;
        float y, lineStart, lineHeight;
    };
    // A word kept whole: a break, its paragraph's own, not selected.
    static bool keepsWhole(const TextWord& word, const TextParagraph& paragraph);
    const float* places() const { return reinterpret_cast<const float*>(room_.get()); }
    const Line* lines() const { return reinterpret_cast<const Line*>(room_.get() + PlaceBytes * plainCount_); }
    const unsigned char* bytes() const
    {
        return room_.get() + PlaceBytes * plainCount_ + sizeof(Line) * lineCount_;
    }
    static constexpr std::size_t PlaceBytes = 4 * sizeof(float);

    // What every word of the paragraph shares.
    const kit::LetterAdvances* advances_ = nullptr;
    float descent_ = 0, spaceWidth_ = 0, screenSpaceWidth_ = 0, height_ = 0;
    short langId_ = 0;
    std::uint32_t count_ = 0;
    std::int32_t current_ = -1;
    std::uint32_t lineCount_ = 0;
    // The words packed, count_ less the ones kept whole.
    std::uint32_t plainCount_ = 0;
    mutable std::vector<Kept> kept_;
    // One allocation: per packed word its x, screen x, width and screen width; the
    // lines; per word its length, its spare entries, its caret, its flags,
    // its measured letters, its hyphen count plus one and points, its
    // letters.
    std::unique_ptr<unsigned char[]> room_;
};

template <class Plain, class Whole>
void PackedWords::eachWord(Plain&& plain, Whole&& whole) const
{
    const unsigned char* b = bytes();
    auto kept = kept_.begin();
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (kept != kept_.end() && kept->index == i) {
            whole(*kept->word);
            ++kept;
            continue;
        }
        const std::size_t length = b[0];
        const int hyphens = int(b[5]) - 1;
        const unsigned char* letters = b + WordHeaderBytes + std::size_t(hyphens > 0 ? hyphens : 0);
        plain(reinterpret_cast<const char*>(letters), length);
        b = letters + length;
    }
}
