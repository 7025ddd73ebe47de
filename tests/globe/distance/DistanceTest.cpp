#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "globe/TerrainHeights.h"
#include "globe/distance/CDistance.h"
#include "platform/font/GlyphAtlasRasterizer.h"
#include "platform/gfx/RecordingDevice.h"

namespace globe {
namespace {

constexpr float kR = 63.71f;
constexpr float kDeg = kDegToRad;

// Every character is a cell half as wide as high.
class HalfWidthRasterizer : public font::GlyphAtlasRasterizer {
 public:
  bool CreateFont(const char*, uint32_t pointSize, int, bool) override {
    size_ = int(pointSize);
    return true;
  }
  void Measure(unsigned char, int* w, int* h) override {
    *w = size_ / 2;
    *h = size_;
  }
  bool BeginCanvas(int w, int h) override {
    canvas_.assign(size_t(w) * size_t(h), 0xFF000000u);
    return true;
  }
  void DrawGlyph(unsigned char, int, int) override {}
  const uint32_t* Canvas() const override { return canvas_.data(); }

 private:
  int size_ = 0;
  std::vector<uint32_t> canvas_;
};

class ConstantHeights : public TerrainHeights {
 public:
  explicit ConstantHeights(float metres) : metres_(metres) {}
  float Height(float, float) const override { return metres_; }
  float HeightScaled(float, float) const override { return metres_ * 1e-3f; }

 private:
  float metres_;
};

Vector3 OnSphere(float r, float lonDeg, float latDeg) {
  const float lon = lonDeg * kDeg, lat = latDeg * kDeg;
  return {r * std::cos(lat) * std::cos(lon), r * std::sin(lat), r * std::cos(lat) * std::sin(lon)};
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class Distance : public ::testing::Test {
 protected:
  Distance() {
    gfx::PresentParameters p;
    p.backBufferWidth = 320;
    p.backBufferHeight = 240;
    gfx::DeviceCaps caps;
    caps.maxTextureWidth = caps.maxTextureHeight = 4096;
    device = std::make_unique<gfx::RecordingDevice>(p, caps, 64u << 20,
                                                    gfx::DisplayMode{320, 240, 60, gfx::Format::X8R8G8B8});
    font = std::make_unique<CFontTexture>("Sans", 20, 400, false, device.get(), nullptr, rasterizer);
  }
  // One measurement between two points (degrees).
  void Measure(CDistance& d, float lon1, float lat1, float lon2, float lat2) {
    d.AddPoint(lon1 * kDeg, lat1 * kDeg, font.get());
    d.AddPoint(lon2 * kDeg, lat2 * kDeg, font.get());
  }

  HalfWidthRasterizer rasterizer;
  std::unique_ptr<gfx::RecordingDevice> device;
  std::unique_ptr<CFontTexture> font;
};

TEST_F(Distance, LengthsOverTheEllipsoidAndTheEndHeights) {
  struct Case {
    float lon1, lat1, lon2, lat2, metres;
    double km, tolerance;
    const char* text;
  };
  const Case cases[] = {
      // Equatorial radius x pi/2.
      {0, 0, 90, 0, 0, 10018.754, 0.05, "10018.8km"},
      {-45, 0, 45, 0, 0, 10018.754, 0.05, "10018.8km"},
      // One more kilometre of radius all along: + pi/2 km.
      {0, 0, 90, 0, 1000, 10018.754 + 1.5708, 0.05, "10020.3km"},
      // Along a meridian the radius shrinks towards the pole: between the polar and
      // equatorial quarter circles, nearer the mean.
      {10, 0, 10, 90, 0, 10001.5, 8, nullptr},
      // A short hop on the equator: 1 degree of 6378.137 km.
      {0, 0, 1, 0, 0, 111.3195, 0.01, "111.3km"},
  };
  for (const Case& c : cases) {
    const ConstantHeights heights(c.metres);
    CDistance d(kR, &heights);
    Measure(d, c.lon1, c.lat1, c.lon2, c.lat2);
    ASSERT_EQ(d.Count(), 1);
    EXPECT_NEAR(d.At(0).kilometres, c.km, c.tolerance) << c.lon1 << "," << c.lat1 << " " << c.lon2 << "," << c.lat2;
    if (c.text) {
      EXPECT_STREQ(d.At(0).text, c.text);
    }
  }
}

TEST_F(Distance, BandFollowsTheGreatCircleOnTheSurfaceRadii) {
  const ConstantHeights heights(500);  // 0.5 scene units up
  CDistance d(kR, &heights);
  Measure(d, 2.35f, 48.86f, -74.0f, 40.71f);  // Paris -> New York
  const CDistance::Measurement& m = d.At(0);
  // 52 degrees: 22 steps of at most pi/78, two vertices per point.
  const int steps = int(m.arc / (kPi / 78)) + 1;
  EXPECT_EQ(steps, 23);
  ASSERT_EQ(m.bandCount, 2 * (steps + 1));
  const float r = kR + 0.5f;
  auto middle = [&](int point) {
    const GlyphQuadVertex& a = m.band[size_t(2 * point)];
    const GlyphQuadVertex& b = m.band[size_t(2 * point + 1)];
    EXPECT_NEAR(b.y - a.y, 2 * CDistance::kBandHalfWidth, 1e-5);
    return Vec3TransformCoord({(a.x + b.x) / 2, 0, (a.z + b.z) / 2}, m.placement);
  };
  ExpectNear(middle(0), OnSphere(r, 2.35f, 48.86f), 1e-3f);
  ExpectNear(middle(steps), OnSphere(r, -74.0f, 40.71f), 1e-3f);
  // Every point on the sphere and in the plane through the centre and both ends.
  const Vector3 normal = Vec3Normalize(Vec3Cross(OnSphere(1, 2.35f, 48.86f), OnSphere(1, -74.0f, 40.71f)));
  for (int i = 0; i <= steps; ++i) {
    const Vector3 p = middle(i);
    EXPECT_NEAR(Vec3Length(p), r, 1e-3);
    EXPECT_NEAR(Vec3Dot(p, normal), 0, 1e-3);
  }
  // The placement turns without mirroring (labels read the right way round).
  const Vector3 x{m.placement(0, 0), m.placement(0, 1), m.placement(0, 2)};
  const Vector3 y{m.placement(1, 0), m.placement(1, 1), m.placement(1, 2)};
  const Vector3 z{m.placement(2, 0), m.placement(2, 1), m.placement(2, 2)};
  EXPECT_NEAR(Vec3Dot(Vec3Cross(x, y), z), 1, 1e-5);
  ExpectNear(y, m.axis, 1e-6f);
}

TEST_F(Distance, ZeroLengthMeasurementShowsZeroWithOneLabel) {
  CDistance d(kR);
  Measure(d, 30, 10, 30, 10);
  const CDistance::Measurement& m = d.At(0);
  EXPECT_EQ(m.arc, 0);
  EXPECT_EQ(m.kilometres, 0);
  EXPECT_STREQ(m.text, "0.0km");
  EXPECT_EQ(m.labelCopies, 1);
  EXPECT_EQ(m.bandCount, 4);  // one step of length 0
  EXPECT_EQ(m.labelCount, 4 * 5);
  for (int i = 0; i < m.bandCount; ++i) EXPECT_TRUE(std::isfinite(m.band[size_t(i)].x));
  ExpectNear(Vec3TransformCoord({kR, 0, 0}, m.placement), OnSphere(kR, 30, 10), 1e-3f);
}

TEST_F(Distance, LabelLayoutAndCopiesByArcLength) {
  CDistance d(kR);
  struct Case {
    float degrees;
    int copies;
  };
  // 0.5 rad = 28.65 degrees, 1.5 rad = 85.94 degrees.
  const Case cases[] = {{28.5f, 1}, {28.8f, 2}, {85.8f, 2}, {86.1f, 3}, {180, 3}};
  for (const Case& c : cases) {
    d.Clear();
    Measure(d, 0, 0, c.degrees, 0);
    EXPECT_EQ(d.At(0).labelCopies, c.copies) << c.degrees;
  }

  // The label: glyph cells half as wide as high, text width W in character heights.
  const CDistance::Measurement& m = d.At(0);
  const float width = 0.5f * float(std::strlen(m.text));
  EXPECT_NEAR(m.labelHalfAngle, 0.5f * width * 1.2f / kR, 1e-3);
  float minAlong = 1e9f, maxAlong = -1e9f, minAcross = 1e9f, maxAcross = -1e9f;
  for (int i = 0; i < m.labelCount; ++i) {
    const GlyphQuadVertex& v = m.label[size_t(i)];
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.diffuse, CDistance::kLabelColour);
    minAlong = std::min(minAlong, v.z), maxAlong = std::max(maxAlong, v.z);
    minAcross = std::min(minAcross, v.y), maxAcross = std::max(maxAcross, v.y);
  }
  EXPECT_NEAR(minAlong, -maxAlong, 1e-4);
  EXPECT_NEAR(maxAlong - minAlong, 2.09f * width, 2e-2);
  EXPECT_NEAR(minAcross, -1.1f, 1e-5);
  EXPECT_NEAR(maxAcross, 1.1f, 1e-5);

  // Three copies: near the start, in the middle, near the end, pulled in by the zoom.
  const float k = 0.5f;
  EXPECT_NEAR(CDistance::LabelAngle(m, 0, k), k * m.labelHalfAngle, 1e-6);
  EXPECT_NEAR(CDistance::LabelAngle(m, 1, k), m.arc / 2, 1e-6);
  EXPECT_NEAR(CDistance::LabelAngle(m, 2, k), m.arc - k * m.labelHalfAngle, 1e-6);
  d.Clear();
  Measure(d, 0, 0, 40, 0);
  EXPECT_NEAR(CDistance::LabelAngle(d.At(0), 1, k), d.At(0).arc - k * d.At(0).labelHalfAngle, 1e-6);
}

TEST_F(Distance, LabelsStandUprightWhicheverWayTheBandRuns) {
  CDistance d(kR);
  Measure(d, 2.35f, 48.86f, -74.0f, 40.71f);  // west: Paris -> New York
  Measure(d, -74.0f, 40.71f, 2.35f, 48.86f);  // east
  EXPECT_TRUE(CDistance::ReadsWestward(d.At(0), 0));
  EXPECT_FALSE(CDistance::ReadsWestward(d.At(1), 0));
  device->SetTransform(gfx::TransformState::World, MatrixIdentity());
  device->BeginScene();
  d.Draw(device.get(), 0, 0, false, font.get(), 2 * kR);
  device->EndScene();
  // Two bands, then two copies per label: the text's up (label y) points north, its reading
  // direction (label z) east.
  ASSERT_EQ(device->Draws().size(), 6u);
  for (size_t i = 2; i < 6; ++i) {
    const Matrix4& world = device->Draws()[i].world;
    const Vector3 centre = Vec3TransformCoord({0, 0, 0}, world);
    const Vector3 east = Vec3Normalize({-centre.z, 0, centre.x});
    EXPECT_GT(Vec3TransformNormal({0, 1, 0}, world).y, 0) << i;
    EXPECT_GT(Vec3Dot(Vec3TransformNormal({0, 0, 1}, world), east), 0) << i;
  }
}

TEST_F(Distance, SeventeenthReplacesTheLastAndClearStartsAfresh) {
  CDistance d(kR);
  for (int i = 0; i < 17; ++i) Measure(d, float(i), 0, float(i), 1);
  ASSERT_EQ(d.Count(), CDistance::kCapacity);
  EXPECT_NEAR(d.At(14).startLongitude, 14 * kDeg, 1e-6);
  EXPECT_NEAR(d.At(15).startLongitude, 16 * kDeg, 1e-6);

  // Clearing while a band follows the pointer: the next click starts a new measurement.
  d.AddPoint(0.1f, 0.1f, font.get());
  EXPECT_EQ(d.CurrentState(), CDistance::kWaitingForEnd);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  d.AddPoint(0.3f, 0.2f, font.get());
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(d.CurrentState(), CDistance::kWaitingForEnd);
  EXPECT_EQ(d.At(0).startLongitude, 0.3f);
}

TEST_F(Distance, DrawsBandsAndLabelsAndThePendingBandFollowsThePointer) {
  CDistance d(kR);
  Measure(d, 0, 0, 60, 0);                       // two label copies
  d.AddPoint(10 * kDeg, 10 * kDeg, font.get());  // pending
  const Matrix4 earth = MatrixRotationY(0.3f);
  device->SetTransform(gfx::TransformState::World, earth);
  device->BeginScene();
  // Camera at twice the radius: zoom 1.01.
  d.Draw(device.get(), 20 * kDeg, 30 * kDeg, true, font.get(), 2 * kR);
  device->EndScene();

  EXPECT_NEAR(d.At(1).endLongitude, 20 * kDeg, 1e-6);
  EXPECT_NEAR(d.At(1).endLatitude, 30 * kDeg, 1e-6);
  const auto& draws = device->Draws();
  ASSERT_EQ(draws.size(), 2u + 2u + 1u);  // two bands, then 2 + 1 labels
  const float k = 1.01f;
  for (int i = 0; i < 2; ++i) {
    const gfx::RecordedDraw& band = draws[size_t(i)];
    const CDistance::Measurement& m = d.At(i);
    EXPECT_EQ(band.type, gfx::PrimitiveType::TriangleStrip);
    EXPECT_EQ(band.primitiveCount, uint32_t(m.bandCount - 2));
    EXPECT_EQ(band.textures[0], nullptr);
    EXPECT_EQ(band.State(gfx::RenderState::Lighting), 0u);
    EXPECT_EQ(band.VertexDword(0, 12), CDistance::kBandColour);
    // The band's end lands on the end point, turned with the Earth; its width grows by k.
    const uint32_t last = band.VertexCount() - 1;
    const Vector3 a{band.VertexFloat(last - 1, 0), band.VertexFloat(last - 1, 4), band.VertexFloat(last - 1, 8)};
    const Vector3 b{band.VertexFloat(last, 0), band.VertexFloat(last, 4), band.VertexFloat(last, 8)};
    const Vector3 endA = Vec3TransformCoord(a, band.world), endB = Vec3TransformCoord(b, band.world);
    const float lon = i == 0 ? 60 : 20, lat = i == 0 ? 0 : 30;
    ExpectNear((endA + endB) * 0.5f, Vec3TransformCoord(OnSphere(kR, lon, lat), earth), 1e-3f);
    EXPECT_NEAR(Vec3Length(endB - endA), 2 * CDistance::kBandHalfWidth * k, 1e-4);
  }
  // Labels: font texture, green; the first copy of each sits k x half-angle from the start.
  for (size_t i = 2; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].textures[0], font->Texture());
    EXPECT_EQ(draws[i].type, gfx::PrimitiveType::TriangleList);
    EXPECT_EQ(draws[i].VertexDword(0, 12), CDistance::kLabelColour);
  }
  const CDistance::Measurement& m = d.At(0);
  const Vector3 centre = Vec3TransformCoord({0, 0, 0}, draws[2].world);
  const float a = k * m.labelHalfAngle;
  ExpectNear(centre, Vec3TransformCoord(OnSphere(kR, a * kRadToDeg, 0), earth), 1e-3f);
  // The world matrix is handed back as it was.
  Matrix4 after;
  device->GetTransform(gfx::TransformState::World, &after);
  EXPECT_EQ(after, earth);
}

TEST_F(Distance, PointerOffTheGlobeKeepsThePendingEnd) {
  CDistance d(kR);
  d.AddPoint(0, 0, font.get());
  device->BeginScene();
  d.Draw(device.get(), 0.5f, 0.2f, true, font.get(), 2 * kR);
  d.Draw(device.get(), 1.5f, 0.9f, false, font.get(), 2 * kR);
  device->EndScene();
  EXPECT_EQ(d.At(0).endLongitude, 0.5f);
  EXPECT_EQ(d.At(0).endLatitude, 0.2f);
}

// "savecdistance" with two measurements, written out by hand.
std::vector<unsigned char> TwoMeasurementRecord() {
  std::vector<unsigned char> b = {// +0 length 4 + 14 + 4 + 2 x 16 = 54
                                  54, 0, 0, 0,
                                  // +4 tag
                                  's', 'a', 'v', 'e', 'c', 'd', 'i', 's', 't', 'a', 'n', 'c', 'e', 0,
                                  // +18 count
                                  2, 0, 0, 0};
  // +22, +38: start longitude, start latitude, end longitude, end latitude (f32)
  for (float f : {0.25f, 0.5f, -1.0f, 0.125f, 1.5f, -0.75f, 2.0f, 0.0f}) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(u >> (8 * i)));
  }
  return b;
}

TEST_F(Distance, RecordRoundTripAndRejections) {
  const std::vector<unsigned char> bytes = TwoMeasurementRecord();
  CDistance d(kR);
  const record::Result loaded = d.Load({bytes.data(), bytes.size()}, font.get());
  EXPECT_EQ(loaded.status, record::kLoaded);
  EXPECT_EQ(loaded.consumed, 54u);
  ASSERT_EQ(d.Count(), 2);
  EXPECT_EQ(d.CurrentState(), CDistance::kWaitingForStart);
  EXPECT_EQ(d.At(1).startLongitude, 1.5f);
  EXPECT_EQ(d.At(1).endLatitude, 0.0f);
  EXPECT_GT(d.At(0).bandCount, 0);  // rebuilt
  record::Writer w;
  d.Save(w);
  EXPECT_EQ(std::vector<unsigned char>(w.Data(), w.Data() + w.Size()), bytes);

  // Loading again appends; a pending measurement is saved with its last end point.
  d.Load({bytes.data(), bytes.size()}, font.get());
  EXPECT_EQ(d.Count(), 4);
  d.AddPoint(0.1f, 0.2f, font.get());
  record::Writer pending;
  d.Save(pending);
  EXPECT_EQ(pending.Size(), 4 + 14 + 4 + 16 * 5u);

  struct Bad {
    std::vector<unsigned char> bytes;
    int status;
  };
  std::vector<unsigned char> longer = bytes, otherTag = bytes, cut = bytes;
  longer[18] = 3;      // count 3 in a record sized for 2
  otherTag[13] = 'x';  // "savecdixtance"
  cut.resize(40);      // the bytes end inside the second measurement
  const Bad bad[] = {{longer, 1}, {otherTag, record::kTagMismatch}, {cut, record::kOverrun}};
  for (const Bad& b : bad) {
    CDistance fresh(kR);
    EXPECT_EQ(fresh.Load({b.bytes.data(), b.bytes.size()}, font.get()).status, b.status);
    EXPECT_EQ(fresh.Count(), 0);
  }

  // A count whose length word agrees with it, in a file that ends long before: nothing is made
  // for the points that are not there.
  for (uint32_t count : {1'000'000u, 268'435'454u}) {
    std::vector<unsigned char> lying = bytes;
    record::PutLe32(&lying[0], 4 + 14 + 4 + 16 * count);
    record::PutLe32(&lying[18], count);
    CDistance fresh(kR);
    testsupport::AllocationScope allocations;
    EXPECT_EQ(fresh.Load({lying.data(), lying.size()}, font.get()).status, record::kOverrun) << count;
    EXPECT_LT(allocations.Largest(), 4096u) << count;
    EXPECT_EQ(fresh.Count(), 0);
  }
}

}  // namespace
}  // namespace globe
