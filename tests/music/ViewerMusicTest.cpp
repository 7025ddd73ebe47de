// The viewer with the music player switched on, under a private Xvfb with SDL's disk driver:
// music starts with the program, what reaches the sound card is the decoded file, and the
// program still exits cleanly (the engine's quit handshake) after its automated frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "MusicTestSupport.h"
#include "PrivateXvfb.h"
#include "ViewerSettingsFile.h"
#include "resources/Settings.h"

namespace {

namespace fs = std::filesystem;

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

size_t FirstNonZero(const std::vector<int16_t>& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == 0) ++i;
  return i & ~size_t(1);  // a whole stereo frame
}

TEST(ViewerMusic, PlaysTheStartupPlaylistThroughTheSoundCardAndQuitsCleanly) {
#if !defined(VELDARIS_EXECUTABLE) || !defined(MPADEC_PATH)
  GTEST_SKIP() << "the viewer executable is not part of this build";
#else
  if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  if (!testsupport::HaveProgram("lame")) GTEST_SKIP() << "lame is not installed";
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "pack.dat")) GTEST_SKIP() << "generated data missing";
  musictest::TempDir dir;
  const fs::path run = fs::path(dir.Path()) / "run";
  fs::create_directories(run);
  fs::create_directories(fs::path(dir.Path()) / "config");
  fs::create_directories(fs::path(dir.Path()) / "runtime");
  fs::permissions(fs::path(dir.Path()) / "runtime", fs::perms::owner_all);
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      fs::create_symlink(entry.path(), run / entry.path().filename());

  // Long enough that the run ends inside the track: the disk driver starts its file anew
  // whenever the track starts again.
  const std::string song = dir.File("song.mp3");
  ASSERT_TRUE(musictest::WriteWav(dir.File("song.wav"), 44100, 2, 30.0));
  ASSERT_TRUE(musictest::Lame(dir.File("song.wav"), song, "-b 128"));
  music::MusicConfig config;
  config.playerEnabled = 1;
  config.spectrumDisplay = 1;
  config.playlistMode = int(music::PlaylistMode::kFileList);
  config.randomize = 0;
  config.files.Add(song);
  ASSERT_TRUE(musictest::WriteViewerSettingsFile((run / CSettings::kFileName).string(), config));

  testsupport::PrivateXvfb x({"1024x768x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";
  const std::string card = dir.File("card.raw");
  const std::string command = "cd '" + run.string() + "' && timeout 180 env DISPLAY=" + x.Display() +
                              " XDG_CONFIG_HOME='" + dir.Path() + "/config' XDG_RUNTIME_DIR='" + dir.Path() +
                              "/runtime' LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk"
                              " SDL_DISKAUDIOFILE='" +
                              card + "' VELDARIS_FRAMES=40 " VELDARIS_EXECUTABLE " /t >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "the viewer did not exit cleanly";

  // The reference: the command-line decoder's output for the same file, without the encoder's
  // delay and padding as the player plays it.
  const std::string reference = dir.File("song.raw");
  ASSERT_EQ(
      std::system(("'" MPADEC_PATH "' -r -q --gapless '" + song + "' '" + reference + "' >/dev/null 2>&1").c_str()), 0);
  const std::vector<int16_t> ref = Samples(musictest::ReadFile(reference));
  const std::vector<int16_t> got = Samples(musictest::ReadFile(card));
  const size_t r0 = FirstNonZero(ref), g0 = FirstNonZero(got);
  ASSERT_LT(r0, ref.size());
  ASSERT_LT(g0, got.size()) << "nothing but silence reached the sound card";
  // From where playback started to where the program stopped it, the card holds the decoded
  // track sample for sample; the device may have written part of a last buffer of silence.
  size_t same = 0;
  while (g0 + same < got.size() && r0 + same < ref.size() && got[g0 + same] == ref[r0 + same]) ++same;
  const size_t heard = got.size() - g0;
  RecordProperty("samples_heard", int(heard));
  EXPECT_GT(same, size_t(44100 * 2 / 4)) << "less than a quarter second of the track was played";
  for (size_t i = g0 + same; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "a sample differs at " << i - g0;
#endif
}

}  // namespace
