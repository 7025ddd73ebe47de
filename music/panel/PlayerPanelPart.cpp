// The panel as the scene root makes it: wired to the process's music player and to the host's
// window layer.
#include "music/ScenePlayer.h"
#include "music/config/AudioFolder.h"
#include "music/panel/PlayerPanel.h"
#include "widgets/CButtons.h"

namespace music {
namespace {

// The panel lends the player its window layer's file chooser while it lives; the player
// outlives every panel, so the loan ends with the panel.
class ScenePlayerPanel : public PlayerPanel {
 public:
  ScenePlayerPanel(const SceneContext& context, CButtons* manager, ScenePlayer* player)
      : PlayerPanel(context, manager, player && player->SpectrumEnabled(), PlayerOf(context, player)), player_(player) {
    os::WindowSystem* windows = context.host.windows;
    if (player_ && windows)
      player_->SetFileChooser(
          [windows](os::WindowHandle owner) { return windows->ChooseFilesToOpen(owner, AudioFileRequest()); });
  }
  ~ScenePlayerPanel() override {
    if (player_) player_->SetFileChooser({});
  }

 private:
  static Player PlayerOf(const SceneContext& context, ScenePlayer* player) {
    Player p;
    if (!player) return p;
    p.commands = context.musicCommands;
    p.status = [player](MusicStatus* copy) { player->CopyStatus(copy); };
    return p;
  }

  ScenePlayer* player_;
};

}  // namespace

os::OpenFileRequest AudioFileRequest() {
  os::OpenFileRequest request;
  request.title = "Open Audio File";
  request.filters = {{"MPEG Audio Streams (.mp1, .mp2, .mp3, .mpp)", "*.mp1;*.mp2;*.mp3;*.mpp"},
                     {"All Files (*.*)", "*.*"}};
  request.selectedFilter = 0;
  request.defaultExtension = "MP*";
  request.initialFolder = AudioChooserFolder();
  request.multipleSelection = true;
  return request;
}

std::unique_ptr<ScenePart> MakePlayerPanelPart(const SceneContext& context) {
  CButtons* manager = context.widgetManager;
  // The scene's music player is always made by MakeScenePlayer.
  auto* player = static_cast<ScenePlayer*>(context.musicPlayer);
  return std::make_unique<ScenePlayerPanel>(context, manager, player);
}

}  // namespace music
