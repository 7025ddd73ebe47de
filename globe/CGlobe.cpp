#include "globe/CGlobe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "globe/GlobeSettingsSource.h"
#include "globe/astro/Astronomy.h"
#include "globe/land/OceanGrid.h"
#include "globe/surface/GpuTextures.h"
#include "globe/terrain/LandHeights.h"
#include "globe/terrain/TerrainEngine.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "scene/CViewFrustum.h"
#include "scene/Perspective.h"
#include "scene/SceneSwitches.h"

using namespace globe;

namespace {

constexpr float kMoonRadius = 69.52f;
constexpr float kMoonDistance = 3800;
constexpr float kSunDistance = 1.2e5f;
constexpr int kHaloSteps = 64, kHaloRings = 8;
constexpr int kSkyMaskSteps = 48;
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

template <typename Vertex>
void DrawMesh(gfx::Device* device, const Mesh<Vertex>& mesh) {
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(mesh.vertices.size()),
                                 mesh.TriangleCount(), mesh.indices.data(), gfx::Format::Index16, mesh.vertices.data(),
                                 sizeof(Vertex));
}

// `count` copies of a mesh turned about y by -k x 2 pi / count (k = 0..count-1), in one mesh.
Mesh<LitVertex> TurnedCopies(const Mesh<LitVertex>& mesh, int count) {
  Mesh<LitVertex> all;
  all.vertices.reserve(mesh.vertices.size() * size_t(count));
  all.indices.reserve(mesh.indices.size() * size_t(count));
  for (int k = 0; k < count; ++k) {
    const Matrix4 turn = MatrixRotationY(-(k * kTwoPi / count));
    const uint16_t base = uint16_t(all.vertices.size());
    for (LitVertex v : mesh.vertices) {
      v.position = Vec3TransformCoord(v.position, turn);
      v.normal = Vec3TransformNormal(v.normal, turn);
      all.vertices.push_back(v);
    }
    for (uint16_t i : mesh.indices) all.indices.push_back(uint16_t(base + i));
  }
  return all;
}

}  // namespace

CGlobe::CGlobe(int columns, int rows, int quads, const Surroundings& around, const GlobeConfig& config)
    : projection_(around.projection),
      windows_(around.windows),
      frustum_(around.frustum),
      columns_(columns),
      rows_(rows),
      quads_(quads),
      font_(around.font) {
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
    terrain_->SetTileTextures(
        [this](int level, int row, int column) {
          return level == 0 ? surface_.Texture(row, column) : surfaceTiles_->Find(level, row, column);
        },
        surfaceTiles_->FinestLevel());
  } else {
    BuildPatchBuffers(device);
  }

  moonTexture_ = loadImage("pack\\moon.jpg");
  moon_ = SpherePatches(kMoonRadius, 1, 1, 16);

  lineColour_ = ColorRefToArgb(config.lineColour, lineOpacity_);
  meridian_ = MeridianRibbon(kRadius, 0.5f, 64, lineColour_);
  meridianFar_ = FarSideCopy(meridian_);
  meridians_ = TurnedCopies(meridian_, 36);
  meridiansFar_ = TurnedCopies(meridianFar_, 32);
  rings_ = ParallelRings(kRadius, 0.5f, 128, 18, lineColour_);
  ringsFar_ = FarSideCopy(rings_);
  lineTexture_ = MakeLineTexture(device);
  glow_ = GlowDisc(kRadius, 0.5f, 64);
  // Unit disc, black and opaque; scaled to the silhouette every frame.
  skyMask_.vertices.push_back({{0, 0, 0}, 0xFF000000});
  for (int k = 0; k < kSkyMaskSteps; ++k) {
    const float t = kTwoPi * k / kSkyMaskSteps;
    skyMask_.vertices.push_back({{std::cos(t), std::sin(t), 0}, 0xFF000000});
  }
  for (int k = 0; k < kSkyMaskSteps; ++k)
    for (int i : {0, 1 + k, 1 + (k + 1) % kSkyMaskSteps}) skyMask_.indices.push_back(uint16_t(i));

  // Lunar-eclipse shadow: dark centre and inner ring, transparent outer ring, in the plane x = 0.
  moonShadow_.vertices.push_back({{0, 0, 0}, 0xD0000000});
  for (int k = 0; k < 32; ++k) {
    const float a = k * kPi / 16;
    for (float r : {1.5f * 0.8f * kMoonRadius, 1.5f * kMoonRadius})
      moonShadow_.vertices.push_back(
          {{0, r * std::cos(a), r * std::sin(a)}, r < 1.5f * kMoonRadius ? 0xD0000000u : 0x00000000u});
  }
  for (int k = 0; k < 32; ++k) {
    const uint16_t i0 = uint16_t(1 + 2 * k), o0 = uint16_t(2 + 2 * k);
    const uint16_t i1 = uint16_t(1 + 2 * ((k + 1) % 32)), o1 = uint16_t(2 + 2 * ((k + 1) % 32));
    for (uint16_t i : {uint16_t(0), i0, i1, i0, o0, i1, i1, o0, o1}) moonShadow_.indices.push_back(i);
  }

  // Halo indices are fixed; its vertices follow the camera distance every frame.
  halo_.vertices.resize(1 + kHaloSteps * kHaloRings);
  for (int s = 0; s < kHaloSteps; ++s) {
    const int n = (s + 1) % kHaloSteps;
    for (uint16_t i : {uint16_t(0), uint16_t(1 + n * kHaloRings), uint16_t(1 + s * kHaloRings)})
      halo_.indices.push_back(i);
  }
  for (int ring = 0; ring + 1 < kHaloRings; ++ring)
    for (int s = 0; s < kHaloSteps; ++s) {
      const int n = (s + 1) % kHaloSteps;
      const uint16_t a0 = uint16_t(1 + s * kHaloRings + ring), a1 = uint16_t(1 + n * kHaloRings + ring);
      for (uint16_t i : {a0, a1, uint16_t(a0 + 1), uint16_t(a0 + 1), a1, uint16_t(a1 + 1)}) halo_.indices.push_back(i);
    }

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

void CGlobe::BuildPatchBuffers(gfx::Device* device) {
  if (!device) return;
  const Mesh<LitVertex> patches = SpherePatches(kRadius, columns_, rows_, quads_);
  patchPositions_.clear();
  for (const LitVertex& v : patches.vertices) patchPositions_.push_back(v.position);
  const uint32_t perPatch = uint32_t((quads_ + 1) * (quads_ + 1));
  const uint32_t vertexBytes = uint32_t(patches.vertices.size() * sizeof(LitVertex));
  std::vector<uint16_t> indices;
  for (int r = 0; r < rows_; ++r)
    for (uint16_t i : patches.indices) indices.push_back(uint16_t(i + perPatch * r));
  std::vector<uint16_t> reversed = indices;
  ReverseWinding(reversed);
  indices.insert(indices.end(), reversed.begin(), reversed.end());
  const uint32_t indexBytes = uint32_t(indices.size() * 2);
  if (gfx::Failed(device->CreateVertexBuffer(vertexBytes, gfx::kUsageDynamic | gfx::kUsageWriteOnly, gfx::kFvfGlobeLit,
                                             gfx::Pool::Default, &patchVertices_)) ||
      gfx::Failed(device->CreateIndexBuffer(indexBytes, gfx::kUsageDynamic | gfx::kUsageWriteOnly, gfx::Format::Index16,
                                            gfx::Pool::Default, &patchIndices_))) {
    patchVertices_.reset();
    patchIndices_.reset();
    return;
  }
  void* data = nullptr;
  if (gfx::Succeeded(patchVertices_->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, patches.vertices.data(), vertexBytes);
    patchVertices_->Unlock();
  }
  if (gfx::Succeeded(patchIndices_->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, indices.data(), indexBytes);
    patchIndices_->Unlock();
  }
}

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
  if (std::fabs(moonDeclination + sunDeclination) * 4 >= 0.08f) return false;
  const float opposite = WrapPi(sunAzimuth - moonAzimuth + kPi) * 4;
  return opposite > -0.08f && opposite < 0.08f;
}

Matrix4 CGlobe::FacingCamera(const Vector3& eye) const {
  // Turns a mesh lying in the plane z = 0 so that its -z side faces the camera.
  const float dist = std::max(Vec3Length(eye), 1e-6f);
  const float elevation = std::asin(std::clamp(eye.y / dist, -1.0f, 1.0f));
  const float azimuth = std::atan2(eye.z, eye.x);
  return MatrixRotationX(elevation) * MatrixRotationY(-kPi / 2 - azimuth);
}

void CGlobe::BuildHalo(float dist) {
  const float r = kRadius;
  halo_.vertices[0] = {{0, 0, 0}, {0, 0, -1}, 0x0000000F, 0, 0};
  float lastZ = 0;
  for (int ring = 1; ring <= kHaloRings; ++ring) {
    float radius, z;
    uint32_t colour;
    if (ring < kHaloRings) {
      // Silhouette circle of a shell just inside the globe, as seen from the camera.
      const float shell = std::min(0.95f + ring / 120.0f, 1.0f) * r;
      const float d = std::max(dist, shell * 1.0001f);
      radius = shell * std::sqrt(d * d - shell * shell) / d;
      z = -shell * shell / d;
      lastZ = z;
      colour = uint32_t((ring - 1) * 0x24) << 24 | 0xDDDDFF;
    } else {
      const float above = std::sqrt(std::max(dist * dist - r * r, 0.0f));
      radius = (1.01f + 0.005f * above / r) * r;
      z = lastZ;
      colour = 0x000080FF;
    }
    for (int s = 0; s < kHaloSteps; ++s) {
      const float t = kTwoPi * s / kHaloSteps;
      LitVertex& v = halo_.vertices[1 + s * kHaloRings + (ring - 1)];
      v.position = {radius * std::cos(t), radius * std::sin(t), z};
      v.normal = {std::cos(t), std::sin(t), 0};
      v.diffuse = colour;
      v.u = v.v = 0;
    }
  }
}

void CGlobe::DrawMoon(gfx::Device* device, const astro::SkyState& sky) {
  const float a = float(sky.moonAzimuth);
  const float dec = float(sky.moonEquatorial.declination * kDegToRad);
  const Vector3 pos{kMoonDistance * std::cos(dec) * std::cos(a), kMoonDistance * std::sin(dec),
                    kMoonDistance * std::cos(dec) * std::sin(a)};
  device->SetRenderState(gfx::RenderState::Lighting, scene::Switches().dayNight ? 1 : 0);
  device->SetVertexShader(gfx::kFvfGlobeLit);
  device->SetTexture(0, moonTexture_.get());
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-a) * MatrixTranslation(pos.x, pos.y, pos.z));
  {
    // A closed sphere drawn without depth test needs its back faces culled.
    gfx::ScopedRenderStates states(*device);
    states.Set(gfx::RenderState::CullMode, gfx::kCullCcw);
    DrawMesh(device, moon_);
  }

  moonShadowDrawn_ = LunarEclipse(float(sky.sunAzimuth), float(sky.sun.declination * kDegToRad), a, dec);
  if (!moonShadowDrawn_) return;
  device->SetTexture(0, nullptr);
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  device->SetVertexShader(gfx::kFvfColor);
  // Facing the Earth: the disc's plane normal turned to the moon's direction.
  device->SetTransform(gfx::TransformState::World,
                       MatrixRotationZ(dec) * MatrixRotationY(-a) * MatrixTranslation(pos.x, pos.y, pos.z));
  DrawMesh(device, moonShadow_);
}

void CGlobe::DrawGrid(gfx::Device* device, bool farSide) {
  device->SetTexture(0, lineTexture_.get());
  device->SetVertexShader(gfx::kFvfGlobeLit);
  // The line opacity lives in the vertex colour: modulate it with the texture's band alpha.
  gfx::ScopedRenderStates states(*device);
  states.SetStage(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
  states.SetStage(0, gfx::TextureStageState::AlphaArg2, gfx::kTaDiffuse);
  // 32 meridians 11.25 degrees apart behind, 36 every 10 degrees in front, turned with the Earth.
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle_));
  DrawMesh(device, farSide ? meridiansFar_ : meridians_);
  device->SetTransform(gfx::TransformState::World, MatrixIdentity());
  DrawMesh(device, farSide ? ringsFar_ : rings_);
}

bool CGlobe::MaskSky(gfx::Device* device, const Vector3& eye, bool solid) {
  // Only a solid globe seen from outside hides the sky completely.
  uint32_t fill = gfx::kFillSolid;
  device->GetRenderState(gfx::RenderState::FillMode, &fill);
  const float dist = Vec3Length(eye);
  if (!solid || dist <= kRadius * 1.001f || fill != gfx::kFillSolid || scene::Switches().wireFrame) return false;
  // Every ray inside the silhouette cone meets the globe before it reaches a plane at D >= dist
  // across the cone, so a disc there lies behind the visible surface. Slightly narrower than
  // the cone, and beyond the sky's near plane.
  const float sinA = kRadius / dist;
  const float tanA = sinA / std::sqrt(1 - sinA * sinA);
  const float depth = std::max(dist, kSkyNear * 1.05f);
  const float radius = 0.985f * depth * tanA;
  const Vector3 toCentre = Vec3Normalize(-eye);
  const Vector3 centre = eye + toCentre * depth;
  device->SetTransform(gfx::TransformState::World, MatrixScaling(radius, radius, radius) * FacingCamera(eye) *
                                                       MatrixTranslation(centre.x, centre.y, centre.z));
  device->SetTexture(0, nullptr);
  device->SetVertexShader(gfx::kFvfColor);
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  gfx::ScopedRenderStates states(*device);
  states.Set(gfx::RenderState::AlphaBlendEnable, 0);
  states.Set(gfx::RenderState::ZEnable, 1);
  states.Set(gfx::RenderState::ZWriteEnable, 1);
  states.Set(gfx::RenderState::ZFunc, gfx::kCmpAlways);
  DrawMesh(device, skyMask_);
  return true;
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
  if (!patchVertices_ || !patchIndices_) return;
  device->SetVertexShader(gfx::kFvfGlobeLit);
  device->SetStreamSource(0, patchVertices_.get(), sizeof(LitVertex));
  device->SetIndices(patchIndices_.get(), 0);
  // Smooth close views and no wrapped texels along the patch seams.
  gfx::ScopedRenderStates states(*device);
  states.SetStage(0, gfx::TextureStageState::MagFilter, gfx::kTexfLinear);
  states.SetStage(0, gfx::TextureStageState::MinFilter, gfx::kTexfLinear);
  states.SetStage(0, gfx::TextureStageState::AddressU, gfx::kTaddressClamp);
  states.SetStage(0, gfx::TextureStageState::AddressV, gfx::kTaddressClamp);
  const uint32_t perPatch = uint32_t((quads_ + 1) * (quads_ + 1)), indicesPerPatch = uint32_t(quads_ * quads_ * 6);
  // With back faces culled, a patch turned wholly away from an outside camera draws nothing:
  // skip it. A patch's flat cells lean by at most delta from the radius through any of their
  // corners, so it is kept while some corner p has (p / R) . eye above R cos delta -
  // |eye| (sin delta + 1 - cos delta).
  uint32_t cull = gfx::kCullNone;
  device->GetRenderState(gfx::RenderState::CullMode, &cull);
  const Vector3 eye = camera_->Eye();
  const float dist = Vec3Length(eye);
  const bool skipAway = cull == gfx::kCullCcw && dist > kRadius && patchPositions_.size() >= size_t(perPatch) * rows_;
  constexpr float kDelta = 0.1f;
  const float keepAbove = kRadius * std::cos(kDelta) - dist * (std::sin(kDelta) + 1 - std::cos(kDelta));
  patchesDrawn_ = 0;
  for (int c = 0; c < columns_; ++c) {
    const Matrix4 world = MatrixRotationY((kPi - earthAngle_) - c * kTwoPi / columns_);
    device->SetTransform(gfx::TransformState::World, world);
    // The eye in this column's model space (the world turn is a rotation: its transpose undoes it).
    const Vector3 localEye = Vec3TransformNormal(eye, MatrixTranspose(world));
    for (int r = 0; r < rows_; ++r) {
      if (skipAway) {
        float nearest = -1e30f;
        for (uint32_t i = perPatch * r; i < perPatch * (r + 1); ++i)
          nearest = std::max(nearest, Vec3Dot(patchPositions_[i], localEye));
        if (nearest / kRadius <= keepAbove) continue;
      }
      ++patchesDrawn_;
      device->SetTexture(0, r < PatchSurface::kRows && c < PatchSurface::kColumns ? surface_.Texture(r, c) : nullptr);
      device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, perPatch * r, perPatch, indicesPerPatch * r,
                                   indicesPerPatch / 3);
    }
  }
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
    skyMasked_ = MaskSky(device, eye, solid);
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
    DrawMoon(device, sky);
  }

  const float zFar = (dist + kRadius) * 1.1f;
  const float zNear = dist > 1.2f * kRadius ? 1.0f : zFar * 1e-4f;
  device->SetTransform(gfx::TransformState::Projection, projection(zNear, zFar));

  opaque_ = dist > kRadius && oceanOpacity_ >= 240 && landOpacity_ >= 240;
  // Left as the day/night switch has it for what follows.
  device->SetRenderState(gfx::RenderState::Lighting, sw.dayNight ? 1 : 0);
  if (!opaque_) {
    if (lineOpacity_ > 15) DrawGrid(device, true);
    gfx::ScopedRenderStates glow(*device);
    glow.Set(gfx::RenderState::CullMode, gfx::kCullNone);
    glow.Set(gfx::RenderState::Lighting, 0);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(gfx::kFvfColor);
    device->SetTransform(gfx::TransformState::World, FacingCamera(eye));
    DrawMesh(device, glow_);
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

  if (lineOpacity_ > 15) DrawGrid(device, false);

  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle_));
  device->SetVertexShader(gfx::kFvfColorTex);
  {
    gfx::ScopedRenderStates places(*device);
    places.Set(gfx::RenderState::Lighting, 0);
    city_->Draw(*device, frameSeconds, earthAngle_);
  }
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle_));
  distance_->Draw(device, lookLongitude_, lookLatitude_, lookValid_, font_, dist);

  BuildHalo(dist);
  device->SetVertexShader(gfx::kFvfGlobeLit);
  device->SetTransform(gfx::TransformState::World, FacingCamera(eye));
  device->SetTexture(0, nullptr);
  gfx::ScopedRenderStates halo(*device);
  halo.Set(gfx::RenderState::SpecularEnable, 1);
  halo.Set(gfx::RenderState::CullMode, gfx::kCullNone);
  // The centre fan is fully transparent: only the ring bands are worth their fill.
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(halo_.vertices.size()),
                                 halo_.TriangleCount() - kHaloSteps, halo_.indices.data() + 3 * kHaloSteps,
                                 gfx::Format::Index16, halo_.vertices.data(), sizeof(LitVertex));
}

int CGlobe::Message(os::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam) {
  if (message == os::WM_COMMAND) {
    switch (uint32_t(wParam & 0xFFFF)) {
      case kHideToolBars:
        scene::Switches().toolBarsShown = false;
        return 1;
      case kShowToolBars:
        scene::Switches().toolBarsShown = true;
        return 1;
      case kClear:
        city_->Select(true);
        distance_->Clear();
        return 1;
      default:
        break;
    }
  }
  return camera_ ? camera_->Message(window, message, wParam, lParam) : 0;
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
  if (id) Message(window, os::WM_COMMAND, id, 0);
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
    if (first)
      camera_->Load(child);
    else if (record::Reader(child).TagIs(CDistance::kRecordTag))
      distance_->Load(child, font_);
    else if (record::Reader(child).TagIs(CCity::kRecordTag))
      city_->Load(child);
  }
  return r.Finish();
}
