#include "music/stages/LMC.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "music/engine/EngineContext.h"
#include "music/engine/EngineLog.h"
#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "music/stages/PMI.h"
#include "music/stages/SpectrumShared.h"
#include "music/stages/TrackTag.h"

namespace music {
namespace mpeg = veldaris::mpeg;

namespace {
constexpr const char* kCannotPlay = "Tolvane cannot play this file/stream. This file/stream may be corrupted.";
constexpr const char* kCannotRead = "Cannot read MP3 data from input plugin.";
constexpr const char* kCannotWrite = "Cannot write audio data to output buffer.";

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

LMC::LMC(EngineContext* context, EventTarget* target)
    : StageState(context, target), core_(std::make_unique<mpeg::MpegDecoderCore>()) {}

LMC::~LMC() { Teardown(); }

void LMC::Log(const char* format, int value) {
  if (context_ && context_->log) context_->log->Message(LogKind::Decode, format, value);
}

int LMC::Prepare(PullBuffer* input, EventBuffer** out) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  inBuffer_ = input;
  outBuffer_ = std::make_unique<EventBuffer>(kInitialOutputBytes, 0, context_ ? context_->log : nullptr);
  if (!thread_.Create(
          [this] {
            Run();
            MarkStopped();
          },
          "music-decoder"))
    return kError_DecoderThread;
  if (out) *out = outBuffer_.get();
  return kError_NoErr;
}

int LMC::ReadWaiting(uint8_t** p, size_t n) {
  for (;;) {
    const int r = inBuffer_->BeginRead(p, n);
    if (r != kError_NoDataAvail) return r;
    if (input_) input_->Wake();
    SleepMs(1);
    if (exit_ || paused_) return kError_Interrupt;
  }
}

int LMC::FrameSearch() {
  if (!inBuffer_) return kError_PluginNotInitialized;
  for (;;) {
    uint8_t* p = nullptr;
    const int r = ReadWaiting(&p, kSyncWindow);
    if (r == kError_Interrupt || r == kError_EndOfStream) return r;
    if (r != kError_NoErr) {
      ReportError(kCannotRead);
      return r;
    }
    const int advance = mpeg::FindFrameSyncAdvance(p, kSyncWindow);
    const int drop = advance > 0 ? advance : static_cast<int>(kSyncWindow - 1);
    Log("Skipped %d bytes in advance frame.\n", drop);
    inBuffer_->EndRead(static_cast<size_t>(drop));
    if (input_) input_->Wake();
    if (advance > 0) return kError_NoErr;
  }
}

int LMC::HeaderSearch() {
  if (!inBuffer_) return kError_PluginNotInitialized;
  for (int attempt = 0; attempt < kHeaderAttempts; ++attempt) {
    uint8_t* p = nullptr;
    size_t n = kHeaderWindow;
    int r = ReadWaiting(&p, n);
    mpeg::SyncRules rules;
    if (r == kError_EndOfStream && inBuffer_->BytesInBuffer() >= 4) {
      // A stream shorter than the window is searched as it is.
      n = inBuffer_->BytesInBuffer();
      rules.acceptShortStream = true;
      r = ReadWaiting(&p, n);
    }
    if (r == kError_Interrupt || r == kError_EndOfStream) return r;
    if (r != kError_NoErr) {
      ReportError(kCannotRead);
      return r;
    }
    const auto sync = mpeg::FindThreeHeaders(p, n, rules);
    inBuffer_->EndRead(0);
    if (sync) {
      header_ = sync->first.header;
      frameSize_ = sync->first.frameSize;
      bitrate_ = sync->first.bitrate;
      samplesPerFrame_ = mpeg::SamplesPerFrame(header_);
      xing_ = sync->xing;
      return kError_NoErr;
    }
    r = FrameSearch();
    if (r != kError_NoErr) return r;
  }
  return kError_NoSync;
}

int LMC::StreamStatistics(int32_t* frames, float* msPerFrame, float* seconds) {
  if (!input_) return kError_NullValueInvalid;
  if (frameSize_ <= 0) {
    const int r = HeaderSearch();
    if (r != kError_NoErr) return r;
  }
  streamLength_ = input_->StreamLength();
  const int rate = mpeg::SampleRateHz(header_);
  if (rate <= 0 || frameSize_ <= 0) return kError_NoSync;
  *msPerFrame = static_cast<float>(samplesPerFrame_) * 1000.0f / static_cast<float>(rate);
  if (streamLength_ > 0) {
    if (xing_ && (xing_->flags & mpeg::XingHeader::kFrames) && xing_->frameCount > 0)
      *frames = xing_->frameCount;
    else
      *frames = static_cast<int32_t>(std::min<int64_t>(streamLength_ / frameSize_, INT32_MAX));
    *seconds = *msPerFrame * static_cast<float>(*frames) / 1000.0f;
  } else {
    *frames = -1;
    *seconds = 0;
  }
  totalFrames_ = *frames;
  return kError_NoErr;
}

int LMC::MediaInfo() {
  int32_t frames = -1;
  float ms = 0, seconds = 0;
  const int r = StreamStatistics(&frames, &ms, &seconds);
  if (r != kError_NoErr) return r;
  auto info = std::make_unique<MediaInfoEvent>();
  info->totalSeconds = seconds;
  // What the panel shows: the tag's artist and title, else the file's name.
  info->title = TrackTitle(input_->Path()).substr(0, 511);
  auto mpegInfo = std::make_unique<MpegInfoEvent>();
  mpegInfo->totalFrames = frames;
  mpegInfo->secondsPerFrame = ms * 0.001f;
  mpegInfo->frameBytes = frameSize_;
  mpegInfo->bitrate = bitrate_;
  mpegInfo->sampleRate = mpeg::SampleRateHz(header_);
  mpegInfo->mpegVersion = header_.sync == 2 ? 3 : (header_.id == 1 ? 1 : 2);
  mpegInfo->channels = header_.mode == 3 ? 1 : 2;
  mpegInfo->copyright = header_.copyright;
  mpegInfo->crc = header_.protection;
  mpegInfo->copy = header_.copyFlag;
  mpegInfo->mode = header_.mode;
  mpegInfo->emphasis = header_.emphasis;
  mpegInfo->pipeline = pipeline_;
  info->subEvents.push_back(std::move(mpegInfo));
  Post(std::move(info));
  return kError_NoErr;
}

bool LMC::CoreInit() {
  mpeg::DecoderSettings settings;
  settings.reduction = 0;
  settings.transform = 0;
  settings.conversion = 0;
  settings.frequencyLimit = 24000;
  if (!core_->Init(header_, frameSize_, settings)) return false;
  core_->SetSpectrumRing(&GlobalSpectrumRing());
  return true;
}

int LMC::InitDecoder() {
  if (!inBuffer_ || !outBuffer_ || !input_ || !output_) return kError_NullValueInvalid;
  if (frameSize_ <= 0) {
    const int r = HeaderSearch();
    if (r != kError_NoErr) return r;
  }
  if (!CoreInit()) {
    Log("Audio decode init failed.\n", 0);
    return kError_DecoderInit;
  }
  const mpeg::DecoderInfo info = core_->Info();
  samplesPerFrame_ = info.samplesPerFrame;
  decodedFrameSize_ = info.channels * (info.bitsPerSample / 8) * info.samplesPerFrame;
  if (decodedFrameSize_ <= 0) return kError_DecoderInit;
  int32_t kb = 512;
  if (context_ && context_->prefs) kb = context_->prefs->OutputBufferSizeKb();
  kb = std::clamp<int32_t>(kb, 64, 65536);
  const size_t ring = static_cast<size_t>(kb) * 1024 / decodedFrameSize_ * decodedFrameSize_;
  const int r = outBuffer_->Resize(ring, 0);
  if (r != kError_NoErr) {
    ReportError("Internal buffer sizing error occurred.");
    if (context_ && context_->log) context_->log->Error("Resize output buffer failed.");
    return r;
  }
  // Gapless: the encoder's delay and padding, plus the decoder's own delay, are not music.
  infoFrame_ = xing_.has_value();
  trimBegin_ = 0;
  trimEnd_ = -1;
  if (xing_ && xing_->hasEncoderDelay && header_.layerCode == 1) {
    trimBegin_ = xing_->encoderDelay + mpeg::kLayerThreeDecoderDelay;
    if ((xing_->flags & mpeg::XingHeader::kFrames) && xing_->frameCount > 0)
      trimEnd_ = std::max<int64_t>(trimBegin_, int64_t(xing_->frameCount) * samplesPerFrame_ - xing_->encoderPadding +
                                                   mpeg::kLayerThreeDecoderDelay);
  }
  OutputFormat format;
  format.bitsPerSample = info.bitsPerSample;
  format.channels = info.channels;
  format.sampleRate = info.sampleRate;
  format.bytesPerFrame = decodedFrameSize_;
  format.samplesPerFrame = info.samplesPerFrame;
  return outBuffer_->AcceptEvent(InBandEvent::MakeFormatChange(format));
}

void LMC::Run() {
  startSem_.Acquire();
  if (exit_) return;
  if (input_) input_->Wake();

  int r;
  if (!input_) {
    if (context_ && context_->log) context_->log->Message(LogKind::Decode, "CanDecode() called, with no PMI set.\n");
    r = kError_PluginNotInitialized;
  } else {
    r = HeaderSearch();
    if (r != kError_NoErr && r != kError_Interrupt)
      Log("GetHeadInfo() in CanDecode() could not find the sync marker.\n", 0);
  }
  if (r == kError_Interrupt || exit_) return;
  if (r != kError_NoErr) {
    Log("CanDecode returned false.\n", 0);
    ReportError(kCannotPlay);
    return;
  }
  r = MediaInfo();
  if (r != kError_NoErr) {
    if (r == kError_Interrupt || exit_) return;
    Log("ExtractMediaInfo failed: %d\n", r);
    ReportError(kCannotPlay);
    return;
  }
  r = InitDecoder();
  if (r != kError_NoErr) {
    if (r == kError_Interrupt || exit_) return;
    Log("Initializing the decoder failed: %d\n", r);
    ReportError("Initializing the decoder failed.");
    return;
  }
  EngineThread::SetCurrentPriority(context_ && context_->prefs ? context_->prefs->DecoderThreadPriority() : 5);
  frameNumber_ = 0;
  if (exit_) return;
  FrameLoop();
}

void LMC::FrameLoop() {
  EngineLog* engineLog = context_ ? context_->log : nullptr;
  while (!exit_) {
    if (outBuffer_->AcceptEvent(InBandEvent::MakeFrameMarker(frameNumber_)) != kError_NoErr) return;
    {
      std::lock_guard<std::mutex> lock(eqMutex_);
      if (eqDirty_) {
        core_->SetEqualizerGains(eqGains_);
        core_->SetEqualizerEnabled(eqEnabled_);
        eqDirty_ = false;
      }
    }
    bool decoded = false;
    while (!decoded) {
      if (paused_) {
        // A seek pauses this stage while it empties the buffers and moves the input; the
        // frame is started again afterwards, with a marker carrying the new frame number.
        ParkWhilePaused();
        seeked_ = false;  // a seek made meanwhile is taken up here
        if (exit_) return;
        break;
      }
      if (exit_) return;
      uint8_t* out = nullptr;
      int r = outBuffer_->BeginWrite(&out, static_cast<size_t>(decodedFrameSize_));
      if (r == kError_Interrupt) return;
      if (r == kError_BufferTooSmall) {
        // Full: the output stage wakes this stage after every block it plays (and teardown
        // and pause wake it too), so wait for that rather than polling every millisecond.
        startSem_.TryAcquireFor(std::chrono::milliseconds(50));
        continue;
      }
      if (r != kError_NoErr) {
        ReportError(kCannotWrite);
        if (engineLog) engineLog->Error("LMC: Cannot write to eventbuffer: %s (%d)\n", ErrorString(r), r);
        return;
      }

      size_t readSize = kSyncWindow;
      if (inBuffer_->EndOfStream()) readSize = std::min(readSize, inBuffer_->BytesInBuffer());
      uint8_t* in = nullptr;
      r = ReadWaiting(&in, readSize);
      if (r == kError_Interrupt) {
        outBuffer_->EndWrite(0);
        if (exit_) return;
        continue;  // paused: wait, then try again
      }
      if (r == kError_EndOfStream) {
        outBuffer_->EndWrite(0);
        if (!EndOfStream()) return;
        break;
      }
      if (r != kError_NoErr) {
        outBuffer_->EndWrite(0);
        ReportError(kCannotRead);
        if (engineLog) engineLog->Error("LMC: Cannot read from pullbuffer: %s\n", ErrorString(r));
        return;
      }

      // The part of this frame that is music, in samples per channel from its start.
      const int64_t audioFrame = int64_t(frameNumber_) - (infoFrame_ ? 1 : 0);
      const int64_t first = audioFrame * samplesPerFrame_;
      int64_t keepFrom = 0, keepTo = samplesPerFrame_;
      if (audioFrame < 0) {
        keepTo = 0;
      } else {
        keepFrom = std::clamp<int64_t>(trimBegin_ - first, 0, samplesPerFrame_);
        if (trimEnd_ >= 0) keepTo = std::clamp<int64_t>(trimEnd_ - first, 0, samplesPerFrame_);
      }
      const bool whole = keepFrom == 0 && keepTo == samplesPerFrame_;

      // Decode straight into the ring when a frame can take the core's largest output.
      const bool inPlace = whole && decodedFrameSize_ >= mpeg::kMaxOutputBytes;
      int16_t* target = inPlace ? reinterpret_cast<int16_t*>(out) : scratch_.data();
      const mpeg::DecodeResult d = core_->DecodeFrame(in, readSize, target);
      if (d.bytesUsed <= 0) {
        inBuffer_->EndRead(0);
        outBuffer_->EndWrite(0);
        r = FrameSearch();
        if (r == kError_Interrupt) {
          // A seek pauses this stage also while it searches damaged data: park, then go on
          // from wherever the input is afterwards. Ending here would leave the output stage
          // waiting for sound for ever.
          if (exit_) return;
          continue;
        }
        if (r == kError_EndOfStream) {
          if (!EndOfStream()) return;
          break;
        }
        if (r != kError_NoErr) {
          Log("LMC: Cannot advance to next frame: %d\n", r);
          ReportError("Cannot advance to next frame. Possible media corruption?");
          return;
        }
        CoreInit();
        continue;
      }
      inBuffer_->EndRead(std::min(static_cast<size_t>(d.bytesUsed), readSize));
      input_->Wake();
      size_t produced =
          std::min<size_t>(static_cast<size_t>(std::max(d.bytesProduced, 0)), static_cast<size_t>(decodedFrameSize_));
      if (!whole) {
        // A trimmed frame: its music moves to the front of a block announced as partial.
        const size_t sampleBytes = static_cast<size_t>(decodedFrameSize_ / samplesPerFrame_);
        const size_t from = std::min(produced, static_cast<size_t>(keepFrom) * sampleBytes);
        const size_t to = std::min(produced, static_cast<size_t>(std::max(keepFrom, keepTo)) * sampleBytes);
        outBuffer_->EndWrite(0);
        if (to > from) {
          r = outBuffer_->BeginWrite(&out, static_cast<size_t>(decodedFrameSize_));
          if (r != kError_NoErr) return;
          std::memcpy(out, reinterpret_cast<const uint8_t*>(scratch_.data()) + from, to - from);
          std::memset(out + (to - from), 0, decodedFrameSize_ - (to - from));
          if (outBuffer_->EndWrite(static_cast<size_t>(decodedFrameSize_)) != kError_NoErr) {
            ReportError(kCannotWrite);
            return;
          }
          // Behind the block: an event is handed out one block before its position, so the
          // reader meets it just before this block.
          if (outBuffer_->AcceptEvent(InBandEvent::MakePartialBlock(static_cast<int32_t>(to - from))) != kError_NoErr)
            return;
        }
        decoded = true;
        continue;
      }
      if (!inPlace) std::memcpy(out, scratch_.data(), produced);
      if (produced > 0 && produced < static_cast<size_t>(decodedFrameSize_)) {
        // Keep the ring in whole frames: the reader takes one frame at a time.
        std::memset(out + produced, 0, decodedFrameSize_ - produced);
        produced = decodedFrameSize_;
      }
      r = outBuffer_->EndWrite(produced);
      if (r != kError_NoErr) {
        Log("lmc: EndWrite returned %d\n", r);
        ReportError(kCannotWrite);
        return;
      }
      decoded = true;
    }
    if (decoded) ++frameNumber_;
  }
}

bool LMC::EndOfStream() {
  outBuffer_->AcceptEvent(InBandEvent::MakeEndOfStream());
  // Only a seek lets decoding go on; the stage stays for it, also when the stream ended in
  // damaged data. The input may have reached its end again before this stage looks (a seek
  // close to the end), so the seek itself is what counts, not the input's end of stream.
  while (!exit_ && inBuffer_->EndOfStream() && !seeked_.exchange(false)) {
    if (paused_)
      ParkWhilePaused();
    else
      startSem_.TryAcquireFor(std::chrono::milliseconds(50));
  }
  return !exit_;
}

int LMC::ChangePosition(int32_t frame) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  if (!input_) return kError_NullValueInvalid;
  seeked_ = true;
  frameNumber_ = frame;
  const int64_t position =
      mpeg::XingSeekPosition(xing_ ? &*xing_ : nullptr, frame, totalFrames_, input_->StreamLength(), frameSize_);
  return input_->Seek(position, SEEK_SET);
}

float LMC::Duration(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<uint8_t> data(256 * 1024);
  const size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fseek(f, 0, SEEK_END);
  int64_t length = std::ftell(f);
  std::fclose(f);
  const auto sync = mpeg::SynchroniseStream(data.data(), n, kHeaderAttempts);
  if (!sync || sync->first.frameSize <= 0) return 0;
  const int rate = mpeg::SampleRateHz(sync->first.header);
  if (rate <= 0 || length <= 0) return 0;
  const float ms = mpeg::SamplesPerFrame(sync->first.header) * 1000.0f / rate;
  int64_t frames = length / sync->first.frameSize;
  if (sync->xing && (sync->xing->flags & mpeg::XingHeader::kFrames) && sync->xing->frameCount > 0)
    frames = sync->xing->frameCount;
  return ms * static_cast<float>(frames) / 1000.0f;
}

void LMC::SetEqualizer(const std::array<float, 32>& gains, bool enabled) {
  // The core belongs to the decoder thread, which takes the new gains before its next frame.
  std::lock_guard<std::mutex> lock(eqMutex_);
  eqGains_ = gains;
  eqEnabled_ = enabled;
  eqDirty_ = true;
}

void LMC::Teardown() {
  SignalExit();
  if (outBuffer_) outBuffer_->SetExit();
  const bool ran = thread_.Joinable();
  thread_.Join();
  if (ran) Log("LMC: Decoder thread exited.\n", 0);
  std::lock_guard<std::mutex> lock(stageMutex_);
  outBuffer_.reset();
  xing_.reset();
}

}  // namespace music
