#pragma once
// 16-bit indices for up to 16384 quads of four vertices (top-left, bottom-left, top-right,
// bottom-right): quad i is the triangles (4i, 4i+2, 4i+1) and (4i+1, 4i+2, 4i+3). The widget
// manager builds one and every widget draws through it; it covers every vertex a 16-bit index
// reaches, so a list display's whole text is one draw.
#include <cstddef>
#include <cstdint>
#include <vector>

class QuadIndexList {
 public:
  static constexpr int kQuads = 16384;
  static constexpr int kIndices = 6 * kQuads;

  QuadIndexList();

  const uint16_t* Data() const { return indices_.data(); }
  int Size() const { return kIndices; }

 private:
  std::vector<uint16_t> indices_;  // 192 KiB: kept off the stack, where tests make managers
};
