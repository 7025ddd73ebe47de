/*
 * Drives the globe settings page through a headless dialog and checks that its controls, the main
 * record and the stored themes agree. A page test prepares a ConfigGlobe, opens the page so that
 * WM_INITDIALOG fills the controls, acts on them as a user would, then reads back the
 * configuration or the controls. The tests of the stored form need no dialog: they save a
 * ConfigGlobe to bytes, in some cases patch or cut them, and load them into another one. Theme 0
 * stands for a random choice and named themes count from 1. The random generator is shared state,
 * so a test whose result depends on a draw seeds it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "globe/settings/ConfigGlobe.h"
#include "globe/settings/ConfigGlobePage.h"
#include "platform/base/Random.h"
#include "platform/dialog/HeadlessDialogHost.h"
#include "resources-data/dialogs/DialogResources.h"

namespace {

using globe::ConfigGlobe;
using globe::ConfigGlobePage;
namespace ids = dialog::resources::globe_page;
// Half-open byte range of a record that belongs to a theme.
constexpr size_t kB = ConfigGlobe::kThemeBegin, kE = ConfigGlobe::kThemeEnd;

// A record whose every page field has its own value, so a control filled from the wrong field
// shows.
void Distinct(ConfigGlobe& c, uint32_t salt) {
  // Value 2 shades the ocean but not the land, so the two check boxes must come up in different
  // states.
  c.Set(ConfigGlobe::kFlags, 2);
  // With salt 0, colour 3 is 0x010101 * 4 = 0x040404 and colour 17 is 0x121212. Salt 100 brings
  // the low byte to at most 18 + 100 = 118, so nothing carries into the other two.
  for (int k = 0; k < 18; ++k) c.SetColour(k, 0x010101u * uint32_t(k + 1) + salt);
  c.Set(ConfigGlobe::kLandOpacity, 11 + salt);
  c.Set(ConfigGlobe::kOceanOpacity, 22 + salt);
  c.Set(ConfigGlobe::kLineColour, 0x00AA55 + salt);
  c.Set(ConfigGlobe::kLineOpacity, 33 + salt);
  // Salt 100 gives 144 here and 155 for the speed, above the 100 at which both sliders end. A
  // slider check on such a record needs a field that still fits, such as the land opacity at 111.
  c.Set(ConfigGlobe::kAmplify, 44 + salt);
  c.Set(ConfigGlobe::kNear, 5000 + salt);
  c.Set(ConfigGlobe::kFar, 30000 + salt);
  c.Set(ConfigGlobe::kCameraMode, 2);
  c.Set(ConfigGlobe::kSpeed, 55 + salt);
}

// Bytes outside the theme range are ignored, so a main record can match a theme even where their
// other words differ.
bool SameTheme(const ConfigGlobe::Record& a, const ConfigGlobe::Record& b) {
  return std::memcmp(a.data() + kB, b.data() + kB, kE - kB) == 0;
}

// Member order matters: page is built from config and host, so both must be declared before it.
// The dialog uses the page's procedure, so it comes last and is destroyed first.
struct GlobePage : ::testing::Test {
  ConfigGlobe config;
  dialog::HeadlessDialogHost host;
  int displayDialogs = 0;
  ConfigGlobePage page{config, host, [this](dialog::WindowHandle) { ++displayDialogs; }};
  std::unique_ptr<dialog::HeadlessDialog> d;

  // Runs after config has been constructed, so the seed governs the draws made from the test body
  // onwards.
  void SetUp() override { base::SeedRandom(7); }
  // Prepare config before calling this, because the controls are filled by the WM_INITDIALOG sent
  // here. A second call destroys the earlier dialog and leaves references to it dangling.
  dialog::HeadlessDialog& Open() {
    d = std::make_unique<dialog::HeadlessDialog>(*dialog::resources::Find(dialog::resources::kGlobePage),
                                                 page.Procedure(), 0x77);
    dialog::Message init;
    init.message = dialog::WM_INITDIALOG;
    d->Send(init);
    return *d;
  }
  // Needs Open() first, since d is null until then.
  void Notify(int code) {
    dialog::Message m;
    m.message = dialog::WM_NOTIFY;
    m.id = 143;
    m.code = code;
    d->Send(m);
  }
  // Themes "A" (1) and "B" (2) with their own values; theme 1 current.
  void TwoThemes() {
    // SaveAs copies the main record into a new theme and makes that theme current, so refilling
    // the record afterwards leaves "A" as it was. Land opacity ends up as 111 in theme 1 and 11 in
    // theme 2.
    Distinct(config, 100);
    config.SaveAs("A");
    Distinct(config, 0);
    config.SaveAs("B");
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(config.SelectTheme(1));
  }
};

TEST_F(GlobePage, InitFillsEveryControlFromTheRecord) {
  Distinct(config, 0);
  config.SaveAs("Alpine");
  auto& p = Open();
  EXPECT_FALSE(p.IsButtonChecked(ids::kShadeLand));
  EXPECT_TRUE(p.IsButtonChecked(ids::kShadeOcean));
  struct Expect {
    int id, position, minimum, maximum, page, line, tick;
  };
  // The positions are the salt 0 values from Distinct, all different, so two swapped sliders would
  // fail.
  for (const Expect& e :
       {Expect{ids::kLineOpacity, 33, 0, 255, 20, 1, 40}, Expect{ids::kOceanOpacity, 22, 0, 255, 20, 1, 40},
        Expect{ids::kLandOpacity, 11, 0, 255, 20, 1, 40}, Expect{ids::kAmplify, 44, 1, 100, 20, 1, 20},
        Expect{ids::kSpeed, 55, 0, 100, 10, 1, 20}}) {
    SCOPED_TRACE(e.id);
    const auto t = p.Track(e.id);
    EXPECT_EQ(t.position, e.position);
    EXPECT_EQ(t.minimum, e.minimum);
    EXPECT_EQ(t.maximum, e.maximum);
    EXPECT_EQ(t.page, e.page);
    EXPECT_EQ(t.line, e.line);
    EXPECT_EQ(t.tick, e.tick);
  }
  EXPECT_FALSE(p.IsButtonChecked(ids::kCam1));
  EXPECT_TRUE(p.IsButtonChecked(ids::kCam2));
  EXPECT_FALSE(p.IsButtonChecked(ids::kCam3));
  EXPECT_EQ(p.GetText(ids::kNear, 255), "5000");
  EXPECT_EQ(p.GetText(ids::kFar, 255), "30000");
  EXPECT_EQ(p.TextLimit(ids::kNear), 5);
  EXPECT_EQ(p.TextLimit(ids::kFar), 5);
  ASSERT_EQ(p.ComboCount(ids::kTheme), 2);
  EXPECT_EQ(p.ComboText(ids::kTheme, 0), "  0  random");
  EXPECT_EQ(p.ComboText(ids::kTheme, 1), "  1  Alpine");
  EXPECT_EQ(p.ComboSelection(ids::kTheme), 1);
  // Each colour button must paint exactly one fill, in its own colour and as wide as its rectangle
  // in the dialog template.
  for (int k = 0; k < 18; ++k) {
    const auto fills = p.Draw(ids::kFirstColour + k);
    ASSERT_EQ(fills.size(), 1u) << k;
    EXPECT_EQ(fills[0].colorref, config.Colour(k)) << k;
    EXPECT_EQ(fills[0].rect.width, dialog::resources::Find(143)->Find(ids::kFirstColour + k)->rect.width);
  }
  EXPECT_EQ(p.Draw(ids::kLineColour).at(0).colorref, 0x00AA55u);
}

TEST_F(GlobePage, ApplyReadsTheControlsBackAndNeverSetsTheAbsentSwitches) {
  config.Set(ConfigGlobe::kReservedSwitch, 1);
  // Bit 4 has no check box. Both boxes start clear, the two clicks set 1 and 2, and Apply must
  // store 3 rather than 7.
  config.Set(ConfigGlobe::kFlags, 4);
  auto& p = Open();
  p.Click(ids::kShadeLand);
  p.Click(ids::kShadeOcean);
  p.DragTrack(ids::kLandOpacity, 17);
  p.DragTrack(ids::kOceanOpacity, 300);  // beyond the range: the slider stops at 255
  p.DragTrack(ids::kLineOpacity, 9);
  p.DragTrack(ids::kAmplify, 0);  // below the range: 1
  p.DragTrack(ids::kSpeed, 64);
  p.TypeText(ids::kNear, "123456");  // 5 characters fit
  p.TypeText(ids::kFar, "abc");
  p.Click(ids::kCam3);
  EXPECT_FALSE(p.IsButtonChecked(ids::kCam1));
  Notify(dialog::PSN_APPLY);
  EXPECT_EQ(config.Get(ConfigGlobe::kReservedSwitch), 0u);
  EXPECT_EQ(config.Get(ConfigGlobe::kFlags), 3u);
  EXPECT_EQ(config.Get(ConfigGlobe::kLandOpacity), 17u);
  EXPECT_EQ(config.Get(ConfigGlobe::kOceanOpacity), 255u);
  EXPECT_EQ(config.Get(ConfigGlobe::kLineOpacity), 9u);
  EXPECT_EQ(config.Get(ConfigGlobe::kAmplify), 1u);
  EXPECT_EQ(config.Get(ConfigGlobe::kSpeed), 64u);
  EXPECT_EQ(config.Get(ConfigGlobe::kNear), 12345u);
  EXPECT_EQ(config.Get(ConfigGlobe::kFar), 0u);
  EXPECT_EQ(config.Get(ConfigGlobe::kCameraMode), 3u);
  EXPECT_EQ(config.Get(ConfigGlobe::kState), 0u);
  Notify(dialog::PSN_RESET);
  EXPECT_EQ(config.Get(ConfigGlobe::kState), 1u);
}

// A sign is not accepted, a number too large for an int gives 0 instead of wrapping or stopping at
// the maximum, and leading zeros do not make it octal.
TEST(EditBoxNumber, ReadsLeadingDigitsAfterBlanks) {
  const std::pair<const char*, int> cases[] = {{"8000", 8000}, {"  12", 12}, {"12ab", 12},       {"abc", 0},
                                               {"", 0},        {"-5", 0},    {"99999999999", 0}, {"0025", 25}};
  for (const auto& [text, value] : cases) EXPECT_EQ(globe::EditBoxNumber(text), value) << text;
}

TEST_F(GlobePage, SwitchingThemesCopiesTheThemeBytesBothWays) {
  TwoThemes();
  // Copied before the page is used, as the reference for both directions of the switch.
  const ConfigGlobe::Record themeB = config.Theme(2);
  auto& p = Open();
  ASSERT_EQ(p.Track(ids::kLandOpacity).position, 111);
  p.DragTrack(ids::kLandOpacity, 77);
  p.SelectCombo(ids::kTheme, 2);
  // The edited values went into theme 1, theme 2's into the main record and onto the page.
  EXPECT_EQ(ConfigGlobe::Word(config.Theme(1), ConfigGlobe::kLandOpacity), 77u);
  EXPECT_TRUE(SameTheme(config.MainRecord(), themeB));
  EXPECT_EQ(config.CurrentTheme(), 2);
  EXPECT_EQ(config.ThemeCount(), 3);
  EXPECT_EQ(p.Track(ids::kLandOpacity).position, 11);
  EXPECT_EQ(p.ComboSelection(ids::kTheme), 2);
  p.SelectCombo(ids::kTheme, 1);
  EXPECT_TRUE(SameTheme(config.MainRecord(), config.Theme(1)));
  EXPECT_EQ(p.Track(ids::kLandOpacity).position, 77);
  // Leaving theme 2 stores the page's values back into it. Its salt 0 values fit every slider and
  // the five-character boxes, so the trip through the controls must not change a byte.
  EXPECT_TRUE(SameTheme(config.Theme(2), themeB));
}

TEST_F(GlobePage, SaveAsNamesANewThemeWithThePageValues) {
  TwoThemes();
  auto& p = Open();
  std::string proposed;
  // Scripted before the click because the name dialog runs inside it: proposed is already filled
  // when Click returns.
  host.ScriptDialog(dialog::resources::kThemeName, [&](dialog::HeadlessDialog& nameDialog) {
    proposed = nameDialog.GetText(dialog::resources::theme_name::kName, 255);
    nameDialog.TypeText(dialog::resources::theme_name::kName, "Mine");
    nameDialog.Click(dialog::IDOK);
  });
  p.DragTrack(ids::kSpeed, 99);
  p.Click(ids::kSaveAs);
  EXPECT_EQ(proposed, "Theme3");
  ASSERT_EQ(config.ThemeCount(), 4);
  EXPECT_EQ(config.ThemeNames().back(), "Mine");
  EXPECT_EQ(config.CurrentTheme(), 3);
  // The drag to 99 was never applied, so saving has to read the controls before it copies the
  // record.
  EXPECT_EQ(ConfigGlobe::Word(config.Theme(3), ConfigGlobe::kSpeed), 99u);
  EXPECT_TRUE(SameTheme(config.Theme(3), config.MainRecord()));
  EXPECT_EQ(p.ComboText(ids::kTheme, 3), "  3  Mine");
  EXPECT_EQ(p.ComboSelection(ids::kTheme), 3);

  // Cancelled: nothing changes.
  host.ScriptDialog(dialog::resources::kThemeName, [](dialog::HeadlessDialog& n) { n.Click(dialog::IDCANCEL); });
  p.Click(ids::kSaveAs);
  EXPECT_EQ(config.ThemeCount(), 4);
}

// The limit of 100 includes theme 0, which leaves room for 99 named themes; repeated names are
// accepted. At the limit the page must not even ask for a name.
TEST_F(GlobePage, SaveAsWithAHundredThemesDoesNothing) {
  while (config.ThemeCount() < ConfigGlobe::kMaxThemes) ASSERT_TRUE(config.SaveAs("t"));
  EXPECT_FALSE(config.SaveAs("one more"));
  auto& p = Open();
  p.Click(ids::kSaveAs);
  EXPECT_TRUE(host.DialogsRun().empty());
  EXPECT_EQ(config.ThemeCount(), 100);
  EXPECT_EQ(p.ComboCount(ids::kTheme), 100);
}

TEST_F(GlobePage, DeleteRefusesTheRandomThemeAndTheOnlyTheme) {
  auto& p = Open();
  p.Click(ids::kDelete);  // only theme 0
  EXPECT_EQ(config.ThemeCount(), 1);
  TwoThemes();
  ASSERT_TRUE(config.SelectTheme(0));
  // TwoThemes changed config behind the open page, so the page is initialised again to list three
  // themes with theme 0 current.
  p.Send({dialog::WM_INITDIALOG, 0, 0, nullptr});
  p.Click(ids::kDelete);  // theme 0 is current
  EXPECT_EQ(config.ThemeCount(), 3);
  EXPECT_EQ(p.ComboCount(ids::kTheme), 3);
}

// The current index stays where it is while a theme still follows. Deleting 1 of 0, 1, 2 keeps
// index 1, now "B"; deleting that one leaves no index 1, so it falls back to 0.
TEST_F(GlobePage, DeleteMakesTheNextOrTheLastThemeCurrent) {
  TwoThemes();
  const ConfigGlobe::Record themeB = config.Theme(2);
  auto& p = Open();
  p.Click(ids::kDelete);  // theme 1 "A": "B" moves down and becomes current
  ASSERT_EQ(config.ThemeCount(), 2);
  EXPECT_EQ(config.ThemeNames(), std::vector<std::string>{"B"});
  EXPECT_EQ(config.CurrentTheme(), 1);
  EXPECT_TRUE(SameTheme(config.MainRecord(), themeB));
  EXPECT_EQ(p.ComboText(ids::kTheme, 1), "  1  B");
  EXPECT_EQ(p.Track(ids::kLandOpacity).position, 11);
  p.Click(ids::kDelete);  // the last named theme: theme 0 remains
  EXPECT_EQ(config.ThemeCount(), 1);
  EXPECT_EQ(config.CurrentTheme(), 0);
  EXPECT_EQ(p.ComboCount(ids::kTheme), 1);
}

// A chosen colour reaches config at once, without Apply. Each AnswerColour serves one chooser run,
// so the third click finds no answer and counts as cancelled.
TEST_F(GlobePage, ColourButtonsOpenTheChooserAtTheirColourAndRepaintWithTheChoice) {
  Distinct(config, 0);
  auto& p = Open();
  host.AnswerColour(0x00FF00);
  p.Click(ids::kFirstColour + 3);
  EXPECT_EQ(host.LastColourShown(), 0x040404u);
  EXPECT_EQ(config.Colour(3), 0x00FF00u);
  EXPECT_EQ(p.Draw(ids::kFirstColour + 3).at(0).colorref, 0x00FF00u);
  host.AnswerColour(0x0000FF);
  p.Click(ids::kLineColour);
  EXPECT_EQ(config.Get(ConfigGlobe::kLineColour), 0x0000FFu);
  p.Click(ids::kFirstColour + 17);  // cancelled
  EXPECT_EQ(config.Colour(17), 0x121212u);
  EXPECT_EQ(host.ColourChooserRuns(), 3);
}

TEST_F(GlobePage, DisplaySettingsButtonOpensTheDialog) {
  auto& p = Open();
  p.Click(ids::kDisplaySettings);
  EXPECT_EQ(displayDialogs, 1);
}

// Records through their stored form.
std::vector<unsigned char> Saved(const ConfigGlobe& c) {
  record::Writer w;
  c.Save(w);
  return w.Take();
}

TEST(ConfigGlobeRecord, ThemesAndNamesSurviveARoundTrip) {
  base::SeedRandom(3);
  ConfigGlobe a;
  Distinct(a, 5);
  a.SaveAs("Alpine");
  Distinct(a, 9);
  a.SaveAs("Desert");
  const auto bytes = Saved(a);
  ConfigGlobe b;
  const record::Result r = b.Load({bytes.data(), bytes.size()});
  EXPECT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, bytes.size());
  EXPECT_EQ(b.ThemeCount(), 3);
  EXPECT_EQ(b.ThemeNames(), (std::vector<std::string>{"Alpine", "Desert"}));
  EXPECT_EQ(b.CurrentTheme(), 2);
  EXPECT_TRUE(SameTheme(b.MainRecord(), a.MainRecord()));
  // Starts at 1 because theme 0 has nothing to compare.
  for (int t = 1; t < 3; ++t) EXPECT_TRUE(SameTheme(b.Theme(t), a.Theme(t))) << t;
  // Theme 0 has no values of its own (its stored record is skipped), so only the size repeats.
  EXPECT_EQ(Saved(b).size(), bytes.size());
}

TEST(ConfigGlobeRecord, AnEmptyNameKeepsTheNamesAfterIt) {
  ConfigGlobe a;
  a.SaveAs("Alpine");
  a.SaveAs("");  // refused as a name: it takes the proposed one
  a.SaveAs("Desert");
  EXPECT_EQ(a.ThemeNames(), (std::vector<std::string>{"Alpine", "Theme2", "Desert"}));

  // A file an older version wrote with an empty second name (the count still says three).
  ConfigGlobe b;
  b.SaveAs("Alpine");
  b.SaveAs("Y");
  b.SaveAs("Desert");
  auto bytes = Saved(b);
  const char y[] = "\0Y\0";
  const auto at = std::search(bytes.begin(), bytes.end(), y, y + 3);
  ASSERT_NE(at, bytes.end());
  // Removing the letter leaves two terminators in a row, which is how an empty name is stored.
  bytes.erase(at + 1);
  // 4 bytes of length, 16 of tag and five records of 156 make 800, where the name list's own
  // length word lies. One byte is gone, so both this length and the outer one drop by 1.
  const size_t list = 4 + 16 + 156 * 5;  // main record and four themes
  record::PutLe32(bytes.data(), record::Le32(bytes.data()) - 1);
  record::PutLe32(bytes.data() + list, record::Le32(bytes.data() + list) - 1);
  ConfigGlobe c;
  const record::Result r = c.Load({bytes.data(), bytes.size()});
  EXPECT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, bytes.size());
  EXPECT_EQ(c.ThemeNames(), (std::vector<std::string>{"Alpine", "Theme2", "Desert"}));
}

TEST(ConfigGlobeRecord, RandomThemeAtLoadFollowsTheGenerator) {
  base::SeedRandom(3);
  ConfigGlobe a;
  Distinct(a, 1);
  a.SaveAs("one");
  Distinct(a, 2);
  a.SaveAs("two");
  Distinct(a, 3);
  a.SaveAs("three");
  ASSERT_TRUE(a.SelectTheme(0));
  const auto bytes = Saved(a);
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    base::SeedRandom(seed);
    // Scales a draw below 32768 to themes 1 to 3: 16384 * 3 = 49152, shifted right by 15 gives 1,
    // so theme 2.
    const int pick = ((base::NextRandom() * 3) >> 15) + 1;
    base::SeedRandom(seed);
    ConfigGlobe b;
    // Seeded again after construction, so that Load starts from the same generator state as the
    // draw above, whatever the constructor used up.
    base::SeedRandom(seed);
    ASSERT_EQ(b.Load({bytes.data(), bytes.size()}).status, record::kLoaded);
    EXPECT_EQ(b.CurrentTheme(), 0);
    // The current theme stays 0 while the main record takes the values of the theme drawn.
    EXPECT_TRUE(SameTheme(b.MainRecord(), a.Theme(pick))) << seed << " pick " << pick;
  }
}

TEST(ConfigGlobeRecord, AWrongSizeWordOrATruncatedRecordLeavesTheDefaults) {
  ConfigGlobe a;
  Distinct(a, 1);
  a.SaveAs("x");
  auto bytes = Saved(a);
  ConfigGlobe fresh;
  const auto freshBytes = Saved(fresh);

  auto wrongSize = bytes;
  record::PutLe32(wrongSize.data() + 4 + 16 + 4, 152);  // after length and tag: main record's size word
  ConfigGlobe b = fresh;
  EXPECT_EQ(b.Load({wrongSize.data(), wrongSize.size()}).status, record::kTagMismatch);
  EXPECT_EQ(Saved(b), freshBytes);

  // Cuts inside the main record (bytes 20 to 175), inside the theme record after it, and just
  // before the end. Load must not keep anything it read before running out.
  for (size_t keep : {size_t(30), size_t(200), bytes.size() - 3}) {
    ConfigGlobe c = fresh;
    EXPECT_EQ(c.Load({bytes.data(), keep}).status, record::kOverrun) << keep;
    EXPECT_EQ(Saved(c), freshBytes) << keep;
  }
}

}  // namespace
