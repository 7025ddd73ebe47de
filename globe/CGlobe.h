#pragma once
// The scene object for everything on and around the Earth: camera, sky, sun and moon, the
// surface, the latitude/longitude grid and the atmosphere halo.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "globe/GlobeConfig.h"
#include "globe/GlobeMeshes.h"
#include "globe/TerrainHeights.h"
#include "globe/borders/CBorders.h"
#include "globe/camera/CCamera.h"
#include "globe/camera/CameraOwner.h"
#include "globe/distance/CDistance.h"
#include "globe/land/ElevationSource.h"
#include "globe/places/BorderOutlines.h"
#include "globe/places/CCity.h"
#include "globe/sky/CStarSky.h"
#include "globe/sky/CSunSprite.h"
#include "globe/surface/PatchSurface.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceTileCache.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/os/WindowSystem.h"
#include "resources/Record.h"
#include "scene/Planet.h"

class CFontTexture;
class CViewFrustum;

namespace astro {
struct SkyState;
}
namespace globe {
class Atmosphere;
class CMoon;
class LandHeights;
class LatLonGrid;
class PatchMesh;
class SkyMask;
class TerrainEngine;
}  // namespace globe

class CGlobe : public ICameraOwner {
 public:
  static constexpr float kRadius = scene::planet::kRadius;
  static constexpr float kFar = 1.2e6f;
  static constexpr const char* kRecordTag = "savecglobe";
  static constexpr uint32_t kHideToolBars = 40020, kClear = 40021, kShowToolBars = 40023;

  // Projection for the render unit (near, far).
  using ProjectionFunction = std::function<Matrix4(float zNear, float zFar)>;
  // The sky for a frame; the default reads the UTC clock.
  using SkyFunction = void (*)(astro::SkyState* out);

  // What the globe takes from the scene around it.
  struct Surroundings {
    gfx::Device* device = nullptr;
    CFontTexture* font = nullptr;
    // Null: a projection of the device's viewport.
    ProjectionFunction projection = nullptr;
    // The window layer that shows the right-click menu; null shows none.
    os::WindowSystem* windows = nullptr;
    // Textures read from JPEG pictures (moon, bright stars); null reads them from the pack.
    globe::ImageTextureLoader loadImage;
    // The scene's view volume, updated by the globe every frame; null keeps none.
    CViewFrustum* frustum = nullptr;
    // Seconds without input before the camera flies on its own.
    float cameraIdleDelay = 0;
    // Where the place layer registers its widgets; null leaves it without any.
    CButtons* widgets = nullptr;
    shell::RunMode runMode = shell::RunMode::Viewer;
    // The frame statistics the clock shows; null shows none.
    const std::string* frameStats = nullptr;
    // Draw the surface with the terrain engine (close views show relief); off, or when the
    // engine cannot be made, the sphere patches draw it.
    bool terrainEngine = true;
    // The music player's panel stands in the bottom-left corner.
    bool playerPanelShown = false;
    // Device pixels per layout pixel (1 on an ordinary screen, 2 on a dense one).
    float uiScale = 1.0f;
  };

  CGlobe(int columns, int rows, int quads, const Surroundings& around, const globe::GlobeConfig& config);
  ~CGlobe() override;
  CGlobe(const CGlobe&) = delete;
  CGlobe& operator=(const CGlobe&) = delete;

  // One frame; frameSeconds is the scene's frame time.
  void Draw(gfx::Device* device, float frameSeconds);
  // Tests and benchmarks fix the sky; null returns to the clock's.
  void SetSkyFunction(SkyFunction fn) { sky_ = fn; }
  // Altitude amplification x 1e-5 (scene units per metre), from the settings.
  float AltitudeScale() const { return altitudeScale_; }
  // The EarthAngle of the current frame (radians).
  float EarthAngle() const { return earthAngle_; }
  // Nonzero when the input was used.
  int Input(os::WindowHandle window, const os::InputMessage& input);
  // The menu's commands (kHideToolBars, kShowToolBars, kClear); true when the id is one.
  bool Command(uint32_t id);

  // ICameraOwner
  void CameraClick() override;
  void CameraMenu(os::WindowHandle window, int x, int y) override;

  // The "savecglobe" record with the camera's inside.
  void Save(record::Writer& w) const;
  // 0, -1 for another tag (consumed = the record's length), -2 when the contents overrun it.
  record::Result Load(record::Bytes bytes);

  // The menu's items as shown (for tests and the window layer).
  std::vector<os::MenuItem> PopupMenuItems() const;

  CCamera* Camera() const { return camera_.get(); }
  globe::CStarSky* Stars() const { return stars_.get(); }
  bool LookPointValid() const { return lookValid_; }
  float LookLongitude() const { return lookLongitude_; }
  float LookLatitude() const { return lookLatitude_; }
  bool Opaque() const { return opaque_; }
  const globe::SurfaceColourTable& ColourTable() const { return colourTable_; }
  const globe::ElevationSource& Land() const { return land_; }
  const globe::PatchSurface& Surface() const { return surface_; }
  // Heights of the drawn surface for the layers that lie on it.
  const TerrainHeights& Heights() const;
  const globe::TerrainEngine* Terrain() const { return terrain_.get(); }
  // Finer surface textures being made for close views; null without the terrain engine.
  const globe::SurfaceTileCache* SurfaceTiles() const { return surfaceTiles_.get(); }
  // The border arcs: the overlay and the outlines the country lookup is built on.
  const globe::CBorders& Borders() const { return borders_; }
  // The great-circle measurements (clicks go there while the distance switch is on).
  globe::CDistance& Distance() const { return *distance_; }
  // The places, their markers and labels, and the windows built on them.
  CCity& Places() const { return *city_; }
  bool MoonShadowDrawn() const;
  // Whether the last frame masked the sky behind the globe.
  bool SkyMasked() const { return skyMasked_; }
  // Surface patches drawn in the last frame (those turned wholly away are skipped).
  int PatchesDrawn() const { return patchesDrawn_; }

  // Whether the moon stands opposite the sun closely enough for the Earth's shadow.
  static bool LunarEclipse(float sunAzimuth, float sunDeclination, float moonAzimuth, float moonDeclination);
  // Where the ray from p along the unit direction d meets the sphere of radius r (false when it
  // misses or p is inside); longitude relative to the rotating Earth.
  static bool RayLookPoint(const Vector3& p, const Vector3& d, float r, float earthAngle, float* longitude,
                           float* latitude);

 private:
  void DrawSurface(gfx::Device* device);

  ProjectionFunction projection_;
  os::WindowSystem* windows_;
  CViewFrustum* frustum_;
  SkyFunction sky_ = nullptr;
  float altitudeScale_ = 100 * 1e-5f;
  float earthAngle_ = 0;
  uint32_t flags_ = 0;
  int oceanOpacity_ = 255, landOpacity_ = 255, lineOpacity_ = 0;
  uint32_t lineColour_ = 0;
  gfx::Material material_;
  CFontTexture* font_;

  globe::ElevationSource land_;
  globe::SurfaceColourTable colourTable_;
  globe::PatchSurface surface_;
  std::unique_ptr<globe::LandHeights> landHeights_;
  // Draws the surface; null when it could not be created (the patch mesh stands in).
  std::unique_ptr<globe::TerrainEngine> terrain_;
  std::unique_ptr<globe::SurfaceTileCache> surfaceTiles_;
  globe::CBorders borders_;
  std::unique_ptr<globe::CDistance> distance_;
  std::unique_ptr<CCamera> camera_;
  std::unique_ptr<globe::CSunSprite> sun_;
  std::unique_ptr<globe::CStarSky> stars_;
  std::unique_ptr<places::BorderOutlines> placeOutlines_;
  std::unique_ptr<CCity> city_;  // after the camera and borders it refers to

  // Draws the surface where there is no terrain engine (null with the engine).
  std::unique_ptr<globe::PatchMesh> patches_;
  std::unique_ptr<globe::CMoon> moon_;
  std::unique_ptr<globe::LatLonGrid> grid_;
  std::unique_ptr<globe::SkyMask> skyMask_;
  std::unique_ptr<globe::Atmosphere> atmosphere_;

  bool lookValid_ = false;
  float lookLongitude_ = 0, lookLatitude_ = 0;
  bool opaque_ = true;
  int patchesDrawn_ = 0;
  bool skyMasked_ = false;
};
