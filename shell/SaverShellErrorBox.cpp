// The error display: with an error recorded the devices go and each monitor shows a message
// box that drifts across its screen.
#include <cmath>

#include "platform/os/System.h"
#include "shell/SaverShell.h"

namespace shell {
namespace {

int Width(const gfx::Rect& r) { return r.right - r.left; }
int Height(const gfx::Rect& r) { return r.bottom - r.top; }

}  // namespace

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
        // The size a person sees on any screen: device pixels are the window system's.
        const float ratio = static_cast<float>(windows_->PixelRatio(m.window));
        box.width = 300 * ratio;
        box.height = 150 * ratio;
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

}  // namespace shell
