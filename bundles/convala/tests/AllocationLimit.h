#pragma once

// Memory that runs out, on purpose: while a limit is in force, the
// allocations of the thread that set it may take that many bytes in all,
// and the one that would go past throws std::bad_alloc, as an exhausted
// address space does. Frees do not give bytes back. Nothing changes for
// other threads, nor once the limit is gone.

#include <cstddef>

namespace convala_test {

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // An allocation was refused while this limit was in force.
    bool reached() const;
};

// Memory refused at one chosen point: while this lives, the allocation the
// thread asks for after `served` others is refused, once, and every other
// one is served. A step swept with each point in turn meets the refusal
// wherever it allocates.
//
// Allocations Qt asks for are left out unless `inQtToo`; with it, a refusal
// that would leave Qt's functions by an exception (no new-handler took it,
// and Qt's code is on the way out) is not made: the allocation is served,
// and crossedQt() says so.
class AllocationRefusal {
public:
    explicit AllocationRefusal(std::size_t served, bool inQtToo = false);
    ~AllocationRefusal();
    AllocationRefusal(const AllocationRefusal&) = delete;
    AllocationRefusal& operator=(const AllocationRefusal&) = delete;

    // The refusal came.
    bool reached() const;
    // Allocations asked for so far, the refused one included.
    std::size_t asked() const;
    // The refusal would have unwound through Qt.
    bool crossedQt() const;
};

// The address space of the whole process held to a size, as a cap on it
// (setrlimit RLIMIT_AS) does: while this lives, the blocks held at once, by
// any thread, may take `bytes` more than they took when it began; a block
// that would go past is refused. Frees give their bytes back.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(std::size_t bytes);
    ~AddressSpaceCap();
    // What the blocks held now take, capped or not.
    static std::size_t bytesHeld();
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
};

} // namespace convala_test
