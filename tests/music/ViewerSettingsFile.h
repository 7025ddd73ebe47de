#pragma once
// The settings file a viewer started by a test reads: the compiled-in globe settings with the
// given music settings.
#include <string>

#include "music/config/MusicConfig.h"

namespace musictest {

bool WriteViewerSettingsFile(const std::string& path, const music::MusicConfig& config);

}  // namespace musictest
