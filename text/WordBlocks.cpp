#include "text/WordBlocks.h"

#include "text/TextWord.h"

#include <algorithm>
#include <cstring>
#include <new>

struct WordBlocks::Block {
    // The words made in the block and not yet destroyed, and the read while
    // it still fills the block.
    std::size_t holders = 1;
};

namespace {

constexpr std::size_t BlockBytes = std::size_t(64) << 10;
// A word's room: its block's address, then the word.
constexpr std::size_t LeadBytes = (sizeof(WordBlocks::Block*) + alignof(TextWord) - 1) / alignof(TextWord) * alignof(TextWord);
constexpr std::size_t RoomBytes = LeadBytes + sizeof(TextWord);
constexpr std::size_t FirstRoomAt = (sizeof(WordBlocks::Block) + alignof(TextWord) - 1) / alignof(TextWord) * alignof(TextWord);
constexpr std::size_t WordsPerBlock = (BlockBytes - FirstRoomAt) / RoomBytes;
static_assert(WordsPerBlock > 100, "a block holds many words");
constexpr std::size_t WordsInFirstBlock = 8;
// A word in a block takes no more than one the heap holds on its own.
static_assert(sizeof(void*) != 8 || RoomBytes <= 128, "a word's room in a block grew");

} // namespace

WordBlocks::~WordBlocks()
{
    if (filling_)
        release(filling_);
}

void* WordBlocks::take()
{
    if (!filling_ || used_ == rooms_) {
        const std::size_t rooms = filling_ ? std::min(rooms_ * 2, WordsPerBlock) : WordsInFirstBlock;
        auto* block = new (::operator new(FirstRoomAt + rooms * RoomBytes)) Block;
        if (filling_)
            release(filling_);
        filling_ = block;
        used_ = 0;
        rooms_ = rooms;
    }
    ++filling_->holders;
    unsigned char* room = reinterpret_cast<unsigned char*>(filling_) + FirstRoomAt + used_++ * RoomBytes;
    std::memcpy(room, &filling_, sizeof filling_);
    return room + LeadBytes;
}

void WordBlocks::giveBack(void* room) noexcept
{
    Block* block = nullptr;
    std::memcpy(&block, static_cast<unsigned char*>(room) - LeadBytes, sizeof block);
    release(block);
}

void WordBlocks::release(Block* block) noexcept
{
    if (--block->holders != 0)
        return;
    block->~Block();
    ::operator delete(static_cast<void*>(block));
}
