// The viewer executable's first start under a private Xvfb with a fixed clock, looking at the
// whole day-side Earth: the shipped state shows the borders, the labels, the clock and the tool
// bar, and closing saves the place record and the tool bar's pressed buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Picture.h"
#include "PrivateXvfb.h"
#include "StoredPng.h"
#include "platform/base/ByteOrder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DecodeStoredPng;
using testsupport::Downscale;
using testsupport::HaveProgram;
using testsupport::MatchReference;
using testsupport::PrivateXvfb;
using testsupport::ReadFile;

// Offset of the payload of the first record with that tag, or 0.
size_t PayloadOf(const std::vector<unsigned char>& file, const std::string& tag) {
  const std::string key = tag + '\0';
  const auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
  return at == file.end() || at - file.begin() < 4 ? 0 : size_t(at - file.begin()) + key.size();
}

TEST(ViewerPlaces, FirstStartShowsBordersAndWidgetsAndSavesThePlaces) {
#ifndef VELDARIS_EXECUTABLE
  GTEST_SKIP() << "the viewer executable is not part of this build";
#else
  if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "globe02048.lan") || !fs::exists(data / "pack.dat")) GTEST_SKIP() << "generated data missing";
  PrivateXvfb x({"1024x768x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display";
  const fs::path dir = fs::temp_directory_path() / ("veldaris-places-" + std::to_string(getpid()));
  for (const char* sub : {"run", "config", "runtime"}) fs::create_directories(dir / sub);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      fs::create_symlink(entry.path(), dir / "run" / entry.path().filename());
  const std::string shot = (dir / "viewer.png").string();
  const std::string command = "cd " + (dir / "run").string() + " && timeout 180 env DISPLAY=" + x.Display() +
                              " XDG_CONFIG_HOME=" + (dir / "config").string() +
                              " XDG_RUNTIME_DIR=" + (dir / "runtime").string() +
                              " LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb VELDARIS_FIXED_TIME=2024-03-20T12:00:00"
                              " VELDARIS_VIEW=15,20,13000 VELDARIS_FRAMES=30 VELDARIS_SCREENSHOT=" +
                              shot + " " VELDARIS_EXECUTABLE " /t > " + (dir / "viewer.log").string() + " 2>&1";
  const int status = std::system(command.c_str());
  const std::vector<uint8_t> log = ReadFile((dir / "viewer.log").string());
  ASSERT_EQ(status, 0) << std::string(log.begin(), log.end());
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(DecodeStoredPng(ReadFile(shot), &w, &h, &px)) << "no readable screenshot";
  const fs::path ref = fs::path(VELDARIS_SOURCE_DIR) / "tests/globe/places/reference/viewer_whole_earth.ppm";
  EXPECT_EQ(MatchReference(Downscale(px, w, h, 4), ref.string(), 4.0), "");

  // The saved state: the place record inside the globe's, and the tool bar as it started.
  const std::vector<unsigned char> state = ReadFile((dir / "run" / "3dari.ini").string());
  const size_t city = PayloadOf(state, "saveccity");
  ASSERT_NE(city, 0u) << "no place record";
  EXPECT_EQ(base::Le32(&state[city - 14]), 470u);
  EXPECT_EQ(base::Le32(&state[city + 0]), 0u);  // nothing selected
  const size_t bar = PayloadOf(state, "savecbuttonarry");
  ASSERT_NE(bar, 0u) << "no tool bar record";
  EXPECT_EQ(base::Le32(&state[bar]), 261u);
  const int pressed[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};  // "Day/N" and "Terr"
  for (int i = 0; i < 9; ++i) EXPECT_EQ(base::Le32(&state[bar + 32 + 4 * size_t(i)]), uint32_t(pressed[i])) << i;
  fs::remove_all(dir);
#endif
}

}  // namespace
