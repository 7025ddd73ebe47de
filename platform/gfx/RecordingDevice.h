#pragma once
// A device for tests: keeps every state like a real device, creates textures and buffers in
// memory, and records each call that changes the picture (clears, scenes, draws, presents)
// with copies of the data and the states in effect. It rasterizes nothing: the back buffer
// only shows clears. Loss of the device can be simulated.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/DeviceState.h"
#include "platform/gfx/DrawRequest.h"
#include "platform/gfx/MemoryResources.h"

namespace gfx {

struct RecordedDraw {
  DrawRequest::Source source = DrawRequest::Source::PrimitiveUP;
  PrimitiveType type = PrimitiveType::TriangleList;
  uint32_t primitiveCount = 0;
  uint32_t fvf = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> vertices;  // vertex 0 of the index space onwards
  std::vector<uint32_t> indices;  // empty for non-indexed draws
  std::array<Texture*, kMaxTextureStages> textures{};
  std::array<uint32_t, kRenderStateCount> renderStates{};
  std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates{};
  Matrix4 world, view, projection;
  bool light0Enabled = false;
  Material material;
  Viewport viewport;

  uint32_t State(RenderState s) const { return renderStates[static_cast<uint32_t>(s)]; }
  uint32_t StageState(uint32_t stage, TextureStageState t) const {
    return stageStates[stage][static_cast<uint32_t>(t)];
  }
  uint32_t VertexCount() const { return stride ? static_cast<uint32_t>(vertices.size() / stride) : 0; }
  // Reads a float of vertex i at byte offset `offset` inside the vertex.
  float VertexFloat(uint32_t i, uint32_t offset) const;
  uint32_t VertexDword(uint32_t i, uint32_t offset) const;
};

struct RecordedClear {
  uint32_t flags = 0;
  uint32_t color = 0;
  float z = 0;
  uint32_t stencil = 0;
  std::vector<Rect> rects;  // empty = the whole viewport
  Viewport viewport;
};

enum class CallKind { Clear, BeginScene, EndScene, Draw, Present, Reset };

struct RecordedCall {
  CallKind kind;
  size_t index = 0;  // into Draws() or Clears() for those kinds
};

// Answers the client size of a window (for back buffers created with width or height 0).
using WindowSizeQuery = std::function<bool(WindowHandle, uint32_t* width, uint32_t* height)>;

class RecordingDevice : public Device {
 public:
  // params is completed the way device creation completes it (zero sizes from the window,
  // else 640x480; an unknown windowed format from the display mode).
  RecordingDevice(PresentParameters& params, const DeviceCaps& caps, uint32_t textureMemory, DisplayMode displayMode,
                  WindowSizeQuery windowSize = {});
  ~RecordingDevice() override;

  // --- Device ---
  HResult TestCooperativeLevel() override { return cooperativeLevel_; }
  HResult Reset(PresentParameters& params) override;
  HResult Present() override;
  uint32_t GetAvailableTextureMem() override { return textureMemory_; }
  HResult GetDeviceCaps(DeviceCaps* caps) override;
  HResult GetDisplayMode(DisplayMode* mode) override;
  HResult SetViewport(const Viewport& vp) override;
  HResult GetViewport(Viewport* vp) override;
  HResult Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil) override;
  HResult BeginScene() override;
  HResult EndScene() override;
  HResult SetRenderState(RenderState state, uint32_t value) override { return state_.SetRenderState(state, value); }
  HResult GetRenderState(RenderState state, uint32_t* value) override { return state_.GetRenderState(state, value); }
  HResult SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) override {
    return state_.SetTextureStageState(stage, type, value);
  }
  HResult GetTextureStageState(uint32_t stage, TextureStageState type, uint32_t* value) override {
    return state_.GetTextureStageState(stage, type, value);
  }
  HResult SetTexture(uint32_t stage, Texture* texture) override;
  Texture* GetTexture(uint32_t stage) override { return stage < kMaxTextureStages ? state_.textures[stage] : nullptr; }
  HResult SetTransform(TransformState state, const Matrix4& m) override { return state_.SetTransform(state, m); }
  HResult GetTransform(TransformState state, Matrix4* m) override { return state_.GetTransform(state, m); }
  HResult SetLight(uint32_t index, const Light& light) override { return state_.SetLight(index, light); }
  HResult GetLight(uint32_t index, Light* light) override { return state_.GetLight(index, light); }
  HResult LightEnable(uint32_t index, bool enable) override { return state_.LightEnable(index, enable); }
  HResult SetMaterial(const Material& material) override;
  HResult GetMaterial(Material* material) override;
  HResult SetVertexShader(uint32_t fvf) override;
  HResult GetVertexShader(uint32_t* fvf) override {
    if (!fvf) return kInvalidCall;
    *fvf = state_.fvf;
    return kOk;
  }
  HResult SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) override;
  HResult SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) override;
  HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  HResult DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                               uint32_t primitiveCount) override;
  HResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
  HResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                 const void* indices, Format indexFormat, const void* vertices,
                                 uint32_t stride) override;
  HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                        std::unique_ptr<Texture>* out) override;
  HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                             std::unique_ptr<VertexBuffer>* out) override;
  HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                            std::unique_ptr<IndexBuffer>* out) override;
  HResult UpdateTexture(Texture* source, Texture* destination) override;
  HResult ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height) override;

  // --- Test controls ---
  // What TestCooperativeLevel answers (kOk, kDeviceLost, kDeviceNotReset); a successful Reset
  // returns it to kOk. While it is not kOk, Present answers kDeviceLost.
  void SetCooperativeLevel(HResult hr) { cooperativeLevel_ = hr; }
  // What the next Reset calls answer (kOk performs the reset).
  void SetResetResult(HResult hr) { resetResult_ = hr; }
  void SetAvailableTextureMem(uint32_t bytes) { textureMemory_ = bytes; }
  // Copying vertex data can be switched off for tests that draw a lot.
  void SetRecordVertexData(bool on) { recordVertexData_ = on; }

  // --- Records ---
  const std::vector<RecordedCall>& Calls() const { return calls_; }
  const std::vector<RecordedDraw>& Draws() const { return draws_; }
  const std::vector<RecordedClear>& Clears() const { return clears_; }
  uint32_t PresentCount() const { return presentCount_; }
  uint32_t ResetCount() const { return resetCount_; }
  void ClearRecords();
  // The call sequence as names ("Clear BeginScene Draw EndScene Present"), for readable asserts.
  std::string CallSequence() const;
  const PresentParameters& GetPresentParameters() const { return params_; }
  const DeviceState& State() const { return state_; }
  // Textures, vertex and index buffers still alive (all pools / the default pool only).
  uint32_t LiveResources() const { return tracker_->liveResources; }
  uint32_t LiveDefaultPoolResources() const { return tracker_->liveDefaultPool; }

 private:
  HResult Record(HResult resolved, const DrawRequest& request);
  void CompleteParameters(PresentParameters& params) const;
  void ResizeBackBuffer();

  PresentParameters params_;
  DeviceCaps caps_;
  uint32_t textureMemory_;
  DisplayMode displayMode_;
  WindowSizeQuery windowSize_;
  DeviceState state_;
  std::shared_ptr<ResourceTracker> tracker_;
  HResult cooperativeLevel_ = kOk;
  HResult resetResult_ = kOk;
  bool recordVertexData_ = true;
  bool inScene_ = false;
  uint32_t presentCount_ = 0, resetCount_ = 0;
  std::vector<RecordedCall> calls_;
  std::vector<RecordedDraw> draws_;
  std::vector<RecordedClear> clears_;
  std::vector<uint32_t> backBuffer_;
};

}  // namespace gfx
