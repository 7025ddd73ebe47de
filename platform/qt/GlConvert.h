#pragma once
// Conversions from the classic device's formats, colours and vertex layouts to GL's, shared by
// the GL device's files.
#include <cstdint>

#include "platform/gfx/GfxTypes.h"
#include "platform/qt/GlFunctions.h"

namespace platform::gl {

struct GlFormat {
  GLint internal;
  GLenum format, type;
};

// These pairs read back bit-exactly (measured on Mesa): notably RGB565 needs GL_RGB565, not GL_RGB5.
inline bool GlFormatOf(gfx::Format f, GlFormat* out) {
  using gfx::Format;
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

inline void Rgba(uint32_t argb, float* out) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

// Byte offsets of the parts of a vertex.
struct Layout {
  uint32_t normal = 0, diffuse = 0, specular = 0, tex = 0;
  bool hasNormal = false, hasDiffuse = false, hasSpecular = false, preTransformed = false;
  uint32_t texSets = 0;
};

inline Layout LayoutOf(uint32_t fvf) {
  using namespace gfx;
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

}  // namespace platform::gl
