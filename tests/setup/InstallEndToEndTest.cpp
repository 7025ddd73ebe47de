// The real installer made by the build, run headlessly into a private home; the installed
// program started the way a menu would start it (its entry's Exec line in its Path folder)
// under a private X server must show the globe; then its own uninstall entry takes it away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXvfb.h"
#include "StoredPng.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The value of `key` in a desktop entry, with the file's escapes undone.
std::string EntryValue(const std::string& entry, const std::string& key) {
  const size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  const size_t from = at + key.size() + 2;
  const std::string raw = entry.substr(from, entry.find('\n', from) - from);
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    const char e = raw[++i];
    value += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
  }
  return value;
}

// An Exec value split into arguments by the desktop entry rules (quoting, "%%"; no field codes).
std::vector<std::string> ExecArguments(const std::string& exec) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        arg += exec[++i];
      } else {
        arg += c;
      }
    } else if (c == ' ') {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else if (c == '"') {
      quoted = inArg = true;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      arg += '%';
      ++i;
      inArg = true;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

// The shell command that runs an entry as a launcher would, with extra environment.
std::string EntryCommand(const fs::path& entryFile, const std::string& env) {
  const std::string entry = ReadText(entryFile);
  std::string command = "cd " + Quote(EntryValue(entry, "Path")) + " && timeout 180 " + env;
  for (const std::string& arg : ExecArguments(EntryValue(entry, "Exec"))) command += " " + Quote(arg);
  return command;
}

bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

TEST(InstallEndToEnd, InstalledProgramShowsTheGlobeAndItsUninstallEntryTakesItAway) {
  if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  const char* const bigFiles[] = {"pack.dat", "globe16384.lan", "globe04096.oce"};
  for (const char* name : bigFiles)
    if (!fs::exists(data / name)) GTEST_SKIP() << "generated data missing: " << name;
  ASSERT_TRUE(fs::exists(VELDARIS_INSTALLER));
  testsupport::PrivateXvfb x({"1024x768x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";

  const fs::path root = fs::temp_directory_path() / ("veldaris-install-e2e-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path home = root / "home";
  for (const fs::path& dir : {home / "Desktop", root / "config", root / "runtime", root / "tmp", root / "bin"})
    fs::create_directories(dir);
  fs::permissions(root / "runtime", fs::perms::owner_all);
  // xscreensaver "installed", with a list of its own.
  std::ofstream(root / "bin" / "xscreensaver") << "#!/bin/sh\n";
  fs::permissions(root / "bin" / "xscreensaver", fs::perms::owner_all);
  const std::string xscreensaverList = "mode: random\nprograms:\t\\\n  \"Other\"  other -root \\n\\\n\n";
  std::ofstream(home / ".xscreensaver") << xscreensaverList;

  const char* path = std::getenv("PATH");
  const std::string env = "env -i PATH=" + Quote((root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")) +
                          " HOME=" + Quote(home.string()) + " XDG_CONFIG_HOME=" + Quote((root / "config").string()) +
                          " XDG_RUNTIME_DIR=" + Quote((root / "runtime").string()) +
                          " TMPDIR=" + Quote((root / "tmp").string()) + " DISPLAY=" + x.Display() +
                          " QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1";

  // Install with the default answers.
  ASSERT_EQ(std::system((env + " VELDARIS_NO_DIALOGS=1 " + Quote(VELDARIS_INSTALLER)).c_str()), 0);
  const fs::path dir = home / ".local/share/Tolvane/Veldaris";
  for (const char* name : bigFiles) EXPECT_TRUE(ReadFile((dir / name).string()) == ReadFile((data / name).string()));
  EXPECT_TRUE(ReadFile((dir / "veldaris").string()) == ReadFile(VELDARIS_EXECUTABLE));
  EXPECT_NE(ReadText(root / "config/Tolvane/Veldaris.conf").find("installdir=" + dir.string() + "\n"),
            std::string::npos);
  const fs::path copy = home / ".local/share/screensavers/veldaris.scr";
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(ReadText(home / ".xscreensaver").find("'" + copy.string() + "' -root"), std::string::npos);
  const fs::path menu = home / ".local/share/applications/Veldaris";
  ASSERT_TRUE(fs::exists(menu / "Veldaris.desktop"));
  EXPECT_TRUE(fs::exists(home / "Desktop/Veldaris.desktop"));

  // The menu entry starts the program in its folder, looking at the Atlantic by day.
  const fs::path shot = root / "globe.png";
  const std::string view =
      " VELDARIS_FIXED_TIME=2024-03-20T12:00:00 VELDARIS_VIEW=-30,0,25000 VELDARIS_FRAMES=3"
      " VELDARIS_SCREENSHOT=" +
      Quote(shot.string());
  ASSERT_EQ(std::system(EntryCommand(menu / "Veldaris.desktop", env + view).c_str()), 0);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(testsupport::DecodeStoredPng(ReadFile(shot.string()), &w, &h, &px)) << "no readable screenshot";
  auto luma = [](uint32_t c) { return (2 * (c >> 16 & 0xFF) + 5 * (c >> 8 & 0xFF) + (c & 0xFF)) / 8; };
  auto globeColour = [&](uint32_t c) {
    const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return luma(c) > 40 && (b > r || g > r);
  };
  size_t centre = 0, coloured = 0, corner = 0, dark = 0;
  for (uint32_t y = h * 45 / 100; y < h * 55 / 100; ++y)
    for (uint32_t x = w * 45 / 100; x < w * 55 / 100; ++x, ++centre) coloured += globeColour(px[size_t(y) * w + x]);
  // The bottom-right corner: the tool bar, labels and clock keep to the other corners.
  for (uint32_t y = h * 9 / 10; y < h; ++y)
    for (uint32_t x = w * 9 / 10; x < w; ++x, ++corner) dark += luma(px[size_t(y) * w + x]) < 40;
  EXPECT_GT(coloured, centre * 9 / 10) << "no blue or green globe in the middle";
  EXPECT_GT(dark, corner * 9 / 10) << "the sky in the corner is not black";
  // A disc: along the middle row the globe's colour runs unbroken for a good stretch.
  size_t run = 0, longest = 0;
  for (uint32_t x = 0; x < w; ++x) {
    run = globeColour(px[size_t(h / 2) * w + x]) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GT(longest, size_t(w / 8));
  EXPECT_LT(longest, size_t(w * 9 / 10));

  // Its uninstall entry, answered headlessly.
  const fs::path uninstallEntry = menu / "uninstall Veldaris.desktop";
  ASSERT_EQ(std::system(EntryCommand(uninstallEntry, env + " VELDARIS_NO_DIALOGS=1").c_str()), 0);
  EXPECT_TRUE(Eventually([&] { return !fs::exists(dir / "veldaris") && fs::is_empty(root / "tmp"); }))
      << "the program or its self-delete script is still there";
  // The registry's stores hold nothing of ours any more, so they and their folder are gone.
  EXPECT_FALSE(fs::exists(root / "config/Tolvane")) << ReadText(root / "config/Tolvane/Veldaris.conf");
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(fs::exists(home / "Desktop/Veldaris.desktop"));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(ReadText(home / ".xscreensaver"), xscreensaverList);
  // Only what the program itself wrote while running (its saved state) stays behind.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"3dari.ini"});
  fs::remove_all(root);
}

}  // namespace
