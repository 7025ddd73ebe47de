// Adapter choice, display modes, per-screen registry values and the device texts.
#include <cmath>

#include "ShellFixture.h"

namespace shell {
namespace {

using gfx::DeviceType;
using gfx::Format;

// Starts the shell on synthetic adapters and checks which adapter, device and display mode it
// settles on, what it takes from the registry, and the texts it builds about a device. A scenario
// first sets its inputs: monitors, adapters, registry values, or a hook that decides whether
// device creation succeeds. Only then does it start the shell and read the outcome from the units,
// adapters and error code. Where one test holds several scenarios, Restart() separates them, and
// the inputs are changed between it and the next start.
TEST_F(ShellTest, SaverCoversEveryMonitorAndRendersTheFirstHardwareOne) {
  UseTwoMonitors();
  adapters = {gfx::MakeSyntheticAdapter("Left SW", 0x1001, DeviceType::Sw),
              gfx::MakeSyntheticAdapter("Right HAL", 0x1002, DeviceType::Hal)};
  StartWithUnits("veldaris /s");
  ASSERT_FALSE(app->HasError());
  const auto& monitors = app->Monitors();
  ASSERT_EQ(monitors.size(), 2u);
  // Each screen names its display device by the device's description and itself by its own.
  EXPECT_EQ(monitors[0].adapterName, "Left SW");
  EXPECT_EQ(monitors[0].monitorName, "Left");
  EXPECT_EQ(monitors[1].adapterName, "Right HAL");
  EXPECT_EQ(monitors[1].monitorName, "Right");
  // Both screens get a topmost window of their own, whether or not anything is rendered there. The
  // rectangle check covers the left and right edges, which is enough to tell two monitors side by
  // side apart.
  for (const MonitorInfo& m : monitors) {
    const os::WindowDesc* desc = W().Description(m.window);
    ASSERT_NE(desc, nullptr);
    EXPECT_TRUE(desc->topMost);
    EXPECT_EQ(W().GetWindowRect(m.window).left, m.screen.left);
    EXPECT_EQ(W().GetWindowRect(m.window).right, m.screen.right);
  }
  // Two monitors but a single render unit, so a unit's index is not a monitor's index: unit 0
  // belongs to monitor 1 here, and its device must draw into that monitor's window.
  ASSERT_EQ(app->Units().size(), 1u);
  EXPECT_EQ(app->Units()[0].monitor, 1);
  EXPECT_FALSE(app->Units()[0].params.windowed);
  EXPECT_EQ(app->Units()[0].params.deviceWindow, monitors[1].window);
  // The software adapter on the left was not picked, so its screen is marked to stay black.
  EXPECT_TRUE(app->Adapters()[0].leaveBlack);
}

// The first hardware adapter wins wherever it stands; without one the choice falls to the last
// software adapter. Software left and hardware right therefore gives 1, while hardware on both
// sides gives 0.
TEST_F(ShellTest, RenderedAdapterChoice) {
  struct Case {
    DeviceType left, right;
    int expected;
  } const cases[] = {
      {DeviceType::Hal, DeviceType::Hal, 0},
      {DeviceType::Sw, DeviceType::Hal, 1},
      {DeviceType::Hal, DeviceType::Sw, 0},
      {DeviceType::Sw, DeviceType::Sw, 1},  // no hardware: the last software one
  };
  for (const Case& c : cases) {
    Restart();
    UseTwoMonitors();
    // The adapters are put in place after Restart() and before Start(), so each row is judged by a
    // shell that has seen just its own pair.
    adapters = {gfx::MakeSyntheticAdapter("L", 0x1001, c.left), gfx::MakeSyntheticAdapter("R", 0x1002, c.right)};
    Start("veldaris /t");
    EXPECT_EQ(app->ChooseRenderedAdapter(), c.expected);
  }
  // An empty adapter list gives -1 instead of an index, and the start itself has already recorded
  // the error code.
  Restart();
  adapters.clear();
  Start("veldaris /t");
  EXPECT_EQ(app->ChooseRenderedAdapter(), -1);
  EXPECT_EQ(app->ErrorCode(), SAVER_E_NOCOMPATIBLEDEVICES);
}

TEST_F(ShellTest, FullScreenModeChoice) {
  // Hardware: the desktop mode; software: the smallest mode in 16 bits.
  StartWithUnits("veldaris /s");
  ASSERT_EQ(app->Units().size(), 1u);
  EXPECT_EQ(app->Units()[0].params.backBufferWidth, 1280u);
  EXPECT_EQ(app->Units()[0].params.backBufferFormat, Format::X8R8G8B8);

  Restart();
  // With a software device alone, speed matters more than the desktop size: the choice drops from
  // 1280 wide to 640x480 in 16 bits, and the depth buffer is 16 bits as well.
  adapters = {gfx::MakeSyntheticAdapter("SW", 0x1001, DeviceType::Sw)};
  StartWithUnits("veldaris /s");
  ASSERT_EQ(app->Units().size(), 1u);
  EXPECT_EQ(app->Units()[0].params.backBufferWidth, 640u);
  EXPECT_EQ(app->Units()[0].params.backBufferHeight, 480u);
  EXPECT_EQ(app->Units()[0].params.backBufferFormat, Format::R5G6B5);
  EXPECT_EQ(app->Units()[0].params.autoDepthStencilFormat, Format::D16);
}

TEST_F(ShellTest, PreferredModeFromTheRegistryAndItsFallback) {
  // Registry screens count from 1 while adapters count from 0, so "Screen 1" holds the values of
  // Adapters()[0].
  const std::string screen = std::string(kRegistryKey) + "\\Screen 1";
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Width", 800);
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Height", 600);
  // The format is stored as its plain numeric value. Width, height and format together name the
  // preferred mode.
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Format", static_cast<uint32_t>(Format::R5G6B5));
  StartWithUnits("veldaris /s");
  ASSERT_EQ(app->Units().size(), 1u);
  EXPECT_EQ(app->Units()[0].params.backBufferWidth, 800u);
  EXPECT_EQ(app->Units()[0].params.backBufferFormat, Format::R5G6B5);

  Restart();
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Width", 1600);  // no longer offered
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Height", 1200);
  // A stored mode that the adapter does not list is no error: the choice goes back to the desktop
  // mode, here 1280x1024.
  StartWithUnits("veldaris /s");
  ASSERT_EQ(app->Units().size(), 1u);
  EXPECT_EQ(app->Units()[0].params.backBufferWidth, 1280u);
  EXPECT_EQ(app->Units()[0].params.backBufferHeight, 1024u);
}

TEST_F(ShellTest, FailingModesStepDownToSmallerOnes) {
  // The hook has to be in place before the start, because the devices are created during
  // StartWithUnits(). Every mode wider than 800 is refused as if video memory had run out.
  configureSystem = [](gfx::RecordingSystem& s) {
    s.SetCreateHook([](const gfx::DeviceCreation& c) {
      return c.params.backBufferWidth > 800 ? gfx::kOutOfVideoMemory : gfx::kOk;
    });
  };
  StartWithUnits("veldaris /s");
  ASSERT_EQ(app->Units().size(), 1u);
  std::vector<std::pair<uint32_t, Format>> tried;
  // Creations() holds the refused attempts as well as the successful one, in order, so it shows
  // the whole path of the fallback.
  for (const gfx::DeviceCreation& c : system->Creations())
    tried.emplace_back(c.params.backBufferWidth, c.params.backBufferFormat);
  // Each size is tried in 32 bits and then in 16 before the next smaller one. The first 800-wide
  // attempt succeeds, so the list ends after five entries and 800 in 16 bits is never tried.
  const std::vector<std::pair<uint32_t, Format>> expected = {
      {1280, Format::X8R8G8B8}, {1280, Format::R5G6B5},  {1024, Format::X8R8G8B8},
      {1024, Format::R5G6B5},   {800, Format::X8R8G8B8},
  };
  EXPECT_EQ(tried, expected);

  Restart();
  configureSystem = [](gfx::RecordingSystem& s) {
    s.SetCreateHook([](const gfx::DeviceCreation&) { return gfx::kFail; });
  };
  // When every creation fails, the search must end by itself. Four sizes in two formats make the 8
  // attempts counted below, so no mode is tried twice.
  StartWithUnits("veldaris /s");
  EXPECT_TRUE(app->Units().empty());
  EXPECT_EQ(app->ErrorCode(), SAVER_E_CREATEDEVICE);
  EXPECT_EQ(system->Creations().size(), 8u);  // every mode once, then nothing is left
}

// The /t start asks for a window first. When that creation is refused, the same start goes on to a
// full-screen device, and both the unit's parameters and the shell's own FullScreen() must report
// the change.
TEST_F(ShellTest, WindowedDeviceFallsBackToFullScreen) {
  configureSystem = [](gfx::RecordingSystem& s) {
    s.SetCreateHook([](const gfx::DeviceCreation& c) { return c.params.windowed ? gfx::kFail : gfx::kOk; });
  };
  StartWithUnits("veldaris /t");
  ASSERT_EQ(app->Units().size(), 1u);
  EXPECT_FALSE(app->Units()[0].params.windowed);
  EXPECT_TRUE(app->FullScreen());
}

// The adapter is present but its one device is hardware, which the registry value rules out. The
// error is therefore a failed device creation, not the missing-adapter code that an empty adapter
// list gives.
TEST_F(ShellTest, DisabledHardwareWithoutSoftwareShowsTheError) {
  os::RegSetDword(os::RootKey::CurrentUser, std::string(kRegistryKey) + "\\Screen 1", "Disable Hardware", 1);
  StartWithUnits("veldaris /t");
  EXPECT_TRUE(app->Units().empty());
  EXPECT_TRUE(app->HasError());
  EXPECT_EQ(app->ErrorCode(), SAVER_E_CREATEDEVICE);
}

// Stored screen values belong to the adapter whose identity was saved with them. When the identity
// differs, a mode or a hardware switch meant for another card must not be applied, but leaving the
// screen black still makes sense.
TEST_F(ShellTest, ScreenValuesOfAnotherAdapterKeepOnlyLeaveBlack) {
  Start("veldaris /t");
  const std::string screen = std::string(kRegistryKey) + "\\Screen 1";
  // Sixteen equal bytes serve as an identity that is not the one of the synthetic adapter. The
  // values are written after Start(), so it is the explicit ReadScreenValues() below that picks
  // them up.
  os::RegSetBinary(os::RootKey::CurrentUser, screen, "Adapter ID", std::vector<uint8_t>(16, 0x5A));
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Leave Black", 1);
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Disable Hardware", 1);
  os::RegSetDword(os::RootKey::CurrentUser, screen, "Width", 800);
  os::RegSetDword(os::RootKey::CurrentUser, kRegistryKey, "AllScreensSame", 1);
  app->ReadScreenValues(kRegistryKey);
  AdapterInfo& adapter = app->Adapters()[0];
  EXPECT_TRUE(adapter.leaveBlack);
  EXPECT_FALSE(adapter.disableHardware);
  // A width of 0 means that no mode is preferred; the stored 800 was passed over.
  EXPECT_EQ(adapter.preferredWidth, 0u);
  // This value sits in the main key, not under "Screen 1", so the foreign identity does not affect
  // it.
  EXPECT_TRUE(app->AllScreensSame());

  // Written back, the values carry this adapter's identity and are read in full.
  adapter.preferredWidth = 1024;
  adapter.preferredHeight = 768;
  adapter.disableHardware = true;
  app->WriteScreenValues(kRegistryKey);
  // The identity has to survive the wipe below, because reading compares it with the stored one.
  // Everything else is cleared so that the values checked afterwards can only have come from the
  // registry.
  const AdapterGuid guid = adapter.guid;
  adapter = AdapterInfo{};
  adapter.guid = guid;
  app->ReadScreenValues(kRegistryKey);
  EXPECT_EQ(adapter.preferredWidth, 1024u);
  EXPECT_EQ(adapter.preferredHeight, 768u);
  EXPECT_TRUE(adapter.disableHardware);
}

// Walks one device down its whole mode list. Each call changes currentMode in place and returns
// true, until no smaller mode is left and it returns false.
TEST(StepDownMode, PrefersSameSizeIn16BitsThenTheLargestSmallerMode) {
  // An empty platform is enough here: stepping down works on the DeviceInfo passed in and needs no
  // windows or graphics.
  ShellPlatform none;
  CSaverShell shell(std::move(none));
  auto mode = [](uint32_t w, uint32_t h, Format f) { return ModeInfo{w, h, f, 0, Format::D16}; };
  DeviceInfo device;
  // The modes are unsorted on purpose, so the result has to come from comparing sizes and formats
  // and not from moving to a neighbouring index. The path through the indices is 4, 2, 3, 1, 0.
  device.modes = {mode(640, 480, Format::R5G6B5), mode(640, 480, Format::X8R8G8B8), mode(1024, 768, Format::R5G6B5),
                  mode(800, 600, Format::X8R8G8B8), mode(1024, 768, Format::X8R8G8B8)};
  device.currentMode = 4;
  ASSERT_TRUE(shell.StepDownMode(device));
  EXPECT_EQ(device.currentMode, 2);  // same size, 16 bits
  ASSERT_TRUE(shell.StepDownMode(device));
  EXPECT_EQ(device.currentMode, 3);  // largest smaller area, 32 bits preferred among equals
  ASSERT_TRUE(shell.StepDownMode(device));
  EXPECT_EQ(device.currentMode, 1);  // among smaller modes of equal area the 32-bit one
  ASSERT_TRUE(shell.StepDownMode(device));
  EXPECT_EQ(device.currentMode, 0);  // same size, 16 bits
  EXPECT_FALSE(shell.StepDownMode(device));
  device.currentMode = 0;
  // A list with a single 16-bit mode has neither a 16-bit twin nor a smaller size to offer.
  device.modes = {mode(640, 480, Format::R5G6B5)};
  EXPECT_FALSE(shell.StepDownMode(device));
}

TEST_F(ShellTest, DeviceDescriptionAndFrameStatistics) {
  StartWithUnits("veldaris /t");
  ASSERT_EQ(app->Units().size(), 1u);
  // The synthetic device has no vertex shaders, so the program asks for software processing.
  EXPECT_EQ(app->Units()[0].description, "HAL (sw vp): Synthetic HAL");

  Restart();
  // Reporting vertex shader support turns the text from "sw vp" to "hw vp".
  adapters[0].deviceTypes[0].caps.vertexShaderVersion = 0xFFFE0101;
  adapters[0].identifier.description = std::string(200, 'x');
  double now = 0;
  // The timer reads the local variable by reference, so assigning to now moves the shell's clock.
  AppTimer timer([&] { return now; });
  StartWithUnits("veldaris /t");
  app->SetAppTimer(&timer);
  // The text is cut to 89 characters in all. The prefix "HAL (hw vp): " takes 13 of them, which
  // leaves 76 of the 200 x's.
  EXPECT_EQ(app->Units()[0].description, "HAL (hw vp): " + std::string(89 - 13, 'x'));

  // Nine frames are counted at time 0 and the tenth at 2 s, so the rate becomes 10 / 2 = 5.00.
  for (int i = 0; i < 9; ++i) app->CountFrames();
  now = 2.0;
  app->CountFrames();  // ten frames in two seconds
  EXPECT_EQ(app->Units()[0].frameStats, "5.00 fps (1280x1024x32) (D16)");
}

TEST_F(ShellTest, FrameStatisticsOutliveTheRenderUnits) {
  double now = 0;
  AppTimer timer([&] { return now; });
  StartWithUnits("veldaris /t");
  app->SetAppTimer(&timer);
  // Bound as a reference, not copied: the string has to belong to the shell and not to a unit, or
  // it would dangle once the units are released.
  const std::string& stats = app->FrameStats();  // as a scene part holds it
  app->RunFrame();
  now = 2.0;
  // RunFrame() counts its own frame: two frames over two seconds give 1.00 fps.
  app->RunFrame();
  EXPECT_EQ(stats, "1.00 fps (1280x1024x32) (D16)");

  // Torn down (the next restore may never come): the text stays readable and keeps its value.
  app->ReleaseUnits();
  ASSERT_TRUE(app->Units().empty());
  EXPECT_EQ(stats, "1.00 fps (1280x1024x32) (D16)");
}

TEST_F(ShellTest, ProjectionSpansTheSmallerSideSymmetrically) {
  StartWithUnits("veldaris /t");
  // The projection takes its proportions from the selected unit's back buffer, so a unit is
  // selected first.
  app->SelectUnit(0);
  const Matrix4 p = app->ScreenProjection(1.0f, 100.0f);
  // The smaller side, 1024, spans a half-tangent of 0.5. The width gets 0.5 * 1280 / 1024 = 0.625,
  // and the matrix holds the reciprocals, 1.6 and 2.
  EXPECT_NEAR(p(0, 0), 2.0f * 1024 / 1280, 1e-4);  // horizontal half-tangent 0.625
  EXPECT_NEAR(p(1, 1), 2.0f, 1e-4);                // vertical half-tangent 0.5
  // Zero in both off-centre terms means that the view axis goes through the middle of the screen.
  EXPECT_NEAR(p(2, 0), 0.0f, 1e-6);
  EXPECT_NEAR(p(2, 1), 0.0f, 1e-6);
}

}  // namespace
}  // namespace shell
