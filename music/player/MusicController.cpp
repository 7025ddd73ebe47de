#include "music/player/MusicController.h"

#include <cstring>

#include "music/engine/EngineLog.h"
#include "music/engine/MusicPreferences.h"
#include "music/player/Player.h"

namespace music {

MusicController::MusicController(const std::vector<std::string>& playlist, const std::vector<std::string>& args,
                                 Observer observer)
    : observer_(std::move(observer)) {
  prefs_ = std::make_unique<MusicPreferences>();
  log_ = std::make_unique<EngineLog>("tolvanemp3.log");
  context_.prefs = prefs_.get();
  context_.log = log_.get();
  player_ = std::make_unique<Player>(&context_, &done_);
  player_->SetArguments(args);
  player_->SetPlaylistAndRun(playlist, this);
}

MusicController::MusicController(const char* multiString, const std::vector<std::string>& args)
    : MusicController(SplitMultiString(multiString), args) {}

MusicController::~MusicController() {
  player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_Quit));
  done_.Acquire();
  player_.reset();
  prefs_.reset();
  log_.reset();
}

void MusicController::Stop() { player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_Stop)); }
void MusicController::Play() { player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_Play)); }
void MusicController::Pause() { player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_Pause)); }
void MusicController::Next() { player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_Next)); }
void MusicController::Previous() { player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_Previous)); }

void MusicController::OpenFiles(const std::vector<std::string>& paths) {
  if (!paths.empty()) player_->ReplacePlaylist(paths);
}

void MusicController::GetStatus(MusicStatus* copy) const {
  if (!copy) return;
  std::lock_guard<std::mutex> lock(statusMutex_);
  // Tracks of one album often have the same frame count, and a new playlist may be as long as
  // the old one: the track number and title tell a new track too.
  if (copy->playlistLength == status_.playlistLength && copy->totalFrames == status_.totalFrames &&
      copy->trackNumber == status_.trackNumber &&
      std::strncmp(copy->title, status_.title, sizeof(status_.title)) == 0) {
    copy->elapsedHours = status_.elapsedHours;
    copy->elapsedMinutes = status_.elapsedMinutes;
    copy->elapsedSeconds = status_.elapsedSeconds;
    copy->elapsedTotal = status_.elapsedTotal;
  } else {
    *copy = status_;
  }
}

void MusicController::OnEvent(const EngineEvent& event) {
  if (observer_) observer_(event);
  switch (event.code) {
    case kEvent_QueryQuit:
      player_->AcceptEvent(std::make_unique<EngineEvent>(kEvent_QuitAck));
      break;
    case kEvent_MediaInfo: {
      const auto& e = static_cast<const MediaInfoEvent&>(event);
      std::lock_guard<std::mutex> lock(statusMutex_);
      status_.playlistLength = e.playlistLength;
      status_.trackNumber = e.trackNumber;
      const int32_t total = static_cast<int32_t>(e.totalSeconds);
      status_.totalSeconds = total;
      status_.totalHours = total / 3600;
      status_.totalMinutes = total / 60 - status_.totalHours * 60;
      status_.totalSecs = total - (total / 60) * 60;
      std::memset(status_.title, 0, sizeof(status_.title));
      std::strncpy(status_.title, e.title.c_str(), sizeof(status_.title) - 1);
      break;
    }
    case kEvent_MpegInfo: {
      const auto& e = static_cast<const MpegInfoEvent&>(event);
      std::lock_guard<std::mutex> lock(statusMutex_);
      status_.totalFrames = e.totalFrames;
      status_.secondsPerFrame = e.secondsPerFrame;
      break;
    }
    case kEvent_TimeInfo: {
      const auto& e = static_cast<const TimeInfoEvent&>(event);
      std::lock_guard<std::mutex> lock(statusMutex_);
      status_.elapsedHours = e.hours;
      status_.elapsedMinutes = e.minutes;
      status_.elapsedSeconds = e.seconds;
      status_.elapsedTotal = e.totalSeconds;
      break;
    }
    default:
      break;
  }
}

std::vector<std::string> MusicController::SplitMultiString(const char* multiString) {
  std::vector<std::string> out;
  if (!multiString) return out;
  for (const char* p = multiString; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

std::vector<std::string> MusicController::PathsFromSelection(const std::vector<std::string>& selection) {
  if (selection.size() <= 1) return selection;
  std::vector<std::string> out;
  for (size_t i = 1; i < selection.size(); ++i) out.push_back(selection[0] + "\\" + selection[i]);
  return out;
}

}  // namespace music
