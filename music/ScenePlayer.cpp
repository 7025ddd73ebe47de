/*
 * Forwards the panel's transport commands to the controller that runs the engine, and builds the
 * player from the settings. A chooser that returns no paths sends nothing to the controller.
 */
#include "music/ScenePlayer.h"

#include "music/config/StartupPlaylist.h"
#include "resources/Settings.h"

namespace music {

// controller_ is declared last in the class, so playlist_ is already filled when the controller is
// built from it; keep that member order.
ScenePlayer::ScenePlayer(const MusicConfig& config, const std::vector<std::string>& playlist)
    : config_(config), playlist_(playlist), controller_(std::make_unique<MusicController>(playlist_, Arguments())) {}

// The controller's destructor runs the engine's quit handshake before anything else here goes.
ScenePlayer::~ScenePlayer() { controller_.reset(); }

void ScenePlayer::Previous() { controller_->Previous(); }
void ScenePlayer::Play() { controller_->Play(); }
void ScenePlayer::Pause() { controller_->Pause(); }
void ScenePlayer::Stop() { controller_->Stop(); }
void ScenePlayer::Next() { controller_->Next(); }

void ScenePlayer::OpenFiles(os::WindowHandle window) {
  if (!chooser_) return;
  std::vector<std::string> paths = chooser_(window);
  if (!paths.empty()) controller_->OpenFiles(paths);
}

std::vector<std::string> ScenePlayer::Arguments() { return {"Veldaris"}; }

std::unique_ptr<SceneProcessObject> MakeScenePlayer(CSettings& settings) {
  SettingsPart* part = settings.Music();
  MusicConfig config;
  // The order matters: config is tested only after it was read, and an absent part stops the chain
  // first.
  if (!part || !ReadMusicConfig(*part, &config) || !config.playerEnabled) return nullptr;
  const std::vector<std::string> playlist = BuildStartupPlaylist(config, SystemPlaylistSources());
  return std::make_unique<ScenePlayer>(config, playlist);
}

}  // namespace music
