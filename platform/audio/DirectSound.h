#pragma once
// A sound output layer shaped like the operations the music engine uses: device enumeration,
// a device object with a cooperative level, a primary buffer whose format can be set, and
// looping secondary buffers written through lock/unlock and read by the device at a play
// cursor. Implemented over SDL2 audio (the only place that includes SDL).
//
// How it behaves on this system:
// - Devices are SDL's output devices, the default device first (no GUID). A system with no
//   output device lists none; a system where no audio driver starts fails the enumeration.
// - The cooperative level is recorded only (there is no per-window audio focus); creating the
//   primary buffer still needs the priority level. The primary buffer's format is recorded
//   only: each secondary buffer opens its own SDL device at its own format and SDL converts
//   to whatever the hardware takes.
// - Lock hands out a copy of the region; Unlock publishes it under the buffer's lock, so the
//   device thread never reads a region while it is being written.
// - The play cursor is what the device callback has taken minus an estimate of what its last
//   period still holds; latency inside a sound server is not visible through SDL.
// - Stop pauses the device: the period already handed to SDL (about 25 ms) still plays.
// - "Lost" means SDL reports the device stopped (unplugged, server gone); Restore reopens it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace audio {

// Result codes (HRESULT-like: 0 success, negative failure).
enum : int32_t {
  DS_OK = 0,
  DSERR_GENERIC = -1,
  DSERR_INVALIDPARAM = -2,
  DSERR_BUFFERLOST = -3,
  DSERR_NODRIVER = -4,
  DSERR_ALLOCATED = -5,
  DSERR_UNSUPPORTED = -6,
};
inline bool Succeeded(int32_t r) { return r >= 0; }

enum CooperativeLevel : int32_t { DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4 };

enum BufferFlags : uint32_t {
  DSBCAPS_PRIMARYBUFFER = 0x1,
  DSBCAPS_CTRLFREQUENCY = 0x20,
  DSBCAPS_CTRLPAN = 0x40,
  DSBCAPS_CTRLVOLUME = 0x80,
  DSBCAPS_GETCURRENTPOSITION2 = 0x10000,
  DSBCAPS_GLOBALFOCUS = 0x8000,
};
enum PlayFlags : uint32_t { DSBPLAY_LOOPING = 0x1 };
enum LockFlags : uint32_t { DSBLOCK_ENTIREBUFFER = 0x2 };
enum StatusFlags : uint32_t { DSBSTATUS_PLAYING = 0x1, DSBSTATUS_BUFFERLOST = 0x2, DSBSTATUS_LOOPING = 0x4 };

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
  uint16_t formatTag = WAVE_FORMAT_PCM;
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t avgBytesPerSec = 176400;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
};

struct BufferDesc {
  uint32_t flags = 0;
  uint32_t bufferBytes = 0;  // 0 for the primary buffer
  const WaveFormat* format = nullptr;
};

struct DeviceDescription {
  bool hasGuid = false;  // false: the default device
  std::string guid;      // device identity (the system's device name)
  std::string description;
  std::string module;
};

class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  // Grants up to two parts (the second when the region wraps). Write the data, then Unlock
  // with the same pointers and the byte counts actually written.
  virtual int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                       uint32_t flags) = 0;
  virtual int32_t Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;
  virtual int32_t Play(uint32_t flags) = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t SetCurrentPosition(uint32_t position) = 0;
  // play: what the listener hears now; write: where it is safe to write from.
  virtual int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  virtual int32_t GetStatus(uint32_t* status) = 0;
  virtual int32_t SetFormat(const WaveFormat& format) = 0;
  virtual int32_t GetFormat(WaveFormat* format) = 0;
  virtual int32_t Restore() = 0;
};

class DirectSound {
 public:
  virtual ~DirectSound() = default;
  virtual int32_t SetCooperativeLevel(uintptr_t window, int32_t level) = 0;
  virtual int32_t CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* out) = 0;
};

// Calls back for each output device, the default device (no GUID) first; the callback returns
// false to stop. With no device at all nothing is called back. Returns false when the audio
// system cannot be started.
bool EnumerateDevices(const std::function<bool(const DeviceDescription&)>& callback);

// Frees what the sound system keeps for the calling thread (its error text). Threads that
// used this layer call it before they end; SDL only does so for threads it created itself.
void ReleaseThreadResources();

// device: nullptr (or one without a GUID) for the default device.
int32_t CreateDirectSound(const DeviceDescription* device, std::unique_ptr<DirectSound>* out);

}  // namespace audio
