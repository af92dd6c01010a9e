#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kit {

// A map from object addresses to small values, for the coders' bookkeeping
// of every object an archive holds: one flat table probed in place, so that
// a lookup costs one cache line however many objects there are (a node map
// costs an allocation per object and two cache misses per lookup). Keys are
// never removed; nullptr is no key.
template <class V>
class PointerMap {
    static_assert(std::is_trivially_copyable_v<V>);

public:
    // The value of key, or nullptr.
    V* find(const void* key)
    {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key)
                return &s.value;
            if (!s.key)
                return nullptr;
        }
    }
    const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }

    // The value of key, made value-initialised when key is new.
    V& operator[](const void* key)
    {
        if ((size_ + 1) * 4 > slots_.size() * 3)
            grow();
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key)
                return s.value;
            if (!s.key) {
                s.key = key;
                s.value = V{};
                ++size_;
                return s.value;
            }
        }
    }

    std::size_t size() const { return size_; }

    // The most slots in a row that hold keys (around the end too): the
    // farthest a lookup walks.
    std::size_t longestRun() const
    {
        std::size_t longest = 0, run = 0;
        for (int pass = 0; pass < 2 && longest < slots_.size(); ++pass)
            for (const Slot& s : slots_) {
                run = s.key ? run + 1 : 0;
                longest = std::max(longest, std::min(run, slots_.size()));
            }
        return longest;
    }

    // Room for count keys without growing.
    void reserve(std::size_t count)
    {
        std::size_t capacity = slots_.empty() ? 64 : slots_.size();
        while (count * 4 > capacity * 3)
            capacity *= 2;
        if (capacity != slots_.size())
            rehash(capacity);
    }

    template <class F>
    void forEachValue(F f)
    {
        for (Slot& s : slots_)
            if (s.key)
                f(s.value);
    }

private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };

    std::size_t home(const void* key) const
    {
        // The top bits of the address times the golden ratio: objects one
        // size apart (a document's words, block after block) land far apart
        // and evenly, however many regions of the heap they fill. A hash that
        // kept neighbours together let the runs of several dense regions meet
        // in one part of the table, and a document of thousands of pages then
        // took minutes to save.
        const auto a = std::uint64_t(reinterpret_cast<std::uintptr_t>(key));
        return std::size_t(((a >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = 64 - unsigned(std::countr_zero(capacity));
        for (const Slot& s : old) {
            if (!s.key)
                continue;
            std::size_t i = home(s.key);
            while (slots_[i].key)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    std::size_t mask_ = 0;
    // 64 less the bits of a slot's index.
    unsigned shift_ = 64;
};

} // namespace kit
