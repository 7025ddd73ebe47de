#include "platform/os/HugePageHeap.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace os {

namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";

// "always" or "madvise" selected: the kernel hands out huge pages to a heap that asks.
bool TransparentHugePagesOffered() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(in, line);
  return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}
}  // namespace

std::string HugePageTunables(const char* current) {
  const std::string existing = current ? current : "";
  if (existing.find(kTunable) != std::string::npos) return "";
  const std::string mine = std::string(kTunable) + "=1";
  return existing.empty() ? mine : existing + ":" + mine;
}

void RelaunchWithHugePageHeap(char** argv) {
  if (!argv || !argv[0]) return;
  const std::string tunables = HugePageTunables(std::getenv("GLIBC_TUNABLES"));
  if (tunables.empty() || !TransparentHugePagesOffered()) return;
  // Set even when the new start fails, so that it is never tried twice.
  if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
}

}  // namespace os
