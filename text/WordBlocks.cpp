#include "text/WordBlocks.h"

#include "text/TextWord.h"

#include <algorithm>
#include <new>

struct WordBlocks::Block {
    // The words made in the block and not yet destroyed, and the read while
    // it still fills the block.
    std::size_t holders = 1;
};

namespace {

constexpr std::size_t BlockBytes = std::size_t(64) << 10;
constexpr std::size_t RoomBytes = (sizeof(TextWord) + alignof(TextWord) - 1) / alignof(TextWord) * alignof(TextWord);
constexpr std::size_t FirstRoomAt = (sizeof(WordBlocks::Block) + alignof(TextWord) - 1) / alignof(TextWord) * alignof(TextWord);
constexpr std::size_t WordsPerBlock = (BlockBytes - FirstRoomAt) / RoomBytes;
static_assert(WordsPerBlock > 100, "a block holds many words");
static_assert(WordsPerBlock <= std::size_t(1) << WordBlocks::PlaceBits, "a word's place in its block fits its field");
// A merge reads its letter once for every record and keeps the words of
// each: the first block holds no more than a short letter's few plain words.
constexpr std::size_t WordsInFirstBlock = 2;
// A word in a block takes no more than one the heap holds on its own.
static_assert(sizeof(void*) != 8 || RoomBytes <= 120, "a word's room in a block grew");

} // namespace

WordBlocks::~WordBlocks()
{
    if (filling_)
        release(filling_);
}

WordBlocks::Room WordBlocks::take()
{
    if (!filling_ || used_ == rooms_) {
        std::size_t rooms = filling_ ? std::min(rooms_ * 2, WordsPerBlock) : WordsInFirstBlock;
        if (expected_ > 0) {
            rooms = std::min(expected_, WordsPerBlock);
            expected_ -= rooms;
        }
        auto* block = new (::operator new(FirstRoomAt + rooms * RoomBytes)) Block;
        if (filling_)
            release(filling_);
        filling_ = block;
        used_ = 0;
        rooms_ = rooms;
    }
    ++filling_->holders;
    const std::size_t place = used_++;
    return {reinterpret_cast<unsigned char*>(filling_) + FirstRoomAt + place * RoomBytes, unsigned(place)};
}

void WordBlocks::giveBack(void* at, unsigned place) noexcept
{
    release(reinterpret_cast<Block*>(static_cast<unsigned char*>(at) - FirstRoomAt - place * RoomBytes));
}

void WordBlocks::release(Block* block) noexcept
{
    if (--block->holders != 0)
        return;
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}
