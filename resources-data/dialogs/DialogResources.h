#pragma once
// The program's dialog resources as templates: 143 (globe page), 146 ("Theme Name"),
// 185 (music page) and 200 ("Display Settings").
#include "platform/dialog/DialogTemplate.h"

namespace dialog::resources {

constexpr int kGlobePage = 143;
constexpr int kThemeName = 146;
constexpr int kMusicPage = 185;
constexpr int kDisplaySettings = 200;

// The template with this id, or null. The templates live for the whole process.
const DialogTemplate* Find(int id);

}  // namespace dialog::resources
