/*
 * Turns one array of 16-bit samples, stored north row first, into two file forms: a flat grid and
 * a tiled pyramid of levels. Both are built in memory with little-endian header fields and written
 * in one go, so offsets can be filled in after the data they point to. In the tiled form a
 * directory leads to block tables, and these lead to tiles. A self-deleting folder supplies paths
 * for such files.
 */
#pragma once
// Writers for small synthetic grid files used by the globe tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/land/PlaneRle.h"
#include "globe/surface/SurfaceSample.h"

namespace globe::testing {

// Overwrites four bytes in place, so out must already reach at + 4. For example, 0x20100 is stored
// as 00 01 02 00.
inline void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// samples: row 0 = north.
inline void WriteRawGrid(const std::string& path, int32_t w, int32_t h, const std::vector<uint16_t>& samples) {
  // Eight header bytes, then all high bytes, then all low bytes. With w = 3 and h = 2, a first
  // sample of 0x1234 puts 0x12 at byte 8 and 0x34 at byte 14.
  std::vector<uint8_t> out(8 + 2 * size_t(w) * h);
  PutLe32(out, 0, w);
  PutLe32(out, 4, h);
  const size_t n = size_t(w) * h;
  for (size_t i = 0; i < n; ++i) {
    out[8 + i] = uint8_t(samples[i] >> 8);
    out[8 + n + i] = uint8_t(samples[i]);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

struct TiledOptions {
  // At most 9, the number of levels the directory has room for.
  int levels = 3;  // levels written (0..levels-1)
  int32_t blocksX = 4, blocksY = 2;
  bool skipTile = false;      // leave tile (1, 0) of level 0 absent
  bool truncateLast = false;  // cut the file inside the last stored tile
};

// A tiled file holding the same samples as the raw grid (row 0 = north). Tiles alternate
// between PlaneRle and stored-raw form.
inline void WriteTiledGrid(const std::string& path, int32_t w, int32_t h, const std::vector<uint16_t>& samples,
                           const TiledOptions& opt = {}) {
  // Flips rows to count from the south and clamps past the north edge. Columns wrap at w - 1,
  // treating the last column as a repeat of the first: with w = 4097, column 4096 reads column 0.
  auto at = [&](int64_t col, int64_t rowFromSouth) -> uint16_t {
    col %= (w - 1);
    rowFromSouth = std::min<int64_t>(rowFromSouth, h - 1);
    return samples[size_t(h - 1 - rowFromSouth) * w + size_t(col)];
  };
  std::vector<size_t> levelStart(9);
  size_t total = 0;
  // All nine levels get directory slots even if fewer are written. The default 4 by 2 blocks give
  // 8 + 2 + 7 × 1 = 17 slots.
  for (int l = 0; l < 9; ++l) {
    levelStart[l] = total;
    total += size_t(std::max(1, opt.blocksX >> l)) * std::max(1, opt.blocksY >> l);
  }
  std::vector<uint8_t> out(56 + 4 * total, 0);
  PutLe32(out, 12, 129);
  PutLe32(out, 16, 129);
  PutLe32(out, 28, 0x20100);
  PutLe32(out, 32, w);
  PutLe32(out, 36, h);
  PutLe32(out, 40, opt.blocksX);
  PutLe32(out, 44, opt.blocksY);
  PutLe32(out, 48, 8);
  PutLe32(out, 52, 8);
  int tileCounter = 0;
  for (int l = 0; l < opt.levels; ++l) {
    const int64_t span = int64_t(128) << l;
    const int bx = std::max(1, opt.blocksX >> l), by = std::max(1, opt.blocksY >> l);
    for (int b = 0; b < by; ++b) {
      for (int a = 0; a < bx; ++a) {
        // Holds 64 pairs of position and length. Its space is reserved ahead of the tiles and
        // filled once their positions are known.
        std::vector<uint8_t> table(128 * 4, 0);
        const size_t tablePos = out.size();
        out.resize(out.size() + table.size());
        bool any = false;
        for (int e = 0; e < 64; ++e) {
          const int64_t tx = a * 8 + e % 8, ty = b * 8 + e / 8;
          // A tile starting at or past the last column or row is left out, and its pair stays
          // zero.
          if (tx * span >= w - 1 || ty * span >= h - 1) continue;
          if (opt.skipTile && l == 0 && tx == 1 && ty == 0) continue;
          std::vector<uint8_t> planes(globe::kTileBytes);
          for (int j = 0; j < 129; ++j)
            for (int i = 0; i < 129; ++i) {
              // Higher levels pick every 2^l-th sample without averaging. Index 128 is also the
              // next tile's index 0, so neighbours share an edge.
              const uint16_t s = at(tx * span + i * (int64_t(1) << l), ty * span + j * (int64_t(1) << l));
              planes[j * 129 + i] = uint8_t(s);
              planes[globe::kTileSamples + j * 129 + i] = uint8_t(s >> 8);
            }
          std::vector<uint8_t> coded(planes.size() * 2);
          uint32_t length = 0;
          // A length of 0 marks a tile stored raw. The counter moves only for tiles written, so
          // the alternation runs on across blocks and levels.
          if (tileCounter++ % 2 == 0) {
            length = uint32_t(globe::EncodePlaneRle(planes.data(), planes.size(), coded.data()));
            coded.resize(length);
          } else {
            coded = planes;
          }
          PutLe32(table, 8 * e, uint32_t(out.size()));
          PutLe32(table, 8 * e + 4, length);
          out.insert(out.end(), coded.begin(), coded.end());
          any = true;
        }
        std::copy(table.begin(), table.end(), out.begin() + tablePos);
        // A block without tiles keeps a zero directory entry, which cannot be a real position
        // because the header is there.
        if (any) PutLe32(out, 56 + 4 * (levelStart[l] + size_t(b) * bx + a), uint32_t(tablePos));
      }
    }
  }
  if (opt.truncateLast) out.resize(out.size() - 100);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in this array, so it must be writable; path_ keeps its own
    // copy.
    char tmpl[] = "/tmp/veldaris-globe-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace globe::testing
