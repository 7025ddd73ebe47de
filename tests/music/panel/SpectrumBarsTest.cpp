// The spectrum bars against a ring filled by hand and a fixed frame time: which row is shown,
// how the bars rise and fall, the box geometry, and drawing inside the two spectrum frames on
// the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "music/panel/SpectrumBars.h"
#include "music/panel/SpectrumFrame.h"
#include "tests/widgets/WidgetTestScene.h"

namespace {

using music::SpectrumBars;
using Ring = veldaris::mpeg::SpectrumRing;

constexpr float kFrame = 0.02f;  // seconds; the bars fall 0.1 per frame

// A ring where every row has its own values: value j of row r is (r + 1) * 100 + j.
std::unique_ptr<Ring> NumberedRing() {
  auto ring = std::make_unique<Ring>();
  for (int r = 0; r < Ring::kRows; ++r)
    for (int j = 0; j < Ring::kValues; ++j) ring->values[r][j] = float((r + 1) * 100 + j);
  return ring;
}

float Level(float magnitude) { return std::log(1.0f + 0.001f * magnitude); }

// The y of bar k's four top corners and four bottom corners in one channel's vertex array.
void ExpectBarHeight(const SpectrumBars::Vertex* vertices, int k, float height) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(vertices[k * 8 + c].y, 0.0f) << "bar " << k << " bottom corner " << c;
    EXPECT_FLOAT_EQ(vertices[k * 8 + 4 + c].y, height) << "bar " << k << " top corner " << c;
  }
}

TEST(SpectrumBars, TheAudibleRowIsTheWriteIndexLessTheLatencyWrapped) {
  struct Case {
    int writeIndex, latency, row;
  };
  const Case cases[] = {
      {10, 3, 7}, {40, 0, 40}, {2, 5, 509}, {0, 1, 511}, {511, 511, 0}, {5, 517, 0}, {100, -3, 103}, {3, -512, 3},
  };
  auto ring = NumberedRing();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.writeIndex << " latency " << c.latency);
    SpectrumBars bars;
    ring->rowIndex = c.writeIndex;
    bars.Advance(kFrame, *ring, c.latency);
    EXPECT_EQ(bars.LastRow(), c.row);
    if (c.row == 0) continue;  // row 0 is where a new display starts: nothing is read
    for (int i = 0; i < SpectrumBars::kLevels; ++i) {
      EXPECT_FLOAT_EQ(bars.Target(i), Level(float((c.row + 1) * 100 + i))) << i;
    }
  }
}

TEST(SpectrumBars, LevelsRiseAtOnceToTheLogOfTheRowAndTopTheBars) {
  auto ring = std::make_unique<Ring>();
  // Left: bands 0..9 rising magnitudes, the rest silent; right: only band 20, and band 25 just
  // under the drawn level (ln(1 + 0.001 * 10) < 0.01).
  for (int j = 0; j < 10; ++j) ring->values[7][j] = 1000.0f * float(j + 1);
  ring->values[7][32 + 20] = 50000.0f;
  ring->values[7][32 + 25] = 10.0f;
  ring->rowIndex = 9;
  SpectrumBars bars;
  bars.Advance(kFrame, *ring, 2);
  ASSERT_EQ(bars.LastRow(), 7);
  for (int i = 0; i < SpectrumBars::kLevels; ++i) {
    EXPECT_FLOAT_EQ(bars.Displayed(i), Level(ring->values[7][i])) << i;
  }
  for (int k = 0; k < SpectrumBars::kBands; ++k) {
    ExpectBarHeight(bars.LeftVertices(), k, Level(ring->values[7][k]));
    ExpectBarHeight(bars.RightVertices(), k, Level(ring->values[7][32 + k]));
  }
  EXPECT_EQ(bars.LeftCount(), 10);
  EXPECT_EQ(bars.RightCount(), 21);
}

TEST(SpectrumBars, LevelsFallAtFiveUnitsASecondTowardsTheTarget) {
  auto ring = std::make_unique<Ring>();
  // Row 1 loud (level ln(1001) = 6.909), row 2 quieter in band 0 (level ln(11) = 2.398) and
  // silent elsewhere, row 3 loud again in band 0 only.
  ring->values[1][0] = ring->values[1][32] = 1000000.0f;
  ring->values[2][0] = 10000.0f;
  ring->values[3][0] = 1000000.0f;
  const float loud = Level(1000000.0f), quiet = Level(10000.0f);
  SpectrumBars bars;
  ring->rowIndex = 1;
  bars.Advance(kFrame, *ring, 0);
  ASSERT_FLOAT_EQ(bars.Displayed(0), loud);

  ring->rowIndex = 2;
  float expectedLeft = loud, expectedRight = loud;
  for (int frame = 1; frame <= 80; ++frame) {
    SCOPED_TRACE(frame);
    bars.Advance(kFrame, *ring, 0);
    expectedLeft = std::max(quiet, expectedLeft - kFrame * 5.0f);
    expectedRight = std::max(0.0f, expectedRight - kFrame * 5.0f);
    ASSERT_NEAR(bars.Displayed(0), expectedLeft, 1e-4f);
    ASSERT_NEAR(bars.Displayed(32), expectedRight, 1e-4f);
    ExpectBarHeight(bars.LeftVertices(), 0, bars.Displayed(0));
    ExpectBarHeight(bars.RightVertices(), 0, bars.Displayed(32));
  }
  // Settled exactly on the quieter target; the silent right channel is gone and not drawn.
  EXPECT_FLOAT_EQ(bars.Displayed(0), quiet);
  EXPECT_EQ(bars.Displayed(32), 0.0f);
  EXPECT_EQ(bars.LeftCount(), 1);
  EXPECT_EQ(bars.RightCount(), 0);

  // A longer frame falls further in one step: 0.3 s takes 1.5 off.
  ring->rowIndex = 3;
  bars.Advance(kFrame, *ring, 0);
  ASSERT_FLOAT_EQ(bars.Displayed(0), loud);
  ring->rowIndex = 4;
  bars.Advance(0.3f, *ring, 0);
  EXPECT_NEAR(bars.Displayed(0), loud - 1.5f, 1e-5f);
}

TEST(SpectrumBars, SilenceEmptiesTheDisplayWithinAFractionOfASecond) {
  auto ring = NumberedRing();  // the loudest value gives ln(1 + 51.263) = 3.96
  SpectrumBars bars;
  ring->rowIndex = 511;
  bars.Advance(kFrame, *ring, 0);
  ASSERT_EQ(bars.LeftCount(), 32);
  ASSERT_EQ(bars.RightCount(), 32);
  for (float& v : ring->values[100]) v = 0.0f;
  ring->rowIndex = 100;
  float seconds = 0;
  while ((bars.LeftCount() || bars.RightCount()) && seconds < 5) {
    bars.Advance(kFrame, *ring, 0);
    seconds += kFrame;
  }
  EXPECT_LT(seconds, 0.81f);
  for (int i = 0; i < SpectrumBars::kLevels; ++i) EXPECT_EQ(bars.Displayed(i), 0.0f) << i;
}

// When the decoder writes no rows (paused, stopped, mono or Layer I/II streams) the write
// index stands still: the shown row, and with it the targets, change only with the latency.
TEST(SpectrumBars, AStillRingChangesTheRowOnlyWhenTheLatencyChanges) {
  auto ring = NumberedRing();
  SpectrumBars bars;
  ring->rowIndex = 50;
  bars.Advance(kFrame, *ring, 4);
  ASSERT_EQ(bars.LastRow(), 46);
  const float target = bars.Target(3);
  ASSERT_FLOAT_EQ(target, Level(4703.0f));

  // The row is rewritten behind the cursor (a torn or late write): the same row is not read again.
  ring->values[46][3] = 0.0f;
  for (int frame = 0; frame < 100; ++frame) bars.Advance(kFrame, *ring, 4);
  EXPECT_EQ(bars.LastRow(), 46);
  EXPECT_FLOAT_EQ(bars.Target(3), target);
  EXPECT_FLOAT_EQ(bars.Displayed(3), target);  // settled on the last targets, not falling to 0

  // The output stage reports a new latency: an older row replays.
  bars.Advance(kFrame, *ring, 10);
  EXPECT_EQ(bars.LastRow(), 40);
  EXPECT_FLOAT_EQ(bars.Target(3), Level(4103.0f));
}

// Corners per bar: 0-3 at the bottom (z -D, +D, +D, -D; x left, left, right, right), 4-7 above.
TEST(SpectrumBars, BoxesSitSideBySideAndTurnTheirFacesOutwards) {
  SpectrumBars bars;
  bars.Build(2.0f);  // C = 1/16, D = 3/128
  const float c = 2.0f / 32, d = 0.375f * c;
  for (int k = 0; k < SpectrumBars::kBands; ++k) {
    SCOPED_TRACE(k);
    for (int corner = 0; corner < 8; ++corner) {
      const SpectrumBars::Vertex& v = bars.LeftVertices()[k * 8 + corner];
      const bool right = corner % 4 >= 2;
      const bool back = corner % 4 == 1 || corner % 4 == 2;
      EXPECT_FLOAT_EQ(v.x, (right ? d : -d) - float(k) * c) << corner;
      EXPECT_FLOAT_EQ(v.z, back ? d : -d) << corner;
      EXPECT_EQ(v.diffuse, back ? 0xFFFFFF5Fu : 0xCF5FFFDFu) << corner;
      EXPECT_EQ(v.specular, 0x001F1F1Fu);
      const SpectrumBars::Vertex& m = bars.RightVertices()[k * 8 + corner];
      EXPECT_EQ(m.x, -v.x);
      EXPECT_EQ(m.z, v.z);
      EXPECT_EQ(m.diffuse, v.diffuse);
    }
  }
  // Give every bar a height, then check that each triangle is clockwise seen from outside its
  // box (the device's front faces in a left-handed frame), i.e. (b - a) x (c - a) points away
  // from the box centre. The mirrored right channel passes only because its indices are swapped.
  auto ring = std::make_unique<Ring>();
  for (float& v : ring->values[1]) v = 5000.0f;
  ring->rowIndex = 1;
  bars.Advance(kFrame, *ring, 0);
  struct Channel {
    const SpectrumBars::Vertex* vertices;
    const uint16_t* indices;
  };
  for (const Channel& ch :
       {Channel{bars.LeftVertices(), bars.LeftIndices()}, Channel{bars.RightVertices(), bars.RightIndices()}}) {
    for (int t = 0; t < SpectrumBars::kIndexCount / 3; ++t) {
      SCOPED_TRACE(t);
      const int bar = t / 12;
      auto at = [&](int n) {
        const uint16_t i = ch.indices[t * 3 + n];
        EXPECT_EQ(i / 8, bar);
        const SpectrumBars::Vertex& v = ch.vertices[i];
        return Vector3(v.x, v.y, v.z);
      };
      const Vector3 a = at(0), b = at(1), e = at(2);
      Vector3 centre;
      for (int corner = 0; corner < 8; ++corner) {
        const SpectrumBars::Vertex& v = ch.vertices[bar * 8 + corner];
        centre += Vector3(v.x, v.y, v.z) * 0.125f;
      }
      const Vector3 normal = Vec3Cross(b - a, e - a);
      ASSERT_GT(Vec3Length(normal), 0.0f);
      EXPECT_GT(Vec3Dot(normal, (a + b + e) * (1.0f / 3) - centre), 0.0f);
    }
  }
}

struct FrameScene : widgettest::Scene {
  SpectrumFrame* left = nullptr;
  SpectrumFrame* right = nullptr;

  FrameScene() {
    left = AddFrame(SpectrumFrame::kSpectrumId, -4.0f, -3.0f, 20.0f);
    right = AddFrame(SpectrumFrame::kSpectrumBackId, 1.0f, -3.0f, 20.0f);
    // A view that is not the identity, so the frames' transform has to undo it.
    device->SetTransform(gfx::TransformState::View,
                         MatrixLookAtLH(Vector3(10, 20, -150), Vector3(0, 0, 0), Vector3(0, 1, 0)));
    device->ClearRecords();
  }

  SpectrumFrame* AddFrame(int id, float x, float y, float z) {
    auto frame = std::make_unique<SpectrumFrame>(manager.get());
    frame->Create(CButton::kTextStyle, 3.0f, 0.75f, 0.005f, 50, 0x508080FF, 0xFFF0F0A0, 0xFFFFFF80);
    frame->SetId(id);
    frame->PlaceAt(x, y, z);
    frame->SetBits(kVisibleEnabled);
    SpectrumFrame* raw = frame.get();
    return manager->Add(std::move(frame)) >= 0 ? raw : nullptr;
  }
};

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-4f) << r << "," << c;
}

TEST(SpectrumBars, DrawsEachChannelsBarsInItsFrameAndPutsTheDeviceBack) {
  FrameScene scene;
  ASSERT_TRUE(scene.left && scene.right);
  auto ring = std::make_unique<Ring>();
  ring->values[1][4] = 3000.0f;        // left: 5 bars
  ring->values[1][32 + 30] = 3000.0f;  // right: 31 bars
  ring->rowIndex = 1;
  SpectrumBars bars;
  bars.Advance(kFrame, *ring, 0);
  ASSERT_EQ(bars.LeftCount(), 5);
  ASSERT_EQ(bars.RightCount(), 31);

  gfx::RecordingDevice& device = *scene.device;
  // States a preceding part might have left, and a world transform of its own.
  device.SetRenderState(gfx::RenderState::ZEnable, 1);
  device.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
  device.SetRenderState(gfx::RenderState::Lighting, 1);
  const Matrix4 world = MatrixTranslation(1, 2, 3);
  device.SetTransform(gfx::TransformState::World, world);
  const gfx::DeviceState before = device.State();

  bars.Draw(device, scene.left, scene.right);

  ASSERT_EQ(device.Draws().size(), 2u);
  Matrix4 view, inverseView;
  device.GetTransform(gfx::TransformState::View, &view);
  ASSERT_TRUE(MatrixInverse(view, inverseView));
  struct Expected {
    const SpectrumFrame* frame;
    float edge;
    int bars;
    const SpectrumBars::Vertex* vertices;
    const uint16_t* indices;
  };
  const Expected expected[] = {{scene.left, 0.95f, 5, bars.LeftVertices(), bars.LeftIndices()},
                               {scene.right, 0.05f, 31, bars.RightVertices(), bars.RightIndices()}};
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const gfx::RecordedDraw& draw = device.Draws()[n];
    const Expected& e = expected[n];
    EXPECT_EQ(draw.source, gfx::DrawRequest::Source::IndexedPrimitiveUP);
    EXPECT_EQ(draw.type, gfx::PrimitiveType::TriangleList);
    EXPECT_EQ(draw.primitiveCount, uint32_t(e.bars * 12));
    EXPECT_EQ(draw.fvf, gfx::kFvfXyz | gfx::kFvfDiffuse | gfx::kFvfSpecular);
    EXPECT_EQ(draw.stride, 20u);
    ASSERT_EQ(draw.VertexCount(), uint32_t(e.bars * 8));
    ASSERT_EQ(draw.indices.size(), size_t(e.bars * 36));
    for (size_t i = 0; i < draw.indices.size(); ++i) ASSERT_EQ(draw.indices[i], e.indices[i]) << i;
    for (uint32_t v = 0; v < draw.VertexCount(); ++v) {
      ASSERT_EQ(draw.VertexFloat(v, 0), e.vertices[v].x) << v;
      ASSERT_EQ(draw.VertexFloat(v, 4), e.vertices[v].y) << v;
      ASSERT_EQ(draw.VertexDword(v, 16), e.vertices[v].specular) << v;
    }
    const float w = e.frame->Width(), h = e.frame->Height();
    ExpectMatrixNear(draw.world,
                     MatrixScaling(w, 0.18f * h, w) *
                         MatrixTranslation(e.frame->X() + e.edge * w, e.frame->Y() - 0.95f * h, e.frame->Z()) *
                         inverseView);
    // Untextured, unlit, back faces culled, drawn over whatever depth the globe left.
    EXPECT_EQ(draw.textures[0], nullptr);
    EXPECT_EQ(draw.State(gfx::RenderState::Lighting), 0u);
    EXPECT_EQ(draw.State(gfx::RenderState::CullMode), uint32_t(gfx::kCullCcw));
    EXPECT_EQ(draw.State(gfx::RenderState::ZEnable), 0u);
  }
  // In camera space the bars of the right frame stand where the frame is: bar 0's corners lie
  // between the frame's left edge and 0.1 of its width.
  const gfx::RecordedDraw& rightDraw = device.Draws()[1];
  for (uint32_t v = 0; v < 8; ++v) {
    const Vector3 p(rightDraw.VertexFloat(v, 0), rightDraw.VertexFloat(v, 4), rightDraw.VertexFloat(v, 8));
    const Vector3 camera = Vec3TransformCoord(Vec3TransformCoord(p, rightDraw.world), view);
    EXPECT_GT(camera.x, scene.right->X());
    EXPECT_LT(camera.x, scene.right->X() + 0.1f * scene.right->Width());
    EXPECT_NEAR(camera.y,
                scene.right->Y() - 0.95f * scene.right->Height() + (v >= 4 ? 0.18f * 0.75f * bars.Displayed(32) : 0),
                1e-4f);
  }

  const gfx::DeviceState& after = device.State();
  EXPECT_EQ(after.renderStates, before.renderStates);
  EXPECT_EQ(after.stageStates, before.stageStates);
  EXPECT_EQ(after.textures, before.textures);
  EXPECT_EQ(after.world, world);
}

TEST(SpectrumBars, DrawsNothingForADisabledOrMissingFrameOrSilence) {
  FrameScene scene;
  auto ring = std::make_unique<Ring>();
  for (float& v : ring->values[1]) v = 3000.0f;
  ring->rowIndex = 1;
  SpectrumBars bars;
  gfx::RecordingDevice& device = *scene.device;

  bars.Draw(device, scene.left, scene.right);  // nothing heard yet
  EXPECT_TRUE(device.Draws().empty());

  bars.Advance(kFrame, *ring, 0);
  scene.left->ClearBits(kEnabled);
  bars.Draw(device, scene.left, scene.right);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_GT(device.Draws()[0].VertexFloat(0, 0), 0.0f);  // the right channel's bars run towards +x
  device.ClearRecords();

  bars.Draw(device, nullptr, scene.right);
  bars.Draw(device, scene.left, nullptr);
  EXPECT_EQ(device.Draws().size(), 1u);
}

}  // namespace
