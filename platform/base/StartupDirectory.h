#pragma once
// The folder the program reads and writes its files in: the current directory at start,
// replaced once by the installation folder when the settings are first loaded; and the folder
// of the executable.
#include <string>

namespace base {

const std::string& StartupDirectory();
void SetStartupDirectory(const std::string& path);
const std::string& ModuleDirectory();
void SetModuleDirectory(const std::string& path);

}  // namespace base
