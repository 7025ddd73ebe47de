#include "music/stages/SoundHandoff.h"

#include <chrono>

namespace music {

SoundHandoff::~SoundHandoff() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  Release();
}

void SoundHandoff::Park(Sound sound) {
  std::lock_guard<std::mutex> lock(mutex_);
  DropLocked();
  parked_ = std::move(sound);
  lastRemaining_ = UINT32_MAX;
  if (!watcher_.joinable()) watcher_ = std::thread([this] { Watch(); });
  changed_.notify_all();
}

std::optional<SoundHandoff::Sound> SoundHandoff::Take(const audio::WaveFormat& format, uint32_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!parked_) return std::nullopt;
  const audio::WaveFormat& f = parked_->format;
  const bool same = f.channels == format.channels && f.samplesPerSec == format.samplesPerSec &&
                    f.bitsPerSample == format.bitsPerSample && parked_->size == size;
  if (same && !PlayedLocked()) {
    std::optional<Sound> taken = std::move(parked_);
    parked_.reset();
    changed_.notify_all();
    return taken;
  }
  changed_.wait_for(lock, std::chrono::seconds(1), [this] { return !parked_; });
  return std::nullopt;
}

void SoundHandoff::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  DropLocked();
}

void SoundHandoff::DropLocked() {
  if (!parked_) return;
  // Closed before anyone hears it is gone: a sound system may allow one open device only.
  if (parked_->buffer) parked_->buffer->Stop();
  parked_->buffer.reset();
  parked_.reset();
  changed_.notify_all();
}

bool SoundHandoff::Parked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parked_.has_value();
}

bool SoundHandoff::PlayedLocked() {
  Sound& s = *parked_;
  if (!s.buffer || s.size == 0) return true;
  uint32_t play = 0, write = 0;
  s.buffer->GetCurrentPosition(&play, &write);
  s.lastPlay = play;
  const uint32_t remaining = (s.dataEnd + s.size - play) % s.size;
  // The cursor past the end of the data shows as the distance growing again.
  const bool passed = lastRemaining_ != UINT32_MAX && remaining > lastRemaining_ + s.size / 2;
  lastRemaining_ = remaining;
  return remaining == 0 || passed;
}

void SoundHandoff::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    if (parked_ && PlayedLocked()) {
      DropLocked();
      continue;
    }
    // Often enough that no more than a few milliseconds of the silence behind the data play.
    changed_.wait_for(lock, std::chrono::milliseconds(parked_ ? 2 : 1000));
  }
}

}  // namespace music
