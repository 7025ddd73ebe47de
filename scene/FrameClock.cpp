#include "scene/FrameClock.h"

#include "platform/os/System.h"

namespace {
CFrameClock* g_frameClock = nullptr;
}

CFrameClock::CFrameClock(NowFn now) : now_(now ? now : &os::TimeGetTimeMs) {
  creationTime_ = now_();
  previousTick_ = creationTime_;
}

float CFrameClock::Tick() {
  uint32_t now = now_();
  uint32_t sinceFps = now - lastFpsTime_;  // unsigned: survives the clock's wrap
  if (sinceFps > 999) {
    fps_ = float(framesSinceFps_ + 1) * 1000.0f / float(sinceFps);
    framesSinceFps_ = 0;
    lastFpsTime_ = now;
  } else {
    ++framesSinceFps_;
  }
  frameMs_ = now - previousTick_;
  previousTick_ = now;
  frameSeconds_ = float(frameMs_) * 0.001f;
  return frameSeconds_;
}

CFrameClock* FrameClock() { return g_frameClock; }
void SetFrameClock(CFrameClock* clock) { g_frameClock = clock; }
