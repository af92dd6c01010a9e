#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kit {

// Sixteen bytes compared at once (the compiler's vector extension: SSE2 on
// x86-64, plain code where there is none).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Where sixteen-byte steps from `from` on first meet a step holding a byte
// `marks` picks out (given sixteen bytes, it answers a lane of all ones for
// each such byte). The bytes before the answer hold none; from it on, the
// caller looks at bytes one by one.
template <class Marks>
std::size_t unmarkedStepsEnd(std::string_view bytes, std::size_t from, Marks marks)
{
    std::size_t at = from;
    for (; at + 16 <= bytes.size(); at += 16) {
        Bytes16 v;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        const auto marked = marks(v);
        std::uint64_t halves[2];
        static_assert(sizeof marked == sizeof halves);
        std::memcpy(halves, &marked, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            break;
    }
    return at;
}

} // namespace kit
