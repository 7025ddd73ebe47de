/*
 * Replaces the global operator new and delete, so that allocations pass through Allocate and
 * Counted, and frees through Release. These keep process-wide totals, against which
 * AllocationScope measures. Its constructor resets the largest request and the peak, so scopes
 * must not overlap: an inner one would wipe the figures of the outer.
 */
#include "AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts usable block sizes and not requested ones, because Release knows only the pointer and
// must subtract exactly what was added.
std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};
std::atomic<size_t> largest{0};

void Raise(std::atomic<size_t>& value, size_t to) {
  size_t seen = value.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once the stored value is at least as large as
  // to.
  while (seen < to && !value.compare_exchange_weak(seen, to, std::memory_order_relaxed)) {}
}

void* Counted(void* p, size_t size) {
  if (!p) return nullptr;
  Raise(largest, size);
  // fetch_add returns the old total, so the block is added once more: 100 held plus a block of 24
  // gives 124.
  Raise(peak, live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p));
  return p;
}

void Release(void* p) {
  if (!p) return;
  live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* Allocate(size_t size, size_t align) {
  // malloc(0) may return null, which operator new would report as out of memory.
  if (size == 0) size = 1;
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128.
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size);
  return Counted(p, size);
}

}  // namespace

namespace testsupport {

AllocationScope::AllocationScope() : startLive_(live.load()) {
  largest.store(0);
  peak.store(startLive_);
}

size_t AllocationScope::Largest() const { return largest.load(); }

size_t AllocationScope::Peak() const {
  const size_t p = peak.load();
  return p > startLive_ ? p - startLive_ : 0;
}

}  // namespace testsupport

void* operator new(size_t size) {
  if (void* p = Allocate(size, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t align) {
  if (void* p = Allocate(size, size_t(align))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
