/*
 * Keeps texels, vertices and indices in plain byte vectors and hands out pointers into them
 * between a lock and its unlock. Construction and destruction adjust the counts in the shared
 * tracker, and destruction also reports the resource's address through onDestroy. A texture level
 * goes through LockRect, UnlockRect and then OnLevelChanged, where a backend can pick up the new
 * texels. If the backend drops the bytes of a level, the next LockRect asks for them again through
 * RestoreLevel.
 */
#include "platform/gfx/MemoryResources.h"

#include <algorithm>
#include <cstring>

namespace gfx {

// A null tracker is accepted, and then nothing is counted. The body reads tracker_ because the
// parameter has already been moved from.
TrackedResource::TrackedResource(std::shared_ptr<ResourceTracker> tracker, Pool pool, const void* identity)
    : tracker_(std::move(tracker)), pool_(pool), identity_(identity) {
  if (!tracker_) return;
  ++tracker_->liveResources;
  if (pool_ == Pool::Default) ++tracker_->liveDefaultPool;
}

// Runs when the derived part is already gone, so onDestroy may use identity_ only as an address to
// compare.
TrackedResource::~TrackedResource() {
  if (!tracker_) return;
  --tracker_->liveResources;
  if (pool_ == Pool::Default) --tracker_->liveDefaultPool;
  if (tracker_->onDestroy) tracker_->onDestroy(identity_);
}

HResult MemoryTexture::Validate(uint32_t width, uint32_t height, Format format) {
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || BytesPerPixel(format) == 0) {
    return kInvalidCall;
  }
  return kOk;
}

MemoryTexture::MemoryTexture(std::shared_ptr<ResourceTracker> tracker, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t usage, Format format, Pool pool)
    : TrackedResource(std::move(tracker), pool, static_cast<Texture*>(this)), format_(format), usage_(usage) {
  // Halves both sides until each is 1, so 256x64 gives 9 levels, the last three of them 1 texel
  // high.
  uint32_t fullChain = 1;
  for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    ++fullChain;
  }
  const uint32_t count = (levels == 0 || levels > fullChain) ? fullChain : levels;
  const uint32_t bpp = BytesPerPixel(format);
  levels_.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    Level& l = levels_[i];
    l.width = std::max(1u, width >> i);
    l.height = std::max(1u, height >> i);
    // Rows are padded to four bytes, so code that ignores the pitch shows up in tests.
    l.pitch = static_cast<int32_t>((l.width * bpp + 3) & ~3u);
    // At two bytes per pixel, a row of 3 texels needs 6 bytes and gets a pitch of 8.
    l.bytes.assign(static_cast<size_t>(l.pitch) * l.height, 0);
  }
}

HResult MemoryTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= levels_.size() || !desc) return kInvalidCall;
  desc->format = format_;
  desc->pool = GetPool();
  desc->usage = usage_;
  desc->width = levels_[level].width;
  desc->height = levels_[level].height;
  return kOk;
}

HResult MemoryTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t /*flags*/) {
  if (level >= levels_.size() || !locked) return kInvalidCall;
  Level& l = levels_[level];
  if (l.locked) return kInvalidCall;
  size_t offset = 0;
  if (rect) {
    // Left and top must be at least 0 and right and bottom greater than them, so the casts to
    // unsigned never see a negative value.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<uint32_t>(rect->right) > l.width || static_cast<uint32_t>(rect->bottom) > l.height) {
      return kInvalidCall;
    }
    offset = static_cast<size_t>(rect->top) * l.pitch + static_cast<size_t>(rect->left) * BytesPerPixel(format_);
  }
  // Restoring may reallocate the vector, so the pointer is taken only afterwards. On failure the
  // level stays unlocked.
  if (l.bytes.empty() && !RestoreLevel(level, &l.bytes)) return kDeviceLost;
  l.locked = true;
  locked->pitch = l.pitch;
  locked->bits = l.bytes.data() + offset;
  return kOk;
}

HResult MemoryTexture::UnlockRect(uint32_t level) {
  if (level >= levels_.size() || !levels_[level].locked) return kInvalidCall;
  levels_[level].locked = false;
  // The flag is cleared first, so an override finds the level unlocked. The hook runs after each
  // successful unlock, even if nothing was written.
  OnLevelChanged(level);
  return kOk;
}

HResult MemoryTexture::CopyFrom(const MemoryTexture& source) {
  if (source.format_ != format_ || source.levels_.empty() || source.levels_[0].width != levels_[0].width ||
      source.levels_[0].height != levels_[0].height || source.levels_.size() < levels_.size()) {
    return kInvalidCall;
  }
  // All levels are checked before the first one is written, so a refused copy changes nothing.
  // Extra levels in source are ignored.
  for (uint32_t i = 0; i < levels_.size(); ++i) {
    if (levels_[i].locked || source.levels_[i].locked || source.levels_[i].bytes.empty()) return kInvalidCall;
  }
  for (uint32_t i = 0; i < levels_.size(); ++i) {
    // Equal format and size give equal pitch, so the rows line up and the whole vector can be
    // copied.
    levels_[i].bytes = source.levels_[i].bytes;
    OnLevelChanged(i);
  }
  return kOk;
}

namespace {
HResult LockRange(std::vector<uint8_t>& bytes, bool& locked, uint32_t offset, uint32_t size, void** data) {
  if (!data || locked || offset > bytes.size()) return kInvalidCall;
  // Size 0 means the rest of the buffer: offset 16 in 64 bytes locks 48. The next check subtracts
  // instead of adding offset and size, which could overflow.
  if (size == 0) size = static_cast<uint32_t>(bytes.size()) - offset;
  if (size > bytes.size() - offset) return kInvalidCall;
  locked = true;
  *data = bytes.data() + offset;
  return kOk;
}
}  // namespace

MemoryVertexBuffer::MemoryVertexBuffer(std::shared_ptr<ResourceTracker> tracker, uint32_t length, uint32_t fvf,
                                       Pool pool)
    : TrackedResource(std::move(tracker), pool, static_cast<VertexBuffer*>(this)), bytes_(length, 0), fvf_(fvf) {}

HResult MemoryVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t /*flags*/) {
  return LockRange(bytes_, locked_, offset, size, data);
}

HResult MemoryVertexBuffer::Unlock() {
  if (!locked_) return kInvalidCall;
  locked_ = false;
  return kOk;
}

MemoryIndexBuffer::MemoryIndexBuffer(std::shared_ptr<ResourceTracker> tracker, uint32_t length, Format format,
                                     Pool pool)
    : TrackedResource(std::move(tracker), pool, static_cast<IndexBuffer*>(this)), bytes_(length, 0), format_(format) {}

HResult MemoryIndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t /*flags*/) {
  return LockRange(bytes_, locked_, offset, size, data);
}

HResult MemoryIndexBuffer::Unlock() {
  if (!locked_) return kInvalidCall;
  locked_ = false;
  return kOk;
}

}  // namespace gfx
