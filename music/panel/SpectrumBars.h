#pragma once
// The music panel's 3D spectrum display: 32 bars per channel, one per MPEG subband, drawn in
// the panel's two spectrum frames. The decoder's Layer III stereo path fills the ring with
// per-granule subband magnitudes; the output stage publishes how many rows the sound card lags
// behind, so each frame shows the row being heard. Heights rise at once and fall at a fixed
// rate, so short peaks stay visible.
//
// Used by the player panel once per frame, with lighting already off:
//   bars.Advance(seconds, music::GlobalSpectrumRing(), music::SpectrumLatency().load(std::memory_order_relaxed));
//   bars.Draw(device, leftFrame, rightFrame);
// Nothing here allocates after Build.
#include <array>
#include <cstdint>

#include "music/decoder/SpectrumRing.h"
#include "platform/gfx/GfxTypes.h"

class CButton;
namespace gfx {
class Device;
}

namespace music {

class SpectrumBars {
 public:
  static constexpr int kBands = 32;
  static constexpr int kLevels = 2 * kBands;  // left 0..31, right 32..63
  static constexpr int kVerticesPerBar = 8;
  static constexpr int kTrianglesPerBar = 12;
  static constexpr int kVertexCount = kBands * kVerticesPerBar;      // 256 per channel
  static constexpr int kIndexCount = kBands * kTrianglesPerBar * 3;  // 1152 per channel
  static constexpr float kLevelFactor = 0.001f;
  static constexpr float kFallPerSecond = 5.0f;
  // A bar is drawn while its displayed level is above this.
  static constexpr float kDrawnLevel = 0.01f;
  // Bars reach 0.18 of the frame's height per unit of level.
  static constexpr float kHeightPerLevel = 0.18f;
  static constexpr uint32_t kFrontColour = 0xCF5FFFDF;  // the z = -D face, towards the viewer
  static constexpr uint32_t kBackColour = 0xFFFFFF5F;
  static constexpr uint32_t kSpecularColour = 0x001F1F1F;

  // Position, diffuse, specular: 20 bytes.
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    uint32_t specular;
  };
  static_assert(sizeof(Vertex) == 20);
  static constexpr uint32_t kFvf = gfx::kFvfXyz | gfx::kFvfDiffuse | gfx::kFvfSpecular;

  SpectrumBars() { Build(1.0f); }

  // Lays out both channels' bars for bar size `barSize` (the panel's first layout float): bar k
  // is 0.75 * barSize / 32 wide, barSize / 32 from the previous one. Levels, targets and the
  // last row start at 0.
  void Build(float barSize);

  // One frame of `frameSeconds`: reads the audible row (ring write index - latency, wrapped)
  // when it differs from the last one shown, lets the displayed levels rise to their targets
  // at once or fall towards them, writes the bar tops and the drawn counts.
  void Advance(float frameSeconds, const veldaris::mpeg::SpectrumRing& ring, int latency);
  // Whether the next Advance would leave the bars as they are: no new row to show and every
  // bar at its target.
  bool Settled(const veldaris::mpeg::SpectrumRing& ring, int latency) const;

  // Draws the left channel in `leftFrame` and the right one in `rightFrame` (either may be
  // null), each only while the frame's Enabled bit is set, in the frame's camera-space
  // transform. Every state changed is put back, the world transform included.
  void Draw(gfx::Device& device, const CButton* leftFrame, const CButton* rightFrame) const;

  // ---- For tests and the panel's record. ----
  int LastRow() const { return lastRow_; }
  float Displayed(int i) const { return displayed_[size_t(i)]; }
  float Target(int i) const { return target_[size_t(i)]; }
  int LeftCount() const { return leftCount_; }
  int RightCount() const { return rightCount_; }
  const Vertex* LeftVertices() const { return left_.data(); }
  const Vertex* RightVertices() const { return right_.data(); }
  const uint16_t* LeftIndices() const { return leftIndices_.data(); }
  const uint16_t* RightIndices() const { return rightIndices_.data(); }

 private:
  std::array<float, kLevels> displayed_{};
  std::array<float, kLevels> target_{};
  int lastRow_ = 0;
  int leftCount_ = 0;
  int rightCount_ = 0;
  std::array<Vertex, kVertexCount> left_{};
  std::array<Vertex, kVertexCount> right_{};
  std::array<uint16_t, kIndexCount> leftIndices_{};
  std::array<uint16_t, kIndexCount> rightIndices_{};
};

}  // namespace music
