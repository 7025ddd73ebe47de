// The viewer executable under a private Xvfb with a fixed clock, through the automation hooks
// (frame count and screenshot): a first start shows the shipped view and saves it at close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXvfb.h"
#include "StoredPng.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DecodeStoredPng;
using testsupport::HaveProgram;
using testsupport::PrivateXvfb;
using testsupport::ReadFile;

TEST(ViewerScreenshot, FirstStartShowsTheShippedViewAndSavesIt) {
#ifndef VELDARIS_EXECUTABLE
  GTEST_SKIP() << "the viewer executable is not part of this build";
#else
  if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "globe02048.lan") || !fs::exists(data / "pack.dat")) GTEST_SKIP() << "generated data missing";
  PrivateXvfb x({"1280x1024x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";
  const fs::path dir = fs::temp_directory_path() / ("veldaris-viewer-" + std::to_string(getpid()));
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  // The viewer writes its state file where it runs: a folder of links to the data files.
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      fs::create_symlink(entry.path(), dir / "run" / entry.path().filename());
  const std::string shot = (dir / "viewer.png").string();
  const std::string command = "cd " + (dir / "run").string() + " && timeout 180 env DISPLAY=" + x.Display() +
                              " XDG_CONFIG_HOME=" + (dir / "config").string() +
                              " XDG_RUNTIME_DIR=" + (dir / "runtime").string() +
                              " LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb VELDARIS_FIXED_TIME=2024-03-20T12:00:00"
                              " VELDARIS_FRAMES=10 VELDARIS_SCREENSHOT=" +
                              shot + " " VELDARIS_EXECUTABLE " /t";
  ASSERT_EQ(std::system(command.c_str()), 0);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(DecodeStoredPng(ReadFile(shot), &w, &h, &px)) << "no readable screenshot";
  ASSERT_GE(w, 320u);
  ASSERT_GE(h, 240u);
  auto luma = [](uint32_t c) { return (2 * (c >> 16 & 0xFF) + 5 * (c >> 8 & 0xFF) + (c & 0xFF)) / 8; };
  // A first start shows the shipped view: from behind the Earth's night side, the sun standing
  // above the top right edge of the globe, its light on the rim, stars around. (The frames let
  // the shipped widgets fly in from the middle to their places at the edges.)
  size_t lit = 0, dark = 0, blueish = 0, centre = 0;
  for (uint32_t y = h * 3 / 8; y < h * 5 / 8; ++y)
    for (uint32_t x = w * 3 / 8; x < w * 5 / 8; ++x) {
      const uint32_t c = px[size_t(y) * w + x];
      ++centre;
      lit += luma(c) > 40;
      dark += luma(c) < 25;
      blueish += (c & 0xFF) > (c >> 16 & 0xFF);
    }
  RecordProperty("lit", int(lit));
  RecordProperty("dark", int(dark));
  EXPECT_GT(dark, centre * 9 / 10) << "the middle is not the night side";
  EXPECT_LT(lit, centre / 100) << "stars or daylight in the middle: no globe covers it";
  EXPECT_GT(blueish, centre / 2) << "the middle is not the shaded globe";
  size_t rim = 0, sun = 0;
  for (uint32_t y = h * 3 / 10; y < h * 6 / 10; ++y)
    for (uint32_t x = w * 7 / 10; x < w * 85 / 100; ++x) rim += luma(px[size_t(y) * w + x]) > 120;
  for (uint32_t y = 0; y < h / 10; ++y)
    for (uint32_t x = w * 3 / 4; x < w; ++x) sun += luma(px[size_t(y) * w + x]) > 240;
  EXPECT_GT(rim, 20u) << "no sunlit rim on the right of the globe";
  EXPECT_GT(sun, 100u) << "no sun at the top right";
  size_t stars = 0, border = 0;
  for (uint32_t y = 0; y < h / 10; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      ++border;
      stars += luma(px[size_t(y) * w + x]) > 40;
    }
  EXPECT_GT(stars, border / 1000) << "no stars along the top of the view";
  EXPECT_LT(stars, border / 2) << "the sky is not dark";

  // A first start (no state file) shows the shipped view; closing saves it where it began.
  const std::vector<unsigned char> state = ReadFile((dir / "run" / "3dari.ini").string());
  const std::string tag = "saveccamera";
  const auto at = std::search(state.begin(), state.end(), tag.begin(), tag.end());
  ASSERT_NE(at, state.end()) << "no camera record in the saved state";
  const size_t eyeAt = size_t(at - state.begin()) + tag.size() + 1;
  ASSERT_LE(eyeAt + 12, state.size());
  float eye[3];
  std::memcpy(eye, state.data() + eyeAt, sizeof eye);
  EXPECT_NEAR(eye[0], 155.195f, 0.05f);
  EXPECT_NEAR(eye[1], 85.368f, 0.05f);
  EXPECT_NEAR(eye[2], 62.344f, 0.05f);
  fs::remove_all(dir);
#endif
}

}  // namespace
