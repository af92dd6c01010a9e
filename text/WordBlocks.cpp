#include "text/WordBlocks.h"

#include "text/TextWord.h"

#include <cstdint>
#include <new>

namespace {

// A block's address is a multiple of its size, so a word finds its block by
// its own address alone.
constexpr std::size_t BlockBytes = std::size_t(64) << 10;

} // namespace

struct WordBlocks::Block {
    // The words made in the block and not yet destroyed, and the read while
    // it still fills the block.
    std::size_t holders = 1;
};

namespace {

// The words start after the block's count, at their own alignment.
constexpr std::size_t FirstWordAt = (sizeof(std::size_t) + alignof(TextWord) - 1) / alignof(TextWord) * alignof(TextWord);
constexpr std::size_t WordsPerBlock = (BlockBytes - FirstWordAt) / sizeof(TextWord);
static_assert(WordsPerBlock > 100, "a block holds many words");

} // namespace

WordBlocks::~WordBlocks()
{
    if (filling_)
        release(filling_);
}

void* WordBlocks::take()
{
    static_assert(sizeof(Block) <= FirstWordAt);
    if (!filling_ || used_ == WordsPerBlock) {
        void* room = ::operator new(BlockBytes, std::align_val_t(BlockBytes));
        auto* block = new (room) Block;
        if (filling_)
            release(filling_);
        filling_ = block;
        used_ = 0;
    }
    ++filling_->holders;
    return reinterpret_cast<unsigned char*>(filling_) + FirstWordAt + used_++ * sizeof(TextWord);
}

void WordBlocks::giveBack(void* room) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(room);
    release(reinterpret_cast<Block*>(address & ~std::uintptr_t(BlockBytes - 1)));
}

void WordBlocks::release(Block* block) noexcept
{
    if (--block->holders != 0)
        return;
    block->~Block();
    ::operator delete(static_cast<void*>(block), std::align_val_t(BlockBytes));
}
