// ISO 11172-4 full accuracy on the conformance streams in the shared folder.
#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>

#include "PcmCompare.h"
#include "StreamDecoder.h"

namespace {

using namespace veldaris;
namespace fs = std::filesystem;

const fs::path kDir = fs::path(VELDARIS_SHARED_DIR) / "mpeg-conformance";

// Known differences between the references and a plain decode (samples are interleaved).
struct Quirk {
  const char* name;
  size_t oursOffset;    // our output runs ahead of the reference by this many samples
  size_t skipRef;       // reference samples not judged at the start
  size_t droppedFrame;  // a frame the reference leaves out (SIZE_MAX: none)
  size_t frameSamples;
};
const Quirk kQuirks[] = {
    // Starts without its bit reservoir: the reference drops the first two frames.
    {"l3-sin1k0db", 2 * 2304, 2 * 2304, SIZE_MAX, 2304},
    // The reference trims the encoder delay that the LAME tag announces (1105 samples).
    {"l3-nonstandard-sin1k0db_lame_vbrtag", 2 * 1105, 2 * 2304, SIZE_MAX, 2304},
    // The reference replaces frame 12 by something of its own and leaves one frame out.
    {"l2-nonstandard-test32-size", 0, 0, 12, 2304},
};

std::vector<std::string> Streams() {
  std::vector<std::string> names;
  if (!fs::is_directory(kDir)) return names;
  for (const auto& e : fs::directory_iterator(kDir))
    if (e.path().extension() == ".bit") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MpegConformance, EveryStreamMeetsFullAccuracy) {
  const auto names = Streams();
  if (names.empty()) GTEST_SKIP() << "conformance streams not found in " << kDir;
  int judged = 0;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto bit = pcmtest::ReadFile((kDir / (name + ".bit")).string());
    const auto ref = pcmtest::ToSamples(pcmtest::ReadFile((kDir / (name + ".pcm")).string()));
    const auto r = mpadec::DecodeStream(bit.data(), bit.size());
    if (ref.empty()) {
      // Tags only, empty VBR frames, truncated headers: nothing to play, nothing crashes.
      EXPECT_TRUE(r.pcm.empty()) << r.pcm.size() << " samples from a stream without audio";
      continue;
    }
    ASSERT_TRUE(r.ok) << r.error;
    Quirk q{name.c_str(), 0, 0, SIZE_MAX, 0};
    for (const Quirk& k : kQuirks)
      if (name == k.name) q = k;
    std::vector<pcmtest::PcmDiff> parts;
    if (q.droppedFrame == SIZE_MAX) {
      parts.push_back(pcmtest::ComparePcm(r.pcm, q.oursOffset + q.skipRef, ref, q.skipRef));
    } else {
      const size_t cut = q.droppedFrame * q.frameSamples;
      parts.push_back(pcmtest::ComparePcm(r.pcm, 0, ref, 0, cut));
      parts.push_back(pcmtest::ComparePcm(r.pcm, cut + 2 * q.frameSamples, ref, cut + q.frameSamples));
    }
    size_t compared = 0;
    for (const auto& d : parts) {
      std::printf("%-40s %s\n", name.c_str(), pcmtest::Describe(d).c_str());
      compared += d.compared;
      EXPECT_LE(d.maxError, 2) << pcmtest::Describe(d);
      EXPECT_LT(d.rms, 0.2887) << pcmtest::Describe(d);
    }
    // Layer III references lack the last frame, Layer I/II ones run longer: judge the overlap,
    // which must still cover nearly all of our output.
    EXPECT_GE(double(compared), 0.9 * double(std::min(r.pcm.size(), ref.size())));
    ++judged;
  }
  EXPECT_GE(judged, 20);
}

}  // namespace
