/*
 * Simulates a window system in memory, with windows, messages, timers and dialogs but no real
 * screen or waiting. Time is the counter now_, which moves only when GetMessage or WaitMessage
 * skips ahead, so runs are repeatable. Posted messages and injected input go through queue_, while
 * quit, paint and timer messages are made on demand by PeekMessage. SendMessage bypasses the queue
 * and calls the window procedure directly through DispatchMessage. Message boxes, menus and file
 * choosers return at once with a prepared answer or a default, and record the call.
 */
#include "platform/os/FakeWindowSystem.h"

#include <algorithm>

#include "platform/os/MonitorGeometry.h"

namespace os {

FakeWindowSystem::FakeWindowSystem() {
  MonitorInfo m;
  m.handle = 0x1001;
  m.rect = {0, 0, 1280, 1024};
  m.workArea = m.rect;
  m.name = "Fake Display 1";
  m.primary = true;
  monitors_.push_back(m);
}

FakeWindowSystem::~FakeWindowSystem() = default;

Message FakeWindowSystem::Make(WindowHandle hwnd, uint32_t message, WParam w, LParam l) const {
  return Message{hwnd, message, w, l, now_};
}

WindowHandle FakeWindowSystem::CreateWindow(const WindowDesc& desc, WindowProc proc) {
  if (desc.parent && !IsWindow(desc.parent)) return 0;
  const WindowHandle hwnd = nextHandle_;
  nextHandle_ += 0x10;
  windows_[hwnd] = Window{desc, std::move(proc), desc.visible};
  // The window is stored before this call, so its procedure can already use the handle. The result
  // of WM_CREATE is ignored.
  SendMessage(hwnd, WM_CREATE, 0, 0);
  return hwnd;
}

void FakeWindowSystem::DestroyWindow(WindowHandle hwnd) {
  if (!IsWindow(hwnd)) return;
  // Children go first, as their owner's destruction takes them down.
  for (WindowHandle child : Windows()) {
    // The loop runs over a copy of the handles because the recursion erases from windows_. A
    // handle in that copy may be gone by now, and looking it up with [] would create an empty
    // window.
    if (IsWindow(child) && windows_[child].desc.parent == hwnd) DestroyWindow(child);
  }
  // Sent while the window still exists. The cleanup follows it, so timers and messages that the
  // procedure adds for this window now are removed as well.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  windows_.erase(hwnd);
  std::erase_if(timers_, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(queue_, [hwnd](const Message& m) { return m.hwnd == hwnd; });
  if (foreground_ == hwnd) foreground_ = 0;
  if (capture_ == hwnd) capture_ = 0;
}

void FakeWindowSystem::ShowWindow(WindowHandle hwnd, bool show) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.desc.visible = show;
  // A hidden window can also be marked for painting, but PeekMessage holds the paint back until it
  // is visible.
  if (show) it->second.needsPaint = true;
}

void FakeWindowSystem::SetWindowRect(WindowHandle hwnd, const Rect& rect) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.desc.rect = rect;
  it->second.needsPaint = true;
}

Rect FakeWindowSystem::GetWindowRect(WindowHandle hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? Rect{} : it->second.desc.rect;
}

Rect FakeWindowSystem::GetClientRect(WindowHandle hwnd) const {
  const Rect r = GetWindowRect(hwnd);
  return {0, 0, r.right - r.left, r.bottom - r.top};
}

void FakeWindowSystem::SetWindowTitle(WindowHandle hwnd, const std::string& title) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.desc.title = title;
}

void FakeWindowSystem::SetForegroundWindow(WindowHandle hwnd) {
  if (IsWindow(hwnd)) foreground_ = hwnd;
}

void FakeWindowSystem::InvalidateWindow(WindowHandle hwnd) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.needsPaint = true;
}

// Finds the earliest due time, leaving *due untouched when there are no timers. The signed
// difference keeps the order right when the 32-bit clock wraps: 0x5 counts as 21 ms after
// 0xFFFFFFF0, not before it.
bool FakeWindowSystem::NextTimerDue(uint32_t* due) const {
  bool any = false;
  for (const Timer& t : timers_) {
    if (!any || static_cast<int32_t>(t.due - *due) < 0) *due = t.due;
    any = true;
  }
  return any;
}

// Picks the timer that has been due longest; of equals, the first in the list wins. Without remove
// its due time stays, so the next call finds it again.
bool FakeWindowSystem::TakeTimer(Message* out, bool remove) {
  Timer* earliest = nullptr;
  for (Timer& t : timers_) {
    if (static_cast<int32_t>(now_ - t.due) >= 0 && (!earliest || static_cast<int32_t>(t.due - earliest->due) < 0)) {
      earliest = &t;
    }
  }
  if (!earliest) return false;
  *out = Make(earliest->hwnd, WM_TIMER, earliest->id, 0);
  // Timer messages do not pile up: the period starts again when one is taken.
  if (remove) earliest->due = now_ + earliest->elapse;
  return true;
}

// Sources are tried in a fixed order: queue, quit, paint, timer. Messages still queued are thus
// delivered before a quit that was posted earlier, and a window that keeps invalidating itself
// holds back its timers.
bool FakeWindowSystem::PeekMessage(Message* out, bool remove) {
  Message m;
  if (!queue_.empty()) {
    m = queue_.front();
    if (remove) queue_.pop_front();
  } else if (quitPending_) {
    m = Make(0, WM_QUIT, static_cast<WParam>(exitCode_), 0);
    if (remove) quitPending_ = false;
  } else {
    bool found = false;
    for (auto& [hwnd, w] : windows_) {
      if (w.needsPaint && w.desc.visible) {
        m = Make(hwnd, WM_PAINT, 0, 0);
        // Taking the message validates the window, so the procedure has nothing to do to stop
        // further paints.
        if (remove) w.needsPaint = false;
        found = true;
        break;
      }
    }
    if (!found && !TakeTimer(&m, remove)) return false;
  }
  if (out) *out = m;
  return true;
}

// Never blocks. With nothing to deliver it moves the clock to the next timer: at now_ 100 with a
// timer due at 150, now_ becomes 150 and the next pass returns WM_TIMER.
bool FakeWindowSystem::GetMessage(Message* out) {
  Message m;
  for (;;) {
    if (PeekMessage(&m, true)) break;
    uint32_t due = 0;
    if (!NextTimerDue(&due)) {
      // With no timer left nothing could ever arrive, so a quit message is made up to end the
      // caller's loop.
      m = Make(0, WM_QUIT, static_cast<WParam>(exitCode_), 0);
      break;
    }
    if (static_cast<int32_t>(due - now_) > 0) now_ = due;
  }
  if (out) *out = m;
  return m.message != WM_QUIT;
}

LResult FakeWindowSystem::DispatchMessage(const Message& msg) {
  auto it = windows_.find(msg.hwnd);
  // Messages without a window or procedure are dropped and do not appear in delivered_.
  if (it == windows_.end() || !it->second.proc) return 0;
  delivered_.push_back(msg);
  WindowProc proc = it->second.proc;  // the procedure may destroy its own window
  return proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LResult FakeWindowSystem::SendMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) {
  return DispatchMessage(Make(hwnd, message, w, l));
}

void FakeWindowSystem::PostMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) {
  // A zero handle is allowed and queues a message that belongs to no window; DispatchMessage later
  // ignores it.
  if (hwnd && !IsWindow(hwnd)) return;
  queue_.push_back(Make(hwnd, message, w, l));
}

void FakeWindowSystem::PostQuitMessage(int exitCode) {
  // PeekMessage clears quitPending_ when the quit is taken, while quitPosted_ stays set.
  quitPosted_ = quitPending_ = true;
  exitCode_ = exitCode;
}

// Returns at once if a message is ready, leaving it in place. Otherwise the clock advances by the
// timeout or to the next timer, whichever is nearer: with a timeout of 50 and a timer due in 16,
// by 16.
void FakeWindowSystem::WaitMessage(uint32_t timeoutMs) {
  if (PeekMessage(nullptr, false)) return;
  uint32_t due = 0;
  uint32_t step = timeoutMs;
  if (NextTimerDue(&due) && static_cast<int32_t>(due - now_) >= 0) step = std::min(step, due - now_);
  now_ += step;
}

uintptr_t FakeWindowSystem::SetTimer(WindowHandle hwnd, uintptr_t id, uint32_t elapseMs) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (!hwnd) id = nextTimerId_++;  // timers without a window get a fresh id
  // Setting an existing id replaces that timer and discards its WM_TIMER messages still in the
  // queue.
  KillTimer(hwnd, id);
  elapseMs = std::max<uint32_t>(elapseMs, 10);  // the system's minimum period
  timers_.push_back({hwnd, id, elapseMs, now_ + elapseMs});
  return id;
}

void FakeWindowSystem::KillTimer(WindowHandle hwnd, uintptr_t id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  std::erase_if(queue_, [&](const Message& m) { return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id; });
}

// Queues a timer message at once, whatever the clock says. The timer's own due time is unchanged,
// so its regular message still comes.
void FakeWindowSystem::FireTimer(WindowHandle hwnd, uintptr_t id) {
  if (HasTimer(hwnd, id)) queue_.push_back(Make(hwnd, WM_TIMER, id, 0));
}

bool FakeWindowSystem::HasTimer(WindowHandle hwnd, uintptr_t id) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

void FakeWindowSystem::InjectInput(WindowHandle hwnd, uint32_t message, WParam w, LParam l) {
  if (!IsWindow(hwnd)) return;
  const InputMessage input = DecodeInput(message, w, l);
  if (input.IsMouse() && input.kind != InputKind::Wheel) {  // wheel positions are screen coordinates
    const Rect r = GetWindowRect(hwnd);
    // Mouse positions are relative to the window, whose client area starts at its top left corner:
    // (10, 5) in a window at (100, 50) puts the cursor at (110, 55).
    cursor_ = {r.left + input.x, r.top + input.y};
  }
  queue_.push_back(Make(hwnd, message, w, l));
}

void FakeWindowSystem::InjectInput(WindowHandle hwnd, const InputMessage& input) {
  const Message m = EncodeInput(input);
  InjectInput(hwnd, m.message, m.wParam, m.lParam);
}

MonitorHandle FakeWindowSystem::MonitorFromWindow(WindowHandle hwnd) const {
  return MonitorForRect(monitors_, GetWindowRect(hwnd));
}

MonitorHandle FakeWindowSystem::MonitorFromPoint(Point p) const { return MonitorForPoint(monitors_, p); }

int FakeWindowSystem::MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                 uint32_t flags) {
  // The low four bits of the flags select the buttons. Without a prepared answer, a yes/no box
  // returns yes and other boxes return OK.
  int answer = (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
  if (!boxAnswers_.empty()) {
    answer = boxAnswers_.front();
    boxAnswers_.pop_front();
  }
  boxes_.push_back({owner, text, caption, flags, answer});
  return answer;
}

// Prepared answers are used up in order, one per call; once they run out the result is 0.
uint32_t FakeWindowSystem::TrackPopupMenu(const std::vector<MenuItem>& items, WindowHandle owner, Point p) {
  uint32_t answer = 0;
  if (!menuAnswers_.empty()) {
    answer = menuAnswers_.front();
    menuAnswers_.pop_front();
  }
  menus_.push_back({items, owner, p, answer});
  return answer;
}

std::vector<std::string> FakeWindowSystem::ChooseFilesToOpen(WindowHandle owner, const OpenFileRequest& request) {
  std::vector<std::string> answer;
  if (!fileAnswers_.empty()) {
    answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
  }
  // Records a copy of the answer, so the history stays complete after the prepared entry is
  // removed.
  fileChoosers_.push_back({owner, request, answer});
  return answer;
}

bool FakeWindowSystem::IsVisible(WindowHandle hwnd) const {
  auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.desc.visible;
}

// The pointer refers to the stored window, so it must not be kept past DestroyWindow.
const WindowDesc* FakeWindowSystem::Description(WindowHandle hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second.desc;
}

// Returns a copy, which lets callers destroy windows while looping over it.
std::vector<WindowHandle> FakeWindowSystem::Windows() const {
  std::vector<WindowHandle> handles;
  for (const auto& [hwnd, w] : windows_) handles.push_back(hwnd);
  return handles;
}

}  // namespace os
