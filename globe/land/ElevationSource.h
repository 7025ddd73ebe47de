#pragma once
// The land elevation grid: a raw grid held in memory or a tiled grid paged from disk.
//
// Both layouts address samples by (column, row counted from the southern end); column 0 is
// longitude -180 degrees. Patches are 129 x 129 land codes, row 0 southernmost; columns past
// 360 degrees wrap round and rows past the north pole repeat it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace globe {

// Reads a raw grid (W, H, high-byte plane, low-byte plane). Fails on short files and on
// sizes beyond maxSamples. Samples are returned row 0 = north.
bool ReadRawGrid(std::FILE* f, std::vector<int16_t>* samples, int32_t* width, int32_t* height, size_t maxSamples);

class ElevationSource {
 public:
  enum class PatchResult { Present, Absent, Outside, ReadError };

  static constexpr uint32_t kRawFormatFlags = 0x30100;
  static constexpr uint32_t kFreshTiledFlags = 0x20100;
  static constexpr int kLevels = 9;

  ElevationSource() = default;
  ~ElevationSource();
  ElevationSource(const ElevationSource&) = delete;
  ElevationSource& operator=(const ElevationSource&) = delete;

  // Tiled layout first, then raw. False for an empty file or one that fails its checks;
  // the file is only ever read.
  bool Open(const std::string& name);
  // "globe16384.lan", else "globe02048.lan".
  bool OpenLandFile();
  void Close();

  bool IsOpen() const { return tiled_ ? file_ != nullptr : !raw_.empty(); }
  bool IsTiled() const { return tiled_; }
  uint32_t FormatFlags() const { return formatFlags_; }
  int32_t FullWidth() const { return fullWidth_; }
  int32_t FullHeight() const { return fullHeight_; }

  // Fills out[129 * 129] with land codes of the patch whose south-west sample is (x, y) at the
  // given level (sample step 2^level; raw files step columns by 2^(level + lonShift)).
  // Absent and outside patches read as zeros; a read error leaves `out` untouched.
  PatchResult ReadPatch(int32_t x, int32_t y, int level, uint16_t* out, int lonShift = 0);

  // Raw sample at (column, row from south); zero outside the grid. Raw layout only.
  uint16_t RawSample(int32_t col, int32_t rowFromSouth) const;

 private:
  struct TiledHeader {
    int32_t tileWidth = 129, tileHeight = 129;
    uint32_t flags = kFreshTiledFlags;
    int32_t fullWidth = 16385, fullHeight = 8193;
    int32_t blocksX = 128, blocksY = 128;
    int32_t param0 = 8, param1 = 8;
  };
  using BlockTable = std::array<int32_t, 128>;  // 64 x (offset, length)

  bool OpenTiled(const uint8_t* header, size_t got);
  bool OpenRaw();
  int32_t BlocksAcross(int level) const;
  int32_t BlocksDown(int level) const;
  PatchResult ReadTiledPatch(int32_t x, int32_t y, int level, uint16_t* out);
  bool ReadBlockTable(int32_t offset, BlockTable* table);

  std::FILE* file_ = nullptr;
  bool tiled_ = false;
  uint32_t formatFlags_ = 0;
  int32_t fullWidth_ = 0, fullHeight_ = 0;
  TiledHeader header_;
  std::vector<int32_t> blockIndex_;
  std::array<size_t, kLevels> levelStart_{};
  int32_t cachedBlockOffset_ = 0;
  BlockTable cachedBlock_{};
  std::vector<uint8_t> tileBuffer_;
  std::vector<uint16_t> raw_;  // row 0 = north
};

}  // namespace globe
