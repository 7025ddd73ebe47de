// The player panel drawn by the OpenGL backend under a private Xvfb at 1024 x 768, playing a
// fixed status with a known spectrum row, compared with a reference picture (downscaled, with
// a tolerance for rasterizer differences). VELDARIS_UPDATE_REFERENCES=1 rewrites the
// reference; the full picture is written as music-panel-screenshots/player_panel.png.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "GlTestDevice.h"
#include "Picture.h"
#include "music/panel/PlayerPanel.h"
#include "music/stages/SpectrumShared.h"
#include "resources/FontTexture.h"
#include "scene/MouseTracker.h"
#include "scene/SceneSwitches.h"
#include "shell/PngWriter.h"
#include "tests/music/panel/IdleCommands.h"
#include "tests/widgets/TestButtonAtlas.h"
#include "widgets/CButtons.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 1024, kHeight = 768, kScale = 4;
constexpr uint32_t kBackground = 0xFF102040;

// A row the decoder would write for a loud, bass-heavy stereo granule: the left channel falls
// off smoothly, the right one has a second peak in the middle bands. Shown with latency 1.
void FillRing() {
  veldaris::mpeg::SpectrumRing& ring = music::GlobalSpectrumRing();
  ring.Clear();
  for (int i = 0; i < 5; ++i) ring.Advance();
  float left[32], right[32];
  for (int j = 0; j < 32; ++j) {
    left[j] = 40000.0f * std::exp(-float(j) / 6.0f);
    right[j] = 30000.0f * std::exp(-float(j) / 4.0f) + 8000.0f * std::exp(-float((j - 14) * (j - 14)) / 8.0f);
  }
  ring.StoreHalf(0, left);
  ring.StoreHalf(1, right);
  ring.Advance();
  music::SpectrumLatency().store(1, std::memory_order_relaxed);
}

TEST(PlayerPanelGl, PlayingPanelMatchesReference) {
  testsupport::GlTestDevice gl(kWidth, kHeight, "music_panel_gl_test");
  if (!gl.Device()) GTEST_SKIP() << gl.Why();
  gfx::Device& device = *gl.Device();
  scene::Switches() = {};
  MouseTracker().Reset();
  FillRing();
  {
    CFontTexture font("Arial", 25, 700, false, &device);
    SceneContext context;
    context.device = &device;
    context.width = int(kWidth);
    context.height = int(kHeight);
    const float tanX = float(kWidth / 2) / float(kHeight);  // the scene root's view
    context.fieldOfView = 2 * std::atan(tanX);
    context.font = &font;
    CButtons manager(context);
    manager.SetButtonTexture(widgettest::MakeTestAtlas());

    musictest::IdleCommands commands;
    music::MusicStatus status;
    status.playlistLength = 7;
    status.trackNumber = 2;
    status.totalSeconds = 225;
    status.totalMinutes = 3, status.totalSecs = 45;
    std::strcpy(status.title, "Quiet Harbour.mp3");
    status.elapsedMinutes = 1, status.elapsedSeconds = 23;
    status.elapsedTotal = 83.4f;
    music::PlayerPanel::Player player;
    player.commands = &commands;
    player.status = [&status](music::MusicStatus* copy) { *copy = status; };
    music::PlayerPanel panel(context, &manager, true, player,
                             [](os::SystemTime* t) { *t = {2026, 12, 2, 15, 21, 4, 9, 0}; });

    const float n = 1, tanY = tanX * float(kHeight) / float(kWidth);
    device.SetTransform(gfx::TransformState::Projection,
                        MatrixPerspectiveOffCenterLH(-tanX * n, tanX * n, -tanY * n, tanY * n, n, 1000));
    device.SetTransform(gfx::TransformState::View, MatrixLookAtLH({0, 0, -200}, {0, 0, 0}, {0, 1, 0}));
    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < 8; ++frame) {
      device.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kBackground, 1.0f, 0);
      device.BeginScene();
      // As the scene root: lighting off, the panel, then the widgets.
      device.SetRenderState(gfx::RenderState::Lighting, 0);
      panel.Draw(device, 0.05f);
      manager.DrawAll(device, 0.05f);
      device.SetRenderState(gfx::RenderState::Lighting, 1);
      device.EndScene();
      pixels = gl.ReadBackBuffer();
      device.Present();
    }
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight) << "the back buffer cannot be read";
    // Bars are drawn: both channels have levels well above the drawing threshold.
    EXPECT_EQ(panel.Bars().LeftCount(), 32);
    EXPECT_EQ(panel.Bars().RightCount(), 32);

    const fs::path outDir = fs::current_path() / "music-panel-screenshots";
    fs::create_directories(outDir);
    shell::WritePng((outDir / "player_panel.png").string(), pixels.data(), kWidth, kHeight);
    const fs::path ref = fs::path(VELDARIS_SOURCE_DIR) / "tests/music/panel/reference/player_panel.ppm";
    EXPECT_EQ(testsupport::MatchReference(testsupport::Downscale(pixels, kWidth, kHeight, kScale), ref.string(), 3.0),
              "");
  }
  music::GlobalSpectrumRing().Clear();
  music::SpectrumLatency().store(0, std::memory_order_relaxed);
  MouseTracker().Reset();
}

}  // namespace
