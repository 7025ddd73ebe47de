#pragma once
// Windows, input and the message queue over Qt. Each window is a QWindow with an OpenGL
// surface; Qt events become Win32-shaped messages in one queue that PeekMessage drains after
// letting Qt process its events (never blocking). Rectangles, sizes and points are device
// pixels (Qt's logical ones times the device pixel ratio), the pixels the device draws.
#include <chrono>
#include <deque>
#include <map>
#include <memory>

#include "platform/os/WindowSystem.h"

class QApplication;
class QObject;
class QWindow;
class QScreen;

namespace platform {

class QtWindowSystem : public os::WindowSystem {
 public:
  // syncToDisplay: windows swap once per display refresh where the driver allows it.
  QtWindowSystem(int& argc, char** argv, bool syncToDisplay = false);
  ~QtWindowSystem() override;

  os::WindowHandle CreateWindow(const os::WindowDesc& desc, os::WindowProc proc) override;
  void DestroyWindow(os::WindowHandle hwnd) override;
  bool IsWindow(os::WindowHandle hwnd) const override;
  void ShowWindow(os::WindowHandle hwnd, bool show) override;
  void SetWindowRect(os::WindowHandle hwnd, const os::Rect& rect) override;
  os::Rect GetWindowRect(os::WindowHandle hwnd) const override;
  os::Rect GetClientRect(os::WindowHandle hwnd) const override;
  void SetWindowTitle(os::WindowHandle hwnd, const std::string& title) override;
  void SetForegroundWindow(os::WindowHandle hwnd) override;
  void InvalidateWindow(os::WindowHandle hwnd) override;

  bool PeekMessage(os::Message* out, bool remove) override;
  bool GetMessage(os::Message* out) override;
  os::LResult DispatchMessage(const os::Message& msg) override;
  os::LResult SendMessage(os::WindowHandle hwnd, uint32_t message, os::WParam w, os::LParam l) override;
  void PostMessage(os::WindowHandle hwnd, uint32_t message, os::WParam w, os::LParam l) override;
  void PostQuitMessage(int exitCode) override;
  void WaitMessage(uint32_t timeoutMs) override;

  uintptr_t SetTimer(os::WindowHandle hwnd, uintptr_t id, uint32_t elapseMs) override;
  void KillTimer(os::WindowHandle hwnd, uintptr_t id) override;

  void ShowCursor(bool show) override;
  os::Point GetCursorPos() const override;
  void SetCursorPos(os::Point p) override;
  void SetCapture(os::WindowHandle hwnd) override;
  void ReleaseCapture() override;

  double PixelRatio(os::WindowHandle hwnd) const override;
  std::vector<os::MonitorInfo> EnumMonitors() const override;
  os::MonitorHandle MonitorFromWindow(os::WindowHandle hwnd) const override;
  os::MonitorHandle MonitorFromPoint(os::Point p) const override;

  int MessageBox(os::WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) override;
  uint32_t TrackPopupMenu(const std::vector<os::MenuItem>& items, os::WindowHandle owner, os::Point p) override;
  // A QFileDialog; nothing at once while VELDARIS_NO_DIALOGS is set.
  std::vector<std::string> ChooseFilesToOpen(os::WindowHandle owner, const os::OpenFileRequest& request) override;

  // The Qt window behind a handle (for the OpenGL device), or null.
  QWindow* NativeWindow(os::WindowHandle hwnd) const;
  QScreen* ScreenOf(os::MonitorHandle monitor) const;
  os::MonitorHandle MonitorOf(QScreen* screen) const;

  // Called by the windows' event handlers.
  void Queue(os::WindowHandle hwnd, uint32_t message, os::WParam w, os::LParam l);
  void RequestPaint(os::WindowHandle hwnd);
  void WindowResized(os::WindowHandle hwnd);

 private:
  struct Window;
  struct Timer {
    os::WindowHandle hwnd;
    uintptr_t id;
    uint32_t elapse;
    std::chrono::steady_clock::time_point due;
  };
  bool TakeQueued(os::Message* out, bool remove);
  void FollowForeignParents();
  uint32_t MessageTime() const;

  std::unique_ptr<QApplication> ownedApp_;
  std::unique_ptr<QObject> context_;  // receiver of application signals, gone with this object
  std::map<os::WindowHandle, std::unique_ptr<Window>> windows_;
  std::deque<os::Message> queue_;
  std::vector<Timer> timers_;
  mutable std::map<QScreen*, os::MonitorHandle> monitorHandles_;
  mutable os::MonitorHandle nextMonitor_ = 0x4D000;
  os::WindowHandle nextHandle_ = 0x20010;
  uintptr_t nextTimerId_ = 0x7000;
  bool quitPending_ = false;
  int exitCode_ = 0;
  int cursorCount_ = 0;
  bool cursorHidden_ = false;
  os::WindowHandle capture_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastForeignCheck_{};
};

}  // namespace platform
