#pragma once
// Textures and buffers kept in ordinary memory. The recording device uses them as they are; the
// OpenGL device derives from them and uploads a level when it is unlocked.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"

namespace gfx {

// Shared between a device and the resources it created, so a resource that outlives its device
// (or a device that outlives its resources) never calls into freed memory.
struct ResourceTracker {
  std::function<void(const void*)> onDestroy;  // cleared when the device goes away
  uint32_t liveDefaultPool = 0;
  uint32_t liveResources = 0;
};

class TrackedResource {
 public:
  // identity is the address the device knows the resource by (its Texture*/VertexBuffer*...).
  TrackedResource(std::shared_ptr<ResourceTracker> tracker, Pool pool, const void* identity);
  virtual ~TrackedResource();
  TrackedResource(const TrackedResource&) = delete;
  TrackedResource& operator=(const TrackedResource&) = delete;
  Pool GetPool() const { return pool_; }

 private:
  std::shared_ptr<ResourceTracker> tracker_;
  Pool pool_;
  const void* identity_;
};

class MemoryTexture : public Texture, public TrackedResource {
 public:
  struct Level {
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> bytes;  // empty while a backend holds the only copy (see ReleaseLevel)
    bool locked = false;
  };

  // levels 0 = full chain. Returns kInvalidCall for an empty size or a format without a size.
  static HResult Validate(uint32_t width, uint32_t height, Format format);
  MemoryTexture(std::shared_ptr<ResourceTracker> tracker, uint32_t width, uint32_t height, uint32_t levels,
                uint32_t usage, Format format, Pool pool);

  uint32_t LevelCount() const override { return static_cast<uint32_t>(levels_.size()); }
  HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const override;
  HResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  HResult UnlockRect(uint32_t level) override;

  Format GetFormat() const { return format_; }
  const Level& GetLevel(uint32_t level) const { return levels_[level]; }
  // Copies every level of source whose size matches (same format and top-level size required).
  HResult CopyFrom(const MemoryTexture& source);

 protected:
  virtual void OnLevelChanged(uint32_t /*level*/) {}
  // A backend that keeps the texels itself may drop the memory copy of a level; the next lock
  // asks it to fill `bytes` (pitch x height) again and fails when it cannot.
  void ReleaseLevel(uint32_t level) { std::vector<uint8_t>().swap(levels_[level].bytes); }
  virtual bool RestoreLevel(uint32_t /*level*/, std::vector<uint8_t>* /*bytes*/) { return false; }

 private:
  Format format_;
  uint32_t usage_;
  std::vector<Level> levels_;
};

class MemoryVertexBuffer : public VertexBuffer, public TrackedResource {
 public:
  MemoryVertexBuffer(std::shared_ptr<ResourceTracker> tracker, uint32_t length, uint32_t fvf, Pool pool);
  uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t FvfFormat() const override { return fvf_; }
  HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
  HResult Unlock() override;
  const uint8_t* Data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t fvf_;
  bool locked_ = false;
};

class MemoryIndexBuffer : public IndexBuffer, public TrackedResource {
 public:
  MemoryIndexBuffer(std::shared_ptr<ResourceTracker> tracker, uint32_t length, Format format, Pool pool);
  uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
  HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
  HResult Unlock() override;
  const uint8_t* Data() const { return bytes_.data(); }
  Format GetFormat() const { return format_; }

 private:
  std::vector<uint8_t> bytes_;
  Format format_;
  bool locked_ = false;
};

}  // namespace gfx
