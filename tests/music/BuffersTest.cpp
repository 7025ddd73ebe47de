// Pull buffer and event buffer: reservations, tail fold, wrap mirror, resize/clear, exit.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "music/buffers/EventBuffer.h"
#include "music/buffers/PullBuffer.h"
#include "music/engine/ErrorCode.h"

using namespace music;

namespace {

// Runs a script of operations on a buffer. The writer fills a running byte counter and the
// reader checks it, so a wrong fold or mirror shows up as a data error.
//   bwN=c  begin write N bytes, expect code c      ewN  end write N (fills the counter)
//   brN=c  begin read N bytes, expect code c        erN  end read N
//   rsN=c  resize to N (same overflow)              eos  set end of stream
//   clr    clear                                    exit set the exit flag
struct ScriptRunner {
  PullBuffer& buffer;
  uint8_t* writePtr = nullptr;
  uint8_t* readPtr = nullptr;
  uint8_t nextWrite = 0;
  uint8_t nextRead = 0;

  void Run(const std::string& script) {
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
      SCOPED_TRACE(op);
      const size_t eq = op.find('=');
      const int expect = eq == std::string::npos ? 0 : std::stoi(op.substr(eq + 1));
      const std::string head = op.substr(0, eq);
      auto number = [&](size_t from) { return static_cast<size_t>(std::stoul(head.substr(from))); };
      if (head == "eos") {
        buffer.SetEndOfStream(true);
      } else if (head == "clr") {
        EXPECT_EQ(buffer.Clear(), expect);
        nextRead = nextWrite;
      } else if (head == "exit") {
        buffer.SetExit();
      } else if (head.rfind("bw", 0) == 0) {
        EXPECT_EQ(buffer.BeginWrite(&writePtr, number(2)), expect);
      } else if (head.rfind("ew", 0) == 0) {
        const size_t n = number(2);
        for (size_t i = 0; i < n; ++i) writePtr[i] = nextWrite++;
        EXPECT_EQ(buffer.EndWrite(n), 0);
      } else if (head.rfind("br", 0) == 0) {
        const size_t n = number(2);
        const int r = buffer.BeginRead(&readPtr, n);
        EXPECT_EQ(r, expect);
        if (r == 0) {
          for (size_t i = 0; i < n; ++i) ASSERT_EQ(readPtr[i], uint8_t(nextRead + i)) << "byte " << i;
        }
      } else if (head.rfind("er", 0) == 0) {
        const size_t n = number(2);
        EXPECT_EQ(buffer.EndRead(n), 0);
        nextRead = uint8_t(nextRead + n);
      } else if (head.rfind("rs", 0) == 0) {
        EXPECT_EQ(buffer.Resize(number(2), buffer.OverflowSize()), expect);
      } else {
        FAIL() << "bad op";
      }
    }
  }
};

struct BufferCase {
  const char* name;
  size_t ring, overflow;
  const char* script;
};

const BufferCase kCases[] = {
    {"EmptyWriteGrantedUpToRingEnd", 16, 4, "bw16=0 ew16 br16=0 er16"},
    {"EmptyWriteNeverPastTheFoldableTail", 16, 4, "bw17=7"},
    {"FullRefusesWritesAllowsAnyRead", 16, 4, "bw16=0 ew16 bw1=7 br16=0 er5 br11=0 er11"},
    {"WriteRunsIntoTailAndFolds", 16, 4, "bw12=0 ew12 br10=0 er10 bw8=0 ew8 br10=0 er10"},
    {"ReadWrappingWithinTailIsContiguous", 16, 4, "bw12=0 ew12 br10=0 er10 bw8=0 ew8 br8=0 er8"},
    {"WriteLimitedByReaderAtRingStart", 16, 4, "bw12=0 ew12 br2=0 er2 bw7=7 bw6=0 ew6"},
    {"WrapBeyondTailFailsWith2", 16, 2, "bw12=0 ew12 br10=0 er10 bw6=0 ew6 bw8=0 ew8 br16=2 br8=0 er8"},
    {"NoTailWrapOfFullRingFails", 16, 0, "bw8=0 ew8 br8=0 er8 bw8=0 ew8 bw8=0 ew8 br16=2 br8=0"},
    {"NoDataYet", 16, 4, "br1=24 bw3=0 ew3 br4=24 br3=0"},
    {"EndOfStreamLargerReadIs33", 16, 4, "bw4=0 ew4 eos br5=33 br4=0 er4 br1=33"},
    {"ResizeAfterReadFails16", 16, 4, "bw4=0 ew4 br2=0 er2 rs32=16"},
    {"ResizeBelowContentFails7", 16, 4, "bw8=0 ew8 rs4=7"},
    {"ResizeKeepsContent", 16, 4, "bw8=0 ew8 rs64=0 bw40=0 ew40 br48=0 er48"},
    {"ClearEmptiesAndDropsEndOfStream", 16, 4, "bw8=0 ew8 eos clr=0 br1=24"},
    {"ExitInterruptsEverything", 16, 4, "bw4=0 ew4 exit bw1=28 br1=28 clr=28"},
};

class PullBufferCases : public ::testing::TestWithParam<BufferCase> {};

TEST_P(PullBufferCases, Script) {
  const BufferCase& c = GetParam();
  PullBuffer buffer(c.ring, c.overflow);
  ScriptRunner{buffer}.Run(c.script);
}

INSTANTIATE_TEST_SUITE_P(Table, PullBufferCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PullBuffer, PercentFullAndDiscard) {
  PullBuffer buffer(100, 0);
  uint8_t* p;
  ASSERT_EQ(buffer.BeginWrite(&p, 80), 0);
  ASSERT_EQ(buffer.EndWrite(80), 0);
  EXPECT_EQ(buffer.PercentFull(), 80);
  EXPECT_EQ(buffer.Discard(), 0);
  EXPECT_EQ(buffer.BytesInBuffer(), 50u);
  size_t read;
  ASSERT_EQ(buffer.GetReadIndex(&read), 0);
  EXPECT_EQ(read, 30u);
}

TEST(PullBuffer, IndexQueriesWaitForOpenReservation) {
  PullBuffer buffer(64, 0);
  uint8_t* p;
  ASSERT_EQ(buffer.BeginWrite(&p, 10), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    buffer.EndWrite(10);
  });
  size_t index = 0;
  EXPECT_EQ(buffer.GetWriteIndex(&index), 0);
  EXPECT_EQ(index, 10u);  // only after the write ended
  writer.join();
}

TEST(PullBuffer, ExitReleasesAWaiter) {
  PullBuffer buffer(64, 0);
  uint8_t* p;
  ASSERT_EQ(buffer.BeginRead(&p, 0), 0);  // an open read reservation blocks clear
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    buffer.SetExit();
  });
  EXPECT_EQ(buffer.Clear(), kError_Interrupt);
  closer.join();
}

// Single producer, single consumer at full speed: the byte sequence arrives intact.
TEST(PullBuffer, ConcurrentProducerConsumerKeepsOrder) {
  PullBuffer buffer(4096, 512);
  constexpr size_t kTotal = 1 << 20;
  std::thread producer([&] {
    size_t sent = 0;
    uint8_t value = 0;
    while (sent < kTotal) {
      uint8_t* p;
      const size_t n = std::min<size_t>(300, kTotal - sent);
      if (buffer.BeginWrite(&p, n) != 0) {
        std::this_thread::yield();
        continue;
      }
      for (size_t i = 0; i < n; ++i) p[i] = value++;
      buffer.EndWrite(n);
      sent += n;
    }
    buffer.SetEndOfStream(true);
  });
  size_t got = 0;
  uint8_t expect = 0;
  bool ok = true;
  for (;;) {
    uint8_t* p;
    const int r = buffer.BeginRead(&p, 433);
    if (r == kError_EndOfStream) {
      const size_t rest = buffer.BytesInBuffer();
      if (rest == 0) break;
      ASSERT_EQ(buffer.BeginRead(&p, rest), 0);
      for (size_t i = 0; i < rest; ++i) ok &= p[i] == expect++;
      buffer.EndRead(rest);
      got += rest;
      break;
    }
    if (r != 0) {
      std::this_thread::yield();
      continue;
    }
    for (size_t i = 0; i < 433; ++i) ok &= p[i] == expect++;
    buffer.EndRead(433);
    got += 433;
  }
  producer.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(got, kTotal);
}

// Events are due when a read reaches their position: one frame at a time, a marker is taken
// one frame before the data it precedes and the end of stream instead of the last frame.
TEST(EventBuffer, EventsAreDueWhenAReadReachesThem) {
  EventBuffer buffer(40, 0);
  uint8_t* p;
  ASSERT_EQ(buffer.AcceptEvent(InBandEvent::MakeFormatChange({16, 2, 44100, 10, 1})), 0);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(buffer.AcceptEvent(InBandEvent::MakeFrameMarker(frame)), 0);
    ASSERT_EQ(buffer.BeginWrite(&p, 10), 0);
    ASSERT_EQ(buffer.EndWrite(10), 0);
  }
  ASSERT_EQ(buffer.AcceptEvent(InBandEvent::MakeEndOfStream()), 0);

  std::vector<std::string> seen;
  for (int guard = 0; guard < 20; ++guard) {
    const int r = buffer.BeginRead(&p, 10);
    if (r == kError_EventPending) {
      const auto e = buffer.GetEvent();
      ASSERT_TRUE(e);
      seen.push_back(e->kind == InBandEvent::FrameMarker   ? "M" + std::to_string(e->frame)
                     : e->kind == InBandEvent::EndOfStream ? "EOS"
                                                           : "FMT");
      if (e->kind == InBandEvent::EndOfStream) break;
      continue;
    }
    ASSERT_EQ(r, 0);
    buffer.EndRead(10);
    seen.push_back("D");
  }
  const std::vector<std::string> expected = {"FMT", "M0", "M1", "D", "M2", "D", "EOS"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(buffer.BytesInBuffer(), 10u);  // the last frame was never read
}

TEST(EventBuffer, DistanceCountsAcrossTheWrap) {
  EventBuffer buffer(40, 0);
  uint8_t* p;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(buffer.BeginWrite(&p, 10), 0);
    ASSERT_EQ(buffer.EndWrite(10), 0);
  }
  ASSERT_EQ(buffer.BeginRead(&p, 30), 0);
  ASSERT_EQ(buffer.EndRead(30), 0);  // read index 30, write index 30
  ASSERT_EQ(buffer.BeginWrite(&p, 10), 0);
  ASSERT_EQ(buffer.EndWrite(10), 0);                           // write index wraps to 0
  ASSERT_EQ(buffer.AcceptEvent(InBandEvent::MakeReset()), 0);  // at position 0, behind the reader
  EXPECT_EQ(buffer.PeekEventKind(), InBandEvent::ResetMarker);
  ASSERT_EQ(buffer.BeginRead(&p, 5), 0);  // distance 10: not yet due
  ASSERT_EQ(buffer.EndRead(0), 0);
  EXPECT_EQ(buffer.BeginRead(&p, 10), kError_EventPending);
  EXPECT_EQ(buffer.Clear(), 0);
  EXPECT_EQ(buffer.EventCount(), 0u);
  EXPECT_EQ(buffer.PeekEventKind(), -1);
}

}  // namespace
