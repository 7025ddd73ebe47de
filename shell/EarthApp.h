#pragma once
// The globe program on top of the screensaver framework: title, registry options, default
// render states, one scene root per render unit, and every window message offered to the
// scene root first.
#include <memory>
#include <string>
#include <vector>

#include "scene/ScenePart.h"
#include "shell/SaverShell.h"
#include "shell/ShellOptions.h"

class CEarthSaver;
struct SceneSetup;

namespace shell {

class CEarthApp : public CSaverShell {
 public:
  explicit CEarthApp(ShellPlatform platform);
  ~CEarthApp() override;

  void ShowSettings() override;
  void LoadOptions() override;
  os::LResult WindowMessage(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam) override;
  void SelectUnitData(int unit) override;
  HResult AcceptDevice(const gfx::DeviceCaps& caps, uint32_t behavior, gfx::Format format) override;
  HResult PrepareDevice() override;
  HResult RestoreDevice() override;
  HResult AdvanceFrame() override;
  HResult DrawFrame() override;
  HResult ReleaseVolatile() override;
  HResult ReleaseDevice() override;
  // The soonest change of the render units' scenes.
  float SecondsUntilChange() override;

  const ShellOptions& Options() const { return options_; }
  // The parts every scene root is built with; tests replace them before the first scene.
  ScenePartFactories& SceneFactories();
  // Where the camera of scenes made from now on starts (automation).
  void SetInitialView(const ViewPlacement& view);
  // Whether scenes made from now on draw the globe's surface with the terrain engine.
  void SetTerrainEngine(bool on);
  bool Dither() const { return dither_; }
  // The scene root of the current render unit, or null.
  CEarthSaver* CurrentScene() const { return currentScene_; }

 private:
  // Everything the program keeps per render unit.
  struct UnitData {
    CEarthSaver* scene = nullptr;  // owned
    bool pixelShader = false;
  };
  UnitData& Data(int unit);

  // Scene root lifetime; the calls into the scene live only in these functions.
  void CreateScene(UnitData& data);
  void RebuildScene(UnitData& data);
  void TeardownScene(UnitData& data);
  void DestroyScene(UnitData& data);
  void DrawScene(UnitData& data);
  static float SceneChangesIn(const UnitData& data);
  static os::LResult SceneInput(CEarthSaver* scene, gfx::WindowHandle window, uint32_t message, os::WParam wParam,
                                os::LParam lParam);

  void SetDefaultStates(gfx::Device& device, bool pixelShader);

  ShellOptions options_;
  bool dither_ = true;
  std::vector<UnitData> unitData_ = std::vector<UnitData>(kMaxRenderUnits);
  int currentUnitData_ = -1;
  CEarthSaver* currentScene_ = nullptr;
  bool currentPixelShader_ = false;
  CEarthSaver* messageHook_ = nullptr;
  // Scene part factories, host and the process-wide scene objects; outlives the scene roots.
  std::unique_ptr<SceneSetup> sceneSetup_;
};

// The one application object of the process, or null.
CEarthApp* TheEarthApp();

// Projection matrix for the current render unit (identity when no application exists).
Matrix4 ScreenProjection(float zNear, float zFar);
// From the globe settings page: 2 writes the registry values, 1 re-reads them, anything else
// opens the display settings dialog owned by window.
void SaverSettingsCommand(gfx::WindowHandle window, int kind);

}  // namespace shell
