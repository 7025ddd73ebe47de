#pragma once
// Leveled log of the engine. The program never opens it, so messages are dropped; a tool or a
// test may attach a sink to see them.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace music {

enum class LogKind { Main = 0, Decode = 1, Input = 2, Output = 3, Perf = 4 };

class EngineLog {
 public:
  using Sink = std::function<void(const std::string& line)>;
  explicit EngineLog(std::string fileName = "tolvanemp3.log") : fileName_(std::move(fileName)) {}

  // Routes lines to sink and enables the kinds in mask (bit n = kind n).
  void Attach(Sink sink, unsigned kindMask);
  bool IsOpen() const;

  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Message(LogKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));

  static const char* KindName(LogKind kind);

 private:
  std::string fileName_;
  mutable std::mutex mutex_;
  Sink sink_;
  unsigned mask_ = 0;
};

}  // namespace music
