#pragma once

// A pass over a long run of paragraphs (a layout, a change to a selection)
// reads every word of each, and a flow of thousands of paragraphs is far
// larger than the processor's caches: read one by one, each word waits on
// memory. What the pass reads of the paragraphs it takes next is asked for
// while it works on this one.

#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <cstddef>
#include <cstdint>

namespace textprefetch {

constexpr std::size_t CacheLine = 64;

// Every line the object lies on: one that does not start a line spans one
// more than its size says.
inline void object(const void* at, std::size_t size)
{
    const auto from = reinterpret_cast<std::uintptr_t>(at) & ~std::uintptr_t(CacheLine - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(at) + size;
    for (std::uintptr_t line = from; line < to; line += CacheLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
        // A loop that only asks for memory has no effect the compiler must
        // keep, and it drops the loop: this marks one it may not.
        asm volatile("");
    }
}

// Ahead of a pass at index going by step (1 or −1), in stages, since each
// stage's address is read from what the stage before brought in: the
// paragraph three ahead, the style and the list of words of the one two
// ahead, and (when the pass reads them) the words of the next.
inline void ahead(const TextFlow& flow, int index, int step, bool words)
{
    if (const TextParagraph* far = flow.paragraphAtIndex(index + 3 * step))
        object(far, sizeof(TextParagraph));
    if (const TextParagraph* then = flow.paragraphAtIndex(index + 2 * step)) {
        object(then->paragraphStyle(), sizeof(StyleParagraph));
        if (words)
            object(then->heldWords().data(), then->heldWords().size() * sizeof(then->heldWords()[0]));
    }
    if (const TextParagraph* next = flow.paragraphAtIndex(index + step); next && words)
        for (const auto& word : next->heldWords())
            object(word.get(), sizeof(TextWord));
}

} // namespace textprefetch
