#include "platform/qt/GlDevice.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

using namespace gfx;

bool GlLink::MakeCurrent() const {
  if (!context || !surface) return false;
  if (QOpenGLContext::currentContext() == context && context->surface() == surface) return true;
  return context->makeCurrent(surface);
}

namespace {

struct GlFormat {
  GLint internal;
  GLenum format, type;
};

// These pairs read back bit-exactly (measured on Mesa): notably RGB565 needs GL_RGB565, not GL_RGB5.
bool GlFormatOf(Format f, GlFormat* out) {
  switch (f) {
    case Format::A8R8G8B8:
      *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      return true;
    case Format::X8R8G8B8:
      *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      return true;
    case Format::R8G8B8:
      *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
      return true;
    case Format::R5G6B5:
      *out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      return true;
    case Format::A4R4G4B4:
      *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      return true;
    case Format::A1R5G5B5:
      *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      return true;
    case Format::X1R5G5B5:
      *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      return true;
    default:
      return false;
  }
}

void Rgba(uint32_t argb, float* out) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

// A texture keeps its texels in memory (for locking) and in a GL texture that is refreshed from
// the changed levels when it is next drawn with.
class GlTexture : public MemoryTexture {
 public:
  GlTexture(std::shared_ptr<ResourceTracker> tracker, std::shared_ptr<GlLink> link, uint32_t w, uint32_t h,
            uint32_t levels, uint32_t usage, Format f, Pool pool)
      : MemoryTexture(std::move(tracker), w, h, levels, usage, f, pool),
        link_(std::move(link)),
        dirty_(LevelCount(), true) {}
  ~GlTexture() override {
    if (id_ && link_->MakeCurrent()) glDeleteTextures(1, &id_);  // skipped once the device is gone
  }

  // Sampling parameters live in the texture object, whatever unit it is bound to.
  struct Params {
    GLint mag, min, base, wrapS, wrapT;
    uint32_t border;
  };

  bool ParamsDiffer(const Params& p) const { return !paramsValid_ || std::memcmp(&params_, &p, sizeof p) != 0; }

  bool NeedsUpload() const { return !id_ || std::find(dirty_.begin(), dirty_.end(), true) != dirty_.end(); }

  // Sets what differs from the parameters last given; the texture must be bound to the active unit.
  void ApplyParams(const Params& p) {
    if (!ParamsDiffer(p)) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p.mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p.min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, p.base);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, p.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, p.wrapT);
    float c[4];
    Rgba(p.border, c);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
    params_ = p;
    paramsValid_ = true;
  }

  // Binds to the active unit, uploading what changed.
  void Bind() {
    if (!id_) {
      glGenTextures(1, &id_);
      glBindTexture(GL_TEXTURE_2D, id_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      // Without this a texture with fewer levels than the full chain samples as white.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(LevelCount() - 1));
    } else {
      glBindTexture(GL_TEXTURE_2D, id_);
    }
    Upload();
  }

  // A default-pool texture filled from a staging copy is only drawn with: it goes to GL at once
  // and keeps no memory copy (a later lock reads the level back). Formats whose unused bits GL
  // would not give back keep theirs.
  void UploadAndRelease() {
    const Format f = GetFormat();
    if (GetPool() != Pool::Default || f == Format::X8R8G8B8 || f == Format::X1R5G5B5 || !link_->MakeCurrent()) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    Bind();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    for (uint32_t i = 0; i < LevelCount(); ++i) ReleaseLevel(i);
  }

 protected:
  void OnLevelChanged(uint32_t level) override { dirty_[level] = true; }

  bool RestoreLevel(uint32_t level, std::vector<uint8_t>* bytes) override {
    if (!id_ || !link_->MakeCurrent()) return false;
    const Level& l = GetLevel(level);
    GlFormat f{};
    GlFormatOf(GetFormat(), &f);
    bytes->assign(static_cast<size_t>(l.pitch) * l.height, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(l.pitch / static_cast<int32_t>(BytesPerPixel(GetFormat()))));
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, bytes->data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
  }

 private:
  // Sends the changed levels to the bound texture object.
  void Upload() {
    GlFormat f{};
    GlFormatOf(GetFormat(), &f);
    for (uint32_t i = 0; i < LevelCount(); ++i) {
      if (!dirty_[i]) continue;
      const Level& l = GetLevel(i);
      const uint32_t bpp = BytesPerPixel(GetFormat());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(l.pitch / static_cast<int32_t>(bpp)));
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, static_cast<GLsizei>(l.width),
                   static_cast<GLsizei>(l.height), 0, f.format, f.type, l.bytes.data());
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      dirty_[i] = false;
    }
  }

  std::shared_ptr<GlLink> link_;
  std::vector<bool> dirty_;
  GLuint id_ = 0;
  Params params_{};
  bool paramsValid_ = false;
};

GLenum Primitive(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::PointList:
      return GL_POINTS;
    case PrimitiveType::LineList:
      return GL_LINES;
    case PrimitiveType::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case kBlendZero:
      return GL_ZERO;
    case kBlendOne:
      return GL_ONE;
    case kBlendSrcColor:
      return GL_SRC_COLOR;
    case kBlendInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha:
      return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha:
      return GL_DST_ALPHA;
    case kBlendInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor:
      return GL_DST_COLOR;
    case kBlendInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum CompareFunc(uint32_t c) { return (c >= kCmpNever && c <= kCmpAlways) ? GL_NEVER + (c - kCmpNever) : GL_ALWAYS; }

void Color(const ColorValue& c, float* out) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

GLint Wrap(uint32_t address) {
  switch (address) {
    case kTaddressMirror:
      return GL_MIRRORED_REPEAT;
    case kTaddressClamp:
      return GL_CLAMP_TO_EDGE;  // D3D clamps to the edge texel
    case kTaddressBorder:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

// Byte offsets of the parts of a vertex.
struct Layout {
  uint32_t normal = 0, diffuse = 0, specular = 0, tex = 0;
  bool hasNormal = false, hasDiffuse = false, hasSpecular = false, preTransformed = false;
  uint32_t texSets = 0;
};

Layout LayoutOf(uint32_t fvf) {
  Layout l;
  uint32_t off = 0;
  l.preTransformed = (fvf & 0x00E) == kFvfXyzRhw;
  off += l.preTransformed ? 16 : 12;
  if (fvf & kFvfNormal) {
    l.hasNormal = true;
    l.normal = off;
    off += 12;
  }
  if (fvf & kFvfPSize) off += 4;
  if (fvf & kFvfDiffuse) {
    l.hasDiffuse = true;
    l.diffuse = off;
    off += 4;
  }
  if (fvf & kFvfSpecular) {
    l.hasSpecular = true;
    l.specular = off;
    off += 4;
  }
  l.tex = off;
  l.texSets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  return l;
}

// Row-vector matrices load unchanged into GL's column-vector convention.
void Load(const Matrix4& m) { glLoadMatrixf(&m.m[0][0]); }

}  // namespace

template <class Key>
bool GlDevice::Cached<Key>::Update(const Key& now) {
  if (valid && std::memcmp(static_cast<const void*>(&key), static_cast<const void*>(&now), sizeof(Key)) == 0)
    return false;
  std::memcpy(static_cast<void*>(&key), static_cast<const void*>(&now), sizeof(Key));
  valid = true;
  return true;
}

void GlDevice::ForgetTextures() {
  for (auto& stage : applied_.stages) stage.valid = false;
}

GlDevice::GlDevice(QWindow* window, const DeviceCaps& caps, uint32_t textureMemory, DisplayMode mode)
    : window_(window),
      caps_(caps),
      textureMemory_(textureMemory),
      displayMode_(mode),
      tracker_(std::make_shared<ResourceTracker>()) {}

HResult GlDevice::Create(QWindow* window, const DeviceCaps& caps, uint32_t textureMemory, DisplayMode displayMode,
                         PresentParameters& params, std::unique_ptr<Device>* out) {
  if (!window || !out) return kInvalidCall;
  std::unique_ptr<GlDevice> device(new GlDevice(window, caps, textureMemory, displayMode));
  if (!device->Init(params)) return kNotAvailable;
  *out = std::move(device);
  return kOk;
}

bool GlDevice::Init(PresentParameters& params) {
  CompleteParameters(params);
  QSurfaceFormat format = window_->requestedFormat();
  format.setSwapInterval(params.windowed ? 0 : 1);  // full screen presents once per refresh
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(format);
  if (window_->screen()) context_->setScreen(window_->screen());
  if (!context_->create()) return false;
  if (!window_->handle()) window_->create();
  link_ = std::make_shared<GlLink>(GlLink{context_.get(), window_});
  if (!MakeCurrent() || !gl_.Load(*context_)) return false;
  params_ = params;
  if (!CreateBackBuffer()) return false;
  state_.Reset(params_.backBufferWidth, params_.backBufferHeight);
  // A deleted texture leaves its units and its address may come back as another texture.
  tracker_->onDestroy = [this](const void* resource) {
    state_.Forget(resource);
    ForgetTextures();
  };
  ForgetApplied();
  if (!params_.windowed)
    displayMode_ = {params_.backBufferWidth, params_.backBufferHeight, displayMode_.refreshRate,
                    params_.backBufferFormat};
  return true;
}

GlDevice::~GlDevice() {
  tracker_->onDestroy = nullptr;
  if (MakeCurrent()) ReleaseBackBuffer();
  if (context_) context_->doneCurrent();
  if (link_) link_->context = nullptr;  // textures left behind no longer touch GL
}

bool GlDevice::MakeCurrent() {
  if (!link_) return false;
  if (QOpenGLContext::currentContext() == context_.get() && context_->surface() == window_) return true;
  ForgetApplied();  // another context ran in between: send everything again rather than trust it
  return link_->MakeCurrent();
}

void GlDevice::CompleteParameters(PresentParameters& params) const {
  if (params.windowed && (params.backBufferWidth == 0 || params.backBufferHeight == 0)) {
    const QSize s = window_->size();
    if (params.backBufferWidth == 0) params.backBufferWidth = static_cast<uint32_t>(std::max(1, s.width()));
    if (params.backBufferHeight == 0) params.backBufferHeight = static_cast<uint32_t>(std::max(1, s.height()));
  }
  if (params.backBufferFormat == Format::Unknown) params.backBufferFormat = displayMode_.format;
}

QSize GlDevice::WindowPixels() const {
  const qreal dpr = window_->devicePixelRatio();
  return {static_cast<int>(std::lround(window_->width() * dpr)),
          static_cast<int>(std::lround(window_->height() * dpr))};
}

bool GlDevice::CanDrawIntoWindow() const {
  const QSurfaceFormat actual = context_->format();
  return WindowPixels() ==
             QSize(static_cast<int>(params_.backBufferWidth), static_cast<int>(params_.backBufferHeight)) &&
         actual.depthBufferSize() >= 24 && actual.stencilBufferSize() >= 8;
}

GLuint GlDevice::Target() const { return direct_ ? context_->defaultFramebufferObject() : fbo_; }

bool GlDevice::CreateBackBuffer() {
  const auto w = static_cast<GLsizei>(params_.backBufferWidth), h = static_cast<GLsizei>(params_.backBufferHeight);
  // A back buffer the size of the window is the window's own: copying a separate one onto it
  // costs the software renderer a few milliseconds a frame. Once the window was resized, the
  // software renderer's window buffer can lag behind the new size: a separate one is safer.
  direct_ = !windowResized_ && CanDrawIntoWindow();
  if (direct_) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, Target());
  } else if (!CreateOffscreenBuffer(w, h)) {
    return false;
  }
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Fixed settings that make GL light like the classic pipeline.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  return true;
}

bool GlDevice::CreateOffscreenBuffer(GLsizei w, GLsizei h) {
  // Eight bits per channel whatever the requested format: 16-bit modes only look better.
  gl_.GenFramebuffers(1, &fbo_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl_.GenRenderbuffers(1, &colorBuffer_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  gl_.GenRenderbuffers(1, &depthBuffer_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlDevice::ReleaseBackBuffer() {
  if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
  if (colorBuffer_) gl_.DeleteRenderbuffers(1, &colorBuffer_);
  if (depthBuffer_) gl_.DeleteRenderbuffers(1, &depthBuffer_);
  fbo_ = colorBuffer_ = depthBuffer_ = 0;
  direct_ = false;
}

HResult GlDevice::TestCooperativeLevel() {
  if (!params_.windowed || !window_) return kOk;
  const QSize s = window_->size();
  if (s.width() <= 0 || s.height() <= 0) return kOk;  // hidden or minimised: keep the buffer
  const bool resized =
      uint32_t(s.width()) != params_.backBufferWidth || uint32_t(s.height()) != params_.backBufferHeight;
  if (resized) windowResized_ = true;
  return resized ? kDeviceNotReset : kOk;
}

HResult GlDevice::Reset(PresentParameters& params) {
  if (!MakeCurrent()) return kDeviceLost;
  CompleteParameters(params);
  ReleaseBackBuffer();
  params_ = params;
  if (!CreateBackBuffer()) return kNotAvailable;
  state_.Reset(params_.backBufferWidth, params_.backBufferHeight);
  ForgetApplied();
  if (!params_.windowed) {
    displayMode_ = {params_.backBufferWidth, params_.backBufferHeight, displayMode_.refreshRate,
                    params_.backBufferFormat};
  }
  inScene_ = false;
  return kOk;
}

HResult GlDevice::Present() {
  if (inScene_) return kInvalidCall;
  if (!window_->isExposed()) return kOk;  // nothing to show on; D3D presents into the void as well
  if (!MakeCurrent()) return kDeviceLost;
  if (direct_) {
    // A present with nothing drawn since the last one keeps the picture on the window, as a
    // copied back buffer would (a second swap could show a stale buffer).
    if (!unshown_) return kOk;
    context_->swapBuffers(window_);
    unshown_ = false;
    return kOk;
  }
  const QSize window = WindowPixels();
  const GLint ww = window.width(), wh = window.height();
  const auto bw = static_cast<GLint>(params_.backBufferWidth), bh = static_cast<GLint>(params_.backBufferHeight);
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->defaultFramebufferObject());
  glDisable(GL_SCISSOR_TEST);
  gl_.BlitFramebuffer(0, 0, bw, bh, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, (bw == ww && bh == wh) ? GL_NEAREST : GL_LINEAR);
  context_->swapBuffers(window_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, Target());
  return kOk;
}

HResult GlDevice::GetDeviceCaps(DeviceCaps* caps) {
  if (!caps) return kInvalidCall;
  *caps = caps_;
  return kOk;
}

HResult GlDevice::GetDisplayMode(DisplayMode* mode) {
  if (!mode) return kInvalidCall;
  *mode = displayMode_;
  return kOk;
}

HResult GlDevice::SetViewport(const Viewport& vp) {
  return state_.SetViewport(vp, params_.backBufferWidth, params_.backBufferHeight);
}

HResult GlDevice::GetViewport(Viewport* vp) {
  if (!vp) return kInvalidCall;
  *vp = state_.viewport;
  return kOk;
}

HResult GlDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) {
  if ((flags & (kClearTarget | kClearZBuffer | kClearStencil)) == 0 || (rectCount && !rects)) return kInvalidCall;
  if (!MakeCurrent()) return kDeviceLost;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, Target());
  unshown_ = true;
  float c[4];
  Rgba(color, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(z);
  glClearStencil(static_cast<GLint>(stencil));
  // A clear writes whatever the write masks of drawing say.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  applied_.raster.valid = false;
  glStencilMask(~0u);
  GLbitfield mask = 0;
  if (flags & kClearTarget) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & kClearZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & kClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
  const Viewport& vp = state_.viewport;
  const auto bh = static_cast<int32_t>(params_.backBufferHeight);
  auto clearRect = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    l = std::max<int32_t>(l, vp.x);
    t = std::max<int32_t>(t, vp.y);
    r = std::min<int32_t>(r, vp.x + vp.width);
    b = std::min<int32_t>(b, vp.y + vp.height);
    if (l >= r || t >= b) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(l, bh - b, r - l, b - t);
    glClear(mask);
  };
  if (rectCount == 0) {
    clearRect(vp.x, vp.y, vp.x + vp.width, vp.y + vp.height);
  } else {
    for (uint32_t i = 0; i < rectCount; ++i) clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
  }
  glDisable(GL_SCISSOR_TEST);
  return kOk;
}

HResult GlDevice::BeginScene() {
  if (inScene_) return kInvalidCall;
  // A window resized under a back buffer drawn into it: from now on the back buffer is a
  // separate one again, scaled onto the window until the device is reset to the new size.
  if (direct_ && MakeCurrent() && !CanDrawIntoWindow()) {
    direct_ = false;
    if (!CreateOffscreenBuffer(static_cast<GLsizei>(params_.backBufferWidth),
                               static_cast<GLsizei>(params_.backBufferHeight)))
      return kDeviceLost;
    applied_.framebuffer = false;
  }
  inScene_ = true;
  return kOk;
}

HResult GlDevice::EndScene() {
  if (!inScene_) return kInvalidCall;
  inScene_ = false;
  if (MakeCurrent()) glFlush();
  return kOk;
}

HResult GlDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (texture && !dynamic_cast<GlTexture*>(texture)) return kInvalidCall;
  return state_.SetTexture(stage, texture);
}

HResult GlDevice::SetMaterial(const Material& material) {
  state_.material = material;
  return kOk;
}

HResult GlDevice::GetMaterial(Material* material) {
  if (!material) return kInvalidCall;
  *material = state_.material;
  return kOk;
}

HResult GlDevice::SetVertexShader(uint32_t fvf) {
  if (FvfStride(fvf) == 0) return kInvalidCall;
  state_.fvf = fvf;
  return kOk;
}

HResult GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) {
  if (stream != 0 || (vb && !dynamic_cast<MemoryVertexBuffer*>(vb))) return kInvalidCall;
  state_.stream = vb;
  state_.streamStride = stride;
  return kOk;
}

HResult GlDevice::SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) {
  if (ib && !dynamic_cast<MemoryIndexBuffer*>(ib)) return kInvalidCall;
  state_.indices = ib;
  state_.baseVertexIndex = baseVertexIndex;
  return kOk;
}

void GlDevice::ApplyTransforms(bool preTransformed) {
  const Viewport& vp = state_.viewport;
  TransformKey key{preTransformed, 0, {}, {}, {}, {}};
  if (preTransformed) {
    key.viewport = vp;
  } else {
    key.zBias = state_.Get(RenderState::ZBias);
    key.projection = state_.projection;
    key.world = state_.world;
    key.view = state_.view;
  }
  if (!applied_.transforms.Update(key)) return;
  glMatrixMode(GL_PROJECTION);
  if (preTransformed) {
    // Screen positions in pixels; the half-pixel shift makes "x - 0.5" placement texel-exact.
    glLoadIdentity();
    glOrtho(vp.x - 0.5, vp.x + vp.width - 0.5, vp.y + vp.height - 0.5, vp.y - 0.5, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return;
  }
  // D3D clip z runs from 0 to w, GL's from -w to w: z' = 2z - w. A depth bias pulls z towards
  // the viewer by a small multiple of w (polygon offset does not work for lines).
  const float bias = static_cast<float>(std::min<uint32_t>(state_.Get(RenderState::ZBias), 16)) * 1e-4f;
  Matrix4 fix = MatrixIdentity();
  fix.m[2][2] = 2.0f;
  fix.m[3][2] = -1.0f - 2.0f * bias;
  Load(state_.projection * fix);
  glMatrixMode(GL_MODELVIEW);
  Load(state_.world * state_.view);
}

void GlDevice::ApplyLighting(const DrawRequest& r, bool preTransformed) {
  const Layout layout = LayoutOf(r.fvf);
  const bool lighting = state_.Get(RenderState::Lighting) && !preTransformed;
  const bool specular = state_.Get(RenderState::SpecularEnable) != 0;
  const LightModelKey model{lighting,
                            specular,
                            !lighting && specular && layout.hasSpecular,
                            lighting ? state_.Get(RenderState::Ambient) : 0,
                            lighting ? state_.Get(RenderState::LocalViewer) : 0,
                            lighting ? state_.Get(RenderState::NormalizeNormals) : 0};
  float c[4];
  if (applied_.lightModel.Update(model)) {
    if (model.colorSum) {
      glEnable(GL_COLOR_SUM);
    } else {
      glDisable(GL_COLOR_SUM);
    }
    if (lighting) {
      glEnable(GL_LIGHTING);
      Rgba(model.ambient, c);
      c[3] = 1;
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);  // GL's default global ambient is 0.2, D3D's is 0
      glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, model.localViewer ? GL_TRUE : GL_FALSE);
      glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
      if (model.normalize) {
        glEnable(GL_NORMALIZE);
      } else {
        glDisable(GL_NORMALIZE);
      }
    } else {
      glDisable(GL_LIGHTING);
    }
  }
  if (!lighting) {
    // Colour material follows every colour given, lit or not: off while unlit.
    if (applied_.colorMaterialOn) {
      glDisable(GL_COLOR_MATERIAL);
      applied_.colorMaterialOn = false;
    }
    // The current colour is undefined after drawing with a colour array: always given.
    if (!layout.hasDiffuse) glColor4f(1, 1, 1, 1);  // vertices without colour are white
    return;
  }
  LightsKey lights;
  lights.view = state_.view;
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    lights.enabled[i] = state_.lightEnabled[i];
    lights.lights[i] = state_.lightEnabled[i] ? state_.lights[i] : Light{};
  }
  if (applied_.lights.Update(lights)) ApplyLights();

  // Vertex colours stand in for material colours as the material-source states say.
  GLenum colorMaterial = 0;
  if (state_.Get(RenderState::ColorVertex) && layout.hasDiffuse) {
    const bool diffuse = state_.Get(RenderState::DiffuseMaterialSource) == kMcsColor1;
    const bool ambient = state_.Get(RenderState::AmbientMaterialSource) == kMcsColor1;
    const bool emissive = state_.Get(RenderState::EmissiveMaterialSource) == kMcsColor1;
    if (diffuse && ambient) {
      colorMaterial = GL_AMBIENT_AND_DIFFUSE;
    } else if (diffuse) {
      colorMaterial = GL_DIFFUSE;
    } else if (ambient) {
      colorMaterial = GL_AMBIENT;
    } else if (emissive) {
      colorMaterial = GL_EMISSION;
    }
  }
  if (applied_.material.Update({state_.material, specular, colorMaterial})) {
    if (applied_.colorMaterialOn) glDisable(GL_COLOR_MATERIAL);
    const Material& m = state_.material;
    Color(m.diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    Color(m.ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    Color(specular ? m.specular : ColorValue{}, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    Color(m.emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
    if (colorMaterial) {
      glColorMaterial(GL_FRONT_AND_BACK, colorMaterial);
      glEnable(GL_COLOR_MATERIAL);
    }
    applied_.colorMaterialOn = colorMaterial != 0;
  }
  // The current normal is undefined after drawing with a normal array: always given.
  if (!layout.hasNormal) glNormal3f(0, 0, 0);  // no normals: only ambient and emissive light
}

void GlDevice::ApplyLights() {
  float c[4];
  // Lights are given in world space: specify them with only the view matrix loaded.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Load(state_.view);
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    const GLenum id = GL_LIGHT0 + i;
    if (!state_.lightEnabled[i]) {
      glDisable(id);
      continue;
    }
    const Light& l = state_.lights[i];
    glEnable(id);
    Color(l.diffuse, c);
    glLightfv(id, GL_DIFFUSE, c);
    Color(l.specular, c);
    glLightfv(id, GL_SPECULAR, c);
    Color(l.ambient, c);
    glLightfv(id, GL_AMBIENT, c);
    if (l.type == LightType::Directional) {
      const float dir[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};  // GL points towards the light
      glLightfv(id, GL_POSITION, dir);
      glLightf(id, GL_SPOT_CUTOFF, 180);
      glLightf(id, GL_CONSTANT_ATTENUATION, 1);
      glLightf(id, GL_LINEAR_ATTENUATION, 0);
      glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
    } else {
      const float pos[4] = {l.position.x, l.position.y, l.position.z, 1};
      glLightfv(id, GL_POSITION, pos);
      glLightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
      glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
      glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
      if (l.type == LightType::Spot) {
        const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
        glLightfv(id, GL_SPOT_DIRECTION, dir);
        glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * kRadToDeg, 0.0f, 90.0f));
        glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
      } else {
        glLightf(id, GL_SPOT_CUTOFF, 180);
      }
    }
  }
  glPopMatrix();
}

namespace {

struct CombineSource {
  GLint source, operand;
};

CombineSource SourceOf(uint32_t arg, uint32_t stage, bool alpha) {
  CombineSource s{GL_PRIMARY_COLOR, alpha ? GL_SRC_ALPHA : GL_SRC_COLOR};
  switch (arg & 0xF) {
    case kTaCurrent:
      s.source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
      break;
    case kTaTexture:
      s.source = GL_TEXTURE;
      break;
    case kTaTFactor:
      s.source = GL_CONSTANT;
      break;
    default:
      s.source = GL_PRIMARY_COLOR;
      break;  // diffuse; specular has no combiner input
  }
  const bool replicate = alpha || (arg & kTaAlphaReplicate);
  const bool complement = arg & kTaComplement;
  s.operand = replicate ? (complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                        : (complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
  return s;
}

// Sets the RGB or alpha half of a GL_COMBINE unit from a classic stage operation.
void Combine(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  const GLenum src[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                         alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                         alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
  const GLenum operand[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                             alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                             alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
  auto set = [&](int i, CombineSource s) {
    glTexEnvi(GL_TEXTURE_ENV, src[i], s.source);
    glTexEnvi(GL_TEXTURE_ENV, operand[i], s.operand);
  };
  const CombineSource a = SourceOf(arg1, stage, alpha), b = SourceOf(arg2, stage, alpha);
  GLint mode = GL_MODULATE;
  float factor = 1;
  switch (op) {
    case kTopSelectArg1:
      mode = GL_REPLACE;
      set(0, a);
      break;
    case kTopSelectArg2:
      mode = GL_REPLACE;
      set(0, b);
      break;
    case kTopModulate4x:
      factor = 2;
      [[fallthrough]];
    case kTopModulate2x:
      factor *= 2;
      [[fallthrough]];
    case kTopModulate:
      mode = GL_MODULATE;
      set(0, a);
      set(1, b);
      break;
    case kTopAdd:
      mode = GL_ADD;
      set(0, a);
      set(1, b);
      break;
    case kTopAddSigned:
      mode = GL_ADD_SIGNED;
      set(0, a);
      set(1, b);
      break;
    case kTopSubtract:
      mode = GL_SUBTRACT;
      set(0, a);
      set(1, b);
      break;
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendCurrentAlpha: {
      mode = GL_INTERPOLATE;
      set(0, a);
      set(1, b);
      const GLint weight = op == kTopBlendDiffuseAlpha   ? GL_PRIMARY_COLOR
                           : op == kTopBlendTextureAlpha ? GL_TEXTURE
                                                         : (stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS);
      set(2, {weight, GL_SRC_ALPHA});
      break;
    }
    case kTopDisable:  // only reached for alpha: pass the incoming alpha on
      mode = GL_REPLACE;
      set(0, {stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS, GL_SRC_ALPHA});
      break;
    default:
      set(0, a);
      set(1, b);
      break;
  }
  glTexEnvi(GL_TEXTURE_ENV, combine, mode);
  glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

}  // namespace

void GlDevice::ApplyTextureStages(const DrawRequest& r) {
  bool enabled = true;
  uint32_t active = 0;  // every path leaves unit 0 active
  auto select = [&](uint32_t stage) {
    if (active == stage) return;
    gl_.ActiveTexture(GL_TEXTURE0 + stage);
    active = stage;
  };
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    auto* tex = static_cast<GlTexture*>(state_.textures[stage]);
    const uint32_t colorOp = state_.Get(stage, TextureStageState::ColorOp);
    if (colorOp == kTopDisable) enabled = false;  // this and every later stage are off
    StageKey key{};
    if (!enabled || !tex) {
      // A stage without a texture passes the colour on (drawing untextured shows vertex colours).
      if (applied_.stages[stage].Update(key)) {
        select(stage);
        glDisable(GL_TEXTURE_2D);
      }
      continue;
    }
    key.texture = tex;
    const uint32_t alphaOp = state_.Get(stage, TextureStageState::AlphaOp);
    const uint32_t values[] = {colorOp,
                               state_.Get(stage, TextureStageState::ColorArg1),
                               state_.Get(stage, TextureStageState::ColorArg2),
                               alphaOp,
                               state_.Get(stage, TextureStageState::AlphaArg1),
                               state_.Get(stage, TextureStageState::AlphaArg2),
                               state_.Get(RenderState::TextureFactor),
                               state_.Get(stage, TextureStageState::MipMapLodBias),
                               0,
                               0};
    std::copy(std::begin(values), std::end(values), key.values);
    if (applied_.stages[stage].Update(key)) {
      select(stage);
      glEnable(GL_TEXTURE_2D);
      tex->Bind();
      glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, AsFloat(values[7]));
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      float c[4];
      Rgba(values[6], c);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
      Combine(false, colorOp, values[1], values[2], stage);
      Combine(true, alphaOp, values[4], values[5], stage);
    } else if (tex->NeedsUpload()) {
      select(stage);
      tex->Bind();
    }

    const uint32_t levels = tex->LevelCount();
    const uint32_t mag = state_.Get(stage, TextureStageState::MagFilter);
    const uint32_t min = state_.Get(stage, TextureStageState::MinFilter);
    const uint32_t mip = levels > 1 ? state_.Get(stage, TextureStageState::MipFilter) : kTexfNone;
    const bool minLinear = min >= kTexfLinear;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == kTexfPoint) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= kTexfLinear) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GlTexture::Params params{
        mag >= kTexfLinear ? GL_LINEAR : GL_NEAREST,
        minFilter,
        static_cast<GLint>(std::min(state_.Get(stage, TextureStageState::MaxMipLevel), levels - 1)),
        Wrap(state_.Get(stage, TextureStageState::AddressU)),
        Wrap(state_.Get(stage, TextureStageState::AddressV)),
        state_.Get(stage, TextureStageState::BorderColor)};
    if (tex->ParamsDiffer(params)) {
      select(stage);
      tex->ApplyParams(params);
    }

    // Texture transform of stage 0: 2D coordinates (u, v, 1) take the translation from row 2.
    TextureMatrixKey matrix{0, MatrixIdentity()};
    if (stage == 0 && state_.Get(0, TextureStageState::TextureTransformFlags) != 0 && !LayoutOf(r.fvf).preTransformed) {
      matrix.transformed = 1;
      matrix.matrix = state_.texture0;
      for (int c2 = 0; c2 < 4; ++c2) {
        matrix.matrix.m[3][c2] = matrix.matrix.m[2][c2];
        matrix.matrix.m[2][c2] = 0;
      }
    }
    if (applied_.textureMatrix[stage].Update(matrix)) {
      select(stage);
      glMatrixMode(GL_TEXTURE);
      Load(matrix.matrix);
      glMatrixMode(GL_MODELVIEW);
    }
  }
  select(0);
}

void GlDevice::ApplyStates(const DrawRequest& r) {
  const bool preTransformed = LayoutOf(r.fvf).preTransformed;
  const Viewport& vp = state_.viewport;
  if (applied_.viewport.Update({vp, params_.backBufferHeight})) {
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(params_.backBufferHeight - vp.y - vp.height),
               static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
  }
  ApplyRasterStates();
  ApplyTransforms(preTransformed);
  ApplyLighting(r, preTransformed);
  ApplyTextureStages(r);
}

void GlDevice::ApplyRasterStates() {
  RasterKey key;
  const RenderState used[] = {RenderState::ZEnable,          RenderState::ZFunc,     RenderState::ZWriteEnable,
                              RenderState::AlphaBlendEnable, RenderState::SrcBlend,  RenderState::DestBlend,
                              RenderState::AlphaTestEnable,  RenderState::AlphaFunc, RenderState::AlphaRef,
                              RenderState::CullMode,         RenderState::FillMode,  RenderState::ShadeMode,
                              RenderState::DitherEnable,     RenderState::PointSize};
  static_assert(std::size(used) == std::size(RasterKey{}.values));
  for (size_t i = 0; i < std::size(used); ++i) key.values[i] = state_.Get(used[i]);
  if (!applied_.raster.Update(key)) return;
  glDisable(GL_SCISSOR_TEST);

  if (state_.Get(RenderState::ZEnable)) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(state_.Get(RenderState::ZFunc)));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(state_.Get(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  if (state_.Get(RenderState::AlphaBlendEnable)) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(state_.Get(RenderState::SrcBlend)), BlendFactor(state_.Get(RenderState::DestBlend)));
  } else {
    glDisable(GL_BLEND);
  }
  if (state_.Get(RenderState::AlphaTestEnable)) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(CompareFunc(state_.Get(RenderState::AlphaFunc)), (state_.Get(RenderState::AlphaRef) & 0xFF) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  // Front faces are clockwise on screen; culling "counter-clockwise" removes the back faces.
  switch (state_.Get(RenderState::CullMode)) {
    case kCullCcw:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
      break;
    case kCullCw:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_FRONT);
      break;
    default:
      glDisable(GL_CULL_FACE);
      break;
  }
  switch (state_.Get(RenderState::FillMode)) {
    case kFillPoint:
      glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
      break;
    case kFillWireframe:
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      break;
    default:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      break;
  }
  glShadeModel(state_.Get(RenderState::ShadeMode) == kShadeFlat ? GL_FLAT : GL_SMOOTH);
  if (state_.Get(RenderState::DitherEnable)) {
    glEnable(GL_DITHER);
  } else {
    glDisable(GL_DITHER);
  }
  glDisable(GL_FOG);
  glPointSize(std::clamp(AsFloat(state_.Get(RenderState::PointSize)), 1.0f, 64.0f));
}

void GlDevice::BindArrays(const DrawRequest& r) {
  const Layout l = LayoutOf(r.fvf);
  const auto stride = static_cast<GLsizei>(r.stride);
  const uint8_t* base = r.vertices;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, base);  // pre-transformed rhw is not needed with w = 1
  if (l.hasNormal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, base + l.normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  if (l.hasDiffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.diffuse);  // 0xAARRGGBB in memory order
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  if (l.hasSpecular) {
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    gl_.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.specular);
  } else {
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  }
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    gl_.ClientActiveTexture(GL_TEXTURE0 + stage);
    const uint32_t set = state_.Get(stage, TextureStageState::TexCoordIndex) & 0xFFFF;
    if (set < l.texSets) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, stride, base + l.tex + set * 8);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  gl_.ClientActiveTexture(GL_TEXTURE0);
}

HResult GlDevice::Draw(HResult resolved, const DrawRequest& r) {
  if (resolved != kOk) return resolved == kFalse ? kOk : resolved;
  if (!inScene_) return kInvalidCall;
  if (!MakeCurrent()) return kDeviceLost;
  if (!applied_.framebuffer) {  // only Present and ReadBackBuffer bind others, and they bind it back
    gl_.BindFramebuffer(GL_FRAMEBUFFER, Target());
    applied_.framebuffer = true;
  }
  unshown_ = true;
  ApplyStates(r);
  BindArrays(r);
  const GLenum mode = Primitive(r.type);
  if (r.indices) {
    glDrawElements(mode, static_cast<GLsizei>(r.indexCount),
                   r.indexFormat == Format::Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, r.indices);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(r.vertexCount));
  }
  if (applied_.colorMaterialOn) applied_.material.valid = false;  // the vertex colours went into the material
  return kOk;
}

HResult GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) {
  DrawRequest r;
  return Draw(ResolveDrawPrimitive(state_, type, startVertex, count, &r), r);
}

HResult GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                       uint32_t count) {
  DrawRequest r;
  return Draw(ResolveDrawIndexedPrimitive(state_, type, minIndex, numVertices, startIndex, count, &r), r);
}

HResult GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
  DrawRequest r;
  return Draw(ResolveDrawPrimitiveUP(state_, type, count, vertices, stride, &r), r);
}

HResult GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t count,
                                         const void* indices, Format indexFormat, const void* vertices,
                                         uint32_t stride) {
  DrawRequest r;
  return Draw(ResolveDrawIndexedPrimitiveUP(state_, type, minIndex, numVertices, count, indices, indexFormat, vertices,
                                            stride, &r),
              r);
}

HResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                Pool pool, std::unique_ptr<Texture>* out) {
  GlFormat f{};
  if (!out || !GlFormatOf(format, &f) || (usage & (kUsageRenderTarget | kUsageDepthStencil))) return kInvalidCall;
  if (HResult hr = MemoryTexture::Validate(width, height, format); Failed(hr)) return hr;
  if (width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return kInvalidCall;
  *out = std::make_unique<GlTexture>(tracker_, link_, width, height, levels, usage, format, pool);
  return kOk;
}

HResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                     std::unique_ptr<VertexBuffer>* out) {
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
  dst->UploadAndRelease();
  return kOk;
}

HResult GlDevice::ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height) {
  if (!pixels || width != params_.backBufferWidth || height != params_.backBufferHeight) return kInvalidCall;
  if (!MakeCurrent()) return kDeviceLost;
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, Target());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               rows.data());
  const bool opaque = params_.backBufferFormat != Format::A8R8G8B8;
  for (uint32_t y = 0; y < height; ++y) {  // GL rows run bottom-up
    const uint32_t* src = rows.data() + static_cast<size_t>(height - 1 - y) * width;
    uint32_t* dst = pixels + static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) dst[x] = opaque ? (src[x] | 0xFF000000u) : src[x];
  }
  gl_.BindFramebuffer(GL_FRAMEBUFFER, Target());
  return kOk;
}

}  // namespace platform
