/*
 * Runs the scene root against a recording device and a temporary startup folder, mostly with fake
 * parts that log each call. The fixture installs factories in a setup object; the scene builds its
 * parts through them, passes draws, input and commands on, and saves and reloads part values
 * through a state file around Teardown and Rebuild. The log, the capture state, the mouse tracker
 * and the current device are process-wide, so the order of calls matters and the fixture resets
 * what a case could inherit. The last two cases use the real globe part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "globe/GlobeScenePart.h"
#include "platform/base/StartupDirectory.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/FakeWindowSystem.h"
#include "platform/os/Registry.h"
#include "resources-data/DefaultResources.h"
#include "resources/FontTexture.h"
#include "resources/Pack.h"
#include "resources/Settings.h"
#include "scene/CViewFrustum.h"
#include "scene/CaptureState.h"
#include "scene/FrameClock.h"
#include "scene/MouseTracker.h"
#include "scene/root/EarthSaver.h"
#include "tests/scene/root/SceneTestFolder.h"

namespace {

namespace fs = std::filesystem;

// Logs what happens to the parts, in order.
std::vector<std::string> g_log;

// A part with one saved value, answering input from a script.
class FakePart : public ScenePart {
 public:
  // Construction and destruction are logged as well, so a test can compare the order in which the
  // scene makes and deletes its parts.
  FakePart(std::string name, const char* tag) : name_(std::move(name)), tag_(tag) { g_log.push_back("new " + name_); }
  ~FakePart() override { g_log.push_back("delete " + name_); }
  void Draw(gfx::Device&, float) override { g_log.push_back("draw " + name_); }
  os::LResult Input(gfx::WindowHandle, const os::InputMessage& input) override {
    g_log.push_back("input " + name_);
    // Encoding the input again yields its message number, which lets a script name the message to
    // consume by its WM_ constant. The default of 0 stands for consuming nothing.
    return consumes == os::EncodeInput(input).message ? 1 : 0;
  }
  bool Command(gfx::WindowHandle, uint32_t id) override {
    g_log.push_back("command " + name_);
    return id == commandId;
  }
  void Save(record::Writer& w) override {
    // Returns before Begin, so the writer gets no bytes from this part at all, not even an empty
    // record.
    if (writesNothing) return;
    size_t start = w.Begin(tag_);
    w.U32(value);
    w.End(start);
  }
  record::Result Load(record::Bytes bytes) override {
    record::Reader r(bytes);
    // A record under another tag is refused before value is touched, so a part handed the wrong
    // record keeps what it had.
    if (!r.Enter(tag_)) return r.Mismatch();
    r.U32(&value);
    return r.Finish();
  }
  const char* Tag() const override { return tag_; }

  uint32_t value = 0;
  uint32_t consumes = 0;   // the message it consumes
  uint32_t commandId = 0;  // the command it knows
  bool writesNothing = false;

 private:
  std::string name_;
  const char* tag_;
};

// Borrowed pointers to the part each factory made last. The scene owns the parts and Teardown
// deletes them, so a pointer must not be used after that until Rebuild has run the factory again.
// A factory that is not installed leaves its old pointer behind.
FakePart* g_globe = nullptr;
FakePart* g_widgets = nullptr;
FakePart* g_panel = nullptr;

// Gives each case its own folder, device and setup. A scene is declared inside the test body, so
// it is destroyed before TearDown removes the folder its state file is in.
struct SceneFixture : ::testing::Test {
  fs::path dir;
  // Read while the fixture is constructed, before SetUp enters the temporary folder, so TearDown
  // can go back.
  fs::path savedCwd = fs::current_path();
  std::unique_ptr<gfx::RecordingDevice> device;
  SceneSetup setup;

  void SetUp() override {
    dir = scenetest::EnterStartupFolder("veldaris-scene");
    device = scenetest::MakeSceneDevice();
    g_log.clear();
    // Begins with the globe holding the capture, which is why the first message of the input test
    // is offered to the globe alone.
    scene::CaptureState() = scene::kCaptureGlobe;
    MouseTracker().Reset();
    InstallFactories(true, true, true);
  }
  void TearDown() override {
    rcdata::ClearOverrides();
    // Leave the folder before deleting it: some systems refuse to remove the current directory.
    fs::current_path(savedCwd);
    fs::remove_all(dir);
  }
  // Replaces the whole set, so a part left out here has no factory at all. A living scene takes up
  // the change at its next Rebuild; the parts it already has stay until Teardown.
  void InstallFactories(bool widgets, bool globe, bool panel) {
    ScenePartFactories& f = setup.factories;
    f = ScenePartFactories();
    if (widgets)
      f.widgetManager = [](const SceneContext&) {
        auto p = std::make_unique<FakePart>("widgets", "savecbuttons");
        g_widgets = p.get();
        // The fake stands in for the manager only as a part; its pointer marks "made first".
        return ScenePartFactories::WidgetManager{std::move(p), reinterpret_cast<CButtons*>(g_widgets)};
      };
    // The lambda copies the widgets flag because it runs long after this function has returned.
    if (globe)
      f.globe = [widgets](const SceneContext& c) {
        EXPECT_EQ(c.widgetManager != nullptr, widgets);  // the widget manager comes first
        EXPECT_NE(c.font, nullptr);
        EXPECT_NE(c.settings, nullptr);
        auto p = std::make_unique<FakePart>("globe", "savecglobe");
        g_globe = p.get();
        return p;
      };
    if (panel)
      f.musicPanel = [](const SceneContext&) {
        auto p = std::make_unique<FakePart>("panel", "savesoundvisual");
        g_panel = p.get();
        return p;
      };
  }
  // Reads the raw bytes, in binary mode so that nothing is translated on the way. A file that
  // cannot be opened gives an empty vector.
  std::vector<unsigned char> StateFile() {
    std::ifstream in(dir / "3dari.ini", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SceneFixture, CreationBuildsPartsInOrderAndSharedObjectsOnce) {
  {
    // The inner scope ends the scene's life before the checks below it, which expect the shared
    // objects to be gone.
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    EXPECT_EQ(g_log, (std::vector<std::string>{"new widgets", "new globe", "new panel"}));
    EXPECT_TRUE(setup.shared.exist);
    EXPECT_NE(FrameClock(), nullptr);
    EXPECT_NE(ProcessSettings(), nullptr);
    EXPECT_NE(ProcessPack(), nullptr);
    EXPECT_EQ(gfx::CurrentDevice(), device.get());
    EXPECT_EQ(scene.Context().textureMemory, 32u << 20);
    EXPECT_FLOAT_EQ(scene.Context().cameraIdleDelay, 999.9f);
    EXPECT_EQ(scene.Context().runMode, shell::RunMode::Viewer);
    EXPECT_EQ(scene.Context().frustum, scene.Frustum());
    ASSERT_NE(scene.Frustum(), nullptr);
    EXPECT_EQ(scene.Frustum()->Width(), 1000);
    EXPECT_EQ(scene.Width(), 1000);
    // Both tangents are measured against the shorter side of 600: half the width gives 500 / 600,
    // half the height 300 / 600 = 0.5.
    EXPECT_FLOAT_EQ(scene.TanHorizontal(), 500.0f / 600.0f);
    EXPECT_FLOAT_EQ(scene.TanVertical(), 0.5f);
    EXPECT_FLOAT_EQ(scene.FieldOfView(), 2.0f * std::atan(500.0f / 600.0f));
    ASSERT_NE(scene.Font(), nullptr);
    EXPECT_TRUE(scene.Font()->HasTexture());

    CFrameClock* clock = FrameClock();
    // Drops the creation entries, so the next comparison holds just the deletions, which run in
    // the reverse order of creation.
    g_log.clear();
    scene.Teardown();
    EXPECT_EQ(g_log, (std::vector<std::string>{"delete panel", "delete globe", "delete widgets"}));
    scene.Rebuild(device.get(), shell::RunMode::Viewer);
    EXPECT_EQ(FrameClock(), clock);  // shared objects survive a rebuild
  }
  EXPECT_FALSE(setup.shared.exist);
  EXPECT_EQ(FrameClock(), nullptr);
  EXPECT_EQ(ProcessPack(), nullptr);
  EXPECT_EQ(gfx::CurrentDevice(), nullptr);
}

// The host's pixel ratio reaches the parts as the UI scale and sizes the font; a ratio no screen
// has is taken as 1.
TEST_F(SceneFixture, TheHostsPixelRatioIsTheUiScaleOfPartsAndFont) {
  struct Case {
    double reported;
    float scale;
  } cases[] = {{1.0, 1.0f}, {1.5, 1.5f}, {2.0, 2.0f}, {0.0, 1.0f}, {std::nan(""), 1.0f}, {1e9, 1.0f}};
  // The factory outlives the loop: the last scene below is built with it too.
  float seen = 0;
  setup.factories.globe = [&seen](const SceneContext& context) {
    seen = context.uiScale;
    return std::make_unique<FakePart>("globe", "savecglobe");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    // Cleared for each ratio, so a factory that did not run would show as 0 and not as the scale
    // of the previous round.
    seen = 0;
    setup.host.pixelRatio = [&c] { return c.reported; };
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    EXPECT_FLOAT_EQ(scene.Context().uiScale, c.scale);
    EXPECT_FLOAT_EQ(seen, c.scale);
    ASSERT_NE(scene.Font(), nullptr);
    EXPECT_FLOAT_EQ(scene.Font()->PixelScale(), c.scale);
  }
  setup.host.pixelRatio = nullptr;
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  EXPECT_FLOAT_EQ(scene.Context().uiScale, 1.0f);
  EXPECT_FLOAT_EQ(seen, 1.0f);
}

TEST_F(SceneFixture, DrawOrderWithLightingOffForPanelAndWidgets) {
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  g_log.clear();
  scene.Draw(*device);
  EXPECT_EQ(g_log, (std::vector<std::string>{"draw globe", "draw panel", "draw widgets"}));
  // Starts at 0 so that the 1 expected below must come from the device. It shows that lighting is
  // on again once Draw returns, although the panel and the widgets are drawn last.
  uint32_t lighting = 0;
  device->GetRenderState(gfx::RenderState::Lighting, &lighting);
  EXPECT_EQ(lighting, 1u);

  InstallFactories(true, false, true);  // without a globe nothing is drawn
  scene.Teardown();
  scene.Rebuild(device.get(), shell::RunMode::Viewer);
  g_log.clear();
  scene.Draw(*device);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(SceneFixture, InputFollowsTheCaptureState) {
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  g_globe->consumes = g_panel->consumes = g_widgets->consumes = 0;
  // One message with the script of each part, followed by the parts it must be offered to, in
  // order, and the capture state and result it must leave. The steps build on each other: each
  // starts in the capture state the one before left. State 1 is no capture, 2 the globe and 3 the
  // panel. A message the widgets consume ends the round with result 1 but leaves the state at 1.
  struct Step {
    uint32_t message;
    uint32_t globe, panel, widgets;  // which message each part consumes
    std::vector<std::string> offered;
    int captureAfter;
    os::LResult result;
  } steps[] = {
      // The first message goes to the globe only; it does not consume it: state 1.
      {os::WM_MOUSEMOVE, 0, 0, 0, {"input globe"}, 1, 0},
      {os::WM_MOUSEMOVE, 0, 0, 0, {"input widgets", "input panel", "input globe"}, 1, 0},
      {os::WM_LBUTTONDOWN, 0, 0, os::WM_LBUTTONDOWN, {"input widgets"}, 1, 1},
      // The panel takes a press: everything goes to it alone until it declines.
      {os::WM_LBUTTONDOWN, 0, os::WM_LBUTTONDOWN, 0, {"input widgets", "input panel"}, 3, 1},
      {os::WM_MOUSEMOVE, os::WM_MOUSEMOVE, os::WM_MOUSEMOVE, os::WM_MOUSEMOVE, {"input panel"}, 3, 1},
      {os::WM_LBUTTONUP, os::WM_LBUTTONUP, 0, 0, {"input panel"}, 1, 0},
      {os::WM_RBUTTONDOWN, os::WM_RBUTTONDOWN, 0, 0, {"input widgets", "input panel", "input globe"}, 2, 1},
      {os::WM_RBUTTONUP, 0, 0, os::WM_RBUTTONUP, {"input globe"}, 1, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    g_globe->consumes = s.globe;
    g_panel->consumes = s.panel;
    g_widgets->consumes = s.widgets;
    // Cleared per step, so the log holds the offers of this one message.
    g_log.clear();
    EXPECT_EQ(scene.Input(0, s.message, 0, 0), s.result) << i;
    EXPECT_EQ(g_log, s.offered) << i;
    EXPECT_EQ(scene::CaptureState(), s.captureAfter) << i;
  }
  // The tracker sees every message.
  scene.Input(0, os::WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(MouseTracker().flags & CMouseTracker::kLeftDown);

  // A command takes its own path, whatever holds the capture: widgets, panel, globe in turn
  // until one knows it. Messages that are not input reach no part.
  g_panel->commandId = 40088;
  // With the globe holding the capture, plain input would go to the globe first; the command below
  // still starts at the widgets.
  scene::CaptureState() = scene::kCaptureGlobe;
  g_log.clear();
  EXPECT_EQ(scene.Input(0, os::WM_COMMAND, 40088, 0), 1);
  EXPECT_EQ(scene.Input(0, os::WM_COMMAND, 40021, 0), 0);
  EXPECT_EQ(scene.Input(0, os::WM_NULL, 0, 0), 0);
  // The first two entries belong to 40088, which stops at the panel. The next three belong to
  // 40021, which no part knows, and WM_NULL adds none.
  EXPECT_EQ(g_log, (std::vector<std::string>{"command widgets", "command panel", "command widgets", "command panel",
                                             "command globe"}));
  EXPECT_EQ(scene::CaptureState(), scene::kCaptureGlobe);

  // Absent parts: the state stays and 0 is returned.
  InstallFactories(false, false, false);
  // The new factories count only once the old parts are gone and Rebuild has run.
  scene.Teardown();
  scene.Rebuild(device.get(), shell::RunMode::Viewer);
  for (int state : {1, 2, 3}) {
    scene::CaptureState() = state;
    EXPECT_EQ(scene.Input(0, os::WM_MOUSEMOVE, 0, 0), 0);
    EXPECT_EQ(scene::CaptureState(), state);
  }

  // Without a widget manager the globe still gets what nobody has captured.
  InstallFactories(false, true, false);
  scene.Teardown();
  scene.Rebuild(device.get(), shell::RunMode::Viewer);
  // Set after Rebuild, because g_globe now points to a newly made part with an empty script.
  g_globe->consumes = os::WM_LBUTTONDOWN;
  scene::CaptureState() = scene::kCaptureNone;
  g_log.clear();
  EXPECT_EQ(scene.Input(0, os::WM_MOUSEMOVE, 0, 0), 0);
  EXPECT_EQ(scene::CaptureState(), scene::kCaptureNone);
  EXPECT_EQ(scene.Input(0, os::WM_LBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(scene::CaptureState(), scene::kCaptureGlobe);
  EXPECT_EQ(g_log, (std::vector<std::string>{"input globe", "input globe"}));
}

TEST_F(SceneFixture, StateSurvivesDeviceResetAndRestartThroughTheStateFile) {
  ASSERT_FALSE(fs::exists(dir / "3dari.ini"));
  {
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    // With no file in the folder, the parts load from the compiled-in default.
    EXPECT_EQ(g_panel->value, 0u);  // the default resource's first payload word
    g_globe->value = 11;
    g_widgets->value = 22;
    g_panel->value = 33;
    scene.Teardown();  // device reset
    ASSERT_TRUE(fs::exists(dir / "3dari.ini"));
    // The rebuilt parts are new objects whose value starts at 0, so 11, 22 and 33 can only have
    // come back through the file.
    scene.Rebuild(device.get(), shell::RunMode::Viewer);
    EXPECT_EQ(g_globe->value, 11u);
    EXPECT_EQ(g_widgets->value, 22u);
    EXPECT_EQ(g_panel->value, 33u);
    g_globe->value = 44;
    // The scene's destructor runs after this with the parts already gone. It must leave the file
    // as it is, since the restart below expects 44.
    scene.Teardown();  // close
  }
  std::vector<unsigned char> file = StateFile();
  // The header takes 8 bytes, and the scene record 4 for its length plus 16 for its tag with the
  // closing zero. The three parts add 4 each for length, 11, 13 and 16 for their tags, and 4 each
  // for the value: 92 bytes in all. The scene's tag thus starts at 12, the globe's length at 28
  // and the globe's tag at 32, offsets the damage test relies on.
  ASSERT_EQ(file.size(), 8u + 20u + 3u * 4u + 11u + 13u + 16u + 3u * 4u);
  EXPECT_EQ(record::Le32(&file[0]), 0u);
  EXPECT_EQ(record::Le32(&file[4]), file.size());
  EXPECT_STREQ(reinterpret_cast<const char*>(&file[12]), "savecearthsaver");

  CEarthSaver restarted(device.get(), shell::RunMode::Viewer, setup);
  EXPECT_EQ(g_globe->value, 44u);
  EXPECT_EQ(restarted.ReadStateFile("3dari.ini"), int(file.size()));
}

TEST_F(SceneFixture, AbsentPartsKeepTheirRecordsInTheFile) {
  {
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    g_globe->value = 77;
    scene.Teardown();
  }
  // This scene has no globe, yet it reads the file and writes it again at Teardown. The record
  // with 77 has to be carried through unchanged for the third scene to find it.
  InstallFactories(true, false, true);
  {
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    scene.Teardown();
  }
  InstallFactories(true, true, true);
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  EXPECT_EQ(g_globe->value, 77u);
}

TEST_F(SceneFixture, APartThatWritesNothingKeepsItsSlot) {
  {
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    // Set after creation, so it affects the save in Teardown and not the load. The scene built
    // below makes a new part with the flag off.
    g_globe->writesNothing = true;
    g_widgets->value = 22;
    g_panel->value = 33;
    scene.Teardown();
  }
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  // The widget manager's record is not read as the globe's, nor the panel's as the widgets'.
  EXPECT_EQ(g_globe->value, 0u);
  EXPECT_EQ(g_widgets->value, 22u);
  EXPECT_EQ(g_panel->value, 33u);
}

TEST_F(SceneFixture, SaverNeverWritesTheStateFile) {
  {
    CEarthSaver scene(device.get(), shell::RunMode::Saver, setup);
    EXPECT_FLOAT_EQ(scene.Context().cameraIdleDelay, 0.0f);
    // Teardown is where a viewer saves, so the saver goes through it both before and after a
    // rebuild, and the folder must still hold no file.
    scene.Teardown();
    scene.Rebuild(device.get(), shell::RunMode::Saver);
    scene.Teardown();
  }
  EXPECT_FALSE(fs::exists(dir / "3dari.ini"));
}

TEST_F(SceneFixture, ForeignDamagedOrMissingStateFiles) {
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  // A globe value of 5 in the good file tells the outcomes below apart: 5 means the record was
  // loaded, 1 that the value set by tryFile was left alone.
  g_globe->value = 5;
  scene.Teardown();
  std::vector<unsigned char> good = StateFile();
  scene.Rebuild(device.get(), shell::RunMode::Viewer);

  auto tryFile = [&](const std::vector<unsigned char>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ReadStateFile opens it.
    std::ofstream(dir / "3dari.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    g_globe->value = 1;
    return scene.ReadStateFile("3dari.ini");
  };
  std::vector<unsigned char> upper = good;
  // The counts of 15 and 10 cover the letters without the closing zero, so only the case of the
  // two tags changes.
  std::memcpy(&upper[12], "SAVECEARTHSAVER", 15);
  std::memcpy(&upper[32], "SAVECGLOBE", 10);
  EXPECT_EQ(tryFile(upper), int(good.size()));
  EXPECT_EQ(g_globe->value, 5u);

  std::vector<unsigned char> foreign = good;
  // Offset 14 is the third letter of the scene's tag, which makes the whole record foreign.
  foreign[14] = 'X';
  EXPECT_EQ(tryFile(foreign), int(good.size()));  // skipped whole by its length
  EXPECT_EQ(g_globe->value, 1u);                  // nothing loaded

  std::vector<unsigned char> wrongLength = good;
  // Bytes 4 to 7 hold the total length. With 12345 in place of 92 the result reports damage, but
  // the records themselves are intact.
  record::PutLe32(&wrongLength[4], 12345);
  EXPECT_EQ(tryFile(wrongLength), -2);
  EXPECT_EQ(g_globe->value, 5u);  // loaded all the same

  // The cuts leave nothing, half of the header, part of the scene record's length at 8, part of
  // the globe record's length at 28, and a file short of its last byte.
  for (size_t cut : {size_t(0), size_t(5), size_t(9), size_t(30), good.size() - 1}) {
    EXPECT_EQ(tryFile(std::vector<unsigned char>(good.begin(), good.begin() + cut)), -2) << cut;
  }
  std::vector<unsigned char> huge = good;
  huge.resize(200000, 0xAB);
  EXPECT_EQ(tryFile(huge), int(good.size()));  // trailing bytes are not looked at
  EXPECT_EQ(g_globe->value, 5u);
  std::vector<unsigned char> lying = good;
  record::PutLe32(&lying[8], 0x7FFFFFFF);  // the scene record claims 2 GB
  // The unsigned 8 makes the sum unsigned, so it becomes 0x80000007 without signed overflow. The
  // header agrees with the record's claim, and only the real size of 100000 bytes contradicts
  // them.
  record::PutLe32(&lying[4], 0x7FFFFFFF + 8u);
  lying.resize(100000, 0);
  EXPECT_EQ(tryFile(lying), -2);

  fs::remove(dir / "3dari.ini");
  // An override of nullopt takes the compiled-in default away too, so neither source is left: the
  // result is -1 and no part is touched.
  rcdata::OverrideForTesting("3DARI.INI", std::nullopt);
  g_globe->value = 9;
  EXPECT_EQ(scene.ReadStateFile("3dari.ini"), -1);
  EXPECT_EQ(g_globe->value, 9u);
}

// Without a state file the scene starts from the compiled-in default: the globe's camera
// stands at the shipped eye, looking at the centre.
TEST_F(SceneFixture, FirstStartShowsTheShippedView) {
  ASSERT_FALSE(fs::exists(dir / "3dari.ini"));
  setup.factories = ScenePartFactories{};
  setup.factories.globe = globe::MakeGlobeScenePart;
  device->SetRecordVertexData(false);
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  ASSERT_NE(scene.Globe(), nullptr);
  ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
  // The frustum takes its place from the globe's camera during Draw, so the eye is read
  // afterwards. The expected point lies about 187.8 units from the centre.
  scene.Draw(*device);
  device->EndScene();
  const Vector3 eye = scene.Frustum()->CameraPosition();
  EXPECT_NEAR(eye.x, 155.195f, 0.05f);
  EXPECT_NEAR(eye.y, 85.368f, 0.05f);
  EXPECT_NEAR(eye.z, 62.344f, 0.05f);
}

// The real globe part, built by the scene root: it projects through the host's function,
// shows its menu through the host's window layer and starts its camera with the scene's
// idle delay.
int g_projectionCalls = 0;
// The window is off centre, which makes the matrix easy to recognise: m[0][0] is 2 / 0.4 = 5 and
// m[2][0] is 0.2 / 0.4 = 0.5, where a symmetric projection has 0. The near distance cancels out of
// both, and the far distance does not enter them.
Matrix4 MarkedProjection(float zNear, float zFar) {
  ++g_projectionCalls;
  return MatrixPerspectiveOffCenterLH(-0.3f * zNear, 0.1f * zNear, -0.2f * zNear, 0.2f * zNear, zNear, zFar);
}

TEST_F(SceneFixture, GlobePartUsesTheHostsProjectionMenusAndIdleDelay) {
  setup.factories = ScenePartFactories{};
  setup.factories.globe = globe::MakeGlobeScenePart;
  os::FakeWindowSystem windows;
  setup.host.projection = &MarkedProjection;
  setup.host.windows = &windows;
  device->SetRecordVertexData(false);

  for (shell::RunMode mode : {shell::RunMode::Viewer, shell::RunMode::Saver}) {
    SCOPED_TRACE(int(mode));
    g_projectionCalls = 0;
    CEarthSaver scene(device.get(), mode, setup);
    ASSERT_NE(scene.Globe(), nullptr);
    EXPECT_FLOAT_EQ(scene.Context().cameraIdleDelay, mode == shell::RunMode::Saver ? 0.0f : 999.9f);

    // Leaves just the draws of the coming frame in the record.
    device->ClearRecords();
    gfx::SetCurrentDevice(nullptr);  // another unit drew last
    ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
    scene.Draw(*device);
    device->EndScene();
    EXPECT_EQ(gfx::CurrentDevice(), device.get());
    EXPECT_GT(g_projectionCalls, 0);
    ASSERT_FALSE(device->Draws().empty());
    // This call raises the counter as well, so it has to come after the check that the scene used
    // the function.
    const Matrix4 marked = MarkedProjection(100.0f, 1.2e6f);
    // One matching draw is enough; others in the frame may use a different projection.
    bool sawMarked = false;
    for (const auto& draw : device->Draws())
      sawMarked |= draw.projection.m[0][0] == marked.m[0][0] && draw.projection.m[2][0] == marked.m[2][0];
    EXPECT_TRUE(sawMarked) << "no draw used the host's projection";
    // The globe moved the scene's frustum to its camera, outside the globe.
    EXPECT_GT(Vec3Length(scene.Frustum()->CameraPosition()), 63.71f);

    // The window system is shared by both modes, so the menu is counted against what was there
    // before.
    const size_t menusBefore = windows.PopupMenus().size();
    // Packs the position as lParam does: x = 40 in the low half, y = 30 in the high half. Press
    // and release use the same point, so there is no movement between them.
    const os::LParam at = os::LParam(40 | (30 << 16));
    scene.Input(1, os::WM_RBUTTONDOWN, os::MK_RBUTTON, at);
    scene.Input(1, os::WM_RBUTTONUP, 0, at);
    ASSERT_EQ(windows.PopupMenus().size(), menusBefore + 1);
    const auto& items = windows.PopupMenus().back().items;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().text, "Clear");
  }

  // Without a host the globe falls back to its own viewport projection and shows no menu.
  setup.host = SceneHost{};
  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  g_projectionCalls = 0;
  device->BeginScene();
  scene.Draw(*device);
  device->EndScene();
  EXPECT_EQ(g_projectionCalls, 0);
}

}  // namespace
