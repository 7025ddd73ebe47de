// The default settings: globe settings with our colour themes, and the music settings.
#include "DefaultSettings.h"

#include <array>
#include <cstring>
#include <string>

#include "Rgb.h"
#include "resources/Record.h"

namespace {

struct Theme {
  const char* name;
  uint32_t flags;  // bit 0 shade land, bit 1 shade ocean
  // Land at 9000, 5000, 3000, 2000, 1000, 500, 200, 0, -100, -500 m; water at 0, -50, -200,
  // -1000, -2000, -4000, -7000, -11000 m.
  std::array<uint32_t, 18> colours;
  uint32_t landOpacity, oceanOpacity, gridColour, gridOpacity, amplification;
  uint32_t nearKm, farKm, cameraMode, speed;
};

const Theme kThemes[] = {
    {"Relief",
     3,
     {Rgb(250, 250, 250), Rgb(205, 195, 185), Rgb(165, 135, 105), Rgb(170, 150, 95), Rgb(190, 180, 115),
      Rgb(160, 175, 95), Rgb(115, 160, 80), Rgb(75, 140, 70), Rgb(65, 125, 80), Rgb(55, 105, 75), Rgb(125, 195, 235),
      Rgb(95, 175, 225), Rgb(65, 145, 210), Rgb(45, 115, 190), Rgb(32, 92, 170), Rgb(22, 70, 150), Rgb(16, 50, 120),
      Rgb(10, 30, 90)},
     255,
     255,
     Rgb(255, 255, 255),
     48,
     100,
     8000,
     25600,
     1,
     10},
    {"Atlas",
     1,
     {Rgb(255, 255, 255), Rgb(150, 95, 60), Rgb(180, 120, 70), Rgb(205, 155, 85), Rgb(225, 200, 120),
      Rgb(235, 225, 150), Rgb(190, 215, 140), Rgb(140, 195, 120), Rgb(120, 175, 110), Rgb(100, 160, 100),
      Rgb(200, 230, 250), Rgb(180, 220, 245), Rgb(150, 200, 240), Rgb(120, 180, 230), Rgb(95, 160, 220),
      Rgb(75, 135, 205), Rgb(55, 110, 185), Rgb(40, 85, 160)},
     255,
     255,
     Rgb(90, 90, 90),
     96,
     60,
     8000,
     25600,
     1,
     10},
    {"Desert",
     1,
     {Rgb(255, 250, 240), Rgb(200, 170, 140), Rgb(190, 140, 100), Rgb(200, 150, 95), Rgb(215, 170, 110),
      Rgb(225, 190, 130), Rgb(230, 205, 150), Rgb(220, 200, 155), Rgb(200, 185, 150), Rgb(180, 165, 135),
      Rgb(100, 190, 200), Rgb(80, 170, 190), Rgb(60, 145, 175), Rgb(45, 120, 160), Rgb(35, 100, 145), Rgb(25, 80, 130),
      Rgb(18, 60, 110), Rgb(12, 40, 85)},
     255,
     255,
     Rgb(255, 230, 180),
     40,
     100,
     6000,
     20000,
     2,
     15},
    {"Ice",
     3,
     {Rgb(255, 255, 255), Rgb(240, 245, 255), Rgb(225, 235, 250), Rgb(210, 225, 245), Rgb(195, 215, 240),
      Rgb(180, 205, 235), Rgb(170, 195, 230), Rgb(160, 185, 225), Rgb(150, 175, 220), Rgb(140, 165, 215),
      Rgb(70, 110, 170), Rgb(60, 95, 155), Rgb(50, 80, 140), Rgb(40, 65, 125), Rgb(32, 52, 110), Rgb(25, 40, 95),
      Rgb(18, 30, 80), Rgb(12, 20, 65)},
     255,
     230,
     Rgb(200, 230, 255),
     64,
     100,
     10000,
     30000,
     3,
     8},
};
constexpr uint32_t kThemeCount = 1 + sizeof(kThemes) / sizeof(kThemes[0]);  // theme 0 is "random"
constexpr uint32_t kCurrentTheme = 1;
constexpr uint32_t kRecordSize = 156;

// Bytes 12..139: the part of the settings record a theme carries.
void WriteThemeFields(record::Writer& w, const Theme& t) {
  w.U32(0);  // reserved switch
  w.U32(t.flags);
  for (uint32_t c : t.colours) w.U32(c);
  w.U32(t.landOpacity);
  w.U32(t.oceanOpacity);
  w.U32(1);
  w.U32(t.gridColour);
  w.U32(t.gridOpacity);
  w.U32(t.amplification);
  w.U32(0);
  w.U32(0);
  w.U32(t.nearKm);
  w.U32(t.farKm);
  w.U32(t.cameraMode);
  w.U32(t.speed);
}

void WriteSettingsRecord(record::Writer& w, const Theme& t, uint32_t stateWord, uint32_t themeCount,
                         uint32_t currentTheme) {
  w.U32(0);
  w.U32(kRecordSize);
  w.U32(stateWord);
  WriteThemeFields(w, t);
  w.U32(themeCount);
  w.U32(currentTheme);
  w.U32(0);  // theme table and name list exist at run time only
  w.U32(0);
}

// A string list record: length, 52-byte header, the strings, one more NUL.
void WriteStringList(record::Writer& w, const std::vector<std::string>& strings) {
  size_t start = w.Size();
  uint32_t textUsed = 0;
  for (const std::string& s : strings) textUsed += uint32_t(s.size() + 1);
  uint32_t slots = 10, textCapacity = 650;
  while (strings.size() >= slots || textUsed + 1 > textCapacity) {
    slots += 50;
    textCapacity = slots * 65;
  }
  w.U32(0);  // length, patched below
  w.U32(0);
  w.U32(uint32_t(strings.size()));
  w.U32(0);  // spare value
  w.U32(260);
  w.U32(slots);
  w.U32(textUsed);
  w.U32(textCapacity);
  w.Zeros(6 * 4);
  if (!strings.empty()) {
    for (const std::string& s : strings) w.Raw(s.c_str(), s.size() + 1);
    w.Zeros(1);
  }
  w.End(start);
}

void WriteGlobeSettings(record::Writer& w) {
  size_t start = w.Begin("saveconfigglobe");
  WriteSettingsRecord(w, kThemes[kCurrentTheme - 1], 0, kThemeCount, kCurrentTheme);
  WriteSettingsRecord(w, kThemes[0], 1, 0, 0);  // theme 0, skipped on load
  std::vector<std::string> names;
  for (const Theme& t : kThemes) {
    WriteSettingsRecord(w, t, 1, 0, 0);
    names.push_back(t.name);
  }
  WriteStringList(w, names);
  w.End(start);
}

void WriteMusicSettings(record::Writer& w) {
  size_t start = w.Begin("saveconfigmp3");
  w.U32(0);
  w.U32(1064);                              // payload size
  w.U32(0);                                 // cancel flag
  w.U32(0);                                 // player enabled: off until the user switches it on
  w.U32(99);                                // maximum files
  w.U32(1);                                 // spectrum display
  w.U32(1);                                 // randomize on start
  w.U32(8);                                 // playlist mode: pick from all files randomly
  for (int i = 0; i < 256; ++i) w.I32(-1);  // no selected directories
  w.Zeros(8);                               // the size counts two more words
  WriteStringList(w, {});                   // file list
  WriteStringList(w, {});                   // directory list
  w.End(start);
}

}  // namespace

std::vector<unsigned char> BuildDefaultSettingsFile() {
  record::Writer w(100000);
  w.U32(0);
  w.U32(20);  // header length
  w.Zeros(12);
  WriteGlobeSettings(w);
  WriteMusicSettings(w);
  return w.Ok() ? w.Take() : std::vector<unsigned char>{};
}
