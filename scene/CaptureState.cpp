#include "scene/CaptureState.h"

namespace scene {

int& CaptureState() {
  static int state = kCaptureGlobe;
  return state;
}

}  // namespace scene
