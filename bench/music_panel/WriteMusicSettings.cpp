// Writes a settings file with the compiled-in globe settings and the music player switched on
// (with or without its panel) or off for the given files, for the whole-program music benchmark.
//   write-music-settings OUT on|nopanel|off FILE...
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "music/config/MusicConfig.h"
#include "resources-data/DefaultResources.h"
#include "resources/Settings.h"

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[2] : "";
  if (mode != "on" && mode != "nopanel" && mode != "off") {
    std::fprintf(stderr, "usage: %s OUT on|nopanel|off FILE...\n", argv[0]);
    return 2;
  }
  rcdata::Resource defaults;
  if (!rcdata::Find(CSettings::kFileName, &defaults)) return 1;
  auto part = std::make_unique<music::MusicConfigPart>();
  music::MusicConfigPart* musicPart = part.get();
  CSettings settings(std::make_unique<StoredSettingsRecord>("saveconfigglobe"), std::move(part));
  settings.LoadBytes(defaults.data, defaults.size);
  music::MusicConfig& config = musicPart->Config();
  config.playerEnabled = mode == "off" ? 0 : 1;
  config.spectrumDisplay = mode == "on" ? 1 : 0;
  config.randomize = 0;
  config.playlistMode = int(music::PlaylistMode::kFileList);
  for (int i = 3; i < argc; ++i) config.files.Add(argv[i]);
  const std::vector<unsigned char> bytes = settings.SaveBytes();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || bytes.empty()) return 1;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
