#include "scene/root/EarthSaver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/StartupDirectory.h"
#include "platform/os/System.h"
#include "platform/os/UserFolders.h"
#include "resources-data/DefaultResources.h"
#include "resources/FontTexture.h"
#include "resources/Pack.h"
#include "resources/Settings.h"
#include "scene/CViewFrustum.h"
#include "scene/CaptureState.h"
#include "scene/FrameClock.h"
#include "scene/MouseTracker.h"
#include "scene/Perspective.h"

namespace {

// Ratios outside what screens use (a broken report) fall back to 1.
float UiScaleOf(const SceneHost& host) {
  const double ratio = host.pixelRatio ? host.pixelRatio() : 1.0;
  return ratio >= 0.5 && ratio <= 8.0 ? float(ratio) : 1.0f;
}

void MakeStartupDirectoryCurrent() {
  const std::string& dir = base::StartupDirectory();
  if (!dir.empty()) os::SetCurrentDirectory(dir);
}

}  // namespace

SceneSharedObjects::SceneSharedObjects() = default;
SceneSharedObjects::~SceneSharedObjects() { Release(); }

void SceneSharedObjects::Create(const ScenePartFactories& factories) {
  exist = true;
  clock = std::make_unique<CFrameClock>();
  SetFrameClock(clock.get());
  settings = std::make_unique<CSettings>();
  settings->Load();
  SetProcessSettings(settings.get());
  if (factories.musicPlayer) musicPlayer = factories.musicPlayer(*settings);
  pack = std::make_unique<CPack>();
  pack->Open("pack.dat");
  SetProcessPack(pack.get());
}

void SceneSharedObjects::Release() {
  if (!exist) return;
  musicPlayer.reset();
  SetProcessSettings(nullptr);
  settings.reset();
  SetFrameClock(nullptr);
  clock.reset();
  SetProcessPack(nullptr);
  pack.reset();
  exist = false;
}

CEarthSaver::CEarthSaver(gfx::Device* device, shell::RunMode mode, SceneSetup& setup) : setup_(&setup) {
  Build(device, mode);
}

CEarthSaver::~CEarthSaver() {
  DeleteParts();
  setup_->shared.Release();
  // The device goes away with this scene root; nothing may draw on it through the global.
  if (gfx::CurrentDevice() == device_) gfx::SetCurrentDevice(nullptr);
}

void CEarthSaver::Rebuild(gfx::Device* device, shell::RunMode mode) { Build(device, mode); }

void CEarthSaver::Build(gfx::Device* device, shell::RunMode mode) {
  mode_ = mode;
  device_ = device;
  gfx::SetCurrentDevice(device);
  SceneSharedObjects& shared = setup_->shared;
  if (!shared.exist) shared.Create(setup_->factories);

  gfx::Viewport vp;
  if (device && gfx::Succeeded(device->GetViewport(&vp))) {
    width_ = int(vp.width);
    height_ = int(vp.height);
  }
  const float t = scene::HalfWidthTangent(width_, height_);
  fieldOfView_ = scene::FieldOfView(width_, height_);
  tanHorizontal_ = t;
  tanVertical_ = width_ > 0 ? t * float(height_) / float(width_) : 0.0f;

  DeleteParts();  // a rebuild without a teardown must not leak the old parts
  uiScale_ = UiScaleOf(setup_->host);
  font_ = std::make_unique<CFontTexture>("Arial", 25, 700, false, device, nullptr, uiScale_);
  frustum_ = std::make_unique<CViewFrustum>(width_, height_);
  SceneContext& context = context_;
  context = SceneContext{};
  context.device = device;
  context.fieldOfView = fieldOfView_;
  context.width = width_;
  context.height = height_;
  context.uiScale = uiScale_;
  context.runMode = mode;
  context.cameraIdleDelay = mode == shell::RunMode::Saver ? 0.0f : 999.9f;
  context.textureMemory = device ? device->GetAvailableTextureMem() : 0;
  context.font = font_.get();
  context.settings = shared.settings.get();
  context.musicPlayer = shared.musicPlayer.get();
  context.musicCommands = shared.musicPlayer ? shared.musicPlayer->Commands() : nullptr;
  context.frustum = frustum_.get();
  context.host = setup_->host;
  const ScenePartFactories& factories = setup_->factories;
  if (factories.widgetManager) {
    ScenePartFactories::WidgetManager made = factories.widgetManager(context);
    widgets_ = std::move(made.part);
    context.widgetManager = widgets_ ? made.manager : nullptr;
  }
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

float CEarthSaver::SecondsUntilChange() const {
  if (!globe_) return ScenePart::kStill;
  float soonest = globe_->SecondsUntilChange();
  if (musicPanel_) soonest = std::min(soonest, musicPanel_->SecondsUntilChange());
  if (widgets_) soonest = std::min(soonest, widgets_->SecondsUntilChange());
  return soonest;
}

os::LResult CEarthSaver::Input(gfx::WindowHandle window, uint32_t message, os::WParam wParam, os::LParam lParam) {
  if (device_) gfx::SetCurrentDevice(device_);
  if (message == os::WM_COMMAND) return Command(window, os::LoWord(uintptr_t(wParam))) ? 1 : 0;
  // Decoded once here: the parts see only typed input.
  const os::InputMessage input = os::DecodeInput(message, wParam, lParam);
  if (input.kind == os::InputKind::None) return 0;
  MouseTracker().Update(input);
  int& capture = scene::CaptureState();
  switch (capture) {
    case scene::kCaptureGlobe: {
      if (!globe_) return 0;
      os::LResult r = globe_->Input(window, input);
      capture = r ? scene::kCaptureGlobe : scene::kCaptureNone;
      return r;
    }
    case scene::kCaptureMusicPanel: {
      if (!musicPanel_) return 0;
      os::LResult r = musicPanel_->Input(window, input);
      capture = r ? scene::kCaptureMusicPanel : scene::kCaptureNone;
      return r;
    }
    default: {
      // Parts that are absent are passed over, so the globe keeps its input without a
      // widget manager; with no part at all nothing changes.
      os::LResult r = 0;
      if (widgets_) {
        r = widgets_->Input(window, input);
        if (r) return r;
      }
      if (musicPanel_) {
        r = musicPanel_->Input(window, input);
        if (r) {
          capture = scene::kCaptureMusicPanel;
          return r;
        }
      }
      if (globe_) {
        r = globe_->Input(window, input);
        if (r) capture = scene::kCaptureGlobe;
      }
      return r;
    }
  }
}

bool CEarthSaver::Command(gfx::WindowHandle window, uint32_t id) {
  for (ScenePart* part : {widgets_.get(), musicPanel_.get(), globe_.get()})
    if (part && part->Command(window, id)) return true;
  return false;
}

void CEarthSaver::Save(record::Writer& w) {
  size_t start = w.Begin(kTag);
  for (Slot& slot : slots_) {
    const size_t before = w.Size();
    if (*slot.part)
      (*slot.part)->Save(w);
    else if (!slot.stored.empty())
      w.Raw(slot.stored.data(), slot.stored.size());
    // Every slot keeps its place: a part that wrote nothing leaves an empty record of its tag,
    // so the records after it are not read in its place.
    if (w.Size() == before) w.End(w.Begin(slot.tag));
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
  record::Writer w(kStateBuffer);
  w.U32(0);
  w.U32(0);
  Save(w);
  if (!w.Ok()) return false;  // the state does not fit: the last file stays
  w.PatchU32(4, uint32_t(w.Size()));
  const std::string path = os::UserFilePath(base::StartupDirectory(), name, os::UserFile::kState, true);
  return !path.empty() && ReplaceFile(path.c_str(), w.Data(), w.Size());
}

int CEarthSaver::ReadStateFile(const char* name) {
  std::vector<unsigned char> file;
  const unsigned char* data = nullptr;
  size_t size = 0;
  const std::string path = os::UserFilePath(base::StartupDirectory(), name, os::UserFile::kState, false);
  if (std::FILE* f = path.empty() ? nullptr : os::OpenFile(path, "rb")) {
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
