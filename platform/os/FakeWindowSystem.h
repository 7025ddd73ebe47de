#pragma once
// An in-memory window system for tests. Windows have procedures and rectangles, messages are
// queued in the classic order (posted and injected input first, then quit, paint, timers),
// timers run on a clock the test controls, and message boxes, popup menus and file choosers
// return scripted answers while being recorded. Nothing here blocks: when a wait could only
// end by time passing, the clock jumps forward instead.
#include <deque>
#include <map>

#include "platform/os/InputMessages.h"
#include "platform/os/WindowSystem.h"

namespace os {

struct ShownMessageBox {
  WindowHandle owner = 0;
  std::string text, caption;
  uint32_t flags = 0;
  int answer = 0;
};

struct ShownFileChooser {
  WindowHandle owner = 0;
  OpenFileRequest request;
  std::vector<std::string> answer;
};

struct ShownPopupMenu {
  std::vector<MenuItem> items;
  WindowHandle owner = 0;
  Point position;
  uint32_t answer = 0;
};

class FakeWindowSystem : public WindowSystem {
 public:
  FakeWindowSystem();
  ~FakeWindowSystem() override;

  WindowHandle CreateWindow(const WindowDesc& desc, WindowProc proc) override;
  void DestroyWindow(WindowHandle hwnd) override;
  bool IsWindow(WindowHandle hwnd) const override { return windows_.count(hwnd) != 0; }
  void ShowWindow(WindowHandle hwnd, bool show) override;
  void SetWindowRect(WindowHandle hwnd, const Rect& rect) override;
  Rect GetWindowRect(WindowHandle hwnd) const override;
  Rect GetClientRect(WindowHandle hwnd) const override;
  void SetWindowTitle(WindowHandle hwnd, const std::string& title) override;
  void SetForegroundWindow(WindowHandle hwnd) override;
  void InvalidateWindow(WindowHandle hwnd) override;

  bool PeekMessage(Message* out, bool remove) override;
  // When nothing is queued the clock jumps to the next timer; with no timer either, returns
  // false as WM_QUIT would, so a test's message loop always ends.
  bool GetMessage(Message* out) override;
  LResult DispatchMessage(const Message& msg) override;
  LResult SendMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) override;
  void PostMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) override;
  void PostQuitMessage(int exitCode) override;
  // Advances the clock by up to timeoutMs (less when a timer falls due first) if nothing waits.
  void WaitMessage(uint32_t timeoutMs) override;

  uintptr_t SetTimer(WindowHandle hwnd, uintptr_t id, uint32_t elapseMs) override;
  void KillTimer(WindowHandle hwnd, uintptr_t id) override;

  void ShowCursor(bool show) override { cursorCount_ += show ? 1 : -1; }
  Point GetCursorPos() const override { return cursor_; }
  void SetCursorPos(Point p) override { cursor_ = p; }
  void SetCapture(WindowHandle hwnd) override { capture_ = hwnd; }
  void ReleaseCapture() override { capture_ = 0; }

  std::vector<MonitorInfo> EnumMonitors() const override { return monitors_; }
  MonitorHandle MonitorFromWindow(WindowHandle hwnd) const override;
  MonitorHandle MonitorFromPoint(Point p) const override;

  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) override;
  uint32_t TrackPopupMenu(const std::vector<MenuItem>& items, WindowHandle owner, Point p) override;
  // The next queued answer, else nothing chosen (as if cancelled).
  std::vector<std::string> ChooseFilesToOpen(WindowHandle owner, const OpenFileRequest& request) override;

  // --- Test controls ---
  // Default: one primary 1280x1024 monitor at (0,0), handle 0x1001.
  void SetMonitors(std::vector<MonitorInfo> monitors) { monitors_ = std::move(monitors); }
  uint32_t NowMs() const { return now_; }
  void AdvanceTime(uint32_t ms) { now_ += ms; }
  // Queues a WM_TIMER for the timer at once, whatever its period.
  void FireTimer(WindowHandle hwnd, uintptr_t id);
  // Queues user input (mouse, keys) for a window; same as PostMessage but also moves the
  // cursor for mouse messages (lParam holds client coordinates).
  void InjectInput(WindowHandle hwnd, uint32_t message, WParam w, LParam l);
  void InjectInput(WindowHandle hwnd, const InputMessage& input);
  void QueueMessageBoxAnswer(int answer) { boxAnswers_.push_back(answer); }
  void QueuePopupMenuAnswer(uint32_t commandId) { menuAnswers_.push_back(commandId); }
  void QueueFileChooserAnswer(std::vector<std::string> paths) { fileAnswers_.push_back(std::move(paths)); }

  // --- Observations ---
  const std::vector<ShownMessageBox>& MessageBoxes() const { return boxes_; }
  const std::vector<ShownPopupMenu>& PopupMenus() const { return menus_; }
  const std::vector<ShownFileChooser>& FileChoosers() const { return fileChoosers_; }
  bool QuitPosted() const { return quitPosted_; }
  bool CursorVisible() const { return cursorCount_ >= 0; }
  bool IsVisible(WindowHandle hwnd) const;
  const WindowDesc* Description(WindowHandle hwnd) const;
  std::vector<WindowHandle> Windows() const;
  bool HasTimer(WindowHandle hwnd, uintptr_t id) const;

 private:
  struct Window {
    WindowDesc desc;
    WindowProc proc;
    bool needsPaint = false;
  };
  struct Timer {
    WindowHandle hwnd;
    uintptr_t id;
    uint32_t elapse;
    uint32_t due;
  };
  bool TakeTimer(Message* out, bool remove);
  bool NextTimerDue(uint32_t* due) const;
  Message Make(WindowHandle hwnd, uint32_t message, WParam w, LParam l) const;

  std::map<WindowHandle, Window> windows_;
  std::deque<Message> queue_;
  std::vector<Timer> timers_;
  std::vector<MonitorInfo> monitors_;
  std::vector<Message> delivered_;
  std::vector<ShownMessageBox> boxes_;
  std::vector<ShownPopupMenu> menus_;
  std::deque<int> boxAnswers_;
  std::deque<uint32_t> menuAnswers_;
  std::vector<ShownFileChooser> fileChoosers_;
  std::deque<std::vector<std::string>> fileAnswers_;
  WindowHandle nextHandle_ = 0x10010;
  uintptr_t nextTimerId_ = 0x7000;
  uint32_t now_ = 0;
  bool quitPosted_ = false, quitPending_ = false;
  int exitCode_ = 0;
  int cursorCount_ = 0;
  Point cursor_;
  WindowHandle foreground_ = 0, capture_ = 0;
};

}  // namespace os
