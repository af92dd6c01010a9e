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

} // namespace convala_test
