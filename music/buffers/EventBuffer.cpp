/*
 * Queues events beside the byte ring, tagging each with the write index at the time it was
 * accepted. BeginRead refuses a read that would reach the oldest event; the reader must take it
 * with GetEvent before reading on.
 */
#include "music/buffers/EventBuffer.h"

#include "music/engine/ErrorCode.h"

namespace music {

int EventBuffer::AcceptEvent(const InBandEvent& event) {
  size_t position;
  // Waits for an open write to be committed, so the writer must call EndWrite before posting an
  // event.
  const int r = GetWriteIndex(&position);
  if (r != kError_NoErr) return r;
  std::lock_guard<std::mutex> lock(eventMutex_);
  events_.push_back({position, event});
  return kError_NoErr;
}

std::optional<InBandEvent> EventBuffer::GetEvent() {
  std::lock_guard<std::mutex> lock(eventMutex_);
  if (events_.empty()) return std::nullopt;
  InBandEvent e = events_.front().event;
  events_.pop_front();
  return e;
}

int EventBuffer::PeekEventKind() const {
  std::lock_guard<std::mutex> lock(eventMutex_);
  return events_.empty() ? -1 : static_cast<int>(events_.front().event.kind);
}

size_t EventBuffer::EventCount() const {
  std::lock_guard<std::mutex> lock(eventMutex_);
  return events_.size();
}

int EventBuffer::BeginRead(uint8_t** out, size_t n) {
  std::optional<size_t> position;
  {
    std::lock_guard<std::mutex> lock(eventMutex_);
    if (!events_.empty()) position = events_.front().position;
  }
  if (position) {
    if (Exiting()) return kError_Interrupt;
    // The event mutex is never held together with the buffer mutex.
    const size_t read = ReadIndexNow();
    if (*position == read) return kError_EventPending;
    // The second form handles a wrap: ring 100, read 90, position 10 gives 100 - 90 + 10 = 20, so
    // a read of 19 passes and one of 20 reports the event.
    const size_t distance = *position > read ? *position - read : RingSize() - read + *position;
    if (n >= distance) return kError_EventPending;
  }
  return PlainBeginRead(out, n);
}

int EventBuffer::Clear() {
  {
    // The queued positions refer to bytes about to be dropped, so the events go with them.
    std::lock_guard<std::mutex> lock(eventMutex_);
    events_.clear();
  }
  return PullBuffer::Clear();
}

}  // namespace music
