// The framework's start: mode, windows, graphics system and device lists, and the run of each
// mode. The frame loop, the activity rules, the devices and the error display have files of
// their own (SaverShellFrameLoop, SaverShellActivity, SaverShellDevices, SaverShellErrorBox).
#include "shell/SaverShell.h"

#include <algorithm>
#include <cmath>

#include "platform/os/System.h"
#include "scene/Perspective.h"
#include "shell/ModeParser.h"

namespace shell {

// Carries a program from its command line to its exit code. Create settles the mode, opens
// windows, makes the graphics system and lists its adapters against the monitors found earlier;
// Run then acts on the mode and releases what Create made. Failures in Create go into errorMode_
// and errorCode_ while it still returns kOk, so Run can report them in the chosen mode. Teardown
// goes from devices to the graphics system to the windows, as each rests on the next.
CSaverShell::CSaverShell(ShellPlatform platform)
    : windows_(platform.windows),
      createGraphics_(std::move(platform.createGraphics)),
      hostWindow_(platform.hostWindow),
      hooks_(std::move(platform.hooks)) {
  timer_ = &ProcessTimer();
}

CSaverShell::~CSaverShell() {
  // Set before anything is torn down: destroying a window can call back into the window procedure,
  // which must no longer reach WindowMessage.
  destroying_ = true;
  // During destruction virtual calls stop at this class, so a derived program's ReleaseVolatile
  // and ReleaseDevice do not run from here. Run makes the same call while the derived object is
  // still whole.
  ReleaseUnitDevices();
  graphics_.reset();
  if (windows_) {
    // Newest window first. One may already be gone, since DefaultProcessing destroys a window on
    // WM_CLOSE, hence the IsWindow test.
    for (auto it = ownWindows_.rbegin(); it != ownWindows_.rend(); ++it)
      if (windows_->IsWindow(*it)) windows_->DestroyWindow(*it);
  }
}

// The latest code wins: if the windows fail and then no graphics system is found, errorCode_ ends
// as SAVER_E_NODIRECT3D.
void CSaverShell::SetError(HResult code) {
  errorMode_ = true;
  errorCode_ = code;
}

HResult CSaverShell::Create(std::string_view commandLine) {
  const ParsedMode parsed = ParseMode(commandLine);
  mode_ = parsed.mode;
  parentWindow_ = parsed.parentWindow;
  // The main thread runs at idle priority. The modes that draw take it after their first frame
  // (RunFrame), so that their start-up does not wait behind every busy program on the machine.
  if (mode_ == RunMode::Preview || mode_ == RunMode::Saver || mode_ == RunMode::Viewer)
    idlePriority_.emplace();
  else
    os::SetCurrentThreadPriority(os::ThreadPriority::Idle);

  // Must come before CreateWindows, which stores window handles in these entries, and before
  // ListDevices, which links adapters to them.
  ListMonitors();

  if (mode_ == RunMode::Preview || mode_ == RunMode::Saver || mode_ == RunMode::Viewer) {
    const HResult hr = CreateWindows();
    if (gfx::Failed(hr)) SetError(hr);
  }

  // Holds the start back while messages are still served. The posted WM_USER makes WindowMessage
  // start a 500 ms timer, and its WM_TIMER clears waitingForPreview_.
  if (mode_ == RunMode::Preview && mainWindow_) {
    waitingForPreview_ = true;
    windows_->PostMessage(mainWindow_, os::WM_USER, 0, 0);
    os::Message msg;
    while (waitingForPreview_) {
      if (!windows_->GetMessage(&msg)) {
        // The quit message was used up by this loop, so it is posted again for the frame loop to
        // find.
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

  // Comes last because stored per-screen values belong in the adapters_ entries that ListDevices
  // has just rebuilt. The early returns above skip it.
  LoadOptions();
  return gfx::kOk;
}

HResult CSaverShell::CreateWindows() {
  if (!windows_) return kErrFail;
  // The procedure keeps a plain pointer to the shell, so these windows must not outlive it.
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
    // Falls back to the first monitor when the window's own monitor is not in the list.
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
      // Windows opened before the failure stay in ownWindows_, and the destructor closes them.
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
    // Asked afresh because the work area is not copied into monitors_, which holds the full screen
    // rectangle.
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
    case RunMode::Viewer:
      RunFrameLoop();
      break;
  }
  // After a normal Shutdown the units are already gone and these steps do nothing; the other modes
  // still hold their adapters and graphics system here.
  ReleaseUnitDevices();
  adapters_.clear();
  graphics_.reset();
  return 0;
}

Matrix4 CSaverShell::ScreenProjection(float zNear, float zFar) const {
  // Two 1920 by 1080 screens side by side have a 3840 wide union, and each screen is projected as
  // its part of that. With allScreensSame_ a screen is measured against itself.
  return scene::Perspective(allScreensSame_ ? screenRect_ : unionRect_, screenRect_, zNear, zFar);
}

double CSaverShell::PixelRatio() const {
  if (!windows_) return 1.0;
  gfx::WindowHandle window = mainWindow_;
  if (fullScreen_ && currentUnit_ >= 0 && currentUnit_ < static_cast<int>(units_.size())) {
    const int monitor = units_[currentUnit_].monitor;
    if (monitor >= 0 && monitor < static_cast<int>(monitors_.size()) && monitors_[monitor].window)
      window = monitors_[monitor].window;
  }
  return windows_->PixelRatio(window);
}

// The qualifier picks the free function; a bare ErrorText would find this member and recurse
// without end.
bool CSaverShell::ErrorText(HResult code, char* text, size_t size) { return shell::ErrorText(code, text, size); }

// Accepts whatever is offered, so FindBehavior settles on its first candidate unless a program
// overrides this.
HResult CSaverShell::AcceptDevice(const gfx::DeviceCaps&, uint32_t, gfx::Format) { return gfx::kOk; }

void CSaverShell::DisplaySettingsDialog(gfx::WindowHandle owner) {
  if (hooks_.displaySettingsDialog) hooks_.displaySettingsDialog(*this, owner);
}

}  // namespace shell
