// The sound layer over SDL2 audio. A secondary buffer is a looping ring in memory; SDL's audio
// thread pulls from it at the play position through the device callback.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio/DirectSound.h"

namespace audio {
namespace {

// One process-wide lock for starting and stopping the audio subsystem, listing devices and opening
// or closing them. The mutex is deliberately leaked, so code running at exit can still take it.
std::mutex& SdlMutex() {
  static std::mutex& m = *new std::mutex;
  return m;
}

// Reference-counted start of SDL's audio subsystem.
bool AcquireAudio() {
  std::lock_guard<std::mutex> lock(SdlMutex());
  // SDL must not install its own signal handlers in a process that has a GUI toolkit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veldaris");
  // Each success adds a reference that one ReleaseAudio must give back; callers release nothing
  // after a failure.
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void ReleaseAudio() {
  std::lock_guard<std::mutex> lock(SdlMutex());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

using Clock = std::chrono::steady_clock;

// Stands in for the hardware mixer. It has no sample memory, so Lock, Unlock and seeking are
// refused, while Play, Stop and Restore succeed without effect.
class PrimaryBuffer final : public SoundBuffer {
 public:
  int32_t Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override {
    return DSERR_UNSUPPORTED;
  }
  int32_t Unlock(void*, uint32_t, void*, uint32_t) override { return DSERR_UNSUPPORTED; }
  int32_t Play(uint32_t) override { return DS_OK; }
  int32_t Stop() override { return DS_OK; }
  int32_t SetCurrentPosition(uint32_t) override { return DSERR_UNSUPPORTED; }
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    if (play) *play = 0;
    if (write) *write = 0;
    return DS_OK;
  }
  int32_t GetStatus(uint32_t* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    *status = 0;
    return DS_OK;
  }
  // SDL converts every stream to what the hardware takes, so the mixing format is recorded only.
  int32_t SetFormat(const WaveFormat& format) override {
    if (format.formatTag != WAVE_FORMAT_PCM || format.channels == 0 || format.samplesPerSec == 0)
      return DSERR_INVALIDPARAM;
    format_ = format;
    return DS_OK;
  }
  int32_t GetFormat(WaveFormat* format) override {
    if (!format) return DSERR_INVALIDPARAM;
    *format = format_;
    return DS_OK;
  }
  int32_t Restore() override { return DS_OK; }

 private:
  WaveFormat format_;
};

// Playback state is shared between the caller and SDL's audio thread under mutex_. The caller
// fills staging_, Unlock copies it to ring_, and fill() sends ring_ to the device while advancing
// readPos_.
class SecondaryBuffer final : public SoundBuffer {
 public:
  SecondaryBuffer(std::string device, bool hasDevice, const WaveFormat& format, uint32_t size)
      : deviceName_(std::move(device)), hasDevice_(hasDevice), format_(format), ring_(size), staging_(size) {}

  // Closing first stops the callback, which holds a raw pointer to this object and reads its
  // members.
  ~SecondaryBuffer() override { close(); }

  int32_t open() {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format_.samplesPerSec);
    want.format = format_.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format_.channels);
    // About 25 ms per device period: short enough for a precise play cursor.
    uint16_t samples = 256;
    while (samples * 2u <= format_.samplesPerSec / 40) samples = static_cast<uint16_t>(samples * 2);
    // The loop doubles while the result fits in a fortieth of a second. At 44100 Hz the limit is
    // 1102 frames, so 256 grows to 1024, about 23 ms.
    want.samples = samples;
    want.callback = &SecondaryBuffer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    std::lock_guard<std::mutex> lock(SdlMutex());
    // Passing 0 for allowed changes makes SDL convert to the hardware format, so the callback
    // receives exactly what was asked for and have needs no check. The device opens paused; Play
    // starts it.
    device_ = SDL_OpenAudioDevice(hasDevice_ ? deviceName_.c_str() : nullptr, 0, &want, &have, 0);
    return device_ ? DS_OK : DSERR_ALLOCATED;
  }

  int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
               uint32_t flags) override {
    const uint32_t size = static_cast<uint32_t>(ring_.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
      offset = 0;
      bytes = size;
    }
    // A region larger than the ring is refused, so it wraps at most once and two parts suffice.
    if (!part1 || !bytes1 || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // lost() takes mutex_ itself, and the mutex is not recursive, so this check must stay outside
    // the locked block below.
    if (lost()) return DSERR_BUFFERLOST;
    // In a 1000-byte ring, 300 bytes from offset 900 become 100 bytes at the end and 200 at the
    // start.
    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t second = bytes - first;
    if (second && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    {
      // The writer works on a copy; Unlock publishes it, so the device thread never reads a
      // region while it is being written.
      std::lock_guard<std::mutex> lock(mutex_);
      // Starting from the current contents means bytes the caller leaves untouched keep their old
      // sound when published.
      std::memcpy(staging_.data() + offset, ring_.data() + offset, first);
      if (second) std::memcpy(staging_.data(), ring_.data(), second);
    }
    *part1 = staging_.data() + offset;
    *bytes1 = first;
    if (part2) *part2 = second ? staging_.data() : nullptr;
    if (bytes2) *bytes2 = second;
    return DS_OK;
  }

  int32_t Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override {
    // The pointer's distance from the start of staging_ gives the offset in ring_, which works
    // because both have the same size. A null or empty part counts as done, as for a region that
    // did not wrap; a pointer outside staging_ is refused.
    const auto publish = [this](void* part, uint32_t bytes) -> bool {
      if (!part || !bytes) return true;
      uint8_t* p = static_cast<uint8_t*>(part);
      if (p < staging_.data() || p + bytes > staging_.data() + staging_.size()) return false;
      const size_t offset = static_cast<size_t>(p - staging_.data());
      std::memcpy(ring_.data() + offset, p, bytes);
      return true;
    };
    std::lock_guard<std::mutex> lock(mutex_);
    return publish(part1, bytes1) && publish(part2, bytes2) ? DS_OK : DSERR_INVALIDPARAM;
  }

  int32_t Play(uint32_t flags) override {
    if (!device_) return DSERR_BUFFERLOST;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set before the device is unpaused, otherwise the first callback could see a stopped buffer
      // and output silence. The position is kept, so Play resumes where Stop left off.
      playing_ = true;
      looping_ = (flags & DSBPLAY_LOOPING) != 0;
    }
    // Never called with mutex_ held: SDL holds its device lock while the callback takes mutex_.
    SDL_PauseAudioDevice(device_, 0);
    return DS_OK;
  }

  int32_t Stop() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      playing_ = false;
      // Clears the estimate of held bytes, so the reported play cursor equals readPos_ until the
      // next filled period.
      lastCallbackBytes_ = 0;
    }
    if (device_) SDL_PauseAudioDevice(device_, 1);
    return DS_OK;
  }

  int32_t SetCurrentPosition(uint32_t position) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (position >= ring_.size()) return DSERR_INVALIDPARAM;
    readPos_ = position;
    lastCallbackBytes_ = 0;
    return DS_OK;
  }

  // The write cursor is the next byte the callback will take; the play cursor lies behind it by
  // the part of the last period estimated to be still unheard.
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t size = static_cast<uint32_t>(ring_.size());
    // SDL does not report how much of the last period the device still holds; estimate it
    // from the time since the device asked for that period.
    uint32_t held = 0;
    if (playing_ && lastCallbackBytes_) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - lastCallback_).count();
      const double played = elapsed * format_.avgBytesPerSec;
      if (played < lastCallbackBytes_) held = lastCallbackBytes_ - static_cast<uint32_t>(played);
      // Rounds down to whole frames. With 4096 bytes taken at 176400 bytes per second, 5 ms plays
      // 882, leaving 3214, which becomes 3212 for 4-byte frames.
      held -= held % format_.blockAlign;
    }
    // Adding size lets the cursor wrap backwards: in an 8000-byte ring, readPos_ 1000 with 3212
    // held gives 5788.
    if (play) *play = (readPos_ + size - held) % size;
    if (write) *write = readPos_;
    return DS_OK;
  }

  int32_t GetStatus(uint32_t* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mutex_);
    *status = (playing_ ? uint32_t(DSBSTATUS_PLAYING) : 0u) | (playing_ && looping_ ? uint32_t(DSBSTATUS_LOOPING) : 0u);
    if (lostLocked()) *status |= DSBSTATUS_BUFFERLOST;
    return DS_OK;
  }

  int32_t SetFormat(const WaveFormat&) override { return DSERR_UNSUPPORTED; }
  int32_t GetFormat(WaveFormat* format) override {
    if (!format) return DSERR_INVALIDPARAM;
    *format = format_;
    return DS_OK;
  }

  // A device that went away (unplugged, sound server restarted) is opened again.
  int32_t Restore() override {
    if (!lost()) return DS_OK;
    close();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The reopened device starts paused, so the caller must call Play again. The ring's contents
      // and readPos_ survive.
      playing_ = false;
      lastCallbackBytes_ = 0;
    }
    return open();
  }

 private:
  bool lost() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lostLocked();
  }
  // Requires mutex_ to be held. A zero device_ also counts as lost, so a Restore whose open failed
  // can be tried again.
  bool lostLocked() const { return !device_ || SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

  void close() {
    SDL_AudioDeviceID device;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The handle is taken out under mutex_, but the device is closed after releasing it: closing
      // waits for the audio thread, whose callback may itself be waiting for mutex_.
      device = device_;
      device_ = 0;
    }
    if (device) {
      std::lock_guard<std::mutex> lock(SdlMutex());
      SDL_CloseAudioDevice(device);
    }
  }

  static void Callback(void* userdata, Uint8* stream, int len) {
    static_cast<SecondaryBuffer*>(userdata)->fill(stream, static_cast<uint32_t>(len));
  }

  void fill(uint8_t* out, uint32_t len) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t silence = format_.bitsPerSample == 8 ? 0x80 : 0;
    // A callback may still run between Stop clearing the flag and the device pausing; it must not
    // move readPos_.
    if (!playing_) {
      std::memset(out, silence, len);
      return;
    }
    const uint32_t size = static_cast<uint32_t>(ring_.size());
    uint32_t done = 0;
    while (done < len) {
      // Copies up to the ring's end, then continues from its start, so a request longer than a
      // looping ring repeats it.
      const uint32_t n = std::min(len - done, size - readPos_);
      std::memcpy(out + done, ring_.data() + readPos_, n);
      done += n;
      readPos_ = (readPos_ + n) % size;
      // Position 0 after a copy means the end was reached. Without looping, the rest of the period
      // is silence and a later Play starts from the beginning.
      if (readPos_ == 0 && !looping_) {
        std::memset(out + done, silence, len - done);
        playing_ = false;
        break;
      }
    }
    lastCallbackBytes_ = len;
    lastCallback_ = Clock::now();
  }

  std::string deviceName_;
  bool hasDevice_;
  WaveFormat format_;
  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  std::vector<uint8_t> ring_;
  std::vector<uint8_t> staging_;
  uint32_t readPos_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  uint32_t lastCallbackBytes_ = 0;
  Clock::time_point lastCallback_{};
};

class SdlDirectSound final : public DirectSound {
 public:
  SdlDirectSound(std::string device, bool hasDevice) : deviceName_(std::move(device)), hasDevice_(hasDevice) {}
  // Gives back the reference taken in CreateDirectSound.
  ~SdlDirectSound() override { ReleaseAudio(); }

  // There is no per-window audio focus here; the level is remembered only.
  int32_t SetCooperativeLevel(uintptr_t window, int32_t level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    window_ = window;
    level_ = level;
    return DS_OK;
  }

  int32_t CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* out) override {
    if (!out) return DSERR_INVALIDPARAM;
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
      // level_ starts at 0, so SetCooperativeLevel must come first.
      if (level_ < DSSCL_PRIORITY) return DSERR_INVALIDPARAM;
      *out = std::make_unique<PrimaryBuffer>();
      return DS_OK;
    }
    const WaveFormat* f = desc.format;
    // Sizes must be whole frames, which the cursor arithmetic relies on: 16-bit stereo needs a
    // blockAlign of 2 * 16 / 8 = 4.
    if (!f || f->formatTag != WAVE_FORMAT_PCM || (f->bitsPerSample != 8 && f->bitsPerSample != 16) || f->channels < 1 ||
        f->channels > 2 || f->samplesPerSec < 1000 || f->samplesPerSec > 192000 ||
        f->blockAlign != f->channels * f->bitsPerSample / 8 || desc.bufferBytes < f->blockAlign ||
        desc.bufferBytes % f->blockAlign != 0)
      return DSERR_INVALIDPARAM;
    auto buffer = std::make_unique<SecondaryBuffer>(deviceName_, hasDevice_, *f, desc.bufferBytes);
    const int32_t r = buffer->open();
    // On failure *out is left untouched and the new buffer is destroyed.
    if (!Succeeded(r)) return r;
    *out = std::move(buffer);
    return DS_OK;
  }

 private:
  std::string deviceName_;
  bool hasDevice_;
  uintptr_t window_ = 0;
  int32_t level_ = 0;
};

}  // namespace

bool EnumerateDevices(const std::function<bool(const DeviceDescription&)>& callback) {
  if (!AcquireAudio()) return false;
  std::vector<DeviceDescription> devices;
  {
    std::lock_guard<std::mutex> lock(SdlMutex());
    // Must precede SDL_GetAudioDeviceName, whose indices refer to the list this call builds.
    const int count = SDL_GetNumAudioDevices(0);
    const char* driver = SDL_GetCurrentAudioDriver();
    // -1: the system cannot list its devices, but a default one exists.
    if (count != 0) devices.push_back({false, {}, "Primary Sound Driver", driver ? driver : ""});
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      // SDL's name doubles as the guid, because opening a device selects it by name.
      if (name) devices.push_back({true, name, name, driver ? driver : ""});
    }
  }
  ReleaseAudio();
  // Callbacks run after the lock is released, so one may call CreateDirectSound without
  // deadlocking.
  for (const auto& d : devices)
    if (!callback(d)) break;
  return true;
}

void ReleaseThreadResources() { SDL_TLSCleanup(); }

int32_t CreateDirectSound(const DeviceDescription* device, std::unique_ptr<DirectSound>* out) {
  if (!out) return DSERR_INVALIDPARAM;
  if (!AcquireAudio()) return DSERR_NODRIVER;
  const bool named = device && device->hasGuid;
  *out = std::make_unique<SdlDirectSound>(named ? device->guid : std::string(), named);
  return DS_OK;
}

}  // namespace audio
