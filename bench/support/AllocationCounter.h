#pragma once
// Heap allocations in a benchmark executable that links AllocationCounter.cpp, which replaces
// the global operator new/delete to count every allocation.
#include <cstdint>

namespace benchsupport {

// Allocations made so far by operator new (and new[]) in this process.
uint64_t Allocations();

}  // namespace benchsupport
