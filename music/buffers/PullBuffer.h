#pragma once
// Single-producer, single-consumer byte ring. Both sides reserve a contiguous region, work on
// it in place and commit it. An overflow tail behind the ring lets a reader see a region that
// wraps around the end as one piece (and lets a writer run past the end).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace music {

class EngineLog;

class PullBuffer {
 public:
  PullBuffer(size_t ringSize, size_t overflowSize, EngineLog* log = nullptr);
  virtual ~PullBuffer();
  PullBuffer(const PullBuffer&) = delete;
  PullBuffer& operator=(const PullBuffer&) = delete;

  int BeginWrite(uint8_t** out, size_t n);
  int EndWrite(size_t n);
  virtual int BeginRead(uint8_t** out, size_t n);
  int EndRead(size_t n);
  int Resize(size_t ringSize, size_t overflowSize);
  virtual int Clear();
  int Discard();

  // Wait until the side's reservation is closed; 28 (via *out untouched) on exit.
  int GetReadIndex(size_t* out);
  int GetWriteIndex(size_t* out);

  void SetEndOfStream(bool eos);
  bool EndOfStream() const;
  // Makes every waiting and later call return 28.
  void SetExit();
  bool Exiting() const;

  int PercentFull() const;
  size_t BytesInBuffer() const;
  size_t RingSize() const;
  size_t OverflowSize() const;

 protected:
  int PlainBeginRead(uint8_t** out, size_t n);
  // Reads the read index under the buffer mutex (the caller is the reader).
  size_t ReadIndexNow() const;

 private:
  // Waits (releasing the mutex) until pred is true or exit is set. Returns false on exit.
  template <typename Pred>
  bool WaitFor(std::unique_lock<std::mutex>& lock, Pred pred);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<uint8_t[]> memory_;
  size_t ringSize_ = 0;
  size_t overflowSize_ = 0;
  size_t bytes_ = 0;
  size_t readIndex_ = 0;
  size_t writeIndex_ = 0;
  size_t readReserved_ = 0;
  size_t writeReserved_ = 0;
  bool readOpen_ = false;
  bool writeOpen_ = false;
  bool endOfStream_ = false;
  bool exit_ = false;
  EngineLog* log_;
};

}  // namespace music
