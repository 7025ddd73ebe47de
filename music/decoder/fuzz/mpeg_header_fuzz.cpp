// Header parse, free-format size discovery, three-header search and Xing reading.
#include <cstddef>
#include <cstdint>

#include "decoder/FrameSearch.h"

using namespace veldaris::mpeg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HeaderParse p = ParseHeader(data, size);
  if (p.frameSize < 0 || static_cast<size_t>(p.skipped) > size) __builtin_trap();
  (void)FindFrameSyncAdvance(data, size);
  (void)FindThreeHeaders(data, size);
  SyncRules relaxed;
  relaxed.allowLayerOne = true;
  relaxed.requireSameMode = false;
  relaxed.acceptShortStream = true;
  relaxed.maxFrameSize = kMaxFrameBytes + 1;
  if (auto s = SynchroniseStream(data, size, 8, relaxed)) {
    if (static_cast<size_t>(s->firstFrameOffset) >= size) __builtin_trap();
    if (s->xing) (void)XingSeekPosition(&*s->xing, 10, s->xing->frameCount, 1000000, s->first.frameSize);
  }
  (void)ReadXingHeader(data, size);
  (void)Id3v2TagSize(data, size);
  return 0;
}
