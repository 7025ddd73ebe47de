// The place layer over small files: selection, flights, the Info window, the saved record,
// marker culling on the recording device, and the City and Country lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "globe/camera/CCamera.h"
#include "globe/places/CButtonArry.h"
#include "globe/places/CCity.h"
#include "globe/places/FindBox.h"
#include "globe/places/PlaceLists.h"
#include "scene/CaptureState.h"
#include "tests/globe/places/PlaceFixtures.h"
#include "tests/widgets/WidgetTestScene.h"
#include "widgets/TextList.h"

using namespace places;
using namespace placetest;

namespace {

constexpr float kDeg = 0.01745329252f;

class NoOwner : public ICameraOwner {
 public:
  void CameraClick() override {}
  void CameraMenu(os::WindowHandle, int, int) override {}
};

struct CityFixture {
  std::map<std::string, std::vector<unsigned char>> files;
  widgettest::Scene scene;
  NoOwner owner;
  CCamera camera{100, 1000, 1, 10, 1024, 768, &owner, 999.9f};
  RectangleShapes shapes;
  std::unique_ptr<CCity> city;

  explicit CityFixture(int extraPlaces = 0, shell::RunMode mode = shell::RunMode::Viewer) {
    files["pack\\country.bin"] =
        CountryFile({{"World", "", "The world.", "Everything.", 6e9f, 5e8f, 1.5e8f, 0, 0},
                     {"Alpha", "Aville", "Alpha's past.", "Alpha's trade.", 1e6f, 1000, 900, 10 * kDeg, 20 * kDeg},
                     {"Beta", "Nowhere", "", "", 5e5f, 100, 90, -5 * kDeg, -40 * kDeg}});
    GroupFixture alpha{"Alpha", {{"Aville", 0, 10, 20, 100, 900000}, {"Deep", 1, 12, 22, -30, 50000}}};
    for (int i = 0; i < extraPlaces; ++i)
      alpha.places.push_back({"P" + std::to_string(i), 1, 30 + i * 0.5f, 40, 0, 1000 + i});
    files["pack\\site.bin"] = SiteFile({alpha, {"Beta", {{"Btown", 1, -5, -40, 3, 4000000}}}});
    files["pack\\CARTE.ZONES"] = {};
    const std::string zones = "1 Alpha\r\nM\r\n1\r\nE\r\n2 Beta\r\nM\r\n2\r\nE\r\n";
    files["pack\\CARTE.ZONES"].assign(zones.begin(), zones.end());
    files["readme.txt"] = {'H', 'e', 'l', 'p', ' ', 't', 'e', 'x', 't'};
    shapes.Add(1, 15, 25, 5, 15);
    shapes.Add(2, -45, -35, -10, 0);

    CCity::Surroundings around;
    around.camera = &camera;
    around.font = scene.font.get();
    around.widgets = scene.manager.get();
    around.outlines = &shapes;
    around.runMode = mode;
    around.readFile = [this](const char* name, std::vector<unsigned char>* out) {
      auto it = files.find(name);
      if (it == files.end()) return 0;
      *out = it->second;
      return 1;
    };
    city = std::make_unique<CCity>(around);
    city->LoadOutlines("pack\\CARTE.ZONES");
    city->CreateWidgets();
  }
  ~CityFixture() {
    city.reset();
    scene::CaptureState() = scene::kCaptureNone;
  }
  int Country(const char* name) const { return city->Countries().Lookup(name); }
  // Clicks on a place (and its country), as a globe click with the pointer over it.
  void ClickPlace(int place) {
    city->SetHovered(place, place > 0 ? city->Places()[size_t(place)].country : -1);
    city->Select(false);
  }
  void ClickCountry(int country) {
    city->SetHovered(-1, country);
    city->Select(false);
  }
  std::string InfoTitle() const { return city->InfoWindow()->Title()->Model()->Text(0, 2 + 2); }  // cell 2 is field 4
};

float GoalLongitude(const CCamera& c) { return std::atan2(c.GoalEye().z, c.GoalEye().x); }
float GoalLatitude(const CCamera& c) { return std::asin(c.GoalEye().y / Vec3Length(c.GoalEye())); }

TEST(City, CapitalsFromKindOrNameAndWidgetsInTheirOrder) {
  CityFixture f;
  ASSERT_EQ(f.city->PlaceCount(), 4);
  EXPECT_EQ(f.city->Countries()[f.Country("Alpha")].capitalPlace, 1);  // marked as a capital
  EXPECT_EQ(f.city->Countries()[f.Country("Beta")].capitalPlace, 0);   // "Nowhere" is no place
  const int ids[] = {256, 257, 258, 259, 260, 261, 262, 263, 264, 265};
  ASSERT_EQ(f.scene.manager->Count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.scene.manager->At(i)->Id(), ids[i]);
  EXPECT_FLOAT_EQ(f.city->Label(256)->Width(), 2.7f);
  EXPECT_EQ(f.city->Label(257)->TopColour(), 0xA080C0C0u);
  EXPECT_EQ(f.city->Label(258)->TopColour(), 0xC0C0C080u);
  EXPECT_FLOAT_EQ(f.city->Label(265)->Width(), 2.15f);
  EXPECT_GT(f.city->Label(265)->TargetX(), 0);  // to the right, out of the globe's way
  EXPECT_FLOAT_EQ(f.city->CityListWindow()->Width(), 25.0f);
  EXPECT_FLOAT_EQ(f.city->InfoWindow()->Height(), 25.0f);
  EXPECT_EQ(f.city->HelpWindow()->LineCount(), 1);
  EXPECT_STREQ(f.city->HelpWindow()->Line(0), "\x01Help text");
  // The Info window starts on the world entry: heading, text, heading, text.
  EXPECT_EQ(f.InfoTitle(), "World");
  ASSERT_EQ(f.city->InfoWindow()->LineCount(), 4);
  EXPECT_STREQ(f.city->InfoWindow()->Line(1), "\x01The world.");
  // The windows start hidden like their released tool-bar buttons.
  for (CButton* w : {static_cast<CButton*>(f.city->CityListWindow()), static_cast<CButton*>(f.city->InfoWindow())})
    EXPECT_FALSE(w->Has(kVisible));
  EXPECT_EQ(f.city->ToolBar()->Pressed(kToolCity), 0);
}

TEST(City, ClosingAWindowReleasesItsToolBarButton) {
  CityFixture f;
  CButtonArry* bar = f.city->ToolBar();
  TextList* help = f.city->HelpWindow();
  bar->SetPressed(kToolHelp, 1);
  help->SetBits(kVisible);
  help->PlaceAt(-10, 10, 40);
  // "Close" is the text window's title cell 3.
  const CBListDisplay& title = *help->Title();
  int px, py;
  f.scene.PixelOf(help->X() + title.ColumnLeft(3) + title.ColumnWidth(3) / 2, help->Y() - 0.5f, help->Z(), &px, &py);
  f.scene.Move(px, py);
  f.scene.Down(os::MouseButton::Left, px, py, os::MK_LBUTTON);
  f.scene.Up(os::MouseButton::Left, px, py);
  EXPECT_FALSE(help->Has(kVisible));
  EXPECT_EQ(bar->Pressed(kToolHelp), 0);
}

TEST(City, ClickingAPlaceTwiceSelectsAndDeselectsIt) {
  CityFixture f;
  f.ClickPlace(2);
  ASSERT_EQ(f.city->SelectionCount(), 1);
  EXPECT_EQ(f.city->Selected(0), 2);
  EXPECT_EQ(f.city->CityListWindow()->Body()->MarkedRecord(), 1);
  EXPECT_EQ(f.city->SelectedCountry(), 0);  // a place click leaves the country alone
  f.ClickPlace(1);
  f.ClickPlace(2);
  ASSERT_EQ(f.city->SelectionCount(), 1);
  EXPECT_EQ(f.city->Selected(0), 1);
  // "Clear" empties everything.
  f.city->SetHovered(-1, -1);
  f.city->Select(true);
  EXPECT_EQ(f.city->SelectionCount(), 0);
  EXPECT_EQ(f.city->FocusPlace(), 0);
}

TEST(City, SeventeenthSelectedPlaceReplacesTheLast) {
  CityFixture f(20);
  for (int p = 4; p < 4 + 17; ++p) f.ClickPlace(p);
  ASSERT_EQ(f.city->SelectionCount(), CCity::kMaxSelected);
  EXPECT_EQ(f.city->Selected(0), 4);
  EXPECT_EQ(f.city->Selected(14), 18);
  EXPECT_EQ(f.city->Selected(15), 20);
}

TEST(City, GoToFliesToAPlaceAndAgainOnlyClearsTheFocus) {
  CityFixture f;
  f.city->GoTo(3, 0);
  EXPECT_EQ(f.city->FocusPlace(), 3);
  EXPECT_NEAR(GoalLongitude(f.camera), -40 * kDeg, 1e-3);
  EXPECT_NEAR(GoalLatitude(f.camera), -5 * kDeg, 1e-3);
  const Vector3 goal = f.camera.GoalEye();
  f.city->GoTo(3, 0);
  EXPECT_EQ(f.city->FocusPlace(), 0);
  EXPECT_EQ(f.camera.GoalEye(), goal);
  f.city->GoTo(3, 0);
  EXPECT_EQ(f.city->FocusPlace(), 3);
  // Selecting the focused place clears the focus without adding it.
  f.ClickPlace(3);
  EXPECT_EQ(f.city->FocusPlace(), 0);
  EXPECT_EQ(f.city->SelectionCount(), 0);
}

TEST(City, CountryChoiceShowsAndClearsTheInfoWindow) {
  CityFixture f;
  const int alpha = f.Country("Alpha");
  f.city->GoTo(0, alpha);
  EXPECT_EQ(f.city->SelectedCountry(), alpha);
  EXPECT_EQ(f.InfoTitle(), "Alpha");
  EXPECT_NEAR(GoalLongitude(f.camera), 20 * kDeg, 1e-3);
  f.city->GoTo(0, alpha);  // chosen again in the Country List: blank Info window
  EXPECT_EQ(f.city->SelectedCountry(), 0);
  EXPECT_EQ(f.InfoTitle(), "");
  f.ClickCountry(alpha);  // on the globe: selected and shown
  EXPECT_EQ(f.city->SelectedCountry(), alpha);
  EXPECT_EQ(f.city->CountryListWindow()->Body()->MarkedRecord(), alpha - 1);
  f.ClickCountry(alpha);  // again: deselected, but still shown
  EXPECT_EQ(f.city->SelectedCountry(), 0);
  EXPECT_EQ(f.InfoTitle(), "Alpha");
  f.ClickCountry(alpha);
  f.ClickCountry(-1);  // open sea
  EXPECT_EQ(f.city->SelectedCountry(), 0);
}

TEST(City, CountryUnderAPointFromTheOutlines) {
  CityFixture f;
  EXPECT_EQ(f.city->CountryAt(20 * kDeg, 10 * kDeg), f.Country("Alpha"));
  EXPECT_EQ(f.city->CountryAt(-40 * kDeg, -5 * kDeg), f.Country("Beta"));
  EXPECT_EQ(f.city->CountryAt(0, 0), 0);
}

// The saved block of a city with places 2 and 3 selected, focus 1, country 2.
std::vector<unsigned char> HandWrittenRecord() {
  std::vector<unsigned char> r(CCity::kRecordSize, 0);
  auto u32 = [&](size_t at, uint32_t v) { base::PutLe32(&r[at], v); };
  auto f32 = [&](size_t at, float v) { base::PutLeF32(&r[at], v); };
  u32(0, 470);                          // length
  std::memcpy(&r[4], "saveccity", 10);  // tag and its zero
  const size_t p = 14;                  // payload
  u32(p + 0, 2);                        // selection count
  u32(p + 4, 2);                        // selected[0]
  u32(p + 8, 3);                        // selected[1]
  u32(p + 68, 1);                       // focus place
  u32(p + 72, uint32_t(-1));            // hovered place
  u32(p + 76, 2);                       // selected country
  u32(p + 80, uint32_t(-1));            // hovered country
  f32(p + 84, 0.5f);                    // phase of selected[0]
  f32(p + 148, 7.25f);                  // star clock
  f32(p + 216 + 4, 3.0f);               // star vertex 0: y
  u32(p + 216 + 12, 0x11223344);        // star vertex 0: colour
  f32(p + 216 + 9 * 24 + 20, 0.75f);    // star vertex 9: v
  return r;
}

TEST(City, SavedRecordRoundTripsAndOtherLengthsAreIgnored) {
  CityFixture f;
  const auto bytes = HandWrittenRecord();
  const record::Result loaded = f.city->Load({bytes.data(), bytes.size()});
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.consumed, 470u);
  EXPECT_EQ(f.city->SelectionCount(), 2);
  EXPECT_EQ(f.city->Selected(1), 3);
  EXPECT_EQ(f.city->FocusPlace(), 1);
  EXPECT_EQ(f.city->SelectedCountry(), 2);
  EXPECT_FLOAT_EQ(f.city->StarClock(), 7.25f);
  EXPECT_EQ(f.city->Star()[0].diffuse, 0x11223344u);
  record::Writer w;
  f.city->Save(w);
  ASSERT_EQ(w.Size(), bytes.size());
  EXPECT_EQ(std::vector<unsigned char>(w.Data(), w.Data() + w.Size()), bytes);

  CityFixture g;
  auto longer = bytes;
  longer.push_back(0);
  base::PutLe32(longer.data(), 471);
  EXPECT_EQ(g.city->Load({longer.data(), longer.size()}).status, 1);
  EXPECT_EQ(g.city->SelectionCount(), 0);
  auto foreign = bytes;
  foreign[8] = 'x';
  EXPECT_EQ(g.city->Load({foreign.data(), foreign.size()}).status, -1);
  // A fresh star: centre white, long ray straight up.
  EXPECT_EQ(g.city->Star()[0].diffuse, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(g.city->Star()[1].z, -10.0f);
  EXPECT_NEAR(g.city->Star()[2].y, std::sin(kPi / 4) * 2, 1e-6);
}

// Triangles of the markers drawn in one frame with the camera at `distance`.
int MarkersAt(CityFixture& f, float distance) {
  record::Writer w;
  const size_t start = w.Begin(CCamera::kRecordTag);
  const float eye[3] = {distance * std::cos(10 * kDeg) * std::cos(20 * kDeg), distance * std::sin(10 * kDeg),
                        distance * std::cos(10 * kDeg) * std::sin(20 * kDeg)};
  for (float v : eye) w.F32(v);
  for (float v : eye) w.F32(-v);
  for (float v : {0.0f, 1.0f, 0.0f}) w.F32(v);
  w.End(start);
  EXPECT_EQ(f.camera.Load({w.Data(), w.Size()}).status, 0);
  f.camera.Update(0, 0);
  f.city->Draw(*f.scene.device, 0.016f, 0);
  return f.city->MarkersDrawn();
}

TEST(City, MarkersShrinkOutOfViewWithAltitudeAndOnlyFacingCellsDraw) {
  CityFixture f;
  // Marker sizes: Deep (50 000) 0.0168, Aville (900 000) 0.0681, Btown (4 000 000) 0.1424;
  // the threshold is the altitude / 10^4.
  EXPECT_EQ(MarkersAt(f, kGlobeRadius + 100), 3);
  EXPECT_EQ(MarkersAt(f, kGlobeRadius + 300), 2);
  EXPECT_EQ(MarkersAt(f, kGlobeRadius + 1000), 1);
  EXPECT_EQ(MarkersAt(f, kGlobeRadius + 1500), 0);
  // From the far side, no cell faces the camera.
  EXPECT_EQ(MarkersAt(f, -(kGlobeRadius + 100)), 0);
}

// Camera `altitude` above (lon, lat) of the turned Earth looking at the centre, the pointer in
// the middle of the view: one frame while the globe has the mouse.
void PointAt(CityFixture& f, float lonDeg, float latDeg, float altitude, float earthAngle) {
  const float lat = latDeg * kDeg, az = lonDeg * kDeg + earthAngle, d = kGlobeRadius + altitude;
  record::Writer w;
  const size_t start = w.Begin(CCamera::kRecordTag);
  const Vector3 eye{d * std::cos(lat) * std::cos(az), d * std::sin(lat), d * std::cos(lat) * std::sin(az)};
  for (const Vector3& v : {eye, Vector3{0, 0, 0}, Vector3{0, 1, 0}}) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
  }
  w.End(start);
  ASSERT_EQ(f.camera.Load({w.Data(), w.Size()}).status, 0);
  const os::InputMessage move = os::MouseMoveInput(512, 384, 0);
  MouseTracker().Update(move);
  f.camera.Input(1, move);
  f.city->PointerReachedGlobe();  // as the globe tells it when the move reaches it
  f.camera.Update(0, earthAngle);
  scene::CaptureState() = scene::kCaptureGlobe;
  f.city->Draw(*f.scene.device, 0.016f, earthAngle);
}

TEST(City, PointerFindsThePlaceAndCountryUnderItOnTheTurningEarth) {
  CityFixture f;
  const int alpha = f.Country("Alpha"), beta = f.Country("Beta");
  struct Case {
    float lon, lat, altitude, earthAngle;
    int place, country;
  } cases[] = {
      {20, 10, 5, 0, 1, alpha},      // on Aville
      {20, 10, 5, 3.0f, 1, alpha},   // the same with the Earth turned far round
      {20, 10, 5, -2.5f, 1, alpha},  // and the other way
      {22, 12, 5, 0, 2, alpha},      // Deep, below sea level
      {21, 11, 5, 0, -1, alpha},     // between them at a low altitude: the outline's country
      {21, 11, 2000, 0, 1, alpha},   // from far away the search box reaches the bigger place
      {-42, -3, 5, 1.0f, -1, beta},  // only the outline
      {0, 0, 5, 0, -1, -1},          // open sea
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon) + "," + std::to_string(c.lat) + " alt " + std::to_string(c.altitude));
    PointAt(f, c.lon, c.lat, c.altitude, c.earthAngle);
    EXPECT_EQ(f.city->HoveredPlace(), c.place);
    EXPECT_EQ(f.city->HoveredCountry(), c.country);
    EXPECT_TRUE(f.city->CrossDrawn());
    EXPECT_GT(f.city->Label(CCity::kPointerLabel)->TextVertexCount(), 0);
    EXPECT_EQ(f.city->Label(CCity::kPlaceLabel)->TextVertexCount() > 0, c.place > 0);
    EXPECT_EQ(f.city->Label(CCity::kCountryLabel)->TextVertexCount() > 0, c.country > 0);
  }
  // The screensaver searches and labels alike but draws no cross.
  CityFixture saver(0, shell::RunMode::Saver);
  PointAt(saver, 20, 10, 5, 0);
  EXPECT_EQ(saver.city->HoveredPlace(), 1);
  EXPECT_FALSE(saver.city->CrossDrawn());
  // Without the mouse nothing is searched.
  scene::CaptureState() = scene::kCaptureNone;
  f.city->Draw(*f.scene.device, 0.016f, 0);
  EXPECT_EQ(f.city->HoveredPlace(), -1);
  EXPECT_FALSE(f.city->CrossDrawn());
}

TEST(Lists, CityListStartsAscendingWhateverTheSharedDirectionWas) {
  // (a rebuilt scene or a second render unit after an odd number of sorts)
  for (bool before : {false, true}) {
    scene::Switches() = {};
    scene::Switches().sortDescending = before;
    CityFixture f;
    TableModel* m = f.city->CityListWindow()->Table();
    EXPECT_STREQ(m->Text(m->RecordAt(0), 2), "Aville") << before;
    EXPECT_TRUE(scene::Switches().sortDescending) << before;
  }
  scene::Switches() = {};
}

TEST(Lists, CityListSortsBySignedAltitudeAndUnsignedPopulation) {
  scene::Switches() = {};
  CityFixture f;
  CityList* list = f.city->CityListWindow();
  TableModel* m = list->Table();
  ASSERT_EQ(m->RowCount(), 3);
  // Sorted once by name, ascending: Aville, Btown, Deep.
  EXPECT_STREQ(m->Text(m->RecordAt(0), 2), "Aville");
  EXPECT_STREQ(m->Text(m->RecordAt(2), 2), "Deep");
  EXPECT_STREQ(m->Text(m->RecordAt(1), 3), "Beta");
  EXPECT_TRUE(scene::Switches().sortDescending);  // the next sort anywhere goes the other way
  EXPECT_EQ(m->I32(1, 6), -30);                   // Deep, in load order
  scene::Switches().sortDescending = false;
  list->Body()->SortBy(6);
  EXPECT_STREQ(m->Text(m->RecordAt(0), 2), "Deep");  // below sea level first
  EXPECT_EQ(m->U32(m->RecordAt(0), 1), 0u);          // rank shows position 0 + 1
  list->Body()->SortBy(7);                           // descending now
  EXPECT_STREQ(m->Text(m->RecordAt(0), 2), "Btown");
  EXPECT_EQ(m->Type(7), TableModel::kUnsigned);
  EXPECT_EQ(m->Type(6), TableModel::kSigned);
  EXPECT_NEAR(m->F32(0, 4), 20, 0.006);  // degrees
}

TEST(Lists, CountryListKeepsTableOrderAndShowsCapitals) {
  CityFixture f;
  TableModel* m = f.city->CountryListWindow()->Table();
  ASSERT_EQ(m->RowCount(), f.city->Countries().Count() - 1);
  EXPECT_STREQ(m->Text(0, 2), "World");
  EXPECT_STREQ(m->Text(1, 3), "Aville");
  EXPECT_STREQ(m->Text(2, 3), "");  // no capital place
  EXPECT_FLOAT_EQ(m->F32(1, 6), 1000);
  EXPECT_FLOAT_EQ(m->F32(1, 7), 1e6f);
  EXPECT_EQ(m->Type(7), TableModel::kFloatWhole);
}

TEST(Lists, MissingFilesLeaveEmptyListsAndAWorkingLayer) {
  widgettest::Scene scene;
  CCity::Surroundings around;
  around.widgets = scene.manager.get();
  around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
  CCity city(around);
  city.LoadOutlines("pack\\CARTE.ZONES");
  city.CreateWidgets();
  EXPECT_EQ(city.PlaceCount(), 1);
  EXPECT_EQ(city.CityListWindow()->Table()->RowCount(), 0);
  EXPECT_EQ(city.HelpWindow()->LineCount(), 1);
  EXPECT_STREQ(city.HelpWindow()->Line(0), "\x01Help");
  city.SetHovered(-1, -1);
  city.Select(false);
  city.GoTo(5, 7);
  EXPECT_EQ(city.FocusPlace(), 0);
}

}  // namespace

namespace {

int Type(CCity& city, const char* text) {
  int used = 0;
  for (const char* c = text; *c; ++c) used += city.FindInput(os::CharInput(uint8_t(*c)));
  return used;
}

}  // namespace

TEST(CityFind, SlashOrCtrlFOpensTheBoxWhichTakesEveryKeyUntilEscape) {
  CityFixture f;
  // Closed: plain keys are not the box's (G stays the camera's).
  EXPECT_EQ(f.city->FindInput(os::KeyUpInput('G')), 0);
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput('F')), 0);
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_ESCAPE)), 0);
  EXPECT_FALSE(f.city->FindOpen());

  ASSERT_EQ(f.city->FindInput(os::CharInput('/')), 1);
  ASSERT_TRUE(f.city->FindOpen());
  CButton* box = f.scene.manager->Find(CCity::kFindBoxId);
  ASSERT_EQ(box, f.city->FindBoxWidget());
  EXPECT_EQ(f.scene.manager->InZOrder(0), box);
  // Top centre, wholly in view.
  int left, top, right, bottom;
  f.scene.PixelOf(box->TargetX(), box->TargetY(), box->TargetZ(), &left, &top);
  f.scene.PixelOf(box->TargetX() + box->Width(), box->TargetY(), box->TargetZ(), &right, &bottom);
  EXPECT_NEAR((left + right) / 2, 1024 / 2, 2);
  EXPECT_GE(top, 0);
  EXPECT_LT(top, 30);

  // Open: G, arrows and the rest are its own; typing lists the hits.
  EXPECT_EQ(f.city->FindInput(os::KeyUpInput('G')), 1);
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_LEFT)), 1);
  EXPECT_EQ(Type(*f.city, "bt"), 2);
  EXPECT_EQ(f.city->Finder()->Text(), "bt");
  ASSERT_EQ(f.city->Finder()->Hits().size(), 1u);
  EXPECT_GT(box->TextVertexCount(), 0);
  ASSERT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_ESCAPE)), 1);
  EXPECT_FALSE(f.city->FindOpen());
  EXPECT_EQ(f.scene.manager->Find(CCity::kFindBoxId), nullptr);
  // A second Escape is not the box's: the viewer closes.
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_ESCAPE)), 0);

  // Ctrl+F, then Enter flies there as a City List row click, marking the row.
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_CONTROL)), 0);
  ASSERT_EQ(f.city->FindInput(os::KeyDownInput('F')), 1);
  EXPECT_EQ(f.city->FindInput(os::CharInput(0x06)), 1);  // the character Ctrl+F types
  EXPECT_EQ(f.city->FindInput(os::KeyUpInput(os::VK_CONTROL)), 1);
  Type(*f.city, "BTO");
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_RETURN)), 1);
  EXPECT_FALSE(f.city->FindOpen());
  EXPECT_EQ(f.city->FocusPlace(), 3);
  EXPECT_EQ(f.city->CityListWindow()->Body()->MarkedRecord(), 2);
  EXPECT_NEAR(GoalLongitude(f.camera), -40 * kDeg, 1e-3);
  EXPECT_NEAR(GoalLatitude(f.camera), -5 * kDeg, 1e-3);
  // Ctrl is up again: F alone types nothing and opens nothing.
  EXPECT_EQ(f.city->FindInput(os::KeyDownInput('F')), 0);
}

TEST(CityFind, ACountryOrAClickedRowGoesThereAsTheListsDo) {
  CityFixture f;
  const int alpha = f.Country("Alpha");
  f.city->FindInput(os::CharInput('/'));
  Type(*f.city, "a");
  // Starting with "a": Alpha (1e6) then Aville (900000); containing it: Beta.
  const std::vector<PlaceSearch::Hit> hits = f.city->Finder()->Hits();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (PlaceSearch::Hit{0, alpha}));
  EXPECT_EQ(hits[1], (PlaceSearch::Hit{1, alpha}));
  f.city->FindInput(os::KeyDownInput(os::VK_DOWN));
  f.city->FindInput(os::KeyDownInput(os::VK_UP));
  f.city->FindInput(os::KeyDownInput(os::VK_RETURN));
  EXPECT_EQ(f.city->SelectedCountry(), alpha);
  EXPECT_EQ(f.InfoTitle(), "Alpha");
  EXPECT_EQ(f.city->CountryListWindow()->Body()->MarkedRecord(), alpha - 1);
  EXPECT_NEAR(GoalLongitude(f.camera), 20 * kDeg, 1e-3);

  // A click on the second row (Aville).
  f.city->FindInput(os::CharInput('/'));
  Type(*f.city, "a");
  FindBox* box = f.city->FindBoxWidget();
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 40; ++i) f.scene.manager->AnimateAll(0.1f);
  int px, py;
  f.scene.PixelOf(box->X() + box->Width() / 2, box->Y() - FindBox::kLineHeight * 2.5f, box->Z(), &px, &py);
  f.scene.Move(px, py);
  f.scene.Down(os::MouseButton::Left, px, py, os::MK_LBUTTON);
  f.scene.Up(os::MouseButton::Left, px, py);
  EXPECT_FALSE(f.city->FindOpen());
  EXPECT_EQ(f.city->FocusPlace(), 1);
  EXPECT_EQ(f.city->CityListWindow()->Body()->MarkedRecord(), 0);
  EXPECT_EQ(f.scene.manager->Find(CCity::kFindBoxId), nullptr);
}

TEST(CityFind, NeverInTheScreensaver) {
  for (shell::RunMode mode : {shell::RunMode::Saver, shell::RunMode::Preview}) {
    CityFixture f(0, mode);
    EXPECT_EQ(f.city->FindInput(os::CharInput('/')), 0);
    EXPECT_EQ(f.city->FindInput(os::KeyDownInput(os::VK_CONTROL)), 0);
    EXPECT_EQ(f.city->FindInput(os::KeyDownInput('F')), 0);
    EXPECT_FALSE(f.city->FindOpen());
  }
}
