#pragma once
// What the shell knows about monitors, adapters, device types, display modes and the render
// units it draws with.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"

namespace shell {

constexpr int kMaxMonitors = 9;
constexpr int kMaxAdapters = 9;
constexpr int kMaxRenderUnits = 9;
constexpr int kMaxDevicesPerAdapter = 3;
constexpr int kMaxModesPerDevice = 150;

using AdapterGuid = std::array<uint8_t, 16>;

// The moving error box of one monitor (window coordinates).
struct ErrorBox {
  float x = 0, y = 0, width = 0, height = 0;
  float velocityX = 0, velocityY = 0;
};

struct MonitorInfo {
  std::string adapterName;
  std::string monitorName;
  gfx::MonitorHandle handle = 0;  // 0 for a monitor not attached to the desktop
  gfx::Rect screen;               // virtual-desktop coordinates
  int adapter = -1;
  gfx::WindowHandle window = 0;
  ErrorBox box;
};

struct ModeInfo {
  uint32_t width = 0, height = 0;
  gfx::Format format = gfx::Format::Unknown;
  uint32_t behavior = 0;  // vertex processing creation flags
  gfx::Format depthFormat = gfx::Format::Unknown;
};

struct DeviceInfo {
  gfx::DeviceType type = gfx::DeviceType::Hal;
  gfx::DeviceCaps caps;
  const char* typeName = "";
  bool windowedCapable = false;
  std::vector<ModeInfo> modes;  // at most kMaxModesPerDevice
  int currentMode = 0;
};

struct AdapterInfo {
  int monitor = -1;
  gfx::AdapterIdentifier identifier;
  AdapterGuid guid{};
  gfx::DisplayMode desktop;
  std::vector<DeviceInfo> devices;  // at most kMaxDevicesPerAdapter
  int currentDevice = 0;
  bool hardwarePresent = false, hardwareUsable = false;
  bool softwarePresent = false, softwareUsable = false;
  // Preferred full-screen mode; all zero = automatic.
  uint32_t preferredWidth = 0, preferredHeight = 0;
  gfx::Format preferredFormat = gfx::Format::Unknown;
  bool leaveBlack = false;
  bool disableHardware = false;
  gfx::WindowHandle window = 0;
};

struct RenderUnit {
  int adapter = 0;
  int monitor = 0;
  gfx::DeviceType type = gfx::DeviceType::Hal;
  uint32_t behavior = 0;
  std::unique_ptr<gfx::Device> device;
  gfx::PresentParameters params;
  bool prepared = false;
  bool restored = false;
  std::string description;  // at most 89 characters
  std::string frameStats;
};

inline bool Is16BitFormat(gfx::Format f) {
  return f == gfx::Format::R5G6B5 || f == gfx::Format::X1R5G5B5 || f == gfx::Format::A1R5G5B5;
}
inline bool Is32BitFormat(gfx::Format f) { return f == gfx::Format::A8R8G8B8 || f == gfx::Format::X8R8G8B8; }

}  // namespace shell
