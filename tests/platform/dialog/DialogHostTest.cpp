#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dialog/HeadlessDialogHost.h"
#include "resources-data/dialogs/DialogResources.h"

namespace {

using namespace dialog;

DialogTemplate SmallDialog(int id) {
  DialogTemplate t{id, "Small", 200, 100, {}};
  t.controls.push_back({10, ControlKind::kCheckBox, "Check", {0, 0, 80, 20}, 0});
  t.controls.push_back({11, ControlKind::kEdit, "", {0, 30, 80, 20}, 0});
  t.controls.push_back({12, ControlKind::kComboBox, "", {0, 60, 80, 20}, 0});
  t.controls.push_back({13, ControlKind::kRadioButton, "A", {100, 0, 40, 20}, 0});
  t.controls.push_back({14, ControlKind::kPushButton, "Go", {100, 30, 40, 20}, kStyleDisabled});
  t.controls.push_back({IDOK, ControlKind::kDefPushButton, "OK", {100, 60, 40, 20}, 0});
  return t;
}

// What a procedure saw, as short strings ("init 143", "notify 185 -202", "command 10 0").
struct Journal {
  std::vector<std::string> lines;
  Procedure For(intptr_t killActiveAnswer = 0) {
    return [this, killActiveAnswer](Dialog& d, const Message& m) -> intptr_t {
      const std::string who = std::to_string(d.TemplateId());
      if (m.message == WM_INITDIALOG) lines.push_back("init " + who);
      if (m.message == WM_NOTIFY) {
        lines.push_back("notify " + who + " " + std::to_string(m.code));
        if (m.code == PSN_KILLACTIVE) return killActiveAnswer;
      }
      if (m.message == WM_COMMAND) lines.push_back("command " + std::to_string(m.id) + " " + std::to_string(m.code));
      return 0;
    };
  }
};

TEST(PropertySheetProtocol, PagesAreInitialisedWhenFirstShownAndOkAppliesEveryShownPage) {
  DialogTemplate a = SmallDialog(143), b = SmallDialog(185), c = SmallDialog(300);
  Journal j;
  HeadlessDialogHost host;
  host.ScriptSheet([](HeadlessSheet& s) {
    s.SelectPage(1);
    s.SelectPage(0);
    s.PressOk();
  });
  PropertySheet sheet{"Sheet", {{&a, j.For()}, {&b, j.For()}, {&c, j.For()}}, false, 0};
  EXPECT_EQ(host.RunPropertySheet(sheet), 1);
  // Page 300 was never shown: no init, no apply.
  const std::vector<std::string> expected = {
      "init 143",        "notify 143 -200", "notify 143 -201", "init 185",        "notify 185 -200",
      "notify 185 -201", "notify 143 -200", "notify 143 -201", "notify 143 -202", "notify 185 -202",
  };
  EXPECT_EQ(j.lines, expected);
}

TEST(PropertySheetProtocol, CancelResetsShownPagesAndAnUnscriptedSheetIsCancelled) {
  DialogTemplate a = SmallDialog(143), b = SmallDialog(185);
  Journal j;
  HeadlessDialogHost host;
  PropertySheet sheet{"Sheet", {{&a, j.For()}, {&b, j.For()}}, false, 0};
  EXPECT_EQ(host.RunPropertySheet(sheet), 0);
  const std::vector<std::string> expected = {"init 143", "notify 143 -200", "notify 143 -203"};
  EXPECT_EQ(j.lines, expected);
}

TEST(PropertySheetProtocol, APageRefusingKillActiveKeepsItselfCurrentAndTheSheetOpen) {
  DialogTemplate a = SmallDialog(143), b = SmallDialog(185);
  Journal j;
  HeadlessDialogHost host;
  std::optional<int> afterOk;
  int pageAfterSelect = -1;
  host.ScriptSheet([&](HeadlessSheet& s) {
    s.SelectPage(1);
    pageAfterSelect = s.CurrentPage();
    s.PressOk();
    afterOk = s.Result();
  });
  PropertySheet sheet{"Sheet", {{&a, j.For(1)}, {&b, j.For()}}, false, 0};
  EXPECT_EQ(host.RunPropertySheet(sheet), 0);  // left open by the page, then cancelled
  EXPECT_EQ(pageAfterSelect, 0);
  ASSERT_TRUE(afterOk.has_value());
  EXPECT_EQ(*afterOk, -1);
}

TEST(HeadlessDialog, UserActionsChangeTheControlThenReportToTheProcedure) {
  DialogTemplate t = SmallDialog(50);
  Journal j;
  HeadlessDialogHost host;
  bool checkedWhenReported = false;
  Procedure proc = [&](Dialog& d, const Message& m) -> intptr_t {
    if (m.message == WM_COMMAND && m.id == 10) checkedWhenReported = d.IsButtonChecked(10);
    return j.For()(d, m);
  };
  host.ScriptDialog(50, [](HeadlessDialog& d) {
    d.SetTextLimit(11, 5);
    d.TypeText(11, "1234567");
    EXPECT_EQ(d.GetText(11, 255), "12345");
    EXPECT_EQ(d.GetText(11, 3), "123");
    d.Click(10);
    d.Click(14);  // disabled: nothing
    d.AddComboItem(12, "zero");
    const int row = d.AddComboItem(12, "one");
    d.SetComboItemData(12, row, 77);
    d.SelectCombo(12, row);
    EXPECT_EQ(d.ComboItemData(12, d.ComboSelection(12)), 77);
    d.Click(13);
    EXPECT_TRUE(d.IsButtonChecked(13));
    d.Click(IDOK);
  });
  EXPECT_EQ(host.RunModal(t, proc, 0), IDCANCEL);  // the procedure never calls End: cancelled
  EXPECT_TRUE(checkedWhenReported);
  const std::vector<std::string> expected = {"init 50",      "command 11 768", "command 10 0", "command 12 1",
                                             "command 13 0", "command 1 0",    "command 2 0"};
  EXPECT_EQ(j.lines, expected);
}

TEST(HeadlessDialog, EndReturnsTheProcedureResult) {
  DialogTemplate t = SmallDialog(51);
  HeadlessDialogHost host;
  host.ScriptDialog(51, [](HeadlessDialog& d) { d.Click(IDOK); });
  Procedure proc = [](Dialog& d, const Message& m) -> intptr_t {
    if (m.message == WM_COMMAND && m.id == IDOK) d.End(42);
    return 0;
  };
  EXPECT_EQ(host.RunModal(t, proc, 0), 42);
  EXPECT_EQ(host.DialogsRun(), std::vector<int>{51});
}

TEST(HeadlessDialog, ListBoxKeepsRowsSelectionAndTopRow) {
  DialogTemplate t{60, "List", 100, 100, {{5, ControlKind::kListBox, "", {0, 0, 100, 100}, kStyleMultiSelect}}};
  HeadlessDialog d(t, nullptr, 1);
  for (const char* s : {"a", "b", "c", "d"}) d.AddListItem(5, s);
  d.InsertListItem(5, 1, "x");
  d.DeleteListItem(5, 3);
  ASSERT_EQ(d.ListCount(5), 4);
  EXPECT_EQ(d.ListText(5, 1), "x");
  EXPECT_EQ(d.ListText(5, 3), "d");
  d.SelectRows(5, {3, 0, 9});
  EXPECT_EQ(d.ListSelection(5, 256), (std::vector<int>{0, 3}));
  EXPECT_EQ(d.ListSelection(5, 1), (std::vector<int>{0}));
  d.SetListTopRow(5, 2);
  EXPECT_EQ(d.ListTopRow(5), 2);
  // Operations of another kind on the same id do nothing.
  EXPECT_EQ(d.AddComboItem(5, "no"), -1);
  EXPECT_EQ(d.ComboCount(5), 0);
}

TEST(HeadlessHost, ChoosersAnswerInOrderAndCancelWhenUnscripted) {
  HeadlessDialogHost host;
  host.AnswerColour(0x123456);
  host.AnswerColour(std::nullopt);
  uint32_t colour = 0xABCDEF;
  EXPECT_TRUE(host.ChooseColour(0, &colour));
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_FALSE(host.ChooseColour(0, &colour));
  EXPECT_EQ(host.LastColourShown(), 0x123456u);
  EXPECT_FALSE(host.ChooseColour(0, &colour));
  EXPECT_EQ(colour, 0x123456u);
  std::string folder = "unchanged";
  EXPECT_FALSE(host.ChooseFolder(0, "select directory", &folder));
  EXPECT_EQ(folder, "unchanged");
}

// Every template: ids unique, controls inside the client area, and no two controls that are not
// group boxes overlapping (overlaps hide one of them on screen).
TEST(DialogResources, TemplatesAreLaidOutInsideTheirAreaWithoutOverlaps) {
  for (int id : {resources::kGlobePage, resources::kThemeName, resources::kMusicPage, resources::kDisplaySettings}) {
    SCOPED_TRACE(id);
    const DialogTemplate* t = resources::Find(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, id);
    std::set<int> ids;
    std::vector<const ControlTemplate*> visible;
    for (const ControlTemplate& c : t->controls) {
      if (c.id != -1) {
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
      }
      if (c.style & kStyleHidden) continue;
      EXPECT_GE(c.rect.x, 0) << c.text;
      EXPECT_GE(c.rect.y, 0) << c.text;
      EXPECT_LE(c.rect.x + c.rect.width, t->width) << c.id << " " << c.text;
      EXPECT_LE(c.rect.y + c.rect.height, t->height) << c.id << " " << c.text;
      if (c.kind != ControlKind::kGroupBox) visible.push_back(&c);
    }
    for (size_t i = 0; i < visible.size(); ++i)
      for (size_t k = i + 1; k < visible.size(); ++k) {
        const ControlRect& a = visible[i]->rect;
        const ControlRect& b = visible[k]->rect;
        const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        EXPECT_FALSE(overlap) << visible[i]->id << " '" << visible[i]->text << "' and " << visible[k]->id << " '"
                              << visible[k]->text << "'";
      }
  }
  EXPECT_EQ(resources::Find(175), nullptr);
}

TEST(DialogResources, TextsTheProceduresShowAreInTheTemplates) {
  const DialogTemplate* display = resources::Find(resources::kDisplaySettings);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->caption, "Display Settings");
  EXPECT_EQ(display->Find(resources::display_settings::kAutomatic)->text, "Automatic");
  EXPECT_EQ(display->Find(resources::display_settings::kModeFormat)->text, "%d by %d, %d bit color");
  EXPECT_EQ(display->Find(resources::display_settings::kDisableHardware)->text, "&Disable hardware 3D rendering");
  EXPECT_EQ(display->Find(resources::display_settings::kNote)->text,
            "Note: The setting will take effect for screensaver only");
  EXPECT_EQ(resources::Find(resources::kGlobePage)->caption, "Veldaris");
  EXPECT_EQ(resources::Find(resources::kMusicPage)->caption, "Mp3player");
  EXPECT_EQ(resources::Find(resources::kThemeName)->caption, "Theme Name");
  for (int k = 0; k < 18; ++k)
    EXPECT_EQ(resources::Find(resources::kGlobePage)->Find(resources::globe_page::kFirstColour + k)->kind,
              ControlKind::kColourButton);
}

}  // namespace
