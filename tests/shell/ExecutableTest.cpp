// The real program under a private Xvfb: the viewer renders and saves its back buffer; the
// saver on two X screens renders one and leaves the other black.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXvfb.h"
#include "StoredPng.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using testsupport::DecodeStoredPng;
using testsupport::HaveProgram;
using testsupport::PrivateXvfb;
using testsupport::ReadFile;

class ExecutableTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = fs::temp_directory_path() / ("veldaris-shell-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Environment(const std::string& display) const {
    return "DISPLAY=" + display + " XDG_CONFIG_HOME=" + (dir_ / "config").string() +
           " XDG_RUNTIME_DIR=" + (dir_ / "runtime").string() + " LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb";
  }
  fs::path dir_;
};

// Share of pixels inside [left, right) x [top, bottom) that are not black.
double LitShare(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t left, uint32_t top, uint32_t right,
                uint32_t bottom) {
  size_t lit = 0, total = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      lit += (pixels[size_t(y) * width + x] & 0xFFFFFF) != 0;
      ++total;
    }
  }
  return total ? double(lit) / double(total) : 0.0;
}

TEST_F(ExecutableTest, ViewerRendersFramesAndSavesThePicture) {
  PrivateXvfb x({"1024x768x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";
  const std::string shot = (dir_ / "viewer.png").string();
  const std::string command = "cd " + dir_.string() + " && timeout 120 env " + Environment(x.Display()) +
                              " VELDARIS_FIXED_TIME=2026-06-21T12:00:00 VELDARIS_FRAMES=5 VELDARIS_SCREENSHOT=" + shot +
                              " " VELDARIS_EXECUTABLE " /t";
  EXPECT_EQ(std::system(command.c_str()), 0);

  uint32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(DecodeStoredPng(ReadFile(shot), &w, &h, &pixels)) << "no screenshot written";
  ASSERT_EQ(w, 1024u);  // the maximised borderless window covers the screen
  ASSERT_EQ(h, 768u);
  // The globe fills the middle (its night side is dark blue, not black); around it is the
  // sky, black between the stars.
  const double middle = LitShare(pixels, w, w * 2 / 5, h * 2 / 5, w * 3 / 5, h * 3 / 5);
  const double rim = LitShare(pixels, w, 0, 0, w, h / 10);
  EXPECT_GT(middle, 0.95) << "no globe in the middle of the frame";
  EXPECT_GT(rim, 0.0) << "no stars";
  EXPECT_LT(rim, 0.6) << "the sky is not dark";
}

struct ScreenContent {
  bool black = false;  // every pixel black
  bool drawn = false;  // a good share neither black nor white (not the server's bare root pattern)
};

// Reads an XWD dump of a screen.
ScreenContent Inspect(const std::vector<uint8_t>& xwd, bool* ok) {
  auto be32 = [&](size_t i) {
    return (uint32_t(xwd[4 * i]) << 24) | (uint32_t(xwd[4 * i + 1]) << 16) | (uint32_t(xwd[4 * i + 2]) << 8) |
           xwd[4 * i + 3];
  };
  ScreenContent content;
  *ok = xwd.size() >= 100;
  if (!*ok) return content;
  const size_t start = be32(0) + static_cast<size_t>(be32(19)) * 12;
  const size_t size = static_cast<size_t>(be32(12)) * be32(5);
  *ok = start + size <= xwd.size() && size > 0;
  if (!*ok) return content;
  const uint32_t mask = be32(14) | be32(15) | be32(16);
  const uint32_t bytesPerPixel = be32(11) / 8;
  const bool msbFirst = be32(7) == 1;
  size_t lit = 0, coloured = 0, total = 0;
  for (size_t row = 0; row < be32(5); ++row) {
    for (size_t col = 0; col < be32(4); ++col) {
      const uint8_t* p = xwd.data() + start + row * be32(12) + col * bytesPerPixel;
      uint32_t v = 0;
      for (uint32_t b = 0; b < bytesPerPixel; ++b)
        v |= static_cast<uint32_t>(p[b]) << (8 * (msbFirst ? bytesPerPixel - 1 - b : b));
      v &= mask;
      ++total;
      lit += v != 0;
      coloured += v != 0 && v != mask;
    }
  }
  content.black = lit == 0;
  content.drawn = coloured > total / 10;
  return content;
}

TEST_F(ExecutableTest, SaverOnTwoScreensRendersOneAndBlanksTheOther) {
  if (!HaveProgram("xwd")) GTEST_SKIP() << "xwd (x11-apps) is not installed";
  PrivateXvfb x({"800x600x24", "640x480x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";
  const std::string log = (dir_ / "saver.log").string();
  const pid_t saver = fork();
  if (saver == 0) {
    const std::string command = "cd " + dir_.string() + " && exec env " + Environment(x.Display()) +
                                " VELDARIS_FRAMES=1000000 " VELDARIS_EXECUTABLE " /s >" + log + " 2>&1";
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Screens are compared once the saver has been drawing for a while.
  std::vector<ScreenContent> screens(2);
  bool captured = true;
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    captured = true;
    for (int screen = 0; screen < 2; ++screen) {
      const std::string dump = (dir_ / ("screen" + std::to_string(screen) + ".xwd")).string();
      const std::string command =
          "xwd -root -silent -display " + x.Display() + "." + std::to_string(screen) + " > " + dump + " 2>/dev/null";
      bool ok = std::system(command.c_str()) == 0;
      bool parsed = false;
      screens[screen] = ok ? Inspect(ReadFile(dump), &parsed) : ScreenContent{};
      captured = captured && ok && parsed;
    }
    if (captured && screens[0].black != screens[1].black) break;
  }
  int status = 0;
  const bool stillRunning = waitpid(saver, &status, WNOHANG) == 0;
  kill(saver, SIGTERM);
  waitpid(saver, &status, 0);
  ASSERT_TRUE(captured) << "could not read the screens";
  EXPECT_TRUE(stillRunning) << "the saver ended early";
  // One screen is covered by a black saver window, the other shows the rendered picture.
  EXPECT_NE(screens[0].black, screens[1].black);
  EXPECT_TRUE(screens[0].black || screens[0].drawn);
  EXPECT_TRUE(screens[1].black || screens[1].drawn);
}

}  // namespace
}  // namespace shell
