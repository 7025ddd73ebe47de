#pragma once
// Text from a glyph atlas: characters 32..255 of a font rendered once into an A4R4G4B4 texture,
// drawn either on the screen with pre-transformed quads or as quads in a caller's 3D vertices.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"

namespace font {
class GlyphAtlasRasterizer;
}

// The vertex layout BuildGlyphQuads writes into (24 bytes, like the widget vertices).
struct GlyphQuadVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(GlyphQuadVertex) == 24);

class CFontTexture {
 public:
  static constexpr int kFirstChar = 32;
  static constexpr int kCharCount = 224;
  static constexpr int kBatchGlyphs = 100;
  // Flags of DrawScreenText.
  static constexpr uint32_t kLinearFilter = 1u << 2;
  static uint32_t BoxFlags(uint32_t margin, uint32_t alpha) { return (margin & 0xFF) << 16 | (alpha & 0xFF) << 24; }

  // The atlas is rasterised by the platform's font renderer. pixelScale: device pixels per layout
  // pixel; the glyphs are rasterised that much larger (never stretched up on the screen), and
  // screen text keeps the size it has at 1 in layout pixels.
  CFontTexture(const char* face, uint32_t pointSize, int weight, bool italic, gfx::Device* device,
               void* unused = nullptr, float pixelScale = 1.0f);
  // With a given rasteriser (tests).
  CFontTexture(const char* face, uint32_t pointSize, int weight, bool italic, gfx::Device* device, void* unused,
               font::GlyphAtlasRasterizer& rasterizer, float pixelScale = 1.0f);
  ~CFontTexture();
  CFontTexture(const CFontTexture&) = delete;
  CFontTexture& operator=(const CFontTexture&) = delete;

  // x, y: top-left of the first glyph in screen pixels; colour 0xAARRGGBB. Line feeds start a
  // new line; other characters below 32 draw nothing. Returns kFail without a device.
  HResult DrawScreenText(float x, float y, uint32_t colour, const char* text, uint32_t flags);
  // Four vertices per character (top-left, bottom-left, top-right, bottom-right; y up) scaled so
  // the glyph height is `height`; writes x, y, u, v only. *count: in, room in characters; out,
  // characters written.
  void BuildGlyphQuads(float x, float y, float height, GlyphQuadVertex* vertices, const char* text,
                       uint32_t* count) const;
  // Height of the space character's atlas rectangle, in atlas pixels.
  int LineHeight() const;

  bool HasTexture() const { return texture_ != nullptr; }
  // The size the glyphs were rasterised at: the one asked for times the pixel scale, less what
  // did not fit the atlas.
  uint32_t PointSize() const { return pointSize_; }
  float PixelScale() const { return pixelScale_; }
  uint32_t AtlasWidth() const { return atlasWidth_; }
  float TextScale() const { return textScale_; }
  float GlyphHeightRatio() const { return glyphHeightRatio_; }
  // Atlas rectangle (left, top, right, bottom) and texture coordinates of a character >= 32.
  const int16_t* GlyphRect(unsigned char c) const { return rects_[c - kFirstChar]; }
  const float* GlyphCoords(unsigned char c) const { return coords_[c - kFirstChar]; }
  const std::vector<uint16_t>& AtlasImage() const { return atlas_; }
  gfx::Texture* Texture() const { return texture_.get(); }

 private:
  void Build(const char* face, int weight, bool italic, font::GlyphAtlasRasterizer& r);
  // Whether all characters fit an atlas of that side at the current point size.
  bool Fits(font::GlyphAtlasRasterizer& r, int side);
  void CreateTexture();
  void FlushQuads(uint32_t quads);
  void DrawBox(float left, float top, float right, float bottom, uint32_t alpha);

  char face_[80] = {};
  uint32_t pointSize_;
  float pixelScale_ = 1.0f;
  void* unused_;
  uint32_t atlasWidth_ = 0;
  uint32_t atlasHeight_ = 0;
  int16_t rects_[kCharCount][4] = {};
  float coords_[kCharCount][4] = {};
  float glyphHeightRatio_ = 0;
  std::vector<uint16_t> atlas_;
  float textScale_ = 1.0f;
  gfx::Device* device_;
  std::unique_ptr<gfx::Texture> texture_;
  struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  };
  static_assert(sizeof(ScreenVertex) == 28);
  ScreenVertex vertices_[4 * kBatchGlyphs] = {};
  uint16_t indices_[6 * kBatchGlyphs] = {};
  uint32_t viewportWidth_ = 0;
  uint32_t viewportHeight_ = 0;
};
