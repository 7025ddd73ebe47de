// MPEG-1/2/2.5 audio decoder, Layers I, II and III, floating point, 16-bit output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FrameHeaderInfo.h"
#include "FrameSearch.h"
#include "SpectrumRing.h"

namespace veldaris::mpeg {

struct DecoderSettings {
  int reduction = 0;           // 0 = full sample rate (the only value supported)
  int transform = 0;           // 0
  int conversion = 0;          // 0 = 16-bit output, channels as in the stream
  int frequencyLimit = 24000;  // Hz
  // Frames whose CRC does not match are rejected when set. Off by default: streams with
  // systematically wrong CRCs exist (edited headers, old encoders) and other decoders play them.
  bool checkCrc = false;
};

struct DecoderInfo {
  int channels = 0;
  int samplesPerFrame = 0;  // per channel
  int sampleRate = 0;
  int bitsPerSample = 16;
  int layer = 0;  // extra values, informative only
  int bitrate = 0;
};

struct DecodeResult {
  int bytesUsed = 0;      // 0: the data at the pointer is no valid frame
  int bytesProduced = 0;  // PCM bytes written (16-bit, interleaved)
};

class MpegDecoderCore {
 public:
  MpegDecoderCore();
  ~MpegDecoderCore();
  MpegDecoderCore(const MpegDecoderCore&) = delete;
  MpegDecoderCore& operator=(const MpegDecoderCore&) = delete;

  // Prepares for a stream whose first header is `header`; frameSize is the size without
  // padding (required for free format, where it cannot be computed). Resets all history
  // (bit reservoir, overlap, synthesis). Returns false for unsupported settings or headers.
  bool Init(const FrameHeaderInfo& header, int frameSize, const DecoderSettings& settings = {});

  DecoderInfo Info() const;

  // Decodes the frame at in[0] (at most inSize bytes are read) into out, which must hold
  // kMaxOutputBytes. Frames of another format than the one given to init (version, layer,
  // sample rate, channel count), damaged headers, short input and CRC mismatches give
  // bytesUsed 0.
  DecodeResult DecodeFrame(const uint8_t* in, size_t inSize, int16_t* out);

  // Layer III two-channel output feeds this ring (nullptr: no spectrum).
  void SetSpectrumRing(SpectrumRing* ring);

  // 32-band gains applied to the subband samples before synthesis when enabled (off by default).
  void SetEqualizerGains(const std::array<float, 32>& gains);
  void SetEqualizerEnabled(bool on);
  bool EqualizerEnabled() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace veldaris::mpeg
