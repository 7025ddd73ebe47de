// A hostile installer archive through the installer's steps and extraction. Everything the
// installer may write (home, data, menu, desktop and screensaver folders, the installation
// folder) lies in a private folder deep inside a guard folder; after each run the guard folder
// must hold nothing but the way down to it, so a write anywhere else traps.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/Registry.h"
#include "setup/Installer.h"
#include "uninstall/InstallLayout.h"

namespace {

namespace fs = std::filesystem;

struct Sandbox {
  fs::path guard;      // the only folder the fuzzer made outside the private one
  fs::path home;       // guard/a/b/c/d/e/f/g/home: the private folder
  fs::path installer;  // the input, as the installer file (outside the guard)
  install::UserPlaces places;

  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "veldaris-setup-fuzz-XXXXXX").string();
    guard = mkdtemp(pattern.data());
    home = guard / "a/b/c/d/e/f/g/home";
    installer = guard.string() + ".installer";
    os::SetRegistryBackend(os::CreateMemoryRegistry());
    // Nothing the installer reads from the environment points outside either.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    setenv("PATH", "/nonexistent", 1);  // no xscreensaver to register with
    places.home = home.string();
    places.data = (home / ".local/share").string();
    places.programs = (home / ".local/share/applications").string();
    places.desktop = (home / "Desktop").string();
    places.screensavers = (home / ".local/share/screensavers").string();
    places.temp = (home / "tmp").string();
    places.xscreensaverConfig = (home / ".xscreensaver").string();
    places.registryFolder = (home / ".config/Tolvane").string();
  }

  void Reset() {
    fs::remove_all(home);
    fs::create_directories(home);
  }

  // Traps on any entry in the guard folder that is neither on the way down to home nor in it.
  void CheckNothingOutside() const {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(guard, fs::directory_options::none, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      const fs::path p = it->path();
      const std::string rel = p.lexically_relative(guard).string();
      const std::string down = home.lexically_relative(guard).string();
      const bool onTheWay = down.rfind(rel, 0) == 0 && (rel.size() == down.size() || down[rel.size()] == '/');
      const bool inside = rel.rfind(down + "/", 0) == 0;
      if (!onTheWay && !inside) {
        std::fprintf(stderr, "setup_archive_fuzz: written outside the installation places: %s\n", p.c_str());
        __builtin_trap();
      }
      // Links are never made by the installer; one inside could lead a later write out.
      if (inside && it->is_symlink()) {
        std::fprintf(stderr, "setup_archive_fuzz: link made: %s\n", p.c_str());
        __builtin_trap();
      }
    }
  }
};

Sandbox& TheSandbox() {
  static Sandbox* sandbox = [] {
    auto* box = new Sandbox;
    std::atexit([] {
      std::error_code error;
      fs::remove_all(TheSandbox().guard, error);
      fs::remove(TheSandbox().installer, error);
    });
    return box;
  }();
  return *sandbox;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sandbox& box = TheSandbox();
  box.Reset();
  std::FILE* f = std::fopen(box.installer.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  setup::InstallChoice choice;
  choice.directory = (box.home / "games").string();
  choice.screensaver = size > 0 && (data[size - 1] & 1);
  const setup::InstallReport report = setup::Install(choice, box.places, box.installer.string());
  if (report.refused) __builtin_trap();  // the folder is a fine one
  box.CheckNothingOutside();
  static const bool verbose = std::getenv("VELDARIS_FUZZ_VERBOSE") != nullptr;
  if (verbose) {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(box.home / "games")) files += entry.is_regular_file();
    std::fprintf(stderr, "%zu bytes: %zu files installed, %zu failed steps\n", size, files, report.failures.size());
    for (const std::string& f : report.failures) std::fprintf(stderr, "  %s\n", f.c_str());
  }
  return 0;
}
