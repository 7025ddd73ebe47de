/*
 * Runs the viewer as a child process on a private X server, operates it with xdotool and looks at
 * it through xwd screenshots. The constructor prepares the server, a scratch folder and the
 * environment; Start then forks the viewer and waits for a picture. Input and window queries go
 * through Xdo, and screenshots through Capture and FromXwd. The child's id in pid_ is shared by
 * Start, Running, WaitForExit and the destructor, and becomes -1 once the child has been reaped,
 * so that it is not waited for twice. Pictures can be kept as PNG, and records can be picked out
 * of the state file.
 */
#include "LiveViewer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The exit status is dropped, so callers notice a failed command only by empty or short output.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

uint32_t Be32(const std::string& d, size_t at) {
  // Reading past the end gives 0. For a short dump FromXwd therefore sees a zero size and returns
  // an empty picture.
  if (at + 4 > d.size()) return 0;
  return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
         uint32_t(uint8_t(d[at + 3]));
}

// An xwd dump of a 24-bit screen (32 or 24 bits per pixel) as RGB.
Picture FromXwd(const std::string& d) {
  Picture p;
  const uint32_t header = Be32(d, 0), width = Be32(d, 16), height = Be32(d, 20), byteOrder = Be32(d, 28);
  const uint32_t bitsPerPixel = Be32(d, 44), bytesPerLine = Be32(d, 48), colours = Be32(d, 76);
  // The pixels follow the header and the colour map, whose entries take 12 bytes each: a header of
  // 107 bytes with 256 colours puts them at 107 + 3072 = 3179.
  const size_t start = size_t(header) + size_t(colours) * 12;
  const uint32_t step = bitsPerPixel / 8;
  // The size limit keeps a damaged header from asking for a huge buffer, and also keeps width *
  // step within 32 bits.
  if ((step != 3 && step != 4) || width == 0 || height == 0 || width > 16384 || height > 16384) return p;
  // Rows may be padded, so bytesPerLine can exceed width * step but must not be smaller. A dump
  // that ends before its last row is refused.
  if (start + size_t(bytesPerLine) * height > d.size() || bytesPerLine < width * step) return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* px = reinterpret_cast<const uint8_t*>(d.data()) + start + size_t(y) * bytesPerLine + x * step;
      uint8_t* out = &p.rgb[(size_t(y) * width + x) * 3];
      if (byteOrder == 0) {  // LSB first: B G R (X)
        out[0] = px[2], out[1] = px[1], out[2] = px[0];
      } else {  // MSB first: (X) R G B
        // Skips the unused leading byte: with 4 bytes per pixel this is px + 1, with 3 it is px
        // itself.
        const uint8_t* rgb = px + step - 3;
        out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2];
      }
    }
  return p;
}

double MeanDifference(const Picture& a, const Picture& b) {
  // Pictures that cannot be compared count as entirely different, so SettledScreenshot does not
  // take two failed grabs for a still image.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255;
  double sum = 0;
  // Seven is no multiple of three, so the samples move through red, green and blue in turn. The
  // divisor rounds up to the number of samples: 15 bytes are read at 0, 7 and 14, and (15 + 6) / 7
  // = 3.
  for (size_t i = 0; i < a.rgb.size(); i += 7) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / double((a.rgb.size() + 6) / 7);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

LiveViewer::LiveViewer(uint32_t width, uint32_t height) : width_(width), height_(height) {
  for (const char* program : {"Xvfb", "xdotool", "xwd"})
    if (!HaveProgram(program)) missing_ += std::string(missing_.empty() ? "" : ", ") + program;
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  for (const char* file : {"pack.dat", "globe02048.lan", "globe04096.oce"})
    if (!fs::exists(data / file)) missing_ += std::string(missing_.empty() ? "" : ", ") + "data/" + file;
  xvfb_ = std::make_unique<PrivateXvfb>(
      std::vector<std::string>{std::to_string(width) + "x" + std::to_string(height) + "x24"}, 70, 79);
  static int serial = 0;
  // The process id separates test programs, and the serial number separates viewers within one
  // program.
  dir_ = fs::temp_directory_path() / ("veldaris-live-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "config");
  fs::create_directories(dir_ / "runtime");
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  // The viewer runs in this folder and finds its data through the links, while its state file is
  // read from here by StateFile.
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file()) fs::create_symlink(entry.path(), dir_ / entry.path().filename());
  env_ = {{"DISPLAY", xvfb_->Display()},
          {"XDG_CONFIG_HOME", (dir_ / "config").string()},
          {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
          {"LIBGL_ALWAYS_SOFTWARE", "1"},
          {"QT_QPA_PLATFORM", "xcb"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"VELDARIS_FIXED_TIME", "2026-06-21T12:00:00"},
          {"VELDARIS_NO_DIALOGS", "1"}};
}

LiveViewer::~LiveViewer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Waiting after the kill reaps the child and makes sure it is gone before its folder is
    // deleted.
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  // The overload with an error code does not throw for a failed removal, which matters inside a
  // destructor.
  fs::remove_all(dir_, ignored);
}

bool LiveViewer::Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  if (!Ready()) return false;
  // The additions stay in env_, so a later RunAnother gets them as well.
  for (const auto& [k, v] : env) env_[k] = v;
  pid_ = fork();
  if (pid_ == 0) {
    // From here to _exit is the child. It leaves with _exit, not exit, so that the parent's
    // buffered output and exit handlers are not run a second time; 127 is the shell's code for a
    // command that could not be run.
    if (chdir(dir_.c_str()) != 0) _exit(127);
    for (const auto& [k, v] : env_) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(VELDARIS_EXECUTABLE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VELDARIS_EXECUTABLE, argv.data());
    _exit(127);
  }
  // Shown once the screen holds more than the black of an empty server.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) return false;
    const Picture p = Screenshot();
    // A pixel is lit when its channels add up to more than 60, and over 20 rows' worth must be
    // lit: 16000 pixels at a width of 800.
    if (CountPixels(p, 0, 0, p.width, p.height, [](Rgb c) { return c.r + c.g + c.b > 60; }) > int(p.width * 20))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // The child is still running after a timeout; WaitForExit or the destructor ends it.
  return false;
}

// Runs a second copy in the same folder and environment and blocks until it ends. Gives its exit
// code, or -1 if it ran out of time or did not exit normally.
int LiveViewer::RunAnother(const std::vector<std::string>& args, int seconds) {
  std::string command = "cd " + Quote(dir_.string()) + " && timeout " + std::to_string(seconds) + " env";
  for (const auto& [k, v] : env_) command += " " + k + "=" + Quote(v);
  command += " " + Quote(VELDARIS_EXECUTABLE);
  for (const std::string& a : args) command += " " + Quote(a);
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  // timeout itself exits with 124 when the time is up, so a program ending with 124 is reported as
  // -1 too.
  return code == 124 ? -1 : code;
}

bool LiveViewer::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG returns at once, with 0 while the child lives. The exit status is discarded here, so
  // WaitForExit gives -1 after Running has seen the end.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

// Returns the exit code, or -1 for a child that died by a signal, was killed at the deadline or
// had already been reaped.
int LiveViewer::WaitForExit(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

std::string LiveViewer::Xdo(const std::string& args) {
  // The text reaches the shell unchanged, so a caller must quote anything special in it. Error
  // output is dropped, which leaves an empty string when nothing is found.
  return Capture("DISPLAY=" + Display() + " xdotool " + args + " 2>/dev/null");
}

void LiveViewer::MoveTo(int x, int y) { Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
void LiveViewer::Click(int button) { Xdo("click " + std::to_string(button)); }
void LiveViewer::Press(int button) { Xdo("mousedown " + std::to_string(button)); }
void LiveViewer::Release(int button) { Xdo("mouseup " + std::to_string(button)); }
void LiveViewer::Key(const std::string& keysym) { Xdo("key " + keysym); }

unsigned long LiveViewer::Window() {
  const std::string out = Xdo("search --onlyvisible --name Veldaris");
  // With several matches, one per line, strtoul stops at the first line break and so takes the
  // first window.
  return out.empty() ? 0 : std::strtoul(out.c_str(), nullptr, 10);
}

unsigned long LiveViewer::FocusedWindow() {
  const std::string out = Xdo("getwindowfocus -f");
  return out.empty() ? 0 : std::strtoul(out.c_str(), nullptr, 10);
}

void LiveViewer::ResizeWindow(int width, int height) {
  if (const unsigned long w = Window())
    Xdo("windowsize " + std::to_string(w) + " " + std::to_string(width) + " " + std::to_string(height));
}

Picture LiveViewer::Screenshot() { return FromXwd(Capture("xwd -root -silent -display " + Display())); }

// Compares grabs 700 ms apart until two in a row are nearly equal. If the picture never comes to
// rest, the latest one is returned at the deadline, so the result is not proof of a still image.
Picture LiveViewer::SettledScreenshot(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  Picture last = Screenshot();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Picture next = Screenshot();
    const bool settled = MeanDifference(last, next) < 0.6;
    last = std::move(next);
    if (settled) break;
  }
  return last;
}

std::string LiveViewer::Keep(const Picture& p, const std::string& name) {
  // Lies outside dir_, so the pictures survive the destructor. A later picture of the same name
  // replaces the earlier one.
  const fs::path folder = fs::temp_directory_path() / "veldaris-person-tests";
  fs::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  WritePng(path, p);
  return path;
}

std::vector<uint8_t> LiveViewer::StateFile() const { return ReadFile((dir_ / "3dari.ini").string()); }

bool WritePng(const std::string& path, const Picture& p) {
  if (p.width == 0 || p.height == 0) return false;
  // The CRC-32 that PNG asks for, one bit at a time. 0u - (c & 1) is all ones when the low bit is
  // set and zero otherwise, so the polynomial is applied only for a set bit.
  auto crc = [](const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const char* type, const std::string& data) {
    // The checksum covers type and data, while the length counts the data alone.
    const std::string body = std::string(type, 4) + data;
    return be(uint32_t(data.size())) + body + be(crc(body));
  };
  // Filter byte 0 per row, then stored (uncompressed) deflate blocks.
  std::string raw;
  raw.reserve((size_t(p.width) * 3 + 1) * p.height);
  for (uint32_t y = 0; y < p.height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&p.rgb[size_t(y) * p.width * 3]), size_t(p.width) * 3);
  }
  std::string z = "\x78\x01";
  // A stored block holds at most 65535 bytes, since its length has 16 bits: 100000 bytes become
  // blocks of 65535 and 34465. Each begins with a last-block flag, then the length and its
  // complement, low byte first.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    z += char(last ? 1 : 0);
    z += char(n & 0xFF);
    z += char(n >> 8);
    z += char(~n & 0xFF);
    z += char((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    if (last) break;
  }
  // The Adler-32 sum that closes a zlib stream, taken over the uncompressed bytes and stored high
  // byte first.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  z += be((b << 16) | a);
  // Eight bits per channel, colour type 2 (RGB). The explicit length 5 is needed because the zero
  // bytes would otherwise end the string early.
  std::string ihdr = be(p.width) + be(p.height) + std::string("\x08\x02\x00\x00\x00", 5);
  std::ofstream out(path, std::ios::binary);
  out << "\x89PNG\r\n\x1a\n" << chunk("IHDR", ihdr) << chunk("IDAT", z) << chunk("IEND", "");
  return bool(out);
}

// A record is a 4-byte length, the tag with its closing zero, then the payload, and the length
// counts all three. With a 3-letter tag and length 20 the payload is the last 12 bytes. A negative
// id accepts the first record with the tag. Empty means none was found, or that the record has no
// payload.
std::vector<uint8_t> FindStateRecord(const std::vector<uint8_t>& file, const char* tag, int32_t id, size_t idOffset) {
  const size_t tagLength = std::strlen(tag) + 1;
  for (size_t at = 0; at + 4 + tagLength <= file.size(); ++at) {
    if (std::memcmp(&file[at + 4], tag, tagLength) != 0) continue;
    uint32_t length = 0;
    std::memcpy(&length, &file[at], 4);
    // The search moves byte by byte, so the tag's letters may turn up inside other data; a length
    // that does not fit rules out many such hits.
    if (length < 4 + tagLength || at + length > file.size()) continue;
    std::vector<uint8_t> payload(file.begin() + long(at + 4 + tagLength), file.begin() + long(at + length));
    if (id >= 0) {
      int32_t stored = 0;
      // A payload too short to hold the id cannot match, and the search goes on.
      if (idOffset + 4 > payload.size()) continue;
      std::memcpy(&stored, &payload[idOffset], 4);
      if (stored != id) continue;
    }
    return payload;
  }
  return {};
}

}  // namespace testsupport
