// The panel as the scene root makes it for a real music player: "Open Files", from the popup
// menu and from the transport button, shows the window layer's audio chooser and gives the
// engine the chosen files as its new playlist. The engine runs its own threads with SDL's
// dummy audio driver; the tracks are generated with lame (skipped without it).
#include <gtest/gtest.h>

#include <functional>

#include "music/ScenePlayer.h"
#include "music/config/AudioFolder.h"
#include "music/panel/PlayerCommandButton.h"
#include "music/panel/PlayerPanel.h"
#include "platform/os/FakeWindowSystem.h"
#include "tests/music/MusicTestSupport.h"
#include "tests/widgets/WidgetTestScene.h"

namespace {

constexpr os::WindowHandle kWindow = 0x515;

std::string MakeSong(const musictest::TempDir& dir, const std::string& name, double seconds) {
  const std::string wav = dir.File(name + ".wav");
  const std::string mp3 = dir.File(name);
  if (!musictest::WriteWav(wav, 44100, 2, seconds) || !musictest::Lame(wav, mp3, "-b 128")) return {};
  return mp3;
}

bool WaitFor(music::ScenePlayer& player, const std::function<bool(const music::MusicStatus&)>& pred) {
  music::MusicStatus s;
  for (int i = 0; i < 1500; ++i) {
    player.CopyStatus(&s);
    if (pred(s)) return true;
    os::SleepMs(20);
  }
  return false;
}

struct PlayerPanelWithPlayer : ::testing::Test {
  musictest::TempDir tmp;
  widgettest::Scene scene;  // the recording device and the font
  os::FakeWindowSystem windows;
  std::unique_ptr<music::ScenePlayer> player;
  std::unique_ptr<CButtons> manager;
  std::unique_ptr<ScenePart> panel;

  void SetUp() override { musictest::UseTestEnvironment("dummy"); }
  void TearDown() override {
    panel.reset();
    manager.reset();
    player.reset();  // the quit handshake
  }

  // The scene root's order: the player, the widget manager with its transport, then the panel.
  void Build(const music::MusicConfig& config) {
    player = std::make_unique<music::ScenePlayer>(config, std::vector<std::string>{});
    SceneContext context = scene.manager->Context();
    context.host.windows = &windows;
    context.musicPlayer = player.get();
    context.musicCommands = player->Commands();
    manager = std::make_unique<CButtons>(context);
    context.widgetManager = manager.get();
    panel = music::MakePlayerPanelPart(context);
  }

  os::LResult Send(ScenePart& part, const os::InputMessage& input) {
    const os::Message m = os::EncodeInput(input);
    MouseTracker().Update(os::DecodeInput(m));
    return part.Input(kWindow, os::DecodeInput(m));
  }
  void Click(ScenePart& part, os::MouseButton b, int x, int y) {
    const uint32_t key = b == os::MouseButton::Left ? os::MK_LBUTTON : os::MK_RBUTTON;
    Send(part, os::MouseMoveInput(x, y));
    Send(part, os::MouseButtonInput(os::InputKind::ButtonDown, b, x, y, key));
    Send(part, os::MouseButtonInput(os::InputKind::ButtonUp, b, x, y, 0));
  }
};

TEST_F(PlayerPanelWithPlayer, OpenFilesFromTheMenuAndTheButtonReplacesThePlaylist) {
  const std::string one = MakeSong(tmp, "one.mp3", 2.0);
  const std::string two = MakeSong(tmp, "two.mp3", 2.0);
  if (one.empty() || two.empty()) GTEST_SKIP() << "lame is not installed";
  Build(music::MusicConfig{});
  auto* shown = static_cast<music::PlayerPanel*>(panel.get());
  ASSERT_TRUE(shown->Active());
  ASSERT_EQ(manager->Count(), 14);

  // The menu's "Open Files" over the hot spot (1024 x 768 at 45 degrees: x 61..70, y 683..736).
  windows.QueuePopupMenuAnswer(music::PlayerPanel::kMenuOpenFiles);
  windows.QueueFileChooserAnswer({one, two});
  Click(*panel, os::MouseButton::Right, 66, 700);
  ASSERT_EQ(windows.FileChoosers().size(), 1u);
  const os::ShownFileChooser& chooser = windows.FileChoosers()[0];
  EXPECT_EQ(chooser.owner, kWindow);
  EXPECT_EQ(chooser.request.title, "Open Audio File");
  EXPECT_TRUE(chooser.request.multipleSelection);
  ASSERT_EQ(chooser.request.filters.size(), 2u);
  EXPECT_EQ(chooser.request.filters[0].patterns, "*.mp1;*.mp2;*.mp3;*.mpp");
  EXPECT_EQ(chooser.request.initialFolder, music::AudioChooserFolder());
  EXPECT_TRUE(WaitFor(*player, [&](const music::MusicStatus& s) {
    return s.playlistLength == 2 && s.trackNumber == 1 && std::string(s.title) == "one.mp3";
  }));

  // The Open Files button (id 517) asks the same chooser; cancelling keeps the playlist.
  CButton* button = manager->Find(PlayerCommandButton::kOpenFiles);
  ASSERT_NE(button, nullptr);
  int x, y;
  scene.PixelOf(button->X() + button->Width() / 2, button->Y() - button->Height() / 2, button->Z(), &x, &y);
  Click(*manager, os::MouseButton::Left, x, y);
  ASSERT_EQ(windows.FileChoosers().size(), 2u);
  EXPECT_EQ(windows.FileChoosers()[1].request.title, "Open Audio File");
  windows.QueueFileChooserAnswer({two});
  Click(*manager, os::MouseButton::Left, x, y);
  ASSERT_EQ(windows.FileChoosers().size(), 3u);
  EXPECT_TRUE(WaitFor(*player, [&](const music::MusicStatus& s) {
    return s.playlistLength == 1 && s.trackNumber == 1 && std::string(s.title) == "two.mp3";
  }));

  // The chooser belongs to the panel's window layer: gone with the panel.
  panel.reset();
  player->OpenFiles(kWindow);
  EXPECT_EQ(windows.FileChoosers().size(), 3u);
}

// Tracks of one length have the same frame count: the panel's texts must still follow the
// track that sounds, as the list plays on and after Next and Previous.
TEST_F(PlayerPanelWithPlayer, NumberAndTitleFollowTheTrackThatSounds) {
  std::vector<std::string> songs;
  for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) songs.push_back(MakeSong(tmp, name, 1.5));
  for (const std::string& s : songs)
    if (s.empty()) GTEST_SKIP() << "lame is not installed";
  music::MusicConfig config;
  player = std::make_unique<music::ScenePlayer>(config, songs);
  SceneContext context = scene.manager->Context();
  context.host.windows = &windows;
  context.musicPlayer = player.get();
  context.musicCommands = player->Commands();
  manager = std::make_unique<CButtons>(context);
  context.widgetManager = manager.get();
  panel = music::MakePlayerPanelPart(context);
  auto* shown = static_cast<music::PlayerPanel*>(panel.get());
  ASSERT_TRUE(shown->Active());

  // Draws frames until the engine has played `seconds` of track `n` (1-based), then reads the
  // panel: a fresh status copy is the engine's whole block.
  auto playUntil = [&](int n, float seconds) {
    for (int i = 0; i < 1500; ++i) {
      panel->Draw(*scene.device, 0.02f);
      music::MusicStatus now;
      player->CopyStatus(&now);
      // Below a second: not the last time the track before reported.
      if (now.trackNumber == n && now.elapsedTotal >= seconds && now.elapsedTotal < 1.0f) {
        panel->Draw(*scene.device, 0.02f);
        return true;
      }
      os::SleepMs(20);
    }
    return false;
  };
  auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  struct Step {
    const char* command;  // "" lets the list play on
    int track;
    const char* title;
  };
  const Step steps[] = {{"", 1, "one.mp3"}, {"", 2, "two.mp3"}, {"next", 3, "three.mp3"}, {"previous", 2, "two.mp3"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.track);
    if (std::string(step.command) == "next") player->Next();
    if (std::string(step.command) == "previous") player->Previous();
    ASSERT_TRUE(playUntil(step.track, 0.3f));
    EXPECT_EQ(std::string(shown->Text(2)), "Number " + std::to_string(step.track) + " of 3");
    EXPECT_TRUE(endsWith(shown->Text(3), step.title)) << shown->Text(3);
  }
}

TEST_F(PlayerPanelWithPlayer, SpectrumSwitchedOffLeavesThePanelIdle) {
  music::MusicConfig config;
  config.spectrumDisplay = 0;
  Build(config);
  auto* shown = static_cast<music::PlayerPanel*>(panel.get());
  EXPECT_FALSE(shown->Active());
  windows.QueuePopupMenuAnswer(music::PlayerPanel::kMenuOpenFiles);
  Click(*panel, os::MouseButton::Right, 66, 700);
  EXPECT_TRUE(windows.PopupMenus().empty());
  EXPECT_TRUE(windows.FileChoosers().empty());
}

}  // namespace
