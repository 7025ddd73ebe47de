#include "globe/sky/CStarSky.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "globe/surface/GpuTextures.h"
#include "platform/base/Random.h"
#include "platform/gfx/ScopedRenderStates.h"

namespace globe {
namespace {
// Below this much free texture memory (in kilobytes) the sky uses the small textures.
constexpr uint32_t kSmallSkyBelowKb = 1024;
}  // namespace

CStarSky::CStarSky(gfx::Device* device, float farDistance, const ImageTextureLoader& loadImage) {
  sky_ = SpherePatchesColorTex(0.9f * farDistance, kColumns, kRows, kQuads, 0xFFF0F0F0);
  ReverseWinding(sky_.indices);  // seen from inside
  // The columns differ only by their turn about y: turning the vertices once here draws each
  // row in one call instead of eight.
  const uint32_t perPatch = (kQuads + 1) * (kQuads + 1);
  for (int r = 0; r < kRows; ++r) {
    Mesh<ColorTexVertex>& row = skyRows_[size_t(r)];
    for (int c = 0; c < kColumns; ++c) {
      const Matrix4 turn = MatrixRotationY(c * kTwoPi / kColumns);
      const uint16_t base = uint16_t(row.vertices.size());
      for (uint32_t i = 0; i < perPatch; ++i) {
        ColorTexVertex v = sky_.vertices[r * perPatch + i];
        v.position = Vec3TransformCoord(v.position, turn);
        row.vertices.push_back(v);
      }
      for (uint16_t i : sky_.indices) row.indices.push_back(uint16_t(base + i));
    }
  }
  MakeStarTextures(device);
  if (loadImage) spriteTexture_ = loadImage("pack\\star.jpg");
  // Without the picture the sprites would be white squares: draw a round glow instead.
  if (!spriteTexture_) spriteTexture_ = MakeRoundSprite(device);
  MakeSprites(farDistance);
}

std::unique_ptr<gfx::Texture> CStarSky::MakeRoundSprite(gfx::Device* device) {
  constexpr int n = 32;
  return MakeFilledTexture(device, n, n, gfx::Format::R5G6B5, [](uint8_t* bits, int32_t pitch) {
    for (int y = 0; y < n; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(bits + int64_t(y) * pitch);
      for (int x = 0; x < n; ++x) {
        // Bright core, soft edge, black from the inscribed circle outwards (the sprites add).
        const float dx = (float(x) + 0.5f) / n * 2 - 1, dy = (float(y) + 0.5f) / n * 2 - 1;
        const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        const int level = int(255.0f * fall * fall);
        row[x] = uint16_t((level >> 3) << 11 | (level >> 2) << 5 | (level >> 3));
      }
    }
  });
}

void CStarSky::MakeStarTextures(gfx::Device* device) {
  const bool small = device && device->GetAvailableTextureMem() / 1024 < kSmallSkyBelowKb;
  starTextureSize_ = small ? 256 : 512;
  starCount_ = small ? 15000 : 60000;
  const uint32_t n = starTextureSize_;
  // Stars are spread over the whole sky with elevations from a triangular distribution, so
  // that the band along the celestial equator is denser; each lights one texel.
  std::array<std::vector<uint16_t>, kRows> texels;
  for (auto& t : texels) t.assign(size_t(n) * n, 0);
  for (int s = 0; s < starCount_; ++s) {
    const int col = int(int64_t(base::NextRandom()) * n / 32768);
    const float polar = float(base::NextRandom() - base::NextRandom()) / 32767.0f * 0.5f + 0.5f;  // 0 south .. 1 north
    const float band = polar * kRows;
    const int r = int(band);
    const int row = int((1.0f - (band - float(r))) * float(n));  // texture row 0 is the north edge
    if (r < 0 || r >= kRows || row < 0 || row >= int(n)) continue;
    // Mostly faint stars, a few bright ones.
    const float b = float(base::NextRandom()) / 32767.0f;
    const int level = 24 + int(231.0f * b * b * b * b);
    const int tint = base::NextRandom() % 8;
    int red = level, green = level, blue = level;
    if (tint == 0) blue = std::min(255, level + level / 3);
    if (tint == 1) red = std::min(255, level + level / 4);
    texels[r][size_t(row) * n + size_t(col)] = uint16_t((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
  }
  for (int r = 0; r < kRows; ++r) {
    starTextures_[r] = MakeFilledTexture(device, n, n, gfx::Format::R5G6B5, [&](uint8_t* bits, int32_t pitch) {
      for (uint32_t y = 0; y < n; ++y)
        std::copy(texels[r].begin() + y * n, texels[r].begin() + (y + 1) * n,
                  reinterpret_cast<uint16_t*>(bits + int64_t(y) * pitch));
    });
  }
}

void CStarSky::MakeSprites(float farDistance) {
  const float d = 0.2f * farDistance;
  for (int s = 0; s < kSprites; ++s) {
    const float az = float(base::NextRandom()) * kTwoPi / 32767.0f;
    const float e1 = float(base::NextRandom()) * kPi / 32767.0f;
    const float e2 = float(base::NextRandom()) * kPi / 32767.0f;
    const float el = (e1 - e2) / 2;
    const float r1 = float(base::NextRandom()), r2 = float(base::NextRandom());
    const float size = r1 * r2 * 9.313794e-10f + 0.5f;
    const Vector3 centre{d * std::cos(el) * std::cos(az), d * std::sin(el), d * std::cos(el) * std::sin(az)};
    const Matrix4 turn = MatrixRotationZ(el) * MatrixRotationY(-az);
    const uint16_t base = uint16_t(sprites_.vertices.size());
    const float corners[4][4] = {{2250, -2250, 0, 0}, {2250, 2250, 1, 0}, {-2250, -2250, 0, 1}, {-2250, 2250, 1, 1}};
    for (const auto& c : corners) {
      ColorTexVertex v;
      v.position = Vec3TransformCoord(Vector3{0, c[0], c[1]}, turn) * size + centre;
      v.u = c[2];
      v.v = c[3];
      sprites_.vertices.push_back(v);
    }
    for (uint16_t i : {0, 1, 2, 2, 1, 3}) sprites_.indices.push_back(uint16_t(base + i));
  }
}

void CStarSky::Draw(gfx::Device* device) {
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  device->SetVertexShader(gfx::kFvfColorTex);
  gfx::ScopedRenderStates states(*device);
  states.SetStage(0, gfx::TextureStageState::MagFilter, gfx::kTexfPoint);
  // The sky is the first thing drawn and opaque: no blending.
  gfx::ScopedRenderStates opaque(*device);
  opaque.Set(gfx::RenderState::AlphaBlendEnable, 0);
  device->SetTransform(gfx::TransformState::World, MatrixIdentity());
  for (int r = 0; r < kRows; ++r) {
    const Mesh<ColorTexVertex>& row = skyRows_[size_t(r)];
    device->SetTexture(0, starTextures_[r].get());
    device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(row.vertices.size()),
                                   row.TriangleCount(), row.indices.data(), gfx::Format::Index16, row.vertices.data(),
                                   sizeof(ColorTexVertex));
  }
  opaque.Restore();
  // Bright stars are pictures: smooth them.
  states.SetStage(0, gfx::TextureStageState::MagFilter, gfx::kTexfLinear);
  // Sprites add their light: black corners of the picture leave the sky visible. The standard
  // blend follows them, whatever blend the sky was given.
  device->SetTexture(0, spriteTexture_.get());
  device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcColor);
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(sprites_.vertices.size()),
                                 sprites_.TriangleCount(), sprites_.indices.data(), gfx::Format::Index16,
                                 sprites_.vertices.data(), sizeof(ColorTexVertex));
  device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  states.Restore();
  device->SetTexture(0, nullptr);
}

}  // namespace globe
