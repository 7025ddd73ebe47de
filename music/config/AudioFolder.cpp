/*
 * Accepts the music folder only if it is a directory on disk; a failed check falls back to home
 * instead of throwing.
 */
#include "music/config/AudioFolder.h"

#include <filesystem>

namespace music {

std::string AudioChooserFolder(const os::EnvLookup& env) {
  std::error_code ec;
  const std::string music = os::UserMusicFolder(env);
  if (!music.empty() && std::filesystem::is_directory(music, ec)) return music;
  return os::HomeFolder(env);
}

}  // namespace music
