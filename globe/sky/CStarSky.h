#pragma once
// The star sky: a textured sphere seen from inside plus 900 bright star sprites.
#include <array>
#include <memory>

#include "globe/GlobeMeshes.h"
#include "globe/sky/ImageTextureLoader.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class CStarSky {
 public:
  static constexpr int kColumns = 8, kRows = 4, kQuads = 2;
  static constexpr int kSprites = 900;

  CStarSky(gfx::Device* device, float farDistance, const ImageTextureLoader& loadImage);

  void Draw(gfx::Device* device);

  uint32_t StarTextureSize() const { return starTextureSize_; }
  int StarCount() const { return starCount_; }
  const Mesh<ColorTexVertex>& SkyMesh() const { return sky_; }
  // One patch row with all its columns already turned into place: one draw per star texture.
  const Mesh<ColorTexVertex>& SkyRow(int row) const { return skyRows_[size_t(row)]; }
  const Mesh<ColorTexVertex>& Sprites() const { return sprites_; }
  gfx::Texture* SpriteTexture() const { return spriteTexture_.get(); }

 private:
  void MakeStarTextures(gfx::Device* device);
  void MakeSprites(float farDistance);
  static std::unique_ptr<gfx::Texture> MakeRoundSprite(gfx::Device* device);

  Mesh<ColorTexVertex> sky_;
  std::array<Mesh<ColorTexVertex>, kRows> skyRows_;
  std::array<std::unique_ptr<gfx::Texture>, kRows> starTextures_;
  std::unique_ptr<gfx::Texture> spriteTexture_;
  Mesh<ColorTexVertex> sprites_;
  uint32_t starTextureSize_ = 512;
  int starCount_ = 0;
};

}  // namespace globe
