#include "globe/GlobeScenePart.h"

#include <vector>

#include "globe/CGlobe.h"
#include "globe/GlobeSettingsSource.h"

namespace globe {
namespace {

class GlobeScenePart : public ScenePart {
 public:
  explicit GlobeScenePart(const SceneContext& c) : globe_(16, 8, 8, c.device, CurrentGlobeConfig(c.settings), c.font) {}

  void Draw(gfx::Device& device, float frameSeconds) override { globe_.Draw(&device, frameSeconds); }
  os::LResult Input(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam) override {
    return globe_.Message(window, message, wParam, lParam);
  }
  void Save(record::Writer& w) override {
    std::vector<uint8_t> buffer(4096);
    const size_t length = globe_.Save(buffer.data(), buffer.size());
    w.Raw(buffer.data(), length);
  }
  record::Result Load(record::Bytes bytes) override {
    size_t consumed = 0;
    const int status = globe_.Load(bytes.data, bytes.size, &consumed);
    return {uint32_t(consumed), status};
  }
  const char* Tag() const override { return CGlobe::kRecordTag; }

 private:
  CGlobe globe_;
};

}  // namespace

std::unique_ptr<ScenePart> MakeGlobeScenePart(const SceneContext& context) {
  if (!context.device) return nullptr;
  return std::make_unique<GlobeScenePart>(context);
}

}  // namespace globe
