#pragma once
// Process-wide switches: the tool bar sets them, the globe and its layers read them every frame.

namespace scene {

struct SceneSwitches {
  bool dayNight = true;       // light the Earth from the sun ("Day/N")
  bool borders = true;        // "Terr"
  bool distanceMode = false;  // clicks add distance points
  bool centred = false;       // "Center"
  bool toolBarsShown = true;  // the globe's menu hides and shows every widget
  bool wireFrame = false;     // debugging aid
  // The list windows' sort direction: every sort flips it, for all lists alike.
  bool sortDescending = false;
};

// The one set of switches of the process.
SceneSwitches& Switches();

}  // namespace scene
