// Any sequence of reservations on the buffers stays inside the ring and its tail, and the
// bytes come out in the order they went in.
#include <cstdint>
#include <cstdlib>

#include "music/buffers/EventBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick a ring of 1 to 64 bytes and a tail of 0 to 15; each later pair is an
  // operation and its length.
  const size_t ring = 1 + data[0] % 64;
  const size_t overflow = data[1] % 16;
  music::EventBuffer buffer(ring, overflow);
  uint8_t nextWrite = 0, nextRead = 0;
  for (size_t i = 2; i + 1 < size; i += 2) {
    // Lengths reach 79, more than the largest starting ring, so oversized requests are tried too.
    const size_t n = data[i + 1] % 80;
    uint8_t* p = nullptr;
    switch (data[i] % 6) {
      case 0:
        if (buffer.BeginWrite(&p, n) == 0) {
          for (size_t k = 0; k < n; ++k) p[k] = nextWrite++;
          buffer.EndWrite(n);
        }
        break;
      case 1:
        if (buffer.BeginRead(&p, n) == 0) {
          for (size_t k = 0; k < n; ++k)
            if (p[k] != uint8_t(nextRead + k)) std::abort();
          buffer.EndRead(n);
          nextRead = uint8_t(nextRead + n);
        } else if (buffer.PeekEventKind() >= 0) {
          buffer.GetEvent();
        }
        break;
      case 2:
        buffer.AcceptEvent(music::InBandEvent::MakeFrameMarker(static_cast<int32_t>(n)));
        break;
      case 3:
        // Clearing drops the unread bytes, so the next one expected is the next to be written.
        if (buffer.Clear() == 0) nextRead = nextWrite;
        break;
      case 4:
        buffer.SetEndOfStream(n & 1);
        break;
      default:
        // Neither counter moves, so unread bytes lost in a successful resize would make a later
        // read abort.
        if (buffer.Resize(1 + n, overflow) == 0) {}
        break;
    }
  }
  return 0;
}
