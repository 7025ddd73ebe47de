/*
 * Connects the shell's device and window callbacks to one scene root per render unit.
 * SelectUnitData makes a unit current, and the device callbacks then work on that unit's record:
 * PrepareDevice notes its pixel shader flag, RestoreDevice creates or rebuilds its scene,
 * DrawFrame draws it, ReleaseVolatile tears it down and ReleaseDevice deletes it. Window messages
 * go to the scene of unit 0 through messageHook_, then on to CSaverShell. The free functions at
 * the end reach the application through a global pointer.
 */
#include "shell/EarthApp.h"

#include <algorithm>
#include <ctime>

#include "globe/GlobeScenePart.h"
#include "music/ScenePlayer.h"
#include "music/panel/PlayerPanel.h"
#include "platform/base/Random.h"
#include "platform/os/System.h"
#include "scene/root/EarthSaver.h"
#include "widgets/CButtons.h"

namespace shell {
namespace {

// The application constructed last; null before the first one and after that one is destroyed.
CEarthApp* g_earthApp = nullptr;

// Shown while no scene root draws: proves the loop runs and presents.
constexpr uint32_t kEmptySceneColor = 0xFF0A1A3A;

}  // namespace

CEarthApp* TheEarthApp() { return g_earthApp; }

CEarthApp::CEarthApp(ShellPlatform platform) : CSaverShell(std::move(platform)) {
  g_earthApp = this;
  // Every scene part this program has, and what they get from the application: the globe
  // projects through the current unit's share of the screens and shows menus through our
  // window layer.
  sceneSetup_ = std::make_unique<SceneSetup>();
  // These callbacks capture this, so a scene must not call them once the application is gone.
  sceneSetup_->host.projection = [this](float zNear, float zFar) { return ScreenProjection(zNear, zFar); };
  sceneSetup_->host.pixelRatio = [this] { return PixelRatio(); };
  sceneSetup_->host.windows = windows_;
  sceneSetup_->host.frameStats = &FrameStats();
  sceneSetup_->factories.widgetManager = widgets::MakeWidgetManagerPart;
  sceneSetup_->factories.globe = globe::MakeGlobeScenePart;
  sceneSetup_->factories.musicPlayer = music::MakeScenePlayer;
  sceneSetup_->factories.musicPanel = music::MakePlayerPanelPart;
  // Must come before dither_ is set below, which copies the value just read. LoadOptions does not
  // refresh that copy when it is called again later.
  LoadOptions();
  base::SeedRandom(static_cast<uint32_t>(os::UnixTimeSeconds()));
  title_ = "Veldaris";
  dither_ = options_.Dither();
}

CEarthApp::~CEarthApp() {
  // Scene roots go before the devices they were built on.
  ReleaseUnitDevices();
  // DestroyScene sets the pointer to null, so a unit whose scene was already destroyed passes
  // through here without a second delete.
  for (UnitData& data : unitData_) DestroyScene(data);
  if (g_earthApp == this) g_earthApp = nullptr;
}

ScenePartFactories& CEarthApp::SceneFactories() { return sceneSetup_->factories; }

// Call this before a scene is created if that scene is to start with the view: CreateScene hands
// over the setup as it stands then.
void CEarthApp::SetInitialView(const ViewPlacement& view) { sceneSetup_->host.initialView = view; }

void CEarthApp::SetTerrainEngine(bool on) { sceneSetup_->host.terrainEngine = on; }

// There is no range check: unit must be a valid index into unitData_.
CEarthApp::UnitData& CEarthApp::Data(int unit) { return unitData_[static_cast<size_t>(unit)]; }

// Does nothing without a settings hook or a window layer.
void CEarthApp::ShowSettings() {
  if (hooks_.settingsSheet && windows_) hooks_.settingsSheet(*windows_);
}

void CEarthApp::LoadOptions() {
  options_.Read(kRegistryKey);
  ReadScreenValues(kRegistryKey);
}

os::LResult CEarthApp::WindowMessage(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam) {
  // The scene sees the message first, but its answer does not stop the shell from handling it too,
  // apart from the Escape case below. With no hook set the answer is 0.
  const os::LResult used = messageHook_ ? SceneInput(messageHook_, window, message, wParam, lParam) : 0;
  // An Escape the viewer's scene used (closing its find box) does not also close the viewer.
  if (used && Mode() == RunMode::Viewer && message == os::WM_KEYDOWN && wParam == os::VK_ESCAPE) return 0;
  return CSaverShell::WindowMessage(window, message, wParam, lParam);
}

// The current scene and shader flag are copies of the unit's record, so code that changes the
// record of the current unit must refresh them, as PrepareDevice and RestoreDevice do.
void CEarthApp::SelectUnitData(int unit) {
  currentUnitData_ = unit;
  currentScene_ = Data(unit).scene;
  currentPixelShader_ = Data(unit).pixelShader;
}

HResult CEarthApp::AcceptDevice(const gfx::DeviceCaps& caps, uint32_t behavior, gfx::Format) {
  // Pure devices are refused whatever their capabilities.
  if (behavior & gfx::kCreatePureDevice) return kErrFail;
  const bool hardwareVertexProcessing =
      behavior & (gfx::kCreateHardwareVertexProcessing | gfx::kCreateMixedVertexProcessing);
  // The low word holds the vertex shader version, major number in the high byte: 0x0101 is 1.1 and
  // passes, 0x0100 is 1.0 and fails. With software vertex processing the version is not checked.
  if (hardwareVertexProcessing && (caps.vertexShaderVersion & 0xFFFF) < 0x0101) return kErrFail;
  return gfx::kOk;
}

HResult CEarthApp::PrepareDevice() {
  gfx::DeviceCaps caps;
  if (device_ && gfx::Succeeded(device_->GetDeviceCaps(&caps))) {
    const uint32_t major = (caps.pixelShaderVersion >> 8) & 0xFF, minor = caps.pixelShaderVersion & 0xFF;
    if (major != 0) Data(currentUnitData_).pixelShader = minor != 0;
  }
  // Also reached when the capabilities could not be read; the unit's flag then keeps its earlier
  // value.
  currentPixelShader_ = Data(currentUnitData_).pixelShader;
  return gfx::kOk;
}

void CEarthApp::SetDefaultStates(gfx::Device& device, bool pixelShader) {
  using gfx::TextureStageState;
  // Fixed-function setup: stage 0 multiplies the texture by the diffuse color, and its alpha by
  // the current alpha, which at stage 0 is the diffuse one. Disabling stage 1 ends the chain
  // there. The filter and render states below are set in both cases.
  if (!pixelShader) {
    device.SetTextureStageState(0, TextureStageState::ColorOp, gfx::kTopModulate);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, gfx::kTaTexture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, gfx::kTaDiffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, gfx::kTopModulate);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, gfx::kTaTexture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, gfx::kTaCurrent);
    device.SetTextureStageState(1, TextureStageState::ColorOp, gfx::kTopDisable);
    device.SetTextureStageState(1, TextureStageState::AlphaOp, gfx::kTopDisable);
  }
  device.SetTextureStageState(0, TextureStageState::AddressU, gfx::kTaddressClamp);
  device.SetTextureStageState(0, TextureStageState::AddressV, gfx::kTaddressClamp);
  device.SetTextureStageState(0, TextureStageState::MagFilter, gfx::kTexfLinear);
  device.SetTextureStageState(0, TextureStageState::MinFilter, gfx::kTexfLinear);
  device.SetTextureStageState(0, TextureStageState::MipFilter, gfx::kTexfLinear);

  using gfx::RenderState;
  device.SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device.SetRenderState(RenderState::SpecularEnable, 1);
  device.SetRenderState(RenderState::DitherEnable, dither_ ? 1 : 0);
  device.SetRenderState(RenderState::ZWriteEnable, 1);
  device.SetRenderState(RenderState::ZEnable, 1);
  device.SetRenderState(RenderState::AlphaTestEnable, 0);
  // With the two factors below this is ordinary transparency: a source alpha of 0.25 gives a
  // quarter of the new color plus three quarters of what is already there.
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device.SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device.SetRenderState(RenderState::Lighting, 1);
}

HResult CEarthApp::RestoreDevice() {
  if (!device_) return kErrFail;
  UnitData& data = Data(currentUnitData_);
  // The states are set before the scene is built, so whatever the scene sets while building is not
  // overwritten here.
  SetDefaultStates(*device_, data.pixelShader);
  // A scene that went through ReleaseVolatile still exists and is rebuilt on the device; after
  // ReleaseDevice the pointer is null and a new one is made.
  if (!data.scene)
    CreateScene(data);
  else
    RebuildScene(data);
  currentScene_ = data.scene;
  // Taken from unit 0 whichever unit is being restored. It stays null until that unit has a scene,
  // and SceneInput accepts null.
  messageHook_ = Data(0).scene;
  return gfx::kOk;
}

HResult CEarthApp::AdvanceFrame() { return gfx::kOk; }

HResult CEarthApp::DrawFrame() {
  if (!device_) return gfx::kOk;
  UnitData& data = Data(currentUnitData_);
  // With a globe only the depth buffer is cleared, so the old colors stay until the scene draws
  // over them. Otherwise the target gets the plain color.
  if (data.scene && data.scene->Globe())
    device_->Clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
  else
    device_->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kEmptySceneColor, 1.0f, 0);
  // EndScene is paired only with a BeginScene that succeeded. A failure skips the drawing, yet the
  // frame still counts as good.
  if (gfx::Succeeded(device_->BeginScene())) {
    if (data.scene) DrawScene(data);
    device_->EndScene();
  }
  return gfx::kOk;
}

HResult CEarthApp::ReleaseVolatile() {
  TeardownScene(Data(currentUnitData_));
  // Cleared whichever unit is released, so no message reaches a scene that is torn down;
  // RestoreDevice sets it again.
  messageHook_ = nullptr;
  return gfx::kOk;
}

// Does not touch messageHook_, so ReleaseVolatile has to come first.
HResult CEarthApp::ReleaseDevice() {
  UnitData& data = Data(currentUnitData_);
  DestroyScene(data);
  currentScene_ = nullptr;
  return gfx::kOk;
}

float CEarthApp::SecondsUntilChange() {
  // Starts at kStill, which units without a scene also report, so they do not shorten the wait.
  // Scenes reporting 2 and 0.5 seconds give 0.5.
  float soonest = ScenePart::kStill;
  for (const UnitData& data : unitData_) soonest = std::min(soonest, SceneChangesIn(data));
  return soonest;
}

// --- Scene root calls -------------------------------------------------------------------------
// The scene root (CEarthSaver) is built with the unit's device and the run mode, torn down
// before a device reset (saving the scene state outside the screensaver), rebuilt after it,
// destroyed with the device, drawn each frame and offered every window message first.

void CEarthApp::CreateScene(UnitData& data) { data.scene = new CEarthSaver(device_, mode_, *sceneSetup_); }

// The scene must exist; RestoreDevice checks this before calling.
void CEarthApp::RebuildScene(UnitData& data) { data.scene->Rebuild(device_, mode_); }

void CEarthApp::TeardownScene(UnitData& data) {
  if (data.scene) data.scene->Teardown();
}

void CEarthApp::DestroyScene(UnitData& data) {
  delete data.scene;
  data.scene = nullptr;
}

void CEarthApp::DrawScene(UnitData& data) { data.scene->Draw(*device_); }

float CEarthApp::SceneChangesIn(const UnitData& data) {
  return data.scene ? data.scene->SecondsUntilChange() : ScenePart::kStill;
}

os::LResult CEarthApp::SceneInput(CEarthSaver* scene, gfx::WindowHandle window, uint32_t message, os::WParam wParam,
                                  os::LParam lParam) {
  return scene ? scene->Input(window, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------------------------

Matrix4 ScreenProjection(float zNear, float zFar) {
  // Without an application the identity matrix stands in, so callers need no check of their own.
  if (!TheEarthApp()) return MatrixIdentity();
  return TheEarthApp()->ScreenProjection(zNear, zFar);
}

void SaverSettingsCommand(gfx::WindowHandle window, int kind) {
  CEarthApp* app = TheEarthApp();
  if (!app) return;
  // Kind 2 saves the options and the per-screen values, 1 reads both back and so drops unsaved
  // changes, and any other value opens the display settings dialog.
  if (kind == 2) {
    app->Options().Write(kRegistryKey);
    app->WriteScreenValues(kRegistryKey);
  } else if (kind == 1) {
    app->LoadOptions();
  } else {
    app->DisplaySettingsDialog(window);
  }
}

}  // namespace shell
