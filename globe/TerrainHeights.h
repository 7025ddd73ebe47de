#pragma once
// Height of the drawn surface, asked by the layers that lie on it (outlines, places, labels,
// measurements). Angles in radians: longitude east-positive in [-pi, pi], latitude north-positive.

class TerrainHeights {
 public:
  virtual ~TerrainHeights() = default;
  // Metres above sea level (0 on the sea).
  virtual float Height(float longitude, float latitude) const = 0;
  // The same times the amplification: scene units above the planet's sphere
  // (scene/Planet.h).
  virtual float HeightScaled(float longitude, float latitude) const = 0;
};
