#include "globe/GlobeScenePart.h"

#include "globe/CGlobe.h"
#include "globe/GlobeSettingsSource.h"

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
  around.terrainEngine = c.host.terrainEngine;
  return around;
}

class GlobeScenePart : public ScenePart {
 public:
  explicit GlobeScenePart(const SceneContext& c) : globe_(16, 8, 8, SurroundingsOf(c), CurrentGlobeConfig(c.settings)) {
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

 private:
  CGlobe globe_;
};

}  // namespace

std::unique_ptr<ScenePart> MakeGlobeScenePart(const SceneContext& context) {
  if (!context.device) return nullptr;
  return std::make_unique<GlobeScenePart>(context);
}

}  // namespace globe
