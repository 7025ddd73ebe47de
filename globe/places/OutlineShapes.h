#pragma once
// What the country outlines need from the border-line object: boxes, the even-odd inside
// test and drawing chosen records. Coordinates are file units: x = longitude x 100,
// y = -(latitude x 100).
#include <cstdint>

#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"

namespace places {

struct OutlineBox {
  int32_t minX = 18000, minY = 9000, maxX = -18000, maxY = -9000;
};

class OutlineShapes {
 public:
  virtual ~OutlineShapes() = default;
  // Box over the listed records' points (the inverted box above when they have none).
  virtual OutlineBox BoundingBox(const int32_t* records, int count) const = 0;
  // Whether (x, y) lies inside the region the listed records form (even-odd rule).
  virtual bool Inside(int32_t x, int32_t y, const int32_t* records, int count, const OutlineBox& reference) const = 0;
  // Draws each listed record as a line strip in its own (white) colour; only the stretches on
  // the side of the globe that faces `eye` (model space).
  virtual void DrawRecords(gfx::Device& device, const int32_t* records, int count, const Vector3& eye) const = 0;
};

}  // namespace places
