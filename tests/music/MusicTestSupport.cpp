/*
 * Gives the music tests their inputs and a way to watch a running engine. One half works in
 * scratch directories: it generates WAV files and silent MPEG streams, calls external encoders,
 * and produces reference PCM to compare against. The other half runs a real player under
 * EngineHarness, which passes each event it receives to an EventRecorder. Engine threads write to
 * that recorder and to the captured log while the test thread waits and reads, so mutexes guard
 * both. The harness also answers the player's quit query, which its destructor relies on to shut
 * down.
 */
#include "MusicTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "decoder/FrameSearch.h"
#include "decoder/MpegDecoderCore.h"
#include "platform/os/Registry.h"

namespace musictest {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
  // array, not a string literal.
  char pattern[] = "/tmp/veldaris-music-XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  // When mkdtemp failed, path_ is the shared /tmp, which must not be deleted. The error_code
  // overload keeps the destructor from throwing.
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

// Call this before an engine starts, because SDL looks at the variable when its audio subsystem is
// initialised.
void UseTestEnvironment(const char* audioDriver) {
  os::SetRegistryBackend(os::CreateMemoryRegistry());
  setenv("SDL_AUDIODRIVER", audioDriver, 1);
}

bool HaveProgram(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A failed open leaves the stream in a failed state, so the write does nothing and the result is
// false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// A 16-bit PCM WAV file: the 44-byte header for `frames` frames, samples appended with Put.
struct WavWriter {
  std::vector<uint8_t> out;
  // The sizes go into the header before any sample exists, so the caller must Put exactly frames *
  // channels samples. 36 is the 44-byte header less its first 8 bytes, which the RIFF size does
  // not count.
  WavWriter(int rate, int channels, uint32_t frames) {
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    U32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    U32(16);
    U16(1);
    U16(static_cast<uint16_t>(channels));
    U32(static_cast<uint32_t>(rate));
    U32(static_cast<uint32_t>(rate * channels * 2));
    U16(static_cast<uint16_t>(channels * 2));
    U16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    U32(dataBytes);
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  void Put(int16_t sample) { U16(static_cast<uint16_t>(sample)); }
};

}  // namespace

// The first channel sweeps upwards from 200 Hz and any other holds 440 Hz, so swapped channels
// show up. The noise starts from a fixed seed, which makes the file identical on every run. Peaks
// stay near 0.5 + 0.05 of full scale, so the conversion to 16 bits cannot overflow.
bool WriteWav(const std::string& path, int rate, int channels, double seconds) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  WavWriter wav(rate, channels, frames);
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double sweep = std::sin(2 * M_PI * (200 + 900 * t) * t);
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double n = (double((noise >> 16) & 0xFFFF) / 32768.0 - 1.0) * 0.05;
      const double v = (c == 0 ? sweep : std::sin(2 * M_PI * 440 * t)) * 0.5 + n;
      wav.Put(static_cast<int16_t>(v * 32767));
    }
  }
  return WriteFile(path, wav.out);
}

// firstSample sets the phase: a file of N frames from sample 0 and another with firstSample N join
// without a jump in the tone.
bool WriteToneWav(const std::string& path, int rate, int channels, double seconds, double hz, int64_t firstSample) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  WavWriter wav(rate, channels, frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = 0.5 * std::cos(2 * M_PI * hz * double(firstSample + int64_t(i)) / rate);
    for (int c = 0; c < channels; ++c) wav.Put(static_cast<int16_t>(std::lround(v * 32767)));
  }
  return WriteFile(path, wav.out);
}

// An empty result means mpg123 is missing or failed. The raw output is left beside the input file.
std::vector<int16_t> GaplessReferenceDecode(const std::string& file) {
  if (!HaveProgram("mpg123")) return {};
  const std::string raw = file + ".mpg123.raw";
  const std::string cmd = "mpg123 -q -s '" + file + "' > '" + raw + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  const std::vector<uint8_t> bytes = ReadFile(raw);
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  return pcm;
}

// Cuts encoder delay and padding from a decode, using the counts in the Info or Xing frame. Input
// that is not Layer III, or has no such tag, comes back unchanged.
std::vector<int16_t> TrimToMusic(const std::vector<uint8_t>& file, const std::vector<int16_t>& decoded, int channels) {
  // The first frame: after an ID3v2 tag, at the first sync.
  size_t at = 0;
  if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0)
    at = 10 + ((size_t(file[6]) << 21) | (size_t(file[7]) << 14) | (size_t(file[8]) << 7) | file[9]);
  while (at + 4 < file.size() && !(file[at] == 0xFF && (file[at + 1] & 0xE0) == 0xE0)) ++at;
  if (at + 200 > file.size() || ((file[at + 1] >> 1) & 3) != 1) return decoded;
  const bool mpeg1 = (file[at + 1] >> 3) & 1, mono = (file[at + 3] >> 6) == 3;
  const size_t perFrame = mpeg1 ? 1152 : 576;
  // The tag follows the 4-byte header and the side information, whose length depends on version
  // and channel mode: 4 + 32 = 36 for MPEG-1 stereo.
  size_t p = at + (mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21));
  if (std::memcmp(&file[p], "Info", 4) != 0 && std::memcmp(&file[p], "Xing", 4) != 0) return decoded;
  auto be32 = [&](size_t i) {
    return (uint32_t(file[i]) << 24) | (uint32_t(file[i + 1]) << 16) | (uint32_t(file[i + 2]) << 8) | file[i + 3];
  };
  const uint32_t flags = be32(p + 4);
  p += 8;
  const uint32_t frames = (flags & 1) ? be32(p) : 0;
  // Each optional field is present only if its flag is set. With flags 15 this skips 4 + 4 + 100 +
  // 4 = 112 bytes.
  p += (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
  // Two 12-bit values share three bytes: 24 04 50 in hex gives delay 0x240 = 576 and padding 0x450
  // = 1104.
  const size_t delay = (size_t(file[p + 21]) << 4) | (file[p + 22] >> 4);
  const size_t padding = (size_t(file[p + 22] & 0x0F) << 8) | file[p + 23];
  const size_t ch = static_cast<size_t>(channels);
  // The core decodes the Info frame too when it makes a whole frame more than the count.
  const size_t total = decoded.size() / ch;
  const size_t info = frames && total >= (frames + 1) * perFrame ? perFrame : 0;
  const size_t begin = info + delay + 529;
  // Both ends move by the same 529 samples, so the length is frames * perFrame - delay - padding.
  // For 100 MPEG-1 frames, delay 576 and padding 1104, that is 115200 - 1680 = 113520, unless the
  // decode ends sooner.
  const size_t end = frames ? std::min(total, info + frames * perFrame - padding + 529) : total;
  if (begin >= end) return {};
  return std::vector<int16_t>(decoded.begin() + begin * ch, decoded.begin() + end * ch);
}

// args enters the shell command unquoted so that it can hold several options. False means a
// missing encoder or a failed run.
bool Lame(const std::string& wav, const std::string& mp3, const std::string& args) {
  if (!HaveProgram("lame")) return false;
  const std::string cmd = "lame --quiet " + args + " '" + wav + "' '" + mp3 + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool TwoLame(const std::string& wav, const std::string& mp2, const std::string& args) {
  if (!HaveProgram("twolame")) return false;
  const std::string cmd = "twolame --quiet " + args + " '" + wav + "' '" + mp2 + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Decodes a whole stream with the core directly, without player or threads, into interleaved
// samples. If no sync is found or Init fails, the result is empty and channels and sampleRate are
// left untouched.
std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& file, int* channels, int* sampleRate,
                                     const std::array<float, 32>* gains) {
  namespace mpeg = veldaris::mpeg;
  std::vector<int16_t> pcm;
  const auto sync = mpeg::SynchroniseStream(file.data(), file.size(), 32);
  if (!sync) return pcm;
  mpeg::MpegDecoderCore core;
  if (gains) {
    core.SetEqualizerGains(*gains);
    core.SetEqualizerEnabled(true);
  }
  if (!core.Init(sync->first.header, sync->first.frameSize)) return pcm;
  const auto info = core.Info();
  if (channels) *channels = info.channels;
  if (sampleRate) *sampleRate = info.sampleRate;
  std::vector<int16_t> frame(mpeg::kMaxOutputBytes / 2);
  size_t pos = static_cast<size_t>(sync->firstFrameOffset);
  while (pos < file.size()) {
    const size_t avail = std::min<size_t>(file.size() - pos, 1441);
    const auto r = core.DecodeFrame(file.data() + pos, avail, frame.data());
    // No bytes consumed means the core could not decode here. The loop then moves to the next sync
    // and initialises the core again, or stops if there is no advance, so every pass makes
    // progress or ends.
    if (r.bytesUsed <= 0) {
      const int adv = mpeg::FindFrameSyncAdvance(file.data() + pos, avail);
      if (adv <= 0) break;
      pos += static_cast<size_t>(adv);
      core.Init(sync->first.header, sync->first.frameSize);
      continue;
    }
    pcm.insert(pcm.end(), frame.begin(), frame.begin() + r.bytesProduced / 2);
    pos += static_cast<size_t>(r.bytesUsed);
  }
  return pcm;
}

// Each frame is 144 * 128000 / 44100 = 417 bytes, rounded down, and lasts 1152 samples. The zero
// body allocates no bits to any subband, hence silence; 230 frames last about 6 s.
std::vector<uint8_t> SilentLayerTwo(int frames, bool mono) {
  std::vector<uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    const size_t start = out.size();
    out.resize(start + 417, 0);
    out[start] = 0xFF;
    out[start + 1] = 0xFD;  // MPEG-1, Layer II, no CRC
    out[start + 2] = 0x80;  // 128 kb/s, 44.1 kHz, no padding
    out[start + 3] = mono ? 0xC0 : 0x00;
  }
  return out;
}

// The slot count is 12 * 32000 / 44100 = 8, rounded down. The tests use this stream as one the
// engine never synchronises to.
std::vector<uint8_t> SilentLayerOne(int frames) {
  std::vector<uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    const size_t start = out.size();
    out.resize(start + 32, 0);  // 32 kb/s at 44.1 kHz: 8 slots of 4 bytes
    out[start] = 0xFF;
    out[start + 1] = 0xFF;  // MPEG-1, Layer I, no CRC
    out[start + 2] = 0x10;
    out[start + 3] = 0xC0;
  }
  return out;
}

EngineHarness::EngineHarness(const std::vector<std::string>& playlist, bool autoplay) {
  prefs_ = std::make_unique<music::MusicPreferences>("Veldaris", "/tmp");
  // Attached before the player exists so that its first lines are captured too.
  log_.Attach(
      [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        lines_.push_back(line);
      },
      0x1F);
  context_.prefs = prefs_.get();
  context_.log = &log_;
  player_ = std::make_unique<music::Player>(&context_, &done_);
  if (autoplay) player_->SetArguments({"test"});
  // Comes last, since events can reach OnEvent from here on and the harness must be ready for
  // them.
  player_->SetPlaylistAndRun(playlist, this);
}

// Quit leads to a query that OnEvent acknowledges, and Acquire waits for the player to finish.
// Only then is the player destroyed, ahead of the log, context and semaphore it points to.
EngineHarness::~EngineHarness() {
  Post(music::kEvent_Quit);
  done_.Acquire();
  player_.reset();
}

void EngineHarness::OnEvent(const music::EngineEvent& event) {
  // Recording comes before the reply, so the query is already counted when shutdown goes on.
  recorder_(event);
  if (event.code == music::kEvent_QueryQuit) Post(music::kEvent_QuitAck);
}

// Sends a bare code. Codes with a payload, such as kEvent_StatusText, need their own event type
// through AcceptEvent, because the recorder casts by code.
void EngineHarness::Post(int code) { player_->AcceptEvent(std::make_unique<music::EngineEvent>(code)); }

int EngineHarness::LogCount(const std::string& part) const {
  std::lock_guard<std::mutex> lock(logMutex_);
  int n = 0;
  // A line counts once, however often it contains the text.
  for (const auto& l : lines_) n += l.find(part) != std::string::npos;
  return n;
}

std::vector<std::string> EngineHarness::LogLines() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return lines_;
}

void EventRecorder::operator()(const music::EngineEvent& e) {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    codes_.push_back(e.code);
    if (e.code == music::kEvent_ErrorText || e.code == music::kEvent_StatusText)
      texts_.emplace_back(e.code, static_cast<const music::TextEvent&>(e).text);
    if (e.code == music::kEvent_MediaInfo) tracks_.push_back(static_cast<const music::MediaInfoEvent&>(e).trackNumber);
    if (e.code == music::kEvent_TimeInfo) elapsed_ = static_cast<const music::TimeInfoEvent&>(e).totalSeconds;
    for (auto& a : actions_)
      if (a.first == e.code) run.push_back(a.second);
  }
  // Actions run after the lock is released because they may call LastElapsed or other members that
  // take the same non-recursive mutex.
  for (auto& f : run) f();
  cv_.notify_all();
}

// The returned function holds a pointer to this recorder, which must outlive whatever calls it.
std::function<void(const music::EngineEvent&)> EventRecorder::Observer() {
  return [this](const music::EngineEvent& e) { (*this)(e); };
}

// Looks at the whole history, so events that arrived before the call count as well. The predicate
// runs with mutex_ held and must not call the recorder's own methods.
bool EventRecorder::WaitFor(const std::function<bool(const std::vector<int>&)>& pred,
                            std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return pred(codes_); });
}

// n is a total since construction or the last Clear, not a number of new events: after one track
// announcement, wait for 2 to see the next.
bool EventRecorder::WaitForCount(int code, int n, std::chrono::milliseconds timeout) {
  return WaitFor([&](const std::vector<int>& c) { return std::count(c.begin(), c.end(), code) >= n; }, timeout);
}

// Compares the latest reported time, which stands until the next kEvent_TimeInfo or Clear.
bool EventRecorder::WaitForElapsed(float seconds, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return elapsed_ >= seconds; });
}

int EventRecorder::Count(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count(codes_.begin(), codes_.end(), code));
}

std::vector<int> EventRecorder::Codes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return codes_;
}

// Only error and status texts are stored; other codes give an empty list.
std::vector<std::string> EventRecorder::Texts(int code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& t : texts_)
    if (t.first == code) out.push_back(t.second);
  return out;
}

std::vector<int> EventRecorder::TrackNumbers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tracks_;
}

float EventRecorder::LastElapsed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return elapsed_;
}

// Registered actions stay in place; only the recorded history is dropped.
void EventRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  codes_.clear();
  texts_.clear();
  tracks_.clear();
  elapsed_ = 0;
}

// Applies to later events only. Several actions for one code run in the order added, on the thread
// that delivers the event, so their captures must outlive the engine.
void EventRecorder::OnCode(int code, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  actions_.emplace_back(code, std::move(action));
}

}  // namespace musictest
