#include "platform/os/HugePageHeap.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace os {

namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";
constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";
// What GLIBC_TUNABLES was before the relaunch: "-" unset, else "=" and the value.
constexpr const char* kBeforeVariable = "VELDARIS_TUNABLES_BEFORE_RELAUNCH";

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

bool RestoreEnvironmentAfterRelaunch() {
  const char* before = std::getenv(kBeforeVariable);
  if (!before) return false;
  // The C library read the tunables when this process started; nobody else needs them.
  if (before[0] == '=')
    setenv(kTunablesVariable, before + 1, 1);
  else
    unsetenv(kTunablesVariable);
  unsetenv(kBeforeVariable);
  return true;
}

void RelaunchWithHugePageHeap(char** argv) {
  if (RestoreEnvironmentAfterRelaunch() || !argv || !argv[0]) return;
  const char* current = std::getenv(kTunablesVariable);
  const std::string tunables = HugePageTunables(current);
  if (tunables.empty() || !TransparentHugePagesOffered()) return;
  const std::string before = current ? std::string("=") + current : "-";
  if (setenv(kBeforeVariable, before.c_str(), 1) != 0) return;
  if (setenv(kTunablesVariable, tunables.c_str(), 1) != 0) {
    unsetenv(kBeforeVariable);
    return;
  }
  execv("/proc/self/exe", argv);
  // The new start failed: carry on in this process with the environment it was given.
  RestoreEnvironmentAfterRelaunch();
}

}  // namespace os
