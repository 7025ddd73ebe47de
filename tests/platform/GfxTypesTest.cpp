#include <gtest/gtest.h>

#include "platform/gfx/GfxTypes.h"

namespace gfx {
namespace {

TEST(GfxTypes, StridesOfTheProgramsVertexFormats) {
  const struct {
    uint32_t fvf, stride;
  } cases[] = {
      {kFvfGlobeLit, 36},
      {kFvfColorTex, 24},
      {kFvfColor, 16},
      {kFvfTerrain, 44},
      {kFvfScreenText, 28},
      {kFvfXyz | kFvfDiffuse | kFvfSpecular, 20},
      {kFvfXyzRhw | kFvfDiffuse, 20},
      {kFvfXyzRhw | kFvfNormal, 0},  // screen-space vertices have no normal
      {kFvfDiffuse, 0},              // no position
      {0x006 | kFvfDiffuse, 0},      // blend weights are not supported
      {kFvfXyz | 0x10000, 0},        // texture-coordinate size bits
  };
  for (const auto& c : cases) EXPECT_EQ(FvfStride(c.fvf), c.stride) << std::hex << c.fvf;
}

TEST(GfxTypes, VertexCounts) {
  EXPECT_EQ(VertexCountFor(PrimitiveType::TriangleList, 4), 12u);
  EXPECT_EQ(VertexCountFor(PrimitiveType::TriangleStrip, 4), 6u);
  EXPECT_EQ(VertexCountFor(PrimitiveType::TriangleFan, 1), 3u);
  EXPECT_EQ(VertexCountFor(PrimitiveType::LineList, 3), 6u);
  EXPECT_EQ(VertexCountFor(PrimitiveType::LineStrip, 3), 4u);
  EXPECT_EQ(VertexCountFor(PrimitiveType::PointList, 5), 5u);
  EXPECT_EQ(VertexCountFor(PrimitiveType::TriangleStrip, 0), 0u);
}

TEST(GfxTypes, FormatSizes) {
  EXPECT_EQ(BytesPerPixel(Format::A8R8G8B8), 4u);
  EXPECT_EQ(BytesPerPixel(Format::R5G6B5), 2u);
  EXPECT_EQ(BytesPerPixel(Format::A4R4G4B4), 2u);
  EXPECT_EQ(BytesPerPixel(Format::D16), 0u);
  EXPECT_TRUE(IsDepthFormat(Format::D24S8));
  EXPECT_FALSE(IsDepthFormat(Format::X8R8G8B8));
  EXPECT_EQ(DepthBits(Format::D15S1), 15u);
  EXPECT_EQ(StencilBits(Format::D24X4S4), 4u);
}

}  // namespace
}  // namespace gfx
