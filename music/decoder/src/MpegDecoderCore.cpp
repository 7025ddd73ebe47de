#include "decoder/MpegDecoderCore.h"

#include <cmath>
#include <cstring>

#include "LayerOneTwo.h"
#include "LayerThree.h"
#include "Synthesis.h"

namespace veldaris::mpeg {

using namespace detail;

namespace {
constexpr size_t kFramePadding = 64;
}  // namespace

struct MpegDecoderCore::State {
  FrameHeaderInfo header;
  int frameSize = 0;
  int bitrate = 0;
  DecoderSettings settings;
  bool ready = false;
  SpectrumRing* ring = nullptr;
  std::array<float, 32> gains{};
  bool equalizer = false;

  SynthesisState synth;
  LayerThreeState layerThree;
  alignas(16) uint8_t frame[kMaxFrameBytes + kFramePadding];
  alignas(16) SubbandFrame subbands;
  LayerThreeOutput granules;
  alignas(16) float pcm[2][kMaxSamplesPerFrame];
};

MpegDecoderCore::MpegDecoderCore() : state_(std::make_unique<State>()) {
  state_->gains.fill(1.0f);
  state_->synth.Reset();
  state_->layerThree.Reset();
  std::memset(&state_->granules, 0, sizeof(state_->granules));
}

MpegDecoderCore::~MpegDecoderCore() = default;

bool MpegDecoderCore::Init(const FrameHeaderInfo& header, int frameSize, const DecoderSettings& settings) {
  State& s = *state_;
  s.ready = false;
  if (settings.reduction != 0 || settings.conversion != 0) return false;
  if (header.sync == 0 || LayerNumber(header) == 0 || SampleRateHz(header) == 0 || header.bitrateIndex == 15)
    return false;
  if (header.bitrateIndex == 0 && (frameSize <= 0 || frameSize > kMaxFrameBytes)) return false;
  s.header = header;
  s.settings = settings;
  s.frameSize = header.bitrateIndex == 0 ? frameSize : FrameSizeFor(header, BitrateBps(header));
  s.bitrate = header.bitrateIndex == 0 ? BitrateForFrameSize(header, frameSize) : BitrateBps(header);
  s.synth.Reset();
  s.layerThree.Reset();
  std::memset(&s.granules, 0, sizeof(s.granules));
  s.ready = true;
  return true;
}

DecoderInfo MpegDecoderCore::Info() const {
  const State& s = *state_;
  DecoderInfo i;
  if (!s.ready) return i;
  i.channels = ChannelCount(s.header);
  i.samplesPerFrame = SamplesPerFrame(s.header);
  i.sampleRate = SampleRateHz(s.header);
  i.bitsPerSample = 16;
  i.layer = LayerNumber(s.header);
  i.bitrate = s.bitrate;
  return i;
}

void MpegDecoderCore::SetSpectrumRing(SpectrumRing* ring) { state_->ring = ring; }
void MpegDecoderCore::SetEqualizerGains(const std::array<float, 32>& gains) { state_->gains = gains; }
void MpegDecoderCore::SetEqualizerEnabled(bool on) { state_->equalizer = on; }
bool MpegDecoderCore::EqualizerEnabled() const { return state_->equalizer; }

DecodeResult MpegDecoderCore::DecodeFrame(const uint8_t* in, size_t inSize, int16_t* out) {
  State& s = *state_;
  if (!s.ready || !in || inSize < 4 || !out) return {};
  FrameHeaderInfo h;
  if (!ParseHeaderBytes(in, h) || !SameStreamFormat(h, s.header)) return {};
  int size = 0;
  int bitrate = 0;
  if (h.bitrateIndex == 0) {
    if (s.header.bitrateIndex != 0) return {};  // size unknown
    size = s.frameSize;
    bitrate = s.bitrate;
  } else {
    bitrate = BitrateBps(h);
    size = FrameSizeFor(h, bitrate);
  }
  size += h.padding * PaddingBytes(h);
  if (size <= 4 || size > kMaxFrameBytes || static_cast<size_t>(size) > inSize) return {};

  std::memcpy(s.frame, in, static_cast<size_t>(size));
  std::memset(s.frame + size, 0, kFramePadding);
  const size_t capacity = static_cast<size_t>(size) + kFramePadding;
  const int nch = ChannelCount(h);
  const int layer = LayerNumber(h);
  const bool checkCrc = s.settings.checkCrc;

  auto equalise = [&s](float* rows, int nslots) {
    if (!s.equalizer) return;
    for (int t = 0; t < nslots; ++t)
      for (int sb = 0; sb < 32; ++sb) rows[t * 32 + sb] *= s.gains[sb];
  };

  int samples = 0;
  if (layer == 3) {
    if (!DecodeLayerThree(s.layerThree, h, s.frame, static_cast<size_t>(size), capacity, checkCrc, s.granules))
      return {};
    for (int gr = 0; gr < s.granules.granules; ++gr) {
      if (nch == 2 && s.ring) {
        for (int ch = 0; ch < 2; ++ch) {
          float sums[32] = {};
          for (int t = 0; t < 18; ++t)
            for (int sb = 0; sb < 32; ++sb) sums[sb] += std::fabs(s.granules.samples[ch][gr * 18 + t][sb]);
          for (float& v : sums) v *= 32768.0f;
          s.ring->StoreHalf(ch, sums);
        }
        s.ring->Advance();
      }
    }
    for (int ch = 0; ch < nch; ++ch) {
      float* rows = &s.granules.samples[ch][0][0];
      equalise(rows, 18 * s.granules.granules);
      Synthesize(s.synth, ch, rows, 18 * s.granules.granules, s.pcm[ch]);
    }
    samples = s.granules.granules * 576;
  } else {
    const bool ok =
        layer == 1 ? DecodeLayerOne(h, s.frame, static_cast<size_t>(size), capacity, checkCrc, s.subbands)
                   : DecodeLayerTwo(h, bitrate, s.frame, static_cast<size_t>(size), capacity, checkCrc, s.subbands);
    if (!ok) return {};
    const int nslots = layer == 1 ? 12 : 36;
    for (int ch = 0; ch < nch; ++ch) {
      float* rows = &s.subbands[ch][0][0];
      equalise(rows, nslots);
      Synthesize(s.synth, ch, rows, nslots, s.pcm[ch]);
    }
    samples = nslots * 32;
  }
  ToPcm16(s.pcm[0], nch == 2 ? s.pcm[1] : nullptr, samples, out);
  return {size, samples * nch * 2};
}

}  // namespace veldaris::mpeg
