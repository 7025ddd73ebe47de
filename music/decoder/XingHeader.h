// The VBR summary ("Xing"/"Info") that encoders place in the first frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace veldaris::mpeg {

struct XingHeader {
  enum Flags : int32_t { kFrames = 1, kBytes = 2, kToc = 4, kScale = 8 };

  bool mpeg1 = false;
  int32_t sampleRate = 0;
  int32_t flags = 0;
  int32_t frameCount = 0;          // valid when flags & kFrames
  int32_t byteCount = 0;           // valid when flags & kBytes
  std::array<uint8_t, 100> toc{};  // valid when flags & kToc
  int32_t vbrScale = -1;           // -1 when absent
  bool isInfoTag = false;          // "Info" (CBR) rather than "Xing"
  // The encoder's extension after the fields (LAME and the encoders that copy its layout):
  // samples the encoder added before the music and after it, per channel.
  bool hasEncoderDelay = false;
  int32_t encoderDelay = 0;    // 0..4095
  int32_t encoderPadding = 0;  // 0..4095
};

// Samples of delay that a Layer III decoder's filterbanks add: the encoder delay counts from
// the encoder's input, the decoded stream lags it by this much more.
constexpr int32_t kLayerThreeDecoderDelay = 529;

// Reads the tag from a frame that starts at frame[0] (its 4 header bytes included).
// The tag sits at byte 36 (MPEG-1 stereo), 21 (MPEG-1 mono, MPEG-2 stereo) or 13
// (MPEG-2 mono). Both "Xing" and "Info" are accepted. Bounds-checked against size.
std::optional<XingHeader> ReadXingHeader(const uint8_t* frame, size_t size);

// Byte position of frame number `frame` of `frameCount`, interpolated from the table of
// contents (stream length in bytes). Without a table: frame * frameSize.
int64_t XingSeekPosition(const XingHeader* xing, int64_t frame, int64_t frameCount, int64_t streamLength,
                         int frameSize);

}  // namespace veldaris::mpeg
