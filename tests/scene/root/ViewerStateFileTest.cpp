// The real program under a private X server: the viewer writes 3dari.ini when it closes and
// reads it back when it starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PrivateXvfb.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HaveProgram;
using testsupport::PrivateXvfb;
using testsupport::ReadFile;

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Offset of the record with this tag inside the scene record of a state file, or 0.
size_t FindRecord(const std::vector<unsigned char>& file, const char* tag) {
  size_t at = 8 + 4 + 16;
  while (at + 8 < file.size()) {
    if (std::strcmp(reinterpret_cast<const char*>(&file[at + 4]), tag) == 0) return at;
    uint32_t length = Le32(file, at);
    if (length < 4) return 0;
    at += length;
  }
  return 0;
}

TEST(ViewerStateFile, WrittenOnCloseAndReadBackAtStart) {
  if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXvfb x({"800x600x24"}, 80, 89);
  ASSERT_FALSE(x.Display().empty()) << "no free display between :80 and :89";
  fs::path dir = fs::temp_directory_path() / ("veldaris-viewer-state-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  const std::string command =
      "cd " + dir.string() + " && timeout 240 env DISPLAY=" + x.Display() +
      " XDG_CONFIG_HOME=" + (dir / "config").string() + " XDG_RUNTIME_DIR=" + (dir / "runtime").string() +
      " LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb VELDARIS_FRAMES=3 " VELDARIS_EXECUTABLE " /t";

  // First start: no state file; the default is used and the file appears at close.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<unsigned char> first = ReadFile(dir / "3dari.ini");
  ASSERT_GT(first.size(), 28u);
  EXPECT_EQ(Le32(first, 0), 0u);
  EXPECT_EQ(Le32(first, 4), first.size());
  EXPECT_STREQ(reinterpret_cast<const char*>(&first[12]), "savecearthsaver");
  size_t panel = FindRecord(first, "savesoundvisual");
  ASSERT_NE(panel, 0u);

  // Move the music panel's anchor; the next run must load it and write it again.
  std::vector<unsigned char> edited = first;
  const float anchorX = -20.5f;
  std::memcpy(&edited[panel + 20 + 64], &anchorX, 4);
  std::ofstream(dir / "3dari.ini", std::ios::binary)
      .write(reinterpret_cast<const char*>(edited.data()), std::streamsize(edited.size()));
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<unsigned char> second = ReadFile(dir / "3dari.ini");
  size_t panelAgain = FindRecord(second, "savesoundvisual");
  ASSERT_NE(panelAgain, 0u);
  float stored = 0;
  std::memcpy(&stored, &second[panelAgain + 20 + 64], 4);
  EXPECT_EQ(stored, anchorX);
  fs::remove_all(dir);
}

}  // namespace
