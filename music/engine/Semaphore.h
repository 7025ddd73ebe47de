#pragma once
// Counting semaphore on a mutex and condition variable (visible to ThreadSanitizer, unlike
// futex-based std::counting_semaphore).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace music {

class Semaphore {
 public:
  explicit Semaphore(int initial = 0) : count_(initial) {}
  void Release(int n = 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count_ += n;
    }
    if (n == 1)
      cv_.notify_one();
    else
      cv_.notify_all();
  }
  void Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }
  // Returns false when the timeout passed without a release.
  bool TryAcquireFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_;
};

}  // namespace music
