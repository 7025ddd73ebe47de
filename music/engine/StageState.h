#pragma once
// Flags and semaphores shared by the three pipeline stages.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "music/engine/EngineEvent.h"
#include "music/engine/Semaphore.h"

namespace music {

struct EngineContext;

class StageState {
 public:
  StageState(EngineContext* context, EventTarget* target) : context_(context), target_(target) {}
  virtual ~StageState() = default;

  // Pause: the thread notices at its next unit of work. Resume releases the pause semaphore.
  virtual void Pause() {
    paused_ = true;
    startSem_.Release();
  }
  virtual void Resume() {
    paused_ = false;
    pauseSem_.Release();
  }
  void Wake() { startSem_.Release(); }

  // After pause: waits until the stage's thread is parked (or gone), so that its buffers can be
  // changed under it. False when it did not get there in time.
  bool WaitUntilParked(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(parkMutex_);
    return parkChanged_.wait_for(lock, timeout, [this] { return parked_ || stopped_ || exit_; });
  }

  void SetTarget(EventTarget* target) { target_ = target; }
  void SetPipelineId(uint64_t id) { pipeline_ = id; }
  bool Exiting() const { return exit_; }
  bool Paused() const { return paused_; }

 protected:
  // Sends an event to the player, stamped with the pipeline.
  void Post(std::unique_ptr<EngineEvent> event) {
    if (!target_) return;
    event->pipeline = pipeline_;
    target_->AcceptEvent(std::move(event));
  }
  // Codes 28 (with the text) and 77: the player skips the track.
  void ReportError(const std::string& text) {
    Post(std::make_unique<TextEvent>(kEvent_ErrorText, text));
    Post(std::make_unique<EngineEvent>(kEvent_ErrorSkip));
  }
  void ReportStatus(const std::string& text) { Post(std::make_unique<TextEvent>(kEvent_StatusText, text)); }
  // The stage's thread waits here while paused, at a point where it holds no buffer open.
  void ParkWhilePaused() {
    SetParked(true);
    while (paused_ && !exit_) pauseSem_.Acquire();
    SetParked(false);
  }
  // Called by the stage's thread as it ends.
  void MarkStopped() {
    {
      std::lock_guard<std::mutex> lock(parkMutex_);
      stopped_ = true;
    }
    parkChanged_.notify_all();
  }
  // Sets exit and releases both semaphores so that a waiting thread returns.
  void SignalExit() {
    exit_ = true;
    startSem_.Release();
    pauseSem_.Release();
  }

  EngineContext* context_;
  EventTarget* target_;
  uint64_t pipeline_ = 0;
  std::atomic<bool> exit_{false};
  std::atomic<bool> paused_{false};
  Semaphore startSem_{0};
  Semaphore pauseSem_{0};
  std::mutex stageMutex_;

 private:
  void SetParked(bool parked) {
    {
      std::lock_guard<std::mutex> lock(parkMutex_);
      parked_ = parked;
    }
    parkChanged_.notify_all();
  }

  std::mutex parkMutex_;
  std::condition_variable parkChanged_;
  bool parked_ = false;
  bool stopped_ = false;
};

}  // namespace music
