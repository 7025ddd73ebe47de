#pragma once
// The real program as a person meets it: started under a private Xvfb of a chosen size in a
// folder of its own (the globe data linked in), moved, clicked and typed at with real X input
// (xdotool), looked at through screenshots of the X screen, and closed the way a person closes
// it. Nothing here reaches into the program.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Picture.h"
#include "PrivateXvfb.h"

namespace testsupport {

class LiveViewer {
 public:
  // A private X server of width x height (nothing started yet). Ready() is false when Xvfb,
  // xdotool, xwd or the globe data are missing.
  LiveViewer(uint32_t width, uint32_t height);
  ~LiveViewer();
  LiveViewer(const LiveViewer&) = delete;
  LiveViewer& operator=(const LiveViewer&) = delete;

  bool Ready() const { return !missing_.empty() ? false : !xvfb_->Display().empty(); }
  const std::string& Missing() const { return missing_; }
  const std::filesystem::path& Folder() const { return dir_; }
  const std::string& Display() const { return xvfb_->Display(); }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }

  // Starts the program with these arguments and extra environment; false when it did not show
  // a drawn picture within the time limit.
  bool Start(const std::vector<std::string>& args = {"/t"}, const std::map<std::string, std::string>& env = {});
  // Another start in the same folder and environment (a second instance); returns its exit
  // status, or -1 when it did not end within `seconds`.
  int RunAnother(const std::vector<std::string>& args, int seconds);
  bool Running();
  // Waits for the program to end; its exit status, or -1 on timeout (it is then killed).
  int WaitForExit(int seconds);

  // Real X input.
  void MoveTo(int x, int y);
  void Click(int button);
  void Press(int button);
  void Release(int button);
  void Key(const std::string& keysym);
  // The program's top-level window (0 when none) and X's input focus.
  unsigned long Window();
  unsigned long FocusedWindow();
  void ResizeWindow(int width, int height);

  // The whole X screen as the person sees it.
  Picture Screenshot();
  // Screenshots until `seconds` passed and two in a row agree closely (the scene settled).
  Picture SettledScreenshot(int seconds = 20);
  // Writes the picture as PNG under the test output folder (for looking at it) and returns the
  // path.
  std::string Keep(const Picture& p, const std::string& name);

  // The scene state file the program keeps in its folder.
  std::vector<uint8_t> StateFile() const;

 private:
  std::string Xdo(const std::string& args);

  uint32_t width_, height_;
  std::unique_ptr<PrivateXvfb> xvfb_;
  std::filesystem::path dir_;
  std::string missing_;
  std::map<std::string, std::string> env_;
  pid_t pid_ = -1;
};

// 8-bit RGB of one pixel.
struct Rgb {
  uint8_t r, g, b;
};
inline Rgb At(const Picture& p, uint32_t x, uint32_t y) {
  const size_t i = (size_t(y) * p.width + x) * 3;
  return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}
// Pixels of the rectangle [x0, x1) x [y0, y1) for which `match` holds.
template <typename Match>
int CountPixels(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Match match) {
  int n = 0;
  for (uint32_t y = y0; y < y1 && y < p.height; ++y)
    for (uint32_t x = x0; x < x1 && x < p.width; ++x) n += match(At(p, x, y)) ? 1 : 0;
  return n;
}
// Writes a PNG (8-bit RGB) file.
bool WritePng(const std::string& path, const Picture& p);

// Records of the scene state file: the payload bytes (after the tag) of the first whole record
// with `tag` whose i32 at payload offset `idOffset` is `id` (any when id < 0); empty when
// there is none.
std::vector<uint8_t> FindStateRecord(const std::vector<uint8_t>& file, const char* tag, int32_t id = -1,
                                     size_t idOffset = 0);
inline float F32At(const std::vector<uint8_t>& b, size_t at) {
  float f = 0;
  if (at + 4 <= b.size()) __builtin_memcpy(&f, b.data() + at, 4);
  return f;
}

}  // namespace testsupport
