// The music player as the scene root makes it: the startup playlist over a real folder tree of
// generated MP3 files, and the player started by the first scene root, handed to the parts,
// kept across rebuilds and stopped with the engine's quit handshake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MusicTestSupport.h"
#include "music/ScenePlayer.h"
#include "music/config/StartupPlaylist.h"
#include "platform/base/Random.h"
#include "platform/base/StartupDirectory.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/System.h"
#include "resources-data/DefaultResources.h"
#include "resources/Settings.h"
#include "scene/root/EarthSaver.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A short stereo Layer III file made with lame; empty when lame is missing.
std::string MakeSong(const musictest::TempDir& dir, const std::string& name, double seconds) {
  const std::string wav = dir.File(name + ".wav");
  const std::string mp3 = dir.File(name);
  if (!musictest::WriteWav(wav, 44100, 2, seconds) || !musictest::Lame(wav, mp3, "-b 128")) return {};
  fs::remove(wav);
  return mp3;
}

// The program's generator, re-done here: the draws the builder must have taken.
struct ReferenceRandom {
  uint32_t state;
  int operator()() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  }
};

std::vector<int> ReferenceDraw(int n, int k, ReferenceRandom& r) {
  std::vector<int> left;
  for (int i = 0; i < n; ++i) left.push_back(i);
  std::vector<int> out;
  for (int i = 0; i < std::min(n, k); ++i) {
    const int p = int(int64_t(left.size()) * r() / 32768);
    out.push_back(left[p]);
    left.erase(left.begin() + p);
  }
  return out;
}

TEST(StartupPlaylistTree, ListsMp3FilesOfOneFolderIgnoringCaseSortedByName) {
  musictest::TempDir tmp;
  const std::string song = MakeSong(tmp, "song.mp3", 0.3);
  if (song.empty()) GTEST_SKIP() << "lame is not installed";
  const fs::path root = fs::path(tmp.Path()) / "music";
  fs::create_directories(root / "rock" / "sub");
  fs::create_directories(root / "rock" / "e.mp3");  // a folder, not a file
  fs::create_directories(root / "jazz");
  fs::create_directories(root / "empty");
  for (const char* name : {"rock/b.mp3", "rock/A.MP3", "rock/c.Mp3", "rock/sub/deep.mp3", "rock/d.mp3.bak",
                           "rock/notes.txt", "rock/mp3", "jazz/x.mp3"})
    fs::copy_file(song, root / name);
  const std::string rock = (root / "rock").string();

  EXPECT_EQ(music::ListMp3Files(rock), (Strings{rock + "/A.MP3", rock + "/b.mp3", rock + "/c.Mp3"}));
  EXPECT_EQ(music::ListMp3Files(rock + "/"), (Strings{rock + "/A.MP3", rock + "/b.mp3", rock + "/c.Mp3"}));
  EXPECT_EQ(music::ListMp3Files(root.string() + "\\rock").size(), 3u);  // program paths use "\"
  EXPECT_TRUE(music::ListMp3Files((root / "empty").string()).empty());
  EXPECT_TRUE(music::ListMp3Files((root / "gone").string()).empty());
}

// Every directory in random order, then the file list, drawn from the thread's generator; with
// "Randomize on start" the maximum is drawn from the candidates.
TEST(StartupPlaylistTree, AllFilesRandomlyOverARealTreeWithTheProgramsGenerator) {
  musictest::TempDir tmp;
  const std::string song = MakeSong(tmp, "song.mp3", 0.3);
  if (song.empty()) GTEST_SKIP() << "lame is not installed";
  const std::string root = tmp.File("music");
  const Strings dirs = {root + "/rock", root + "/jazz", root + "/empty", root + "/gone"};
  fs::create_directories(dirs[0]);
  fs::create_directories(dirs[1]);
  fs::create_directories(dirs[2]);
  const Strings dirFiles[4] = {{dirs[0] + "/1.mp3", dirs[0] + "/2.mp3"}, {dirs[1] + "/3.mp3"}, {}, {}};
  for (const Strings& files : dirFiles)
    for (const std::string& f : files) fs::copy_file(song, f);

  music::MusicConfig config;
  config.playlistMode = int(music::PlaylistMode::kAllFilesRandomly);
  for (const std::string& d : dirs) config.directories.Add(d);
  config.files.Add(dirs[1] + "/3.mp3");
  config.files.Add(root + "\\missing.mp3");

  for (bool randomize : {false, true}) {
    SCOPED_TRACE(randomize);
    config.randomize = randomize;
    config.maximumFiles = randomize ? 4 : 99;
    const uint32_t seed = 20261215u + randomize;
    ReferenceRandom reference{seed};
    Strings candidates;
    for (int d : ReferenceDraw(4, 4, reference))
      candidates.insert(candidates.end(), dirFiles[d].begin(), dirFiles[d].end());
    candidates.push_back(dirs[1] + "/3.mp3");  // listed twice: once from its folder, once from the list
    candidates.push_back(root + "/missing.mp3");
    Strings expected = candidates;
    if (randomize) {
      expected.clear();
      for (int i : ReferenceDraw(int(candidates.size()), 4, reference)) expected.push_back(candidates[i]);
    }
    base::SeedRandom(seed);
    EXPECT_EQ(music::BuildStartupPlaylist(config, music::SystemPlaylistSources()), expected);
  }
}

// A settings file in a fresh startup folder: the compiled-in globe record and the given music
// record.
struct ScenePlayerFixture : ::testing::Test {
  musictest::TempDir tmp;
  fs::path savedCwd = fs::current_path();
  std::unique_ptr<gfx::RecordingDevice> device;
  SceneSetup setup;
  // What the last music panel was built with.
  SceneProcessObject* seenPlayer = nullptr;
  MusicCommands* seenCommands = nullptr;
  int panelsBuilt = 0;

  void SetUp() override {
    musictest::UseTestEnvironment("dummy");
    base::SetStartupDirectory(tmp.Path());
    gfx::PresentParameters params;
    params.backBufferWidth = 800;
    params.backBufferHeight = 600;
    gfx::DeviceCaps caps;
    caps.maxTextureWidth = caps.maxTextureHeight = 2048;
    device = std::make_unique<gfx::RecordingDevice>(params, caps, 32u << 20,
                                                    gfx::DisplayMode{800, 600, 60, gfx::Format::X8R8G8B8});
    setup.factories.musicPlayer = music::MakeScenePlayer;
    setup.factories.musicPanel = [this](const SceneContext& c) -> std::unique_ptr<ScenePart> {
      seenPlayer = c.musicPlayer;
      seenCommands = c.musicCommands;
      ++panelsBuilt;
      return nullptr;
    };
  }
  void TearDown() override { fs::current_path(savedCwd); }

  void WriteSettings(const music::MusicConfig& music) {
    rcdata::Resource def;
    ASSERT_TRUE(rcdata::Find(CSettings::kFileName, &def));
    CSettings settings;
    settings.LoadBytes(def.data, def.size);
    record::Writer w;
    settings.Globe()->Save(w);
    std::vector<unsigned char> file(20, 0);
    file[4] = 20;
    file.insert(file.end(), w.Data(), w.Data() + w.Size());
    record::Writer m;
    music.Save(m);
    file.insert(file.end(), m.Data(), m.Data() + m.Size());
    std::ofstream(tmp.File(CSettings::kFileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }

  // Polls the player's status until pred holds (the engine runs on its own threads).
  static bool WaitFor(music::ScenePlayer& player, const std::function<bool(const music::MusicStatus&)>& pred) {
    music::MusicStatus s;
    for (int i = 0; i < 1500; ++i) {
      player.CopyStatus(&s);
      if (pred(s)) return true;
      os::SleepMs(20);
    }
    return false;
  }
};

TEST_F(ScenePlayerFixture, FirstSceneRootStartsThePlayerAndHandsItsTransportToTheParts) {
  const std::string one = MakeSong(tmp, "one.mp3", 3.0);
  // Different lengths: a status copy refreshes the title only when the frame count changes.
  const std::string two = MakeSong(tmp, "two.mp3", 2.0);
  if (one.empty() || two.empty()) GTEST_SKIP() << "lame is not installed";
  music::MusicConfig config;
  config.playerEnabled = 1;
  config.spectrumDisplay = 0;
  config.playlistMode = int(music::PlaylistMode::kFileList);
  config.files.Add(one);
  config.files.Add(two);
  WriteSettings(config);

  {
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    auto* player = dynamic_cast<music::ScenePlayer*>(setup.shared.musicPlayer.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(seenPlayer, player);
    EXPECT_EQ(seenCommands, static_cast<MusicCommands*>(player));
    EXPECT_FALSE(player->SpectrumEnabled());
    EXPECT_EQ(player->StartupPlaylist(), (Strings{one, two}));

    // Music plays at once, without any command.
    ASSERT_TRUE(WaitFor(*player, [&](const music::MusicStatus& s) {
      return s.trackNumber == 1 && s.playlistLength == 2 && s.elapsedTotal > 0.2f && std::string("one.mp3") == s.title;
    }));

    // A device reset rebuilds the parts around the same player.
    scene.Teardown();
    scene.Rebuild(device.get(), shell::RunMode::Viewer);
    EXPECT_EQ(panelsBuilt, 2);
    EXPECT_EQ(setup.shared.musicPlayer.get(), player);
    EXPECT_EQ(seenCommands, static_cast<MusicCommands*>(player));

    seenCommands->Next();
    EXPECT_TRUE(WaitFor(
        *player, [&](const music::MusicStatus& s) { return s.trackNumber == 2 && std::string("two.mp3") == s.title; }));

    // Open Files without a chooser does nothing; with one, the choice replaces the playlist.
    seenCommands->OpenFiles(7);
    Strings askedBy;
    player->SetFileChooser([&](os::WindowHandle owner) {
      askedBy.push_back("owner " + std::to_string(owner));
      return Strings{one};
    });
    seenCommands->OpenFiles(7);
    EXPECT_EQ(askedBy, Strings{"owner 7"});
    EXPECT_TRUE(WaitFor(*player, [&](const music::MusicStatus& s) {
      return s.playlistLength == 1 && s.trackNumber == 1 && std::string("one.mp3") == s.title && s.elapsedTotal > 0.1f;
    }));
  }
  // The last scene root took the player with it, through the quit handshake.
  EXPECT_FALSE(setup.shared.musicPlayer);
}

TEST_F(ScenePlayerFixture, NoPlayerWhenSwitchedOffOrUnreadable) {
  struct Case {
    const char* name;
    bool writeFile;
    int enabled;
    int32_t sizeField;
  };
  const Case cases[] = {
      {"compiled-in default (switched off)", false, 0, 1064},
      {"switched off", true, 0, 1064},
      {"record with a foreign size field", true, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tmp.File(CSettings::kFileName));
    if (c.writeFile) {
      music::MusicConfig config;
      config.playerEnabled = c.enabled;
      config.recordSize = c.sizeField;
      config.files.Add("/nowhere/song.mp3");
      WriteSettings(config);
    }
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    EXPECT_FALSE(setup.shared.musicPlayer);
    EXPECT_EQ(seenPlayer, nullptr);
    EXPECT_EQ(seenCommands, nullptr);
  }
}

// Enabled with nothing to play: the engine exists, plays nothing, and still quits cleanly.
TEST_F(ScenePlayerFixture, EmptyPlaylistMakesAPlayerThatNeverPlays) {
  music::MusicConfig config;
  config.playerEnabled = 1;
  config.playlistMode = int(music::PlaylistMode::kSelectedDirectories);
  config.directories.Add(tmp.Path());
  WriteSettings(config);
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  auto* player = dynamic_cast<music::ScenePlayer*>(setup.shared.musicPlayer.get());
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->StartupPlaylist().empty());
  os::SleepMs(200);
  music::MusicStatus s;
  player->CopyStatus(&s);
  EXPECT_EQ(s.trackNumber, 0);
  EXPECT_EQ(s.elapsedTotal, 0.0f);
}

}  // namespace
