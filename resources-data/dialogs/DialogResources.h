#pragma once
// The program's dialog resources as templates: 143 (globe page), 146 ("Theme Name"),
// 185 (music page) and 200 ("Display Settings"), with the control ids their procedures use.
#include "platform/dialog/DialogTemplate.h"

namespace dialog::resources {

constexpr int kGlobePage = 143;
constexpr int kThemeName = 146;
constexpr int kMusicPage = 185;
constexpr int kDisplaySettings = 200;

// The template with this id, or null. The templates live for the whole process.
const DialogTemplate* Find(int id);

// Globe page (143).
namespace globe_page {
constexpr int kShadeLand = 1014;
constexpr int kFirstColour = 1015;  // 18 buttons, 1015..1032, in the record's colour order
constexpr int kShadeOcean = 1033;
constexpr int kDisplaySettings = 1034;
constexpr int kNear = 1035;
constexpr int kFar = 1036;
constexpr int kCam1 = 1037;
constexpr int kCam2 = 1038;
constexpr int kCam3 = 1039;
constexpr int kSpeed = 1040;
constexpr int kTheme = 1049;
constexpr int kSaveAs = 1050;
constexpr int kDelete = 1051;
constexpr int kLandOpacity = 1052;
constexpr int kOceanOpacity = 1053;
constexpr int kAmplify = 1054;
constexpr int kLineOpacity = 1055;
constexpr int kLineColour = 1057;
}  // namespace globe_page

// Theme Name (146).
namespace theme_name {
constexpr int kName = 1058;
}

// Music page (185).
namespace music_page {
constexpr int kEnablePlayer = 1101;
constexpr int kSpectrum = 1102;
constexpr int kRandomize = 1103;
constexpr int kMaximum = 1104;
constexpr int kMode = 1105;
constexpr int kEditDirectories = 1106;
constexpr int kEditFiles = 1107;
constexpr int kDirectoryList = 1108;
constexpr int kFileList = 1109;
constexpr int kAddFiles = 1110;
constexpr int kAddDirectory = 1111;
constexpr int kTop = 1112;
constexpr int kUp = 1113;
constexpr int kDown = 1114;
constexpr int kBottom = 1115;
constexpr int kRemove = 1116;
constexpr int kRemoveAll = 1117;
}  // namespace music_page

// Display Settings (200).
namespace display_settings {
constexpr int kAdapterName = 2002;
constexpr int kRendering = 2003;
constexpr int kHelp = 2004;
constexpr int kDisableHardware = 2005;
constexpr int kModes = 2011;
constexpr int kAutomatic = 2012;  // hidden text
constexpr int kNote = 2013;
constexpr int kModeFormat = 2016;  // hidden text
}  // namespace display_settings

}  // namespace dialog::resources
