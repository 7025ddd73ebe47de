#pragma once
// The GL device's texture: texels in memory (for locking) and a GL texture object refreshed
// from the changed levels when it is next drawn with.
#include <QOpenGLContext>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/MemoryResources.h"
#include "platform/qt/GlConvert.h"
#include "platform/qt/GlDevice.h"

namespace platform {

class GlTexture : public gfx::MemoryTexture {
 public:
  GlTexture(std::shared_ptr<gfx::ResourceTracker> tracker, std::shared_ptr<GlLink> link, uint32_t w, uint32_t h,
            uint32_t levels, uint32_t usage, gfx::Format f, gfx::Pool pool)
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
    gl::Rgba(p.border, c);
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
    const gfx::Format f = GetFormat();
    if (GetPool() != gfx::Pool::Default || f == gfx::Format::X8R8G8B8 || f == gfx::Format::X1R5G5B5 ||
        !link_->MakeCurrent())
      return;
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
    gl::GlFormat f{};
    gl::GlFormatOf(GetFormat(), &f);
    bytes->assign(static_cast<size_t>(l.pitch) * l.height, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH,
                  static_cast<GLint>(l.pitch / static_cast<int32_t>(gfx::BytesPerPixel(GetFormat()))));
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, bytes->data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
  }

 private:
  // Sends the changed levels to the bound texture object.
  void Upload() {
    gl::GlFormat f{};
    gl::GlFormatOf(GetFormat(), &f);
    for (uint32_t i = 0; i < LevelCount(); ++i) {
      if (!dirty_[i]) continue;
      const Level& l = GetLevel(i);
      const uint32_t bpp = gfx::BytesPerPixel(GetFormat());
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

}  // namespace platform
