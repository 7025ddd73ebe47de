#include "platform/gfx/GfxTypes.h"

namespace gfx {

uint32_t BytesPerPixel(Format f) {
  switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
      return 2;
    default:
      return 0;
  }
}

bool IsDepthFormat(Format f) { return DepthBits(f) != 0; }

uint32_t DepthBits(Format f) {
  switch (f) {
    case Format::D16:
      return 16;
    case Format::D15S1:
      return 15;
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
      return 24;
    case Format::D32:
      return 32;
    default:
      return 0;
  }
}

uint32_t StencilBits(Format f) {
  switch (f) {
    case Format::D15S1:
      return 1;
    case Format::D24S8:
      return 8;
    case Format::D24X4S4:
      return 4;
    default:
      return 0;
  }
}

uint32_t FvfStride(uint32_t fvf) {
  constexpr uint32_t kKnownBits =
      kFvfXyz | kFvfXyzRhw | kFvfNormal | kFvfPSize | kFvfDiffuse | kFvfSpecular | kFvfTexCountMask;
  if (fvf & ~kKnownBits) return 0;  // blend weights, texture-coordinate sizes: not drawn by the program
  uint32_t size = 0;
  switch (fvf & 0x00E) {
    case kFvfXyz:
      size = 12;
      break;
    case kFvfXyzRhw:
      size = 16;
      if (fvf & kFvfNormal) return 0;  // screen-space vertices carry no normal
      break;
    default:
      return 0;
  }
  if (fvf & kFvfNormal) size += 12;
  if (fvf & kFvfPSize) size += 4;
  if (fvf & kFvfDiffuse) size += 4;
  if (fvf & kFvfSpecular) size += 4;
  const uint32_t texSets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  if (texSets > 8) return 0;
  return size + texSets * 8;
}

uint32_t VertexCountFor(PrimitiveType type, uint32_t count) {
  if (count == 0) return 0;
  switch (type) {
    case PrimitiveType::PointList:
      return count;
    case PrimitiveType::LineList:
      return count * 2;
    case PrimitiveType::LineStrip:
      return count + 1;
    case PrimitiveType::TriangleList:
      return count * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
      return count + 2;
  }
  return 0;
}

}  // namespace gfx
