// Every record's length word and first count of a state file, set to values a damaged file
// holds, through the real scene parts on the recording device: each load stays cheap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "globe/GlobeScenePart.h"
#include "music/panel/PlayerPanel.h"
#include "platform/base/StartupDirectory.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/Registry.h"
#include "resources-data/DefaultResources.h"
#include "resources/Record.h"
#include "scene/root/EarthSaver.h"
#include "tests/scene/root/SceneTestFolder.h"
#include "widgets/CButtons.h"

namespace {

namespace fs = std::filesystem;

// Bounds far above a healthy load (milliseconds, a few megabytes) and far below the faults
// they catch (a count that asked for 4 GiB and 48 s at every start).
constexpr double kSecondsBound = 5.0;
constexpr size_t kBytesBound = size_t(300) << 20;

struct Word {
  size_t at;
  uint32_t length;  // of the record it belongs to
  std::string what;
};

// The length word and the first word after the tag of every record in the file.
std::vector<Word> MutableWords(const std::vector<unsigned char>& file) {
  std::vector<Word> words;
  for (size_t p = 12; p + 5 <= file.size(); ++p) {
    if (std::strncmp(reinterpret_cast<const char*>(&file[p]), "save", 4) != 0) continue;
    const auto* end =
        static_cast<const unsigned char*>(std::memchr(&file[p], 0, std::min<size_t>(40, file.size() - p)));
    if (!end) continue;
    const std::string tag(reinterpret_cast<const char*>(&file[p]), size_t(end - &file[p]));
    const uint32_t length = record::Le32(&file[p - 4]);
    if (length < 4 + tag.size() + 1 || length > file.size() - (p - 4)) continue;
    words.push_back({p - 4, length, tag + " length"});
    const size_t first = p + tag.size() + 1;
    if (first + 4 <= p - 4 + length) words.push_back({first, length, tag + " first word"});
  }
  return words;
}

struct StateFileDamage : ::testing::Test {
  fs::path dir;
  fs::path savedCwd = fs::current_path();
  std::unique_ptr<gfx::RecordingDevice> device;
  SceneSetup setup;

  void SetUp() override {
    dir = scenetest::EnterStartupFolder("veldaris-damage");
    device = scenetest::MakeSceneDevice();
    device->SetRecordVertexData(false);
    setup.factories.widgetManager = widgets::MakeWidgetManagerPart;
    setup.factories.globe = globe::MakeGlobeScenePart;
    setup.factories.musicPanel = music::MakePlayerPanelPart;
  }
  void TearDown() override {
    fs::current_path(savedCwd);
    fs::remove_all(dir);
  }
  void Write(const std::vector<unsigned char>& bytes) {
    std::ofstream(dir / "3dari.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<unsigned char> Read() {
    std::ifstream in(dir / "3dari.ini", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }

  // Loads `bytes` into the scene; fails the test when it costs more than the bounds.
  void LoadWithinBounds(CEarthSaver& scene, const std::vector<unsigned char>& bytes, const std::string& what,
                        double* slowest, size_t* largest) {
    Write(bytes);
    testsupport::AllocationScope allocations;
    const auto start = std::chrono::steady_clock::now();
    scene.ReadStateFile("3dari.ini");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kSecondsBound) << what;
    EXPECT_LT(allocations.Peak(), kBytesBound) << what;
    *slowest = std::max(*slowest, seconds);
    *largest = std::max(*largest, allocations.Peak());
  }
};

TEST_F(StateFileDamage, EveryLengthWordAndFirstCountOfTheShippedAndAUserFile) {
  rcdata::Resource shipped;
  ASSERT_TRUE(rcdata::Find("3dari.ini", &shipped));
  std::vector<std::vector<unsigned char>> files = {{shipped.data, shipped.data + shipped.size}};
  {
    // A user's file: what the program writes after a session (here with its lists and panel
    // as the real parts save them).
    CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
    ASSERT_TRUE(scene.WriteStateFile("3dari.ini"));
  }
  files.push_back(Read());
  ASSERT_GT(files.back().size(), 8u);

  CEarthSaver scene(device.get(), shell::RunMode::Viewer, setup);
  double slowest = 0;
  size_t largest = 0;
  int loads = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::vector<Word> words = MutableWords(files[f]);
    EXPECT_GE(words.size(), 10u) << f;  // the shipped file has six records, a user's many more
    for (const Word& w : words) {
      for (uint32_t v : {0u, 3u, w.length - 1, w.length + 1, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x0FFFFFFEu}) {
        std::vector<unsigned char> damaged = files[f];
        record::PutLe32(&damaged[w.at], v);
        LoadWithinBounds(scene, damaged, (f ? "user " : "shipped ") + w.what + " = " + std::to_string(v), &slowest,
                         &largest);
        ++loads;
      }
    }
  }
  // A distance record whose length word agrees with a damaged count (the 4 GiB start).
  std::vector<unsigned char> lying = files[1];
  static const char kDistance[] = "savecdistance";
  const auto at = std::search(lying.begin(), lying.end(), kDistance, kDistance + sizeof kDistance);
  ASSERT_NE(at, lying.end());
  const size_t record = size_t(at - lying.begin()) - 4;
  record::PutLe32(&lying[record], 4 + 14 + 4 + 16 * 268'435'454u);
  record::PutLe32(&lying[record + 18], 268'435'454u);
  LoadWithinBounds(scene, lying, "distance count agreeing with its length", &slowest, &largest);
  std::printf("%d damaged loads: slowest %.3f s, largest peak %.1f MB\n", loads + 1, slowest, double(largest) / 1e6);
}

}  // namespace
