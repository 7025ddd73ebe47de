#include <gtest/gtest.h>

#include "platform/os/FakeWindowSystem.h"

namespace os {
namespace {

struct Recorded {
  std::vector<Message> messages;
  WindowProc Proc() {
    return [this](WindowHandle h, uint32_t m, WParam w, LParam l) -> LResult {
      messages.push_back({h, m, w, l, 0});
      return m == WM_SETCURSOR ? 1 : 0;
    };
  }
  std::vector<uint32_t> Kinds() const {
    std::vector<uint32_t> k;
    for (const Message& m : messages) k.push_back(m.message);
    return k;
  }
};

class FakeWindowSystemTest : public ::testing::Test {
 protected:
  WindowHandle Open(Rect r = {0, 0, 320, 200}) {
    WindowDesc d;
    d.rect = r;
    return ws.CreateWindow(d, rec.Proc());
  }
  void Pump() {
    Message m;
    while (ws.PeekMessage(&m, true) && m.message != WM_QUIT) ws.DispatchMessage(m);
  }
  FakeWindowSystem ws;
  Recorded rec;
};

TEST_F(FakeWindowSystemTest, QueueOrderIsPostedThenQuitThenPaintThenTimers) {
  const WindowHandle w = Open();
  Pump();  // the first paint
  rec.messages.clear();
  ws.SetTimer(w, 1, 100);
  ws.AdvanceTime(100);
  ws.InvalidateWindow(w);
  ws.PostMessage(w, WM_USER + 3, 7, 9);
  ws.PostQuitMessage(0);

  Message m;
  ASSERT_TRUE(ws.PeekMessage(&m, false));
  EXPECT_EQ(m.message, WM_USER + 3) << "peek without removing leaves it queued";
  ASSERT_TRUE(ws.PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, 9);
  EXPECT_FALSE(ws.GetMessage(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  ASSERT_TRUE(ws.PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(ws.PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(ws.PeekMessage(&m, true));
}

TEST_F(FakeWindowSystemTest, TimersFollowTheClockAndDoNotPileUp) {
  const WindowHandle w = Open();
  Pump();
  rec.messages.clear();
  ASSERT_EQ(ws.SetTimer(w, 1, 500), 1u);
  ws.AdvanceTime(499);
  Pump();
  EXPECT_TRUE(rec.messages.empty());
  ws.AdvanceTime(5000);  // ten periods late: still one message
  Pump();
  EXPECT_EQ(rec.Kinds(), std::vector<uint32_t>{WM_TIMER});
  ws.KillTimer(w, 1);
  ws.AdvanceTime(5000);
  Pump();
  EXPECT_EQ(rec.messages.size(), 1u);

  // A blocking wait jumps the clock to the next timer instead of hanging.
  ws.SetTimer(w, 2, 500);
  const uint32_t before = ws.NowMs();
  Message m;
  ASSERT_TRUE(ws.GetMessage(&m));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(ws.NowMs() - before, 500u);
  ws.WaitMessage(100);
  EXPECT_EQ(ws.NowMs() - before, 600u);

  ws.FireTimer(w, 2);
  ASSERT_TRUE(ws.PeekMessage(&m, true));
  EXPECT_EQ(m.message, WM_TIMER) << "explicit tick";
}

TEST_F(FakeWindowSystemTest, DestroyDeliversDestroyAndDropsQueuedMessagesAndTimers) {
  const WindowHandle w = Open();
  ws.SetTimer(w, 1, 10);
  ws.PostMessage(w, WM_USER, 0, 0);
  rec.messages.clear();
  ws.DestroyWindow(w);
  EXPECT_EQ(rec.Kinds(), std::vector<uint32_t>{WM_DESTROY});
  EXPECT_FALSE(ws.IsWindow(w));
  ws.AdvanceTime(100);
  Message m;
  EXPECT_FALSE(ws.PeekMessage(&m, true));
  EXPECT_EQ(ws.SendMessage(w, WM_CLOSE, 0, 0), 0);
}

TEST_F(FakeWindowSystemTest, InjectedMouseInputMovesTheCursorAndReachesTheProcedure) {
  const WindowHandle w = Open({100, 50, 420, 250});
  ws.InjectInput(w, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MakeLParam(-3, 40));
  Pump();
  EXPECT_EQ(ws.GetCursorPos(), (Point{97, 90}));
  EXPECT_EQ(rec.Kinds(), (std::vector<uint32_t>{WM_CREATE, WM_MOUSEMOVE, WM_PAINT}));
  EXPECT_EQ(GetXParam(rec.messages[1].lParam), -3);
  EXPECT_EQ(rec.messages[1].wParam, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(ws.SendMessage(w, WM_SETCURSOR, w, 0), 1);
}

TEST_F(FakeWindowSystemTest, MessageBoxesAndMenusAnswerAsScriptedAndAreRecorded) {
  const WindowHandle w = Open();
  ws.QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(ws.MessageBox(w, "Remove?", "Veldaris", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(ws.MessageBox(w, "Done", "Veldaris", MB_OK), IDOK) << "unscripted boxes take the first button";
  ASSERT_EQ(ws.MessageBoxes().size(), 2u);
  EXPECT_EQ(ws.MessageBoxes()[0].text, "Remove?");

  std::vector<MenuItem> items{
      {10, "&Open", false, false, {}}, {0, "", false, false, {}}, {11, "E&xit", true, false, {}}};
  ws.QueuePopupMenuAnswer(11);
  EXPECT_EQ(ws.TrackPopupMenu(items, w, {5, 6}), 11u);
  EXPECT_EQ(ws.TrackPopupMenu(items, w, {5, 6}), 0u) << "unscripted menus are dismissed";
  ASSERT_EQ(ws.PopupMenus().size(), 2u);
  EXPECT_EQ(ws.PopupMenus()[0].items.size(), 3u);
  EXPECT_EQ(ws.PopupMenus()[0].position, (Point{5, 6}));
}

TEST_F(FakeWindowSystemTest, MonitorsAreFoundByOverlapOrNearness) {
  MonitorInfo a, b;
  a.handle = 1;
  a.rect = {0, 0, 1280, 1024};
  a.primary = true;
  b.handle = 2;
  b.rect = {1280, 0, 2304, 768};
  ws.SetMonitors({a, b});
  EXPECT_EQ(ws.MonitorFromPoint({1300, 10}), 2u);
  EXPECT_EQ(ws.MonitorFromPoint({5000, 10}), 2u) << "nearest";
  EXPECT_EQ(ws.MonitorFromWindow(Open({1200, 0, 1500, 100})), 2u) << "largest overlap";
  EXPECT_EQ(ws.MonitorFromWindow(Open({10, 10, 20, 20})), 1u);
}

TEST_F(FakeWindowSystemTest, CursorVisibilityIsACounter) {
  EXPECT_TRUE(ws.CursorVisible());
  ws.ShowCursor(false);
  ws.ShowCursor(false);
  ws.ShowCursor(true);
  EXPECT_FALSE(ws.CursorVisible());
  ws.ShowCursor(true);
  EXPECT_TRUE(ws.CursorVisible());
}

}  // namespace
}  // namespace os
