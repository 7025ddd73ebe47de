/*
 * Turns the music settings into the list of paths to play. The mode is settled first, then the
 * directories it calls for are picked, and their mp3 files, the file list or both are offered as
 * candidates until the buffer budget is spent. Last, the maximum cuts the candidates down, either
 * by random draw or from the front. File listing and random numbers come in through
 * PlaylistSources, so the selection itself depends on neither the disk nor a particular generator.
 */
#include "music/config/StartupPlaylist.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/base/Random.h"
#include "platform/os/System.h"

namespace music {

namespace {

// Setting bit 0x20 folds ASCII capitals to small letters, so ".MP3" and ".mp3" both match; the dot
// and the 3 are compared as they are.
bool EndsWithMp3(const std::string& name) {
  if (name.size() < 4) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'm' && (ext[2] | 0x20) == 'p' && ext[3] == '3';
}

}  // namespace

std::vector<std::string> ListMp3Files(const std::string& directory) {
  namespace fs = std::filesystem;
  const std::string native = os::NativePath(directory);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so an entry whose type cannot be read is skipped without ending the
    // walk. An error in ec does end it, and the names found so far are kept.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (EndsWithMp3(name)) names.push_back(std::move(name));
  }
  // Directory iteration has no defined order. The comparison is by character code, so "B.mp3"
  // comes before "a.mp3".
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  paths.reserve(names.size());
  const std::string prefix = native.empty() || native.back() == '/' ? native : native + "/";
  for (const std::string& name : names) paths.push_back(prefix + name);
  return paths;
}

PlaylistSources SystemPlaylistSources() { return {ListMp3Files, base::NextRandom}; }

std::vector<int> DrawDistinct(int n, int k, const std::function<int()>& random) {
  std::vector<int> left(std::max(n, 0));
  for (int i = 0; i < n; ++i) left[i] = i;
  k = std::clamp(k, 0, std::max(n, 0));
  std::vector<int> drawn;
  drawn.reserve(k);
  for (int i = 0; i < k; ++i) {
    const int remaining = static_cast<int>(left.size());
    // The 15-bit mask keeps r below 32768 and therefore p below remaining; the 64-bit product
    // avoids overflow on long lists. With n = 5 and r = 16384, p is 2 and index 2 is drawn; 0, 1,
    // 3, 4 are left, and r = 32767 then gives p = 3, index 4.
    const int p = static_cast<int>(int64_t(remaining) * (random() & 0x7FFF) / 32768);
    drawn.push_back(left[p]);
    left.erase(left.begin() + p);
  }
  return drawn;
}

std::vector<std::string> BuildStartupPlaylist(const MusicConfig& config, const PlaylistSources& sources) {
  int mode = config.playlistMode;
  // The mask gives 0..7 and the addition 1..8, so the draw cannot yield kRandom again.
  if (mode == int(PlaylistMode::kRandom)) mode = (sources.random() & 7) + 1;

  std::vector<std::string> directories;
  for (int i = 0; i < config.directories.Count() && i < kMaxPlaylistDirectories; ++i)
    directories.push_back(os::NativePath(config.directories.At(i)));
  const int n = static_cast<int>(directories.size());
  if (n == 0 || n == kMaxPlaylistDirectories) mode = int(PlaylistMode::kFileList);

  std::vector<int> chosen;
  if (mode == int(PlaylistMode::kSelectedDirectories)) {
    // Indices beyond the directories taken above are dropped, as a stored selection may be longer
    // than the list.
    for (int index : config.SelectedDirectories())
      if (index < n) chosen.push_back(index);
  } else if (mode >= int(PlaylistMode::kOneRandomDirectory) && mode <= int(PlaylistMode::kAllFilesRandomly)) {
    // Modes 3 to 7 ask for 1 to 5 directories, and DrawDistinct lowers that when fewer exist. Mode
    // 8 takes all n, in drawn order.
    const int k = mode == int(PlaylistMode::kAllFilesRandomly) ? n : mode - 2;
    chosen = DrawDistinct(n, k, sources.random);
  }

  // Candidates, each costing its length and a NUL of the shared buffer; one byte stays for the
  // closing empty string.
  std::vector<std::string> candidates;
  size_t used = 1;
  auto offer = [&](std::string path) {
    // A path that does not fit is passed over, but a shorter one offered later can still be taken.
    if (path.empty() || used + path.size() + 1 > kPlaylistBufferBytes) return;
    used += path.size() + 1;
    candidates.push_back(std::move(path));
  };
  for (int index : chosen)
    for (std::string& path : sources.listMp3Files(directories[index])) offer(std::move(path));
  // Modes outside 0..8 (a damaged record) play the file list like mode 1.
  const bool withFileList = mode == int(PlaylistMode::kFileList) || mode == int(PlaylistMode::kAllFilesRandomly) ||
                            mode < 0 || mode >= kPlaylistModeCount;
  if (withFileList)
    for (int i = 0; i < config.files.Count(); ++i) offer(os::NativePath(config.files.At(i)));

  const int count = static_cast<int>(candidates.size());
  // A maximum of zero or less gives an empty playlist.
  const int keep = std::clamp(config.maximumFiles, 0, count);
  std::vector<std::string> playlist;
  playlist.reserve(keep);
  if (config.randomize) {
    // The indices are distinct, so no candidate is moved from twice.
    for (int index : DrawDistinct(count, keep, sources.random)) playlist.push_back(std::move(candidates[index]));
  } else {
    // Without randomising the earliest candidates win; in mode 8 the file list therefore gets only
    // the places the directories' files leave free.
    for (int i = 0; i < keep; ++i) playlist.push_back(std::move(candidates[i]));
  }
  return playlist;
}

}  // namespace music
