#pragma once
// The engine's service thread: an event queue, the player state, the playlist and the
// per-track pipeline of three stages.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/engine/EngineEvent.h"
#include "music/engine/EngineThread.h"
#include "music/engine/Semaphore.h"
#include "music/player/PlaylistManager.h"
#include "music/stages/SoundHandoff.h"

namespace music {

struct EngineContext;
class PMO;
class LMC;

class Player : public EventTarget {
 public:
  enum State { kPaused = 1, kPlaying = 2, kStopped = 3 };

  Player(EngineContext* context, Semaphore* done);
  ~Player() override;

  int AcceptEvent(std::unique_ptr<EngineEvent> event) override;
  void SetArguments(const std::vector<std::string>& args);
  void SetPlaylistAndRun(const std::vector<std::string>& playlist, EventListener* listener);
  void ReplacePlaylist(const std::vector<std::string>& playlist);

  PlaylistManager& Playlist() { return *playlist_; }
  // State as last set by the service thread (for observers).
  int CurrentState() const { return state_.load(); }
  bool HasPipeline() const { return pipelineAlive_.load(); }
  // Where the usage text goes (standard output by default).
  void SetUsageStream(std::FILE* stream) { usageStream_ = stream; }

 private:
  void ServiceLoop();
  // Returns true when the service thread is finished.
  bool ServiceEvent(std::unique_ptr<EngineEvent> event);
  bool SetState(State s);
  void Notify(int code);
  void SendToListeners(const EngineEvent& event);
  bool BuildPipeline();
  void DestroyPipeline();
  void StartPipeline();
  void PausePipeline();
  void PrintUsage(const std::string& argv0);
  void PostCode(int code) { AcceptEvent(std::make_unique<EngineEvent>(code)); }

  EngineContext* context_;
  Semaphore* done_;
  std::unique_ptr<PlaylistManager> playlist_;

  std::mutex queueMutex_;
  std::deque<std::unique_ptr<EngineEvent>> queue_;
  Semaphore queueSem_{0};

  std::mutex listenerMutex_;
  std::vector<EventListener*> listeners_;

  std::unique_ptr<PMO> pipeline_;
  // Where an ended track's sound waits for the next; dropped after the pipeline (destructor).
  std::unique_ptr<SoundHandoff> handoff_;
  LMC* decoder_ = nullptr;
  uint64_t pipelineId_ = 0;
  uint64_t retiredId_ = 0;
  int errorRun_ = 0;  // error skips in a row
  std::atomic<bool> pipelineAlive_{false};
  std::atomic<int> state_{kStopped};
  bool quitting_ = false;
  int pendingAcks_ = 0;
  bool autoplay_ = true;
  bool usagePrinted_ = false;
  std::FILE* usageStream_ = stdout;
  std::vector<std::string> uiNames_;
  EngineThread thread_;
};

}  // namespace music
