#pragma once
// A PullBuffer that also carries in-band events, each due when the reader reaches the byte
// position at which it was accepted.
#include <deque>
#include <mutex>
#include <optional>

#include "music/buffers/InBandEvent.h"
#include "music/buffers/PullBuffer.h"

namespace music {

class EventBuffer : public PullBuffer {
 public:
  using PullBuffer::PullBuffer;

  int AcceptEvent(const InBandEvent& event);
  // The oldest event, removed from the queue; nothing when the queue is empty.
  std::optional<InBandEvent> GetEvent();
  // Kind of the oldest event, or -1.
  int PeekEventKind() const;
  size_t EventCount() const;

  // 29 when the oldest event lies within the next n bytes (or exactly at the read index).
  int BeginRead(uint8_t** out, size_t n) override;
  int Clear() override;

 private:
  struct Record {
    size_t position;
    InBandEvent event;
  };
  mutable std::mutex eventMutex_;
  std::deque<Record> events_;
};

}  // namespace music
