#include "music/engine/EngineThread.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "platform/os/System.h"

namespace music {
namespace {
constexpr int kValues[7] = {-15, -2, -1, 0, 1, 2, 15};
}

EngineThread::~EngineThread() { Join(); }

bool EngineThread::Create(std::function<void()> body, const char* name) {
  if (thread_.joinable()) return false;
  try {
    thread_ = std::thread([body = std::move(body), name] {
#ifdef __linux__
      if (name) pthread_setname_np(pthread_self(), name);
#endif
      body();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void EngineThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void EngineThread::SetCurrentPriority(int index) {
  index = std::clamp(index, 0, 6);
  os::SetCurrentThreadPriority(static_cast<os::ThreadPriority>(index));
}

int EngineThread::PriorityValue(int index) { return kValues[std::clamp(index, 0, 6)]; }

int EngineThread::PriorityIndex(int value) {
  for (int i = 0; i < 7; ++i)
    if (kValues[i] == value) return i;
  return value;
}

}  // namespace music
