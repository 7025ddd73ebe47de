#pragma once
// A private home for installer and uninstaller tests: the user's folders, an in-memory
// registry, and installers made of a prefix and an archive of a small tree.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/Registry.h"
#include "resources/PackWriter.h"
#include "uninstall/InstallLayout.h"

namespace setuptest {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class HomeFixture : public testing::Test {
 protected:
  void SetUp() override {
    os::SetRegistryBackend(os::CreateMemoryRegistry());
    root_ = fs::temp_directory_path() / ("veldaris-setup-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    home_ = root_ / "home";
    fs::create_directories(home_ / "Desktop");
    fs::create_directories(root_ / "tmp");
    env_ = {{"HOME", home_.string()}, {"TMPDIR", (root_ / "tmp").string()}};
    places_ = install::UserPlacesFrom([this](const char* name) -> const char* {
      auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    });
  }
  void TearDown() override { fs::remove_all(root_); }

  // The product tree as the build packs it (small stand-ins for the real files).
  fs::path MakeTree(const std::string& rootName = "Veldaris") {
    const fs::path tree = root_ / "tree" / rootName;
    WriteText(tree / "veldaris",
              "\x7f"
              "not-really-elf program bytes");
    WriteText(tree / "pack.dat", std::string(300000, 'p') + "end");  // more than one copy piece
    WriteText(tree / "Veldaris.ini", "settings");
    WriteText(tree / "readme.htm", "<p>read me</p>");
    WriteText(tree / "maps" / "extra.bin", "nested");
    return tree;
  }
  // Some bytes, then the archive of `tree`.
  fs::path MakeInstaller(const fs::path& tree) {
    const fs::path file = root_ / "installer";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fputs("installer program bytes", out);
    std::string error;
    EXPECT_TRUE(pack::WriteArchive(tree.string(), out, nullptr, &error)) << error;
    std::fclose(out);
    return file;
  }
  std::string InstallDir() const { return (home_ / ".local/share/Tolvane/Veldaris").string(); }

  fs::path root_, home_;
  std::map<std::string, std::string> env_;
  install::UserPlaces places_;
};

}  // namespace setuptest
