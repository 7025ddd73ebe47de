#pragma once
// Great-circle measurements on the globe: the first click sets a start point, a band follows
// the pointer along the great circle, the second click fixes the end; the band stays with its
// length written along it. Up to 16 measurements; "Clear" removes them all.
#include <array>
#include <cstdint>

#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"
#include "resources/FontTexture.h"
#include "resources/Record.h"

class TerrainHeights;

namespace globe {

class CDistance {
 public:
  static constexpr const char* kRecordTag = "savecdistance";
  static constexpr int kCapacity = 16;
  static constexpr int kMaxBandVertices = 160;   // 80 points of a half-turn at most
  static constexpr int kMaxLabelVertices = 120;  // 30 characters
  static constexpr uint32_t kBandColour = 0xFFFFFFFF, kLabelColour = 0xFF00FF00;
  static constexpr float kBandHalfWidth = 0.2f;
  enum State { kWaitingForStart = 1, kWaitingForEnd = 2 };

  struct Measurement {
    float startLongitude = 0, startLatitude = 0, endLongitude = 0, endLatitude = 0;
    int bandCount = 0;
    std::array<GlyphQuadVertex, kMaxBandVertices> band{};
    int labelCount = 0;
    std::array<GlyphQuadVertex, kMaxLabelVertices> label{};
    // Local frame -> Earth frame: local x towards the start, local z towards the end along the
    // circle, local y along the axis. The band lies in the local x-z plane.
    Matrix4 placement;
    float arc = 0;             // radians between the points, seen from the centre
    float labelHalfAngle = 0;  // half the label's length as an angle on the band
    Vector3 axis;              // unit, local y in the Earth frame
    int labelCopies = 1;
    double kilometres = 0;
    char text[32] = {};
  };

  // heights may be null (sea level everywhere).
  explicit CDistance(float radius, const TerrainHeights* heights = nullptr);

  // Starts a measurement (the 17th replaces the 16th) or ends the pending one.
  void AddPoint(float longitude, float latitude, const CFontTexture* font);
  void Clear();
  // Finished bands and labels; in state 2 the pending measurement ends at the pointer's surface
  // point (kept where it was while the pointer misses the globe). The caller sets the Earth
  // rotation as world matrix.
  void Draw(gfx::Device* device, float pointerLongitude, float pointerLatitude, bool pointerValid,
            const CFontTexture* font, float cameraDistance);

  void Save(record::Writer& w) const;
  // 0; -1 for another tag; 1 when the length does not match the count (nothing added); -2 when
  // the bytes end early. Measurements are appended to those present.
  record::Result Load(record::Bytes bytes, const CFontTexture* font);

  int Count() const { return count_; }
  State CurrentState() const { return state_; }
  const Measurement& At(int index) const { return slots_[size_t(index)]; }

  // Where a label copy sits along the band (radians from the start) at zoom k.
  static float LabelAngle(const Measurement& m, int copy, float zoom);
  // Whether the band heads west at that angle from the start (its label is then turned over).
  static bool ReadsWestward(const Measurement& m, float angle);
  // Zoom of bands and labels for a camera distance: (d - R) / R + 0.01 within [0.01, 2].
  float Zoom(float cameraDistance) const;
  // Ellipsoid radius (km) in the direction of a point.
  static double EllipsoidRadius(const Vector3& direction);

 private:
  void Build(Measurement& m, const CFontTexture* font) const;
  void DrawOne(gfx::Device* device, const Measurement& m, const Matrix4& world, float zoom) const;
  void DrawLabels(gfx::Device* device, const Measurement& m, const Matrix4& world, float zoom) const;

  float radius_;
  const TerrainHeights* heights_;
  State state_ = kWaitingForStart;
  int count_ = 0;
  std::array<Measurement, kCapacity> slots_;
  std::array<uint16_t, kMaxBandVertices> bandIndices_{};
  std::array<uint16_t, kMaxLabelVertices / 4 * 6> labelIndices_{};
};

}  // namespace globe
