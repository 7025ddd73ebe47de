// Real encoded files (lame, twolame) through the whole engine: what reaches the sound card is
// the decoded audio, tags before the first frame, standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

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
  std::string Encode(const char* name, int rate, int channels, double seconds, bool layerTwo, const char* args) {
    const std::string wav = dir.File(std::string(name) + ".wav");
    const std::string out = dir.File(name);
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

// Plays a playlist through SDL's disk driver until `tracks` tracks have ended and the one after
// them has started behind them (the list repeats), stops, and returns everything the device
// played. A track's end plays in the same device as the next track's start, so the driver's
// file, made when the device opened, holds the joins too.
std::vector<int16_t> PlayThroughCard(const std::vector<std::string>& playlist, const std::string& card, int tracks,
                                     const std::function<void(EngineHarness&)>& start = {}) {
  musictest::UseTestEnvironment("disk");
  setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
  {
    EngineHarness engine(playlist, false);
    if (start)
      start(engine);
    else
      engine.Post(kEvent_Play);
    EXPECT_TRUE(engine.Events().WaitForCount(kEvent_TrackDone, tracks, 30s));
    EXPECT_TRUE(engine.Events().WaitForCount(kEvent_MediaInfo, tracks + 1, 10s));
    // The end of the last track and the start of the next one.
    std::this_thread::sleep_for(800ms);
    engine.Post(kEvent_Stop);
  }
  unsetenv("SDL_DISKAUDIOFILE");
  return Samples(musictest::ReadFile(card));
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
    const std::string file = Encode(c.name, c.rate, c.channels, 1.5, c.layerTwo, c.args);
    const auto got = PlayThroughCard({file}, dir.File(std::string(c.name) + ".card"), 1);

    int channels = 0, rate = 0;
    const auto bytes = musictest::ReadFile(file);
    // LAME's delay and padding are not played (the tag is read by the test on its own).
    const auto decoded = musictest::ReferenceDecode(bytes, &channels, &rate);
    const auto ref = musictest::TrimToMusic(bytes, decoded, channels);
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
  const std::string file = Encode("eq.mp3", 44100, 2, 1.5, false, "-b 128");
  std::array<float, 32> gains;
  for (size_t band = 0; band < gains.size(); ++band) gains[band] = band < 4 ? 1.0f : band < 16 ? 0.25f : 0.0f;
  struct Case {
    const char* name;
    bool enabled;
  };
  for (const Case c : {Case{"switched on", true}, Case{"switched off", false}}) {
    SCOPED_TRACE(c.name);
    const auto got = PlayThroughCard({file}, dir.File(std::string("eq-") + c.name + ".card"), 1, [&](EngineHarness& e) {
      e.Post(kEvent_PlayPaused);
      e.GetPlayer().AcceptEvent(std::make_unique<EqualizerEvent>(gains, c.enabled));
      e.Post(kEvent_Play);
    });

    int channels = 0, rate = 0;
    const auto bytes = musictest::ReadFile(file);
    const auto decoded = musictest::ReferenceDecode(bytes, &channels, &rate, c.enabled ? &gains : nullptr);
    const auto ref = musictest::TrimToMusic(bytes, decoded, channels);
    if (c.enabled) {
      const auto plain = musictest::ReferenceDecode(musictest::ReadFile(file), nullptr, nullptr);
      ASSERT_NE(ref, plain) << "these gains must change the audio";
    }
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

// Gapless: what the device plays starts with the first sample of the music and ends with its
// last, as the system's gapless reference decoder has them: the encoder delay and the Info
// frame in front and the padding behind are left out, sample-exact. A cosine tone starts at
// its loudest, so the first sample played is found after the device's silence; a shift of one
// sample would differ by hundreds.
TEST_F(Playback, GaplessAgainstTheReferenceDecoder) {
  if (!musictest::HaveProgram("mpg123")) GTEST_SKIP() << "mpg123 is the reference";
  struct Case {
    const char* name;
    int rate, channels;
    const char* args;
    int samplesPerFrame;
  } cases[] = {
      {"cbr.mp3", 44100, 2, "-b 128", 1152},
      {"vbr.mp3", 44100, 2, "-V 2", 1152},
      {"mono.mp3", 44100, 1, "-b 96 -m m", 1152},
      {"mpeg2.mp3", 22050, 2, "-b 64", 576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wav = dir.File(std::string(c.name) + ".wav");
    const std::string mp3 = dir.File(c.name);
    ASSERT_TRUE(musictest::WriteToneWav(wav, c.rate, c.channels, 0.77));
    ASSERT_TRUE(musictest::Lame(wav, mp3, c.args));
    const auto ref = musictest::GaplessReferenceDecode(mp3);
    // mpg123 gives the music as long as the encoder's input.
    ASSERT_EQ(ref.size(), size_t(int(c.rate * 0.77)) * size_t(c.channels));
    const auto card = PlayThroughCard({mp3}, dir.File(std::string(c.name) + ".card"), 1);
    const size_t g0 = FirstNonZero(card, c.channels);
    const std::vector<int16_t> got(card.begin() + std::min(g0, card.size()), card.end());
    ASSERT_GE(got.size(), ref.size() + 2000) << "the music was cut short";
    // Two decoders of the standard agree to a few steps of the last bit; one sample off would
    // not.
    int worst = 0;
    for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, std::abs(int(ref[i]) - int(got[i])));
    EXPECT_LE(worst, 1) << "first samples " << got[0] << " vs " << ref[0];
    // Behind the music, without the padding between: the music again (the list repeats).
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(got[ref.size() + i], got[i]) << i;
  }
}

// An album cut from one continuous tone plays as one piece: at each join the next track's first
// sample follows the last track's last, exactly as the gapless reference decoder has the three
// tracks one after the other; no silence comes between them, and after the third the first
// starts again just as seamlessly (the list repeats). (Each piece is encoded on its own, so
// the reference itself has the encoder's small errors at the cuts.)
TEST_F(Playback, AlbumTracksJoinWithoutAGap) {
  if (!musictest::HaveProgram("mpg123")) GTEST_SKIP() << "mpg123 is the reference";
  constexpr int kRate = 44100;
  // Cut at lengths that are no whole number of frames.
  const int lengths[] = {30011, 26497, 33333};
  std::vector<std::string> album;
  std::vector<int16_t> ref;
  int64_t first = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string wav = dir.File("part" + std::to_string(i) + ".wav");
    const std::string mp3 = dir.File("part" + std::to_string(i) + ".mp3");
    ASSERT_TRUE(musictest::WriteToneWav(wav, kRate, 2, double(lengths[i]) / kRate, 440, first));
    ASSERT_TRUE(musictest::Lame(wav, mp3, "-b 128"));
    const auto part = musictest::GaplessReferenceDecode(mp3);
    ASSERT_EQ(part.size(), size_t(lengths[i]) * 2);
    ref.insert(ref.end(), part.begin(), part.end());
    album.push_back(mp3);
    first += lengths[i];
  }
  const auto card = PlayThroughCard(album, dir.File("album.card"), 3);
  const size_t g0 = FirstNonZero(card, 2);
  ASSERT_GE(card.size(), g0 + ref.size() + 2000);
  int worst = 0;
  size_t zeros = 0, longestZeros = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    worst = std::max(worst, std::abs(int(ref[i]) - int(card[g0 + i])));
    zeros = card[g0 + i] == 0 ? zeros + 1 : 0;
    longestZeros = std::max(longestZeros, zeros);
  }
  EXPECT_LE(worst, 1);
  // The tone crosses zero in one step; a gap is a run of digital silence.
  EXPECT_LE(longestZeros, 2u);
  for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(card[g0 + ref.size() + i], card[g0 + i]) << i;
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
  const std::string plain = Encode("plain.mp3", 44100, 2, 2.0, false, "-b 128");
  const auto audio = musictest::ReadFile(plain);
  for (int version : {3, 4, 2}) {
    SCOPED_TRACE(version);
    auto data = Id3Tag(version, 5000);
    data.insert(data.end(), audio.begin(), audio.end());
    const std::string tagged = dir.File("tagged" + std::to_string(version) + ".mp3");
    ASSERT_TRUE(musictest::WriteFile(tagged, data));
    EngineHarness engine({tagged}, true);
    ASSERT_TRUE(engine.Events().WaitForCount(kEvent_MediaInfo, 1, 10s));
    ASSERT_TRUE(engine.Events().WaitForElapsed(0.3f, 10s));
    const int skips = engine.LogCount("in advance frame.");
    if (version == 3)
      EXPECT_EQ(skips, 0);
    else
      EXPECT_GE(skips, 3);  // 5000 bytes of tag in steps of at most 1440
  }
}

TEST_F(Playback, StandardInputIsAnItem) {
  const std::string mp3 = Encode("stdin.mp3", 44100, 2, 2.0, false, "-b 128");
  const int saved = dup(STDIN_FILENO);
  const int fd = open(mp3.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, STDIN_FILENO);
  close(fd);
  {
    EngineHarness engine({"-"}, true);
    ASSERT_TRUE(engine.Events().WaitForCount(kEvent_MediaInfo, 1, 10s));
    EXPECT_TRUE(engine.Events().WaitForElapsed(0.5f, 10s));
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
