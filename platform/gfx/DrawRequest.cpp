#include "platform/gfx/DrawRequest.h"

#include "platform/gfx/MemoryResources.h"

namespace gfx {

namespace {

bool ValidType(PrimitiveType t) { return static_cast<uint32_t>(t) >= 1 && static_cast<uint32_t>(t) <= 6; }

HResult Begin(const DeviceState& s, PrimitiveType type, uint32_t count, DrawRequest* out) {
  if (!out || !ValidType(type) || FvfStride(s.fvf) == 0) return kInvalidCall;
  if (count == 0) return kFalse;
  *out = DrawRequest{};
  out->type = type;
  out->primitiveCount = count;
  out->fvf = s.fvf;
  return kOk;
}

HResult CheckIndices(DrawRequest* r) {
  for (uint32_t i = 0; i < r->indexCount; ++i) {
    if (r->Index(i) >= r->vertexCount) return kInvalidCall;
  }
  return kOk;
}

}  // namespace

HResult ResolveDrawPrimitive(const DeviceState& s, PrimitiveType type, uint32_t startVertex, uint32_t count,
                             DrawRequest* out) {
  if (HResult hr = Begin(s, type, count, out); hr != kOk) return hr;
  auto* vb = dynamic_cast<MemoryVertexBuffer*>(s.stream);
  if (!vb || s.streamStride < FvfStride(s.fvf)) return kInvalidCall;
  const uint64_t needed = static_cast<uint64_t>(startVertex) + VertexCountFor(type, count);
  if (needed * s.streamStride > vb->Size()) return kInvalidCall;
  out->source = DrawRequest::Source::Primitive;
  out->stride = s.streamStride;
  out->vertices = vb->Data() + static_cast<size_t>(startVertex) * s.streamStride;
  out->vertexCount = VertexCountFor(type, count);
  return kOk;
}

HResult ResolveDrawIndexedPrimitive(const DeviceState& s, PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t count, DrawRequest* out) {
  if (HResult hr = Begin(s, type, count, out); hr != kOk) return hr;
  auto* vb = dynamic_cast<MemoryVertexBuffer*>(s.stream);
  auto* ib = dynamic_cast<MemoryIndexBuffer*>(s.indices);
  if (!vb || !ib || s.streamStride < FvfStride(s.fvf)) return kInvalidCall;
  const uint32_t indexSize = ib->GetFormat() == Format::Index32 ? 4 : 2;
  const uint32_t indexCount = VertexCountFor(type, count);
  if ((static_cast<uint64_t>(startIndex) + indexCount) * indexSize > ib->Size()) return kInvalidCall;
  const uint64_t vertexEnd = static_cast<uint64_t>(s.baseVertexIndex) + minIndex + numVertices;
  if (vertexEnd * s.streamStride > vb->Size()) return kInvalidCall;
  out->source = DrawRequest::Source::IndexedPrimitive;
  out->stride = s.streamStride;
  out->vertices = vb->Data() + static_cast<size_t>(s.baseVertexIndex) * s.streamStride;
  out->vertexCount = minIndex + numVertices;
  out->indices = ib->Data() + static_cast<size_t>(startIndex) * indexSize;
  out->indexFormat = indexSize == 4 ? Format::Index32 : Format::Index16;
  out->indexCount = indexCount;
  return CheckIndices(out);
}

HResult ResolveDrawPrimitiveUP(const DeviceState& s, PrimitiveType type, uint32_t count, const void* vertices,
                               uint32_t stride, DrawRequest* out) {
  if (HResult hr = Begin(s, type, count, out); hr != kOk) return hr;
  if (!vertices || stride < FvfStride(s.fvf)) return kInvalidCall;
  out->source = DrawRequest::Source::PrimitiveUP;
  out->stride = stride;
  out->vertices = static_cast<const uint8_t*>(vertices);
  out->vertexCount = VertexCountFor(type, count);
  return kOk;
}

HResult ResolveDrawIndexedPrimitiveUP(const DeviceState& s, PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t count, const void* indices, Format indexFormat, const void* vertices,
                                      uint32_t stride, DrawRequest* out) {
  if (HResult hr = Begin(s, type, count, out); hr != kOk) return hr;
  if (!vertices || !indices || stride < FvfStride(s.fvf) || indexFormat != Format::Index16) return kInvalidCall;
  out->source = DrawRequest::Source::IndexedPrimitiveUP;
  out->stride = stride;
  out->vertices = static_cast<const uint8_t*>(vertices);
  out->vertexCount = minIndex + numVertices;
  out->indices = indices;
  out->indexFormat = Format::Index16;
  out->indexCount = VertexCountFor(type, count);
  return CheckIndices(out);
}

}  // namespace gfx
