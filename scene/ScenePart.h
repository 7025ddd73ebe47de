#pragma once
// What a scene part is built against: the part interface the scene root drives every frame,
// and the context it hands each part at construction. Parts take everything they need from
// the context; they never reach up into the scene root or the application.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"
#include "platform/os/InputMessages.h"
#include "platform/os/Messages.h"
#include "resources/Record.h"
#include "scene/RunMode.h"
#include "scene/ViewPlacement.h"

class CButtons;
class CFontTexture;
class CSettings;
class CViewFrustum;
class MusicCommands;

namespace os {
class WindowSystem;
}

// A part drawn by the scene root that takes input and commands and keeps a state record. The
// scene root decodes each window message once; parts see only the typed input.
class ScenePart {
 public:
  virtual ~ScenePart() = default;
  virtual void Draw(gfx::Device& device, float frameSeconds) = 0;
  // Non-zero when the part consumed the input.
  virtual os::LResult Input(gfx::WindowHandle window, const os::InputMessage& input) = 0;
  // A menu command; true when the id is the part's.
  virtual bool Command(gfx::WindowHandle window, uint32_t id) {
    (void)window;
    (void)id;
    return false;
  }
  // Writes the part's whole record (length, tag, payload).
  virtual void Save(record::Writer& w) = 0;
  virtual record::Result Load(record::Bytes bytes) = 0;
  // The record tag, so an absent part's slot in the state file keeps its shape.
  virtual const char* Tag() const = 0;

  // How soon the part's picture changes by itself: 0 while something moves (a glow, a flight,
  // falling bars), the seconds until its next still change (a clock's second), or kStill when
  // only input changes it. A part that does not say is taken to move, so the idle viewer stops
  // drawing only when every part has said so.
  static constexpr float kStill = 1e30f;
  virtual float SecondsUntilChange() const { return 0.0f; }
};

// A process-wide object the scene root owns but does not use (the music player).
class SceneProcessObject {
 public:
  virtual ~SceneProcessObject() = default;
  // The transport the panel and the widgets' player buttons drive; null when the object has
  // none.
  virtual MusicCommands* Commands() { return nullptr; }
};

// What the program around the scene offers its parts.
struct SceneHost {
  // The projection of the current render unit (its share of all rendered screens); null
  // leaves each part with a projection of its device's viewport.
  std::function<Matrix4(float zNear, float zFar)> projection;
  // The window layer that shows popup menus; null means no menus.
  os::WindowSystem* windows = nullptr;
  // The current render unit's frames-per-second text, owned by the application and valid as
  // long as it; null when there is none.
  const std::string* frameStats = nullptr;
  // Where the camera starts, over what the saved state says (automation); empty: the saved view.
  std::optional<ViewPlacement> initialView;
  // Whether the globe draws its surface with the terrain engine (off: VELDARIS_TERRAIN=0).
  bool terrainEngine = true;
  // The current render unit's device pixels per pixel a person lays out (the screen's device
  // pixel ratio); null means 1.
  std::function<double()> pixelRatio;
};

// What a part is built with.
struct SceneContext {
  gfx::Device* device = nullptr;
  float fieldOfView = 0;
  // The view in device pixels.
  int width = 0;
  int height = 0;
  // Device pixels per layout pixel (1, 1.5, 2, ...): a size meant in pixels a person sees, such
  // as a widget's height or a margin, is that many device pixels; text is rasterised at it.
  float uiScale = 1.0f;
  shell::RunMode runMode = shell::RunMode::Viewer;
  // Seconds without input before the camera starts its own flight: 999.9 outside the
  // screensaver, 0 in it.
  float cameraIdleDelay = 0;
  // Texture memory the device reported when the scene was built.
  uint32_t textureMemory = 0;
  CFontTexture* font = nullptr;
  CSettings* settings = nullptr;
  SceneProcessObject* musicPlayer = nullptr;
  // The music player's transport (null while no player exists).
  MusicCommands* musicCommands = nullptr;
  CButtons* widgetManager = nullptr;  // made before the globe and the music panel
  // The scene's view volume: the globe updates it every frame after the camera moves; every
  // other part reads it.
  CViewFrustum* frustum = nullptr;
  SceneHost host;
};

// How the scene root makes its parts; an empty factory, or one that returns null, leaves that
// part absent. The application fills these in (it is the only layer that knows every part).
struct ScenePartFactories {
  using PartFactory = std::function<std::unique_ptr<ScenePart>(const SceneContext&)>;
  // The widget manager is a part, and the other parts add their widgets to it.
  struct WidgetManager {
    std::unique_ptr<ScenePart> part;
    CButtons* manager = nullptr;
  };
  std::function<WidgetManager(const SceneContext&)> widgetManager;
  PartFactory globe;
  PartFactory musicPanel;
  // Returns null when the music settings switch the player off.
  std::function<std::unique_ptr<SceneProcessObject>(CSettings&)> musicPlayer;
};
