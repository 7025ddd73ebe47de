// Monitors, adapters, device types, display modes and the render units made from them; the
// per-screen registry values, the device texts, and releasing and recreating the units.
#include <algorithm>
#include <cstring>

#include "platform/os/Registry.h"
#include "shell/DisplayModeChoice.h"
#include "shell/SaverShell.h"

namespace shell {

namespace {

// Builds the tables that tie monitors to adapters and turns chosen entries into live devices.
// ListMonitors has to run before ListDevices, which matches the two by monitor handle and stores
// an index on both sides. CreateUnits then picks an adapter and has a full-screen or windowed
// creator fill a RenderUnit with the device and the parameters it was made with. Those parameters
// let RecreateUnitsAfterPasswordCheck make the device again, and the unit's prepared and restored
// flags tell ReleaseUnitDevices which steps to undo.
constexpr gfx::DeviceType kDeviceTypes[] = {gfx::DeviceType::Hal, gfx::DeviceType::Sw};

const char* TypeName(gfx::DeviceType type) {
  switch (type) {
    case gfx::DeviceType::Hal:
      return "HAL";
    case gfx::DeviceType::Sw:
      return "SW";
    case gfx::DeviceType::Ref:
      return "REF";
  }
  return "";
}

gfx::Rect UnionOf(const gfx::Rect& a, const gfx::Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Registry names count from 1 while the list counts from 0, so monitor 0 is stored under "Screen
// 1".
std::string ScreenKey(const std::string& keyPath, size_t monitor) {
  return keyPath + "\\Screen " + std::to_string(monitor + 1);
}

}  // namespace

HResult CSaverShell::ListMonitors() {
  monitors_.clear();
  // Without a window system the list stays empty and the call still succeeds; later code must cope
  // with no monitors.
  if (!windows_) return gfx::kOk;
  for (const os::MonitorInfo& info : windows_->EnumMonitors()) {
    if (static_cast<int>(monitors_.size()) >= kMaxMonitors) break;
    MonitorInfo m;
    m.adapterName = info.name;
    // Both names start out the same; ListDevices replaces adapterName once an adapter is matched
    // to this monitor.
    m.monitorName = info.name;
    m.handle = info.handle;
    m.screen = info.rect;
    monitors_.push_back(m);
  }
  return gfx::kOk;
}

// Takes the first table entry that passes, so the table's order is the order of preference. With a
// minimum of 16 depth bits and no stencil, D16 is tried first, D15S1 is skipped because 15 is too
// few, and D24X8 comes next. On failure depthFormat is left untouched. Needs graphics_ to be set.
bool CSaverShell::PickDepthFormat(int adapter, gfx::DeviceType type, gfx::Format format, gfx::Format* depthFormat) {
  struct Candidate {
    gfx::Format format;
    uint32_t depthBits, stencilBits;
  };
  constexpr Candidate kCandidates[] = {
      {gfx::Format::D16, 16, 0},   {gfx::Format::D15S1, 15, 1},   {gfx::Format::D24X8, 24, 0},
      {gfx::Format::D24S8, 24, 8}, {gfx::Format::D24X4S4, 24, 4}, {gfx::Format::D32, 32, 0},
  };
  for (const Candidate& c : kCandidates) {
    if (minDepthBits_ > c.depthBits || minStencilBits_ > c.stencilBits) continue;
    if (c.stencilBits == 0 && minStencilBits_ != 0) continue;
    const uint32_t a = static_cast<uint32_t>(adapter);
    // Two separate questions: whether the device offers this depth format beside the display
    // format, and whether it can be paired with a render target of the same colour format.
    if (gfx::Failed(graphics_->CheckDeviceFormat(a, type, format, gfx::kUsageDepthStencil, c.format))) continue;
    if (gfx::Failed(graphics_->CheckDepthStencilMatch(a, type, format, format, c.format))) continue;
    *depthFormat = c.format;
    return true;
  }
  return false;
}

// Candidates run from most to least work done by the hardware: pure device, hardware, mixed, then
// software. A program steers the result by refusing some of them in AcceptDevice.
bool CSaverShell::FindBehavior(const gfx::DeviceCaps& caps, gfx::Format format, uint32_t* behavior) {
  // Without hardware transform and lighting the first three choices make no sense, so software
  // processing is asked about directly.
  if (caps.devCaps & gfx::kDevCapsHwTransformAndLight) {
    std::vector<uint32_t> candidates;
    if (caps.devCaps & gfx::kDevCapsPureDevice)
      candidates.push_back(gfx::kCreateHardwareVertexProcessing | gfx::kCreatePureDevice);
    candidates.push_back(gfx::kCreateHardwareVertexProcessing);
    candidates.push_back(gfx::kCreateMixedVertexProcessing);
    for (uint32_t b : candidates) {
      if (gfx::Succeeded(AcceptDevice(caps, b, format))) {
        *behavior = b;
        return true;
      }
    }
  }
  if (gfx::Succeeded(AcceptDevice(caps, gfx::kCreateSoftwareVertexProcessing, format))) {
    *behavior = gfx::kCreateSoftwareVertexProcessing;
    return true;
  }
  return false;
}

HResult CSaverShell::ListDevices() {
  adapters_.clear();
  // Adapters beyond kMaxAdapters are ignored; position in adapters_ equals the graphics system's
  // adapter number, which other methods rely on when they pass unit.adapter to it.
  const uint32_t adapterCount = std::min<uint32_t>(graphics_->GetAdapterCount(), kMaxAdapters);
  for (uint32_t a = 0; a < adapterCount; ++a) {
    AdapterInfo info;
    graphics_->GetAdapterIdentifier(a, 0, &info.identifier);
    std::copy_n(info.identifier.deviceIdentifier, info.guid.size(), info.guid.begin());
    graphics_->GetAdapterDisplayMode(a, &info.desktop);
    const gfx::MonitorHandle monitorHandle = graphics_->GetAdapterMonitor(a);
    for (size_t m = 0; m < monitors_.size(); ++m) {
      // A handle of 0 means no monitor, so two unset handles must not be taken for a match.
      if (monitors_[m].handle != 0 && monitors_[m].handle == monitorHandle) {
        info.monitor = static_cast<int>(m);
        monitors_[m].adapter = static_cast<int>(a);
        // The display device's own name (the renderer's), beside the screen's.
        monitors_[m].adapterName = info.identifier.description;
        break;
      }
    }

    // Distinct modes large enough to show the program, and the distinct formats among them.
    std::vector<gfx::DisplayMode> modes;
    // The desktop format is put in first so that it is tested even if no listed mode uses it; the
    // windowed check below depends on that.
    std::vector<gfx::Format> formats{info.desktop.format};
    const uint32_t modeCount = graphics_->GetAdapterModeCount(a);
    for (uint32_t i = 0; i < modeCount; ++i) {
      gfx::DisplayMode mode;
      if (gfx::Failed(graphics_->EnumAdapterModes(a, i, &mode))) continue;
      if (mode.width < 640 || mode.height < 400) continue;
      // Size and format alone decide, so entries that differ in something else collapse into the
      // first one listed.
      const bool seen = std::any_of(modes.begin(), modes.end(), [&](const gfx::DisplayMode& o) {
        return o.width == mode.width && o.height == mode.height && o.format == mode.format;
      });
      if (seen) continue;
      modes.push_back(mode);
      if (std::find(formats.begin(), formats.end(), mode.format) == formats.end()) formats.push_back(mode.format);
    }
    // Ascending by width and height, and within one size descending by format number. The searches
    // for a default mode below, from the front and from the back, depend on this order.
    std::sort(modes.begin(), modes.end(), [](const gfx::DisplayMode& l, const gfx::DisplayMode& r) {
      if (l.width != r.width) return l.width < r.width;
      if (l.height != r.height) return l.height < r.height;
      return static_cast<uint32_t>(l.format) > static_cast<uint32_t>(r.format);
    });

    for (gfx::DeviceType type : kDeviceTypes) {
      if (static_cast<int>(info.devices.size()) >= kMaxDevicesPerAdapter) break;
      DeviceInfo device;
      device.type = type;
      device.typeName = TypeName(type);
      if (gfx::Failed(graphics_->GetDeviceCaps(a, type, &device.caps))) continue;

      struct Usable {
        gfx::Format format;
        uint32_t behavior;
        gfx::Format depth;
      };
      std::vector<Usable> usable;
      for (gfx::Format format : formats) {
        if (format == gfx::Format::Unknown) continue;
        if (gfx::Failed(graphics_->CheckDeviceType(a, type, format, format, false))) continue;
        // Set before the behaviour and depth checks, so a device can count as present and yet not
        // as usable.
        if (type == gfx::DeviceType::Hal)
          info.hardwarePresent = true;
        else
          info.softwarePresent = true;
        uint32_t behavior = 0;
        if (!FindBehavior(device.caps, format, &behavior)) continue;
        gfx::Format depth = gfx::Format::Unknown;
        // A format without a matching depth buffer is dropped here, and with it the modes that use
        // it.
        if (useDepthBuffer_ && !PickDepthFormat(static_cast<int>(a), type, format, &depth)) continue;
        usable.push_back({format, behavior, depth});
      }

      // Joins the sorted modes with the usable formats. Formats are distinct, so a mode finds at
      // most one partner, and the sort order carries over to device.modes.
      for (const gfx::DisplayMode& mode : modes) {
        if (static_cast<int>(device.modes.size()) >= kMaxModesPerDevice) break;
        for (const Usable& u : usable) {
          if (u.format != mode.format) continue;
          device.modes.push_back({mode.width, mode.height, mode.format, u.behavior, u.depth});
          break;
        }
      }

      // Picks a starting mode in three steps: 640 by 480 with a 16-bit format, then 640 by 480 in
      // whatever format, then the first mode. The test on currentMode in the loop conditions stops
      // the search at the first hit.
      device.currentMode = -1;
      for (size_t i = 0; i < device.modes.size() && device.currentMode < 0; ++i) {
        const ModeInfo& m = device.modes[i];
        if (m.width == 640 && m.height == 480 && Is16BitFormat(m.format)) device.currentMode = static_cast<int>(i);
      }
      for (size_t i = 0; i < device.modes.size() && device.currentMode < 0; ++i) {
        // Walks backwards. With four modes of which numbers 1 and 2 are 640 by 480, i = 0 looks at
        // 3, i = 1 looks at 2 and takes it.
        const size_t last = device.modes.size() - 1 - i;
        if (device.modes[last].width == 640 && device.modes[last].height == 480)
          device.currentMode = static_cast<int>(last);
      }
      if (device.currentMode < 0) device.currentMode = 0;

      // A window shares the desktop's display mode, so the desktop format itself must have passed
      // the checks above, besides the capability bit.
      const bool desktopUsable =
          std::any_of(usable.begin(), usable.end(), [&](const Usable& u) { return u.format == info.desktop.format; });
      device.windowedCapable = desktopUsable && (device.caps.caps2 & gfx::kCaps2CanRenderWindowed);

      // A device left without modes is dropped, even if it could render in a window. This also
      // keeps currentMode = 0 a valid index in the entries that are stored.
      if (!device.modes.empty()) {
        if (type == gfx::DeviceType::Hal)
          info.hardwareUsable = true;
        else
          info.softwareUsable = true;
        info.devices.push_back(std::move(device));
      }
    }
    adapters_.push_back(std::move(info));
  }
  return gfx::kOk;
}

// Goes by the order of the monitors, not of the adapters, and passes over monitors without a valid
// link. The disableHardware option plays no part here; CreateUnits and the device choice apply it
// afterwards.
int CSaverShell::ChooseRenderedAdapter() const {
  int software = -1;
  for (const MonitorInfo& m : monitors_) {
    if (m.adapter < 0 || m.adapter >= static_cast<int>(adapters_.size())) continue;
    const AdapterInfo& a = adapters_[m.adapter];
    if (a.hardwareUsable) return m.adapter;
    if (a.softwareUsable) software = m.adapter;
  }
  return software;
}

HResult CSaverShell::CreateUnits() {
  const bool ownScreens = mode_ == RunMode::Saver && hostWindow_ == 0;
  if (ownScreens) {
    fullScreen_ = true;
    // Overrides whatever leaveBlack held before, including a value read from the registry, so that
    // the loop below makes a unit for the chosen adapter alone.
    for (AdapterInfo& a : adapters_) a.leaveBlack = true;
    const int rendered = ChooseRenderedAdapter();
    if (rendered < 0)
      SetError(SAVER_E_NOCOMPATIBLEDEVICES);
    else
      adapters_[rendered].leaveBlack = false;

    for (size_t m = 0; m < monitors_.size(); ++m) {
      const int a = monitors_[m].adapter;
      if (a < 0 || a >= static_cast<int>(adapters_.size())) continue;
      AdapterInfo& adapter = adapters_[a];
      // With its hardware switched off and no software device to fall back on, the adapter has
      // nothing to draw with.
      if (adapter.disableHardware && !adapter.softwareUsable) adapter.leaveBlack = true;
      if (adapter.leaveBlack || adapter.devices.empty()) continue;
      if (static_cast<int>(units_.size()) >= kMaxRenderUnits) break;
      // Must be set before the call below, which makes this window the device's target.
      adapter.window = monitors_[m].window;
      RenderUnit unit;
      unit.adapter = a;
      unit.monitor = static_cast<int>(m);
      if (gfx::Failed(CreateFullScreenUnit(unit))) {
        SetError(SAVER_E_CREATEDEVICE);
        // Trying continues with the next monitor, but the recorded error keeps the device
        // preparation below from running.
        continue;
      }
      units_.push_back(std::move(unit));
    }
  } else {
    fullScreen_ = false;
    // Both rectangles are the same here, so ScreenProjection gives one result whatever
    // allScreensSame_ says.
    if (windows_ && mainWindow_) screenRect_ = unionRect_ = windows_->GetClientRect(mainWindow_);
    const int rendered = ChooseRenderedAdapter();
    if (rendered < 0) {
      SetError(SAVER_E_CREATEDEVICE);
    } else {
      AdapterInfo& adapter = adapters_[rendered];
      adapter.window = mainWindow_;
      RenderUnit unit;
      unit.adapter = rendered;
      // An adapter without a linked monitor is treated as being on the first one.
      unit.monitor = std::max(adapter.monitor, 0);
      if (gfx::Failed(CreateWindowedUnit(unit))) {
        SetError(mode_ == RunMode::Preview ? SAVER_E_NOPREVIEW : SAVER_E_CREATEDEVICE);
      } else {
        units_.push_back(std::move(unit));
      }
    }
  }

  // The screens may have moved while devices changed modes.
  if (windows_) {
    const std::vector<os::MonitorInfo> current = windows_->EnumMonitors();
    // Entries are refreshed by handle and not rebuilt, since they also hold windows and adapter
    // links.
    for (MonitorInfo& m : monitors_)
      for (const os::MonitorInfo& info : current)
        if (info.handle == m.handle && m.handle != 0) m.screen = info.rect;
    if (fullScreen_) {
      for (const MonitorInfo& m : monitors_)
        if (m.window) windows_->SetWindowRect(m.window, m.screen);
      // The first screen replaces the old union, as merging with a stale or empty rectangle would
      // stretch it. Screens at 0 to 1920 and 1920 to 3840 give 0 to 3840. Monitors without a
      // render unit do not count.
      bool first = true;
      for (const RenderUnit& unit : units_) {
        const gfx::Rect& r = monitors_[unit.monitor].screen;
        unionRect_ = first ? r : UnionOf(unionRect_, r);
        first = false;
      }
    }
  }

  if (!errorMode_) {
    for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
      // The unit must be current before the virtual calls, which are given no unit of their own to
      // work on.
      SelectUnit(i);
      if (gfx::Failed(PrepareDevice())) {
        SetError(SAVER_E_DEVICEOBJECTS);
        break;
      }
      // The flags are set one by one so that a failure in RestoreDevice leaves prepared true and
      // restored false; the release then calls ReleaseDevice but not ReleaseVolatile.
      units_[i].prepared = true;
      if (gfx::Failed(RestoreDevice())) {
        SetError(SAVER_E_DEVICEOBJECTS);
        break;
      }
      units_[i].restored = true;
    }
    DescribeDevices();
  }
  // Pointer moves that arrived during the start do not count towards ending the saver.
  mouseMoves_ = 0;
  return errorMode_ ? errorCode_ : gfx::kOk;
}

// Chooses a device and mode, then tries to create it, stepping down through other modes until one
// works. The caller must have set unit.adapter and the adapter's window. The unit receives its
// device and parameters on success only.
HResult CSaverShell::CreateFullScreenUnit(RenderUnit& unit) {
  AdapterInfo& adapter = adapters_[unit.adapter];
  if (adapter.devices.empty()) return kErrFail;
  const int deviceIndex = ChooseFullScreenDevice(adapter.devices, adapter.disableHardware);
  if (deviceIndex < 0) return SAVER_E_NOHARDWAREDEVICE;
  adapter.currentDevice = deviceIndex;
  DeviceInfo& device = adapter.devices[deviceIndex];

  const PreferredMode preferred{adapter.preferredWidth, adapter.preferredHeight, adapter.preferredFormat};
  const int chosen = ChooseFullScreenMode(device.modes, device.type, preferred, adapter.desktop);
  if (chosen < 0) return SAVER_E_NOHARDWAREDEVICE;
  device.currentMode = chosen;

  for (;;) {
    // Looked up anew in each round, because StepDownMode changes currentMode.
    const ModeInfo& mode = device.modes[device.currentMode];
    gfx::PresentParameters params;
    params.backBufferWidth = mode.width;
    params.backBufferHeight = mode.height;
    params.backBufferFormat = mode.format;
    params.backBufferCount = 1;
    params.swapEffect = gfx::SwapEffect::Copy;
    params.deviceWindow = adapter.window;
    params.windowed = false;
    params.enableAutoDepthStencil = useDepthBuffer_;
    params.autoDepthStencilFormat = mode.depthFormat;
    params.fullScreenRefreshRate = 0;

    std::unique_ptr<gfx::Device> created;
    HResult hr = graphics_->CreateDevice(static_cast<uint32_t>(unit.adapter), device.type, mainWindow_, mode.behavior,
                                         params, &created);
    // A program may still refuse the finished device; that counts as a failed creation and leads
    // to the next mode.
    if (gfx::Succeeded(hr)) hr = DeviceCreated(created.get());
    if (gfx::Succeeded(hr)) {
      unit.type = device.type;
      unit.behavior = mode.behavior;
      unit.params = params;
      unit.device = std::move(created);
      return gfx::kOk;
    }
    // The refused device has to go before the next attempt, since a full-screen device holds its
    // screen.
    created.reset();
    if (!StepDownMode(device)) return hr;
  }
}

// Leaves currentMode as it is when nothing lower remains, which ends the loop in
// CreateFullScreenUnit with the last error.
bool CSaverShell::StepDownMode(DeviceInfo& device) {
  const int next = StepDownModeIndex(device.modes, device.currentMode);
  if (next < 0) return false;
  device.currentMode = next;
  return true;
}

// Prefers a hardware device that can render in a window, unless hardware is disabled, and
// otherwise takes a software one. If creation fails it falls back to full screen, so a caller
// cannot take a windowed result for granted.
HResult CSaverShell::CreateWindowedUnit(RenderUnit& unit) {
  AdapterInfo& adapter = adapters_[unit.adapter];
  int deviceIndex = -1;
  for (size_t i = 0; i < adapter.devices.size() && deviceIndex < 0; ++i) {
    const DeviceInfo& d = adapter.devices[i];
    if (!adapter.disableHardware && d.type == gfx::DeviceType::Hal && d.windowedCapable)
      deviceIndex = static_cast<int>(i);
  }
  for (size_t i = 0; i < adapter.devices.size() && deviceIndex < 0; ++i) {
    const DeviceInfo& d = adapter.devices[i];
    if (d.type == gfx::DeviceType::Sw && d.windowedCapable) deviceIndex = static_cast<int>(i);
  }
  if (deviceIndex < 0) return SAVER_E_NOHARDWAREDEVICE;
  adapter.currentDevice = deviceIndex;
  DeviceInfo& device = adapter.devices[deviceIndex];

  // The desktop's own format comes first, as it needs no conversion when the picture is copied to
  // the window. The others are tried in order until one passes the device, behaviour and depth
  // checks.
  const gfx::Format candidates[] = {adapter.desktop.format, gfx::Format::A8R8G8B8, gfx::Format::X8R8G8B8,
                                    gfx::Format::A1R5G5B5, gfx::Format::R5G6B5};
  gfx::Format backFormat = gfx::Format::Unknown, depthFormat = gfx::Format::Unknown;
  uint32_t behavior = 0;
  for (gfx::Format f : candidates) {
    if (f == gfx::Format::Unknown) continue;
    if (gfx::Failed(graphics_->CheckDeviceType(static_cast<uint32_t>(unit.adapter), device.type, adapter.desktop.format,
                                               f, true)))
      continue;
    if (!FindBehavior(device.caps, f, &behavior)) continue;
    if (!PickDepthFormat(unit.adapter, device.type, f, &depthFormat)) continue;
    backFormat = f;
    break;
  }
  if (backFormat == gfx::Format::Unknown) return kErrFail;

  const gfx::Rect client = windows_ ? windows_->GetClientRect(mainWindow_) : gfx::Rect{};
  gfx::PresentParameters params;
  // A back buffer needs at least one pixel each way, so an empty client area of 0 by 0 is asked
  // for as 1 by 1.
  params.backBufferWidth = static_cast<uint32_t>(std::max(client.right - client.left, 1));
  params.backBufferHeight = static_cast<uint32_t>(std::max(client.bottom - client.top, 1));
  params.backBufferFormat = backFormat;
  params.backBufferCount = 1;
  params.swapEffect = gfx::SwapEffect::Copy;
  params.deviceWindow = mainWindow_;
  params.windowed = true;
  params.enableAutoDepthStencil = useDepthBuffer_;
  params.autoDepthStencilFormat = depthFormat;

  std::unique_ptr<gfx::Device> created;
  HResult hr = graphics_->CreateDevice(static_cast<uint32_t>(unit.adapter), device.type, mainWindow_, behavior, params,
                                       &created);
  if (gfx::Succeeded(hr)) hr = DeviceCreated(created.get());
  if (gfx::Failed(hr)) {
    created.reset();
    // Changed before the retry because PixelRatio and the window placement in CreateUnits go by
    // this flag.
    fullScreen_ = true;
    return CreateFullScreenUnit(unit);
  }
  unit.type = device.type;
  unit.behavior = behavior;
  unit.params = params;
  unit.device = std::move(created);
  return gfx::kOk;
}

// Values missing from the registry leave the current settings alone. Needs ListMonitors and
// ListDevices to have run, as the results go into the adapter linked to each monitor.
void CSaverShell::ReadScreenValues(const std::string& keyPath) {
  using os::RootKey;
  uint32_t value = 0;
  if (os::RegQueryDword(RootKey::CurrentUser, keyPath, "AllScreensSame", &value)) allScreensSame_ = value != 0;
  for (size_t m = 0; m < monitors_.size(); ++m) {
    const int a = monitors_[m].adapter;
    if (a < 0 || a >= static_cast<int>(adapters_.size())) continue;
    AdapterInfo& adapter = adapters_[a];
    const std::string key = ScreenKey(keyPath, m);
    os::Registry().CreateKey(RootKey::CurrentUser, key);
    std::vector<uint8_t> stored;
    AdapterGuid storedGuid{};
    // A stored value shorter than an identifier leaves the rest zero, and a longer one is cut, so
    // the copy stays within both buffers.
    if (os::RegQueryBinary(RootKey::CurrentUser, key, "Adapter ID", &stored))
      std::copy_n(stored.begin(), std::min(stored.size(), storedGuid.size()), storedGuid.begin());
    // Read before the identifier check because it belongs to the screen and holds whichever
    // adapter drives it.
    if (os::RegQueryDword(RootKey::CurrentUser, key, "Leave Black", &value)) adapter.leaveBlack = value != 0;
    // Mode and hardware choices fit one adapter only, so they are skipped when the stored
    // identifier names a different one. A missing identifier leaves storedGuid zero, which is
    // accepted.
    const bool sameAdapter = storedGuid == adapter.guid || storedGuid == AdapterGuid{};
    if (!sameAdapter) continue;
    if (os::RegQueryDword(RootKey::CurrentUser, key, "Disable Hardware", &value)) adapter.disableHardware = value != 0;
    if (os::RegQueryDword(RootKey::CurrentUser, key, "Width", &value)) adapter.preferredWidth = value;
    if (os::RegQueryDword(RootKey::CurrentUser, key, "Height", &value)) adapter.preferredHeight = value;
    if (os::RegQueryDword(RootKey::CurrentUser, key, "Format", &value))
      adapter.preferredFormat = static_cast<gfx::Format>(value);
  }
}

// Writes the same names that ReadScreenValues looks for. The adapter's identifier goes along so
// that the next read can tell whether the mode values still apply.
void CSaverShell::WriteScreenValues(const std::string& keyPath) {
  using os::RootKey;
  os::RegSetDword(RootKey::CurrentUser, keyPath, "AllScreensSame", allScreensSame_ ? 1 : 0);
  for (size_t m = 0; m < monitors_.size(); ++m) {
    const int a = monitors_[m].adapter;
    if (a < 0 || a >= static_cast<int>(adapters_.size())) continue;
    const AdapterInfo& adapter = adapters_[a];
    const std::string key = ScreenKey(keyPath, m);
    os::RegSetDword(RootKey::CurrentUser, key, "Leave Black", adapter.leaveBlack ? 1 : 0);
    os::RegSetDword(RootKey::CurrentUser, key, "Disable Hardware", adapter.disableHardware ? 1 : 0);
    os::RegSetDword(RootKey::CurrentUser, key, "Width", adapter.preferredWidth);
    os::RegSetDword(RootKey::CurrentUser, key, "Height", adapter.preferredHeight);
    os::RegSetDword(RootKey::CurrentUser, key, "Format", static_cast<uint32_t>(adapter.preferredFormat));
    os::RegSetBinary(RootKey::CurrentUser, key, "Adapter ID",
                     std::vector<uint8_t>(adapter.guid.begin(), adapter.guid.end()));
  }
}

void CSaverShell::DescribeDevices() {
  for (RenderUnit& unit : units_) {
    std::string text = TypeName(unit.type);
    const bool hal = unit.type == gfx::DeviceType::Hal;
    const uint32_t b = unit.behavior;
    // The pure-device test must come first, since such a behaviour also has the hardware bit and
    // would otherwise be described as plain hardware processing.
    if ((b & gfx::kCreateHardwareVertexProcessing) && (b & gfx::kCreatePureDevice))
      text += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    else if (b & gfx::kCreateHardwareVertexProcessing)
      text += hal ? " (hw vp)" : " (simulated hw vp)";
    else if (b & gfx::kCreateMixedVertexProcessing)
      text += hal ? " (mixed vp)" : " (simulated mixed vp)";
    else if (b & gfx::kCreateSoftwareVertexProcessing)
      text += " (sw vp)";
    if (hal) {
      text += ": ";
      text += adapters_[unit.adapter].identifier.description.substr(0, 300);
    }
    // Keeps the text to 89 characters, which cuts off the end of a long adapter name and leaves
    // the type and behaviour in front readable.
    if (text.size() > 89) text.resize(89);
    unit.description = text;
  }
  if (currentUnit_ >= 0 && currentUnit_ < static_cast<int>(units_.size()))
    deviceStats_ = units_[currentUnit_].description;
}

// Makes new devices from the type, behaviour and parameters kept in units_, without choosing a
// mode again. This works because Interrupt released the devices but left the entries in place.
void CSaverShell::RecreateUnitsAfterPasswordCheck() {
  for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
    RenderUnit& unit = units_[i];
    std::unique_ptr<gfx::Device> device;
    if (!graphics_ || gfx::Failed(graphics_->CreateDevice(static_cast<uint32_t>(unit.adapter), unit.type, mainWindow_,
                                                          unit.behavior, unit.params, &device))) {
      SetError(SAVER_E_CREATEDEVICE);
      // One failed screen does not keep the others from coming back; its unit stays in the list
      // without a device.
      continue;
    }
    unit.device = std::move(device);
    SelectUnit(i);
    if (gfx::Failed(PrepareDevice())) {
      SetError(SAVER_E_DEVICEOBJECTS);
      continue;
    }
    unit.prepared = true;
    if (gfx::Failed(RestoreDevice())) {
      SetError(SAVER_E_DEVICEOBJECTS);
      continue;
    }
    unit.restored = true;
  }
}

// Undoes the set-up in reverse order and frees the devices but keeps the unit entries. A second
// call finds both flags false and the devices empty, so it is harmless.
void CSaverShell::ReleaseUnitDevices() {
  for (int i = 0; i < static_cast<int>(units_.size()); ++i) {
    // ReleaseVolatile and ReleaseDevice work on the current unit, so it has to be selected before
    // they are called.
    SelectUnit(i);
    RenderUnit& unit = units_[i];
    if (unit.restored) ReleaseVolatile();
    if (unit.prepared) ReleaseDevice();
    unit.restored = unit.prepared = false;
    // Clears the process-wide pointer before the device is freed, or it would be left dangling.
    if (gfx::CurrentDevice() == unit.device.get()) gfx::SetCurrentDevice(nullptr);
    unit.device.reset();
  }
  device_ = nullptr;
  currentUnit_ = -1;
}

// Goes further than ReleaseUnitDevices: the entries and the graphics system go too, so nothing can
// be recreated afterwards. The devices must be freed before the system that made them.
void CSaverShell::ReleaseUnits() {
  ReleaseUnitDevices();
  units_.clear();
  graphics_.reset();
}

}  // namespace shell
