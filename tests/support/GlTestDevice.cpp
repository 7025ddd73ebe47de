/*
 * Opens a window with an OpenGL device for tests and reports any obstacle as text, where an empty
 * string means ready. GlTestDevice starts a private X server, sets the environment and then calls
 * GlWindow::Open, in that order, because Qt reads those variables when its application starts.
 * Open builds window system, window, graphics system and device, each on top of the one before,
 * and Close takes them down in reverse.
 */
#include "GlTestDevice.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/qt/QtPlatform.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoOpenGl = "no OpenGL context on the display";

}  // namespace

GlWindow::~GlWindow() { Close(); }

void GlWindow::Close() {
  // The current device is cleared before it is destroyed, so no pointer to a dead device remains.
  // A repeated Close finds null pointers and does nothing.
  if (device) gfx::SetCurrentDevice(nullptr);
  device.reset();
  graphics.reset();
  windows.reset();
}

std::string GlWindow::Open(uint32_t w, uint32_t h, const char* program) {
  // Qt keeps argc and argv for the life of its application, which is the process's.
  static int argc = 1;
  static char name[64] = {};
  static char* argv[] = {name, nullptr};
  // Only the first call in the process sets the name; later ones keep it. Longer names are cut to
  // 63 characters.
  if (!name[0]) std::snprintf(name, sizeof name, "%s", program);
  windows = CreateQtWindowSystem(argc, argv);
  if (!windows) return "no window system";
  os::WindowDesc desc;
  desc.title = name;
  desc.rect = {0, 0, int32_t(w), int32_t(h)};
  const os::WindowHandle hwnd =
      windows->CreateWindow(desc, [](os::WindowHandle, uint32_t, os::WParam, os::LParam) { return os::LResult(0); });
  graphics = CreateGlSystem(*windows);
  if (!graphics) return "no OpenGL system";
  if (graphics->GetAdapterCount() == 0) return kNoOpenGl;
  gfx::PresentParameters params;
  params.backBufferWidth = w;
  params.backBufferHeight = h;
  params.deviceWindow = hwnd;
  params.autoDepthStencilFormat = gfx::Format::D24X8;
  // Software is tried only if the hardware attempt left device null.
  for (gfx::DeviceType type : {gfx::DeviceType::Hal, gfx::DeviceType::Sw})
    if (!device) graphics->CreateDevice(0, type, hwnd, gfx::kCreateSoftwareVertexProcessing, params, &device);
  if (!device) return "no device";
  gfx::SetCurrentDevice(device.get());
  width = w;
  height = h;
  return "";
}

std::vector<uint32_t> GlWindow::ReadBackBuffer() const {
  std::vector<uint32_t> pixels(size_t(width) * height);
  if (!device || device->ReadBackBuffer(pixels.data(), width, height) != gfx::kOk) pixels.clear();
  return pixels;
}

GlTestDevice::GlTestDevice(uint32_t width, uint32_t height, const char* program, const std::string& screen) {
  if (!HaveProgram("Xvfb")) {
    why_ = "Xvfb is not installed";
    unavailable_ = true;
    return;
  }
  xvfb_ = std::make_unique<PrivateXvfb>(std::vector<std::string>{screen});
  if (xvfb_->Display().empty()) {
    why_ = "no free display between :90 and :99";
    return;
  }
  tmp_ = fs::temp_directory_path() / ("veldaris-gl-" + std::to_string(getpid()));
  fs::create_directories(tmp_ / "runtime");
  fs::permissions(tmp_ / "runtime", fs::perms::owner_all);
  setenv("DISPLAY", xvfb_->Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("XDG_RUNTIME_DIR", (tmp_ / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", tmp_.c_str(), 1);
  why_ = gl_.Open(width, height, program);
  // Only the lack of an OpenGL adapter counts as a reason to skip here; other messages from Open
  // are failures.
  unavailable_ = why_ == kNoOpenGl;
}

GlTestDevice::~GlTestDevice() {
  gl_.Close();
  // Empty if the constructor returned early, when there is no folder to remove. The X server ends
  // later, with its member.
  if (!tmp_.empty()) fs::remove_all(tmp_);
}

}  // namespace testsupport
