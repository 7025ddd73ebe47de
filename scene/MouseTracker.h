#pragma once
// The process-wide pointer state: last position, deltas, and button/drag bits. The scene root
// feeds it every input; widgets and the camera read it.
#include <cstdint>

#include "platform/os/InputMessages.h"

class CMouseTracker {
 public:
  enum Flags : uint32_t {
    kDraggedLeft = 1u << 0,   // moved while the left button was held
    kDraggedRight = 1u << 1,  // moved while the right button was held
    kLeftDown = 1u << 2,
    kRightDown = 1u << 4,
  };

  // Button bits come from the button messages, not from the key state of the move message.
  void Update(const os::InputMessage& in);
  void Reset() { *this = CMouseTracker(); }

  uint32_t x = 0;
  uint32_t y = 0;
  int32_t dx = 0;
  int32_t dy = 0;
  uint32_t flags = 0;
  // Mouse inputs seen so far: a part that remembers the count knows whether the latest one
  // reached it.
  uint32_t inputs = 0;
};

// The one tracker of the process.
CMouseTracker& MouseTracker();
