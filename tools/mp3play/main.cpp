// mp3play: plays MPEG audio files through the music engine and the sound layer.
//   mp3play [options] FILE...      ("-" reads the stream from standard input)
// Keys (or lines on standard input): p play, space or a pause, s stop, n next, b previous,
// q quit. Options: -v engine log on standard error, -shuffle, -seconds N quit after N seconds,
// -decode-only decode the files with the decoder core as fast as possible and report the time.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "decoder/FrameSearch.h"
#include "decoder/MpegDecoderCore.h"
#include "music/engine/EngineLog.h"
#include "music/player/MusicController.h"
#include "music/player/Player.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: mp3play [-v] [-shuffle] [-seconds N] [-decode-only] FILE...\n"
               "keys: p play, space/a pause, s stop, n next, b previous, q quit\n");
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int DecodeOnly(const std::vector<std::string>& files) {
  namespace mpeg = veldaris::mpeg;
  double audioSeconds = 0;
  const double start = CpuSeconds();
  for (const auto& path : files) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "mp3play: cannot open %s\n", path.c_str());
      continue;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    const auto sync = mpeg::SynchroniseStream(data.data(), data.size(), 32);
    mpeg::MpegDecoderCore core;
    if (!sync || !core.Init(sync->first.header, sync->first.frameSize)) {
      std::fprintf(stderr, "mp3play: %s: no MPEG audio stream\n", path.c_str());
      continue;
    }
    const auto info = core.Info();
    std::vector<int16_t> pcm(mpeg::kMaxOutputBytes / 2);
    size_t pos = static_cast<size_t>(sync->firstFrameOffset);
    uint64_t samples = 0;
    while (pos < data.size()) {
      const auto r = core.DecodeFrame(data.data() + pos, std::min<size_t>(data.size() - pos, 1441), pcm.data());
      if (r.bytesUsed <= 0) {
        const int adv = mpeg::FindFrameSyncAdvance(data.data() + pos, std::min<size_t>(data.size() - pos, 1441));
        if (adv <= 0) break;
        pos += static_cast<size_t>(adv);
        continue;
      }
      pos += static_cast<size_t>(r.bytesUsed);
      samples += static_cast<uint64_t>(r.bytesProduced / 2 / std::max(info.channels, 1));
    }
    audioSeconds += double(samples) / std::max(info.sampleRate, 1);
  }
  const double cpu = CpuSeconds() - start;
  std::printf("decoded %.1f s of audio in %.3f s of CPU (%.3f%% of one core in real time)\n", audioSeconds, cpu,
              audioSeconds > 0 ? cpu / audioSeconds * 100 : 0.0);
  return 0;
}

struct RawTerminal {
  bool active = false;
  termios saved{};
  RawTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool verbose = false, shuffle = false, decodeOnly = false;
  double seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-v") {
      verbose = true;
    } else if (a == "-shuffle") {
      shuffle = true;
    } else if (a == "-decode-only") {
      decodeOnly = true;
    } else if (a == "-seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "-h" || a == "-help" || a == "--help") {
      Usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      Usage();
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    Usage();
    return 2;
  }
  if (decodeOnly) return DecodeOnly(files);

  bool stdinIsAudio = std::find(files.begin(), files.end(), "-") != files.end();
  const bool tty = isatty(STDERR_FILENO);
  std::atomic<bool> finished{false};
  auto observer = [&](const music::EngineEvent& e) {
    switch (e.code) {
      case music::kEvent_MediaInfo: {
        const auto& m = static_cast<const music::MediaInfoEvent&>(e);
        std::fprintf(stderr, "%s[%d/%d] %s (%d:%02d)\n", tty ? "\r\033[K" : "", m.trackNumber, m.playlistLength,
                     m.title.c_str(), int(m.totalSeconds) / 60, int(m.totalSeconds) % 60);
        break;
      }
      case music::kEvent_TimeInfo:
        if (tty) {
          const auto& t = static_cast<const music::TimeInfoEvent&>(e);
          std::fprintf(stderr, "\r\033[K  %d:%02d:%02d", t.hours, t.minutes, t.seconds);
        }
        break;
      case music::kEvent_ErrorText:
        std::fprintf(stderr, "%s%s\n", tty ? "\r\033[K" : "", static_cast<const music::TextEvent&>(e).text.c_str());
        break;
      case music::kEvent_PlaylistDone:
        finished = true;
        break;
      default:
        break;
    }
  };
  std::vector<std::string> engineArgs = {argv[0]};
  if (shuffle) engineArgs.push_back("-shuffle");
  music::MusicController controller(files, engineArgs, observer);
  if (verbose) controller.Log().Attach([](const std::string& line) { std::fputs(line.c_str(), stderr); }, 0x1F);

  RawTerminal terminal;
  const auto start = std::chrono::steady_clock::now();
  std::string line;
  for (;;) {
    if (seconds >= 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
      break;
    if (finished && controller.GetPlayer().CurrentState() == music::Player::kStopped) break;
    if (stdinIsAudio) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char c;
    const ssize_t r = ::read(STDIN_FILENO, &c, 1);
    if (r <= 0) {
      // Standard input closed: keep playing until the time is up or the list stops.
      stdinIsAudio = true;
      continue;
    }
    if (c == 'q') break;
    if (c == 'p') controller.Play();
    if (c == ' ' || c == 'a') controller.Pause();
    if (c == 's') controller.Stop();
    if (c == 'n') controller.Next();
    if (c == 'b') controller.Previous();
  }
  if (tty) std::fputs("\n", stderr);
  return 0;
}
