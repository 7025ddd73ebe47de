#pragma once
// Events carried inside the decoded stream, tied to the byte position where they occur.
#include <cstdint>

namespace music {

struct OutputFormat {
  int32_t bitsPerSample = 16;
  int32_t channels = 2;
  int32_t sampleRate = 44100;
  int32_t bytesPerFrame = 0;    // one decoded frame
  int32_t samplesPerFrame = 0;  // per channel
};

struct InBandEvent {
  enum Kind { FormatChange = 0, FrameMarker = 1, ResetMarker = 2, EndOfStream = 3, PartialBlock = 4 };
  Kind kind;
  OutputFormat format{};  // FormatChange
  int32_t frame = 0;      // FrameMarker; PartialBlock: the bytes of the next block that are sound

  static InBandEvent MakeFormatChange(const OutputFormat& f) { return {FormatChange, f, 0}; }
  static InBandEvent MakeFrameMarker(int32_t n) { return {FrameMarker, {}, n}; }
  static InBandEvent MakeReset() { return {ResetMarker, {}, 0}; }
  static InBandEvent MakeEndOfStream() { return {EndOfStream, {}, 0}; }
  // The decoded frame that ends here carries only its first `bytes` bytes of sound (the start
  // or end of a track trimmed to its music); the rest of the block is filler. The reader gets
  // it, as every event, when at most one block lies before it: just before that frame.
  static InBandEvent MakePartialBlock(int32_t bytes) { return {PartialBlock, {}, bytes}; }
};

}  // namespace music
