#include "platform/os/System.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/os/RegistryPath.h"

namespace os {

namespace {

// The fixed instant from VELDARIS_FIXED_TIME, if set and well formed.
bool FixedTime(time_t* out) {
  const char* env = std::getenv("VELDARIS_FIXED_TIME");
  if (!env || !*env) return false;
  int y, mo, d, h = 0, mi = 0, s = 0;
  char sep = 'T';
  const int n = std::sscanf(env, "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &s);
  if (n != 3 && n != 7) return false;
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 60) {
    return false;
  }
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  *out = timegm(&t);
  return true;
}

void Fill(const std::tm& t, uint16_t ms, SystemTime* out) {
  out->year = static_cast<uint16_t>(t.tm_year + 1900);
  out->month = static_cast<uint16_t>(t.tm_mon + 1);
  out->dayOfWeek = static_cast<uint16_t>(t.tm_wday);
  out->day = static_cast<uint16_t>(t.tm_mday);
  out->hour = static_cast<uint16_t>(t.tm_hour);
  out->minute = static_cast<uint16_t>(t.tm_min);
  out->second = static_cast<uint16_t>(t.tm_sec);
  out->milliseconds = ms;
}

void Now(time_t* seconds, uint16_t* ms) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = ts.tv_sec;
  *ms = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Files written on Windows may differ in case from the names the program asks for: when the
// exact name does not exist, each component is matched ignoring case.
std::string ResolveCase(const std::string& native) {
  if (native.empty() || IsFile(native)) return native;
  std::string resolved = native[0] == '/' ? "/" : "";
  size_t pos = native[0] == '/' ? 1 : 0;
  while (pos <= native.size()) {
    size_t next = native.find('/', pos);
    if (next == std::string::npos) next = native.size();
    const std::string part = native.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    const std::string dirName = resolved.empty() ? "." : resolved;
    std::string match = part;
    if (struct stat st{}; ::stat((resolved + part).c_str(), &st) != 0) {
      if (DIR* dir = opendir(dirName.c_str())) {
        const std::string folded = FoldCase(part);
        while (dirent* e = readdir(dir)) {
          if (FoldCase(e->d_name) == folded) {
            match = e->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    resolved += match;
    if (next < native.size()) resolved += '/';
  }
  return resolved;
}

}  // namespace

void GetSystemTimeUtc(SystemTime* out) {
  if (!out) return;
  time_t seconds;
  uint16_t ms = 0;
  if (!FixedTime(&seconds)) Now(&seconds, &ms);
  std::tm t{};
  gmtime_r(&seconds, &t);
  Fill(t, ms, out);
}

void GetLocalTime(SystemTime* out) {
  if (!out) return;
  time_t seconds;
  uint16_t ms = 0;
  std::tm t{};
  if (FixedTime(&seconds)) {
    gmtime_r(&seconds, &t);  // reproducible whatever the machine's time zone
  } else {
    Now(&seconds, &ms);
    localtime_r(&seconds, &t);
  }
  Fill(t, ms, out);
}

double UnixTimeSeconds() {
  time_t fixed;
  if (FixedTime(&fixed)) return static_cast<double>(fixed);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

uint32_t TimeGetTimeMs() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000); }
int64_t QueryPerformanceCounter() { return MonotonicNanoseconds(); }
int64_t QueryPerformanceFrequency() { return 1000000000; }
void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string GetCurrentDirectory() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return {};
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

bool SetCurrentDirectory(const std::string& path) { return chdir(NativePath(path).c_str()) == 0; }

std::string ModulePath() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string NativePath(const std::string& programPath) {
  std::string p = programPath;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

std::FILE* OpenFile(const std::string& programPath, const char* mode) {
  if (!mode) return nullptr;
  const std::string native = NativePath(programPath);
  const bool reading = mode[0] == 'r';
  return std::fopen(reading ? ResolveCase(native).c_str() : native.c_str(), mode);
}

bool FileExists(const std::string& programPath) { return IsFile(ResolveCase(NativePath(programPath))); }

bool LibraryAvailable(const std::string& name) {
  if (FoldCase(name) != "d3d8.dll") return false;  // password and network libraries have no counterpart
  void* handle = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

// Linux keeps a nice value per thread and new threads inherit it from their creator. A thread
// may lower itself freely but, without privileges, never come back up, so a lowered main thread
// would pass an inescapable low priority to every thread it starts later (audio included).
// Lowering is therefore done only where it can be undone.
namespace {

std::mutex chosenMutex;
int liveMarks = 0;                // IdlePriorityMarks not applied yet
std::vector<long> chosenThreads;  // threads that chose their own priority meanwhile

long CurrentThreadId() { return long(syscall(SYS_gettid)); }

// Raising a thread's priority again needs privileges: without them a lowered thread stays low.
bool CanRaiseAgain() {
  rlimit limit{};
  return geteuid() == 0 ||
         (getrlimit(RLIMIT_NICE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= rlim_t(20)));
}

std::vector<long> ProcessThreads() {
  std::vector<long> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.push_back(std::strtol(entry->d_name, nullptr, 10));
    closedir(dir);
  }
  return ids;
}

bool Contains(const std::vector<long>& ids, long id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

void SetCurrentThreadPriority(ThreadPriority priority) {
  int nice = 0;
  switch (priority) {
    case ThreadPriority::Idle:
      nice = 19;
      break;
    case ThreadPriority::Lowest:
      nice = 10;
      break;
    case ThreadPriority::BelowNormal:
      nice = 5;
      break;
    case ThreadPriority::Normal:
      nice = 0;
      break;
    case ThreadPriority::AboveNormal:
      nice = -5;
      break;
    case ThreadPriority::Highest:
      nice = -10;
      break;
    case ThreadPriority::TimeCritical:
      nice = -15;
      break;
  }
  const auto tid = static_cast<id_t>(CurrentThreadId());
  {
    const std::lock_guard<std::mutex> lock(chosenMutex);
    if (liveMarks > 0 && !Contains(chosenThreads, long(tid))) chosenThreads.push_back(long(tid));
  }
  const int saved = errno;
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && nice > current && !CanRaiseAgain()) {
    errno = saved;
    return;
  }
  setpriority(PRIO_PROCESS, tid, nice);  // raising may be refused: that is fine
  errno = saved;
}

IdlePriorityMark::IdlePriorityMark() : before_(ProcessThreads()) {
  const std::lock_guard<std::mutex> lock(chosenMutex);
  ++liveMarks;
}

void IdlePriorityMark::Apply() const {
  std::vector<long> chosen;
  {
    // Threads are noted only while a mark waits to be applied.
    const std::lock_guard<std::mutex> lock(chosenMutex);
    chosen = chosenThreads;
    liveMarks = std::max(liveMarks - 1, 0);
    if (liveMarks == 0) chosenThreads.clear();
  }
  if (!CanRaiseAgain()) return;  // as SetCurrentThreadPriority: lowered only where it can be undone
  const long self = CurrentThreadId();
  const int saved = errno;
  for (const long id : ProcessThreads())
    if (id == self || (!Contains(before_, id) && !Contains(chosen, id))) setpriority(PRIO_PROCESS, id_t(id), 19);
  errno = saved;
}

}  // namespace os
