#include "globe/CGlobe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "globe/GlobeSettingsSource.h"
#include "globe/LatLonGrid.h"
#include "globe/astro/Astronomy.h"
#include "globe/land/OceanGrid.h"
#include "globe/sky/Atmosphere.h"
#include "globe/sky/CMoon.h"
#include "globe/sky/SkyMask.h"
#include "globe/surface/PatchMesh.h"
#include "globe/terrain/LandHeights.h"
#include "globe/terrain/TerrainEngine.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "scene/CViewFrustum.h"
#include "scene/Perspective.h"
#include "scene/SceneSwitches.h"

using namespace globe;

namespace {

constexpr float kSunDistance = 1.2e5f;
constexpr float kSkyNear = 100.0f;

uint32_t ColorRefToArgb(uint32_t colorref, int alpha) {
  return uint32_t(alpha & 0xFF) << 24 | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// The scene's perspective over the device's whole viewport.
Matrix4 ViewportProjection(gfx::Device* device, float zNear, float zFar) {
  gfx::Viewport vp;
  device->GetViewport(&vp);
  const gfx::Rect all{0, 0, int32_t(std::max<uint32_t>(vp.width, 1)), int32_t(std::max<uint32_t>(vp.height, 1))};
  return scene::Perspective(all, all, zNear, zFar);
}

void DefaultSky(astro::SkyState* out) { *out = astro::ComputeSkyNow(true); }

}  // namespace

CGlobe::CGlobe(int columns, int rows, int quads, const Surroundings& around, const GlobeConfig& config)
    : projection_(around.projection), windows_(around.windows), frustum_(around.frustum), font_(around.font) {
  gfx::Device* device = around.device;
  flags_ = config.flags;
  oceanOpacity_ = std::clamp(config.oceanOpacity, 0, 255);
  landOpacity_ = std::clamp(config.landOpacity, 0, 255);
  lineOpacity_ = std::clamp(config.lineOpacity, 0, 255);

  gfx::Viewport vp;
  if (device) device->GetViewport(&vp);

  land_.OpenLandFile();
  altitudeScale_ = float(std::clamp(config.amplify, 1, 100)) * 1e-5f;
  landHeights_ = std::make_unique<LandHeights>(&land_, altitudeScale_);
  distance_ = std::make_unique<CDistance>(kRadius, landHeights_.get());
  colourTable_.Build(config.colours, landOpacity_, oceanOpacity_, config.flags);
  {
    // The sea depths only colour the surface textures: built first, the grid is gone before the
    // layers below are made, so it never adds to their memory.
    OceanGrid ocean;
    ocean.Load();
    surface_.Build(device, &land_, ocean, colourTable_);
  }

  camera_ = std::make_unique<CCamera>(float(config.nearKm), float(config.farKm), config.cameraMode, float(config.speed),
                                      int(vp.width), int(vp.height), this, around.cameraIdleDelay);
  camera_->SetViewerControls(around.runMode == shell::RunMode::Viewer);
  camera_->SetPointerScale(around.uiScale);
  sun_ = std::make_unique<CSunSprite>(32, 32, 2400.0f);
  if (device) sun_->EnableLight(device);
  const ImageTextureLoader loadImage = around.loadImage ? around.loadImage : ImageTextureLoader(LoadPictureTexture);
  stars_ = std::make_unique<CStarSky>(device, kFar, loadImage);
  // Outlines lie on the surface as it is now; they do not follow later changes of the heights.
  borders_.Load(CBorders::kFileName, landHeights_.get());

  // The place layer, its country outlines over the border arcs, and its widgets.
  placeOutlines_ = std::make_unique<places::BorderOutlines>(borders_);
  CCity::Surroundings placesAround;
  placesAround.camera = camera_.get();
  placesAround.font = font_;
  placesAround.widgets = around.widgets;
  placesAround.heights = landHeights_.get();
  placesAround.outlines = placeOutlines_.get();
  placesAround.altitudeScale = altitudeScale_;
  placesAround.runMode = around.runMode;
  placesAround.frameStats = around.frameStats;
  placesAround.playerPanelShown = around.playerPanelShown;
  city_ = std::make_unique<CCity>(placesAround);
  city_->LoadOutlines("pack\\CARTE.ZONES");
  city_->CreateWidgets();

  // The terrain engine draws the surface when asked for; the patch mesh stands in otherwise.
  if (around.terrainEngine) {
    TerrainEngine::Options terrainOptions;
    terrainOptions.amplify = float(std::clamp(config.amplify, 1, 100));
    terrainOptions.squareLevels = 1 + PatchSurface::FinestTileLevel(&land_);
    terrainOptions.fillWindowsOverFrames = true;
    terrain_ = TerrainEngine::Create(&land_, terrainOptions);
    if (!terrain_)
      std::fprintf(stderr,
                   "veldaris: no terrain engine (no usable land grid); drawing the globe from sphere patches\n");
  }
  if (terrain_) {
    // Close views get finer surface textures, made while the frames go on; the sea depths they
    // need are read again only then (whole-Earth views never need them).
    surfaceTiles_ = std::make_unique<SurfaceTileCache>(device, &land_, colourTable_, [] {
      auto ocean = std::make_unique<OceanGrid>();
      ocean->Load();
      return ocean;
    });
    surfaceTiles_->SetReliefScale(terrain_->ReliefScale());
    terrain_->SetTileTextures(
        [this](int level, int row, int column) {
          return level == 0 ? surface_.Texture(row, column) : surfaceTiles_->Find(level, row, column);
        },
        surfaceTiles_->FinestLevel());
  } else {
    patches_ = std::make_unique<PatchMesh>(device, kRadius, columns, rows, quads);
  }

  moon_ = std::make_unique<CMoon>(loadImage);
  lineColour_ = ColorRefToArgb(config.lineColour, lineOpacity_);
  grid_ = std::make_unique<LatLonGrid>(device, kRadius, lineColour_);
  atmosphere_ = std::make_unique<Atmosphere>(kRadius);
  skyMask_ = std::make_unique<SkyMask>(kRadius, kSkyNear);

  material_.diffuse = {1, 1, 1, 1};
  material_.ambient = {0.4f, 0.4f, 0.8f, 0.5f};
  material_.specular = {0.3f, 0.4f, 0.5f, 0.9f};
  material_.emissive = {0, 0, 0, 0};
  material_.power = 25;
  if (device) device->SetMaterial(material_);
}

CGlobe::~CGlobe() = default;

const TerrainHeights& CGlobe::Heights() const {
  if (terrain_) return *terrain_;
  return *landHeights_;
}

bool CGlobe::MoonShadowDrawn() const { return moon_->ShadowDrawn(); }

bool CGlobe::RayLookPoint(const Vector3& p, const Vector3& d, float r, float earthAngle, float* longitude,
                          float* latitude) {
  const float c = Vec3LengthSq(p) - r * r;
  const float b = 2 * Vec3Dot(p, d);
  const float disc = b * b - 4 * c;
  if (c <= 0 || disc <= 0) return false;
  const float t = (-b - std::sqrt(disc)) / 2;
  if (t < 0) return false;  // the sphere lies behind the pointer
  const Vector3 h = p + d * t;
  const float horizontal = std::sqrt(h.z * h.z + h.x * h.x);
  float lon = std::asin(std::clamp(h.z / (horizontal + 1e-6f), -1.0f, 1.0f));
  if (h.x < 0) lon = h.z > 0 ? kPi - lon : -kPi - lon;
  *longitude = WrapPi(lon - earthAngle);
  if (std::fabs(h.y) > 0.9f * r)
    *latitude = std::copysign(std::acos(std::clamp(horizontal / r, -1.0f, 1.0f)), h.y);
  else
    *latitude = std::asin(std::clamp(h.y / r, -1.0f, 1.0f));
  return true;
}

bool CGlobe::LunarEclipse(float sunAzimuth, float sunDeclination, float moonAzimuth, float moonDeclination) {
  return CMoon::LunarEclipse(sunAzimuth, sunDeclination, moonAzimuth, moonDeclination);
}

void CGlobe::DrawSurface(gfx::Device* device) {
  if (terrain_) {
    const Matrix4 world = MatrixRotationY(kPi - earthAngle_);
    device->SetTransform(gfx::TransformState::World, world);
    device->SetTexture(0, nullptr);
    terrain_->Draw(device, world, camera_->Eye(), frustum_);
    surfaceTiles_->Build();
    patchesDrawn_ = 0;
    return;
  }
  if (patches_) patchesDrawn_ = patches_->Draw(device, surface_, camera_->Eye(), earthAngle_);
}

void CGlobe::Draw(gfx::Device* device, float frameSeconds) {
  if (!device) return;
  const scene::SceneSwitches& sw = scene::Switches();
  astro::SkyState sky;
  (sky_ ? sky_ : DefaultSky)(&sky);
  earthAngle_ = float(sky.earthAngle);

  auto projection = [&](float zn, float zf) {
    return projection_ ? projection_(zn, zf) : ViewportProjection(device, zn, zf);
  };

  device->SetTransform(gfx::TransformState::Projection, projection(kSkyNear, kFar));
  camera_->SetCenterMode(sw.centred);
  const Matrix4& view = camera_->Update(frameSeconds, earthAngle_);
  device->SetTransform(gfx::TransformState::View, view);
  // The scene's view volume follows the camera before anything is culled against it.
  if (frustum_) frustum_->Update(view);
  // Off for the frame and left off for what follows it; the draws that test depth turn it on.
  device->SetRenderState(gfx::RenderState::ZEnable, 0);

  const Vector3 eye = camera_->Eye();
  const float dist = Vec3Length(eye);
  lookValid_ = RayLookPoint(eye, camera_->PointerRay(), kRadius, earthAngle_, &lookLongitude_, &lookLatitude_);

  const bool solid = dist > kRadius && oceanOpacity_ == 255 && landOpacity_ == 255;
  {
    // Sprites and discs are seen from either side (so are the glow and the halo below).
    gfx::ScopedRenderStates twoSided(*device);
    twoSided.Set(gfx::RenderState::CullMode, gfx::kCullNone);
    // The sky is the largest fill of the frame: pixels the solid globe will cover are masked in
    // the depth buffer first, and the sky and its sprites are tested against the mask without
    // writing depth.
    skyMasked_ = skyMask_->Draw(device, eye, solid, sw.wireFrame);
    {
      gfx::ScopedRenderStates skyDepth(*device);
      if (skyMasked_) {
        skyDepth.Set(gfx::RenderState::ZEnable, 1);
        skyDepth.Set(gfx::RenderState::ZWriteEnable, 0);
        skyDepth.Set(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
      }
      stars_->Draw(device);
    }
    // The surface below uses its own clip distances: give it a fresh depth buffer.
    if (skyMasked_) device->Clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
    device->SetTexture(0, nullptr);
    sun_->Draw(device, float(sky.sunAzimuth), float(sky.sun.declination * kDegToRad), kSunDistance);
    moon_->Draw(device, sky, sw.dayNight);
  }

  const float zFar = (dist + kRadius) * 1.1f;
  const float zNear = dist > 1.2f * kRadius ? 1.0f : zFar * 1e-4f;
  device->SetTransform(gfx::TransformState::Projection, projection(zNear, zFar));

  opaque_ = dist > kRadius && oceanOpacity_ >= 240 && landOpacity_ >= 240;
  // Left as the day/night switch has it for what follows.
  device->SetRenderState(gfx::RenderState::Lighting, sw.dayNight ? 1 : 0);
  if (!opaque_) {
    if (lineOpacity_ > 15) grid_->Draw(device, earthAngle_, true);
    atmosphere_->DrawGlow(device, eye);
  }

  if (sw.wireFrame) device->SetRenderState(gfx::RenderState::FillMode, gfx::kFillWireframe);
  device->SetMaterial(material_);
  {
    gfx::ScopedRenderStates surface(*device);
    surface.Set(gfx::RenderState::ZEnable, 1);
    // A fully opaque surface needs no blending, which saves a read of every covered pixel.
    if (solid) surface.Set(gfx::RenderState::AlphaBlendEnable, 0);
    DrawSurface(device);
  }
  // Everything after the surface is drawn solid, wire frame or not.
  device->SetRenderState(gfx::RenderState::FillMode, gfx::kFillSolid);

  device->SetTexture(0, nullptr);
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle_));
  device->SetVertexShader(gfx::kFvfColor);
  {
    gfx::ScopedRenderStates borders(*device);
    borders.Set(gfx::RenderState::ZEnable, 1);
    borders.Set(gfx::RenderState::Lighting, 0);
    borders.Set(gfx::RenderState::ZBias, 1);
    borders_.DrawOverlay(device, frustum_, opaque_);
  }

  if (lineOpacity_ > 15) grid_->Draw(device, earthAngle_, false);

  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle_));
  device->SetVertexShader(gfx::kFvfColorTex);
  {
    gfx::ScopedRenderStates places(*device);
    places.Set(gfx::RenderState::Lighting, 0);
    city_->Draw(*device, frameSeconds, earthAngle_);
  }
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle_));
  distance_->Draw(device, lookLongitude_, lookLatitude_, lookValid_, font_, dist);

  atmosphere_->DrawHalo(device, eye);
}

int CGlobe::Input(os::WindowHandle window, const os::InputMessage& input) {
  if (input.IsMouse()) city_->PointerReachedGlobe();
  // While the find box is open every key is its own.
  if (city_->FindInput(input)) return 1;
  return camera_ ? camera_->Input(window, input) : 0;
}

bool CGlobe::Command(uint32_t id) {
  switch (id) {
    case kHideToolBars:
      scene::Switches().toolBarsShown = false;
      return true;
    case kShowToolBars:
      scene::Switches().toolBarsShown = true;
      return true;
    case kClear:
      city_->Select(true);
      distance_->Clear();
      return true;
    default:
      return false;
  }
}

void CGlobe::CameraClick() {
  if (scene::Switches().distanceMode) {
    // A click beside the globe is swallowed.
    if (lookValid_) distance_->AddPoint(lookLongitude_, lookLatitude_, font_);
    return;
  }
  city_->Select(false);
}

std::vector<os::MenuItem> CGlobe::PopupMenuItems() const {
  auto item = [](uint32_t id, const char* text) {
    os::MenuItem m;
    m.commandId = id;
    m.text = text;
    return m;
  };
  std::vector<os::MenuItem> items;
  if (scene::Switches().toolBarsShown)
    items.push_back(item(kHideToolBars, "Hide Tool Bars"));
  else
    items.push_back(item(kShowToolBars, "Show Tool Bars"));
  items.push_back(item(kClear, "Clear"));
  return items;
}

void CGlobe::CameraMenu(os::WindowHandle window, int, int) {
  if (!windows_) return;
  const uint32_t id = windows_->TrackPopupMenu(PopupMenuItems(), window, windows_->GetCursorPos());
  if (id) Command(id);
}

void CGlobe::Save(record::Writer& w) const {
  const size_t start = w.Begin(kRecordTag);
  camera_->Save(w);
  city_->Save(w);
  distance_->Save(w);
  w.End(start);
}

record::Result CGlobe::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  const uint32_t present = uint32_t(std::min<size_t>(r.Length(), bytes.size));
  if (bytes.size < 4 || r.Length() > bytes.size) return {present, record::kOverrun};
  if (!r.Enter(kRecordTag)) return r.Mismatch();
  // Contained records: the camera's, then those of the layers (skipped while they are absent).
  for (bool first = true; r.Position() + 4 <= r.Length(); first = false) {
    const record::Bytes child = r.Child();
    // A record longer than the bytes left is damage: loading stops there.
    if (record::DeclaredLength(child) > child.size) break;
    if (first)
      camera_->Load(child);
    else if (record::Reader(child).TagIs(CDistance::kRecordTag))
      distance_->Load(child, font_);
    else if (record::Reader(child).TagIs(CCity::kRecordTag))
      city_->Load(child);
  }
  return r.Finish();
}
