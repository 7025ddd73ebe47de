/*
 * Checks how the program's arguments become a decision, from raw text to the program's exit. A
 * first scan may end the run or start the uninstaller; otherwise the mode parser picks a run mode
 * and a parent window from the full command line, and a separate function finds a host's window.
 * The last test drives the whole entry with fake platform callbacks and shows that the scan comes
 * before the library probe, and the probe before any graphics are created.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/FakeWindowSystem.h"
#include "shell/ModeParser.h"
#include "shell/ProgramEntry.h"

namespace shell {
namespace {

// The scan looks at single characters, not switches: the first 'p', 'P' or 'u' anywhere decides.
// "/up" meets 'u' first and uninstalls, "/pu" meets 'p' first and exits, and "happy" exits through
// its 'p'. Text with none of these letters continues.
TEST(EntryScan, FirstPOrLowerCaseUDecides) {
  struct Case {
    const char* args;
    EntryAction action;
  } const cases[] = {
      {"", EntryAction::Continue},
      {"/t", EntryAction::Continue},
      {"/s", EntryAction::Continue},
      {"/U", EntryAction::Continue},  // upper-case U is not the uninstaller
      {"/p 1234", EntryAction::Exit},
      {"/P", EntryAction::Exit},
      {"/uninstall", EntryAction::Uninstall},
      {"/up", EntryAction::Uninstall},
      {"/pu", EntryAction::Exit},
      {"/c:1234 -x happy", EntryAction::Exit},  // letters inside longer arguments count
      {"-root", EntryAction::Continue},
      {"-window-id 0x1a00007", EntryAction::Continue},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanEntryArguments(c.args), c.action) << c.args;
}

// Without a switch the mode is Config; a switch with an unknown letter, or none, gives Saver. The
// number after "-window-id" is not read as a parent here. An unterminated quote swallows the rest
// of the line, so its "/t" is not seen, and a number too large for 64 bits is capped at
// UINT64_MAX.
TEST(ModeParser, SwitchLetterAndParentWindow) {
  struct Case {
    const char* line;
    RunMode mode;
    uint64_t parent;
  } const cases[] = {
      {"veldaris", RunMode::Config, 0},
      {"veldaris /t", RunMode::Viewer, 0},
      {"veldaris -T", RunMode::Viewer, 0},
      {"veldaris /s", RunMode::Saver, 0},
      {"veldaris /S", RunMode::Saver, 0},
      {"veldaris /x", RunMode::Saver, 0},
      {"veldaris /U", RunMode::Saver, 0},
      {"veldaris /c:1234", RunMode::Config, 1234},
      {"veldaris /C", RunMode::Config, 0},
      {"veldaris /a 5678", RunMode::ChangePassword, 5678},
      {"veldaris /p 99", RunMode::Preview, 99},
      {"veldaris /", RunMode::Saver, 0},
      {"veldaris -root", RunMode::Saver, 0},
      {"veldaris -window-id 0x1a00007", RunMode::Saver, 0},
      {"veldaris no switch here", RunMode::Config, 0},
      // The quoted program name may hold blanks, slashes and dashes; they are skipped.
      {"\"/opt/my apps/pro-gram/veldaris\" /t", RunMode::Viewer, 0},
      {"\"/opt/my apps/pro-gram/veldaris\"", RunMode::Config, 0},
      {"\"/opt/unterminated /t", RunMode::Config, 0},
      {"/usr/bin/veldaris /s", RunMode::Saver, 0},
      {"veldaris /c:99999999999999999999999999", RunMode::Config, UINT64_MAX},
  };
  for (const Case& c : cases) {
    const ParsedMode parsed = ParseMode(c.line);
    EXPECT_EQ(parsed.mode, c.mode) << c.line;
    EXPECT_EQ(parsed.parentWindow, c.parent) << c.line;
  }
}

// The quotes let ParseMode() skip a path such as "/opt/p-dir with/veldaris", whose dash could
// otherwise pass for a switch. JoinArguments() leaves out argv[0], the program name.
TEST(ModeParser, ProgramPathIsQuotedOnlyWhenItHasBlanks) {
  EXPECT_EQ(FullCommandLine("/usr/bin/veldaris", "/s"), "/usr/bin/veldaris /s");
  EXPECT_EQ(FullCommandLine("/opt/a b/veldaris", "/t"), "\"/opt/a b/veldaris\" /t");
  EXPECT_EQ(ParseMode(FullCommandLine("/opt/p-dir with/veldaris", "/t")).mode, RunMode::Viewer);
  const char* argv[] = {"veldaris", "-window-id", "0x10"};
  EXPECT_EQ(JoinArguments(3, argv), "-window-id 0x10");
}

// The second argument is the value from the host's environment, null if unset. A number after
// "-window-id" wins over it, in decimal or hexadecimal; "-root" or a missing number falls back to
// it. Malformed numbers give 0, and so does one beyond 64 bits, unlike the capping in ParseMode().
TEST(HostWindow, FromArgumentsOrHostEnvironment) {
  EXPECT_EQ(HostWindowFromArguments("-window-id 0x1a00007", nullptr), 0x1a00007u);
  EXPECT_EQ(HostWindowFromArguments("-window-id 4242", "0x99"), 4242u);
  EXPECT_EQ(HostWindowFromArguments("-root", "0x99"), 0x99u);
  EXPECT_EQ(HostWindowFromArguments("-root", nullptr), 0u);
  EXPECT_EQ(HostWindowFromArguments("/s", "0x99"), 0u);  // a plain /s opens its own windows
  EXPECT_EQ(HostWindowFromArguments("-window-id", "0x99"), 0x99u);
  EXPECT_EQ(HostWindowFromArguments("-window-id zz", nullptr), 0u);
  EXPECT_EQ(HostWindowFromArguments("-window-id 0x", nullptr), 0u);
  EXPECT_EQ(HostWindowFromArguments("-window-id 0xFFFFFFFFFFFFFFFFFF", nullptr), 0u);
}

// Hands its message boxes to the test when the entry drops it.
class ReportingWindows : public os::FakeWindowSystem {
 public:
  explicit ReportingWindows(std::vector<os::ShownMessageBox>* out) : out_(out) {}
  // The derived destructor runs before the base part is destroyed, so the recorded boxes can still
  // be read. The target vector must outlive this object.
  ~ReportingWindows() override { *out_ = MessageBoxes(); }

 private:
  std::vector<os::ShownMessageBox>* out_;
};

TEST(ProgramEntry, WithoutTheGraphicsLibraryOnlyTheDirectXMessageShows) {
  struct Case {
    const char* args;
    bool message;  // else the entry ends before probing
    int uninstalls;
  } const cases[] = {
      {"", true, 0},        {"/t", true, 0},          {"/s", true, 0},     {"/c:1234", true, 0},
      {"/a 5678", true, 0}, {"/uninstall", false, 1}, {"/p 99", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::vector<os::ShownMessageBox> boxes;
    std::vector<std::string> probed;
    int uninstalls = 0, graphicsMade = 0;
    EntryPlatform platform;
    // The entry owns the window system it is given, so the test cannot ask it for boxes
    // afterwards; they reach `boxes` when it is destroyed.
    platform.createWindowSystem = [&]() -> std::unique_ptr<os::WindowSystem> {
      return std::make_unique<ReportingWindows>(&boxes);
    };
    platform.createGraphics = [&]() -> std::unique_ptr<gfx::System> {
      ++graphicsMade;
      return nullptr;
    };
    platform.libraryAvailable = [&](const std::string& name) {
      probed.push_back(name);
      return false;
    };
    platform.hooks.uninstallDialog = [&](os::WindowSystem&) { ++uninstalls; };
    // The result is 0 in every case, even when the library is missing, so the message box is the
    // sole sign of that failure.
    EXPECT_EQ(ProgramMain("/usr/bin/veldaris", c.args, std::move(platform)), 0);
    EXPECT_EQ(graphicsMade, 0);
    EXPECT_EQ(uninstalls, c.uninstalls);
    if (!c.message) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(probed.empty());
      continue;
    }
    // A single failed probe settles it: no other library name is tried.
    EXPECT_EQ(probed, std::vector<std::string>{"D3D8.DLL"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "At least DirectX 8.0 is required to run this program,please install the latest DirectX,you can get it "
              "free from most download sites");
    EXPECT_EQ(boxes[0].caption, "dx");
    EXPECT_EQ(boxes[0].owner, 0u);
    EXPECT_EQ(boxes[0].flags, static_cast<uint32_t>(os::MB_OK));
  }
}

}  // namespace
}  // namespace shell
