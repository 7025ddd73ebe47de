// Feeds arbitrary bytes through synchronisation and frame decoding, as the decoding stage does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/MpegDecoderCore.h"

using namespace veldaris::mpeg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;  // option byte + a four-byte header
  // The first byte picks options so that both CRC modes and the spectrum path are reached.
  const uint8_t flags = data[0];
  ++data;
  --size;
  SyncRules rules;
  rules.allowLayerOne = true;
  rules.requireSameMode = (flags & 1) != 0;
  rules.acceptShortStream = true;
  rules.maxFrameSize = kMaxFrameBytes + 1;
  const auto sync = SynchroniseStream(data, size, 4, rules, 3 * kMaxFrameBytes);
  FrameHeaderInfo header;
  int frameSize = 0;
  size_t pos = 0;
  if (sync) {
    header = sync->first.header;
    frameSize = sync->first.frameSize;
    pos = static_cast<size_t>(sync->firstFrameOffset);
  } else if (!ParseHeaderBytes(data, header)) {
    return 0;
  } else {
    frameSize = 417;
  }
  MpegDecoderCore core;
  DecoderSettings settings;
  settings.checkCrc = (flags & 2) != 0;
  if (!core.Init(header, frameSize, settings)) return 0;
  static SpectrumRing ring;
  if (flags & 4) core.SetSpectrumRing(&ring);
  core.SetEqualizerEnabled((flags & 8) != 0);
  std::vector<int16_t> out(kMaxOutputBytes / 2);
  int guard = 0;
  while (pos < size && guard++ < 4096) {
    const DecodeResult r = core.DecodeFrame(data + pos, size - pos, out.data());
    if (r.bytesUsed > 0) {
      if (r.bytesProduced > kMaxOutputBytes) __builtin_trap();
      pos += static_cast<size_t>(r.bytesUsed);
    } else {
      const int adv = FindFrameSyncAdvance(data + pos, size - pos);
      pos += adv > 0 ? static_cast<size_t>(adv) : 1440;
    }
  }
  return 0;
}
