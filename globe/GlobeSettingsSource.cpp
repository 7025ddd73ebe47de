#include "globe/GlobeSettingsSource.h"

#include <vector>

#include "resources/Record.h"
#include "resources/Settings.h"
#include "resources/Textures.h"

namespace globe {

GlobeConfig CurrentGlobeConfig(const CSettings* settings) {
  if (!settings) settings = ProcessSettings();
  if (!settings || !settings->Globe()) return GlobeConfig::Defaults();
  // Whatever class holds the globe settings, its saved record has the stored layout.
  record::Writer w(CSettings::kWriteBuffer);
  settings->Globe()->Save(w);
  if (!w.Ok()) return GlobeConfig::Defaults();
  return GlobeConfig::FromSettingsRecord(w.Data(), w.Size()).value_or(GlobeConfig::Defaults());
}

std::unique_ptr<gfx::Texture> LoadPictureTexture(const std::string& name) {
  return LoadColorTexture(name.c_str(), 1, gfx::Format::R5G6B5);
}

}  // namespace globe
