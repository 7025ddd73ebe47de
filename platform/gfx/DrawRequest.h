#pragma once
// Turns the four draw calls into one checked description: where the vertices are, how many
// bytes may be read, and which 16- or 32-bit indices select them. Every index is checked
// against the vertex range, so a backend never reads outside the caller's memory.
#include "platform/gfx/DeviceState.h"

namespace gfx {

struct DrawRequest {
  enum class Source { Primitive, IndexedPrimitive, PrimitiveUP, IndexedPrimitiveUP };
  Source source = Source::PrimitiveUP;
  PrimitiveType type = PrimitiveType::TriangleList;
  uint32_t primitiveCount = 0;
  uint32_t fvf = 0;
  uint32_t stride = 0;
  const uint8_t* vertices = nullptr;  // vertex 0 of the index space
  uint32_t vertexCount = 0;           // vertices readable from `vertices`
  const void* indices = nullptr;      // first index used, or null for non-indexed draws
  Format indexFormat = Format::Index16;
  uint32_t indexCount = 0;

  uint32_t Index(uint32_t i) const {
    return indexFormat == Format::Index32 ? static_cast<const uint32_t*>(indices)[i]
                                          : static_cast<const uint16_t*>(indices)[i];
  }
};

// Each returns kOk with *out filled, kFalse when there is nothing to draw, or kInvalidCall.
HResult ResolveDrawPrimitive(const DeviceState& s, PrimitiveType type, uint32_t startVertex, uint32_t count,
                             DrawRequest* out);
HResult ResolveDrawIndexedPrimitive(const DeviceState& s, PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t count, DrawRequest* out);
HResult ResolveDrawPrimitiveUP(const DeviceState& s, PrimitiveType type, uint32_t count, const void* vertices,
                               uint32_t stride, DrawRequest* out);
HResult ResolveDrawIndexedPrimitiveUP(const DeviceState& s, PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t count, const void* indices, Format indexFormat, const void* vertices,
                                      uint32_t stride, DrawRequest* out);

}  // namespace gfx
