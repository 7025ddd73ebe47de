#include "shell/ModeParser.h"

#include <cctype>
#include <limits>

namespace shell {
namespace {

// Decimal number starting at the first digit at or after pos; 0 when there is none.
// Saturates instead of overflowing on absurdly long digit runs.
uint64_t NumberFromFirstDigit(std::string_view s, size_t pos) {
  while (pos < s.size() && !std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])); ++pos) {
    const uint64_t digit = static_cast<uint64_t>(s[pos] - '0');
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

// Parses "123", "0x7b" or "0X7B"; 0 for anything else.
uint64_t ParseWindowId(std::string_view s) {
  uint64_t value = 0;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return 0;
    if (value > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
      return 0;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return value;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

EntryAction ScanEntryArguments(std::string_view arguments) {
  for (char c : arguments) {
    if (c == 'p' || c == 'P') return EntryAction::Exit;
    if (c == 'u') return EntryAction::Uninstall;
  }
  return EntryAction::Continue;
}

ParsedMode ParseMode(std::string_view line) {
  size_t pos = 0;
  if (!line.empty() && line[0] == '"') {
    pos = line.find('"', 1);
    if (pos == std::string_view::npos) pos = line.size();
  } else {
    while (pos < line.size() && line[pos] != ' ') ++pos;
  }
  if (pos < line.size() && (line[pos] == '"' || line[pos] == ' ')) ++pos;

  while (pos < line.size() && line[pos] != '/' && line[pos] != '-') ++pos;
  ParsedMode result;
  if (pos >= line.size()) return result;

  const char letter = pos + 1 < line.size() ? line[pos + 1] : '\0';
  const size_t afterLetter = pos + 2;
  switch (letter) {
    case 'a':
    case 'A':
      result.mode = RunMode::ChangePassword;
      result.parentWindow = NumberFromFirstDigit(line, afterLetter);
      break;
    case 'c':
    case 'C':
      result.mode = RunMode::Config;
      result.parentWindow = NumberFromFirstDigit(line, afterLetter);
      break;
    case 'p':
    case 'P':
      result.mode = RunMode::Preview;
      result.parentWindow = NumberFromFirstDigit(line, afterLetter);
      break;
    case 't':
    case 'T':
      result.mode = RunMode::Viewer;
      break;
    default:
      result.mode = RunMode::Saver;
      break;
  }
  return result;
}

uint64_t HostWindowFromArguments(std::string_view args, const char* hostEnv) {
  bool hosted = false;
  size_t pos = 0;
  while (pos < args.size()) {
    while (pos < args.size() && IsBlank(args[pos])) ++pos;
    size_t end = pos;
    while (end < args.size() && !IsBlank(args[end])) ++end;
    const std::string_view word = args.substr(pos, end - pos);
    pos = end;
    if (word == "-root") {
      hosted = true;
    } else if (word == "-window-id" || word == "--window-id") {
      hosted = true;
      while (pos < args.size() && IsBlank(args[pos])) ++pos;
      size_t valueEnd = pos;
      while (valueEnd < args.size() && !IsBlank(args[valueEnd])) ++valueEnd;
      const uint64_t id = ParseWindowId(args.substr(pos, valueEnd - pos));
      if (id != 0) return id;
      pos = valueEnd;
    }
  }
  if (hosted && hostEnv) return ParseWindowId(hostEnv);
  return 0;
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out += ' ';
    out += argv[i];
  }
  return out;
}

std::string FullCommandLine(const std::string& programPath, const std::string& arguments) {
  std::string line = programPath.find(' ') != std::string::npos ? "\"" + programPath + "\"" : programPath;
  if (!arguments.empty()) line += ' ' + arguments;
  return line;
}

}  // namespace shell
