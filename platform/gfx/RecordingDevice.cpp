/*
 * Stands in for a graphics device by keeping its state in state_ and logging what is drawn.
 * Setters change state_, and each draw is first turned into a DrawRequest by a Resolve function
 * and then copied by Record together with the state of that moment. calls_ holds the order of
 * events, with indices into draws_ and clears_ for the details. Draws are accepted only between
 * BeginScene and EndScene, and Present only outside them. Resources share tracker_ with the
 * device, so their destruction reaches state_ while the device lives.
 */
#include "platform/gfx/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace gfx {

// Returns 0 when the four bytes don't lie fully inside the copied data, which includes draws
// recorded with vertex copying off. With stride 20, vertex 2 at offset 16 reads bytes 56 to 59.
// memcpy is used because the position need not be aligned for a float.
float RecordedDraw::VertexFloat(uint32_t i, uint32_t offset) const {
  float f = 0;
  const size_t at = static_cast<size_t>(i) * stride + offset;
  if (at + sizeof f <= vertices.size()) std::memcpy(&f, vertices.data() + at, sizeof f);
  return f;
}

uint32_t RecordedDraw::VertexDword(uint32_t i, uint32_t offset) const {
  uint32_t v = 0;
  const size_t at = static_cast<size_t>(i) * stride + offset;
  if (at + sizeof v <= vertices.size()) std::memcpy(&v, vertices.data() + at, sizeof v);
  return v;
}

RecordingDevice::RecordingDevice(PresentParameters& params, const DeviceCaps& caps, uint32_t textureMemory,
                                 DisplayMode displayMode, WindowSizeQuery windowSize)
    : caps_(caps),
      textureMemory_(textureMemory),
      displayMode_(displayMode),
      windowSize_(std::move(windowSize)),
      tracker_(std::make_shared<ResourceTracker>()) {
  // Fills in the caller's struct as well, so the caller sees the final sizes. windowSize_ and
  // displayMode_ must be set by now, and the state and back buffer below depend on the completed
  // sizes.
  CompleteParameters(params);
  params_ = params;
  state_.Reset(params_.backBufferWidth, params_.backBufferHeight);
  // The callback captures this, which is why the destructor has to clear it: resources hold the
  // tracker too and may be destroyed after the device.
  tracker_->onDestroy = [this](const void* resource) { state_.Forget(resource); };
  ResizeBackBuffer();
}

RecordingDevice::~RecordingDevice() { tracker_->onDestroy = nullptr; }

void RecordingDevice::CompleteParameters(PresentParameters& params) const {
  // Only the sides that are 0 are replaced. A request of 0x300 for a window of 800x600 becomes
  // 800x300. If the query is missing, fails or reports an empty side, the fixed defaults below
  // apply, as they do in full screen.
  if (params.windowed && (params.backBufferWidth == 0 || params.backBufferHeight == 0)) {
    uint32_t w = 0, h = 0;
    if (windowSize_ && windowSize_(params.deviceWindow, &w, &h) && w && h) {
      if (params.backBufferWidth == 0) params.backBufferWidth = w;
      if (params.backBufferHeight == 0) params.backBufferHeight = h;
    }
  }
  if (params.backBufferWidth == 0) params.backBufferWidth = 640;
  if (params.backBufferHeight == 0) params.backBufferHeight = 480;
  if (params.backBufferFormat == Format::Unknown && params.windowed) params.backBufferFormat = displayMode_.format;
}

void RecordingDevice::ResizeBackBuffer() {
  // Discards the old picture and sets each pixel to the same start value. params_ must already
  // hold the new size.
  backBuffer_.assign(static_cast<size_t>(params_.backBufferWidth) * params_.backBufferHeight, 0xFF000000u);
}

HResult RecordingDevice::Reset(PresentParameters& params) {
  // Logged before the checks, so refused attempts show up in the call list too, while resetCount_
  // counts only the successful ones.
  calls_.push_back({CallKind::Reset});
  if (Failed(resetResult_)) return resetResult_;
  // A lost device refuses the reset, but kDeviceNotReset lets it through. Up to here neither
  // params nor the device state has been changed.
  if (cooperativeLevel_ == kDeviceLost) return kDeviceLost;
  CompleteParameters(params);
  params_ = params;
  if (!params_.windowed)
    displayMode_ = {params_.backBufferWidth, params_.backBufferHeight, 0, params_.backBufferFormat};
  state_.Reset(params_.backBufferWidth, params_.backBufferHeight);
  ResizeBackBuffer();
  inScene_ = false;
  cooperativeLevel_ = kOk;
  ++resetCount_;
  return kOk;
}

HResult RecordingDevice::Present() {
  // Tested before the scene check, so a lost device answers kDeviceLost even with a scene open.
  // Refused presents are not logged.
  if (cooperativeLevel_ != kOk) return kDeviceLost;
  if (inScene_) return kInvalidCall;
  calls_.push_back({CallKind::Present});
  ++presentCount_;
  return kOk;
}

HResult RecordingDevice::GetDeviceCaps(DeviceCaps* caps) {
  if (!caps) return kInvalidCall;
  *caps = caps_;
  return kOk;
}

HResult RecordingDevice::GetDisplayMode(DisplayMode* mode) {
  if (!mode) return kInvalidCall;
  *mode = displayMode_;
  return kOk;
}

HResult RecordingDevice::SetViewport(const Viewport& vp) {
  return state_.SetViewport(vp, params_.backBufferWidth, params_.backBufferHeight);
}

HResult RecordingDevice::GetViewport(Viewport* vp) {
  if (!vp) return kInvalidCall;
  *vp = state_.viewport;
  return kOk;
}

HResult RecordingDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                               uint32_t stencil) {
  if ((flags & (kClearTarget | kClearZBuffer | kClearStencil)) == 0 || (rectCount && !rects)) return kInvalidCall;
  // Copies the viewport and rectangles now, so later changes by the caller don't alter the record.
  // Depth and stencil values are only recorded, as there is no buffer for them.
  RecordedClear c{flags, color, z, stencil, {}, state_.viewport};
  if (rects) c.rects.assign(rects, rects + rectCount);
  if (flags & kClearTarget) {
    const Viewport& vp = state_.viewport;
    // Clips to the viewport before writing: with a viewport from x 100 to 300, a rectangle from 50
    // to 150 fills 100 to 149. A rectangle that is empty after clipping writes nothing. There is
    // no separate clip to the back buffer, so the viewport must lie inside it.
    auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
      // Clears never leave the viewport.
      l = std::max<int32_t>(l, vp.x);
      t = std::max<int32_t>(t, vp.y);
      r = std::min<int32_t>(r, vp.x + vp.width);
      b = std::min<int32_t>(b, vp.y + vp.height);
      for (int32_t y = t; y < b; ++y) {
        for (int32_t x = l; x < r; ++x) backBuffer_[static_cast<size_t>(y) * params_.backBufferWidth + x] = color;
      }
    };
    if (c.rects.empty()) {
      fill(vp.x, vp.y, vp.x + vp.width, vp.y + vp.height);
    } else {
      for (const Rect& r : c.rects) fill(r.left, r.top, r.right, r.bottom);
    }
  }
  // The size before the push is the index the new clear will get, so this line must come before
  // the move into clears_.
  calls_.push_back({CallKind::Clear, clears_.size()});
  clears_.push_back(std::move(c));
  return kOk;
}

HResult RecordingDevice::BeginScene() {
  if (inScene_) return kInvalidCall;
  inScene_ = true;
  calls_.push_back({CallKind::BeginScene});
  return kOk;
}

HResult RecordingDevice::EndScene() {
  if (!inScene_) return kInvalidCall;
  inScene_ = false;
  calls_.push_back({CallKind::EndScene});
  return kOk;
}

HResult RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
  // Null passes and unbinds the stage. Textures of another implementation are refused, because
  // UpdateTexture and the records work with MemoryTexture.
  if (texture && !dynamic_cast<MemoryTexture*>(texture)) return kInvalidCall;
  return state_.SetTexture(stage, texture);
}

HResult RecordingDevice::SetMaterial(const Material& material) {
  state_.material = material;
  return kOk;
}

HResult RecordingDevice::GetMaterial(Material* material) {
  if (!material) return kInvalidCall;
  *material = state_.material;
  return kOk;
}

HResult RecordingDevice::SetVertexShader(uint32_t fvf) {
  if (FvfStride(fvf) == 0) return kInvalidCall;
  state_.fvf = fvf;
  return kOk;
}

HResult RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) {
  if (stream != 0 || (vb && !dynamic_cast<MemoryVertexBuffer*>(vb))) return kInvalidCall;
  state_.stream = vb;
  state_.streamStride = stride;
  return kOk;
}

HResult RecordingDevice::SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) {
  if (ib && !dynamic_cast<MemoryIndexBuffer*>(ib)) return kInvalidCall;
  state_.indices = ib;
  state_.baseVertexIndex = baseVertexIndex;
  return kOk;
}

HResult RecordingDevice::Record(HResult resolved, const DrawRequest& r) {
  // kFalse is reported to the caller as success but leaves no record. This comes before the scene
  // check, so such a draw succeeds outside a scene as well.
  if (resolved != kOk) return resolved == kFalse ? kOk : resolved;
  if (!inScene_) return kInvalidCall;
  RecordedDraw d;
  d.source = r.source;
  d.type = r.type;
  d.primitiveCount = r.primitiveCount;
  d.fvf = r.fvf;
  d.stride = r.stride;
  if (recordVertexData_) {
    // The request points at memory of the caller or of a buffer, which may change after the draw,
    // so the bytes are copied. Indices are widened to 32 bits whatever their source format.
    d.vertices.assign(r.vertices, r.vertices + static_cast<size_t>(r.vertexCount) * r.stride);
    d.indices.resize(r.indexCount);
    for (uint32_t i = 0; i < r.indexCount; ++i) d.indices[i] = r.Index(i);
  }
  // Textures are copied as bare pointers. Once a texture is destroyed, its entry in an old record
  // may only be compared, not followed.
  d.textures = state_.textures;
  d.renderStates = state_.renderStates;
  d.stageStates = state_.stageStates;
  d.world = state_.world;
  d.view = state_.view;
  d.projection = state_.projection;
  d.light0Enabled = state_.lightEnabled[0];
  d.material = state_.material;
  d.viewport = state_.viewport;
  calls_.push_back({CallKind::Draw, draws_.size()});
  draws_.push_back(std::move(d));
  return kOk;
}

HResult RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  DrawRequest r;
  // Record takes r by reference, so its body sees the request after the Resolve call has filled
  // it.
  return Record(ResolveDrawPrimitive(state_, type, startVertex, primitiveCount, &r), r);
}

HResult RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                              uint32_t startIndex, uint32_t primitiveCount) {
  DrawRequest r;
  return Record(ResolveDrawIndexedPrimitive(state_, type, minIndex, numVertices, startIndex, primitiveCount, &r), r);
}

HResult RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                         uint32_t stride) {
  DrawRequest r;
  return Record(ResolveDrawPrimitiveUP(state_, type, primitiveCount, vertices, stride, &r), r);
}

HResult RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                                uint32_t primitiveCount, const void* indices, Format indexFormat,
                                                const void* vertices, uint32_t stride) {
  DrawRequest r;
  return Record(ResolveDrawIndexedPrimitiveUP(state_, type, minIndex, numVertices, primitiveCount, indices, indexFormat,
                                              vertices, stride, &r),
                r);
}

HResult RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                       Pool pool, std::unique_ptr<Texture>* out) {
  if (!out) return kInvalidCall;
  if (HResult hr = MemoryTexture::Validate(width, height, format); Failed(hr)) return hr;
  // A limit of 0 in the caps means no limit here, though Validate still stops at 16384.
  if (width > caps_.maxTextureWidth && caps_.maxTextureWidth) return kInvalidCall;
  if (height > caps_.maxTextureHeight && caps_.maxTextureHeight) return kInvalidCall;
  *out = std::make_unique<MemoryTexture>(tracker_, width, height, levels, usage, format, pool);
  return kOk;
}

HResult RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t /*usage*/, uint32_t fvf, Pool pool,
                                            std::unique_ptr<VertexBuffer>* out) {
  // An fvf of 0 is accepted for a buffer without a declared vertex layout, but a nonzero one must
  // have a known stride.
  if (!out || length == 0 || (fvf && FvfStride(fvf) == 0)) return kInvalidCall;
  *out = std::make_unique<MemoryVertexBuffer>(tracker_, length, fvf, pool);
  return kOk;
}

HResult RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t /*usage*/, Format format, Pool pool,
                                           std::unique_ptr<IndexBuffer>* out) {
  if (!out || length == 0 || (format != Format::Index16 && format != Format::Index32)) return kInvalidCall;
  *out = std::make_unique<MemoryIndexBuffer>(tracker_, length, format, pool);
  return kOk;
}

HResult RecordingDevice::UpdateTexture(Texture* source, Texture* destination) {
  auto* src = dynamic_cast<MemoryTexture*>(source);
  auto* dst = dynamic_cast<MemoryTexture*>(destination);
  // Copies go only from system memory to the default pool. CopyFrom then checks format, size and
  // locks.
  if (!src || !dst || src->GetPool() != Pool::SystemMem || dst->GetPool() != Pool::Default) return kInvalidCall;
  return dst->CopyFrom(*src);
}

HResult RecordingDevice::ReadBackBuffer(uint32_t* pixels, uint32_t width, uint32_t height) {
  // The size must match exactly, and pixels must have room for width times height values.
  if (!pixels || width != params_.backBufferWidth || height != params_.backBufferHeight) return kInvalidCall;
  std::memcpy(pixels, backBuffer_.data(), backBuffer_.size() * sizeof(uint32_t));
  return kOk;
}

// The three lists are emptied together because calls_ holds indices into the others. The present
// and reset counts keep running.
void RecordingDevice::ClearRecords() {
  calls_.clear();
  draws_.clear();
  clears_.clear();
}

std::string RecordingDevice::CallSequence() const {
  // Indexed by the value of CallKind, so the names must stay in the order of that enum.
  static const char* const kNames[] = {"Clear", "BeginScene", "EndScene", "Draw", "Present", "Reset"};
  std::string s;
  for (const RecordedCall& c : calls_) {
    if (!s.empty()) s += ' ';
    s += kNames[static_cast<int>(c.kind)];
  }
  return s;
}

}  // namespace gfx
