#pragma once
// Process-wide switches that the tool bar sets and the globe reads every frame.
namespace globe {

struct GlobeSwitches {
  bool dayNight = true;       // light the Earth from the sun ("Day/N")
  bool borders = true;        // "Terr"
  bool distanceMode = false;  // clicks add distance points
  bool centred = false;       // "Center"
  bool toolBarsShown = true;
  bool wireFrame = false;  // debugging aid
};

GlobeSwitches& Switches();

}  // namespace globe
