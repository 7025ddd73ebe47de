// The globe's in-scene user interface: the three information labels, the clock, the tool bar,
// the City and Country lists, the Info and Help windows and the camera label, all registered
// with the scene's widget manager and linked to the place layer.
#include <algorithm>
#include <utility>
#include <vector>

#include "globe/places/CButtonArry.h"
#include "globe/places/CCity.h"
#include "globe/places/PlaceLists.h"
#include "resources/Pack.h"
#include "widgets/CButtons.h"
#include "widgets/ClockButton.h"
#include "widgets/TextList.h"

namespace {

constexpr uint32_t kLabelFrame = 0xFFC0F0C0, kLabelText = 0xFF10F080;
constexpr uint32_t kLabelBackgroundA = 0xC0C0C080, kLabelBackgroundB = 0xA080C0C0;
constexpr uint32_t kWindowBackground = 0x9090A0F0, kWindowFrame = 0xFFA0FFFF, kWindowText = 0xFFFFFFFF;
constexpr uint32_t kClockBackground = 0xA050A0F0, kClockFrame = 0xA0FFFF00, kClockText = 0xFF80FFFF;

// Heights in layout pixels the first layout aims at, whatever the view's size: tool-bar buttons a
// person reads at a glance, labels and clock a size smaller. A dense screen multiplies them by
// its pixel ratio, so the widgets look the same size on it.
constexpr float kToolButtonLayout = 32.0f;
constexpr float kLabelLayout = 20.0f;
constexpr float kEdgeLayout = 8.0f;

// Camera-space placement from pixels: the depth at which `units` span `pixels`, and the point of
// pixel (px, py) at that depth.
struct PixelPlacer {
  widgets::ViewMetrics view;
  float DepthFor(float units, float pixels) const { return units / (pixels * view.unitsPerPixel); }
  float X(float px, float z) const { return (px - view.width / 2) * view.unitsPerPixel * z; }
  float Y(float py, float z) const { return (view.height / 2 - py) * view.unitsPerPixel * z; }
};

// The first layout, from the view's size: tool bar at the left edge, the three labels in the
// bottom-left corner (bottom right when the music player's panel stands there), the clock in
// the top-right corner with the camera label under it. A saved state moves them; a widget
// without a whole record stays here.
void PlaceForView(const CButtons& manager, CButton* const labels[3], CButton* clock, CButton* camera, CButtonArry* bar,
                  bool labelsRight) {
  const PixelPlacer at{manager.View()};
  if (at.view.unitsPerPixel <= 0 || at.view.width <= 0 || at.view.height <= 0) return;
  const float buttonPixels = at.view.Pixels(kToolButtonLayout), labelPixels = at.view.Pixels(kLabelLayout);
  const float edgePixels = at.view.Pixels(kEdgeLayout);
  if (bar && bar->Child(0)) {
    const CButtonArry::Bounds& b = bar->ChildBounds();
    // The column's top-left corner a margin in from the edge, a little below the top; on a low
    // view the buttons shrink so the column ends above the labels.
    const float top = std::max(edgePixels, at.view.height * 0.06f);
    const float room = at.view.height - top - 3 * labelPixels * 1.2f - 3 * edgePixels;
    const float button = bar->Child(0)->Height(), column = b.maxY - b.minY;
    const float pixels = column > 0 ? std::min(buttonPixels, room * button / column) : buttonPixels;
    const float z = at.DepthFor(button, std::max(pixels, at.view.Pixels(8.0f)));
    bar->PlaceAt(at.X(edgePixels, z) - b.minX, at.Y(top, z) - b.maxY, z);
  }
  for (int i = 0; i < 3; ++i) {
    CButton* label = labels[i];
    if (!label) continue;
    const float z = at.DepthFor(label->Height(), labelPixels);
    const float pitch = label->Height() * 1.2f;
    const float bottom = at.Y(at.view.height - edgePixels, z) + float(2 - i) * pitch;
    const float left = labelsRight ? at.X(at.view.width - edgePixels, z) - label->Width() : at.X(edgePixels, z);
    label->PlaceAt(left, bottom + label->Height(), z);
  }
  float clockBottom = edgePixels;
  if (clock) {
    const float z = at.DepthFor(clock->Height(), labelPixels);
    clock->PlaceAt(at.X(at.view.width - edgePixels, z) - clock->Width(), at.Y(edgePixels, z), z);
    clockBottom = edgePixels + labelPixels;
  }
  if (camera) {
    const float z = at.DepthFor(camera->Height(), labelPixels);
    camera->PlaceAt(at.X(at.view.width - edgePixels, z) - camera->Width(), at.Y(clockBottom + labelPixels * 0.2f, z),
                    z);
  }
}

}  // namespace

void CCity::CreateWidgets() {
  CButtons* manager = around_.widgets;
  if (!manager) return;
  auto add = [&](auto widget, int32_t id) {
    auto* raw = widget.get();
    widget->SetId(id);
    return manager->Add(std::move(widget)) >= 0 ? raw : nullptr;
  };
  for (int i = 0; i < 3; ++i) {
    auto label = std::make_unique<CButton>(manager);
    label->Create(CButton::kTextStyle, 2.7f, 0.25f, 0.005f, 80, i == 1 ? kLabelBackgroundB : kLabelBackgroundA,
                  kLabelFrame, kLabelText);
    label->SetText(nullptr, 0);
    labels_[i] = add(std::move(label), kPointerLabel + i);
  }
  auto clock = std::make_unique<ClockButton>(manager);
  clock->Create(CButton::kTextStyle, 2.15f, 0.25f, 0.005f, 32, kClockBackground, kClockFrame, kClockText);
  clock_ = add(std::move(clock), kClock);

  auto cities = std::make_unique<places::CityList>(manager, this);
  cities->Create(CButton::kTextStyle, 25.0f, 35.0f, 0.001f, 50, kWindowBackground, kWindowFrame, kWindowText);
  cities->SetData(places_.data() + 1, int(places_.size()) - 1, countries_);
  cityList_ = add(std::move(cities), kCityListId);

  auto bar = std::make_unique<CButtonArry>(manager);
  bar->Create(CButton::kTextStyle, 3.0f, 2.25f, 0.001f, 50, kWindowBackground, kWindowFrame, kWindowText);
  toolBar_ = add(std::move(bar), kToolBarId);

  auto nations = std::make_unique<places::CountryList>(manager, this);
  nations->Create(CButton::kTextStyle, 25.0f, 35.0f, 0.001f, 50, kWindowBackground, kWindowFrame, kWindowText);
  nations->SetData(places_, countries_.Count() - 1, countries_);
  countryList_ = add(std::move(nations), kCountryListId);

  auto info = std::make_unique<TextList>(manager);
  info->Create(CButton::kTextStyle, 25.0f, 25.0f, 0.001f, 50, kWindowBackground, kWindowFrame, kWindowText);
  info_ = add(std::move(info), kInfoId);
  ShowCountry(countries_.Lookup("world"));

  auto help = std::make_unique<TextList>(manager);
  help->Create(CButton::kTextStyle, 25.0f, 25.0f, 0.001f, 50, kWindowBackground, kWindowFrame, kWindowText);
  help->SetTitle("Help");
  {
    const FileReader read = around_.readFile ? around_.readFile : FileReader(ReadDataFile);
    std::vector<unsigned char> readme;
    if (read("readme.txt", &readme) && !readme.empty()) {
      readme.push_back(0);
      help->SetData(reinterpret_cast<const char*>(readme.data()), 1, true);
    } else {
      help->SetData("Help", 1, true);
    }
  }
  help_ = add(std::move(help), kHelpId);

  auto camera = std::make_unique<CButton>(manager);
  camera->Create(CButton::kTextStyle, 2.15f, 0.25f, 0.005f, 80, kClockBackground, kClockFrame, kClockText);
  // Created after the first window, this label never finds its record in a saved state: it
  // always starts under the clock.
  cameraLabel_ = add(std::move(camera), kCameraLabel);

  // The windows start hidden, as their tool-bar buttons start released; a saved state shows
  // them again.
  for (CButton* window : {static_cast<CButton*>(cityList_), static_cast<CButton*>(countryList_),
                          static_cast<CButton*>(info_), static_cast<CButton*>(help_)})
    if (window) window->ClearBits(kVisible);
  PlaceForView(*manager, labels_, clock_, cameraLabel_, toolBar_, around_.playerPanelShown);
  if (toolBar_) {
    // Day and night and the borders show from the first start; a saved bar says otherwise.
    toolBar_->SetPressed(kToolDayNight, 1);
    toolBar_->SetPressed(kToolBorders, 1);
    toolBar_->Rebuild();
    toolBar_->SetWindow(CButtonArry::kCityList, cityList_);
    toolBar_->SetWindow(CButtonArry::kCountryList, countryList_);
    toolBar_->SetWindow(CButtonArry::kInfoWindow, info_);
    toolBar_->SetWindow(CButtonArry::kHelpWindow, help_);
  }
  const std::pair<CButtonList*, int> closers[] = {
      {cityList_, kToolCity}, {countryList_, kToolCountry}, {info_, kToolInfo}, {help_, kToolHelp}};
  for (const auto& [window, button] : closers)
    if (window && toolBar_) window->SetOnClose([bar = toolBar_, button = button] { bar->SetPressed(button, 0); });
}
