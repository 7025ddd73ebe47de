// Adapters of the OpenGL backend: one per screen, all driven by the one GL renderer. A
// software rasterizer is reported as the software device type, anything else as hardware.
#include <unistd.h>

#ifdef VELDARIS_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/qt/GlDevice.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindowSystem.h"

namespace platform {

using namespace gfx;

namespace {

// Qt ends the process when its platform cannot start, so the display is tried first. An X
// server that lost its last client resets and refuses connections for a moment: a few attempts
// are made, and the successful connection is held until Qt has connected, so that no reset can
// come in between. Returns false when the display cannot be reached.
class DisplayProbe {
 public:
  // Returns true without connecting when the variable names a platform that doesn't begin with
  // "xcb". Unset, empty or "xcb..." goes on to the probe, which sleeps 200 ms after each refusal
  // and so gives up after about two seconds.
  bool Open() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;  // Qt's own business
#ifdef VELDARIS_HAVE_XCB
    for (int attempt = 0; attempt < 10; ++attempt) {
      connection_ = xcb_connect(nullptr, nullptr);
      // xcb_connect reports failure through an error state on the object it returns, so a non-null
      // pointer proves nothing, and a failed connection must still be disconnected to free it.
      if (connection_ && !xcb_connection_has_error(connection_)) return true;
      if (connection_) xcb_disconnect(connection_);
      connection_ = nullptr;
      usleep(200000);
    }
    return false;
#else
    // Without xcb this only tells that a display is named, not that it answers.
    const char* display = std::getenv("DISPLAY");
    return display && *display;
#endif
  }
  ~DisplayProbe() {
#ifdef VELDARIS_HAVE_XCB
    if (connection_) xcb_disconnect(connection_);
#endif
  }

 private:
#ifdef VELDARIS_HAVE_XCB
  xcb_connection_t* connection_ = nullptr;
#endif
};

}  // namespace

namespace {

// The defaults describe an unusable renderer; ProbeRenderer returns them unchanged when it gets no
// context or surface.
struct RendererInfo {
  bool available = false;
  bool software = false;
  std::string vendor, renderer, version;
  uint32_t maxTextureSize = 0;
};

// Makes a temporary context current on an offscreen surface, reads the driver's strings and
// limits, and lets both go. The Qt application must already exist, and no context is current on
// this thread after a successful probe.
RendererInfo ProbeRenderer() {
  RendererInfo info;
  QOpenGLContext context;
  if (!context.create()) return info;
  QOffscreenSurface surface;
  // The surface takes the format the context really got, so that the two are compatible in
  // makeCurrent.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return info;
  auto str = [](GLenum name) {
    // glGetString gives null on error, from which a std::string must not be built.
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  info.vendor = str(GL_VENDOR);
  info.renderer = str(GL_RENDERER);
  info.version = str(GL_VERSION);
  // Stays 0 if the query fails, which leaves the renderer marked unavailable below.
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  info.maxTextureSize = static_cast<uint32_t>(std::max(size, 0));
  context.doneCurrent();
  std::string lower = info.renderer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Matched as substrings of the lowered name, so entries must be lower case; a name such as
  // "llvmpipe (...)" counts as software.
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"}) {
    if (lower.find(soft) != std::string::npos) info.software = true;
  }
  info.available = info.maxTextureSize > 0;
  return info;
}

// A stable 16-byte identifier of the renderer (it is stored with the per-screen choices).
void Identify(const std::string& text, uint8_t out[16]) {
  // Two running 64-bit hashes with different seeds fill eight bytes each; unsigned overflow wraps
  // by design. Changing a constant or the text passed in changes the identifiers already stored.
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (unsigned char c : text) {
    a = (a ^ c) * 0x100000001b3ull;
    b = (b ^ c) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
  }
  std::memcpy(out, &a, 8);
  std::memcpy(out + 8, &b, 8);
}

bool Contains(std::initializer_list<Format> list, Format f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

// An adapter number is an index into the screens found at construction. Without a usable renderer
// that list stays empty, so the adapter count is 0 and the calls taking an adapter refuse it or
// return nothing.
class GlSystem : public System {
 public:
  explicit GlSystem(QtWindowSystem* windows) : windows_(windows) {
    info_ = ProbeRenderer();
    if (!info_.available) return;
    for (QScreen* s : QGuiApplication::screens()) screens_.push_back(s);
  }

  uint32_t GetAdapterCount() override { return static_cast<uint32_t>(screens_.size()); }

  HResult GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) override {
    if (adapter >= screens_.size() || !id) return kInvalidCall;
    *id = AdapterIdentifier{};
    id->driver = "libGL.so.1";
    id->description = info_.renderer;  // the renderer's own name; the screen's name belongs to the monitor
    // The separator keeps "ab" + "c" apart from "a" + "bc". The GL version is left out, so a
    // changed version string alone keeps the identifier.
    Identify(info_.vendor + "|" + info_.renderer, id->deviceIdentifier);
    // Both ids are cut from the hash, low byte first: bytes 0x34, 0x12 give 0x1234. They are not
    // hardware ids.
    id->vendorId = id->deviceIdentifier[0] | (id->deviceIdentifier[1] << 8);
    id->deviceId = id->deviceIdentifier[2] | (id->deviceIdentifier[3] << 8);
    return kOk;
  }

  uint32_t GetAdapterModeCount(uint32_t adapter) override { return static_cast<uint32_t>(Modes(adapter).size()); }

  HResult EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) override {
    // Rebuilt on each call, in a fixed order, so an index keeps its meaning while the desktop mode
    // stays the same.
    const auto modes = Modes(adapter);
    if (mode >= modes.size() || !out) return kInvalidCall;
    *out = modes[mode];
    return kOk;
  }

  HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override {
    if (adapter >= screens_.size() || !out) return kInvalidCall;
    *out = Desktop(adapter);
    return kOk;
  }

  HResult CheckDeviceType(uint32_t adapter, DeviceType type, Format display, Format backBuffer,
                          bool windowed) override {
    if (adapter >= screens_.size()) return kInvalidCall;
    if (type != Type()) return kNotAvailable;
    // In a window the display format must be the one Desktop reports, while the back buffer may
    // differ. Full screen needs both equal and one of the two formats Modes lists, so A8R8G8B8
    // passes only in a window.
    if (windowed) {
      return display == Format::X8R8G8B8 && Contains({Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5}, backBuffer)
                 ? kOk
                 : kNotAvailable;
    }
    return display == backBuffer && Contains({Format::X8R8G8B8, Format::R5G6B5}, display) ? kOk : kNotAvailable;
  }

  HResult CheckDeviceFormat(uint32_t adapter, DeviceType type, Format, uint32_t usage, Format check) override {
    if (adapter >= screens_.size()) return kInvalidCall;
    if (type != Type()) return kNotAvailable;
    // Tested before the render-target flag, so a request with both flags is judged as a depth
    // format.
    if (usage & kUsageDepthStencil) return DepthFormat(check) ? kOk : kNotAvailable;
    if (usage & kUsageRenderTarget) return kNotAvailable;
    return Contains({Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::A4R4G4B4, Format::A1R5G5B5,
                     Format::X1R5G5B5, Format::R8G8B8},
                    check)
               ? kOk
               : kNotAvailable;
  }

  HResult CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format, Format, Format depth) override {
    if (adapter >= screens_.size()) return kInvalidCall;
    // Any supported depth format goes with any colour formats, which are therefore ignored.
    return type == Type() && DepthFormat(depth) ? kOk : kNotAvailable;
  }

  HResult GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) override {
    if (adapter >= screens_.size() || !caps) return kInvalidCall;
    if (type != Type()) return kNotAvailable;
    *caps = Caps(adapter);
    return kOk;
  }

  MonitorHandle GetAdapterMonitor(uint32_t adapter) override {
    return adapter < screens_.size() ? windows_->MonitorOf(screens_[adapter]) : 0;
  }

  HResult CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behavior,
                       PresentParameters& params, std::unique_ptr<Device>* out) override {
    if (adapter >= screens_.size() || !out) return kInvalidCall;
    if (type != Type()) return kNotAvailable;
    const DeviceCaps caps = Caps(adapter);
    // Caps grants this capability only to a hardware renderer, so on a software one both flags are
    // refused.
    if ((behavior & (kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing)) &&
        !(caps.devCaps & kDevCapsHwTransformAndLight)) {
      return kInvalidCall;
    }
    // The device window takes precedence; the focus window serves when none is given.
    QWindow* window = windows_->NativeWindow(params.deviceWindow ? params.deviceWindow : focusWindow);
    if (!window) return kInvalidCall;
    return GlDevice::Create(window, caps, TextureMemory(), Desktop(adapter), params, out);
  }

 private:
  DeviceType Type() const { return info_.software ? DeviceType::Sw : DeviceType::Hal; }

  static bool DepthFormat(Format f) { return f == Format::D16 || f == Format::D24X8 || f == Format::D24S8; }

  // Qt gives geometry in device-independent pixels, so 1280x720 at ratio 1.5 becomes 1920x1080.
  // The rate is rounded, 59.94 to 60. The index is not checked here; callers do that first.
  DisplayMode Desktop(uint32_t adapter) const {
    QScreen* s = screens_[adapter];
    const QSize size = s->geometry().size() * s->devicePixelRatio();
    return {static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()),
            static_cast<uint32_t>(std::lround(s->refreshRate())), Format::X8R8G8B8};
  }

  // The screen cannot switch modes here: the desktop mode and the usual smaller sizes are offered,
  // and a full-screen device scales its back buffer of that size onto the screen.
  std::vector<DisplayMode> Modes(uint32_t adapter) const {
    std::vector<DisplayMode> modes;
    // The count and enumeration calls pass their adapter unchecked and rely on this empty list.
    if (adapter >= screens_.size()) return modes;
    const DisplayMode desktop = Desktop(adapter);
    static constexpr std::pair<uint32_t, uint32_t> kSizes[] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},
                                                               {1280, 720}, {1280, 960},  {1280, 1024}, {1366, 768},
                                                               {1600, 900}, {1600, 1200}, {1920, 1080}, {1920, 1200}};
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (auto [w, h] : kSizes) {
      // Both sides must fit: a 1366x768 desktop keeps 640x480, 800x600, 1024x768, 1280x720 and its
      // own size, which makes ten modes. Its own size is not added twice.
      if (w <= desktop.width && h <= desktop.height) sizes.emplace_back(w, h);
    }
    if (std::find(sizes.begin(), sizes.end(), std::pair{desktop.width, desktop.height}) == sizes.end()) {
      sizes.emplace_back(desktop.width, desktop.height);
    }
    // Sorts by width, then height, so the table needn't be kept in order.
    std::sort(sizes.begin(), sizes.end());
    for (auto [w, h] : sizes) {
      // Each size gives two neighbouring modes, the 16-bit one first.
      modes.push_back({w, h, desktop.refreshRate, Format::R5G6B5});
      modes.push_back({w, h, desktop.refreshRate, Format::X8R8G8B8});
    }
    return modes;
  }

  DeviceCaps Caps(uint32_t adapter) const {
    DeviceCaps c;
    c.deviceType = Type();
    c.adapterOrdinal = adapter;
    c.devCaps = info_.software ? 0 : (kDevCapsHwTransformAndLight | kDevCapsPureDevice);
    c.caps2 = kCaps2CanRenderWindowed;
    // CreateDevice hands these caps to the device, whose CreateTexture refuses anything larger.
    c.maxTextureWidth = c.maxTextureHeight = std::min<uint32_t>(info_.maxTextureSize, 16384);
    c.maxTextureBlendStages = c.maxSimultaneousTextures = kMaxTextureStages;
    c.maxActiveLights = kMaxLights;
    c.maxPrimitiveCount = 0xFFFFF;
    c.maxVertexIndex = 0xFFFFFF;
    c.vertexShaderVersion = 0;  // fixed function only
    c.pixelShaderVersion = 0;
    return c;
  }

  // No portable query exists; a software renderer textures from main memory.
  static uint32_t TextureMemory() {
    // Takes a quarter of physical memory, or 256 MiB if sysconf fails, held between 64 and 512
    // MiB: 1 GiB gives 256 MiB, 8 GiB gives 512. The clamp comes before the narrowing because 4
    // GiB would wrap to 0 in 32 bits.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    uint64_t bytes =
        pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 4 : (256ull << 20);
    return static_cast<uint32_t>(std::clamp<uint64_t>(bytes, 64ull << 20, 512ull << 20));
  }

  // Borrowed, so the window system must outlive this object.
  QtWindowSystem* windows_;
  RendererInfo info_;
  std::vector<QScreen*> screens_;
};

}  // namespace

// Returns null for a window system that isn't Qt's. A missing GL renderer doesn't give null but a
// system with no adapters.
std::unique_ptr<System> CreateGlSystem(os::WindowSystem& windows) {
  auto* qt = dynamic_cast<QtWindowSystem*>(&windows);
  if (!qt) return nullptr;
  return std::make_unique<GlSystem>(qt);
}

std::unique_ptr<os::WindowSystem> CreateQtWindowSystem(int& argc, char** argv, bool syncToDisplay) {
  // Being local, the probe closes its connection only after the returned window system has been
  // constructed. An existing Qt application makes the probe unnecessary.
  DisplayProbe probe;
  if (!QCoreApplication::instance() && !probe.Open()) return nullptr;
  return std::make_unique<QtWindowSystem>(argc, argv, syncToDisplay);
}

}  // namespace platform
