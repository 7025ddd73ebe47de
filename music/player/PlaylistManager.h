#pragma once
// The ordered list of items with the current index, shuffle and repeat rules.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "music/engine/EngineEvent.h"

namespace music {

class MusicPreferences;

struct PlaylistItem {
  std::string url;
  // Metadata slots (title, artist, ...) stay empty: nothing fills them.
  std::string title, artist, album;
};

class PlaylistManager {
 public:
  enum RepeatMode { kRepeatNone = 0, kRepeatOne = 1, kRepeatAll = 2 };

  // Wall-clock seconds; the shuffle reseeds its generator from it before every draw.
  using SecondsClock = std::function<uint32_t()>;

  // clock: the system's time when empty.
  PlaylistManager(MusicPreferences* prefs, EventTarget* target, SecondsClock clock = {});
  ~PlaylistManager();

  void Clear();
  // index < 0 or beyond the end appends.
  void AddItem(const std::string& url, int index = -1);
  // The current item (from the shuffled order when shuffle is on); false when none.
  bool CurrentItem(PlaylistItem* out) const;
  void SetCurrentIndex(int index);
  int CurrentIndex() const;
  int Length() const;
  void Next(bool userRequest);
  void Previous(bool userRequest);
  bool HasNext() const;
  void SetShuffle(bool on);
  bool Shuffle() const;
  int RepeatMode() const;
  void SetRepeatMode(int mode);

 private:
  void Step(int direction, bool userRequest);
  void SetIndexLocked(int index);
  void ReshuffleLocked();
  const PlaylistItem& ItemAtLocked(int index) const;
  void Post(std::unique_ptr<EngineEvent> e) const;

  MusicPreferences* prefs_;
  EventTarget* target_;
  SecondsClock clock_;
  mutable std::mutex mutex_;
  std::vector<PlaylistItem> items_;
  std::vector<int> order_;  // shuffled positions into items_
  int current_ = -1;
  bool shuffle_ = false;
  int repeat_ = kRepeatAll;
};

}  // namespace music
