#include "GridFiles.h"

#include "Bytes.h"
#include "PlaneRle.h"

#include <algorithm>
#include <stdexcept>

namespace geodata {

std::vector<uint8_t> EncodeRawGrid(const Grid16& g) {
  ByteWriter w;
  w.i32(g.width);
  w.i32(g.height);
  size_t n = g.samples.size();
  auto& d = w.data();
  d.resize(8 + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t v = static_cast<uint16_t>(g.samples[i]);
    d[8 + i] = static_cast<uint8_t>(v >> 8);
    d[8 + n + i] = static_cast<uint8_t>(v);
  }
  return d;
}

Grid16 DecodeRawGrid(const std::vector<uint8_t>& bytes) {
  ByteReader r(bytes);
  Grid16 g;
  g.width = r.i32();
  g.height = r.i32();
  if (r.failed() || g.width <= 0 || g.height <= 0 || g.width > 65537 || g.height > 65537)
    throw std::runtime_error("raw grid: bad header");
  size_t n = static_cast<size_t>(g.width) * g.height;
  if (bytes.size() < 8 + 2 * n) throw std::runtime_error("raw grid: file too short");
  g.samples.resize(n);
  for (size_t i = 0; i < n; ++i) g.samples[i] = static_cast<int16_t>((bytes[8 + i] << 8) | bytes[8 + n + i]);
  return g;
}

namespace {

int LevelCount(int level0, int level) { return std::max(1, level0 >> level); }

int TilesAcrossLevel0(int extent) { return (extent - 1 + 127) / 128; }

}  // namespace

std::vector<uint8_t> EncodeTiledGrid(const Grid16& g) {
  const int tilesX0 = TilesAcrossLevel0(g.width);
  const int tilesY0 = TilesAcrossLevel0(g.height);
  const int tx0 = (tilesX0 + kTilesPerBlock - 1) / kTilesPerBlock;
  const int ty0 = (tilesY0 + kTilesPerBlock - 1) / kTilesPerBlock;

  ByteWriter w;
  for (int k = 0; k < 3; ++k) w.u32(0);
  w.u32(kTileSize);
  w.u32(kTileSize);
  w.u32(0);
  w.u32(0);
  w.u32(kTiledFormatFlags);
  w.i32(g.width);
  w.i32(g.height);
  w.i32(tx0);
  w.i32(ty0);
  w.i32(kTilesPerBlock);
  w.i32(kTilesPerBlock);
  size_t indexPos = w.size();
  size_t indexCount = 0;
  for (int l = 0; l < kTileLevels; ++l) indexCount += size_t(LevelCount(tx0, l)) * LevelCount(ty0, l);
  for (size_t k = 0; k < indexCount; ++k) w.i32(0);

  const int period = g.width - 1;
  std::vector<uint8_t> tile(kTileBytes);
  size_t entry = 0;
  for (int l = 0; l < kTileLevels; ++l) {
    const int bx = LevelCount(tx0, l), by = LevelCount(ty0, l);
    const int tilesX = std::max(1, tilesX0 >> l), tilesY = std::max(1, tilesY0 >> l);
    for (int bj = 0; bj < by; ++bj) {
      for (int bi = 0; bi < bx; ++bi, ++entry) {
        size_t blockPos = w.size();
        w.put_u32_at(indexPos + 4 * entry, static_cast<uint32_t>(blockPos));
        for (int k = 0; k < 2 * kTilesPerBlock * kTilesPerBlock; ++k) w.u32(0);
        for (int tj = 0; tj < kTilesPerBlock; ++tj) {
          for (int ti = 0; ti < kTilesPerBlock; ++ti) {
            int tx = bi * kTilesPerBlock + ti, ty = bj * kTilesPerBlock + tj;
            if (tx >= tilesX || ty >= tilesY) continue;
            for (int r = 0; r < kTileSize; ++r) {
              long long south = (static_cast<long long>(ty) * 128 + r) << l;
              int row = (g.height - 1) - static_cast<int>(std::min<long long>(south, g.height - 1));
              for (int c = 0; c < kTileSize; ++c) {
                long long gx = (static_cast<long long>(tx) * 128 + c) << l;
                int col = gx > period ? static_cast<int>(gx % period) : static_cast<int>(gx);
                uint16_t v = static_cast<uint16_t>(g.at(col, row));
                tile[r * kTileSize + c] = static_cast<uint8_t>(v);
                tile[kTilePlane + r * kTileSize + c] = static_cast<uint8_t>(v >> 8);
              }
            }
            std::vector<uint8_t> packed = PlaneRleEncode(tile.data(), tile.size());
            size_t slot = blockPos + 8 * (tj * kTilesPerBlock + ti);
            w.put_u32_at(slot, static_cast<uint32_t>(w.size()));
            if (packed.size() < tile.size()) {
              w.put_u32_at(slot + 4, static_cast<uint32_t>(packed.size()));
              w.raw(packed.data(), packed.size());
            } else {
              w.put_u32_at(slot + 4, 0);  // stored raw
              w.raw(tile.data(), tile.size());
            }
          }
        }
      }
    }
  }
  return w.data();
}

bool TiledGrid::parse(const std::vector<uint8_t>& bytes) {
  ByteReader r(bytes);
  for (int k = 0; k < 3; ++k) r.u32();
  uint32_t tw = r.u32(), th = r.u32();
  r.u32();
  r.u32();
  uint32_t flags = r.u32();
  width_ = r.i32();
  height_ = r.i32();
  tx0_ = r.i32();
  ty0_ = r.i32();
  r.i32();
  r.i32();
  uint32_t fmt = (flags >> 16) & 0xF;
  if (r.failed() || tw != kTileSize || th != kTileSize || (fmt != 1 && fmt != 2)) return false;
  if (width_ < 2 || height_ < 2 || tx0_ < 1 || ty0_ < 1 || tx0_ > 4096 || ty0_ > 4096) return false;
  index_.clear();
  levelStart_.clear();
  for (int l = 0; l < kTileLevels; ++l) {
    levelStart_.push_back(index_.size());
    size_t n = size_t(LevelCount(tx0_, l)) * LevelCount(ty0_, l);
    for (size_t k = 0; k < n; ++k) index_.push_back(r.i32());
  }
  if (r.failed()) return false;
  bytes_ = &bytes;
  return true;
}

int TiledGrid::blocksAcross(int level) const { return LevelCount(tx0_, level); }
int TiledGrid::blocksDown(int level) const { return LevelCount(ty0_, level); }

int TiledGrid::readTile(int level, int tx, int ty, std::vector<int16_t>& out) const {
  out.assign(kTilePlane, 0);
  if (!bytes_ || level < 0 || level >= kTileLevels || tx < 0 || ty < 0) return 2;
  int bi = tx / kTilesPerBlock, bj = ty / kTilesPerBlock;
  if (bi >= blocksAcross(level) || bj >= blocksDown(level)) return 2;
  int32_t block = index_[levelStart_[level] + size_t(bj) * blocksAcross(level) + bi];
  if (block == 0) return 1;
  const auto& b = *bytes_;
  size_t slot = static_cast<size_t>(block) + 8 * ((ty % kTilesPerBlock) * kTilesPerBlock + tx % kTilesPerBlock);
  if (block < 0 || slot + 8 > b.size()) return 3;
  ByteReader r(b.data() + slot, 8);
  uint32_t off = r.u32(), len = r.u32();
  if (off == 0) return 1;
  std::vector<uint8_t> plain;
  if (len == 0) {
    if (off > b.size() || b.size() - off < kTileBytes) return 3;
    plain.assign(b.begin() + off, b.begin() + off + kTileBytes);
  } else {
    if (off > b.size() || b.size() - off < len) return 3;
    plain = PlaneRleDecode(b.data() + off, len, kTileBytes);
    if (plain.size() != kTileBytes) return 3;
  }
  for (int i = 0; i < kTilePlane; ++i) out[i] = static_cast<int16_t>(plain[i] | (plain[kTilePlane + i] << 8));
  return 0;
}

int16_t TiledGrid::sample(int col, int rowFromNorth) const {
  int south = (height_ - 1) - rowFromNorth;
  int tx = col / 128, ty = south / 128;
  // The last column and the north pole row sit on the shared edge of the previous tile.
  if (tx * 128 == width_ - 1) --tx;
  if (ty * 128 == height_ - 1) --ty;
  std::vector<int16_t> tile;
  if (readTile(0, tx, ty, tile) != 0) return 0;
  return tile[(south - ty * 128) * kTileSize + (col - tx * 128)];
}

}  // namespace geodata
