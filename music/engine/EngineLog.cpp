#include "music/engine/EngineLog.h"

#include <cstdarg>

namespace music {

void EngineLog::Attach(Sink sink, unsigned kindMask) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
  mask_ = kindMask;
}

bool EngineLog::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(sink_);
}

const char* EngineLog::KindName(LogKind kind) {
  switch (kind) {
    case LogKind::Main:
      return "Main";
    case LogKind::Decode:
      return "Decode";
    case LogKind::Input:
      return "Input";
    case LogKind::Output:
      return "Output";
    case LogKind::Perf:
      return "Perf";
  }
  return "Main";
}

void EngineLog::Error(const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sink_) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  sink_(std::string("Error: ") + text);
}

void EngineLog::Message(LogKind kind, const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sink_ || !(mask_ & (1u << static_cast<unsigned>(kind)))) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  sink_(std::string(KindName(kind)) + ": " + text);
}

}  // namespace music
