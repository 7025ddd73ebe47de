#pragma once
// The transport commands the player's in-scene buttons and popup menu send to the music
// player. The music player implements them; widgets only see this interface.
#include "platform/os/Messages.h"

class MusicCommands {
 public:
  virtual ~MusicCommands() = default;
  virtual void Previous() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void Next() = 0;
  // Opens the file chooser owned by `window` and plays what the user picks.
  virtual void OpenFiles(os::WindowHandle window) = 0;
};
