// The outline overlay on the OpenGL device over an opaque globe: leaving out what the view
// cannot show changes no pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/GlobeVertices.h"
#include "globe/borders/CBorders.h"
#include "resources/Pack.h"
#include "scene/CViewFrustum.h"
#include "scene/SceneSwitches.h"
#include "tests/support/GlTestDevice.h"

namespace globe {
namespace {

// Renders the same sphere three times per view: bare, with the outline overlay given no frustum,
// and with the overlay given the view's frustum. Pixels that differ from the bare frame count as
// line pixels, so the frames must agree in everything but the overlay. For an eye within the far
// distance the two overlay frames must match exactly. Beyond it they only have to lie within two
// pixels of each other, checked in both directions.
constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr float kRadius = 63.71f;

// A white sphere of the globe's radius, finer than the globe's own patches (so hiding no more
// of the lines near the horizon than they do).
struct Sphere {
  std::vector<ColorVertex> vertices;
  std::vector<uint16_t> indices;
};

// Vertices go row by row from the south pole, columns + 1 to a row, the last column repeating the
// first one's position so that the final cells close the seam.
Sphere MakeSphere(int columns, int rows) {
  Sphere s;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float lat = kPi * (float(r) / float(rows) - 0.5f), lon = kTwoPi * float(c) / float(columns);
      s.vertices.push_back(
          {{kRadius * std::cos(lat) * std::cos(lon), kRadius * std::sin(lat), kRadius * std::cos(lat) * std::sin(lon)},
           0xFFFFFFFF});
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // Indices are 16-bit: for 256 by 128 cells the greatest is 128 * 257 + 256 = 33152, which
      // fits.
      const auto at = [columns](int row, int column) { return uint16_t(row * (columns + 1) + column); };
      s.indices.insert(s.indices.end(),
                       {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c), at(r + 1, c + 1), at(r, c + 1)});
    }
  return s;
}

// Uses the same axes as the sphere, with the distance measured from the globe's centre: Over(0, 0,
// d) is (d, 0, 0).
Vector3 Over(float latDeg, float lonDeg, float distance) {
  const float lat = latDeg * kDegToRad, lon = lonDeg * kDegToRad;
  return Vector3{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)} * distance;
}

// Near views: the culled overlay gives the very pixels of drawing every line. Views of the
// whole globe draw the joined far lines, which must trace the same outlines.
TEST(BordersGl, LeavingOutHiddenLinesChangesNoPixel) {
  const std::string packPath = std::string(VELDARIS_SOURCE_DIR) + "/data/pack.dat";
  if (!std::filesystem::exists(packPath)) GTEST_SKIP() << "generated data missing: pack.dat";
  CPack pack;
  ASSERT_GT(pack.Open(packPath.c_str()), 0u);
  std::vector<unsigned char> bytes;
  ASSERT_EQ(pack.ReadWhole(CBorders::kFileName, &bytes), CPack::kFromArchive);
  CBorders borders;
  ASSERT_TRUE(borders.LoadBytes(bytes.data(), bytes.size(), nullptr));

  testsupport::GlTestDevice gl(kWidth, kHeight, "globe_borders_gl_tests");
  if (gl.Unavailable()) GTEST_SKIP() << gl.Why();
  gfx::Device* device = gl.Device();
  ASSERT_TRUE(device) << gl.Why();
  const scene::SceneSwitches saved = scene::Switches();
  // With this switch off DrawOverlay draws nothing.
  scene::Switches().borders = true;
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  // Both windings are drawn, so the depth test alone decides which side of the sphere shows.
  device->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
  device->SetRenderState(gfx::RenderState::ZEnable, 1);
  device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
  const Sphere sphere = MakeSphere(256, 128);
  const Matrix4 world = MatrixRotationY(-2.5f);  // the Earth's turn

  struct View {
    const char* name;
    Vector3 eye, target;  // Earth coordinates
  } views[] = {
      {"whole Earth over Africa and Europe", Over(20, 15, 260), {0, 0, 0}},
      {"over Europe, the view cutting the globe", Over(50, 10, 100), {0, 0, 0}},
      {"close over the Alps", Over(46, 10, kRadius + 9), Over(52, 10, kRadius)},
      {"along the horizon over Asia", Over(30, 90, kRadius + 3), Over(60, 90, kRadius)},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    // Eye and target take the same turn as the globe, so each view still faces its named place; a
    // rotation keeps the eye's distance from the centre.
    const Vector3 eye = Vec3TransformCoord(v.eye, world);
    const Matrix4 view = MatrixLookAtLH(eye, Vec3TransformCoord(v.target, world), {0, 1, 0});
    CViewFrustum frustum{int(kWidth), int(kHeight)};
    ASSERT_TRUE(frustum.Update(view));
    // The globe's projection: the smaller side spans 2 atan(0.5).
    const float dist = Vec3Length(eye), zFar = (dist + kRadius) * 1.1f;
    // Close to the surface the near plane moves in: at kRadius + 3 zFar is about 143.5, giving
    // about 0.014.
    const float zNear = dist > 1.2f * kRadius ? 1.0f : zFar * 1e-4f;
    // Pixels per unit on the near plane: 480 / m equals zNear, so half the height is 0.5 * zNear.
    const float m = float(std::min(kWidth, kHeight)) / zNear;
    device->SetTransform(gfx::TransformState::View, view);
    device->SetTransform(gfx::TransformState::Projection,
                         MatrixPerspectiveOffCenterLH(-0.5f * kWidth / m, 0.5f * kWidth / m, -0.5f * kHeight / m,
                                                      0.5f * kHeight / m, zNear, zFar));
    const auto frame = [&](bool overlay, const CViewFrustum* given) {
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
      device->BeginScene();
      device->SetTransform(gfx::TransformState::World, world);
      device->SetVertexShader(gfx::kFvfColor);
      // Set anew each time, since the previous frame left the bias at 1 for its lines.
      device->SetRenderState(gfx::RenderState::ZBias, 0);
      device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(sphere.vertices.size()),
                                     uint32_t(sphere.indices.size() / 3), sphere.indices.data(), gfx::Format::Index16,
                                     sphere.vertices.data(), sizeof(ColorVertex));
      device->SetRenderState(gfx::RenderState::ZBias, 1);
      // The last argument declares the globe opaque, which allows lines behind it to be left out
      // when a frustum is given.
      if (overlay) borders.DrawOverlay(device, given, true);
      device->EndScene();
      // Read before Present, after which the back buffer's contents can't be relied on.
      std::vector<uint32_t> pixels = gl.ReadBackBuffer();
      device->Present();
      return pixels;
    };
    const std::vector<uint32_t> bare = frame(false, nullptr), all = frame(true, nullptr),
                                culled = frame(true, &frustum);
    ASSERT_EQ(all.size(), size_t(kWidth) * kHeight);
    ASSERT_EQ(culled.size(), all.size());
    size_t lines = 0, changed = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      lines += all[i] != bare[i];
      changed += culled[i] != all[i];
    }
    // Without enough line pixels, two empty overlays would pass as equal.
    EXPECT_GT(lines, 500u) << "outlines in view";
    if (Vec3Length(v.eye) <= CBorders::kFarDistance) {
      EXPECT_EQ(changed, 0u) << "pixels that differ from the frame with every line";
      continue;
    }
    // Seen from afar the joined lines may cut a corner, never by more than a pixel or two:
    // each picture's line pixels have the other's near by.
    const auto nearLine = [&](const std::vector<uint32_t>& picture, size_t at) {
      const int x = int(at % kWidth), y = int(at / kWidth);
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int xx = x + dx, yy = y + dy;
          // Keeps the 5 by 5 window inside the picture; otherwise a column of -1 would land in the
          // row above.
          if (xx < 0 || yy < 0 || xx >= int(kWidth) || yy >= int(kHeight)) continue;
          const size_t k = size_t(yy) * kWidth + size_t(xx);
          if (picture[k] != bare[k]) return true;
        }
      return false;
    };
    size_t farLines = 0, lostFromAll = 0, strayInFar = 0;
    // Both directions matter: a far picture with lines missing shows up in lostFromAll, one with
    // extra lines in strayInFar.
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] != bare[i] && !nearLine(culled, i)) ++lostFromAll;
      if (culled[i] != bare[i]) {
        ++farLines;
        if (!nearLine(all, i)) ++strayInFar;
      }
    }
    EXPECT_GT(farLines, lines / 2);
    EXPECT_LT(lostFromAll, lines / 100) << "line pixels with no far line near them";
    EXPECT_LT(strayInFar, farLines / 100) << "far-line pixels away from every line";
  }
  scene::Switches() = saved;
}

}  // namespace
}  // namespace globe
