#pragma once
// Heap allocations in a benchmark executable that links AllocationCounter.cpp, which replaces
// the global operator new/delete to count every allocation.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace benchsupport {

// Allocations made so far by operator new (and new[]) in this process.
uint64_t Allocations();

// Runs `frame` once per benchmark iteration and reports the allocations per frame as the
// counter allocs_per_frame.
template <typename Frame>
void RunFramesCountingAllocations(benchmark::State& state, Frame&& frame) {
  uint64_t frames = 0;
  const uint64_t before = Allocations();
  for (auto _ : state) {
    frame();
    ++frames;
  }
  const uint64_t allocations = Allocations() - before;
  state.counters["allocs_per_frame"] = double(allocations) / double(frames ? frames : 1);
}

}  // namespace benchsupport
