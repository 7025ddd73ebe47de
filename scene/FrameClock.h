#pragma once
// Frame timing from the millisecond clock: seconds per frame and a once-a-second fps figure.
#include <cstdint>

class CFrameClock {
 public:
  using NowFn = uint32_t (*)();
  // `now` is the millisecond clock (the system's by default; tests pass their own).
  explicit CFrameClock(NowFn now = nullptr);

  // Seconds since the previous tick.
  float Tick();

  float FramesPerSecond() const { return fps_; }

 private:
  NowFn now_;
  uint32_t creationTime_;
  uint32_t previousTick_;
  uint32_t frameMs_ = 0;
  uint32_t framesSinceFps_ = 0;
  uint32_t lastFpsTime_ = 0;  // 0, so the first tick always updates the fps
  float fps_ = 0.0f;
  float frameSeconds_ = 0.0f;
};

// The process-wide clock owned by the scene root (null when no scene root exists).
CFrameClock* FrameClock();
void SetFrameClock(CFrameClock* clock);
