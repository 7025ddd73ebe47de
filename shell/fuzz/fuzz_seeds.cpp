// Seeds for the fuzz targets of scripts/fuzz-all.sh: the shipped scene state and settings files
// as compiled into the program, a state file as the program writes it after a session (the real
// parts on the recording device, as scene_state_fuzz builds them), a settings file with named
// themes as the settings sheet writes it, and the globe's data files out of a pack.
// usage: fuzz_seeds <folder> [pack.dat]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "globe/GlobeScenePart.h"
#include "globe/settings/ConfigGlobe.h"
#include "music/config/MusicConfig.h"
#include "music/panel/PlayerPanel.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources-data/DefaultResources.h"
#include "resources/Pack.h"
#include "resources/Settings.h"
#include "scene/root/EarthSaver.h"
#include "tests/scene/root/SceneTestFolder.h"
#include "widgets/CButtons.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder> [pack.dat]\n");
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  fs::create_directories(out);
  int written = 0;
  for (const char* name : {"3dari.ini", "Veldaris.ini"}) {
    rcdata::Resource r;
    if (!rcdata::Find(name, &r)) continue;
    std::ofstream(out / (std::string("shipped-") + name), std::ios::binary)
        .write(reinterpret_cast<const char*>(r.data), std::streamsize(r.size));
    ++written;
  }
  {
    // A settings file a user made in the settings sheet: two named themes, theme 0 current.
    auto globePart = std::make_unique<globe::ConfigGlobe>();
    globe::ConfigGlobe& themes = *globePart;
    CSettings settings(std::move(globePart), std::make_unique<music::MusicConfigPart>());
    rcdata::Resource r;
    if (rcdata::Find(CSettings::kFileName, &r)) settings.LoadBytes(r.data, r.size);
    themes.SaveAs("Ocean");
    themes.Set(globe::ConfigGlobe::kAmplify, 40);
    themes.SaveAs("Relief");
    themes.SelectTheme(0);
    const std::vector<unsigned char> bytes = settings.SaveBytes();
    std::ofstream(out / "themes-Veldaris.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    written += !bytes.empty();
  }
  const fs::path dir = scenetest::EnterStartupFolder("veldaris-state-seeds");
  {
    auto device = scenetest::MakeSceneDevice();
    device->SetRecordVertexData(false);
    SceneSetup setup;
    setup.factories.widgetManager = widgets::MakeWidgetManagerPart;
    setup.factories.globe = globe::MakeGlobeScenePart;
    setup.factories.musicPanel = music::MakePlayerPanelPart;
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    if (scene.WriteStateFile(CEarthSaver::kStateFile)) {
      std::error_code error;
      fs::copy_file(dir / CEarthSaver::kStateFile, out / "written-3dari.ini", error);
      written += !error;
    }
  }
  fs::current_path(out);
  fs::remove_all(dir);
  int wanted = 4;
  if (argc == 3) {
    CPack pack;
    if (pack.Open(argv[2]))
      for (const char* name : {"country.bin", "site.bin", "CARTE.BIN2", "CARTE.ZONES", "place.jpg", "moon.jpg"}) {
        std::vector<unsigned char> bytes;
        ++wanted;
        if (pack.ReadWhole((std::string("pack\\") + name).c_str(), &bytes) == CPack::kNotFound || bytes.empty())
          continue;
        std::ofstream(out / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ++written;
      }
  }
  std::printf("fuzz_seeds: %d files in %s\n", written, out.c_str());
  return written == wanted ? 0 : 1;
}
