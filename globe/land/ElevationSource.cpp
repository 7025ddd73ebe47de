#include "globe/land/ElevationSource.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "globe/land/PlaneRle.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {
namespace {

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
bool IsLandWidth(int32_t w) { return w == 513 || w == 1025 || w == 2049 || w == 4097; }

constexpr size_t kHeaderBytes = 56;
// Upper bound on a stored tile: a PlaneRle stream never needs more than twice the raw size.
constexpr int32_t kMaxStoredTile = 2 * kTileBytes + 64;

// One positioned read: a seek on the stream drops its buffer, so a seek and a read cost two or
// more system calls for each of the thousands of tiles and block tables read at start.
bool ReadAt(std::FILE* f, long offset, void* out, size_t bytes) {
  return offset >= 0 && ::pread(fileno(f), out, bytes, off_t(offset)) == ssize_t(bytes);
}

}  // namespace

bool ReadRawGrid(std::FILE* f, std::vector<int16_t>* samples, int32_t* width, int32_t* height, size_t maxSamples) {
  uint8_t hdr[8];
  if (std::fread(hdr, 1, 8, f) != 8) return false;
  const int32_t w = Le32(hdr), h = Le32(hdr + 4);
  if (w <= 1 || h <= 1 || size_t(w) * size_t(h) > maxSamples) return false;
  const size_t n = size_t(w) * size_t(h);
  // The high-byte plane goes into the upper half of the samples' own bytes and the low-byte
  // plane is streamed in beside it: sample i (bytes 2i, 2i + 1) never overwrites a high byte
  // n + j with j > i that is still to be read, so no second grid-sized buffer is needed.
  samples->resize(n);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(samples->data());
  const uint8_t* high = bytes + n;
  if (std::fread(bytes + n, 1, n, f) != n) return false;
  uint8_t low[1 << 16];
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(sizeof low, n - done);
    if (std::fread(low, 1, count, f) != count) return false;
    for (size_t k = 0; k < count; ++k, ++done) (*samples)[done] = static_cast<int16_t>(high[done] << 8 | low[k]);
  }
  *width = w;
  *height = h;
  return true;
}

ElevationSource::~ElevationSource() { Close(); }

void ElevationSource::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  tiled_ = false;
  raw_.clear();
  blockIndex_.clear();
  cachedBlockOffset_ = 0;
  formatFlags_ = 0;
  fullWidth_ = fullHeight_ = 0;
}

bool ElevationSource::OpenLandFile() { return Open("globe16384.lan") || Open("globe02048.lan"); }

bool ElevationSource::Open(const std::string& name) {
  Close();
  // Read only: a grid that is empty or fails its checks is skipped for the next one, never
  // rewritten (an empty tiled grid written here would shadow the intact coarser one).
  file_ = std::fopen(name.c_str(), "rb");
  if (!file_) return false;
  uint8_t header[kHeaderBytes];
  const size_t got = std::fread(header, 1, kHeaderBytes, file_);
  if (got != 0 && (OpenTiled(header, got) || OpenRaw())) return true;
  Close();
  return false;
}

bool ElevationSource::OpenTiled(const uint8_t* h, size_t got) {
  if (got < kHeaderBytes) return false;
  for (int i = 0; i < 12; ++i)
    if (h[i]) return false;
  TiledHeader hd;
  hd.tileWidth = Le32(h + 12);
  hd.tileHeight = Le32(h + 16);
  hd.flags = static_cast<uint32_t>(Le32(h + 28));
  hd.fullWidth = Le32(h + 32);
  hd.fullHeight = Le32(h + 36);
  hd.blocksX = Le32(h + 40);
  hd.blocksY = Le32(h + 44);
  hd.param0 = Le32(h + 48);
  hd.param1 = Le32(h + 52);
  const uint32_t kind = (hd.flags >> 16) & 0xF;
  if (hd.tileWidth != kTileSize || hd.tileHeight != kTileSize || (kind != 1 && kind != 2)) return false;
  // Index sizes beyond 4096 x 4096 blocks cannot describe a real grid.
  if (hd.blocksX < 1 || hd.blocksY < 1 || hd.blocksX > 4096 || hd.blocksY > 4096) return false;
  if (hd.fullWidth < 2 || hd.fullHeight < 2) return false;
  header_ = hd;
  size_t total = 0;
  for (int l = 0; l < kLevels; ++l) {
    levelStart_[l] = total;
    total += size_t(BlocksAcross(l)) * size_t(BlocksDown(l));
  }
  // The index must be in the file before it is made room for.
  const long indexStart = std::ftell(file_);
  if (indexStart < 0 || std::fseek(file_, 0, SEEK_END) != 0) return false;
  const long fileSize = std::ftell(file_);
  if (fileSize < indexStart || uint64_t(fileSize - indexStart) < uint64_t(total) * 4 ||
      std::fseek(file_, indexStart, SEEK_SET) != 0)
    return false;
  std::vector<uint8_t> bytes(total * 4);
  if (std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return false;
  blockIndex_.resize(total);
  for (size_t i = 0; i < total; ++i) blockIndex_[i] = Le32(bytes.data() + 4 * i);
  tiled_ = true;
  formatFlags_ = hd.flags;
  fullWidth_ = hd.fullWidth;
  fullHeight_ = hd.fullHeight;
  return true;
}

bool ElevationSource::OpenRaw() {
  std::fseek(file_, 0, SEEK_SET);
  std::vector<int16_t> samples;
  int32_t w = 0, h = 0;
  const bool ok = ReadRawGrid(file_, &samples, &w, &h, size_t(4097) * 2049);
  std::fclose(file_);
  file_ = nullptr;
  if (!ok || !IsLandWidth(w) || h != (w - 1) / 2 + 1) return false;
  raw_.resize(samples.size());
  std::memcpy(raw_.data(), samples.data(), samples.size() * 2);
  formatFlags_ = kRawFormatFlags;
  fullWidth_ = w;
  fullHeight_ = h;
  return true;
}

int32_t ElevationSource::BlocksAcross(int level) const { return std::max(1, header_.blocksX >> level); }
int32_t ElevationSource::BlocksDown(int level) const { return std::max(1, header_.blocksY >> level); }

uint16_t ElevationSource::RawSample(int32_t col, int32_t rowFromSouth) const {
  if (col < 0 || rowFromSouth < 0 || col >= fullWidth_ || rowFromSouth >= fullHeight_ || raw_.empty()) return 0;
  return raw_[size_t(fullHeight_ - 1 - rowFromSouth) * size_t(fullWidth_) + size_t(col)];
}

ElevationSource::PatchResult ElevationSource::ReadPatch(int32_t x, int32_t y, int level, uint16_t* out, int lonShift) {
  if (level < 0 || level >= 31 || lonShift < 0 || level + lonShift >= 31) return PatchResult::Outside;
  if (tiled_) return ReadTiledPatch(x, y, level, out);
  if (raw_.empty() || x < 0 || y < 0 || x >= fullWidth_ || y >= fullHeight_) {
    std::memset(out, 0, kTileSamples * 2);
    return PatchResult::Outside;
  }
  const int64_t cstep = int64_t(1) << (level + lonShift), rstep = int64_t(1) << level;
  for (int j = 0; j < kTileSize; ++j) {
    const int64_t row = y + j * rstep;
    for (int i = 0; i < kTileSize; ++i) {
      // Columns past 360 degrees wrap round; rows past the north pole repeat it.
      const int64_t col = (x + i * cstep) % (fullWidth_ - 1);
      out[j * kTileSize + i] = RawSample(int32_t(col), int32_t(std::min<int64_t>(row, fullHeight_ - 1)));
    }
  }
  return PatchResult::Present;
}

bool ElevationSource::ReadBlockTable(int32_t offset, BlockTable* table) {
  if (offset == cachedBlockOffset_ && offset != 0) {
    *table = cachedBlock_;
    return true;
  }
  uint8_t bytes[128 * 4];
  if (!ReadAt(file_, offset, bytes, sizeof bytes)) return false;
  for (int i = 0; i < 128; ++i) (*table)[i] = Le32(bytes + 4 * i);
  cachedBlockOffset_ = offset;
  cachedBlock_ = *table;
  return true;
}

ElevationSource::PatchResult ElevationSource::ReadTiledPatch(int32_t x, int32_t y, int level, uint16_t* out) {
  const int64_t span = int64_t(128) << level;
  if (level >= kLevels || x < 0 || y < 0 || x >= fullWidth_ - 1 || y >= fullHeight_ - 1) {
    std::memset(out, 0, kTileSamples * 2);
    return PatchResult::Outside;
  }
  const int64_t tx = x / span, ty = y / span;
  const int64_t bx = tx / 8, by = ty / 8;
  if (bx >= BlocksAcross(level) || by >= BlocksDown(level)) {
    std::memset(out, 0, kTileSamples * 2);
    return PatchResult::Outside;
  }
  const int32_t blockOffset = blockIndex_[levelStart_[level] + size_t(by) * BlocksAcross(level) + size_t(bx)];
  BlockTable table;
  if (blockOffset <= 0) {
    std::memset(out, 0, kTileSamples * 2);
    return PatchResult::Absent;
  }
  if (!ReadBlockTable(blockOffset, &table)) return PatchResult::ReadError;
  const int entry = int(ty % 8) * 8 + int(tx % 8);
  const int32_t tileOffset = table[2 * entry], tileLength = table[2 * entry + 1];
  if (tileOffset <= 0) {
    std::memset(out, 0, kTileSamples * 2);
    return PatchResult::Absent;
  }
  if (tileLength < 0 || tileLength > kMaxStoredTile) return PatchResult::ReadError;
  const size_t stored = tileLength == 0 ? size_t(kTileBytes) : size_t(tileLength);
  tileBuffer_.resize(stored + kTileBytes);
  uint8_t* coded = tileBuffer_.data();
  uint8_t* planes = coded + stored;
  if (!ReadAt(file_, tileOffset, coded, stored)) return PatchResult::ReadError;
  if (tileLength == 0) {
    std::memcpy(planes, coded, kTileBytes);
  } else {
    const size_t made = DecodePlaneRle(coded, stored, planes, kTileBytes);
    std::memset(planes + made, 0, kTileBytes - made);
  }
  // Stored tiles keep the low-byte plane first.
  for (int i = 0; i < kTileSamples; ++i) out[i] = static_cast<uint16_t>(planes[i] | planes[kTileSamples + i] << 8);
  return PatchResult::Present;
}

}  // namespace globe
