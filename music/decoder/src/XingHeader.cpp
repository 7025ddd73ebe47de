#include "decoder/XingHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "decoder/FrameHeaderInfo.h"

namespace veldaris::mpeg {
namespace {

int32_t ReadBe32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

}  // namespace

std::optional<XingHeader> ReadXingHeader(const uint8_t* frame, size_t size) {
  if (size < 4) return std::nullopt;
  FrameHeaderInfo h;
  if (!ParseHeaderBytes(frame, h)) return std::nullopt;
  const bool mono = frame[3] >= 192;
  size_t pos = h.id ? (mono ? 21 : 36) : (mono ? 13 : 21);
  if (pos + 8 > size) return std::nullopt;
  XingHeader x;
  if (std::memcmp(frame + pos, "Xing", 4) == 0)
    x.isInfoTag = false;
  else if (std::memcmp(frame + pos, "Info", 4) == 0)
    x.isInfoTag = true;
  else
    return std::nullopt;
  x.mpeg1 = h.id == 1;
  x.sampleRate = SampleRateHz(h);
  x.flags = ReadBe32(frame + pos + 4);
  pos += 8;
  if (x.flags & XingHeader::kFrames) {
    if (pos + 4 > size) return std::nullopt;
    x.frameCount = ReadBe32(frame + pos);
    pos += 4;
  }
  if (x.flags & XingHeader::kBytes) {
    if (pos + 4 > size) return std::nullopt;
    x.byteCount = ReadBe32(frame + pos);
    pos += 4;
  }
  if (x.flags & XingHeader::kToc) {
    if (pos + 100 > size) return std::nullopt;
    std::memcpy(x.toc.data(), frame + pos, 100);
    pos += 100;
  }
  if (x.flags & XingHeader::kScale) {
    if (pos + 4 > size) return std::nullopt;
    x.vbrScale = ReadBe32(frame + pos);
    pos += 4;
  }
  // The extension: 9 characters naming the encoder ("LAME3.100", "Lavc58.91"), then fields up
  // to the 12-bit delay and padding at bytes 21..23.
  if (pos + 24 <= size) {
    const uint8_t* e = frame + pos;
    bool named = true;
    for (int i = 0; i < 4; ++i) named = named && std::isalnum(e[i]);
    if (named) {
      x.hasEncoderDelay = true;
      x.encoderDelay = (int32_t(e[21]) << 4) | (e[22] >> 4);
      x.encoderPadding = (int32_t(e[22] & 0x0F) << 8) | e[23];
    }
  }
  return x;
}

int64_t XingSeekPosition(const XingHeader* xing, int64_t frame, int64_t frameCount, int64_t streamLength,
                         int frameSize) {
  if (frame < 0) frame = 0;
  if (xing && (xing->flags & XingHeader::kToc) && frameCount > 0 && streamLength > 0) {
    double percent = static_cast<double>(frame) * 100.0 / static_cast<double>(frameCount);
    percent = std::clamp(percent, 0.0, 100.0);
    int a = static_cast<int>(percent);
    if (a > 99) a = 99;
    const double fa = xing->toc[a];
    const double fb = a < 99 ? xing->toc[a + 1] : 256.0;
    const double entry = fa + (fb - fa) * (percent - a);
    return static_cast<int64_t>(entry * static_cast<double>(streamLength) / 256.0);
  }
  return frame * static_cast<int64_t>(frameSize > 0 ? frameSize : 0);
}

}  // namespace veldaris::mpeg
