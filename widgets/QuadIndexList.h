#pragma once
// 16-bit indices for up to 200 quads of four vertices (top-left, bottom-left, top-right,
// bottom-right): quad i is the triangles (4i, 4i+2, 4i+1) and (4i+1, 4i+2, 4i+3). The widget
// manager builds one and every widget draws through it.
#include <array>
#include <cstddef>
#include <cstdint>

class QuadIndexList {
 public:
  static constexpr int kQuads = 200;
  static constexpr int kIndices = 6 * kQuads;

  QuadIndexList();

  const uint16_t* Data() const { return indices_.data(); }
  int Size() const { return kIndices; }

 private:
  std::array<uint16_t, kIndices> indices_;
};
