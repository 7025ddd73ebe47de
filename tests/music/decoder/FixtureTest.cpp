// Streams made at test time with Debian's encoders, decoded by us and by reference decoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PcmCompare.h"
#include "StreamDecoder.h"

namespace {

using namespace veldaris;
namespace fs = std::filesystem;

bool Have(const std::string& tools) {
  return std::system(("for t in " + tools + "; do command -v $t || exit 1; done >/dev/null 2>&1").c_str()) == 0;
}

int RunCommand(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }

struct Fixture {
  const char* name;
  const char* encoder;  // tools that must exist (space-separated)
  // %tones% etc.: source wavs, %dir%: the fixture folder, %OUT%: the stream to make. When
  // the command also leaves %OUT%.ref.mp3, the reference decodes that instead (tags must
  // not change the audio; a stream whose format changes is compared over its first part).
  const char* command;
  const char* reference;  // "mpg123" or "madplay"
};

// A second, small ID3v2.3 tag (one title frame) written in front of a tagged stream.
#define SECOND_TAG "printf 'ID3\\003\\000\\000\\000\\000\\000\\025TIT2\\000\\000\\000\\013\\000\\000\\000second tag'"

// Sources: "tones" (tone mix, 44.1 kHz stereo), "clicks" (transients), "tones48", "tones32",
// "tones22", "tones8" (resampled), "mono".
const Fixture kFixtures[] = {
    {"l3_joint_128", "lame", "lame --quiet -m j -b 128 %tones% %OUT%", "mpg123"},
    {"l3_stereo_vbr", "lame", "lame --quiet -m s -V 2 %tones% %OUT%", "mpg123"},
    {"l3_forced_ms", "lame", "lame --quiet -m f -b 160 %tones% %OUT%", "mpg123"},
    {"l3_dual", "lame", "lame --quiet -m d -b 192 %tones% %OUT%", "mpg123"},
    {"l3_mono", "lame", "lame --quiet -m m -b 64 %mono% %OUT%", "mpg123"},
    {"l3_short_blocks", "lame", "lame --quiet -m j -b 128 %clicks% %OUT%", "mpg123"},
    {"l3_crc_nores", "lame", "lame --quiet -p --nores -b 96 %tones% %OUT%", "mpg123"},
    {"l3_no_tag_320_32k", "lame", "lame --quiet -t -b 320 %tones32% %OUT%", "mpg123"},
    {"l3_mpeg2_22k", "lame", "lame --quiet -m j -b 64 %tones22% %OUT%", "mpg123"},
    {"l3_mpeg25_8k", "lame", "lame --quiet -m j -b 32 %tones8% %OUT%", "mpg123"},
    {"l3_free_200", "lame", "lame --quiet --freeformat -b 200 %tones% %OUT%", "madplay"},
    {"l2_joint", "twolame", "twolame --quiet -m j -b 192 %tones% %OUT%", "mpg123"},
    {"l2_mono_crc", "twolame", "twolame --quiet -m m -p -b 96 %mono% %OUT%", "mpg123"},
    {"l2_mpeg2", "twolame", "twolame --quiet -b 96 %tones22% %OUT%", "mpg123"},
    {"l1_stereo", "mp2enc", "mp2enc -l 1 -b 384 -r 48000 -o %OUT% < %tones48%", "mpg123"},
    // Frames over 1440 bytes (1567 at 44.1 kHz).
    {"l3_free_480", "lame", "lame --quiet --freeformat -b 480 %tones% %OUT%", "madplay"},
    // Joint stereo with the intensity bound at subband 4.
    {"l2_intensity_bound4", "twolame", "twolame --quiet -m j -b 64 %tones% %OUT%", "mpg123"},
    {"l2_free_format", "twolame", "twolame --quiet --freeformat -b 160 %tones% %OUT%", "madplay"},
    // Stereo, joint stereo, stereo again within the first frames.
    {"l3_mode_switches", "lame sox",
     "sox %tones% %OUT%.a.wav trim 0 0.08 && sox %tones% %OUT%.b.wav trim 0.08 0.08 && "
     "lame --quiet -t -m s -b 128 %OUT%.a.wav %OUT%.a && lame --quiet -t -m j -b 128 %OUT%.b.wav %OUT%.b && "
     "lame --quiet -t -m s -b 128 %tones% %OUT%.c && cat %OUT%.a %OUT%.b %OUT%.c > %OUT%",
     "madplay"},
    // 44.1 kHz followed by 22.05 kHz: the frames of the second format are not decoded.
    {"l3_rate_change", "lame",
     "lame --quiet -t -b 128 %tones% %OUT%.ref.mp3 && lame --quiet -t -b 64 %tones22% %OUT%.b && "
     "cat %OUT%.ref.mp3 %OUT%.b > %OUT%",
     "mpg123"},
    // Tags whose pictures are full of fake frame headers.
    {"l3_id3v23_picture", "lame eyeD3",
     "lame --quiet -m j -b 128 %tones% %OUT%.ref.mp3 && cp %OUT%.ref.mp3 %OUT% && "
     "eyeD3 -Q --to-v2.3 --add-image %dir%/fakesync.jpg:FRONT_COVER -t Title %OUT%",
     "mpg123"},
    {"l3_id3v24_picture", "lame eyeD3",
     "lame --quiet -m j -b 128 %tones% %OUT%.ref.mp3 && cp %OUT%.ref.mp3 %OUT% && "
     "eyeD3 -Q --to-v2.4 --add-image %dir%/fakesync.jpg:FRONT_COVER -t Title %OUT%",
     "mpg123"},
    {"l3_two_id3v2", "lame eyeD3",
     "lame --quiet -m j -b 128 %tones% %OUT%.ref.mp3 && cp %OUT%.ref.mp3 %OUT%.tagged && "
     "eyeD3 -Q --to-v2.3 --add-image %dir%/fakesync.jpg:FRONT_COVER %OUT%.tagged && " SECOND_TAG " > %OUT% && "
     "cat %OUT%.tagged >> %OUT%",
     "mpg123"},
    {"l3_id3v1", "lame eyeD3",
     "lame --quiet -m j -b 128 %tones% %OUT%.ref.mp3 && cp %OUT%.ref.mp3 %OUT% && "
     "eyeD3 -Q --v1 -a Artist -t Title %OUT%",
     "mpg123"},
};

class Fixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Have("sox") || !Have("mpg123")) return;
    dir_ = fs::temp_directory_path() / ("veldaris-mpeg-fixtures-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const std::string d = dir_.string() + "/";
    RunCommand("sox -R -D -n -r 44100 -c 2 -b 16 " + d +
               "tones.wav synth 3 sine 220-880 sine 440 pinknoise sine 3000 "
               "remix 1,3v0.2 2,3v0.2,4v0.3 gain -4");
    RunCommand("sox -R -D -n -r 44100 -c 2 -b 16 " + d +
               "clicks.wav synth 3 square 4 sine 1200 remix 1v0.6,2v0.3 "
               "1v0.3,2v0.6 gain -3");
    RunCommand("sox -R -D " + d + "tones.wav -c 1 " + d + "mono.wav remix 1,2");
    RunCommand("sox -R -D " + d + "tones.wav -r 48000 " + d + "tones48.wav");
    RunCommand("sox -R -D " + d + "tones.wav -r 32000 " + d + "tones32.wav");
    RunCommand("sox -R -D " + d + "tones.wav -r 22050 " + d + "tones22.wav");
    RunCommand("sox -R -D " + d + "tones.wav -r 8000 " + d + "tones8.wav");
    // A "picture" made of valid-looking MPEG-1 Layer III headers.
    std::string picture = "\xFF\xD8\xFF\xE0";
    for (int i = 0; i < 40000; ++i) picture += std::string("\xFF\xFB\x90\x64\x00\x11\x22\x33", 8);
    std::ofstream(dir_ / "fakesync.jpg", std::ios::binary) << picture;
    ready_ = fs::exists(dir_ / "tones.wav");
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  static fs::path dir_;
  static bool ready_;
};
fs::path Fixtures::dir_;
bool Fixtures::ready_ = false;

std::string Expand(std::string cmd, const fs::path& dir, const fs::path& out) {
  const char* sources[] = {"tones48", "tones32", "tones22", "tones8", "tones", "clicks", "mono"};
  for (const char* s : sources) {
    const std::string key = std::string("%") + s + "%";
    for (size_t p; (p = cmd.find(key)) != std::string::npos;)
      cmd.replace(p, key.size(), (dir / (std::string(s) + ".wav")).string());
  }
  for (size_t p; (p = cmd.find("%OUT%")) != std::string::npos;) cmd.replace(p, 5, out.string());
  for (size_t p; (p = cmd.find("%dir%")) != std::string::npos;) cmd.replace(p, 5, dir.string());
  return cmd;
}

TEST_F(Fixtures, EveryKindMatchesTheReferenceDecoder) {
  if (!ready_) GTEST_SKIP() << "sox or mpg123 missing: no fixtures";
  int judged = 0;
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    if (!Have(f.encoder) || !Have(f.reference)) {
      std::printf("skipping %s: %s or %s missing\n", f.name, f.encoder, f.reference);
      continue;
    }
    const fs::path stream = dir_ / (std::string(f.name) + ".mp3");
    const fs::path refPcm = dir_ / (std::string(f.name) + ".pcm");
    ASSERT_EQ(RunCommand(Expand(f.command, dir_, stream)), 0) << Expand(f.command, dir_, stream);
    const fs::path refInput =
        fs::exists(stream.string() + ".ref.mp3") ? fs::path(stream.string() + ".ref.mp3") : stream;
    const std::string refCmd = std::string(f.reference) == "madplay"
                                   ? "madplay -q -d -o raw:" + refPcm.string() + " " + refInput.string()
                                   : "mpg123 -q --no-gapless -e s16 -s " + refInput.string() + " > " + refPcm.string();
    ASSERT_EQ(std::system((refCmd + " 2>/dev/null").c_str()), 0);
    const auto bytes = pcmtest::ReadFile(stream.string());
    const auto ref = pcmtest::ToSamples(pcmtest::ReadFile(refPcm.string()));
    const auto r = mpadec::DecodeStream(bytes.data(), bytes.size());
    ASSERT_TRUE(r.ok) << r.error << " (" << bytes.size() << " bytes from " << Expand(f.command, dir_, stream) << ")";
    ASSERT_FALSE(ref.empty());
    if (refInput != stream) {
      EXPECT_GT(fs::file_size(stream), fs::file_size(refInput)) << "nothing added";
    }
    // Read from the file piece by piece, as mpadec does: the same samples.
    mpadec::FileSource file(stream.string());
    std::vector<int16_t> streamed;
    const auto rs = mpadec::DecodeStream(file, {}, [&streamed](const int16_t* s, size_t n) {
      streamed.insert(streamed.end(), s, s + n);
      return true;
    });
    EXPECT_TRUE(rs.ok);
    EXPECT_TRUE(streamed == r.pcm) << "decoding from the file differs";
    const auto d = pcmtest::ComparePcm(r.pcm, 0, ref, 0);
    std::printf("%-22s %s\n", f.name, pcmtest::Describe(d).c_str());
    EXPECT_LE(d.maxError, 1) << pcmtest::Describe(d);
    EXPECT_LE(d.rms, 0.1) << pcmtest::Describe(d);
    // Same length up to one frame (reference decoders differ on a damaged last frame).
    EXPECT_LE(std::abs(double(r.pcm.size()) - double(ref.size())), 2.0 * 1152) << pcmtest::Describe(d);

    // Gapless, against mpg123's gapless mode: without the encoder's delay and padding, from
    // the first sample; streams without a LAME tag come out whole, as before.
    if (std::string(f.reference) == "mpg123") {
      const fs::path gaplessPcm = dir_ / (std::string(f.name) + ".gapless.pcm");
      ASSERT_EQ(RunCommand("mpg123 -q -e s16 -s " + refInput.string() + " > " + gaplessPcm.string()), 0);
      const auto gaplessRef = pcmtest::ToSamples(pcmtest::ReadFile(gaplessPcm.string()));
      mpadec::StreamDecodeOptions gapless;
      gapless.gapless = true;
      const auto g = mpadec::DecodeStream(bytes.data(), bytes.size(), gapless);
      const auto gd = pcmtest::ComparePcm(g.pcm, 0, gaplessRef, 0);
      EXPECT_LE(gd.maxError, 1) << "gapless " << pcmtest::Describe(gd);
      if (refInput == stream && r.xing && r.xing->hasEncoderDelay) {
        EXPECT_EQ(g.pcm.size(), gaplessRef.size());
      }
    }
    ++judged;
  }
  EXPECT_GT(judged, 0);
}

}  // namespace
