#pragma once
// Reading the command line: the entry's early scan of the arguments, the run-mode switch, and
// the window a screensaver host (xscreensaver) asks us to draw into.
#include <cstdint>
#include <string>
#include <string_view>

#include "scene/RunMode.h"

namespace shell {

// What the entry does before anything else, decided by the first 'p'/'P' or lower-case 'u'
// anywhere in the argument string.
enum class EntryAction { Continue, Exit, Uninstall };
EntryAction ScanEntryArguments(std::string_view arguments);

struct ParsedMode {
  RunMode mode = RunMode::Config;
  uint64_t parentWindow = 0;  // 0 = no window given
};

// Parses the full command line, program name included (quoted when it holds blanks).
ParsedMode ParseMode(std::string_view commandLine);

// The native window a screensaver host wants the saver drawn into: the value after
// "-window-id" (decimal or 0x-hex), else XSCREENSAVER_WINDOW (passed in as hostEnv) when the
// arguments carry "-root" or "-window-id"; 0 when the saver should open its own windows.
uint64_t HostWindowFromArguments(std::string_view arguments, const char* hostEnv);

// Builds the Windows-shaped argument string and full command line from argv.
std::string JoinArguments(int argc, const char* const* argv);
std::string FullCommandLine(const std::string& programPath, const std::string& arguments);

}  // namespace shell
