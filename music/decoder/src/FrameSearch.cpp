#include "decoder/FrameSearch.h"

#include <algorithm>

namespace veldaris::mpeg {
namespace {

bool IsSyncPair(uint8_t a, uint8_t b) { return a == 0xFF && ((b & 0xF0) == 0xF0 || (b & 0xF0) == 0xE0); }

// Free format: the distance to the next frame with the same first two header bytes,
// confirmed by the frames after it. Returns the size without padding, or 0.
int DiscoverFreeFormatSize(const uint8_t* buf, size_t len, const FrameHeaderInfo& h) {
  const size_t limit = std::min<size_t>(len, 10000);
  const int pad = PaddingBytes(h);
  for (size_t off = 24; off <= 2000 && off + 4 <= limit; ++off) {
    if (buf[off] != buf[0] || buf[off + 1] != buf[1] || (buf[off + 2] & 0xFC) != (buf[2] & 0xFC)) continue;
    const int size = static_cast<int>(off) - h.padding * pad;
    if (size <= 0) continue;
    // Follow the chain: every further frame within reach must line up.
    size_t q = off;
    bool ok = true;
    int confirmed = 0;
    while (confirmed < 3 && q + 4 <= limit) {
      if (buf[q] != buf[0] || buf[q + 1] != buf[1] || (buf[q + 2] & 0xFC) != (buf[2] & 0xFC)) {
        ok = false;
        break;
      }
      ++confirmed;
      q += static_cast<size_t>(size + ((buf[q + 2] >> 1) & 1) * pad);
    }
    if (ok && (confirmed >= 2 || q + 4 > limit)) return size;
  }
  return 0;
}

}  // namespace

HeaderParse ParseHeader(const uint8_t* buf, size_t len) {
  HeaderParse r;
  if (!buf) return r;
  size_t i = 0;
  while (i + 1 < len && !IsSyncPair(buf[i], buf[i + 1])) ++i;
  r.skipped = static_cast<int>(i);
  if (i + 4 > len) return r;
  if (!ParseHeaderBytes(buf + i, r.header)) return r;
  if (r.header.bitrateIndex == 0) {
    r.frameSize = DiscoverFreeFormatSize(buf + i, len - i, r.header);
    r.bitrate = BitrateForFrameSize(r.header, r.frameSize);
    if (r.bitrate <= 0 || r.frameSize > kMaxFrameBytes) r.frameSize = 0;
  } else {
    r.bitrate = BitrateBps(r.header);
    r.frameSize = FrameSizeFor(r.header, r.bitrate);
  }
  return r;
}

int FindFrameSyncAdvance(const uint8_t* buf, size_t len) {
  for (size_t i = 0; i < 1440 && i + 2 < len; ++i)
    if (IsSyncPair(buf[i + 1], buf[i + 2])) return static_cast<int>(i + 1);
  return -1;
}

std::optional<StreamSync> FindThreeHeaders(const uint8_t* buf, size_t len, const SyncRules& rules) {
  size_t pos = 0;
  StreamSync sync;
  FrameHeaderInfo previous;
  for (int n = 0; n < 3; ++n) {
    if (pos >= len) {
      if (rules.acceptShortStream && n > 0 && pos == len) break;
      return std::nullopt;
    }
    const HeaderParse p = ParseHeader(buf + pos, len - pos);
    if (p.frameSize <= 0) return std::nullopt;
    if (n == 0) {
      sync.first = p;
      sync.firstFrameOffset = static_cast<int>(pos) + p.skipped;
    } else {
      const FrameHeaderInfo& h = p.header;
      if (p.frameSize >= rules.maxFrameSize) return std::nullopt;
      if (!(h.layerCode == 1 || h.layerCode == 2 || (rules.allowLayerOne && h.layerCode == 3))) return std::nullopt;
      if (h.sampleRateIndex != previous.sampleRateIndex || h.layerCode != previous.layerCode || h.id != previous.id ||
          (rules.requireSameMode && h.mode != previous.mode) || ChannelCount(h) != ChannelCount(previous))
        return std::nullopt;
    }
    previous = p.header;
    pos += static_cast<size_t>(p.skipped) + static_cast<size_t>(p.frameSize) +
           static_cast<size_t>(p.header.padding * PaddingBytes(p.header));
  }
  const size_t first = static_cast<size_t>(sync.firstFrameOffset);
  sync.xing = ReadXingHeader(buf + first, len - first);
  return sync;
}

std::optional<StreamSync> SynchroniseStream(const uint8_t* buf, size_t len, int maxAttempts, const SyncRules& rules,
                                            size_t windowSize) {
  const ByteFetch fetch = [buf, len](size_t pos, size_t, size_t& available) {
    available = len - pos;
    return buf + pos;
  };
  return SynchroniseStream(fetch, len, maxAttempts, rules, windowSize);
}

std::optional<StreamSync> SynchroniseStream(const ByteFetch& fetch, size_t len, int maxAttempts, const SyncRules& rules,
                                            size_t windowSize) {
  size_t base = 0;
  int attempts = 0;
  while (base < len && attempts < maxAttempts) {
    size_t available = 0;
    const uint8_t* p = fetch(base, windowSize, available);
    const size_t window = std::min({windowSize, len - base, available});
    if (auto s = FindThreeHeaders(p, window, rules)) {
      s->firstFrameOffset += static_cast<int>(base);
      return s;
    }
    ++attempts;
    // Advance to the next candidate sync, as the decoding stage's frame search does.
    for (;;) {
      const size_t rest = len - base;
      p = fetch(base, 1441, available);
      const size_t look = std::min({rest, size_t(1441), available});
      const int adv = FindFrameSyncAdvance(p, look);
      if (adv > 0) {
        base += static_cast<size_t>(adv);
        break;
      }
      if (rest <= 1441 || look < 1441) return std::nullopt;
      base += 1440;
    }
  }
  return std::nullopt;
}

size_t Id3v2TagSize(const uint8_t* buf, size_t len) {
  if (len < 10 || buf[0] != 'I' || buf[1] != 'D' || buf[2] != '3') return 0;
  if (buf[3] == 0xFF || buf[4] == 0xFF) return 0;
  if ((buf[6] | buf[7] | buf[8] | buf[9]) & 0x80) return 0;
  size_t size = (size_t(buf[6]) << 21) | (size_t(buf[7]) << 14) | (size_t(buf[8]) << 7) | buf[9];
  size += 10;
  if (buf[5] & 0x10) size += 10;  // footer
  return size;
}

}  // namespace veldaris::mpeg
