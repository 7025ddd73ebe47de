#pragma once
// The frame around the music panel's spectrum display (ids 524 and 525). It shares the player
// buttons' left click, which has no command for these ids, so a click only ends the press.
#include "music/panel/PlayerCommandButton.h"

class SpectrumFrame : public PlayerCommandButton {
 public:
  static constexpr int kSpectrumId = 524;
  static constexpr int kSpectrumBackId = 525;

  using PlayerCommandButton::PlayerCommandButton;
};
