// The GL device's life: context and back buffer, reset, scene brackets, clear, present and
// read-back. Render-state translation is in GlRenderStates.cpp, draws in GlDrawing.cpp,
// textures and buffers in GlResources.cpp.
#include "platform/qt/GlDevice.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/GlConvert.h"

namespace platform {

using namespace gfx;

bool GlLink::MakeCurrent() const {
  if (!context || !surface) return false;
  if (QOpenGLContext::currentContext() == context && context->surface() == surface) return true;
  return context->makeCurrent(surface);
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
  // A window presents at the pace the window system was started with (once per refresh, or
  // unthrottled for benchmarks); full screen always once per refresh.
  if (!params.windowed) format.setSwapInterval(1);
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
    const QSize s = WindowPixels();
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
  const QSize s = WindowPixels();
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
  gl::Rgba(color, c);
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
