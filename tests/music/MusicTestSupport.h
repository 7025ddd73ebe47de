#pragma once
// Helpers for the music tests: temporary folders, synthetic PCM, fixture encoding with the
// system's encoders, a reference decode with the decoder core, and an event recorder.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "music/engine/EngineContext.h"
#include "music/engine/EngineEvent.h"
#include "music/engine/EngineLog.h"
#include "music/engine/MusicPreferences.h"
#include "music/engine/Semaphore.h"
#include "music/player/Player.h"

namespace musictest {

// A fresh folder under the system's temporary folder, removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// In-memory registry and the given SDL driver ("dummy" unless told otherwise).
void UseTestEnvironment(const char* audioDriver = "dummy");

bool HaveProgram(const char* name);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFile(const std::string& path);

// A 16-bit PCM WAV of a tone sweep with some noise (deterministic).
bool WriteWav(const std::string& path, int sampleRate, int channels, double seconds);
// Encodes with lame (extra arguments as given); false when lame is missing or fails.
bool Lame(const std::string& wav, const std::string& mp3, const std::string& args);
bool TwoLame(const std::string& wav, const std::string& mp2, const std::string& args);

// MPEG-1 Layer II frames (128 kb/s, 44.1 kHz) whose bit allocations are all zero: a valid
// stream of silence that needs no encoder. 417 bytes and 26.1 ms per frame.
std::vector<uint8_t> SilentLayerTwo(int frames, bool mono = false);
// MPEG-1 Layer I frames of silence (never synchronised by the engine).
std::vector<uint8_t> SilentLayerOne(int frames);

// Decodes a file with the decoder core alone, from its first synchronised frame.
// gains: the subband gains to apply (none: the core's default, no equaliser).
std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& file, int* channels, int* sampleRate,
                                     const std::array<float, 32>* gains = nullptr);

// A 16-bit PCM WAV of a cosine tone at half scale: its first sample is the loudest, so the
// first sample of a decoded copy can be found after digital silence. From `firstSample` on:
// consecutive slices of one tone cut it into pieces.
bool WriteToneWav(const std::string& path, int sampleRate, int channels, double seconds, double hz = 440,
                  int64_t firstSample = 0);

// What the system's gapless reference decoder (mpg123, which trims the encoder delay and
// padding) makes of a file: interleaved 16-bit samples. Empty without mpg123.
std::vector<int16_t> GaplessReferenceDecode(const std::string& file);

// The music of a LAME-tagged Layer III file in the decoder core's output (ReferenceDecode),
// read from the tag here independently of the engine: the Info frame's output dropped, then
// the encoder delay plus the decoder's 529 samples, and the padding at the end. Files without
// the tag come back as decoded.
std::vector<int16_t> TrimToMusic(const std::vector<uint8_t>& file, const std::vector<int16_t>& decoded, int channels);

// Collects the events the controller sees; waits for conditions with a timeout.
class EventRecorder {
 public:
  void operator()(const music::EngineEvent& e);
  std::function<void(const music::EngineEvent&)> Observer();
  // Waits until pred(events) holds; false on timeout.
  bool WaitFor(const std::function<bool(const std::vector<int>&)>& pred, std::chrono::milliseconds timeout);
  bool WaitForCount(int code, int count, std::chrono::milliseconds timeout);
  bool WaitForElapsed(float seconds, std::chrono::milliseconds timeout);
  int Count(int code) const;
  std::vector<int> Codes() const;
  std::vector<std::string> Texts(int code) const;
  std::vector<int> TrackNumbers() const;
  float LastElapsed() const;
  void Clear();
  // Runs on the service thread when the code arrives (before the player goes on).
  void OnCode(int code, std::function<void()> action);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> codes_;
  std::vector<std::pair<int, std::string>> texts_;
  std::vector<int> tracks_;
  float elapsed_ = 0;
  std::vector<std::pair<int, std::function<void()>>> actions_;
};

// A player with its own context (log attached, every kind on) and a listener that records
// events and acknowledges the quit query. Destruction runs the quit handshake.
class EngineHarness : public music::EventListener {
 public:
  // autoplay: pass an empty command line, which posts Play before the service thread starts.
  EngineHarness(const std::vector<std::string>& playlist, bool autoplay);
  ~EngineHarness() override;
  void OnEvent(const music::EngineEvent& event) override;
  void Post(int code);
  int LogCount(const std::string& part) const;
  std::vector<std::string> LogLines() const;
  music::Player& GetPlayer() { return *player_; }
  EventRecorder& Events() { return recorder_; }

 private:
  std::unique_ptr<music::MusicPreferences> prefs_;
  music::EngineLog log_;
  music::EngineContext context_;
  music::Semaphore done_{0};
  EventRecorder recorder_;
  mutable std::mutex logMutex_;
  std::vector<std::string> lines_;
  std::unique_ptr<music::Player> player_;
};

}  // namespace musictest
