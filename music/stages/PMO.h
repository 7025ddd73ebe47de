#pragma once
// Output stage and pipeline head: plays the decoded PCM through a looping device buffer of 32
// decoded frames, acts on the in-band events, and reports the elapsed time.
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/buffers/EventBuffer.h"
#include "music/engine/EngineThread.h"
#include "music/engine/StageState.h"
#include "platform/audio/DirectSound.h"

namespace music {

class PMI;
class LMC;

class PMO : public StageState {
 public:
  static constexpr uint32_t kBufferBlocks = 32;
  static constexpr uint32_t kHighBlocks = 31;
  static constexpr uint32_t kStartBlocks = 3;
  static constexpr uint32_t kSilenceBlocks = 4;
  static constexpr uint32_t kLowBlocks = 1;
  // How much of a track that ends by itself is left playing when the next one is started.
  static constexpr uint32_t kHandoffLeadMs = 300;

  PMO(EngineContext* context, EventTarget* target);
  ~PMO() override;

  // The stages below; the head owns and destroys them.
  void SetInput(std::unique_ptr<PMI> input);
  void SetDecoder(std::unique_ptr<LMC> decoder);
  PMI* Input() const { return input_.get(); }
  LMC* Decoder() const { return decoder_.get(); }

  // Gives the URL to the input and lets input and decoder prepare. First non-zero result.
  int SetSource(const std::string& url);

  void Pause() override;
  void Resume() override;
  void Reset(bool flag);
  // No mixer control exists (see construction): -1 and no effect.
  int GetVolume() const;
  void SetVolume(int percent);
  int Seek(int32_t frame);

 private:
  struct Device {
    audio::DeviceDescription description;
    std::unique_ptr<audio::DirectSound> sound;
    std::atomic<bool> primaryFormatSet{false};
  };

  void Run();
  int Initialise(const OutputFormat& format);
  void ResetDeviceBufferLocked();
  void ResetDeviceBuffer();
  int UpdateState(uint32_t* queued);
  int WriteBlock();
  int WriteToDevice(const uint8_t* data, uint32_t bytes);
  void TimeInfo(int32_t frame);
  // After the end of the stream: plays what is left, then waits until the device has played
  // it. Returns true when done.
  bool DrainStep();
  // Hands the playing buffer to the next track (see SoundHandoff); false without a handoff.
  bool ParkSound();
  void DrainTime(uint32_t advance);
  void LogOutput(const char* text);

  std::unique_ptr<PMI> input_;
  std::unique_ptr<LMC> decoder_;
  EventBuffer* eventBuffer_ = nullptr;

  std::vector<std::unique_ptr<Device>> devices_;
  bool enumerationFailed_ = false;
  uintptr_t window_ = 0;
  std::unique_ptr<audio::SoundBuffer> primary_;
  std::unique_ptr<audio::SoundBuffer> secondary_;
  // The sound system of a buffer taken over from the track before (kept open while it plays).
  std::unique_ptr<audio::DirectSound> adopted_;
  // Bytes of the track before still to play when the buffer was taken over: not this track's
  // elapsed time.
  uint64_t tailBytes_ = 0;
  audio::WaveFormat waveFormat_{};

  uint32_t blockSize_ = 0;
  int32_t sampleRate_ = 0;
  uint32_t bytesPerSampleFrame_ = 0;
  int32_t samplesPerFrame_ = 0;
  uint32_t bufferSize_ = 0;

  // Guarded by deviceMutex_ (shared with pause, resume and reset on the player thread).
  std::mutex deviceMutex_;
  uint32_t writeOffset_ = 0;
  uint32_t lastPlay_ = 0;
  int state_ = -1;
  bool playRequested_ = true;
  bool stopped_ = true;

  // Guarded by stateMutex_ (worker thread).
  std::mutex stateMutex_;
  uint64_t playedBytes_ = 0;
  int32_t lastFrame_ = -1;
  uint32_t queued_ = 0;

  std::atomic<bool> initialised_{false};
  bool endOfStream_ = false;
  bool guardWritten_ = false;
  bool parkRefused_ = false;
  uint32_t dataEnd_ = 0;
  uint32_t lastRemaining_ = UINT32_MAX;
  int stalledPolls_ = 0;
  int32_t lastDrainSecond_ = -1;
  // Bytes of the next block to play when it is a partial one, else -1.
  int32_t partialBytes_ = -1;
  bool mixerOpen_ = false;
  time_t lastReport_ = 0;
  EngineThread thread_;
};

}  // namespace music
