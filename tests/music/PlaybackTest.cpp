// Real encoded files (lame, twolame) through the whole engine: what reaches the sound card is
// the decoded audio, tags before the first frame, standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "MusicTestSupport.h"

using namespace music;
using namespace std::chrono_literals;
using musictest::EngineHarness;

namespace {

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!musictest::HaveProgram("lame") || !musictest::HaveProgram("twolame"))
      GTEST_SKIP() << "lame and twolame are needed to make the test streams";
    musictest::UseTestEnvironment("dummy");
  }
  std::string encode(const char* name, int rate, int channels, double seconds, bool layerTwo, const char* args) {
    const std::string wav = dir.file(std::string(name) + ".wav");
    const std::string out = dir.file(name);
    EXPECT_TRUE(musictest::WriteWav(wav, rate, channels, seconds));
    const bool ok = layerTwo ? musictest::TwoLame(wav, out, args) : musictest::Lame(wav, out, args);
    EXPECT_TRUE(ok) << name;
    return out;
  }
  musictest::TempDir dir;
};

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

size_t FirstNonZero(const std::vector<int16_t>& s, int channels) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) return i - i % channels;
  return s.size();
}

struct CardCase {
  const char* name;
  int rate, channels;
  bool layerTwo;
  const char* args;
  int samplesPerFrame;
};

// The disk driver writes what the device plays, in real time. After the leading silence (the
// device runs before playback starts) it must hold the decoder's output sample for sample,
// through to the end of the track.
TEST_F(Playback, SoundCardReceivesTheDecodedAudio) {
  const CardCase cases[] = {
      {"stereo128.mp3", 44100, 2, false, "-b 128", 1152},
      {"mono22k.mp3", 22050, 1, false, "-b 48 -m m", 576},
      {"layer2.mp2", 48000, 2, true, "-b 192", 1152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = encode(c.name, c.rate, c.channels, 1.5, c.layerTwo, c.args);
    const std::string card = dir.file(std::string(c.name) + ".card");
    const std::string kept = card + ".kept";
    musictest::UseTestEnvironment("disk");
    setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
    std::atomic<bool> copied{false};  // outlives the engine, whose thread uses it
    {
      EngineHarness engine({file}, false);
      // Runs on the service thread once the pipeline (and the device) is gone, before the
      // repeat starts the track again and the driver truncates its file.
      engine.events().onCode(kEvent_TrackDone, [&] {
        if (!copied.exchange(true)) std::filesystem::copy_file(card, kept);
      });
      engine.post(kEvent_Play);
      ASSERT_TRUE(engine.events().waitForCount(kEvent_TrackDone, 1, 20s));
      ASSERT_TRUE(copied);
      engine.post(kEvent_Stop);
    }
    unsetenv("SDL_DISKAUDIOFILE");

    int channels = 0, rate = 0;
    const auto ref = musictest::ReferenceDecode(musictest::ReadFile(file), &channels, &rate);
    const auto got = Samples(musictest::ReadFile(kept));
    ASSERT_EQ(channels, c.channels);
    ASSERT_EQ(rate, c.rate);
    const size_t r0 = FirstNonZero(ref, channels);
    const size_t g0 = FirstNonZero(got, channels);
    ASSERT_LT(r0, ref.size());
    ASSERT_LT(g0, got.size()) << "nothing but silence reached the device";
    size_t same = 0;
    while (r0 + same < ref.size() && g0 + same < got.size() && ref[r0 + same] == got[g0 + same]) ++same;
    const size_t expected = ref.size() - r0;
    // The device may stop up to a quarter frame early at the very end.
    EXPECT_GE(same + static_cast<size_t>(c.samplesPerFrame * channels / 4), expected)
        << "matched " << same << " of " << expected << " samples";
  }
}

// Code 38 sets the decoder's subband gains: what reaches the sound card is the decoder's output
// with those gains applied when they are switched on, and the plain output when they are not.
// The pipeline is built unstarted first, so that every frame is decoded with the setting.
TEST_F(Playback, EqualiserSettingReachesTheDecoder) {
  const std::string file = encode("eq.mp3", 44100, 2, 1.5, false, "-b 128");
  std::array<float, 32> gains;
  for (size_t band = 0; band < gains.size(); ++band) gains[band] = band < 4 ? 1.0f : band < 16 ? 0.25f : 0.0f;
  struct Case {
    const char* name;
    bool enabled;
  };
  for (const Case c : {Case{"switched on", true}, Case{"switched off", false}}) {
    SCOPED_TRACE(c.name);
    const std::string card = dir.file(std::string("eq-") + c.name + ".card");
    const std::string kept = card + ".kept";
    musictest::UseTestEnvironment("disk");
    setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
    std::atomic<bool> copied{false};  // outlives the engine, whose thread uses it
    {
      EngineHarness engine({file}, false);
      engine.events().onCode(kEvent_TrackDone, [&] {
        if (!copied.exchange(true)) std::filesystem::copy_file(card, kept);
      });
      engine.post(kEvent_PlayPaused);
      engine.player().acceptEvent(std::make_unique<EqualizerEvent>(gains, c.enabled));
      engine.post(kEvent_Play);
      ASSERT_TRUE(engine.events().waitForCount(kEvent_TrackDone, 1, 20s));
      ASSERT_TRUE(copied);
      engine.post(kEvent_Stop);
      EXPECT_EQ(engine.events().count(kEvent_SetEqualizer), 0);
    }
    unsetenv("SDL_DISKAUDIOFILE");

    int channels = 0, rate = 0;
    const auto ref =
        musictest::ReferenceDecode(musictest::ReadFile(file), &channels, &rate, c.enabled ? &gains : nullptr);
    if (c.enabled) {
      const auto plain = musictest::ReferenceDecode(musictest::ReadFile(file), nullptr, nullptr);
      ASSERT_NE(ref, plain) << "these gains must change the audio";
    }
    const auto got = Samples(musictest::ReadFile(kept));
    const size_t r0 = FirstNonZero(ref, channels);
    const size_t g0 = FirstNonZero(got, channels);
    ASSERT_LT(r0, ref.size());
    ASSERT_LT(g0, got.size()) << "nothing but silence reached the device";
    size_t same = 0;
    while (r0 + same < ref.size() && g0 + same < got.size() && ref[r0 + same] == got[g0 + same]) ++same;
    const size_t expected = ref.size() - r0;
    // The device may stop up to a quarter frame early at the very end.
    EXPECT_GE(same + static_cast<size_t>(1152 * channels / 4), expected)
        << "matched " << same << " of " << expected << " samples";
  }
}

std::vector<uint8_t> Id3Tag(int version, size_t body) {
  std::vector<uint8_t> tag = {'I',
                              'D',
                              '3',
                              uint8_t(version),
                              0,
                              0,
                              uint8_t((body >> 21) & 0x7F),
                              uint8_t((body >> 14) & 0x7F),
                              uint8_t((body >> 7) & 0x7F),
                              uint8_t(body & 0x7F)};
  tag.resize(10 + body, 0);  // padding only
  return tag;
}

// A version 2.3 tag is stepped over by the input stage; other versions are left to the
// decoder's frame search, which logs each skip. Both play.
TEST_F(Playback, TagsBeforeTheFirstFrame) {
  const std::string plain = encode("plain.mp3", 44100, 2, 2.0, false, "-b 128");
  const auto audio = musictest::ReadFile(plain);
  for (int version : {3, 4, 2}) {
    SCOPED_TRACE(version);
    auto data = Id3Tag(version, 5000);
    data.insert(data.end(), audio.begin(), audio.end());
    const std::string tagged = dir.file("tagged" + std::to_string(version) + ".mp3");
    ASSERT_TRUE(musictest::WriteFile(tagged, data));
    EngineHarness engine({tagged}, true);
    ASSERT_TRUE(engine.events().waitForCount(kEvent_MediaInfo, 1, 10s));
    ASSERT_TRUE(engine.events().waitForElapsed(0.3f, 10s));
    const int skips = engine.logCount("in advance frame.");
    if (version == 3)
      EXPECT_EQ(skips, 0);
    else
      EXPECT_GE(skips, 3);  // 5000 bytes of tag in steps of at most 1440
  }
}

TEST_F(Playback, StandardInputIsAnItem) {
  const std::string mp3 = encode("stdin.mp3", 44100, 2, 2.0, false, "-b 128");
  const int saved = dup(STDIN_FILENO);
  const int fd = open(mp3.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, STDIN_FILENO);
  close(fd);
  {
    EngineHarness engine({"-"}, true);
    ASSERT_TRUE(engine.events().waitForCount(kEvent_MediaInfo, 1, 10s));
    EXPECT_TRUE(engine.events().waitForElapsed(0.5f, 10s));
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
