// The Qt host and the headless host answer the same control operations alike, and report the
// same messages for the same user actions: page procedures tested headless then behave the same
// on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "PrivateXvfb.h"
#include "platform/dialog/HeadlessDialogHost.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/dialogs/QtDialogHost.h"

namespace {

using namespace dialog;

// Ids 10 to 19 and IDOK are the contract with Exercise and with the clicks in the test, which
// address controls by these numbers. Changing an id or a kind here means changing the calls there
// as well.
DialogTemplate Controls() {
  DialogTemplate t{70, "Controls", 400, 300, {}};
  auto add = [&](int id, ControlKind kind, const char* text, int x, int y, int w, int h, uint32_t style = 0) {
    t.controls.push_back({id, kind, text, {x, y, w, h}, style});
  };
  add(10, ControlKind::kCheckBox, "&Check", 10, 10, 120, 22);
  add(11, ControlKind::kRadioButton, "One", 10, 40, 80, 22);
  add(12, ControlKind::kRadioButton, "Two", 100, 40, 80, 22);
  add(13, ControlKind::kEdit, "start", 10, 70, 120, 26);
  add(14, ControlKind::kStatic, "Label", 140, 70, 120, 22);
  add(15, ControlKind::kComboBox, "", 10, 100, 200, 28);
  add(16, ControlKind::kListBox, "", 10, 135, 200, 120, kStyleMultiSelect);
  add(17, ControlKind::kTrackBar, "", 220, 100, 160, 30, kStyleTicks);
  // Starts disabled so that Exercise can read the state both before and after EnableControl.
  add(18, ControlKind::kPushButton, "Push", 220, 140, 100, 28, kStyleDisabled);
  add(19, ControlKind::kColourButton, "", 220, 180, 40, 20);
  add(IDOK, ControlKind::kDefPushButton, "OK", 290, 260, 100, 28);
  return t;
}

// Every operation, and what reads back after it.
std::vector<std::string> Exercise(Dialog& d) {
  // The steps share one dialog, so each entry depends on the calls before it. The log fixes no
  // expected values: the two hosts' logs are compared as a whole, and the label in front of "="
  // shows which operation differed.
  std::vector<std::string> log;
  auto note = [&](const std::string& what, const std::string& value) { log.push_back(what + "=" + value); };
  auto num = [](intptr_t v) { return std::to_string(v); };
  note("edit", d.GetText(13, 255));
  note("label", d.GetText(14, 255));
  note("push enabled", num(d.IsControlEnabled(18)));
  d.EnableControl(18, true);
  note("push enabled after", num(d.IsControlEnabled(18)));
  d.CheckButton(10, true);
  note("check", num(d.IsButtonChecked(10)));
  d.CheckRadioButton(11, 12, 12);
  note("radios", num(d.IsButtonChecked(11)) + num(d.IsButtonChecked(12)));
  d.CheckButton(18, true);  // not a check box
  note("push checked", num(d.IsButtonChecked(18)));
  d.SetText(13, "1234567");
  note("edit set", d.GetText(13, 255));
  note("edit short", d.GetText(13, 3));
  // The limit of 5 is set while the field already holds 7 characters, so the next entry shows what
  // becomes of text that is already too long.
  d.SetTextLimit(13, 5);
  note("edit limited", d.GetText(13, 255));
  d.SetText(14, "Other");
  note("label set", d.GetText(14, 255));
  d.SetTrackRange(17, 1, 100);
  d.SetTrackPosition(17, 40);
  note("track", num(d.TrackPosition(17)));
  // 500 lies beyond the range 1 to 100 set above, so the entry records how the host treats a
  // position past the end.
  d.SetTrackPosition(17, 500);
  note("track high", num(d.TrackPosition(17)));
  d.SetTrackPageSize(17, 20);
  d.SetTrackLineSize(17, 1);
  d.SetTrackTickFrequency(17, 20);
  note("combo empty", num(d.ComboSelection(15)) + " " + num(d.ComboCount(15)));
  note("row", num(d.AddComboItem(15, "zero")));
  note("row", num(d.AddComboItem(15, "one")));
  note("combo after adds", num(d.ComboSelection(15)));
  d.SetComboItemData(15, 1, 99);
  d.SetComboSelection(15, 1);
  note("combo", num(d.ComboSelection(15)) + " " + num(d.ComboItemData(15, 1)) + " " + d.ComboText(15, 1));
  // Row 7 does not exist, as the combo box holds two rows; the earlier selection of row 1 makes a
  // kept selection distinguishable from a cleared one.
  d.SetComboSelection(15, 7);
  note("combo out of range", num(d.ComboSelection(15)));
  d.ResetCombo(15);
  note("combo reset", num(d.ComboCount(15)) + " " + num(d.ComboSelection(15)));
  for (const char* s : {"a", "b", "c", "d"}) d.AddListItem(16, s);
  // Rows count from 0: a b c d becomes a x b c d, and deleting row 4 removes d. The entry then
  // reads 4axc: four rows, then rows 0, 1 and 3.
  d.InsertListItem(16, 1, "x");
  d.DeleteListItem(16, 4);
  note("list", num(d.ListCount(16)) + d.ListText(16, 0) + d.ListText(16, 1) + d.ListText(16, 3));
  d.SetListSelected(16, 0, true);
  d.SetListSelected(16, 2, true);
  auto sel = d.ListSelection(16, 256);
  // The rows are read only when exactly two came back, so a wrong count ends up in the log instead
  // of indexing past the end.
  note("list selection", num(sel.size()) + (sel.size() == 2 ? num(sel[0]) + num(sel[1]) : ""));
  note("list selection capped", num(d.ListSelection(16, 1).size()));
  // Row -1 stands for all the rows, so the count should be the full four.
  d.SetListSelected(16, -1, true);
  note("all selected", num(d.ListSelection(16, 256).size()));
  d.SetListHorizontalExtent(16, 500);
  note("extent", num(d.ListHorizontalExtent(16)));
  // Each call names a control of another kind: a combo call on the list box, a list call on the
  // combo box and a track bar call on the edit field.
  note("wrong kind", num(d.AddComboItem(16, "no")) + num(d.ListCount(15)) + num(d.TrackPosition(13)));
  return log;
}

struct Recorder {
  std::vector<std::string> ops, messages;
  // The procedure captures this, so the Recorder must outlive the RunModal call that uses it.
  Procedure Proc() {
    return [this](Dialog& d, const Message& m) -> intptr_t {
      if (m.message == WM_INITDIALOG) ops = Exercise(d);
      if (m.message == WM_COMMAND) {
        // The checked state is read while the message is being handled, so a host that notified
        // before updating the button would give a different string.
        messages.push_back(std::to_string(m.id) + ":" + std::to_string(m.code) + " checked " +
                           std::to_string(d.IsButtonChecked(m.id)));
        if (m.id == IDOK) d.End(7);
      }
      return 0;
    };
  }
};

TEST(DialogHostConformance, QtAndHeadlessHostsAgree) {
  // Declared before the window system and the hosts, so it is destroyed after them and the X
  // server outlives its clients.
  std::unique_ptr<testsupport::PrivateXvfb> xvfb;
  if (!std::getenv("DISPLAY")) {
    if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    xvfb = std::make_unique<testsupport::PrivateXvfb>(std::vector<std::string>{"800x600x24"});
    if (xvfb->Display().empty()) GTEST_SKIP() << "no free X display";
    setenv("DISPLAY", xvfb->Display().c_str(), 1);
  }
  const auto runtime = std::filesystem::temp_directory_path() / ("veldaris-dialog-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // The environment has to be complete before CreateQtWindowSystem, because Qt picks its platform
  // plugin when the application object is built.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("VELDARIS_NO_DIALOGS");
  // QApplication keeps references to argc and argv, so they need storage that outlasts this
  // function's locals.
  static int argc = 1;
  static char name[] = "dialog_tests";
  static char* argv[] = {name, nullptr};
  auto windows = platform::CreateQtWindowSystem(argc, argv);
  ASSERT_NE(windows, nullptr);

  const DialogTemplate t = Controls();
  Recorder headless;
  HeadlessDialogHost fake;
  // Same actions as the mouse and key events below. Exercise left box 10 checked and radio 12
  // chosen, so the first two clicks both change something.
  fake.ScriptDialog(70, [](HeadlessDialog& d) {
    d.Click(10);
    d.Click(11);
    d.Click(IDOK);
  });
  EXPECT_EQ(fake.RunModal(t, headless.Proc(), 0), 7);

  Recorder qt;
  auto host = platform::CreateQtDialogHost([](QWidget* shown) {
    // On the indicator, at the left end of each button.
    QTest::mouseClick(shown->findChild<QCheckBox*>("control10"), Qt::LeftButton, {}, QPoint(8, 11));
    // Widgets are found by object name, "control" plus the id. The height of 22 puts y = 11 at
    // mid-height.
    QTest::mouseClick(shown->findChild<QRadioButton*>("control11"), Qt::LeftButton, {}, QPoint(8, 11));
    QTest::keyClick(shown, Qt::Key_Return);  // the default button
  });
  EXPECT_EQ(host->RunModal(t, qt.Proc(), 0), 7);

  EXPECT_EQ(qt.ops, headless.ops);
  EXPECT_EQ(qt.messages, headless.messages);
  // One message for each of the three actions, which leaves no room for commands caused by
  // Exercise's own calls.
  EXPECT_EQ(headless.messages.size(), 3u);
  std::filesystem::remove_all(runtime);
}

}  // namespace
