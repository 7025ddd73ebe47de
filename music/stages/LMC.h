#pragma once
// Decoding stage: finds the MPEG audio frames in the input buffer, announces the stream, and
// decodes frame after frame into the event buffer, each frame preceded by a frame marker.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "decoder/FrameSearch.h"
#include "decoder/MpegDecoderCore.h"
#include "music/buffers/EventBuffer.h"
#include "music/engine/EngineThread.h"
#include "music/engine/StageState.h"

namespace music {

class PMI;
class PMO;

class LMC : public StageState {
 public:
  static constexpr size_t kSyncWindow = 1441;
  static constexpr size_t kHeaderWindow = 4323;
  static constexpr int kHeaderAttempts = 32;
  static constexpr size_t kInitialOutputBytes = 64512;

  LMC(EngineContext* context, EventTarget* target);
  ~LMC() override;

  void SetInput(PMI* input) { input_ = input; }
  void SetOutput(PMO* output) { output_ = output; }
  int Prepare(PullBuffer* input, EventBuffer** out);
  void Start() { Wake(); }
  int ChangePosition(int32_t frame);
  // Total seconds of a file opened by the stage itself (0 on failure).
  float Duration(const std::string& path);
  void Teardown();

  void SetEqualizer(const std::array<float, 32>& gains, bool enabled);

  // Stream facts after the header search (for tests and tools).
  const std::optional<veldaris::mpeg::XingHeader>& Xing() const { return xing_; }

 private:
  int FrameSearch();
  int HeaderSearch();
  int StreamStatistics(int32_t* frames, float* msPerFrame, float* seconds);
  int MediaInfo();
  int InitDecoder();
  bool CoreInit();
  void Run();
  void FrameLoop();
  // Announces the end of the stream, then waits until a seek clears the input's end of stream
  // (true) or the stage exits (false).
  bool EndOfStream();
  // Begins a read, waiting (and waking the input) while it has no data.
  int ReadWaiting(uint8_t** p, size_t n);
  void Log(const char* format, int value);

  PMI* input_ = nullptr;
  PMO* output_ = nullptr;
  PullBuffer* inBuffer_ = nullptr;
  std::unique_ptr<EventBuffer> outBuffer_;

  veldaris::mpeg::FrameHeaderInfo header_{};
  int frameSize_ = -1;
  int bitrate_ = 0;
  int64_t streamLength_ = 0;
  int samplesPerFrame_ = 1152;
  int decodedFrameSize_ = 0;
  std::atomic<int32_t> frameNumber_{0};
  // Set by a seek, taken by the decoding thread once it goes on after it.
  std::atomic<bool> seeked_{false};
  int32_t totalFrames_ = -1;
  std::optional<veldaris::mpeg::XingHeader> xing_;
  // The track's music in decoded samples per channel, counted from the first audio frame:
  // [trimBegin_, trimEnd_) (trimEnd_ -1: to the end). The Xing/Info frame is not audio.
  int64_t trimBegin_ = 0;
  int64_t trimEnd_ = -1;
  bool infoFrame_ = false;
  std::unique_ptr<veldaris::mpeg::MpegDecoderCore> core_;
  std::array<int16_t, veldaris::mpeg::kMaxOutputBytes / 2> scratch_{};
  std::mutex eqMutex_;
  bool eqDirty_ = false;
  bool eqEnabled_ = false;
  std::array<float, 32> eqGains_{};
  EngineThread thread_;
};

}  // namespace music
