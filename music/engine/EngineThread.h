#pragma once
// Thread wrapper of the engine with the seven-step priority table.
#include <functional>
#include <thread>

namespace music {

class EngineThread {
 public:
  EngineThread() = default;
  ~EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // name: shown by system tools (at most 15 characters).
  bool Create(std::function<void()> body, const char* name = nullptr);
  void Join();
  bool Joinable() const { return thread_.joinable(); }
  // A thread cannot be resumed from outside on this system: this reports failure and the engine
  // never relies on it.
  bool Resume() { return false; }

  // Index 0..6: idle, lowest, below normal, normal, above normal, highest, time critical.
  // Applies to the calling thread; an index outside the table is clamped into it.
  static void SetCurrentPriority(int index);
  static int PriorityValue(int index);  // -15, -2, -1, 0, 1, 2, 15
  static int PriorityIndex(int value);  // back to the index, or the value itself when unknown

 private:
  std::thread thread_;
};

}  // namespace music
