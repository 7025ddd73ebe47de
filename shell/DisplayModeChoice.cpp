/*
 * Picks devices and display modes by scanning the lists it is given and returning an index, or -1
 * when nothing fits. The starting mode comes from a chain of rules, each tried only when the one
 * before found nothing: the stored mode, then a rule for the device type, then the largest mode.
 * Stepping down after a failure is a separate search that begins at the mode that failed. No state
 * is kept between calls.
 */
#include "shell/DisplayModeChoice.h"

#include <cstdint>

namespace shell {
namespace {

constexpr uint32_t kFormatX4R4G4B4 = 30;

// The 16-bit formats a software device prefers.
bool IsSmallFormat(gfx::Format f) {
  // Wider than Is16BitFormat, which leaves out the two 4-4-4-4 formats.
  return Is16BitFormat(f) || f == gfx::Format::A4R4G4B4 || static_cast<uint32_t>(f) == kFormatX4R4G4B4;
}

int FormatBits(gfx::Format f) { return Is32BitFormat(f) ? 32 : 16; }

// Widened before multiplying, so the product of two 32-bit sizes cannot overflow.
uint64_t Area(const ModeInfo& m) { return static_cast<uint64_t>(m.width) * m.height; }

// The format must match as well as the size: a stored mode now offered only in another format
// gives -1, and the automatic rules take over.
int PreferredIndex(const std::vector<ModeInfo>& modes, const PreferredMode& preferred) {
  if (preferred.width == 0 && preferred.height == 0) return -1;
  for (size_t i = 0; i < modes.size(); ++i) {
    const ModeInfo& m = modes[i];
    if (m.width == preferred.width && m.height == preferred.height && m.format == preferred.format)
      return static_cast<int>(i);
  }
  return -1;
}

// Compares heights only. With 640x400, 640x480 in 32 bits, 640x480 in R5G6B5 and 800x600, the
// first is skipped, the second becomes the choice, the third replaces it as a small format of
// equal height, and the last is too tall. A list of nothing but 400-line modes gives -1.
int LowestScreen(const std::vector<ModeInfo>& modes) {
  int chosen = -1;
  for (size_t i = 0; i < modes.size(); ++i) {
    const ModeInfo& m = modes[i];
    if (m.height == 400) continue;
    if (chosen < 0) {
      chosen = static_cast<int>(i);
      continue;
    }
    const ModeInfo& best = modes[chosen];
    if (m.height < best.height || (m.height == best.height && !IsSmallFormat(best.format) && IsSmallFormat(m.format)))
      chosen = static_cast<int>(i);
  }
  return chosen;
}

int DesktopSize(const std::vector<ModeInfo>& modes, const gfx::DisplayMode& desktop) {
  int chosen = -1;
  for (size_t i = 0; i < modes.size(); ++i) {
    const ModeInfo& m = modes[i];
    if (m.width != desktop.width || m.height != desktop.height) continue;
    if (m.format == desktop.format) return static_cast<int>(i);
    // Remembers the first mode of the desktop's size while the scan goes on looking for the exact
    // format.
    if (chosen < 0) chosen = static_cast<int>(i);
  }
  return chosen;
}

int Largest(const std::vector<ModeInfo>& modes) {
  int chosen = -1;
  for (size_t i = 0; i < modes.size(); ++i) {
    const ModeInfo& m = modes[i];
    if (chosen < 0) {
      chosen = static_cast<int>(i);
      continue;
    }
    const ModeInfo& best = modes[chosen];
    if (m.width > best.width || m.height > best.height ||
        (m.width == best.width && m.height == best.height && FormatBits(m.format) > FormatBits(best.format)))
      chosen = static_cast<int>(i);
  }
  return chosen;
}

}  // namespace

int ChooseFullScreenDevice(const std::vector<DeviceInfo>& devices, bool disableHardware) {
  if (!disableHardware)
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i].type == gfx::DeviceType::Hal) return static_cast<int>(i);
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].type == gfx::DeviceType::Sw) return static_cast<int>(i);
  return -1;
}

int ChooseFullScreenMode(const std::vector<ModeInfo>& modes, gfx::DeviceType type, const PreferredMode& preferred,
                         const gfx::DisplayMode& desktop) {
  int chosen = PreferredIndex(modes, preferred);
  if (chosen < 0) chosen = type == gfx::DeviceType::Sw ? LowestScreen(modes) : DesktopSize(modes, desktop);
  if (chosen < 0) chosen = Largest(modes);
  return chosen;
}

int StepDownModeIndex(const std::vector<ModeInfo>& modes, int current) {
  // An index outside the list, as for an empty one, gives -1.
  if (current < 0 || current >= static_cast<int>(modes.size())) return -1;
  const ModeInfo& now = modes[current];
  if (Is32BitFormat(now.format)) {
    for (size_t i = 0; i < modes.size(); ++i) {
      const ModeInfo& m = modes[i];
      if (static_cast<int>(i) != current && m.width == now.width && m.height == now.height && !Is32BitFormat(m.format))
        return static_cast<int>(i);
    }
  }
  int best = -1;
  uint64_t bestArea = 0;
  bool best32 = false;
  for (size_t i = 0; i < modes.size(); ++i) {
    if (static_cast<int>(i) == current) continue;
    const ModeInfo& m = modes[i];
    const uint64_t area = Area(m);
    // Only strictly smaller areas count. As the search above merely drops from 32 bits at the same
    // size, repeated calls cannot come back to a mode that failed.
    if (area >= Area(now)) continue;
    const bool is32 = Is32BitFormat(m.format);
    if ((!best32 || area >= bestArea) && (area > bestArea || (!best32 && is32))) {
      best = static_cast<int>(i);
      bestArea = area;
      best32 = is32;
    }
  }
  return best;
}

}  // namespace shell
