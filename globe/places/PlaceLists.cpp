/*
 * Turns place and country records into table models for two list windows, and turns row clicks
 * into camera moves. Each SetData measures its text, sizes a model, fills it record by record,
 * hands it to the window, then sets title and captions and scrolls to the top. Records are added
 * in table order without gaps, so record r stands for table entry r + 1, and the click handlers
 * rely on that to find their way back to the tables.
 */
#include "globe/places/PlaceLists.h"

#include <cstring>
#include <memory>

#include "globe/places/CCity.h"
#include "platform/math/Math3D.h"
#include "scene/SceneSwitches.h"

namespace places {
namespace {

constexpr const char* kCityCaptions[] = {"Rank", "City", "Country", "Longitude", "Latitude", "Altitude", "Population"};
constexpr const char* kCountryCaptions[] = {"Rank",     "Country",   "Capital",   "Longitude",
                                            "Latitude", "Areatotal", "Population"};

}  // namespace

void ScrollToTop(CButtonList* list) {
  // The first row is reset before the body is laid out, and the slider comes last because it
  // follows the body. Each part may be absent and is then passed over.
  if (list->Table()) list->Table()->firstVisible = 0;
  if (list->Body()) list->Body()->LayoutAll();
  if (list->Slider()) list->Slider()->FollowBody();
}

void CityList::SetData(const PlaceRecord* first, int count, const CountryTable& countries) {
  // Fields 0 and 1 are not written here; the record's own values start at field 2. The types must
  // stay in step with the Set calls below.
  static constexpr uint8_t kTypes[kFields] = {TableModel::kUnsigned, TableModel::kUnsigned, TableModel::kText,
                                              TableModel::kText,     TableModel::kFloat,    TableModel::kFloat,
                                              TableModel::kSigned,   TableModel::kUnsigned};
  if (count < 0 || !first) count = 0;
  // Counts the text bytes the model will need: each string with its ending zero, plus one spare.
  // "Rome" in "Italy" adds 5 + 6 = 11. An invalid country adds one byte, for the empty string
  // stored in its place.
  size_t pool = 1;
  for (int i = 0; i < count; ++i)
    pool += std::strlen(first[i].name) + 1 +
            (countries.Valid(first[i].country) ? std::strlen(countries[first[i].country].name) : 0) + 1;
  auto model = std::make_unique<TableModel>();
  model->Reset(kFields, kTypes, count, pool);
  for (int i = 0; i < count; ++i) {
    const PlaceRecord& p = first[i];
    const int r = model->AddRecord();
    model->SetText(r, 2, p.name);
    model->SetText(r, 3, countries.Valid(p.country) ? countries[p.country].name : "");
    model->SetF32(r, 4, p.longitude * kRadToDeg);
    model->SetF32(r, 5, p.latitude * kRadToDeg);
    model->SetI32(r, 6, int32_t(p.altitude));
    model->SetU32(r, 7, uint32_t(p.population));
  }
  SetTable(std::move(model));
  SetTitle("City List");
  SetHeader(kCityCaptions, 7);
  // A new list starts in ascending name order whatever an earlier scene or render unit left in
  // the shared direction; the sort flips it, so the next header click sorts descending.
  scene::Switches().sortDescending = false;
  // Field 2 is the place name. The sort has to follow SetTable, so that it works on the new model.
  if (body_) body_->SortBy(2);
  ScrollToTop(this);
}

void CityList::OnBodyClick(const CBListDisplay::Cell& cell) {
  if (city_ && cell.record >= 0) city_->GoTo(cell.record + 1, 0);
}

void CountryList::SetData(const std::vector<PlaceRecord>& places, int count, const CountryTable& countries) {
  static constexpr uint8_t kTypes[kFields] = {TableModel::kUnsigned, TableModel::kUnsigned,  TableModel::kText,
                                              TableModel::kText,     TableModel::kFloat,     TableModel::kFloat,
                                              TableModel::kFloat,    TableModel::kFloatWhole};
  if (count < 0) count = 0;
  // Count() includes the unused entry 0, so the last usable country index is one less.
  if (count > countries.Count() - 1) count = countries.Count() - 1;
  // Place 0 stands for no capital; that and an index beyond the table both give an empty name.
  auto capitalOf = [&](int c) -> const char* {
    const int place = countries[c].capitalPlace;
    return place > 0 && size_t(place) < places.size() ? places[size_t(place)].name : "";
  };
  size_t pool = 1;
  for (int c = 1; c <= count; ++c) pool += std::strlen(countries[c].name) + std::strlen(capitalOf(c)) + 2;
  auto model = std::make_unique<TableModel>();
  model->Reset(kFields, kTypes, count, pool);
  for (int c = 1; c <= count; ++c) {
    const CountryRecord& k = countries[c];
    const int r = model->AddRecord();
    model->SetText(r, 2, k.name);
    model->SetText(r, 3, capitalOf(c));
    model->SetF32(r, 4, k.longitude * kRadToDeg);
    model->SetF32(r, 5, k.latitude * kRadToDeg);
    model->SetF32(r, 6, k.areaTotal);
    model->SetF32(r, 7, k.population);
  }
  SetTable(std::move(model));
  SetTitle("Country List");
  SetHeader(kCountryCaptions, 7);
  ScrollToTop(this);
}

void CountryList::OnBodyClick(const CBListDisplay::Cell& cell) {
  // Place 0 tells the place layer that the target is the country itself.
  if (city_ && cell.record >= 0) city_->GoTo(0, cell.record + 1);
}

}  // namespace places
