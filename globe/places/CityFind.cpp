// The place layer's find box: the keys that open it, the keys it takes while open, and the
// flight to a chosen place or country.
#include <memory>
#include <string>

#include "globe/places/CCity.h"
#include "globe/places/FindBox.h"
#include "globe/places/PlaceLists.h"
#include "globe/places/PlaceSearch.h"
#include "widgets/CBListDisplay.h"
#include "widgets/CButtons.h"

namespace {

constexpr uint32_t kKeyF = 'F';

bool OpensFind(const os::InputMessage& in, bool controlDown) {
  if (in.kind == os::InputKind::KeyDown && !in.systemKey) return controlDown && in.keyCode == kKeyF;
  // "/" and the character Ctrl+F types, for a control key this layer did not see go down.
  return in.kind == os::InputKind::Char && (in.keyCode == '/' || in.keyCode == 0x06);
}

}  // namespace

int CCity::FindInput(const os::InputMessage& in) {
  if (around_.runMode != shell::RunMode::Viewer || !in.IsKeyboard()) return 0;
  if (in.keyCode == os::VK_CONTROL && (in.kind == os::InputKind::KeyDown || in.kind == os::InputKind::KeyUp))
    controlDown_ = in.kind == os::InputKind::KeyDown;

  if (!findBox_) {
    if (!OpensFind(in, controlDown_) || !around_.widgets) return 0;
    if (!search_) {
      search_ = std::make_unique<places::PlaceSearch>();
      search_->Build(places_, countries_);
      finder_ = std::make_unique<places::PlaceFinder>(search_.get());
    }
    finder_->Clear();
    auto rowText = [this](const places::PlaceSearch::Hit& hit) {
      const char* country = countries_.Valid(hit.country) ? countries_[hit.country].name : "";
      if (hit.place > 0 && hit.place < PlaceCount())
        return std::string(places_[size_t(hit.place)].name) + (*country ? ", " : "") + country;
      return std::string(country) + " (country)";
    };
    auto box = std::make_unique<places::FindBox>(around_.widgets, finder_.get(), rowText,
                                                 [this](int row) { ChooseFound(row); });
    box->SetId(kFindBoxId);
    box->Open();
    places::FindBox* raw = box.get();
    if (around_.widgets->Add(std::move(box)) < 0) return 1;
    around_.widgets->MoveToZ(raw, 0);
    findBox_ = raw;
    return 1;
  }

  switch (finder_->Input(in)) {
    case places::PlaceFinder::Action::Changed:
      findBox_->Refresh();
      break;
    case places::PlaceFinder::Action::Choose:
      ChooseFound(finder_->Choice());
      break;
    case places::PlaceFinder::Action::Close:
      CloseFind();
      break;
    case places::PlaceFinder::Action::None:
      break;
  }
  return 1;
}

void CCity::CloseFind() {
  if (!findBox_) return;
  findBox_ = nullptr;
  if (around_.widgets) around_.widgets->Remove(kFindBoxId);
  if (finder_) finder_->Clear();
}

void CCity::ChooseFound(int row) {
  if (!finder_ || row < 0 || row >= int(finder_->Hits().size())) return;
  const places::PlaceSearch::Hit hit = finder_->Hits()[size_t(row)];
  CloseFind();
  // Marks the row (a list's MarkRecord unmarks a marked row), then goes there as a row click.
  auto mark = [](CButtonList* list, int recordPlusOne) {
    if (list && (!list->Body() || list->Body()->MarkedRecord() != recordPlusOne - 1)) list->MarkRecord(recordPlusOne);
  };
  if (hit.place > 0) {
    mark(cityList_, hit.place);
    GoTo(hit.place, 0);
  } else if (countries_.Valid(hit.country)) {
    mark(countryList_, hit.country);
    GoTo(0, hit.country);
  }
}
