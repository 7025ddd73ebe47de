#pragma once
// The scene root of a render unit: owns the font, widget manager, globe and music panel,
// draws them in order, routes window messages with the capture state, and keeps the scene
// state in "3dari.ini". The first one made in the process also makes the process-wide frame
// clock, settings, music player and pack reader.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/os/Messages.h"
#include "resources/Record.h"
#include "scene/RunMode.h"
#include "scene/ScenePart.h"

class CFontTexture;
class CFrameClock;
class CPack;
class CViewFrustum;

// The process-wide objects the first scene root makes: frame clock, settings, music player and
// pack reader. Released when a scene root is destroyed.
struct SceneSharedObjects {
  bool exist = false;
  std::unique_ptr<CFrameClock> clock;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<SceneProcessObject> musicPlayer;
  std::unique_ptr<CPack> pack;

  SceneSharedObjects();
  ~SceneSharedObjects();
  void Create(const ScenePartFactories& factories);
  void Release();
};

// What the application gives every scene root it makes; it outlives them all.
struct SceneSetup {
  SceneHost host;
  ScenePartFactories factories;
  SceneSharedObjects shared;
};

class CEarthSaver {
 public:
  static constexpr const char* kTag = "savecearthsaver";
  static constexpr const char* kStateFile = "3dari.ini";
  static constexpr size_t kStateBuffer = 65536;

  CEarthSaver(gfx::Device* device, shell::RunMode mode, SceneSetup& setup);
  ~CEarthSaver();
  CEarthSaver(const CEarthSaver&) = delete;
  CEarthSaver& operator=(const CEarthSaver&) = delete;

  // After Teardown, builds the scene again on the (reset) device and reloads the state file.
  void Rebuild(gfx::Device* device, shell::RunMode mode);
  // Saves the state file (not in Saver mode) and deletes the owned parts.
  void Teardown();
  void Draw(gfx::Device& device);
  // The soonest change of the parts' pictures (ScenePart::SecondsUntilChange); kStill without
  // a globe, when nothing but the clear colour is drawn.
  float SecondsUntilChange() const;
  // A window message: mouse and keyboard input is decoded once and routed by the capture state;
  // WM_COMMAND goes to Command.
  os::LResult Input(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam);
  // A menu command, offered to the widget manager, the music panel and the globe in turn.
  bool Command(gfx::WindowHandle window, uint32_t id);

  void Save(record::Writer& w);
  record::Result Load(record::Bytes bytes);
  // Writes the file into the startup directory; false when nothing was written.
  bool WriteStateFile(const char* name);
  // Reads the file of the current directory, else the compiled-in default. Returns 8 + the
  // consumed length when the file's length word agrees, -2 when not or when the scene record
  // runs past the bytes read, -1 when neither exists.
  int ReadStateFile(const char* name);

  int Width() const { return width_; }
  int Height() const { return height_; }
  float FieldOfView() const { return fieldOfView_; }
  float TanHorizontal() const { return tanHorizontal_; }
  float TanVertical() const { return tanVertical_; }
  CFontTexture* Font() const { return font_.get(); }
  ScenePart* Globe() const { return globe_.get(); }
  ScenePart* MusicPanel() const { return musicPanel_.get(); }
  CViewFrustum* Frustum() const { return frustum_.get(); }
  // What the parts were last built with.
  const SceneContext& Context() const { return context_; }

 private:
  // One of the three record slots of the scene record. When its part is absent, the record
  // last loaded for it is kept and written back, so the file keeps its shape and content.
  struct Slot {
    std::unique_ptr<ScenePart>* part;
    const char* tag;
    std::vector<unsigned char> stored;
  };

  void Build(gfx::Device* device, shell::RunMode mode);
  void DeleteParts();

  int width_ = 0;
  int height_ = 0;
  float fieldOfView_ = 0;
  float uiScale_ = 1.0f;
  float tanHorizontal_ = 0;
  float tanVertical_ = 0;
  std::unique_ptr<ScenePart> globe_;
  std::unique_ptr<ScenePart> musicPanel_;
  std::unique_ptr<ScenePart> widgets_;
  std::unique_ptr<CFontTexture> font_;
  std::unique_ptr<CViewFrustum> frustum_;
  SceneSetup* setup_;
  SceneContext context_;
  shell::RunMode mode_ = shell::RunMode::Viewer;
  gfx::Device* device_ = nullptr;
  Slot slots_[3] = {
      {&globe_, "savecglobe", {}}, {&widgets_, "savecbuttons", {}}, {&musicPanel_, "savesoundvisual", {}}};
};
