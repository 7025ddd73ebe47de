/*
 * Plays the decoder's event buffer through a looping sound buffer and posts elapsed time, buffer
 * levels and the end of the track. The thread waits for a format event, on which Initialise
 * creates or adopts the sound buffer; it then handles the events due before each block and copies
 * the block with WriteBlock. UpdateState follows the play cursor and decides when there is room to
 * write. After the end-of-stream event DrainStep plays out the rest or hands the sounding buffer
 * on. deviceMutex_ guards the sound buffer and stateMutex_ the time counters; where both are held,
 * stateMutex_ is taken first.
 */
#include "music/stages/PMO.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "music/engine/EngineContext.h"
#include "music/engine/EngineLog.h"
#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "music/stages/LMC.h"
#include "music/stages/PMI.h"
#include "music/stages/SoundHandoff.h"
#include "music/stages/SpectrumShared.h"

namespace music {
namespace {
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Splits whole seconds for display, 3725 giving 1 h 2 min 5 s, while total keeps the fraction.
std::unique_ptr<TimeInfoEvent> MakeTimeInfo(int32_t seconds, float total) {
  auto e = std::make_unique<TimeInfoEvent>();
  e->hours = seconds / 3600;
  e->minutes = (seconds % 3600) / 60;
  e->seconds = seconds % 60;
  e->totalSeconds = total;
  return e;
}
}  // namespace

PMO::PMO(EngineContext* context, EventTarget* target) : StageState(context, target) {
  // Linux has no per-window audio focus; the cooperative level gets no window.
  window_ = 0;
  // Devices whose sound object cannot be created stay out of devices_. Initialise uses the first
  // one in the list and fails when the list is empty.
  enumerationFailed_ = !audio::EnumerateDevices([this](const audio::DeviceDescription& d) {
    auto device = std::make_unique<Device>();
    device->description = d;
    if (!audio::Succeeded(audio::CreateDirectSound(&d, &device->sound))) {
      LogOutput("error creating DirectSound Object...\n");
      return true;
    }
    devices_.push_back(std::move(device));
    return true;
  });
  thread_.Create([this] { Run(); }, "music-output");
  std::string mainWindow;
  if (context_ && context_->property && context_->property("MainWindow", &mainWindow)) {
    // No system mixer is driven from here; the volume follows the sound server's own control.
    LogOutput("Cannot open Mixer device.");
  }
}

// The thread is joined first because it uses everything released below. Sound buffers go before
// the objects that created them, and the decoder before the input, whose buffer it reads.
PMO::~PMO() {
  SignalExit();
  thread_.Join();
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    secondary_.reset();
    primary_.reset();
    adopted_.reset();
  }
  devices_.clear();
  if (decoder_) decoder_->Pause();
  decoder_.reset();
  if (input_) input_->Pause();
  input_.reset();
}

void PMO::LogOutput(const char* text) {
  if (context_ && context_->log) context_->log->Message(LogKind::Output, "%s", text);
}

void PMO::SetInput(std::unique_ptr<PMI> input) { input_ = std::move(input); }
void PMO::SetDecoder(std::unique_ptr<LMC> decoder) { decoder_ = std::move(decoder); }

// The input is prepared first because the decoder needs its buffer. eventBuffer_ is set only when
// both succeed, and this must happen before the thread is woken: Run ends if it finds no event
// buffer.
int PMO::SetSource(const std::string& url) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  if (!input_ || !decoder_) return kError_NullValueInvalid;
  input_->SetSource(url);
  PullBuffer* in = nullptr;
  int r = input_->Prepare(&in);
  if (r != kError_NoErr) return r;
  EventBuffer* out = nullptr;
  r = decoder_->Prepare(in, &out);
  if (r != kError_NoErr) return r;
  eventBuffer_ = out;
  return kError_NoErr;
}

// Sound already queued in the device is dropped, not kept. The reset leaves stopped_ set, so after
// Resume the buffer stays silent until UpdateState has seen enough new blocks.
void PMO::Pause() {
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    if (secondary_) secondary_->Stop();
    playRequested_ = false;
    stopped_ = false;
  }
  StageState::Pause();
  ResetDeviceBuffer();
}

void PMO::Resume() {
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    playRequested_ = true;
    // With stopped_ set the buffer holds too little music to start, and UpdateState calls Play
    // later. Otherwise it is already filled, for example a buffer adopted while no play was
    // requested, and starts at once.
    if (secondary_ && !stopped_) secondary_->Play(audio::DSBPLAY_LOOPING);
  }
  StageState::Resume();
}

void PMO::Reset(bool flag) {
  if (flag) ResetDeviceBuffer();
}

int PMO::GetVolume() const { return mixerOpen_ ? 0 : -1; }
void PMO::SetVolume(int) {}

int PMO::Seek(int32_t frame) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  if (!input_ || !decoder_ || !eventBuffer_) return kError_NullValueInvalid;
  // Only the output depends on this. The input and the decoder run again in either case, also
  // after a failed position change, so the buffers refill while the output stays paused.
  const bool wasPaused = paused_;
  Pause();
  decoder_->Pause();
  input_->Pause();
  // Nothing may be written into the buffers while they are emptied: a frame marker or a piece
  // of the old position would survive the seek.
  decoder_->WaitUntilParked(std::chrono::seconds(2));
  input_->WaitUntilParked(std::chrono::seconds(2));
  eventBuffer_->Clear();
  const int r = decoder_->ChangePosition(frame);
  input_->Resume();
  decoder_->Resume();
  if (!wasPaused) Resume();
  return r;
}

// The caller holds deviceMutex_. Offsets and state go back to an empty buffer, and the memory is
// silenced because the looping device would otherwise repeat old sound. stopped_ makes UpdateState
// start it again at the threshold.
void PMO::ResetDeviceBufferLocked() {
  writeOffset_ = 0;
  lastPlay_ = 0;
  state_ = 0;
  if (!secondary_) return;
  secondary_->Stop();
  secondary_->SetCurrentPosition(0);
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (audio::Succeeded(secondary_->Lock(0, bufferSize_, &p1, &n1, &p2, &n2, audio::DSBLOCK_ENTIREBUFFER))) {
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
    secondary_->Unlock(p1, n1, p2, n2);
  }
  stopped_ = true;
}

void PMO::ResetDeviceBuffer() {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  ResetDeviceBufferLocked();
}

// Returns 0 on success and 1 on failure, which ends the thread's loop. It runs again for each
// later format change.
int PMO::Initialise(const OutputFormat& format) {
  if (enumerationFailed_ || devices_.empty()) return 1;
  // The frame size must agree with the other fields: stereo with 1152 samples per frame needs 2 *
  // 2 * 1152 = 4608 bytes. That becomes the block size, and one sample for both channels takes 4
  // bytes.
  if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2 || format.sampleRate <= 0 ||
      format.samplesPerFrame <= 0 || format.bytesPerFrame != format.channels * 2 * format.samplesPerFrame)
    return 1;
  sampleRate_ = format.sampleRate;
  samplesPerFrame_ = format.samplesPerFrame;
  blockSize_ = static_cast<uint32_t>(format.bytesPerFrame);
  bytesPerSampleFrame_ = static_cast<uint32_t>(format.bitsPerSample / 8 * format.channels);
  std::string hwnd;
  if (context_ && context_->property && context_->property("MainHwnd", &hwnd))
    window_ = static_cast<uintptr_t>(std::strtoull(hwnd.c_str(), nullptr, 10));

  Device& device = *devices_.front();
  // Done once per device; later format changes go straight on to the secondary buffer.
  if (!device.primaryFormatSet.exchange(true)) {
    if (!audio::Succeeded(device.sound->SetCooperativeLevel(window_, audio::DSSCL_PRIORITY))) {
      LogOutput("error cannot set DirectSound DSSCL_PRIORITY Cooperative Level...\n");
      return 1;
    }
    audio::BufferDesc desc;
    desc.flags = audio::DSBCAPS_PRIMARYBUFFER;
    std::unique_ptr<audio::SoundBuffer> primary;
    if (!audio::Succeeded(device.sound->CreateSoundBuffer(desc, &primary))) {
      LogOutput("error Creating DirectSound Primary Buffer...\n");
      return 1;
    }
    audio::WaveFormat mix;  // 44100 Hz, 16-bit stereo
    if (!audio::Succeeded(primary->SetFormat(mix))) {
      LogOutput("Cannot Set DirectSound Primary Buffer Format...\n");
      return 1;
    }
    std::lock_guard<std::mutex> lock(deviceMutex_);
    primary_ = std::move(primary);
  }
  bufferSize_ = kBufferBlocks * blockSize_;
  waveFormat_.formatTag = audio::WAVE_FORMAT_PCM;
  waveFormat_.channels = static_cast<uint16_t>(format.channels);
  waveFormat_.samplesPerSec = static_cast<uint32_t>(format.sampleRate);
  waveFormat_.bitsPerSample = static_cast<uint16_t>(format.bitsPerSample);
  waveFormat_.blockAlign = static_cast<uint16_t>(bytesPerSampleFrame_);
  waveFormat_.avgBytesPerSec = bytesPerSampleFrame_ * waveFormat_.samplesPerSec;

  if (context_ && context_->handoff) {
    // The track before may still be playing in a buffer of this format: write on behind it.
    std::optional<SoundHandoff::Sound> sound = context_->handoff->Take(waveFormat_, bufferSize_);
    if (sound) {
      std::lock_guard<std::mutex> stateLock(stateMutex_);
      std::lock_guard<std::mutex> lock(deviceMutex_);
      secondary_ = std::move(sound->buffer);
      adopted_ = std::move(sound->owner);
      // Writing goes on where the old music ends, over the silence that DrainStep put behind it.
      writeOffset_ = sound->dataEnd;
      lastPlay_ = sound->lastPlay;
      // Bytes of the track before that are still to be played; UpdateState keeps them out of this
      // track's time. With a 46080-byte buffer, data ending at 2000 and the cursor last at 45000,
      // this is 3080.
      tailBytes_ = (sound->dataEnd + bufferSize_ - sound->lastPlay) % bufferSize_;
      // The buffer is already running, so the start threshold of state 0 is skipped.
      state_ = 1;
      stopped_ = false;
      if (!playRequested_) secondary_->Stop();
      initialised_ = true;
      return 0;
    }
  }

  audio::BufferDesc desc;
  desc.flags = audio::DSBCAPS_CTRLFREQUENCY | audio::DSBCAPS_CTRLPAN | audio::DSBCAPS_CTRLVOLUME |
               audio::DSBCAPS_GETCURRENTPOSITION2 | audio::DSBCAPS_GLOBALFOCUS;
  desc.bufferBytes = bufferSize_;
  desc.format = &waveFormat_;
  std::unique_ptr<audio::SoundBuffer> secondary;
  {
    // secondary_ is null until the new buffer is in place, which is why the other methods test it
    // under the lock.
    std::lock_guard<std::mutex> lock(deviceMutex_);
    secondary_.reset();
  }
  if (!audio::Succeeded(device.sound->CreateSoundBuffer(desc, &secondary))) {
    LogOutput("error Creating DirectSound Secondary Buffer...\n");
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    secondary_ = std::move(secondary);
    ResetDeviceBufferLocked();
  }
  initialised_ = true;
  return 0;
}

// The caller holds deviceMutex_ and has checked secondary_. Null data writes silence. Returns -1
// if the buffer cannot be locked, with writeOffset_ unchanged.
int PMO::WriteToDevice(const uint8_t* data, uint32_t bytes) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // A range that passes the end comes back in two parts. In a 46080-byte buffer, 4608 bytes at
  // offset 43776 give 2304 at the end and 2304 at the start, and writeOffset_ becomes 2304.
  int32_t r = secondary_->Lock(writeOffset_, bytes, &p1, &n1, &p2, &n2, 0);
  if (r == audio::DSERR_BUFFERLOST) {
    secondary_->Restore();
    r = secondary_->Lock(writeOffset_, bytes, &p1, &n1, &p2, &n2, 0);
  }
  if (!audio::Succeeded(r)) {
    LogOutput("Exiting DSWriteToSecBuffer with DSound error\n");
    return -1;
  }
  if (data)
    std::memcpy(p1, data, n1);
  else
    std::memset(p1, 0, n1);
  writeOffset_ += n1;
  if (writeOffset_ >= bufferSize_) writeOffset_ = 0;
  if (p2 && n2) {
    if (data)
      std::memcpy(p2, data + n1, n2);
    else
      std::memset(p2, 0, n2);
    writeOffset_ = n2;
  }
  secondary_->Unlock(p1, n1, p2, n2);
  return 0;
}

// Brings the played and queued byte counts up to date and returns the state: 0 filling before the
// start, 1 playing with room, 2 full enough, 3 playing out silence after an underrun, or -1
// without a usable buffer. WriteBlock writes only in states 0 and 1.
int PMO::UpdateState(uint32_t* queued) {
  std::lock_guard<std::mutex> stateLock(stateMutex_);
  std::lock_guard<std::mutex> lock(deviceMutex_);
  if (!secondary_) return -1;
  uint32_t status = 0;
  if (audio::Succeeded(secondary_->GetStatus(&status)) && (status & audio::DSBSTATUS_BUFFERLOST)) {
    // The device went away (unplugged, sound server restarted): open it again and refill.
    if (!audio::Succeeded(secondary_->Restore())) return -1;
    ResetDeviceBufferLocked();
    return state_;
  }
  uint32_t play = 0, write = 0;
  secondary_->GetCurrentPosition(&play, &write);
  // The cursor wraps: from 45000 to 1000 in a 46080-byte buffer is 2080 bytes. A full turn between
  // two calls would go unseen, so the calls must come more often than that.
  uint64_t advance = (play + bufferSize_ - lastPlay_) % bufferSize_;
  const uint64_t tail = std::min(advance, tailBytes_);
  tailBytes_ -= tail;
  playedBytes_ += advance - tail;
  lastPlay_ = play;
  // Equal positions count as empty, so the buffer must never be filled completely.
  const uint32_t q = (writeOffset_ + bufferSize_ - play) % bufferSize_;
  queued_ = q;
  if (queued) *queued = q;
  switch (state_) {
    case 0:
      if (q > kStartBlocks * blockSize_) {
        if (playRequested_ && stopped_) secondary_->Play(audio::DSBPLAY_LOOPING);
        // Cleared even when no play is requested, so that a later Resume starts the filled buffer
        // itself.
        stopped_ = false;
        state_ = q < kBufferBlocks * blockSize_ ? 1 : 2;
      }
      break;
    case 1:
    case 2:
      if (q < kLowBlocks * blockSize_) {
        // Underrun: let silence play out rather than the stale loop, then refill.
        for (uint32_t i = 0; i < kSilenceBlocks; ++i) WriteToDevice(nullptr, blockSize_);
        state_ = 3;
      } else if (q < kHighBlocks * blockSize_) {
        state_ = 1;
      } else {
        state_ = 2;
      }
      break;
    case 3:
      // Once less than the silence is left, the music before it has been played. The reset then
      // returns to state 0, and the buffer fills to the start threshold again.
      if (q < kSilenceBlocks * blockSize_) ResetDeviceBufferLocked();
      break;
    default:
      break;
  }
  return state_;
}

// Waits in 50 ms steps until there is room, then moves one block from the event buffer to the
// device. kError_NoErr does not prove that a block was written: a refused one stays in the event
// buffer.
int PMO::WriteBlock() {
  for (;;) {
    const int s = UpdateState(nullptr);
    if (s != 2 && s != 3 && s != -1) break;
    if (exit_) return kError_Interrupt;
    SleepMs(50);
  }
  uint8_t* p = nullptr;
  const int r = eventBuffer_->BeginRead(&p, blockSize_);
  if (r != kError_NoErr) return r;
  std::lock_guard<std::mutex> lock(deviceMutex_);
  // A partial block is cut to whole samples, 1001 bytes at 4 per sample giving 1000, and never
  // exceeds one block. Only this part reaches the device, yet the full block is consumed below, so
  // the padding is not heard.
  const uint32_t bytes =
      partialBytes_ >= 0 ? std::min(uint32_t(partialBytes_) / bytesPerSampleFrame_ * bytesPerSampleFrame_, blockSize_)
                         : blockSize_;
  if (!secondary_ || (bytes > 0 && WriteToDevice(p, bytes) != 0)) {
    // Not consumed: offered again on the next pass.
    eventBuffer_->EndRead(0);
    return kError_NoErr;
  }
  partialBytes_ = -1;
  eventBuffer_->EndRead(blockSize_);
  return kError_NoErr;
}

// Consecutive frames leave the time to the byte count from the device. Any other number, as after
// a seek, sets the count anew: frame 1000 with 1152 samples of 4 bytes is 4608000 bytes, or 26.1 s
// at 44100 Hz.
void PMO::TimeInfo(int32_t frame) {
  float total;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (frame != lastFrame_ + 1)
      playedBytes_ = static_cast<uint64_t>(bytesPerSampleFrame_) * samplesPerFrame_ * static_cast<uint64_t>(frame);
    lastFrame_ = frame;
    total = static_cast<float>(static_cast<double>(playedBytes_) / (bytesPerSampleFrame_ * double(sampleRate_)));
  }
  const int32_t seconds = static_cast<int32_t>(total);
  if (seconds < 0) return;
  Post(MakeTimeInfo(seconds, total));
}

// One pass of the end phase, called until it returns true. It moves the remaining blocks, puts
// silence behind them, then watches the cursor approach dataEnd_.
bool PMO::DrainStep() {
  // The last frames first (the end-of-stream event is due one frame before them).
  if (!guardWritten_ && eventBuffer_->BytesInBuffer() >= blockSize_) {
    WriteBlock();
    return false;
  }
  // Unlocked before each sleep, and before DrainTime, which takes stateMutex_: taking that while
  // holding this lock would reverse the order used in UpdateState.
  std::unique_lock<std::mutex> lock(deviceMutex_);
  if (!secondary_) return true;
  if (stopped_ && playRequested_) {
    // A stream shorter than the start threshold.
    secondary_->Play(audio::DSBPLAY_LOOPING);
    stopped_ = false;
  }
  uint32_t play = 0, write = 0;
  secondary_->GetCurrentPosition(&play, &write);
  const uint32_t advance = (play + bufferSize_ - lastPlay_) % bufferSize_;
  lastPlay_ = play;
  if (!guardWritten_) {
    // Silence behind the data, so that the loop never replays old audio while the player
    // tears the pipeline down; written once there is room for it.
    const uint32_t queued = (writeOffset_ + bufferSize_ - play) % bufferSize_;
    // The extra block keeps the write offset from catching up with the play cursor, which would
    // read as an empty buffer.
    if (queued + (kSilenceBlocks + 1) * blockSize_ > bufferSize_) {
      lock.unlock();
      SleepMs(10);
      return false;
    }
    dataEnd_ = writeOffset_;
    for (uint32_t i = 0; i < kSilenceBlocks; ++i) WriteToDevice(nullptr, blockSize_);
    guardWritten_ = true;
    lastRemaining_ = UINT32_MAX;
    stalledPolls_ = 0;
  }
  const uint32_t remaining = (dataEnd_ + bufferSize_ - play) % bufferSize_;
  // The last moments play while the next track starts in the same buffer: time enough to
  // open and decode its first frames, short enough that the elapsed time nearly reaches the
  // end and the next title comes as the music does.
  const uint32_t lead = waveFormat_.avgBytesPerSec * kHandoffLeadMs / 1000;
  // The lock is released because ParkSound takes it itself. A refusal is remembered, and the track
  // then simply plays to its end here.
  if (!parkRefused_ && remaining < lead && remaining > blockSize_ / 4) {
    lock.unlock();
    if (ParkSound()) {
      DrainTime(advance);
      return true;
    }
    parkRefused_ = true;
    lock.lock();
  }
  // Done when less than a quarter block is left or the cursor has passed the end of the data;
  // a device whose cursor stands still for two seconds is given up.
  const bool passed = lastRemaining_ != UINT32_MAX && uint64_t(remaining) > uint64_t(lastRemaining_) + blockSize_;
  if (remaining < blockSize_ / 4 || passed) {
    // The elapsed time ends with the data, also when the last poll came late (a device that
    // plays in large chunks can run from mid-track into the silence between two polls).
    const uint32_t beyond = passed ? (play + bufferSize_ - dataEnd_) % bufferSize_ : 0;
    lock.unlock();
    DrainTime(advance > beyond ? advance - beyond : 0);
    return true;
  }
  stalledPolls_ = remaining == lastRemaining_ ? stalledPolls_ + 1 : 0;
  if (stalledPolls_ > 200) return true;
  lastRemaining_ = remaining;
  lock.unlock();
  DrainTime(advance);
  SleepMs(10);
  return false;
}

// Gives the playing buffer away. On success secondary_ is null, so the destructor of this stage no
// longer ends the sound; on refusal nothing has changed.
bool PMO::ParkSound() {
  if (!context_ || !context_->handoff || devices_.empty()) return false;
  SoundHandoff::Sound sound;
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    // Only a buffer that plays: a paused track keeps its own.
    if (!secondary_ || stopped_ || !playRequested_ || paused_) return false;
    sound.buffer = std::move(secondary_);
    // The object that created the buffer must live as long as it does. For a buffer that was
    // itself taken over, that is adopted_ and not this stage's own device.
    sound.owner = adopted_ ? std::move(adopted_) : std::move(devices_.front()->sound);
    sound.format = waveFormat_;
    sound.size = bufferSize_;
    sound.dataEnd = dataEnd_;
    sound.lastPlay = lastPlay_;
  }
  context_->handoff->Park(std::move(sound));
  return true;
}

// Called about every 10 ms, but posts only when the whole second changes.
void PMO::DrainTime(uint32_t advance) {
  // No frame markers remain: the elapsed time follows the device until the end.
  float total;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    playedBytes_ += advance;
    total = static_cast<float>(static_cast<double>(playedBytes_) / (bytesPerSampleFrame_ * double(sampleRate_)));
  }
  const int32_t seconds = static_cast<int32_t>(total);
  if (seconds == lastDrainSecond_) return;
  lastDrainSecond_ = seconds;
  Post(MakeTimeInfo(seconds, total));
}

void PMO::Run() {
  // Nothing happens until the first release. When that comes from the exit signal, the thread
  // leaves without touching the buffers.
  pauseSem_.Acquire();
  if (exit_) {
    LogOutput("PMO: Soundcard thread exiting\n");
    audio::ReleaseThreadResources();
    return;
  }
  const int32_t preBuffer = context_ && context_->prefs ? context_->prefs->PreBufferMs() : 0;
  // Gives the buffers time to fill before playback, at most ten seconds.
  if (preBuffer > 0) SleepMs(std::min(preBuffer, 10000));
  EngineThread::SetCurrentPriority(context_ && context_->prefs ? context_->prefs->DecoderThreadPriority() : 5);

  bool done = false;
  while (!exit_ && !done) {
    if (paused_) {
      pauseSem_.Acquire();
      continue;
    }
    if (!eventBuffer_) break;
    if (!initialised_) {
      // The block size is unknown before the first format event, so only events are taken here.
      // Other kinds that come earlier are dropped.
      const auto e = eventBuffer_->GetEvent();
      if (!e) {
        if (decoder_) decoder_->Wake();
        SleepMs(1);
        continue;
      }
      if (e->kind == InBandEvent::FormatChange && Initialise(e->format) != 0) break;
      continue;
    }
    if (endOfStream_) {
      // The end of the track is posted only after the drain. Leaving the loop on an error or an
      // exit does not post it.
      if (DrainStep()) {
        Post(std::make_unique<EngineEvent>(kEvent_TrackDone));
        done = true;
      }
      continue;
    }
    // Peek one block: events due before it are handled first.
    for (;;) {
      uint8_t* p = nullptr;
      const int r = eventBuffer_->BeginRead(&p, blockSize_);
      if (r == kError_NoErr) {
        // Consumes nothing: the read just shows that no event is due before this block, and
        // WriteBlock reads it again.
        eventBuffer_->EndRead(0);
        break;
      }
      if (r == kError_NoDataAvail) {
        if (decoder_) decoder_->Wake();
        SleepMs(1);
        if (paused_ || exit_) break;
        continue;
      }
      if (r == kError_EventPending) {
        const auto e = eventBuffer_->GetEvent();
        if (e) {
          if (e->kind == InBandEvent::FormatChange) {
            if (Initialise(e->format) != 0) {
              done = true;
              break;
            }
          } else if (e->kind == InBandEvent::ResetMarker) {
            ResetDeviceBuffer();
          } else if (e->kind == InBandEvent::FrameMarker) {
            TimeInfo(e->frame);
          } else if (e->kind == InBandEvent::PartialBlock) {
            // Applies to the next block written; WriteBlock sets it back to -1 afterwards.
            partialBytes_ = e->frame;
          } else if (e->kind == InBandEvent::EndOfStream) {
            endOfStream_ = true;
            break;
          }
        }
        if (paused_ || exit_) break;
        continue;
      }
      if (r == kError_Interrupt || r == kError_EndOfStream) break;
      ReportError("Internal error occured.");
      if (context_ && context_->log) context_->log->Error("Cannot read from buffer in PMO worker tread: %d\n", r);
      done = true;
      break;
    }
    // A pause, an exit or the end of the stream may have ended the inner loop without a block, so
    // the outer conditions are looked at again before writing.
    if (done || paused_ || exit_ || endOfStream_) continue;
    WriteBlock();
    uint32_t queued;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      queued = queued_;
    }
    const uint64_t perRow = static_cast<uint64_t>(bytesPerSampleFrame_) * samplesPerFrame_;
    // The sound still to be heard, in half frames: 46080 bytes waiting at 4608 per frame give 20.
    if (perRow) SpectrumLatency().store(static_cast<int32_t>(2 * (eventBuffer_->BytesInBuffer() + queued) / perRow));
    // A block has just been taken, so the decoder may have room again.
    if (decoder_) decoder_->Wake();
    const time_t now = std::time(nullptr);
    // The loop runs once per block, but the levels go out at most once in each clock second.
    if (now != lastReport_) {
      lastReport_ = now;
      auto levels = std::make_unique<BufferLevelsEvent>();
      levels->inputPercent = input_ && input_->Buffer() ? input_->Buffer()->PercentFull() : 0;
      levels->outputPercent = eventBuffer_->PercentFull();
      Post(std::move(levels));
    }
  }
  LogOutput("PMO: Soundcard thread exiting\n");
  audio::ReleaseThreadResources();
}

}  // namespace music
