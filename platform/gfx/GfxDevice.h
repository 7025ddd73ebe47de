#pragma once
// The graphics device interface the program draws through: a fixed-function device with
// adapters, modes, textures, buffers, states, transforms, one light and drawing from memory.
// Backends: the OpenGL device (platform/qt) and the recording device (tests).
#include <memory>

#include "platform/gfx/GfxTypes.h"

namespace gfx {

class Texture {
 public:
  virtual ~Texture() = default;
  virtual uint32_t LevelCount() const = 0;
  virtual HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const = 0;
  // rect == nullptr locks the whole level. pitch is in bytes.
  virtual HResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual HResult UnlockRect(uint32_t level) = 0;
};

class VertexBuffer {
 public:
  virtual ~VertexBuffer() = default;
  virtual uint32_t Size() const = 0;
  virtual uint32_t FvfFormat() const = 0;
  // size 0 locks everything from offset.
  virtual HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual HResult Unlock() = 0;
};

class IndexBuffer {
 public:
  virtual ~IndexBuffer() = default;
  virtual uint32_t Size() const = 0;
  virtual HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual HResult Unlock() = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  // kOk, kDeviceLost (cannot reset yet) or kDeviceNotReset (Reset will work now).
  virtual HResult TestCooperativeLevel() = 0;
  virtual HResult Reset(PresentParameters& params) = 0;
  virtual HResult Present() = 0;
  virtual uint32_t GetAvailableTextureMem() = 0;
  virtual HResult GetDeviceCaps(DeviceCaps* caps) = 0;
  virtual HResult GetDisplayMode(DisplayMode* mode) = 0;

  virtual HResult SetViewport(const Viewport& vp) = 0;
  virtual HResult GetViewport(Viewport* vp) = 0;
  // rects == nullptr clears the whole viewport. colour is 0xAARRGGBB.
  virtual HResult Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) = 0;
  virtual HResult BeginScene() = 0;
  virtual HResult EndScene() = 0;

  virtual HResult SetRenderState(RenderState state, uint32_t value) = 0;
  virtual HResult GetRenderState(RenderState state, uint32_t* value) = 0;
  virtual HResult SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) = 0;
  virtual HResult GetTextureStageState(uint32_t stage, TextureStageState type, uint32_t* value) = 0;
  virtual HResult SetTexture(uint32_t stage, Texture* texture) = 0;
  virtual Texture* GetTexture(uint32_t stage) = 0;

  virtual HResult SetTransform(TransformState state, const Matrix4& m) = 0;
  virtual HResult GetTransform(TransformState state, Matrix4* m) = 0;
  virtual HResult SetLight(uint32_t index, const Light& light) = 0;
  virtual HResult GetLight(uint32_t index, Light* light) = 0;
  virtual HResult LightEnable(uint32_t index, bool enable) = 0;
  virtual HResult SetMaterial(const Material& material) = 0;
  virtual HResult GetMaterial(Material* material) = 0;

  // Selects the vertex format (an OR of Fvf bits) for the following draws.
  virtual HResult SetVertexShader(uint32_t fvf) = 0;
  virtual HResult GetVertexShader(uint32_t* fvf) = 0;
  virtual HResult SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) = 0;
  virtual HResult SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) = 0;

  virtual HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual HResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                       uint32_t primitiveCount) = 0;
  virtual HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) = 0;
  // Indices are 16-bit (indexFormat must be Format::Index16).
  virtual HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t primitiveCount, const void* indices, Format indexFormat,
                                         const void* vertices, uint32_t stride) = 0;

  // levels 0 = full chain down to 1x1.
  virtual HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                Pool pool, std::unique_ptr<Texture>* out) = 0;
  virtual HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                     std::unique_ptr<VertexBuffer>* out) = 0;
  virtual HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                    std::unique_ptr<IndexBuffer>* out) = 0;
  // Copies every level of a system-memory texture into a default-pool texture of the same shape.
  virtual HResult UpdateTexture(Texture* source, Texture* destination) = 0;

  // Copies the current back buffer into 0xAARRGGBB pixels, top row first (screenshots and tests).
  virtual HResult ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height) = 0;
};

// The adapter enumerator and device factory.
class System {
 public:
  virtual ~System() = default;
  virtual uint32_t GetAdapterCount() = 0;
  virtual HResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id) = 0;
  virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
  virtual HResult EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) = 0;
  virtual HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) = 0;
  virtual HResult CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                                  bool windowed) = 0;
  virtual HResult CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                    Format checkFormat) = 0;
  virtual HResult CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                         Format renderTargetFormat, Format depthStencilFormat) = 0;
  virtual HResult GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) = 0;
  virtual MonitorHandle GetAdapterMonitor(uint32_t adapter) = 0;
  virtual HResult CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                               PresentParameters& params, std::unique_ptr<Device>* out) = 0;
};

// The process-wide current device that texture helpers and the font draw on (may be null).
Device* CurrentDevice();
void SetCurrentDevice(Device* device);

}  // namespace gfx
