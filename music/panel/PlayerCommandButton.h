#pragma once
// A music-player button: a left click sends the transport command of its id (512 previous,
// 513 play, 514 pause, 515 stop, 516 next, 517 open files) to the scene's music player.
#include "widgets/CButton.h"

class PlayerCommandButton : public CButton {
 public:
  static constexpr int kPrevious = 512;
  static constexpr int kPlay = 513;
  static constexpr int kPause = 514;
  static constexpr int kStop = 515;
  static constexpr int kNext = 516;
  static constexpr int kOpenFiles = 517;

  using CButton::CButton;

  // 1 when a command was sent; 0 without a player or for an id that has no command. Does not
  // flip Latched.
  int OnLeftUp(os::WindowHandle window, const os::InputMessage& input) override;
};
