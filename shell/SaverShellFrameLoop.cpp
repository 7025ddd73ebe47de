// The frame loop: messages first, otherwise one frame (device checks, draw, present) when the
// pacing says so, else a wait for input until the next frame is due; automation and the
// frame-rate text.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/os/System.h"
#include "scene/ScenePart.h"
#include "shell/PngWriter.h"
#include "shell/SaverShell.h"

namespace shell {

void CSaverShell::RunFrameLoop() {
  legacyPasswordSystem_ = ProgramChecksPasswords();
  if (mode_ == RunMode::Saver && legacyPasswordSystem_) LoadPasswordVerifier();

  (*timer_)(TimerCommand::Start);
  if (!errorMode_) {
    const HResult hr = OneTimeInit();
    if (gfx::Failed(hr)) {
      char text[400];
      ErrorText(hr, text, sizeof text);
      windows_->MessageBox(mainWindow_, text, title_, os::MB_OK | os::MB_ICONERROR);
      return;
    }
    CreateUnits();
  }
  if (mode_ == RunMode::Saver && windows_ && !cursorHidden_) {
    // Hidden from the start: the window system need not ask for a cursor first.
    windows_->ShowCursor(false);
    cursorHidden_ = true;
  }
  os::Message msg;
  while (true) {
    if (windows_->PeekMessage(&msg, true)) {
      if (msg.message == os::WM_QUIT) break;
      NoteMessage(msg.message);
      windows_->DispatchMessage(msg);
    } else if (errorMode_) {
      MoveMessageBox();
      AfterFrameDrawn();
      // Nothing animates but the box: wait for input instead of spinning a core.
      windows_->WaitMessage(10);
    } else if (const PacingDecision next = NextFrame(); next.draw) {
      RunFrame();
    } else {
      WaitForFrame(next.wakeAt);
    }
  }
  if (cursorHidden_) {
    windows_->ShowCursor(true);
    cursorHidden_ = false;
  }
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

PacingDecision CSaverShell::NextFrame() {
  PacingInput in;
  in.paced = paced_ && automationFrames_ <= 0;
  in.continuous = mode_ == RunMode::Saver || mode_ == RunMode::Preview;
  in.invalid = invalid_;
  in.now = timer_->Now();
  in.refreshDue = refreshDue_;
  in.lastInput = lastInput_;
  in.changeDue = changeDue_;
  PacingDecision decision = DecideFrame(in);
  // Something may have started without input (a track, the camera's own flight).
  if (!decision.draw && in.now < changeDue_ && SecondsUntilChange() <= 0.0f) {
    in.changeDue = in.now;
    decision = DecideFrame(in);
  }
  return decision;
}

double CSaverShell::RefreshRate() const {
  for (const RenderUnit& unit : units_)
    if (unit.adapter >= 0 && unit.adapter < static_cast<int>(adapters_.size()))
      return adapters_[unit.adapter].desktop.refreshRate;
  return 0;
}

void CSaverShell::NoteMessage(uint32_t message) {
  // Timers tick by themselves; everything else is someone doing something.
  if (message != os::WM_TIMER) lastInput_ = timer_->Now();
}

void CSaverShell::NoteFrameDrawn(double started) {
  invalid_ = false;
  refreshDue_ = started + RefreshInterval(RefreshRate());
  const float change = SecondsUntilChange();
  changeDue_ = change >= ScenePart::kStill ? kNever : timer_->Now() + std::max(change, 0.0f);
  // The frame-rate text changes once a second (a little after, so the count is due then).
  changeDue_ = std::min(changeDue_, lastStatsTime_ + 1.002);
}

void CSaverShell::WaitForFrame(double until) {
  const double left = until - timer_->Now();
  // At least a millisecond, so a frame due at once never becomes a busy loop; at most a
  // quarter second, so an animation that starts by itself waits no longer for its frames.
  const double ms = std::clamp(std::ceil(left * 1000.0), 1.0, 250.0);
  windows_->WaitMessage(static_cast<uint32_t>(ms));
}

HResult CSaverShell::RunFrame() {
  const double started = timer_->Now();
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
  if (drawn) NoteFrameDrawn(started);
  if (drawn && idlePriority_) {
    idlePriority_->Apply();
    idlePriority_.reset();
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

void CSaverShell::CountFrames() {
  const double now = timer_->Now();
  ++framesCounted_;
  if (now - lastStatsTime_ <= 1.0) return;
  const float fps = static_cast<float>(framesCounted_ / (now - lastStatsTime_));
  lastStatsTime_ = now;
  framesCounted_ = 0;
  for (RenderUnit& unit : units_) {
    gfx::DisplayMode display;
    if (graphics_) graphics_->GetAdapterDisplayMode(static_cast<uint32_t>(unit.adapter), &display);
    char text[128];
    std::snprintf(text, sizeof text, "%.02f fps (%dx%dx%d)", fps, static_cast<int>(display.width),
                  static_cast<int>(display.height), display.format == gfx::Format::X8R8G8B8 ? 32 : 16);
    std::string stats = text;
    if (useDepthBuffer_) {
      const AdapterInfo& adapter = adapters_[unit.adapter];
      if (adapter.currentDevice >= 0 && adapter.currentDevice < static_cast<int>(adapter.devices.size())) {
        const DeviceInfo& device = adapter.devices[adapter.currentDevice];
        if (device.currentMode >= 0 && device.currentMode < static_cast<int>(device.modes.size())) {
          switch (device.modes[device.currentMode].depthFormat) {
            case gfx::Format::D32:
              stats += " (D32)";
              break;
            case gfx::Format::D15S1:
              stats += " (D15S1)";
              break;
            case gfx::Format::D24S8:
              stats += " (D24S8)";
              break;
            case gfx::Format::D24X8:
              stats += " (D24X8)";
              break;
            case gfx::Format::D24X4S4:
              stats += " (D24X4S4)";
              break;
            case gfx::Format::D16:
              stats += " (D16)";
              break;
            default:
              break;
          }
        }
      }
    }
    unit.frameStats = stats;
  }
  if (currentUnit_ >= 0 && currentUnit_ < static_cast<int>(units_.size()))
    frameStats_ = units_[currentUnit_].frameStats;
}

}  // namespace shell
