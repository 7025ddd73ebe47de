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

  void clear();
  // index < 0 or beyond the end appends.
  void addItem(const std::string& url, int index = -1);
  // The current item (from the shuffled order when shuffle is on); false when none.
  bool currentItem(PlaylistItem* out) const;
  void setCurrentIndex(int index);
  int currentIndex() const;
  int length() const;
  void next(bool userRequest);
  void previous(bool userRequest);
  bool hasNext() const;
  void setShuffle(bool on);
  bool shuffle() const;
  int repeatMode() const;
  void setRepeatMode(int mode);

 private:
  void step(int direction, bool userRequest);
  void setIndexLocked(int index);
  void reshuffleLocked();
  const PlaylistItem& itemAtLocked(int index) const;
  void post(std::unique_ptr<EngineEvent> e) const;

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
