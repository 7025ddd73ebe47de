// The decoding stage fed from a buffer the test fills: a seek that finds it searching damaged
// data for the next frame, or after a stream that ended in damaged data, must find it waiting,
// not ended (an ended stage leaves the player waiting for sound for ever).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "MusicTestSupport.h"
#include "music/buffers/EventBuffer.h"
#include "music/engine/EngineContext.h"
#include "music/engine/ErrorCode.h"
#include "music/stages/LMC.h"
#include "music/stages/PMI.h"
#include "music/stages/PMO.h"

namespace {

using namespace std::chrono_literals;

class NoEvents : public music::EventTarget {
 public:
  int AcceptEvent(std::unique_ptr<music::EngineEvent>) override { return music::kError_NoErr; }
};

void Write(music::PullBuffer& buffer, const std::vector<uint8_t>& bytes) {
  uint8_t* p = nullptr;
  ASSERT_EQ(buffer.BeginWrite(&p, bytes.size()), music::kError_NoErr);
  std::memcpy(p, bytes.data(), bytes.size());
  ASSERT_EQ(buffer.EndWrite(bytes.size()), music::kError_NoErr);
}

// Reads decoded blocks as the output stage does until `blocks` more were read, the stream
// ended, or nothing came for `quiet`. Returns whether the stream ended.
bool Read(music::EventBuffer& out, size_t* block, int* blocks, std::chrono::milliseconds quiet) {
  auto last = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - last < quiet) {
    if (*block == 0) {
      if (auto e = out.GetEvent()) {
        if (e->kind == music::InBandEvent::FormatChange) *block = size_t(e->format.bytesPerFrame);
        last = std::chrono::steady_clock::now();
      } else {
        std::this_thread::sleep_for(1ms);
      }
      continue;
    }
    uint8_t* p = nullptr;
    const int r = out.BeginRead(&p, *block);
    if (r == music::kError_NoErr) {
      out.EndRead(*block);
      ++*blocks;
      last = std::chrono::steady_clock::now();
    } else if (r == music::kError_EventPending) {
      const auto e = out.GetEvent();
      if (e && e->kind == music::InBandEvent::EndOfStream) return true;
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  return false;
}

// The stages as the engine joins them, with the input buffer filled by the test and the
// decoded data read by it.
struct DecoderStage : ::testing::Test {
  NoEvents target;
  music::EngineContext context;
  music::PMO output{&context, &target};  // never fed: the test reads the decoded data itself
  music::PMI input{&context, &target};   // not started: the test fills the input buffer
  music::LMC decoder{&context, &target};
  music::PullBuffer in{256 * 1024, 8192};
  music::EventBuffer* out = nullptr;
  size_t block = 0;

  void SetUp() override {
    decoder.SetInput(&input);
    decoder.SetOutput(&output);
    ASSERT_EQ(decoder.Prepare(&in, &out), music::kError_NoErr);
  }
  void TearDown() override { decoder.Teardown(); }
  // What the output stage's seek does to the decoding stage: parked while its buffers are
  // emptied and the input moves, here to `next`.
  void Seek(const std::vector<uint8_t>& next) {
    decoder.Pause();
    ASSERT_TRUE(decoder.WaitUntilParked(2s));
    in.Clear();
    out->Clear();
    decoder.ChangePosition(0);  // the input here is the test's buffer: refilled below
    // Read to its end again before the stage looks, as a short rest of a file is.
    Write(in, next);
    in.SetEndOfStream(true);
    decoder.Resume();
  }
};

TEST_F(DecoderStage, APauseWhileItSearchesDamagedDataParksItAndDecodingGoesOnAfterwards) {
  musictest::UseTestEnvironment();
  // Good frames, then damaged data the stage searches through for the next frame, waiting for
  // more of it.
  Write(in, musictest::SilentLayerTwo(20));
  Write(in, std::vector<uint8_t>(8000, 0));
  decoder.Start();
  int blocks = 0;
  Read(*out, &block, &blocks, 2s);
  ASSERT_EQ(blocks, 20);
  for (int i = 0; i < 200 && in.BytesInBuffer() >= music::LMC::kSyncWindow; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_LT(in.BytesInBuffer(), music::LMC::kSyncWindow);

  // A seek's pause meets it there.
  decoder.Pause();
  ASSERT_TRUE(decoder.WaitUntilParked(2s));
  Write(in, musictest::SilentLayerTwo(20));
  in.SetEndOfStream(true);
  decoder.Resume();

  blocks = 0;
  EXPECT_TRUE(Read(*out, &block, &blocks, 5s)) << "the decoding stage never ended the stream";
  EXPECT_GE(blocks, 19);  // the frames after the damage (the first may be cut by the search)
}

TEST_F(DecoderStage, AStreamEndingInDamagedDataCanStillBeSeekedAfterItsEnd) {
  musictest::UseTestEnvironment();
  Write(in, musictest::SilentLayerTwo(20));
  Write(in, std::vector<uint8_t>(8000, 0));
  in.SetEndOfStream(true);
  decoder.Start();
  int blocks = 0;
  ASSERT_TRUE(Read(*out, &block, &blocks, 2s));
  EXPECT_GE(blocks, 19);  // the end is told one block early

  Seek(musictest::SilentLayerTwo(10));
  blocks = 0;
  EXPECT_TRUE(Read(*out, &block, &blocks, 5s)) << "nothing decoded after the seek";
  EXPECT_GE(blocks, 9);
}

}  // namespace
