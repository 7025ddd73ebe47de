#pragma once
// The City List and Country List windows: the place and country tables as sortable tables.
// A row click sends the camera there through the place layer and toggles the row's mark.
#include <vector>

#include "globe/places/CountryTable.h"
#include "globe/places/PlaceTable.h"
#include "widgets/CButtonList.h"

class CCity;

namespace places {

// The body shows its first rows and the slider stands at the top.
void ScrollToTop(CButtonList* list);

class CityList : public CButtonList {
 public:
  static constexpr int kFields = 8;
  CityList(CButtons* manager, CCity* city) : CButtonList(manager), city_(city) {}
  // Places 1 .. count of `first` (the table's entry 1 onwards) with their countries' names;
  // sorted once by name.
  void SetData(const PlaceRecord* first, int count, const CountryTable& countries);

 protected:
  void OnBodyClick(const CBListDisplay::Cell& cell) override;

 private:
  CCity* city_;
};

class CountryList : public CButtonList {
 public:
  static constexpr int kFields = 8;
  CountryList(CButtons* manager, CCity* city) : CButtonList(manager), city_(city) {}
  // Countries 1 .. count in table order, with their capitals' names from `places`.
  void SetData(const std::vector<PlaceRecord>& places, int count, const CountryTable& countries);

 protected:
  void OnBodyClick(const CBListDisplay::Cell& cell) override;

 private:
  CCity* city_;
};

}  // namespace places
