#pragma once
// The application object on the in-memory window system and synthetic adapters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gfx/RecordingSystem.h"
#include "platform/os/FakeWindowSystem.h"
#include "platform/os/Registry.h"
#include "shell/EarthApp.h"
#include "shell/ShellHooks.h"

namespace shell {

// Counts the scene hooks the framework calls.
class CountingApp : public CEarthApp {
 public:
  using CEarthApp::CEarthApp;
  HResult RestoreDevice() override {
    ++restores;
    return failRestore ? kErrFail : CEarthApp::RestoreDevice();
  }
  HResult ReleaseVolatile() override {
    ++releases;
    return CEarthApp::ReleaseVolatile();
  }
  HResult DrawFrame() override {
    ++draws;
    return CEarthApp::DrawFrame();
  }
  int restores = 0, releases = 0, draws = 0;
  bool failRestore = false;
};

class ShellTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Two side-by-side monitors: 0x1001 at (0,0) 1280x1024 and 0x1002 at (1280,0) 800x600.
  void UseTwoMonitors();
  // Constructs the application and runs Create with the command line.
  void Start(const char* commandLine);
  // Create, then the run loop's unit creation (no loop).
  void StartWithUnits(const char* commandLine);
  // Delivers everything queued; returns true when the quit message came.
  bool Pump();
  void Send(uint32_t message, os::WParam w = 0, os::LParam l = 0);
  gfx::RecordingDevice* Device(size_t unit = 0);

  os::FakeWindowSystem& W() { return *windows; }
  // Drops the application and starts over on a fresh window system.
  void Restart();

  std::unique_ptr<os::FakeWindowSystem> windows = std::make_unique<os::FakeWindowSystem>();
  std::vector<gfx::SyntheticAdapter> adapters;
  gfx::RecordingSystem* system = nullptr;  // owned by the application
  std::unique_ptr<CountingApp> app;
  ShellHooks hooks;  // given to every application Start makes
  std::function<void(gfx::RecordingSystem&)> configureSystem;
};

}  // namespace shell
