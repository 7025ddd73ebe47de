#pragma once
// The OpenGL backend in tests and benchmarks: a window of a given size and a device over it,
// either on the X display already set or on a private Xvfb with private XDG folders.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PrivateXvfb.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/os/WindowSystem.h"

namespace testsupport {

// A window of width x height on $DISPLAY and a device over it with that back buffer (a
// hardware device where there is one, else software), current while this holds it.
struct GlWindow {
  GlWindow() = default;
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // Empty when ready, else why not. `program` names the Qt application (one per process).
  std::string Open(uint32_t width, uint32_t height, const char* program);
  // The back buffer, 0xAARRGGBB with the top row first; empty when it cannot be read.
  std::vector<uint32_t> ReadBackBuffer() const;
  // Releases the device, then the window system.
  void Close();

  std::unique_ptr<os::WindowSystem> windows;
  std::unique_ptr<gfx::System> graphics;
  std::unique_ptr<gfx::Device> device;
  uint32_t width = 0, height = 0;
};

// A GlWindow on a private Xvfb of `screen` ("WxHxDepth"), rendering in software, with private
// config and runtime folders that are removed at the end.
class GlTestDevice {
 public:
  GlTestDevice(uint32_t width, uint32_t height, const char* program, const std::string& screen = "1024x768x24");
  ~GlTestDevice();
  GlTestDevice(const GlTestDevice&) = delete;
  GlTestDevice& operator=(const GlTestDevice&) = delete;

  // Null when the device could not be made; Why() then says why, and Unavailable() tells a
  // machine without Xvfb or OpenGL (a reason to skip) from a failure.
  gfx::Device* Device() const { return gl_.device.get(); }
  const std::string& Why() const { return why_; }
  bool Unavailable() const { return unavailable_; }
  std::vector<uint32_t> ReadBackBuffer() const { return gl_.ReadBackBuffer(); }

 private:
  std::unique_ptr<PrivateXvfb> xvfb_;
  std::filesystem::path tmp_;
  GlWindow gl_;
  std::string why_;
  bool unavailable_ = false;
};

}  // namespace testsupport
