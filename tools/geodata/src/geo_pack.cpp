// Packs the staged "pack" folder into the stand-alone archive and reads every entry back.
#include "Args.h"

#include "resources/Pack.h"
#include "resources/PackWriter.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace geodata;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  try {
    Args a(argc, argv);
    const std::string dir = a.get("dir"), out = a.get("out");
    if (fs::path(dir).filename() != "pack") throw std::runtime_error("the staged folder must be named pack");
    pack::WriteSummary summary;
    std::string error;
    if (!pack::WriteArchiveFile(dir, out, &summary, &error)) throw std::runtime_error(error);
    CPack check;
    if (check.Open(out.c_str()) != summary.entries) throw std::runtime_error("cannot reopen " + out);
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(dir)) {
      std::vector<unsigned char> data;
      std::string name = "pack\\" + f.path().filename().string();
      if (check.ReadWhole(name.c_str(), &data) != CPack::kFromArchive || data.size() != fs::file_size(f.path()))
        throw std::runtime_error("archive does not hold " + name);
      ++files;
    }
    std::printf("pack.dat: %zu files, %u bytes\n", files, summary.totalLength);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "geo-pack: %s\n", e.what());
    return 1;
  }
}
