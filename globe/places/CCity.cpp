/*
 * Loads the country and place tables, then each frame draws the markers, stars and selected
 * outline and works out what lies under the pointer. Draw resets the hovered place and country and
 * DrawPointer finds them again, so Select, on a click, acts on what the last drawn frame found.
 * Select and GoTo change the selection, focus and selected country, which the next Draw shows.
 * Index 0 stands for no place or no country throughout. The widget pointers may be null, so calls
 * through them are guarded.
 */
#include "globe/places/CCity.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "globe/camera/CCamera.h"
#include "globe/places/CButtonArry.h"
#include "globe/places/FindBox.h"
#include "globe/places/PlaceLists.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "resources/FontTexture.h"
#include "resources/Pack.h"
#include "resources/Textures.h"
#include "scene/CaptureState.h"
#include "scene/MouseTracker.h"
#include "widgets/CButtons.h"
#include "widgets/ClockButton.h"
#include "widgets/TextList.h"

using places::CountryRecord;
using places::kGlobeRadius;
using places::PlaceGrid;
using places::PlaceRecord;

namespace {

// The first byte is alpha: a star's centre is opaque (FF) and its rim is 0x50, about 31 percent,
// so the rays fade towards their tips.
constexpr uint32_t kSelectedCentre = 0xFF00FFA0, kSelectedRim = 0x5000FFA0;
constexpr uint32_t kFocusCentre = 0xFFA0FFFF, kFocusRim = 0x50A0FFFF;
constexpr uint32_t kHoverMarker = 0x80FF0000, kHoverStar = 0xFFFF0000, kCross = 0xFFFFFFFF;
constexpr uint32_t kPointerText = 0xFF9BFFFF;

// A vertex already in screen pixels. The field order must match kFvfXyzRhw with kFvfDiffuse, which
// DrawCross sets before drawing.
struct CrossVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};

// Formats into a local buffer before assigning, so text beyond 511 characters is cut off. The
// attribute lets the compiler check the arguments against the format.
void StoreText(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void StoreText(std::string* out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  out->assign(buffer);
}

}  // namespace

// The order of steps matters: the countries come first because LoadPlaces is handed that table,
// and the grid comes after the places because its cells hold indices into places_. Reordering
// places_ later would make those indices wrong.
CCity::CCity(const Surroundings& around) : around_(around) {
  const FileReader read = around_.readFile ? around_.readFile : FileReader(ReadDataFile);
  // The dot's brightness is its opacity.
  if (around_.loadTexture)
    markerTexture_ = around_.loadTexture("pack\\place.jpg");
  else
    markerTexture_ = LoadAlphaTexture("pack\\place.jpg", 0, gfx::Format::A4R4G4B4, 0);
  std::vector<unsigned char> bytes;
  if (read("pack\\country.bin", &bytes)) countries_.Load(bytes.data(), bytes.size());

  // An eight-pointed star in the plane x = 0: long rays on the even points.
  star_[0] = {0, 0, 0, 0xFFFFFFFF, 0.5f, 0.5f};
  // Nine rim points for eight directions: k = 8 repeats the angle of k = 0 to close the fan, which
  // with the centre makes the ten of kStarVertices. For example k = 0 gives (0, 0, -10) and k = 1,
  // with radius 2, about (0, 1.41, -1.41).
  for (int k = 0; k <= 8; ++k) {
    const float a = float(k) * kPi / 4, r = k % 2 ? 2.0f : 10.0f;
    star_[size_t(k + 1)] = {0,          std::sin(a) * r,           -std::cos(a) * r,
                            0xFFFFC0C0, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)};
  }

  bytes.clear();
  if (read("pack\\site.bin", &bytes))
    places::LoadPlaces(bytes.data(), bytes.size(), around_.altitudeScale, &countries_, &places_);
  else
    places_.assign(1, PlaceRecord{});
  grid_.Build(places_);
  // Countries whose capital is not marked as one find it by name.
  for (int c = 1; c < countries_.Count(); ++c) {
    CountryRecord& k = countries_[c];
    // A capital already linked is kept, and an empty name is skipped so that it can't match a
    // blank place record.
    if (k.capitalPlace || !k.capital[0]) continue;
    for (size_t i = 1; i < places_.size(); ++i)
      if (std::strcmp(places_[i].name, k.capital) == 0) {
        // The first exact match in table order wins; upper and lower case count as different.
        k.capitalPlace = int32_t(i);
        break;
      }
  }
}

CCity::~CCity() {
  // The manager outlives the globe: take back the windows that point at this layer.
  if (!around_.widgets) return;
  // The ids are consecutive, so this range takes in the labels, lists, tool bar and find box. A
  // new widget id has to lie inside it to be removed here.
  for (int id = kPointerLabel; id <= kFindBoxId; ++id) around_.widgets->Remove(id);
}

// If the file can't be read, the outlines stay as they were.
void CCity::LoadOutlines(const char* file) {
  const FileReader read = around_.readFile ? around_.readFile : FileReader(ReadDataFile);
  std::vector<unsigned char> bytes;
  if (!read(file, &bytes)) return;
  outlines_.Load(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &countries_, around_.outlines);
}

// The three readout labels share an array in id order: kCountryLabel, 257, minus kPointerLabel,
// 256, gives slot 1.
CButton* CCity::Label(int id) const {
  switch (id) {
    case kPointerLabel:
    case kCountryLabel:
    case kPlaceLabel:
      return labels_[id - kPointerLabel];
    case kCameraLabel:
      return cameraLabel_;
    default:
      return nullptr;
  }
}

void CCity::ShowCountry(int country) {
  if (!info_) return;
  const bool valid = country >= 0 && country < countries_.Count();
  // A named blank record, so that the reference below has something that outlives it when the
  // index is out of range.
  const CountryRecord empty;
  const CountryRecord& k = valid ? countries_[country] : empty;
  info_->SetTitle(k.name);
  info_->SetData("Background", 0, true);
  info_->SetData(k.background.c_str(), 1, false);
  info_->SetData("Overview", 0, false);
  info_->SetData(k.overview.c_str(), 1, false);
}

int CCity::CountryAt(float longitude, float latitude) const {
  return outlines_.Lookup(int32_t(longitude * kRadToDeg * 100), int32_t(latitude * kRadToDeg * 100)).country;
}

// Toggles the hovered place in the selection, or the hovered country when no place is hovered.
// With clearAll the selection is emptied first, then the hovered items are handled as for a plain
// click.
void CCity::Select(bool clearAll) {
  if (clearAll) {
    selectionCount_ = 0;
    focusPlace_ = 0;
    selectedCountry_ = 0;
  }
  const int count = std::clamp(selectionCount_, 0, kMaxSelected);
  const int place = hoveredPlace_;
  if (place > 0 && place < PlaceCount()) {
    int found = -1;
    for (int i = 0; i < count; ++i)
      if (selected_[size_t(i)] == place) {
        found = i;
        break;
      }
    if (found >= 0) {
      // Close the gap and move the phases along with the places, so the remaining stars keep their
      // own pulse. Removing 8 from 5, 8, 9 leaves 5, 9 and a count of 2.
      for (int i = found; i + 1 < count; ++i) {
        selected_[size_t(i)] = selected_[size_t(i + 1)];
        starPhases_[size_t(i)] = starPhases_[size_t(i + 1)];
      }
      selectionCount_ = count - 1;
      if ((found == count - 1 || place == focusPlace_) && cityList_) cityList_->MarkRecord(place);
    } else {
      if (cityList_) cityList_->MarkRecord(place);
      // A click on the focused place only drops the focus; it is not added to the selection.
      if (place != focusPlace_) {
        // When the list is full the newest place replaces the last one: with 3 selected the slot
        // is 3 and the count becomes 4, with 16 the slot is 15 and the count stays 16.
        const int slot = count < kMaxSelected ? count : kMaxSelected - 1;
        selected_[size_t(slot)] = place;
        starPhases_[size_t(slot)] = 0;
        selectionCount_ = slot + 1;
      }
    }
    focusPlace_ = 0;
  }
  const int c = hoveredCountry_;
  if (c <= 0 || c >= countries_.Count()) {
    selectedCountry_ = 0;
  } else if (place <= 0) {
    // Reached only when no place was hit, so clicking a city leaves the selected country alone.
    selectedCountry_ = selectedCountry_ == c ? 0 : c;
    if (countryList_) countryList_->MarkRecord(c);
    ShowCountry(c);
  }
}

// Place and country are handled separately. A valid place decides the flight; the country's centre
// is used only without one, so GoTo(0, 7) flies to country 7. Repeating that call flies again but
// deselects the country.
void CCity::GoTo(int place, int country) {
  const bool validCountry = country >= 1 && country < countries_.Count();
  if (place <= 0 || place >= PlaceCount()) {
    if (validCountry && around_.camera)
      around_.camera->FlyTo(countries_[country].longitude, countries_[country].latitude);
  } else if (place == focusPlace_) {
    focusPlace_ = 0;
  } else {
    focusPlace_ = place;
    if (around_.camera) around_.camera->FlyTo(places_[size_t(place)].longitude, places_[size_t(place)].latitude);
  }
  if (!validCountry) return;
  if (country == selectedCountry_) {
    selectedCountry_ = 0;
    ShowCountry(0);
  } else {
    selectedCountry_ = country;
    ShowCountry(country);
  }
}

// A null text is passed on to the label; DrawPointer uses it for a readout that has nothing to
// show.
void CCity::SetLabel(CButton* label, const char* text) {
  if (label) label->SetText(text, 0);
}

// Draws the visible cells one batch at a time. The caller must already have set the Earth's
// transform, the widget vertex format and the marker texture.
void CCity::DrawMarkers(gfx::Device& device, float threshold, float zoom, const Matrix4& world) {
  const Vector3 eye = around_.camera ? around_.camera->Eye() : Vector3{0, 0, 200};
  // Markers grow with distance up to the zoom limit: zoom 0 gives a quarter of markerSize, zoom 3
  // gives markerSize plus 0.0375.
  const float k = (zoom + 1) * 0.25f, grow = zoom * 0.0125f;
  markersDrawn_ = 0;
  for (int index : grid_.Visible()) {
    const PlaceGrid::Cell& cell = grid_.ByIndex(index);
    const Vector3 c = Vec3TransformCoord(cell.centre, world);
    const Vector3 toEye = eye - c;
    // Skips cells beyond the horizon. For a centre on the sphere the limit is a cosine of -0.02,
    // about 91 degrees from the eye's direction, a small margin for places on the near side of the
    // centre. The added constant prevents division by zero.
    if (Vec3Dot(toEye, c) / std::sqrt(Vec3LengthSq(toEye) + 0.00001f) < -0.02f * kGlobeRadius) continue;
    scratch_.clear();
    for (int32_t i : cell.places) {
      const PlaceRecord& p = places_[size_t(i)];
      // The threshold rises with altitude, so places with small markers drop out as the camera
      // moves away.
      if (p.markerSize < threshold) continue;
      const float s = k * (grow + p.markerSize);
      for (const WidgetVertex& v : p.marker)
        scratch_.push_back(
            {p.position.x + v.x * s, p.position.y + v.y * s, p.position.z + v.z * s, v.diffuse, v.u, v.v});
    }
    if (scratch_.empty()) continue;
    markersDrawn_ += int(scratch_.size() / 3);
    device.DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, uint32_t(scratch_.size() / 3), scratch_.data(),
                           sizeof(WidgetVertex));
  }
}

// Colours a copy, because star_ is part of the saved record. The flat star is scaled, tilted to
// the latitude, turned to the longitude and moved to the place before the Earth's rotation
// applies. This leaves the device's world transform changed, so Draw sets it again afterwards.
void CCity::DrawStar(gfx::Device& device, const PlaceRecord& p, float scale, uint32_t centre, uint32_t rim,
                     const Matrix4& world) {
  std::array<WidgetVertex, kStarVertices> v = star_;
  v[0].diffuse = centre;
  for (size_t i = 1; i < v.size(); ++i) v[i].diffuse = rim;
  device.SetTransform(gfx::TransformState::World,
                      MatrixScaling(scale, scale, scale) * MatrixRotationZ(p.latitude) * MatrixRotationY(-p.longitude) *
                          MatrixTranslation(p.position.x, p.position.y, p.position.z) * world);
  device.DrawPrimitiveUP(gfx::PrimitiveType::TriangleFan, kStarVertices - 2, v.data(), sizeof(WidgetVertex));
}

// Projects the point by hand with the device's view and projection only, so it must already be in
// world space.
void CCity::DrawCross(gfx::Device& device, const Vector3& point) {
  Matrix4 view, projection;
  gfx::Viewport vp;
  device.GetTransform(gfx::TransformState::View, &view);
  device.GetTransform(gfx::TransformState::Projection, &projection);
  device.GetViewport(&vp);
  const Matrix4 m = view * projection;
  const float x = point.x * m.m[0][0] + point.y * m.m[1][0] + point.z * m.m[2][0] + m.m[3][0];
  const float y = point.x * m.m[0][1] + point.y * m.m[1][1] + point.z * m.m[2][1] + m.m[3][1];
  const float z = point.x * m.m[0][2] + point.y * m.m[1][2] + point.z * m.m[2][2] + m.m[3][2];
  const float w = point.x * m.m[0][3] + point.y * m.m[1][3] + point.z * m.m[2][3] + m.m[3][3];
  // A point behind the camera would be mirrored by the division, and zero would break it.
  if (w <= 1e-6f) return;
  // Maps -1..1 to pixels, with y flipped because screen y runs down. In an 800 by 600 viewport at
  // the origin, (0.5, 0.5) lands at (600, 150).
  const float sx = float(vp.x) + (x / w + 1) * 0.5f * float(vp.width);
  const float sy = float(vp.y) + (1 - y / w) * 0.5f * float(vp.height);
  const float sz = std::clamp(z / w, 0.0f, 1.0f);
  const CrossVertex cross[4] = {{sx - 5, sy, sz, 1, kCross},
                                {sx + 5, sy, sz, 1, kCross},
                                {sx, sy - 5, sz, 1, kCross},
                                {sx, sy + 5, sz, 1, kCross}};
  device.SetTexture(0, nullptr);
  device.SetVertexShader(gfx::kFvfXyzRhw | gfx::kFvfDiffuse);
  device.DrawPrimitiveUP(gfx::PrimitiveType::LineList, 2, cross, sizeof(CrossVertex));
  crossDrawn_ = true;
}

// Needs a camera, which Draw checks. Fills in the hovered place and country that Draw has just
// reset.
void CCity::DrawPointer(gfx::Device& device, float earthAngle, float altitude, float zoom, const Matrix4& world) {
  CCamera* camera = around_.camera;
  const Vector3 eye = camera->Eye();
  const float d = Vec3Length(eye);

  // The camera's own position, relative to the turning Earth.
  float latitude;
  // Near the poles asin loses precision, so above about 64 degrees the angle comes from the
  // horizontal distance instead, and copysign restores the hemisphere.
  if (std::fabs(eye.y) > 0.9f * d)
    latitude = std::copysign(std::acos(std::clamp(std::sqrt(eye.x * eye.x + eye.z * eye.z) / d, -1.0f, 1.0f)), eye.y);
  else
    latitude = std::asin(std::clamp(eye.y / std::max(d, 1e-6f), -1.0f, 1.0f));
  const float longitude = WrapPi(std::atan2(eye.z, eye.x) - earthAngle);
  StoreText(&text_, "Camera Lat  %.3f,Lon  %.3f,Alt %dkm", latitude * kRadToDeg, longitude * kRadToDeg,
            int((d - kGlobeRadius) * 100));
  SetLabel(cameraLabel_, text_.c_str());

  // Where the pointer's ray meets the sphere.
  const Vector3 ray = camera->PointerRay();
  // Solves |eye + ray * t| = radius for t. The squared term has no factor, so the ray must have
  // unit length.
  const float c = Vec3LengthSq(eye) - kGlobeRadius * kGlobeRadius;
  const float b = 2 * Vec3Dot(eye, ray);
  const float disc = b * b - 4 * c;
  float t = -1;
  // Only an eye outside the sphere counts, and the smaller root is the near side. A miss, or a
  // globe behind the eye, leaves t negative.
  if (c > 0 && disc > 0) t = (-b - std::sqrt(disc)) / 2;
  if (t < 0) {
    SetLabel(labels_[0], nullptr);
    return;
  }
  const Vector3 hit = eye + ray * t;
  const float horizontal = std::sqrt(hit.x * hit.x + hit.z * hit.z);
  const float lat = std::fabs(hit.y) > 0.9f * kGlobeRadius
                        ? std::copysign(std::acos(std::clamp(horizontal / kGlobeRadius, -1.0f, 1.0f)), hit.y)
                        : std::asin(std::clamp(hit.y / kGlobeRadius, -1.0f, 1.0f));
  const float lon = WrapPi(std::atan2(hit.z, hit.x) - earthAngle);

  // The most populous place of the pointer's cell inside a box that grows with the altitude.
  const float halfY = (altitude + 1) * 0.00009f, halfX = halfY / (std::cos(lat) + 1e-6f);
  for (int32_t i : grid_.At(PlaceGrid::ColumnOf(lon, lat), PlaceGrid::RowOf(lat)).places) {
    const PlaceRecord& p = places_[size_t(i)];
    if (std::fabs(p.latitude - lat) < halfY && std::fabs(p.longitude - lon) < halfX) {
      hoveredPlace_ = i;
      break;
    }
  }

  if (hoveredPlace_ > 0) {
    const PlaceRecord& p = places_[size_t(hoveredPlace_)];
    // The added 0.08 makes this larger than the marker drawn by DrawMarkers, so the highlight
    // covers it: at zoom 3 it is markerSize plus 0.08 against plus 0.0375.
    const float k = (zoom + 1) * 0.25f, s = k * (k * 0.08f + p.markerSize);
    WidgetVertex marker[3];
    for (int v = 0; v < 3; ++v)
      marker[v] = {p.position.x + p.marker[v].x * s,
                   p.position.y + p.marker[v].y * s,
                   p.position.z + p.marker[v].z * s,
                   kHoverMarker,
                   p.marker[v].u,
                   p.marker[v].v};
    device.SetTransform(gfx::TransformState::World, world);
    device.SetTexture(0, nullptr);
    device.DrawPrimitiveUP(gfx::PrimitiveType::TriangleList, 1, marker, sizeof(WidgetVertex));
    DrawStar(device, p, (std::sin(5 * starClock_) + 4) * altitude * 0.011f / kGlobeRadius, kHoverStar, kHoverStar,
             world);
  }

  // Two heights of the same point: one in globe units to lift the cross from the sphere to the
  // terrain, one in metres for the label.
  const float heightScaled = around_.heights ? around_.heights->HeightScaled(lon, lat) : 0.0f;
  const float metres = around_.heights ? around_.heights->Height(lon, lat) : 0.0f;
  if (around_.runMode != shell::RunMode::Saver) DrawCross(device, hit * ((kGlobeRadius + heightScaled) / kGlobeRadius));

  StoreText(&text_, "Lat  %.3f,Lon  %.3f,Alt %d", lat * kRadToDeg, lon * kRadToDeg, int(metres));
  SetLabel(labels_[0], text_.c_str());

  int country = 0;
  if (hoveredPlace_ > 0) {
    const PlaceRecord& p = places_[size_t(hoveredPlace_)];
    StoreText(&text_, "%s,Population  %d", p.name, p.population);
    SetLabel(labels_[2], text_.c_str());
    if (around_.font) {
      const CMouseTracker& mouse = MouseTracker();
      // Beside the pointer by the same distance a person sees at any pixel ratio.
      const float gap = 15 * around_.font->PixelScale();
      around_.font->DrawScreenText(float(mouse.x) + gap, float(mouse.y), kPointerText, text_.c_str(), 0);
    }
    // A hovered place names its own country; the outlines are searched only when there is none.
    country = p.country;
  } else {
    SetLabel(labels_[2], nullptr);
    country = outlines_.Lookup(int32_t(lon * kRadToDeg * 100), int32_t(lat * kRadToDeg * 100)).country;
  }
  // Returning here leaves hoveredCountry_ at -1, which Select takes as a click outside any
  // country.
  if (country <= 0 || country >= countries_.Count()) {
    SetLabel(labels_[1], nullptr);
    return;
  }
  const CountryRecord& k = countries_[country];
  StoreText(&text_, "%s,Population  %.0f,Area total %.0f,Area land %.0f", k.name, double(k.population),
            double(k.areaTotal), double(k.areaLand));
  SetLabel(labels_[1], text_.c_str());
  hoveredCountry_ = country;
}

void CCity::Draw(gfx::Device& device, float dt, float earthAngle) {
  crossDrawn_ = false;
  const Vector3 eye = around_.camera ? around_.camera->Eye() : Vector3{0, 0, 200};
  const float d = Vec3Length(eye), altitude = d - kGlobeRadius;
  const float threshold = std::fabs(altitude) * 0.0001f;
  // Reaches its cap of 3 at an altitude of three eighths of the radius; beyond that markers stop
  // growing.
  const float zoom = std::min(altitude * 8 / kGlobeRadius, 3.0f);
  const Matrix4 world = MatrixRotationY(-earthAngle);

  device.SetTransform(gfx::TransformState::World, world);
  device.SetVertexShader(kWidgetFvf);
  device.SetTexture(0, markerTexture_.get());
  DrawMarkers(device, threshold, zoom, world);

  starClock_ += dt;
  const float starScale = 0.031f * altitude / kGlobeRadius;
  const int count = std::clamp(selectionCount_, 0, kMaxSelected);
  for (int i = 0; i < count; ++i) {
    const int place = selected_[size_t(i)];
    if (place <= 0 || place >= PlaceCount()) continue;
    starPhases_[size_t(i)] += dt;
    // The sine swings the size between 3 and 5 times starScale. Each selected star has its own
    // phase, while the focus and hover stars share starClock_.
    DrawStar(device, places_[size_t(place)], (std::sin(5 * starPhases_[size_t(i)]) + 4) * starScale, kSelectedCentre,
             kSelectedRim, world);
  }
  if (focusPlace_ > 0 && focusPlace_ < PlaceCount())
    DrawStar(device, places_[size_t(focusPlace_)], (std::sin(5 * starClock_) + 4) * starScale, kFocusCentre, kFocusRim,
             world);
  // DrawStar has replaced the world transform; the outline needs the Earth's again.
  device.SetTransform(gfx::TransformState::World, world);

  if (countries_.Valid(selectedCountry_) && countries_[selectedCountry_].outline > 0) {
    device.SetTexture(0, nullptr);
    device.SetVertexShader(gfx::kFvfColor);
    // The outline lies in the Earth's frame: the eye goes there to find the near side.
    Matrix4 toEarth;
    const Vector3 eye = around_.camera ? around_.camera->Eye() : Vector3{0, 0, 200};
    const Vector3 eyeOnEarth = MatrixInverse(world, toEarth) ? Vec3TransformCoord(eye, toEarth) : eye;
    outlines_.DrawNode(device, countries_[selectedCountry_].outline, eyeOnEarth);
    // The outline uses another vertex format; put the widget format back for what follows.
    device.SetVertexShader(kWidgetFvf);
  }

  if (clock_) clock_->SetText(around_.frameStats ? around_.frameStats->c_str() : "", 0);

  // Cleared before the search, so a pointer that has left the globe leaves nothing hovered.
  hoveredPlace_ = -1;
  hoveredCountry_ = -1;
  // Only once the pointer has reached the globe: before any input its place is unknown.
  const bool onGlobe = pointerInput_ == MouseTracker().inputs;
  if (around_.camera && onGlobe) {
    DrawPointer(device, earthAngle, altitude, zoom, world);
    device.SetTransform(gfx::TransformState::World, world);
    device.SetVertexShader(kWidgetFvf);
  }
  // Leaves ordinary alpha blending set for whatever is drawn next.
  device.SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device.SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

// Load reads the fields in this same order, and together they must fill kPayloadSize: 216 bytes up
// to and including the zero block, plus ten vertices of 24, make 456. Changing a field means
// changing both methods and the size.
void CCity::Save(record::Writer& w) const {
  const size_t start = w.Begin(kRecordTag);
  w.I32(selectionCount_);
  for (int32_t p : selected_) w.I32(p);
  w.I32(focusPlace_);
  w.I32(hoveredPlace_);
  w.I32(selectedCountry_);
  w.I32(hoveredCountry_);
  for (float f : starPhases_) w.F32(f);
  w.F32(starClock_);
  w.Zeros(64);
  for (const WidgetVertex& v : star_) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
    w.U32(v.diffuse);
    w.F32(v.u);
    w.F32(v.v);
  }
  w.End(start);
}

record::Result CCity::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(kRecordTag)) return r.Mismatch();
  // Checked before any field is read, so a record of another length leaves the current state
  // untouched.
  if (r.Length() != kRecordSize || bytes.size < kRecordSize) return {r.Length(), 1};
  // The values are stored as read. Draw and Select clamp the count and range-check the indices
  // when they use them, so those tests must stay.
  r.I32(&selectionCount_);
  for (int32_t& p : selected_) r.I32(&p);
  r.I32(&focusPlace_);
  r.I32(&hoveredPlace_);
  r.I32(&selectedCountry_);
  r.I32(&hoveredCountry_);
  for (float& f : starPhases_) r.F32(&f);
  r.F32(&starClock_);
  // Steps over the 64 zero bytes that Save writes, keeping the star vertices at their offset.
  r.Skip(64);
  for (WidgetVertex& v : star_) {
    r.F32(&v.x);
    r.F32(&v.y);
    r.F32(&v.z);
    r.U32(&v.diffuse);
    r.F32(&v.u);
    r.F32(&v.v);
  }
  return r.Finish();
}
