// Whole files through the player's stages as the engine runs them: the input stage reads the
// file into its buffer on its thread, the decoding stage finds the stream and decodes it on its
// own; the fuzzer takes the decoded blocks and in-band events as the output stage does
// (without a sound device, so a file plays as fast as it decodes) and seeks once part way.
// A file either ends its stream or is skipped with an error; a hang shows as a timeout.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "music/buffers/EventBuffer.h"
#include "music/engine/EngineContext.h"
#include "music/engine/EngineEvent.h"
#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "music/stages/LMC.h"
#include "music/stages/PMI.h"
#include "music/stages/PMO.h"
#include "platform/os/Registry.h"

namespace {

// The player's side of the stages' events: only whether the track was skipped matters here.
class Skips : public music::EventTarget {
 public:
  int AcceptEvent(std::unique_ptr<music::EngineEvent> event) override {
    if (event->code == music::kEvent_ErrorText) {
      std::lock_guard<std::mutex> lock(mutex);
      error = static_cast<const music::TextEvent&>(*event).text;
    }
    if (event->code == music::kEvent_ErrorSkip) skipped = true;
    return music::kError_NoErr;
  }
  std::atomic<bool> skipped{false};
  std::mutex mutex;
  std::string error;
};

music::EngineContext& Context() {
  static music::EngineContext* context = [] {
    os::SetRegistryBackend(os::CreateMemoryRegistry());
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto* c = new music::EngineContext;
    c->prefs = new music::MusicPreferences("Veldaris", "/tmp");
    return c;
  }();
  return *context;
}

// The decoding stage starts only with an output stage behind it: a real one, never fed (the
// fuzzer reads the decoded data in its place).
music::PMO* IdleOutput() {
  static music::PMO* output = new music::PMO(&Context(), nullptr);
  return output;
}

// The output stage's reading of the event buffer; true when the stream ended.
bool Drain(music::EventBuffer* out, music::LMC* decoder, music::PMI* input, const Skips& skips, int32_t seekTo,
           size_t* blocks) {
  size_t block = 0;
  bool seeked = seekTo < 0;
  while (!skips.skipped) {
    if (block == 0) {
      // Before the format is known only events are read (as the output stage does).
      const auto e = out->GetEvent();
      if (!e) {
        decoder->Wake();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      if (e->kind == music::InBandEvent::FormatChange) {
        if (e->format.bytesPerFrame <= 0 || e->format.bytesPerFrame > 1 << 20) __builtin_trap();
        block = size_t(e->format.bytesPerFrame);
      }
      continue;
    }
    uint8_t* p = nullptr;
    const int r = out->BeginRead(&p, block);
    if (r == music::kError_NoErr) {
      out->EndRead(block);
      ++*blocks;
      decoder->Wake();
      continue;
    }
    if (r == music::kError_NoDataAvail) {
      decoder->Wake();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    if (r == music::kError_EventPending) {
      const auto e = out->GetEvent();
      if (!e) continue;
      if (e->kind == music::InBandEvent::EndOfStream) return true;
      if (e->kind == music::InBandEvent::FormatChange && e->format.bytesPerFrame > 0 &&
          e->format.bytesPerFrame <= 1 << 20)
        block = size_t(e->format.bytesPerFrame);
      if (e->kind == music::InBandEvent::FrameMarker && !seeked && e->frame >= 2) {
        // The output stage's seek: both stages parked, the decoded data dropped, then moved.
        seeked = true;
        decoder->Pause();
        input->Pause();
        decoder->WaitUntilParked(std::chrono::seconds(2));
        input->WaitUntilParked(std::chrono::seconds(2));
        out->Clear();
        decoder->ChangePosition(seekTo);
        input->Resume();
        decoder->Resume();
      }
      continue;
    }
    return false;  // interrupted or ended
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/veldaris-stages-fuzz-" + std::to_string(::getpid()) + ".mp3";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  music::EngineContext& context = Context();
  Skips skips;
  // What the playlist asks of a file before it plays.
  music::LMC probe(&context, &skips);
  (void)probe.Duration(path);

  auto input = std::make_unique<music::PMI>(&context, &skips);
  auto decoder = std::make_unique<music::LMC>(&context, &skips);
  decoder->SetInput(input.get());
  decoder->SetOutput(IdleOutput());
  input->SetSource("file://" + path);
  music::PullBuffer* in = nullptr;
  if (input->Prepare(&in) != music::kError_NoErr) return 0;
  music::EventBuffer* out = nullptr;
  if (decoder->Prepare(in, &out) != music::kError_NoErr) return 0;
  decoder->Start();
  // A seek target from the file's last bytes: none, a frame near the start, or any frame up to
  // far past the end.
  int32_t seekTo = -1;
  if (size >= 4 && !(data[size - 3] & 2)) {
    seekTo = int32_t(data[size - 1]) | int32_t(data[size - 2]) << 8;
    if (data[size - 3] & 1) seekTo %= 256;
  }
  size_t blocks = 0;
  const bool ended = Drain(out, decoder.get(), input.get(), skips, seekTo, &blocks);
  static const bool verbose = std::getenv("VELDARIS_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "%zu bytes: %s after %zu blocks (seek to %d)\n", size,
                 ended           ? "ended"
                 : skips.skipped ? "skipped"
                                 : "interrupted",
                 blocks, seekTo);
  // The engine's teardown order: decoder first, then input.
  decoder->Pause();
  decoder.reset();
  input->Pause();
  input.reset();
  return 0;
}
