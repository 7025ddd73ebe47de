#pragma once
// Every window the program opens, on a given widget manager: a City-like list of 32,000 rows,
// a Country-like list, a text window, the tool bar and the colour popup on a list column.
#include <memory>
#include <string>

#include "globe/places/CButtonArry.h"
#include "tests/widgets/ListTestData.h"
#include "widgets/CButtonList.h"
#include "widgets/CButtons.h"
#include "widgets/TextList.h"

namespace widgetbench {

constexpr int kCityRows = 32000;

struct AllWindows {
  CButtonList* city = nullptr;
  CButtonList* country = nullptr;
  TextList* text = nullptr;
};

inline CButtonList* AddList(CButtons& manager, int id, int rows, const char* title, float x, float y, float z) {
  static const char* const kCaptions[] = {"Rank", "City", "Country", "Longitude", "Latitude", "Altitude", "Population"};
  auto list = std::make_unique<CButtonList>(&manager);
  list->Create(1, 25, 35, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  list->SetId(id);
  list->PlaceAt(x, y, z);
  list->SetTitle(title);
  list->SetHeader(kCaptions, 7);
  list->SetTable(listtest::MakePlaceTable(rows, uint32_t(id)));
  CButtonList* raw = list.get();
  manager.Add(std::move(list));
  return raw;
}

inline AllWindows OpenAllWindows(CButtons& manager) {
  AllWindows w;
  auto bar = std::make_unique<CButtonArry>(&manager);
  bar->Create(1, 3.0f, 2.25f, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  bar->PlaceAt(-14, 10, 30);
  manager.Add(std::move(bar));
  w.city = AddList(manager, 260, kCityRows, "City List", -12, 11, 40);
  w.country = AddList(manager, 262, 250, "Country List", 0, 11, 45);
  auto t = std::make_unique<TextList>(&manager);
  t->Create(1, 20, 27, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  t->SetId(263);
  t->PlaceAt(-5, 0, 50);
  std::string words;
  for (int i = 0; i < 3000; ++i) words += (i % 11 == 10) ? "paragraph\r\n" : "lorem ipsum ";
  t->SetTitle("Aldoria");
  t->SetData(words.c_str(), 1, true);
  w.text = t.get();
  manager.Add(std::move(t));
  uint32_t* colours[4] = {w.city->Body()->UpperColour(3), w.city->Body()->LowerColour(3), w.city->Body()->TextColour(3),
                          nullptr};
  manager.OpenColourPopup(colours, 3, w.city);
  // The big list scrolled to its middle.
  w.city->Body()->Scroll(0, 1500000, true);
  return w;
}

}  // namespace widgetbench
