#include "resources-data/dialogs/DialogResources.h"

#include <string>

namespace dialog::resources {

namespace {

using K = ControlKind;

ControlTemplate C(int id, K kind, std::string text, int x, int y, int w, int h, uint32_t style = 0) {
  return ControlTemplate{id, kind, std::move(text), ControlRect{x, y, w, h}, style};
}
ControlTemplate Label(std::string text, int x, int y, int w, int h = 20) {
  return C(-1, K::kStatic, std::move(text), x, y, w, h);
}

// Altitude captions of the 18 colours, in record order: 10 land rows, then 8 water rows.
constexpr const char* kLandRows[10] = {"9000 m", "5000 m", "3000 m", "2000 m", "1000 m",
                                       "500 m",  "200 m",  "0 m",    "-100 m", "-500 m"};
constexpr const char* kWaterRows[8] = {"0 m",     "-50 m",   "-200 m",  "-1000 m",
                                       "-2000 m", "-4000 m", "-7000 m", "-11000 m"};

DialogTemplate GlobePage() {
  using namespace globe_page;
  DialogTemplate d{kGlobePage, "Veldaris", 620, 470, {}};
  auto& c = d.controls;
  // Themes.
  c.push_back(Label("Theme:", 16, 16, 60));
  c.push_back(C(kTheme, K::kComboBox, "", 80, 12, 270, 28));
  c.push_back(C(kSaveAs, K::kPushButton, "Save as", 362, 12, 110, 28));
  c.push_back(C(kDelete, K::kPushButton, "Delete", 484, 12, 110, 28));
  // Colours.
  c.push_back(C(-1, K::kGroupBox, "Altitude colours", 8, 50, 290, 300));
  c.push_back(Label("Land", 22, 72, 120));
  c.push_back(Label("Water", 162, 72, 120));
  for (int i = 0; i < 10; ++i) {
    c.push_back(Label(kLandRows[i], 22, 96 + i * 24, 70));
    c.push_back(C(kFirstColour + i, K::kColourButton, "", 96, 96 + i * 24, 46, 20));
  }
  for (int i = 0; i < 8; ++i) {
    c.push_back(Label(kWaterRows[i], 162, 96 + i * 24, 74));
    c.push_back(C(kFirstColour + 10 + i, K::kColourButton, "", 238, 96 + i * 24, 46, 20));
  }
  // Surface and grid.
  c.push_back(C(-1, K::kGroupBox, "Surface and grid", 308, 50, 304, 300));
  c.push_back(C(kShadeLand, K::kCheckBox, "Shade land", 322, 74, 130, 22));
  c.push_back(C(kShadeOcean, K::kCheckBox, "Shade ocean", 462, 74, 140, 22));
  const int trackX = 450, trackW = 150;
  c.push_back(Label("Land opacity", 322, 112, 124));
  c.push_back(C(kLandOpacity, K::kTrackBar, "", trackX, 106, trackW, 32, kStyleTicks));
  c.push_back(Label("Ocean opacity", 322, 152, 124));
  c.push_back(C(kOceanOpacity, K::kTrackBar, "", trackX, 146, trackW, 32, kStyleTicks));
  c.push_back(Label("Grid line opacity", 322, 192, 124));
  c.push_back(C(kLineOpacity, K::kTrackBar, "", trackX, 186, trackW, 32, kStyleTicks));
  c.push_back(Label("Grid line colour", 322, 232, 124));
  c.push_back(C(kLineColour, K::kColourButton, "", trackX, 232, 46, 20));
  c.push_back(Label("Relief amplification", 322, 272, 124));
  c.push_back(C(kAmplify, K::kTrackBar, "", trackX, 266, trackW, 32, kStyleTicks));
  // Screensaver camera.
  c.push_back(C(-1, K::kGroupBox, "Screensaver", 8, 360, 604, 102));
  c.push_back(Label("Near point (km)", 22, 388, 110));
  c.push_back(C(kNear, K::kEdit, "", 136, 384, 70, 26, kStyleNumber));
  c.push_back(Label("Far point (km)", 22, 424, 110));
  c.push_back(C(kFar, K::kEdit, "", 136, 420, 70, 26, kStyleNumber));
  c.push_back(C(kCam1, K::kRadioButton, "Cam1", 226, 386, 70, 22));
  c.push_back(C(kCam2, K::kRadioButton, "Cam2", 300, 386, 70, 22));
  c.push_back(C(kCam3, K::kRadioButton, "Cam3", 374, 386, 70, 22));
  c.push_back(Label("Speed", 226, 424, 50));
  c.push_back(C(kSpeed, K::kTrackBar, "", 280, 416, 164, 32, kStyleTicks));
  c.push_back(C(globe_page::kDisplaySettings, K::kPushButton, "Display Settings for scrsaver", 454, 384, 150, 60,
                kStyleWordWrap));
  return d;
}

DialogTemplate ThemeName() {
  DialogTemplate d{kThemeName, "Theme Name", 340, 120, {}};
  d.controls.push_back(Label("Name of the new theme:", 14, 14, 312));
  d.controls.push_back(C(theme_name::kName, K::kEdit, "", 14, 38, 312, 26));
  d.controls.push_back(C(1, K::kDefPushButton, "OK", 132, 80, 94, 28));
  d.controls.push_back(C(2, K::kPushButton, "Cancel", 232, 80, 94, 28));
  return d;
}

DialogTemplate MusicPage() {
  using namespace music_page;
  DialogTemplate d{kMusicPage, "Mp3player", 620, 470, {}};
  auto& c = d.controls;
  c.push_back(C(kEnablePlayer, K::kCheckBox, "Enable Mp3 player", 16, 12, 180, 22));
  c.push_back(C(kSpectrum, K::kCheckBox, "Spectrum analyzer", 210, 12, 180, 22));
  c.push_back(C(kRandomize, K::kCheckBox, "Randomize on start", 404, 12, 200, 22));
  c.push_back(Label("Maximum files to play", 16, 48, 160));
  c.push_back(C(kMaximum, K::kEdit, "", 180, 44, 60, 26, kStyleNumber));
  c.push_back(Label("Playlist", 262, 48, 60));
  c.push_back(C(kMode, K::kComboBox, "", 326, 44, 278, 28));
  c.push_back(C(kEditDirectories, K::kCheckBox, "Edit Directory list", 16, 84, 200, 22));
  c.push_back(C(kDirectoryList, K::kListBox, "", 16, 110, 470, 150, kStyleMultiSelect | kStyleHScroll | kStyleUtf8));
  c.push_back(C(kEditFiles, K::kCheckBox, "EDIT File list", 16, 270, 200, 22));
  c.push_back(C(kFileList, K::kListBox, "", 16, 296, 470, 160, kStyleMultiSelect | kStyleHScroll | kStyleUtf8));
  const int bx = 500, bw = 104, bh = 28;
  c.push_back(C(kAddFiles, K::kPushButton, "Add Files", bx, 110, bw, bh));
  c.push_back(C(kAddDirectory, K::kPushButton, "Add Directory", bx, 144, bw, bh));
  c.push_back(C(kTop, K::kPushButton, "Top", bx, 200, bw, bh));
  c.push_back(C(kUp, K::kPushButton, "Up", bx, 234, bw, bh));
  c.push_back(C(kDown, K::kPushButton, "Down", bx, 268, bw, bh));
  c.push_back(C(kBottom, K::kPushButton, "Bottom", bx, 302, bw, bh));
  c.push_back(C(kRemove, K::kPushButton, "Remove", bx, 358, bw, bh));
  c.push_back(C(kRemoveAll, K::kPushButton, "Remove All", bx, 392, bw, bh));
  return d;
}

DialogTemplate DisplaySettings() {
  using namespace display_settings;
  DialogTemplate d{kDisplaySettings, "Display Settings", 460, 300, {}};
  auto& c = d.controls;
  c.push_back(C(-1, K::kGroupBox, "Monitor", 10, 8, 440, 236));
  c.push_back(C(kAdapterName, K::kStatic, "", 24, 32, 412, 22));
  c.push_back(C(kRendering, K::kStatic, "", 24, 58, 320, 44, kStyleWordWrap));
  c.push_back(C(kHelp, K::kPushButton, "&Help", 352, 62, 84, 28));
  c.push_back(C(kDisableHardware, K::kCheckBox, "&Disable hardware 3D rendering", 24, 110, 412, 22));
  c.push_back(Label("Screensaver display mode:", 24, 144, 412));
  c.push_back(C(kModes, K::kComboBox, "", 24, 168, 300, 28));
  c.push_back(C(kAutomatic, K::kStatic, "Automatic", 0, 0, 10, 10, kStyleHidden));
  c.push_back(C(kModeFormat, K::kStatic, "%d by %d, %d bit color", 0, 0, 10, 10, kStyleHidden));
  c.push_back(C(kNote, K::kStatic, "Note: The setting will take effect for screensaver only", 24, 206, 412, 22));
  c.push_back(C(1, K::kDefPushButton, "OK", 256, 258, 94, 28));
  c.push_back(C(2, K::kPushButton, "Cancel", 356, 258, 94, 28));
  return d;
}

struct Table {
  DialogTemplate globe = GlobePage();
  DialogTemplate themeName = ThemeName();
  DialogTemplate music = MusicPage();
  DialogTemplate display = DisplaySettings();
};

const Table& Templates() {
  // Built on first use and kept until the process ends (never destroyed).
  static const Table* const table = new Table();
  return *table;
}

}  // namespace

const DialogTemplate* Find(int id) {
  const Table& t = Templates();
  switch (id) {
    case kGlobePage:
      return &t.globe;
    case kThemeName:
      return &t.themeName;
    case kMusicPage:
      return &t.music;
    case kDisplaySettings:
      return &t.display;
    default:
      return nullptr;
  }
}

}  // namespace dialog::resources
