#include "music/player/Player.h"

#include <strings.h>
#include <sys/stat.h>

#include "music/engine/EngineContext.h"
#include "music/engine/EngineLog.h"
#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "music/stages/LMC.h"
#include "music/stages/PMI.h"
#include "music/stages/PMO.h"
#include "platform/audio/DirectSound.h"

namespace music {
namespace {

bool IsDropped(int code) {
  switch (code) {
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 20:
    case 21:
    case 23:
    case 25:
    case 26:
    case 29:
    case 30:
    case 31:
    case 32:
    case 42:
    case 43:
    case 45:
    case 47:
    case 74:
    case 75:
    case 79:
      return true;
    default:
      return false;
  }
}

}  // namespace

Player::Player(EngineContext* context, Semaphore* done)
    : context_(context), done_(done), handoff_(std::make_unique<SoundHandoff>()) {
  if (context_) {
    context_->player = this;
    context_->handoff = handoff_.get();
    // The one property the program registers.
    context_->property = [](const std::string& name, std::string* value) {
      if (name != "pcm_volume") return false;
      if (value) value->clear();
      return true;
    };
    if (context_->prefs) {
      // Checked for presence only, as the original engine did; the results are not used.
      std::string dir;
      struct stat st;
      if (context_->prefs->GetDatabaseDirectory(&dir) == kError_NoErr) (void)::stat(dir.c_str(), &st);
      if (context_->prefs->GetSaveMusicDirectory(&dir) == kError_NoErr) (void)::stat(dir.c_str(), &st);
    }
  }
  playlist_ = std::make_unique<PlaylistManager>(context_ ? context_->prefs : nullptr, this);
}

Player::~Player() {
  // The service thread normally ended through the quit handshake; make sure of it.
  if (thread_.Joinable()) {
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      queue_.push_back(nullptr);  // ends the loop
    }
    queueSem_.Release();
    thread_.Join();
  }
  DestroyPipeline();
  playlist_.reset();
  if (context_ && context_->handoff == handoff_.get()) context_->handoff = nullptr;
  handoff_.reset();
  if (context_ && context_->player == this) context_->player = nullptr;
}

int Player::AcceptEvent(std::unique_ptr<EngineEvent> event) {
  if (!event) return kError_InvalidParam;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(event));
  }
  queueSem_.Release();
  return kError_NoErr;
}

void Player::PrintUsage(const std::string& argv0) {
  if (usagePrinted_ || !usageStream_) return;
  usagePrinted_ = true;
  std::fprintf(usageStream_, "Tolvane version 2.0.8 -- Usage:\n\n");
  std::fprintf(usageStream_, "%s [-save] [-ui <UI plugin name>] <MP3 file/stream> [MP3 file/stream] ...\n\n",
               argv0.c_str());
  std::fprintf(usageStream_, "Example command line:\n\n");
  std::fprintf(usageStream_, "   %s -ui corvel.ui mysong1.mp3 mysong2.mp3\n\n", argv0.c_str());
  std::fflush(usageStream_);
}

void Player::SetArguments(const std::vector<std::string>& args) {
  const std::string argv0 = args.empty() ? std::string() : args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && (a[0] == '-' || a[0] == '/')) {
      std::string option = a.substr(1);
      if (strcasecmp(option.c_str(), "help") == 0 || strcasecmp(option.c_str(), "-help") == 0) {
        PrintUsage(argv0);
        PostCode(kEvent_Quit);
        return;
      }
      if (strcasecmp(option.c_str(), "import") == 0) {
        if (i + 1 < args.size()) playlist_->AddItem("file://" + args[++i]);
        continue;
      }
      if (strcasecmp(option.c_str(), "save") == 0) {
        if (context_) context_->saveFlag = true;
        continue;
      }
      if (strcasecmp(option.c_str(), "shuffle") == 0) {
        playlist_->SetShuffle(true);
        continue;
      }
      if (a.size() >= 3 && (a[1] == 'u' || a[1] == 'U') && (a[2] == 'i' || a[2] == 'I')) {
        if (i + 1 >= args.size()) {
          PrintUsage(argv0);
          PostCode(kEvent_Quit);
          return;
        }
        uiNames_.push_back(args[++i]);
        continue;
      }
      continue;  // "play" and anything else
    }
    if (strncasecmp(a.c_str(), "http://", 7) == 0 || strncasecmp(a.c_str(), "rtp://", 6) == 0) playlist_->AddItem(a);
    // Other texts were file patterns whose matches the engine never added.
  }
  if (autoplay_) PostCode(kEvent_Play);
}

void Player::SetPlaylistAndRun(const std::vector<std::string>& playlist, EventListener* listener) {
  if (listener) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listeners_.push_back(listener);
  }
  playlist_->Clear();
  for (const auto& path : playlist) playlist_->AddItem(path);
  thread_.Create([this] { ServiceLoop(); }, "music-player");
}

void Player::ReplacePlaylist(const std::vector<std::string>& playlist) {
  playlist_->Clear();
  for (const auto& path : playlist) playlist_->AddItem(path);
  PostCode(kEvent_Play);
}

void Player::ServiceLoop() {
  EngineThread::SetCurrentPriority(3);
  for (;;) {
    std::unique_ptr<EngineEvent> event;
    bool got = false;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      if (!queue_.empty()) {
        event = std::move(queue_.front());
        queue_.pop_front();
        got = true;
      }
    }
    if (!got) {
      queueSem_.Acquire();
      continue;
    }
    if (!event) break;  // destructor's stop marker
    if (ServiceEvent(std::move(event))) break;
  }
  // Pipelines were built and destroyed on this thread.
  audio::ReleaseThreadResources();
}

bool Player::SetState(State s) { return state_.exchange(s) != s; }

void Player::Notify(int code) {
  EngineEvent e(code);
  SendToListeners(e);
}

void Player::SendToListeners(const EngineEvent& event) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  for (EventListener* l : listeners_) l->OnEvent(event);
}

bool Player::BuildPipeline() {
  PlaylistItem item;
  if (!playlist_->CurrentItem(&item)) {
    playlist_->SetCurrentIndex(0);
    if (SetState(kStopped)) Notify(kEvent_Stopped);
    Notify(kEvent_PlaylistDone);
    return false;
  }
  const uint64_t id = ++pipelineId_;
  auto pmo = std::make_unique<PMO>(context_, this);
  auto pmi = std::make_unique<PMI>(context_, this);
  auto lmc = std::make_unique<LMC>(context_, this);
  pmo->SetPipelineId(id);
  pmi->SetPipelineId(id);
  lmc->SetPipelineId(id);
  lmc->SetInput(pmi.get());
  lmc->SetOutput(pmo.get());
  LMC* decoder = lmc.get();
  pmo->SetInput(std::move(pmi));
  pmo->SetDecoder(std::move(lmc));
  const int r = pmo->SetSource(item.url);
  if (r != kError_NoErr) {
    if (context_ && context_->log) context_->log->Error("Cannot setup the audio decode process: %d\n", r);
    return false;  // pmo (and the stages under it) destroyed here
  }
  decoder_ = decoder;
  pipeline_ = std::move(pmo);
  pipelineAlive_ = true;
  return true;
}

void Player::DestroyPipeline() {
  if (pipeline_) retiredId_ = pipelineId_;
  pipeline_.reset();
  decoder_ = nullptr;
  pipelineAlive_ = false;
}

void Player::StartPipeline() {
  if (pipeline_) pipeline_->Resume();
}

void Player::PausePipeline() {
  if (pipeline_) pipeline_->Pause();
}

bool Player::ServiceEvent(std::unique_ptr<EngineEvent> event) {
  const int code = event->code;
  // Track events of a pipeline that no longer exists would skip or restart the wrong track.
  // A pipeline that failed to build still reports its error (that skips the track).
  const bool stale = event->pipeline != 0 && (event->pipeline != pipelineId_ || event->pipeline == retiredId_);
  switch (code) {
    case kEvent_Stop:
      errorRun_ = 0;
      if (pipeline_) {
        PausePipeline();
        DestroyPipeline();
      }
      // Between two tracks the last one's end may still be playing: stopping silences it too.
      handoff_->Release();
      if (SetState(kStopped)) Notify(kEvent_Stopped);
      return false;

    case kEvent_Play:
    case kEvent_PlayPaused:
      if (state_ == kPlaying) {
        DestroyPipeline();
        if (SetState(kStopped)) Notify(kEvent_Stopped);
      }
      if (!pipeline_ && !BuildPipeline()) return false;
      if (code == kEvent_Play) {
        StartPipeline();
        if (SetState(kPlaying)) Notify(kEvent_Playing);
      } else if (SetState(kPaused)) {
        Notify(kEvent_Playing);
        Notify(kEvent_Paused);
      }
      return false;

    case kEvent_Next:
    case kEvent_Previous: {
      const int was = state_;
      if (was != kStopped) PostCode(kEvent_Stop);
      if (code == kEvent_Next)
        playlist_->Next(true);
      else
        playlist_->Previous(true);
      if (was == kPaused) PostCode(kEvent_PlayPaused);
      if (was == kPlaying) PostCode(kEvent_Play);
      return false;
    }

    case kEvent_Pause:
      if (pipeline_) {
        PausePipeline();
        if (SetState(kPaused)) Notify(kEvent_Paused);
      }
      return false;

    case kEvent_Unpause:
      if (pipeline_) {
        StartPipeline();
        if (SetState(kPlaying)) Notify(kEvent_Playing);
      }
      return false;

    case kEvent_TogglePause:
      if (pipeline_) {
        if (state_ == kPlaying) {
          PausePipeline();
          if (SetState(kPaused)) Notify(kEvent_Paused);
        } else {
          StartPipeline();
          if (SetState(kPlaying)) Notify(kEvent_Playing);
        }
      }
      return false;

    case kEvent_Quit: {
      ServiceEvent(std::make_unique<EngineEvent>(kEvent_Stop));
      quitting_ = true;
      std::vector<EventListener*> listeners;
      {
        std::lock_guard<std::mutex> lock(listenerMutex_);
        listeners = listeners_;
      }
      pendingAcks_ = static_cast<int>(listeners.size());
      if (listeners.empty()) {
        if (done_) done_->Release();
        return true;
      }
      Notify(kEvent_QueryQuit);
      return false;
    }

    case kEvent_QuitAck:
      if (!quitting_) return false;
      if (pendingAcks_-- <= 1) {
        if (done_) done_->Release();
        return true;
      }
      return false;

    case kEvent_TrackDone:
    case kEvent_ErrorSkip: {
      if (stale) return false;
      retiredId_ = pipelineId_;
      DestroyPipeline();
      if (SetState(kStopped)) Notify(kEvent_Stopped);
      Notify(kEvent_TrackDone);
      errorRun_ = code == kEvent_ErrorSkip ? errorRun_ + 1 : 0;
      // A list in which every item failed in a row stops instead of cycling for ever.
      if (code == kEvent_ErrorSkip &&
          (playlist_->RepeatMode() == PlaylistManager::kRepeatOne || errorRun_ >= playlist_->Length())) {
        errorRun_ = 0;
        playlist_->SetCurrentIndex(0);
        Notify(kEvent_PlaylistDone);
        return false;
      }
      if (playlist_->HasNext()) {
        playlist_->Next(false);
        PostCode(kEvent_Play);
      } else {
        playlist_->SetCurrentIndex(0);
        Notify(kEvent_PlaylistDone);
      }
      return false;
    }

    case kEvent_MediaInfo: {
      if (stale) return false;
      auto& info = static_cast<MediaInfoEvent&>(*event);
      errorRun_ = 0;
      info.trackNumber = playlist_->CurrentIndex() + 1;
      info.playlistLength = playlist_->Length();
      SendToListeners(info);
      for (const auto& sub : info.subEvents) SendToListeners(*sub);
      return false;
    }

    // Both act on the current pipeline only; without one there is nothing to change.
    case kEvent_Seek:
      if (const auto* seek = dynamic_cast<const SeekEvent*>(event.get()); seek && pipeline_)
        pipeline_->Seek(seek->frame);
      return false;

    case kEvent_SetEqualizer:
      if (const auto* eq = dynamic_cast<const EqualizerEvent*>(event.get()); eq && decoder_)
        decoder_->SetEqualizer(eq->gains, eq->enabled);
      return false;

    case kEvent_TimeInfo:
      if (!stale && state_ == kPlaying) SendToListeners(*event);
      return false;

    default:
      break;
  }
  if (code < 1 || code > kEvent_LastCode) {
    if (context_ && context_->log) context_->log->Error("serviceEvent: Unknown event: %d\n", code);
    return false;
  }
  if (!IsDropped(code)) SendToListeners(*event);
  return false;
}

}  // namespace music
