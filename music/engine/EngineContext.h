#pragma once
// What every part of one engine instance shares.
#include <functional>
#include <string>

namespace music {

class MusicPreferences;
class EngineLog;
class Player;
class SoundHandoff;

struct EngineContext {
  MusicPreferences* prefs = nullptr;
  EngineLog* log = nullptr;
  Player* player = nullptr;
  // Where a track that ended leaves its sound playing for the next one (the player's).
  SoundHandoff* handoff = nullptr;
  // By-name property lookup served by the player; false when the property is not registered.
  std::function<bool(const std::string& name, std::string* value)> property;
  bool saveFlag = false;
};

}  // namespace music
