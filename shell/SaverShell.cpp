#include "shell/SaverShell.h"

#include <algorithm>
#include <cmath>

#include "platform/os/Registry.h"
#include "platform/os/System.h"
#include "scene/Perspective.h"
#include "shell/ModeParser.h"
#include "shell/PngWriter.h"

namespace shell {
namespace {

constexpr uint32_t kSysCommandNextWindow = 0xF040;
constexpr uint32_t kSysCommandPrevWindow = 0xF050;
constexpr uint32_t kPowerSuspendQuery = 4;
constexpr uintptr_t kPreviewTimer = 1;

int Width(const gfx::Rect& r) { return r.right - r.left; }
int Height(const gfx::Rect& r) { return r.bottom - r.top; }

}  // namespace

CSaverShell::CSaverShell(ShellPlatform platform)
    : windows_(platform.windows),
      createGraphics_(std::move(platform.createGraphics)),
      hostWindow_(platform.hostWindow),
      hooks_(std::move(platform.hooks)) {
  timer_ = &ProcessTimer();
}

CSaverShell::~CSaverShell() {
  destroying_ = true;
  ReleaseUnitDevices();
  graphics_.reset();
  if (windows_) {
    for (auto it = ownWindows_.rbegin(); it != ownWindows_.rend(); ++it)
      if (windows_->IsWindow(*it)) windows_->DestroyWindow(*it);
  }
}

void CSaverShell::SetError(HResult code) {
  errorMode_ = true;
  errorCode_ = code;
}

HResult CSaverShell::Create(std::string_view commandLine) {
  os::SetCurrentThreadPriority(os::ThreadPriority::Idle);

  const ParsedMode parsed = ParseMode(commandLine);
  mode_ = parsed.mode;
  parentWindow_ = parsed.parentWindow;

  ListMonitors();

  if (mode_ == RunMode::Preview || mode_ == RunMode::Saver || mode_ == RunMode::Viewer) {
    const HResult hr = CreateWindows();
    if (gfx::Failed(hr)) SetError(hr);
  }

  if (mode_ == RunMode::Preview && mainWindow_) {
    waitingForPreview_ = true;
    windows_->PostMessage(mainWindow_, os::WM_USER, 0, 0);
    os::Message msg;
    while (waitingForPreview_) {
      if (!windows_->GetMessage(&msg)) {
        windows_->PostQuitMessage(0);
        break;
      }
      windows_->DispatchMessage(msg);
    }
  }

  graphics_ = createGraphics_ ? createGraphics_() : nullptr;
  if (!graphics_) {
    SetError(SAVER_E_NODIRECT3D);
    return gfx::kOk;
  }

  const HResult hr = ListDevices();
  if (gfx::Failed(hr)) {
    SetError(hr);
    return gfx::kOk;
  }

  const bool anyUsable = std::any_of(adapters_.begin(), adapters_.end(),
                                     [](const AdapterInfo& a) { return a.hardwareUsable || a.softwareUsable; });
  if (!anyUsable) {
    SetError(SAVER_E_NOCOMPATIBLEDEVICES);
    return gfx::kOk;
  }

  LoadOptions();
  return gfx::kOk;
}

HResult CSaverShell::CreateWindows() {
  if (!windows_) return kErrFail;
  auto proc = [this](gfx::WindowHandle w, uint32_t m, os::WParam wp, os::LParam lp) -> os::LResult {
    if (destroying_) return 0;
    return WindowMessage(w, m, wp, lp);
  };
  os::WindowDesc desc;
  desc.title = title_;
  desc.className = "D3DSaverWndClass";
  desc.borderless = true;
  desc.visible = true;

  if (mode_ == RunMode::Preview || (mode_ == RunMode::Saver && hostWindow_ != 0)) {
    // Drawn inside a window that belongs to someone else: the preview's parent or the
    // screensaver host's window. It is the only screen.
    desc.embedInNative = mode_ == RunMode::Preview ? parentWindow_ : hostWindow_;
    if (!monitors_.empty()) desc.rect = monitors_[0].screen;
    mainWindow_ = windows_->CreateWindow(desc, proc);
    if (!mainWindow_) return kErrFail;
    ownWindows_.push_back(mainWindow_);
    const gfx::MonitorHandle monitor = windows_->MonitorFromWindow(mainWindow_);
    MonitorInfo* target = monitors_.empty() ? nullptr : &monitors_[0];
    for (MonitorInfo& m : monitors_)
      if (m.handle == monitor && monitor != 0) target = &m;
    if (target) target->window = mainWindow_;
  } else if (mode_ == RunMode::Saver) {
    desc.topMost = true;
    for (MonitorInfo& m : monitors_) {
      if (!m.handle) continue;
      desc.rect = m.screen;
      desc.monitor = m.handle;  // separate X screens all start at (0,0)
      const gfx::WindowHandle w = windows_->CreateWindow(desc, proc);
      if (!w) return kErrFail;
      ownWindows_.push_back(w);
      m.window = w;
      if (!mainWindow_) mainWindow_ = w;
    }
  } else if (mode_ == RunMode::Viewer) {
    desc.rect = gfx::Rect{0, 0, 320, 200};
    mainWindow_ = windows_->CreateWindow(desc, proc);
    if (!mainWindow_) return kErrFail;
    ownWindows_.push_back(mainWindow_);
    // Shown maximised: covers the work area of the monitor it opened on.
    const gfx::MonitorHandle monitor = windows_->MonitorFromWindow(mainWindow_);
    for (const os::MonitorInfo& info : windows_->EnumMonitors()) {
      if (info.handle == monitor) {
        windows_->SetWindowRect(mainWindow_, info.workArea);
        break;
      }
    }
    windows_->ShowWindow(mainWindow_, true);
    windows_->InvalidateWindow(mainWindow_);
    if (!monitors_.empty()) monitors_[0].window = mainWindow_;
  }
  return mainWindow_ ? gfx::kOk : kErrFail;
}

int CSaverShell::Run() {
  switch (mode_) {
    case RunMode::Config:
      if (errorMode_) {
        char text[400];
        ErrorText(errorCode_, text, sizeof text);
        if (windows_) windows_->MessageBox(mainWindow_, text, title_, os::MB_OK | os::MB_ICONERROR);
      } else {
        ShowSettings();
      }
      break;
    case RunMode::ChangePassword:
      if (os::LibraryAvailable("MPR.DLL") && hooks_.changePassword)
        hooks_.changePassword(static_cast<gfx::WindowHandle>(parentWindow_));
      break;
    case RunMode::Preview:
    case RunMode::Saver:
    case RunMode::Viewer: {
      legacyPasswordSystem_ = ProgramChecksPasswords();
      if (mode_ == RunMode::Saver && legacyPasswordSystem_) LoadPasswordVerifier();

      (*timer_)(TimerCommand::Start);
      bool loop = true;
      if (!errorMode_) {
        const HResult hr = OneTimeInit();
        if (gfx::Failed(hr)) {
          char text[400];
          ErrorText(hr, text, sizeof text);
          windows_->MessageBox(mainWindow_, text, title_, os::MB_OK | os::MB_ICONERROR);
          loop = false;
        } else {
          CreateUnits();
        }
      }
      if (mode_ == RunMode::Saver && windows_ && !cursorHidden_) {
        // Hidden from the start: the window system need not ask for a cursor first.
        windows_->ShowCursor(false);
        cursorHidden_ = true;
      }
      os::Message msg;
      while (loop) {
        if (windows_->PeekMessage(&msg, true)) {
          if (msg.message == os::WM_QUIT) break;
          windows_->DispatchMessage(msg);
        } else if (errorMode_) {
          MoveMessageBox();
          AfterFrameDrawn();
          // Nothing animates but the box: wait for input instead of spinning a core.
          windows_->WaitMessage(10);
        } else {
          RunFrame();
        }
      }
      if (cursorHidden_) {
        windows_->ShowCursor(true);
        cursorHidden_ = false;
      }
      break;
    }
  }
  ReleaseUnitDevices();
  adapters_.clear();
  graphics_.reset();
  return 0;
}

void CSaverShell::SelectUnit(int index) {
  if (index < 0 || index >= static_cast<int>(units_.size())) return;
  RenderUnit& unit = units_[index];
  currentUnit_ = index;
  device_ = unit.device.get();
  // Textures made from here on (scene builds, frames) belong to this unit's device.
  if (device_) gfx::SetCurrentDevice(device_);
  if (fullScreen_ && unit.monitor >= 0 && unit.monitor < static_cast<int>(monitors_.size()))
    screenRect_ = monitors_[unit.monitor].screen;
  if (device_) {
    backBuffer_.width = unit.params.backBufferWidth;
    backBuffer_.height = unit.params.backBufferHeight;
    backBuffer_.format = unit.params.backBufferFormat;
    backBuffer_.usage = gfx::kUsageRenderTarget;
    backBuffer_.pool = gfx::Pool::Default;
  }
  deviceStats_ = unit.description;
  frameStats_ = unit.frameStats;
  SelectUnitData(index);
}

HResult CSaverShell::RunFrame() {
  appTime_ = (*timer_)(TimerCommand::GetAppTime);
  elapsedTime_ = (*timer_)(TimerCommand::GetElapsedTime);
  AdvanceFrame();
  CountFrames();

  bool drawn = false;
  for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
    SelectUnit(i);
    RenderUnit& unit = units_[i];
    if (unit.device) {
      const HResult hr = unit.device->TestCooperativeLevel();
      if (hr == gfx::kDeviceLost) {
        os::SleepMs(100);
        return gfx::kOk;
      }
      if (hr == gfx::kDeviceNotReset) {
        if (!fullScreen_ && graphics_) graphics_->GetAdapterDisplayMode(unit.adapter, &adapters_[unit.adapter].desktop);
        if (unit.restored) {
          ReleaseVolatile();
          unit.restored = false;
        }
        // A window's back buffer and the screen it projects take the window's size again (it
        // was resized).
        if (unit.params.windowed) unit.params.backBufferWidth = unit.params.backBufferHeight = 0;
        if (!fullScreen_ && windows_ && mainWindow_) screenRect_ = unionRect_ = windows_->GetClientRect(mainWindow_);
        const bool firstAttempt = gfx::Succeeded(unit.device->Reset(unit.params));
        if (!firstAttempt && gfx::Failed(unit.device->Reset(unit.params))) return gfx::kOk;
        SelectUnit(i);
        if (gfx::Succeeded(RestoreDevice())) {
          unit.restored = true;
        } else if (firstAttempt) {
          errorMode_ = true;
        } else {
          return gfx::kOk;
        }
      }
    }
    if (active_) {
      DrawFrame();
      drawn = true;
    } else {
      os::SleepMs(10);
    }
  }
  if (drawn) AfterFrameDrawn();

  for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
    SelectUnit(i);
    if (units_[i].device) units_[i].device->Present();
  }
  return gfx::kOk;
}

void CSaverShell::SetAutomation(int frames, std::string screenshotPath) {
  automationFrames_ = std::max(frames, 0);
  framesDrawn_ = 0;
  screenshotPath_ = std::move(screenshotPath);
}

void CSaverShell::AfterFrameDrawn() {
  if (automationFrames_ <= 0) return;
  if (++framesDrawn_ < automationFrames_) return;
  automationFrames_ = 0;
  if (!screenshotPath_.empty() && !units_.empty()) SaveScreenshot(0);
  if (windows_ && mainWindow_) windows_->PostMessage(mainWindow_, os::WM_CLOSE, 0, 0);
}

bool CSaverShell::SaveScreenshot(int index) {
  RenderUnit& unit = units_[index];
  if (!unit.device) return false;
  const uint32_t width = unit.params.backBufferWidth, height = unit.params.backBufferHeight;
  if (width == 0 || height == 0) return false;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (gfx::Failed(unit.device->ReadBackBuffer(pixels.data(), width, height))) return false;
  return WritePng(screenshotPath_, pixels.data(), width, height);
}

os::LResult CSaverShell::DefaultProcessing(gfx::WindowHandle window, uint32_t message, os::WParam, os::LParam) {
  if (message == os::WM_CLOSE && windows_ && windows_->IsWindow(window)) windows_->DestroyWindow(window);
  return 0;
}

os::LResult CSaverShell::WindowMessage(gfx::WindowHandle window, uint32_t message, os::WParam wParam,
                                       os::LParam lParam) {
  const bool viewer = mode_ == RunMode::Viewer;
  switch (message) {
    case os::WM_DESTROY:
      if (mode_ == RunMode::Preview || viewer) Shutdown();
      break;
    case os::WM_PAINT:
      if (device_)
        RunFrame();
      else
        PaintMessage(window);
      return 0;
    case os::WM_CLOSE:
      Interrupt();
      break;
    case os::WM_ERASEBKGND:
      if (!checkingPassword_) {
        for (const RenderUnit& unit : units_)
          if (unit.params.deviceWindow == window) return 1;
      }
      break;
    case os::WM_ACTIVATEAPP:
      if (wParam)
        active_ = true;
      else if (viewer)
        active_ = false;
      else
        Interrupt();
      break;
    case os::WM_SETCURSOR:
      if (mode_ == RunMode::Saver && !checkingPassword_) {
        if (!cursorHidden_ && windows_) {
          windows_->ShowCursor(false);
          cursorHidden_ = true;
        }
        return 1;
      }
      break;
    case os::WM_KEYDOWN:
      if (!viewer || wParam == os::VK_ESCAPE) Interrupt();
      break;
    case os::WM_LBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
    case os::WM_MBUTTONDOWN:
      if (!viewer) Interrupt();
      break;
    case os::WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case kSysCommandNextWindow:
        case kSysCommandPrevWindow:
        case os::SC_CLOSE:
        case os::SC_SCREENSAVE:
          return 0;
      }
      break;
    case os::WM_TIMER:
      waitingForPreview_ = false;
      if (windows_) windows_->KillTimer(window, kPreviewTimer);
      break;
    case os::WM_MOUSEMOVE:
      if (!viewer) {
        const int x = os::GetXParam(lParam), y = os::GetYParam(lParam);
        if (x != lastMouseX_ || y != lastMouseY_) {
          lastMouseX_ = x;
          lastMouseY_ = y;
          if (++mouseMoves_ > 5) Interrupt();
        }
      }
      break;
    case os::WM_POWERBROADCAST:
      if (wParam == kPowerSuspendQuery && !passwordVerifier_) Interrupt();
      break;
    case os::WM_USER:
      if (windows_) windows_->SetTimer(window, kPreviewTimer, 500);
      break;
    default:
      break;
  }
  return DefaultProcessing(window, message, wParam, lParam);
}

void CSaverShell::Interrupt() {
  const bool allowed = mode_ == RunMode::Viewer || (mode_ == RunMode::Saver && !checkingPassword_);
  if (!allowed) return;
  if (mode_ == RunMode::Saver && passwordVerifier_) {
    ReleaseUnitDevices();
    for (const AdapterInfo& a : adapters_)
      if (a.window && windows_) windows_->ShowWindow(a.window, true);
    checkingPassword_ = true;
    const int verified = passwordVerifier_(mainWindow_);
    checkingPassword_ = false;
    if (verified == 0) {
      if (windows_ && !cursorHidden_) {
        windows_->ShowCursor(false);
        cursorHidden_ = true;
      }
      mouseMoves_ = 0;
      RecreateUnitsAfterPasswordCheck();
      return;
    }
    units_.clear();
  }
  Shutdown();
}

void CSaverShell::RecreateUnitsAfterPasswordCheck() {
  for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
    RenderUnit& unit = units_[i];
    std::unique_ptr<gfx::Device> device;
    if (!graphics_ || gfx::Failed(graphics_->CreateDevice(static_cast<uint32_t>(unit.adapter), unit.type, mainWindow_,
                                                          unit.behavior, unit.params, &device))) {
      SetError(SAVER_E_CREATEDEVICE);
      continue;
    }
    unit.device = std::move(device);
    SelectUnit(i);
    if (gfx::Failed(PrepareDevice())) {
      SetError(SAVER_E_DEVICEOBJECTS);
      continue;
    }
    unit.prepared = true;
    if (gfx::Failed(RestoreDevice())) {
      SetError(SAVER_E_DEVICEOBJECTS);
      continue;
    }
    unit.restored = true;
  }
}

void CSaverShell::LoadPasswordVerifier() {
  uint32_t usePassword = 0;
  if (!os::RegQueryDword(os::RootKey::CurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword", &usePassword) ||
      usePassword == 0)
    return;
  if (os::LibraryAvailable("PASSWORD.CPL") && hooks_.verifyPassword) passwordVerifier_ = hooks_.verifyPassword;
}

void CSaverShell::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  ReleaseUnits();
  FinalRelease();
  passwordVerifier_ = nullptr;
  if (windows_) windows_->PostQuitMessage(0);
}

void CSaverShell::ReleaseUnitDevices() {
  for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
    SelectUnit(i);
    RenderUnit& unit = units_[i];
    if (unit.restored) ReleaseVolatile();
    if (unit.prepared) ReleaseDevice();
    unit.restored = unit.prepared = false;
    if (gfx::CurrentDevice() == unit.device.get()) gfx::SetCurrentDevice(nullptr);
    unit.device.reset();
  }
  device_ = nullptr;
  currentUnit_ = -1;
}

void CSaverShell::ReleaseUnits() {
  ReleaseUnitDevices();
  units_.clear();
  graphics_.reset();
}

void CSaverShell::MoveMessageBox() {
  if (!errorUnitsReleased_) {
    errorUnitsReleased_ = true;
    ReleaseUnits();
    lastBoxTimeMs_ = os::TimeGetTimeMs();
  }
  const uint32_t now = os::TimeGetTimeMs();
  const float elapsed = static_cast<float>(now - lastBoxTimeMs_) * 0.001f;
  lastBoxTimeMs_ = now;

  if (errorText_.empty()) {
    char text[400];
    ErrorText(errorCode_, text, sizeof text);
    errorText_ = text;
  }
  if (!windows_) return;

  for (MonitorInfo& m : monitors_) {
    if (!m.window || !windows_->IsWindow(m.window)) continue;
    gfx::Rect area;
    if (mode_ == RunMode::Saver && hostWindow_ == 0) {
      const gfx::Rect win = windows_->GetWindowRect(m.window);
      area = {m.screen.left - win.left, m.screen.top - win.top, m.screen.right - win.left, m.screen.bottom - win.top};
    } else {
      area = windows_->GetClientRect(mainWindow_);
    }
    ErrorBox& box = m.box;
    if (box.width == 0) {
      if (mode_ == RunMode::Preview) {
        box = {static_cast<float>(area.left),
               static_cast<float>(area.top),
               static_cast<float>(Width(area)),
               static_cast<float>(Height(area)),
               0,
               0};
      } else {
        box.width = 300;
        box.height = 150;
        box.x = static_cast<float>(area.left) + (Width(area) - box.width) / 2;
        box.y = static_cast<float>(area.top) + (Height(area) - box.height) / 2;
        box.velocityX = Width(area) / 10.0f;
        box.velocityY = Height(area) / 20.0f;
      }
      windows_->InvalidateWindow(m.window);
      continue;
    }
    const long oldX = std::lround(box.x), oldY = std::lround(box.y);
    const float nextX = box.x + box.velocityX * elapsed;
    if ((box.velocityX > 0 && nextX + box.width > area.right) || (box.velocityX < 0 && nextX < area.left))
      box.velocityX = -box.velocityX;
    const float nextY = box.y + box.velocityY * elapsed;
    if ((box.velocityY > 0 && nextY + box.height > area.bottom) || (box.velocityY < 0 && nextY < area.top))
      box.velocityY = -box.velocityY;
    box.x += box.velocityX * elapsed;
    box.y += box.velocityY * elapsed;
    if (std::lround(box.x) != oldX || std::lround(box.y) != oldY) windows_->InvalidateWindow(m.window);
  }
}

void CSaverShell::PaintMessage(gfx::WindowHandle window) {
  if (!windows_ || monitors_.empty()) return;
  const gfx::MonitorHandle nearest = windows_->MonitorFromWindow(window);
  MonitorInfo* monitor = nullptr;
  for (MonitorInfo& m : monitors_)
    if (m.handle == nearest && m.window == window) monitor = &m;
  if (!monitor)
    for (MonitorInfo& m : monitors_)
      if (m.window == window) monitor = &m;
  if (!monitor) return;

  ErrorBoxPaint paint;
  const gfx::Rect win = windows_->GetWindowRect(window);
  if (mode_ == RunMode::Saver && hostWindow_ == 0)
    paint.screen = {monitor->screen.left - win.left, monitor->screen.top - win.top, monitor->screen.right - win.left,
                    monitor->screen.bottom - win.top};
  else
    paint.screen = windows_->GetClientRect(window);
  const ErrorBox& box = monitor->box;
  paint.box = {static_cast<int32_t>(std::lround(box.x)), static_cast<int32_t>(std::lround(box.y)),
               static_cast<int32_t>(std::lround(box.x + box.width)),
               static_cast<int32_t>(std::lround(box.y + box.height))};
  paint.text = errorText_;
  if (hooks_.paintErrorBox) hooks_.paintErrorBox(window, paint);
}

Matrix4 CSaverShell::ScreenProjection(float zNear, float zFar) const {
  return scene::Perspective(allScreensSame_ ? screenRect_ : unionRect_, screenRect_, zNear, zFar);
}

bool CSaverShell::ErrorText(HResult code, char* text, size_t size) { return shell::ErrorText(code, text, size); }

HResult CSaverShell::AcceptDevice(const gfx::DeviceCaps&, uint32_t, gfx::Format) { return gfx::kOk; }

void CSaverShell::DisplaySettingsDialog(gfx::WindowHandle owner) {
  if (hooks_.displaySettingsDialog) hooks_.displaySettingsDialog(*this, owner);
}

}  // namespace shell
