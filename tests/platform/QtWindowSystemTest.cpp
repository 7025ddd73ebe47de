#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <chrono>
#include <cstdlib>

#include "QtTestEnvironment.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using namespace os;

class QtWindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_ = dynamic_cast<platform::QtWindowSystem*>(SharedQtWindowSystem());
    if (!ws_) GTEST_SKIP() << QtSkipReason();
  }
  void TearDown() override {
    for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) ws_->DestroyWindow(*it);
  }
  WindowHandle Open(Rect r = {20, 20, 220, 170}, uint64_t embed = 0) {
    WindowDesc d;
    d.title = "test";
    d.rect = r;
    d.embedInNative = embed;
    const WindowHandle w = ws_->CreateWindow(d, [this](WindowHandle h, uint32_t m, WParam wp, LParam lp) -> LResult {
      delivered_.push_back({h, m, wp, lp, 0});
      return 0;
    });
    if (w) opened_.push_back(w);
    return w;
  }
  // Drains the queue into a list (without dispatching).
  std::vector<Message> Drain() {
    std::vector<Message> list;
    Message m;
    while (ws_->PeekMessage(&m, true)) list.push_back(m);
    return list;
  }
  static const Message* Find(const std::vector<Message>& list, uint32_t message) {
    for (const Message& m : list) {
      if (m.message == message) return &m;
    }
    return nullptr;
  }

  platform::QtWindowSystem* ws_ = nullptr;
  std::vector<WindowHandle> opened_;
  std::vector<Message> delivered_;
};

TEST_F(QtWindowSystemTest, ScreensAreMonitors) {
  const auto monitors = ws_->EnumMonitors();
  ASSERT_FALSE(monitors.empty());
  const MonitorInfo& first = monitors.front();
  EXPECT_GT(first.rect.right - first.rect.left, 0);
  EXPECT_FALSE(first.name.empty());
  EXPECT_EQ(ws_->MonitorFromPoint({first.rect.left + 1, first.rect.top + 1}), first.handle);
  EXPECT_EQ(std::count_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; }), 1);
}

TEST_F(QtWindowSystemTest, PostedMessagesAndTimersArriveInTheQueue) {
  const WindowHandle w = Open();
  ASSERT_NE(w, 0u);
  Drain();
  ws_->PostMessage(w, WM_USER + 7, 1, 2);
  Message m;
  ASSERT_TRUE(ws_->PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_USER + 7);
  EXPECT_EQ(m.lParam, 2);
  ws_->DispatchMessage(m);
  ASSERT_FALSE(delivered_.empty());
  EXPECT_EQ(delivered_.back().message, WM_USER + 7);

  ws_->SetTimer(w, 1, 30);
  const auto start = std::chrono::steady_clock::now();
  bool timer = false;
  while (!timer && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    ASSERT_TRUE(ws_->GetMessage(&m));
    timer = m.message == WM_TIMER && m.wParam == 1;
  }
  EXPECT_TRUE(timer);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  ws_->KillTimer(w, 1);

  ws_->PostQuitMessage(3);
  EXPECT_FALSE(ws_->GetMessage(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(QtWindowSystemTest, InputBecomesWin32ShapedMessages) {
  const WindowHandle w = Open();
  QWindow* qw = ws_->NativeWindow(w);
  ASSERT_NE(qw, nullptr);
  Drain();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), qw->mapToGlobal(QPointF(12, 34)), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(qw, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(-5, 40), qw->mapToGlobal(QPointF(-5, 40)), Qt::NoButton,
                   Qt::LeftButton | Qt::RightButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(qw, &move);
  QWheelEvent wheel(QPointF(1, 1), qw->mapToGlobal(QPointF(1, 1)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(qw, &wheel);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(qw, &esc);
  QKeyEvent pad(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
  QCoreApplication::sendEvent(qw, &pad);
  qw->close();

  const auto list = Drain();
  const Message* down = Find(list, WM_LBUTTONDOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->wParam, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(GetXParam(down->lParam), 12);
  EXPECT_EQ(GetYParam(down->lParam), 34);
  EXPECT_NE(Find(list, WM_SETCURSOR), nullptr);
  const Message* mm = Find(list, WM_MOUSEMOVE);
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(mm->wParam, MK_LBUTTON | MK_RBUTTON | MK_CONTROL);
  EXPECT_EQ(GetXParam(mm->lParam), -5) << "positions left of the window stay negative";
  const Message* wh = Find(list, WM_MOUSEWHEEL);
  ASSERT_NE(wh, nullptr);
  EXPECT_EQ(GetWheelDelta(wh->wParam), -120);
  std::vector<uint32_t> keys;
  for (const Message& m : list) {
    if (m.message == WM_KEYDOWN) keys.push_back(static_cast<uint32_t>(m.wParam));
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{VK_ESCAPE, VK_NUMPAD0 + 5}));
  EXPECT_NE(Find(list, WM_CLOSE), nullptr);
  EXPECT_TRUE(ws_->IsWindow(w)) << "closing is left to the program";
}

TEST_F(QtWindowSystemTest, WindowsEmbedIntoAForeignNativeWindow) {
  const WindowHandle host = Open({0, 0, 160, 120});
  const WId id = ws_->NativeWindow(host)->winId();
  const WindowHandle embedded = Open({500, 500, 600, 600}, id);
  ASSERT_NE(embedded, 0u);
  QWindow* qw = ws_->NativeWindow(embedded);
  ASSERT_NE(qw->parent(), nullptr);
  const Rect client = ws_->GetClientRect(embedded);
  EXPECT_EQ(client.right, 160) << "the hack fills its host window";
  EXPECT_EQ(client.bottom, 120);
}

TEST_F(QtWindowSystemTest, DestroyTellsTheProcedureAndForgetsTheWindow) {
  const WindowHandle w = Open();
  ws_->PostMessage(w, WM_USER, 0, 0);
  delivered_.clear();
  ws_->DestroyWindow(w);
  opened_.clear();
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].message, WM_DESTROY);
  EXPECT_FALSE(ws_->IsWindow(w));
  EXPECT_EQ(Find(Drain(), WM_USER), nullptr);
}

TEST_F(QtWindowSystemTest, DialogsCanBeSuppressedForUnattendedRuns) {
  setenv("VELDARIS_NO_DIALOGS", "1", 1);
  EXPECT_EQ(ws_->MessageBox(0, "text", "caption", MB_YESNO), IDYES);
  EXPECT_EQ(ws_->MessageBox(0, "text", "caption", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(ws_->TrackPopupMenu({{1, "&One", false, false, {}}}, 0, {10, 10}), 0u);
  OpenFileRequest files;
  files.title = "Open Audio File";
  files.filters = {{"All Files (*.*)", "*.*"}};
  files.multipleSelection = true;
  EXPECT_TRUE(ws_->ChooseFilesToOpen(0, files).empty());
  unsetenv("VELDARIS_NO_DIALOGS");
}

}  // namespace
