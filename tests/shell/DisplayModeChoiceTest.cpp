// The full-screen device and mode choices on plain mode lists.
#include <gtest/gtest.h>

#include "shell/DisplayModeChoice.h"

namespace shell {
namespace {

using gfx::DeviceType;
using gfx::Format;

// Checks the rules that pick a full-screen device, pick its display mode, and step down to a
// lesser mode after a failure. The three functions under test take plain lists and values, so no
// shell, window or device is needed. Each returns an index into the list it was given, or -1 when
// nothing fits. The tests are tables whose expected numbers are positions in the row's own list or
// in the shared typical list, so reordering a list changes the expected results.
constexpr Format kX4R4G4B4 = static_cast<Format>(30);

// Just size and format differ between the modes built here; the remaining fields are the same for
// all, so they cannot influence a result.
ModeInfo Mode(uint32_t w, uint32_t h, Format f) { return ModeInfo{w, h, f, 0, Format::D16}; }

// Sorted as the adapter lists them: width, height, then format value descending.
const std::vector<ModeInfo> kTypical = {
    Mode(640, 480, Format::X8R8G8B8), Mode(640, 480, Format::R5G6B5),    Mode(800, 600, Format::X8R8G8B8),
    Mode(800, 600, Format::R5G6B5),   Mode(1024, 768, Format::X8R8G8B8), Mode(1024, 768, Format::R5G6B5),
};

// Hardware is taken wherever it stands in the list, as in {Sw, Hal} giving 1. Disabling hardware
// leaves the software device, and with hardware alone in the list nothing remains, which gives -1,
// as does an empty list.
TEST(DisplayModeChoice, FullScreenDevice) {
  auto device = [](DeviceType t) {
    DeviceInfo d;
    d.type = t;
    return d;
  };
  struct Case {
    std::vector<DeviceType> types;
    bool disableHardware;
    int expected;
  } const cases[] = {
      {{DeviceType::Hal, DeviceType::Sw}, false, 0},
      {{DeviceType::Hal, DeviceType::Sw}, true, 1},
      {{DeviceType::Sw, DeviceType::Hal}, false, 1},
      {{DeviceType::Sw}, false, 0},
      {{DeviceType::Hal}, true, -1},
      {{}, false, -1},
  };
  for (const Case& c : cases) {
    std::vector<DeviceInfo> devices;
    // The devices keep the order of the row's types, so the expected number is the position within
    // that row.
    for (DeviceType t : c.types) devices.push_back(device(t));
    EXPECT_EQ(ChooseFullScreenDevice(devices, c.disableHardware), c.expected)
        << c.types.size() << " devices, disabled " << c.disableHardware;
  }
}

// A preferred mode comes first, for software devices too, but only if size and format both match a
// listed mode. After that, hardware looks for the desktop size and software for the lowest screen
// in 16 bits. If neither is found, the largest mode is taken.
TEST(DisplayModeChoice, FullScreenMode) {
  // In the typical list this desktop is index 4, so a row that expects 4 has usually ended at the
  // desktop mode.
  const gfx::DisplayMode desktop1024{1024, 768, 60, Format::X8R8G8B8};
  // "Largest" is not measured by area. 1280x720 has 921600 pixels and 1024x768 only 786432, yet
  // the second is chosen, because a later mode replaces the current choice when it is wider or
  // taller. Changing this to an area comparison would break that row.
  struct Case {
    const char* name;
    std::vector<ModeInfo> modes;
    DeviceType type;
    // Empty braces mean that no mode is preferred.
    PreferredMode preferred;
    gfx::DisplayMode desktop;
    int expected;
  } const cases[] = {
      {"hardware: desktop size and format", kTypical, DeviceType::Hal, {}, desktop1024, 4},
      {"hardware: desktop format not offered", kTypical, DeviceType::Hal, {}, {1024, 768, 60, Format::A8R8G8B8}, 4},
      {"hardware: 16-bit desktop", kTypical, DeviceType::Hal, {}, {800, 600, 60, Format::R5G6B5}, 3},
      {"preferred mode", kTypical, DeviceType::Hal, {800, 600, Format::R5G6B5}, desktop1024, 3},
      {"preferred size, other format", kTypical, DeviceType::Hal, {800, 600, Format::A8R8G8B8}, desktop1024, 4},
      {"preferred mode no longer offered", kTypical, DeviceType::Hal, {1600, 1200, Format::X8R8G8B8}, desktop1024, 4},
      {"desktop size missing: largest, 32 over 16",
       {Mode(640, 480, Format::R5G6B5), Mode(800, 600, Format::R5G6B5), Mode(800, 600, Format::X8R8G8B8)},
       DeviceType::Hal,
       {},
       desktop1024,
       2},
      {"only modes larger than the desktop",
       {Mode(1280, 1024, Format::R5G6B5), Mode(1600, 1200, Format::R5G6B5)},
       DeviceType::Hal,
       {},
       {640, 480, 60, Format::R5G6B5},
       1},
      {"largest: a wider or taller mode replaces the choice",
       {Mode(1280, 720, Format::X8R8G8B8), Mode(1024, 768, Format::R5G6B5)},
       DeviceType::Hal,
       {},
       desktop1024,
       1},
      {"software: lowest screen, 16 bits", kTypical, DeviceType::Sw, {}, desktop1024, 1},
      {"software: 400-line modes skipped, 4-4-4-4 counts as 16 bits",
       {Mode(640, 400, Format::R5G6B5), Mode(640, 480, Format::X8R8G8B8), Mode(640, 480, Format::A4R4G4B4)},
       DeviceType::Sw,
       {},
       desktop1024,
       2},
      {"software: X4R4G4B4 counts as 16 bits",
       {Mode(800, 600, Format::X8R8G8B8), Mode(800, 600, kX4R4G4B4)},
       DeviceType::Sw,
       {},
       desktop1024,
       1},
      {"software: lowest height first, then 16 bits, whatever the width",
       {Mode(800, 600, Format::R5G6B5), Mode(640, 480, Format::X8R8G8B8), Mode(1024, 480, Format::R5G6B5)},
       DeviceType::Sw,
       {},
       desktop1024,
       2},
      {"software: no 16-bit mode keeps the first lowest",
       {Mode(800, 600, Format::A8R8G8B8), Mode(800, 600, Format::X8R8G8B8)},
       DeviceType::Sw,
       {},
       desktop1024,
       0},
      {"software: only 400-line modes fall back to the largest",
       {Mode(640, 400, Format::R5G6B5), Mode(640, 400, Format::X8R8G8B8)},
       DeviceType::Sw,
       {},
       desktop1024,
       1},
      {"software: the preferred mode still wins",
       kTypical,
       DeviceType::Sw,
       {1024, 768, Format::X8R8G8B8},
       desktop1024,
       4},
      {"no modes", {}, DeviceType::Hal, {}, desktop1024, -1},
  };
  // The row's name is printed on a failure, since the index alone would not tell which rule was
  // broken.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFullScreenMode(c.modes, c.type, c.preferred, c.desktop), c.expected) << c.name;
}

// A 32-bit mode first looks for its own size in 16 bits anywhere in the list, even before the
// current entry. Without such a twin, or from 16 bits, the step goes to a smaller area. Larger
// modes are never taken, and -1 ends the descent.
TEST(DisplayModeChoice, StepDown) {
  // The result can depend on list order. With 800x600 in 16 bits first and 640x480 in 32 bits
  // after it, the later 32-bit mode wins despite its smaller area. With the two depths swapped,
  // the later mode wins by its area, 480000 against 307200. Both rows expect index 1, so a rewrite
  // that sorts by area alone would fail.
  struct Case {
    const char* name;
    std::vector<ModeInfo> modes;
    // A current index of -1, meaning that no mode is selected, is valid input and gives -1 again.
    int current;
    int expected;
  } const cases[] = {
      {"32 bits: the same size in 16 bits", kTypical, 4, 5},
      {"16 bits: the largest smaller area, 32 bits first", kTypical, 5, 2},
      {"down to the smallest", kTypical, 3, 0},
      {"the smallest 16-bit mode is the end", kTypical, 1, -1},
      {"a 16-bit twin listed before the current mode",
       {Mode(800, 600, Format::R5G6B5), Mode(640, 480, Format::R5G6B5), Mode(800, 600, Format::X8R8G8B8)},
       2,
       0},
      {"32 bits without a twin steps to a smaller area",
       {Mode(640, 480, Format::X8R8G8B8), Mode(800, 600, Format::X8R8G8B8)},
       1,
       0},
      {"only larger modes left", {Mode(640, 480, Format::R5G6B5), Mode(800, 600, Format::R5G6B5)}, 0, -1},
      {"a later smaller 32-bit mode replaces a 16-bit best",
       {Mode(800, 600, Format::R5G6B5), Mode(640, 480, Format::X8R8G8B8), Mode(1024, 768, Format::X8R8G8B8)},
       2,
       1},
      {"a later larger 16-bit mode replaces a 32-bit best",
       {Mode(640, 480, Format::X8R8G8B8), Mode(800, 600, Format::R5G6B5), Mode(1024, 768, Format::X8R8G8B8)},
       2,
       1},
      {"no current mode", kTypical, -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StepDownModeIndex(c.modes, c.current), c.expected) << c.name;
}

}  // namespace
}  // namespace shell
