#pragma once
// Counts what operator new hands out in the test program that links this, so a test can show
// that a damaged count did not make a reader allocate for it. Not thread-aware beyond atomics:
// measure on one thread at a time.
#include <cstddef>

namespace testsupport {

class AllocationScope {
 public:
  AllocationScope();
  // The largest single request since the scope began.
  size_t Largest() const;
  // The most bytes held at once since the scope began, above what was held at its start.
  size_t Peak() const;

 private:
  size_t startLive_;
};

}  // namespace testsupport
