// Header parsing, frame search, Xing reading, bad input and the spectrum/equaliser hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "PcmCompare.h"
#include "StreamDecoder.h"
#include "decoder/MpegDecoderCore.h"

namespace {

using namespace veldaris;
using namespace veldaris::mpeg;
namespace fs = std::filesystem;

const fs::path kConformance = fs::path(VELDARIS_SHARED_DIR) / "mpeg-conformance";

// A silent MPEG-1 Layer III frame: header, zero side information and main data.
std::vector<uint8_t> SilentFrame(uint8_t b1 = 0xFB, uint8_t b2 = 0x90, uint8_t b3 = 0x44) {
  FrameHeaderInfo h;
  const uint8_t hdr[4] = {0xFF, b1, b2, b3};
  EXPECT_TRUE(ParseHeaderBytes(hdr, h));
  // The default bytes mean 128 kb/s joint stereo at 44.1 kHz: 144 * 128000 / 44100 rounds down to
  // 417 bytes. Other header bytes change the size with them, such as 384 bytes at 48 kHz.
  const int size = FrameSizeFor(h, BitrateBps(h)) + h.padding;
  std::vector<uint8_t> f(static_cast<size_t>(size), 0);
  std::memcpy(f.data(), hdr, 4);
  return f;
}

std::vector<uint8_t> RepeatFrames(const std::vector<uint8_t>& frame, int n) {
  std::vector<uint8_t> s;
  for (int i = 0; i < n; ++i) s.insert(s.end(), frame.begin(), frame.end());
  return s;
}

TEST(MpegHeader, FieldsAndDerivedValues) {
  struct Case {
    uint8_t b[4];
    int layer, rate, bitrate, samples, size, version, channels;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x44}, 3, 44100, 128000, 1152, 417, 1, 2},
      {{0xFF, 0xFB, 0x94, 0xC0}, 3, 48000, 128000, 1152, 384, 1, 1},
      {{0xFF, 0xF3, 0x90, 0x44}, 3, 22050, 80000, 576, 261, 2, 2},
      {{0xFF, 0xE3, 0x88, 0x44}, 3, 8000, 64000, 576, 576, 3, 2},
      {{0xFF, 0xFD, 0xD8, 0x04}, 2, 32000, 320000, 1152, 1440, 1, 2},
      {{0xFF, 0xFF, 0xE8, 0x04}, 1, 32000, 448000, 384, 672, 1, 2},
  };
  for (const Case& c : cases) {
    FrameHeaderInfo h;
    ASSERT_TRUE(ParseHeaderBytes(c.b, h));
    EXPECT_EQ(LayerNumber(h), c.layer);
    EXPECT_EQ(SampleRateHz(h), c.rate);
    EXPECT_EQ(BitrateBps(h), c.bitrate);
    EXPECT_EQ(SamplesPerFrame(h), c.samples);
    EXPECT_EQ(FrameSizeFor(h, BitrateBps(h)), c.size);
    EXPECT_EQ(MpegVersion(h), c.version);
    EXPECT_EQ(ChannelCount(h), c.channels);
  }
  const uint8_t bad[][4] = {
      {0xFF, 0xF9, 0x90, 0x44},  // layer code 0
      {0xFF, 0xFB, 0xF0, 0x44},  // bit-rate index 15
      {0xFF, 0xFB, 0x9C, 0x44},  // sample-rate index 3
      {0xFF, 0xEB, 0x90, 0x44},  // 2.5 sync with the MPEG-1 id
      {0xFE, 0xFB, 0x90, 0x44},  // no sync
  };
  for (const auto& b : bad) {
    FrameHeaderInfo h;
    EXPECT_FALSE(ParseHeaderBytes(b, h));
    EXPECT_EQ(h.sync, 0);
  }
}

TEST(MpegFrameSearch, ParseSkipsJunkAndFindsFreeFormatSize) {
  // The 0xFF in the junk is followed by 0x00, which is no sync, so the search has to go on to the
  // real header at offset 4.
  std::vector<uint8_t> data = {0x00, 0x12, 0xFF, 0x00};
  const auto frame = SilentFrame();
  const auto stream = RepeatFrames(frame, 4);
  data.insert(data.end(), stream.begin(), stream.end());
  HeaderParse p = ParseHeader(data.data(), data.size());
  EXPECT_EQ(p.skipped, 4);
  EXPECT_EQ(p.frameSize, 417);
  EXPECT_EQ(p.bitrate, 128000);

  // Free format: 300-byte frames with bit-rate index 0 at 44.1 kHz.
  std::vector<uint8_t> ff(300, 0);
  // Bit-rate index 0 names no rate, so the size has to come from the distance between matching
  // headers. The bit rate is then worked back from it: 300 * 44100 / 144 = 91875.
  ff[0] = 0xFF, ff[1] = 0xFB, ff[2] = 0x00, ff[3] = 0x44;
  const auto freeStream = RepeatFrames(ff, 5);
  p = ParseHeader(freeStream.data(), freeStream.size());
  EXPECT_EQ(p.frameSize, 300);
  EXPECT_EQ(p.bitrate, 300 * 44100 / 144);
  // Without a repeat there is no size.
  p = ParseHeader(ff.data(), ff.size());
  EXPECT_EQ(p.frameSize, 0);
  EXPECT_EQ(ParseHeader(nullptr, 0).frameSize, 0);
}

TEST(MpegFrameSearch, AdvanceLooksFromTheSecondByte) {
  // Offset 0 holds a sync too, and it must be passed over, or a caller already standing there
  // would not move on. The result is counted from the start of the buffer, so it is 3 here.
  const uint8_t a[] = {0xFF, 0xFB, 0x00, 0xFF, 0xE3};
  EXPECT_EQ(FindFrameSyncAdvance(a, sizeof a), 3);
  std::vector<uint8_t> junk(3000, 0x11);
  EXPECT_EQ(FindFrameSyncAdvance(junk.data(), junk.size()), -1);
  junk[1439] = 0xFF;
  junk[1440] = 0xF3;
  EXPECT_EQ(FindFrameSyncAdvance(junk.data(), junk.size()), 1439);
}

TEST(MpegFrameSearch, ThreeHeaderRulesOfTheStage) {
  const auto frame = SilentFrame();
  EXPECT_TRUE(FindThreeHeaders(RepeatFrames(frame, 3).data(), 3 * frame.size()).has_value());
  // Stereo then joint stereo: the stage insists on one mode; tools may relax it.
  auto switching = RepeatFrames(SilentFrame(0xFB, 0x90, 0x04), 1);
  const auto joint = RepeatFrames(frame, 2);
  switching.insert(switching.end(), joint.begin(), joint.end());
  EXPECT_FALSE(FindThreeHeaders(switching.data(), switching.size()).has_value());
  SyncRules relaxed;
  relaxed.requireSameMode = false;
  EXPECT_TRUE(FindThreeHeaders(switching.data(), switching.size(), relaxed).has_value());
  // Layer I never synchronises in the stage.
  std::vector<uint8_t> l1(672, 0);
  // At 672 bytes these frames are below the size limit, so the layer rule alone decides.
  l1[0] = 0xFF, l1[1] = 0xFF, l1[2] = 0xE8, l1[3] = 0x04;
  const auto layerOne = RepeatFrames(l1, 3);
  EXPECT_FALSE(FindThreeHeaders(layerOne.data(), layerOne.size()).has_value());
  relaxed.allowLayerOne = true;
  EXPECT_TRUE(FindThreeHeaders(layerOne.data(), layerOne.size(), relaxed).has_value());
  // Frames of 1441 bytes or more are refused by the stage (Layer II 384 kb/s at 32 kHz).
  std::vector<uint8_t> big(1728, 0);
  big[0] = 0xFF, big[1] = 0xFD, big[2] = 0xE8, big[3] = 0x04;
  const auto bigStream = RepeatFrames(big, 3);
  EXPECT_FALSE(FindThreeHeaders(bigStream.data(), bigStream.size()).has_value());
}

TEST(MpegXing, ReadsFieldsAndInterpolatesTheTable) {
  auto frame = SilentFrame();
  // The flag byte 0x0F announces four fields in this order: frame count 0x3E8 = 1000, byte count
  // 0x10000 = 65536, a 100-byte seek table and the scale.
  const uint8_t tag[] = {'X', 'i', 'n', 'g', 0, 0, 0, 0x0F, 0, 0, 0x03, 0xE8, 0, 0x01, 0x00, 0x00};
  // Offset 36 is the four header bytes plus the 32 bytes of side information in an MPEG-1 stereo
  // frame. Another mode or version could need another offset.
  std::memcpy(frame.data() + 36, tag, sizeof tag);
  for (int i = 0; i < 100; ++i) frame[36 + 16 + i] = static_cast<uint8_t>(i * 256 / 100);
  // The scale is a big-endian 32-bit value after 16 bytes of fields and 100 of table, so its low
  // byte is at 116 + 3.
  frame[36 + 116 + 3] = 77;
  const auto x = ReadXingHeader(frame.data(), frame.size());
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(x->frameCount, 1000);
  EXPECT_EQ(x->byteCount, 65536);
  EXPECT_EQ(x->vbrScale, 77);
  EXPECT_TRUE(x->mpeg1);
  // Frame 500 of 1000 is 50 percent. Table entry 50 is 128, and 128 / 256 of the 256000 bytes is
  // 128000. Without a header the position is frame number times frame size.
  EXPECT_EQ(XingSeekPosition(&*x, 500, 1000, 256000, 417), 50 * 256 / 100 * 1000);
  EXPECT_EQ(XingSeekPosition(nullptr, 10, 1000, 256000, 417), 4170);
  // A tag cut short is not read past the buffer.
  EXPECT_FALSE(ReadXingHeader(frame.data(), 60).has_value());
}

TEST(MpegCore, RejectsWhatIsNotAFrameOfTheStream) {
  MpegDecoderCore core;
  const auto frame = SilentFrame();
  FrameHeaderInfo h;
  ASSERT_TRUE(ParseHeaderBytes(frame.data(), h));
  std::vector<int16_t> out(kMaxOutputBytes / 2);
  EXPECT_EQ(core.DecodeFrame(frame.data(), frame.size(), out.data()).bytesUsed, 0);  // not initialised
  // Init ties the core to this header's sample rate and channel count. Later frames that differ
  // are refused with bytesUsed 0, which is also the sign for short or unreadable input.
  ASSERT_TRUE(core.Init(h, 417));
  const DecoderInfo info = core.Info();
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplesPerFrame, 1152);
  EXPECT_EQ(info.sampleRate, 44100);

  DecodeResult r = core.DecodeFrame(frame.data(), frame.size(), out.data());
  EXPECT_EQ(r.bytesUsed, 417);
  EXPECT_EQ(r.bytesProduced, 1152 * 2 * 2);
  // Truncated frame, garbage, another sample rate, another channel count.
  EXPECT_EQ(core.DecodeFrame(frame.data(), 416, out.data()).bytesUsed, 0);
  const uint8_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(core.DecodeFrame(garbage, sizeof garbage, out.data()).bytesUsed, 0);
  // 0x94 changes the rate to 48000 Hz, and 0xC4 below changes the mode to mono.
  const auto other = SilentFrame(0xFB, 0x94, 0x44);
  EXPECT_EQ(core.DecodeFrame(other.data(), other.size(), out.data()).bytesUsed, 0);
  const auto mono = SilentFrame(0xFB, 0x90, 0xC4);
  EXPECT_EQ(core.DecodeFrame(mono.data(), mono.size(), out.data()).bytesUsed, 0);
  // Unsupported settings are refused.
  DecoderSettings s;
  s.conversion = 1;
  EXPECT_FALSE(core.Init(h, 417, s));
}

TEST(MpegCore, CrcMismatchRejectedOnlyWhenChecking) {
  // Protected silent frame: header with protection bit 0 and a CRC over header and side info.
  auto frame = SilentFrame(0xFA, 0x90, 0x44);
  FrameHeaderInfo h;
  ASSERT_TRUE(ParseHeaderBytes(frame.data(), h));
  std::vector<int16_t> out(kMaxOutputBytes / 2);
  DecoderSettings checking;
  checking.checkCrc = true;
  MpegDecoderCore strict, lenient;
  ASSERT_TRUE(strict.Init(h, 417, checking));
  ASSERT_TRUE(lenient.Init(h, 417));
  // With the protection bit clear, the two bytes after the header are the CRC, and the side
  // information starts at offset 6.
  frame[4] = 0x12;  // a CRC that cannot match zero side information
  frame[5] = 0x34;
  EXPECT_EQ(strict.DecodeFrame(frame.data(), frame.size(), out.data()).bytesUsed, 0);
  EXPECT_EQ(lenient.DecodeFrame(frame.data(), frame.size(), out.data()).bytesUsed, 417);
}

TEST(MpegCore, DamagedLayerThreeDataNeverEscapesItsBuffers) {
  // Side information claiming huge big_values, part2_3 lengths beyond the frame and
  // main_data_begin beyond the reservoir, plus random main data.
  std::mt19937 rng(1234);
  // One core takes all 300 frames, so damage left in its state by one frame is carried into the
  // next.
  MpegDecoderCore core;
  auto frame = SilentFrame();
  FrameHeaderInfo h;
  ASSERT_TRUE(ParseHeaderBytes(frame.data(), h));
  ASSERT_TRUE(core.Init(h, 417));
  std::vector<int16_t> out(kMaxOutputBytes / 2);
  for (int i = 0; i < 300; ++i) {
    // The header is left intact, since a changed one could be refused before the side information
    // is looked at.
    for (size_t k = 4; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(rng());
    if (i % 3 == 0) std::memset(frame.data() + 4, 0xFF, 32);
    const DecodeResult r = core.DecodeFrame(frame.data(), frame.size(), out.data());
    // Refusal is a valid outcome. A frame that is accepted must report its full size and 1152 * 2
    // * 2 = 4608 bytes of output, however damaged it is.
    if (r.bytesUsed) {
      EXPECT_EQ(r.bytesUsed, 417);
      EXPECT_EQ(r.bytesProduced, 4608);
    }
  }
}

TEST(MpegStream, GarbageAndTagsAroundFrames) {
  const auto frame = SilentFrame();
  std::vector<uint8_t> data;
  // An ID3v2 tag full of fake syncs, junk, frames, a half frame and an ID3v1 tag.
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x00};
  // The tag's last two size bytes 0x02, 0x00 are sync-safe: 2 * 128 = 256, the length of this
  // body. The decoder has to skip by that size, because the body holds a fake sync every seven
  // bytes.
  std::vector<uint8_t> body(256, 0);
  for (size_t i = 0; i + 1 < body.size(); i += 7) body[i] = 0xFF, body[i + 1] = 0xFB;
  tag.insert(tag.end(), body.begin(), body.end());
  data = tag;
  // These five junk bytes start like a free-format MPEG-2 Layer III header. The audio must still
  // be found after them, at 266 + 5 = 271.
  data.insert(data.end(), {0xFF, 0xF2, 0x00, 0x13, 0x37});
  const auto frames = RepeatFrames(frame, 5);
  data.insert(data.end(), frames.begin(), frames.end());
  data.insert(data.end(), frame.begin(), frame.begin() + 200);
  std::vector<uint8_t> v1(128, 'x');
  v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
  data.insert(data.end(), v1.begin(), v1.end());
  const auto r = mpadec::DecodeStream(data.data(), data.size());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.framesDecoded, 5u);
  EXPECT_EQ(r.pcm.size(), 5u * 2304);
  EXPECT_EQ(r.audioStart, tag.size() + 5);

  std::vector<uint8_t> noise(20000);
  std::mt19937 rng(7);
  for (auto& b : noise) b = static_cast<uint8_t>(rng() & 0xEF);  // no 0xFF
  EXPECT_FALSE(mpadec::DecodeStream(noise.data(), noise.size()).ok);
}

TEST(MpegCore, StateIsPerDecoderObject) {
  const auto path = kConformance / "l3-si_block.bit";
  if (!fs::exists(path)) GTEST_SKIP() << "conformance streams not found";
  const auto bit = pcmtest::ReadFile(path.string());
  const auto alone = mpadec::DecodeStream(bit.data(), bit.size());
  ASSERT_TRUE(alone.ok);
  // Two decoders interleaved frame by frame give the same output as one alone.
  const auto sync = SynchroniseStream(bit.data(), bit.size());
  ASSERT_TRUE(sync.has_value());
  MpegDecoderCore a, b;
  ASSERT_TRUE(a.Init(sync->first.header, sync->first.frameSize));
  ASSERT_TRUE(b.Init(sync->first.header, sync->first.frameSize));
  std::vector<int16_t> outA, outB, buf(kMaxOutputBytes / 2);
  size_t pa = sync->firstFrameOffset, pb = pa;
  while (pa < bit.size() && pb < bit.size()) {
    // The output buffer is shared, so the first decoder's samples have to be copied out before the
    // second one writes to it. Taking turns after each frame would show any state that the two had
    // in common.
    const auto ra = a.DecodeFrame(bit.data() + pa, bit.size() - pa, buf.data());
    if (!ra.bytesUsed) break;
    outA.insert(outA.end(), buf.begin(), buf.begin() + ra.bytesProduced / 2);
    pa += ra.bytesUsed;
    const auto rb = b.DecodeFrame(bit.data() + pb, bit.size() - pb, buf.data());
    if (!rb.bytesUsed) break;
    outB.insert(outB.end(), buf.begin(), buf.begin() + rb.bytesProduced / 2);
    pb += rb.bytesUsed;
  }
  EXPECT_EQ(outA, alone.pcm);
  EXPECT_EQ(outB, alone.pcm);
}

// Decodes a whole conformance stream with a ring attached; returns the rows written.
int DecodeWithRing(const std::string& name, SpectrumRing& ring, bool equaliseToZero, std::vector<int16_t>* pcm) {
  // The return value counts the granules decoded, whether or not the ring received rows for them;
  // -1 means no sync or a refused Init.
  const auto bit = pcmtest::ReadFile((kConformance / (name + ".bit")).string());
  const auto sync = SynchroniseStream(bit.data(), bit.size(), 32, SyncRules{true, 4097, true, false});
  if (!sync) return -1;
  MpegDecoderCore core;
  if (!core.Init(sync->first.header, sync->first.frameSize)) return -1;
  core.SetSpectrumRing(&ring);
  if (equaliseToZero) {
    // The gains are zero in all 32 subbands, and the equaliser is off until it is enabled, so both
    // calls are made.
    std::array<float, 32> gains{};
    core.SetEqualizerGains(gains);
    core.SetEqualizerEnabled(true);
  }
  std::vector<int16_t> buf(kMaxOutputBytes / 2);
  size_t pos = sync->firstFrameOffset;
  int granules = 0;
  while (pos < bit.size()) {
    const auto r = core.DecodeFrame(bit.data() + pos, bit.size() - pos, buf.data());
    // A refused frame uses 0 bytes, so without this stop the loop would stay at the same position.
    if (!r.bytesUsed) break;
    if (pcm) pcm->insert(pcm->end(), buf.begin(), buf.begin() + r.bytesProduced / 2);
    granules += core.Info().samplesPerFrame / 576;
    pos += r.bytesUsed;
  }
  return granules;
}

TEST(MpegSpectrum, StereoLayerThreeFillsRowsOthersLeaveTheRingAlone) {
  if (!fs::exists(kConformance / "l3-he_free.bit")) GTEST_SKIP() << "conformance streams not found";
  auto ring = std::make_unique<SpectrumRing>();
  const int granules = DecodeWithRing("l3-he_free", *ring, false, nullptr);
  ASSERT_GT(granules, 0);
  // One row is written per granule and the index wraps at kRows, hence the remainder.
  EXPECT_EQ(ring->WriteIndex(), granules % SpectrumRing::kRows);
  double left = 0, right = 0;
  for (int r = 0; r < SpectrumRing::kRows; ++r)
    for (int j = 0; j < 32; ++j) left += ring->Value(r, j), right += ring->Value(r, 32 + j);
  EXPECT_GT(left, 0.0);
  EXPECT_GT(right, 0.0);

  // Mono Layer III and Layer II do not touch it.
  for (const char* name : {"l3-compl", "l2-fl10"}) {
    auto untouched = std::make_unique<SpectrumRing>();
    ASSERT_GT(DecodeWithRing(name, *untouched, false, nullptr), 0);
    // An index of 0 alone could also come from a wrap after a whole number of rounds, so a value
    // of the first row is checked as well.
    EXPECT_EQ(untouched->WriteIndex(), 0) << name;
    EXPECT_EQ(untouched->Value(0, 0), 0.0f) << name;
  }
}

TEST(MpegSpectrum, EqualiserIsOffByDefaultAndScalesSubbands) {
  if (!fs::exists(kConformance / "l2-fl10.bit")) GTEST_SKIP() << "conformance streams not found";
  MpegDecoderCore core;
  EXPECT_FALSE(core.EqualizerEnabled());
  auto ring = std::make_unique<SpectrumRing>();
  std::vector<int16_t> muted;
  ASSERT_GT(DecodeWithRing("l2-fl10", *ring, true, &muted), 0);
  // The loop below would pass on an empty vector, so this makes sure that there are samples to
  // judge. With zero gains they must be silent throughout.
  ASSERT_FALSE(muted.empty());
  for (int16_t s : muted) ASSERT_EQ(s, 0);
}

}  // namespace
