#include "shell/scene/EarthSaver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "globe/CGlobe.h"
#include "globe/GlobeScenePart.h"
#include "platform/os/System.h"
#include "resources-data/DefaultResources.h"
#include "resources/FontTexture.h"
#include "resources/Pack.h"
#include "resources/Settings.h"
#include "shell/StartupDirectory.h"
#include "shell/scene/FrameClock.h"
#include "shell/scene/MouseTracker.h"
#include "shell/scene/SceneGlobals.h"

namespace scene {
int g_captureState = kCaptureGlobe;
float g_cameraIdleDelay = 0.0f;
shell::RunMode g_runMode = shell::RunMode::Viewer;
uint32_t g_availableTextureMemory = 0;
}  // namespace scene

namespace {

// The process-wide objects of the first scene root.
struct SharedObjects {
  bool exist = false;
  std::unique_ptr<CFrameClock> clock;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<SceneProcessObject> musicPlayer;
  std::unique_ptr<CPack> pack;
};
SharedObjects g_shared;
SceneHost g_host;

// The globe reads its projection and menu window layer from process-wide hooks.
void ApplyHostToGlobe(const SceneHost& host) {
  CGlobe::SetProjectionFunction(host.projection);
  CGlobe::SetWindowSystem(host.windows);
}

void CreateSharedObjects() {
  g_shared.exist = true;
  g_shared.clock = std::make_unique<CFrameClock>();
  SetFrameClock(g_shared.clock.get());
  g_shared.settings = std::make_unique<CSettings>();
  g_shared.settings->Load();
  SetProcessSettings(g_shared.settings.get());
  if (SceneFactories().musicPlayer) g_shared.musicPlayer = SceneFactories().musicPlayer(*g_shared.settings);
  g_shared.pack = std::make_unique<CPack>();
  g_shared.pack->Open("pack.dat");
  SetProcessPack(g_shared.pack.get());
}

void ReleaseSharedObjects() {
  if (!g_shared.exist) return;
  g_shared.musicPlayer.reset();
  SetProcessSettings(nullptr);
  g_shared.settings.reset();
  SetFrameClock(nullptr);
  g_shared.clock.reset();
  SetProcessPack(nullptr);
  g_shared.pack.reset();
  g_shared.exist = false;
}

void MakeStartupDirectoryCurrent() {
  const std::string& dir = shell::StartupDirectory();
  if (!dir.empty()) os::SetCurrentDirectory(dir);
}

}  // namespace

ScenePartFactories& SceneFactories() {
  static ScenePartFactories factories = [] {
    ScenePartFactories f;
    f.globe = [](const SceneContext& context) {
      ApplyHostToGlobe(context.host);
      return globe::MakeGlobeScenePart(context);
    };
    return f;
  }();
  return factories;
}

void SetSceneHost(const SceneHost& host) {
  g_host = host;
  ApplyHostToGlobe(host);
}

const SceneHost& CurrentSceneHost() { return g_host; }

bool CEarthSaver::SharedObjectsExist() { return g_shared.exist; }

CEarthSaver::CEarthSaver(gfx::Device* device, shell::RunMode mode) { Build(device, mode); }

CEarthSaver::~CEarthSaver() {
  DeleteParts();
  ReleaseSharedObjects();
  // The device goes away with this scene root; nothing may draw on it through the global.
  if (gfx::CurrentDevice() == device_) gfx::SetCurrentDevice(nullptr);
}

void CEarthSaver::Rebuild(gfx::Device* device, shell::RunMode mode) { Build(device, mode); }

void CEarthSaver::Build(gfx::Device* device, shell::RunMode mode) {
  mode_ = mode;
  device_ = device;
  gfx::SetCurrentDevice(device);
  scene::g_availableTextureMemory = device ? device->GetAvailableTextureMem() : 0;
  scene::g_runMode = mode;
  if (mode != shell::RunMode::Saver) scene::g_cameraIdleDelay = 999.9f;
  if (!g_shared.exist) CreateSharedObjects();

  gfx::Viewport vp;
  if (device && gfx::Succeeded(device->GetViewport(&vp))) {
    width_ = int(vp.width);
    height_ = int(vp.height);
  }
  int shorter = std::min(width_, height_);
  float t = shorter > 0 ? float(width_ / 2) / float(shorter) : 0.0f;
  fieldOfView_ = 2.0f * std::atan(t);
  tanHorizontal_ = t;
  tanVertical_ = width_ > 0 ? t * float(height_) / float(width_) : 0.0f;

  DeleteParts();  // a rebuild without a teardown must not leak the old parts
  font_ = std::make_unique<CFontTexture>("Arial", 25, 700, false, device);
  SceneContext context;
  context.device = device;
  context.fieldOfView = fieldOfView_;
  context.width = width_;
  context.height = height_;
  context.font = font_.get();
  context.settings = g_shared.settings.get();
  context.musicPlayer = g_shared.musicPlayer.get();
  context.host = g_host;
  const ScenePartFactories& factories = SceneFactories();
  if (factories.widgetManager) widgets_ = factories.widgetManager(context);
  context.widgetManager = widgets_.get();
  if (factories.globe) globe_ = factories.globe(context);
  if (factories.musicPanel) musicPanel_ = factories.musicPanel(context);
  ReadStateFile(kStateFile);
}

void CEarthSaver::DeleteParts() {
  musicPanel_.reset();
  globe_.reset();
  widgets_.reset();
  font_.reset();
}

void CEarthSaver::Teardown() {
  if (mode_ != shell::RunMode::Saver) WriteStateFile(kStateFile);
  DeleteParts();
}

void CEarthSaver::Draw(gfx::Device& device) {
  // Textures the parts make while drawing belong to this unit's device.
  gfx::SetCurrentDevice(&device);
  if (!globe_) return;
  CFrameClock* clock = FrameClock();
  float seconds = clock ? clock->Tick() : 0.0f;
  globe_->Draw(device, seconds);
  device.SetRenderState(gfx::RenderState::Lighting, 0);
  if (musicPanel_) musicPanel_->Draw(device, seconds);
  if (widgets_) widgets_->Draw(device, seconds);
  device.SetRenderState(gfx::RenderState::Lighting, 1);
}

os::LResult CEarthSaver::Input(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam) {
  MouseTracker().Update(message, wParam, lParam);
  if (device_) gfx::SetCurrentDevice(device_);
  int& capture = scene::g_captureState;
  switch (capture) {
    case scene::kCaptureGlobe: {
      if (!globe_) return 0;
      os::LResult r = globe_->Input(window, message, wParam, lParam);
      capture = r ? scene::kCaptureGlobe : scene::kCaptureNone;
      return r;
    }
    case scene::kCaptureMusicPanel: {
      if (!musicPanel_) return 0;
      os::LResult r = musicPanel_->Input(window, message, wParam, lParam);
      capture = r ? scene::kCaptureMusicPanel : scene::kCaptureNone;
      return r;
    }
    default: {
      // Parts that are absent are passed over, so the globe keeps its input without a
      // widget manager; with no part at all nothing changes.
      os::LResult r = 0;
      if (widgets_) {
        r = widgets_->Input(window, message, wParam, lParam);
        if (r) return r;
      }
      if (musicPanel_) {
        r = musicPanel_->Input(window, message, wParam, lParam);
        if (r) {
          capture = scene::kCaptureMusicPanel;
          return r;
        }
      }
      if (globe_) {
        r = globe_->Input(window, message, wParam, lParam);
        if (r) capture = scene::kCaptureGlobe;
      }
      return r;
    }
  }
}

void CEarthSaver::Save(record::Writer& w) {
  size_t start = w.Begin(kTag);
  for (Slot& slot : slots_) {
    if (*slot.part)
      (*slot.part)->Save(w);
    else if (!slot.stored.empty())
      w.Raw(slot.stored.data(), slot.stored.size());
    else
      w.End(w.Begin(slot.tag));
  }
  w.End(start);
}

record::Result CEarthSaver::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(kTag)) return r.Mismatch();
  for (Slot& slot : slots_) {
    record::Bytes child = r.Child();
    if (*slot.part) {
      (*slot.part)->Load(child);
      continue;
    }
    // Keep the record of an absent part when it is whole and carries the part's tag.
    record::Reader probe(child);
    if (probe.TagIs(slot.tag) && probe.Length() <= child.size)
      slot.stored.assign(child.data, child.data + probe.Length());
  }
  return r.Finish();
}

bool CEarthSaver::WriteStateFile(const char* name) {
  MakeStartupDirectoryCurrent();
  std::vector<unsigned char> buffer(kStateBuffer);
  record::Writer w(buffer.data(), buffer.size());
  w.U32(0);
  w.U32(0);
  Save(w);
  if (!w.Ok()) return false;  // the state does not fit: the last file stays
  record::PutLe32(&buffer[4], uint32_t(w.Size()));
  return ReplaceFile(name, buffer.data(), w.Size());
}

int CEarthSaver::ReadStateFile(const char* name) {
  std::vector<unsigned char> file;
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (std::FILE* f = os::OpenFile(name, "rb")) {
    // The program never writes more than its state buffer; a longer file is read that far.
    file.resize(kStateBuffer);
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    data = file.data();
    size = file.size();
  } else {
    rcdata::Resource resource;
    if (!rcdata::Find(name, &resource)) return -1;
    data = resource.data;
    size = resource.size;
  }
  record::Bytes scene = size > 8 ? record::Bytes{data + 8, size - 8} : record::Bytes{};
  record::Result result = Load(scene);
  uint64_t total = 8 + uint64_t(result.consumed);
  if (size >= 8 && record::Le32(data + 4) == total && result.status != record::kOverrun) return int(total);
  return -2;
}
