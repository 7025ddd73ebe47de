#pragma once
// A music transport that does nothing, for panels that are only drawn.
#include "scene/MusicCommands.h"

namespace musictest {

class IdleCommands : public MusicCommands {
 public:
  void Previous() override {}
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  void Next() override {}
  void OpenFiles(os::WindowHandle) override {}
};

}  // namespace musictest
