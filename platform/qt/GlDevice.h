#pragma once
// The fixed-function device over an OpenGL 2.1 compatibility context. Drawing goes into an
// off-screen back buffer of the requested size; Present scales it onto the window and swaps,
// which is also how full-screen "modes" are shown without changing the real display mode.
#include <QWindow>
#include <memory>

#include "platform/gfx/DeviceState.h"
#include "platform/gfx/DrawRequest.h"
#include "platform/gfx/MemoryResources.h"
#include "platform/qt/GlFunctions.h"

class QOpenGLContext;

namespace platform {

// Lets textures delete their GL objects in the right context, or skip it once the device is gone.
struct GlLink {
  QOpenGLContext* context = nullptr;
  QWindow* surface = nullptr;
  bool MakeCurrent() const;
};

class GlDevice : public gfx::Device {
 public:
  static HResult Create(QWindow* window, const gfx::DeviceCaps& caps, uint32_t textureMemory,
                        gfx::DisplayMode displayMode, gfx::PresentParameters& params,
                        std::unique_ptr<gfx::Device>* out);
  ~GlDevice() override;

  // A window whose size no longer matches its back buffer needs a reset (to the new size).
  HResult TestCooperativeLevel() override;
  HResult Reset(gfx::PresentParameters& params) override;
  HResult Present() override;
  uint32_t GetAvailableTextureMem() override { return textureMemory_; }
  HResult GetDeviceCaps(gfx::DeviceCaps* caps) override;
  HResult GetDisplayMode(gfx::DisplayMode* mode) override;
  HResult SetViewport(const gfx::Viewport& vp) override;
  HResult GetViewport(gfx::Viewport* vp) override;
  HResult Clear(uint32_t rectCount, const gfx::Rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil) override;
  HResult BeginScene() override;
  HResult EndScene() override;
  HResult SetRenderState(gfx::RenderState s, uint32_t v) override { return state_.SetRenderState(s, v); }
  HResult GetRenderState(gfx::RenderState s, uint32_t* v) override { return state_.GetRenderState(s, v); }
  HResult SetTextureStageState(uint32_t stage, gfx::TextureStageState t, uint32_t v) override {
    return state_.SetTextureStageState(stage, t, v);
  }
  HResult GetTextureStageState(uint32_t stage, gfx::TextureStageState t, uint32_t* v) override {
    return state_.GetTextureStageState(stage, t, v);
  }
  HResult SetTexture(uint32_t stage, gfx::Texture* texture) override;
  gfx::Texture* GetTexture(uint32_t stage) override {
    return stage < gfx::kMaxTextureStages ? state_.textures[stage] : nullptr;
  }
  HResult SetTransform(gfx::TransformState s, const Matrix4& m) override { return state_.SetTransform(s, m); }
  HResult GetTransform(gfx::TransformState s, Matrix4* m) override { return state_.GetTransform(s, m); }
  HResult SetLight(uint32_t i, const gfx::Light& l) override { return state_.SetLight(i, l); }
  HResult GetLight(uint32_t i, gfx::Light* l) override { return state_.GetLight(i, l); }
  HResult LightEnable(uint32_t i, bool on) override { return state_.LightEnable(i, on); }
  HResult SetMaterial(const gfx::Material& m) override;
  HResult GetMaterial(gfx::Material* m) override;
  HResult SetVertexShader(uint32_t fvf) override;
  HResult GetVertexShader(uint32_t* fvf) override {
    if (!fvf) return gfx::kInvalidCall;
    *fvf = state_.fvf;
    return gfx::kOk;
  }
  HResult SetStreamSource(uint32_t stream, gfx::VertexBuffer* vb, uint32_t stride) override;
  HResult SetIndices(gfx::IndexBuffer* ib, uint32_t baseVertexIndex) override;
  HResult DrawPrimitive(gfx::PrimitiveType type, uint32_t startVertex, uint32_t count) override;
  HResult DrawIndexedPrimitive(gfx::PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                               uint32_t count) override;
  HResult DrawPrimitiveUP(gfx::PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) override;
  HResult DrawIndexedPrimitiveUP(gfx::PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t count,
                                 const void* indices, gfx::Format indexFormat, const void* vertices,
                                 uint32_t stride) override;
  HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, gfx::Format format,
                        gfx::Pool pool, std::unique_ptr<gfx::Texture>* out) override;
  HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, gfx::Pool pool,
                             std::unique_ptr<gfx::VertexBuffer>* out) override;
  HResult CreateIndexBuffer(uint32_t length, uint32_t usage, gfx::Format format, gfx::Pool pool,
                            std::unique_ptr<gfx::IndexBuffer>* out) override;
  HResult UpdateTexture(gfx::Texture* source, gfx::Texture* destination) override;
  HResult ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height) override;

 private:
  GlDevice(QWindow* window, const gfx::DeviceCaps& caps, uint32_t textureMemory, gfx::DisplayMode mode);
  bool Init(gfx::PresentParameters& params);
  bool MakeCurrent();
  void CompleteParameters(gfx::PresentParameters& params) const;
  bool CreateBackBuffer();
  bool CreateOffscreenBuffer(GLsizei w, GLsizei h);
  void ReleaseBackBuffer();
  // The window's size in pixels, and whether the back buffer is the window's own (same size,
  // with depth and stencil): then frames are drawn straight into it and Present only swaps.
  QSize WindowPixels() const;
  bool CanDrawIntoWindow() const;
  // Where drawing goes: the window's framebuffer or the off-screen back buffer.
  GLuint Target() const;
  void ApplyStates(const gfx::DrawRequest& r);
  void ApplyTransforms(bool preTransformed);
  void ApplyLighting(const gfx::DrawRequest& r, bool preTransformed);
  void ApplyLights();
  void ApplyRasterStates();
  void ApplyTextureStages(const gfx::DrawRequest& r);
  void BindArrays(const gfx::DrawRequest& r);
  HResult Draw(HResult resolved, const gfx::DrawRequest& r);

  // What was last sent to GL, so that a draw sends only what changed. Anything that changes GL
  // state behind the device's back (another context made current, Reset, a destroyed texture,
  // Clear's write masks) forgets the affected part.
  template <class Key>
  struct Cached {
    bool valid = false;
    Key key;
    bool Update(const Key& now);  // true when GL must be told
  };
  struct ViewportKey {
    gfx::Viewport viewport;
    uint32_t backBufferHeight;
  };
  struct RasterKey {
    uint32_t values[14];
  };
  struct TransformKey {
    uint32_t preTransformed, zBias;
    gfx::Viewport viewport;
    Matrix4 projection, world, view;
  };
  struct LightModelKey {
    uint32_t lighting, specular, colorSum, ambient, localViewer, normalize;
  };
  struct LightsKey {
    Matrix4 view;
    gfx::Light lights[gfx::kMaxLights];
    uint32_t enabled[gfx::kMaxLights];
  };
  struct MaterialKey {
    gfx::Material material;
    uint32_t specular, colorMaterial;
  };
  struct StageKey {
    const void* texture;  // null: unit disabled
    uint32_t values[10];
  };
  struct TextureMatrixKey {
    uint32_t transformed;
    Matrix4 matrix;
  };
  struct Applied {
    bool framebuffer = false;
    Cached<ViewportKey> viewport;
    Cached<RasterKey> raster;
    Cached<TransformKey> transforms;
    Cached<LightModelKey> lightModel;
    Cached<LightsKey> lights;
    Cached<MaterialKey> material;
    bool colorMaterialOn = false;
    Cached<StageKey> stages[gfx::kMaxTextureStages];
    Cached<TextureMatrixKey> textureMatrix[gfx::kMaxTextureStages];
  };
  void ForgetApplied() { applied_ = Applied{}; }
  void ForgetTextures();

  QWindow* window_;
  std::unique_ptr<QOpenGLContext> context_;
  std::shared_ptr<GlLink> link_;
  GlFunctions gl_;
  GLuint fbo_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
  bool direct_ = false;
  bool windowResized_ = false;  // the window changed size since the device was made
  // Something was drawn into the window's back buffer since the last swap.
  bool unshown_ = false;
  gfx::PresentParameters params_;
  gfx::DeviceCaps caps_;
  uint32_t textureMemory_;
  gfx::DisplayMode displayMode_;
  gfx::DeviceState state_;
  std::shared_ptr<gfx::ResourceTracker> tracker_;
  bool inScene_ = false;
  Applied applied_;
};

}  // namespace platform
