// The frame: lost devices and resets, default states, automation, the error display, the
// non-frame modes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "ShellFixture.h"
#include "scene/ScenePart.h"
#include "scene/root/EarthSaver.h"
#include "shell/ShellHooks.h"

namespace shell {
namespace {

using gfx::RenderState;
using gfx::TextureStageState;

// Runs the shell frame by frame on a recording device and checks the device calls, render states
// and counters that the frames leave behind. A test starts the shell, puts the device or the input
// into some condition, runs a frame, and then compares the records with the app's own counts of
// draws, releases and restores. Records are cleared just before a frame whose calls matter, since
// the start makes calls too. The later tests cover runs that end by themselves, the error display,
// and the modes that draw no frames. The two small readers here fetch a state back from the
// device.
uint32_t State(gfx::Device* d, RenderState s) {
  uint32_t v = 0;
  d->GetRenderState(s, &v);
  return v;
}
uint32_t Stage(gfx::Device* d, uint32_t stage, TextureStageState s) {
  uint32_t v = 0;
  d->GetTextureStageState(stage, s, &v);
  return v;
}

TEST_F(ShellTest, RestoredDeviceGetsTheProgramsStates) {
  std::vector<uint8_t> options = {0, 0, 0x70, 0x42, 60, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};  // dither off
  // The options are stored before the start, because the states checked below are set while the
  // device is being restored; no frame has run at that point.
  os::RegSetBinary(os::RootKey::CurrentUser, kRegistryKey, "Options", options);
  StartWithUnits("veldaris /t");
  gfx::Device* d = Device();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(State(d, RenderState::CullMode), gfx::kCullCcw);
  EXPECT_EQ(State(d, RenderState::SpecularEnable), 1u);
  EXPECT_EQ(State(d, RenderState::DitherEnable), 0u);
  EXPECT_EQ(State(d, RenderState::ZEnable), 1u);
  EXPECT_EQ(State(d, RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(State(d, RenderState::AlphaTestEnable), 0u);
  EXPECT_EQ(State(d, RenderState::AlphaBlendEnable), 1u);
  // Together with blending switched on, this is ordinary transparency: source times alpha plus
  // destination times one minus alpha.
  EXPECT_EQ(State(d, RenderState::SrcBlend), gfx::kBlendSrcAlpha);
  EXPECT_EQ(State(d, RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
  EXPECT_EQ(State(d, RenderState::Lighting), 1u);
  EXPECT_EQ(Stage(d, 0, TextureStageState::ColorOp), gfx::kTopModulate);
  EXPECT_EQ(Stage(d, 0, TextureStageState::AlphaArg2), gfx::kTaCurrent);
  // Disabling the colour operation of stage 1 ends the texture cascade there, so drawing uses
  // stage 0 alone until a part sets up more.
  EXPECT_EQ(Stage(d, 1, TextureStageState::ColorOp), gfx::kTopDisable);
  EXPECT_EQ(Stage(d, 0, TextureStageState::AddressU), gfx::kTaddressClamp);
  EXPECT_EQ(Stage(d, 0, TextureStageState::MipFilter), gfx::kTexfLinear);
  EXPECT_EQ(app->Units()[0].params.deviceWindow, app->MainWindow());
  EXPECT_TRUE(app->Units()[0].params.windowed);
  EXPECT_EQ(app->Units()[0].params.backBufferWidth, 1280u);
}

TEST_F(ShellTest, LostDeviceWaitsAndResetRestoresTheScene) {
  StartWithUnits("veldaris /t");
  gfx::RecordingDevice* d = Device();
  ASSERT_NE(d, nullptr);
  // The start itself counts as the first restore, which is why the count reaches 2 after a single
  // reset.
  EXPECT_EQ(app->restores, 1);

  // A lost device cannot be reset yet. The frame must end early without drawing or presenting, and
  // the shell just tries again on its next frame.
  d->SetCooperativeLevel(gfx::kDeviceLost);
  app->RunFrame();
  EXPECT_EQ(app->draws, 0);
  EXPECT_EQ(d->PresentCount(), 0u);

  // Now the device may be reset, and one frame does it all: release the scene's resources, reset,
  // restore them, then draw and present. The release is needed because Direct3D refuses a reset
  // while default-pool resources are still held.
  d->SetCooperativeLevel(gfx::kDeviceNotReset);
  app->RunFrame();
  EXPECT_EQ(d->ResetCount(), 1u);
  EXPECT_EQ(app->releases, 1);
  EXPECT_EQ(app->restores, 2);
  EXPECT_TRUE(app->Units()[0].restored);
  EXPECT_EQ(app->draws, 1);
  EXPECT_EQ(d->PresentCount(), 1u);
  EXPECT_EQ(State(d, RenderState::CullMode), gfx::kCullCcw);  // states set again after the reset
}

TEST_F(ShellTest, FailedResetsEndTheFrameAndAreRetried) {
  StartWithUnits("veldaris /t");
  gfx::RecordingDevice* d = Device();
  d->SetCooperativeLevel(gfx::kDeviceNotReset);
  d->SetResetResult(gfx::kInvalidCall);
  // A reset that fails is not treated as an error. The unit stays unrestored and the shell goes on
  // running, so a later frame can try again.
  app->RunFrame();  // two attempts, both fail: nothing drawn or presented
  EXPECT_EQ(app->draws, 0);
  EXPECT_EQ(d->PresentCount(), 0u);
  EXPECT_FALSE(app->Units()[0].restored);
  EXPECT_FALSE(app->HasError());

  // Only the reset result changes. The device still reports that it needs a reset, so this frame
  // retries and, once that works, draws in the same pass.
  d->SetResetResult(gfx::kOk);
  app->RunFrame();
  EXPECT_TRUE(app->Units()[0].restored);
  EXPECT_EQ(app->draws, 1);

  d->SetCooperativeLevel(gfx::kDeviceNotReset);
  // Unlike a failed reset, a scene that cannot be rebuilt is final and switches the shell to its
  // error display.
  app->failRestore = true;
  app->RunFrame();  // the reset works but the scene cannot be restored: error display
  EXPECT_TRUE(app->HasError());
}

TEST_F(ShellTest, SceneWithoutAGlobeClearsTheScreenEachFrame) {
  // Start() is used without units so that the part factories can be emptied before CreateUnits()
  // builds the scene from them. After that call it would be too late.
  Start("veldaris /t");
  app->SceneFactories() = ScenePartFactories{};
  ASSERT_FALSE(app->HasError());
  app->CreateUnits();
  ASSERT_NE(app->CurrentScene(), nullptr);
  ASSERT_EQ(app->CurrentScene()->Globe(), nullptr);
  // Drops the calls made while the unit was created, so the sequence below holds exactly two
  // frames.
  Device()->ClearRecords();
  app->RunFrame();
  app->RunFrame();
  EXPECT_EQ(Device()->CallSequence(), "Clear BeginScene EndScene Present Clear BeginScene EndScene Present");
  const auto& clears = Device()->Clears();
  ASSERT_EQ(clears.size(), 2u);
  for (const auto& clear : clears) {
    // With no globe scene to paint every pixel, the frame has to clear colour as well as depth, or
    // old picture content would remain.
    EXPECT_EQ(clear.flags, gfx::kClearTarget | gfx::kClearZBuffer);
    EXPECT_FLOAT_EQ(clear.z, 1.0f);
    // The mask removes the alpha byte, so an opaque black would still be caught.
    EXPECT_NE(clear.color & 0xFFFFFF, 0u);  // visibly not the black of an idle window
    EXPECT_TRUE(clear.rects.empty());
  }
}

TEST_F(ShellTest, GlobeFrameClearsOnlyDepthAndDrawsTheGlobeInsideTheScene) {
  StartWithUnits("veldaris /t");
  ASSERT_NE(app->CurrentScene(), nullptr);
  ASSERT_NE(app->CurrentScene()->Globe(), nullptr) << "the globe is registered as the scene's globe part";
  gfx::RecordingDevice* d = Device();
  // The test looks at calls and clears, not at geometry, so the vertex data need not be kept.
  d->SetRecordVertexData(false);
  d->ClearRecords();
  app->RunFrame();

  // The frame opens with a depth-only clear of the whole view (the sky covers every pixel);
  // nothing in it clears the colour.
  const auto& clears = d->Clears();
  ASSERT_FALSE(clears.empty());
  EXPECT_EQ(clears[0].flags, gfx::kClearZBuffer);
  EXPECT_FLOAT_EQ(clears[0].z, 1.0f);
  EXPECT_TRUE(clears[0].rects.empty());
  // A colour clear would be wasted work in a frame whose sky covers everything, so the target flag
  // must be missing from later clears too, not just from the first.
  for (const auto& clear : clears) EXPECT_EQ(clear.flags & gfx::kClearTarget, 0u);
  EXPECT_FALSE(d->Draws().empty());

  // Clear, one scene holding every draw, then the present.
  const auto& calls = d->Calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, gfx::CallKind::Clear);
  EXPECT_EQ(calls[1].kind, gfx::CallKind::BeginScene);
  EXPECT_EQ(calls[calls.size() - 2].kind, gfx::CallKind::EndScene);
  EXPECT_EQ(calls.back().kind, gfx::CallKind::Present);
  // Skips the opening Clear and BeginScene and the closing EndScene and Present. Anything between
  // them must not open, close or present a scene a second time. Writing i + 2 on the left avoids
  // subtracting from an unsigned size.
  for (size_t i = 2; i + 2 < calls.size(); ++i) {
    EXPECT_NE(calls[i].kind, gfx::CallKind::BeginScene) << "call " << i;
    EXPECT_NE(calls[i].kind, gfx::CallKind::EndScene) << "call " << i;
    EXPECT_NE(calls[i].kind, gfx::CallKind::Present) << "call " << i;
  }
  EXPECT_EQ(State(d, RenderState::Lighting), 1u);  // restored after the overlays
}

// The largest difference between the view matrices of the first draws (the sky, drawn the
// same way every frame; later the number of surface draws depends on the view) of two frames.
float ViewChange(const std::vector<gfx::RecordedDraw>& a, const std::vector<gfx::RecordedDraw>& b) {
  // Compares at most three leading draws, and no more than the shorter list has. If either list is
  // empty the result is 0, which looks like "no change", so callers check that there are draws
  // first.
  float change = 0;
  for (size_t i = 0; i < std::min({a.size(), b.size(), size_t(3)}); ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) change = std::max(change, std::fabs(a[i].view.m[r][c] - b[i].view.m[r][c]));
  return change;
}

TEST_F(ShellTest, ViewerMouseTurnsTheGlobeAndRightClickOpensItsMenu) {
  StartWithUnits("veldaris /t");
  ASSERT_NE(app->CurrentScene()->Globe(), nullptr);
  gfx::RecordingDevice* d = Device();
  d->SetRecordVertexData(false);
  // The lambda returns the draws by value, so the copy in before stays intact when the next call
  // clears the device's records.
  auto frame = [&] {
    d->ClearRecords();
    app->RunFrame();
    return d->Draws();
  };
  const auto before = frame();
  ASSERT_FALSE(before.empty());
  // The still view sets the noise level: under 0.01 without input, against more than 0.05 asked of
  // the drag further down.
  EXPECT_LT(ViewChange(before, frame()), 0.01f) << "the view moves without input";

  // A plain move first: the globe does not take it, and must still get the drag after it.
  using os::MakeLParam;
  Send(os::WM_MOUSEMOVE, 0, MakeLParam(500, 400));
  // The drag goes 140 pixels right and 30 down in two moves. Both moves carry the button flag,
  // which is what separates them from the plain move before.
  Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, MakeLParam(500, 400));
  Send(os::WM_MOUSEMOVE, os::MK_LBUTTON, MakeLParam(560, 420));
  Send(os::WM_MOUSEMOVE, os::MK_LBUTTON, MakeLParam(640, 430));
  Send(os::WM_LBUTTONUP, 0, MakeLParam(640, 430));
  EXPECT_FALSE(Pump());  // the viewer ignores the mouse
  const auto dragged = frame();
  ASSERT_FALSE(dragged.empty());
  EXPECT_GT(ViewChange(before, dragged), 0.05f) << "the drag did not turn the view";
  // A left drag must not open the menu; only the right click below does.
  EXPECT_TRUE(W().PopupMenus().empty());

  // Pressed and released at the same point, so this is a click and not a drag. It opens exactly
  // one menu, owned by the main window.
  Send(os::WM_RBUTTONDOWN, os::MK_RBUTTON, MakeLParam(300, 300));
  Send(os::WM_RBUTTONUP, 0, MakeLParam(300, 300));
  EXPECT_FALSE(Pump());
  ASSERT_EQ(W().PopupMenus().size(), 1u);
  EXPECT_EQ(W().PopupMenus()[0].owner, app->MainWindow());
  ASSERT_FALSE(W().PopupMenus()[0].items.empty());
  EXPECT_EQ(W().PopupMenus()[0].items.back().text, "Clear");
}

TEST_F(ShellTest, AutomationDrawsFramesSavesTheBackBufferAndCloses) {
  const std::string path = testing::TempDir() + "shell_automation.png";
  // Removes a picture left by an earlier run, so that the file found afterwards was written by
  // this one.
  std::remove(path.c_str());
  Start("veldaris /t");
  // Three frames are drawn and the last back buffer is saved to the path, after which Run()
  // returns by itself. Without a frame limit the loop would wait for someone to close the window.
  app->SetAutomation(3, path);
  EXPECT_EQ(app->Run(), 0);
  EXPECT_EQ(app->draws, 3);
  std::ifstream png(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  // A PNG file begins with an eight-byte signature, so a longer file has content after it. The
  // letters "PNG" are bytes 1 to 3, behind a leading non-text byte.
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // The run also cleans up: by the time it returns, the units are released and the window is
  // destroyed.
  EXPECT_TRUE(app->Units().empty());
  EXPECT_FALSE(W().IsWindow(app->MainWindow()));
}

TEST_F(ShellTest, ErrorShowsAMovingBoxPerSaverScreen) {
  UseTwoMonitors();
  adapters.clear();  // no usable adapter at all
  std::vector<std::pair<gfx::WindowHandle, ErrorBoxPaint>> painted;
  // Collects each paint with its window, since both screens report through the same hook. It is
  // set before the start so that the first paints are seen too.
  hooks.paintErrorBox = [&](gfx::WindowHandle w, const ErrorBoxPaint& p) { painted.emplace_back(w, p); };
  Start("veldaris /s");
  EXPECT_EQ(app->ErrorCode(), SAVER_E_NOCOMPATIBLEDEVICES);
  // Forty frames give the boxes time to appear and move; the empty path means that no picture is
  // saved.
  app->SetAutomation(40, "");
  EXPECT_EQ(app->Run(), 0);

  ASSERT_FALSE(painted.empty());
  bool sawRight = false;
  for (const auto& [window, paint] : painted) {
    if (paint.text.empty()) continue;  // painted black before the first box move
    EXPECT_EQ(paint.text, "Could not find any compatible Direct3D devices.");
    EXPECT_EQ(paint.box.right - paint.box.left, 300);
    EXPECT_EQ(paint.box.bottom - paint.box.top, 150);
    // The box may touch the edge of its own screen, with one pixel of slack on either side, but
    // must not wander onto the neighbouring monitor.
    EXPECT_GE(paint.box.left, paint.screen.left - 1);
    EXPECT_LE(paint.box.right, paint.screen.right + 1);
    if (window == app->Monitors()[1].window) {
      sawRight = true;
      EXPECT_EQ(paint.screen.right - paint.screen.left, 800);
    }
  }
  EXPECT_TRUE(sawRight);
  const ErrorBox& box = app->Monitors()[0].box;
  // Squared because the box may be moving left or right; only the speed is fixed, 1280 / 10 = 128
  // pixels per second.
  EXPECT_FLOAT_EQ(box.velocityX * box.velocityX, 128.0f * 128.0f);  // a tenth of the width per second
}

TEST_F(ShellTest, MissingGraphicsIsRecordedNotRaised) {
  // A platform with windows but no graphics system. Create() still returns success and keeps the
  // failure in ErrorCode(), so the program can go on to show the error instead of ending at once.
  ShellPlatform platform;
  platform.windows = &W();
  CountingApp bare(std::move(platform));
  EXPECT_EQ(bare.Create("veldaris /t"), gfx::kOk);
  EXPECT_EQ(bare.ErrorCode(), SAVER_E_NODIRECT3D);
}

TEST_F(ShellTest, ConfigModeShowsTheSheetOrTheError) {
  int sheets = 0;
  hooks.settingsSheet = [&](os::WindowSystem&) { ++sheets; };
  // With no argument the program opens its settings, and this mode creates no window of its own.
  Start("veldaris");
  EXPECT_EQ(app->Mode(), RunMode::Config);
  EXPECT_TRUE(W().Windows().empty());
  app->Run();
  EXPECT_EQ(sheets, 1);

  Restart();
  adapters.clear();
  // The number after /c: is the handle of the window that the settings belong to.
  Start("veldaris /c:1234");
  EXPECT_EQ(app->ParentWindow(), 1234u);
  app->Run();
  // Still 1 from the first run: with an error recorded, a message box appears in place of the
  // sheet.
  EXPECT_EQ(sheets, 1);
  ASSERT_EQ(W().MessageBoxes().size(), 1u);
  EXPECT_EQ(W().MessageBoxes()[0].text, "Could not find any compatible Direct3D devices.");
  EXPECT_EQ(W().MessageBoxes()[0].caption, "Veldaris");
}

TEST_F(ShellTest, PasswordChangeNeedsTheSystemsChanger) {
  int changes = 0;
  hooks.changePassword = [&](gfx::WindowHandle) { ++changes; };
  // The password switch takes its parent handle after a space, where the settings switch above
  // uses a colon; both forms must be parsed.
  Start("veldaris /a 5678");
  EXPECT_EQ(app->Mode(), RunMode::ChangePassword);
  EXPECT_EQ(app->ParentWindow(), 5678u);
  // With no changer available, the run ends quietly with 0: the hook is not called and no window
  // appears.
  EXPECT_EQ(app->Run(), 0);
  EXPECT_EQ(changes, 0);  // this system has no "MPR.DLL"
  EXPECT_TRUE(W().Windows().empty());
}

}  // namespace
}  // namespace shell
