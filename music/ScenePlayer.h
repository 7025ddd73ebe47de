#pragma once
// The process-wide music player of the scene: made once by the first scene root when the music
// settings enable it, it owns the engine playing the startup playlist and takes the transport
// commands of the panel's buttons and menu. Destroying it runs the engine's quit handshake.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "music/config/MusicConfig.h"
#include "music/player/MusicController.h"
#include "music/player/MusicStatus.h"
#include "scene/MusicCommands.h"
#include "scene/ScenePart.h"

class CSettings;

namespace music {

class ScenePlayer : public SceneProcessObject, public MusicCommands {
 public:
  // Shows the open-file chooser owned by a window; returns the chosen files as full paths
  // (empty when the user cancels).
  using FileChooser = std::function<std::vector<std::string>(os::WindowHandle owner)>;

  // Starts playing `playlist` at once.
  ScenePlayer(const MusicConfig& config, const std::vector<std::string>& playlist);
  ~ScenePlayer() override;
  ScenePlayer(const ScenePlayer&) = delete;
  ScenePlayer& operator=(const ScenePlayer&) = delete;

  MusicCommands* Commands() override { return this; }

  // The settings the player was made from.
  const MusicConfig& Config() const { return config_; }
  // The "Spectrum analyzer" switch: the panel draws its bars only when it is on.
  bool SpectrumEnabled() const { return config_.spectrumDisplay != 0; }
  // The playlist the engine started with.
  const std::vector<std::string>& StartupPlaylist() const { return playlist_; }
  // Copies the engine's status block into *copy (only the elapsed fields while the track and
  // playlist are unchanged).
  void CopyStatus(MusicStatus* copy) const { controller_->GetStatus(copy); }

  // OpenFiles asks this chooser (the panel sets it from the window layer it is given); without
  // one, OpenFiles does nothing. The chooser must stay valid while it is set.
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // MusicCommands: each only posts an event to the engine.
  void Previous() override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  void Next() override;
  void OpenFiles(os::WindowHandle window) override;

 private:
  // The engine's command line: only the program name (no playlist or interface options).
  static std::vector<std::string> Arguments();

  MusicConfig config_;
  std::vector<std::string> playlist_;
  FileChooser chooser_;
  std::unique_ptr<MusicController> controller_;
};

// The scene root's music-player factory: reads the music record from the settings and, when it
// can be read and enables the player, builds the startup playlist and starts playing it. Null
// otherwise.
std::unique_ptr<SceneProcessObject> MakeScenePlayer(CSettings& settings);

}  // namespace music
