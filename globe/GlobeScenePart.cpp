#include "globe/GlobeScenePart.h"

#include <algorithm>

#include "globe/CGlobe.h"
#include "globe/GlobeSettingsSource.h"
#include "globe/terrain/TerrainEngine.h"

namespace globe {
namespace {

CGlobe::Surroundings SurroundingsOf(const SceneContext& c) {
  CGlobe::Surroundings around;
  around.device = c.device;
  around.font = c.font;
  around.projection = c.host.projection;
  around.windows = c.host.windows;
  around.frustum = c.frustum;
  around.cameraIdleDelay = c.cameraIdleDelay;
  // The place layer's windows join the scene's widget manager.
  around.widgets = c.widgetManager;
  around.runMode = c.runMode;
  around.frameStats = c.host.frameStats;
  around.playerPanelShown = c.musicPlayer != nullptr;
  around.uiScale = c.uiScale;
  around.terrainEngine = c.host.terrainEngine;
  return around;
}

class GlobeScenePart : public ScenePart {
 public:
  explicit GlobeScenePart(const SceneContext& c)
      : globe_(16, 8, 8, SurroundingsOf(c), CurrentGlobeConfig(c.settings)),
        pixelsPerRadian_(float(std::min(c.width, c.height))) {
    if (c.host.initialView) globe_.Camera()->PlaceAt(*c.host.initialView);
  }

  void Draw(gfx::Device& device, float frameSeconds) override { globe_.Draw(&device, frameSeconds); }
  os::LResult Input(gfx::WindowHandle window, const os::InputMessage& input) override {
    return globe_.Input(window, input);
  }
  bool Command(gfx::WindowHandle, uint32_t id) override { return globe_.Command(id); }
  void Save(record::Writer& w) override { globe_.Save(w); }
  record::Result Load(record::Bytes bytes) override { return globe_.Load(bytes); }
  const char* Tag() const override { return CGlobe::kRecordTag; }

  float SecondsUntilChange() const override {
    const CCamera& camera = *globe_.Camera();
    // Easing towards a goal (a flight, the glide after a drag) or on the screensaver path.
    const bool settled =
        camera.Eye() == camera.GoalEye() && camera.Target() == camera.GoalTarget() && camera.Up() == camera.GoalUp();
    if (!settled || camera.IdleCountdown() <= 0.0f) return 0.0f;
    // Marked places and the focus place pulse.
    const CCity& places = globe_.Places();
    const auto valid = [&](int place) { return place > 0 && place < places.PlaceCount(); };
    if (valid(places.FocusPlace())) return 0.0f;
    for (int i = 0; i < std::min(places.SelectionCount(), CCity::kMaxSelected); ++i)
      if (valid(places.Selected(i))) return 0.0f;
    // Surface textures and terrain windows still being filled in.
    if (const globe::SurfaceTileCache* tiles = globe_.SurfaceTiles(); tiles && tiles->QueuedCount() > 0) return 0.0f;
    if (const globe::TerrainEngine* terrain = globe_.Terrain()) {
      for (int i = 0; i < terrain->LevelCount(); ++i)
        if (!terrain->Level(i).Whole() && !terrain->Level(i).Placed()) return 0.0f;
    }
    // The camera keeps turning with the Earth, so the sky, the sun and the day/night boundary
    // move across the picture: draw again once they have moved about a pixel. Ground below the
    // camera moves R / height times faster than the sky.
    constexpr float kEarthTurnPerSecond = 2.0f * 3.14159265f / 86400.0f;
    const float height = std::max(camera.EyeDistance() - CCamera::kGlobeRadius, 1e-3f);
    const float pixels = pixelsPerRadian_ * std::max(1.0f, CCamera::kGlobeRadius / height);
    const float perPixel = 1.0f / (kEarthTurnPerSecond * std::max(pixels, 1.0f));
    // The camera's own path starts after its idle countdown.
    return std::min(perPixel, camera.IdleCountdown());
  }

 private:
  CGlobe globe_;
  // Pixels per radian of view at the picture's centre: the smaller side spans 2 atan(1/2).
  float pixelsPerRadian_;
};

}  // namespace

std::unique_ptr<ScenePart> MakeGlobeScenePart(const SceneContext& context) {
  if (!context.device) return nullptr;
  return std::make_unique<GlobeScenePart>(context);
}

}  // namespace globe
