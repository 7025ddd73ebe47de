/*
 * Lets one writer and one reader work directly in ring memory through reservations: a Begin call
 * checks the room and hands out a pointer, and the matching End call commits as much as was really
 * used. Bytes written into the tail are folded back to the ring's start, and a wrapping read has
 * the start copied into the tail. One mutex guards the indexes, the byte count and the flags.
 * Begin calls return an error instead of waiting, while resizing, clearing, discarding and the
 * index queries wait for open reservations to close.
 */
#include "music/buffers/PullBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "music/engine/EngineLog.h"
#include "music/engine/ErrorCode.h"

namespace music {

PullBuffer::PullBuffer(size_t ringSize, size_t overflowSize, EngineLog* log)
    : memory_(new uint8_t[ringSize + overflowSize]()), ringSize_(ringSize), overflowSize_(overflowSize), log_(log) {}

PullBuffer::~PullBuffer() = default;

// The caller must hold the lock. Exit wins even when pred is already true, so a false return means
// the state must be left alone.
template <typename Pred>
bool PullBuffer::WaitFor(std::unique_lock<std::mutex>& lock, Pred pred) {
  while (!exit_ && !pred()) changed_.wait_for(lock, std::chrono::milliseconds(10));
  return !exit_;
}

int PullBuffer::BeginWrite(uint8_t** out, size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (exit_) return kError_Interrupt;
  // A second reservation on the same side is refused, since there is just one reserved size to
  // check the commit against.
  if (!out || writeOpen_) return kError_InvalidParam;
  *out = memory_.get() + writeIndex_;
  // A write may run into the tail only as far as the tail can be folded back to the ring's
  // start; this also bounds the "empty buffer" grant, which would otherwise be unchecked.
  const size_t limit = std::min(ringSize_, ringSize_ - writeIndex_ + overflowSize_);
  size_t space;
  if (readIndex_ < writeIndex_) {
    // With ring 100, tail 20, read 10 and write 90 this is 10 + min(10, 20) = 20: the 10 bytes
    // that spill over fold back to end exactly at the read index, without touching unread data.
    space = ringSize_ - writeIndex_ + std::min(readIndex_, overflowSize_);
  } else if (readIndex_ > writeIndex_) {
    space = readIndex_ - writeIndex_;
  } else {
    // Equal indexes mean either empty or full; bytes_ tells which.
    space = bytes_ > 0 ? 0 : limit;
  }
  space = std::min(space, limit);
  if (space < n) return kError_BufferTooSmall;
  writeReserved_ = n;
  writeOpen_ = true;
  return kError_NoErr;
}

// Commits n bytes, which may be fewer than reserved, or 0 to give the reservation up.
int PullBuffer::EndWrite(size_t n) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!writeOpen_ || n > writeReserved_) return kError_InvalidParam;
    size_t index = writeIndex_ + n;
    // Moves the spill to the start of the ring: a write from 90 to 110 in a ring of 100 copies 10
    // bytes and leaves the index at 10.
    if (index > ringSize_) std::memcpy(memory_.get(), memory_.get() + ringSize_, index - ringSize_);
    bytes_ += n;
    writeIndex_ = index % ringSize_;
    writeReserved_ = 0;
    writeOpen_ = false;
  }
  changed_.notify_all();
  return kError_NoErr;
}

int PullBuffer::BeginRead(uint8_t** out, size_t n) { return PlainBeginRead(out, n); }

int PullBuffer::PlainBeginRead(uint8_t** out, size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (exit_) return kError_Interrupt;
  if (!out || readOpen_) return kError_InvalidParam;
  // Tested before the plain shortage, so a reader asking for more than the remainder learns that
  // no more is coming; a smaller request can still fetch what is left.
  if (endOfStream_ && bytes_ < n) return kError_EndOfStream;
  if (bytes_ < n) return kError_NoDataAvail;
  size_t contiguous;
  if (writeIndex_ < readIndex_) {
    // Data past the ring's end counts only as far as the tail can mirror it.
    contiguous = ringSize_ - readIndex_ + std::min(writeIndex_, overflowSize_);
  } else if (writeIndex_ == readIndex_) {
    contiguous = SIZE_MAX;  // full
  } else {
    contiguous = writeIndex_ - readIndex_;
  }
  if (contiguous < n) return kError_NoDataAvail;
  if (readIndex_ + n > ringSize_) {
    const size_t wrapped = readIndex_ + n - ringSize_;
    // Also without a tail: a full ring would otherwise hand out a region past its end.
    if (wrapped > overflowSize_) {
      lock.unlock();
      if (log_)
        log_->Error("Overflow buffer is too small!! \nNeeded %zu but had only %zu for overflow.\n", wrapped,
                    overflowSize_);
      return kError_InvalidParam;
    }
    // Mirrors the ring's start behind its end: reading 25 bytes from 90 in a ring of 100 copies 15
    // and makes the region contiguous.
    std::memcpy(memory_.get() + ringSize_, memory_.get(), wrapped);
  }
  readReserved_ = n;
  readOpen_ = true;
  *out = memory_.get() + readIndex_;
  return kError_NoErr;
}

int PullBuffer::EndRead(size_t n) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!readOpen_ || n > readReserved_) return kError_InvalidParam;
    // Bytes reserved but not consumed stay in the ring and are handed out again by the next read.
    bytes_ -= n;
    readIndex_ = (readIndex_ + n) % ringSize_;
    readReserved_ = 0;
    readOpen_ = false;
  }
  changed_.notify_all();
  return kError_NoErr;
}

int PullBuffer::Resize(size_t ringSize, size_t overflowSize) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ringSize < bytes_ || ringSize == 0) {
    lock.unlock();
    if (log_) log_->Error("Pullbuffer: Not resized. Too many bytes in buffer.\n");
    return kError_BufferTooSmall;
  }
  // A read index of 0 means the data starts at the front of the memory, so one straight copy can
  // carry it over.
  if (readIndex_ != 0) {
    lock.unlock();
    if (log_) log_->Error("Pullbuffer: Not resized. The buffer has been read.\n");
    return kError_InvalidError;
  }
  // Open reservations hold pointers into the old memory, which is freed below.
  if (!WaitFor(lock, [this] { return !readOpen_ && !writeOpen_; })) return kError_Interrupt;
  std::unique_ptr<uint8_t[]> memory(new uint8_t[ringSize + overflowSize]());
  std::memcpy(memory.get(), memory_.get(), bytes_);
  memory_ = std::move(memory);
  ringSize_ = ringSize;
  overflowSize_ = overflowSize;
  // If the data exactly fills the new ring this becomes 0, equal to the read index, which with
  // bytes_ above zero reads as full.
  writeIndex_ = bytes_ % ringSize_;
  return kError_NoErr;
}

int PullBuffer::Clear() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Resetting the indexes under an open reservation would make its End call commit against the
    // wrong position.
    if (!WaitFor(lock, [this] { return !readOpen_ && !writeOpen_; })) return kError_Interrupt;
    readIndex_ = writeIndex_ = bytes_ = 0;
    endOfStream_ = false;
  }
  changed_.notify_all();
  return kError_NoErr;
}

// Drops the oldest bytes until half the ring remains: 80 bytes in a ring of 100 lose 30. With half
// or less, nothing is dropped and the call still succeeds.
int PullBuffer::Discard() {
  size_t dropped = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitFor(lock, [this] { return !readOpen_ && !writeOpen_; })) return kError_Interrupt;
    if (bytes_ > ringSize_ / 2) {
      dropped = bytes_ - ringSize_ / 2;
      readIndex_ = (readIndex_ + dropped) % ringSize_;
      bytes_ -= dropped;
    }
  }
  if (dropped && log_) log_->Message(LogKind::Input, "Discarding %zu bytes.\n", dropped);
  changed_.notify_all();
  return kError_NoErr;
}

int PullBuffer::GetReadIndex(size_t* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!WaitFor(lock, [this] { return !readOpen_; })) return kError_Interrupt;
  *out = readIndex_;
  return kError_NoErr;
}

// A thread that calls this with its own write still open blocks until exit, as EndWrite is what
// closes it.
int PullBuffer::GetWriteIndex(size_t* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!WaitFor(lock, [this] { return !writeOpen_; })) return kError_Interrupt;
  *out = writeIndex_;
  return kError_NoErr;
}

size_t PullBuffer::ReadIndexNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return readIndex_;
}

// No wake-up is needed, because the waits here depend on open reservations and exit, not on this
// flag.
void PullBuffer::SetEndOfStream(bool eos) {
  std::lock_guard<std::mutex> lock(mutex_);
  endOfStream_ = eos;
}

bool PullBuffer::EndOfStream() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return endOfStream_;
}

// Permanent for this buffer: Clear and Resize do not reset exit_.
void PullBuffer::SetExit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    exit_ = true;
  }
  changed_.notify_all();
}

bool PullBuffer::Exiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exit_;
}

int PullBuffer::PercentFull() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(bytes_ * 100 / ringSize_);
}

size_t PullBuffer::BytesInBuffer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

size_t PullBuffer::RingSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ringSize_;
}

size_t PullBuffer::OverflowSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overflowSize_;
}

}  // namespace music
