#pragma once
// Colour of every packed sample: a ramp between theme colours for land and sea, a fixed
// colour for lakes, each with its class's opacity. Built once per globe.
#include <array>
#include <cstdint>
#include <vector>

namespace globe {

struct SurfaceColour {
  uint8_t opacity = 0, red = 0, green = 0, blue = 0;
  bool operator==(const SurfaceColour&) const = default;
};

enum ShadeFlags : uint32_t { kShadeLand = 1, kShadeOcean = 2 };

class SurfaceColourTable {
 public:
  static constexpr int kEntries = 4 * 32768;

  // colours: the 18 theme colours (COLORREF, red in the low byte) from 9000 m down to
  // -500 m for land, then 0 m down to -11000 m for water.
  void Build(const std::array<uint32_t, 18>& colours, int landOpacity, int oceanOpacity, uint32_t flags);

  bool Built() const { return !entries_.empty(); }
  const SurfaceColour& operator[](uint32_t packed) const { return entries_[packed & 0x1FFFF]; }
  bool ShadeLand() const { return flags_ & kShadeLand; }
  bool ShadeOcean() const { return flags_ & kShadeOcean; }
  uint32_t Flags() const { return flags_; }

 private:
  std::vector<SurfaceColour> entries_;
  uint32_t flags_ = 0;
};

}  // namespace globe
