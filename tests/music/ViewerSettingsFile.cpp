/*
 * Builds the settings file for a viewer under test by loading the compiled-in defaults, putting
 * the caller's music settings in place and saving the result.
 */
#include "ViewerSettingsFile.h"

#include <fstream>
#include <memory>
#include <vector>

#include "resources-data/DefaultResources.h"
#include "resources/Settings.h"

namespace musictest {

bool WriteViewerSettingsFile(const std::string& path, const music::MusicConfig& config) {
  rcdata::Resource def;
  if (!rcdata::Find(CSettings::kFileName, &def)) return false;
  auto part = std::make_unique<music::MusicConfigPart>();
  part->Config() = config;
  CSettings settings(std::make_unique<StoredSettingsRecord>("saveconfigglobe"), std::move(part));
  std::vector<unsigned char> file(def.data, def.data + def.size);
  settings.LoadBytes(file.data(), file.size());  // the globe record; the music part stays ours
  // Set again after loading, so the caller's values are what gets saved. The cast relies on
  // Music() returning the part given to the constructor.
  static_cast<music::MusicConfigPart*>(settings.Music())->Config() = config;
  const std::vector<unsigned char> bytes = settings.SaveBytes();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out) && !bytes.empty();
}

}  // namespace musictest
