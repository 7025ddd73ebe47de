#include "music/stages/TrackTag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/os/System.h"

namespace music {
namespace {

// Longest text kept from one field; the status block holds 259 characters in all.
constexpr size_t kMaxField = 255;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A syncsafe integer (7 bits a byte); false when a byte has its top bit set.
bool SyncSafe(const uint8_t* p, uint32_t* value) {
  if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return false;
  *value = (uint32_t(p[0]) << 21) | (uint32_t(p[1]) << 14) | (uint32_t(p[2]) << 7) | p[3];
  return true;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair becomes 0xFF.
std::vector<uint8_t> Resync(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(p[i]);
    if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00) ++i;
  }
  return out;
}

void Put(std::string* out, uint32_t codePoint) {
  if (out->size() >= kMaxField) return;
  if (codePoint < 32 || (codePoint >= 0x7F && codePoint < 0xA0)) codePoint = ' ';
  out->push_back(codePoint <= 0xFF ? char(uint8_t(codePoint)) : '?');
}

std::string Trimmed(std::string s) {
  const size_t begin = s.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  const size_t end = s.find_last_not_of(' ');
  return s.substr(begin, end - begin + 1);
}

// The first string of a text frame's body (encoding byte first).
std::string TextFrame(const uint8_t* p, size_t n) {
  if (n < 1) return {};
  const uint8_t encoding = p[0];
  ++p, --n;
  std::string out;
  if (encoding == 0) {
    for (size_t i = 0; i < n && p[i]; ++i) Put(&out, p[i]);
  } else if (encoding == 3) {
    size_t len = 0;
    while (len < n && p[len]) ++len;
    for (char c : Utf8ToSingleByte(std::string(reinterpret_cast<const char*>(p), len))) Put(&out, uint8_t(c));
  } else if (encoding == 1 || encoding == 2) {
    bool bigEndian = encoding == 2;
    size_t i = 0;
    if (encoding == 1 && n >= 2) {
      // The byte order mark; without one the text is taken as big-endian.
      if (p[0] == 0xFF && p[1] == 0xFE) {
        bigEndian = false;
        i = 2;
      } else if (p[0] == 0xFE && p[1] == 0xFF) {
        bigEndian = true;
        i = 2;
      } else {
        bigEndian = true;
      }
    }
    auto unit = [&](size_t at) {
      return bigEndian ? uint32_t(p[at] << 8 | p[at + 1]) : uint32_t(p[at + 1] << 8 | p[at]);
    };
    for (; i + 1 < n; i += 2) {
      uint32_t u = unit(i);
      if (u == 0) break;
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
        const uint32_t low = unit(i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          i += 2;
          u = 0x10000;  // outside the single-byte range whatever it is
        }
      }
      Put(&out, u);
    }
  }
  return Trimmed(out);
}

// A fixed-width ID3v1 field.
std::string Field(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && p[i]; ++i) Put(&out, p[i]);
  return Trimmed(out);
}

}  // namespace

std::string Utf8ToSingleByte(const std::string& text) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  // Not UTF-8 (a lone high byte): already single-byte.
  bool utf8 = true;
  for (size_t i = 0; i < n && utf8;) {
    const uint8_t c = p[i];
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > n) utf8 = false;
    for (size_t k = 1; utf8 && k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) utf8 = false;
    i += len ? len : 1;
  }
  if (!utf8) return text;
  for (size_t i = 0; i < n;) {
    const uint8_t c = p[i];
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0x80) {
      len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      cp = c & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    out.push_back(cp <= 0xFF ? char(uint8_t(cp)) : '?');
    i += len;
  }
  return out;
}

TrackTag ReadId3v2(const uint8_t* data, size_t size) {
  TrackTag tag;
  if (!data || size < 10 || std::memcmp(data, "ID3", 3) != 0) return tag;
  const int version = data[3];
  const uint8_t flags = data[5];
  uint32_t tagSize = 0;
  if (version < 2 || version > 4 || data[4] == 0xFF || !SyncSafe(data + 6, &tagSize)) return tag;
  // 2.2 compression has no defined scheme: nothing can be read.
  if (version == 2 && (flags & 0x40)) return tag;
  const size_t bodySize = std::min<size_t>(tagSize, size - 10);
  std::vector<uint8_t> body;
  if ((flags & 0x80) && version < 4)
    body = Resync(data + 10, bodySize);
  else
    body.assign(data + 10, data + 10 + bodySize);

  size_t pos = 0;
  if (version >= 3 && (flags & 0x40)) {
    if (body.size() < 4) return tag;
    uint32_t extended = 0;
    if (version == 3)
      extended = 4 + Be32(body.data());
    else if (!SyncSafe(body.data(), &extended))
      return tag;
    if (extended > body.size()) return tag;
    pos = extended;
  }

  const size_t idSize = version == 2 ? 3 : 4;
  const size_t headerSize = version == 2 ? 6 : 10;
  while (pos + headerSize <= body.size() && (tag.artist.empty() || tag.title.empty())) {
    const uint8_t* h = body.data() + pos;
    if (h[0] == 0) break;  // padding
    uint32_t frameSize = 0;
    uint16_t frameFlags = 0;
    if (version == 2) {
      frameSize = (uint32_t(h[3]) << 16) | (uint32_t(h[4]) << 8) | h[5];
    } else {
      if (version == 3)
        frameSize = Be32(h + 4);
      else if (!SyncSafe(h + 4, &frameSize))
        break;
      frameFlags = uint16_t(h[8] << 8 | h[9]);
    }
    if (frameSize > body.size() - pos - headerSize) break;  // cut short: the rest is lost
    const uint8_t* p = h + headerSize;
    size_t n = frameSize;
    pos += headerSize + frameSize;

    const std::string id(reinterpret_cast<const char*>(h), idSize);
    const bool isArtist = id == "TPE1" || id == "TP1";
    const bool isTitle = id == "TIT2" || id == "TT2";
    if (!isArtist && !isTitle) continue;
    std::vector<uint8_t> resynced;
    if (version == 3) {
      if (frameFlags & 0x00C0) continue;  // compressed or encrypted
      if (frameFlags & 0x0020) {          // group byte
        if (n < 1) continue;
        ++p, --n;
      }
    } else if (version == 4) {
      if (frameFlags & 0x000C) continue;  // compressed or encrypted
      if (frameFlags & 0x0040) {          // group byte
        if (n < 1) continue;
        ++p, --n;
      }
      if (frameFlags & 0x0001) {  // data length indicator
        if (n < 4) continue;
        p += 4, n -= 4;
      }
      if ((frameFlags & 0x0002) || (flags & 0x80)) {
        resynced = Resync(p, n);
        p = resynced.data();
        n = resynced.size();
      }
    }
    std::string text = TextFrame(p, n);
    if (isArtist && tag.artist.empty()) tag.artist = std::move(text);
    if (isTitle && tag.title.empty()) tag.title = std::move(text);
  }
  return tag;
}

TrackTag ReadId3v1(const uint8_t* data, size_t size) {
  TrackTag tag;
  if (!data || size < 128 || std::memcmp(data, "TAG", 3) != 0) return tag;
  tag.title = Field(data + 3, 30);
  tag.artist = Field(data + 33, 30);
  return tag;
}

std::string DisplayTitle(const TrackTag& tag, const std::string& path) {
  if (!tag.artist.empty() && !tag.title.empty()) return tag.artist + " - " + tag.title;
  if (!tag.title.empty()) return tag.title;
  if (!tag.artist.empty()) return tag.artist;
  const size_t slash = path.find_last_of("/\\");
  return Utf8ToSingleByte(slash == std::string::npos ? path : path.substr(slash + 1));
}

namespace {

// The artist and title frames of a tag in a file, gathered into a small tag of their own: a
// tag whose frames can be walked (2.3 and 2.4 without whole-tag unsynchronisation) is stepped
// through frame by frame, so pictures of any size before the text are passed over unread;
// other tags are read up to kMaxTagBytes.
std::vector<uint8_t> TextFramesOf(std::FILE* f, const uint8_t head[10], uint32_t tagSize) {
  const int version = head[3];
  const uint8_t flags = head[5];
  std::vector<uint8_t> out(head, head + 10);
  if (version < 3 || version > 4 || ((flags & 0x80) && version == 3)) {
    out.resize(std::min<size_t>(10 + size_t(tagSize), kMaxTagBytes));
    out.resize(10 + std::fread(out.data() + 10, 1, out.size() - 10, f));
    return out;
  }
  out[5] = uint8_t(flags & ~0x40);  // the extended header is not copied
  const uint64_t end = 10 + uint64_t(tagSize);
  uint64_t pos = 10;
  if (flags & 0x40) {
    uint8_t ext[4];
    uint32_t extended = 0;
    if (std::fread(ext, 1, 4, f) != 4) return {};
    if (version == 3)
      extended = 4 + Be32(ext);
    else if (!SyncSafe(ext, &extended))
      return {};
    pos += extended;
  }
  constexpr uint32_t kMaxTextFrame = 64 * 1024;
  int found = 0;
  for (int frames = 0; frames < 4096 && found < 2 && pos + 10 <= end; ++frames) {
    uint8_t h[10];
    if (std::fseek(f, long(pos), SEEK_SET) != 0 || std::fread(h, 1, 10, f) != 10 || h[0] == 0) break;
    uint32_t size = 0;
    if (version == 3)
      size = Be32(h + 4);
    else if (!SyncSafe(h + 4, &size))
      break;
    const bool wanted = std::memcmp(h, "TPE1", 4) == 0 || std::memcmp(h, "TIT2", 4) == 0;
    if (wanted && size <= kMaxTextFrame && pos + 10 + size <= end) {
      const size_t at = out.size();
      out.insert(out.end(), h, h + 10);
      out.resize(at + 10 + size);
      if (std::fread(out.data() + at + 10, 1, size, f) != size) {
        out.resize(at);
        break;
      }
      ++found;
    }
    pos += 10 + uint64_t(size);
  }
  const size_t body = out.size() - 10;
  const uint8_t sizeBytes[4] = {uint8_t((body >> 21) & 0x7F), uint8_t((body >> 14) & 0x7F), uint8_t((body >> 7) & 0x7F),
                                uint8_t(body & 0x7F)};
  std::memcpy(out.data() + 6, sizeBytes, 4);
  return out;
}

}  // namespace

std::string TrackTitle(const std::string& path) {
  TrackTag tag;
  // Standard input cannot be read twice.
  std::FILE* f = path == "-" ? nullptr : os::OpenFile(path, "rb");
  if (f) {
    uint8_t head[10];
    uint32_t tagSize = 0;
    if (std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, "ID3", 3) == 0 &&
        SyncSafe(head + 6, &tagSize)) {
      const std::vector<uint8_t> frames = TextFramesOf(f, head, tagSize);
      tag = ReadId3v2(frames.data(), frames.size());
    }
    uint8_t tail[128];
    if (std::fseek(f, -128, SEEK_END) == 0 && std::fread(tail, 1, sizeof tail, f) == sizeof tail) {
      const TrackTag v1 = ReadId3v1(tail, sizeof tail);
      if (tag.artist.empty()) tag.artist = v1.artist;
      if (tag.title.empty()) tag.title = v1.title;
    }
    std::fclose(f);
  }
  return DisplayTitle(tag, path);
}

}  // namespace music
