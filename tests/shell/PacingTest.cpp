// The frame loop's pacing with the real scene on the recording device, on a clock the test
// moves: an idle viewer draws only when its picture changes, and input, the camera's flight, a
// widget's glow and a playing panel bring frames back at the display's pace.
#include <cstdlib>
#include <memory>
#include <string>

#include "ShellFixture.h"
#include "music/panel/PlayerPanel.h"
#include "music/stages/SpectrumShared.h"
#include "scene/MusicCommands.h"
#include "scene/root/EarthSaver.h"
#include "widgets/CButton.h"
#include "widgets/CButtons.h"

namespace shell {
namespace {

class SilentCommands : public MusicCommands {
 public:
  void Previous() override {}
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  void Next() override {}
  void OpenFiles(os::WindowHandle) override {}
};

class PacingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    music::GlobalSpectrumRing().Clear();
    // The clock's second and the sky follow this instant, not the wall clock, which stands
    // still while the test's clock runs.
    setenv("VELDARIS_FIXED_TIME", "2026-06-21T12:00:00", 1);
  }
  void TearDown() override {
    ShellTest::TearDown();
    unsetenv("VELDARIS_FIXED_TIME");
  }

  // The viewer (or another mode) with a music panel whose spectrum is on, on the test's clock.
  void StartOnTestClock(const char* commandLine) {
    Start(commandLine);
    app->SetAppTimer(&timer);
    app->SceneFactories().musicPanel = [this](const SceneContext& context) -> std::unique_ptr<ScenePart> {
      music::PlayerPanel::Player player;
      player.commands = &commands;
      player.status = [](music::MusicStatus*) {};
      return std::make_unique<music::PlayerPanel>(context, dynamic_cast<CButtons*>(context.widgetManager), true,
                                                  player);
    };
    app->CreateUnits();
  }

  // The loop's passes over `seconds` of the test clock, one a millisecond (as the message wait
  // would wake); returns the frames drawn.
  int RunFor(double seconds) {
    int frames = 0;
    for (const double end = now + seconds; now < end; now += 0.001) {
      if (!app->NextFrame().draw) continue;
      app->RunFrame();
      ++frames;
    }
    return frames;
  }

  // Runs until the scene's picture is still and the last input is a moment old.
  bool Settle() {
    for (int i = 0; i < 300; ++i) {
      RunFor(0.1);
      if (app->SecondsUntilChange() > 0.0f) {
        RunFor(kInputSettleSeconds);
        return true;
      }
    }
    return false;
  }

  // Delivers the queued messages the way the frame loop does.
  void Deliver() {
    os::Message m;
    while (W().PeekMessage(&m, true) && m.message != os::WM_QUIT) {
      app->NoteMessage(m.message);
      W().DispatchMessage(m);
    }
  }

  // At most one frame a refresh over `seconds` (60 Hz: the synthetic adapter reports no rate).
  static int RefreshFrames(double seconds) { return int(seconds * 60.0) + 1; }

  double now = 100.0;
  AppTimer timer{[this] { return now; }};
  SilentCommands commands;
};

TEST_F(PacingTest, IdleViewerDrawsOnlyWhenThePictureChanges) {
  StartOnTestClock("veldaris /t");
  ASSERT_TRUE(Settle()) << "the scene never came to rest";
  // Still: the clock's second and the frame-rate text are the only changes left, at most a
  // second apart; between them nothing is drawn.
  const int frames = RunFor(5.0);
  EXPECT_GE(frames, 4);
  EXPECT_LE(frames, 11);
  const PacingDecision next = app->NextFrame();
  EXPECT_FALSE(next.draw);
  EXPECT_LE(next.wakeAt, now + 1.01);
  // The frame statistics say what was drawn.
  EXPECT_NE(app->FrameStats().find(" fps"), std::string::npos);
  EXPECT_LT(std::stof(app->FrameStats()), 3.0f) << app->FrameStats();
}

TEST_F(PacingTest, InputBringsFramesBackAtTheDisplaysPace) {
  StartOnTestClock("veldaris /t");
  ASSERT_TRUE(Settle());
  RunFor(0.3);
  Send(os::WM_MOUSEMOVE, 0, os::MakeLParam(200, 200));
  const int before = app->draws;
  Deliver();  // a paint the window asks for is drawn at once as well
  EXPECT_GE(app->draws - before + RunFor(0.017), 1) << "input is answered within a refresh";
  const int frames = RunFor(0.4);
  EXPECT_GE(frames, RefreshFrames(0.4) - 3);
  EXPECT_LE(frames, RefreshFrames(0.4));
}

TEST_F(PacingTest, CameraFlightKeepsFramesComing) {
  StartOnTestClock("veldaris /t");
  ASSERT_TRUE(Settle());
  // G sets the camera on its own flight, which goes on long after the key.
  Send(os::WM_KEYUP, 'G', 0);
  Deliver();
  RunFor(1.0);
  EXPECT_EQ(app->SecondsUntilChange(), 0.0f);
  EXPECT_GE(RunFor(1.0), RefreshFrames(1.0) - 3);
}

TEST_F(PacingTest, WidgetGlowBringsFramesBack) {
  StartOnTestClock("veldaris /t");
  ASSERT_TRUE(Settle());
  CButtons* widgets = app->CurrentScene()->Context().widgetManager;
  ASSERT_NE(widgets, nullptr);
  CButton* shown = nullptr;
  for (int i = 0; i < widgets->Count() && !shown; ++i)
    if (widgets->At(i)->Shown()) shown = widgets->At(i);
  ASSERT_NE(shown, nullptr);
  // A glow left behind by the pointer fades over the next seconds.
  shown->SetGlowLevel(CButton::kGlowMax);
  EXPECT_TRUE(app->NextFrame().draw);
  EXPECT_GE(RunFor(0.3), RefreshFrames(0.3) - 3);
  shown->SetGlowLevel(0);
  ASSERT_TRUE(Settle());
}

TEST_F(PacingTest, PlayingPanelBringsFramesBack) {
  StartOnTestClock("veldaris /t");
  ASSERT_NE(app->CurrentScene()->MusicPanel(), nullptr);
  ASSERT_TRUE(Settle());
  // Each new spectrum row the decoder writes moves the bars.
  veldaris::mpeg::SpectrumRing& ring = music::GlobalSpectrumRing();
  int frames = 0;
  ring.Advance();
  EXPECT_TRUE(app->NextFrame().draw) << "the first row is answered at once";
  for (int row = 0; row < 20; ++row) {
    frames += RunFor(0.026);
    ring.Advance();
  }
  EXPECT_GE(frames, 20);
  // Paused: the bars rest, and so does the loop.
  ASSERT_TRUE(Settle());
  EXPECT_LE(RunFor(2.0), 5);
}

TEST_F(PacingTest, ScreensaverFlightNeverIdles) {
  StartOnTestClock("veldaris /s");
  ASSERT_FALSE(app->Units().empty());
  RunFor(3.0);
  EXPECT_GE(RunFor(1.0), RefreshFrames(1.0) - 3);
}

TEST_F(PacingTest, UnpacedLoopDrawsEveryPass) {
  StartOnTestClock("veldaris /t");
  app->SetPacing(false);
  EXPECT_EQ(RunFor(0.1), 100);
}

}  // namespace
}  // namespace shell
