#pragma once
// The screensaver and viewer framework: run mode, monitors and graphics adapters, windows, one
// device per rendered screen (a render unit), the message and frame loop, lost devices, the
// screensaver's activity rules and the error display. Programs derive from it and fill in the
// virtual operations.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/os/System.h"
#include "platform/os/WindowSystem.h"
#include "scene/RunMode.h"
#include "shell/AppTimer.h"
#include "shell/DisplayRecords.h"
#include "shell/ErrorTable.h"
#include "shell/FramePacing.h"
#include "shell/ShellHooks.h"

namespace shell {

// What the shell is given to work with.
struct ShellPlatform {
  os::WindowSystem* windows = nullptr;
  // Creates the graphics system; returns null when no graphics is available.
  std::function<std::unique_ptr<gfx::System>()> createGraphics;
  // A native window to draw the saver into (screensaver host), 0 for own windows.
  uint64_t hostWindow = 0;
  // The dialogs and painters built elsewhere; unset ones are absent features.
  ShellHooks hooks;
};

// Registry key of the program's display options.
inline constexpr const char* kRegistryKey = "Software\\Tolvane\\Veldaris";

class CSaverShell {
 public:
  explicit CSaverShell(ShellPlatform platform);
  virtual ~CSaverShell();
  CSaverShell(const CSaverShell&) = delete;
  CSaverShell& operator=(const CSaverShell&) = delete;

  // Parses the mode from the full command line (program name included), lists monitors and
  // devices and opens the windows. Errors are recorded, not returned.
  virtual HResult Create(std::string_view commandLine);
  virtual int Run();
  virtual void ShowSettings() {}
  virtual void LoadOptions() {}
  virtual void PaintMessage(gfx::WindowHandle window);
  virtual os::LResult WindowMessage(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam);
  virtual void DescribeDevices();
  virtual void CountFrames();
  virtual bool ErrorText(HResult code, char* text, size_t size);
  virtual void SelectUnitData(int /*unit*/) {}
  virtual HResult AcceptDevice(const gfx::DeviceCaps& caps, uint32_t behavior, gfx::Format format);
  virtual HResult DeviceCreated(gfx::Device* /*device*/) { return gfx::kOk; }
  virtual HResult OneTimeInit() { return gfx::kOk; }
  virtual HResult PrepareDevice() { return gfx::kOk; }
  virtual HResult RestoreDevice() { return gfx::kOk; }
  virtual HResult AdvanceFrame() { return gfx::kOk; }
  virtual HResult DrawFrame() { return gfx::kOk; }
  virtual HResult ReleaseVolatile() { return gfx::kOk; }
  virtual HResult ReleaseDevice() { return gfx::kOk; }
  virtual HResult FinalRelease() { return gfx::kOk; }

  // Devices and screens.
  HResult ListMonitors();
  HResult ListDevices();
  HResult CreateUnits();
  HResult CreateFullScreenUnit(RenderUnit& unit);
  HResult CreateWindowedUnit(RenderUnit& unit);
  bool StepDownMode(DeviceInfo& device);
  bool PickDepthFormat(int adapter, gfx::DeviceType type, gfx::Format format, gfx::Format* depthFormat);
  void ReleaseUnits();
  void Interrupt();
  void Shutdown();
  void ReadScreenValues(const std::string& keyPath);
  void WriteScreenValues(const std::string& keyPath);
  void DisplaySettingsDialog(gfx::WindowHandle owner);
  // The adapter whose monitor is rendered (first with a usable hardware device, else the last
  // with a usable software device); -1 when none.
  int ChooseRenderedAdapter() const;

  // The frame.
  HResult RunFrame();
  void SelectUnit(int unit);
  void MoveMessageBox();
  // Projection for the current render unit with the screens' shared centre of view.
  Matrix4 ScreenProjection(float zNear, float zFar) const;
  // Device pixels per layout pixel of the current render unit's window (1 without windows).
  double PixelRatio() const;

  // The clock of the frame loop and the frame counter (the process-wide timer by default).
  void SetAppTimer(AppTimer* timer) { timer_ = timer; }

  // Automation: draw this many frames, optionally save the back buffer as PNG, then close.
  void SetAutomation(int frames, std::string screenshotPath);
  // Pacing (on unless switched off for frame-rate benchmarks): frames at the display's refresh
  // while anything moves, and a still picture drawn again only when it would change.
  // Automation draws every frame at once whatever this says.
  void SetPacing(bool on) { paced_ = on; }
  bool Pacing() const { return paced_; }
  // Whether the loop draws a frame now, or until when it waits for input. While it would wait,
  // the scene is asked whether something started to move in the meantime.
  PacingDecision NextFrame();
  // The loop took a message from the queue (input brings frames back at once).
  void NoteMessage(uint32_t message);
  // How soon the picture last drawn changes by itself: 0 while something moves, the seconds
  // until its next still change, or ScenePart::kStill. The framework alone always moves.
  virtual float SecondsUntilChange() { return 0.0f; }
  // The rendered screen's refresh rate in Hz as the window system reports it; 0 when unknown.
  double RefreshRate() const;

  // State, for the dialogs of other parts and for tests.
  RunMode Mode() const { return mode_; }
  uint64_t ParentWindow() const { return parentWindow_; }
  gfx::WindowHandle MainWindow() const { return mainWindow_; }
  const std::string& Title() const { return title_; }
  bool HasError() const { return errorMode_; }
  HResult ErrorCode() const { return errorCode_; }
  std::vector<MonitorInfo>& Monitors() { return monitors_; }
  std::vector<AdapterInfo>& Adapters() { return adapters_; }
  std::vector<RenderUnit>& Units() { return units_; }
  bool& AllScreensSame() { return allScreensSame_; }
  bool FullScreen() const { return fullScreen_; }
  gfx::Device* CurrentDevice() const { return device_; }
  // The current unit's frames-per-second text. The shell owns it, so its address stays valid
  // for the shell's whole life (render units come and go); this is what scene parts are given.
  const std::string& FrameStats() const { return frameStats_; }
  unsigned MouseMoves() const { return mouseMoves_; }
  // False while the deactivated viewer skips drawing.
  bool Active() const { return active_; }
  os::WindowSystem& Windows() { return *windows_; }

 protected:
  HResult CreateWindows();
  // The message and frame loop of the modes that draw, until the quit message.
  void RunFrameLoop();
  os::LResult DefaultProcessing(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam);
  void SetError(HResult code);
  // Vertex processing for a device type and format: the first behaviour AcceptDevice takes.
  bool FindBehavior(const gfx::DeviceCaps& caps, gfx::Format format, uint32_t* behavior);
  // Whether the system leaves screensaver passwords to the program (it never does here).
  virtual bool ProgramChecksPasswords() const { return false; }
  void LoadPasswordVerifier();
  void RecreateUnitsAfterPasswordCheck();
  void ReleaseUnitDevices();
  void AfterFrameDrawn();
  // Pacing: a frame drawn, and waiting for the next frame.
  void NoteFrameDrawn(double started);
  void WaitForFrame(double until);
  bool SaveScreenshot(int unit);

  os::WindowSystem* windows_ = nullptr;
  std::function<std::unique_ptr<gfx::System>()> createGraphics_;
  uint64_t hostWindow_ = 0;

  RunMode mode_ = RunMode::Config;
  uint64_t parentWindow_ = 0;
  gfx::WindowHandle mainWindow_ = 0;
  std::vector<gfx::WindowHandle> ownWindows_;
  std::string title_ = "Screen Saver";

  bool errorMode_ = false;
  HResult errorCode_ = gfx::kOk;
  std::string errorText_;
  bool errorUnitsReleased_ = false;
  uint32_t lastBoxTimeMs_ = 0;

  bool active_ = true;
  // Last pointer position of the screensaver's activity rule.
  int lastMouseX_ = -1, lastMouseY_ = -1;
  unsigned mouseMoves_ = 0;
  bool legacyPasswordSystem_ = false;
  std::function<int(gfx::WindowHandle)> passwordVerifier_;
  bool checkingPassword_ = false;
  bool waitingForPreview_ = false;
  bool cursorHidden_ = false;
  bool shutDown_ = false;
  bool destroying_ = false;

  // Fixed choices of this program.
  const bool useDepthBuffer_ = true;
  const bool oneScreenOnly_ = true;
  const uint32_t minDepthBits_ = 16;
  const uint32_t minStencilBits_ = 0;

  ShellHooks hooks_;
  std::unique_ptr<gfx::System> graphics_;
  std::vector<AdapterInfo> adapters_;
  std::vector<MonitorInfo> monitors_;
  std::vector<RenderUnit> units_;
  gfx::Device* device_ = nullptr;
  int currentUnit_ = -1;
  bool fullScreen_ = false;
  gfx::Rect screenRect_;
  gfx::Rect unionRect_;
  gfx::SurfaceDesc backBuffer_;
  bool allScreensSame_ = false;

  AppTimer* timer_ = nullptr;
  std::string deviceStats_;
  std::string frameStats_;
  int framesCounted_ = 0;
  double lastStatsTime_ = 0;

  bool paced_ = true;
  // Nothing drawn yet: the first frame comes at once.
  bool invalid_ = true;
  double refreshDue_ = 0;
  double changeDue_ = 0;
  double lastInput_ = -kNever;

  int automationFrames_ = 0;  // 0 = off
  int framesDrawn_ = 0;
  std::string screenshotPath_;
  // Made by Create in the modes that draw, applied after the first frame.
  std::optional<os::IdlePriorityMark> idlePriority_;
};

}  // namespace shell
