/*
 * Adapts the border-line object to the outline interface: each override forwards to it, putting
 * the count ahead of the records and converting between the two box types field by field.
 */
#pragma once
// The outline services of the globe's border-line object, for the country outlines.
#include "globe/borders/CBorders.h"
#include "globe/places/OutlineShapes.h"

namespace places {

class BorderOutlines : public OutlineShapes {
 public:
  explicit BorderOutlines(const globe::CBorders& borders) : borders_(borders) {}

  OutlineBox BoundingBox(const int32_t* records, int count) const override {
    const globe::CBorders::Box b = borders_.BoundingBox(count, records);
    return {b.minX, b.minY, b.maxX, b.maxY};
  }
  bool Inside(int32_t x, int32_t y, const int32_t* records, int count, const OutlineBox& reference) const override {
    return borders_.Inside(x, y, count, records, {reference.minX, reference.minY, reference.maxX, reference.maxY});
  }
  void DrawRecords(gfx::Device& device, const int32_t* records, int count, const Vector3& eye) const override {
    borders_.DrawRecords(&device, count, records, &eye);
  }

 private:
  // Held by reference and not owned, so the borders object must outlive this adapter.
  const globe::CBorders& borders_;
};

}  // namespace places
