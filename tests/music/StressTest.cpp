// 2,000 random transport commands over a list of good, damaged and missing files, with status
// copies in between, then quit: no deadlock, no crash, every thread joined (the sanitizer
// builds check races and leaks).
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

#include "MusicTestSupport.h"
#include "music/player/MusicController.h"

using namespace music;
using namespace std::chrono_literals;

namespace {

TEST(EngineStress, RandomCommandsThenQuit) {
  musictest::UseTestEnvironment("dummy");
  musictest::TempDir dir;
  auto good = musictest::SilentLayerTwo(20);
  auto truncated = musictest::SilentLayerTwo(15);
  truncated.resize(truncated.size() - 200);
  auto junk = std::vector<uint8_t>(3000, 0xFF);  // fake syncs everywhere
  const auto tail = musictest::SilentLayerTwo(10, true);
  junk.insert(junk.end(), tail.begin(), tail.end());
  std::vector<uint8_t> garbage(30000);
  uint32_t seed = 99;
  for (auto& b : garbage) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"good.mp2", good},
      {"truncated.mp2", truncated},
      {"junk.mp2", junk},
      {"garbage.mp3", garbage},
      {"layer1.mp1", musictest::SilentLayerOne(300)},
      {"empty.mp3", {}},
  };
  std::vector<std::string> list;
  for (const auto& [name, data] : files) {
    ASSERT_TRUE(musictest::WriteFile(dir.File(name), data));
    list.push_back(dir.File(name));
  }
  list.push_back(dir.File("missing.mp3"));
  list.push_back(dir.File("good.mp2"));

  musictest::EventRecorder events;
  auto run = std::async(std::launch::async, [&] {
    MusicController controller(list, {"veldaris"}, events.Observer());
    std::mt19937 rng(1234);
    MusicStatus status;
    for (int i = 0; i < 2000; ++i) {
      switch (rng() % 5) {
        case 0:
          controller.Play();
          break;
        case 1:
          controller.Pause();
          break;
        case 2:
          controller.Stop();
          break;
        case 3:
          controller.Next();
          break;
        default:
          controller.Previous();
          break;
      }
      controller.GetStatus(&status);
      if (rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    }
    // Afterwards the engine still works: a play reaches a decodable item and announces it.
    const int announced = events.Count(kEvent_MediaInfo);
    controller.Stop();
    controller.Play();
    EXPECT_TRUE(events.WaitForCount(kEvent_MediaInfo, announced + 1, 120s));
  });
  ASSERT_EQ(run.wait_for(400s), std::future_status::ready) << "engine did not quit";
  EXPECT_EQ(events.Count(kEvent_QueryQuit), 1);
}

}  // namespace
