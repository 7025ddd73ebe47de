#pragma once
// The music engine as the scene sees it: created with a playlist, it plays in the background;
// transport commands only post events; the status block is copied under a lock.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/engine/EngineContext.h"
#include "music/engine/EngineEvent.h"
#include "music/engine/Semaphore.h"
#include "music/player/MusicStatus.h"

namespace music {

class MusicPreferences;
class EngineLog;
class Player;

class MusicController : public EventListener {
 public:
  // Sees every event the controller receives, on the engine's service thread (tools, tests).
  using Observer = std::function<void(const EngineEvent&)>;

  // playlist: full paths. args: the process's command line (argument 0 is the program).
  MusicController(const std::vector<std::string>& playlist, const std::vector<std::string>& args,
                  Observer observer = {});
  // The stored playlist form: NUL-terminated paths ended by an empty string.
  MusicController(const char* multiString, const std::vector<std::string>& args);
  // Runs the quit handshake, then frees the engine.
  ~MusicController() override;
  MusicController(const MusicController&) = delete;
  MusicController& operator=(const MusicController&) = delete;

  void Stop();
  void Play();
  void Pause();
  void Next();
  void Previous();
  // Replaces the playlist with the chosen files and plays them (the caller shows the dialog).
  void OpenFiles(const std::vector<std::string>& paths);
  // Copies the status; only the elapsed fields while playlist length, frame count, track
  // number and title match.
  void GetStatus(MusicStatus* copy) const;
  void Wait() { done_.Acquire(); }
  void Release() { done_.Release(); }

  void OnEvent(const EngineEvent& event) override;

  Player& GetPlayer() { return *player_; }
  EngineLog& Log() { return *log_; }

  // Splits a multi-string into its paths.
  static std::vector<std::string> SplitMultiString(const char* multiString);
  // The open-file dialog's result: one path, or a directory followed by names.
  static std::vector<std::string> PathsFromSelection(const std::vector<std::string>& selection);

 private:
  std::unique_ptr<MusicPreferences> prefs_;
  std::unique_ptr<EngineLog> log_;
  EngineContext context_;
  Semaphore done_{0};
  std::unique_ptr<Player> player_;
  Observer observer_;
  mutable std::mutex statusMutex_;
  MusicStatus status_;
};

}  // namespace music
