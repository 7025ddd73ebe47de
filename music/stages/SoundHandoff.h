#pragma once
// Gapless joins between tracks. A track that ends by itself leaves its device buffer playing
// its last blocks here instead of waiting for them; the next track's output stage takes the
// buffer over and writes on right behind them, so one track's last sample is followed by the
// next one's first. A buffer nobody takes is stopped as soon as its data has played (the
// silence written behind the data covers the moment until then).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio/DirectSound.h"

namespace music {

class SoundHandoff {
 public:
  struct Sound {
    std::unique_ptr<audio::DirectSound> owner;  // keeps the sound system open for the buffer
    std::unique_ptr<audio::SoundBuffer> buffer;
    audio::WaveFormat format{};
    uint32_t size = 0;      // bytes in the looping buffer
    uint32_t dataEnd = 0;   // where the track's data ends (silence follows)
    uint32_t lastPlay = 0;  // the play cursor when it was last read
  };

  SoundHandoff() = default;
  ~SoundHandoff();
  SoundHandoff(const SoundHandoff&) = delete;
  SoundHandoff& operator=(const SoundHandoff&) = delete;

  // Leaves a playing buffer whose data ends at sound.dataEnd.
  void Park(Sound sound);
  // The parked buffer when it plays this format at this size and its data has not run out; the
  // caller writes on at dataEnd. Without one of the same format, waits (up to a second) until
  // a parked buffer of another format has played, so that two devices never play at once.
  std::optional<Sound> Take(const audio::WaveFormat& format, uint32_t size);
  // Stops and drops a parked buffer at once (the user stopped the player).
  void Release();
  bool Parked() const;

 private:
  void Watch();
  // With mutex_ held: true when the parked data has played.
  bool PlayedLocked();
  // With mutex_ held: stops and closes the parked buffer, then forgets it.
  void DropLocked();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Sound> parked_;
  uint32_t lastRemaining_ = UINT32_MAX;
  bool quit_ = false;
  std::thread watcher_;
};

}  // namespace music
