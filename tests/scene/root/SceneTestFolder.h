#pragma once
// What scene-root tests start from: a private startup folder as the current directory, an
// in-memory registry, and a 1000 x 600 recording device.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/StartupDirectory.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/Registry.h"

namespace scenetest {

// Makes and enters a new folder under the temporary folder; the caller removes it.
inline std::filesystem::path EnterStartupFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  base::SetStartupDirectory(dir.string());
  std::filesystem::current_path(dir);
  os::SetRegistryBackend(os::CreateMemoryRegistry());
  return dir;
}

inline std::unique_ptr<gfx::RecordingDevice> MakeSceneDevice() {
  gfx::PresentParameters params;
  params.backBufferWidth = 1000;
  params.backBufferHeight = 600;
  gfx::DeviceCaps caps;
  caps.maxTextureWidth = caps.maxTextureHeight = 2048;
  return std::make_unique<gfx::RecordingDevice>(params, caps, 32u << 20,
                                                gfx::DisplayMode{1000, 600, 60, gfx::Format::X8R8G8B8});
}

}  // namespace scenetest
