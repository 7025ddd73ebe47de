#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/os/System.h"

namespace os {
namespace {

TEST(SystemTest, FixedTimeIsReportedByEveryWallClock) {
  setenv("VELDARIS_FIXED_TIME", "2024-06-21T12:30:15", 1);
  SystemTime utc, local;
  GetSystemTimeUtc(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.year, 2024);
  EXPECT_EQ(utc.month, 6);
  EXPECT_EQ(utc.day, 21);
  EXPECT_EQ(utc.dayOfWeek, 5) << "a Friday";
  EXPECT_EQ(utc.hour, 12);
  EXPECT_EQ(utc.minute, 30);
  EXPECT_EQ(utc.second, 15);
  EXPECT_EQ(local.hour, 12);
  EXPECT_EQ(UnixTimeSeconds(), 1718973015.0);
  setenv("VELDARIS_FIXED_TIME", "garbage", 1);
  EXPECT_GT(UnixTimeSeconds(), 1718973015.0 + 86400) << "a malformed value is ignored";
  unsetenv("VELDARIS_FIXED_TIME");
}

TEST(SystemTest, ProgramPathsOpenLooseFilesWhateverTheirCase) {
  const auto dir = std::filesystem::temp_directory_path() / ("veldaris_sys_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "Pack");
  std::ofstream(dir / "Pack" / "site.BIN") << "x";
  EXPECT_EQ(NativePath("pack\\site.bin"), "pack/site.bin");
  const std::string saved = GetCurrentDirectory();
  ASSERT_TRUE(SetCurrentDirectory(dir.string()));
  EXPECT_TRUE(FileExists("pack\\site.bin"));
  std::FILE* f = OpenFile("PACK\\SITE.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  EXPECT_FALSE(FileExists("pack\\missing.bin"));
  EXPECT_FALSE(FileExists("pack")) << "folders are not files";
  ASSERT_TRUE(SetCurrentDirectory(saved));
  std::filesystem::remove_all(dir);
}

TEST(SystemTest, LibrariesWithoutALinuxCounterpartAreMissing) {
  EXPECT_FALSE(LibraryAvailable("PASSWORD.CPL"));
  EXPECT_FALSE(LibraryAvailable("MPR.DLL"));
  EXPECT_FALSE(LibraryAvailable(""));
  EXPECT_FALSE(ModulePath().empty());
}

// Threads inherit their creator's priority: a lowered thread must be able to come back, or
// every thread it starts later would be stuck low.
TEST(SystemTest, PriorityChangesAreReversibleAndNeverFail) {
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  const int before = getpriority(PRIO_PROCESS, tid);
  SetCurrentThreadPriority(ThreadPriority::Idle);
  SetCurrentThreadPriority(ThreadPriority::Normal);
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), before);
  SetCurrentThreadPriority(ThreadPriority::TimeCritical);
  SetCurrentThreadPriority(ThreadPriority::Normal);
  const int64_t a = QueryPerformanceCounter();
  SleepMs(2);
  EXPECT_GE(QueryPerformanceCounter() - a, QueryPerformanceFrequency() / 1000);
}

// The late idle priority lowers what a thread lowered at the mark would have: itself and the
// threads started after the mark that did not choose their own; older threads keep theirs.
TEST(SystemTest, IdlePriorityMarkLowersOnlyWhatWouldHaveInheritedIt) {
  const auto self = static_cast<id_t>(syscall(SYS_gettid));
  const int before = getpriority(PRIO_PROCESS, self);
  std::mutex m;
  std::condition_variable cv;
  bool applied = false;
  // Each thread reports its priority once the mark has been applied.
  auto report = [&](int* seen) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return applied; });
    *seen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  };
  int older = -100, inherited = -100, chosen = -100;
  std::thread a(report, &older);
  const IdlePriorityMark mark;
  std::atomic<int> started{0};
  std::thread b([&] {
    ++started;
    report(&inherited);
  });
  std::thread c([&] {
    SetCurrentThreadPriority(ThreadPriority::Normal);
    ++started;
    report(&chosen);
  });
  while (started < 2) std::this_thread::yield();
  mark.Apply();
  const int lowered = getpriority(PRIO_PROCESS, self);
  {
    std::lock_guard<std::mutex> lock(m);
    applied = true;
  }
  cv.notify_all();
  a.join();
  b.join();
  c.join();
  SetCurrentThreadPriority(ThreadPriority::Normal);
  EXPECT_EQ(getpriority(PRIO_PROCESS, self), before);
  rlimit limit{};
  const bool mayLower = geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 &&
                                           (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= rlim_t(20)));
  EXPECT_EQ(lowered, mayLower ? 19 : before);
  EXPECT_EQ(inherited, mayLower ? 19 : before);
  EXPECT_EQ(older, before);
  EXPECT_EQ(chosen, before);
}

}  // namespace
}  // namespace os
