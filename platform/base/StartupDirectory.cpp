#include "platform/base/StartupDirectory.h"

namespace base {
namespace {
std::string& Startup() {
  static std::string dir;
  return dir;
}
std::string& Module() {
  static std::string dir;
  return dir;
}
}  // namespace

const std::string& StartupDirectory() { return Startup(); }
void SetStartupDirectory(const std::string& path) { Startup() = path; }
const std::string& ModuleDirectory() { return Module(); }
void SetModuleDirectory(const std::string& path) { Module() = path; }

}  // namespace base
