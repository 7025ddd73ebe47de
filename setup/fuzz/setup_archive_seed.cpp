// Makes a seed for setup_archive_fuzz: the installer's build mode over a folder, with an empty
// program image, so the result is the bare archive the installer would carry.
// usage: setup_archive_seed <folder holding one installation tree> <seed file>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "setup/Installer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: setup_archive_seed <folder> <seed file>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string program = (folder / "empty-program").string();
  std::ofstream(program, std::ios::binary | std::ios::trunc);
  std::vector<std::string> failures;
  const bool ok = setup::BuildInstaller(program, folder.string(), &failures);
  for (const std::string& f : failures) std::fprintf(stderr, "setup_archive_seed: %s\n", f.c_str());
  std::filesystem::remove(program);
  std::error_code error;
  std::filesystem::rename(folder / "test.exe", argv[2], error);
  return ok && !error ? 0 : 1;
}
