#pragma once
// Clocks, sleeping, the working folder, file names, library probes and thread priorities.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace os {

struct SystemTime {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// Wall-clock time. When VELDARIS_FIXED_TIME is set ("YYYY-MM-DDTHH:MM:SS", UTC), both report
// that instant for reproducible screenshots.
void GetSystemTimeUtc(SystemTime* out);
void GetLocalTime(SystemTime* out);
// Seconds since 1970-01-01 UTC (honours VELDARIS_FIXED_TIME).
double UnixTimeSeconds();

// Milliseconds since an arbitrary start (wraps at 2^32).
uint32_t TimeGetTimeMs();
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
void SleepMs(uint32_t ms);

std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& path);
// Full path of the running executable.
std::string ModulePath();

// Program paths keep the "\" separators they are written with; this turns them into the
// native form ("pack\site.bin" -> "pack/site.bin").
std::string NativePath(const std::string& programPath);
// fopen with NativePath applied.
std::FILE* OpenFile(const std::string& programPath, const char* mode);
bool FileExists(const std::string& programPath);

// Whether a system library the program probes for by name is available. "D3D8.DLL" means the
// OpenGL library; names with no Linux counterpart are reported missing.
bool LibraryAvailable(const std::string& name);

enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };
// Best effort: when the system refuses (raising priority needs privileges), nothing changes.
void SetCurrentThreadPriority(ThreadPriority priority);

// The idle priority a thread takes, applied later: Apply lowers the calling thread and every
// thread started since the mark was made that never chose its own priority (through
// SetCurrentThreadPriority), as if they had inherited it from a thread lowered at the mark;
// threads that existed at the mark keep theirs. A start-up at idle priority waits behind every
// busy program on the machine, so the program lowers itself once its first frame is shown.
class IdlePriorityMark {
 public:
  IdlePriorityMark();
  void Apply() const;

 private:
  std::vector<long> before_;  // thread ids at the mark
};

}  // namespace os
