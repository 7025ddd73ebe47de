/*
 * Draws the globe on a recording device and reads the frame back as a list of draws with their
 * states, so order, blending and geometry can be checked without a screen. A GlobeDraw test that
 * changes config or around does so before Build, which passes both to the CGlobe constructor;
 * Frame then returns the names that Name gives the draws by vertex format and counts. Further
 * tests cover the look point, the saved record, the menu, tile textures and the star sky. The
 * scene switches are global, so SetUp resets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GridFiles.h"
#include "globe/CGlobe.h"
#include "globe/astro/Astronomy.h"
#include "globe/sky/CStarSky.h"
#include "globe/surface/ReliefShade.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceSample.h"
#include "globe/surface/TexelComposer.h"
#include "globe/surface/TileTexture.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/FakeWindowSystem.h"
#include "scene/CViewFrustum.h"
#include "scene/SceneSwitches.h"

namespace {

using globe::testing::TempDir;

// Changes the working directory for one scope and puts the old one back at the end. The globe
// opens its land grid by relative name, so this decides which data it finds.
class InDir {
 public:
  explicit InDir(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// A fixed sky: sun over longitude 0 at the equinox, moon at first quarter.
void FixedSky(astro::SkyState* out) {
  *out = astro::SkyState{};
  // The Earth's angle and the sun's azimuth are equal, which puts the sun over longitude 0. Tests
  // below rely on the value 0.5 for the grid's rotation and the light's direction.
  out->earthAngle = 0.5;
  out->sunAzimuth = 0.5;
  out->moonAzimuth = 0.5 + kPi / 2;
  out->sun.declination = 0;
  out->moonEquatorial.declination = 5;
}
// Moon exactly opposite the sun.
void EclipseSky(astro::SkyState* out) {
  FixedSky(out);
  out->moonAzimuth = 0.5 + kPi;
  out->moonEquatorial.declination = 0;
}

// A "saveccamera" record.
std::vector<uint8_t> CameraRecordBytes(const Vector3& eye, const Vector3& target, const Vector3& up) {
  // Begin returns where the record starts and End needs that position to close it. The result is 4
  // bytes of length, 12 of tag with its zero and 9 floats, 52 bytes together.
  record::Writer w;
  const size_t start = w.Begin("saveccamera");
  for (float f : {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z}) w.F32(f);
  w.End(start);
  return w.Take();
}

std::unique_ptr<gfx::RecordingDevice> MakeDevice(uint32_t textureMemory = 64u << 20) {
  gfx::PresentParameters p;
  p.backBufferWidth = 800;
  p.backBufferHeight = 600;
  return std::make_unique<gfx::RecordingDevice>(p, gfx::DeviceCaps{}, textureMemory,
                                                gfx::DisplayMode{800, 600, 60, gfx::Format::X8R8G8B8});
}

// Names each draw of a globe frame by its shape.
std::string Name(const gfx::RecordedDraw& d) {
  // The surface patches are the indexed draws; the other shapes are told apart by vertex format
  // and count. A mesh that gets a new vertex count must get its new number here too, or it turns
  // into "?".
  if (d.source == gfx::DrawRequest::Source::IndexedPrimitive) return "surface";
  const uint32_t n = d.VertexCount();
  if (d.fvf == gfx::kFvfColorTex) return n == 8 * 9 ? "sky" : n == 3600 ? "sprites" : "?";
  if (d.fvf == gfx::kFvfColor && n == 49) return "sky mask";
  if (d.fvf == (gfx::kFvfXyzRhw | gfx::kFvfDiffuse) && n == 4) return "pointer cross";
  // The corona and the eclipse shadow have the same 65 vertices and 96 primitives, so they share
  // one name and tests tell them apart by how many there are. The glow also has 65 vertices but
  // another primitive count.
  if (d.fvf == gfx::kFvfColor)
    return n == 33 ? "core" : n == 65 && d.primitiveCount == 96 ? "corona|shadow" : n == 65 ? "glow" : "?";
  if (d.fvf == gfx::kFvfGlobeLit) {
    if (n == 289) return "moon";
    if (n == 36 * 130) return "meridians";
    if (n == 32 * 130) return "far meridians";
    if (n == 4352) return "rings";
    if (n == 513) return "halo";
  }
  return "?";
}

std::vector<std::string> Names(const gfx::RecordingDevice& dev) {
  std::vector<std::string> names;
  for (const auto& d : dev.Draws()) names.push_back(Name(d));
  return names;
}
size_t Count(const std::vector<std::string>& names, const std::string& what) {
  return size_t(std::count(names.begin(), names.end(), what));
}
// A name that does not occur gives the size of the list, so it ranks behind each draw that is
// present. Check the count as well where the draw has to exist.
size_t First(const std::vector<std::string>& names, const std::string& what) {
  return size_t(std::find(names.begin(), names.end(), what) - names.begin());
}

// Holds the inputs of the globe and the directory it runs in. Tests create the device before the
// globe, so the globe, which is given a pointer to it, is destroyed first.
class GlobeDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switches outlive a test, and some tests change them, so each one starts from the
    // defaults.
    scene::Switches() = scene::SceneSwitches{};
    config = globe::GlobeConfig::Defaults();
    around.cameraIdleDelay = 999.9f;  // the viewer's
  }
  std::unique_ptr<CGlobe> Build(gfx::RecordingDevice& dev) {
    around.device = &dev;
    auto g = std::make_unique<CGlobe>(16, 8, 8, around, config);
    // Replaces the sky with known angles, so the expected directions do not depend on when the
    // test runs.
    g->SetSkyFunction(FixedSky);
    return g;
  }
  std::vector<std::string> Frame(gfx::RecordingDevice& dev, CGlobe& g) {
    // Old records are cleared first, so the returned names belong to this frame alone. Vertex data
    // must be switched on before drawing, since VertexFloat reads it from the recorded draws.
    dev.ClearRecords();
    dev.SetRecordVertexData(true);
    dev.BeginScene();
    g.Draw(&dev, 0.02f);
    dev.EndScene();
    return Names(dev);
  }

  TempDir dir;
  // Has to stand after dir: members are built in order and destroyed in reverse, so the directory
  // exists before it is entered and is left before it goes.
  InDir in{dir.Path()};
  globe::GlobeConfig config;
  CGlobe::Surroundings around;
};

TEST_F(GlobeDraw, OpaqueFrameOrderAndStates) {
  auto dev = MakeDevice();
  config.lineOpacity = 80;
  auto g = Build(*dev);
  const auto names = Frame(*dev, *g);
  EXPECT_TRUE(g->Opaque());
  // No draw of the frame may have a shape that Name does not know.
  EXPECT_EQ(Count(names, "?"), 0u);
  EXPECT_EQ(Count(names, "sky"), 4u);  // one draw per star texture
  // Patches turned wholly away from the camera are skipped; the near half is drawn.
  EXPECT_EQ(Count(names, "surface"), size_t(g->PatchesDrawn()));
  // The globe has 16 x 8 = 128 patches, so the bounds accept roughly the half that faces the
  // camera plus a margin at the rim.
  EXPECT_GT(g->PatchesDrawn(), 48);
  EXPECT_LT(g->PatchesDrawn(), 100);
  EXPECT_EQ(Count(names, "meridians"), 1u);  // near side only
  EXPECT_EQ(Count(names, "far meridians"), 0u);
  EXPECT_EQ(Count(names, "rings"), 1u);
  EXPECT_EQ(Count(names, "glow"), 0u);
  // Stars, sun and moon first, then the surface, the near grid and the halo last.
  EXPECT_TRUE(g->SkyMasked());
  EXPECT_EQ(names.front(), "sky mask");
  EXPECT_EQ(Count(names, "sky mask"), 1u);
  // Every point of the mask lies inside the globe's silhouette and behind its visible surface,
  // so the mask never hides sky that stays visible.
  const gfx::RecordedDraw& mask = dev->Draws().front();
  const Vector3 eye = g->Camera()->Eye();
  for (uint32_t i = 0; i < mask.VertexCount(); ++i) {
    const Vector3 local{mask.VertexFloat(i, 0), mask.VertexFloat(i, 4), mask.VertexFloat(i, 8)};
    const Vector3 p = Vec3TransformCoord(local, mask.world);
    const Vector3 d = Vec3Normalize(p - eye);
    // Terms of the ray and sphere equation: the ray meets the globe when b * b - c is positive,
    // first at -b - sqrt(b * b - c). From an eye 250 units away looking at the centre, b is -250,
    // the root is 63.71 and the first hit lies at 186.29. A mask point must be at least that far
    // away.
    const float b = Vec3Dot(eye, d), c = Vec3LengthSq(eye) - 63.71f * 63.71f;
    ASSERT_GT(b * b - c, 0.0f) << i;  // the ray through it meets the globe
    EXPECT_GE(Vec3Length(p - eye), -b - std::sqrt(b * b - c)) << i;
  }
  EXPECT_LT(First(names, "sprites"), First(names, "core"));
  EXPECT_LT(First(names, "moon"), First(names, "surface"));
  EXPECT_LT(First(names, "surface"), First(names, "meridians"));
  EXPECT_EQ(names.back(), "halo");

  for (const auto& d : dev->Draws()) {
    const std::string n = Name(d);
    if (n == "surface") {
      EXPECT_EQ(d.State(gfx::RenderState::ZEnable), 1u);
      EXPECT_EQ(d.primitiveCount, 128u);
      ASSERT_NE(d.textures[0], nullptr);
    }
    if (n == "moon" || n == "meridians" || n == "core") {
      // These are drawn without a depth test, so their place in the order alone decides what
      // covers them.
      EXPECT_EQ(d.State(gfx::RenderState::ZEnable), 0u) << n;
    }
    // The sky and its sprites are tested against the mask of the globe, without writing depth.
    if (n == "sky" || n == "sprites") {
      EXPECT_EQ(d.State(gfx::RenderState::ZEnable), 1u) << n;
      EXPECT_EQ(d.State(gfx::RenderState::ZWriteEnable), 0u) << n;
    }
    if (n == "sky mask") {
      EXPECT_EQ(d.State(gfx::RenderState::ZWriteEnable), 1u);
      EXPECT_EQ(d.State(gfx::RenderState::AlphaBlendEnable), 0u);
    }
    if (n == "core") {
      EXPECT_EQ(d.State(gfx::RenderState::DestBlend), uint32_t(gfx::kBlendInvSrcColor));
    }
    if (n == "halo") {
      EXPECT_EQ(d.State(gfx::RenderState::SpecularEnable), 1u);
      // The 513 vertices fit a centre and 8 rings of 64. The 7 bands between the rings have 7 * 64
      // * 2 = 896 triangles, and the 64 of the centre fan are left out.
      EXPECT_EQ(d.primitiveCount, 896u);  // the transparent centre fan is skipped
    }
  }
  // The near-side meridians are 10 degrees apart and turn with the EarthAngle.
  const gfx::RecordedDraw* meridians = nullptr;
  for (const auto& d : dev->Draws())
    if (Name(d) == "meridians") meridians = &d;
  ASSERT_NE(meridians, nullptr);
  // The turn is the negative of the fixed Earth angle of 0.5.
  EXPECT_EQ(meridians->world, MatrixRotationY(-0.5f));
  for (uint32_t k : {1u, 9u, 35u}) {
    const Vector3 first{meridians->VertexFloat(40, 0), meridians->VertexFloat(40, 4), meridians->VertexFloat(40, 8)};
    // Each meridian has 130 vertices, so this is vertex 40 of meridian k. For k = 9 it is vertex
    // 1210, which must equal vertex 40 of the first meridian turned by 90 degrees.
    const uint32_t i = 130 * k + 40;
    const Vector3 turned{meridians->VertexFloat(i, 0), meridians->VertexFloat(i, 4), meridians->VertexFloat(i, 8)};
    const Vector3 expect = Vec3TransformCoord(first, MatrixRotationY(-(k * kPi / 18)));
    EXPECT_NEAR(Vec3Length(turned - expect), 0.0f, 1e-3f) << k;
  }
  // The sun's core uses another destination blend, so this shows that the usual one is back at the
  // end of the frame.
  EXPECT_EQ(dev->State().renderStates[uint32_t(gfx::RenderState::DestBlend)], uint32_t(gfx::kBlendInvSrcAlpha));
}

TEST_F(GlobeDraw, TransparentGlobeDrawsFarGridAndGlowBeforeTheSurface) {
  auto dev = MakeDevice();
  config.lineOpacity = 80;
  // A slightly translucent ocean is enough to leave the opaque path. The sky mask goes as well,
  // because sky behind the globe can now show through.
  config.oceanOpacity = 239;
  auto g = Build(*dev);
  const auto names = Frame(*dev, *g);
  EXPECT_FALSE(g->Opaque());
  EXPECT_FALSE(g->SkyMasked());
  EXPECT_EQ(Count(names, "sky mask"), 0u);
  EXPECT_EQ(Count(names, "far meridians"), 1u);
  EXPECT_EQ(Count(names, "meridians"), 1u);
  // The rings have the same shape on the far and the near side, so two draws here mean one for
  // each side.
  EXPECT_EQ(Count(names, "rings"), 2u);
  EXPECT_EQ(Count(names, "glow"), 1u);
  EXPECT_LT(First(names, "far meridians"), First(names, "glow"));
  EXPECT_LT(First(names, "glow"), First(names, "surface"));
  // The far side: 32 meridians 11.25 degrees apart, normals inward.
  const gfx::RecordedDraw* farMeridians = nullptr;
  for (const auto& d : dev->Draws())
    if (Name(d) == "far meridians") farMeridians = &d;
  ASSERT_NE(farMeridians, nullptr);
  for (uint32_t k : {0u, 8u, 31u}) {
    EXPECT_LT(farMeridians->VertexFloat(130 * k + 64, 16), 0.0f) << k;  // normal y at the north end points down
    // Longitude of the ribbon's middle vertex: -k x 11.25 degrees.
    const float x = farMeridians->VertexFloat(130 * k + 64, 0), z = farMeridians->VertexFloat(130 * k + 64, 8);
    const float expect = float(k) * kPi / 16;
    // The remainder removes whole turns. For k = 31 the expected angle is 6.09 while atan2 gives
    // about -0.20; they differ by one full turn, which counts as zero.
    EXPECT_NEAR(std::remainder(std::atan2(z, x) - expect, kTwoPi), 0.0f, 0.01f) << k;
  }
}

TEST_F(GlobeDraw, FaintGridIsNotDrawn) {
  auto dev = MakeDevice();
  // An opacity of 15 drops the grid altogether, while 80 in the tests above draws it.
  config.lineOpacity = 15;
  config.landOpacity = 100;
  auto g = Build(*dev);
  const auto names = Frame(*dev, *g);
  EXPECT_EQ(Count(names, "meridians") + Count(names, "far meridians"), 0u);
  EXPECT_EQ(Count(names, "rings"), 0u);
  // The glow shows that the transparent path ran, so the missing far grid is due to its opacity
  // and not to an opaque globe.
  EXPECT_EQ(Count(names, "glow"), 1u);
}

TEST_F(GlobeDraw, CameraInsideTheSphereMakesItTransparent) {
  auto dev = MakeDevice();
  config.lineOpacity = 200;
  auto g = Build(*dev);
  // A camera record with the eye 30 units from the centre.
  uint8_t rec[64] = {};
  const char tag[] = "saveccamera";
  // The copy includes the tag's closing zero, 12 bytes, so the floats start at offset 16 and the
  // record is 52 bytes long.
  std::memcpy(rec + 4, tag, sizeof tag);
  const float values[9] = {0, 0, -30, 0, 0, 0, 0, 1, 0};
  std::memcpy(rec + 4 + sizeof tag, values, sizeof values);
  const uint32_t len = uint32_t(4 + sizeof tag + sizeof values);
  std::memcpy(rec, &len, 4);
  ASSERT_EQ(g->Camera()->Load({rec, len}).status, 0);
  const auto names = Frame(*dev, *g);
  // Nothing in the config asks for transparency here; the eye, 30 units from the centre of a
  // sphere of radius 63.71, is reason enough.
  EXPECT_FALSE(g->Opaque());
  EXPECT_FALSE(g->SkyMasked());
  EXPECT_EQ(Count(names, "sky mask"), 0u);
  EXPECT_EQ(Count(names, "glow"), 1u);
  EXPECT_EQ(Count(names, "far meridians") + Count(names, "meridians"), 2u);
  EXPECT_EQ(Count(names, "surface"), 128u);  // nothing is skipped from inside
  EXPECT_FALSE(g->LookPointValid());
}

TEST_F(GlobeDraw, SunLightsTheEarthFromTheSunAndEclipseShadow) {
  auto dev = MakeDevice();
  auto g = Build(*dev);
  Frame(*dev, *g);
  gfx::Light light;
  // The light is read back from the device after the frame, so this tests what the frame set and
  // not a value kept in the globe.
  ASSERT_EQ(dev->GetLight(0, &light), gfx::kOk);
  EXPECT_EQ(light.type, gfx::LightType::Directional);
  // The sun stands at azimuth 0.5 on the equator: light travels from there to the centre.
  EXPECT_NEAR(light.direction.x, -std::cos(0.5f), 1e-5f);
  EXPECT_NEAR(light.direction.z, -std::sin(0.5f), 1e-5f);
  EXPECT_TRUE(dev->State().lightEnabled[0]);
  EXPECT_FALSE(g->MoonShadowDrawn());
  // At first quarter the one draw of this shape is the corona. In the eclipse below the shadow
  // adds the second.
  EXPECT_EQ(Count(Names(*dev), "corona|shadow"), 1u);

  g->SetSkyFunction(EclipseSky);
  const auto names = Frame(*dev, *g);
  EXPECT_TRUE(g->MoonShadowDrawn());
  EXPECT_EQ(Count(names, "corona|shadow"), 2u);
  EXPECT_EQ(names[First(names, "moon") + 1], "corona|shadow");  // right after the moon

  EXPECT_TRUE(CGlobe::LunarEclipse(0, 0, kPi, 0));
  // The moon's azimuth may miss the point opposite the sun by a little: 0.019 still counts and
  // 0.021 does not, so the limit lies between them.
  EXPECT_TRUE(CGlobe::LunarEclipse(0, 0, kPi + 0.019f, 0));
  EXPECT_FALSE(CGlobe::LunarEclipse(0, 0, kPi + 0.021f, 0));
  // The point opposite the sun has the negated declination. With both at 0.011 the moon is 0.022
  // away from it, while -0.011 in the next call is an exact hit.
  EXPECT_FALSE(CGlobe::LunarEclipse(0, 0.011f, kPi, 0.011f));
  EXPECT_TRUE(CGlobe::LunarEclipse(0, 0.011f, kPi, -0.011f));
}

TEST_F(GlobeDraw, CameraIdleDelayComesFromTheScene) {
  struct Case {
    const char* mode;
    float sceneDelay;
    bool flies;
  } cases[] = {{"viewer", 999.9f, false}, {"screensaver", 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    around.cameraIdleDelay = c.sceneDelay;
    auto dev = MakeDevice();
    auto g = Build(*dev);
    // The delay must reach the camera unchanged through the surroundings given to Build.
    EXPECT_FLOAT_EQ(g->Camera()->IdleTimeout(), c.sceneDelay);
    Frame(*dev, *g);
    const Vector3 start = g->Camera()->Eye();
    for (int i = 0; i < 50; ++i) Frame(*dev, *g);  // one second at 0.02 s a frame
    // The viewer's camera only turns with the Earth (about 0.015 units a second here).
    const float moved = Vec3Length(g->Camera()->Eye() - start);
    if (c.flies) {
      // A delay of 0 has run out from the start, so the camera flies by itself.
      EXPECT_LE(g->Camera()->IdleCountdown(), 0.0f);
      EXPECT_GT(moved, 0.5f);
    } else {
      // The 51 frames of 0.02 s take about one second off 999.9, which leaves roughly 998.9.
      EXPECT_GT(g->Camera()->IdleCountdown(), 998.0f);
      EXPECT_LT(moved, 0.05f);
    }
  }
}

TEST_F(GlobeDraw, SceneFrustumFollowsTheCameraEveryFrame) {
  auto dev = MakeDevice();
  CViewFrustum frustum(800, 600);
  // Set before Build, since the surroundings go into the constructor.
  around.frustum = &frustum;
  auto g = Build(*dev);
  // The last view repeats the first, so a frustum that was set only once or twice would be caught.
  const struct { Vector3 eye; } views[] = {{{0, 0, -250}}, {{300, 40, 0}}, {{0, 0, -250}}};
  for (const auto& v : views) {
    const auto rec = CameraRecordBytes(v.eye, {0, 0, 0}, {0, 1, 0});
    ASSERT_EQ(g->Camera()->Load({rec.data(), rec.size()}).status, 0);
    Frame(*dev, *g);
    // The frustum stands where the camera stood when the frame was drawn.
    EXPECT_LT(Vec3Length(frustum.CameraPosition() - g->Camera()->Eye()), 1e-2f);
    // The globe in front is seen; a point behind the camera is not.
    EXPECT_NE(frustum.Classify({0, 0, 0}, 63.71f), CViewFrustum::kOutside);
    // The camera looks at the centre, so doubling its position gives a point behind it: an eye at
    // z = -250 puts the point at z = -500.
    EXPECT_EQ(frustum.Classify(v.eye * 2.0f, 1.0f), CViewFrustum::kOutside);
  }
}

// The states the program sets once when the device is made (the fixed-function path).
void SetProgramDefaultStates(gfx::Device& device) {
  using gfx::RenderState;
  using gfx::TextureStageState;
  device.SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopModulate);
  device.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
  device.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
  device.SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopModulate);
  device.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
  // Stage 0 has no stage before it, so the current value here is the diffuse one.
  device.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaCurrent);
  device.SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopDisable);
  device.SetTextureStageState(1, TextureStageState::AlphaOp, gfx::kTopDisable);
  device.SetTextureStageState(0, TextureStageState::AddressU, gfx::kTaddressClamp);
  device.SetTextureStageState(0, TextureStageState::AddressV, gfx::kTaddressClamp);
  device.SetTextureStageState(0, TextureStageState::MagFilter, gfx::kTexfLinear);
  device.SetTextureStageState(0, TextureStageState::MinFilter, gfx::kTexfLinear);
  device.SetTextureStageState(0, TextureStageState::MipFilter, gfx::kTexfLinear);
  device.SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  device.SetRenderState(RenderState::DitherEnable, 1);
  device.SetRenderState(RenderState::ZWriteEnable, 1);
  device.SetRenderState(RenderState::ZEnable, 1);
  device.SetRenderState(RenderState::AlphaTestEnable, 0);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  // With the source blend above this is ordinary alpha blending, which the frame has to return to
  // after its own blend modes.
  device.SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device.SetRenderState(RenderState::Lighting, 1);
}

TEST_F(GlobeDraw, FrameRestoresEveryStateItChangesForADraw) {
  // What the frame leaves for the parts drawn after it; every other render and stage state
  // must be back where it was.
  const gfx::RenderState leftChanged[] = {
      gfx::RenderState::ZEnable,   // off: what follows draws over the globe
      gfx::RenderState::Lighting,  // the day/night switch
  };
  struct Case {
    const char* name;
    int oceanOpacity;
    bool dayNight, wireFrame, inside;
    void (*sky)(astro::SkyState*);
  } cases[] = {
      {"opaque, sky masked", 255, true, false, false, FixedSky},
      {"transparent: far grid and glow", 239, true, false, false, FixedSky},
      {"camera inside", 255, true, false, true, FixedSky},
      {"unlit, wire frame, eclipse", 255, false, true, false, EclipseSky},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the switches are reset here for each of them and not only in
    // SetUp.
    scene::Switches() = scene::SceneSwitches{};
    scene::Switches().dayNight = c.dayNight;
    scene::Switches().wireFrame = c.wireFrame;
    config.lineOpacity = 80;
    config.oceanOpacity = c.oceanOpacity;
    auto dev = MakeDevice();
    SetProgramDefaultStates(*dev);
    auto g = Build(*dev);
    // Overrides the sky that Build has just set, so it must come after Build.
    g->SetSkyFunction(c.sky);
    if (c.inside) {
      const auto rec = CameraRecordBytes({0, 0, -30}, {0, 0, 0}, {0, 1, 0});
      ASSERT_EQ(g->Camera()->Load({rec.data(), rec.size()}).status, 0);
    }
    // This has to be a copy, taken after Build and the camera load. A reference would follow the
    // device and compare the state with itself.
    const gfx::DeviceState before = dev->State();
    Frame(*dev, *g);
    // A frame that draws almost nothing would restore its states trivially, so a minimum of draws
    // is required.
    ASSERT_GT(dev->Draws().size(), 10u);
    const gfx::DeviceState& after = dev->State();
    for (uint32_t s = 0; s < gfx::kRenderStateCount; ++s) {
      if (std::find(std::begin(leftChanged), std::end(leftChanged), gfx::RenderState(s)) != std::end(leftChanged))
        continue;
      EXPECT_EQ(after.renderStates[s], before.renderStates[s]) << "render state " << s;
    }
    for (uint32_t stage = 0; stage < gfx::kMaxTextureStages; ++stage)
      for (uint32_t t = 0; t < gfx::kTextureStageStateCount; ++t)
        EXPECT_EQ(after.stageStates[stage][t], before.stageStates[stage][t]) << "stage " << stage << " state " << t;
    // The states left changed hold what the parts drawn next expect.
    EXPECT_EQ(after.Get(gfx::RenderState::ZEnable), 0u);
    EXPECT_EQ(after.Get(gfx::RenderState::Lighting), c.dayNight ? 1u : 0u);
    // The frame must also unbind its last texture, so later untextured draws do not pick it up.
    EXPECT_EQ(after.textures[0], nullptr);
  }
}

TEST(GlobeLookPoint, RayHitsAndMisses) {
  float lon = 0, lat = 0;
  // From straight "south" in z the ray meets the globe at azimuth -90 degrees.
  ASSERT_TRUE(CGlobe::RayLookPoint({0, 0, -200}, {0, 0, 1}, 63.71f, 0, &lon, &lat));
  // The ray meets the sphere at (0, 0, -63.71), whose azimuth is -90 degrees.
  EXPECT_NEAR(lon, -kPi / 2, 1e-3f);
  EXPECT_NEAR(lat, 0, 1e-4f);
  // The same point relative to an Earth turned by 1 radian.
  ASSERT_TRUE(CGlobe::RayLookPoint({0, 0, -200}, {0, 0, 1}, 63.71f, 1.0f, &lon, &lat));
  // The Earth's turn is subtracted from the azimuth, which gives -1.571 - 1 = -2.571.
  EXPECT_NEAR(lon, -kPi / 2 - 1, 1e-3f);
  // Near the pole the latitude comes from the horizontal distance.
  const Vector3 d = Vec3Normalize({0.05f, -1, 0});
  ASSERT_TRUE(CGlobe::RayLookPoint({0, 200, 0}, d, 63.71f, 0, &lon, &lat));
  // The hit lies about 6.8 units from the axis, so the latitude is near acos(6.8 / 63.71) = 1.46.
  EXPECT_GT(lat, 1.4f);
  EXPECT_FALSE(CGlobe::RayLookPoint({0, 0, -200}, {1, 0, 0}, 63.71f, 0, &lon, &lat));
  // The line through this ray does cross the sphere, but behind the start, and that must count as
  // a miss.
  EXPECT_FALSE(CGlobe::RayLookPoint({0, 0, -200}, {0, 0, -1}, 63.71f, 0, &lon, &lat));
}

TEST_F(GlobeDraw, RecordRoundTripAndTagChecks) {
  auto dev = MakeDevice();
  auto g = Build(*dev);
  record::Writer w;
  g->Save(w);
  ASSERT_TRUE(w.Ok());
  const size_t len = w.Size();
  std::vector<uint8_t> bytes(w.Data(), w.Data() + len);
  uint8_t* buf = bytes.data();
  // The camera's record sits right after the tag, and the globe's length covers it, the place
  // layer's record and the distance tool's empty record.
  ASSERT_EQ(len, 4 + 11 + 52u + 470u + 22u);
  // The length word counts itself, the tag and the records inside.
  EXPECT_EQ(record::Le32(buf), len);
  EXPECT_STREQ(reinterpret_cast<char*>(buf + 4), "savecglobe");
  // The inner record starts at offset 15 with its own length, so its tag is at 19.
  EXPECT_STREQ(reinterpret_cast<char*>(buf + 4 + 11 + 4), "saveccamera");

  auto other = Build(*dev);
  // Upper-case tags load alike.
  std::memcpy(buf + 4, "SAVECGLOBE", 10);
  record::Result r = other->Load({buf, len});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.consumed, len);
  EXPECT_EQ(other->Camera()->Eye(), g->Camera()->Eye());

  std::memcpy(buf + 4, "savecgloBX", 10);
  r = other->Load({buf, len});
  EXPECT_EQ(r.status, -1);
  // Even with a foreign tag the whole length is reported as consumed, so a caller can step over
  // the record.
  EXPECT_EQ(r.consumed, len);
  // The right tag goes back before the copy below is made, so that the next failure can only come
  // from the inner length.
  std::memcpy(buf + 4, "savecglobe", 10);
  // An inner record claiming more than the outer record holds.
  std::vector<uint8_t> bad = bytes;
  // Offset 15 holds the length of the camera record. The claimed 1000 bytes do not fit into the
  // outer 559.
  record::PutLe32(bad.data() + 15, 1000);
  EXPECT_EQ(other->Load({bad.data(), len}).status, -2);
}

TEST_F(GlobeDraw, PopupMenuAndToolBarCommands) {
  auto dev = MakeDevice();
  auto g = Build(*dev);
  auto items = g->PopupMenuItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "Hide Tool Bars");
  EXPECT_EQ(items[0].commandId, 40020u);
  EXPECT_EQ(items[1].text, "Clear");
  EXPECT_TRUE(g->Command(40020));
  EXPECT_FALSE(scene::Switches().toolBarsShown);
  items = g->PopupMenuItems();
  EXPECT_EQ(items[0].text, "Show Tool Bars");
  // Hiding and showing have separate command numbers, and the menu offers the one that fits the
  // current state.
  EXPECT_EQ(items[0].commandId, 40023u);
  EXPECT_TRUE(g->Command(40023));
  EXPECT_TRUE(scene::Switches().toolBarsShown);
}

TEST_F(GlobeDraw, RightClickShowsTheMenuAtTheCursorAndRunsItsCommand) {
  auto dev = MakeDevice();
  os::FakeWindowSystem windows;
  windows.SetCursorPos({300, 200});
  // The answer is queued before the click, because the menu call takes it as the user's choice.
  windows.QueuePopupMenuAnswer(CGlobe::kHideToolBars);
  around.windows = &windows;
  auto g = Build(*dev);
  // The low word is x and the high word y, so the click is at (100, 120). It differs from the
  // cursor on purpose: the menu has to open at the cursor position of the window system.
  const os::LParam at = (120 << 16) | 100;
  g->Input(7, os::DecodeInput(os::WM_RBUTTONDOWN, os::MK_RBUTTON, at));
  g->Input(7, os::DecodeInput(os::WM_RBUTTONUP, 0, at));
  ASSERT_EQ(windows.PopupMenus().size(), 1u);
  EXPECT_EQ(windows.PopupMenus()[0].position, (os::Point{300, 200}));
  ASSERT_EQ(windows.PopupMenus()[0].items.size(), 2u);
  EXPECT_EQ(windows.PopupMenus()[0].items[0].text, "Hide Tool Bars");
  EXPECT_FALSE(scene::Switches().toolBarsShown);
}

TEST(TileTexture, BuiltInRowRangesAndUploadedWhenComplete) {
  auto dev = MakeDevice();
  globe::SurfaceColourTable table;
  table.Build(globe::GlobeConfig::Defaults().colours, 255, 255, 0);
  std::vector<uint32_t> packed(globe::kTileSamples, globe::PackSample(globe::SurfaceClass::Lake, 0));
  std::vector<uint8_t> shade(128 * 128, 255);
  globe::TileTexture tile(dev.get(), gfx::Format::A4R4G4B4);
  // Half the rows are not a finished tile: Build returns false and gives no texture until the call
  // that reaches row 128.
  EXPECT_FALSE(tile.Build(packed.data(), shade.data(), table, 0, 64));
  EXPECT_EQ(tile.Texture(), nullptr);
  EXPECT_TRUE(tile.Build(packed.data(), shade.data(), table, 64, 128));
  ASSERT_NE(tile.Texture(), nullptr);
  gfx::SurfaceDesc desc;
  tile.Texture()->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.pool, gfx::Pool::Default);
  EXPECT_EQ(desc.format, gfx::Format::A4R4G4B4);
  gfx::LockedRect locked;
  ASSERT_EQ(tile.Texture()->LockRect(0, &locked, nullptr, gfx::kLockReadOnly), gfx::kOk);
  const auto* first = static_cast<const uint16_t*>(locked.bits);
  // Rows are pitch bytes apart, which may be more than the width of the texels, so the last row is
  // found by bytes.
  const auto* last = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.bits) + 127 * locked.pitch);
  const uint16_t lake = uint16_t(globe::ComposeTexel(255, 80, 160, 239, 255, gfx::Format::A4R4G4B4));
  EXPECT_EQ(first[0], lake);  // written by the first call
  EXPECT_EQ(last[127], lake);
  tile.Texture()->UnlockRect(0);
}

TEST_F(GlobeDraw, PatchTexturesShowTheColourTable) {
  // A 2049 x 1025 land grid at 0 m with one lake patch; shading off shows the plain colours.
  std::vector<uint16_t> grid(size_t(2049) * 1025, globe::MakeCode(globe::SurfaceClass::Land, 0));
  // The file stores the north row first, so stored rows 824 to 874 are rows 200 to 150 from the
  // south.
  for (int r = 1024 - 200; r <= 1024 - 150; ++r)  // rows 150..200 from the south = patch row 1
    for (int c = 10; c < 60; ++c) grid[size_t(r) * 2049 + c] = globe::MakeCode(globe::SurfaceClass::Lake, 20);
  globe::testing::WriteRawGrid("globe02048.lan", 2049, 1025, grid);
  // With the flags cleared no shading is applied, and a texel can be compared with the plain table
  // colour.
  config.flags = 0;
  auto dev = MakeDevice();
  auto g = Build(*dev);
  ASSERT_TRUE(g->Land().IsOpen());
  gfx::Texture* tex = g->Surface().Texture(1, 0);
  ASSERT_NE(tex, nullptr);
  gfx::LockedRect locked;
  ASSERT_EQ(tex->LockRect(0, &locked, nullptr, gfx::kLockReadOnly), gfx::kOk);
  auto texel = [&](int x, int y) {
    return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + 4 * x);
  };
  const uint32_t stop0 = config.colours[7];
  const uint32_t land =
      globe::ComposeTexel(255, stop0 & 0xFF, stop0 >> 8 & 0xFF, stop0 >> 16 & 0xFF, 255, gfx::Format::A8R8G8B8);
  const uint32_t lake = globe::ComposeTexel(255, 80, 160, 239, 255, gfx::Format::A8R8G8B8);
  // Texture row 100 is row 156 from the south, level with the lake, but column 100 lies east of
  // it, since the lake ends at column 59.
  EXPECT_EQ(texel(100, 100), land);
  // Sample row 175 from the south is row 47 of patch row 1, texture row 128 - 47 = 81.
  EXPECT_EQ(texel(30, 81), lake);
  tex->UnlockRect(0);
}

TEST(StarSky, WithoutTheStarPictureTheSpritesAreRound) {
  // A missing picture and one that does not decode both give the loader nothing.
  auto dev = MakeDevice(64u << 20);
  // The loader returns no texture, so the sky has to make its own sprite.
  globe::CStarSky sky(dev.get(), 1.2e6f, [](const std::string&) { return std::unique_ptr<gfx::Texture>(); });
  gfx::Texture* tex = sky.SpriteTexture();
  ASSERT_NE(tex, nullptr);
  gfx::LockedRect locked;
  ASSERT_EQ(tex->LockRect(0, &locked, nullptr, gfx::kLockReadOnly), gfx::kOk);
  gfx::SurfaceDesc desc{};
  tex->GetLevelDesc(0, &desc);
  const int n = int(desc.width);
  auto texel = [&](int x, int y) {
    // These texels are 16 bits wide, hence two bytes per step in x.
    return *reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + 2 * x);
  };
  EXPECT_GT(texel(n / 2, n / 2), 0xC000);  // bright centre
  // Round, not square: the corners stay black.
  for (int corner : {texel(0, 0), texel(n - 1, 0), texel(0, n - 1), texel(n - 1, n - 1)}) EXPECT_EQ(corner, 0);
  tex->UnlockRect(0);
}

TEST(StarSky, TextureSizeFollowsTextureMemory) {
  struct Case {
    uint32_t memory;
    uint32_t size;
    int stars;
  } cases[] = {{64u << 20, 512, 60000}, {(1u << 20) - 1, 256, 15000}, {1u << 20, 512, 60000}};
  for (const auto& c : cases) {
    auto dev = MakeDevice(c.memory);
    globe::CStarSky sky(dev.get(), 1.2e6f, nullptr);
    EXPECT_EQ(sky.StarTextureSize(), c.size);
    EXPECT_EQ(sky.StarCount(), c.stars);
    EXPECT_EQ(sky.SkyMesh().vertices.size(), 4u * 9u);
    // Each row's eight columns are the first column turned by 45 degrees each.
    const auto& row = sky.SkyRow(2);
    ASSERT_EQ(row.vertices.size(), 8u * 9u);
    // Row 2, vertex 4 of the first column is compared with the same vertex in column 3 of the full
    // row, turned by 3 * 45 = 135 degrees. The tolerance of one unit leaves room for float
    // rounding at this scale.
    const Vector3 turned = Vec3TransformCoord(sky.SkyMesh().vertices[2 * 9 + 4].position, MatrixRotationY(3 * kPi / 4));
    EXPECT_NEAR(Vec3Length(row.vertices[3 * 9 + 4].position - turned), 0.0f, 1.0f);
    EXPECT_EQ(sky.Sprites().vertices.size(), 3600u);
    // Every sprite lies at 0.2 x far from the centre, within its size.
    for (size_t i = 0; i < sky.Sprites().vertices.size(); i += 97)
      EXPECT_NEAR(Vec3Length(sky.Sprites().vertices[i].position), 240000.0f, 5000.0f);
  }
}

}  // namespace
