#include "platform/qt/QtWindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifdef VELDARIS_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "platform/os/MonitorGeometry.h"
#include "platform/qt/KeyMap.h"
#include "platform/qt/ProgramText.h"
#include "platform/qt/ScreenScale.h"

namespace platform {

using namespace os;

namespace {

uint32_t MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  uint32_t mk = 0;
  if (buttons & Qt::LeftButton) mk |= MK_LBUTTON;
  if (buttons & Qt::RightButton) mk |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) mk |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) mk |= MK_SHIFT;
  if (mods & Qt::ControlModifier) mk |= MK_CONTROL;
  return mk;
}

Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
}

// Size of a foreign X window (Qt does not track windows it did not create).
bool ForeignSize(uint64_t id, QSize* size) {
#ifdef VELDARIS_HAVE_XCB
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  xcb_get_geometry_reply_t* g =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_drawable_t>(id)), nullptr);
  if (!g) return false;
  *size = QSize(g->width, g->height);
  free(g);
  return true;
#else
  (void)id;
  (void)size;
  return false;
#endif
}

std::vector<ScreenScale> Screens() {
  std::vector<ScreenScale> list;
  for (QScreen* s : QGuiApplication::screens()) list.push_back({ToRect(s->geometry()), s->devicePixelRatio()});
  return list;
}

QRect Scaled(const Rect& device, double ratio) {
  return ToQRect({ToLogicalPixels(device.left, ratio), ToLogicalPixels(device.top, ratio),
                  ToLogicalPixels(device.right, ratio), ToLogicalPixels(device.bottom, ratio)});
}

// Where a window of `device` pixels goes in Qt's logical coordinates: inside a parent by the
// parent's ratio, on the desktop by the ratio of the screen it lands on.
QRect LogicalGeometry(const Rect& device, const QWindow* parent) {
  if (parent) return Scaled(device, parent->devicePixelRatio());
  return ToQRect(ToLogical(Screens(), device));
}

Point DevicePoint(const QPointF& logical, double ratio) {
  return {static_cast<int32_t>(std::lround(logical.x() * ratio)),
          static_cast<int32_t>(std::lround(logical.y() * ratio))};
}

bool DialogsSuppressed() {
  const char* v = std::getenv("VELDARIS_NO_DIALOGS");
  return v && *v && *v != '0';
}

// A window whose Qt events become messages of its owner's queue.
class MessageWindow : public QWindow {
 public:
  MessageWindow(QtWindowSystem* system, WindowHandle hwnd, QWindow* parent)
      : QWindow(parent), system_(system), hwnd_(hwnd) {
    setSurfaceType(QSurface::OpenGLSurface);
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) system_->RequestPaint(hwnd_);
  }
  void resizeEvent(QResizeEvent*) override { system_->WindowResized(hwnd_); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(WM_MOUSEMOVE, e); }
  void mousePressEvent(QMouseEvent* e) override { Mouse(ButtonMessage(e->button(), true), e); }
  // The window class has no double-click style: a second click is a second button-down.
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(ButtonMessage(e->button(), true), e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(ButtonMessage(e->button(), false), e); }
  void wheelEvent(QWheelEvent* e) override {
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    // Wheel positions are screen coordinates: the window's device corner plus the pointer.
    const Rect corner = system_->GetWindowRect(hwnd_);
    const Point p = DevicePoint(e->position(), devicePixelRatio());
    system_->Queue(hwnd_, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(MouseKeys(e->buttons(), e->modifiers())), delta),
                   MakeLParam(corner.left + p.x, corner.top + p.y));
  }
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Close) {
      // Closing is the program's decision: it hears WM_CLOSE and destroys the window itself.
      e->ignore();
      system_->Queue(hwnd_, WM_CLOSE, 0, 0);
      return true;
    }
    if (e->type() == QEvent::Enter) system_->Queue(hwnd_, WM_SETCURSOR, hwnd_, MakeLParam(1, WM_MOUSEMOVE));
    return QWindow::event(e);
  }

 private:
  static uint32_t ButtonMessage(Qt::MouseButton b, bool down) {
    switch (b) {
      case Qt::RightButton:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      case Qt::MiddleButton:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      case Qt::LeftButton:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      default:
        return 0;
    }
  }
  void Mouse(uint32_t message, QMouseEvent* e) {
    if (!message) return;
    // Device pixels, as the picture is drawn: the same point under the pointer at any ratio.
    const Point p = DevicePoint(e->position(), devicePixelRatio());
    // Each mouse message is preceded by WM_SETCURSOR (hit test 1 = client area).
    system_->Queue(hwnd_, WM_SETCURSOR, hwnd_, MakeLParam(1, static_cast<int>(message)));
    system_->Queue(hwnd_, message, MouseKeys(e->buttons(), e->modifiers()), MakeLParam(p.x, p.y));
  }
  void Key(QKeyEvent* e, bool down) {
    const uint32_t vk = VirtualKeyFor(e->key(), e->modifiers() & Qt::KeypadModifier);
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (vk) {
      // lParam: repeat count 1, scan code, previous-state bit for auto-repeat, transition bit on release.
      LParam l = 1 | static_cast<LParam>((e->nativeScanCode() & 0xFF) << 16);
      if (e->isAutoRepeat() || !down) l |= LParam(1) << 30;
      if (!down) l |= LParam(1) << 31;
      if (alt) l |= LParam(1) << 29;
      const uint32_t msg = alt || vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
      system_->Queue(hwnd_, msg, vk, l);
    }
    if (down && !alt) {
      const std::string text = ToProgramText(e->text());
      for (char c : text) {
        if (c != '?' || e->text() == QStringLiteral("?")) system_->Queue(hwnd_, WM_CHAR, static_cast<uint8_t>(c), 1);
      }
    }
  }

  QtWindowSystem* system_;
  WindowHandle hwnd_;
};

}  // namespace

struct QtWindowSystem::Window {
  std::unique_ptr<QWindow> foreignParent;  // declared first: outlives the window inside it
  std::unique_ptr<MessageWindow> window;
  WindowProc proc;
  WindowDesc desc;
  bool needsPaint = false;
};

QtWindowSystem::QtWindowSystem(int& argc, char** argv, bool syncToDisplay) {
  if (!QCoreApplication::instance()) {
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Veldaris"));
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    // The device draws straight into a window of its back buffer's size, with the window's
    // depth and stencil (other sizes get an off-screen back buffer, scaled onto the window).
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapInterval(syncToDisplay ? 1 : 0);
    QSurfaceFormat::setDefaultFormat(format);
    ownedApp_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
  }
  context_ = std::make_unique<QObject>();
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context_.get(), [this](Qt::ApplicationState state) {
    for (const auto& [hwnd, w] : windows_) Queue(hwnd, WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0, 0);
  });
}

QtWindowSystem::~QtWindowSystem() {
  if (cursorHidden_) QGuiApplication::restoreOverrideCursor();
  context_.reset();
  // Children (always newer than their parents) go first: a QWindow deletes its child windows.
  while (!windows_.empty()) windows_.erase(std::prev(windows_.end()));
}

uint32_t QtWindowSystem::MessageTime() const {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

WindowHandle QtWindowSystem::CreateWindow(const WindowDesc& desc, WindowProc proc) {
  const WindowHandle hwnd = nextHandle_;
  QWindow* parent = nullptr;
  auto w = std::make_unique<Window>();
  if (desc.embedInNative) {
    w->foreignParent.reset(QWindow::fromWinId(static_cast<WId>(desc.embedInNative)));
    parent = w->foreignParent.get();
    if (!parent) return 0;
  } else if (desc.parent) {
    parent = NativeWindow(desc.parent);
    if (!parent) return 0;
  }
  nextHandle_ += 0x10;
  w->window = std::make_unique<MessageWindow>(this, hwnd, parent);
  w->proc = std::move(proc);
  w->desc = desc;
  QWindow* qw = w->window.get();
  qw->setTitle(FromProgramText(desc.title));
  Qt::WindowFlags flags = parent ? Qt::Widget : Qt::Window;
  if (desc.borderless) flags |= Qt::FramelessWindowHint;
  if (desc.topMost) flags |= Qt::WindowStaysOnTopHint;
  qw->setFlags(flags);
  if (desc.embedInNative) {
    QSize host = parent->geometry().size();
    ForeignSize(desc.embedInNative, &host);
    w->desc.rect = {0, 0, std::max(host.width(), 1), std::max(host.height(), 1)};
  }
  QScreen* screen = ScreenOf(MonitorForRect(EnumMonitors(), w->desc.rect));
  if (desc.monitor) screen = ScreenOf(desc.monitor);
  if (screen && !parent) qw->setScreen(screen);
  if (!parent && desc.monitor && screen) {
    // Separate X screens all start at (0,0): the rectangle is this screen's, at its ratio.
    qw->setGeometry(Scaled(w->desc.rect, screen->devicePixelRatio()));
  } else {
    qw->setGeometry(LogicalGeometry(w->desc.rect, parent));
  }
  qw->create();
  windows_[hwnd] = std::move(w);
  SendMessage(hwnd, WM_CREATE, 0, 0);
  if (IsWindow(hwnd) && desc.visible) ShowWindow(hwnd, true);
  return hwnd;
}

void QtWindowSystem::DestroyWindow(WindowHandle hwnd) {
  if (!IsWindow(hwnd)) return;
  std::vector<WindowHandle> children;
  for (const auto& [h, w] : windows_) {
    if (w->desc.parent == hwnd) children.push_back(h);
  }
  for (WindowHandle child : children) DestroyWindow(child);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second->window->destroy();
  windows_.erase(it);
  std::erase_if(timers_, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(queue_, [hwnd](const Message& m) { return m.hwnd == hwnd; });
  if (capture_ == hwnd) capture_ = 0;
}

bool QtWindowSystem::IsWindow(WindowHandle hwnd) const { return windows_.count(hwnd) != 0; }

QWindow* QtWindowSystem::NativeWindow(WindowHandle hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second->window.get();
}

void QtWindowSystem::ShowWindow(WindowHandle hwnd, bool show) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  QWindow* qw = it->second->window.get();
  it->second->desc.visible = show;
  if (!show) {
    qw->hide();
    return;
  }
  const WindowDesc& d = it->second->desc;
  QScreen* screen = qw->screen();
  // A top-most window covering a whole screen is a full-screen window, above panels too.
  if (d.topMost && !d.embedInNative && !d.parent && screen &&
      ToQRect(d.rect) == ToQRect(DeviceRectOf({ToRect(screen->geometry()), screen->devicePixelRatio()}))) {
    qw->showFullScreen();
  } else {
    qw->show();
  }
  // Showing a window of ours activates it, so it gets the keyboard (Esc must reach it).
  if (!d.embedInNative && !d.parent) qw->requestActivate();
  it->second->needsPaint = true;
}

void QtWindowSystem::SetWindowRect(WindowHandle hwnd, const Rect& rect) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second->desc.rect = rect;
  QWindow* qw = it->second->window.get();
  qw->setGeometry(LogicalGeometry(rect, qw->parent()));
}

Rect QtWindowSystem::GetWindowRect(WindowHandle hwnd) const {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return {};
  const QWindow* qw = it->second->window.get();
  QRect g = qw->geometry();
  if (qw->parent()) g.moveTopLeft(qw->mapToGlobal(QPoint(0, 0)));
  const double ratio = qw->devicePixelRatio();
  const Point corner = ToDevice(Screens(), Point{g.left(), g.top()});
  return {corner.x, corner.y, corner.x + ToDevicePixels(g.width(), ratio),
          corner.y + ToDevicePixels(g.height(), ratio)};
}

Rect QtWindowSystem::GetClientRect(WindowHandle hwnd) const {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return {};
  const QWindow* qw = it->second->window.get();
  const double ratio = qw->devicePixelRatio();
  return {0, 0, ToDevicePixels(qw->width(), ratio), ToDevicePixels(qw->height(), ratio)};
}

void QtWindowSystem::SetWindowTitle(WindowHandle hwnd, const std::string& title) {
  if (QWindow* qw = NativeWindow(hwnd)) qw->setTitle(FromProgramText(title));
}

void QtWindowSystem::SetForegroundWindow(WindowHandle hwnd) {
  if (QWindow* qw = NativeWindow(hwnd)) {
    qw->raise();
    qw->requestActivate();
  }
}

void QtWindowSystem::InvalidateWindow(WindowHandle hwnd) { RequestPaint(hwnd); }

void QtWindowSystem::Queue(WindowHandle hwnd, uint32_t message, WParam w, LParam l) {
  queue_.push_back({hwnd, message, w, l, MessageTime()});
}

void QtWindowSystem::RequestPaint(WindowHandle hwnd) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second->needsPaint = true;
}

void QtWindowSystem::WindowResized(WindowHandle hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  const Rect client = GetClientRect(hwnd);
  Queue(hwnd, WM_SIZE, 0, MakeLParam(client.right, client.bottom));
}

bool QtWindowSystem::TakeQueued(Message* out, bool remove) {
  Message m;
  if (!queue_.empty()) {
    m = queue_.front();
    if (remove) queue_.pop_front();
  } else if (quitPending_) {
    m = {0, WM_QUIT, static_cast<WParam>(exitCode_), 0, MessageTime()};
    if (remove) quitPending_ = false;
  } else {
    bool found = false;
    for (auto& [hwnd, w] : windows_) {
      if (w->needsPaint && w->desc.visible) {
        m = {hwnd, WM_PAINT, 0, 0, MessageTime()};
        if (remove) {
          w->needsPaint = false;
          SendMessage(hwnd, WM_ERASEBKGND, 0, 0);  // as painting begins
        }
        found = true;
        break;
      }
    }
    if (!found) {
      const auto now = std::chrono::steady_clock::now();
      Timer* due = nullptr;
      for (Timer& t : timers_) {
        if (t.due <= now && (!due || t.due < due->due)) due = &t;
      }
      if (!due) return false;
      m = {due->hwnd, WM_TIMER, due->id, 0, MessageTime()};
      if (remove) due->due = now + std::chrono::milliseconds(due->elapse);
    }
  }
  if (out) *out = m;
  return true;
}

// A host window (screensaver preview, root window) may change size under us.
void QtWindowSystem::FollowForeignParents() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastForeignCheck_ < std::chrono::milliseconds(250)) return;
  lastForeignCheck_ = now;
  for (auto& [hwnd, w] : windows_) {
    QSize host;
    if (!w->desc.embedInNative || !ForeignSize(w->desc.embedInNative, &host)) continue;
    const Rect client = GetClientRect(hwnd);
    if (host.isValid() && (host.width() != client.right || host.height() != client.bottom)) {
      w->desc.rect = {0, 0, host.width(), host.height()};
      w->window->setGeometry(LogicalGeometry(w->desc.rect, w->window->parent()));
    }
  }
}

bool QtWindowSystem::PeekMessage(Message* out, bool remove) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FollowForeignParents();
  return TakeQueued(out, remove);
}

void QtWindowSystem::WaitMessage(uint32_t timeoutMs) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + milliseconds(timeoutMs);
  for (const Timer& t : timers_) deadline = std::min(deadline, t.due);
  QTimer wake;  // ends a blocking wait at the deadline
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  while (!TakeQueued(nullptr, false)) {
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) break;
    wake.start(static_cast<int>(left) + 1);  // re-armed each round: a timer may fire early
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

bool QtWindowSystem::GetMessage(Message* out) {
  Message m;
  while (!PeekMessage(&m, true)) WaitMessage(1000);
  if (out) *out = m;
  return m.message != WM_QUIT;
}

LResult QtWindowSystem::DispatchMessage(const Message& msg) {
  auto it = windows_.find(msg.hwnd);
  if (it == windows_.end() || !it->second->proc) return 0;
  WindowProc proc = it->second->proc;  // the procedure may destroy its own window
  return proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LResult QtWindowSystem::SendMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) {
  return DispatchMessage({hwnd, message, w, l, MessageTime()});
}

void QtWindowSystem::PostMessage(WindowHandle hwnd, uint32_t message, WParam w, LParam l) {
  if (hwnd && !IsWindow(hwnd)) return;
  Queue(hwnd, message, w, l);
}

void QtWindowSystem::PostQuitMessage(int exitCode) {
  quitPending_ = true;
  exitCode_ = exitCode;
}

uintptr_t QtWindowSystem::SetTimer(WindowHandle hwnd, uintptr_t id, uint32_t elapseMs) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (!hwnd) id = nextTimerId_++;
  KillTimer(hwnd, id);
  elapseMs = std::max<uint32_t>(elapseMs, 10);
  timers_.push_back({hwnd, id, elapseMs, std::chrono::steady_clock::now() + std::chrono::milliseconds(elapseMs)});
  return id;
}

void QtWindowSystem::KillTimer(WindowHandle hwnd, uintptr_t id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  std::erase_if(queue_, [&](const Message& m) { return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id; });
}

void QtWindowSystem::ShowCursor(bool show) {
  cursorCount_ += show ? 1 : -1;
  const bool hide = cursorCount_ < 0;
  if (hide == cursorHidden_) return;
  cursorHidden_ = hide;
  if (hide) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

Point QtWindowSystem::GetCursorPos() const {
  const QPoint p = QCursor::pos();
  return ToDevice(Screens(), Point{p.x(), p.y()});
}

void QtWindowSystem::SetCursorPos(Point p) {
  const Point logical = ToLogical(Screens(), p);
  QCursor::setPos(logical.x, logical.y);
}

double QtWindowSystem::PixelRatio(WindowHandle hwnd) const {
  const QWindow* qw = NativeWindow(hwnd);
  return qw ? qw->devicePixelRatio() : 1.0;
}

void QtWindowSystem::SetCapture(WindowHandle hwnd) {
  if (QWindow* qw = NativeWindow(hwnd)) {
    qw->setMouseGrabEnabled(true);
    capture_ = hwnd;
  }
}

void QtWindowSystem::ReleaseCapture() {
  if (QWindow* qw = NativeWindow(capture_)) qw->setMouseGrabEnabled(false);
  capture_ = 0;
}

MonitorHandle QtWindowSystem::MonitorOf(QScreen* screen) const {
  if (!screen) return 0;
  auto [it, added] = monitorHandles_.try_emplace(screen, nextMonitor_);
  if (added) nextMonitor_ += 0x10;
  return it->second;
}

QScreen* QtWindowSystem::ScreenOf(MonitorHandle monitor) const {
  for (QScreen* s : QGuiApplication::screens()) {
    if (MonitorOf(s) == monitor) return s;
  }
  return nullptr;
}

std::vector<MonitorInfo> QtWindowSystem::EnumMonitors() const {
  std::vector<MonitorInfo> list;
  QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens()) {
    MonitorInfo m;
    m.handle = MonitorOf(s);
    const double ratio = s->devicePixelRatio();
    m.rect = DeviceRectOf({ToRect(s->geometry()), ratio});
    m.workArea = DeviceRectOf({ToRect(s->availableGeometry()), ratio});
    m.name = ToProgramText(s->name());
    m.primary = s == primary;
    list.push_back(m);
  }
  return list;
}

MonitorHandle QtWindowSystem::MonitorFromWindow(WindowHandle hwnd) const {
  if (QWindow* qw = NativeWindow(hwnd)) {
    if (QScreen* s = qw->screen()) return MonitorOf(s);
  }
  return MonitorForRect(EnumMonitors(), GetWindowRect(hwnd));
}

MonitorHandle QtWindowSystem::MonitorFromPoint(Point p) const { return MonitorForPoint(EnumMonitors(), p); }

int QtWindowSystem::MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                               uint32_t flags) {
  const bool yesNo = (flags & 0xF) == MB_YESNO;
  const bool okCancel = (flags & 0xF) == MB_OKCANCEL;
  if (DialogsSuppressed()) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return yesNo ? IDYES : IDOK;
  }
  QMessageBox box;
  box.setWindowTitle(FromProgramText(caption));
  box.setText(FromProgramText(text));
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  if (yesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else if (okCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  if (flags & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.winId();  // creates the native window so it can be made transient for the owner
  if (QWindow* parent = NativeWindow(owner); parent && box.windowHandle())
    box.windowHandle()->setTransientParent(parent);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Ok:
      return IDOK;
    default:
      return yesNo || okCancel ? (yesNo ? IDNO : IDCANCEL) : IDOK;  // closed with Esc
  }
}

namespace {
void FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.commandId == 0 && item.text.empty() && item.subMenu.empty()) {
      menu->addSeparator();
      continue;
    }
    if (!item.subMenu.empty()) {
      QMenu* sub = menu->addMenu(FromProgramText(item.text));
      sub->setEnabled(!item.grayed);
      FillMenu(sub, item.subMenu);
      continue;
    }
    QAction* a = menu->addAction(FromProgramText(item.text));
    a->setData(item.commandId);
    a->setEnabled(!item.grayed);
    if (item.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
  }
}
}  // namespace

uint32_t QtWindowSystem::TrackPopupMenu(const std::vector<MenuItem>& items, WindowHandle, Point p) {
  if (DialogsSuppressed() || items.empty()) return 0;
  QMenu menu;
  FillMenu(&menu, items);
  const Point logical = ToLogical(Screens(), p);
  QAction* chosen = menu.exec(QPoint(logical.x, logical.y));
  return chosen ? chosen->data().toUInt() : 0;
}

namespace {
// Qt's filter form: "Description (pattern pattern)"; it reads the patterns from the last
// parenthesised group, so a description with its own brackets stays whole.
QString NameFilter(const os::FileFilter& filter) {
  QString patterns = FromProgramText(filter.patterns);
  patterns.replace(';', ' ');
  return FromProgramText(filter.description) + " (" + patterns.simplified() + ")";
}
}  // namespace

std::vector<std::string> QtWindowSystem::ChooseFilesToOpen(WindowHandle owner, const os::OpenFileRequest& request) {
  if (DialogsSuppressed()) return {};
  QFileDialog dialog(nullptr, FromProgramText(request.title), QFile::decodeName(request.initialFolder.c_str()));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QStringList filters;
  for (const os::FileFilter& f : request.filters) filters << NameFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
      dialog.selectNameFilter(filters[request.selectedFilter]);
  }
  if (!request.defaultExtension.empty() && request.defaultExtension.find_first_of("*?") == std::string::npos)
    dialog.setDefaultSuffix(FromProgramText(request.defaultExtension));
  dialog.winId();  // creates the native window so it can be made transient for the owner
  if (QWindow* parent = NativeWindow(owner); parent && dialog.windowHandle())
    dialog.windowHandle()->setTransientParent(parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  std::vector<std::string> paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(QFile::encodeName(file).toStdString());
  return paths;
}

}  // namespace platform
