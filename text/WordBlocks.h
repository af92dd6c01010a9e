#pragma once

// Room for the words one read or import makes, many to a block: a
// document's hundreds of thousands of words then cost a step along a block
// each instead of an allocation each, and lie in the order they are read.
// A block goes when the last of its words goes and the read that filled it
// is over. The blocks come from the heap like any block (no room lost to
// aligning them), and the words lie in them side by side: a word keeps its
// room's place in the block, from which its block is found again. A read's
// first blocks are small and each is twice the last: a short read (a
// merge's letter, a pasted paragraph) keeps no more room than its words
// take.

#include <cstddef>

class WordBlocks {
public:
    WordBlocks() = default;
    // For a known number of words: the blocks hold them with no room over.
    explicit WordBlocks(std::size_t words) : expected_(words) {}
    ~WordBlocks();
    WordBlocks(const WordBlocks&) = delete;
    WordBlocks& operator=(const WordBlocks&) = delete;

    // Room places count from 0 and stay below 1 << PlaceBits.
    static constexpr unsigned PlaceBits = 12;
    struct Room {
        void* at;
        unsigned place;
    };
    // Room for one plain word (a TextWord, not a derived class), which the
    // caller makes there at once or gives back.
    Room take();
    // The room of a word made in a block, once the word is destroyed.
    static void giveBack(void* at, unsigned place) noexcept;

    struct Block;

private:
    static void release(Block* block) noexcept;
    Block* filling_ = nullptr;
    std::size_t used_ = 0;
    std::size_t rooms_ = 0;
    // Words still to come, when the caller said how many, past the blocks
    // made for them so far.
    std::size_t expected_ = 0;
};
