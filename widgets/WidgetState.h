#pragma once
// Bits of a widget's state word. A widget is drawn and hit-tested only while both Visible and
// Enabled are set.
#include <cstdint>

enum WidgetState : uint32_t {
  kVisible = 0x01,
  kEnabled = 0x02,
  kHover = 0x04,
  kLeftHeld = 0x08,
  kRightHeld = 0x10,
  kLatched = 0x20,  // flipped by every left click; a widget may give it a meaning
  kLeftDragged = 0x80,
  kRightDragged = 0x100,
};

constexpr uint32_t kVisibleEnabled = kVisible | kEnabled;

// Identifier of the colour popup; widget ids 256-265, 512-525 and 11 are taken by the place
// labels and the music panel.
constexpr int kPopupId = 1280;
