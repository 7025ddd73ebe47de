#pragma once
// The place layer: the country and place tables, the place markers on the globe, the stars of
// the selected and focused places, the outline of the selected country, the labels that read
// out the pointer, country, place and camera, and the windows built on the tables (City List,
// Country List, Info, Help) with the tool bar and the clock.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "globe/TerrainHeights.h"
#include "globe/places/CountryTable.h"
#include "globe/places/OutlineTree.h"
#include "globe/places/PlaceTable.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/os/InputMessages.h"
#include "resources/Record.h"
#include "scene/MouseTracker.h"
#include "scene/RunMode.h"
#include "widgets/WidgetVertex.h"

class CButton;
class CButtonArry;
class CButtons;
class CCamera;
class CFontTexture;
class ClockButton;
class TextList;

namespace places {
class CityList;
class CountryList;
class FindBox;
class PlaceFinder;
class PlaceSearch;
}  // namespace places

class CCity {
 public:
  static constexpr const char* kRecordTag = "saveccity";
  static constexpr uint32_t kPayloadSize = 456;
  static constexpr uint32_t kRecordSize = 4 + 10 + kPayloadSize;
  static constexpr int kMaxSelected = 16;
  static constexpr int kStarVertices = 10;
  // Widget ids, in creation order.
  enum WidgetId : int32_t {
    kPointerLabel = 256,
    kCountryLabel = 257,
    kPlaceLabel = 258,
    kClock = 259,
    kCityListId = 260,
    kToolBarId = 261,
    kCountryListId = 262,
    kInfoId = 263,
    kHelpId = 264,
    kCameraLabel = 265,
    kFindBoxId = 266,  // only while the find box is open
  };

  using FileReader = std::function<int(const char* name, std::vector<unsigned char>* data)>;
  using TextureLoader = std::function<std::unique_ptr<gfx::Texture>(const std::string& name)>;

  struct Surroundings {
    CCamera* camera = nullptr;
    CFontTexture* font = nullptr;
    // Where CreateWidgets registers the windows; null creates none.
    CButtons* widgets = nullptr;
    // Surface heights for the pointer readout and the cross; null reads sea level.
    const TerrainHeights* heights = nullptr;
    // The border-line services behind the outlines; null finds no country under the pointer.
    const places::OutlineShapes* outlines = nullptr;
    float altitudeScale = 100 * 1e-5f;
    shell::RunMode runMode = shell::RunMode::Viewer;
    // Null reads through the process's pack.
    FileReader readFile;
    // Null loads the marker dot as an alpha texture from the pack on the current device.
    TextureLoader loadTexture;
    // The clock's text while it is not showing the time; null shows none.
    const std::string* frameStats = nullptr;
    // The music player's panel stands in the bottom-left corner: the labels go to the right.
    bool playerPanelShown = false;
  };

  // Loads the marker texture, the country table, the place table and the grid.
  explicit CCity(const Surroundings& around);
  ~CCity();
  CCity(const CCity&) = delete;
  CCity& operator=(const CCity&) = delete;

  // Reads the country outlines ("pack\CARTE.ZONES").
  void LoadOutlines(const char* file);
  // Creates and registers the labels, clock, lists, tool bar and text windows.
  void CreateWidgets();
  // The latest mouse input reached the globe (nothing in front took it): the labels and the
  // cross follow the pointer while it hovers, not only while the globe holds the mouse.
  void PointerReachedGlobe() { pointerInput_ = MouseTracker().inputs; }
  // Markers, stars, the selected outline, and while the globe holds the mouse the pointer
  // search and the labels. The device's world transform is left as the Earth's rotation.
  void Draw(gfx::Device& device, float dt, float earthAngle);
  // A globe click (distance tool off), or "Clear" with clearAll.
  void Select(bool clearAll);
  // Flies to a place (a second time to the focused place only clears the focus) or to a
  // country's centre, and shows or hides the country in the Info window.
  void GoTo(int place, int country);

  // The find box of the viewer: Ctrl+F or "/" opens it, then it takes every key until Escape
  // closes it or a choice flies there. Returns 1 for input it used.
  int FindInput(const os::InputMessage& in);
  bool FindOpen() const { return findBox_ != nullptr; }
  const places::PlaceFinder* Finder() const { return finder_.get(); }
  places::FindBox* FindBoxWidget() const { return findBox_; }
  // Flies to hit `row` of the find box as a City List or Country List row click does, marking
  // the row, and closes the box.
  void ChooseFound(int row);
  void CloseFind();

  void Save(record::Writer& w) const;
  // 0 loaded; -1 another tag; 1 another length (ignored).
  record::Result Load(record::Bytes bytes);

  // ---- Readouts. ----
  const places::CountryTable& Countries() const { return countries_; }
  const std::vector<places::PlaceRecord>& Places() const { return places_; }
  int PlaceCount() const { return int(places_.size()); }
  const places::PlaceGrid& Grid() const { return grid_; }
  const places::OutlineTree& Outlines() const { return outlines_; }
  // Country table index under a point (radians), 0 none.
  int CountryAt(float longitude, float latitude) const;
  int SelectionCount() const { return selectionCount_; }
  int Selected(int i) const { return selected_[size_t(i)]; }
  int FocusPlace() const { return focusPlace_; }
  int HoveredPlace() const { return hoveredPlace_; }
  int SelectedCountry() const { return selectedCountry_; }
  int HoveredCountry() const { return hoveredCountry_; }
  float StarClock() const { return starClock_; }
  const WidgetVertex* Star() const { return star_.data(); }
  // Markers drawn in the last frame.
  int MarkersDrawn() const { return markersDrawn_; }
  // Whether the last frame drew the cross under the pointer.
  bool CrossDrawn() const { return crossDrawn_; }
  places::CityList* CityListWindow() const { return cityList_; }
  places::CountryList* CountryListWindow() const { return countryList_; }
  TextList* InfoWindow() const { return info_; }
  TextList* HelpWindow() const { return help_; }
  CButtonArry* ToolBar() const { return toolBar_; }
  CButton* Label(int id) const;

  // Test hooks: the pointer's place and country as Draw's search would set them.
  void SetHovered(int place, int country) {
    hoveredPlace_ = place;
    hoveredCountry_ = country;
  }

 private:
  void ShowCountry(int country);
  void DrawMarkers(gfx::Device& device, float threshold, float zoom, const Matrix4& world);
  void DrawStar(gfx::Device& device, const places::PlaceRecord& p, float scale, uint32_t centre, uint32_t rim,
                const Matrix4& world);
  void DrawPointer(gfx::Device& device, float earthAngle, float altitude, float zoom, const Matrix4& world);
  void DrawCross(gfx::Device& device, const Vector3& point);
  void SetLabel(CButton* label, const char* text);

  Surroundings around_;
  places::CountryTable countries_;
  std::vector<places::PlaceRecord> places_;
  std::unique_ptr<gfx::Texture> markerTexture_;
  places::PlaceGrid grid_;
  places::OutlineTree outlines_;

  // The saved block, in this order.
  int32_t selectionCount_ = 0;
  std::array<int32_t, kMaxSelected> selected_{};
  int32_t focusPlace_ = 0;
  int32_t hoveredPlace_ = -1;
  int32_t selectedCountry_ = 0;
  int32_t hoveredCountry_ = -1;
  std::array<float, kMaxSelected> starPhases_{};
  float starClock_ = 0;
  std::array<WidgetVertex, kStarVertices> star_{};

  CButton* labels_[3] = {};
  uint32_t pointerInput_ = ~0u;  // the tracker count of the latest mouse input the globe saw
  ClockButton* clock_ = nullptr;
  places::CityList* cityList_ = nullptr;
  CButtonArry* toolBar_ = nullptr;
  places::CountryList* countryList_ = nullptr;
  TextList* info_ = nullptr;
  TextList* help_ = nullptr;
  CButton* cameraLabel_ = nullptr;

  std::unique_ptr<places::PlaceSearch> search_;  // built when the find box first opens
  std::unique_ptr<places::PlaceFinder> finder_;
  places::FindBox* findBox_ = nullptr;  // owned by the widget manager while open
  bool controlDown_ = false;

  std::vector<WidgetVertex> scratch_;  // one cell's markers
  std::string text_;                   // label scratch
  int markersDrawn_ = 0;
  bool crossDrawn_ = false;
};
