#include "music/panel/PlayerCommandButton.h"

#include "scene/MusicCommands.h"
#include "widgets/CButtons.h"

int PlayerCommandButton::OnLeftUp(os::WindowHandle window, const os::InputMessage&) {
  // The press ends whether or not a command goes out, so the button does not stay held.
  state_ &= ~uint32_t(kLeftHeld | kLeftDragged);
  animating_ = 1;
  ::MusicCommands* music = manager_ ? manager_->MusicCommands() : nullptr;
  if (!music) return 0;
  switch (id_) {
    case kPrevious:
      music->Previous();
      return 1;
    case kPlay:
      music->Play();
      return 1;
    case kPause:
      music->Pause();
      return 1;
    case kStop:
      music->Stop();
      return 1;
    case kNext:
      music->Next();
      return 1;
    case kOpenFiles:
      music->OpenFiles(window);
      return 1;
    default:
      return 0;
  }
}
