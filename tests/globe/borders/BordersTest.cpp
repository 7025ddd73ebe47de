#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "globe/TerrainHeights.h"
#include "globe/borders/CBorders.h"
#include "platform/gfx/RecordingDevice.h"
#include "scene/CViewFrustum.h"
#include "scene/SceneSwitches.h"

namespace globe {
namespace {

// Little-endian bytes of 16-bit values, for fixtures made of whole records.
std::vector<unsigned char> Values(std::initializer_list<int> values) {
  std::vector<unsigned char> bytes;
  for (int v : values) {
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return bytes;
}

CBorders Loaded(const std::vector<unsigned char>& bytes, const TerrainHeights* heights = nullptr) {
  CBorders b;
  b.LoadBytes(bytes.data(), bytes.size(), heights);
  return b;
}

std::unique_ptr<gfx::RecordingDevice> MakeDevice() {
  gfx::PresentParameters p;
  p.backBufferWidth = 64;
  p.backBufferHeight = 64;
  auto device = std::make_unique<gfx::RecordingDevice>(p, gfx::DeviceCaps{}, 1u << 20,
                                                       gfx::DisplayMode{64, 64, 60, gfx::Format::X8R8G8B8});
  device->BeginScene();
  return device;
}

// Heights that grow with latitude, to see which point was asked.
class SlopeHeights : public TerrainHeights {
 public:
  float Height(float, float lat) const override { return lat * 1000; }
  float HeightScaled(float, float lat) const override { return lat * 0.5f; }
};

class SwitchesGuard {
 public:
  SwitchesGuard() : saved_(scene::Switches()) {}
  ~SwitchesGuard() { scene::Switches() = saved_; }

 private:
  scene::SceneSwitches saved_;
};

// Four records written out byte by byte.
const std::vector<unsigned char> kFourRecords = {
    // +0 record 0: N = 2, code 2001 (group 2)
    0x02, 0x00, 0xD1, 0x07,
    // +4 (1000, 3373) = 10 degrees east, 33.73 degrees south; +8 (-18000, -9000) = the north pole
    0xE8, 0x03, 0x2D, 0x0D, 0xB0, 0xB9, 0xD8, 0xDC,
    // +12 record 1: N = 1, code 7005: a vertex without a segment
    0x01, 0x00, 0x5D, 0x1B,
    // +16 (18000, 0)
    0x50, 0x46, 0x00, 0x00,
    // +20 record 2: N = 3, code 4002 (group 4)
    0x03, 0x00, 0xA2, 0x0F,
    // +24 (0, 0), (100, -100), (-200, 50)
    0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x9C, 0xFF, 0x38, 0xFF, 0x32, 0x00,
    // +36 record 3: N = 0, code 0: no points
    0x00, 0x00, 0x00, 0x00,
    // +40 one trailing value: too short for a record
    0x07, 0x00};

TEST(BordersFile, RecordsBoxesAndVerticesFromHandWrittenBytes) {
  const SlopeHeights heights;
  const CBorders b = Loaded(kFourRecords, &heights);
  ASSERT_EQ(b.RecordCount(), 4);
  struct Expected {
    uint32_t offset;
    int code, points;
    uint32_t firstVertex;
    CBorders::Box box;
  };
  const Expected expected[] = {{0, 2001, 2, 0, {-18000, -9000, 1000, 3373}},
                               {6, 7005, 1, 2, {18000, 0, 18000, 0}},
                               {10, 4002, 3, 3, {-200, -100, 100, 50}},
                               {18, 0, 0, 6, CBorders::Box{}}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CBorders::Record& r = b.RecordAt(i);
    EXPECT_EQ(r.offset, expected[i].offset);
    EXPECT_EQ(r.code, expected[i].code);
    EXPECT_EQ(r.pointCount, expected[i].points);
    EXPECT_EQ(r.firstVertex, expected[i].firstVertex);
    EXPECT_EQ(r.box, expected[i].box);
  }
  EXPECT_EQ(b.LongestRecord(), 3);

  // (1000, 3373): latitude negated, radius = R + scaled height + lift, colour white.
  ASSERT_EQ(b.AllVertices().size(), 6u);
  const float lon = 10 * kDegToRad, lat = -33.73f * kDegToRad;
  const float r = 63.71f + lat * 0.5f + 0.01f;
  const ColorVertex& v = b.AllVertices()[0];
  EXPECT_NEAR(v.position.x, r * std::cos(lat) * std::cos(lon), 1e-3);
  EXPECT_NEAR(v.position.y, r * std::sin(lat), 1e-3);
  EXPECT_NEAR(v.position.z, r * std::cos(lat) * std::sin(lon), 1e-3);
  EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
  // The north pole and the date line.
  EXPECT_NEAR(b.AllVertices()[1].position.y, 63.71f + kPi / 4 + 0.01f, 1e-3);
  EXPECT_NEAR(b.AllVertices()[2].position.x, -63.72f, 1e-3);

  // Groups: the N = 1 record gives group 7 nothing to draw.
  EXPECT_EQ(b.GroupVertexCount(2), 2u);
  EXPECT_EQ(b.GroupIndexCount(2), 2u);
  EXPECT_EQ(b.GroupVertexCount(4), 3u);
  EXPECT_EQ(b.GroupIndexCount(4), 4u);
  EXPECT_EQ(b.GroupIndexCount(7), 0u);
}

TEST(BordersFile, TruncatedRecordKeepsItsPointsAndMissingFileLeavesNothing) {
  // N = 5 declared, two points present.
  const CBorders b = Loaded(Values({5, 3001, 10, 20, 30, 40}));
  ASSERT_EQ(b.RecordCount(), 1);
  EXPECT_EQ(b.RecordAt(0).pointCount, 2);
  EXPECT_EQ(b.GroupIndexCount(3), 2u);

  CBorders missing;
  EXPECT_FALSE(missing.Load("pack\\no-such-file.bin2", nullptr));
  EXPECT_EQ(missing.RecordCount(), 0);
  auto device = MakeDevice();
  const int all[] = {0};
  missing.DrawOverlay(device.get());
  missing.DrawRecords(device.get(), 1, all);
  EXPECT_TRUE(device->Draws().empty());
}

TEST(BordersFile, GroupLongerThanSixteenBitIndicesIsSplitIntoBatches) {
  // 70000 points in one record of group 6 (values are repeated; the positions do not matter).
  std::vector<int> values = {32000, 6001};
  for (int k = 0; k < 32000; ++k) values.insert(values.end(), {k % 18000, 0});
  values.insert(values.end(), {32000, 6002});
  for (int k = 0; k < 32000; ++k) values.insert(values.end(), {k % 18000, 100});
  values.insert(values.end(), {6000, 6003});
  for (int k = 0; k < 6000; ++k) values.insert(values.end(), {k, 200});
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.insert(bytes.end(), {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)});
  const CBorders b = Loaded(bytes);
  // Every segment survives: one record continues in the next batch from its last point.
  EXPECT_EQ(b.GroupIndexCount(6), size_t(2 * (31999 + 31999 + 5999)));
  EXPECT_EQ(b.GroupVertexCount(6), size_t(70000 + 1));
}

// Far lines join up to four connected lines of one record, never lines of two records.
TEST(BordersFile, FarLinesJoinConnectedLinesOfOneRecord) {
  std::vector<int> values = {10, 3001};
  for (int k = 0; k < 10; ++k) values.insert(values.end(), {k * 10, 0});
  values.insert(values.end(), {3, 3002});
  for (int k = 0; k < 3; ++k) values.insert(values.end(), {k * 10, 100});
  values.insert(values.end(), {2, 3003, 0, 200, 10, 200});
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.insert(bytes.end(), {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)});
  const CBorders b = Loaded(bytes);
  EXPECT_EQ(b.GroupIndexCount(3), size_t(2 * (9 + 2 + 1)));
  // 9 lines -> 3, 2 -> 1, 1 -> 1.
  EXPECT_EQ(b.GroupFarIndexCount(3), size_t(2 * (3 + 1 + 1)));
}

// One two-point record per group 0..7, with longitudes telling the groups apart.
std::vector<unsigned char> OneRecordPerGroup() {
  std::vector<int> values;
  for (int g = 0; g < 8; ++g) values.insert(values.end(), {2, g * 1000 + 1, g * 100, 0, g * 100 + 50, 10});
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.insert(bytes.end(), {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)});
  return bytes;
}

TEST(BordersDraw, OverlayDrawsGroupsTwoThreeSevenOnlyWithTheSwitchOn) {
  SwitchesGuard guard;
  const CBorders b = Loaded(OneRecordPerGroup());

  auto device = MakeDevice();
  scene::Switches().borders = false;
  b.DrawOverlay(device.get());
  EXPECT_TRUE(device->Draws().empty());

  scene::Switches().borders = true;
  b.DrawOverlay(device.get());
  ASSERT_EQ(device->Draws().size(), 3u);
  const uint32_t colours[] = {0xFF000000, 0xFF009000, 0xFF8080FF};
  const float firstX[] = {200, 300, 700};
  for (size_t i = 0; i < 3; ++i) {
    const gfx::RecordedDraw& d = device->Draws()[i];
    EXPECT_EQ(d.type, gfx::PrimitiveType::LineList);
    EXPECT_EQ(d.stride, 16u);
    EXPECT_EQ(d.fvf, gfx::kFvfColor);
    EXPECT_EQ(d.primitiveCount, 1u);
    EXPECT_EQ(d.VertexDword(0, 12), colours[i]);
    // Which record: its first point's longitude (hundredths of a degree).
    const float lon = std::atan2(d.VertexFloat(0, 8), d.VertexFloat(0, 0)) * kRadToDeg * 100;
    EXPECT_NEAR(lon, firstX[i], 0.1) << i;
  }
}

// A recording device that counts buffer creations and can refuse them.
class BufferCountingDevice : public gfx::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, gfx::Pool pool,
                             std::unique_ptr<gfx::VertexBuffer>* out) override {
    ++created;
    if (refuseVertices) return gfx::kOutOfMemory;
    return RecordingDevice::CreateVertexBuffer(length, usage, fvf, pool, out);
  }
  HResult CreateIndexBuffer(uint32_t length, uint32_t usage, gfx::Format format, gfx::Pool pool,
                            std::unique_ptr<gfx::IndexBuffer>* out) override {
    ++created;
    if (refuseIndices) return gfx::kOutOfMemory;
    return RecordingDevice::CreateIndexBuffer(length, usage, format, pool, out);
  }
  bool refuseVertices = false, refuseIndices = false;
  int created = 0;
};

std::unique_ptr<BufferCountingDevice> MakeCountingDevice() {
  gfx::PresentParameters p;
  auto device = std::make_unique<BufferCountingDevice>(p, gfx::DeviceCaps{}, 1u << 20,
                                                       gfx::DisplayMode{64, 64, 60, gfx::Format::X8R8G8B8});
  device->BeginScene();
  return device;
}

// The drawn picture: every line's two ends (position and colour), in drawing order.
using LineEnd = std::tuple<float, float, float, uint32_t>;
std::vector<LineEnd> DrawnLineEnds(const gfx::RecordingDevice& device) {
  std::vector<LineEnd> ends;
  for (const gfx::RecordedDraw& d : device.Draws()) {
    EXPECT_EQ(d.type, gfx::PrimitiveType::LineList);
    EXPECT_EQ(d.fvf, gfx::kFvfColor);
    EXPECT_EQ(d.indices.size(), 2 * size_t(d.primitiveCount));
    for (uint32_t i : d.indices)
      ends.emplace_back(d.VertexFloat(i, 0), d.VertexFloat(i, 4), d.VertexFloat(i, 8), d.VertexDword(i, 12));
  }
  return ends;
}

// Groups 2, 3 and 7 with more than one record each and a record long enough to need batches.
std::vector<unsigned char> OverlayFixture() {
  std::vector<int> values;
  for (int g : {2, 3, 7, 4, 3, 2})
    values.insert(values.end(), {3, g * 1000 + 1, g * 100, 0, g * 100 + 50, 10, g * 100 + 70, -20});
  for (int r = 0; r < 3; ++r) {
    values.insert(values.end(), {30000, 7002 + r});
    for (int k = 0; k < 30000; ++k) values.insert(values.end(), {k % 18000, 300 * r + k / 18000 * 100});
  }
  values.insert(values.end(), {10000, 3003});
  for (int k = 0; k < 10000; ++k) values.insert(values.end(), {k, -700});
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.insert(bytes.end(), {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)});
  return bytes;
}

TEST(BordersDraw, OverlayIsUploadedOnceAndLaterFramesDrawFromDeviceBuffers) {
  SwitchesGuard guard;
  scene::Switches().borders = true;
  const CBorders b = Loaded(OverlayFixture());
  ASSERT_GT(b.GroupVertexCount(7), 65536u) << "group 7 must need two batches";

  // What drawing from memory shows, as the reference picture.
  auto memory = MakeCountingDevice();
  memory->refuseVertices = true;
  CBorders reference = Loaded(OverlayFixture());
  reference.DrawOverlay(memory.get());
  const std::vector<LineEnd> expected = DrawnLineEnds(*memory);
  ASSERT_EQ(expected.size(), b.GroupIndexCount(2) + b.GroupIndexCount(3) + b.GroupIndexCount(7));

  auto device = MakeCountingDevice();
  device->SetVertexShader(gfx::kFvfColorTex);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    device->ClearRecords();
    b.DrawOverlay(device.get());
    EXPECT_EQ(device->created, 2) << "one vertex and one index buffer, made at the first frame only";
    ASSERT_FALSE(device->Draws().empty());
    for (const gfx::RecordedDraw& d : device->Draws())
      EXPECT_EQ(d.source, gfx::DrawRequest::Source::IndexedPrimitive) << "no vertices sent from memory";
    EXPECT_EQ(DrawnLineEnds(*device), expected);
    // Nothing left bound that the next draw could pick up; the caller's vertex format is back.
    EXPECT_EQ(device->State().stream, nullptr);
    EXPECT_EQ(device->State().indices, nullptr);
    EXPECT_EQ(device->State().fvf, gfx::kFvfColorTex);
  }
  EXPECT_EQ(device->LiveResources(), 2u);
  EXPECT_EQ(device->LiveDefaultPoolResources(), 0u) << "kept through a device reset";

  // Another device gets its own buffers.
  auto second = MakeCountingDevice();
  b.DrawOverlay(second.get());
  EXPECT_EQ(second->created, 2);
  EXPECT_EQ(DrawnLineEnds(*second), expected);
}

TEST(BordersDraw, OverlayFallsBackToMemoryWhenBuffersCannotBeMade) {
  SwitchesGuard guard;
  scene::Switches().borders = true;
  struct Case {
    bool refuseVertices, refuseIndices;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.refuseVertices ? "vertex buffer refused" : "index buffer refused");
    const CBorders b = Loaded(OverlayFixture());
    auto device = MakeCountingDevice();
    device->refuseVertices = c.refuseVertices;
    device->refuseIndices = c.refuseIndices;
    b.DrawOverlay(device.get());
    const int attempts = device->created;
    const std::vector<LineEnd> first = DrawnLineEnds(*device);
    device->ClearRecords();
    b.DrawOverlay(device.get());
    EXPECT_EQ(device->created, attempts) << "not tried again every frame";
    EXPECT_EQ(device->LiveResources(), 0u) << "a half-made pair is not kept";
    // Every line of groups 2, 3 and 7, from memory.
    EXPECT_EQ(DrawnLineEnds(*device), first);
    EXPECT_EQ(first.size(), b.GroupIndexCount(2) + b.GroupIndexCount(3) + b.GroupIndexCount(7));
    ASSERT_EQ(device->Draws().size(), 4u);  // groups 2 and 3 one batch each, group 7 two
    for (const gfx::RecordedDraw& d : device->Draws())
      EXPECT_EQ(d.source, gfx::DrawRequest::Source::IndexedPrimitiveUP);
  }
}

// Short group 2 arcs along the equator, one starting at each of these longitudes (degrees).
constexpr int kEquatorLongitudes[] = {0, 60, 95, 130, 180};

std::vector<unsigned char> EquatorArcs() {
  std::vector<int> values;
  for (int lon : kEquatorLongitudes) values.insert(values.end(), {2, 2001, lon * 100, 0, lon * 100 + 50, 0});
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.insert(bytes.end(), {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)});
  return bytes;
}

// A mountain 10 scene units high around 95 degrees east: tall enough to rise over the horizon.
class PeakHeights : public TerrainHeights {
 public:
  float Height(float lon, float lat) const override { return HeightScaled(lon, lat) * 10000; }
  float HeightScaled(float lon, float) const override { return std::abs(lon * kRadToDeg - 95.25f) < 1 ? 10.0f : 0; }
};

// Longitudes (degrees, rounded) of the first ends of the submitted lines, in Earth coordinates.
std::vector<int> DrawnLongitudes(const gfx::RecordingDevice& device) {
  std::vector<int> lons;
  const std::vector<LineEnd> ends = DrawnLineEnds(device);
  for (size_t i = 0; i < ends.size(); i += 2)
    lons.push_back(int(std::lround(std::atan2(std::get<2>(ends[i]), std::get<0>(ends[i])) * kRadToDeg)));
  std::sort(lons.begin(), lons.end());
  return lons;
}

TEST(BordersDraw, OverlayLeavesOutLinesOutsideTheViewOrBehindAnOpaqueGlobe) {
  SwitchesGuard guard;
  scene::Switches().borders = true;
  const PeakHeights peak;
  const CBorders flat = Loaded(EquatorArcs()), mountain = Loaded(EquatorArcs(), &peak);
  // The Earth turned well round, and the eye over longitude 0 at 300: the horizon lies about
  // 78 degrees away, the whole globe within the view.
  const Matrix4 world = MatrixRotationY(2.0f);
  const Vector3 eye = Vec3TransformCoord({300, 0, 0}, world);
  CViewFrustum frustum(800, 600), away(800, 600);
  frustum.Update(MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
  away.Update(MatrixLookAtLH(eye, eye * 2, {0, 1, 0}));
  struct Case {
    const char* what;
    const CBorders* borders;
    const CViewFrustum* frustum;
    bool opaque, refuseBuffers;
    std::vector<int> longitudes;
  };
  const Case cases[] = {
      {"no view given: everything", &flat, nullptr, true, false, {0, 60, 95, 130, 180}},
      {"opaque globe: the near side", &flat, &frustum, true, false, {0, 60}},
      {"the same from memory", &flat, &frustum, true, true, {0, 60}},
      {"a peak rises over the horizon", &mountain, &frustum, true, false, {0, 60, 95}},
      {"see-through globe: the far side too", &flat, &frustum, false, false, {0, 60, 95, 130, 180}},
      {"looking away from the globe", &flat, &away, false, false, {}},
  };
  // Kept to the end: a device made at a freed one's address would look like it to the overlay.
  std::vector<std::unique_ptr<BufferCountingDevice>> devices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BufferCountingDevice* device = devices.emplace_back(MakeCountingDevice()).get();
    device->refuseVertices = c.refuseBuffers;
    device->SetTransform(gfx::TransformState::World, world);
    c.borders->DrawOverlay(device, c.frustum, c.opaque);
    EXPECT_EQ(DrawnLongitudes(*device), c.longitudes);
    if (c.longitudes.size() == 5) {
      EXPECT_EQ(device->Draws().size(), 1u) << "neighbouring pieces of a batch go in one draw";
    }
    for (const gfx::RecordedDraw& d : device->Draws())
      EXPECT_EQ(d.source, c.refuseBuffers ? gfx::DrawRequest::Source::IndexedPrimitiveUP
                                          : gfx::DrawRequest::Source::IndexedPrimitive);
  }
}

TEST(BordersDraw, RecordsDrawAsWhiteStripsAndSkipPointlessOrUnknownNumbers) {
  SwitchesGuard guard;
  scene::Switches().borders = false;  // chosen outlines still show
  const CBorders b = Loaded(kFourRecords);
  auto device = MakeDevice();
  // The caller's vertex format and texture come back afterwards.
  std::unique_ptr<gfx::Texture> texture;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture), gfx::kOk);
  device->SetVertexShader(gfx::kFvfColorTex);
  device->SetTexture(0, texture.get());
  const int chosen[] = {2, 1, 3, -1, 99, 0};
  b.DrawRecords(device.get(), 6, chosen);
  EXPECT_EQ(device->State().fvf, gfx::kFvfColorTex);
  EXPECT_EQ(device->GetTexture(0), texture.get());
  ASSERT_EQ(device->Draws().size(), 2u);
  const gfx::RecordedDraw& strip = device->Draws()[0];
  EXPECT_EQ(strip.type, gfx::PrimitiveType::LineList);
  EXPECT_EQ(strip.fvf, gfx::kFvfColor);
  EXPECT_EQ(strip.textures[0], nullptr);
  EXPECT_EQ(strip.primitiveCount, 2u);
  EXPECT_EQ(strip.indices, (std::vector<uint32_t>{0, 1, 1, 2}));
  EXPECT_EQ(strip.VertexDword(0, 12), 0xFFFFFFFFu);
  // Record 2 starts at (0, 0): longitude 0 on the equator.
  EXPECT_NEAR(strip.VertexFloat(0, 0), 63.72f, 1e-3);
  EXPECT_EQ(device->Draws()[1].primitiveCount, 1u);
}

TEST(BordersDraw, ChosenRecordsKeepToTheSideFacingTheEye) {
  const CBorders b = Loaded(kFourRecords);
  const int chosen[] = {0, 2};  // 10E 33.73S to the north pole; three points around 0E 0N
  struct Case {
    const char* where;
    Vector3 eye;
    std::vector<uint32_t> lines;  // per draw
  } cases[] = {
      {"over 0E 0N", {200, 0, 0}, {2}},             // the pole lies on the horizon's plane: record 0 is cut
      {"over the antimeridian", {-200, 0, 0}, {}},  // both behind the Earth
      {"facing both the pole and 10E 34S", {200, 100, 35}, {1, 2}},
      {"over the north pole", {0, 200, 0}, {}},  // the equator is the horizon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto device = MakeDevice();
    b.DrawRecords(device.get(), 2, chosen, &c.eye);
    std::vector<uint32_t> lines;
    for (const auto& draw : device->Draws()) lines.push_back(draw.primitiveCount);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(BordersRegion, BoundingBoxOverListedRecords) {
  const CBorders b = Loaded(kFourRecords);
  struct Case {
    std::vector<int> records;
    CBorders::Box box;
  };
  const Case cases[] = {
      {{}, CBorders::Box{}},
      {{3}, CBorders::Box{}},  // no points
      {{2}, {-200, -100, 100, 50}},
      {{2, 1}, {-200, -100, 18000, 50}},
      {{0, 2, 3, 42}, {-18000, -9000, 1000, 3373}},
  };
  for (const Case& c : cases) EXPECT_EQ(b.BoundingBox(int(c.records.size()), c.records.data()), c.box);
}

// Records: 0 outer square 0..1000 (closed), 1 hole 300..700 (closed), 2 diamond whose corners
// lie on the test rows, 3 one point, 4 an arc cut open along the date line (x 17000..18000),
// 5 the same arc shifted west so that it ends at 17994.
const std::vector<unsigned char> kRegions = Values({
    5, 1001, 0,     0,     1000,  0,     1000,  1000, 0,     1000, 0,    0,    //
    5, 5001, 300,   300,   700,   300,   700,   700,  300,   700,  300,  300,  //
    5, 1002, 2500,  0,     3000,  500,   2500,  1000, 2000,  500,  2500, 0,    //
    1, 1003, 500,   500,                                                       //
    4, 1004, 18000, -1000, 17000, -1000, 17000, 1000, 18000, 1000,             //
    4, 1005, 17994, -1000, 16994, -1000, 16994, 1000, 17994, 1000,             //
});

TEST(BordersRegion, InsideFollowsTheEvenOddRuleAndTheDateLineRule) {
  const CBorders b = Loaded(kRegions);
  ASSERT_EQ(b.RecordCount(), 6);
  struct Case {
    int x, y;
    std::vector<int> records;
    bool inside;
    const char* what;
  };
  const Case cases[] = {
      {100, 500, {0}, true, "inside the square"},
      {500, 500, {0}, true, "square alone"},
      {500, 500, {0, 1}, false, "in the hole"},
      {100, 500, {0, 1}, true, "between the rings"},
      {1500, 500, {0, 1}, false, "east of both"},
      {-100, 500, {0, 1}, false, "west of both"},
      {500, 1200, {0}, false, "south of the box"},
      {500, 0, {0}, false, "northern edge row: rows are half-open"},
      {500, 1000, {0}, true, "southern edge row"},
      {2500, 500, {2}, true, "diamond: its corner on the ray counts once"},
      {2900, 100, {2}, false, "diamond: outside near a side"},
      {500, 500, {3}, false, "a single point encloses nothing"},
      {500, 500, {0, 3, 77, -4}, true, "pointless and unknown records change nothing"},
  };
  for (const Case& c : cases) {
    const CBorders::Box box = b.BoundingBox(int(c.records.size()), c.records.data());
    EXPECT_EQ(b.Inside(c.x, c.y, int(c.records.size()), c.records.data(), box), c.inside) << c.what;
  }

  // The arc open along the date line: counted from the west edge of a reference reaching the
  // date line it encloses its interior; a reference ending at 17994 counts towards the east,
  // where nothing closes the ring.
  const int dateLine[] = {4}, shifted[] = {5};
  EXPECT_TRUE(b.Inside(17500, 0, 1, dateLine, b.BoundingBox(1, dateLine)));
  EXPECT_FALSE(b.Inside(16500, 0, 1, dateLine, b.BoundingBox(1, dateLine)));
  EXPECT_FALSE(b.Inside(17494, 0, 1, shifted, b.BoundingBox(1, shifted)));
  // The same arc against a reference box one unit beyond 17994 switches sides.
  CBorders::Box wide = b.BoundingBox(1, shifted);
  wide.maxX = 17995;
  EXPECT_TRUE(b.Inside(17494, 0, 1, shifted, wide));
}

TEST(BordersRegion, DamagedCoordinatesFarOutOfRangeStillGiveTheRightSide) {
  // A triangle over nearly the whole 16-bit range: the crossing's product exceeds 32 bits.
  const CBorders b = Loaded(Values({4, 1001, -32000, -32000, 32000, 32000, -32000, 32000, -32000, -32000}));
  const int records[] = {0};
  const CBorders::Box box = b.BoundingBox(1, records);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{0, 31000, true}, {-31000, 0, true}, {31000, -31000, false}, {0, -31500, false}};
  for (const Case& c : cases) EXPECT_EQ(b.Inside(c.x, c.y, 1, records, box), c.inside) << c.x << ", " << c.y;
}

}  // namespace
}  // namespace globe
