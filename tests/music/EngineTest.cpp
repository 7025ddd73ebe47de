// The engine with real threads and the dummy sound driver, on synthetic streams (no encoder
// needed): transport rules, skipping of undecodable items, the quit handshake, command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "MusicTestSupport.h"
#include "music/engine/ErrorCode.h"
#include "music/player/MusicController.h"

using namespace music;
using namespace std::chrono_literals;
using musictest::EngineHarness;

namespace {

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    musictest::UseTestEnvironment("dummy");
    silence = dir.File("silence.mp2");
    silence2 = dir.File("silence2.mp2");
    zeros = dir.File("zeros.mp3");
    layerOne = dir.File("layer1.mp1");
    ASSERT_TRUE(musictest::WriteFile(silence, musictest::SilentLayerTwo(230)));  // 6 s
    ASSERT_TRUE(musictest::WriteFile(silence2, musictest::SilentLayerTwo(230, true)));
    ASSERT_TRUE(musictest::WriteFile(zeros, std::vector<uint8_t>(20000, 0)));
    ASSERT_TRUE(musictest::WriteFile(layerOne, musictest::SilentLayerOne(2000)));
  }
  musictest::TempDir dir;
  std::string silence, silence2, zeros, layerOne;
};

TEST_F(Engine, PlaysAndAnnouncesTheTrack) {
  EngineHarness engine({silence}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 1, 10s));
  ASSERT_TRUE(ev.WaitForElapsed(0.3f, 10s));
  EXPECT_EQ(engine.GetPlayer().CurrentState(), Player::kPlaying);
  EXPECT_EQ(ev.TrackNumbers(), std::vector<int>{1});
  EXPECT_EQ(ev.Count(kEvent_Playing), 1);
  EXPECT_GE(ev.Count(kEvent_MpegInfo), 1);
}

// The elapsed time follows the device to the end of the track, after the last frame marker.
TEST_F(Engine, ElapsedTimeReachesTheEndOfTheTrack) {
  ASSERT_TRUE(musictest::WriteFile(silence, musictest::SilentLayerTwo(58)));  // 1.51 s
  EngineHarness engine({silence, silence2}, false);
  auto& ev = engine.Events();
  std::atomic<float> atTrackEnd{0};
  ev.OnCode(kEvent_TrackDone, [&] { atTrackEnd = ev.LastElapsed(); });
  engine.Post(kEvent_Play);
  ASSERT_TRUE(ev.WaitForCount(kEvent_TrackDone, 1, 10s));
  EXPECT_GE(atTrackEnd.load(), 1.0f);
  EXPECT_LE(atTrackEnd.load(), 1.6f);
}

TEST_F(Engine, PlayWhilePlayingRestartsAndPlayWhilePausedResumes) {
  EngineHarness engine({silence}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForElapsed(0.5f, 10s));

  engine.Post(kEvent_Play);  // restart: a new pipeline announces the track again
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 2, 10s));
  EXPECT_GE(ev.Count(kEvent_Stopped), 1);

  ASSERT_TRUE(ev.WaitForElapsed(0.3f, 10s));
  engine.Post(kEvent_Pause);
  ASSERT_TRUE(ev.WaitForCount(kEvent_Paused, 1, 5s));
  engine.Post(kEvent_Pause);  // no change, no notification
  const int playingBefore = ev.Count(kEvent_Playing);
  engine.Post(kEvent_Play);
  ASSERT_TRUE(ev.WaitForCount(kEvent_Playing, playingBefore + 1, 5s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ev.Count(kEvent_Paused), 1);
  EXPECT_EQ(ev.Count(kEvent_MediaInfo), 2);  // resumed without a rebuild
  EXPECT_EQ(engine.GetPlayer().CurrentState(), Player::kPlaying);
}

TEST_F(Engine, NextWhileStoppedMovesWithoutPlaying) {
  EngineHarness engine({silence, silence2, zeros}, false);
  engine.Post(kEvent_Next);
  engine.Post(kEvent_Next);
  engine.Post(kEvent_Next);  // user request at the end wraps
  // The first item was announced when the list was loaded, then one per move.
  ASSERT_TRUE(engine.Events().WaitForCount(kEvent_CurrentItemChanged, 4, 5s));
  EXPECT_EQ(engine.GetPlayer().Playlist().CurrentIndex(), 0);
  EXPECT_EQ(engine.GetPlayer().CurrentState(), Player::kStopped);
  EXPECT_FALSE(engine.GetPlayer().HasPipeline());
  EXPECT_EQ(engine.Events().Count(kEvent_Playing), 0);
}

TEST_F(Engine, NextWhilePausedStaysPausedOnTheNewTrack) {
  EngineHarness engine({silence, silence2}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 1, 10s));
  engine.Post(kEvent_Pause);
  ASSERT_TRUE(ev.WaitForCount(kEvent_Paused, 1, 5s));
  engine.Post(kEvent_Next);
  ASSERT_TRUE(ev.WaitForCount(kEvent_Paused, 2, 5s));
  EXPECT_EQ(engine.GetPlayer().CurrentState(), Player::kPaused);
  EXPECT_TRUE(engine.GetPlayer().HasPipeline());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ev.Count(kEvent_MediaInfo), 1);  // the new pipeline is not started
  engine.Post(kEvent_Play);
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 2, 10s));
  EXPECT_EQ(ev.TrackNumbers().back(), 2);
}

TEST_F(Engine, UndecodableItemIsSkippedAndTheNextStarts) {
  EngineHarness engine({zeros, silence}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 1, 10s));
  EXPECT_EQ(ev.TrackNumbers(), std::vector<int>{2});
  const auto errors = ev.Texts(kEvent_ErrorText);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "Tolvane cannot play this file/stream. This file/stream may be corrupted.");
  EXPECT_EQ(engine.LogCount("CanDecode returned false."), 1);
}

TEST_F(Engine, UndecodableOneItemListStops) {
  EngineHarness engine({zeros}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_PlaylistDone, 1, 10s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ev.Count(kEvent_Playing), 1);  // no retry
  EXPECT_EQ(engine.GetPlayer().CurrentState(), Player::kStopped);
}

TEST_F(Engine, ListWithOnlyBadItemsStopsAfterOneRound) {
  EngineHarness engine({dir.File("missing.mp3"), zeros, layerOne}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_PlaylistDone, 1, 20s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ev.Count(kEvent_ErrorSkip), 0);  // dropped by the player, never forwarded
  EXPECT_EQ(ev.Count(kEvent_Playing), 2);    // the missing file never built a pipeline
  const auto errors = ev.Texts(kEvent_ErrorText);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "Cannot open file " + dir.File("missing.mp3") + ".");
}

TEST_F(Engine, LayerOneNeverSynchronises) {
  EngineHarness engine({layerOne}, true);
  ASSERT_TRUE(engine.Events().WaitForCount(kEvent_PlaylistDone, 1, 20s));
  EXPECT_EQ(engine.LogCount("Skipped 32 bytes in advance frame."), 32);
  EXPECT_EQ(engine.LogCount("GetHeadInfo() in CanDecode() could not find the sync marker."), 1);
}

TEST_F(Engine, WholeListRepeats) {
  ASSERT_TRUE(musictest::WriteFile(silence, musictest::SilentLayerTwo(12)));  // 0.3 s
  ASSERT_TRUE(musictest::WriteFile(silence2, musictest::SilentLayerTwo(12, true)));
  EngineHarness engine({silence, silence2}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 4, 30s));
  const auto tracks = ev.TrackNumbers();
  EXPECT_EQ(std::vector<int>(tracks.begin(), tracks.begin() + 4), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_GE(ev.Count(kEvent_TrackDone), 3);
}

// No sound device: tracks are decoded but stay silent, nothing is reported, commands still work.
TEST_F(Engine, NoSoundDeviceIsSilentWithoutError) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EngineHarness engine({silence, silence2}, true);
  auto& ev = engine.Events();
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 1, 10s));
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(ev.Count(kEvent_TimeInfo), 0);
  EXPECT_EQ(ev.Count(kEvent_ErrorText), 0);
  EXPECT_EQ(engine.GetPlayer().CurrentState(), Player::kPlaying);
  engine.Post(kEvent_Next);
  ASSERT_TRUE(ev.WaitForCount(kEvent_MediaInfo, 2, 10s));
  EXPECT_EQ(ev.TrackNumbers().back(), 2);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A seek goes to the output stage, which moves the whole pipeline: after the seek (done while
// paused, so that no time passes) the elapsed time resumes at the frame asked for. Neither the
// seek nor the equaliser setting is passed on to the listeners, with or without a pipeline.
TEST_F(Engine, SeekMovesThePipelineAndIsNotForwarded) {
  // Outlive the engine, whose service thread runs the actions below.
  std::mutex mutex;
  std::vector<float> elapsed;  // until the end of the first pass through the track
  bool trackDone = false;
  EngineHarness engine({silence}, false);  // 230 frames of 26.1 ms
  auto& ev = engine.Events();
  ev.OnCode(kEvent_TimeInfo, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (!trackDone) elapsed.push_back(ev.LastElapsed());
  });
  ev.OnCode(kEvent_TrackDone, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    trackDone = true;
  });
  std::array<float, 32> gains;
  gains.fill(1.0f);
  engine.GetPlayer().AcceptEvent(std::make_unique<SeekEvent>(100));  // no pipeline yet
  engine.GetPlayer().AcceptEvent(std::make_unique<EqualizerEvent>(gains, false));
  engine.Post(kEvent_Play);
  ASSERT_TRUE(ev.WaitForCount(kEvent_TimeInfo, 1, 10s));
  engine.Post(kEvent_Pause);
  ASSERT_TRUE(ev.WaitForCount(kEvent_Paused, 1, 5s));
  engine.GetPlayer().AcceptEvent(std::make_unique<SeekEvent>(200));  // 5.22 s
  engine.GetPlayer().AcceptEvent(std::make_unique<EqualizerEvent>(gains, true));
  engine.Post(kEvent_Play);
  ASSERT_TRUE(ev.WaitForCount(kEvent_TrackDone, 1, 20s));

  EXPECT_EQ(ev.Count(kEvent_Seek), 0);
  EXPECT_EQ(ev.Count(kEvent_SetEqualizer), 0);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(elapsed.empty());
  // Before the pause the track had barely begun; after it, the time goes on from frame 200
  // (5.22 s) and the stretch in between is never played.
  EXPECT_EQ(std::count_if(elapsed.begin(), elapsed.end(), [](float s) { return s > 2.5f && s < 5.2f; }), 0);
  EXPECT_GE(*std::max_element(elapsed.begin(), elapsed.end()), 5.2f);
}

TEST_F(Engine, UnknownCodesAreLoggedAndDropped) {
  EngineHarness engine({silence}, false);
  engine.Post(99);
  // Unhandled codes in range reach the listeners.
  engine.GetPlayer().AcceptEvent(std::make_unique<TextEvent>(kEvent_StatusText, "hello"));
  ASSERT_TRUE(engine.Events().WaitForCount(kEvent_StatusText, 1, 5s));
  EXPECT_EQ(engine.LogCount("serviceEvent: Unknown event: 99"), 1);
}

TEST_F(Engine, HelpQuitsAtOnce) {
  musictest::EventRecorder ev;
  ::testing::internal::CaptureStdout();
  {
    MusicController controller(std::vector<std::string>{silence}, {"veldaris", "--help"}, ev.Observer());
    std::this_thread::sleep_for(300ms);
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Tolvane version 2.0.8 -- Usage:\n\nveldaris [-save] [-ui <UI plugin name>]", 0), 0u);
  EXPECT_NE(out.find("   veldaris -ui corvel.ui mysong1.mp3 mysong2.mp3\n\n"), std::string::npos);
  EXPECT_EQ(ev.Count(kEvent_Playing), 0);
  EXPECT_EQ(ev.Count(kEvent_QueryQuit), 1);
}

TEST_F(Engine, ControllerStatusCopiesWholeOrElapsedOnly) {
  MusicController controller(std::vector<std::string>{silence}, {"veldaris", "/t", "-shuffle", "ignored.mp3"});
  MusicStatus status;
  for (int i = 0; i < 500 && status.elapsedTotal < 0.3f; ++i) {
    controller.GetStatus(&status);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status.playlistLength, 1);
  EXPECT_EQ(status.trackNumber, 1);
  EXPECT_EQ(status.totalFrames, 230 * 417 / 417);
  EXPECT_EQ(status.totalSeconds, 6);
  EXPECT_EQ(status.totalSecs, 6);
  EXPECT_NEAR(status.secondsPerFrame, 1152.0 / 44100, 1e-6);
  EXPECT_STREQ(status.title, "silence.mp2");  // no tag: the name without its folder
  EXPECT_GE(status.elapsedTotal, 0.3f);

  // The same track (length, frames, number and title): only the elapsed fields are copied.
  MusicStatus partial;
  partial.playlistLength = 1;
  partial.totalFrames = 230;
  partial.trackNumber = 1;
  partial.totalSeconds = 99;
  std::strcpy(partial.title, status.title);
  controller.GetStatus(&partial);
  EXPECT_EQ(partial.totalSeconds, 99);
  EXPECT_GT(partial.elapsedTotal, 0.0f);
  // Another track number or title: the whole block.
  for (int differs = 0; differs < 2; ++differs) {
    MusicStatus other = partial;
    if (differs == 0) other.trackNumber = 2;
    if (differs == 1) std::strcpy(other.title, "kept");
    controller.GetStatus(&other);
    EXPECT_EQ(other.totalSeconds, 6);
    EXPECT_EQ(other.trackNumber, 1);
    EXPECT_STREQ(other.title, status.title);
  }
  EXPECT_TRUE(controller.GetPlayer().Playlist().Shuffle());
}

// Controllers created and destroyed with commands in flight: the quit handshake always ends.
TEST_F(Engine, QuitHandshakeNeverDeadlocks) {
  const std::vector<std::string> list = {silence, zeros, dir.File("missing.mp3"), silence2};
  for (int round = 0; round < 12; ++round) {
    auto finished = std::async(std::launch::async, [&] {
      MusicController controller(list, {"veldaris"});
      for (int i = 0; i < round; ++i) {
        switch ((round + i) % 5) {
          case 0:
            controller.Next();
            break;
          case 1:
            controller.Pause();
            break;
          case 2:
            controller.Play();
            break;
          case 3:
            controller.Previous();
            break;
          default:
            controller.Stop();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
      }
    });
    ASSERT_EQ(finished.wait_for(30s), std::future_status::ready) << "round " << round;
  }
}

TEST(EngineMisc, ErrorTableAndPriorityMapping) {
  EXPECT_STREQ(ErrorString(0), "The operation was successful");
  EXPECT_STREQ(ErrorString(33), "Reached the end of the stream");
  EXPECT_STREQ(ErrorString(71), "kError_LastError");
  EXPECT_STREQ(ErrorString(1001), "Unknown error");
  EXPECT_EQ(EngineThread::PriorityValue(0), -15);
  EXPECT_EQ(EngineThread::PriorityValue(5), 2);
  EXPECT_EQ(EngineThread::PriorityValue(42), 15);  // clamped into the table
  EXPECT_EQ(EngineThread::PriorityIndex(15), 6);
  EXPECT_EQ(EngineThread::PriorityIndex(7), 7);  // not in the table: the raw value
  EXPECT_EQ(MusicController::SplitMultiString("a\0bc\0\0"), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(MusicController::PathsFromSelection({"C:\\dir", "x.mp3", "y.mp3"}),
            (std::vector<std::string>{"C:\\dir\\x.mp3", "C:\\dir\\y.mp3"}));
}

}  // namespace
