#pragma once
// The playlist the player starts with, chosen from the music settings by their playlist mode.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "music/config/MusicConfig.h"

namespace music {

struct PlaylistSources {
  // The "*.mp3" files directly inside a directory (matched ignoring case, subdirectories not
  // entered), each as a full path; empty when the directory is missing.
  std::function<std::vector<std::string>(const std::string& directory)> listMp3Files;
  // 0..32767 per draw.
  std::function<int()> random;
};

// At most this many directory-list entries are looked at; a list that reaches it plays the file
// list instead.
constexpr int kMaxPlaylistDirectories = 5000;
// The candidates share one buffer of this many bytes (each name with its NUL, plus the closing
// empty string); names that do not fit are left out.
constexpr size_t kPlaylistBufferBytes = 1048576;

// The directory's "*.mp3" files sorted by name (a deterministic stand-in for the system's own
// order), as native paths.
std::vector<std::string> ListMp3Files(const std::string& directory);

// The real file system and the thread's generator (base::NextRandom).
PlaylistSources SystemPlaylistSources();

// The startup playlist for the settings, as native full paths in play order.
std::vector<std::string> BuildStartupPlaylist(const MusicConfig& config, const PlaylistSources& sources);

// Draws min(k, n) distinct indices of 0..n-1 in draw order: each draw takes position
// remaining * r / 32768 of the indices left and closes the gap.
std::vector<int> DrawDistinct(int n, int k, const std::function<int()>& random);

}  // namespace music
