/*
 * Runs the Display Settings dialog on a headless host against one made-up adapter, and checks both
 * what the controls show and what is left in the adapter afterwards. A test adjusts the fixture's
 * data, then passes Run a script that plays the user. The dialog works on the fixture's own
 * vectors through pointers, so choices appear there while it is still open, and Cancel has to undo
 * them. The last test needs no dialog: it calls the functions that pick the help and rendering
 * texts directly.
 */
#include <gtest/gtest.h>

#include "platform/dialog/HeadlessDialogHost.h"
#include "resources-data/dialogs/DialogResources.h"
#include "shell/ErrorTable.h"
#include "shell/settings/DisplaySettingsDialog.h"

namespace {

namespace ids = dialog::resources::display_settings;
using shell::AdapterInfo;
using shell::MonitorInfo;

shell::ModeInfo Mode(uint32_t w, uint32_t h, gfx::Format f) { return {w, h, f, 0, gfx::Format::Unknown}; }

struct DisplaySettings : ::testing::Test {
  std::vector<MonitorInfo> monitors;
  std::vector<AdapterInfo> adapters;
  bool allScreensSame = false;
  dialog::HeadlessDialogHost host;

  void SetUp() override {
    // The monitor and the adapter refer to each other by index 0, so both must stay first in their
    // vectors. The handle must not be zero, because a monitor without one gets the help text for a
    // missing adapter, 2206.
    MonitorInfo m;
    m.adapterName = "Test Adapter";
    m.handle = 7;
    m.adapter = 0;
    monitors.push_back(m);
    AdapterInfo a;
    a.monitor = 0;
    a.hardwarePresent = a.hardwareUsable = true;
    a.softwarePresent = a.softwareUsable = true;
    shell::DeviceInfo hal;
    hal.type = gfx::DeviceType::Hal;
    // The hardware and software devices have different mode lists, so the combo box shows which
    // device is in use.
    hal.modes = {Mode(640, 480, gfx::Format::R5G6B5), Mode(800, 600, gfx::Format::X8R8G8B8),
                 Mode(1024, 768, gfx::Format::R8G8B8)};
    shell::DeviceInfo sw;
    sw.type = gfx::DeviceType::Sw;
    sw.modes = {Mode(640, 480, gfx::Format::X1R5G5B5)};
    a.devices = {hal, sw};
    adapters.push_back(a);
  }
  // Queues the script first, since the dialog runs to its end inside the call below. The result is
  // the id of the button that closed it.
  intptr_t Run(dialog::HeadlessDialogHost::DialogScript script) {
    host.ScriptDialog(dialog::resources::kDisplaySettings, std::move(script));
    return shell::RunDisplaySettingsDialog(host, {&monitors, &adapters, &allScreensSame, 0}, 0);
  }
  static std::vector<std::string> Modes(const dialog::HeadlessDialog& d) {
    std::vector<std::string> rows;
    for (int i = 0; i < d.ComboCount(ids::kModes); ++i) rows.push_back(d.ComboText(ids::kModes, i));
    return rows;
  }
};

TEST_F(DisplaySettings, ShowsTheAdapterItsRenderingAndItsModes) {
  adapters[0].preferredWidth = 800;
  adapters[0].preferredHeight = 600;
  adapters[0].preferredFormat = gfx::Format::X8R8G8B8;
  Run([](dialog::HeadlessDialog& d) {
    EXPECT_EQ(d.GetText(ids::kAdapterName, 255), "Test Adapter");
    EXPECT_EQ(d.GetText(ids::kRendering, 255), "The application can use hardware 3D rendering on this monitor.");
    EXPECT_TRUE(d.IsControlEnabled(ids::kDisableHardware));
    EXPECT_FALSE(d.IsButtonChecked(ids::kDisableHardware));
    // Rows follow the device's mode order after "Automatic". R8G8B8 is listed as 32 bit color,
    // just like X8R8G8B8.
    EXPECT_EQ(Modes(d), (std::vector<std::string>{"Automatic", "640 by 480, 16 bit color", "800 by 600, 32 bit color",
                                                  "1024 by 768, 32 bit color"}));
    // "Automatic" takes row 0, so a mode's row is its index plus one: 800 by 600 is modes[1] and
    // shows as row 2.
    EXPECT_EQ(d.ComboSelection(ids::kModes), 2);
    d.Click(dialog::IDOK);
  });
}

TEST_F(DisplaySettings, ChoosingAModeOrAutomaticSetsThePreferredMode) {
  EXPECT_EQ(Run([](dialog::HeadlessDialog& d) {
              EXPECT_EQ(d.ComboSelection(ids::kModes), 0);  // nothing preferred: "Automatic"
              d.SelectCombo(ids::kModes, 3);
              d.Click(dialog::IDOK);
            }),
            dialog::IDOK);
  // Row 3 is modes[2]. Width, height and format are all stored, since the size alone would not
  // tell two color depths apart.
  EXPECT_EQ(adapters[0].preferredWidth, 1024u);
  EXPECT_EQ(adapters[0].preferredHeight, 768u);
  EXPECT_EQ(adapters[0].preferredFormat, gfx::Format::R8G8B8);
  Run([](dialog::HeadlessDialog& d) {
    EXPECT_EQ(d.ComboSelection(ids::kModes), 3);
    d.SelectCombo(ids::kModes, 0);
    d.Click(dialog::IDOK);
  });
  // "Automatic" is stored as zero sizes and an unknown format, the same state the adapter started
  // in, so an earlier choice must be cleared in full.
  EXPECT_EQ(adapters[0].preferredWidth, 0u);
  EXPECT_EQ(adapters[0].preferredHeight, 0u);
  EXPECT_EQ(adapters[0].preferredFormat, gfx::Format::Unknown);
}

TEST_F(DisplaySettings, DisablingHardwareShowsTheSoftwareDeviceAndCancelRestoresEverything) {
  // This has to be a copy, because the dialog edits the original vector in place.
  const std::vector<AdapterInfo> before = adapters;
  allScreensSame = true;
  EXPECT_EQ(Run([this](dialog::HeadlessDialog& d) {
              d.Click(ids::kDisableHardware);
              // The click takes effect at once: the rendering text and the mode list below already
              // belong to the software device.
              EXPECT_TRUE(adapters[0].disableHardware);
              EXPECT_EQ(d.GetText(ids::kRendering, 255),
                        "The application can use software 3D rendering on this monitor.");
              EXPECT_EQ(Modes(d), (std::vector<std::string>{"Automatic", "640 by 480, 16 bit color"}));
              d.SelectCombo(ids::kModes, 1);
              EXPECT_EQ(adapters[0].preferredWidth, 640u);
              // The flag changes while the dialog is open. Cancel must bring back the value it had
              // at opening, so it ends up true again.
              allScreensSame = false;
              d.Click(dialog::IDCANCEL);
            }),
            dialog::IDCANCEL);
  EXPECT_FALSE(adapters[0].disableHardware);
  EXPECT_EQ(adapters[0].preferredWidth, before[0].preferredWidth);
  EXPECT_EQ(adapters[0].preferredFormat, before[0].preferredFormat);
  EXPECT_TRUE(allScreensSame);
}

TEST_F(DisplaySettings, HelpShowsTheTextForTheAdapterState) {
  // Hardware is still present but not usable, and software is usable, which selects help text
  // 2201. With no usable hardware there is nothing to disable, so the checkbox is greyed out.
  adapters[0].hardwareUsable = false;
  Run([](dialog::HeadlessDialog& d) {
    EXPECT_FALSE(d.IsControlEnabled(ids::kDisableHardware));
    d.Click(ids::kHelp);
    d.Click(dialog::IDOK);
  });
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_EQ(host.MessageBoxes()[0].caption, "Test Adapter");
  EXPECT_EQ(host.MessageBoxes()[0].text, shell::ShellString(2201));
  // The mask keeps only the icon bits, so the button flags do not affect the comparison.
  EXPECT_EQ(host.MessageBoxes()[0].flags & 0xF0, dialog::MB_ICONINFORMATION);
}

TEST(DisplayHelpText, FollowsTheAdapterFlags) {
  struct Case {
    bool hwPresent, hwUsable, disabled, swPresent, swUsable;
    int help, rendering;
  };
  // Within a hardware state the help id steps up as software goes from usable to present only to
  // absent: 2204, 2205, 2206 without hardware, 2207 to 2209 when disabled, 2201 to 2203 when
  // unusable. Usable, enabled hardware gives 2200.
  const Case cases[] = {
      {false, false, false, true, true, 2204, 2211},   {false, false, false, true, false, 2205, 2212},
      {false, false, false, false, false, 2206, 2212}, {true, true, true, true, true, 2207, 2211},
      {true, true, true, true, false, 2208, 2212},     {true, true, true, false, false, 2209, 2212},
      {true, true, false, false, false, 2200, 2210},   {true, false, false, true, true, 2201, 2211},
      {true, false, false, true, false, 2202, 2212},   {true, false, false, false, false, 2203, 2212},
  };
  MonitorInfo attached;
  attached.handle = 1;
  for (const Case& c : cases) {
    AdapterInfo a;
    a.hardwarePresent = c.hwPresent;
    a.hardwareUsable = c.hwUsable;
    a.disableHardware = c.disabled;
    a.softwarePresent = c.swPresent;
    a.softwareUsable = c.swUsable;
    EXPECT_EQ(shell::DisplayHelpStringId(a, attached), c.help) << c.help;
    // Hardware that is usable and not disabled gives 2210, otherwise usable software gives 2211,
    // and 2212 is what remains. With hardware disabled and software present but unusable, the
    // result is 2212.
    EXPECT_EQ(shell::DisplayRenderingStringId(a), c.rendering) << c.help;
    // A missing monitor handle outranks every adapter flag, so even the row with working hardware
    // gives 2206.
    EXPECT_EQ(shell::DisplayHelpStringId(a, MonitorInfo{}), 2206) << c.help;  // no monitor handle
  }
}

}  // namespace
