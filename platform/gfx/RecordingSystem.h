#pragma once
// An adapter enumerator with synthetic adapters for tests: each adapter has an identifier, a
// desktop mode, a mode list, the device types it offers with their caps and accepted formats,
// and a texture memory size. Devices it creates are RecordingDevices.
#include <functional>
#include <vector>

#include "platform/gfx/RecordingDevice.h"

namespace gfx {

struct SyntheticDeviceType {
  DeviceType type = DeviceType::Hal;
  DeviceCaps caps;                          // deviceType/adapterOrdinal are filled in
  std::vector<Format> fullScreenFormats;    // accepted as full-screen display + back buffer format
  std::vector<Format> windowedBackBuffers;  // accepted as windowed back buffer (on the desktop format)
  std::vector<Format> depthFormats;         // depth/stencil formats it supports (all match)
  std::vector<Format> textureFormats;
};

struct SyntheticAdapter {
  AdapterIdentifier identifier;
  DisplayMode desktopMode{1280, 1024, 60, Format::X8R8G8B8};
  std::vector<DisplayMode> modes;  // empty: only the desktop mode
  MonitorHandle monitor = 0;
  std::vector<SyntheticDeviceType> deviceTypes;
  uint32_t textureMemory = 64u << 20;
};

// A typical adapter: the desktop mode plus 640x480 .. 1024x768 in 16 and 32 bit, one device of
// the given type that renders windowed, D16/D24S8/D24X8/D32 depth formats.
SyntheticAdapter MakeSyntheticAdapter(const std::string& description, MonitorHandle monitor,
                                      DeviceType type = DeviceType::Hal, bool hardwareTnl = true);

struct DeviceCreation {
  uint32_t adapter = 0;
  DeviceType type = DeviceType::Hal;
  WindowHandle focusWindow = 0;
  uint32_t behaviorFlags = 0;
  PresentParameters params;
  HResult result = kOk;
};

class RecordingSystem : public System {
 public:
  explicit RecordingSystem(std::vector<SyntheticAdapter> adapters = {});
  ~RecordingSystem() override;

  uint32_t GetAdapterCount() override { return static_cast<uint32_t>(adapters_.size()); }
  HResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* id) override;
  uint32_t GetAdapterModeCount(uint32_t adapter) override;
  HResult EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) override;
  HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override;
  HResult CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                          bool windowed) override;
  HResult CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                            Format checkFormat) override;
  HResult CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                 Format depthStencilFormat) override;
  HResult GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) override;
  MonitorHandle GetAdapterMonitor(uint32_t adapter) override;
  HResult CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                       PresentParameters& params, std::unique_ptr<Device>* out) override;

  // --- Test controls ---
  std::vector<SyntheticAdapter>& Adapters() { return adapters_; }
  // Decides the result of each CreateDevice before a device is made (e.g. fail large modes).
  void SetCreateHook(std::function<HResult(const DeviceCreation&)> hook) { createHook_ = std::move(hook); }
  void SetWindowSizeQuery(WindowSizeQuery query) { windowSize_ = std::move(query); }
  // Every CreateDevice call with its outcome, in order.
  const std::vector<DeviceCreation>& Creations() const { return creations_; }
  // Devices created by this system that are still alive, oldest first.
  const std::vector<RecordingDevice*>& LiveDevices() const { return live_->devices; }

 private:
  struct LiveList {
    std::vector<RecordingDevice*> devices;
  };
  const SyntheticDeviceType* Find(uint32_t adapter, DeviceType type) const;

  std::vector<SyntheticAdapter> adapters_;
  std::function<HResult(const DeviceCreation&)> createHook_;
  WindowSizeQuery windowSize_;
  std::vector<DeviceCreation> creations_;
  std::shared_ptr<LiveList> live_ = std::make_shared<LiveList>();
};

}  // namespace gfx
