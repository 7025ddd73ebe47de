#pragma once
// Which device and display mode a full-screen render unit gets, and which mode it falls back
// to when one fails. Plain data in, an index out: the shell and the display settings dialog
// both decide with these.
#include <vector>

#include "shell/DisplayRecords.h"

namespace shell {

// A screen's stored full-screen mode; all zero means automatic.
struct PreferredMode {
  uint32_t width = 0, height = 0;
  gfx::Format format = gfx::Format::Unknown;
};

// The first hardware device unless hardware is disabled, otherwise the software device; -1
// when the adapter has neither.
int ChooseFullScreenDevice(const std::vector<DeviceInfo>& devices, bool disableHardware);

// The mode a device of type starts with: the preferred mode when the list still has it;
// otherwise for a software device the lowest screen (400-line modes skipped), 16 bits first
// among equal heights; for a hardware device the desktop size, in the desktop format when
// offered; failing all that, the largest mode, 32 bits over 16. -1 only for an empty list.
int ChooseFullScreenMode(const std::vector<ModeInfo>& modes, gfx::DeviceType type, const PreferredMode& preferred,
                         const gfx::DisplayMode& desktop);

// The mode to try after modes[current] failed: the same size without 32 bits, else the largest
// smaller mode (32 bits preferred among equal areas). -1 when nothing smaller is left.
int StepDownModeIndex(const std::vector<ModeInfo>& modes, int current);

}  // namespace shell
