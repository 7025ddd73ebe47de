#include "music/player/PlaylistManager.h"

#include <ctime>
#include <utility>

#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "platform/base/Random.h"

namespace music {

PlaylistManager::PlaylistManager(MusicPreferences* prefs, EventTarget* target, SecondsClock clock)
    : prefs_(prefs), target_(target), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<uint32_t>(std::time(nullptr)); };
  if (prefs_) {
    bool on = false;
    if (prefs_->GetPlaylistShuffle(&on) == kError_NoErr) shuffle_ = on;
    int32_t repeat;
    prefs_->GetPlaylistRepeat(&repeat);
  }
  // The whole list always repeats, whatever is stored.
  repeat_ = kRepeatAll;
}

PlaylistManager::~PlaylistManager() {
  if (prefs_) {
    prefs_->SetPlaylistShuffle(shuffle_);
    prefs_->SetPlaylistRepeat(repeat_);
  }
}

void PlaylistManager::Post(std::unique_ptr<EngineEvent> e) const {
  if (target_) target_->AcceptEvent(std::move(e));
}

const PlaylistItem& PlaylistManager::ItemAtLocked(int index) const {
  return shuffle_ ? items_[order_[index]] : items_[index];
}

void PlaylistManager::SetIndexLocked(int index) {
  current_ = index;
  std::vector<std::string> urls;
  if (current_ >= 0 && current_ < static_cast<int>(items_.size())) urls.push_back(ItemAtLocked(current_).url);
  Post(std::make_unique<PlaylistItemEvent>(kEvent_CurrentItemChanged, std::move(urls)));
}

// Walks the order as it stands, so each shuffle builds on the one drawn before it.
void PlaylistManager::ReshuffleLocked() {
  for (size_t i = 1; i < order_.size(); ++i) {
    base::SeedRandom(clock_());
    const size_t j = static_cast<size_t>(base::NextRandom()) % i;
    std::swap(order_[i], order_[j]);
  }
}

void PlaylistManager::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!items_.empty()) {
    std::vector<std::string> urls;
    for (const auto& item : items_) urls.push_back(item.url);
    Post(std::make_unique<PlaylistItemEvent>(kEvent_ItemsRemoved, std::move(urls)));
  }
  items_.clear();
  order_.clear();
  if (current_ != -1) SetIndexLocked(-1);
}

void PlaylistManager::AddItem(const std::string& url, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  PlaylistItem item;
  item.url = url;
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    index = static_cast<int>(items_.size());
    items_.push_back(std::move(item));
  } else {
    items_.insert(items_.begin() + index, std::move(item));
    // The drawn order refers to positions; those behind the new item moved up by one.
    for (int& position : order_)
      if (position >= index) ++position;
  }
  order_.push_back(index);
  if (shuffle_) ReshuffleLocked();
  if (current_ < 0) SetIndexLocked(0);
}

bool PlaylistManager::CurrentItem(PlaylistItem* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (current_ < 0 || current_ >= static_cast<int>(items_.size())) return false;
  if (out) *out = ItemAtLocked(current_);
  return true;
}

void PlaylistManager::SetCurrentIndex(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetIndexLocked(index >= 0 && index < static_cast<int>(items_.size()) ? index : -1);
}

int PlaylistManager::CurrentIndex() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

int PlaylistManager::Length() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(items_.size());
}

void PlaylistManager::Next(bool userRequest) { Step(+1, userRequest); }

void PlaylistManager::Previous(bool userRequest) { Step(-1, userRequest); }

// One item forwards (+1) or backwards (-1); past either end the list wraps only for
// whole-list repeat or when the user asked.
void PlaylistManager::Step(int direction, bool userRequest) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int n = static_cast<int>(items_.size());
  if (n == 0) {
    SetIndexLocked(-1);
    return;
  }
  if (repeat_ == kRepeatOne && !userRequest) return;
  const int target = current_ + direction;
  if (target >= 0 && target < n) {
    SetIndexLocked(target);
  } else if (repeat_ == kRepeatAll || userRequest) {
    if (shuffle_) ReshuffleLocked();
    SetIndexLocked(direction > 0 ? 0 : n - 1);
  }
}

bool PlaylistManager::HasNext() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (repeat_ == kRepeatOne || repeat_ == kRepeatAll) return true;
  return current_ < static_cast<int>(items_.size()) - 1;
}

void PlaylistManager::SetShuffle(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int n = static_cast<int>(items_.size());
  const int item = current_ >= 0 && current_ < n ? (shuffle_ ? order_[current_] : current_) : -1;
  shuffle_ = on;
  if (on) ReshuffleLocked();
  if (item >= 0) {
    int position = item;
    if (on)
      for (int i = 0; i < n; ++i)
        if (order_[i] == item) position = i;
    // Same item, new position: still a change of the index, announced like any other.
    if (position != current_) SetIndexLocked(position);
  }
  Post(std::make_unique<FlagEvent>(kEvent_ShuffleChanged, on));
}

bool PlaylistManager::Shuffle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shuffle_;
}

int PlaylistManager::RepeatMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return repeat_;
}

void PlaylistManager::SetRepeatMode(int mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode >= kRepeatNone && mode <= kRepeatAll) repeat_ = mode;
}

}  // namespace music
