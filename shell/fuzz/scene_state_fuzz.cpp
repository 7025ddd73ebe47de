// The scene state file ("3dari.ini") from arbitrary bytes, read by the real scene root with the
// parts the application makes (globe with camera, distance tool and place layer; widget manager
// with tool bar, lists and labels; player panel) over the real data on the recording device.
// Each input is written as the file, read the way a start reads it, drawn once, and what the
// scene then writes must read back whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "globe/GlobeScenePart.h"
#include "music/panel/PlayerPanel.h"
#include "platform/gfx/RecordingDevice.h"
#include "scene/root/EarthSaver.h"
#include "tests/scene/root/SceneTestFolder.h"
#include "widgets/CButtons.h"

namespace {

namespace fs = std::filesystem;

// The data files the parts read, copied (never linked: nothing may write through to the real
// ones) into the private startup folder.
void CopyData(const fs::path& to) {
  const char* from = std::getenv("VELDARIS_FUZZ_DATA");
  const fs::path data = from ? from : VELDARIS_DATA_DIR;
  for (const char* name : {"pack.dat", "globe02048.lan"}) {
    std::error_code error;
    fs::copy_file(data / name, to / name, error);
    if (error) std::fprintf(stderr, "scene_state_fuzz: no %s in %s: parts start without it\n", name, data.c_str());
  }
}

struct Scene {
  fs::path dir;
  std::unique_ptr<gfx::RecordingDevice> device;
  SceneSetup setup;
  std::unique_ptr<CEarthSaver> root;

  Scene() {
    dir = scenetest::EnterStartupFolder("veldaris-scene-fuzz");
    CopyData(dir);
    device = scenetest::MakeSceneDevice();
    device->SetRecordVertexData(false);
    setup.factories.widgetManager = widgets::MakeWidgetManagerPart;
    setup.factories.globe = globe::MakeGlobeScenePart;
    setup.factories.musicPanel = music::MakePlayerPanelPart;
    root = std::make_unique<CEarthSaver>(device.get(), shell::RunMode::Viewer, setup);
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // lives as long as the fuzzing process
  return *scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  {
    std::ofstream out(scene.dir / CEarthSaver::kStateFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  scene.root->ReadStateFile(CEarthSaver::kStateFile);
  // Loaded values reach the parts' drawing (pixel conversions, list rows, camera matrices).
  scene.root->Draw(*scene.device);
  scene.device->ClearRecords();

  record::Writer w(CEarthSaver::kStateBuffer);
  scene.root->Save(w);
  if (!w.Ok()) return 0;
  const record::Result again = scene.root->Load({w.Data(), w.Size()});
  if (again.status != record::kLoaded || again.consumed != w.Size()) __builtin_trap();
  return 0;
}
