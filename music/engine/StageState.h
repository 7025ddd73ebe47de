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
  virtual void pause() {
    paused_ = true;
    startSem_.release();
  }
  virtual void resume() {
    paused_ = false;
    pauseSem_.release();
  }
  void wake() { startSem_.release(); }

  // After pause: waits until the stage's thread is parked (or gone), so that its buffers can be
  // changed under it. False when it did not get there in time.
  bool waitUntilParked(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(parkMutex_);
    return parkChanged_.wait_for(lock, timeout, [this] { return parked_ || stopped_ || exit_; });
  }

  void setTarget(EventTarget* target) { target_ = target; }
  void setPipelineId(uint64_t id) { pipeline_ = id; }
  bool exiting() const { return exit_; }
  bool paused() const { return paused_; }

 protected:
  // Sends an event to the player, stamped with the pipeline.
  void post(std::unique_ptr<EngineEvent> event) {
    if (!target_) return;
    event->pipeline = pipeline_;
    target_->acceptEvent(std::move(event));
  }
  // Codes 28 (with the text) and 77: the player skips the track.
  void reportError(const std::string& text) {
    post(std::make_unique<TextEvent>(kEvent_ErrorText, text));
    post(std::make_unique<EngineEvent>(kEvent_ErrorSkip));
  }
  void reportStatus(const std::string& text) { post(std::make_unique<TextEvent>(kEvent_StatusText, text)); }
  // The stage's thread waits here while paused, at a point where it holds no buffer open.
  void parkWhilePaused() {
    setParked(true);
    while (paused_ && !exit_) pauseSem_.acquire();
    setParked(false);
  }
  // Called by the stage's thread as it ends.
  void markStopped() {
    {
      std::lock_guard<std::mutex> lock(parkMutex_);
      stopped_ = true;
    }
    parkChanged_.notify_all();
  }
  // Sets exit and releases both semaphores so that a waiting thread returns.
  void signalExit() {
    exit_ = true;
    startSem_.release();
    pauseSem_.release();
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
  void setParked(bool parked) {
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
