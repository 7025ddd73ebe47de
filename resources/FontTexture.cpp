#include "resources/FontTexture.h"

#include <cmath>
#include <cstring>

#include "platform/font/GlyphAtlasRasterizer.h"

namespace {

constexpr float kScreenZ = 0.9f;
constexpr float kScreenRhw = 11.0f;
constexpr int kLargestAtlas = 2048;

float ValidScale(float s) { return s > 0 && std::isfinite(s) ? s : 1.0f; }

uint32_t ScaledPoints(uint32_t points, float scale) {
  const double scaled = std::round(double(points) * ValidScale(scale));
  return scaled >= 1 && scaled < 4096 ? uint32_t(scaled) : points;
}

}  // namespace

CFontTexture::CFontTexture(const char* face, uint32_t pointSize, int weight, bool italic, gfx::Device* device,
                           void* unused, float pixelScale)
    : pointSize_(ScaledPoints(pointSize, pixelScale)),
      pixelScale_(ValidScale(pixelScale)),
      unused_(unused),
      device_(device) {
  std::unique_ptr<font::GlyphAtlasRasterizer> rasterizer = font::CreateGlyphAtlasRasterizer();
  if (rasterizer) Build(face, weight, italic, *rasterizer);
}

CFontTexture::CFontTexture(const char* face, uint32_t pointSize, int weight, bool italic, gfx::Device* device,
                           void* unused, font::GlyphAtlasRasterizer& rasterizer, float pixelScale)
    : pointSize_(ScaledPoints(pointSize, pixelScale)),
      pixelScale_(ValidScale(pixelScale)),
      unused_(unused),
      device_(device) {
  Build(face, weight, italic, rasterizer);
}

CFontTexture::~CFontTexture() = default;

void CFontTexture::Build(const char* face, int weight, bool italic, font::GlyphAtlasRasterizer& r) {
  if (face) std::strncpy(face_, face, sizeof face_ - 1);
  atlasWidth_ = atlasHeight_ = pointSize_ < 41 ? 512 : 1024;

  // Find the largest size (from the one asked for) at which all characters fit. Glyphs scaled
  // for a dense screen take a larger atlas first, so they keep their size.
  for (;;) {
    if (pointSize_ == 0 || !r.CreateFont(face_, pointSize_, weight, italic)) return;
    if (Fits(r, int(atlasWidth_))) break;
    if (pixelScale_ > 1 && atlasWidth_ < kLargestAtlas) {
      atlasWidth_ = atlasHeight_ = 2 * atlasWidth_;
      continue;
    }
    --pointSize_;
  }
  const int width = int(atlasWidth_), height = int(atlasHeight_);

  int cx = 0, cy = 0;
  if (!r.BeginCanvas(width, height)) return;
  int x = 0, y = 0;
  for (int c = kFirstChar; c < kFirstChar + kCharCount; ++c) {
    r.Measure(static_cast<unsigned char>(c), &cx, &cy);
    if (x + cx + 1 > width) {
      x = 0;
      y += cy + 1;
    }
    r.DrawGlyph(static_cast<unsigned char>(c), x, y);
    int16_t* rect = rects_[c - kFirstChar];
    rect[0] = int16_t(x);
    rect[1] = int16_t(y);
    rect[2] = int16_t(x + cx);
    rect[3] = int16_t(y + cy);
    float* uv = coords_[c - kFirstChar];
    uv[0] = float(x) / float(width);
    uv[1] = float(y) / float(height);
    uv[2] = float(x + cx) / float(width);
    uv[3] = float(y + cy) / float(height);
    x += cx + 1 + (c == 'i' ? 1 : 0);
  }
  glyphHeightRatio_ = float(cy) / float(height);

  const uint32_t* canvas = r.Canvas();
  if (!canvas) return;
  atlas_.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < atlas_.size(); ++i) {
    uint32_t a = (canvas[i] & 0xFF) >> 4;  // the blue byte's upper four bits
    atlas_[i] = uint16_t(a == 0 ? 0x0FFF : a * 4096 + 0x0FFF);
  }
  for (int k = 0; k < kBatchGlyphs; ++k) {
    uint16_t* idx = &indices_[6 * k];
    uint16_t base = uint16_t(4 * k);
    idx[0] = base;
    idx[1] = uint16_t(base + 1);
    idx[2] = uint16_t(base + 3);
    idx[3] = base;
    idx[4] = uint16_t(base + 3);
    idx[5] = uint16_t(base + 2);
  }
  CreateTexture();
}

bool CFontTexture::Fits(font::GlyphAtlasRasterizer& r, int side) {
  int x = 0, y = 0, cx = 0, cy = 0;
  for (int c = kFirstChar; c < kFirstChar + kCharCount; ++c) {
    r.Measure(static_cast<unsigned char>(c), &cx, &cy);
    if (x + cx + 1 > side) {
      x = 0;
      y += cy + 1;
      if (y + cy + 1 > side) return false;
    }
    x += cx + 1 + (c == 'i' ? 1 : 0);
  }
  return true;
}

void CFontTexture::CreateTexture() {
  if (!device_) return;
  gfx::DeviceCaps caps;
  uint32_t side = atlasWidth_;
  if (gfx::Succeeded(device_->GetDeviceCaps(&caps)) && caps.maxTextureWidth < atlasWidth_) {
    side = caps.maxTextureWidth;
    textScale_ = float(side) / float(atlasWidth_);
  }
  std::unique_ptr<gfx::Texture> texture;
  if (side == 0 ||
      gfx::Failed(device_->CreateTexture(side, side, 1, 0, gfx::Format::A4R4G4B4, gfx::Pool::Managed, &texture)))
    return;
  gfx::LockedRect locked;
  if (gfx::Succeeded(texture->LockRect(0, &locked, nullptr, 0)) && locked.bits) {
    // A smaller texture shows the whole atlas sampled down, so the texture coordinates hold.
    for (uint32_t ty = 0; ty < side; ++ty) {
      auto* row = reinterpret_cast<uint16_t*>(static_cast<unsigned char*>(locked.bits) + ptrdiff_t(locked.pitch) * ty);
      uint32_t sy = uint32_t(uint64_t(ty) * atlasHeight_ / side);
      for (uint32_t tx = 0; tx < side; ++tx)
        row[tx] = atlas_[size_t(sy) * atlasWidth_ + uint64_t(tx) * atlasWidth_ / side];
    }
    texture->UnlockRect(0);
  }
  texture_ = std::move(texture);
  gfx::Viewport vp;
  if (gfx::Succeeded(device_->GetViewport(&vp))) {
    viewportWidth_ = vp.width;
    viewportHeight_ = vp.height;
  }
}

void CFontTexture::FlushQuads(uint32_t quads) {
  if (quads == 0) return;
  device_->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, 4 * quads, 2 * quads, indices_,
                                  gfx::Format::Index16, vertices_, sizeof(ScreenVertex));
}

void CFontTexture::DrawBox(float left, float top, float right, float bottom, uint32_t alpha) {
  const uint32_t colour = alpha << 24;
  ScreenVertex box[4] = {{left, top, kScreenZ, kScreenRhw, colour, 0, 0},
                         {right, top, kScreenZ, kScreenRhw, colour, 0, 0},
                         {left, bottom, kScreenZ, kScreenRhw, colour, 0, 0},
                         {right, bottom, kScreenZ, kScreenRhw, colour, 0, 0}};
  device_->SetTexture(0, nullptr);
  device_->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, 4, 2, indices_, gfx::Format::Index16, box,
                                  sizeof(ScreenVertex));
  device_->SetTexture(0, texture_.get());
}

HResult CFontTexture::DrawScreenText(float x, float y, uint32_t colour, const char* text, uint32_t flags) {
  if (!device_) return gfx::kFail;
  if (!texture_ || !text) return gfx::kOk;
  if (flags & kLinearFilter) {
    device_->SetTextureStageState(0, gfx::TextureStageState::MinFilter, gfx::kTexfLinear);
    device_->SetTextureStageState(0, gfx::TextureStageState::MagFilter, gfx::kTexfLinear);
  }
  device_->SetVertexShader(gfx::kFvfScreenText);
  device_->SetTexture(0, texture_.get());

  // Glyphs rasterised larger for a dense screen are drawn at the size of the unscaled ones.
  const float sx = float(viewportWidth_) * 0.0005f * float(atlasWidth_) / textScale_ / pixelScale_;
  const float sy = float(viewportWidth_) * 0.0005f * float(atlasHeight_) / textScale_ / pixelScale_;
  const float startX = x, startY = y;
  uint32_t quads = 0;
  float lastRight = x, lastBottom = y;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c == '\n') {
      x = startX;
      y += glyphHeightRatio_ * sy;
      continue;
    }
    if (c < kFirstChar) continue;
    const float* uv = coords_[c - kFirstChar];
    float w = (uv[2] - uv[0]) * sx, h = (uv[3] - uv[1]) * sy;
    float x0 = x - 0.5f, y0 = y - 0.5f;
    ScreenVertex* v = &vertices_[4 * quads];
    v[0] = {x0, y0, kScreenZ, kScreenRhw, colour, uv[0], uv[1]};
    v[1] = {x0 + w, y0, kScreenZ, kScreenRhw, colour, uv[2], uv[1]};
    v[2] = {x0, y0 + h, kScreenZ, kScreenRhw, colour, uv[0], uv[3]};
    v[3] = {x0 + w, y0 + h, kScreenZ, kScreenRhw, colour, uv[2], uv[3]};
    lastRight = x0 + w;
    lastBottom = y0 + h;
    x += w;
    if (++quads == kBatchGlyphs) {
      FlushQuads(quads);
      quads = 0;
    }
  }
  if (quads > 0) {
    if (flags & 0xFFFF0000u) {
      float margin = float((flags >> 16) & 0xFF) * pixelScale_;
      DrawBox(startX, startY - margin, lastRight, lastBottom + margin, flags >> 24);
    }
    FlushQuads(quads);
  }
  return gfx::kOk;
}

void CFontTexture::BuildGlyphQuads(float x, float y, float height, GlyphQuadVertex* vertices, const char* text,
                                   uint32_t* count) const {
  uint32_t room = *count, written = 0;
  *count = 0;
  if (!vertices || !text || glyphHeightRatio_ <= 0) return;
  const float k = height / glyphHeightRatio_;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && written < room; ++p, ++written) {
    // Characters below 32 have no glyph: an empty quad keeps the count in step with the text.
    static const float kNone[4] = {0, 0, 0, 0};
    const float* uv = *p >= kFirstChar ? coords_[*p - kFirstChar] : kNone;
    float a = k * (uv[2] - uv[0]);
    float bottom = y - k * (uv[3] - uv[1]);
    GlyphQuadVertex* v = &vertices[4 * written];
    v[0].x = x, v[0].y = y, v[0].u = uv[0], v[0].v = uv[1];
    v[1].x = x, v[1].y = bottom, v[1].u = uv[0], v[1].v = uv[3];
    v[2].x = x + a, v[2].y = y, v[2].u = uv[2], v[2].v = uv[1];
    v[3].x = x + a, v[3].y = bottom, v[3].u = uv[2], v[3].v = uv[3];
    x += a;
  }
  *count = written;
}

int CFontTexture::LineHeight() const {
  const int16_t* space = rects_[' ' - kFirstChar];
  return space[3] - space[1];
}
