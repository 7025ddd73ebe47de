#include "scene/SceneSwitches.h"

namespace scene {

SceneSwitches& Switches() {
  static SceneSwitches switches;
  return switches;
}

}  // namespace scene
