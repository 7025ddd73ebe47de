#include "music/engine/EngineLog.h"

#include <cstdarg>

namespace music {

void EngineLog::attach(Sink sink, unsigned kindMask) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
  mask_ = kindMask;
}

bool EngineLog::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(sink_);
}

const char* EngineLog::kindName(LogKind kind) {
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

void EngineLog::error(const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sink_) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  sink_(std::string("Error: ") + text);
}

void EngineLog::message(LogKind kind, const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sink_ || !(mask_ & (1u << static_cast<unsigned>(kind)))) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  sink_(std::string(kindName(kind)) + ": " + text);
}

}  // namespace music
