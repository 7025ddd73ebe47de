// Finding MPEG audio frames in a byte stream. Shared by the decoding stage and tools so
// that both synchronise exactly alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "FrameHeaderInfo.h"
#include "XingHeader.h"

namespace veldaris::mpeg {

// Largest frame the decoder accepts (free format included), and the largest decoded frame.
constexpr int kMaxFrameBytes = 4096;
constexpr int kMaxSamplesPerFrame = 1152;
constexpr int kMaxOutputBytes = kMaxSamplesPerFrame * 2 * 2;

// Result of the header parse of the core.
struct HeaderParse {
  FrameHeaderInfo header;
  int frameSize = 0;  // without padding; 0 when no header was found
  int bitrate = 0;    // bits per second (derived from the size for free format)
  int skipped = 0;    // bytes before the header
};

// Searches buf for the first 0xFF followed by a byte with upper nibble 0xF or 0xE, reports
// the bytes skipped, parses the header there and returns the frame size without padding (0
// when no usable header is found). Free format: the size is found by looking, from offset 24
// up to 2000 bytes (at most 10000 bytes examined), for the next place where the first two
// header bytes repeat with further frames following at that spacing.
HeaderParse ParseHeader(const uint8_t* buf, size_t len);

// The frame search of the decoding stage: in a window of 1441 bytes, finds i in 0..1439 where
// byte i + 1 is 0xFF and byte i + 2 has the upper nibble 0xF or 0xE, and returns i + 1 (the
// number of bytes to drop so that the candidate sync comes first). Returns -1 when none.
int FindFrameSyncAdvance(const uint8_t* buf, size_t len);

// The header search walk over one window (the stage reads 4323 bytes): three consecutive
// consistent headers starting at buf[0] (after the parse's own skipping). On success gives the
// first header, its frame size and bit rate, the offset of the first frame in the window and
// the Xing header read from that first frame, if any.
struct StreamSync {
  HeaderParse first;
  int firstFrameOffset = 0;
  std::optional<XingHeader> xing;
};
// The stage's rules reject Layer I and frames of 1441 bytes or more after the first one;
// tools may relax them.
struct SyncRules {
  bool allowLayerOne = false;
  int maxFrameSize = 1441;
  // When set, data that ends right after one or two consistent frames also counts as
  // synchronised (very short files).
  bool acceptShortStream = false;
  // The stage also insists on one channel mode (no stereo/joint stereo switches).
  bool requireSameMode = true;
};
std::optional<StreamSync> FindThreeHeaders(const uint8_t* buf, size_t len, const SyncRules& rules = {});

// Convenience for tools: repeatedly applies findThreeHeaders to windows of windowSize bytes,
// advancing by the frame search after each failed attempt, at most maxAttempts times (the
// stage uses 32 attempts of 4323 bytes). firstFrameOffset is absolute in buf.
std::optional<StreamSync> SynchroniseStream(const uint8_t* buf, size_t len, int maxAttempts = 32,
                                            const SyncRules& rules = {}, size_t windowSize = 4323);
// The same walk over input fetched in pieces: fetch(pos, want, available) returns the bytes
// from pos on, at least min(want, len - pos) of them (fewer only when reading failed).
using ByteFetch = std::function<const uint8_t*(size_t pos, size_t want, size_t& available)>;
std::optional<StreamSync> SynchroniseStream(const ByteFetch& fetch, size_t len, int maxAttempts = 32,
                                            const SyncRules& rules = {}, size_t windowSize = 4323);

// Size of an ID3v2 tag at buf (header + body + footer), or 0 when there is none.
size_t Id3v2TagSize(const uint8_t* buf, size_t len);

}  // namespace veldaris::mpeg
