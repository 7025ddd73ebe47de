// The eight-slot (AVX) synthesis must give exactly the samples of the four-slot one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Synthesis.h"

namespace {

using namespace veldaris::mpeg::detail;

TEST(MpegSynthesis, WideAndNarrowPathsGiveTheSameSamples) {
  if (!WideSynthesisAvailable()) GTEST_SKIP() << "the processor has no AVX: only one path exists";
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  static SynthesisState wide, narrow;
  wide.Reset();
  narrow.Reset();
  // Frame lengths of Layer III (36, LSF 18), Layer I (12) and II (36) in a mixed order, so
  // that both paths meet every history position.
  const int lengths[] = {36, 18, 12, 36, 18, 18, 36, 12, 12, 36, 36, 18};
  std::vector<float> in(36 * 32), outWide(36 * 32), outNarrow(36 * 32);
  for (int n : lengths)
    for (int ch = 0; ch < 2; ++ch) {
      for (float& v : in) v = value(rng);
      SetWideSynthesis(true);
      Synthesize(wide, ch, in.data(), n, outWide.data());
      SetWideSynthesis(false);
      Synthesize(narrow, ch, in.data(), n, outNarrow.data());
      ASSERT_EQ(std::memcmp(outWide.data(), outNarrow.data(), sizeof(float) * 32 * n), 0) << n << " slots";
    }
  SetWideSynthesis(true);
}

}  // namespace
