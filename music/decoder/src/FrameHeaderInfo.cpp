#include "decoder/FrameHeaderInfo.h"

namespace veldaris::mpeg {
namespace {

// kb/s by [MPEG-1 ? 0 : 1][layer - 1][index]
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// By [sample-rate index + 4 * id]; the 1s mark the reserved index.
constexpr int kSampleRates[8] = {22050, 24000, 16000, 1, 44100, 48000, 32000, 1};

}  // namespace

bool ParseHeaderBytes(const uint8_t* b, FrameHeaderInfo& out) {
  out = FrameHeaderInfo{};
  if (b[0] != 0xFF) return false;
  int sync = 0;
  if ((b[1] & 0xF0) == 0xF0)
    sync = 1;
  else if ((b[1] & 0xF0) == 0xE0)
    sync = 2;
  else
    return false;
  FrameHeaderInfo h;
  h.sync = sync;
  h.id = (b[1] >> 3) & 1;
  h.layerCode = (b[1] >> 1) & 3;
  h.protection = b[1] & 1;
  h.bitrateIndex = b[2] >> 4;
  h.sampleRateIndex = (b[2] >> 2) & 3;
  h.padding = (b[2] >> 1) & 1;
  h.privateBit = b[2] & 1;
  h.mode = b[3] >> 6;
  h.modeExtension = (b[3] >> 4) & 3;
  h.copyright = (b[3] >> 3) & 1;
  h.copyFlag = (b[3] >> 2) & 1;
  h.emphasis = b[3] & 3;
  if (sync == 2 && h.id == 1) return false;  // reserved version
  if (h.layerCode == 0 || h.bitrateIndex == 15 || h.sampleRateIndex == 3) return false;
  out = h;
  return true;
}

int LayerNumber(const FrameHeaderInfo& h) {
  constexpr int kLayers[4] = {0, 3, 2, 1};
  return kLayers[h.layerCode & 3];
}

int SampleRateHz(const FrameHeaderInfo& h) {
  if (h.sampleRateIndex < 0 || h.sampleRateIndex > 2 || h.sync == 0) return 0;
  const int rate = kSampleRates[h.sampleRateIndex + 4 * (h.id & 1)];
  return h.sync == 2 ? rate / 2 : rate;
}

int BitrateBps(const FrameHeaderInfo& h) {
  const int layer = LayerNumber(h);
  if (layer == 0 || h.bitrateIndex < 0 || h.bitrateIndex > 15) return 0;
  return kBitrates[h.id ? 0 : 1][layer - 1][h.bitrateIndex] * 1000;
}

int SamplesPerFrame(const FrameHeaderInfo& h) {
  switch (LayerNumber(h)) {
    case 1:
      return 384;
    case 2:
      return 1152;
    case 3:
      return h.id ? 1152 : 576;
    default:
      return 0;
  }
}

int ChannelCount(const FrameHeaderInfo& h) { return h.mode == 3 ? 1 : 2; }

int MpegVersion(const FrameHeaderInfo& h) {
  if (h.sync == 2) return 3;
  return h.id ? 1 : 2;
}

int PaddingBytes(const FrameHeaderInfo& h) { return LayerNumber(h) == 1 ? 4 : 1; }

int FrameSizeFor(const FrameHeaderInfo& h, int bitrate) {
  const int rate = SampleRateHz(h);
  if (rate <= 0 || bitrate <= 0) return 0;
  const int64_t br = bitrate;
  switch (LayerNumber(h)) {
    case 1:
      return static_cast<int>(12 * br / rate * 4);
    case 2:
      return static_cast<int>(144 * br / rate);
    case 3:
      return static_cast<int>((h.id ? 144 : 72) * br / rate);
    default:
      return 0;
  }
}

int BitrateForFrameSize(const FrameHeaderInfo& h, int size) {
  const int64_t rate = SampleRateHz(h);
  if (rate <= 0 || size <= 0) return 0;
  switch (LayerNumber(h)) {
    case 1:
      return static_cast<int>(size * rate / 48);
    case 2:
      return static_cast<int>(size * rate / 144);
    case 3:
      return static_cast<int>(size * rate / (h.id ? 144 : 72));
    default:
      return 0;
  }
}

int SideInfoBytes(const FrameHeaderInfo& h) {
  const bool mono = h.mode == 3;
  if (h.id) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

bool SameStreamFormat(const FrameHeaderInfo& a, const FrameHeaderInfo& b) {
  return a.sync == b.sync && a.id == b.id && a.layerCode == b.layerCode && a.sampleRateIndex == b.sampleRateIndex &&
         ChannelCount(a) == ChannelCount(b);
}

}  // namespace veldaris::mpeg
