#pragma once
// Windows, the message queue, timers, the cursor, monitors, message boxes, popup menus and
// the file chooser.
// The Qt backend lives in platform/qt; tests use FakeWindowSystem with synthetic messages.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/FileDialogs.h"
#include "platform/os/Messages.h"

namespace os {

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

using WindowProc = std::function<LResult(WindowHandle, uint32_t message, WParam, LParam)>;

struct WindowDesc {
  std::string title;
  std::string className;
  Rect rect;  // virtual-desktop coordinates
  bool topMost = false;
  bool borderless = true;
  bool visible = true;
  WindowHandle parent = 0;     // a window of ours, or 0
  uint64_t embedInNative = 0;  // a foreign native window to render into (screensaver host), or 0
  MonitorHandle monitor = 0;   // the screen to open on, when rectangles alone cannot tell
                               // (separate X screens all start at 0,0); 0 = by the rectangle
};

struct MonitorInfo {
  MonitorHandle handle = 0;
  Rect rect;  // virtual-desktop coordinates
  Rect workArea;
  std::string name;
  bool primary = false;
};

// Message box flags and results (the program's values).
enum MessageBoxFlags : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_TOPMOST = 0x40000,
};
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MenuItem {
  uint32_t commandId = 0;  // 0 with an empty text = separator
  std::string text;        // single-byte program text; '&' marks the mnemonic
  bool checked = false;
  bool grayed = false;
  std::vector<MenuItem> subMenu;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual WindowHandle CreateWindow(const WindowDesc& desc, WindowProc proc) = 0;
  virtual void DestroyWindow(WindowHandle hwnd) = 0;
  virtual bool IsWindow(WindowHandle hwnd) const = 0;
  virtual void ShowWindow(WindowHandle hwnd, bool show) = 0;
  virtual void SetWindowRect(WindowHandle hwnd, const Rect& rect) = 0;
  virtual Rect GetWindowRect(WindowHandle hwnd) const = 0;
  virtual Rect GetClientRect(WindowHandle hwnd) const = 0;
  virtual void SetWindowTitle(WindowHandle hwnd, const std::string& title) = 0;
  virtual void SetForegroundWindow(WindowHandle hwnd) = 0;
  virtual void InvalidateWindow(WindowHandle hwnd) = 0;

  // Takes the next message (processing the system's own events first). false when none waits.
  virtual bool PeekMessage(Message* out, bool remove) = 0;
  // Blocks until a message arrives; false when it is WM_QUIT.
  virtual bool GetMessage(Message* out) = 0;
  virtual LResult DispatchMessage(const Message& msg) = 0;
  virtual LResult SendMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) = 0;
  virtual void PostMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) = 0;
  virtual void PostQuitMessage(int exitCode) = 0;
  // Blocks until a message arrives or timeoutMs elapses.
  virtual void WaitMessage(uint32_t timeoutMs) = 0;

  virtual uintptr_t SetTimer(WindowHandle hwnd, uintptr_t id, uint32_t elapseMs) = 0;
  virtual void KillTimer(WindowHandle hwnd, uintptr_t id) = 0;

  virtual void ShowCursor(bool show) = 0;
  virtual Point GetCursorPos() const = 0;
  virtual void SetCursorPos(Point p) = 0;
  virtual void SetCapture(WindowHandle hwnd) = 0;
  virtual void ReleaseCapture() = 0;

  // Device pixels per pixel of the user's layout on the window's screen (1, 1.5, 2, ...). Every
  // rectangle, size and point of this interface is in device pixels.
  virtual double PixelRatio(WindowHandle) const { return 1.0; }
  virtual std::vector<MonitorInfo> EnumMonitors() const = 0;
  virtual MonitorHandle MonitorFromWindow(WindowHandle hwnd) const = 0;
  virtual MonitorHandle MonitorFromPoint(Point p) const = 0;

  virtual int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // Shows a popup menu at screen position p; returns the chosen command id, 0 when dismissed.
  virtual uint32_t TrackPopupMenu(const std::vector<MenuItem>& items, WindowHandle owner, Point p) = 0;
  // Shows a modal open-file chooser owned by `owner`; returns the chosen existing files as full
  // paths in the order given, empty when the user cancels.
  virtual std::vector<std::string> ChooseFilesToOpen(WindowHandle owner, const OpenFileRequest& request) = 0;
};

}  // namespace os
