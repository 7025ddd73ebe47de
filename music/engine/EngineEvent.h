#pragma once
// Engine events: an integer code plus a code-dependent payload. An event posted to the player
// belongs to the player; an event sent to listeners stays with its sender.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace music {

enum EventCode : int {
  kEvent_Stop = 1,
  kEvent_Play = 2,
  kEvent_Next = 3,
  kEvent_Previous = 4,
  kEvent_Pause = 5,
  kEvent_PlayPaused = 6,
  kEvent_Quit = 7,
  kEvent_QueryQuit = 8,
  kEvent_QuitAck = 10,
  kEvent_PlaylistDone = 11,
  kEvent_TrackDone = 12,
  kEvent_MediaInfo = 18,
  kEvent_TimeInfo = 19,
  kEvent_Stopped = 20,
  kEvent_Paused = 21,
  kEvent_Unpause = 22,
  kEvent_TogglePause = 24,
  kEvent_Playing = 26,
  kEvent_Seek = 27,
  kEvent_ErrorText = 28,
  kEvent_MpegInfo = 29,
  kEvent_ShuffleChanged = 34,
  kEvent_SetEqualizer = 38,
  kEvent_BufferLevels = 44,
  kEvent_StatusText = 46,
  kEvent_ItemsRemoved = 59,
  kEvent_CurrentItemChanged = 60,
  kEvent_ReannounceState = 66,
  kEvent_ErrorSkip = 77,
  kEvent_LastCode = 81,
};

struct EngineEvent {
  explicit EngineEvent(int c) : code(c) {}
  virtual ~EngineEvent() = default;
  int code;
  // The pipeline that posted it (0 for commands); stale track events are recognised by it.
  uint64_t pipeline = 0;
};

struct MpegInfoEvent : EngineEvent {
  MpegInfoEvent() : EngineEvent(kEvent_MpegInfo) {}
  int32_t totalFrames = 0;
  float secondsPerFrame = 0;
  int32_t frameBytes = 0;
  int32_t bitrate = 0;
  int32_t sampleRate = 0;
  int32_t mpegVersion = 0;  // 1, 2, or 3 for 2.5
  int32_t channels = 0;
  int32_t copyright = 0;
  int32_t crc = 0;
  int32_t copy = 0;
  int32_t mode = 0;
  int32_t emphasis = 0;
};

struct MediaInfoEvent : EngineEvent {
  MediaInfoEvent() : EngineEvent(kEvent_MediaInfo) {}
  float totalSeconds = 0;
  int32_t trackNumber = 0;
  int32_t playlistLength = 0;
  std::string title;  // up to 511 characters
  std::vector<std::unique_ptr<EngineEvent>> subEvents;
};

struct TimeInfoEvent : EngineEvent {
  TimeInfoEvent() : EngineEvent(kEvent_TimeInfo) {}
  int32_t hours = 0, minutes = 0, seconds = 0;
  float totalSeconds = 0;
};

struct TextEvent : EngineEvent {
  TextEvent(int c, std::string t) : EngineEvent(c), text(std::move(t)) {}
  std::string text;
};

struct FlagEvent : EngineEvent {
  FlagEvent(int c, bool f) : EngineEvent(c), flag(f) {}
  bool flag;
};

struct BufferLevelsEvent : EngineEvent {
  BufferLevelsEvent() : EngineEvent(kEvent_BufferLevels) {}
  bool buffering = false;
  int32_t inputPercent = 0;
  int32_t outputPercent = 0;
};

// Moves the playing track to a frame (handled by the output stage).
struct SeekEvent : EngineEvent {
  explicit SeekEvent(int32_t f) : EngineEvent(kEvent_Seek), frame(f) {}
  int32_t frame;
};

// The 32 subband gains of the decoder and whether it applies them.
struct EqualizerEvent : EngineEvent {
  EqualizerEvent(const std::array<float, 32>& g, bool on) : EngineEvent(kEvent_SetEqualizer), gains(g), enabled(on) {}
  std::array<float, 32> gains;
  bool enabled;
};

struct PlaylistItemEvent : EngineEvent {
  PlaylistItemEvent(int c, std::vector<std::string> u) : EngineEvent(c), urls(std::move(u)) {}
  std::vector<std::string> urls;
};

// Receives events it then owns (the player).
class EventTarget {
 public:
  virtual ~EventTarget() = default;
  virtual int AcceptEvent(std::unique_ptr<EngineEvent> event) = 0;
};

// Sees events that stay with their sender (the controller listening to the player).
class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void OnEvent(const EngineEvent& event) = 0;
};

}  // namespace music
