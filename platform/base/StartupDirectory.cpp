#include "platform/base/StartupDirectory.h"

namespace base {
namespace {
// Made on first use and never destroyed, so nothing running at exit finds them gone.
std::string& Startup() {
  static std::string& dir = *new std::string;
  return dir;
}
std::string& Module() {
  static std::string& dir = *new std::string;
  return dir;
}
}  // namespace

const std::string& StartupDirectory() { return Startup(); }
void SetStartupDirectory(const std::string& path) { Startup() = path; }
const std::string& ModuleDirectory() { return Module(); }
void SetModuleDirectory(const std::string& path) { Module() = path; }

}  // namespace base
