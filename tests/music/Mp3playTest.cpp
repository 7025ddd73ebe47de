// The command-line player end to end: a real file through SDL's disk driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "MusicTestSupport.h"

namespace {

int RunCommand(const std::string& command) {
  const int r = std::system(command.c_str());
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

TEST(Mp3play, PlaysThroughTheDiskDriverAndQuitsOnCommand) {
  if (!musictest::HaveProgram("lame")) GTEST_SKIP() << "lame is needed to make the test stream";
  musictest::TempDir dir;
  ASSERT_TRUE(musictest::WriteWav(dir.File("in.wav"), 44100, 2, 3.0));
  ASSERT_TRUE(musictest::Lame(dir.File("in.wav"), dir.File("song.mp3"), "-b 128"));
  const std::string player = MP3PLAY_PATH;
  const std::string env = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + dir.File("card.raw") + "' ";
  // Quits on "q" from standard input after about a second of playback.
  EXPECT_EQ(RunCommand("(sleep 1.5; echo q) | " + env + player + " '" + dir.File("song.mp3") + "' 2>/dev/null"), 0);
  const auto card = musictest::ReadFile(dir.File("card.raw"));
  ASSERT_GT(card.size(), 44100u);  // at least a quarter second reached the device
  size_t loud = 0;
  for (size_t i = 0; i + 1 < card.size(); i += 2) loud += std::abs(int16_t(card[i] | (card[i + 1] << 8))) > 1000;
  EXPECT_GT(loud, 1000u);

  EXPECT_EQ(RunCommand(player + " -help 2>/dev/null"), 0);
  EXPECT_EQ(RunCommand(player + " 2>/dev/null"), 2);
}

}  // namespace
