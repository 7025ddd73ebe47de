#include "globe/distance/CDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "globe/TerrainHeights.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "scene/Planet.h"

namespace globe {
namespace {

// Arc steps of at most pi / 78 (about 2.3 degrees): a half-turn takes 79 steps, 80 points.
constexpr double kMaxStep = 3.14159265358979323846 / 78;
constexpr int kMaxSteps = CDistance::kMaxBandVertices / 2 - 1;
using scene::planet::kInvEquatorSq;
using scene::planet::kInvPolarSq;
constexpr float kLabelAcross = 1.1f, kLabelAlong = 2.09f;

Vector3 OnSphere(float r, float longitude, float latitude) {
  const float c = std::cos(latitude);
  return {r * c * std::cos(longitude), r * std::sin(latitude), r * c * std::sin(longitude)};
}

// Any unit vector at right angles to u.
Vector3 Perpendicular(const Vector3& u) {
  const Vector3 other = std::fabs(u.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  return Vec3Normalize(Vec3Cross(u, other));
}

}  // namespace

CDistance::CDistance(float radius, const TerrainHeights* heights) : radius_(radius), heights_(heights) {
  for (size_t i = 0; i < bandIndices_.size(); ++i) bandIndices_[i] = uint16_t(i);
  for (size_t q = 0; q < labelIndices_.size() / 6; ++q) {
    // Glyph corners: top-left, bottom-left, top-right, bottom-right.
    const uint16_t b = uint16_t(4 * q);
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
    std::copy(quad, quad + 6, labelIndices_.begin() + ptrdiff_t(6 * q));
  }
}

double CDistance::EllipsoidRadius(const Vector3& direction) {
  const double x = direction.x, y = direction.y, z = direction.z;
  const double lengthSq = x * x + y * y + z * z;
  if (lengthSq <= 0) return 1 / std::sqrt(kInvEquatorSq);
  // The ellipsoid point (h, v) = rho (cos, sin) of the direction's elevation.
  const double cosSq = (x * x + z * z) / lengthSq, sinSq = y * y / lengthSq;
  return 1 / std::sqrt(cosSq * kInvEquatorSq + sinSq * kInvPolarSq);
}

float CDistance::Zoom(float cameraDistance) const {
  return std::clamp((cameraDistance - radius_) / radius_ + 0.01f, 0.01f, 2.0f);
}

bool CDistance::ReadsWestward(const Measurement& m, float angle) {
  const Vector3 u{m.placement(0, 0), m.placement(0, 1), m.placement(0, 2)};
  const Vector3 w{m.placement(2, 0), m.placement(2, 1), m.placement(2, 2)};
  const Vector3 p = u * std::cos(angle) + w * std::sin(angle);
  const Vector3 along = w * std::cos(angle) - u * std::sin(angle);
  // East at p is (-z, 0, x) (longitude grows from x towards z).
  return along.x * -p.z + along.z * p.x < 0;
}

float CDistance::LabelAngle(const Measurement& m, int copy, float zoom) {
  const float fromStart = zoom * m.labelHalfAngle;
  if (copy == 0) return fromStart;
  if (m.labelCopies == 3 && copy == 1) return m.arc / 2;
  return m.arc - fromStart;
}

void CDistance::Build(Measurement& m, const CFontTexture* font) const {
  const Vector3 p1 = OnSphere(radius_, m.startLongitude, m.startLatitude);
  const Vector3 p2 = OnSphere(radius_, m.endLongitude, m.endLatitude);
  const float chord = Vec3Length(p2 - p1);
  m.arc = 2 * std::asin(std::min(chord / (2 * radius_), 1.0f));
  const int steps = std::min(int(double(m.arc) / kMaxStep), kMaxSteps - 1) + 1;
  const double step = double(m.arc) / steps;

  // The frame: u towards the start, w towards the end within the circle's plane, axis = w x u
  // so that (u, axis, w) turns without mirroring. Coinciding or opposite points take any plane.
  const Vector3 u = Vec3Normalize(p1);
  Vector3 w = p2 - u * Vec3Dot(u, p2);
  w = Vec3Length(w) > 1e-4f * radius_ ? Vec3Normalize(w) : Perpendicular(u);
  m.axis = Vec3Cross(w, u);
  m.placement = MatrixIdentity();
  const Vector3 rows[3] = {u, m.axis, w};
  for (int r = 0; r < 3; ++r) {
    m.placement(r, 0) = rows[r].x;
    m.placement(r, 1) = rows[r].y;
    m.placement(r, 2) = rows[r].z;
  }

  // Length over the ellipsoid plus the end heights' slope (km).
  const double e1 = heights_ ? heights_->Height(m.startLongitude, m.startLatitude) * 0.001 : 0;
  const double e2 = heights_ ? heights_->Height(m.endLongitude, m.endLatitude) * 0.001 : 0;
  double sum = 0;
  for (int i = 1; i <= steps; ++i) {
    const double a = i * step;
    const Vector3 dir = u * float(std::cos(a)) + w * float(std::sin(a));
    sum += (EllipsoidRadius(dir) + e1 + i * (e2 - e1) / steps) * step;
  }
  m.kilometres = sum;
  std::snprintf(m.text, sizeof(m.text), "%.1fkm", sum);
  m.labelCopies = m.arc < 0.5f ? 1 : m.arc < 1.5f ? 2 : 3;

  // The band: one pair of vertices per point, on radii between the two surface radii.
  const float s1 = heights_ ? heights_->HeightScaled(m.startLongitude, m.startLatitude) : 0;
  const float s2 = heights_ ? heights_->HeightScaled(m.endLongitude, m.endLatitude) : 0;
  m.bandCount = 0;
  for (int i = 0; i <= steps; ++i) {
    const float a = float(i * step), r = radius_ + s1 + (s2 - s1) * float(i) / float(steps);
    for (float across : {-kBandHalfWidth, kBandHalfWidth})
      m.band[size_t(m.bandCount++)] = {r * std::cos(a), across, r * std::sin(a), kBandColour, 0, 0};
  }

  // The label, centred on its middle in the plane x = 0: along the band on z, across on y.
  m.labelCount = 0;
  m.labelHalfAngle = 0;
  uint32_t glyphs = kMaxLabelVertices / 4;
  if (!font) return;
  font->BuildGlyphQuads(0, 0, 1, m.label.data(), m.text, &glyphs);
  if (glyphs == 0) return;
  float left = m.label[0].x, right = m.label[0].x, top = m.label[0].y, bottom = m.label[0].y;
  for (uint32_t i = 0; i < 4 * glyphs; ++i) {
    left = std::min(left, m.label[i].x);
    right = std::max(right, m.label[i].x);
    top = std::max(top, m.label[i].y);
    bottom = std::min(bottom, m.label[i].y);
  }
  const float middle = (left + right) / 2, height = std::max(top - bottom, 1e-6f);
  for (uint32_t i = 0; i < 4 * glyphs; ++i) {
    GlyphQuadVertex& v = m.label[i];
    const float along = (v.x - middle) * kLabelAlong;
    const float across = ((v.y - bottom) / height * 2 - 1) * kLabelAcross;
    v.x = 0;
    v.y = across;
    v.z = along;
    v.diffuse = kLabelColour;
  }
  m.labelCount = int(4 * glyphs);
  m.labelHalfAngle = 0.5f * (right - left) * 1.2f / radius_;
}

void CDistance::AddPoint(float longitude, float latitude, const CFontTexture* font) {
  if (state_ == kWaitingForStart) {
    if (count_ < kCapacity) ++count_;
    Measurement& m = slots_[size_t(count_ - 1)];
    m = Measurement{};
    m.startLongitude = m.endLongitude = longitude;
    m.startLatitude = m.endLatitude = latitude;
    Build(m, font);
    state_ = kWaitingForEnd;
    return;
  }
  Measurement& m = slots_[size_t(count_ - 1)];
  m.endLongitude = longitude;
  m.endLatitude = latitude;
  Build(m, font);
  state_ = kWaitingForStart;
}

void CDistance::Clear() {
  count_ = 0;
  state_ = kWaitingForStart;
}

void CDistance::DrawOne(gfx::Device* device, const Measurement& m, const Matrix4& world, float zoom) const {
  if (m.bandCount < 3) return;
  device->SetTransform(gfx::TransformState::World, MatrixScaling(1, zoom, 1) * m.placement * world);
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 0, uint32_t(m.bandCount), uint32_t(m.bandCount - 2),
                                 bandIndices_.data(), gfx::Format::Index16, m.band.data(), sizeof(GlyphQuadVertex));
}

void CDistance::DrawLabels(gfx::Device* device, const Measurement& m, const Matrix4& world, float zoom) const {
  if (m.labelCount < 4) return;
  const Matrix4 onCircle = m.placement * world;
  for (int copy = 0; copy < m.labelCopies; ++copy) {
    const float a = LabelAngle(m, copy, zoom);
    // The band's radius where the copy sits: between the end radii, like the band's points.
    const float t = m.arc > 0 ? std::clamp(a / m.arc, 0.0f, 1.0f) : 0;
    const size_t last = size_t(m.bandCount - 1);
    const float r1 = std::hypot(m.band[0].x, m.band[0].z), r2 = std::hypot(m.band[last].x, m.band[last].z);
    const float r = r1 + (r2 - r1) * t;
    // Text runs from the start towards the end; where that heads west it is turned half a
    // turn about the radius so that it reads west to east, upright when north is up.
    const float flip = ReadsWestward(m, a) ? -1.0f : 1.0f;
    // Local y is the axis: turning by -a about it carries local x to (cos a, 0, sin a).
    device->SetTransform(gfx::TransformState::World, MatrixScaling(1, flip * zoom, flip * zoom) *
                                                         MatrixTranslation(r, 0, 0) * MatrixRotationY(-a) * onCircle);
    device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(m.labelCount),
                                   uint32_t(m.labelCount / 2), labelIndices_.data(), gfx::Format::Index16,
                                   m.label.data(), sizeof(GlyphQuadVertex));
  }
}

void CDistance::Draw(gfx::Device* device, float pointerLongitude, float pointerLatitude, bool pointerValid,
                     const CFontTexture* font, float cameraDistance) {
  if (!device || count_ == 0) return;
  if (state_ == kWaitingForEnd && pointerValid) {
    Measurement& pending = slots_[size_t(count_ - 1)];
    pending.endLongitude = pointerLongitude;
    pending.endLatitude = pointerLatitude;
    Build(pending, font);
  }
  const float zoom = Zoom(cameraDistance);
  Matrix4 world;
  device->GetTransform(gfx::TransformState::World, &world);

  // Bands and labels lie on the surface: hidden by the globe's near side, never hiding each other.
  gfx::ScopedRenderStates states(*device);
  states.Set(gfx::RenderState::ZEnable, 1);
  states.Set(gfx::RenderState::ZWriteEnable, 0);
  states.Set(gfx::RenderState::ZBias, 1);
  states.Set(gfx::RenderState::Lighting, 0);
  states.Set(gfx::RenderState::CullMode, gfx::kCullNone);
  states.Set(gfx::RenderState::AlphaBlendEnable, 1);
  states.Set(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  states.Set(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetVertexShader(gfx::kFvfColorTex);
  device->SetTexture(0, nullptr);
  for (int i = 0; i < count_; ++i) DrawOne(device, slots_[size_t(i)], world, zoom);

  if (font && font->Texture()) {
    device->SetTexture(0, font->Texture());
    states.SetStage(0, gfx::TextureStageState::ColorOp, gfx::kTopModulate);
    states.SetStage(0, gfx::TextureStageState::ColorArg1, gfx::kTaTexture);
    states.SetStage(0, gfx::TextureStageState::ColorArg2, gfx::kTaDiffuse);
    states.SetStage(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
    states.SetStage(0, gfx::TextureStageState::AlphaArg1, gfx::kTaTexture);
    states.SetStage(0, gfx::TextureStageState::AlphaArg2, gfx::kTaDiffuse);
    for (int i = 0; i < count_; ++i) DrawLabels(device, slots_[size_t(i)], world, zoom);
    device->SetTexture(0, nullptr);
  }
  device->SetTransform(gfx::TransformState::World, world);
}

void CDistance::Save(record::Writer& w) const {
  const size_t start = w.Begin(kRecordTag);
  w.I32(count_);
  for (int i = 0; i < count_; ++i) {
    const Measurement& m = slots_[size_t(i)];
    for (float f : {m.startLongitude, m.startLatitude, m.endLongitude, m.endLatitude}) w.F32(f);
  }
  w.End(start);
}

record::Result CDistance::Load(record::Bytes bytes, const CFontTexture* font) {
  record::Reader r(bytes);
  if (!r.Enter(kRecordTag)) return r.Mismatch();
  int32_t count = 0;
  if (!r.I32(&count)) return r.Finish();
  const uint64_t expected = 4 + 14 + 4 + 16 * uint64_t(std::max(count, 0));
  if (count < 0 || r.Length() != expected) return {r.Length(), 1};
  // The points must be present before anything is made for them: a length word that agrees
  // with a damaged count would otherwise ask for gigabytes at every start.
  if (16 * uint64_t(count) > r.Remaining())
    return {uint32_t(std::min<size_t>(r.Length(), bytes.size)), record::kOverrun};
  // Read everything first, so that a record cut short adds nothing.
  std::vector<float> points(size_t(count) * 4);
  for (float& f : points) r.F32(&f);
  const record::Result result = r.Finish();
  if (result.status != record::kLoaded) return result;
  for (size_t i = 0; i < size_t(count); ++i) {
    AddPoint(points[4 * i], points[4 * i + 1], font);
    AddPoint(points[4 * i + 2], points[4 * i + 3], font);
  }
  return result;
}

}  // namespace globe
