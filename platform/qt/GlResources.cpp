// Textures and buffers of the GL device. Vertex and index buffers stay in client memory and
// are drawn from there; textures go to GL when first drawn with (GlTexture).
#include "platform/qt/GlTexture.h"

namespace platform {

using namespace gfx;

// Creates the device's textures and buffers and fills default-pool textures from system-memory
// ones. The create calls check their arguments before allocating and write the out pointer only on
// success, so a refused call leaves the caller's pointer as it was. A new texture gets the
// device's tracker and its GL link, while the buffers get the tracker alone. Render-target and
// depth-stencil usage is refused here.
HResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                Pool pool, std::unique_ptr<Texture>* out) {
  gl::GlFormat f{};
  if (!out || !gl::GlFormatOf(format, &f) || (usage & (kUsageRenderTarget | kUsageDepthStencil))) return kInvalidCall;
  if (HResult hr = MemoryTexture::Validate(width, height, format); Failed(hr)) return hr;
  if (width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return kInvalidCall;
  *out = std::make_unique<GlTexture>(tracker_, link_, width, height, levels, usage, format, pool);
  return kOk;
}

HResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                     std::unique_ptr<VertexBuffer>* out) {
  // An fvf of zero is accepted as a buffer without a declared layout; a nonzero one must yield a
  // stride.
  if (!out || length == 0 || (fvf && FvfStride(fvf) == 0)) return kInvalidCall;
  *out = std::make_unique<MemoryVertexBuffer>(tracker_, length, fvf, pool);  // drawn from client memory
  return kOk;
}

HResult GlDevice::CreateIndexBuffer(uint32_t length, uint32_t, Format format, Pool pool,
                                    std::unique_ptr<IndexBuffer>* out) {
  if (!out || length == 0 || (format != Format::Index16 && format != Format::Index32)) return kInvalidCall;
  *out = std::make_unique<MemoryIndexBuffer>(tracker_, length, format, pool);
  return kOk;
}

HResult GlDevice::UpdateTexture(Texture* source, Texture* destination) {
  auto* src = dynamic_cast<MemoryTexture*>(source);
  auto* dst = dynamic_cast<GlTexture*>(destination);
  if (!src || !dst || src->GetPool() != Pool::SystemMem || dst->GetPool() != Pool::Default) return kInvalidCall;
  if (HResult hr = dst->CopyFrom(*src); Failed(hr)) return hr;
  // Must follow the copy, since the upload sends the destination's memory levels and may then
  // release them.
  dst->UploadAndRelease();
  return kOk;
}

}  // namespace platform
