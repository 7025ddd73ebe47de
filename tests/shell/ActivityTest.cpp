// What ends the saver and the viewer.
#include "ShellFixture.h"

namespace shell {
namespace {

using os::MakeLParam;

// The loop sends ten messages but only five distinct positions, (10,20) to (14,20), so five moves
// are counted and the saver keeps running. The first position counts as a move too. (-3,-4) is the
// sixth. Pump() returns true once the program has ended.
TEST_F(ShellTest, SaverEndsOnTheSixthMoveToANewPosition) {
  StartWithUnits("veldaris /s");
  ASSERT_FALSE(app->HasError());
  for (int i = 0; i < 5; ++i) {
    Send(os::WM_MOUSEMOVE, 0, MakeLParam(10 + i, 20));
    Send(os::WM_MOUSEMOVE, 0, MakeLParam(10 + i, 20));  // same place again: not a move
  }
  EXPECT_FALSE(Pump());
  EXPECT_EQ(app->MouseMoves(), 5u);
  EXPECT_EQ(app->Units().size(), 1u);
  Send(os::WM_MOUSEMOVE, 0, MakeLParam(-3, -4));  // negative client coordinates are positions too
  EXPECT_TRUE(Pump());
  EXPECT_TRUE(app->Units().empty());
}

TEST_F(ShellTest, SaverEndsOnAnyKeyButtonOrDeactivation) {
  const std::pair<uint32_t, os::WParam> inputs[] = {
      {os::WM_KEYDOWN, 'A'},
      {os::WM_LBUTTONDOWN, os::MK_LBUTTON},
      {os::WM_RBUTTONDOWN, os::MK_RBUTTON},
      {os::WM_MBUTTONDOWN, 0},
      {os::WM_ACTIVATEAPP, 0},
      {os::WM_POWERBROADCAST, 4},
  };
  // Each input gets its own restarted saver, so one that fails to end it cannot be masked by an
  // earlier one. A zero WM_ACTIVATEAPP parameter means deactivation.
  for (auto [message, wParam] : inputs) {
    SCOPED_TRACE(message);
    Restart();
    StartWithUnits("veldaris /s");
    Send(message, wParam, 0);
    EXPECT_TRUE(Pump());
  }
}

TEST_F(ShellTest, ViewerIgnoresClicksAndMovesAndClosesOnEsc) {
  StartWithUnits("veldaris /t");
  ASSERT_FALSE(app->HasError());
  // Twenty different positions are far more than the six that end the saver; the viewer does not
  // even count them.
  for (int i = 0; i < 20; ++i) Send(os::WM_MOUSEMOVE, 0, MakeLParam(i * 7, i * 3));
  Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, MakeLParam(5, 5));
  Send(os::WM_RBUTTONDOWN, os::MK_RBUTTON, MakeLParam(5, 5));
  Send(os::WM_MBUTTONDOWN, os::MK_MBUTTON, MakeLParam(5, 5));
  Send(os::WM_KEYDOWN, 'Q', 0);
  Send(os::WM_KEYDOWN, os::VK_SPACE, 0);
  EXPECT_FALSE(Pump());
  EXPECT_EQ(app->MouseMoves(), 0u);
  Send(os::WM_KEYDOWN, os::VK_ESCAPE, 0);
  EXPECT_TRUE(Pump());
}

TEST_F(ShellTest, ClosingTheViewerWindowShutsDownOnce) {
  StartWithUnits("veldaris /t");
  W().PostMessage(app->MainWindow(), os::WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump());
  EXPECT_FALSE(W().IsWindow(app->MainWindow()));
  // Closing the window and leaving the program both lead to shutdown, but resources must be
  // released a single time.
  EXPECT_EQ(app->releases, 1);
}

TEST_F(ShellTest, DeactivatedViewerStopsDrawingUntilReactivated) {
  StartWithUnits("veldaris /t");
  app->RunFrame();
  EXPECT_EQ(app->draws, 1);
  Send(os::WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(Pump());
  const int before = app->draws;
  app->RunFrame();
  app->RunFrame();
  EXPECT_EQ(app->draws, before);
  // The two inactive frames add presents but no draws, hence the margin of two over the draw
  // count.
  EXPECT_GE(Device()->PresentCount(), static_cast<uint32_t>(before) + 2);  // still presented
  Send(os::WM_ACTIVATEAPP, 1, 0);
  Pump();
  app->RunFrame();
  EXPECT_GT(app->draws, before);
}

TEST_F(ShellTest, SaverHidesTheCursorOverItsWindows) {
  StartWithUnits("veldaris /s");
  // Returning 1 tells the system that the cursor has been dealt with, so default handling does not
  // set it again.
  EXPECT_EQ(app->WindowMessage(app->MainWindow(), os::WM_SETCURSOR, 0, 0), 1);
  EXPECT_FALSE(W().CursorVisible());
}

}  // namespace
}  // namespace shell
