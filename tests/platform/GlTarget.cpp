#include "DeviceConformance.h"
#include "QtTestEnvironment.h"
#include "platform/qt/QtPlatform.h"

namespace {

class GlTarget : public ConformanceTarget {
 public:
  GlTarget() {
    os::WindowSystem* windows = SharedQtWindowSystem();
    if (!windows) {
      reason_ = QtSkipReason();
      return;
    }
    windows_ = windows;
    system_ = platform::CreateGlSystem(*windows);
    if (!system_ || system_->GetAdapterCount() == 0) {
      reason_ = "no OpenGL context could be made on this display";
      return;
    }
    os::WindowDesc desc;
    desc.title = "conformance";
    desc.rect = {0, 0, static_cast<int32_t>(kBackBufferWidth), static_cast<int32_t>(kBackBufferHeight)};
    window_ = windows->CreateWindow(desc, [](os::WindowHandle, uint32_t, os::WParam, os::LParam) { return 0; });
    gfx::AdapterIdentifier id;
    system_->GetAdapterIdentifier(0, 0, &id);
    gfx::DeviceCaps caps;
    const gfx::DeviceType type = gfx::Succeeded(system_->GetDeviceCaps(0, gfx::DeviceType::Hal, &caps))
                                     ? gfx::DeviceType::Hal
                                     : gfx::DeviceType::Sw;
    gfx::PresentParameters p;
    p.backBufferWidth = kBackBufferWidth;
    p.backBufferHeight = kBackBufferHeight;
    p.backBufferFormat = gfx::Format::X8R8G8B8;
    p.deviceWindow = window_;
    if (gfx::Failed(system_->CreateDevice(0, type, window_, gfx::kCreateSoftwareVertexProcessing, p, &device_))) {
      reason_ = "device creation failed on " + id.description;
    }
  }
  ~GlTarget() override {
    device_.reset();
    if (window_) windows_->DestroyWindow(window_);
  }
  gfx::Device* Device() override { return device_.get(); }
  std::string SkipReason() const override { return reason_; }
  bool DrawsPixels() const override { return true; }

 private:
  os::WindowSystem* windows_ = nullptr;
  std::unique_ptr<gfx::System> system_;
  std::unique_ptr<gfx::Device> device_;
  os::WindowHandle window_ = 0;
  std::string reason_;
};

}  // namespace

std::unique_ptr<ConformanceTarget> MakeConformanceTarget() { return std::make_unique<GlTarget>(); }
