/*
 * Builds the application on a fake window system, recording graphics and an in-memory registry,
 * then lets tests send it messages. SetUp prepares the registry and adapter list, Start consumes
 * the hooks and adapters, and Pump and Device need an application that Start has made.
 */
#include "ShellFixture.h"

namespace shell {

void ShellTest::SetUp() {
  os::SetRegistryBackend(os::CreateMemoryRegistry());
  adapters = {gfx::MakeSyntheticAdapter("Synthetic HAL", 0x1001, gfx::DeviceType::Hal)};
}

void ShellTest::TearDown() { app.reset(); }

void ShellTest::Restart() {
  // The application holds a pointer to the window system, so it must go first. The registry is
  // left alone, so stored settings survive a restart.
  app.reset();
  windows = std::make_unique<os::FakeWindowSystem>();
}

void ShellTest::UseTwoMonitors() {
  os::MonitorInfo a;
  a.handle = 0x1001;
  a.rect = a.workArea = {0, 0, 1280, 1024};
  a.name = "Left";
  a.primary = true;
  os::MonitorInfo b;
  b.handle = 0x1002;
  // Rectangles hold edges, not sizes: 2080 - 1280 gives a width of 800.
  b.rect = b.workArea = {1280, 0, 2080, 600};
  b.name = "Right";
  W().SetMonitors({a, b});
}

void ShellTest::Start(const char* commandLine) {
  ShellPlatform platform;
  platform.windows = &W();
  platform.hooks = hooks;
  platform.createGraphics = [this]() -> std::unique_ptr<gfx::System> {
    auto s = std::make_unique<gfx::RecordingSystem>(adapters);
    system = s.get();
    // The test's configuration runs before the application receives the system.
    if (configureSystem) configureSystem(*s);
    return s;
  };
  app = std::make_unique<CountingApp>(std::move(platform));
  ASSERT_EQ(app->Create(commandLine), gfx::kOk);
}

void ShellTest::StartWithUnits(const char* commandLine) {
  Start(commandLine);
  if (!app->HasError()) app->CreateUnits();
}

bool ShellTest::Pump() {
  os::Message m;
  while (W().PeekMessage(&m, true)) {
    if (m.message == os::WM_QUIT) return true;
    W().DispatchMessage(m);
  }
  return W().QuitPosted();
}

void ShellTest::Send(uint32_t message, os::WParam w, os::LParam l) {
  W().InjectInput(app->MainWindow(), message, w, l);
}

gfx::RecordingDevice* ShellTest::Device(size_t unit) {
  // An index past the last unit gives null.
  if (unit >= app->Units().size()) return nullptr;
  return static_cast<gfx::RecordingDevice*>(app->Units()[unit].device.get());
}

}  // namespace shell
