/*
 * Answers adapter and format queries from a table of synthetic adapters and creates recording
 * devices that match it. Most queries first check the adapter index and then look up the device
 * type with Find, so a bad index gives kInvalidCall and a missing type kNotAvailable. CreateDevice
 * applies its own checks, lets an optional hook decide, and logs each attempt in creations_.
 * Created devices enter a shared list and leave it in their destructors.
 */
#include "platform/gfx/RecordingSystem.h"

#include <algorithm>

namespace gfx {

namespace {

bool Contains(const std::vector<Format>& list, Format f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

// Unregisters itself from the system's list when the device goes away.
class TrackedRecordingDevice : public RecordingDevice {
 public:
  TrackedRecordingDevice(std::shared_ptr<void> list, std::vector<RecordingDevice*>* devices, PresentParameters& p,
                         const DeviceCaps& caps, uint32_t memory, DisplayMode mode, WindowSizeQuery query)
      : RecordingDevice(p, caps, memory, mode, std::move(query)), list_(std::move(list)), devices_(devices) {
    // Reached only after the base constructor has finished, so the list never holds a half-built
    // RecordingDevice.
    devices_->push_back(this);
  }
  // list_ is released after this body has run, so the vector still exists here even if the device
  // held the last reference.
  ~TrackedRecordingDevice() override { std::erase(*devices_, this); }

 private:
  std::shared_ptr<void> list_;  // keeps *devices_ alive
  std::vector<RecordingDevice*>* devices_;
};

}  // namespace

// Builds an adapter with one device type. The desktop mode and texture memory keep the defaults of
// SyntheticAdapter, so a caller that depends on them sets them afterwards.
SyntheticAdapter MakeSyntheticAdapter(const std::string& description, MonitorHandle monitor, DeviceType type,
                                      bool hardwareTnl) {
  SyntheticAdapter a;
  a.identifier.driver = "synthetic.so";
  a.identifier.description = description;
  a.identifier.vendorId = 0x1234;
  // Equal descriptions give equal ids within one run, but std::hash may differ between library
  // builds, so tests shouldn't expect a fixed number.
  a.identifier.deviceId = static_cast<uint32_t>(std::hash<std::string>{}(description)&0xFFFF);
  // Folds the text into 16 bytes: in a description of 20 characters, characters 0 and 16 both go
  // into byte 0.
  for (size_t i = 0; i < description.size(); ++i) a.identifier.deviceIdentifier[i % 16] ^= description[i];
  a.monitor = monitor;
  // Gives eight modes, two per size, with the 16-bit format first: mode 0 is 640x480 in R5G6B5 and
  // mode 7 is 1280x1024 in X8R8G8B8.
  for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 1024u}}) {
    a.modes.push_back({w, h, 60, Format::R5G6B5});
    a.modes.push_back({w, h, 60, Format::X8R8G8B8});
  }
  SyntheticDeviceType t;
  t.type = type;
  // Without these bits CreateDevice refuses hardware and mixed vertex processing.
  t.caps.devCaps = hardwareTnl ? (kDevCapsHwTransformAndLight | kDevCapsPureDevice) : 0;
  t.caps.caps2 = kCaps2CanRenderWindowed;
  t.caps.maxTextureWidth = t.caps.maxTextureHeight = 4096;
  t.caps.maxTextureBlendStages = t.caps.maxSimultaneousTextures = 2;
  t.caps.maxActiveLights = 8;
  t.caps.maxPrimitiveCount = 0xFFFFF;
  t.caps.maxVertexIndex = 0xFFFFF;
  t.fullScreenFormats = {Format::R5G6B5, Format::X8R8G8B8};
  // A8R8G8B8 is offered only in a window, since it is not among the full-screen formats.
  t.windowedBackBuffers = {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5};
  t.depthFormats = {Format::D16, Format::D24S8, Format::D24X8, Format::D32};
  t.textureFormats = {Format::R5G6B5, Format::A4R4G4B4, Format::A8R8G8B8, Format::X8R8G8B8, Format::A1R5G5B5};
  a.deviceTypes.push_back(t);
  return a;
}

RecordingSystem::RecordingSystem(std::vector<SyntheticAdapter> adapters) : adapters_(std::move(adapters)) {}
RecordingSystem::~RecordingSystem() = default;

// Returns the first entry of that type, or null for a bad index as well as for a missing type.
// Callers that must tell the two apart check the index themselves. The pointer leads into
// adapters_ and is valid only while those lists stay unchanged.
const SyntheticDeviceType* RecordingSystem::Find(uint32_t adapter, DeviceType type) const {
  if (adapter >= adapters_.size()) return nullptr;
  for (const SyntheticDeviceType& t : adapters_[adapter].deviceTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

HResult RecordingSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) {
  if (adapter >= adapters_.size() || !id) return kInvalidCall;
  *id = adapters_[adapter].identifier;
  return kOk;
}

uint32_t RecordingSystem::GetAdapterModeCount(uint32_t adapter) {
  if (adapter >= adapters_.size()) return 0;
  // An adapter without a mode list counts as having one mode, and EnumAdapterModes then returns
  // the desktop mode for index 0.
  return adapters_[adapter].modes.empty() ? 1 : static_cast<uint32_t>(adapters_[adapter].modes.size());
}

HResult RecordingSystem::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) {
  // The count is 0 for a bad adapter, so this test also protects the array access below.
  if (!out || mode >= GetAdapterModeCount(adapter)) return kInvalidCall;
  const SyntheticAdapter& a = adapters_[adapter];
  *out = a.modes.empty() ? a.desktopMode : a.modes[mode];
  return kOk;
}

HResult RecordingSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) {
  if (adapter >= adapters_.size() || !out) return kInvalidCall;
  *out = adapters_[adapter].desktopMode;
  return kOk;
}

HResult RecordingSystem::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                                         Format backBufferFormat, bool windowed) {
  if (adapter >= adapters_.size()) return kInvalidCall;
  const SyntheticDeviceType* t = Find(adapter, type);
  if (!t) return kNotAvailable;
  if (windowed) {
    // In a window the display keeps the desktop format, while the back buffer may differ: an
    // X8R8G8B8 desktop accepts an R5G6B5 back buffer. In full screen both formats must be the
    // same.
    if (displayFormat != adapters_[adapter].desktopMode.format) return kNotAvailable;
    return Contains(t->windowedBackBuffers, backBufferFormat) ? kOk : kNotAvailable;
  }
  return (displayFormat == backBufferFormat && Contains(t->fullScreenFormats, displayFormat)) ? kOk : kNotAvailable;
}

HResult RecordingSystem::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format, uint32_t usage,
                                           Format checkFormat) {
  if (adapter >= adapters_.size()) return kInvalidCall;
  const SyntheticDeviceType* t = Find(adapter, type);
  if (!t) return kNotAvailable;
  // Only the depth-stencil bit matters here, and it selects which list is searched. Other usage
  // bits and the display format have no effect.
  const auto& list = (usage & kUsageDepthStencil) ? t->depthFormats : t->textureFormats;
  return Contains(list, checkFormat) ? kOk : kNotAvailable;
}

HResult RecordingSystem::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format, Format,
                                                Format depthStencilFormat) {
  if (adapter >= adapters_.size()) return kInvalidCall;
  const SyntheticDeviceType* t = Find(adapter, type);
  if (!t) return kNotAvailable;
  return Contains(t->depthFormats, depthStencilFormat) ? kOk : kNotAvailable;
}

HResult RecordingSystem::GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) {
  if (adapter >= adapters_.size() || !caps) return kInvalidCall;
  const SyntheticDeviceType* t = Find(adapter, type);
  if (!t) return kNotAvailable;
  *caps = t->caps;
  // Type and ordinal come from the query, not from the table, so one prepared entry can serve
  // several adapters.
  caps->deviceType = type;
  caps->adapterOrdinal = adapter;
  return kOk;
}

MonitorHandle RecordingSystem::GetAdapterMonitor(uint32_t adapter) {
  return adapter < adapters_.size() ? adapters_[adapter].monitor : 0;
}

HResult RecordingSystem::CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                                      uint32_t behaviorFlags, PresentParameters& params, std::unique_ptr<Device>* out) {
  // The result starts as kOk, so without a hook a request that passes the checks succeeds. The
  // hook is asked only after those checks and can still turn the request down.
  DeviceCreation c{adapter, type, focusWindow, behaviorFlags, params, kOk};
  const SyntheticDeviceType* t = Find(adapter, type);
  if (!out || adapter >= adapters_.size()) {
    c.result = kInvalidCall;
  } else if (!t) {
    c.result = kNotAvailable;
  } else if ((behaviorFlags & (kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing)) &&
             !(t->caps.devCaps & kDevCapsHwTransformAndLight)) {
    c.result = kInvalidCall;
  } else if (createHook_) {
    c.result = createHook_(c);
  }
  // Success here implies that out and t are not null and the index is valid, because each of those
  // cases has set a failure above.
  if (Succeeded(c.result)) {
    const SyntheticAdapter& a = adapters_[adapter];
    DeviceCaps caps = t->caps;
    caps.deviceType = type;
    caps.adapterOrdinal = adapter;
    DisplayMode mode = a.desktopMode;
    if (!params.windowed) mode = {params.backBufferWidth, params.backBufferHeight, 0, params.backBufferFormat};
    *out = std::make_unique<TrackedRecordingDevice>(live_, &live_->devices, params, caps, a.textureMemory, mode,
                                                    windowSize_);
    // The device constructor has completed params by now, so the log shows the final sizes and
    // format. A failed attempt keeps the values as requested.
    c.params = params;
  }
  creations_.push_back(c);
  return c.result;
}

}  // namespace gfx
