// Build tool: writes the default settings file compiled into the program into a folder, so the
// installation carries it as a file the user can replace.
#include <cstdio>
#include <string>

#include "resources-data/DefaultResources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-default-files FOLDER\n");
    return 2;
  }
  rcdata::Resource settings;
  if (!rcdata::Find("Veldaris.ini", &settings)) return 1;
  const std::string path = std::string(argv[1]) + "/Veldaris.ini";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 1;
  const bool ok = std::fwrite(settings.data, 1, settings.size, out) == settings.size;
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
