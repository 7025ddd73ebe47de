// Header parse, free-format size discovery, three-header search and Xing reading.
#include <cstddef>
#include <cstdint>

#include "decoder/FrameSearch.h"

using namespace veldaris::mpeg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HeaderParse p = parseHeader(data, size);
  if (p.frameSize < 0 || static_cast<size_t>(p.skipped) > size) __builtin_trap();
  (void)findFrameSyncAdvance(data, size);
  (void)findThreeHeaders(data, size);
  SyncRules relaxed;
  relaxed.allowLayerOne = true;
  relaxed.requireSameMode = false;
  relaxed.acceptShortStream = true;
  relaxed.maxFrameSize = kMaxFrameBytes + 1;
  if (auto s = synchroniseStream(data, size, 8, relaxed)) {
    if (static_cast<size_t>(s->firstFrameOffset) >= size) __builtin_trap();
    if (s->xing) (void)xingSeekPosition(&*s->xing, 10, s->xing->frameCount, 1000000, s->first.frameSize);
  }
  (void)readXingHeader(data, size);
  (void)id3v2TagSize(data, size);
  return 0;
}
