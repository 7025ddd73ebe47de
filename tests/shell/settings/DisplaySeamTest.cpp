// The Display Settings dialog through the application, as the globe page's button reaches it:
// OK writes the screen values to the registry, Cancel writes nothing.
#include <gtest/gtest.h>

#include "platform/dialog/HeadlessDialogHost.h"
#include "resources-data/dialogs/DialogResources.h"
#include "shell/SaverShell.h"
#include "shell/settings/DialogSeams.h"
#include "tests/shell/ShellFixture.h"

namespace shell {
namespace {

namespace ids = dialog::resources::display_settings;

class DisplaySeam : public ShellTest {
 protected:
  dialog::HeadlessDialogHost host;
  void SetUp() override {
    ShellTest::SetUp();
    // The hooks must be filled before Start, which copies them into the platform it hands to the
    // application. The seam returns this fixture's host by reference, so scripts set later still
    // reach the dialog.
    FillDialogSeams(hooks, [this]() -> dialog::DialogHost& { return host; });
    Start("veldaris /c");
  }
  static std::string Screen1() { return std::string(kRegistryKey) + "\\Screen 1"; }
};

TEST_F(DisplaySeam, OkWritesTheScreenValuesAndCancelWritesNothing) {
  host.ScriptDialog(dialog::resources::kDisplaySettings, [](dialog::HeadlessDialog& d) {
    d.SelectCombo(ids::kModes, 1);
    d.Click(dialog::IDCANCEL);
  });
  SaverSettingsCommand(0, 0);
  ASSERT_EQ(host.DialogsRun(), std::vector<int>{dialog::resources::kDisplaySettings});
  uint32_t unused = 0;
  // The mode was selected before Cancel, so both places are checked: no Width was stored, and the
  // adapter's preferred width is back at 0.
  EXPECT_FALSE(os::RegQueryDword(os::RootKey::CurrentUser, Screen1(), "Width", &unused));
  EXPECT_EQ(app->Adapters()[0].preferredWidth, 0u);

  uint32_t chosenWidth = 0;
  host.ScriptDialog(dialog::resources::kDisplaySettings, [&](dialog::HeadlessDialog& d) {
    // Row 1 has to exist before it can be selected.
    ASSERT_GE(d.ComboCount(ids::kModes), 2);
    d.SelectCombo(ids::kModes, 1);
    // Selecting a row changes the adapter at once, so the width can be read while the dialog is
    // still open.
    chosenWidth = app->Adapters()[0].preferredWidth;
    d.Click(dialog::IDOK);
  });
  SaverSettingsCommand(0, 0);
  // A zero here would mean that the script never ran or that the selection had no effect, and the
  // registry comparison below would prove nothing.
  ASSERT_NE(chosenWidth, 0u);
  uint32_t width = 0;
  ASSERT_TRUE(os::RegQueryDword(os::RootKey::CurrentUser, Screen1(), "Width", &width));
  EXPECT_EQ(width, chosenWidth);
}

}  // namespace
}  // namespace shell
